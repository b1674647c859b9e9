// display_scenario_test.cpp - the Welcome dialog 201 of the program's real
// resources, shown by welcome_demo, answered under each display: headless
// with a script, the console through a pseudo-terminal, and x11 under Xvfb
// with a real click from xdotool. Each checks the result, the transcript
// and a fact of the snapshots.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "child.h"
#include "temp_machine.h"

namespace {

namespace fs = std::filesystem;

std::string Slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

bool Has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

class DisplayScenario : public ::testing::Test {
 protected:
  std::string Path(const std::string& name) { return machine.folder() + "/" + name; }
  // Runs COMMAND (a shell line) with the machine and gives its output.
  std::string Run(const std::string& env, const std::string& command, int* status) {
    std::string line = "W16_MACHINE='" + machine.folder() + "' W16_TRANSCRIPT='" +
                       Path("transcript") + "' " + env + " " + command + " >'" + Path("output") +
                       "' 2>&1";
    *status = zubtest::RunShell(line);
    return Slurp(Path("output"));
  }
  zubtest::TempMachine machine;
};

TEST_F(DisplayScenario, HeadlessWithScriptTranscriptAndSnapshots) {
  machine.writeFile(Path("script"), "expect dialog 201\nsnap " + Path("welcome.png") + "\nclick 401\n");
  fs::create_directories(Path("snaps"));
  int status;
  std::string out = Run("W16_DISPLAY=headless W16_SCRIPT='" + Path("script") + "' W16_SNAPSHOTS='" +
                            Path("snaps") + "'",
                        WELCOME_DEMO, &status);
  EXPECT_EQ(0, status) << out;
  EXPECT_TRUE(Has(out, "result 401")) << out;
  std::string t = Slurp(Path("transcript"));
  EXPECT_TRUE(Has(t, "dialog 201 \"Welcome\" shown")) << t;
  EXPECT_TRUE(Has(t, "item 201 401 button \"&Update\"")) << t;
  EXPECT_TRUE(Has(t, "click 401 \"&Update\"")) << t;
  EXPECT_TRUE(Has(t, "result 201 401")) << t;
  // Snapshots: the scripted one and the numbered ones are PNG files.
  EXPECT_EQ("\x89PNG", Slurp(Path("welcome.png")).substr(0, 4));
  EXPECT_TRUE(fs::exists(Path("snaps/0001.png")));
}

TEST_F(DisplayScenario, HeadlessScriptEndingStopsWithItsStatus) {
  machine.writeFile(Path("script"), "expect dialog 201\n");
  int status;
  std::string out = Run("W16_DISPLAY=headless W16_SCRIPT='" + Path("script") + "'", WELCOME_DEMO, &status);
  EXPECT_EQ(90, status) << out;
  EXPECT_TRUE(Has(out, "dialog 201 \"Welcome\"")) << out;
}

// The program ends with actions of the script still unused: the run did not
// go as scripted, and both the person and the transcript are told, while the
// exit status stays the program's.
TEST_F(DisplayScenario, ActionsLeftUnusedAreReportedAtTheEnd) {
  machine.writeFile(Path("script"), "expect dialog 201\nclick 401\n  click 402  \nsnap x.png\n");
  int status;
  std::string out = Run("W16_DISPLAY=headless W16_SCRIPT='" + Path("script") + "'", WELCOME_DEMO, &status);
  EXPECT_EQ(0, status) << out;
  EXPECT_TRUE(Has(out, "result 401")) << out;
  EXPECT_TRUE(Has(out, "w16: script: 2 actions left unused, the next: line 3: click 402\n")) << out;
  std::string t = Slurp(Path("transcript"));
  EXPECT_TRUE(Has(t, "result 201 401\n")) << t;
  EXPECT_TRUE(Has(t, "\nunused 2 \"line 3: click 402\"\n")) << t;
  // Every action taken: nothing to report.
  machine.writeFile(Path("script"), "expect dialog 201\nclick 401\n");
  out = Run("W16_DISPLAY=headless W16_SCRIPT='" + Path("script") + "'", WELCOME_DEMO, &status);
  EXPECT_EQ(0, status) << out;
  EXPECT_FALSE(Has(out, "left unused")) << out;
  EXPECT_FALSE(Has(Slurp(Path("transcript")), "unused")) << Slurp(Path("transcript"));
}

TEST_F(DisplayScenario, ConsoleAnswersThroughAPseudoTerminal) {
  if (zubtest::RunShell("python3 -c 'import pty' >/dev/null 2>&1") != 0)
    GTEST_SKIP() << "python3 pty missing";
  std::string driver = Path("drive.py");
  machine.writeFile(driver,
                    "import os, pty, sys, select\n"
                    "pid, fd = pty.fork()\n"
                    "if pid == 0:\n"
                    "    os.execv(sys.argv[1], [sys.argv[1]])\n"
                    "out = b''\n"
                    "sent = False\n"
                    "while True:\n"
                    "    r, _, _ = select.select([fd], [], [], 20)\n"
                    "    if not r: break\n"
                    "    try: data = os.read(fd, 4096)\n"
                    "    except OSError: break\n"
                    "    if not data: break\n"
                    "    out += data\n"
                    "    if not sent and b'Choose' in out:\n"
                    "        os.write(fd, b'1\\n'); sent = True\n"
                    "sys.stdout.write(out.decode('latin-1'))\n"
                    "os.waitpid(pid, 0)\n");
  int status;
  std::string out = Run("W16_DISPLAY=console", std::string("python3 '") + driver + "' " + WELCOME_DEMO, &status);
  EXPECT_TRUE(Has(out, "== Welcome ==")) << out;
  EXPECT_TRUE(Has(out, "1) Update")) << out;
  EXPECT_TRUE(Has(out, "result 401")) << out;
  EXPECT_TRUE(Has(Slurp(Path("transcript")), "click 401 \"&Update\""));
}

TEST_F(DisplayScenario, X11TakesARealClick) {
  if (zubtest::RunShell("command -v Xvfb >/dev/null && command -v xdotool >/dev/null") != 0)
    GTEST_SKIP() << "Xvfb or xdotool missing";
  // Xvfb picks a free display (-displayfd), so runs side by side never meet;
  // every wait has a limit, after which the run fails with a line saying what
  // did not happen, and the program is ended by timeout rather than left
  // waiting for a person.
  std::string script = Path("x11.sh");
  machine.writeFile(script, R"sh(set -e
out=$2
app=
limit=90  # seconds the program may run in all
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$out/display" >/dev/null 2>&1 & xpid=$!
trap 'kill $xpid $app 2>/dev/null || true' EXIT
# Holds until the shell condition $1 is true; 1 when it is not within 30 s.
await() { i=0; until eval "$1"; do i=$((i + 1)); [ $i -le 300 ] || return 1; sleep 0.1; done; }
await '[ "$(cat "$out/display" 2>/dev/null | wc -l)" -ge 1 ]' || { echo "Xvfb reported no display within 30 s"; exit 1; }
export DISPLAY=:$(head -n 1 "$out/display") W16_DISPLAY=x11
timeout -k 5 $limit "$1" > "$out/out" 2>&1 & app=$!
await 'grep -q "item 201 401" "$out/transcript" 2>/dev/null' ||
  { echo "dialog 201 was not shown within 30 s"; cat "$out/out"; exit 1; }
set -- $(grep 'item 201 401' "$out/transcript" | head -n 1 |
  sed 's/.* \([0-9-]*\),\([0-9-]*\) \([0-9]*\)x\([0-9]*\)$/\1 \2 \3 \4/')
xdotool mousemove $(( $1 + $3 / 2 )) $(( $2 + $4 / 2 )) click 1
status=0
wait $app || status=$?
app=
[ $status -ne 124 ] || echo "the program did not end within $limit s: the click was not taken"
cat "$out/out"
)sh");
  int status;
  std::string out = Run("", "sh '" + script + "' " + WELCOME_DEMO + " '" + machine.folder() + "'", &status);
  EXPECT_TRUE(Has(out, "result 401")) << out;
  EXPECT_TRUE(Has(Slurp(Path("transcript")), "click 401 \"&Update\""));
}

}  // namespace
