// mkpkg_scenario_test.cpp - the package tool as its users run it: building
// the demo package, listing and verifying it, refusing bad manifests with
// one line and no output, setup reading what it built, appended to itself
// and through -X, and build, list, verify and setup agreeing on every odd
// or damaged name.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "child.h"
#include "pkgencode.h"
#include "temp_machine.h"

namespace {

namespace fs = std::filesystem;

struct Result {
  int status = -1;
  std::string out, err;
};

std::string Slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

std::string Bin(const std::string& name) { return std::string(ZUB_BIN_DIR) + "/" + name; }

class MkpkgScenario : public ::testing::Test {
 protected:
  void SetUp() override {
    work_ = machine_.hostC("WORK");
    fs::create_directories(work_);
  }

  // Runs COMMAND in the work folder, bounded in time by RunShell.
  Result Exec(const std::string& command, const std::string& environment = "") {
    Result run;
    std::string line = "cd '" + work_ + "' && " + environment + " " + command + " >'" + work_ +
                       "/.out' 2>'" + work_ + "/.err'";
    run.status = zubtest::RunShell(line);
    run.out = Slurp(work_ + "/.out");
    run.err = Slurp(work_ + "/.err");
    return run;
  }

  // The demo package's folder, copied into the work folder, with its merge
  // database made by idbtool.
  void CopyDemo() {
    fs::copy(std::string(ZUB_SOURCE_DIR) + "/demo/package", work_ + "/demo",
             fs::copy_options::recursive);
    ASSERT_TRUE(fs::exists(Bin("idbtool"))) << "idbtool is not built";
    Result made = Exec("'" + Bin("idbtool") + "' make demo/files/MERGE.DB --type 1 demo/merge.txt");
    ASSERT_EQ(made.status, 0) << made.err;
  }

