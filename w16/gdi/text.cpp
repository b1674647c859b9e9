// text.cpp - TextOut, ExtTextOut, GetTextExtent, GetTextExtentPoint,
// GetTextMetrics, and the run drawing of text.h.
//
// Text is placed as with TA_TOP | TA_LEFT and never moves the current
// position (SetTextAlign is not supported). Glyphs are one bit a pixel, so
// text is exactly the text colour at every depth. Leaves out ETO_GRAYED
// (drawn as ordinary text) and character sets other than ANSI.
#include "gdi/text.h"

#include <algorithm>

#include "gdi/palette.h"
#include "gdi/raster.h"
#include "gdi/screen.h"
#include "gdi/windowdc.h"
#include "w16/layer.h"

namespace w16 {
namespace gdi {
namespace {

// The screen rectangles text may be drawn in: the DC's clip, cut to CLIP.
std::vector<RECT> TextClip(const DcRecord& dc, const RECT* clip) {
  return clip != nullptr ? ClipArea(dc, *clip) : ClipRects(dc);
}

// Sets the ink of G with its origin (baseline, left) at screen (ox, oy).
void InkGlyph(const std::vector<RECT>& areas, const Glyph& g, int ox, int oy, uint32_t pixel) {
  if (g.ink.empty()) return;
  Screen& s = TheScreen();
  RECT box{ox + g.left, oy - g.top, ox + g.left + g.width, oy - g.top + g.rows};
  for (const RECT& a : areas) {
    int x0 = std::max(box.left, a.left), x1 = std::min(box.right, a.right);
    int y0 = std::max(box.top, a.top), y1 = std::min(box.bottom, a.bottom);
    if (x0 >= x1 || y0 >= y1) continue;
    for (int y = y0; y < y1; ++y) {
      const uint8_t* ink = &g.ink[static_cast<size_t>(y - box.top) * g.width];
      uint32_t* row = &s.pixels[static_cast<size_t>(y) * s.width];
      for (int x = x0; x < x1; ++x)
        if (ink[x - box.left]) row[x] = pixel;
    }
    MarkChanged(RECT{x0, y0, x1, y1});
  }
}

// Fills the logical rectangle R, cut to AREAS (screen), with PIXEL.
void FillCut(const DcRecord& dc, const std::vector<RECT>& areas, const RECT& r, uint32_t pixel) {
  RECT box{r.left + dc.origin.x, r.top + dc.origin.y, r.right + dc.origin.x,
           r.bottom + dc.origin.y};
  std::vector<RECT> cut;
  for (const RECT& a : areas) {
    RECT c{std::max(box.left, a.left), std::max(box.top, a.top), std::min(box.right, a.right),
           std::min(box.bottom, a.bottom)};
    if (c.left < c.right && c.top < c.bottom) cut.push_back(c);
  }
  FillAreas(cut, pixel);
}

}  // namespace

int TextWidth(const FontInstance& font, const char* s, int n) {
  int width = 0;
  for (int i = 0; i < n; ++i) width += font.glyphs[static_cast<unsigned char>(s[i])].advance;
  return width + font.metrics.tmOverhang;
}

void DrawTextRun(const DcRecord& dc, int x, int y, const char* s, int n, const int* dx,
                 const RECT* clip) {
  const FontInstance& font = FontOf(dc);
  const TEXTMETRIC& tm = font.metrics;
  std::vector<RECT> areas = TextClip(dc, clip);
  if (areas.empty() || n <= 0) return;
  int width = 0;
  for (int i = 0; i < n; ++i)
    width += dx != nullptr ? dx[i] : font.glyphs[static_cast<unsigned char>(s[i])].advance;
  if (dc.state.bkMode == OPAQUE)
    FillCut(dc, areas, RECT{x, y, x + width + tm.tmOverhang, y + tm.tmHeight},
            ResolveColor(dc, dc.state.bkColor));
  uint32_t ink = ResolveColor(dc, dc.state.textColor);
  int penX = x + dc.origin.x;
  int baseline = y + dc.origin.y + tm.tmAscent;
  for (int i = 0; i < n; ++i) {
    const Glyph& g = font.glyphs[static_cast<unsigned char>(s[i])];
    InkGlyph(areas, g, penX, baseline, ink);
    penX += dx != nullptr ? dx[i] : g.advance;
  }
  if (font.underline) FillCut(dc, areas, RECT{x, y + tm.tmAscent + 1, x + width, y + tm.tmAscent + 2}, ink);
  if (font.strikeOut) {
    int strike = y + tm.tmAscent - (tm.tmAscent - tm.tmInternalLeading) / 3;
    FillCut(dc, areas, RECT{x, strike, x + width, strike + 1}, ink);
  }
}

void DrawUnderline(const DcRecord& dc, int x, int y, int width, const RECT* clip) {
  const TEXTMETRIC& tm = FontOf(dc).metrics;
  int line = y + tm.tmAscent + 1;
  FillCut(dc, TextClip(dc, clip), RECT{x, line, x + width, line + 1},
          ResolveColor(dc, dc.state.textColor));
}

}  // namespace gdi
}  // namespace w16

