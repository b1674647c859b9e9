// raster.h - the pixel work under every drawing call: a DC's clip as a list
// of screen rectangles, ternary raster operations on pixels, and filling
// or combining an area through the clip.
//
// Every primitive goes through these, so clipping to the visible region and
// the IntersectClipRect rectangle, and the change tracking that the
// displays read, are done in one place.
#pragma once

#include <cstdint>
#include <vector>

#include "gdi/objects.h"

namespace w16 {
namespace gdi {

// RECTS made into rectangles that do not overlap and cover the same
// pixels (empty ones dropped), so that no raster operation touches a pixel
// twice.
std::vector<RECT> DisjointRects(const RECT* rects, int count);

// The screen rectangles DC may draw in: its visible region, cut to the
// screen and to its clip rectangle. Empty when it may draw nowhere.
std::vector<RECT> ClipRects(const DcRecord& dc);

// Whether screen pixel (x, y) lies inside CLIP.
bool InClip(const std::vector<RECT>& clip, int x, int y);

// The low byte of a ternary raster operation code (SRCCOPY >> 16 ...).
inline uint8_t RopIndex(DWORD rop) { return static_cast<uint8_t>(rop >> 16); }

// Whether the operation reads the source / the pattern.
inline bool RopUsesSource(uint8_t rop) { return ((rop >> 2) ^ rop) & 0x33; }
inline bool RopUsesPattern(uint8_t rop) { return ((rop >> 4) ^ rop) & 0x0F; }

// Applies raster operation ROP bitwise to pattern P, source S and
// destination D (all bits of the pixel, MASK the screen's PixelMask).
uint32_t Rop3(uint8_t rop, uint32_t p, uint32_t s, uint32_t d, uint32_t mask);

// The area LOGICAL (DC coordinates, right and bottom exclusive) cut to the
// clip; gives the screen rectangles (may be none).
std::vector<RECT> ClipArea(const DcRecord& dc, const RECT& logical);

// Sets every pixel of the screen rectangles AREAS to PIXEL.
void FillAreas(const std::vector<RECT>& areas, uint32_t pixel);

// Combines PATTERN with every pixel of AREAS by ROP (no source); AREAS
// must not overlap.
void PatternAreas(const std::vector<RECT>& areas, uint8_t rop, uint32_t pattern);

// Sets screen pixel (x, y) when it lies in CLIP; records the change.
void PlotPixel(const std::vector<RECT>& clip, int x, int y, uint32_t pixel);

}  // namespace gdi
}  // namespace w16
