// frame_test.cpp - the frame window: the depth it chooses, the backdrop read
// back off the screen at depths 24, 8 and 4 (gradient, palette steps, plain
// blue, the artwork and its shadow), its failures and their fatal errors,
// the teardown after any of them, and close requests being ignored.
#include <set>
#include <string>

#include "app/globals.h"
#include "ui/dialogs.h"
#include "ui/frame.h"
#include "ui/gauge.h"
#include "ui_fixture.h"

namespace {

using uitest::ArtPixelSet;
using uitest::ClientOnScreen;
using uitest::Describe;
using uitest::kArtHeight;
using uitest::kArtWidth;

// The depth reaches the fixture through the constructor, so the display is set up before a test
// body creates the frame. GetParam() already works there because gtest sets the parameter before
// it builds the test object.
class BackdropTest : public uitest::UiTest, public ::testing::WithParamInterface<int> {
 protected:
  BackdropTest() : UiTest(GetParam()) {}
};

TEST_P(BackdropTest, DepthDecidesPaletteModeAndIsLogged) {
  CreateFrame();
  int expected = GetParam();
  EXPECT_EQ(DisplayDepth, expected);
  // Palette mode belongs to depth 8 alone: at 24 and at 4 the flag must be 0 and the palette
  // handle null.
  EXPECT_EQ(UsePalette, expected == 8 ? 1 : 0);
  EXPECT_EQ(BackdropPalette != nullptr, expected == 8);
  EXPECT_NE(FinishLog().find("Bits per pixel = " + std::to_string(expected) + "\r\n"),
            std::string::npos);
}

TEST_P(BackdropTest, TheFrameIsMaximizedWithTheTitle) {
  CreateFrame("Zubanet 2.5 Update");
  char title[64] = "";
  GetWindowText(FrameWindow, title, sizeof title);
  EXPECT_STREQ(title, "Zubanet 2.5 Update");
  EXPECT_TRUE(IsWindowVisible(FrameWindow));
  RECT client = ClientOnScreen(FrameWindow);
  // The 8 pixels of slack leave room for a window border around the client area of a maximized
  // window.
  EXPECT_LE(client.left, 8);
  EXPECT_GE(client.right, w16::ScreenWidth() - 8);
  EXPECT_GE(client.bottom, w16::ScreenHeight() - 8);
  // With more than 256 rows the level falls by less than 1 a row, so rounding cannot skip a value.
  // The count of distinct blues at depth 24 in the gradient test relies on this.
  EXPECT_GT(client.bottom - client.top, 256);  // every blue level has a row
}

// Levels down the rightmost column, clear of the artwork.
TEST_P(BackdropTest, TheGradientFallsFromBrightBlueRowByRow) {
  CreateFrame();
  RECT client = ClientOnScreen(FrameWindow);
  int height = client.bottom - client.top;
  int x = client.right - 2;
  std::set<int> blues;
  // One above the largest byte, so the first row passes the never-brighter check.
  int previous = 256;
  for (int y = 0; y < height; y++) {
    COLORREF pixel = w16::ScreenPixel(x, client.top + y);
    // MulDiv rounds to the nearest integer. With 480 rows, row 0 gives 255, row 240 gives 255 -
    // 128 = 127 (127.5 rounds up), and row 479 gives 255 - 254 = 1.
    int level = 255 - MulDiv(255, y, height);
    if (GetParam() == 4) {
      ASSERT_EQ(pixel, RGB(0, 0, 128)) << "row " << y << " " << Describe(pixel);
      continue;
    }
    ASSERT_EQ(GetRValue(pixel), 0) << "row " << y << " " << Describe(pixel);
    ASSERT_EQ(GetGValue(pixel), 0) << "row " << y << " " << Describe(pixel);
    int blue = GetBValue(pixel);
    if (GetParam() == 24) {
      ASSERT_EQ(blue, level) << "row " << y;
    } else {
      // Palette mode: the nearest of the palette's blues 8 * i.
      ASSERT_EQ(blue % 8, 0) << "row " << y << " " << Describe(pixel);
      // The palette's brightest blue is 248, 7 below a level of 255, so levels above 248 are
      // compared with 248. Below that the nearest multiple of 8 is at most 4 away: level 101 shows
      // as 104, and level 100 may show as 96 or 104.
      ASSERT_LE(abs(blue - (level > 248 ? 248 : level)), 4) << "row " << y;
    }
    ASSERT_LE(blue, previous) << "row " << y;
    previous = blue;
    blues.insert(blue);
  }
  if (GetParam() == 24) {
    // Every level from the bottom row's up to 255, none left out.
    EXPECT_EQ(*blues.rbegin(), 255);
    // The last row reaches 0 only from 510 rows on; with fewer it rounds to 1, so both are
    // accepted.
    EXPECT_LE(*blues.begin(), 1);
    // An unbroken run from the lowest level to 255 has 256 - lowest members, for example 255
    // members when the lowest is 1. A skipped level would make the set smaller.
    EXPECT_EQ(blues.size(), 256u - *blues.begin());
  }
  if (GetParam() == 8) {
    // The multiples of 8 from 0 to 248 are 32 values, and the gradient has to use them all.
    EXPECT_EQ(blues.size(), 32u);
    EXPECT_EQ(*blues.rbegin(), 248);
    EXPECT_EQ(*blues.begin(), 0);
  }
}

// Set pixels white, black 4 right and down where the shadow is not itself
// covered by the artwork, everything else the backdrop of that row.
TEST_P(BackdropTest, TheArtworkIsWhiteWithABlackShadow) {
  CreateFrame();
  ASSERT_NE(BackdropBitmap, nullptr);
  RECT client = ClientOnScreen(FrameWindow);
  int white = 0, black = 0;
  // The walk goes 2 pixels past the reach of the shadow, so artwork or shadow drawn too far right
  // or down is caught. It counts on ArtPixelSet answering false outside the artwork.
  for (int y = 0; y < kArtHeight + SHADOW_OFFSET + 2; y++) {
    // A row of the backdrop has one colour, so a pixel at the far right serves as reference for
    // the whole row. That keeps the test free of the gradient formula and valid at the three
    // depths.
    COLORREF backdrop = w16::ScreenPixel(client.right - 2, client.top + y);
    for (int x = 0; x < kArtWidth + SHADOW_OFFSET + 2; x++) {
      COLORREF pixel = w16::ScreenPixel(client.left + x, client.top + y);
      COLORREF expected = backdrop;
      // The artwork is tested before the shadow because it lies on top: a pixel that belongs to
      // both must be white. The offset checks below keep the shifted coordinates from going
      // negative.
      if (ArtPixelSet(x, y)) {
        expected = RGB(255, 255, 255);
        white++;
      } else if (x >= SHADOW_OFFSET && y >= SHADOW_OFFSET &&
                 ArtPixelSet(x - SHADOW_OFFSET, y - SHADOW_OFFSET)) {
        expected = RGB(0, 0, 0);
        black++;
      }
      ASSERT_EQ(pixel, expected) << "at " << x << "," << y << ": " << Describe(pixel);
    }
  }
  // Without these counts the test would also pass if ArtPixelSet never reported a set pixel.
  EXPECT_GT(white, 0);
  EXPECT_GT(black, 0);
}

TEST_P(BackdropTest, WithoutTheBitmapTheBackdropHasNoArtwork) {
  // The table has to be replaced before CreateFrame, since the bitmap is looked up while the frame
  // is being created.
  resources = uitest::RegisterProgramResources(false);
  CreateFrame();
  EXPECT_EQ(BackdropBitmap, nullptr);
  RECT client = ClientOnScreen(FrameWindow);
  for (int y = 0; y < kArtHeight + SHADOW_OFFSET; y++) {
    COLORREF backdrop = w16::ScreenPixel(client.right - 2, client.top + y);
    for (int x = 0; x < kArtWidth + SHADOW_OFFSET; x++)
      ASSERT_EQ(w16::ScreenPixel(client.left + x, client.top + y), backdrop) << x << "," << y;
  }
}

// The window shrinks from maximized to 200 pixels high, border included, so the gradient must be
// scaled to the new height. Rows left over from a 480-row gradient would still have a blue of
// about 160 at row 179, where the new bottom row must be almost black.
TEST_P(BackdropTest, ANewSizeRepaintsTheWholeGradient) {
  CreateFrame();
  ShowWindow(FrameWindow, SW_RESTORE);
  MoveWindow(FrameWindow, 20, 10, 300, 200, TRUE);
  // Paints at once if an update is pending, so the pixels read below are those of the new size.
  UpdateWindow(FrameWindow);
  RECT client = ClientOnScreen(FrameWindow);
  int height = client.bottom - client.top;
  ASSERT_GT(height, 20);
  COLORREF top = w16::ScreenPixel(client.right - 2, client.top);
  COLORREF bottom = w16::ScreenPixel(client.right - 2, client.bottom - 1);
  if (GetParam() == 4) {
    EXPECT_EQ(top, RGB(0, 0, 128));
    EXPECT_EQ(bottom, RGB(0, 0, 128));
  } else {
    // 248 is the brightest blue in palette mode, while depth 24 reaches 255. The 4 added to the
    // bottom limit is the palette's largest rounding distance; with 180 rows the limit is 255 -
    // 254 + 4 = 5.
    EXPECT_GE(GetBValue(top), 248) << Describe(top);
    EXPECT_LE(GetBValue(bottom), 255 - MulDiv(255, height - 1, height) + 4) << Describe(bottom);
  }
}

INSTANTIATE_TEST_SUITE_P(Depths, BackdropTest, ::testing::Values(24, 8, 4),
                         [](const ::testing::TestParamInfo<int>& info) {
                           return "Depth" + std::to_string(info.param);
                         });

class FrameTest : public uitest::UiTest {};

TEST_F(FrameTest, TheArtworkMaskIsTheBitsInverted) {
  CreateFrame();
  ASSERT_NE(BackdropBitmap, nullptr);
  ASSERT_NE(BackdropMask, nullptr);
  EXPECT_EQ(DibColorTableSize(BackdropBitmap), 8u);
  // The loop below runs over this full size, so the padding bytes at the end of a row must be
  // inverted too.
  EXPECT_EQ(DibMaskSize(BackdropBitmap), 8u * kArtHeight);  // 5 bytes a row, to 8
  const BYTE* bits = DibBits(BackdropBitmap);
  for (DWORD i = 0; i < DibMaskSize(BackdropBitmap); i++)
    ASSERT_EQ(BackdropMask[i], static_cast<BYTE>(~bits[i])) << "byte " << i;
}

TEST_F(FrameTest, DibSizesFollowTheHeader) {
  // The colour table takes 4 bytes for each of 2^bits colours, and none at 24 bits. The mask has
  // one bit a pixel whatever the bitmap's own depth: 33 pixels need 5 bytes, padded to 8, and the
  // 24-bit row of 8 pixels still needs only 4, although its pixels would fill 24.
  struct Case {
    int width, height, bits;
    DWORD table, mask;
  } cases[] = {
      {360, 90, 1, 8, 4320},  // the program's artwork: 45 bytes a row, to 48
      {32, 2, 1, 8, 8},       // already a multiple of 4
      {33, 1, 1, 8, 8},       // one bit more takes a new group of 4
      {1, 3, 1, 8, 12},
      {8, 1, 4, 64, 4},
      {8, 1, 24, 0, 4},
  };
  for (size_t i = 0; i < sizeof cases / sizeof cases[0]; i++) {
    BITMAPINFOHEADER header = {};
    header.biSize = 40;
    header.biWidth = cases[i].width;
    header.biHeight = cases[i].height;
    header.biBitCount = cases[i].bits;
    EXPECT_EQ(DibColorTableSize(&header), cases[i].table) << "row " << i;
    EXPECT_EQ(DibMaskSize(&header), cases[i].mask) << "row " << i;
    // Only addresses are compared. No table or pixels follow this header in memory, so the result
    // must not be read through.
    EXPECT_EQ(DibBits(&header), reinterpret_cast<BYTE*>(&header) + 40 + cases[i].table)
        << "row " << i;
  }
}

// Every cut of the bitmap resource: creation succeeds, and the artwork is
// there only when the whole bitmap is.
TEST_F(FrameTest, ACutBitmapIsLeftOutWithoutHarm) {
  const std::string whole = uitest::ArtworkDib();
  // The range includes both ends: length 0 is an empty resource, and the full length is the one
  // round in which the artwork must appear.
  for (size_t length = 0; length <= whole.size(); length++) {
    std::string cut = whole.substr(0, length);
    for (w16::ResourceEntry& entry : resources->entries)
      if (entry.type == 2 && entry.id == IDB_BACKDROP) {
        // The entry points into cut, which lives only for this round, so the frame has to be torn
        // down before the round ends.
        entry.data = cut.data();
        entry.size = cut.size();
      }
    w16::RegisterResourceTable(resources->entries.data(), resources->entries.size());
    ASSERT_EQ(CreateFrameWindow("cut"), 1) << "length " << length;
    EXPECT_EQ(BackdropBitmap != nullptr, length == whole.size()) << "length " << length;
    // Creation registers two window classes, and a name still registered would make the next
    // round's creation fail.
    ASSERT_EQ(DestroyFrameWindow(), 1) << "length " << length;
    FrameReset();
  }
}

TEST_F(FrameTest, ABitmapThatIsNotOneBitIsLeftOut) {
  std::string other = uitest::ArtworkDib();
  // The field is the 16-bit value at offset 14 of the header, after three 4-byte fields and one
  // 2-byte field. Changing its low byte turns 1 into 4 and leaves the resource size as it was.
  other[14] = 4;  // biBitCount
  for (w16::ResourceEntry& entry : resources->entries)
    if (entry.type == 2) entry.data = other.data();
  w16::RegisterResourceTable(resources->entries.data(), resources->entries.size());
  CreateFrame();
  EXPECT_EQ(BackdropBitmap, nullptr);
}

TEST_F(FrameTest, TeardownUndoesEveryStep) {
  CreateFrame();
  // Kept aside because the teardown clears the global, and the handle is needed to check that the
  // window is gone.
  HWND frame = FrameWindow;
  WNDCLASS info;
  ASSERT_TRUE(GetClassInfo(AppInstance, GAUGE_CLASS, &info));
  // The gauge keeps its range and position in these extra window bytes, so each gauge has its own.
  EXPECT_EQ(info.cbWndExtra, GAUGE_EXTRA_BYTES);
  EXPECT_EQ(info.style, CS_HREDRAW | CS_VREDRAW);
  EXPECT_EQ(info.hbrBackground, (HBRUSH)GetStockObject(WHITE_BRUSH));
  ASSERT_TRUE(GetClassInfo(AppInstance, FRAME_CLASS, &info));
  EXPECT_EQ(info.style, CS_HREDRAW | CS_VREDRAW);
  EXPECT_EQ(info.cbWndExtra, 0);

  EXPECT_EQ(DestroyFrameWindow(), 1);
  EXPECT_EQ(FrameWindow, nullptr);
  EXPECT_FALSE(IsWindow(frame));
  EXPECT_FALSE(GetClassInfo(AppInstance, GAUGE_CLASS, &info));
  EXPECT_FALSE(GetClassInfo(AppInstance, FRAME_CLASS, &info));
  EXPECT_EQ(RunDialogInstance, nullptr);
  // A second teardown finds nothing to unregister.
  EXPECT_EQ(DestroyFrameWindow(), 0);
}

TEST_F(FrameTest, FailuresOfCreationSetTheirFatalErrors) {
  std::string error;
  // The procedure instances: 28, before any class exists.
  ASSERT_TRUE(w16::SetFaultPlan("alloc:2", &error)) << error;
  EXPECT_EQ(CreateFrameWindow("t"), 0);
  EXPECT_EQ(FatalError, 28);
  ASSERT_TRUE(w16::SetFaultPlan("", &error));
  EXPECT_EQ(DestroyFrameWindow(), 0);
  EXPECT_EQ(FrameWindow, nullptr);
  EXPECT_EQ(RunDialogInstance, nullptr);
  EXPECT_EQ(RunDirDialogInstance, nullptr);

  // A class of the same name already there: 15 for the gauge, 16 for the frame.
  struct Case {
    const char* taken;
    WORD fatal;
    BOOL teardown;  // the gauge class goes in both cases, the frame's only once it was ours
  } cases[] = {{GAUGE_CLASS, 15, 0}, {FRAME_CLASS, 16, 1}};
  for (size_t i = 0; i < sizeof cases / sizeof cases[0]; i++) {
    WNDCLASS wc = {};
    wc.lpfnWndProc = DefWindowProc;
    wc.hInstance = AppInstance;
    wc.lpszClassName = cases[i].taken;
    ASSERT_NE(RegisterClass(&wc), 0) << "row " << i;
    // Clears the code left by the step before, so that the check below sees only what this
    // creation sets.
    FatalError = 0;
    EXPECT_EQ(CreateFrameWindow("t"), 0) << "row " << i;
    EXPECT_EQ(FatalError, cases[i].fatal) << "row " << i;
    EXPECT_EQ(FrameWindow, nullptr) << "row " << i;
    EXPECT_EQ(DestroyFrameWindow(), cases[i].teardown) << "row " << i;
    // The result is ignored because the teardown may already have removed the class under this
    // name.
    UnregisterClass(cases[i].taken, AppInstance);
    FrameReset();
  }
}

// The window itself cannot be made: 17, and the teardown still finds both
// classes to unregister.
TEST_F(FrameTest, AFrameWindowThatCannotBeMadeIsFatalError17) {
  std::string error;
  ASSERT_TRUE(w16::SetFaultPlan("window:1", &error)) << error;
  EXPECT_EQ(CreateFrameWindow("t"), 0);
  EXPECT_EQ(FatalError, 17);
  EXPECT_EQ(FrameWindow, nullptr);
  EXPECT_EQ(w16::FaultCalls(w16::Fault::Window), 1u) << "one window asked for";
  ASSERT_TRUE(w16::SetFaultPlan("", &error));
  WNDCLASS info;
  // A failed creation does not clean up after itself: the classes stay registered until
  // DestroyFrameWindow is called.
  EXPECT_TRUE(GetClassInfo(AppInstance, FRAME_CLASS, &info));
  EXPECT_EQ(DestroyFrameWindow(), 1);
  EXPECT_EQ(FrameWindow, nullptr);
  EXPECT_FALSE(GetClassInfo(AppInstance, GAUGE_CLASS, &info));
  EXPECT_FALSE(GetClassInfo(AppInstance, FRAME_CLASS, &info));
}

TEST_F(FrameTest, CloseRequestsLeaveTheFrameInPlace) {
  CreateFrame();
  BOOL (*quiet)(HWND, UINT, WPARAM, LPARAM) = [](HWND, UINT message, WPARAM, LPARAM) -> BOOL {
    return message == WM_INITDIALOG;
  };
  ASSERT_NE(OpenModeless(DLG_SEARCH, quiet), nullptr);
  HWND frame = FrameWindow;
  // By default SC_CLOSE leads to WM_CLOSE, and WM_CLOSE destroys the window, so both ways in are
  // tried. They are posted so that they pass through PumpMessages like a user's request.
  PostMessage(frame, WM_SYSCOMMAND, SC_CLOSE, 0);
  PostMessage(frame, WM_CLOSE, 0, 0);
  PumpMessages();
  EXPECT_EQ(FrameWindow, frame);
  EXPECT_TRUE(IsWindow(frame));
  EXPECT_TRUE(IsWindowVisible(frame));
  EXPECT_EQ(CloseModeless(DLG_SEARCH), 1);
}

class PaletteFrameTest : public uitest::UiTest {
 protected:
  PaletteFrameTest() : UiTest(8) {}
};

// Another window takes the system palette; the frame takes it back when it
// is asked to, and shows its 32 blues again.
TEST_F(PaletteFrameTest, TheFrameRealizesItsPaletteAgainWhenAsked) {
  CreateFrame();
  EXPECT_EQ(SendMessage(FrameWindow, WM_QUERYNEWPALETTE, 0, 0), 0);  // nothing to change

  // LOGPALETTE already declares one entry, so 235 more make 236. The zero fill leaves green, blue
  // and flags at 0, and the loop sets reds from 10 to 245, none of them a colour of the gradient.
  std::string block(sizeof(LOGPALETTE) + 235 * sizeof(PALETTEENTRY), '\0');
  LOGPALETTE* reds = reinterpret_cast<LOGPALETTE*>(&block[0]);
  reds->palVersion = 0x300;
  reds->palNumEntries = 236;
  for (int i = 0; i < 236; i++) reds->palPalEntry[i].peRed = static_cast<BYTE>(i + 10);
  HPALETTE other = CreatePalette(reds);
  ASSERT_NE(other, nullptr);
  HDC screen = GetDC(0);
  // FALSE selects it as a foreground palette, which lets RealizePalette replace entries of the
  // system palette.
  HPALETTE previous = SelectPalette(screen, other, FALSE);
  RealizePalette(screen);
  // The old palette goes back into the device context before its release, so the new one is
  // selected nowhere when it is deleted at the end.
  SelectPalette(screen, previous, FALSE);
  ReleaseDC(0, screen);

  // Sent, not posted, because the answer matters: 1 says that realizing the palette changed
  // something, where the same message gave 0 before.
  EXPECT_EQ(SendMessage(FrameWindow, WM_QUERYNEWPALETTE, 0, 0), 1);
  UpdateWindow(FrameWindow);
  RECT client = ClientOnScreen(FrameWindow);
  std::set<COLORREF> colors;
  for (int y = client.top; y < client.bottom; y++)
    colors.insert(w16::ScreenPixel(client.right - 2, y));
  EXPECT_EQ(colors.size(), 32u);
  DeleteObject((HGDIOBJ)other);
}

}  // namespace
