// log_test.cpp - the run log: escaping, the held text and its limit, crash
// mode, and where LogFinish puts the file.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "app/globals.h"
#include "log/log.h"
#include "mem/mem.h"
#include "temp_machine.h"
#include "w16/layer.h"

namespace fs = std::filesystem;

namespace {

class LogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    MemReset();
    LogReset();
    FatalError = 0;
    CrashMode = 0;
    DestDir[0] = 0;
  }
  void TearDown() override {
    std::string error;
    w16::SetFaultPlan("", &error);
    LogReset();
    MemReset();
    FatalError = 0;
    CrashMode = 0;
    DestDir[0] = 0;
  }
  // Ends the run with a fatal error and gives what the log file holds.
  std::string FinishFatal() {
    FatalError = 5;
    LogFinish();
    return CrashFile();
  }
  std::string CrashFile() { return machine.readFile(machine.hostC("C:\\update.log")); }
  bool CrashFileExists() { return fs::exists(machine.hostC("C:\\update.log")); }

  zubtest::TempMachine machine;
};

TEST_F(LogTest, EscapesEveryByteThatIsNotPrintable) {
  struct Case {
    std::string text;
    std::string line;
  } cases[] = {
      {"plain text ~ 0x20..0x7E", "plain text ~ 0x20..0x7E"},
      {"two\nlines", "two\\nlines"},
      {"cr\rhere", "cr\\rhere"},
      {"tab\there", "tab\\009here"},
      {"\x01\x1f", "\\001\\031"},
      {"del\x7f", "del\\127"},
      {"C:\\CAF\xe9", "C:\\CAF\\233"},
      {"\x80\xff", "\\128\\255"},
      {"", ""},
  };
  std::string expected;
  for (const Case& c : cases) {
    LogPrint("%s", c.text.c_str());
    expected += c.line + "\r\n";
  }
  EXPECT_EQ(FinishFatal(), expected);
}

TEST_F(LogTest, FormatsByThePlatformRulesAndDropsRejectedFormats) {
  LogPrint("Peak handles = %u", 7);
  LogPrint("bad %q format", 1);  // rejected by the formatter: nothing logged
  LogPrint("%s = %lu, %d, %c, %04X", "size", (DWORD)70000, -3, 'Z', 0x2a);
  EXPECT_EQ(FinishFatal(), "Peak handles = 7\r\nsize = 70000, -3, Z, 002A\r\n");
}

TEST_F(LogTest, LongLinesAreCutAtAWholeCharacterAndMarked) {
  struct Case {
    std::string text;
    std::string line;  // without CR LF
  } cases[] = {
      // 509 characters fit whole; one more and the line is cut.
      {std::string(509, 'a'), std::string(509, 'a')},
      {std::string(510, 'a'), std::string(506, 'a') + "..."},
      {std::string(900, 'b'), std::string(506, 'b') + "..."},
      // An escape is never split: 126 whole "\233" and the mark.
      {std::string(200, '\xe9'), [] {
         std::string s;
         for (int i = 0; i < 126; i++) s += "\\233";
         return s + "...";
       }()},
      // 127 escapes (508 characters) and a plain one make 509: whole.
      {std::string(127, '\xe9') + "x", [] {
         std::string s;
         for (int i = 0; i < 127; i++) s += "\\233";
         return s + "x";
       }()},
  };
  std::string expected;
  for (size_t i = 0; i < sizeof cases / sizeof cases[0]; i++) {
    LogPrint("%s", cases[i].text.c_str());
    ASSERT_LE(cases[i].line.size() + 2, 511u) << "row " << i;
    expected += cases[i].line + "\r\n";
  }
  EXPECT_EQ(FinishFatal(), expected);
}

TEST_F(LogTest, HeldTextStopsAt64000BytesForGood) {
  // 128 lines of 498 characters and CR LF: exactly 64000 bytes.
  std::string text(498, 'x');
  for (int i = 0; i < 128; i++) LogPrint("%s", text.c_str());
  LogPrint("%s", "next");  // would pass the limit: dropped
  LogPrint("%s", "");      // and so is every later line, however short
  std::string held = FinishFatal();
  EXPECT_EQ(held.size(), 64000u);
  EXPECT_EQ(held.find("next"), std::string::npos);
  EXPECT_EQ(held.substr(held.size() - 4), "xx\r\n");
}

// Once a line did not fit, a later line that would fit is dropped as well.
TEST_F(LogTest, TheLimitLatchesAfterALineThatDidNotFit) {
  std::string text(498, 'x');
  for (int i = 0; i < 127; i++) LogPrint("%s", text.c_str());  // 63500 bytes
  LogPrint("%s", std::string(499, 'y').c_str());               // 501 more: dropped
  LogPrint("%s", "short");                                     // 7 would fit: dropped
  std::string held = FinishFatal();
  EXPECT_EQ(held.size(), 63500u);
  EXPECT_EQ(held.find("y"), std::string::npos);
  EXPECT_EQ(held.find("short"), std::string::npos);
}

TEST_F(LogTest, ALineThatEndsExactlyAtTheLimitIsKept) {
  std::string text(498, 'x');
  for (int i = 0; i < 127; i++) LogPrint("%s", text.c_str());  // 63500 bytes
  LogPrint("%s", std::string(496, 'y').c_str());               // 63998
  LogPrint("");                                                // 64000
  std::string held = FinishFatal();
  EXPECT_EQ(held.size(), 64000u);
  EXPECT_EQ(held.substr(held.size() - 6), "yy\r\n\r\n");
}

TEST_F(LogTest, LoggingGoesOnAfterThePoolsAreReleased) {
  MemAlloc(4);  // a pool
  LogPrint("before");
  MemReleaseAll();
  LogPrint("Peak handles = %u", 3);
  EXPECT_EQ(FinishFatal(), "before\r\nPeak handles = 3\r\n");
}

