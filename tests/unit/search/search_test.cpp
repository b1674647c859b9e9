// search_test.cpp - the search for the installed client: the verdict on one
// directory (the build list, the version record, the stamp), WIN.INI first,
// and the walk of the fixed disks with what it skips, what it never enters
// and which installation wins.
#include <sys/xattr.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "app/globals.h"
#include "idb_builder.h"
#include "install/fileutil.h"
#include "package/package.h"
#include "search/search.h"
#include "ui/dialogs.h"
#include "ui_fixture.h"

namespace {

namespace fs = std::filesystem;
using uitest::UiTest;
using uitest::Count;

// A version record whose bytes 1 and 2 are MAJOR and MINOR.
std::string Version(int major, int minor) {
  return std::string{'\x01', static_cast<char>(major), static_cast<char>(minor)};
}

// DOS stamps: a day of 1995 and a time, as FileGetStamp packs them.
FileStamp Stamp(int day, int hour = 12) {
  return (static_cast<FileStamp>(((1995 - 1980) << 9) | (1 << 5) | day) << 16) |
         static_cast<FileStamp>(hour << 11);
}

class SearchTest : public UiTest {
 protected:
  explicit SearchTest(const std::string& extraIni = "") : UiTest(24, extraIni) {
    SearchReset();
    PkgReset();
    AcceptedBuildCount = 1;
    AcceptedBuilds[0] = 0x035A;
    DestDir[0] = 0;  // the log goes to C:\update.log through crash mode
    CrashMode = 1;
  }
  ~SearchTest() override {
    CrashMode = 0;
    SearchReset();
    PkgReset();
  }
  void SetUp() override {
    CreateFrame();
    logStart = machine.readFile(machine.hostC("C:\\update.log")).size();
  }

