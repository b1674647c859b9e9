// dc.cpp - device contexts: the window system's OpenWindowDC and its
// companions (windowdc.h), SelectObject, the colour and mode setters,
// IntersectClipRect, SaveDC, RestoreDC, MoveTo, MoveToEx, GetDeviceCaps.
//
// A DC draws in logical coordinates whose (0, 0) is its origin on the
// screen (no mapping modes: MM_TEXT only), inside its visible region and
// its clip rectangle.
#include <algorithm>

#include "gdi/objects.h"
#include "gdi/raster.h"
#include "gdi/screen.h"
#include "gdi/windowdc.h"
#include "w16/layer.h"

namespace w16 {
namespace gdi {
namespace {

void HoldState(const DcState& s) {
  Hold(s.pen);
  Hold(s.brush);
  Hold(s.font);
  Hold(s.palette);
}

void ReleaseState(const DcState& s) {
  Release(s.pen);
  Release(s.brush);
  Release(s.font);
  Release(s.palette);
}

// The region kind IntersectClipRect reports for what DC may now draw in.
int RegionKind(const DcRecord& dc) {
  size_t n = ClipRects(dc).size();
  return n == 0 ? 1 /* NULLREGION */ : n == 1 ? 2 /* SIMPLEREGION */ : 3 /* COMPLEXREGION */;
}

}  // namespace
}  // namespace gdi
}  // namespace w16

using namespace w16::gdi;

HDC w16::OpenWindowDC(HWND hwnd, POINT origin, const RECT* visible, int count) {
  GdiObject o;
  o.kind = ObjectKind::Dc;
  o.dc = std::make_unique<DcRecord>();
  DcRecord& dc = *o.dc;
  dc.hwnd = hwnd;
  dc.origin = origin;
  dc.visible = DisjointRects(visible, visible == nullptr ? 0 : count);
  dc.state.pen = StockNumber(BLACK_PEN);
  dc.state.brush = StockNumber(WHITE_BRUSH);
  dc.state.font = StockNumber(SYSTEM_FONT);
  dc.state.palette = StockNumber(DEFAULT_PALETTE);
  DcState state = dc.state;
  uint32_t number = AddObject(std::move(o));
  if (number == 0) return nullptr;
  HoldState(state);
  W16_TRACE("gdi", "OpenWindowDC(hwnd %#lx, origin %d,%d, %d rects) = %#x",
            static_cast<unsigned long>(reinterpret_cast<uintptr_t>(hwnd)), origin.x, origin.y,
            count, number);
  return HandleOf<HDC>(number);
}

bool w16::SetWindowDCRegion(HDC hdc, POINT origin, const RECT* visible, int count) {
  DcRecord* dc = LookupDc(hdc);
  if (dc == nullptr) return false;
  dc->origin = origin;
  dc->visible = DisjointRects(visible, visible == nullptr ? 0 : count);
  return true;
}

bool w16::CloseWindowDC(HDC hdc) {
  DcRecord* dc = LookupDc(hdc);
  if (dc == nullptr) return false;
  ReleaseState(dc->state);
  for (const DcState& s : dc->saved) ReleaseState(s);
  RemoveDc(hdc);
  W16_TRACE("gdi", "CloseWindowDC(%#x)", NumberOf(hdc));
  return true;
}

HWND w16::WindowOfDC(HDC hdc) {
  DcRecord* dc = LookupDc(hdc);
  return dc == nullptr ? nullptr : dc->hwnd;
}

// SelectObject: pens, brushes and fonts; gives the object of the same kind
// that was selected. A palette must go through SelectPalette and gives NULL
// here, as do a bad DC, a bad or deleted object, and regions and bitmaps
// (not supported).
HGDIOBJ WINAPI SelectObject(HDC hdc, HGDIOBJ hgdiobj) {
  DcRecord* dc = LookupDc(hdc);
  uint32_t number = NumberOf(hgdiobj);
  GdiObject* o = LookupNumber(number);
  if (dc == nullptr || o == nullptr || o->deletePending) return nullptr;
  uint32_t* slot = nullptr;
  switch (o->kind) {
    case ObjectKind::Pen: slot = &dc->state.pen; break;
    case ObjectKind::Brush: slot = &dc->state.brush; break;
    case ObjectKind::Font: slot = &dc->state.font; break;
    default: return nullptr;
  }
  uint32_t previous = *slot;
  Hold(number);
  *slot = number;
  HGDIOBJ result = HandleOf<HGDIOBJ>(previous);
  Release(previous);
  return result;
}

// SetTextColor, SetBkColor: give the previous colour; CLR_INVALID
// (0xFFFFFFFF) for a bad DC.
COLORREF WINAPI SetTextColor(HDC hdc, COLORREF clrref) {
  DcRecord* dc = LookupDc(hdc);
  if (dc == nullptr) return 0xFFFFFFFF;
  COLORREF previous = dc->state.textColor;
  dc->state.textColor = clrref;
  return previous;
}

COLORREF WINAPI SetBkColor(HDC hdc, COLORREF clrref) {
  DcRecord* dc = LookupDc(hdc);
  if (dc == nullptr) return 0xFFFFFFFF;
  COLORREF previous = dc->state.bkColor;
  dc->state.bkColor = clrref;
  return previous;
}

// SetBkMode: gives the previous mode; 0 for a bad DC or a mode other than
// OPAQUE and TRANSPARENT (the mode stays).
int WINAPI SetBkMode(HDC hdc, int fnBkMode) {
  DcRecord* dc = LookupDc(hdc);
  if (dc == nullptr || (fnBkMode != OPAQUE && fnBkMode != TRANSPARENT)) return 0;
  int previous = dc->state.bkMode;
  dc->state.bkMode = fnBkMode;
  return previous;
}

