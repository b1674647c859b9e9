// w16_tool_test.cpp - the w16 tool as support staff and package authors use
// it: init, path both ways, dir, free, profile, and its answers to bad input.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "child.h"

namespace fs = std::filesystem;

namespace {

// Runs the built w16 tool through the shell, against a fresh temporary folder for each test, and
// checks its exit status, its output and the files it leaves. SetUp only names the machine folder,
// so a test that needs a machine runs init first and then puts M() ahead of the other commands'
// arguments. Run sends the two output streams to files in the temporary folder and hands them back
// in a Result, with the status that RunShell gives. TearDown removes the whole folder, machine
// included.
struct Result {
  int status;
  std::string out, err;
};

class W16ToolTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp replaces the six X's in this string itself, so after the call it holds the real
    // folder name.
    std::string pattern = (fs::temp_directory_path() / "zubtool-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    top_ = pattern;
    // Just a name so far: init has to find no machine here, and creates the folder.
    machine_ = top_ + "/pc";
  }
  void TearDown() override { fs::remove_all(top_); }

  // Runs the tool with ARGS (already quoted for the shell) and no W16_MACHINE.
  Result Run(const std::string& args) {
    // Both files are truncated by the shell's redirection, so a second Run in the same test sees
    // nothing of the first.
    std::string out = top_ + "/out.txt", err = top_ + "/err.txt";
    // W16_MACHINE is dropped so that a value set where the tests are started can't stand in for a
    // missing --machine. The rest of the environment goes through, which the trace test needs for
    // W16_TRACE.
    std::string command = "cd '" + top_ + "' && env -u W16_MACHINE '" + std::string(ZUB_BIN_DIR) +
                          "/w16' " + args + " >'" + out + "' 2>'" + err + "'";
    // The parts of a braced list are evaluated left to right, so the command has ended before its
    // two files are read.
    Result result{zubtest::RunShell(command), Slurp(out), Slurp(err)};
    return result;
  }
  // A file that can't be opened gives an empty string, so a missing file shows up as a failed
  // search for its text.
  static std::string Slurp(const std::string& path) {
    std::ifstream in(path);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
  }
  // The trailing space lets a command follow directly; used alone, it is a command line that names
  // a machine but no command.
  std::string M() const { return "--machine '" + machine_ + "' "; }

  std::string top_, machine_;
};

