// profile_test.cpp - GetProfileString, GetProfileInt and WriteProfileString
// over WIN.INI on a temporary machine: reads and writes as tables of the
// platform's results, damaged files, a full disk, and a truncation sweep.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstring>
#include <filesystem>
#include <string>

#include "fault_sweep.h"
#include "temp_machine.h"
#include "w16/layer.h"
#include "w16/windows.h"

namespace {

const char kWinIni[] =
    "; WIN.INI of a test machine\r\n"
    "[windows]\r\n"
    "load=\r\n"
    "run = clock.exe  \r\n"
    "\r\n"
    "[ VORA ]\r\n"
    "AppPath=C:\\ZUB25\r\n"
    "Quoted=\"  padded  \"\r\n"
    "Single='x'\r\n"
    "Half=\"open\r\n"
    "  Spaced Key  =  spaced value\t\r\n"
    "Empty=\r\n"
    "Count=42\r\n"
    "Junk=12abc\r\n"
    "Negative=-5\r\n"
    "Big=70000\r\n"
    "AppPath=C:\\SECOND\r\n"
    "[Extensions]\n"  // a line that ends in LF alone
    "txt=notepad.exe ^.txt\n"
    "[vora]\n"
    "Later=only in the second section of that name\n"
    "[ Unclosed \n"
    "key=from a header without ]\n"
    "[CrOnly]\rfirst=1\rsecond=2\r";

class Profile : public ::testing::Test {
 protected:
  zubtest::TempMachine machine;
  std::string iniPath = machine.hostC("WINDOWS\\WIN.INI");

