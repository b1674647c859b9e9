// unzip_test.cpp - _UnZIP of unzip.dll, loaded through the platform as the
// program loads it, on archives made at test time by Info-ZIP zip, Python's
// zipfile and bsdtar, on damaged archives, on a full drive and with memory
// short.
#include <gtest/gtest.h>
#include <unzip.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "child.h"
#include "temp_machine.h"
#include "unzip_status.h"
#include "w16/layer.h"
#include "w16/windows.h"

namespace {

namespace fs = std::filesystem;


// Text lines and a stretch of noise, so that deflate has both kinds of data.
std::string MixedContent(size_t size, unsigned seed) {
  std::string out;
  uint32_t state = seed * 2654435761u + 1;
  while (out.size() < size) {
    out += "line " + std::to_string(out.size()) + " of the Zubanet client data\r\n";
    for (int i = 0; i < 40; ++i) {
      state = state * 1103515245u + 12345u;
      out += static_cast<char>(state >> 24);
    }
  }
  out.resize(size);
  return out;
}

// The member's stored DOS date (high word) and time (low word), and its CRC,
// read from the central directory on the host.
struct StoredMember {
  uint32_t dosDate = 0;
  uint32_t crc = 0;
};

StoredMember ReadStored(const std::string& hostArchive) {
  StoredMember member;
  unzFile zip = unzOpen64(hostArchive.c_str());
  EXPECT_NE(zip, nullptr) << hostArchive;
  if (!zip) return member;
  unz_file_info64 info;
  EXPECT_EQ(unzGoToFirstFile(zip), UNZ_OK);
  EXPECT_EQ(unzGetCurrentFileInfo64(zip, &info, nullptr, 0, nullptr, 0, nullptr, 0), UNZ_OK);
  member.dosDate = info.dosDate;
  member.crc = info.crc;
  unzClose(zip);
  return member;
}

class UnZip : public ::testing::Test {
 protected:
  explicit UnZip(const zubtest::MachineOptions& options = {}) : machine_(options) {}

  void SetUp() override {
    work_ = machine_.hostC("WORK");
    fs::create_directories(work_);
    fs::create_directories(machine_.hostC("OUT"));
    fs::copy_file(std::string(ZUB_BIN_DIR) + "/unzip.dll", machine_.hostC("UNZIP.DLL"));
    library_ = LoadLibrary("C:\\UNZIP.DLL");
    ASSERT_GE(reinterpret_cast<uintptr_t>(library_), 32u) << "LoadLibrary failed";
    FARPROC entry = GetProcAddress(library_, "_UnZIP");
    ASSERT_NE(entry, nullptr);
    unzip_ = reinterpret_cast<UnZipProc>(reinterpret_cast<void (*)(void)>(entry));
  }
  void TearDown() override {
    w16::SetFaultPlan("", nullptr);
    if (reinterpret_cast<uintptr_t>(library_) >= 32) FreeLibrary(library_);
  }

  // Runs a shell command in the work folder.
  void Shell(const std::string& command) {
    std::string line = "cd '" + work_ + "' && (" + command + ") >/dev/null 2>&1";
    ASSERT_EQ(zubtest::RunShell(line), 0) << command;
  }
  void Write(const std::string& name, const std::string& content) {
    machine_.writeFile(work_ + "/" + name, content);
  }
  std::string Read(const std::string& hostPath) { return machine_.readFile(hostPath); }