TEST_F(W16ToolTest, InitMakesAMachineThatTheOtherCommandsUse) {
  Result init = Run("init '" + machine_ +
                    "' --free C=2M --depth 8 --size 1024x768 --drive D=cdrom,cd --running C");
  ASSERT_EQ(init.status, 0) << init.err;
  EXPECT_TRUE(fs::is_regular_file(machine_ + "/drive_c/WINDOWS/WIN.INI"));
  EXPECT_TRUE(fs::is_directory(machine_ + "/drive_c/WINDOWS/SYSTEM"));
  EXPECT_TRUE(fs::is_directory(machine_ + "/drive_a"));
  EXPECT_TRUE(fs::is_directory(machine_ + "/cd"));
  std::string ini = Slurp(machine_ + "/machine.ini");
  EXPECT_NE(ini.find("C=fixed"), std::string::npos);
  EXPECT_NE(ini.find("Z=remote,/"), std::string::npos);
  EXPECT_NE(ini.find("D=cdrom,cd"), std::string::npos);
  EXPECT_NE(ini.find("free=2M"), std::string::npos);
  EXPECT_NE(ini.find("depth=8"), std::string::npos);
  EXPECT_NE(ini.find("size=1024x768"), std::string::npos);
  EXPECT_NE(ini.find("running=C"), std::string::npos);

  // A second init must not overwrite the machine.
  Result again = Run("init '" + machine_ + "'");
  EXPECT_NE(again.status, 0);
  EXPECT_NE(again.err.find("holds a machine already"), std::string::npos) << again.err;
  EXPECT_EQ(Slurp(machine_ + "/machine.ini"), ini);

  // The host names are in mixed case so that the lookups below, spelt differently, show that DOS
  // paths match without regard to case.
  fs::create_directories(machine_ + "/drive_c/Zub25");
  // The temporary stream closes at the end of the statement, so all five bytes are on disk before
  // the tool looks.
  std::ofstream(machine_ + "/drive_c/Zub25/vora.exe") << "12345";
  fs::create_directories(machine_ + "/drive_c/Zub25/IDB");

  Result path = Run(M() + "path 'c:\\zub25\\VORA.EXE'");
  ASSERT_EQ(path.status, 0) << path.err;
  // The tool prints the resolved host path; canonical keeps the comparison right where the
  // temporary folder is reached through a symbolic link.
  EXPECT_EQ(path.out, fs::canonical(machine_).string() + "/drive_c/Zub25/vora.exe\n");
  Result back = Run(M() + "path --dos '" + machine_ + "/drive_c/Zub25/vora.exe'");
  ASSERT_EQ(back.status, 0) << back.err;
  // The way back gives the DOS spelling, upper-cased, not the case of the host's names.
  EXPECT_EQ(back.out, "C:\\ZUB25\\VORA.EXE\n");

  Result dir = Run(M() + "dir 'C:\\ZUB25'");
  ASSERT_EQ(dir.status, 0) << dir.err;
  EXPECT_NE(dir.out.find("Directory of C:\\ZUB25"), std::string::npos) << dir.out;
  EXPECT_NE(dir.out.find("VORA     EXE"), std::string::npos) << dir.out;
  EXPECT_NE(dir.out.find("VORA     EXE          5  "), std::string::npos) << dir.out;
  EXPECT_NE(dir.out.find("IDB"), std::string::npos) << dir.out;
  EXPECT_NE(dir.out.find("<DIR>"), std::string::npos) << dir.out;
  // IDB is listed as <DIR> but not counted as a file, so the total stays at 1.
  EXPECT_NE(dir.out.find("1 file(s)"), std::string::npos) << dir.out;
  EXPECT_NE(dir.out.find("bytes free"), std::string::npos) << dir.out;

  // 2M in 2 KiB clusters, one cluster taken by VORA.EXE.
  Result free = Run(M() + "free C:");
  ASSERT_EQ(free.status, 0) << free.err;
  // 4 sectors of 512 bytes make a 2048-byte cluster, and 2M / 2048 = 1024 clusters. The 5 bytes of
  // VORA.EXE take one whole cluster, leaving 1023 * 2048 = 2095104 bytes.
  EXPECT_NE(free.out.find("total clusters            1024"), std::string::npos) << free.out;
  EXPECT_NE(free.out.find("available clusters        1023"), std::string::npos) << free.out;
  EXPECT_NE(free.out.find("sectors per cluster          4"), std::string::npos) << free.out;
  EXPECT_NE(free.out.find("bytes per sector           512"), std::string::npos) << free.out;
  EXPECT_NE(free.out.find("available bytes        2095104"), std::string::npos) << free.out;
}

TEST_F(W16ToolTest, ProfileReadsAndWritesWinIni) {
  ASSERT_EQ(Run("init '" + machine_ + "'").status, 0);
  Result set = Run(M() + "profile set VORA AppPath 'C:\\ZUB25'");
  ASSERT_EQ(set.status, 0) << set.err;
  // Section and key are asked for in another case than they were set in, and must still match.
  Result get = Run(M() + "profile get vora apppath");
  ASSERT_EQ(get.status, 0) << get.err;
  EXPECT_EQ(get.out, "C:\\ZUB25\n");
  // The last argument is the default, printed when the key is not there.
  Result fallback = Run(M() + "profile get VORA Missing none");
  EXPECT_EQ(fallback.out, "none\n");
  // The file itself keeps the key in the case given to set.
  EXPECT_NE(Slurp(machine_ + "/drive_c/WINDOWS/WIN.INI").find("AppPath=C:\\ZUB25"), std::string::npos);
}