using namespace w16::gdi;

// ExtTextOut: ETO_OPAQUE fills the rectangle with the background colour
// whatever the background mode; ETO_CLIPPED keeps the text (and its opaque
// cells) inside it. Without a rectangle both options are ignored. A count
// of 0 only does the fill. FALSE for a bad DC or a null string with a count.
BOOL WINAPI ExtTextOut(HDC hdc, int nXStart, int nYStart, UINT fuOptions, LPCRECT lprc,
                       LPCSTR lpszString, UINT cbString, const int FAR* lpDx) {
  DcRecord* dc = LookupDc(hdc);
  if (dc == nullptr || (lpszString == nullptr && cbString > 0)) return FALSE;
  W16_TRACE("gdi", "ExtTextOut(%#x, %d, %d, %#x, \"%.*s\")", NumberOf(hdc), nXStart, nYStart,
            fuOptions, static_cast<int>(std::min<UINT>(cbString, 60)),
            lpszString != nullptr ? lpszString : "");
  if (lprc != nullptr && (fuOptions & ETO_OPAQUE))
    FillAreas(ClipArea(*dc, *lprc), ResolveColor(*dc, dc->state.bkColor));
  const RECT* clip = lprc != nullptr && (fuOptions & ETO_CLIPPED) ? lprc : nullptr;
  DrawTextRun(*dc, nXStart, nYStart, lpszString, static_cast<int>(cbString), lpDx, clip);
  w16::NoteDrawnText(hdc, lpszString, static_cast<int>(cbString));
  return TRUE;
}

// TextOut: a negative count gives FALSE and draws nothing.
BOOL WINAPI TextOut(HDC hdc, int nXStart, int nYStart, LPCSTR lpszString, int cbString) {
  if (cbString < 0) return FALSE;
  return ExtTextOut(hdc, nXStart, nYStart, 0, nullptr, lpszString, static_cast<UINT>(cbString),
                    nullptr);
}

// GetTextExtentPoint: width of the characters and the cell height; FALSE
// for a bad DC, a negative count or a null pointer.
BOOL WINAPI GetTextExtentPoint(HDC hdc, LPCSTR lpszString, int cbString, LPSIZE lpSize) {
  DcRecord* dc = LookupDc(hdc);
  if (dc == nullptr || lpSize == nullptr || cbString < 0 ||
      (lpszString == nullptr && cbString > 0))
    return FALSE;
  const FontInstance& font = FontOf(*dc);
  lpSize->cx = TextWidth(font, lpszString, cbString);
  lpSize->cy = font.metrics.tmHeight;
  return TRUE;
}

// GetTextExtent: width in the low word, height in the high word (each cut
// to 16 bits, as the platform's are); 0 for a bad DC.
DWORD WINAPI GetTextExtent(HDC hdc, LPCSTR lpszString, int cbString) {
  SIZE size{0, 0};
  if (!GetTextExtentPoint(hdc, lpszString, cbString, &size)) return 0;
  return static_cast<DWORD>(MAKELONG(std::min(size.cx, 0xFFFF), std::min(size.cy, 0xFFFF)));
}

BOOL WINAPI GetTextMetrics(HDC hdc, LPTEXTMETRIC lptm) {
  DcRecord* dc = LookupDc(hdc);
  if (dc == nullptr || lptm == nullptr) return FALSE;
  *lptm = FontOf(*dc).metrics;
  return TRUE;
}
