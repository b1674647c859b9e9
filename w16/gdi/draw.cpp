// draw.cpp - lines, rectangles and pixels: LineTo, Rectangle, FrameRect,
// FillRect, InvertRect, PatBlt, SetPixel, GetPixel.
//
// Pens of width 0 and 1 draw one-pixel lines (Bresenham, the end point not
// drawn, with straight runs filled at once); a wider pen draws a square of
// its width at every point of the line. Leaves out dashed pens and the
// drawing modes of SetROP2 (always R2_COPYPEN).
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "gdi/objects.h"
#include "gdi/palette.h"
#include "gdi/raster.h"
#include "gdi/screen.h"
#include "w16/layer.h"

namespace w16 {
namespace gdi {
namespace {

constexpr COLORREF kInvalidColor = 0xFFFFFFFF;

// A rectangle as the trace shows it.
std::string Shown(const RECT* r) {
  if (r == nullptr) return "null";
  char text[64];
  std::snprintf(text, sizeof text, "%d,%d-%d,%d", r->left, r->top, r->right, r->bottom);
  return text;
}

RECT Normalized(int l, int t, int r, int b) {
  return RECT{std::min(l, r), std::min(t, b), std::max(l, r), std::max(t, b)};
}

// The brush's pixel; false for a null brush (nothing to paint).
bool BrushPixel(const DcRecord& dc, const GdiObject& brush, uint32_t* pixel) {
  if (brush.nullBrush) return false;
  *pixel = ResolveColor(dc, brush.color);
  return true;
}

void FillLogical(const DcRecord& dc, const RECT& r, uint32_t pixel) {
  FillAreas(ClipArea(dc, r), pixel);
}

// A one-pixel frame just inside R.
void FrameLogical(const DcRecord& dc, const RECT& r, int thickness, uint32_t pixel) {
  if (r.left >= r.right || r.top >= r.bottom) return;
  int tx = std::min(thickness, r.right - r.left);
  int ty = std::min(thickness, r.bottom - r.top);
  FillLogical(dc, RECT{r.left, r.top, r.right, r.top + ty}, pixel);
  FillLogical(dc, RECT{r.left, r.bottom - ty, r.right, r.bottom}, pixel);
  FillLogical(dc, RECT{r.left, r.top + ty, r.left + tx, r.bottom - ty}, pixel);
  FillLogical(dc, RECT{r.right - tx, r.top + ty, r.right, r.bottom - ty}, pixel);
}

// Draws the line from A to B without B in PIXEL, WIDTH pixels wide.
void DrawLine(const DcRecord& dc, POINT a, POINT b, int width, uint32_t pixel) {
  if (a.x == b.x && a.y == b.y) return;
  int half = width / 2;
  if (a.y == b.y) {
    RECT run = a.x < b.x ? RECT{a.x, a.y, b.x, a.y + 1} : RECT{b.x + 1, a.y, a.x + 1, a.y + 1};
    FillLogical(dc, RECT{run.left - half, run.top - half, run.right - half + width - 1,
                         run.top - half + width},
                pixel);
    return;
  }
  if (a.x == b.x) {
    RECT run = a.y < b.y ? RECT{a.x, a.y, a.x + 1, b.y} : RECT{a.x, b.y + 1, a.x + 1, a.y + 1};
    FillLogical(dc, RECT{run.left - half, run.top - half, run.left - half + width,
                         run.bottom - half + width - 1},
                pixel);
    return;
  }
  std::vector<RECT> clip = ClipRects(dc);
  int dx = std::abs(b.x - a.x), dy = std::abs(b.y - a.y);
  int sx = a.x < b.x ? 1 : -1, sy = a.y < b.y ? 1 : -1;
  int err = dx - dy;
  int x = a.x, y = a.y;
  while (x != b.x || y != b.y) {
    if (width <= 1) {
      PlotPixel(clip, x + dc.origin.x, y + dc.origin.y, pixel);
    } else {
      FillLogical(dc, RECT{x - half, y - half, x - half + width, y - half + width}, pixel);
    }
    int e2 = 2 * err;
    if (e2 > -dy) {
      err -= dy;
      x += sx;
    }
    if (e2 < dx) {
      err += dx;
      y += sy;
    }
  }
}

}  // namespace
}  // namespace gdi
}  // namespace w16

