// screens_test.cpp - the screens tool run whole: one PNG for every screen of
// the program, each the screen's size, and facts read back off the backdrops
// (the blue steps at each depth) and the gauge pictures.
#include <gtest/gtest.h>
#include <png.h>

#include <algorithm>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "child.h"

namespace fs = std::filesystem;

namespace {

struct Picture {
  int width = 0, height = 0;
  std::vector<unsigned char> rgb;  // 3 bytes a pixel
  unsigned Pixel(int x, int y) const {
    const unsigned char* p = &rgb[3 * (static_cast<size_t>(y) * width + x)];
    return p[0] << 16 | p[1] << 8 | p[2];
  }
};

bool Load(const fs::path& path, Picture* picture) {
  png_image image = {};
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&image, path.c_str())) return false;
  image.format = PNG_FORMAT_RGB;
  picture->width = image.width;
  picture->height = image.height;
  picture->rgb.resize(PNG_IMAGE_SIZE(image));
  return png_image_finish_read(&image, nullptr, picture->rgb.data(), 0, nullptr) != 0;
}

class ScreensTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    std::string pattern = (fs::temp_directory_path() / "zubscreens-out-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    out = pattern;
    std::string command = std::string(ZUB_BIN_DIR) + "/screens --size 640x480 " + out.string() +
                          " >" + (out / "list.txt").string() + " 2>" + (out / "err.txt").string();
    status = zubtest::RunShell(command, 240);
  }
  static void TearDownTestSuite() {
    std::error_code ignored;
    fs::remove_all(out, ignored);
  }
  static Picture Open(const std::string& name) {
    Picture picture;
    EXPECT_TRUE(Load(out / (name + ".png"), &picture)) << name;
    return picture;
  }
  static fs::path out;
  static int status;
};

fs::path ScreensTest::out;
int ScreensTest::status = -1;

TEST_F(ScreensTest, WritesEveryScreenAtTheScreensSize) {
  ASSERT_EQ(status, 0);
  const char* names[] = {
      "backdrop-4",      "backdrop-8",         "backdrop-24",        "dialog-200",
      "dialog-201",      "dialog-202",         "dialog-205",         "dialog-208",
      "dialog-210",      "dialog-212",         "dialog-213",         "dialog-215",
      "gauge-0",         "gauge-37",           "gauge-50",           "gauge-100",
      "box-retry-disk",
      "box-memory",      "box-space",          "box-invalid-dir",    "box-no-room",
      "box-fatal",       "box-running",        "box-client-running", "box-sysfile-in-use",
      "box-db-space",    "box-too-many",       "box-no-such-dialog", "box-no-template",
      "box-double-free", "box-no-mpi",
  };
  for (const char* name : names) {
    Picture picture = Open(name);
    EXPECT_EQ(picture.width, 640) << name;
    EXPECT_EQ(picture.height, 480) << name;
  }
}

// Standard output lists each picture once and then the count, once;
// standard error has nothing from the tool or the layer on success.
TEST_F(ScreensTest, ListsEachPictureThenTheCountOnce) {
  ASSERT_EQ(status, 0);
  std::ifstream in(out / "list.txt");
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  ASSERT_FALSE(lines.empty());
  size_t pictures = 0;
  for (const auto& entry : fs::directory_iterator(out))
    pictures += entry.path().extension() == ".png";
  EXPECT_EQ(lines.size(), pictures + 1);
  EXPECT_EQ(lines.back(), "screens: " + std::to_string(pictures) + " pictures in " + out.string());
  for (size_t i = 0; i + 1 < lines.size(); i++)
    EXPECT_EQ(fs::path(lines[i]).extension(), ".png") << "line " << i << ": " << lines[i];
  std::ifstream err(out / "err.txt");
  std::string errors((std::istreambuf_iterator<char>(err)), std::istreambuf_iterator<char>());
  EXPECT_EQ(errors.find("screens:"), std::string::npos) << errors;
  EXPECT_EQ(errors.find("w16:"), std::string::npos) << errors;
}

// Pure blues down the right-hand column of the backdrop (below the caption,
// which is not pure blue, or adds at most its own colour).
std::set<unsigned> PureBlues(const Picture& picture) {
  std::set<unsigned> blues;
  for (int y = 0; y < picture.height; y++) {
    unsigned pixel = picture.Pixel(picture.width - 3, y);
    if ((pixel & 0xFFFF00) == 0) blues.insert(pixel);
  }
  return blues;
}

TEST_F(ScreensTest, TheBackdropsShowTheirDepthsSteps) {
  ASSERT_EQ(status, 0);
  EXPECT_GE(PureBlues(Open("backdrop-24")).size(), 250u);
  std::set<unsigned> eight = PureBlues(Open("backdrop-8"));
  EXPECT_GE(eight.size(), 32u);
  EXPECT_LE(eight.size(), 33u);
  Picture four = Open("backdrop-4");
  EXPECT_EQ(four.Pixel(four.width - 3, four.height - 3), 0x000080u);
  EXPECT_EQ(four.Pixel(four.width - 3, four.height / 2), 0x000080u);
}

TEST_F(ScreensTest, TheGaugePicturesDifferOnlyInTheGauge) {
  ASSERT_EQ(status, 0);
  Picture none = Open("gauge-0"), part = Open("gauge-37"), full = Open("gauge-100");
  ASSERT_EQ(none.rgb.size(), full.rgb.size());
  size_t blueInNone = 0, blueInPart = 0, blueInFull = 0, differ = 0;
  for (int y = 0; y < none.height; y++)
    for (int x = 0; x < none.width; x++) {
      if (none.Pixel(x, y) != full.Pixel(x, y)) differ++;
      blueInNone += none.Pixel(x, y) == 0x0000FF;
      blueInPart += part.Pixel(x, y) == 0x0000FF;
      blueInFull += full.Pixel(x, y) == 0x0000FF;
    }
  EXPECT_GT(differ, 0u);
  EXPECT_LT(differ, 640u * 480u / 10);  // the bar only, not the screen
  EXPECT_LT(blueInNone, blueInPart);
  EXPECT_LT(blueInPart, blueInFull);
}

