// text_test.cpp - fonts, TextOut, ExtTextOut and DrawText, read off the
// screen.
#include <algorithm>
#include <cctype>
#include <string>
#include <vector>

#include "gdi_fixture.h"

namespace {

using gditest::CountColor;
using gditest::Hex;
using gditest::InkBox;
using gditest::kBlack;
using gditest::kWhite;
using gditest::ScreenDc;
using w16::ScreenPixel;

constexpr COLORREF kBlue = RGB(0, 0, 255);

// A negative height asks for a character height, a positive one for the whole cell, which is why
// -11 and 13 both lead to a 13 pixel cell in the table below. The caller owns the font and must
// deselect it before deleting it.
HFONT DialogFont(const char* face, int height = -11, int weight = FW_NORMAL) {
  return CreateFont(height, 0, 0, 0, weight, 0, 0, 0, ANSI_CHARSET, 0, 0, 0,
                    VARIABLE_PITCH | FF_SWISS, face);
}

// A DC with the dialog font selected, white transparent text on black.
struct TextScreen : ScreenDc {
  // The base class is built first, so dc is already open when the font is selected.
  explicit TextScreen(int depth = 24, const std::string& size = "160x80") : ScreenDc(depth, size) {
    font = DialogFont("MS Sans Serif");
    old = SelectObject(dc, (HGDIOBJ)font);
    SetTextColor(dc, kWhite);
    SetBkMode(dc, TRANSPARENT);
  }
  // Runs before the base destructor closes the DC, so the old font can still be put back; the font
  // must be out of the DC before it is deleted.
  ~TextScreen() {
    SelectObject(dc, old);
    DeleteObject((HGDIOBJ)font);
  }
  // GetTextExtent packs the width into the low word and the height into the high word.
  int Width(const std::string& text) { return LOWORD(GetTextExtent(dc, text.c_str(), static_cast<int>(text.size()))); }
  HFONT font;
  HGDIOBJ old;
};

// Each row asks for a face, height and weight and gives the cell height, least ascent and average
// width expected. Bold keeps the average width of the normal face, so layouts based on it do not
// shift with the weight.
TEST(Font, DialogFontsHaveTheCellOfTheirBitmapFaces) {
  const struct {
    const char* face;
    int height, weight;
    int cell, ascentMin, aveWidth;
  } cases[] = {
      {"MS Sans Serif", -11, FW_NORMAL, 13, 10, 6},
      {"Helv", -11, FW_NORMAL, 13, 10, 6},
      {"MS Sans Serif", 13, FW_NORMAL, 13, 10, 6},
      {"MS Sans Serif", -11, FW_BOLD, 13, 10, 6},
      {"System", 16, FW_BOLD, 16, 12, 8},
  };
  for (size_t i = 0; i < sizeof cases / sizeof cases[0]; ++i) {
    ScreenDc s;
    HFONT font = DialogFont(cases[i].face, cases[i].height, cases[i].weight);
    ASSERT_NE(font, nullptr) << "row " << i;
    HGDIOBJ old = SelectObject(s.dc, (HGDIOBJ)font);
    TEXTMETRIC tm;
    ASSERT_TRUE(GetTextMetrics(s.dc, &tm)) << "row " << i;
    EXPECT_EQ(tm.tmHeight, cases[i].cell) << "row " << i;
    EXPECT_EQ(tm.tmAscent + tm.tmDescent, tm.tmHeight) << "row " << i;
    EXPECT_GE(tm.tmAscent, cases[i].ascentMin) << "row " << i;
    EXPECT_EQ(tm.tmAveCharWidth, cases[i].aveWidth) << "row " << i;
    EXPECT_EQ(tm.tmWeight, cases[i].weight) << "row " << i;
    EXPECT_GE(tm.tmMaxCharWidth, tm.tmAveCharWidth) << "row " << i;
    // The extent's height is that of the whole cell, even for a letter as low as x.
    EXPECT_EQ(HIWORD(GetTextExtent(s.dc, "x", 1)), tm.tmHeight) << "row " << i;
    SelectObject(s.dc, old);
    DeleteObject((HGDIOBJ)font);
  }
  // No font is selected here, so the metrics are those of the DC's default.
  ScreenDc s;
  TEXTMETRIC tm;
  ASSERT_TRUE(GetTextMetrics(s.dc, &tm));
  EXPECT_EQ(tm.tmHeight, 16) << "a new DC has the system font";
}

TEST(Text, OpaqueCellsCoverExactlyTheExtent) {
  TextScreen s;
  // With an opaque background each cell is painted in full, so the box of non-black pixels is the
  // extent itself and not just the ink.
  SetBkMode(s.dc, OPAQUE);
  SetBkColor(s.dc, RGB(255, 0, 0));
  const std::string text = "Hello, World";
  DWORD extent = GetTextExtent(s.dc, text.c_str(), static_cast<int>(text.size()));
  int w = LOWORD(extent), h = HIWORD(extent);
  ASSERT_TRUE(TextOut(s.dc, 5, 7, text.c_str(), static_cast<int>(text.size())));
  RECT box = InkBox(kBlack);
  EXPECT_EQ(box.left, 5);
  EXPECT_EQ(box.top, 7);
  EXPECT_EQ(box.right, 5 + w);
  EXPECT_EQ(box.bottom, 7 + h);
  RECT cell{5, 7, 5 + w, 7 + h};
  int white = CountColor(cell, kWhite), red = CountColor(cell, RGB(255, 0, 0));
  // The sum fails if a pixel in the cells is left unpainted or has a blended shade, so it also
  // rules out smoothed glyph edges.
  EXPECT_EQ(white + red, w * h) << "only text and background colours";
  EXPECT_GT(white, 30) << "the text is there";
  SIZE size;
  ASSERT_TRUE(GetTextExtentPoint(s.dc, text.c_str(), static_cast<int>(text.size()), &size));
  EXPECT_EQ(size.cx, w);
  EXPECT_EQ(size.cy, h);
}

// The background is transparent here, so the box holds the glyphs alone. A glyph may overhang the
// extent by one pixel on the right, and may stop up to four short of it because of the blank at
// its side.
TEST(Text, InkStaysWithinTheExtent) {
  const char* const samples[] = {"Setup", "Please wait while we locate your copy", "W", "iii",
                                 "100%", "0 %"};
  for (const char* sample : samples) {
    TextScreen s(24, "320x40");
    int n = static_cast<int>(std::string(sample).size());
    int w = s.Width(sample);
    TextOut(s.dc, 10, 5, sample, n);
    RECT box = InkBox(kBlack);
    EXPECT_GE(box.left, 10) << sample;
    EXPECT_LE(box.right, 10 + w + 1) << sample;
    EXPECT_GE(box.right, 10 + w - 4) << sample << ": the last glyph ends near the extent";
    EXPECT_GE(box.top, 5) << sample;
    EXPECT_LE(box.bottom, 5 + 13) << sample;
  }
  TextScreen s;
  EXPECT_EQ(s.Width(""), 0);
  // This holds only if no pair is kerned and each advance is a whole number of pixels; GlyphBoxes
  // relies on it to place characters by their prefix.
  EXPECT_EQ(s.Width("ab"), s.Width("a") + s.Width("b")) << "widths add up";
  EXPECT_FALSE(TextOut(s.dc, 0, 0, "x", -1));
  EXPECT_EQ(GetTextExtent(nullptr, "x", 1), 0u);
}

// Draws each character of TEXT alone where the run puts it (its prefix's
// extent from X) on a black screen: gives the ink box of each, and adds
// its white pixels to ALONE (the screen's size, row by row).
std::vector<RECT> GlyphBoxes(TextScreen& s, const std::string& text, int x, int y,
                             std::vector<bool>* alone) {
  // The screen is left showing the last character, so a caller that draws next must clear it
  // first. A character without ink gives the empty box at (0, 0).
  std::vector<RECT> boxes;
  int w = w16::ScreenWidth(), h = w16::ScreenHeight();
  alone->assign(static_cast<size_t>(w) * h, false);
  for (size_t i = 0; i < text.size(); ++i) {
    // Clearing before each character makes InkBox measure that one alone; its pixels are gathered
    // in alone before the next clear.
    s.Fill(RECT{0, 0, w, h}, kBlack);
    TextOut(s.dc, x + s.Width(text.substr(0, i)), y, &text[i], 1);
    boxes.push_back(InkBox(kBlack));
    for (int py = 0; py < h; ++py)
      for (int px = 0; px < w; ++px)
        if (ScreenPixel(px, py) == kWhite) (*alone)[static_cast<size_t>(py) * w + px] = true;
  }
  return boxes;
}

// The phone number of the exit dialog, in the dialog fonts: a run draws each
// character exactly at the extent of the characters before it, the figures
// share one advance, and the blank between two figures is the same from
// pair to pair, give or take the one pixel that rounding may cost ("1" sits
// in the middle of its cell like the others, no wider gap after it).
TEST(Text, FiguresAreEvenlySpacedAndRunsAddUpToTheirExtent) {
  const std::string text = "1-800-555-0100";
  for (int weight : {FW_NORMAL, FW_BOLD}) {
    TextScreen s(24, "200x30");
    HFONT font = DialogFont("MS Sans Serif", -11, weight);
    // This replaces the font that TextScreen selected, which remains in s.font and is put back at
    // the end of the loop.
    SelectObject(s.dc, (HGDIOBJ)font);
    for (char digit = '1'; digit <= '9'; ++digit)
      EXPECT_EQ(s.Width(std::string(1, digit)), s.Width("0")) << weight << " " << digit;

    std::vector<bool> alone;
    std::vector<RECT> boxes = GlyphBoxes(s, text, 4, 5, &alone);
    // Removes the last character left by GlyphBoxes, which would otherwise be counted as part of
    // the run.
    s.Fill(RECT{0, 0, 200, 30}, kBlack);
    TextOut(s.dc, 4, 5, text.c_str(), static_cast<int>(text.size()));
    // Counts pixels that differ either way, missing from the run or added by it.
    int differ = 0;
    for (int py = 0; py < 30; ++py)
      for (int px = 0; px < 200; ++px)
        differ += (ScreenPixel(px, py) == kWhite) != alone[static_cast<size_t>(py) * 200 + px];
    EXPECT_EQ(differ, 0) << weight << ": the run is not its characters at their extents";
    EXPECT_LE(InkBox(kBlack).right, 4 + s.Width(text) + 1) << weight;

    // Start values outside the range of real gaps, so the first pair replaces both.
    int narrowest = 1000, widest = -1000;
    for (size_t i = 0; i + 1 < text.size(); ++i) {
      // Pairs with a hyphen are skipped, since its width and side blanks differ from a figure's.
      // Seven pairs remain: 80, 00, 55, 55, 01, 10 and 00.
      if (!isdigit(static_cast<unsigned char>(text[i])) ||
          !isdigit(static_cast<unsigned char>(text[i + 1])))
        continue;
      // The right edge of a box is exclusive, so the difference is the number of blank columns: a
      // box ending at 9 and one starting at 11 leave two, columns 9 and 10.
      int gap = boxes[i + 1].left - boxes[i].right;
      narrowest = std::min(narrowest, gap);
      widest = std::max(widest, gap);
      EXPECT_GE(gap, 1) << weight << ": figures " << i << " and " << i + 1 << " touch";
    }
    EXPECT_LE(widest - narrowest, 1) << weight << ": gaps from " << narrowest << " to " << widest;
    // Selecting s.font returns the font made in this loop, now out of the DC and free to be
    // deleted; the destructor of s then finds its own font selected as it expects.
    DeleteObject(SelectObject(s.dc, (HGDIOBJ)s.font));
  }
}

// Each entry of dx is the distance to the next character's origin and replaces the font's own
// advance, so the second l starts at 40 though the letter is far narrower.
TEST(Text, SpacingArrayPlacesCharacters) {
  TextScreen s;
  const int dx[2] = {40, 40};
  ExtTextOut(s.dc, 0, 0, 0, nullptr, "ll", 2, dx);
  RECT first{0, 0, 20, 20}, gap{20, 0, 40, 20}, second{40, 0, 60, 20};
  EXPECT_GT(CountColor(first, kWhite), 0);
  EXPECT_EQ(CountColor(gap, kWhite), 0);
  EXPECT_GT(CountColor(second, kWhite), 0);
}

// The gauge's way: the same text twice, each time filled and clipped to one
// part, gives white on blue left of the split and blue on white right of it,
// the colour change running through the characters.
TEST(Text, OpaqueClippedHalvesSplitTheText) {
  for (int depth : {4, 8, 24}) {
    TextScreen s(depth, "80x20");
    const char* text = " 50%";
    int w = s.Width(text);
    int x = (79 - w) / 2, y = 2;
    // The ink of the text alone, for reference.
    TextOut(s.dc, x, y, text, 4);
    // The background is still black and transparent at this point, so white marks exactly the ink.
    // The map is taken before the colours change and serves as the expected picture for both
    // halves.
    std::vector<bool> ink(80 * 20);
    for (int py = 0; py < 20; ++py)
      for (int px = 0; px < 80; ++px) ink[py * 80 + px] = ScreenPixel(px, py) == kWhite;
    s.Fill(RECT{0, 0, 80, 20}, kBlack);

    // The two parts meet at x = 40 without overlap, covering columns 1 to 39 and 40 to 78. The one
    // pixel frame around them must stay black.
    RECT filled{1, 1, 40, 19}, empty{40, 1, 79, 19};
    SetBkColor(s.dc, kBlue);
    SetTextColor(s.dc, kWhite);
    // Both calls use the same x and y, so the glyphs fall on the same pixels and only the clip
    // decides which part is seen. ETO_OPAQUE fills the rectangle with the background colour
    // although the DC's mode is transparent.
    ExtTextOut(s.dc, x, y, ETO_OPAQUE | ETO_CLIPPED, &filled, text, 4, nullptr);
    SetBkColor(s.dc, kWhite);
    SetTextColor(s.dc, kBlue);
    ExtTextOut(s.dc, x, y, ETO_OPAQUE | ETO_CLIPPED, &empty, text, 4, nullptr);
    int inkLeft = 0, inkRight = 0;
    for (int py = 0; py < 20; ++py)
      for (int px = 0; px < 80; ++px) {
        COLORREF c = ScreenPixel(px, py);
        bool on = ink[py * 80 + px];
        POINT p{px, py};
        if (PtInRect(&filled, p)) {
          // ASSERT stops at the first wrong pixel rather than reporting hundreds of them.
          ASSERT_EQ(Hex(c), Hex(on ? kWhite : kBlue)) << depth << " at " << px << "," << py;
          inkLeft += on;
        } else if (PtInRect(&empty, p)) {
          ASSERT_EQ(Hex(c), Hex(on ? kBlue : kWhite)) << depth << " at " << px << "," << py;
          inkRight += on;
        } else {
          ASSERT_EQ(Hex(c), Hex(kBlack)) << depth << " outside at " << px << "," << py;
        }
      }
    // Ink on both sides proves that the split really ran through the text; otherwise the colour
    // checks could pass on plain fills.
    EXPECT_GT(inkLeft, 0) << depth;
    EXPECT_GT(inkRight, 0) << depth;
  }
}

TEST(Text, ClippedWithoutOpaqueDrawsOnlyInside) {
  TextScreen s;
  RECT clip{0, 0, 12, 20};
  // Six capitals from x = 2 run well past the clip's edge at 12, so there is something to cut off.
  ExtTextOut(s.dc, 2, 2, ETO_CLIPPED, &clip, "MMMMMM", 6, nullptr);
  RECT box = InkBox(kBlack);
  EXPECT_LE(box.right, 12);
  EXPECT_GT(box.right, 2);
  // ETO_OPAQUE alone fills but does not clip.
  s.Fill(RECT{0, 0, 160, 80}, kBlack);
  SetBkColor(s.dc, kBlue);
  ExtTextOut(s.dc, 2, 2, ETO_OPAQUE, &clip, "MMMMMM", 6, nullptr);
  // Blue is counted over the whole screen but white only inside the rectangle. The sum is 240 only
  // if the fill covers the rectangle and no blue lands outside it.
  EXPECT_EQ(CountColor(RECT{0, 0, 160, 80}, kBlue) + CountColor(clip, kWhite), 12 * 20);
  EXPECT_GT(CountColor(RECT{12, 0, 160, 80}, kWhite), 0) << "text beyond the rectangle";
}

// Measures with DT_CALCRECT, so nothing is drawn, and turns the height into lines of 13 pixels,
// the cell of the font in TextScreen. The rectangle starts at y = 0, so its new bottom must equal
// the returned height.
int Lines(TextScreen& s, const char* text, int width, UINT format) {
  RECT r{0, 0, width, 0};
  int height = DrawText(s.dc, text, -1, &r, format | DT_CALCRECT);
  EXPECT_EQ(r.bottom, height) << text;
  return height / 13;
}

TEST(DrawText, WordWrapBreaksAtBlanks) {
  TextScreen s;
  // The exact width of two words with one blank between them. It holds two words a line, so the
  // blank at the break must not count; one pixel less leaves each word on its own line.
  int two = s.Width("xx xx");
  EXPECT_EQ(Lines(s, "xx xx xx", two, DT_WORDBREAK), 2);
  EXPECT_EQ(Lines(s, "xx xx xx", two - 1, DT_WORDBREAK), 3);
  EXPECT_EQ(Lines(s, "xx xx xx", 1000, DT_WORDBREAK), 1);
  EXPECT_EQ(Lines(s, "xx xx xx", two, 0), 1) << "no wrap without DT_WORDBREAK";
  EXPECT_EQ(Lines(s, "abcdefghijkl", 10, DT_WORDBREAK), 1) << "a long word stays whole";
  // A carriage return with its line feed is one break, not two; with DT_SINGLELINE neither kind
  // breaks the line.
  EXPECT_EQ(Lines(s, "a\nb\r\nc", 1000, 0), 3);
  EXPECT_EQ(Lines(s, "a\nb\r\nc", 1000, DT_SINGLELINE), 1);
  EXPECT_EQ(Lines(s, "a\n\nc", 1000, DT_WORDBREAK), 3) << "an empty line counts";
  EXPECT_EQ(Lines(s, "", 1000, DT_WORDBREAK), 0);

  // Drawn: two lines, cut at the rectangle's right edge.
  RECT r{0, 0, two, 40};
  // The return value is the height of the text, 2 * 13, not that of the 40 pixel rectangle.
  EXPECT_EQ(DrawText(s.dc, "xx xx xx", -1, &r, DT_WORDBREAK), 26);
  RECT box = InkBox(kBlack);
  EXPECT_LE(box.right, two);
  EXPECT_GT(box.bottom, 13) << "a second line";
  EXPECT_LE(box.bottom, 26);
}

TEST(DrawText, CalcRectFitsOneLine) {
  TextScreen s;
  // Only 1 x 1, so the right and bottom found below must come from the measuring, while the left
  // and top stay as the origin.
  RECT r{10, 5, 11, 6};
  int height = DrawText(s.dc, "Directory:", -1, &r, DT_CALCRECT | DT_SINGLELINE);
  EXPECT_EQ(height, 13);
  EXPECT_EQ(r.right, 10 + s.Width("Directory:"));
  EXPECT_EQ(r.bottom, 5 + 13);
  EXPECT_EQ(CountColor(RECT{0, 0, 160, 80}, kBlack), 160 * 80) << "nothing drawn";
}

TEST(DrawText, PrefixUnderlinesTheMnemonic) {
  TextScreen s;
  TEXTMETRIC tm;
  GetTextMetrics(s.dc, &tm);
  RECT r{0, 0, 100, 20};
  DrawText(s.dc, "&Save", -1, &r, DT_SINGLELINE);
  // With the text at y = 0, row tmAscent is the first below the baseline and the underline lies
  // one further down. No letter of the word has a descender, so white in that row can only be the
  // line.
  int underline = tm.tmAscent + 1;
  int s1 = s.Width("S");
  // The line is as wide as the advance of S, not just its ink, and must be unbroken.
  EXPECT_EQ(CountColor(RECT{0, underline, s1, underline + 1}, kWhite), s1);
  EXPECT_EQ(CountColor(RECT{s1, underline, 100, underline + 1}, kWhite), 0);
  // The same text without the prefix draws the same letters, no line.
  s.Fill(RECT{0, 0, 160, 80}, kBlack);
  DrawText(s.dc, "&Save", -1, &r, DT_SINGLELINE | DT_NOPREFIX);
  RECT withAmpersand = InkBox(kBlack);
  // The three pixels allow for the blank at the right of the last letter.
  EXPECT_GE(withAmpersand.right, s.Width("&Save") - 3) << "the ampersand is shown";
  EXPECT_EQ(CountColor(RECT{0, underline, 100, underline + 1}, kWhite), 0) << "no underline";
  RECT calc{0, 0, 1, 1};
  // A doubled ampersand stands for one shown ampersand, and with DT_NOPREFIX both are shown. The
  // rectangle is reset in between because DT_CALCRECT overwrites it.
  DrawText(s.dc, "A&&B", -1, &calc, DT_CALCRECT | DT_SINGLELINE);
  EXPECT_EQ(calc.right, s.Width("A&B"));
  calc = RECT{0, 0, 1, 1};
  DrawText(s.dc, "A&&B", -1, &calc, DT_CALCRECT | DT_SINGLELINE | DT_NOPREFIX);
  EXPECT_EQ(calc.right, s.Width("A&&B"));
}

TEST(DrawText, Alignment) {
  const struct {
    UINT format;
    int left;  // where the text's box starts in a 100 x 40 rectangle at (20, 10)
    int top;
  } cases[] = {
      {DT_LEFT, 20, 10},
      {DT_RIGHT, -1, 10},
      {DT_CENTER, -2, 10},
      {DT_SINGLELINE | DT_VCENTER, 20, 10 + (40 - 13) / 2},
      {DT_SINGLELINE | DT_BOTTOM | DT_RIGHT, -1, 10 + 40 - 13},
  };
  for (size_t i = 0; i < sizeof cases / sizeof cases[0]; ++i) {
    TextScreen s;
    // Opaque cells make the ink box equal to the text's box, so its edges can be compared exactly
    // without allowing for blanks beside the letters.
    SetBkMode(s.dc, OPAQUE);
    SetBkColor(s.dc, kBlue);
    int w = s.Width("Exit");
    // The width is known only once the font is selected, so the table holds markers: -1 puts the
    // text against the right edge at 120, -2 centres it in the 100 pixels from 20.
    int left = cases[i].left == -1 ? 120 - w : cases[i].left == -2 ? 20 + (100 - w) / 2
                                                                     : cases[i].left;
    RECT r{20, 10, 120, 50};
    DrawText(s.dc, "Exit", -1, &r, cases[i].format);
    RECT box = InkBox(kBlack);
    EXPECT_EQ(box.left, left) << "row " << i;
    EXPECT_EQ(box.top, cases[i].top) << "row " << i;
    EXPECT_EQ(box.right - box.left, w) << "row " << i;
  }
}

TEST(DrawText, ExpandedTabsLandOnStops) {
  TextScreen s;
  TEXTMETRIC tm;
  GetTextMetrics(s.dc, &tm);
  RECT r{0, 0, 1, 1};
  DrawText(s.dc, "a\tb", -1, &r, DT_CALCRECT | DT_SINGLELINE | DT_EXPANDTABS);
  // The stop counts from the start of the text, not from the end of a: with an average width of 6,
  // b starts at 48 whatever the width of a.
  EXPECT_EQ(r.right, 8 * tm.tmAveCharWidth + s.Width("b"));
  // DT_TABSTOP takes the high byte as the tab size (so no DT_CALCRECT then):
  // stops every 2 average widths. Opaque cells show where each run went.
  SetBkMode(s.dc, OPAQUE);
  SetBkColor(s.dc, kBlue);
  r = RECT{0, 0, 150, 20};
  // 0x0200 puts 2 in the high byte, which makes the stops 12 pixels apart at an average width of
  // 6.
  DrawText(s.dc, "a\tb", -1, &r, DT_SINGLELINE | DT_EXPANDTABS | DT_TABSTOP | 0x0200);
  int stop = 2 * tm.tmAveCharWidth;
  // If a reached the first stop, the tab would go on to the next one and the positions checked
  // below would be wrong.
  ASSERT_GT(stop, s.Width("a"));
  EXPECT_EQ(CountColor(RECT{s.Width("a"), 0, stop, 13}, kBlack), (stop - s.Width("a")) * 13)
      << "the tab itself is not painted";
  EXPECT_EQ(Hex(ScreenPixel(stop, 0)), Hex(kBlue)) << "b's cell starts at the stop";
  // The first column after b's cell is still black, so the cell has exactly b's width.
  EXPECT_EQ(Hex(ScreenPixel(stop + s.Width("b"), 0)), Hex(kBlack));
}

TEST(DrawText, BadArgumentsDrawNothing) {
  TextScreen s;
  RECT r{0, 0, 50, 50};
  EXPECT_EQ(DrawText(nullptr, "x", -1, &r, 0), 0);
  EXPECT_EQ(DrawText(s.dc, nullptr, -1, &r, 0), 0);
  EXPECT_EQ(DrawText(s.dc, "x", -1, nullptr, 0), 0);
  // The calls with a valid DC must leave it untouched as well as return 0, so the whole screen is
  // checked.
  EXPECT_EQ(CountColor(RECT{0, 0, 160, 80}, kBlack), 160 * 80);
}

}  // namespace
