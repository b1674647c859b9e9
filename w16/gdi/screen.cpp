// screen.cpp - the machine's screen: its framebuffer made from [display],
// the VGA colours and the static colours of the system palette, colour to
// pixel conversion, change tracking, and the screen readers of layer.h
// (ScreenPixel, ScreenRgb, ScreenGeneration).
//
// Rests on w16::MachineSetting. A bad [display] value is reported once on
// standard error and the default is used, so a damaged machine.ini never
// stops a program from showing its screen.
#include "gdi/screen.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "w16/layer.h"

namespace w16 {
namespace gdi {
namespace {

// The 16 colours of the VGA display driver, in its index order. Index i and
// 15 - i are complements, which keeps XOR raster operations meaningful.
constexpr COLORREF kVgaColors[16] = {
    RGB(0, 0, 0),       RGB(128, 0, 0),   RGB(0, 128, 0),   RGB(128, 128, 0),
    RGB(0, 0, 128),     RGB(128, 0, 128), RGB(0, 128, 128), RGB(192, 192, 192),
    RGB(128, 128, 128), RGB(255, 0, 0),   RGB(0, 255, 0),   RGB(255, 255, 0),
    RGB(0, 0, 255),     RGB(255, 0, 255), RGB(0, 255, 255), RGB(255, 255, 255),
};

// The 20 static colours of the 256-colour system palette: entries 0..9 and
// 246..255. As with the VGA colours, entry i and 255 - i are complements.
constexpr COLORREF kStaticLow[10] = {
    RGB(0, 0, 0),     RGB(128, 0, 0),   RGB(0, 128, 0),     RGB(128, 128, 0),
    RGB(0, 0, 128),   RGB(128, 0, 128), RGB(0, 128, 128),   RGB(192, 192, 192),
    RGB(192, 220, 192), RGB(166, 202, 240),
};
constexpr COLORREF kStaticHigh[10] = {
    RGB(255, 251, 240), RGB(160, 160, 164), RGB(128, 128, 128), RGB(255, 0, 0),
    RGB(0, 255, 0),     RGB(255, 255, 0),   RGB(0, 0, 255),     RGB(255, 0, 255),
    RGB(0, 255, 255),   RGB(255, 255, 255),
};

constexpr int kDefaultWidth = 800;
constexpr int kDefaultHeight = 600;
constexpr int kMaxSide = 4096;

// The screen, and whether it has been made since start or the last reset.
struct ScreenState {
  Screen screen;
  bool made = false;
};

ScreenState& State() {
  static ScreenState state;
  return state;
}

void Warn(const std::string& text) { std::fprintf(stderr, "w16: %s\n", text.c_str()); }

// "WxH" (blanks allowed around the numbers); false when it is not that.
bool ParseSize(const std::string& text, int* width, int* height) {
  const char* p = text.c_str();
  char* end = nullptr;
  long w = std::strtol(p, &end, 10);
  if (end == p) return false;
  while (*end == ' ') ++end;
  if (*end != 'x' && *end != 'X') return false;
  p = end + 1;
  long h = std::strtol(p, &end, 10);
  if (end == p) return false;
  while (*end == ' ' || *end == '\t') ++end;
  if (*end != '\0') return false;
  if (w < 1 || h < 1 || w > kMaxSide || h > kMaxSide) return false;
  *width = static_cast<int>(w);
  *height = static_cast<int>(h);
  return true;
}

void ResetSystemPalette(Screen& s) {
  for (int i = 0; i < 256; ++i) {
    s.system[i] = RGB(0, 0, 0);
    s.owner[i] = 0;
  }
  if (s.depth == 4) {
    for (int i = 0; i < 16; ++i) s.system[i] = kVgaColors[i];
    return;
  }
  for (int i = 0; i < 10; ++i) {
    s.system[i] = kStaticLow[i];
    s.system[246 + i] = kStaticHigh[i];
    s.owner[i] = StaticOwner;
    s.owner[246 + i] = StaticOwner;
  }
}

void MakeScreen(Screen& s) {
  int width = kDefaultWidth, height = kDefaultHeight;
  std::string size = MachineSetting("display", "size", "");
  if (!size.empty() && !ParseSize(size, &width, &height)) {
    Warn("[display] size=" + size + " is not WIDTHxHEIGHT (1 to 4096); using 800x600");
    width = kDefaultWidth;
    height = kDefaultHeight;
  }
  int depth = 24;
  std::string depthText = MachineSetting("display", "depth", "");
  if (!depthText.empty()) {
    if (depthText == "4" || depthText == "8" || depthText == "24") {
      depth = std::atoi(depthText.c_str());
    } else {
      Warn("[display] depth=" + depthText + " is not 4, 8 or 24; using 24");
    }
  }
  s.width = width;
  s.height = height;
  s.depth = depth;
  s.pixels.assign(static_cast<size_t>(width) * height, 0);  // black at every depth
  ResetSystemPalette(s);
  s.dirty = RECT{0, 0, width, height};
  ++s.generation;
  W16_TRACE("gdi", "screen %dx%d depth %d", width, height, depth);
}

void ResetScreen() {
  ScreenState& state = State();
  state.made = false;
  state.screen.pixels.clear();
  state.screen.pixels.shrink_to_fit();
  ++state.screen.generation;
}

ResetHook resetScreen(ResetScreen);

}  // namespace

Screen& TheScreen() {
  ScreenState& state = State();
  if (!state.made) {
    state.made = true;
    MakeScreen(state.screen);
  }
  return state.screen;
}

uint32_t PixelMask() {
  switch (TheScreen().depth) {
    case 4: return 0x0F;
    case 8: return 0xFF;
    default: return 0xFFFFFF;
  }
}

COLORREF PixelToRgb(uint32_t pixel) {
  const Screen& s = TheScreen();
  if (s.depth == 24) return pixel & 0xFFFFFF;
  return s.system[pixel & (s.depth == 4 ? 0x0F : 0xFF)];
}

COLORREF StaticEntryColor(int i) { return i < 10 ? kStaticLow[i] : kStaticHigh[i - 10]; }

int ColorDistance(COLORREF a, COLORREF b) {
  int dr = GetRValue(a) - GetRValue(b);
  int dg = GetGValue(a) - GetGValue(b);
  int db = GetBValue(a) - GetBValue(b);
  return dr * dr + dg * dg + db * db;
}

int NearestOf(const COLORREF* colors, int count, COLORREF rgb) {
  int best = 0;
  int bestDistance = 0x7FFFFFFF;
  for (int i = 0; i < count; ++i) {
    int d = ColorDistance(colors[i], rgb);
    if (d < bestDistance) {
      best = i;
      bestDistance = d;
      if (d == 0) break;
    }
  }
  return best;
}

uint32_t NearestStaticPixel(COLORREF rgb) {
  const Screen& s = TheScreen();
  rgb &= 0xFFFFFF;
  if (s.depth == 24) return rgb;
  if (s.depth == 4) return static_cast<uint32_t>(NearestOf(kVgaColors, 16, rgb));
  int low = NearestOf(kStaticLow, 10, rgb);
  int high = NearestOf(kStaticHigh, 10, rgb);
  return ColorDistance(kStaticHigh[high], rgb) < ColorDistance(kStaticLow[low], rgb)
             ? static_cast<uint32_t>(246 + high)
             : static_cast<uint32_t>(low);
}

void MarkChanged(const RECT& area) {
  Screen& s = TheScreen();
  RECT a{std::max(0, area.left), std::max(0, area.top), std::min(s.width, area.right),
         std::min(s.height, area.bottom)};
  if (a.left >= a.right || a.top >= a.bottom) return;
  ++s.generation;
  if (s.dirty.left >= s.dirty.right || s.dirty.top >= s.dirty.bottom) {
    s.dirty = a;
    return;
  }
  s.dirty.left = std::min(s.dirty.left, a.left);
  s.dirty.top = std::min(s.dirty.top, a.top);
  s.dirty.right = std::max(s.dirty.right, a.right);
  s.dirty.bottom = std::max(s.dirty.bottom, a.bottom);
}

void MarkAllChanged() {
  Screen& s = TheScreen();
  MarkChanged(RECT{0, 0, s.width, s.height});
}

bool TakeDirty(RECT* area) {
  Screen& s = TheScreen();
  if (s.dirty.left >= s.dirty.right || s.dirty.top >= s.dirty.bottom) return false;
  *area = s.dirty;
  s.dirty = RECT{0, 0, 0, 0};
  return true;
}

void ScreenRowRgb(int y, int x0, int x1, uint8_t* out) {
  const Screen& s = TheScreen();
  const uint32_t* row = &s.pixels[static_cast<size_t>(y) * s.width];
  for (int x = x0; x < x1; ++x) {
    COLORREF c = s.depth == 24 ? row[x] : s.system[row[x] & 0xFF];
    *out++ = GetRValue(c);
    *out++ = GetGValue(c);
    *out++ = GetBValue(c);
  }
}

}  // namespace gdi

int ScreenWidth() { return gdi::TheScreen().width; }
int ScreenHeight() { return gdi::TheScreen().height; }
int ScreenDepth() { return gdi::TheScreen().depth; }

COLORREF ScreenPixel(int x, int y) {
  const gdi::Screen& s = gdi::TheScreen();
  if (x < 0 || y < 0 || x >= s.width || y >= s.height) return 0;
  return gdi::PixelToRgb(s.pixels[static_cast<size_t>(y) * s.width + x]);
}

std::string ScreenRgb() {
  const gdi::Screen& s = gdi::TheScreen();
  std::string rgb(static_cast<size_t>(s.width) * s.height * 3, '\0');
  for (int y = 0; y < s.height; ++y)
    gdi::ScreenRowRgb(y, 0, s.width,
                      reinterpret_cast<uint8_t*>(&rgb[static_cast<size_t>(y) * s.width * 3]));
  return rgb;
}

uint64_t ScreenGeneration() { return gdi::TheScreen().generation; }

}  // namespace w16