  zubtest::TempMachine machine_;
  std::string work_;
};

TEST_F(MkpkgScenario, BuildsListsAndVerifiesTheDemoPackage) {
  CopyDemo();
  if (HasFatalFailure()) return;
  Result built = Exec("'" + Bin("mkpkg") + "' build demo/manifest -o demo.zub --package-only");
  ASSERT_EQ(built.status, 0) << built.err;
  EXPECT_TRUE(built.err.empty()) << built.err;  // no warning either: its texts fit their dialogs

  Result listed = Exec("'" + Bin("mkpkg") + "' list demo.zub");
  ASSERT_EQ(listed.status, 0) << listed.err;
  for (const char* expected :
       {"package file", "\"Zubanet 2.6 Update\"", "2.6 (0x0602)", "2.5 (0x0502)", "90.3 (0x035A)",
        "TOOL\\*.INI (preserve)", "TOOL\\X.OLD -> X.BAK", "files           5", "unzip.dll",
        "(the decompressor library", "system\\ole2.dll", "OLE2.DLL", "TOOL\\X.DAT", "X.DAT",
        "IDB\\MERGE.DB", "MERGE.DB", "deflated"})
    EXPECT_NE(listed.out.find(expected), std::string::npos) << expected << "\n" << listed.out;

  Result verified = Exec("'" + Bin("mkpkg") + "' verify demo.zub");
  EXPECT_EQ(verified.status, 0) << verified.out << verified.err;
  EXPECT_NE(verified.out.find("all 5 files verified"), std::string::npos) << verified.out;
  Result own = Exec("'" + Bin("mkpkg") + "' verify demo.zub --use-package-unzip");
  EXPECT_EQ(own.status, 0) << own.out << own.err;
}

TEST_F(MkpkgScenario, AppendsToSetupAndReplacesAnEarlierPackage) {
  ASSERT_TRUE(fs::exists(Bin("setup"))) << "setup is not built";
  CopyDemo();
  if (HasFatalFailure()) return;
  Result built = Exec("'" + Bin("mkpkg") + "' build demo/manifest -o SETUP1");
  ASSERT_EQ(built.status, 0) << built.err;
  Result listed = Exec("'" + Bin("mkpkg") + "' list SETUP1");
  ASSERT_EQ(listed.status, 0) << listed.err;
  EXPECT_NE(listed.out.find("package at " + std::to_string(fs::file_size(Bin("setup")))),
            std::string::npos)
      << listed.out;
  EXPECT_NE(listed.out.find("marker text \"DEMO 2.6\""), std::string::npos) << listed.out;
  EXPECT_EQ(Exec("'" + Bin("mkpkg") + "' verify SETUP1").status, 0);

  // Building from a setup program that carries a package replaces it.
  Result again = Exec("'" + Bin("mkpkg") + "' build demo/manifest -o SETUP2 --setup SETUP1");
  ASSERT_EQ(again.status, 0) << again.err;
  EXPECT_EQ(Slurp(work_ + "/SETUP1"), Slurp(work_ + "/SETUP2"));
}

TEST_F(MkpkgScenario, BadManifestsGiveOneLineAndWriteNothing) {
  std::ofstream(work_ + "/A.TXT") << "data";
  std::ofstream(work_ + "/B.TXT") << "more";
  ASSERT_EQ(zubtest::RunShell("cd '" + work_ + "' && zip -q -X TWO.ZIP A.TXT B.TXT"), 0);
  struct Row {
    std::string manifest;
    int line;
    const char* says;
  };
  const Row rows[] = {
      {"title = ok\ncolour = blue\n", 2, "unknown key"},
      {"title = " + std::string(64, 'T') + "\n", 1, "at most 63"},
      {"welcome = " + std::string(300, 'w') + "\nwelcome += " + std::string(212, 'w') + "\n", 2,
       "at most 511"},
      {"record = a\\qb\n", 1, "unknown escape"},
      {"version = 2.x\n", 1, "version"},
      {"file ..\\X.DAT = A.TXT\n", 1, "'..'"},
      {"file C:\\X.DAT = A.TXT\n", 1, "drive"},
      {"file " + std::string(140, 'n') + " = A.TXT\n", 1, "at most 139"},
      {"\n\nfile X.DAT = MISSING.TXT\n", 3, "no such file"},
      {"file X.DAT = A.TXT\nfile x.dat = B.TXT\n", 2, "already has"},
      {"zip A.TXT = TWO.ZIP\n", 1, "holds 2 members"},
      {"zip A.TXT = A.TXT\n", 1, "not a ZIP archive"},
      {"file unzip.dll = A.TXT\n", 1, "unzip ="},
      {"dir = " + std::string(128, 'd') + "\n", 1, "at most 127"},
      {"rename = OLD.DAT\n", 1, "FIRST -> SECOND"},
      // setup reads a package string up to its first zero byte.
      {"title = ab\\x00cd\nfile A.TXT = A.TXT\n", 1, "zero byte"},
      {std::string("title = ok\nwelcome = ab\0cd\n", 27), 2, "zero byte"},
      {"welcome = ab\nwelcome += \\x00\n", 2, "zero byte"},
      {std::string("rename = A.OLD -> A.B\0K\n", 24), 1, "the second name holds a zero byte"},
      {std::string("preserve = *.I\0NI\n", 18), 1, "zero byte"},
      {std::string("dir = TO\0OL\n", 12), 1, "directory 'TO\\x00OL': holds a control character"},
      {"number = 1\r2\n", 1, "number '1\\x0D2'"},  // an echo stays one line
      {std::string("accept = 2.5\n") +
           [] {
             std::string lines;
             for (int i = 0; i < 64; ++i) lines += "accept = 2.5\n";
             return lines;
           }(),
       65, "more than 64"},
  };
  for (size_t row = 0; row < sizeof(rows) / sizeof(rows[0]); ++row) {
    std::ofstream(work_ + "/M") << rows[row].manifest;
    Result run = Exec("'" + Bin("mkpkg") + "' build M -o OUT --package-only");
    EXPECT_NE(run.status, 0) << "row " << row;
    EXPECT_EQ(run.err.rfind("mkpkg: M:" + std::to_string(rows[row].line) + ": ", 0), 0u)
        << "row " << row << ": " << run.err;
    EXPECT_NE(run.err.find(rows[row].says), std::string::npos) << "row " << row << ": " << run.err;
    EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << "row " << row;
    EXPECT_EQ(run.err.find_first_of(std::string("\r\0", 2)), std::string::npos) << "row " << row;
    EXPECT_FALSE(fs::exists(work_ + "/OUT")) << "row " << row;
    for (const auto& item : fs::directory_iterator(work_))
      EXPECT_NE(item.path().filename().string().rfind(".OUT", 0), 0u)
          << "row " << row << ": temporary file left: " << item.path();
  }
}

// A text that its dialog would cut is a warning at the line where the text
// begins, and the package is built all the same; a text that fits, or none,
// gives no warning.
TEST_F(MkpkgScenario, TextsThatTheirDialogsCutAreWarnedAbout) {
  const std::string sentence = "Setup will update the Zubanet client in the directory shown below. ";
  struct Row {
    std::string manifest;
    int line;           // 0: no warning
    const char* says;
  };
  const Row rows[] = {
      {"title = t\nwelcome = " + sentence + "\nwelcome += " + sentence + sentence + sentence +
           sentence + "\n",
       2, "welcome takes "},
      {"welcome = a\\n\\nb\\nc\\nd\\ne\\nf\n", 1, "which shows 5 lines"},
      {"\n# the description of the client\nnotfound = " + sentence + "\n", 3,
       "notfound takes 2 lines in the dialog shown when no client is found (dialog 215, control "
       "503), which shows 1 line"},
      {"notfound = " + std::string(70, 'W') + "\n", 1, "notfound has a word "},
      {"welcome = " + sentence + "\nnotfound = Zubanet for Windows, version 2.5\n", 0, ""},
      {"title = only a title\n", 0, ""},
  };
  for (size_t row = 0; row < sizeof(rows) / sizeof(rows[0]); ++row) {
    fs::remove(work_ + "/OUT");
    std::ofstream(work_ + "/M") << rows[row].manifest;
    Result run = Exec("'" + Bin("mkpkg") + "' build M -o OUT --package-only");
    EXPECT_EQ(run.status, 0) << "row " << row << ": " << run.err;
    EXPECT_TRUE(fs::exists(work_ + "/OUT")) << "row " << row;
    if (rows[row].line == 0) {
      EXPECT_EQ("", run.err) << "row " << row;
      continue;
    }
    EXPECT_EQ(run.err.rfind("M:" + std::to_string(rows[row].line) + ": warning: ", 0), 0u)
        << "row " << row << ": " << run.err;
    EXPECT_NE(run.err.find(rows[row].says), std::string::npos) << "row " << row << ": " << run.err;
    EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << "row " << row << ": " << run.err;
  }
}

// A damaged package is reported in one line; a changed archive is found.
TEST_F(MkpkgScenario, ListAndVerifyFindDamage) {
  std::ofstream(work_ + "/A.TXT") << std::string(5000, 'a');
  std::ofstream(work_ + "/M") << "title = t\nfile A.TXT = A.TXT\n";
  ASSERT_EQ(Exec("'" + Bin("mkpkg") + "' build M -o P.ZUB --package-only").status, 0);
  std::string package = Slurp(work_ + "/P.ZUB");

  std::ofstream(work_ + "/CUT.ZUB", std::ios::binary) << package.substr(0, 30);
  Result cut = Exec("'" + Bin("mkpkg") + "' list CUT.ZUB");
  EXPECT_NE(cut.status, 0);
  EXPECT_NE(cut.err.find("damaged package"), std::string::npos) << cut.err;
  EXPECT_EQ(std::count(cut.err.begin(), cut.err.end(), '\n'), 1);

  std::string changed = package;
  size_t local = changed.find("PK\x03\x04");
  ASSERT_NE(local, std::string::npos);
  changed[local + 30 + 5 + 4] ^= 0x55;  // inside the deflated data, behind the name
  std::ofstream(work_ + "/BAD.ZUB", std::ios::binary) << changed;
  Result bad = Exec("'" + Bin("mkpkg") + "' verify BAD.ZUB");
  EXPECT_EQ(bad.status, 1);
  EXPECT_NE(bad.out.find("FAIL  A.TXT"), std::string::npos) << bad.out;

  Result plain = Exec("'" + Bin("mkpkg") + "' list A.TXT");
  EXPECT_NE(plain.status, 0);
  EXPECT_NE(plain.err.find("neither a package"), std::string::npos) << plain.err;
}

// An archive whose stored date and time is no valid stamp (0 here) installs
// with a valid one; verify passes it with a warning that says so.
TEST_F(MkpkgScenario, VerifyWarnsOfAStoredStampThatIsNoDate) {
  ASSERT_EQ(Exec("python3 -c \"import zipfile; z = zipfile.ZipFile('A.ZIP', 'w', 8); "
                 "z.writestr(zipfile.ZipInfo('A.TXT', (1990, 6, 1, 12, 0, 0)), b'a' * 500); "
                 "z.close()\"")
                .status,
            0);
  std::string archive = Slurp(work_ + "/A.ZIP");
  for (const char* header : {"PK\x03\x04", "PK\x01\x02"}) {
    size_t at = archive.find(header);
    ASSERT_NE(at, std::string::npos);
    archive.replace(at + (header[2] == 3 ? 10 : 12), 4, std::string(4, '\0'));
  }
  std::ofstream(work_ + "/A.ZIP", std::ios::binary | std::ios::trunc) << archive;
  std::ofstream(work_ + "/M") << "title = t\nzip A.TXT = A.ZIP\n";
  Result built = Exec("'" + Bin("mkpkg") + "' build M -o P.ZUB --package-only");
  ASSERT_EQ(built.status, 0) << built.err;
  Result verified = Exec("'" + Bin("mkpkg") + "' verify P.ZUB");
  EXPECT_EQ(verified.status, 0) << verified.out << verified.err;
  EXPECT_NE(verified.out.find("warn  A.TXT: stored date and time 1980-00-00 00:00:00 are no "
                              "valid stamp; installed as 1980-01-01 00:00:00\n"),
            std::string::npos)
      << verified.out;
}

TEST_F(MkpkgScenario, HelpAndUsage) {
  Result help = Exec("'" + Bin("mkpkg") + "' --help");
  EXPECT_EQ(help.status, 0);
  EXPECT_NE(help.out.find("file NAME = FILE"), std::string::npos);
  Result none = Exec("'" + Bin("mkpkg") + "' build");
  EXPECT_NE(none.status, 0);
  EXPECT_EQ(std::count(none.err.begin(), none.err.end(), '\n'), 1);
}

// setup reads the package that mkpkg appended to it, and packages named
// with -X; a damaged one ends the run with its fatal error in the crash-mode
// log (C:\update.log), written before the error box waits for its answer.
TEST_F(MkpkgScenario, SetupReadsWhatMkpkgBuilds) {
  ASSERT_TRUE(fs::exists(Bin("setup"))) << "setup is not built";
  std::ofstream(work_ + "/A.TXT") << "a";
  std::ofstream(work_ + "/M") << "title = Scenario Update\nfile A.TXT = A.TXT\n";
  ASSERT_EQ(Exec("'" + Bin("mkpkg") + "' build M -o SETUP").status, 0);
  ASSERT_EQ(Exec("'" + Bin("mkpkg") + "' build M -o P.ZUB --package-only").status, 0);
  const std::string package = Slurp(work_ + "/P.ZUB");
  std::ofstream(work_ + "/SIGNATURE.ZUB", std::ios::binary) << package.substr(0, 1);
  std::ofstream(work_ + "/HEADER.ZUB", std::ios::binary) << package.substr(0, 40);
  std::ofstream(work_ + "/CUT", std::ios::binary)
      << Slurp(work_ + "/SETUP").substr(0, fs::file_size(Bin("setup")) + 40);
  fs::permissions(work_ + "/CUT", fs::perms::owner_all);

  struct Row {
    std::string command;
    const char* fatal;  // the log's fatal error line, or null for none
  };
  const Row rows[] = {
      {"./SETUP -C", nullptr},
      {"'" + Bin("setup") + "' -C -X 'C:\\WORK\\P.ZUB'", nullptr},
      {"'" + Bin("setup") + "' -C -X 'C:\\WORK\\SIGNATURE.ZUB'", "Fatal error #18"},
      {"'" + Bin("setup") + "' -C -X 'C:\\WORK\\HEADER.ZUB'", "Fatal error #5"},
      {"./CUT -C", "Fatal error #5"},                   // its own package cut inside the header
      {"'" + Bin("setup") + "' -C", "Fatal error #1"},  // carries no package
  };
  const std::string environment =
      "W16_MACHINE='" + machine_.folder() + "' W16_DISPLAY=headless W16_SCRIPT=SCRIPT";
  for (size_t row = 0; row < sizeof(rows) / sizeof(rows[0]); ++row) {
    fs::remove(machine_.hostC("update.log"));
    // A package that reads finds no client here: Exit in the directory
    // dialog ends the run; a damaged one ends with the fatal error's box.
    std::ofstream(work_ + "/SCRIPT") << (rows[row].fatal ? "click \"OK\"\n" : "expect dialog 215\nclick 406\n");
    Result run = Exec(rows[row].command, environment);
    std::string log = Slurp(machine_.hostC("update.log"));
    EXPECT_NE(log.find("Opt: Crash mode"), std::string::npos) << "row " << row << "\n" << run.err;
    EXPECT_NE(log.find("Peak handles"), std::string::npos) << "row " << row << "\n" << log;
    if (rows[row].fatal)
      EXPECT_NE(log.find(rows[row].fatal), std::string::npos) << "row " << row << "\n" << log;
    else
      EXPECT_EQ(log.find("Fatal error"), std::string::npos) << "row " << row << "\n" << log;
  }
}

enum Kind { Entry, Dir, Pattern, Replacement };

struct Case {
  Kind kind;
  std::string name;
  bool accepted;
};

// mkpkg build, mkpkg list and verify, and setup agree on every odd or
// damaged name of a package: an entry, a directory to make, a rename's
// pattern or its new name. What `mkpkg build` takes from a manifest, list and
// verify take and setup reads; a name that build refuses is, written into a
// package by the encoder, refused by list and verify with the same words and
// ends setup with the damaged-package error. Nothing that list prints or says
// holds a control byte.
class MkpkgAgree : public MkpkgScenario {
 protected:
  void SetUp() override {
    MkpkgScenario::SetUp();
    std::ofstream(work_ + "/A.TXT") << "agreement";
    // A package that reads finds no client on this machine and asks for a
    // directory (dialog 215): Exit ends the run there.
    std::ofstream(work_ + "/SCRIPT") << "expect dialog 215\nclick 406\n";
  }

