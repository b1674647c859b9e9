// screen.h - the machine's screen inside GDI: the framebuffer, the system
// palette, how colours become pixels, and the change tracking that the
// displays and snapshots read.
//
// Pixels hold what the display hardware of the depth would hold: an index
// into the 16 VGA colours at depth 4, an index into the 256-entry system
// palette at depth 8, and the colour itself (RGB() layout) at depth 24. So
// raster operations work on indices at depths 4 and 8, as the platform's
// drivers do; every reader converts through PixelToRgb.
#pragma once

#include <cstdint>
#include <vector>

#include "w16/windows.h"

namespace w16 {
namespace gdi {

struct Screen {
  int width = 0;                  // pixels, >= 1
  int height = 0;                 // pixels, >= 1
  int depth = 24;                 // 4, 8 or 24
  std::vector<uint32_t> pixels;   // width * height, row by row from the top
  COLORREF system[256] = {};      // depth 4: the VGA colours in 0..15; depth 8: the system palette
  // Depth 8: who holds each system entry: 0 free, StaticOwner for the 20
  // static colours, else the handle number of the palette realized into it.
  uint32_t owner[256] = {};
  RECT dirty = {0, 0, 0, 0};      // changed since the last TakeDirty; empty when none
  uint64_t generation = 0;        // +1 for every change of what the screen shows
};

constexpr uint32_t StaticOwner = 0xFFFFFFFF;

// The screen, made from the machine's [display] settings at first use after
// start or reset.
Screen& TheScreen();

// All bits of a pixel at the screen's depth (15, 255, 0xFFFFFF): the white
// of raster operations.
uint32_t PixelMask();

COLORREF PixelToRgb(uint32_t pixel);

// The nearest colour, as a pixel, among the static colours (depth 8), the
// VGA colours (depth 4), or the colour itself (depth 24). Plain RGB colours
// are drawn so at every depth.
uint32_t NearestStaticPixel(COLORREF rgb);

// Index of the entry of COLORS (COUNT entries) nearest to RGB; the first of
// equally near ones.
int NearestOf(const COLORREF* colors, int count, COLORREF rgb);

// The 20 static colours of depth 8 (also the DEFAULT_PALETTE entries): colour
// I (0..19) sits at system index StaticIndex(I), 0..9 and 246..255.
COLORREF StaticEntryColor(int i);
inline int StaticIndex(int i) { return i < 10 ? i : 236 + i; }

// Squared distance of two colours in RGB space.
int ColorDistance(COLORREF a, COLORREF b);

// Records that AREA (screen coordinates) changed; AllChanged for a change
// of the whole screen's appearance (a palette change).
void MarkChanged(const RECT& area);
void MarkAllChanged();

// Takes the changed area since the last call; false when nothing changed.
bool TakeDirty(RECT* area);

// RGB bytes (3 a pixel) of row Y, columns X0 to X1 - 1, into OUT.
void ScreenRowRgb(int y, int x0, int x1, uint8_t* out);

}  // namespace gdi
}  // namespace w16