  short Extract(const char* archive = "C:\\WORK\\OUT.ZIP", const char* directory = "C:\\OUT") {
    return unzip_(archive, directory, 0, 0, 0);
  }
  std::vector<std::string> OutFiles() const {
    std::vector<std::string> names;
    for (const auto& item : fs::directory_iterator(machine_.hostC("OUT")))
      names.push_back(item.path().filename().string());
    return names;
  }
  void ClearOut() {
    fs::remove_all(machine_.hostC("OUT"));
    fs::create_directories(machine_.hostC("OUT"));
  }
  // The DOS stamp of a file, read through the platform.
  uint32_t DosStamp(const char* dosPath) {
    HFILE file;
    WORD date = 0, time = 0;
    EXPECT_EQ(_dos_open(dosPath, DOS_O_RDONLY, &file), 0u) << dosPath;
    EXPECT_EQ(_dos_getftime(file, &date, &time), 0u);
    _dos_close(file);
    return (static_cast<uint32_t>(date) << 16) | time;
  }
  // Overwrites bytes of the archive at OFFSET.
  void Patch(const std::string& name, size_t offset, const std::string& bytes) {
    std::string data = Read(work_ + "/" + name);
    ASSERT_LE(offset + bytes.size(), data.size());
    data.replace(offset, bytes.size(), bytes);
    Write(name, data);
  }
  // Offsets of the local header and the central directory header of the
  // only member.
  void Headers(const std::string& name, size_t* local, size_t* central) {
    std::string data = Read(work_ + "/" + name);
    *local = data.find("PK\x03\x04");
    *central = data.find("PK\x01\x02");
    ASSERT_NE(*local, std::string::npos);
    ASSERT_NE(*central, std::string::npos);
  }