TEST_F(W16ToolTest, BadInputGetsOneClearLineAndAFailingStatus) {
  // A good machine is needed so that the rows with M() fail for their own reason and not for want
  // of a machine.
  ASSERT_EQ(Run("init '" + machine_ + "'").status, 0);
  fs::create_directories(top_ + "/broken");
  // The bad kind stands on the second line, which is the 2 expected in "machine.ini:2".
  std::ofstream(top_ + "/broken/machine.ini") << "[drives]\nC=floppy\n";
  struct Case {
    std::string args;
    const char* message;
  } cases[] = {
      {"path 'C:\\X'", "w16 init"},                               // no machine at all
      {"--machine '" + top_ + "/broken' path 'C:\\X'", "machine.ini:2: unknown drive kind"},
      {M() + "path 'Q:\\X'", "no such drive"},
      {M() + "path 'C:\\NO\\SUCH\\X'", "path not found"},
      {M() + "dir 'C:\\NOWHERE'", "not found"},
      {M() + "free Q:", "no such drive"},
      {M() + "free", "free takes one drive"},
      {M() + "frobnicate", "unknown command"},
      {M() + "profile get", "profile takes"},
      {"init", "init needs the folder"},
      {"init '" + top_ + "/x' --depth 7", "--depth"},
      {"init '" + top_ + "/x' --drive C=floppy", "unknown drive kind"},
      {"init '" + top_ + "/x' --free Q=1M", "does not have"},
      {"init '" + top_ + "/x' --free C=lots", "--free"},
      {"init '" + top_ + "/x' --running maybe", "--running"},
      {"init '" + top_ + "/x' --running C,Q", "does not have"},
  };
  for (size_t i = 0; i < sizeof cases / sizeof cases[0]; ++i) {
    Result result = Run(cases[i].args);
    EXPECT_NE(result.status, 0) << "row " << i;
    EXPECT_NE(result.err.find(cases[i].message), std::string::npos) << "row " << i << ": " << result.err;
    // Exactly one line end: the message must be neither split over lines nor followed by a usage
    // text.
    EXPECT_EQ(std::count(result.err.begin(), result.err.end(), '\n'), 1) << "row " << i << ": " << result.err;
  }
  // The init rows for this folder all fail, and none may leave a machine.ini behind.
  EXPECT_FALSE(fs::exists(top_ + "/x/machine.ini"));
}

TEST_F(W16ToolTest, NoCommandGetsOneLineAndStatus2) {
  // No init here: the missing command is reported with status 2 even though the folder M() names
  // does not exist.
  for (const std::string& args : {std::string(), M()}) {
    Result result = Run(args);
    EXPECT_EQ(result.status, 2) << args;
    EXPECT_EQ(result.err, "w16: no command (w16 --help for more)\n") << args;
    EXPECT_EQ(result.out, "") << args;
  }
}

// A misspelt trace area is named once, at the first traced call; the areas
// given rightly still trace.
TEST_F(W16ToolTest, AnUnknownTraceAreaIsNamedOnce) {
  ASSERT_EQ(Run("init '" + machine_ + "'").status, 0);
  // One right area, two unknown ones and an empty entry; the warning is to name just fiel and
  // bogus.
  setenv("W16_TRACE", "dos,fiel,,bogus", 1);
  Result result = Run(M() + "dir 'C:\\'");
  setenv("W16_TRACE", "all,file", 1);
  Result quiet = Run(M() + "dir 'C:\\'");
  // Unset before the first check, since a failed ASSERT returns at once and would leave the
  // variable set for later tests in this process.
  unsetenv("W16_TRACE");
  EXPECT_EQ(result.status, 0) << result.err;
  const std::string warning = "w16: W16_TRACE: no such area: fiel, bogus (the areas: file, dos,";
  size_t at = result.err.find(warning);
  ASSERT_NE(at, std::string::npos) << result.err;
  // Searching on from one past the first warning finds a second one, if there is any.
  EXPECT_EQ(result.err.find(warning, at + 1), std::string::npos) << "warned twice: " << result.err;
  EXPECT_NE(result.err.find("w16 dos: "), std::string::npos) << result.err;
  // The misspelt fiel must not be taken for file.
  EXPECT_EQ(result.err.find("w16 file: "), std::string::npos) << result.err;
  EXPECT_EQ(quiet.err.find("W16_TRACE:"), std::string::npos) << quiet.err;
}

TEST_F(W16ToolTest, EveryCommandHasHelp) {
  // The empty entry asks for the tool's own help. No machine is named, so help has to work without
  // one.
  for (const char* command : {"", "init ", "path ", "dir ", "free ", "profile "}) {
    Result result = Run(std::string(command) + "--help");
    EXPECT_EQ(result.status, 0) << command;
    EXPECT_NE(result.out.find("usage: w16"), std::string::npos) << command;
  }
}

}  // namespace
