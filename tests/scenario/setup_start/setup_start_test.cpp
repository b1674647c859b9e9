// setup_start_test.cpp - the setup program's start and end, run for real on
// a temporary machine: the two refusals, the options seen through the log,
// a package that cannot be opened, and crash mode.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "child.h"
#include "pkgencode.h"
#include "temp_machine.h"

namespace fs = std::filesystem;

namespace {

const char kFatal3[] =
    "An error (#3) has occurred, and Setup is unable to continue.\\n\\n"
    "This problem could be caused by a corrupted copy of the Setup program or by a bad disk.  "
    "It might be helpful to reset your system and try again.  If the problem persists, please "
    "contact Zubanet Customer Relations at 1-800-555-0100 for assistance.";

// One run of build/bin/setup on the machine.
struct RunResult {
  int status = -1;        // exit status, or 128 + signal
  std::string stderrText;
  std::vector<std::string> transcript;
};

class SetupStart : public ::testing::Test {
 protected:
  explicit SetupStart(const zubtest::MachineOptions& options = {}) : machine(options) {}

  std::string Path(const std::string& name) const { return machine.folder() + "/" + name; }

  // A running setup: started with ARGS and the script text.
  pid_t Start(const std::vector<std::string>& args, const std::string& script,
              const std::string& tag) {
    std::string scriptFile = Path(tag + ".script");
    machine.writeFile(scriptFile, script);
    return Spawn(args, {"W16_DISPLAY=headless", "W16_SCRIPT=" + scriptFile}, tag, -1);
  }

  // A setup on the console display that waits in its boxes for an answer on
  // *answers (the write end of its standard input, which only this process
  // holds); its output goes to TAG.stdout.
  pid_t StartWaiting(const std::vector<std::string>& args, const std::string& tag, int* answers) {
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0) return -1;
    pid_t pid = Spawn(args, {"W16_DISPLAY=console"}, tag, fds[0]);
    close(fds[0]);
    *answers = fds[1];
    return pid;
  }

  // Waits until FILE holds TEXT; false (with a test failure that says what
  // was awaited) when the program PID ended first or the time ran out.
  bool WaitForText(const std::string& file, const std::string& text, pid_t pid) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(zubtest::kChildSeconds);
    for (;;) {
      if (machine.readFile(file).find(text) != std::string::npos) return true;
      if (zubtest::ChildEnded(pid)) {
        ADD_FAILURE() << "setup ended before " << file << " showed \"" << text << "\"";
        return false;
      }
      if (std::chrono::steady_clock::now() >= deadline) {
        ADD_FAILURE() << file << " did not show \"" << text << "\" within "
                      << zubtest::kChildSeconds << " s; it holds: " << machine.readFile(file);
        return false;
      }
      usleep(20000);
    }
  }

  pid_t Spawn(const std::vector<std::string>& args, const std::vector<std::string>& display,
              const std::string& tag, int input) {
    zubtest::ChildOptions options;
    options.env = display;
    options.env.push_back("W16_MACHINE=" + machine.folder());
    options.env.push_back("W16_TRANSCRIPT=" + Path(tag + ".transcript"));
    for (char** e = environ; *e; e++) {
      std::string v = *e;
      if (v.rfind("W16_", 0) != 0 && v.rfind("DISPLAY=", 0) != 0) options.env.push_back(v);
    }
    options.cwd = machine.hostC("C:\\");
    options.input = input;
    options.outFile = Path(tag + ".stdout");
    options.errFile = Path(tag + ".stderr");
    return zubtest::StartChild(std::string(ZUB_BIN_DIR) + "/setup", args, options);
  }

  RunResult Finish(pid_t pid, const std::string& tag) {
    RunResult run;
    run.status = zubtest::WaitChild(pid, "setup (" + tag + ")");
    run.stderrText = machine.readFile(Path(tag + ".stderr"));
    std::istringstream lines(machine.readFile(Path(tag + ".transcript")));
    for (std::string line; std::getline(lines, line);) run.transcript.push_back(line);
    return run;
  }

  RunResult RunSetup(const std::vector<std::string>& args, const std::string& script) {
    return Finish(Start(args, script, "run"), "run");
  }

  std::string RootLog() const { return machine.readFile(machine.hostC("C:\\update.log")); }
  bool RootLogExists() const { return fs::exists(machine.hostC("C:\\update.log")); }

  // No update.log anywhere on drive C.
  bool NoLogAnywhere() const {
    for (auto& entry : fs::recursive_directory_iterator(machine.hostC("C:\\")))
      if (strcasecmp(entry.path().filename().c_str(), "update.log") == 0) return false;
    return true;
  }

  static bool Has(const RunResult& run, const std::string& line) {
    for (const std::string& l : run.transcript)
      if (l == line) return true;
    return false;
  }

  zubtest::TempMachine machine;
};

