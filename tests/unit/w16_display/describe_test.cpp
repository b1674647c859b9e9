// describe_test.cpp - the plain description of a window: each control's
// kind, text, default and focus, and the text a control of the program's own
// class drew (once, though drawn in two colours), gone with its next paint.
#include <gtest/gtest.h>

#include <string>

#include "temp_machine.h"
#include "user/describe.h"
#include "w16/layer.h"
#include "w16/windows.h"

namespace {

const char* gShown = "50%";

// Draws its text twice, as the gauge draws its two colours.
LRESULT CALLBACK TwoColourProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg != WM_PAINT) return DefWindowProc(hwnd, msg, wParam, lParam);
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(hwnd, &ps);
  RECT left = {0, 0, 20, 20}, right = {20, 0, 60, 20};
  ExtTextOut(dc, 10, 2, ETO_OPAQUE | ETO_CLIPPED, &left, gShown, lstrlen(gShown), nullptr);
  ExtTextOut(dc, 10, 2, ETO_OPAQUE | ETO_CLIPPED, &right, gShown, lstrlen(gShown), nullptr);
  EndPaint(hwnd, &ps);
  return 0;
}

TEST(DescribeWindow, ControlsAsAPersonSeesThem) {
  zubtest::TempMachine machine;
  WNDCLASS wc = {};
  wc.lpfnWndProc = TwoColourProc;
  wc.lpszClassName = "_TEST_TWOCOLOUR";
  ASSERT_TRUE(RegisterClass(&wc));
  HWND top = CreateWindow("static", "Frame", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 400, 300,
                          nullptr, nullptr, nullptr, nullptr);
  HWND gauge = CreateWindow("_TEST_TWOCOLOUR", "", WS_CHILD | WS_VISIBLE, 10, 10, 60, 20, top,
                            reinterpret_cast<HMENU>(502), nullptr, nullptr);
  HWND ok = CreateWindow("button", "O&K", WS_CHILD | WS_VISIBLE | BS_DEFPUSHBUTTON, 10, 50, 60, 20,
                         top, reinterpret_cast<HMENU>(408), nullptr, nullptr);
  CreateWindow("static", "A & B", WS_CHILD | WS_VISIBLE | SS_NOPREFIX, 10, 80, 100, 20, top,
               reinterpret_cast<HMENU>(0xFFFF), nullptr, nullptr);
  CreateWindow("static", "", WS_CHILD | SS_BLACKFRAME, 10, 110, 100, 2, top, nullptr, nullptr,
               nullptr);  // hidden: not described
  SetFocus(ok);
  UpdateWindow(top);
  w16::WindowView v;
  ASSERT_TRUE(w16::DescribeWindow(top, &v));
  EXPECT_FALSE(v.dialog);
  EXPECT_EQ("Frame", v.caption);
  ASSERT_EQ(3u, v.controls.size());
  EXPECT_EQ(w16::ControlView::Other, v.controls[0].kind);
  EXPECT_EQ("50%", v.controls[0].text);
  EXPECT_EQ(w16::ControlView::Button, v.controls[1].kind);
  EXPECT_TRUE(v.controls[1].isDefault && v.controls[1].focused && v.controls[1].mnemonics);
  EXPECT_EQ(w16::ControlView::Text, v.controls[2].kind);
  EXPECT_EQ(-1, v.controls[2].id);
  EXPECT_FALSE(v.controls[2].mnemonics);
  EXPECT_EQ("A & B", w16::ShownText(v.controls[2].text, v.controls[2].mnemonics));
  EXPECT_EQ("OK", w16::ShownText(v.controls[1].text, true));
  // The next paint draws anew: the old text is gone.
  gShown = "75%";
  InvalidateRect(gauge, nullptr, TRUE);
  UpdateWindow(gauge);
  ASSERT_TRUE(w16::DescribeWindow(top, &v));
  EXPECT_EQ("75%", v.controls[0].text);
  DestroyWindow(top);
  EXPECT_FALSE(w16::DescribeWindow(top, &v));
  UnregisterClass("_TEST_TWOCOLOUR", nullptr);
}

}  // namespace