using namespace w16::gdi;

// LineTo: from the current position to the point, which is not drawn and
// becomes the current position. A null pen only moves. FALSE for a bad DC.
BOOL WINAPI LineTo(HDC hdc, int nXEnd, int nYEnd) {
  DcRecord* dc = LookupDc(hdc);
  W16_TRACE("gdi", "LineTo(%#x, %d, %d)%s", NumberOf(hdc), nXEnd, nYEnd, dc ? "" : " = 0");
  if (dc == nullptr) return FALSE;
  POINT from = dc->state.position;
  POINT to{nXEnd, nYEnd};
  dc->state.position = to;
  GdiObject* pen = LookupNumber(dc->state.pen);
  if (pen == nullptr || pen->penStyle == PS_NULL) return TRUE;
  DrawLine(*dc, from, to, std::max(1, pen->penWidth), ResolveColor(*dc, pen->color));
  return TRUE;
}

// Rectangle: the pen's outline just inside the rectangle, the brush inside
// it. With a null pen the filled area ends one pixel short on the right and
// at the bottom, as on the platform. Corners may come in either order.
BOOL WINAPI Rectangle(HDC hdc, int nLeftRect, int nTopRect, int nRightRect, int nBottomRect) {
  DcRecord* dc = LookupDc(hdc);
  W16_TRACE("gdi", "Rectangle(%#x, %d,%d-%d,%d)%s", NumberOf(hdc), nLeftRect, nTopRect, nRightRect,
            nBottomRect, dc ? "" : " = 0");
  if (dc == nullptr) return FALSE;
  RECT r = Normalized(nLeftRect, nTopRect, nRightRect, nBottomRect);
  GdiObject* pen = LookupNumber(dc->state.pen);
  GdiObject* brush = LookupNumber(dc->state.brush);
  bool outline = pen != nullptr && pen->penStyle != PS_NULL;
  int thickness = outline ? std::max(1, pen->penWidth) : 0;
  uint32_t pixel = 0;
  if (brush != nullptr && BrushPixel(*dc, *brush, &pixel)) {
    RECT inner = outline ? RECT{r.left + thickness, r.top + thickness, r.right - thickness,
                                r.bottom - thickness}
                         : RECT{r.left, r.top, r.right - 1, r.bottom - 1};
    FillLogical(*dc, inner, pixel);
  }
  if (outline) FrameLogical(*dc, r, thickness, ResolveColor(*dc, pen->color));
  return TRUE;
}

// FrameRect: a border one pixel wide just inside the rectangle, in the
// brush. An empty rectangle draws nothing. 0 for a bad DC or brush.
int WINAPI FrameRect(HDC hdc, LPCRECT lprc, HBRUSH hbr) {
  DcRecord* dc = LookupDc(hdc);
  GdiObject* brush = Lookup(hbr, ObjectKind::Brush);
  W16_TRACE("gdi", "FrameRect(%#x, %s, %#x)%s", NumberOf(hdc), Shown(lprc).c_str(), NumberOf(hbr),
            dc && brush && lprc ? "" : " = 0");
  if (dc == nullptr || brush == nullptr || lprc == nullptr) return 0;
  uint32_t pixel = 0;
  if (BrushPixel(*dc, *brush, &pixel)) FrameLogical(*dc, *lprc, 1, pixel);
  return 1;
}

