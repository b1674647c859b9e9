// app_test.cpp - the command line and the run sequence: refusals, option
// lines, the chain's failures and the teardown's report.
#include <gtest/gtest.h>

#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include "app/app.h"
#include "app/globals.h"
#include "log/log.h"
#include "mem/mem.h"
#include "package/package.h"
#include "pkgencode.h"
#include "temp_machine.h"
#include "ui/frame.h"
#include "w16/layer.h"

namespace fs = std::filesystem;

namespace {

void ResetProgram() {
  AppReset();
  MemReset();
  LogReset();
  PkgReset();
  FrameReset();
  FrameWindow = 0;
}

TEST(ParseCommandLine, Options) {
  struct Case {
    const char* line;
    WORD crash, modem;
    const char* path;
  } cases[] = {
      {"", 0, 0, ""},
      {"/c", 1, 0, ""},
      {"-c", 1, 0, ""},
      {"/C", 1, 0, ""},
      {"-Cxyz", 1, 0, ""},
      {"-M", 0, 1, ""},
      {"-m -c", 1, 1, ""},
      {"-Q", 0, 0, ""},
      {"-Xpkg.zub", 0, 0, ""},  // the rest of an option's word is skipped
      {"-x pkg.zub", 0, 0, "pkg.zub"},
      {"/X pkg.zub", 0, 0, "pkg.zub"},
      {"-X pkg.zub -C", 0, 0, "pkg.zub -C"},
      {"-X   two  words ", 0, 0, "two  words "},
      {"pkg.zub -C", 0, 0, ""},    // the first word that is no option ends it all
      {"-C\t-M", 1, 0, ""},        // a tab is no separator
      {"-C -X", 1, 0, ""},         // -X with nothing after it
      {"  -M   -M  ", 0, 1, ""},
      {"- -", 0, 0, ""},
      {"-C -X a.zub", 1, 0, "a.zub"},
  };
  for (size_t i = 0; i < sizeof cases / sizeof cases[0]; i++) {
    AppReset();
    ParseCommandLine(cases[i].line);
    EXPECT_EQ(CrashMode, cases[i].crash) << "row " << i << ": " << cases[i].line;
    EXPECT_EQ(SkipModem, cases[i].modem) << "row " << i << ": " << cases[i].line;
    EXPECT_STREQ(PackagePath, cases[i].path) << "row " << i << ": " << cases[i].line;
    EXPECT_EQ(PackagePathCut, 0) << "row " << i;
  }
  AppReset();
  ParseCommandLine(nullptr);
  EXPECT_EQ(CrashMode, 0);
  AppReset();
}

TEST(ParseCommandLine, ANameLongerThanAPathIsCut) {
  struct Case {
    size_t length;
    bool cut;
  } cases[] = {{142, false}, {143, false}, {144, true}, {600, true}};
  for (size_t i = 0; i < sizeof cases / sizeof cases[0]; i++) {
    AppReset();
    std::string name(cases[i].length, 'n');
    ParseCommandLine(("-X " + name).c_str());
    EXPECT_EQ(PackagePathCut, cases[i].cut ? 1 : 0) << "row " << i;
    EXPECT_EQ(std::string(PackagePath), name.substr(0, 143)) << "row " << i;
  }
  AppReset();
}

struct Box {
  HWND owner;
  std::string text;
  UINT style;
};

class RunTest : public ::testing::Test {
 protected:
  explicit RunTest(const zubtest::MachineOptions& options = {}) : machine(options) {}
  void SetUp() override {
    ResetProgram();
    w16::SetMessageBoxHook([this](HWND owner, const char* text, const char*, UINT style) {
      boxes.push_back({owner, text, style});
      return IDOK;
    });
  }
  void TearDown() override {
    w16::SetMessageBoxHook({});
    ResetProgram();
  }
  std::string RootLog() { return machine.readFile(machine.hostC("C:\\update.log")); }
  bool RootLogExists() { return fs::exists(machine.hostC("C:\\update.log")); }

  zubtest::TempMachine machine;
  std::vector<Box> boxes;
  HINSTANCE self = reinterpret_cast<HINSTANCE>(1);
};

const char kFatalText[] =
    "An error (#%u) has occurred, and Setup is unable to continue.\n\n"
    "This problem could be caused by a corrupted copy of the Setup program or by a bad disk.  "
    "It might be helpful to reset your system and try again.  If the problem persists, please "
    "contact Zubanet Customer Relations at 1-800-555-0100 for assistance.";

std::string FatalText(unsigned number) {
  std::string text = kFatalText;
  return text.replace(text.find("%u"), 2, std::to_string(number));
}

TEST_F(RunTest, ASecondInstanceIsRefusedWithoutALog) {
  HINSTANCE previous = reinterpret_cast<HINSTANCE>(2);
  EXPECT_EQ(SetupRun(self, previous, "-C -M"), 0);
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].text, "The Setup program is already running.");
  EXPECT_EQ(boxes[0].style, 0x2010);
  EXPECT_EQ(boxes[0].owner, nullptr);
  EXPECT_EQ(CrashMode, 0);  // refused before the options are read
  EXPECT_FALSE(RootLogExists());
}

