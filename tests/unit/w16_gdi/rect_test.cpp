// rect_test.cpp - MulDiv and the rectangle helpers.
#include <gtest/gtest.h>

#include <climits>

#include "w16/windows.h"

namespace {

// The result is a * b / c rounded to nearest, halves away from zero: 255 * 300 / 600 = 127.5 gives
// 128, and -10 / 4 = -2.5 gives -3. A zero divisor or a result beyond int gives -1. The row of
// 70000s has a product of 4.9 billion, so the product needs more than 32 bits even though the
// result fits.
TEST(MulDiv, RoundsAndReportsFailureAsMinusOne) {
  const struct {
    int a, b, c, result;
  } cases[] = {
      {255, 0, 600, 0},      {255, 300, 600, 128},  {255, 599, 600, 255}, {255, 1, 600, 0},
      {255, 2, 600, 1},      {10, 1, 4, 3},         {-10, 1, 4, -3},      {10, -1, 4, -3},
      {-10, -1, 4, 3},       {7, 1, 2, 4},          {-7, 1, 2, -4},       {1, 1, 0, -1},
      {INT_MAX, 2, 2, INT_MAX}, {INT_MAX, 4, 2, -1}, {70000, 70000, 70000, 70000},
      {8, 96, 72, 11},       {0, 0, 7, 0},
  };
  for (size_t i = 0; i < sizeof cases / sizeof cases[0]; ++i)
    EXPECT_EQ(MulDiv(cases[i].a, cases[i].b, cases[i].c), cases[i].result) << "row " << i;
}

TEST(Rect, Helpers) {
  RECT r;
  SetRect(&r, 1, 2, 11, 22);
  EXPECT_FALSE(IsRectEmpty(&r));
  RECT copy;
  CopyRect(&copy, &r);
  EXPECT_TRUE(EqualRect(&copy, &r));
  // Negative amounts move every side inwards: (1, 2, 11, 22) becomes (2, 3, 10, 21).
  InflateRect(&copy, -1, -1);
  EXPECT_EQ(copy.left, 2);
  EXPECT_EQ(copy.top, 3);
  EXPECT_EQ(copy.right, 10);
  EXPECT_EQ(copy.bottom, 21);
  OffsetRect(&copy, -2, 5);
  EXPECT_EQ(copy.left, 0);
  EXPECT_EQ(copy.bottom, 26);
  // From (0, 8, 8, 26) this puts left at 10 and right at -2; a rectangle turned inside out counts
  // as empty.
  InflateRect(&copy, -10, 0);
  EXPECT_TRUE(IsRectEmpty(&copy)) << "shrunk past itself";
  SetRectEmpty(&copy);
  EXPECT_TRUE(IsRectEmpty(&copy));
  EXPECT_TRUE(IsRectEmpty(nullptr));
}

TEST(Rect, PointsAreInsideUpToButNotOnTheRightAndBottom) {
  RECT r{0, 0, 10, 5};
  const struct {
    POINT p;
    bool inside;
  } cases[] = {{{0, 0}, true}, {{9, 4}, true}, {{10, 4}, false}, {{9, 5}, false}, {{-1, 0}, false}};
  for (size_t i = 0; i < sizeof cases / sizeof cases[0]; ++i)
    EXPECT_EQ(PtInRect(&r, cases[i].p) != FALSE, cases[i].inside) << "row " << i;
}

// Rectangles that only share an edge do not meet, yet their union spans both. An empty rectangle
// adds nothing to a union, wherever it lies, and two empty ones give all zeros.
TEST(Rect, IntersectAndUnion) {
  const struct {
    RECT a, b;
    BOOL meets;
    RECT common, both;
  } cases[] = {
      {{0, 0, 10, 10}, {5, 5, 15, 15}, TRUE, {5, 5, 10, 10}, {0, 0, 15, 15}},
      {{0, 0, 10, 10}, {10, 0, 20, 10}, FALSE, {0, 0, 0, 0}, {0, 0, 20, 10}},
      {{0, 0, 10, 10}, {2, 2, 2, 8}, FALSE, {0, 0, 0, 0}, {0, 0, 10, 10}},
      {{3, 3, 3, 3}, {1, 1, 1, 9}, FALSE, {0, 0, 0, 0}, {0, 0, 0, 0}},
  };
  for (size_t i = 0; i < sizeof cases / sizeof cases[0]; ++i) {
    // Filled with nines so that a call which fails without writing its output is noticed: no
    // intersection must still store zeros.
    RECT out{9, 9, 9, 9};
    EXPECT_EQ(IntersectRect(&out, &cases[i].a, &cases[i].b), cases[i].meets) << "row " << i;
    EXPECT_TRUE(EqualRect(&out, &cases[i].common)) << "intersection row " << i;
    UnionRect(&out, &cases[i].a, &cases[i].b);
    EXPECT_TRUE(EqualRect(&out, &cases[i].both)) << "union row " << i;
  }
}

}  // namespace