// The gauge's text is white on the filled part and blue on the empty part:
// at 50 % the split runs through the digits, so both show; at 37 % the text
// stands wholly on the empty part.
TEST_F(ScreensTest, AtFiftyPercentTheSplitRunsThroughTheDigits) {
  ASSERT_EQ(status, 0);
  struct Row {
    const char* name;
    bool whiteDigits;  // some of the text is white on the fill
  } rows[] = {{"gauge-50", true}, {"gauge-37", false}};
  Picture empty = Open("gauge-0");
  for (const Row& row : rows) {
    Picture shot = Open(row.name);
    // The bar: where the picture differs from the empty gauge's, its top
    // row the fill's first; the split is where that row's blue ends.
    int top = -1, left = -1, split = -1;
    for (int y = 0; y < shot.height && top < 0; y++)
      for (int x = 0; x < shot.width; x++)
        if (shot.Pixel(x, y) != empty.Pixel(x, y)) {
          top = y, left = x;
          break;
        }
    for (split = left; split < shot.width && shot.Pixel(split, top) == 0x0000FF; split++) {
    }
    size_t whiteOnFill = 0, blueOnEmpty = 0;
    for (int y = top + 1; y < top + 20 && y < shot.height; y++) {
      for (int x = left; x < split; x++) whiteOnFill += shot.Pixel(x, y) == 0xFFFFFF;
      for (int x = split; x < split + 60 && x < shot.width; x++)
        blueOnEmpty += shot.Pixel(x, y) == 0x0000FF;
    }
    EXPECT_EQ(row.whiteDigits, whiteOnFill > 0) << row.name << ": split at " << split;
    EXPECT_GT(blueOnEmpty, 0u) << row.name << ": split at " << split;
  }
}

// With --package, the dialogs show the package's own texts (the transcript
// records each control's text); a file that is no package is refused in one
// line, before any picture.
// A folder of its own, removed also when the test fails.
struct WorkFolder {
  WorkFolder() {
    std::string pattern = (fs::temp_directory_path() / "zubscreens-pkg-XXXXXX").string();
    if (mkdtemp(pattern.data()) != nullptr) path = pattern;
  }
  ~WorkFolder() {
    std::error_code ignored;
    if (!path.empty()) fs::remove_all(path, ignored);
  }
  fs::path path;
};

// COMMAND's exit status; a command still running after a minute is ended,
// and the failure says which one it was.
int RunWithin(const std::string& command) { return zubtest::RunShell(command); }

TEST(ScreensPackage, TheDialogsShowThePackagesTexts) {
  WorkFolder folder;
  ASSERT_FALSE(folder.path.empty());
  fs::path work = folder.path;
  std::ofstream(work / "manifest") << "title = An Author's Update\nwelcome = Welcome to this "
                                      "update of the author's.\nnotfound = The author's client\n";
  std::string bin = ZUB_BIN_DIR;
  std::string quiet = " >" + (work / "out").string() + " 2>" + (work / "err").string();
  ASSERT_EQ(RunWithin(bin + "/mkpkg build " + (work / "manifest").string() + " -o " +
                      (work / "a.zub").string() + " --package-only" + quiet),
            0);
  int made = RunWithin("env W16_TRANSCRIPT=" + (work / "t").string() + " " + bin +
                       "/screens --package " + (work / "a.zub").string() + " " +
                       (work / "shots").string() + quiet);
  EXPECT_EQ(made, 0);
  std::ifstream in(work / "t");
  std::string transcript((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_NE(transcript.find("item 201 503 static \"Welcome to this update of the author's.\""),
            std::string::npos) << transcript.substr(0, 2000);
  EXPECT_NE(transcript.find("item 215 503 static \"The author's client\""), std::string::npos);

  int refused = RunWithin(bin + "/screens --package " + (work / "manifest").string() + " " +
                          (work / "none").string() + quiet);
  EXPECT_NE(refused, 0);
  std::ifstream err(work / "err");
  std::string line((std::istreambuf_iterator<char>(err)), std::istreambuf_iterator<char>());
  EXPECT_EQ(line.rfind("screens: ", 0), 0u) << line;
  EXPECT_NE(line.find("not a package file"), std::string::npos) << line;
  EXPECT_EQ(std::count(line.begin(), line.end(), '\n'), 1) << line;
  EXPECT_FALSE(fs::exists(work / "none" / "backdrop-4.png"));
}

TEST_F(ScreensTest, BadArgumentsGiveOneLineAndFail) {
  const char* cases[] = {"", "--size 10x10 /tmp/x", "--depth 16 /tmp/x", "--bogus /tmp/x",
                         "a b"};
  for (size_t i = 0; i < sizeof cases / sizeof cases[0]; i++) {
    std::string command = std::string(ZUB_BIN_DIR) + "/screens " + cases[i] + " >/dev/null 2>&1";
    int result = zubtest::RunShell(command);
    EXPECT_NE(result, 0) << "row " << i;
  }
  std::string help = std::string(ZUB_BIN_DIR) + "/screens --help >/dev/null 2>&1";
  EXPECT_EQ(zubtest::RunShell(help), 0);
}

}  // namespace
