// gauge_test.cpp - the gauge control read back off the screen: the black
// frame, the split between the blue filled part and the white empty part,
// the percentage in the two colours, and its odd inputs (positions above the
// range, the top bit set, sizes that overflow 32 bits, a range of 0).
#include <string>

#include "app/globals.h"
#include "ui/dialogs.h"
#include "ui/gauge.h"
#include "ui_fixture.h"

namespace {

using uitest::ClientOnScreen;
using uitest::Describe;

const COLORREF kBlue = RGB(0, 0, 255);
const COLORREF kWhite = RGB(255, 255, 255);
const COLORREF kBlack = RGB(0, 0, 0);

BOOL CALLBACK QuietDialogProc(HWND, UINT message, WPARAM, LPARAM) {
  return message == WM_INITDIALOG;
}

class GaugeTest : public uitest::UiTest {
 protected:
  void SetUp() override {
    CreateFrame();
    dialog = OpenModeless(DLG_PROGRESS, QuietDialogProc);
    ASSERT_NE(dialog, nullptr);
    gauge = GetDlgItem(dialog, IDC_GAUGE);
    ASSERT_NE(gauge, nullptr);
    area = ClientOnScreen(gauge);
    width = area.right - area.left;
    height = area.bottom - area.top;
    HDC dc = GetDC(gauge);
    DWORD extent = GetTextExtent(dc, "100%", 4);
    ReleaseDC(gauge, dc);
    textWidth = LOWORD(extent);
    textHeight = HIWORD(extent);
  }
  COLORREF At(int x, int y) const { return w16::ScreenPixel(area.left + x, area.top + y); }
  // The box that the percentage may cover (its origin as the gauge halves it).
  bool InTextBox(int x, int y) const {
    int tx = (width - 1 - textWidth) / 2, ty = (height - 1 - textHeight) / 2;
    return x >= tx && x < tx + textWidth && y >= ty && y < ty + textHeight;
  }
  void Show(DWORD range, DWORD position) {
    EXPECT_EQ(SendMessage(gauge, GM_SETRANGE, 0, (LPARAM)range), 1);
    EXPECT_EQ(SendMessage(gauge, GM_SETPOS, 0, (LPARAM)position), 1);
  }

  HWND dialog = nullptr, gauge = nullptr;
  RECT area = {};
  int width = 0, height = 0, textWidth = 0, textHeight = 0;
};

TEST_F(GaugeTest, StartsAtZeroOfAHundred) {
  EXPECT_EQ((DWORD)GetWindowLong(gauge, GAUGE_POSITION), 0u);
  EXPECT_EQ((DWORD)GetWindowLong(gauge, GAUGE_RANGE), 100u);
  ASSERT_GT(width, textWidth + 4);
  ASSERT_GT(height, textHeight);
}

// Split = (W - 1) * position / range + 1, the position taken as at most the
// range; expected values worked out in 64 bits, as a person reads the bar.
TEST_F(GaugeTest, TheBarSplitsWhereThePositionSays) {
  struct Case {
    DWORD range, position;
    int percent;  // -1: no text check
  } cases[] = {
      {100, 0, 0},
      {100, 37, 37},
      {100, 100, 100},
      {100, 250, 100},                       // above the range: drawn as the range
      {0xFFFFFFFFu, 0x80000000u, 50},        // the top bit set is large, not negative
      {100000000u, 60000000u, 60},           // a 100 MB install: (W - 1) * position needs 64 bits
      {4000000000u, 3999999999u, 99},
      {3, 1, 33},
      {0, 0, 0},                             // a range of 0: 0 % and an empty bar
      {0, 12345, 0},
  };
  for (size_t i = 0; i < sizeof cases / sizeof cases[0]; i++) {
    const Case& c = cases[i];
    Show(c.range, c.position);
    DWORD position = c.position > c.range ? c.range : c.position;
    int split = c.range ? (int)((uint64_t)(width - 1) * position / c.range) + 1 : 1;
    int filledPixels = 0, emptyPixels = 0;
    for (int y = 0; y < height; y++) {
      for (int x = 0; x < width; x++) {
        COLORREF pixel = At(x, y);
        bool edge = x == 0 || y == 0 || y == height - 1 || (x == width - 1 && split < width);
        if (edge) {
          ASSERT_EQ(pixel, kBlack) << "row " << i << " at " << x << "," << y << Describe(pixel);
          continue;
        }
        bool filled = x < split;
        if (!InTextBox(x, y)) {
          ASSERT_EQ(pixel, filled ? kBlue : kWhite)
              << "row " << i << " at " << x << "," << y << " split " << split << Describe(pixel);
          continue;
        }
        // The text: white on blue, blue on white, and the blends between.
        ASSERT_EQ(GetRValue(pixel), GetGValue(pixel)) << "row " << i << Describe(pixel);
        ASSERT_EQ(GetBValue(pixel), 255) << "row " << i << Describe(pixel);
        if (filled && GetRValue(pixel) > 128) filledPixels++;
        if (!filled && GetRValue(pixel) < 128) emptyPixels++;
      }
    }
    // Where the text lies wholly in one part, its glyphs show there.
    int tx = (width - 1 - textWidth) / 2;
    if (split >= tx + textWidth) {
      EXPECT_GT(filledPixels, 0) << "row " << i;
    }
    if (split <= tx) {
      EXPECT_GT(emptyPixels, 0) << "row " << i;
    }
  }
}

TEST_F(GaugeTest, TheTextShowsThePercentage) {
  // Two gauges showing the same percentage look the same; different ones not.
  struct Case {
    DWORD range, a, b;
    bool same;
  } cases[] = {{100, 37, 37, true}, {200, 74, 75, true}, {100, 37, 38, false},
               {1000, 5, 9, true}};  // 0 % both: truncated
  for (size_t i = 0; i < sizeof cases / sizeof cases[0]; i++) {
    auto textPixels = [&]() {
      std::string pixels;
      for (int y = 1; y < height - 1; y++)
        for (int x = (width - 1 - textWidth) / 2; x < (width - 1 + textWidth) / 2; x++)
          pixels += std::to_string(GetRValue(At(x, y))) + ",";
      return pixels;
    };
    Show(cases[i].range, cases[i].a);
    std::string first = textPixels();
    Show(cases[i].range, cases[i].b);
    EXPECT_EQ(first == textPixels(), cases[i].same) << "row " << i;
  }
}

TEST_F(GaugeTest, ANewRangeShowsOnlyAtTheNextPosition) {
  Show(100, 50);
  uint64_t before = w16::ScreenGeneration();
  EXPECT_EQ(SendMessage(gauge, GM_SETRANGE, 0, 200), 1);
  PumpMessages();
  EXPECT_EQ(w16::ScreenGeneration(), before);
  EXPECT_EQ((DWORD)GetWindowLong(gauge, GAUGE_RANGE), 200u);
  // The bar is still at half of the width until the position is sent again.
  EXPECT_EQ(At((width - 1) / 2 - 2, 1), kBlue);
  EXPECT_EQ(SendMessage(gauge, GM_SETPOS, 0, 50), 1);
  EXPECT_EQ(At((width - 1) / 2 - 2, 1), kWhite);
  EXPECT_EQ(At((width - 1) / 4 - 2, 1), kBlue);
}

}  // namespace
