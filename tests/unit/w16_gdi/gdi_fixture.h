// gdi_fixture.h - a temporary machine with a screen of a chosen depth and a
// DC on the whole screen, and small helpers for reading the screen.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "gdi/windowdc.h"
#include "temp_machine.h"
#include "w16/layer.h"
#include "w16/windows.h"

namespace gditest {

inline zubtest::MachineOptions Options(int depth, const std::string& size) {
  zubtest::MachineOptions options;
  options.depth = depth;
  options.size = size;
  return options;
}

// The screen starts black; dc draws anywhere on it.
struct ScreenDc {
  explicit ScreenDc(int depth = 24, const std::string& size = "64x48")
      : machine(Options(depth, size)) {
    RECT all{0, 0, w16::ScreenWidth(), w16::ScreenHeight()};
    dc = w16::OpenWindowDC(nullptr, POINT{0, 0}, &all, 1);
  }
  ~ScreenDc() { w16::CloseWindowDC(dc); }
  ScreenDc(const ScreenDc&) = delete;
  ScreenDc& operator=(const ScreenDc&) = delete;

  // Fills R with COLOR through a brush made for the purpose.
  void Fill(const RECT& r, COLORREF color) {
    HBRUSH brush = CreateSolidBrush(color);
    FillRect(dc, &r, brush);
    DeleteObject((HGDIOBJ)brush);
  }

  zubtest::TempMachine machine;
  HDC dc = nullptr;
};

constexpr COLORREF kBlack = RGB(0, 0, 0);
constexpr COLORREF kWhite = RGB(255, 255, 255);

inline std::string Hex(COLORREF c) {
  char text[16];
  snprintf(text, sizeof text, "#%02x%02x%02x", GetRValue(c), GetGValue(c), GetBValue(c));
  return text;
}

// Number of pixels of COLOR inside R (screen coordinates).
inline int CountColor(const RECT& r, COLORREF color) {
  int n = 0;
  for (int y = r.top; y < r.bottom; ++y)
    for (int x = r.left; x < r.right; ++x)
      if (w16::ScreenPixel(x, y) == color) ++n;
  return n;
}

// The smallest rectangle holding every pixel that is not BACKGROUND; empty
// when there is none.
inline RECT InkBox(COLORREF background) {
  RECT box{0, 0, 0, 0};
  bool any = false;
  for (int y = 0; y < w16::ScreenHeight(); ++y)
    for (int x = 0; x < w16::ScreenWidth(); ++x) {
      if (w16::ScreenPixel(x, y) == background) continue;
      if (!any) box = RECT{x, y, x + 1, y + 1};
      any = true;
      box.left = std::min(box.left, x);
      box.top = std::min(box.top, y);
      box.right = std::max(box.right, x + 1);
      box.bottom = std::max(box.bottom, y + 1);
    }
  return box;
}

}  // namespace gditest
