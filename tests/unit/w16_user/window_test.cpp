// window_test.cpp - classes and windows: registration rules, the creation
// and destruction messages in order, the extra window bytes, maximizing.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "temp_machine.h"
#include "w16/layer.h"
#include "w16/windows.h"

namespace {

std::vector<UINT> gMessages;

LRESULT CALLBACK Recorder(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_NCCREATE || msg == WM_CREATE || msg == WM_SIZE || msg == WM_SHOWWINDOW ||
      msg == WM_DESTROY || msg == WM_NCDESTROY)
    gMessages.push_back(msg);
  return DefWindowProc(hwnd, msg, wParam, lParam);
}

class WindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    gMessages.clear();
    WNDCLASS wc = {};
    wc.style = CS_HREDRAW | CS_VREDRAW;
    wc.lpfnWndProc = Recorder;
    wc.cbWndExtra = 8;
    wc.hbrBackground = reinterpret_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
    wc.lpszClassName = "_Test_Gauge";
    ASSERT_NE(0, RegisterClass(&wc));
  }
  zubtest::TempMachine machine;
};

TEST_F(WindowTest, ClassesRegisterOnceAndStayWhileUsed) {
  WNDCLASS wc = {};
  wc.lpfnWndProc = Recorder;
  wc.lpszClassName = "_TEST_GAUGE";  // names compare without regard to case
  EXPECT_EQ(0, RegisterClass(&wc));
  WNDCLASS info;
  ASSERT_TRUE(GetClassInfo(nullptr, "_test_gauge", &info));
  EXPECT_EQ(8, info.cbWndExtra);
  HWND w = CreateWindow("_Test_Gauge", "", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
  ASSERT_NE(nullptr, w);
  EXPECT_FALSE(UnregisterClass("_Test_Gauge", nullptr));
  DestroyWindow(w);
  EXPECT_TRUE(UnregisterClass("_Test_Gauge", nullptr));
  EXPECT_FALSE(UnregisterClass("_Test_Gauge", nullptr));
  EXPECT_FALSE(UnregisterClass("button", nullptr));  // built in
}

// Unregistering a class deletes its brush when the brush is the class's
// own; a system colour (COLOR_x + 1) names no object, and a stock brush
// stays for everybody.
TEST_F(WindowTest, UnregisteringDeletesTheClassesOwnBrushOnly) {
  HBRUSH own = CreateSolidBrush(RGB(0, 0, 128));
  HBRUSH bystander = CreateSolidBrush(RGB(1, 2, 3));
  const struct {
    HBRUSH brush;
    bool deleted;
  } cases[] = {
      {own, true},
      {reinterpret_cast<HBRUSH>(static_cast<uintptr_t>(COLOR_WINDOW + 1)), false},
      {reinterpret_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)), false},
      {reinterpret_cast<HBRUSH>(GetStockObject(NULL_BRUSH)), false},
      {nullptr, false},
  };
  for (size_t i = 0; i < sizeof cases / sizeof cases[0]; ++i) {
    WNDCLASS wc = {};
    wc.lpfnWndProc = DefWindowProc;
    wc.hbrBackground = cases[i].brush;
    wc.lpszClassName = "_Test_Frame";
    ASSERT_NE(0, RegisterClass(&wc)) << "row " << i;
    HWND w = CreateWindow("_Test_Frame", "", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr,
                          nullptr);
    ASSERT_NE(nullptr, w) << "row " << i;
    DestroyWindow(w);
    ASSERT_TRUE(UnregisterClass("_Test_Frame", nullptr)) << "row " << i;
    if (cases[i].deleted) {
      EXPECT_FALSE(DeleteObject(reinterpret_cast<HGDIOBJ>(cases[i].brush)))
          << "row " << i << ": still there";
    }
  }
  // The stock white brush still paints, and the other brush was left alone.
  HDC dc = GetDC(nullptr);
  RECT r = {0, 0, 4, 4};
  FillRect(dc, &r, reinterpret_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
  FillRect(dc, &r, reinterpret_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
  ReleaseDC(nullptr, dc);
  EXPECT_EQ(RGB(255, 255, 255), w16::ScreenPixel(1, 1));
  EXPECT_TRUE(DeleteObject(reinterpret_cast<HGDIOBJ>(bystander)));
}

TEST_F(WindowTest, CreationAndDestructionMessagesComeInOrder) {
  HWND w = CreateWindow("_Test_Gauge", "", WS_POPUP | WS_VISIBLE, 0, 0, 10, 10, nullptr, nullptr,
                        nullptr, nullptr);
  ASSERT_NE(nullptr, w);
  DestroyWindow(w);
  std::vector<UINT> expected = {WM_NCCREATE, WM_CREATE,  WM_SIZE,
                                WM_SHOWWINDOW, WM_DESTROY, WM_NCDESTROY};
  EXPECT_EQ(expected, gMessages);
  EXPECT_FALSE(IsWindow(w));
}

// A window that USER has no room for: NULL before any message, nothing
// left behind; the next one is made as usual.
TEST_F(WindowTest, AWindowFaultGivesNullAndLeavesNothing) {
  std::string error;
  ASSERT_TRUE(w16::SetFaultPlan("window:1", &error)) << error;
  EXPECT_EQ(nullptr, CreateWindow("_Test_Gauge", "", WS_POPUP | WS_VISIBLE, 0, 0, 10, 10, nullptr,
                                  nullptr, nullptr, nullptr));
  EXPECT_TRUE(gMessages.empty());
  EXPECT_EQ(nullptr, GetActiveWindow());
  HWND w = CreateWindow("_Test_Gauge", "", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr,
                        nullptr);
  ASSERT_NE(nullptr, w);
  DestroyWindow(w);
  EXPECT_TRUE(UnregisterClass("_Test_Gauge", nullptr)) << "no window of the class is left";
}

TEST_F(WindowTest, ExtraBytesHoldLongsAndWords) {
  HWND w = CreateWindow("_Test_Gauge", "", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
  EXPECT_EQ(0, GetWindowLong(w, 0));
  EXPECT_EQ(0, SetWindowLong(w, 4, 100));
  EXPECT_EQ(100, SetWindowLong(w, 4, static_cast<LONG>(0x80000001u)));
  EXPECT_EQ(static_cast<LONG>(0x80000001u), GetWindowLong(w, 4));
  EXPECT_EQ(0x0001, GetWindowWord(w, 4));
  EXPECT_EQ(0x8000, GetWindowWord(w, 6));
  EXPECT_EQ(0, SetWindowLong(w, 5, 7));  // past the bytes: nothing happens
  EXPECT_EQ(0, GetWindowLong(w, 5));
  EXPECT_EQ(static_cast<LONG>(WS_POPUP), GetWindowLong(w, GWL_STYLE));
}

TEST_F(WindowTest, MaximizedOverlappedWindowFillsTheScreen) {
  HWND w = CreateWindow("_Test_Gauge", "Title", WS_OVERLAPPEDWINDOW | WS_VISIBLE, CW_USEDEFAULT, 0,
                        CW_USEDEFAULT, 0, nullptr, nullptr, nullptr, nullptr);
  ASSERT_NE(nullptr, w);
  RECT rc;
  GetWindowRect(w, &rc);
  EXPECT_GT(rc.right - rc.left, 0);  // CW_USEDEFAULT gives a real size
  ShowWindow(w, SW_SHOWMAXIMIZED);
  GetWindowRect(w, &rc);
  int frame = GetSystemMetrics(SM_CXFRAME);
  EXPECT_EQ(-frame, rc.left);
  EXPECT_EQ(w16::ScreenWidth() + frame, rc.right);
  EXPECT_EQ(w16::ScreenHeight() + frame, rc.bottom);
  EXPECT_EQ(w, GetActiveWindow());
  // The caption bar shows in the active caption colour.
  MSG m;
  while (PeekMessage(&m, nullptr, 0, 0, PM_REMOVE)) DispatchMessage(&m);
  EXPECT_EQ(GetSysColor(COLOR_ACTIVECAPTION), w16::ScreenPixel(w16::ScreenWidth() / 2, 4));
}

// The right-hand box of the caption: a maximized window shows the restore
// box (an arrow up above an arrow down), a restored one the maximize box (one
// arrow up in the middle), so the box's top third is bare.
TEST_F(WindowTest, AMaximizedWindowShowsTheRestoreBox) {
  HWND w = CreateWindow("_Test_Gauge", "Title", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 20, 20, 300, 200,
                        nullptr, nullptr, nullptr, nullptr);
  ASSERT_NE(nullptr, w);
  struct Case {
    int show;
    bool arrowInTopThird;
  } cases[] = {{SW_SHOWMAXIMIZED, true}, {SW_RESTORE, false}};
  for (const Case& c : cases) {
    ShowWindow(w, c.show);
    MSG m;
    while (PeekMessage(&m, nullptr, 0, 0, PM_REMOVE)) DispatchMessage(&m);
    RECT rc;
    GetWindowRect(w, &rc);
    int frame = GetSystemMetrics(SM_CXFRAME), size = GetSystemMetrics(SM_CXSIZE);
    int top = rc.top + frame, height = GetSystemMetrics(SM_CYCAPTION) - 2;
    int right = rc.right - frame;
    bool ink = false;
    for (int y = top + 1; y < top + height / 3; ++y)
      for (int x = right - size + 1; x < right - 1; ++x) ink = ink || w16::ScreenPixel(x, y) == RGB(0, 0, 0);
    EXPECT_EQ(c.arrowInTopThird, ink) << "show " << c.show;
  }
}

}  // namespace