  void SetIni(const std::string& text) { machine.writeFile(iniPath, text); }
  std::string Ini() { return machine.readFile(iniPath); }
  std::string Get(const char* section, const char* key, const char* fallback, int size = 144,
                  int* count = nullptr) {
    char buffer[300];
    std::memset(buffer, '#', sizeof buffer);
    int n = GetProfileString(section, key, fallback, buffer, size);
    if (count != nullptr) *count = n;
    return std::string(buffer, static_cast<size_t>(n > 0 ? n : 0));
  }
};

TEST_F(Profile, ReadsAsThePlatformDoes) {
  SetIni(kWinIni);
  struct Row {
    const char* section;
    const char* key;
    const char* fallback;
    int size;
    const char* expected;
  } rows[] = {
      {"VORA", "AppPath", "none", 144, "C:\\ZUB25"},  // the first entry wins
      {"vora", "apppath", "none", 144, "C:\\ZUB25"},  // without regard to case
      {"VORA", "Quoted", "", 144, "  padded  "},      // one pair of quotes goes
      {"VORA", "Single", "", 144, "x"},
      {"VORA", "Half", "", 144, "\"open"},                   // unmatched quote stays
      {"VORA", "spaced key", "", 144, "spaced value"},       // blanks around key and value
      {"VORA", "Empty", "default", 144, ""},                 // an empty value is a value
      {"VORA", "Later", "default", 144, "default"},          // only the first section counts
      {"VORA", "Missing", "default  ", 144, "default"},      // the default's trailing spaces go
      {"VORA", "Missing", "default \t", 144, "default \t"},  // but not a tab, nor what is before it
      {" VORA\t", "AppPath", "none", 144, "C:\\ZUB25"},      // blanks around the caller's section
      {"Unclosed", "key", "none", 144, "from a header without ]"},
      {"CrOnly", "second", "none", 144, "2"},  // CR alone ends a line
      {"VORA", "Missing", "  lead", 144, "  lead"},
      {"VORA", "Missing", nullptr, 144, ""},
      {"NoSuchSection", "AppPath", "dflt", 144, "dflt"},
      {"windows", "run", "", 144, "clock.exe"},
      {"Extensions", "txt", "", 144, "notepad.exe ^.txt"},  // LF alone ends a line
      {"VORA", "AppPath", "", 5, "C:\\Z"},                  // cut to size - 1
      {"VORA", "AppPath", "", 1, ""},
      {"VORA", "Missing", "long default", 5, "long"},
      {nullptr, "AppPath", "dflt", 144, "dflt"},
  };
  for (size_t i = 0; i < sizeof rows / sizeof rows[0]; ++i) {
    int count = -1;
    std::string got = Get(rows[i].section, rows[i].key, rows[i].fallback, rows[i].size, &count);
    EXPECT_EQ(got, rows[i].expected) << "row " << i;
    EXPECT_EQ(count, static_cast<int>(std::strlen(rows[i].expected))) << "row " << i;
  }
}

TEST_F(Profile, ANullKeyListsTheKeys) {
  SetIni(kWinIni);
  int count = 0;
  std::string keys = Get("windows", nullptr, "", 144, &count);
  EXPECT_EQ(keys, std::string("load\0run\0", 9));
  char buffer[32];
  std::memset(buffer, '#', sizeof buffer);
  GetProfileString("windows", nullptr, "", buffer, sizeof buffer);
  EXPECT_EQ(buffer[9], '\0');  // the final extra zero
  // Too small: the last key that starts is cut and followed by two zeros.
  std::memset(buffer, '#', sizeof buffer);
  EXPECT_EQ(GetProfileString("windows", nullptr, "", buffer, 8), 6);
  EXPECT_EQ(std::string(buffer, 8), std::string("load\0r\0\0", 8));
  EXPECT_EQ(buffer[8], '#');
}

TEST_F(Profile, IntegersAsThePlatformReadsThem) {
  SetIni(kWinIni);
  struct Row {
    const char* key;
    int fallback;
    UINT expected;
  } rows[] = {
      {"Count", 7, 42}, {"Junk", 7, 12}, {"Negative", 7, 0}, {"Empty", 7, 0},
      {"AppPath", 7, 0}, {"Missing", 7, 7}, {"Missing", -1, 0xFFFF}, {"Big", 0, 70000 & 0xFFFF},
  };
  for (size_t i = 0; i < sizeof rows / sizeof rows[0]; ++i)
    EXPECT_EQ(GetProfileInt("VORA", rows[i].key, rows[i].fallback), rows[i].expected) << "row " << i;
}

TEST_F(Profile, WritesKeepEveryOtherLine) {
  const std::string base =
      "; comment\r\n"
      "[windows]\r\n"
      "load=\r\n"
      "\r\n"
      "[VORA]\r\n"
      "AppPath = C:\\OLD ; kept\r\n"
      "Other=1\r\n"
      "\r\n"
      "\r\n"
      "[Last]\r\n"
      "x=1\r\n";
  struct Row {
    const char* section;
    const char* key;
    const char* value;
    const char* expected;  // the whole file afterwards
  } rows[] = {
      // Replaced in place, the key as it was spelt.
      {"vora", "APPPATH", "C:\\ZUB25",
       "; comment\r\n[windows]\r\nload=\r\n\r\n[VORA]\r\nAppPath=C:\\ZUB25\r\nOther=1\r\n\r\n\r\n"
       "[Last]\r\nx=1\r\n"},
      // A new key at the end of its section, before the blank lines.
      {"VORA", "NewKey", "v",
       "; comment\r\n[windows]\r\nload=\r\n\r\n[VORA]\r\nAppPath = C:\\OLD ; kept\r\nOther=1\r\n"
       "NewKey=v\r\n\r\n\r\n[Last]\r\nx=1\r\n"},
      {"Last", "y", "2",
       "; comment\r\n[windows]\r\nload=\r\n\r\n[VORA]\r\nAppPath = C:\\OLD ; kept\r\nOther=1\r\n"
       "\r\n\r\n[Last]\r\nx=1\r\ny=2\r\n"},
      // A new section right after the last line.
      {"New", "k", "v",
       "; comment\r\n[windows]\r\nload=\r\n\r\n[VORA]\r\nAppPath = C:\\OLD ; kept\r\nOther=1\r\n"
       "\r\n\r\n[Last]\r\nx=1\r\n[New]\r\nk=v\r\n"},
      // The caller's blanks around a section name are not part of it.
      {" Last ", "x", "2",
       "; comment\r\n[windows]\r\nload=\r\n\r\n[VORA]\r\nAppPath = C:\\OLD ; kept\r\nOther=1\r\n"
       "\r\n\r\n[Last]\r\nx=2\r\n"},
      // A null value deletes the key, a null key the section.
      {"VORA", "Other", nullptr,
       "; comment\r\n[windows]\r\nload=\r\n\r\n[VORA]\r\nAppPath = C:\\OLD ; kept\r\n\r\n\r\n"
       "[Last]\r\nx=1\r\n"},
      {"VORA", nullptr, nullptr, "; comment\r\n[windows]\r\nload=\r\n\r\n[Last]\r\nx=1\r\n"},
      // Deleting what is not there changes nothing.
      {"VORA", "Missing", nullptr, nullptr},
      {"Missing", nullptr, nullptr, nullptr},
      // The same value again changes nothing either.
      {"windows", "load", "", nullptr},
  };
  for (size_t i = 0; i < sizeof rows / sizeof rows[0]; ++i) {
    SetIni(base);
    EXPECT_TRUE(WriteProfileString(rows[i].section, rows[i].key, rows[i].value)) << "row " << i;
    EXPECT_EQ(Ini(), rows[i].expected != nullptr ? rows[i].expected : base) << "row " << i;
  }
}

TEST_F(Profile, WritesThatReadBack) {
  SetIni("[VORA]\nAppPath=C:\\OLD\n");  // LF alone; written back with CR LF
  ASSERT_TRUE(WriteProfileString("VORA", "AppPath", "C:\\ZUB25"));
  EXPECT_EQ(Ini(), "[VORA]\r\nAppPath=C:\\ZUB25\r\n");
  EXPECT_EQ(Get("VORA", "AppPath", ""), "C:\\ZUB25");
  ASSERT_TRUE(WriteProfileString("VORA", "Padded", "  two  "));
  EXPECT_EQ(Get("VORA", "Padded", ""), "two");  // blanks around a value are not kept
  // No file left over beside WIN.INI.
  EXPECT_FALSE(std::filesystem::exists(machine.hostC("WINDOWS\\WININI.NEW")));
  EXPECT_FALSE(std::filesystem::exists(machine.hostC("WINDOWS\\WININI.OLD")));
}

TEST_F(Profile, AMissingFileGivesDefaultsAndIsCreatedByAWrite) {
  std::filesystem::remove(iniPath);
  EXPECT_EQ(Get("VORA", "AppPath", "none"), "none");
  EXPECT_EQ(GetProfileInt("VORA", "Count", 9), 9u);
  EXPECT_TRUE(WriteProfileString("VORA", "Gone", nullptr));  // nothing to delete
  EXPECT_FALSE(std::filesystem::exists(iniPath));
  ASSERT_TRUE(WriteProfileString("VORA", "AppPath", "C:\\ZUB25"));
  EXPECT_EQ(Ini(), "[VORA]\r\nAppPath=C:\\ZUB25\r\n");
}

TEST_F(Profile, WritesThatWouldChangeTheFilesStructureAreRefused) {
  const std::string base = "[VORA]\r\nAppPath=C:\\ZUB25\r\n";
  struct Row {
    const char* section;
    const char* key;
    const char* value;
  } rows[] = {
      {"VORA", "AppPath", "C:\\X\r\n[windows]\r\nload=evil.exe"},
      {"VORA", "AppPath", "line\nbreak"},
      {"VORA", "Key=Value", "x"},
      {"VORA", "[windows]", "x"},
      {"VORA", ";comment", "x"},
      {"VORA", "", "x"},
      {"VO]RA", "k", "x"},
      {"VORA\r\n[x", "k", "x"},
      {nullptr, "AppPath", "x"},
  };
  for (size_t i = 0; i < sizeof rows / sizeof rows[0]; ++i) {
    SetIni(base);
    EXPECT_FALSE(WriteProfileString(rows[i].section, rows[i].key, rows[i].value)) << "row " << i;
    EXPECT_EQ(Ini(), base) << "row " << i;
  }
}

TEST_F(Profile, ADamagedFileIsReadAndNeverMadeWorse) {
  std::string junk;
  for (int c = 0; c < 256; ++c)
    if (c != '\n') junk += static_cast<char>(c);  // its CR ends a line; written back as CR LF
  std::string longLine(100000, 'L');
  std::string damaged = junk + "\r\n" + longLine + "\r\nno equals sign here\r\n[VORA]\r\n" + junk +
                        "\r\nAppPath=C:\\ZUB25\r\n[unclosed\r\n=no key\r\nLast=" + longLine;  // no final newline
  SetIni(damaged);
  EXPECT_EQ(Get("VORA", "AppPath", ""), "C:\\ZUB25");
  EXPECT_EQ(Get("unclosed", "Last", "", 10), std::string(9, 'L'));
  ASSERT_TRUE(WriteProfileString("VORA", "AppPath", "D:\\NEW"));
  std::string expected = damaged;
  expected.replace(expected.find("AppPath=C:\\ZUB25"), 16, "AppPath=D:\\NEW");
  for (size_t at = expected.find('\r'); at != std::string::npos; at = expected.find('\r', at + 2))
    if (expected.compare(at, 2, "\r\n") != 0) expected.insert(at + 1, "\n");
  // Every line kept as it was; only the line end of the last line is added.
  EXPECT_EQ(Ini(), expected + "\r\n");
  EXPECT_EQ(Get("VORA", "AppPath", ""), "D:\\NEW");
}

TEST_F(Profile, AReadOnlyWinIniIsReadButNotChanged) {
  const std::string base = "[VORA]\r\nAppPath=C:\\ZUB25\r\n";
  SetIni(base);
  ASSERT_EQ(_dos_setfileattr("C:\\WINDOWS\\WIN.INI", _A_RDONLY), 0u);
  EXPECT_EQ(Get("VORA", "AppPath", ""), "C:\\ZUB25");
  EXPECT_FALSE(WriteProfileString("VORA", "AppPath", "C:\\NEW"));
  EXPECT_TRUE(WriteProfileString("VORA", "AppPath", "C:\\ZUB25"));  // no change to make
  EXPECT_EQ(Ini(), base);
  unsigned attributes = 0;
  ASSERT_EQ(_dos_getfileattr("C:\\WINDOWS\\WIN.INI", &attributes), 0u);
  EXPECT_EQ(attributes & _A_RDONLY, static_cast<unsigned>(_A_RDONLY));
}

TEST_F(Profile, AFullDiskLeavesWinIniAsItWas) {
  const std::string base = "[VORA]\r\nAppPath=C:\\ZUB25\r\n";
  SetIni(base);
  std::string error;
  ASSERT_TRUE(w16::SetFaultPlan("write:1", &error)) << error;
  EXPECT_FALSE(WriteProfileString("VORA", "AppPath", "C:\\NEW"));
  EXPECT_EQ(Ini(), base);
  EXPECT_FALSE(std::filesystem::exists(machine.hostC("WINDOWS\\WININI.NEW")));
  ASSERT_TRUE(w16::SetFaultPlan("", &error));
  EXPECT_TRUE(WriteProfileString("VORA", "AppPath", "C:\\NEW"));
}

TEST(ProfileDiskFull, AWinIniThatNoLongerFitsIsNotWritten) {
  zubtest::MachineOptions options;
  options.extraIni = "[drive C]\nfree=64K\ncluster=2048\n";
  zubtest::TempMachine machine(options);
  std::string iniPath = machine.hostC("WINDOWS\\WIN.INI");
  std::string base = "[VORA]\r\nAppPath=C:\\ZUB25\r\n";
  machine.writeFile(iniPath, base);
  std::string big(200000, 'v');
  EXPECT_FALSE(WriteProfileString("VORA", "Big", big.c_str()));
  EXPECT_EQ(machine.readFile(iniPath), base);
  EXPECT_FALSE(std::filesystem::exists(machine.hostC("WINDOWS\\WININI.NEW")));
  EXPECT_TRUE(WriteProfileString("VORA", "Small", "1"));
  char value[16];
  GetProfileString("VORA", "Small", "", value, sizeof value);
  EXPECT_STREQ(value, "1");
}

TEST_F(Profile, EveryWriteStepThatFailsLeavesAReadableWinIni) {
  const std::string base = "[VORA]\r\nAppPath=C:\\OLD\r\nOther=1\r\n";
  struct Kind {
    const char* name;
    w16::Fault fault;
  } kinds[] = {{"open", w16::Fault::Open},   {"read", w16::Fault::Read}, {"write", w16::Fault::Write},
               {"close", w16::Fault::Close}, {"meta", w16::Fault::Meta}};
  for (const Kind& kind : kinds) {
    BOOL written = FALSE;
    zubtest::FaultPass pass;
    pass.prepare = [&] { SetIni(base); };
    pass.operation = [&] { written = WriteProfileString("VORA", "AppPath", "C:\\ZUB25"); };
    pass.check = [&](const std::string& plan) {
      if (written)
        EXPECT_EQ(Ini(), "[VORA]\r\nAppPath=C:\\ZUB25\r\nOther=1\r\n") << plan;
      else
        EXPECT_EQ(Ini(), base) << plan;
      EXPECT_EQ(Get("VORA", "Other", ""), "1") << plan;
    };
    EXPECT_GT(zubtest::SweepFault(kind.fault, pass), 0u) << kind.name;
  }
}

TEST_F(Profile, OnlyARegularFileOfASaneSizeIsRead) {
  const std::string tooLarge = "[VORA]\r\nAppPath=C:\\ZUB25\r\n" + std::string(1024 * 1024, ';');
  SetIni(tooLarge);
  EXPECT_EQ(Get("VORA", "AppPath", "none"), "none");
  EXPECT_FALSE(WriteProfileString("VORA", "AppPath", "C:\\NEW"));
  EXPECT_EQ(Ini(), tooLarge);
  // A pipe in WIN.INI's place is no file to wait on.
  std::filesystem::remove(iniPath);
  ASSERT_EQ(mkfifo(iniPath.c_str(), 0644), 0);
  EXPECT_EQ(Get("VORA", "AppPath", "none"), "none");
  EXPECT_FALSE(WriteProfileString("VORA", "AppPath", "C:\\NEW"));
  EXPECT_TRUE(std::filesystem::is_fifo(iniPath));
}

TEST_F(Profile, TruncationSweep) {
  const std::string full = kWinIni;
  for (size_t length = 0; length <= full.size(); ++length) {
    std::string cut = full.substr(0, length);
    SetIni(cut);
    std::string path = Get("VORA", "AppPath", "none");
    EXPECT_TRUE(path == "none" || std::string("C:\\ZUB25").compare(0, path.size(), path) == 0)
        << "length " << length << ": " << path;
    ASSERT_TRUE(WriteProfileString("Added", "Key", "1")) << "length " << length;
    std::string after = Ini();
    // Everything that was there is still there, byte for byte but for line ends.
    std::string normalised;
    for (size_t i = 0; i < cut.size(); ++i) {
      if (cut[i] == '\n' && (i == 0 || cut[i - 1] != '\r')) normalised += '\r';
      normalised += cut[i];
      if (cut[i] == '\r' && (i + 1 == cut.size() || cut[i + 1] != '\n')) normalised += '\n';
    }
    EXPECT_EQ(after.compare(0, normalised.size(), normalised), 0) << "length " << length;
    EXPECT_EQ(Get("VORA", "AppPath", "none"), path) << "length " << length;
    EXPECT_EQ(Get("Added", "Key", ""), "1") << "length " << length;
  }
}

}  // namespace
