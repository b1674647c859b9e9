// draw_test.cpp - lines, rectangles, pixels, clipping and object lifetime,
// read off the screen.
#include <algorithm>
#include <vector>

#include "gdi_fixture.h"

namespace {

using gditest::CountColor;
using gditest::Hex;
using gditest::kBlack;
using gditest::kWhite;
using gditest::ScreenDc;
using w16::ScreenPixel;

constexpr COLORREF kRed = RGB(255, 0, 0);

struct PixelCase {
  int x, y;
  COLORREF expected;
};

// Uses EXPECT so that one wrong pixel does not hide the rows after it; the label tells apart
// several calls in one test.
void ExpectPixels(const std::vector<PixelCase>& cases, const char* what) {
  for (size_t i = 0; i < cases.size(); ++i)
    EXPECT_EQ(Hex(ScreenPixel(cases[i].x, cases[i].y)), Hex(cases[i].expected))
        << what << " row " << i << " at " << cases[i].x << "," << cases[i].y;
}

TEST(Draw, FillRectLeavesRightColumnAndBottomRow) {
  ScreenDc s;
  s.Fill(RECT{10, 10, 20, 15}, kRed);
  ExpectPixels({{10, 10, kRed}, {19, 14, kRed}, {20, 14, kBlack}, {19, 15, kBlack},
                {9, 10, kBlack}, {10, 9, kBlack}},
               "FillRect");
  EXPECT_EQ(CountColor(RECT{0, 0, 64, 48}, kRed), 10 * 5);
}

// Fills of every width around the fill's copying steps, one row or many,
// against the screen's edges: exactly the rectangle changes.
TEST(Draw, FillsOfEveryWidthCoverExactlyTheirRectangle) {
  // The widths are 1, 15, 16, 33, 64, 34, 61 and 75. The last rectangle reaches past the left, top
  // and right edges, so it also tests clipping.
  const RECT rects[] = {{3, 4, 4, 5},   {0, 0, 15, 1},  {1, 2, 17, 9},   {5, 5, 38, 6},
                        {0, 0, 64, 48}, {30, 40, 64, 48}, {2, 0, 63, 47}, {-5, -5, 70, 2}};
  for (size_t i = 0; i < sizeof rects / sizeof rects[0]; ++i) {
    ScreenDc s;
    s.Fill(rects[i], kRed);
    // What should be painted is the rectangle cut to the 64 by 48 screen: the last row becomes 64
    // by 2, an area of 128.
    RECT inside{std::max(0, rects[i].left), std::max(0, rects[i].top), std::min(64, rects[i].right),
                std::min(48, rects[i].bottom)};
    int area = (inside.right - inside.left) * (inside.bottom - inside.top);
    // The first count shows that the rectangle is filled without gaps, the second that nothing
    // outside it was touched.
    EXPECT_EQ(CountColor(inside, kRed), area) << "row " << i;
    EXPECT_EQ(CountColor(RECT{0, 0, 64, 48}, kRed), area) << "row " << i;
  }
}

TEST(Draw, FrameRectIsOnePixelInsideTheRectangle) {
  ScreenDc s;
  RECT r{5, 5, 15, 12};
  HBRUSH white = (HBRUSH)GetStockObject(WHITE_BRUSH);
  ASSERT_NE(FrameRect(s.dc, &r, white), 0);
  ExpectPixels({{5, 5, kWhite}, {14, 5, kWhite}, {5, 11, kWhite}, {14, 11, kWhite},
                {10, 5, kWhite}, {5, 8, kWhite}, {6, 6, kBlack}, {13, 10, kBlack},
                {15, 5, kBlack}, {5, 12, kBlack}},
               "FrameRect");
  // The rectangle is 10 by 7. Its top and bottom rows have 10 pixels each, and the two sides add 5
  // each because the corners are already counted.
  EXPECT_EQ(CountColor(RECT{0, 0, 64, 48}, kWhite), 2 * 10 + 2 * 5);
  // The gauge's step: InflateRect by -1 gives the inside of that frame.
  InflateRect(&r, -1, -1);
  EXPECT_EQ(r.left, 6);
  EXPECT_EQ(r.bottom, 11);
}

TEST(Draw, LineToDrawsItsStartButNotItsEnd) {
  struct LineCase {
    POINT from, to;
    std::vector<PixelCase> pixels;
    // The total catches stray pixels that the few listed points would miss. It equals the longer
    // of the two distances: from (20, 10) to (30, 15) it is 10, and a line of no length draws
    // nothing.
    int count;  // white pixels drawn
  };
  const std::vector<LineCase> cases = {
      {{2, 2}, {10, 2}, {{2, 2, kWhite}, {9, 2, kWhite}, {10, 2, kBlack}}, 8},
      {{10, 3}, {2, 3}, {{10, 3, kWhite}, {3, 3, kWhite}, {2, 3, kBlack}}, 8},
      {{4, 1}, {4, 9}, {{4, 1, kWhite}, {4, 8, kWhite}, {4, 9, kBlack}}, 8},
      {{0, 0}, {5, 5}, {{0, 0, kWhite}, {4, 4, kWhite}, {5, 5, kBlack}, {1, 0, kBlack}}, 5},
      {{20, 10}, {30, 15}, {{20, 10, kWhite}, {30, 15, kBlack}}, 10},
      {{7, 7}, {7, 7}, {{7, 7, kBlack}}, 0},
  };
  for (size_t i = 0; i < cases.size(); ++i) {
    ScreenDc s;
    HGDIOBJ old = SelectObject(s.dc, GetStockObject(WHITE_PEN));
    MoveTo(s.dc, cases[i].from.x, cases[i].from.y);
    ASSERT_TRUE(LineTo(s.dc, cases[i].to.x, cases[i].to.y)) << i;
    ExpectPixels(cases[i].pixels, ("line " + std::to_string(i)).c_str());
    EXPECT_EQ(CountColor(RECT{0, 0, 64, 48}, kWhite), cases[i].count) << "line " << i;
    // The end point is the new position.
    DWORD previous = MoveTo(s.dc, 0, 0);
    EXPECT_EQ(LOWORD(previous), cases[i].to.x) << i;
    EXPECT_EQ(HIWORD(previous), cases[i].to.y) << i;
    SelectObject(s.dc, old);
  }
}

TEST(Draw, GradientRowsWithPensOfChangingColour) {
  // One line a row with a fresh pen per colour, as the backdrop paints.
  ScreenDc s(24, "32x16");
  // Keeps the pen the DC came with, so that the last pen made here can be selected out before it
  // is deleted.
  HGDIOBJ earlier = nullptr;
  HPEN pen = nullptr;
  for (int y = 0; y < 16; ++y) {
    // MulDiv rounds to the nearest integer: for y = 8, 255 * 8 / 16 = 127.5 becomes 128 and the
    // level is 127. The levels run from 255 in the first row down to 16 in the last.
    int level = 255 - MulDiv(255, y, 16);
    HPEN next = CreatePen(PS_SOLID, 0, RGB(0, 0, level));
    ASSERT_NE(next, nullptr);
    HGDIOBJ old = SelectObject(s.dc, (HGDIOBJ)next);
    // In the first pass the replaced pen is the DC's original, which must be kept. In later passes
    // it is the previous row's pen, deselected just now and therefore free to delete.
    if (pen == nullptr)
      earlier = old;
    else
      EXPECT_TRUE(DeleteObject((HGDIOBJ)pen)) << y;
    pen = next;
    MoveTo(s.dc, 0, y);
    LineTo(s.dc, 31, y);
    EXPECT_EQ(Hex(ScreenPixel(0, y)), Hex(RGB(0, 0, level))) << "row " << y;
    EXPECT_EQ(Hex(ScreenPixel(30, y)), Hex(RGB(0, 0, level))) << "row " << y;
    // The line ends at x = 31 and LineTo leaves out its end point, so the last column stays black.
    EXPECT_EQ(Hex(ScreenPixel(31, y)), Hex(kBlack)) << "row " << y;
  }
  SelectObject(s.dc, earlier);
  EXPECT_TRUE(DeleteObject((HGDIOBJ)pen));
}

TEST(Draw, RectangleOutlineAndInterior) {
  ScreenDc s;
  HBRUSH red = CreateSolidBrush(kRed);
  HGDIOBJ oldBrush = SelectObject(s.dc, (HGDIOBJ)red);
  HGDIOBJ oldPen = SelectObject(s.dc, GetStockObject(WHITE_PEN));
  // Right and bottom are exclusive: the outline runs from (2, 2) to (7, 5) and the brush fills
  // what is inside it.
  Rectangle(s.dc, 2, 2, 8, 6);
  ExpectPixels({{2, 2, kWhite}, {7, 5, kWhite}, {3, 3, kRed}, {6, 4, kRed}, {8, 2, kBlack}},
               "with a pen");
  // A null pen: the filled area ends one pixel short right and below.
  SelectObject(s.dc, GetStockObject(NULL_PEN));
  // With the null pen the fill covers x 20 to 24 and y 20 to 22, so column 25 and row 23 stay
  // black although the rectangle is given up to 26 and 24.
  Rectangle(s.dc, 20, 20, 26, 24);
  ExpectPixels({{20, 20, kRed}, {24, 22, kRed}, {25, 22, kBlack}, {22, 23, kBlack}},
               "with the null pen");
  SelectObject(s.dc, oldPen);
  SelectObject(s.dc, oldBrush);
  DeleteObject((HGDIOBJ)red);
}

TEST(Draw, IntersectClipRectAndSaveRestore) {
  ScreenDc s;
  int level = SaveDC(s.dc);
  EXPECT_EQ(level, 1);
  EXPECT_EQ(IntersectClipRect(s.dc, 10, 10, 20, 20), 2 /* SIMPLEREGION */);
  // Each clip narrows the one before. What is left is x 15 to 19 and y 10 to 19, which gives the 5
  // * 10 pixels counted below.
  EXPECT_EQ(IntersectClipRect(s.dc, 15, 0, 64, 64), 2);
  s.Fill(RECT{0, 0, 64, 48}, kRed);
  EXPECT_EQ(CountColor(RECT{0, 0, 64, 48}, kRed), 5 * 10);
  EXPECT_EQ(Hex(ScreenPixel(15, 10)), Hex(kRed));
  EXPECT_EQ(Hex(ScreenPixel(14, 10)), Hex(kBlack));
  EXPECT_EQ(GetPixel(s.dc, 5, 5), 0xFFFFFFFFu) << "outside the clip";
  // This rectangle does not meet the current clip, so the region becomes empty and nothing could
  // be drawn until the restore.
  EXPECT_EQ(IntersectClipRect(s.dc, 40, 40, 50, 50), 1 /* NULLREGION */);
  // -1 means the most recent saved state. Restoring uses it up, so level 1 no longer exists for
  // the next call.
  ASSERT_TRUE(RestoreDC(s.dc, -1));
  EXPECT_FALSE(RestoreDC(s.dc, 1)) << "that level is gone";
  // Filling the whole screen proves that the saved, unclipped state really is back.
  s.Fill(RECT{0, 0, 64, 48}, kWhite);
  EXPECT_EQ(CountColor(RECT{0, 0, 64, 48}, kWhite), 64 * 48);
}

TEST(Draw, WindowDcDrawsOnlyInItsVisibleRegion) {
  ScreenDc s;
  // A window at (20, 10) whose lower-right part is covered by another: its
  // visible region is two rectangles, given overlapping on purpose.
  RECT visible[2] = {{20, 10, 40, 20}, {20, 10, 30, 30}};
  HDC dc = w16::OpenWindowDC(reinterpret_cast<HWND>(7), POINT{20, 10}, visible, 2);
  ASSERT_NE(dc, nullptr);
  EXPECT_EQ(w16::WindowOfDC(dc), reinterpret_cast<HWND>(7));
  RECT all{0, 0, 100, 100};
  // InvertRect must flip each pixel once even where the rectangles overlap.
  InvertRect(dc, &all);
  // The first rectangle has 20 * 10 pixels and the second adds the 10 * 10 below it. Pixels
  // flipped twice in the overlap would be black again and make the count too small.
  EXPECT_EQ(CountColor(RECT{0, 0, 64, 48}, kWhite), 20 * 10 + 10 * 10);
  EXPECT_EQ(Hex(ScreenPixel(20, 10)), Hex(kWhite)) << "logical 0,0 is the origin";
  EXPECT_EQ(Hex(ScreenPixel(25, 15)), Hex(kWhite)) << "inside both rectangles";
  EXPECT_EQ(Hex(ScreenPixel(35, 25)), Hex(kBlack)) << "the covered corner";
  EXPECT_EQ(GetPixel(dc, 0, 0), kWhite);
  // The window moves: same logical drawing, new place.
  RECT moved{0, 0, 5, 5};
  // Origin and region are replaced on the open DC, so the same handle draws at the new place from
  // here on.
  ASSERT_TRUE(w16::SetWindowDCRegion(dc, POINT{0, 0}, &moved, 1));
  SetPixel(dc, 2, 2, kRed);
  EXPECT_EQ(Hex(ScreenPixel(2, 2)), Hex(kRed));
  EXPECT_EQ(SetPixel(dc, 6, 6, kRed), 0xFFFFFFFFu) << "outside the region";
  EXPECT_TRUE(w16::CloseWindowDC(dc));
  EXPECT_FALSE(w16::CloseWindowDC(dc)) << "a second release";
  // The handle is dead after the release, and reading through it gives the same failure value as a
  // point outside the region.
  EXPECT_EQ(GetPixel(dc, 0, 0), 0xFFFFFFFFu);
}

TEST(Draw, PatBltOperations) {
  ScreenDc s;
  HBRUSH red = CreateSolidBrush(kRed);
  HGDIOBJ old = SelectObject(s.dc, (HGDIOBJ)red);
  EXPECT_TRUE(PatBlt(s.dc, 0, 0, 4, 4, PATCOPY));
  EXPECT_EQ(Hex(ScreenPixel(3, 3)), Hex(kRed));
  // This square covers 2 to 5 in both directions and shares pixels 2 and 3 with the first one. XOR
  // with the same red clears the shared part and paints the rest.
  EXPECT_TRUE(PatBlt(s.dc, 2, 2, 4, 4, PATINVERT));
  EXPECT_EQ(Hex(ScreenPixel(3, 3)), Hex(kBlack)) << "red XOR red";
  EXPECT_EQ(Hex(ScreenPixel(5, 5)), Hex(kRed)) << "red XOR black";
  // Negative extents reach left and up from the starting point: pixels 6 to 9 are painted and (10,
  // 10) itself is not.
  EXPECT_TRUE(PatBlt(s.dc, 10, 10, -4, -4, WHITENESS)) << "negative extents";
  EXPECT_EQ(Hex(ScreenPixel(6, 6)), Hex(kWhite));
  EXPECT_EQ(Hex(ScreenPixel(10, 10)), Hex(kBlack));
  EXPECT_FALSE(PatBlt(s.dc, 0, 0, 4, 4, SRCCOPY)) << "needs a source";
  SelectObject(s.dc, old);
  DeleteObject((HGDIOBJ)red);
}

TEST(Draw, DeletingASelectedObjectWaitsForItsDeselection) {
  ScreenDc s;
  EXPECT_FALSE(DeleteObject(GetStockObject(BLACK_BRUSH))) << "stock objects stay";
  EXPECT_FALSE(DeleteObject((HGDIOBJ)s.dc)) << "a DC is not deleted so";
  HBRUSH red = CreateSolidBrush(kRed);
  HGDIOBJ old = SelectObject(s.dc, (HGDIOBJ)red);
  // Deletion succeeds at once for the caller but is put off while the brush is selected, as the
  // rectangle drawn next shows.
  EXPECT_TRUE(DeleteObject((HGDIOBJ)red));
  // Still selected, still paints.
  Rectangle(s.dc, 0, 0, 6, 6);
  EXPECT_EQ(Hex(ScreenPixel(2, 2)), Hex(kRed));
  // Selecting the old brush still returns the red handle, and this deselection is what finally
  // destroys it. From here on selecting, deleting and filling with it must all fail.
  EXPECT_EQ(SelectObject(s.dc, old), (HGDIOBJ)red);
  // Deselected: now it is gone.
  EXPECT_EQ(SelectObject(s.dc, (HGDIOBJ)red), nullptr);
  EXPECT_FALSE(DeleteObject((HGDIOBJ)red));
  RECT corner{0, 0, 1, 1};
  EXPECT_EQ(FillRect(s.dc, &corner, red), 0);
}

TEST(Draw, SavedStatesHoldTheirObjects) {
  ScreenDc s;
  HBRUSH red = CreateSolidBrush(kRed);
  HGDIOBJ old = SelectObject(s.dc, (HGDIOBJ)red);
  SaveDC(s.dc);
  // The current state lets go of the brush, so the copy held by SaveDC is what keeps it alive
  // through the deletion.
  SelectObject(s.dc, old);
  EXPECT_TRUE(DeleteObject((HGDIOBJ)red));  // the saved state still holds it
  // The restore selects the deleted brush again, and it must still paint.
  RestoreDC(s.dc, -1);
  Rectangle(s.dc, 0, 0, 6, 6);
  EXPECT_EQ(Hex(ScreenPixel(2, 2)), Hex(kRed));
}

TEST(Draw, ResetDeletesObjectsAndClearsTheScreen) {
  ScreenDc s;
  HBRUSH red = CreateSolidBrush(kRed);
  s.Fill(RECT{0, 0, 8, 8}, kRed);
  // The reset runs while s still exists. Handles made before it become invalid, which the failing
  // deletion below confirms, whereas stock objects remain available.
  w16::ResetLayer();
  EXPECT_EQ(Hex(ScreenPixel(2, 2)), Hex(kBlack));
  EXPECT_FALSE(DeleteObject((HGDIOBJ)red));
  EXPECT_NE(GetStockObject(WHITE_BRUSH), nullptr);
  EXPECT_EQ(GetStockObject(9), nullptr) << "an index without a stock object";
}

}  // namespace