// IntersectClipRect: the clip becomes its intersection with the rectangle
// (logical, right and bottom exclusive); gives NULLREGION, SIMPLEREGION or
// COMPLEXREGION for what the DC may now draw in, ERROR (0) for a bad DC.
int WINAPI IntersectClipRect(HDC hdc, int nLeftRect, int nTopRect, int nRightRect,
                             int nBottomRect) {
  DcRecord* dc = LookupDc(hdc);
  if (dc == nullptr) return 0;
  RECT r{nLeftRect, nTopRect, nRightRect, nBottomRect};
  if (dc->state.hasClip) {
    const RECT& c = dc->state.clip;
    r = RECT{std::max(r.left, c.left), std::max(r.top, c.top), std::min(r.right, c.right),
             std::min(r.bottom, c.bottom)};
  }
  if (r.left >= r.right || r.top >= r.bottom) r = RECT{0, 0, 0, 0};
  dc->state.hasClip = true;
  dc->state.clip = r;
  return RegionKind(*dc);
}

// SaveDC: gives the new save level (1 for the first), 0 for a bad DC.
int WINAPI SaveDC(HDC hdc) {
  DcRecord* dc = LookupDc(hdc);
  if (dc == nullptr) return 0;
  HoldState(dc->state);
  dc->saved.push_back(dc->state);
  return static_cast<int>(dc->saved.size());
}

// RestoreDC: a positive level restores the state saved at that level and
// drops the later ones; -1 is the latest, -2 the one before, and so on.
// FALSE for a bad DC or a level that was not saved (nothing changes).
BOOL WINAPI RestoreDC(HDC hdc, int nSavedDC) {
  DcRecord* dc = LookupDc(hdc);
  if (dc == nullptr) return FALSE;
  int levels = static_cast<int>(dc->saved.size());
  int level = nSavedDC < 0 ? levels + 1 + nSavedDC : nSavedDC;
  if (nSavedDC == 0 || level < 1 || level > levels) return FALSE;
  ReleaseState(dc->state);
  dc->state = dc->saved[level - 1];
  for (int i = level; i < levels; ++i) ReleaseState(dc->saved[i]);
  dc->saved.resize(level - 1);
  return TRUE;
}

// MoveTo: the previous position packed (x low word, y high word); 0 for a
// bad DC.
DWORD WINAPI MoveTo(HDC hdc, int nXPos, int nYPos) {
  DcRecord* dc = LookupDc(hdc);
  W16_TRACE("gdi", "MoveTo(%#x, %d, %d)%s", NumberOf(hdc), nXPos, nYPos, dc ? "" : " = 0");
  if (dc == nullptr) return 0;
  POINT previous = dc->state.position;
  dc->state.position = POINT{nXPos, nYPos};
  return static_cast<DWORD>(MAKELONG(previous.x, previous.y));
}

BOOL WINAPI MoveToEx(HDC hdc, int nXPos, int nYPos, LPPOINT lpPoint) {
  DcRecord* dc = LookupDc(hdc);
  W16_TRACE("gdi", "MoveToEx(%#x, %d, %d)%s", NumberOf(hdc), nXPos, nYPos, dc ? "" : " = 0");
  if (dc == nullptr) return FALSE;
  if (lpPoint != nullptr) *lpPoint = dc->state.position;
  dc->state.position = POINT{nXPos, nYPos};
  return TRUE;
}

// GetDeviceCaps: the figures a display driver of the time gave at the
// screen's depth; an index it does not know gives 0, as does a bad DC.
int WINAPI GetDeviceCaps(HDC hdc, int iCapability) {
  if (LookupDc(hdc) == nullptr) return 0;
  const Screen& s = TheScreen();
  const int depth = s.depth;
  // Capability bits not spelled out in windows.h.
  constexpr int kRcBitBlt = 0x0001, kRcBitmap64 = 0x0008, kRcGdi20Output = 0x0010,
                kRcDiBitmap = 0x0080, kRcDibToDev = 0x0200, kRcBigFont = 0x0400,
                kRcStretchBlt = 0x0800, kRcStretchDib = 0x2000;
  switch (iCapability) {
    case DRIVERVERSION: return 0x030A;
    case TECHNOLOGY: return DT_RASDISPLAY;
    case HORZSIZE: return (s.width * 254 + 480) / 960;   // millimetres at 96 dpi
    case VERTSIZE: return (s.height * 254 + 480) / 960;
    case HORZRES: return s.width;
    case VERTRES: return s.height;
    case BITSPIXEL: return depth == 4 ? 1 : depth;
    case PLANES: return depth == 4 ? 4 : 1;
    case NUMBRUSHES: return -1;
    case NUMPENS: return depth == 4 ? 16 : depth == 8 ? 20 : -1;
    case NUMFONTS: return 0;
    case NUMCOLORS: return depth == 4 ? 16 : depth == 8 ? 20 : -1;
    case RASTERCAPS: {
      int caps = kRcBitBlt | kRcBitmap64 | kRcGdi20Output | kRcDiBitmap | kRcDibToDev |
                 kRcBigFont | kRcStretchBlt | kRcStretchDib;
      return depth == 8 ? caps | RC_PALETTE : caps;
    }
    case ASPECTX: return 36;
    case ASPECTY: return 36;
    case ASPECTXY: return 51;
    case LOGPIXELSX: return 96;
    case LOGPIXELSY: return 96;
    case SIZEPALETTE: return depth == 8 ? 256 : 0;
    case NUMRESERVED: return depth == 8 ? 20 : 0;
    case COLORRES: return depth == 8 ? 18 : depth == 24 ? 24 : 0;
    default: return 0;
  }
}