  zubtest::TempMachine machine_;
  std::string work_;
  HINSTANCE library_ = nullptr;
  UnZipProc unzip_ = nullptr;
};

// Archives of the tools people use, stored and deflated, with extra fields
// and with data descriptors (written to a pipe, so sizes follow the data).
TEST_F(UnZip, ExtractsWhatTheCommonToolsWrite) {
  struct Maker {
    const char* what;
    const char* command;
  };
  const char* python =
      "python3 -c \"import sys, zipfile; "
      "z = zipfile.ZipFile(sys.stdout.buffer if sys.argv[1] == '-' else "
      "sys.argv[1], 'w', int(sys.argv[2])); "
      "z.write('MEMBER.DAT'); z.close()\"";
  const std::string pythonStream = std::string(python) + " - 8 | cat > OUT.ZIP";
  const std::string pythonStored = std::string(python) + " OUT.ZIP 0";
  const std::string pythonStreamStored = std::string(python) + " - 0 | cat > OUT.ZIP";
  const Maker makers[] = {
      {"zip, stored, no extra fields", "zip -q -X -0 OUT.ZIP MEMBER.DAT"},
      {"zip, deflated, no extra fields", "zip -q -X -9 OUT.ZIP MEMBER.DAT"},
      {"zip with its extra fields", "zip -q OUT.ZIP MEMBER.DAT"},
      {"zip to a pipe (data descriptor)", "zip -q - MEMBER.DAT | cat > OUT.ZIP"},
      {"zip from a folder", "zip -q OUT.ZIP SUB/MEMBER.DAT"},
      {"python, stored", pythonStored.c_str()},
      {"python to a pipe, deflated", pythonStream.c_str()},
      {"python to a pipe, stored", pythonStreamStored.c_str()},
      {"bsdtar, deflated", "bsdtar -c --format zip -f OUT.ZIP MEMBER.DAT"},
      {"bsdtar, stored",
       "bsdtar -c --format zip --options zip:compression=store -f OUT.ZIP "
       "MEMBER.DAT"},
      {"bsdtar to a pipe", "bsdtar -c --format zip -f - MEMBER.DAT | cat > OUT.ZIP"},
      // Zip64: the central directory's sizes stand in its Zip64 extra field.
      {"zip -fz (Zip64), deflated", "zip -q -fz OUT.ZIP MEMBER.DAT"},
      {"zip -fz (Zip64), stored", "zip -q -fz -0 OUT.ZIP MEMBER.DAT"},
      {"python, Zip64 forced",
       "python3 -c \"import zipfile; z = zipfile.ZipFile('OUT.ZIP', 'w', 8); "
       "w = z.open('MEMBER.DAT', 'w', force_zip64=True); "
       "w.write(open('MEMBER.DAT', 'rb').read()); w.close(); z.close()\""},
  };
  const std::string content = MixedContent(200000, 1);
  Write("MEMBER.DAT", content);
  Write("SUB/MEMBER.DAT", content);
  for (size_t row = 0; row < sizeof(makers) / sizeof(makers[0]); ++row) {
    ClearOut();
    fs::remove(work_ + "/OUT.ZIP");
    Shell(makers[row].command);
    StoredMember stored = ReadStored(work_ + "/OUT.ZIP");
    EXPECT_EQ(Extract(), UZ_OK) << "row " << row << ": " << makers[row].what;
    ASSERT_EQ(OutFiles(), std::vector<std::string>{"MEMBER.DAT"}) << "row " << row;
    EXPECT_TRUE(Read(machine_.hostC("OUT\\MEMBER.DAT")) == content) << "row " << row;
    EXPECT_EQ(DosStamp("C:\\OUT\\MEMBER.DAT"), stored.dosDate) << "row " << row;
  }
}

// A stored date and time that is no real stamp (0, a month 0 or 13, a day 0,
// hour 24, second 62) is extracted all the same: each field past its range
// carries into the next, and what lies outside 1980..2107 gets the nearest
// stamp DOS can hold. A real stamp is kept as stored.
TEST_F(UnZip, AStoredStampOutOfRangeGetsAValidOne) {
  auto Date = [](int year, int month, int day) {
    return static_cast<uint16_t>(((year - 1980) << 9) | (month << 5) | day);
  };
  auto Time = [](int hour, int minute, int second) {
    return static_cast<uint16_t>((hour << 11) | (minute << 5) | (second / 2));
  };
  struct Row {
    const char* what;
    uint16_t date, time;
    uint32_t stamp;
  };
  auto Stamp = [](uint16_t date, uint16_t time) { return (uint32_t(date) << 16) | time; };
  const Row rows[] = {
      {"all zero", 0, 0, Stamp(Date(1980, 1, 1), 0)},
      {"month 0", Date(1990, 0, 15), Time(10, 0, 0), Stamp(Date(1989, 12, 15), Time(10, 0, 0))},
      {"month 13", Date(1990, 13, 1), 0, Stamp(Date(1991, 1, 1), 0)},
      {"day 0", Date(1990, 3, 0), 0, Stamp(Date(1990, 2, 28), 0)},
      {"hour 24", Date(1990, 1, 1), Time(24, 0, 0), Stamp(Date(1990, 1, 2), 0)},
      {"second 62", Date(1990, 1, 1), Time(0, 0, 62), Stamp(Date(1990, 1, 1), Time(0, 1, 2))},
      {"past 2107", Date(2107, 13, 1), 0, Stamp(Date(2107, 12, 31), Time(23, 59, 58))},
      {"the last real stamp", Date(2107, 12, 31), Time(23, 59, 58),
       Stamp(Date(2107, 12, 31), Time(23, 59, 58))},
  };
  for (size_t row = 0; row < sizeof(rows) / sizeof(rows[0]); ++row) {
    ClearOut();
    fs::remove(work_ + "/OUT.ZIP");
    Shell("python3 -c \"import zipfile; z = zipfile.ZipFile('OUT.ZIP', 'w', 8); "
          "z.writestr(zipfile.ZipInfo('X.DAT', (1990, 6, 1, 12, 0, 0)), b'data' * 100); "
          "z.close()\"");
    size_t local = 0, central = 0;
    Headers("OUT.ZIP", &local, &central);
    const char stamp[4] = {static_cast<char>(rows[row].time), static_cast<char>(rows[row].time >> 8),
                           static_cast<char>(rows[row].date), static_cast<char>(rows[row].date >> 8)};
    Patch("OUT.ZIP", local + 10, std::string(stamp, 4));
    Patch("OUT.ZIP", central + 12, std::string(stamp, 4));
    EXPECT_EQ(Extract(), UZ_OK) << "row " << row << ": " << rows[row].what;
    ASSERT_EQ(OutFiles(), std::vector<std::string>{"X.DAT"}) << "row " << row;
    EXPECT_EQ(fs::file_size(machine_.hostC("OUT\\X.DAT")), 400u) << "row " << row;
    EXPECT_EQ(DosStamp("C:\\OUT\\X.DAT"), rows[row].stamp)
        << "row " << row << ": " << rows[row].what;
  }
}

TEST_F(UnZip, EmptyMemberAndADirectoryEndingInABackslash) {
  Write("EMPTY.DAT", "");
  Shell("zip -q -X OUT.ZIP EMPTY.DAT");
  EXPECT_EQ(Extract("C:\\WORK\\OUT.ZIP", "C:\\OUT\\"), UZ_OK);
  ASSERT_EQ(OutFiles(), std::vector<std::string>{"EMPTY.DAT"});
  EXPECT_EQ(fs::file_size(machine_.hostC("OUT\\EMPTY.DAT")), 0u);
}

// Names are reduced to their last component; one that names nothing (or a
// drive) is refused.
TEST_F(UnZip, WritesTheLastComponentOfTheStoredName) {
  struct Row {
    const char* stored;
    short status;
    const char* written;
  };
  const Row rows[] = {
      {"X.DAT", UZ_OK, "X.DAT"},       {"deep/down/X.DAT", UZ_OK, "X.DAT"},
      {"../../X.DAT", UZ_OK, "X.DAT"}, {"..\\..\\X.DAT", UZ_OK, "X.DAT"},
      {"/etc/X.DAT", UZ_OK, "X.DAT"},  {"DIR/", UZ_BAD_NAME, nullptr},
      {"a/..", UZ_BAD_NAME, nullptr},  {"..", UZ_BAD_NAME, nullptr},
      {".", UZ_BAD_NAME, nullptr},     {"C:X.DAT", UZ_BAD_NAME, nullptr},
  };
  for (size_t row = 0; row < sizeof(rows) / sizeof(rows[0]); ++row) {
    ClearOut();
    Shell(std::string("python3 -c \"import zipfile; z = zipfile.ZipFile('OUT.ZIP', 'w'); "
                      "z.writestr(zipfile.ZipInfo(r'") +
          rows[row].stored + "'), b'data'); z.close()\"");
    EXPECT_EQ(Extract(), rows[row].status) << "row " << row << ": " << rows[row].stored;
    std::vector<std::string> expected;
    if (rows[row].written) expected.push_back(rows[row].written);
    EXPECT_EQ(OutFiles(), expected) << "row " << row;
  }
}

TEST_F(UnZip, DamagedArchivesFailAndLeaveNoFile) {
  Write("MEMBER.DAT", MixedContent(5000, 2));
  Write("OTHER.DAT", "other");
  struct Row {
    const char* what;
    std::function<void()> make;
    short status;
  };
  size_t local = 0, central = 0;
  const Row rows[] = {
      {"a data byte flipped in a stored member",
       [&] {
         Shell("zip -q -X -0 OUT.ZIP MEMBER.DAT");
         Headers("OUT.ZIP", &local, &central);
         Patch("OUT.ZIP", local + 30 + 10 + 100, "\xFF");
       },
       UZ_BAD_CRC},
      {"the CRC changed in both headers",
       [&] {
         Shell("zip -q -X -9 OUT.ZIP MEMBER.DAT");
         Headers("OUT.ZIP", &local, &central);
         Patch("OUT.ZIP", local + 14, "\x01\x02\x03\x04");
         Patch("OUT.ZIP", central + 16, "\x01\x02\x03\x04");
       },
       UZ_BAD_CRC},
      {"the CRC changed in the central directory only",
       [&] {
         Shell("zip -q -X -9 OUT.ZIP MEMBER.DAT");
         Headers("OUT.ZIP", &local, &central);
         Patch("OUT.ZIP", central + 16, "\x01\x02\x03\x04");
       },
       UZ_BAD_CRC},
      {"two members", [&] { Shell("zip -q -X OUT.ZIP MEMBER.DAT OTHER.DAT"); }, UZ_MEMBER_COUNT},
      {"no member",
       [&] { Shell("python3 -c \"import zipfile; zipfile.ZipFile('OUT.ZIP', 'w').close()\""); },
       UZ_MEMBER_COUNT},
      {"encrypted", [&] { Shell("zip -q -X -P secret OUT.ZIP MEMBER.DAT"); }, UZ_ENCRYPTED},
      {"an unknown method (bzip2 marked)",
       [&] {
         Shell("zip -q -X -9 OUT.ZIP MEMBER.DAT");
         Headers("OUT.ZIP", &local, &central);
         Patch("OUT.ZIP", local + 8, "\x0C");
         Patch("OUT.ZIP", central + 10, "\x0C");
       },
       UZ_BAD_METHOD},
      {"the local header's signature damaged",
       [&] {
         Shell("zip -q -X -9 OUT.ZIP MEMBER.DAT");
         Patch("OUT.ZIP", 0, "XXXX");
       },
       UZ_BAD_ARCHIVE},
      {"not a ZIP archive", [&] { Write("OUT.ZIP", "this is plain text, not an archive\n"); },
       UZ_BAD_ARCHIVE},
      {"an empty file", [&] { Write("OUT.ZIP", ""); }, UZ_BAD_ARCHIVE},
  };
  for (size_t row = 0; row < sizeof(rows) / sizeof(rows[0]); ++row) {
    ClearOut();
    fs::remove(work_ + "/OUT.ZIP");
    rows[row].make();
    EXPECT_EQ(Extract(), rows[row].status) << "row " << row << ": " << rows[row].what;
    EXPECT_TRUE(OutFiles().empty()) << "row " << row << ": " << rows[row].what;
  }
}

// Every cut of a deflated archive and of a stored one: no crash, and either a
// failure status with no file left behind or, when only the end record's
// tail was cut and the data is whole, the exact member.
TEST_F(UnZip, EveryTruncationFailsCleanlyOrGivesTheWholeMember) {
  Write("MEMBER.DAT", MixedContent(3000, 3));
  for (const char* level : {"-0", "-9"}) {
    Shell(std::string("zip -q -X ") + level + " FULL.ZIP MEMBER.DAT");
    const std::string whole = Read(work_ + "/FULL.ZIP");
    fs::remove(work_ + "/FULL.ZIP");
    for (size_t length = 0; length < whole.size(); ++length) {
      Write("OUT.ZIP", whole.substr(0, length));
      short status = Extract();
      if (status == UZ_OK) {
        EXPECT_GT(length, whole.size() - 22) << level << " cut at " << length;
        EXPECT_TRUE(Read(machine_.hostC("OUT\\MEMBER.DAT")) == Read(work_ + "/MEMBER.DAT"))
            << level << " cut at " << length;
        ClearOut();
        continue;
      }
      ASSERT_TRUE(OutFiles().empty()) << level << " cut at " << length << " status " << status;
    }
    Write("OUT.ZIP", whole);
    EXPECT_EQ(Extract(), UZ_OK) << level;
    ClearOut();
  }
}

TEST_F(UnZip, MissingArchiveOrTargetAndBadArguments) {
  EXPECT_EQ(Extract("C:\\WORK\\NONE.ZIP"), UZ_NO_ARCHIVE);
  Write("MEMBER.DAT", "x");
  Shell("zip -q -X OUT.ZIP MEMBER.DAT");
  EXPECT_EQ(Extract("C:\\WORK\\OUT.ZIP", "C:\\NOWHERE"), UZ_CANT_CREATE);
  EXPECT_EQ(Extract("C:\\WORK\\OUT.ZIP", (std::string("C:\\") + std::string(140, 'D')).c_str()),
            UZ_BAD_NAME);
  EXPECT_EQ(unzip_(nullptr, "C:\\OUT", 0, 0, 0), UZ_BAD_ARGS);
  EXPECT_EQ(unzip_("C:\\WORK\\OUT.ZIP", nullptr, 0, 0, 0), UZ_BAD_ARGS);
  EXPECT_TRUE(OutFiles().empty());
}

// Failures of the platform's calls on the way: memory, reads, writes.
TEST_F(UnZip, PlatformFailuresGiveTheirStatusAndNoFile) {
  Write("MEMBER.DAT", MixedContent(300000, 4));
  Shell("zip -q -X -9 OUT.ZIP MEMBER.DAT");
  struct Row {
    const char* plan;
    short status;
  };
  const Row rows[] = {
      {"alloc:1", UZ_NO_MEMORY},                                 // the output buffer
      {"write:1", UZ_DISK_FULL},                                 // a short write, as on a full disk
      {"write:3", UZ_DISK_FULL},   {"read:6+", UZ_BAD_ARCHIVE},  // reading stops inside the data
      {"open:2", UZ_CANT_CREATE},   // the archive opens, the output does not
      {"close:1", UZ_WRITE_ERROR},  // closing the output reports an error
  };
  for (size_t row = 0; row < sizeof(rows) / sizeof(rows[0]); ++row) {
    ClearOut();
    ASSERT_TRUE(w16::SetFaultPlan(rows[row].plan, nullptr)) << rows[row].plan;
    EXPECT_EQ(Extract(), rows[row].status) << "row " << row << ": " << rows[row].plan;
    w16::SetFaultPlan("", nullptr);
    EXPECT_TRUE(OutFiles().empty()) << "row " << row << ": " << rows[row].plan;
  }
  ClearOut();
  EXPECT_EQ(Extract(), UZ_OK);
}

// The member is written under a work name and renamed once whole: what a
// death mid-write left under that name is replaced, as is a file at the
// member's name that the caller could not delete; a rename that fails
// leaves neither file.
TEST_F(UnZip, TheMemberTakesItsNameOnlyOnceWhole) {
  const std::string content = MixedContent(100000, 7);
  Write("MEMBER.DAT", content);
  Shell("zip -q -X -9 OUT.ZIP MEMBER.DAT");
  const struct {
    const char* leftover;  // a file in OUT before the call
    const char* plan;
    short status;
  } rows[] = {
      {"decworku", "", UZ_OK},
      {"MEMBER.DAT", "", UZ_OK},
      {nullptr, "meta:2", UZ_CANT_CREATE},  // the stamp, then the rename
  };
  for (const auto& row : rows) {
    ClearOut();
    if (row.leftover) machine_.writeFile(machine_.hostC(std::string("OUT\\") + row.leftover), "cut sh");
    ASSERT_TRUE(w16::SetFaultPlan(row.plan, nullptr));
    EXPECT_EQ(Extract(), row.status) << row.plan;
    w16::SetFaultPlan("", nullptr);
    if (row.status != UZ_OK) {
      EXPECT_TRUE(OutFiles().empty()) << row.plan;
      continue;
    }
    ASSERT_EQ(OutFiles(), std::vector<std::string>{"MEMBER.DAT"}) << row.leftover;
    EXPECT_TRUE(Read(machine_.hostC("OUT\\MEMBER.DAT")) == content) << row.leftover;
  }
}

zubtest::MachineOptions SmallDrive() {
  zubtest::MachineOptions options;
  options.extraIni = "[drive C]\nfree=1M\n";
  return options;
}

class UnZipOnAFullDrive : public UnZip {
 protected:
  UnZipOnAFullDrive() : UnZip(SmallDrive()) {}
};

TEST_F(UnZipOnAFullDrive, GivesDiskFullAndLeavesNoPartialFile) {
  Write("MEMBER.DAT", MixedContent(3000000, 5));
  Shell("zip -q -X -9 OUT.ZIP MEMBER.DAT");
  EXPECT_EQ(Extract(), UZ_DISK_FULL);
  EXPECT_TRUE(OutFiles().empty());

  // A member that fits is written whole.
  Write("MEMBER.DAT", MixedContent(200000, 6));
  fs::remove(work_ + "/OUT.ZIP");
  Shell("zip -q -X -9 OUT.ZIP MEMBER.DAT");
  EXPECT_EQ(Extract(), UZ_OK);
  EXPECT_EQ(fs::file_size(machine_.hostC("OUT\\MEMBER.DAT")), 200000u);
}

}  // namespace