TEST_F(LogTest, LogFinishChoosesTheFile) {
  fs::create_directories(machine.hostC("C:\\ZUB25"));
  struct Case {
    WORD fatal;
    const char* destDir;
    bool inDest;   // update.log in C:\ZUB25
    bool inRoot;   // C:\update.log
  } cases[] = {
      {0, "C:\\ZUB25", true, false},
      {0, "c:\\zub25", true, false},     // names compare without case
      {22, "C:\\ZUB25", false, true},    // a fatal error wins over DestDir
      {1, "", false, true},
      {0, "", false, false},             // left before a directory was known
      {0, "C:\\MISSING", false, false},  // a DestDir that does not exist
  };
  for (size_t i = 0; i < sizeof cases / sizeof cases[0]; i++) {
    fs::remove(machine.hostC("C:\\ZUB25\\update.log"));
    fs::remove(machine.hostC("C:\\update.log"));
    LogReset();
    MemReset();
    FatalError = cases[i].fatal;
    lstrcpy(DestDir, cases[i].destDir);
    LogPrint("row %d", (int)i);
    LogFinish();
    std::string line = "row " + std::to_string(i) + "\r\n";
    EXPECT_EQ(fs::exists(machine.hostC("C:\\ZUB25\\update.log")), cases[i].inDest) << "row " << i;
    EXPECT_EQ(CrashFileExists(), cases[i].inRoot) << "row " << i;
    if (cases[i].inDest) {
      EXPECT_EQ(machine.readFile(machine.hostC("C:\\ZUB25\\update.log")), line) << "row " << i;
    }
    if (cases[i].inRoot) {
      EXPECT_EQ(CrashFile(), line) << "row " << i;
    }
  }
}

// The log of a normal run replaces an older, longer update.log whole.
TEST_F(LogTest, ANormalRunLeavesNoBytesOfAnOlderLog) {
  fs::create_directories(machine.hostC("C:\\ZUB25"));
  machine.writeFile(machine.hostC("C:\\ZUB25\\update.log"), std::string(9000, 'o'));
  lstrcpy(DestDir, "C:\\ZUB25");
  LogPrint("new");
  LogFinish();
  EXPECT_EQ(machine.readFile(machine.hostC("C:\\ZUB25\\update.log")), "new\r\n");
}

TEST_F(LogTest, ADestDirTooLongForTheLogNameGetsNoLogAndNoFatalError) {
  std::string dir = "C:";
  for (int i = 0; i < 15; i++) dir += "\\AAAAAAAA";  // 137 characters
  fs::create_directories(machine.hostC(dir));
  lstrcpy(DestDir, dir.c_str());
  LogPrint("line");
  LogFinish();
  EXPECT_EQ(FatalError, 0);
  EXPECT_FALSE(fs::exists(machine.hostC(dir + "\\update.log")));
  EXPECT_FALSE(CrashFileExists());
}

TEST_F(LogTest, WithoutAnyLineLogFinishWritesNothing) {
  FatalError = 3;
  LogFinish();
  EXPECT_FALSE(CrashFileExists());
}

TEST_F(LogTest, CrashModeWritesEachLineAtOnce) {
  machine.writeFile(machine.hostC("C:\\update.log"), "an older run's log\r\n");
  fs::create_directories(machine.hostC("C:\\ZUB25"));
  lstrcpy(DestDir, "C:\\ZUB25");
  CrashMode = 1;
  LogPrint("Opt: Crash mode");
  EXPECT_EQ(CrashFile(), "Opt: Crash mode\r\n");  // emptied, then the first line
  LogPrint("second %u", 2);
  EXPECT_EQ(CrashFile(), "Opt: Crash mode\r\nsecond 2\r\n");
  LogFinish();
  EXPECT_EQ(CrashFile(), "Opt: Crash mode\r\nsecond 2\r\n");
  EXPECT_FALSE(fs::exists(machine.hostC("C:\\ZUB25\\update.log")));
}

TEST_F(LogTest, CrashModeLosesOnlyTheLinesThatFindNoFile) {
  // Open call 1 creates the file, call 2 is the reopen after the first line:
  // it fails, so the second line is lost and the reopen is tried again.
  std::string error;
  ASSERT_TRUE(w16::SetFaultPlan("open:2", &error)) << error;
  CrashMode = 1;
  LogPrint("one");
  LogPrint("two");
  LogPrint("three");
  LogFinish();
  EXPECT_EQ(CrashFile(), "one\r\nthree\r\n");
}

// A create that failed leaves an older run's file alone: the reopen must
// not find it and append this run's lines to it. The next line tries the
// create again, which empties the file.
TEST_F(LogTest, CrashModeNeverAppendsToAnOlderRunsLog) {
  machine.writeFile(machine.hostC("C:\\update.log"), "an older run's log\r\n");
  std::string error;
  ASSERT_TRUE(w16::SetFaultPlan("open:1", &error)) << error;
  CrashMode = 1;
  LogPrint("one");  // the create fails: lost
  LogPrint("two");  // the create again: the file is emptied
  LogPrint("three");
  LogFinish();
  EXPECT_EQ(CrashFile(), "two\r\nthree\r\n");
}

TEST_F(LogTest, CrashModeWithoutADriveToWriteLosesLinesQuietly) {
  std::string error;
  ASSERT_TRUE(w16::SetFaultPlan("open:1+", &error)) << error;
  CrashMode = 1;
  LogPrint("one");
  LogPrint("two");
  LogFinish();
  EXPECT_FALSE(CrashFileExists());
}

}  // namespace
