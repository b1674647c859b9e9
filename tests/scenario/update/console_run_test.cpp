// console_run_test.cpp - a whole update as a person at a terminal meets it:
// setup on a pseudo-terminal with the console display, no script. The search
// dialog shows while the drives are walked, the Welcome dialog asks, the
// install's and the merge's progress show while they run, and the Done
// dialog ends it; the screen's text is checked at each of these steps, in
// the order they come, and the client is updated.
#include <filesystem>
#include <string>
#include <vector>

#include "child.h"
#include "update_fixture.h"

namespace {

namespace fs = std::filesystem;

// Runs COMMAND on a pseudo-terminal from folder DIR with ENV, typing each
// step's answer once its text shows; gives what the terminal showed, and
// the status of the driver (which ends the program after 60 s).
std::string OnTerminal(const std::string& dir, const std::string& env,
                       const std::vector<std::pair<std::string, std::string>>& steps,
                       const std::string& command, const std::string& work, int* status) {
  std::string lines;
  for (const auto& step : steps) lines += step.first + "\t" + step.second + "\n";
  std::FILE* f = std::fopen((work + "/steps").c_str(), "w");
  if (f == nullptr) return "";
  std::fputs(lines.c_str(), f);
  std::fclose(f);
  std::string line = "cd '" + dir + "' && env " + env + " python3 '" + ZUB_SOURCE_DIR +
                     "/tests/scenario/w16_display/pty_drive.py' '" + work + "/steps' 60 '" +
                     command + "' > '" + work + "/terminal' 2>&1";
  *status = zubtest::RunShell(line);
  std::FILE* in = std::fopen((work + "/terminal").c_str(), "r");
  std::string out;
  char buffer[4096];
  size_t n;
  while (in != nullptr && (n = std::fread(buffer, 1, sizeof buffer, in)) > 0) out.append(buffer, n);
  if (in != nullptr) std::fclose(in);
  return out;
}

class ConsoleRun : public updatetest::UpdateTest {};

TEST_F(ConsoleRun, AWholeUpdateAtTheTerminal) {
  ASSERT_TRUE(fs::exists(std::string(ZUB_BIN_DIR) + "/setup")) << "setup is not built";
  if (zubtest::RunShell("python3 -c 'import pty' >/dev/null 2>&1") != 0)
    GTEST_SKIP() << "python3 pty missing";
  // No AppPath: the search walks the drive and finds the client.
  Client("C:\\APPS\\ZUB25", updatetest::Version(0x5A, 0x02), 3);
  int status;
  std::string screen = OnTerminal(
      Host("C:\\"),
      "-u W16_SCRIPT -u W16_SNAPSHOTS -u DISPLAY W16_DISPLAY=console W16_MACHINE='" +
          machine.folder() + "' W16_TRANSCRIPT='" + machine.folder() + "/transcript'",
      // Each answer waits for its prompt: typed earlier, it is taken as typeahead
      // and the prompt is not shown.
      {{"Enter = Update: ", ""}, {"Press Enter for OK: ", ""}}, setupPath, machine.folder(),
      &status);
  EXPECT_EQ(status, 0) << screen;
  // Each step's text, in the order the person saw them.
  const char* steps[] = {
      "  Please wait while we locate your copy of Zubanet.",
      "  Checking in: C:\\",
      "== Welcome ==",
      "  Welcome to the test update.",
      "  1) Update   Click on this button to update Zubanet.",
      "Choose 1-3 or U, R, E; Enter = Update: ",
      "  Please wait while Zubanet is updated.",
      "  Current File: ",
      "% ]",
      "  Please wait while we update your Zubanet database.",
      "% ]",
      "  Zubanet has been updated!",
      "  1) OK",
      "Press Enter for OK: ",
  };
  size_t at = 0;
  for (const char* step : steps) {
    size_t found = screen.find(step, at);
    ASSERT_NE(found, std::string::npos) << "not shown after the previous step: " << step << "\n"
                                        << screen;
    at = found + 1;
  }
  EXPECT_EQ(machine.readFile(Host("C:\\APPS\\ZUB25\\VORA.EXE")), "MZ client 90.3");
  EXPECT_EQ(AppPath(), "C:\\APPS\\ZUB25");
}

}  // namespace