// FillRect: the rectangle without its right column and bottom row, in the
// brush (not the DC's). 0 for a bad DC or brush.
int WINAPI FillRect(HDC hdc, LPCRECT lprc, HBRUSH hbr) {
  DcRecord* dc = LookupDc(hdc);
  GdiObject* brush = Lookup(hbr, ObjectKind::Brush);
  W16_TRACE("gdi", "FillRect(%#x, %s, %#x)%s", NumberOf(hdc), Shown(lprc).c_str(), NumberOf(hbr),
            dc && brush && lprc ? "" : " = 0");
  if (dc == nullptr || brush == nullptr || lprc == nullptr) return 0;
  uint32_t pixel = 0;
  if (BrushPixel(*dc, *brush, &pixel)) FillLogical(*dc, *lprc, pixel);
  return 1;
}

// InvertRect: every bit of every pixel flipped (at depths 4 and 8 the
// index, which gives the complementary static colour).
void WINAPI InvertRect(HDC hdc, LPCRECT lprc) {
  DcRecord* dc = LookupDc(hdc);
  W16_TRACE("gdi", "InvertRect(%#x, %s)", NumberOf(hdc), Shown(lprc).c_str());
  if (dc == nullptr || lprc == nullptr) return;
  PatternAreas(ClipArea(*dc, *lprc), RopIndex(DSTINVERT), 0);
}

// PatBlt: the DC's brush combined with the screen by a raster operation
// that uses no source; FALSE for one that does, or a bad DC. A negative
// width or height extends left or up from the point. With a null brush an
// operation that reads the pattern does nothing.
BOOL WINAPI PatBlt(HDC hdc, int nLeftRect, int nTopRect, int nwidth, int nheight, DWORD fdwRop) {
  DcRecord* dc = LookupDc(hdc);
  uint8_t rop = RopIndex(fdwRop);
  W16_TRACE("gdi", "PatBlt(%#x, %d,%d %dx%d, rop %#lx)%s", NumberOf(hdc), nLeftRect, nTopRect,
            nwidth, nheight, static_cast<unsigned long>(fdwRop),
            dc && !RopUsesSource(rop) ? "" : " = 0");
  if (dc == nullptr || RopUsesSource(rop)) return FALSE;
  uint32_t pattern = 0;
  if (RopUsesPattern(rop)) {
    GdiObject* brush = LookupNumber(dc->state.brush);
    if (brush == nullptr || !BrushPixel(*dc, *brush, &pattern)) return TRUE;
  }
  RECT r = Normalized(nLeftRect, nTopRect, nLeftRect + nwidth, nTopRect + nheight);
  PatternAreas(ClipArea(*dc, r), rop, pattern);
  return TRUE;
}

// SetPixel: gives the colour really set (the nearest the screen shows);
// CLR_INVALID outside the clip or for a bad DC, and nothing is drawn.
COLORREF WINAPI SetPixel(HDC hdc, int nXPos, int nYPos, COLORREF clrref) {
  DcRecord* dc = LookupDc(hdc);
  W16_TRACE("gdi", "SetPixel(%#x, %d, %d, %#lx)", NumberOf(hdc), nXPos, nYPos,
            static_cast<unsigned long>(clrref));
  if (dc == nullptr) return kInvalidColor;
  int x = nXPos + dc->origin.x, y = nYPos + dc->origin.y;
  std::vector<RECT> clip = ClipRects(*dc);
  if (!InClip(clip, x, y)) return kInvalidColor;
  uint32_t pixel = ResolveColor(*dc, clrref);
  PlotPixel(clip, x, y, pixel);
  return PixelToRgb(pixel);
}

// GetPixel: the RGB colour shown at the point; CLR_INVALID outside the clip
// or for a bad DC.
COLORREF WINAPI GetPixel(HDC hdc, int nXPos, int nYPos) {
  DcRecord* dc = LookupDc(hdc);
  W16_TRACE("gdi", "GetPixel(%#x, %d, %d)", NumberOf(hdc), nXPos, nYPos);
  if (dc == nullptr) return kInvalidColor;
  int x = nXPos + dc->origin.x, y = nYPos + dc->origin.y;
  if (!InClip(ClipRects(*dc), x, y)) return kInvalidColor;
  const Screen& s = TheScreen();
  return PixelToRgb(s.pixels[static_cast<size_t>(y) * s.width + x]);
}
