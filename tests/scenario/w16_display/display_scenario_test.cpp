// display_scenario_test.cpp - the Welcome dialog 201 of the program's real
// resources, shown by welcome_demo, answered under each display: headless
// with a script, the console through a pseudo-terminal, and x11 under Xvfb
// with a real click from xdotool. Each checks the result, the transcript
// and a fact of the snapshots.
#include <gtest/gtest.h>
#include <png.h>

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

// A snapshot's pixels, 0xRRGGBB; empty when the file is not a PNG.
struct Picture {
  int width = 0;
  std::vector<unsigned char> rgb;
  unsigned Pixel(int x, int y) const {
    const unsigned char* p = &rgb[3 * (static_cast<size_t>(y) * width + x)];
    return p[0] << 16 | p[1] << 8 | p[2];
  }
};

Picture LoadPicture(const std::string& path) {
  Picture picture;
  png_image image = {};
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&image, path.c_str())) return picture;
  image.format = PNG_FORMAT_RGB;
  picture.width = static_cast<int>(image.width);
  picture.rgb.resize(PNG_IMAGE_SIZE(image));
  if (!png_image_finish_read(&image, nullptr, picture.rgb.data(), 0, nullptr)) picture.rgb.clear();
  return picture;
}

// The screen rectangle of control CTRL of dialog ID, from its `item` line:
// {x, y, width, height}; all -1 when the transcript has none.
std::vector<int> ItemRect(const std::string& transcript, int id, int ctrl) {
  std::string start = "item " + std::to_string(id) + " " + std::to_string(ctrl) + " ";
  size_t at = transcript.find(start);
  if (at == std::string::npos) return {-1, -1, -1, -1};
  std::string line = transcript.substr(at, transcript.find('\n', at) - at);
  int x, y, w, h;
  if (std::sscanf(line.c_str() + line.rfind(' ') + 1, "%dx%d", &w, &h) != 2) return {-1, -1, -1, -1};
  std::string place = line.substr(0, line.rfind(' '));
  if (std::sscanf(place.c_str() + place.rfind(' ') + 1, "%d,%d", &x, &y) != 2) return {-1, -1, -1, -1};
  return {x, y, w, h};
}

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
  // Runs COMMAND on a pseudo-terminal with the console display, typing each
  // step's answer once its text shows; gives everything it printed.
  std::string Console(const std::vector<std::pair<std::string, std::string>>& steps,
                      const std::string& command, int* status) {
    std::string lines;
    for (const auto& step : steps) lines += step.first + "\t" + step.second + "\n";
    machine.writeFile(Path("steps"), lines);
    return Run("W16_DISPLAY=console", "python3 '" + std::string(ZUB_SOURCE_DIR) +
                                          "/tests/scenario/w16_display/pty_drive.py' '" +
                                          Path("steps") + "' 60 " + command,
               status);
  }
  static bool PtyAvailable() {
    return zubtest::RunShell("python3 -c 'import pty' >/dev/null 2>&1") == 0;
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

// The exit confirmation: Tab moves the focus from Resume to Exit, and with it
// the default button's thick outline (its second pixel column is black, a
// plain button's is the white of its raised face), so Enter presses Exit, the
// button drawn as the default. Tab once more gives the outline back.
TEST_F(DisplayScenario, ExitConfirmationDefaultFollowsTheFocus) {
  struct Case {
    const char* keys;
    const char* bold;   // the button drawn with the thick outline
    int result;
  } cases[] = {
      {"", "407", 407},
      {"key Tab\n", "403", 403},
      {"key Tab\nkey Tab\n", "407", 407},
  };
  for (size_t i = 0; i < sizeof cases / sizeof cases[0]; ++i) {
    machine.writeFile(Path("script"), std::string("expect dialog 205\n") + cases[i].keys + "snap " +
                                          Path("exit.png") + "\nkey Enter\n");
    int status;
    std::string out = Run("W16_DISPLAY=headless W16_SCRIPT='" + Path("script") + "'",
                          std::string(WELCOME_DEMO) + " 205", &status);
    EXPECT_EQ(0, status) << "case " << i << ": " << out;
    EXPECT_TRUE(Has(out, "result " + std::to_string(cases[i].result))) << "case " << i << ": " << out;
    std::string t = Slurp(Path("transcript"));
    Picture shot = LoadPicture(Path("exit.png"));
    ASSERT_FALSE(shot.rgb.empty()) << "case " << i;
    for (int id : {407, 403}) {
      std::vector<int> rc = ItemRect(t, 205, id);
      ASSERT_GE(rc[0], 0) << "case " << i << ": no item line for " << id << "\n" << t;
      bool bold = shot.Pixel(rc[0] + 1, rc[1] + rc[3] / 2) == 0x000000;
      EXPECT_EQ(std::to_string(id) == cases[i].bold, bold) << "case " << i << ": button " << id;
    }
  }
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
  if (!PtyAvailable()) GTEST_SKIP() << "python3 pty missing";
  int status;
  std::string out = Console({{"Choose", "1"}}, WELCOME_DEMO, &status);
  EXPECT_TRUE(Has(out, "== Welcome ==")) << out;
  EXPECT_TRUE(Has(out, "1) Update")) << out;
  EXPECT_TRUE(Has(out, "result 401")) << out;
  EXPECT_TRUE(Has(Slurp(Path("transcript")), "click 401 \"&Update\""));
}

// In a dialog with a directory field, a line of more than one character (or
// =TEXT, for any text) goes into the field, upper-cased as the field makes
// it; a single letter is a button's. The field's new text is shown before
// the next answer.
TEST_F(DisplayScenario, ConsoleTellsATypedDirectoryFromAButtonLetter) {
  if (!PtyAvailable()) GTEST_SKIP() << "python3 pty missing";
  struct Case {
    std::vector<std::pair<std::string, std::string>> steps;
    const char* shows;  // after the answers
    const char* result;
  } cases[] = {
      {{{"goes into Directory", "c:\\new dir"}, {"Directory: [C:\\NEW DIR]", ""}},
       "Directory: [C:\\NEW DIR]", "result 408"},
      {{{"goes into Directory", "=e"}, {"Directory: [E]", "e"}}, "Directory: [E]", "result 406"},
      {{{"goes into Directory", "x"}, {"(not one of the choices)", "2"}}, "(not one of the choices)",
       "result 406"},
  };
  for (size_t i = 0; i < sizeof cases / sizeof cases[0]; ++i) {
    int status;
    std::string out = Console(cases[i].steps, std::string(WELCOME_DEMO) + " 215", &status);
    EXPECT_TRUE(Has(out, cases[i].shows)) << "case " << i << "\n" << out;
    EXPECT_TRUE(Has(out, cases[i].result)) << "case " << i << "\n" << out;
  }
}

// The search dialog on the console while the program pumps: shown when it
// appears, its directory line redrawn in place on a terminal (as new lines
// into a pipe), and its Exit button pressed by typing 1 while it runs.
TEST_F(DisplayScenario, ConsoleShowsAModelessDialogAndTakesItsButtonWhilePumping) {
  if (!PtyAvailable()) GTEST_SKIP() << "python3 pty missing";
  int status;
  std::string out = Console({{"Checking in: C:\\DOS", "1"}}, std::string(WELCOME_DEMO) + " 202 pump",
                            &status);
  EXPECT_TRUE(Has(out, "  Please wait while we locate your copy of Zubanet.")) << out;
  EXPECT_TRUE(Has(out, "  Checking in: C:\\\r\n")) << out;
  EXPECT_TRUE(Has(out, "\x1b[")) << out;  // redrawn in place
  EXPECT_TRUE(Has(out, "\r\x1b[2K  Checking in: C:\\DOS")) << out;
  EXPECT_TRUE(Has(out, "(Type 1 or E for Exit, then Enter, at any time)")) << out;
  EXPECT_TRUE(Has(out, "result 403")) << out;
  EXPECT_TRUE(Has(Slurp(Path("transcript")), "click 403 \"&Exit\""));

  // Into a pipe: each change is a new line; nobody answers, so it runs out.
  out = Run("W16_DISPLAY=console", std::string(WELCOME_DEMO) + " 202 pump </dev/null", &status);
  EXPECT_EQ(0, status) << out;
  EXPECT_FALSE(Has(out, "\x1b[")) << out;
  for (const char* line : {"\n  Checking in: C:\\\n", "\n  Checking in: C:\\DOS\n",
                           "\n  Checking in: C:\\WINDOWS\n", "\nresult 0"})
    EXPECT_TRUE(Has(out, line)) << line << "\n" << out;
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