TEST_F(RunTest, AMissingPackageEndsWithFatalError3) {
  EXPECT_EQ(SetupRun(self, nullptr, "-M -X missing.zub"), 1);
  EXPECT_EQ(RootLog().find("Opt: Skip modem\r\nOpt: Install file = missing.zub\r\n"), 0u);
  // Two system blocks at once: the log's buffer and PkgOpen's copy buffer.
  std::regex tail("\r\nPeak handles = 2\r\nFatal error #3\r\n$");
  EXPECT_TRUE(std::regex_search(RootLog(), tail)) << RootLog();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].text, FatalText(3));
  EXPECT_EQ(boxes[0].owner, nullptr);
  EXPECT_EQ(boxes[0].style, 0x2010);
}

TEST_F(RunTest, ADamagedPackageEndsBeforeTheFrameWindow) {
  // "RS" and a first string whose length runs past the end of the file.
  machine.writeFile(machine.hostC("C:\\BAD.ZUB"), std::string("RS\x05\0" "ab", 6));
  EXPECT_EQ(SetupRun(self, nullptr, "-X C:\\BAD.ZUB"), 1);
  std::regex tail("Peak handles = [0-9]+\r\nFatal error #5\r\n$");
  EXPECT_TRUE(std::regex_search(RootLog(), tail)) << RootLog();
  EXPECT_EQ(RootLog().find("Bits per pixel"), std::string::npos);  // no frame window
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].text, FatalText(5));
}

// The smallest whole package: the signature, seven empty strings, no
// version, and every list and the file table empty.
std::string EmptyPackage() { return pkgencode::EncodeHeader(pkgencode::Header()); }

// Without the program's dialog templates the update flow cannot show its
// dialogs: the search dialog's error box, then the directory dialog fails
// and the flow ends instead of asking again.
TEST_F(RunTest, ARunWithoutAFatalErrorOrADestinationWritesNoLog) {
  machine.writeFile(machine.hostC("C:\\EMPTY.ZUB"), EmptyPackage());
  EXPECT_EQ(SetupRun(self, nullptr, "-X C:\\EMPTY.ZUB"), 0);
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].text, "Failed to create dialog 202");
  EXPECT_FALSE(RootLogExists());
  EXPECT_EQ(FrameWindow, nullptr);  // destroyed in the teardown
}

TEST_F(RunTest, ATooLongPackageNameIsOneThatCannotBeOpened) {
  std::string name = "C:\\" + std::string(200, 'A');
  EXPECT_EQ(SetupRun(self, nullptr, ("-X " + name).c_str()), 1);
  std::string log = RootLog();
  EXPECT_EQ(log.find("Opt: Install file = " + name.substr(0, 143) + "...\r\nPeak handles = "), 0u)
      << log;
  EXPECT_TRUE(std::regex_search(log, std::regex("Fatal error #3\r\n$"))) << log;
}

TEST_F(RunTest, CrashModeLinesGoToTheRootLog) {
  EXPECT_EQ(SetupRun(self, nullptr, "-C -X missing.zub"), 1);
  // Nothing is held in crash mode: the copy buffer is the one system block.
  EXPECT_EQ(RootLog(),
            "Opt: Crash mode\r\nOpt: Install file = missing.zub\r\nPeak handles = 1\r\n"
            "Fatal error #3\r\n");
}

class ClientRunningTest : public RunTest {
 protected:
  ClientRunningTest() : RunTest(Options()) {}
  static zubtest::MachineOptions Options() {
    zubtest::MachineOptions options;
    options.extraIni = "[modules]\nloaded=VORA.EXE\n";
    return options;
  }
};

// With both a previous instance and the client running, the instance is
// checked first: one box, its text, and still no log.
TEST_F(ClientRunningTest, ASecondInstanceIsTheRefusalShownWhenBothHold) {
  EXPECT_EQ(SetupRun(self, reinterpret_cast<HINSTANCE>(2), "-C"), 0);
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].text, "The Setup program is already running.");
  EXPECT_FALSE(RootLogExists());
}

TEST_F(ClientRunningTest, TheRunningClientIsRefusedBeforeAnyOption) {
  EXPECT_EQ(SetupRun(self, nullptr, "-C"), 0);
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].text, "Please exit Zubanet before running the Setup program.");
  EXPECT_EQ(boxes[0].style, 0x2010);
  EXPECT_FALSE(RootLogExists());
}

}  // namespace