TEST_F(SetupStart, APackageThatCannotBeOpenedIsFatalError3) {
  ASSERT_TRUE(fs::exists(std::string(ZUB_BIN_DIR) + "/setup")) << "setup is not built";
  RunResult run = RunSetup({"-M", "-X", "missing.zub"},
                     "expect box \"An error (#3) has occurred\"\nclick \"OK\"\n");
  EXPECT_EQ(run.status, 1) << run.stderrText;
  std::string log = RootLog();
  EXPECT_EQ(log.find("Opt: Skip modem\r\nOpt: Install file = missing.zub\r\n"), 0u) << log;
  EXPECT_TRUE(std::regex_search(log, std::regex("\r\nPeak handles = [0-9]+\r\nFatal error #3\r\n$")))
      << log;
  EXPECT_TRUE(Has(run, std::string("box \"Setup\" 0x2010 \"") + kFatal3 + "\"")) << run.stderrText;
}

// Each command line as the run log of a real run shows it: the option lines,
// then the peak handle count and the fatal error of the package it opened
// (3: the named file is missing; 1: its own file, which carries no package).
TEST_F(SetupStart, OptionsAreLoggedInTheirOrder) {
  ASSERT_TRUE(fs::exists(std::string(ZUB_BIN_DIR) + "/setup")) << "setup is not built";
  struct Case {
    std::vector<std::string> args;
    std::string options;  // the log's option lines
    int fatal;            // the fatal error number that ends the log
  } cases[] = {
      {{"-C", "-X", "a.zub"}, "Opt: Crash mode\r\nOpt: Install file = a.zub\r\n", 3},
      {{"/c", "-X", "a.zub"}, "Opt: Crash mode\r\nOpt: Install file = a.zub\r\n", 3},
      {{"-c", "-X", "a.zub"}, "Opt: Crash mode\r\nOpt: Install file = a.zub\r\n", 3},
      {{"-Cxyz", "-X", "a.zub"}, "Opt: Crash mode\r\nOpt: Install file = a.zub\r\n", 3},
      // The rest of an option's word is skipped: no file named, its own file read.
      {{"-Xpkg.zub"}, "", 1},
      // Words after the file name belong to it: crash mode stays off.
      {{"-X", "pkg.zub", "-C"}, "Opt: Install file = pkg.zub -C\r\n", 3},
      // A word that is no option ends the options.
      {{"pkg.zub", "-C"}, "", 1},
      {{"/m", "/c", "-Xignored", "-x", "b.zub"},
       "Opt: Crash mode\r\nOpt: Skip modem\r\nOpt: Install file = b.zub\r\n", 3},
      // A tab is no blank: "-C\t-M" is the one option -C.
      {{"-C\t-M", "-X", "d.zub"}, "Opt: Crash mode\r\nOpt: Install file = d.zub\r\n", 3},
      {{"-Q", "-X", "c.zub"}, "Opt: Install file = c.zub\r\n", 3},
      {{"-M", "-X", "c.zub"}, "Opt: Skip modem\r\nOpt: Install file = c.zub\r\n", 3},
      {{"-Q", "-M", "-X", "c.zub"}, "Opt: Skip modem\r\nOpt: Install file = c.zub\r\n", 3},
  };
  for (size_t i = 0; i < sizeof cases / sizeof cases[0]; i++) {
    fs::remove(machine.hostC("C:\\update.log"));
    RunResult run = RunSetup(cases[i].args, "click \"OK\"\n");
    EXPECT_EQ(run.status, 1) << "row " << i << ": " << run.stderrText;
    const std::string log = RootLog();
    if (log.compare(0, cases[i].options.size(), cases[i].options) != 0) {
      ADD_FAILURE() << "row " << i << ": other option lines: " << log;
      continue;
    }
    EXPECT_TRUE(std::regex_match(log.substr(cases[i].options.size()),
                                 std::regex("Peak handles = [0-9]+\r\nFatal error #" +
                                            std::to_string(cases[i].fatal) + "\r\n")))
        << "row " << i << ": " << log;
  }
}

TEST_F(SetupStart, CrashModeHasEveryLineOnDiskWhileTheProgramStillRuns) {
  ASSERT_TRUE(fs::exists(std::string(ZUB_BIN_DIR) + "/setup")) << "setup is not built";
  machine.writeFile(machine.hostC("C:\\update.log"), "an older run\r\n");
  int answers = -1;
  pid_t pid = StartWaiting({"-C", "-X", "missing.zub"}, "crash", &answers);
  ASSERT_GT(pid, 0);
  // The program now waits in the fatal box, before LogFinish.
  ASSERT_TRUE(WaitForText(Path("crash.stdout"), "An error (#3)", pid));
  std::regex whole(
      "Opt: Crash mode\r\nOpt: Install file = missing.zub\r\n"
      "Peak handles = [0-9]+\r\nFatal error #3\r\n");
  EXPECT_TRUE(std::regex_match(RootLog(), whole)) << RootLog();
  ASSERT_EQ(write(answers, "\n", 1), 1);
  close(answers);
  RunResult run = Finish(pid, "crash");
  EXPECT_EQ(run.status, 1) << run.stderrText;
  EXPECT_TRUE(std::regex_match(RootLog(), whole)) << RootLog();
}