  // The manifest line of a case.
  static std::string Line(const Case& c) {
    switch (c.kind) {
      case Entry:
        return "file " + c.name + " = A.TXT\n";
      case Dir:
        return "dir = " + c.name + "\n";
      case Pattern:
        return "preserve = " + c.name + "\n";
      case Replacement:
        return "rename = OLD.DAT -> " + c.name + "\n";
    }
    return "";
  }

  // The package of a case written by the encoder, without build's checks.
  static std::string Encoded(const Case& c) {
    pkgencode::Header header;
    header.title = "t";
    header.entries = {{"A.TXT", 9, 0}};
    if (c.kind == Entry) header.entries.push_back({c.name, 9, 0});
    if (c.kind == Dir) header.dirs = {c.name};
    if (c.kind == Pattern) header.renames = {{c.name, ""}};
    if (c.kind == Replacement) header.renames = {{"OLD.DAT", c.name}};
    return pkgencode::EncodeHeader(header);
  }

  // The fatal error line that setup's crash-mode log ends with, or "".
  std::string SetupFatal(const std::string& package) {
    fs::remove(machine_.hostC("update.log"));
    Exec("'" + Bin("setup") + "' -C -X 'C:\\WORK\\" + package + "'",
         "W16_MACHINE='" + machine_.folder() + "' W16_DISPLAY=headless W16_SCRIPT=SCRIPT");
    std::string log = Slurp(machine_.hostC("update.log"));
    EXPECT_NE(log.find("Peak handles"), std::string::npos) << package << ": " << log;
    size_t fatal = log.find("Fatal error #");
    if (fatal == std::string::npos) return "";
    return log.substr(fatal, log.find_first_of("\r\n", fatal) - fatal);
  }
};

bool HasControlByte(const std::string& text) {
  return std::any_of(text.begin(), text.end(),
                     [](char c) { return static_cast<unsigned char>(c) < 0x20 && c != '\n'; });
}

TEST_F(MkpkgAgree, BuildListVerifyAndSetupTakeTheSameNames) {
  const Case cases[] = {
      {Entry, "TOOL\\X.DAT", true},
      {Entry, std::string(139, 'n'), true},
      {Entry, std::string(140, 'n'), false},
      {Entry, "PIPE|X.DAT", false},
      {Entry, "STAR*.DAT", false},
      {Entry, "ASK?.DAT", false},
      {Entry, "CTL\x01X.DAT", false},
      {Entry, "TOOL\x1B[2J.DAT", false},
      {Entry, "..\\X.DAT", false},
      {Dir, "TOOL\\SUB", true},
      {Dir, "..\\OUTSIDE", false},
      {Dir, "C:\\DOS", false},
      {Dir, "\\ROOT", false},
      {Dir, "TOOL\\\\SUB", false},
      {Dir, "A|B", false},
      {Dir, "BEL\x07", false},
      {Pattern, "TOOL\\*.INI", true},
      {Pattern, "..\\*.INI", false},
      {Pattern, "*\\X.INI", false},
      {Pattern, "C:\\*.INI", false},
      {Replacement, "NEW.DAT", true},
      {Replacement, "*.BAK", true},
      {Replacement, "TOOL\\NEW.DAT", false},
      {Replacement, "..\\NEW.DAT", false},
      {Replacement, "C:NEW.DAT", false},
      {Replacement, "*BAK", false},
      {Replacement, "NEW|.DAT", false},
  };
  for (size_t row = 0; row < sizeof(cases) / sizeof(cases[0]); ++row) {
    const Case& c = cases[row];
    std::ofstream(work_ + "/M", std::ios::trunc) << "title = t\nfile A.TXT = A.TXT\n" << Line(c);
    fs::remove(work_ + "/CASE.ZUB");
    Result built = Exec("'" + Bin("mkpkg") + "' build M -o CASE.ZUB --package-only");
    EXPECT_EQ(built.status == 0, c.accepted) << "row " << row << ": " << built.err;
    EXPECT_FALSE(HasControlByte(built.err)) << "row " << row << ": " << built.err;
    if (built.status != 0) {
      std::ofstream(work_ + "/CASE.ZUB", std::ios::binary) << Encoded(c);
    }

    Result listed = Exec("'" + Bin("mkpkg") + "' list CASE.ZUB");
    Result verified = Exec("'" + Bin("mkpkg") + "' verify CASE.ZUB");
    std::string fatal = SetupFatal("CASE.ZUB");
    EXPECT_EQ(listed.status == 0, c.accepted) << "row " << row << ": " << listed.err;
    EXPECT_EQ(verified.status == 0, c.accepted)
        << "row " << row << ": " << verified.out << verified.err;
    EXPECT_EQ(fatal.empty(), c.accepted) << "row " << row << ": " << fatal;
    EXPECT_FALSE(HasControlByte(listed.out + listed.err)) << "row " << row;
    if (c.accepted) continue;

    // The same words: build's reason for the manifest line is list's and
    // verify's reason for the package, and setup stops as with any damage.
    std::string reason = built.err.substr(built.err.rfind("': ") + 3);
    reason = reason.substr(0, reason.find('\n'));
    EXPECT_NE(listed.err.find(reason), std::string::npos) << "row " << row << ": " << listed.err;
    EXPECT_NE(verified.err.find(reason), std::string::npos)
        << "row " << row << ": " << verified.err;
    EXPECT_EQ(fatal, c.kind == Entry ? "Fatal error #6" : "Fatal error #5") << "row " << row;
  }
}

}  // namespace
