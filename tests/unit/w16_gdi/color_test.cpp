// color_test.cpp - colours at the three depths: nearest VGA and static
// colours, logical palettes and their realization, GetDeviceCaps, and the
// [display] settings.
#include <vector>

#include "gdi_fixture.h"

namespace {

using gditest::Hex;
using gditest::kBlack;
using gditest::kWhite;
using gditest::ScreenDc;
using w16::ScreenPixel;

// The asked colour may carry the PALETTERGB flag in its high byte, while the shown one is a plain
// RGB value as read from the screen.
struct ColorCase {
  COLORREF asked, shown;
};

// Checks every row in two ways that must agree: the pixel left by a real fill, and the answer of
// GetNearestColor for the same request. The row number and depth in the message identify a
// failure, since all rows share these two lines.
void ExpectShown(int depth, const std::vector<ColorCase>& cases) {
  ScreenDc s(depth);
  for (size_t i = 0; i < cases.size(); ++i) {
    s.Fill(RECT{0, 0, 4, 4}, cases[i].asked);
    EXPECT_EQ(Hex(ScreenPixel(1, 1)), Hex(cases[i].shown))
        << "depth " << depth << " row " << i << " asked " << Hex(cases[i].asked);
    EXPECT_EQ(Hex(GetNearestColor(s.dc, cases[i].asked)), Hex(cases[i].shown))
        << "depth " << depth << " row " << i;
  }
}

// The blues show where the choice tips. 200 is 55 away from 255 but 72 from 128, so it becomes
// bright blue; 60 is 60 away from black but 68 from 128, so it becomes black.
TEST(Color, Depth4TakesTheNearestVgaColour) {
  ExpectShown(4, {
                     {RGB(0, 0, 128), RGB(0, 0, 128)},
                     {RGB(0, 0, 200), RGB(0, 0, 255)},
                     {RGB(0, 0, 90), RGB(0, 0, 128)},
                     {RGB(0, 0, 60), RGB(0, 0, 0)},
                     {RGB(100, 100, 100), RGB(128, 128, 128)},
                     {RGB(200, 200, 200), RGB(192, 192, 192)},
                     {RGB(250, 10, 10), RGB(255, 0, 0)},
                     {RGB(255, 255, 255), RGB(255, 255, 255)},
                     {PALETTERGB(0, 0, 200), RGB(0, 0, 255)},
                 });
}

// The last row is a tie: (64, 64, 64) is equally far from black and from (128, 128, 128), and
// black is expected to win. A change in search order or in the comparison would show up here.
TEST(Color, Depth8TakesTheNearestStaticColour) {
  ExpectShown(8, {
                     {RGB(0, 0, 40), RGB(0, 0, 0)},
                     {RGB(0, 0, 255), RGB(0, 0, 255)},
                     {RGB(0, 0, 128), RGB(0, 0, 128)},
                     {RGB(250, 250, 250), RGB(255, 255, 255)},
                     {RGB(255, 251, 240), RGB(255, 251, 240)},
                     {RGB(165, 200, 240), RGB(166, 202, 240)},
                     {RGB(64, 64, 64), RGB(0, 0, 0)},
                 });
}

// At this depth no rounding takes place, and PALETTERGB must lose its flag and show the bare
// colour.
TEST(Color, Depth24ShowsEveryColour) {
  ExpectShown(24, {
                      {RGB(0, 0, 40), RGB(0, 0, 40)},
                      {RGB(1, 2, 3), RGB(1, 2, 3)},
                      {PALETTERGB(7, 8, 9), RGB(7, 8, 9)},
                  });
}

// The backdrop's palette: 32 blues 8 * i and white.
HPALETTE BluePalette() {
  // LOGPALETTE already contains one entry, so this block has room for 34, one more than is filled
  // in.
  std::vector<unsigned char> block(sizeof(LOGPALETTE) + 33 * sizeof(PALETTEENTRY));
  auto* lp = reinterpret_cast<LOGPALETTE*>(block.data());
  lp->palVersion = 0x300;
  lp->palNumEntries = 33;
  // Later tests rely on this layout: entry 5 is (0, 0, 40), entry 16 is (0, 0, 128), entry 24 is
  // (0, 0, 192) and entry 31 is (0, 0, 248).
  for (int i = 0; i < 32; ++i)
    lp->palPalEntry[i] = PALETTEENTRY{0, 0, static_cast<BYTE>(8 * i), 0};
  lp->palPalEntry[32] = PALETTEENTRY{255, 255, 255, 0};
  // The caller owns the palette and has to delete it, after selecting it out of any DC.
  return CreatePalette(lp);
}

TEST(Palette, NearestIndexOfTheBluePalette) {
  ScreenDc s(8);
  HPALETTE pal = BluePalette();
  ASSERT_NE(pal, nullptr);
  // Blue 4 lies exactly between entry 0 (blue 0) and entry 1 (blue 8), and the lower index must
  // win; blue 5 is nearer to 8. Grey 200 goes to white at entry 32, 55 away in each channel, since
  // every blue entry misses red and green by 200.
  const struct {
    COLORREF color;
    UINT index;
  } cases[] = {{RGB(0, 0, 0), 0},     {RGB(0, 0, 3), 0},     {RGB(0, 0, 4), 0},
               {RGB(0, 0, 5), 1},     {RGB(0, 0, 128), 16},  {RGB(0, 0, 252), 31},
               {RGB(0, 0, 255), 31},  {RGB(255, 255, 255), 32}, {RGB(200, 200, 200), 32}};
  for (size_t i = 0; i < sizeof cases / sizeof cases[0]; ++i)
    EXPECT_EQ(GetNearestPaletteIndex(pal, cases[i].color), cases[i].index) << "row " << i;
  PALETTEENTRY entries[40];
  // A count of zero with no buffer asks for the number of entries.
  EXPECT_EQ(GetPaletteEntries(pal, 0, 0, nullptr), 33u);
  // Forty entries are asked for from index 30, but just 30, 31 and 32 exist, so three are copied.
  // The first has blue 8 * 30 = 240 and the last is white.
  EXPECT_EQ(GetPaletteEntries(pal, 30, 40, entries), 3u);
  EXPECT_EQ(entries[0].peBlue, 240);
  EXPECT_EQ(entries[2].peRed, 255);
  EXPECT_EQ(GetNearestPaletteIndex(nullptr, 0), 0xFFFFu);
  DeleteObject((HGDIOBJ)pal);
}

TEST(Palette, RealizedEntriesShowThroughPaletteIndex) {
  ScreenDc s(8);
  HPALETTE pal = BluePalette();
  HPALETTE old = SelectPalette(s.dc, pal, FALSE);
  ASSERT_NE(old, nullptr);
  EXPECT_EQ(old, (HPALETTE)GetStockObject(DEFAULT_PALETTE));
  // Black, (0,0,128) and white are static colours already; 30 entries are new.
  EXPECT_EQ(RealizePalette(s.dc), 30u);
  EXPECT_EQ(RealizePalette(s.dc), 0u) << "nothing changes a second time";
  const struct {
    int index;
    COLORREF shown;
  } cases[] = {{5, RGB(0, 0, 40)},   {1, RGB(0, 0, 8)},    {16, RGB(0, 0, 128)},
               {31, RGB(0, 0, 248)}, {32, kWhite},         {0, kBlack},
               {40, kBlack} /* past the end: entry 0 */};
  for (size_t i = 0; i < sizeof cases / sizeof cases[0]; ++i) {
    s.Fill(RECT{0, 0, 4, 4}, PALETTEINDEX(cases[i].index));
    EXPECT_EQ(Hex(ScreenPixel(2, 2)), Hex(cases[i].shown)) << "row " << i;
  }
  // PALETTERGB goes to the nearest entry; plain RGB still to a static colour.
  s.Fill(RECT{0, 0, 4, 4}, PALETTERGB(0, 0, 41));
  // 41 is 1 away from entry 5 (blue 40) and 7 away from entry 6 (blue 48).
  EXPECT_EQ(Hex(ScreenPixel(2, 2)), Hex(RGB(0, 0, 40)));
  s.Fill(RECT{0, 0, 4, 4}, RGB(0, 0, 40));
  // The very colour just shown through the palette turns black when asked for as plain RGB,
  // although the realized palette contains it.
  EXPECT_EQ(Hex(ScreenPixel(2, 2)), Hex(kBlack));
  // The old palette goes back in first, so that the blue one is no longer selected when it is
  // deleted.
  SelectPalette(s.dc, old, FALSE);
  DeleteObject((HGDIOBJ)pal);
}

// Realizing must change nothing at depths without a system palette; an index is simply looked up
// in the logical palette and the colour then reduced to the depth. At depth 4, entry 5 (blue 40)
// falls to black. Entry 24 (blue 192) is 63 from 255 and 64 from 128, so it becomes bright blue.
TEST(Palette, WithoutASystemPaletteEntriesAreColours) {
  for (int depth : {4, 24}) {
    ScreenDc s(depth);
    HPALETTE pal = BluePalette();
    SelectPalette(s.dc, pal, FALSE);
    EXPECT_EQ(RealizePalette(s.dc), 0u) << depth;
    s.Fill(RECT{0, 0, 4, 4}, PALETTEINDEX(5));
    EXPECT_EQ(Hex(ScreenPixel(2, 2)), Hex(depth == 24 ? RGB(0, 0, 40) : kBlack)) << depth;
    s.Fill(RECT{0, 0, 4, 4}, PALETTEINDEX(24));
    EXPECT_EQ(Hex(ScreenPixel(2, 2)), Hex(depth == 24 ? RGB(0, 0, 192) : RGB(0, 0, 255))) << depth;
    SelectPalette(s.dc, (HPALETTE)GetStockObject(DEFAULT_PALETTE), FALSE);
    DeleteObject((HGDIOBJ)pal);
  }
}

// The handler is a plain function without a context argument, so what it records has to live in
// globals. A test that uses them must reset g_changes first.
HWND g_changer = nullptr;
int g_changes = 0;
void RecordChange(HWND changer) {
  g_changer = changer;
  ++g_changes;
}

TEST(Palette, ForegroundRealizationTakesOverAndTellsTheWindowSystem) {
  ScreenDc s(8);
  g_changes = 0;
  w16::SetPaletteChangedHandler(RecordChange);
  RECT all{0, 0, 64, 48};
  // An invented handle value, used here just as an identity: the handler must be given back the
  // same one.
  HWND frame = reinterpret_cast<HWND>(0x21);
  HDC dc = w16::OpenWindowDC(frame, POINT{0, 0}, &all, 1);
  HPALETTE blue = BluePalette();
  SelectPalette(dc, blue, FALSE);
  RealizePalette(dc);
  EXPECT_EQ(g_changes, 1);
  EXPECT_EQ(g_changer, frame);
  s.Fill(RECT{0, 0, 4, 4}, kBlack);
  // This DC selects the blue palette but does not realize it. Its index 5 still shows the exact
  // blue, because the realization through dc has already put that colour in the system palette.
  SelectPalette(s.dc, blue, TRUE);
  s.Fill(RECT{0, 0, 4, 4}, PALETTEINDEX(5));
  EXPECT_EQ(Hex(ScreenPixel(1, 1)), Hex(RGB(0, 0, 40)));

  // A background palette takes only free entries: the blues stay.
  std::vector<unsigned char> block(sizeof(LOGPALETTE) + 2 * sizeof(PALETTEENTRY));
  auto* lp = reinterpret_cast<LOGPALETTE*>(block.data());
  lp->palVersion = 0x300;
  lp->palNumEntries = 2;
  lp->palPalEntry[0] = PALETTEENTRY{10, 200, 30, 0};
  lp->palPalEntry[1] = PALETTEENTRY{0, 0, 40, 0};  // the same colour as blue entry 5
  HPALETTE green = CreatePalette(lp);
  // A second window DC with its own logical palette, which shares the one system palette with the
  // first.
  HDC other = w16::OpenWindowDC(reinterpret_cast<HWND>(0x22), POINT{0, 0}, &all, 1);
  SelectPalette(other, green, TRUE);
  // The generation must move on although no pixel is drawn between the two readings: realizing a
  // palette counts as a change of the screen.
  uint64_t before = w16::ScreenGeneration();
  EXPECT_EQ(RealizePalette(other), 1u) << "only the new green needs an entry";
  EXPECT_NE(w16::ScreenGeneration(), before);
  // The pixel painted before must keep its colour. If the new green had taken over a blue entry,
  // this pixel would have changed with it.
  EXPECT_EQ(Hex(ScreenPixel(1, 1)), Hex(RGB(0, 0, 40)));
  RECT spot{10, 0, 14, 4};
  // Index 0 is green here although it is black in the blue palette, since an index is looked up in
  // the palette selected into the DC that draws.
  HBRUSH b = CreateSolidBrush(PALETTEINDEX(0));
  FillRect(other, &spot, b);
  DeleteObject((HGDIOBJ)b);
  EXPECT_EQ(Hex(ScreenPixel(11, 1)), Hex(RGB(10, 200, 30)));
  // The background realization added an entry, so it was reported as well. The fill after it adds
  // no further call.
  EXPECT_EQ(g_changes, 2);

  // Deleting a palette frees its entries for the next realization.
  SelectPalette(other, (HPALETTE)GetStockObject(DEFAULT_PALETTE), FALSE);
  EXPECT_TRUE(DeleteObject((HGDIOBJ)green));
  // The handler is shared state of the drawing layer. It is removed so that realizations in later
  // tests do not call RecordChange.
  w16::SetPaletteChangedHandler(nullptr);
  w16::CloseWindowDC(other);
  w16::CloseWindowDC(dc);
}

TEST(Palette, SelectPaletteRefusesWhatIsNotAPalette) {
  ScreenDc s(8);
  EXPECT_EQ(SelectPalette(s.dc, (HPALETTE)GetStockObject(WHITE_BRUSH), FALSE), nullptr);
  EXPECT_EQ(SelectObject(s.dc, GetStockObject(DEFAULT_PALETTE)), nullptr)
      << "palettes go through SelectPalette";
  EXPECT_EQ(CreatePalette(nullptr), nullptr);
  // The version is the same as in the palettes that work, so the zero entry count is what gets
  // this one refused.
  LOGPALETTE empty = {0x300, 0, {{0, 0, 0, 0}}};
  EXPECT_EQ(CreatePalette(&empty), nullptr);
}

TEST(DeviceCaps, AsTheDisplayDriversOfTheTimeReport) {
  // The 16-colour screen reports one bit on each of four planes, the others a single plane with
  // all the bits. The palette figures are nonzero at depth 8 alone, where 20 of the 256 entries
  // are reserved, and -1 stands for more colours than the value can count.
  const struct {
    int depth;
    int bitsPixel, planes, numColors, sizePalette, numReserved;
    bool rcPalette;
  } cases[] = {
      {4, 1, 4, 16, 0, 0, false},
      {8, 8, 1, 20, 256, 20, true},
      {24, 24, 1, -1, 0, 0, false},
  };
  for (const auto& c : cases) {
    ScreenDc s(c.depth, "640x480");
    EXPECT_EQ(GetDeviceCaps(s.dc, BITSPIXEL), c.bitsPixel) << c.depth;
    EXPECT_EQ(GetDeviceCaps(s.dc, PLANES), c.planes) << c.depth;
    EXPECT_EQ(GetDeviceCaps(s.dc, NUMCOLORS), c.numColors) << c.depth;
    EXPECT_EQ(GetDeviceCaps(s.dc, SIZEPALETTE), c.sizePalette) << c.depth;
    EXPECT_EQ(GetDeviceCaps(s.dc, NUMRESERVED), c.numReserved) << c.depth;
    EXPECT_EQ((GetDeviceCaps(s.dc, RASTERCAPS) & RC_PALETTE) != 0, c.rcPalette) << c.depth;
    EXPECT_EQ(GetDeviceCaps(s.dc, HORZRES), 640) << c.depth;
    EXPECT_EQ(GetDeviceCaps(s.dc, VERTRES), 480) << c.depth;
    EXPECT_EQ(GetDeviceCaps(s.dc, LOGPIXELSX), 96) << c.depth;
    EXPECT_EQ(GetDeviceCaps(s.dc, LOGPIXELSY), 96) << c.depth;
    EXPECT_EQ(GetDeviceCaps(s.dc, TECHNOLOGY), DT_RASDISPLAY) << c.depth;
  }
  // A null DC yields 0 instead of the values of some default screen.
  EXPECT_EQ(GetDeviceCaps(nullptr, BITSPIXEL), 0);
}

TEST(DisplaySettings, BadValuesFallBackToTheDefaults) {
  // A size is taken or dropped as a whole: "320" gives 800 by 600, not 320 by 600. Blanks before
  // the numbers and around the x are accepted, but hex notation, trailing text and oversized
  // numbers are not. An unsupported depth such as 16 becomes 24.
  const struct {
    const char* size;
    const char* depth;
    int width, height, shownDepth;
  } cases[] = {
      {"320x200", "8", 320, 200, 8},   {" 320 x 200", "4", 320, 200, 4},
      {"320", "24", 800, 600, 24},      {"0x10", "24", 800, 600, 24},
      {"99999x10", "24", 800, 600, 24}, {"320x200junk", "16", 800, 600, 24},
      {"", "", 800, 600, 24},           {"x", "abc", 800, 600, 24},
  };
  for (size_t i = 0; i < sizeof cases / sizeof cases[0]; ++i) {
    zubtest::MachineOptions options;
    options.depth = 24;
    // No row expects 1 by 1, so if this size won over the extra section below, every row would
    // fail.
    options.size = "1x1";
    options.extraIni = std::string("[display]\nsize=") + cases[i].size + "\ndepth=" + cases[i].depth + "\n";
    zubtest::TempMachine machine(options);
    EXPECT_EQ(w16::ScreenWidth(), cases[i].width) << "row " << i;
    EXPECT_EQ(w16::ScreenHeight(), cases[i].height) << "row " << i;
    EXPECT_EQ(w16::ScreenDepth(), cases[i].shownDepth) << "row " << i;
    EXPECT_EQ(Hex(ScreenPixel(0, 0)), Hex(kBlack)) << "row " << i;
  }
}

TEST(DisplaySettings, EveryCutOfASizeGivesThatSizeOrTheDefault) {
  const std::string full = "640x480";
  for (size_t n = 0; n <= full.size(); ++n) {
    zubtest::TempMachine machine(gditest::Options(8, full.substr(0, n)));
    bool whole = n == full.size();
    // With fewer than five characters there is no digit after the x, so the default applies.
    // "640x4" and "640x48" are complete sizes in themselves and give heights 4 and 48; a cut
    // cannot be told from a small screen.
    EXPECT_EQ(w16::ScreenWidth(), whole ? 640 : n >= 5 ? 640 : 800) << "cut " << n;
    EXPECT_EQ(w16::ScreenHeight(), whole ? 480 : n == 5 ? 4 : n == 6 ? 48 : 600) << "cut " << n;
    EXPECT_EQ(w16::ScreenDepth(), 8) << "cut " << n;
  }
}

}  // namespace