  // A client in DOS directory DIR on drive C: (or another drive's host
  // folder): the program file unless told otherwise, and IDB\MAIN.IDX with
  // the version record DATA stamped STAMP.
  void Client(const std::string& dir, const std::string& version, FileStamp stamp,
              bool program = true, char drive = 'C') {
    std::string host = DriveHost(drive) + "/" + Slashed(dir);
    if (program) machine.writeFile(host + "/VORA.EXE", "MZ");
    machine.writeFile(host + "/IDB/MAIN.IDX",
                      idbtest::Database({{GID_VERSION, version}, {0x01000010, "record"}}));
    std::string db = std::string(1, drive) + ":\\" + dir + "\\IDB\\MAIN.IDX";
    if (stamp != 0) {
      ASSERT_EQ(FileSetStamp(db.c_str(), stamp), 1) << db;
    }
  }
  std::string DriveHost(char drive) const {
    return machine.folder() + "/drive_" + static_cast<char>(tolower(drive));
  }
  static std::string Slashed(std::string dir) {
    for (char& c : dir)
      if (c == '\\') c = '/';
    return dir;
  }
  void AppPath(const std::string& value) {
    ASSERT_TRUE(WriteProfileString("VORA", "AppPath", value.c_str()));
  }
  // The run log since MARK (a length of it taken before).
  std::string Log(size_t mark = 0) const {
    return machine.readFile(machine.hostC("C:\\update.log")).substr(logStart + mark);
  }
  size_t logStart = 0;  // the frame window's own lines come before it
};

TEST_F(SearchTest, CheckBuildComparesByte1AndByte2WithTheList) {
  struct Case {
    std::vector<WORD> list;
    std::string version;  // data of the version record; "-" for no record
    BOOL accepted;
    const char* build;    // as the verdict line shows byte 1
  } cases[] = {
      {{0x035A}, Version(0x5A, 0x03), 1, "5A"},
      {{0x035A}, Version(0x5A, 0x04), 0, "5A"},
      {{0x005A}, Version(0x5A, 0x04), 1, "5A"},  // a word below 256 names byte 1 alone
      {{0x005A}, Version(0x5A, 0x00), 1, "5A"},
      {{0x0100, 0x035A}, Version(0x5A, 0x03), 1, "5A"},
      {{}, Version(0x5A, 0x03), 0, "5A"},         // an empty list accepts nothing
      {{0x035A}, "-", 0, "0"},                    // no record: both bytes 0
      {{0x0000}, "-", 1, "0"},
      {{0x035A}, std::string("\x01\x5A", 2), 0, "5A"},  // short: byte 2 counts as 0
      {{0x005A}, std::string("\x01\x5A", 2), 1, "5A"},
      {{0x0007}, Version(0x07, 0x00), 1, "7"},          // no leading zero
  };
  for (size_t i = 0; i < sizeof cases / sizeof cases[0]; i++) {
    AcceptedBuildCount = static_cast<WORD>(cases[i].list.size());
    for (size_t w = 0; w < cases[i].list.size(); w++) AcceptedBuilds[w] = cases[i].list[w];
    std::vector<idbtest::Rec> recs = {{0x01000010, "x"}};
    if (cases[i].version != "-") recs.push_back({GID_VERSION, cases[i].version});
    machine.writeFile(machine.hostC("C:\\DB\\MAIN.IDX"), idbtest::Database(recs));
    size_t mark = Log().size();
    EXPECT_EQ(CheckBuild("C:\\DB\\MAIN.IDX"), cases[i].accepted) << "row " << i;
    std::string verdict = std::string("IAB:Verdict for C:\\DB\\MAIN.IDX (build ") +
                          cases[i].build + ") = " + (cases[i].accepted ? "yes" : "no") + "\r\n";
    EXPECT_EQ(Log(mark), verdict) << "row " << i;
  }
}

TEST_F(SearchTest, ADatabaseThatCannotBeOpenedIsLoggedWithoutAVerdict) {
  machine.writeFile(machine.hostC("C:\\DB\\MAIN.IDX"), idbtest::Database({{GID_VERSION, Version(0x5A, 3)}}));
  fs::permissions(machine.hostC("C:\\DB\\MAIN.IDX"), fs::perms::owner_read);
  EXPECT_EQ(CheckBuild("C:\\DB\\MAIN.IDX"), 0);
  EXPECT_EQ(Log(), "IAB:DBO failed on C:\\DB\\MAIN.IDX\r\n");
}

// EvaluateCandidate's result says "candidate", not "accepted"; only an
// accepted one with a stamp above the best becomes the best.
TEST_F(SearchTest, EvaluateCandidateJudgesOneDirectory) {
  Client("OLD", Version(0x5A, 4), Stamp(9));
  Client("NEW", Version(0x5A, 3), Stamp(5));
  Client("SAME", Version(0x5A, 3), Stamp(5));
  machine.writeFile(machine.hostC("C:\\OTHER\\IDB\\MAIN.IDX"), idbtest::Database({}, 0x01000402));
  struct Case {
    const char* dir;
    BOOL candidate;
    const char* bestDir;  // afterwards
  } cases[] = {
      {"C:\\NOWHERE", 0, ""},
      {"C:\\OTHER", 0, ""},     // a database of another type
      {"C:\\OLD", 1, ""},       // rejected build, still a candidate
      {"C:\\NEW", 1, "C:\\NEW"},
      {"C:\\SAME", 1, "C:\\NEW"},  // an equal stamp keeps the first
  };
  for (size_t i = 0; i < sizeof cases / sizeof cases[0]; i++) {
    EXPECT_EQ(EvaluateCandidate(cases[i].dir), cases[i].candidate) << "row " << i;
    EXPECT_STREQ(SearchState.BestDir, cases[i].bestDir) << "row " << i;
  }
  EXPECT_EQ(SearchState.BestStamp, Stamp(5));
  EXPECT_EQ(Count(Log(), "CFA:Time for C:\\NEW\\IDB\\MAIN.IDX = " + std::to_string(Stamp(5)) + "\r\n"), 1u);
  EXPECT_EQ(IsAcceptedInstall("C:\\OLD"), 0);
  EXPECT_EQ(IsAcceptedInstall("C:\\SAME"), 1);
}

TEST_F(SearchTest, WinIniNamingAnAcceptedClientWalksNoDisk) {
  Client("ZUB25", Version(0x5A, 3), Stamp(3), false);  // no VORA.EXE: the database decides
  Client("LATER", Version(0x5A, 3), Stamp(20));
  AppPath("c:\\zub25");
  char out[PATH_SIZE] = "junk";
  EXPECT_EQ(FindPreviousInstall(out), 1);
  EXPECT_STREQ(out, "c:\\zub25");  // exactly as read
  std::string log = Log();
  EXPECT_EQ(log.find("AppPath = c:\\zub25\r\n"), 0u) << log;
  EXPECT_EQ(Count(log, "LATER"), 0u) << log;
  EXPECT_NE(log.find("Most recent = c:\\zub25\r\n"), std::string::npos) << log;
}

// C: holds the rejected client that WIN.INI names, hidden and dot
// directories and an installation nested below a candidate; D: the one to
// find; A: (removable), B: (not listed) and E: (network) are never looked at,
// and G: has no root, so H: is never reached.
class WalkTest : public SearchTest {
 protected:
  WalkTest() : SearchTest("[drives]\nD=fixed\nE=remote\nG=fixed\nH=fixed\n") {}
  void SetUp() override {
    for (char d : std::string("degh")) fs::create_directories(DriveHost(d));
    fs::remove_all(DriveHost('g'));
    SearchTest::SetUp();
  }
};

TEST_F(WalkTest, TheWalkSkipsWhatItMustAndFindsTheClientOnTheSecondDrive) {
  Client("OLD", Version(0x5A, 4), Stamp(30));              // rejected
  Client("OLD\\INNER", Version(0x5A, 3), Stamp(31));       // below a candidate
  Client(".DOT", Version(0x5A, 3), 0);  // no DOS name to stamp it by
  Client("HID", Version(0x5A, 3), Stamp(33));
  // Hidden as the layer keeps it; _dos_setfileattr refuses directories.
  const char hidden[] = "0x12";
  if (setxattr(machine.hostC("C:\\HID").c_str(), "user.DOSATTRIB", hidden, 4, 0) != 0)
    GTEST_SKIP() << "no extended attributes on this file system";
  Client("APPS\\ZUB", Version(0x5A, 3), Stamp(2), true, 'D');
  Client("ZUB", Version(0x5A, 3), Stamp(40), true, 'A');
  Client("ZUB", Version(0x5A, 3), Stamp(40), true, 'E');
  Client("ZUB", Version(0x5A, 3), Stamp(40), true, 'H');
  AppPath("C:\\OLD");
  char out[PATH_SIZE];
  EXPECT_EQ(FindPreviousInstall(out), 1);
  EXPECT_STREQ(out, "D:\\APPS\\ZUB");
  std::string log = Log();
  for (const char* never : {"INNER", ".DOT", "HID", "A:\\", "E:\\", "H:\\"})
    EXPECT_EQ(Count(log, never), 0u) << never << " in " << log;
  EXPECT_EQ(Count(log, "IAB:Verdict for C:\\OLD\\IDB\\MAIN.IDX (build 5A) = no\r\n"), 2u) << log;
  EXPECT_NE(log.find("Most recent = D:\\APPS\\ZUB\r\n"), std::string::npos) << log;
}

TEST_F(WalkTest, TheLaterDatabaseStampWinsAndEqualStampsKeepTheFirstFound) {
  struct Case {
    FileStamp c, d;
    const char* winner;
  } cases[] = {
      {Stamp(4), Stamp(5), "D:\\ZUB"},
      {Stamp(6), Stamp(5), "C:\\ZUB"},
      {Stamp(5, 10), Stamp(5, 11), "D:\\ZUB"},
      {Stamp(5), Stamp(5), "C:\\ZUB"},
  };
  for (size_t i = 0; i < sizeof cases / sizeof cases[0]; i++) {
    Client("ZUB", Version(0x5A, 3), cases[i].c, true, 'C');
    Client("ZUB", Version(0x5A, 3), cases[i].d, true, 'D');
    char out[PATH_SIZE];
    EXPECT_EQ(FindPreviousInstall(out), 1) << "row " << i;
    EXPECT_STREQ(out, cases[i].winner) << "row " << i;
  }
}

TEST_F(WalkTest, NothingFoundEmptiesTheResult) {
  Client("OLD", Version(0x5A, 4), Stamp(30));
  AcceptedBuildCount = 0;
  char out[PATH_SIZE] = "C:\\STALE";
  EXPECT_EQ(FindPreviousInstall(out), 0);
  EXPECT_STREQ(out, "");
  EXPECT_NE(Log().find("No previous ver found\r\n"), std::string::npos);
}

// Exit in the search dialog is asked inside the walk's pump: Resume goes on
// and can still succeed; Exit ends with nothing found, even after a find.
TEST_F(WalkTest, ExitDuringTheWalk) {
  Client("A1", Version(0x5A, 3), Stamp(3));
  Client("ZUB", Version(0x5A, 3), Stamp(5), true, 'D');
  struct Case {
    const char* answer;
    BOOL found;
    WORD userExit;
    const char* line;
  } cases[] = {
      {"click 407", 1, 0, "Most recent = D:\\ZUB\r\n"},
      {"click 403", 0, 1, "User aborted disk search\r\n"},
  };
  for (size_t i = 0; i < sizeof cases / sizeof cases[0]; i++) {
    UserExit = 0;
    size_t mark = Log().size();
    Script(std::string("when 202 501 \"C:\\\\A1\"\nclick 403\n") + cases[i].answer + "\n");
    char out[PATH_SIZE];
    EXPECT_EQ(FindPreviousInstall(out), cases[i].found) << "row " << i;
    EXPECT_EQ(UserExit, cases[i].userExit) << "row " << i;
    size_t asked = 0;
    for (const std::string& line : w16::TranscriptLines())
      asked += line.rfind("dialog 205 ", 0) == 0 && line.find(" shown") != std::string::npos;
    EXPECT_EQ(asked, i + 1) << "row " << i << ": the exit question was not asked";
    std::string log = Log(mark);
    EXPECT_NE(log.find(cases[i].line), std::string::npos) << "row " << i << ": " << log;
    EXPECT_EQ(Count(log, "D:\\ZUB\\IDB"), cases[i].found ? 2u : 0u) << "row " << i << ": " << log;
  }
}

// A directory tree deeper than a path can name: the walk stops at the
// names it cannot join instead of searching some other directory.
TEST_F(WalkTest, DirectoriesBeyondThePathLengthAreNotEntered) {
  std::string dir = "C:";
  std::string host = machine.hostC("C:\\");
  while (dir.size() < 200) {
    dir += "\\DEEPNAME";
    host += "/DEEPNAME";
  }
  fs::create_directories(host);
  Client("ZUB", Version(0x5A, 3), Stamp(5), true, 'D');
  char out[PATH_SIZE];
  EXPECT_EQ(FindPreviousInstall(out), 1);
  EXPECT_STREQ(out, "D:\\ZUB");
}

}  // namespace