TEST_F(SetupStart, AProgramWaitingForAnAnswerSeesItsInputEnd) {
  if (!fs::exists(std::string(ZUB_BIN_DIR) + "/setup")) GTEST_SKIP() << "setup not built";
  int answers = -1;
  pid_t pid = StartWaiting({"-X", "missing.zub"}, "unanswered", &answers);
  ASSERT_GT(pid, 0);
  ASSERT_TRUE(WaitForText(Path("unanswered.stdout"), "An error (#3)", pid));
  close(answers);  // no answer comes: the box must not wait for ever
  RunResult run = Finish(pid, "unanswered");
  EXPECT_EQ(run.status, 90) << run.stderrText;
  EXPECT_NE(run.stderrText.find("input is awaited"), std::string::npos) << run.stderrText;
}

TEST_F(SetupStart, ASecondInstanceIsRefusedWhileTheFirstRuns) {
  ASSERT_TRUE(fs::exists(std::string(ZUB_BIN_DIR) + "/setup")) << "setup is not built";
  int answers = -1;
  pid_t first = StartWaiting({"-X", "missing.zub"}, "first", &answers);
  ASSERT_GT(first, 0);
  ASSERT_TRUE(WaitForText(Path("first.stdout"), "An error (#3)", first));
  RunResult second = RunSetup({"-C", "-X", "missing.zub"},
                              "expect box \"The Setup program is already running.\"\n"
                              "click \"OK\"\n");
  EXPECT_EQ(second.status, 0) << second.stderrText;
  EXPECT_TRUE(Has(second, "box \"Setup\" 0x2010 \"The Setup program is already running.\""));
  EXPECT_TRUE(NoLogAnywhere());  // the first holds its log until it ends
  ASSERT_EQ(write(answers, "\n", 1), 1);
  close(answers);
  EXPECT_EQ(Finish(first, "first").status, 1);
  EXPECT_TRUE(std::regex_search(RootLog(), std::regex("Fatal error #3\r\n$")));
}

TEST_F(SetupStart, WithoutAPackageOfItsOwnTheMarkerStopsTheRun) {
  ASSERT_TRUE(fs::exists(std::string(ZUB_BIN_DIR) + "/setup")) << "setup is not built";
  // The built program carries the marker once, with a zero offset.
  std::ifstream in(std::string(ZUB_BIN_DIR) + "/setup", std::ios::binary);
  std::string image((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::string marker("_VezoZ_\0\0\0\0\0", 12);
  size_t at = image.find(marker);
  ASSERT_NE(at, std::string::npos);
  EXPECT_EQ(image.find(std::string("_VezoZ_\0", 8), at + 1), std::string::npos);
  EXPECT_EQ(image.substr(at + 12, 20), std::string(20, '\0'));

  RunResult run = RunSetup({}, "expect box \"An error (#1) has occurred\"\nclick \"OK\"\n");
  EXPECT_EQ(run.status, 1) << run.stderrText;
  EXPECT_TRUE(std::regex_match(RootLog(), std::regex("Peak handles = [0-9]+\r\nFatal error #1\r\n")))
      << RootLog();
}

// An empty package accepts no client: nothing is found, and Exit in the
// directory dialog ends the run with no log, since no directory was chosen.
TEST_F(SetupStart, AnEmptyPackageRunsToTheEndWithoutALog) {
  ASSERT_TRUE(fs::exists(std::string(ZUB_BIN_DIR) + "/setup")) << "setup is not built";
  machine.writeFile(machine.hostC("C:\\EMPTY.ZUB"), pkgencode::EncodeHeader(pkgencode::Header()));
  RunResult run = RunSetup({"-X", "C:\\EMPTY.ZUB"}, "expect dialog 215\nclick 406\n");
  EXPECT_EQ(run.status, 0) << run.stderrText;
  EXPECT_TRUE(NoLogAnywhere());
}

class ClientRunning : public SetupStart {
 protected:
  ClientRunning() : SetupStart(Options()) {}
  static zubtest::MachineOptions Options() {
    zubtest::MachineOptions options;
    options.extraIni = "[modules]\nloaded=VORA.EXE\n";
    return options;
  }
};

TEST_F(ClientRunning, IsRefusedBeforeAnyOptionIsRead) {
  ASSERT_TRUE(fs::exists(std::string(ZUB_BIN_DIR) + "/setup")) << "setup is not built";
  RunResult run = RunSetup({"-C", "-X", "missing.zub"},
                     "expect box \"Please exit Zubanet\"\nclick \"OK\"\n");
  EXPECT_EQ(run.status, 0) << run.stderrText;
  EXPECT_TRUE(
      Has(run, "box \"Setup\" 0x2010 \"Please exit Zubanet before running the Setup program.\""))
      << run.stderrText;
  EXPECT_TRUE(NoLogAnywhere());
}

}  // namespace
