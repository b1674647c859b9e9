// raster.cpp - clipping, raster operations and area fills (raster.h).
#include "gdi/raster.h"

#include <algorithm>
#include <cstring>

#include "gdi/screen.h"

namespace w16 {
namespace gdi {
namespace {

bool Intersect(const RECT& a, const RECT& b, RECT* out) {
  RECT r{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
         std::min(a.bottom, b.bottom)};
  if (r.left >= r.right || r.top >= r.bottom) return false;
  *out = r;
  return true;
}

}  // namespace

std::vector<RECT> ClipRects(const DcRecord& dc) {
  const Screen& s = TheScreen();
  RECT bound{0, 0, s.width, s.height};
  if (dc.state.hasClip) {
    RECT clip = dc.state.clip;
    clip.left += dc.origin.x;
    clip.right += dc.origin.x;
    clip.top += dc.origin.y;
    clip.bottom += dc.origin.y;
    if (!Intersect(bound, clip, &bound)) return {};
  }
  std::vector<RECT> rects;
  rects.reserve(dc.visible.size());
  for (const RECT& v : dc.visible) {
    RECT r;
    if (Intersect(v, bound, &r)) rects.push_back(r);
  }
  return rects;
}

bool InClip(const std::vector<RECT>& clip, int x, int y) {
  for (const RECT& r : clip)
    if (x >= r.left && x < r.right && y >= r.top && y < r.bottom) return true;
  return false;
}

uint32_t Rop3(uint8_t rop, uint32_t p, uint32_t s, uint32_t d, uint32_t mask) {
  switch (rop) {
    case 0x00: return 0;                      // BLACKNESS
    case 0xFF: return mask;                   // WHITENESS
    case 0xCC: return s & mask;               // SRCCOPY
    case 0x88: return s & d & mask;           // SRCAND
    case 0x66: return (s ^ d) & mask;         // SRCINVERT
    case 0xEE: return (s | d) & mask;         // SRCPAINT
    case 0x33: return ~s & mask;              // NOTSRCCOPY
    case 0x44: return s & ~d & mask;          // SRCERASE
    case 0x11: return ~(s | d) & mask;        // NOTSRCERASE
    case 0xF0: return p & mask;               // PATCOPY
    case 0x5A: return (p ^ d) & mask;         // PATINVERT
    case 0x55: return ~d & mask;              // DSTINVERT
    case 0xAA: return d & mask;               // the destination unchanged
    default: break;
  }
  // Any other code: the union of the minterms its bits select, bit I
  // standing for pattern (I >> 2) & 1, source (I >> 1) & 1, destination I & 1.
  uint32_t result = 0;
  for (int i = 0; i < 8; ++i) {
    if (((rop >> i) & 1) == 0) continue;
    uint32_t term = ((i & 4) ? p : ~p) & ((i & 2) ? s : ~s) & ((i & 1) ? d : ~d);
    result |= term;
  }
  return result & mask;
}

std::vector<RECT> ClipArea(const DcRecord& dc, const RECT& logical) {
  RECT area{logical.left + dc.origin.x, logical.top + dc.origin.y, logical.right + dc.origin.x,
            logical.bottom + dc.origin.y};
  std::vector<RECT> out;
  if (area.left >= area.right || area.top >= area.bottom) return out;
  for (const RECT& c : ClipRects(dc)) {
    RECT r;
    if (Intersect(c, area, &r)) out.push_back(r);
  }
  return out;
}

// A control repaints its whole background each time its text changes, so a
// fill writes its first row by doubling copies and copies that row down,
// rather than storing one pixel at a time.
void FillAreas(const std::vector<RECT>& areas, uint32_t pixel) {
  constexpr size_t kSeed = 16;  // pixels stored one by one before the copies
  Screen& s = TheScreen();
  for (const RECT& r : areas) {
    if (r.left >= r.right || r.top >= r.bottom) continue;
    size_t width = static_cast<size_t>(r.right - r.left);
    uint32_t* first = &s.pixels[static_cast<size_t>(r.top) * s.width + r.left];
    size_t done = std::min(width, kSeed);
    std::fill(first, first + done, pixel);
    for (; done < width; done *= 2) std::memcpy(first + done, first, std::min(done, width - done) * sizeof *first);
    for (int y = r.top + 1; y < r.bottom; ++y)
      std::memcpy(&s.pixels[static_cast<size_t>(y) * s.width + r.left], first, width * sizeof *first);
    MarkChanged(r);
  }
}

void PatternAreas(const std::vector<RECT>& areas, uint8_t rop, uint32_t pattern) {
  Screen& s = TheScreen();
  uint32_t mask = PixelMask();
  for (const RECT& r : areas) {
    for (int y = r.top; y < r.bottom; ++y) {
      uint32_t* row = &s.pixels[static_cast<size_t>(y) * s.width];
      for (int x = r.left; x < r.right; ++x) row[x] = Rop3(rop, pattern, 0, row[x], mask);
    }
    MarkChanged(r);
  }
}

std::vector<RECT> DisjointRects(const RECT* rects, int count) {
  std::vector<RECT> out;
  for (int i = 0; i < count; ++i) {
    std::vector<RECT> pieces;
    if (rects[i].left < rects[i].right && rects[i].top < rects[i].bottom)
      pieces.push_back(rects[i]);
    for (const RECT& taken : out) {
      std::vector<RECT> rest;
      for (const RECT& p : pieces) {
        RECT cut;
        if (!Intersect(p, taken, &cut)) {
          rest.push_back(p);
          continue;
        }
        // What of P lies above, below, left and right of the part taken.
        if (p.top < cut.top) rest.push_back(RECT{p.left, p.top, p.right, cut.top});
        if (cut.bottom < p.bottom) rest.push_back(RECT{p.left, cut.bottom, p.right, p.bottom});
        if (p.left < cut.left) rest.push_back(RECT{p.left, cut.top, cut.left, cut.bottom});
        if (cut.right < p.right) rest.push_back(RECT{cut.right, cut.top, p.right, cut.bottom});
      }
      pieces.swap(rest);
    }
    out.insert(out.end(), pieces.begin(), pieces.end());
  }
  return out;
}

void PlotPixel(const std::vector<RECT>& clip, int x, int y, uint32_t pixel) {
  if (!InClip(clip, x, y)) return;
  Screen& s = TheScreen();
  s.pixels[static_cast<size_t>(y) * s.width + x] = pixel;
  MarkChanged(RECT{x, y, x + 1, y + 1});
}

}  // namespace gdi
}  // namespace w16
