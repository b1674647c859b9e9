// paint.cpp - painting: InvalidateRect, ValidateRect, UpdateWindow,
// BeginPaint, EndPaint, GetDC, GetWindowDC, ReleaseDC; the visible region of
// a window, and what a window that goes away exposes.
//
// Each window keeps one update rectangle (the union of what was invalidated:
// rectangles are enough for the program's screens). A window's DC draws only
// where the window shows: inside its ancestors' client areas and outside
// every window above it, so a window below never draws over one above. The
// device contexts themselves are GDI's (gdi/windowdc.h: OpenWindowDC).
#include <cstring>
#include <map>

#include "gdi/windowdc.h"
#include "user/wnd.h"
#include "w16/layer.h"

namespace w16 {
namespace user {
namespace {

struct PaintState {
  std::map<COLORREF, HBRUSH> brushes;  // SolidBrush's cache; GDI's reset deletes them
};

PaintState& State() {
  static PaintState state;
  return state;
}

// Cuts CUT out of every rectangle of RS; the pieces stay disjoint from CUT.
void Subtract(std::vector<RECT>* rs, const RECT& cut) {
  std::vector<RECT> out;
  for (const RECT& r : *rs) {
    RECT i;
    if (!IntersectRect(&i, &r, &cut)) {
      out.push_back(r);
      continue;
    }
    if (r.top < i.top) out.push_back({r.left, r.top, r.right, i.top});
    if (i.bottom < r.bottom) out.push_back({r.left, i.bottom, r.right, r.bottom});
    if (r.left < i.left) out.push_back({r.left, i.top, i.left, i.bottom});
    if (i.right < r.right) out.push_back({i.right, i.top, r.right, i.bottom});
  }
  rs->swap(out);
}

void Intersect(std::vector<RECT>* rs, const RECT& with) {
  std::vector<RECT> out;
  for (const RECT& r : *rs) {
    RECT i;
    if (IntersectRect(&i, &r, &with)) out.push_back(i);
  }
  rs->swap(out);
}

// The siblings in front of W (the same list, earlier in it).
std::vector<HWND> InFront(const Window* w) {
  const std::vector<HWND>& list = w->parent ? Find(w->parent)->children : TopLevels();
  std::vector<HWND> out;
  for (HWND h : list) {
    if (h == w->handle) break;
    out.push_back(h);
  }
  return out;
}

HBRUSH ClassBrush(const Window* w) {
  HBRUSH brush = w->cls->info.hbrBackground;
  uintptr_t value = reinterpret_cast<uintptr_t>(brush);
  if (brush != nullptr && value <= 0x20) return SolidBrush(GetSysColor(static_cast<int>(value - 1)));
  return brush;
}

HDC OpenDC(Window* w, bool whole, const RECT* limit) {
  std::vector<RECT> rects = VisibleRects(w, whole);
  if (limit != nullptr) Intersect(&rects, *limit);
  RECT origin = whole ? ScreenRect(w) : ScreenClient(w);
  POINT at = {origin.left, origin.top};
  return OpenWindowDC(w->handle, at, rects.empty() ? nullptr : rects.data(),
                      static_cast<int>(rects.size()));
}

}  // namespace

void ResetPainting() { State() = PaintState(); }

HBRUSH SolidBrush(COLORREF color) {
  auto& brushes = State().brushes;
  auto it = brushes.find(color);
  if (it != brushes.end()) return it->second;
  HBRUSH brush = CreateSolidBrush(color);
  brushes[color] = brush;
  return brush;
}

std::vector<RECT> VisibleRects(const Window* w, bool wholeWindow) {
  std::vector<RECT> rects;
  if (!ReallyVisible(w)) return rects;
  rects.push_back(wholeWindow ? ScreenRect(w) : ScreenClient(w));
  if (!wholeWindow && (w->style & WS_CLIPCHILDREN))
    for (HWND h : w->children) {
      Window* c = Find(h);
      if (c->style & WS_VISIBLE) Subtract(&rects, ScreenRect(c));
    }
  for (const Window* at = w; at != nullptr; at = at->parent ? Find(at->parent) : nullptr) {
    for (HWND h : InFront(at)) {
      Window* s = Find(h);
      if (s->style & WS_VISIBLE) Subtract(&rects, ScreenRect(s));
    }
    if (at->parent != nullptr) Intersect(&rects, ScreenClient(Find(at->parent)));
  }
  RECT screen = {0, 0, ScreenWidth(), ScreenHeight()};
  Intersect(&rects, screen);
  return rects;
}

void Invalidate(Window* w, const RECT* rc, bool erase) {
  if (!ReallyVisible(w)) return;
  RECT all = {0, 0, w->client.right - w->client.left, w->client.bottom - w->client.top};
  RECT area = all;
  if (rc != nullptr && !IntersectRect(&area, rc, &all)) return;
  if (IsRectEmpty(&area)) return;
  if (w->hasUpdate)
    UnionRect(&w->update, &w->update, &area);
  else
    w->update = area;
  w->hasUpdate = true;
  if (erase) w->erase = true;
  if (w->style & WS_CLIPCHILDREN) return;
  for (HWND h : w->children) {
    Window* c = Find(h);
    RECT inChild = area;
    OffsetRect(&inChild, -c->rect.left, -c->rect.top);
    RECT childAll = {0, 0, c->rect.right - c->rect.left, c->rect.bottom - c->rect.top};
    RECT hit;
    if (!IntersectRect(&hit, &inChild, &childAll)) continue;
    c->frameDirty = true;
    OffsetRect(&inChild, c->rect.left - c->client.left, c->rect.top - c->client.top);
    Invalidate(c, &inChild, true);
  }
}

void Expose(const RECT& area) {
  std::vector<RECT> bare = {area};
  for (HWND h : TopLevels()) {
    Window* t = Find(h);
    if (!(t->style & WS_VISIBLE)) continue;
    RECT whole = ScreenRect(t), hit;
    if (!IntersectRect(&hit, &whole, &area)) continue;
    t->frameDirty = true;
    RECT inClient = hit;
    OffsetRect(&inClient, -t->client.left, -t->client.top);
    Invalidate(t, &inClient, true);
    Subtract(&bare, whole);
  }
  for (const RECT& r : bare) PaintDesktop(r);
}

void PaintDesktop(const RECT& area) {
  RECT screen = {0, 0, ScreenWidth(), ScreenHeight()};
  RECT part;
  if (!IntersectRect(&part, &area, &screen)) return;
  POINT origin = {0, 0};
  HDC dc = OpenWindowDC(nullptr, origin, &part, 1);
  if (dc == nullptr) return;
  FillRect(dc, &part, SolidBrush(GetSysColor(1 /* COLOR_BACKGROUND */)));
  CloseWindowDC(dc);
}

Window* NextWindowToPaint() {
  for (HWND h : AllWindowsBackToFront()) {
    Window* w = Find(h);
    if (w != nullptr && !w->painting && (w->hasUpdate || w->frameDirty) && ReallyVisible(w))
      return w;
  }
  return nullptr;
}

// Erases with the class brush, as DefWindowProc does for WM_ERASEBKGND:
// 1 when erased, 0 when the class has no brush.
LRESULT EraseWithClassBrush(Window* w, HDC hdc) {
  HBRUSH brush = ClassBrush(w);
  if (brush == nullptr) return 0;
  RECT rc = {0, 0, w->client.right - w->client.left, w->client.bottom - w->client.top};
  FillRect(hdc, &rc, brush);
  return 1;
}

}  // namespace user
}  // namespace w16

using namespace w16;
using namespace w16::user;

// InvalidateRect: a null rectangle means the whole client area; a null
// window means every window (the platform repaints the whole desktop). The
// rectangle joins the update region; fErase asks the next BeginPaint to
// erase first. Nothing paints until the queue is read or UpdateWindow.
void WINAPI InvalidateRect(HWND hwnd, LPCRECT lprc, BOOL fErase) {
  if (hwnd == nullptr) {
    for (HWND h : AllWindowsBackToFront())
      if (Window* w = Find(h)) {
        w->frameDirty = true;
        Invalidate(w, nullptr, true);
      }
    return;
  }
  if (Window* w = Find(hwnd)) Invalidate(w, lprc, fErase != FALSE);
}

// ValidateRect: a null rectangle validates everything; otherwise the update
// rectangle is kept unless it lies wholly inside (rectangles are enough for
// the program's screens).
void WINAPI ValidateRect(HWND hwnd, LPCRECT lprc) {
  Window* w = Find(hwnd);
  if (w == nullptr || !w->hasUpdate) return;
  RECT joined;
  if (lprc == nullptr || (UnionRect(&joined, lprc, &w->update) && EqualRect(&joined, lprc))) {
    w->hasUpdate = false;
    w->erase = false;
  }
}

// UpdateWindow: paints the window at once when it has something to paint,
// then its children, without going through the queue.
void WINAPI UpdateWindow(HWND hwnd) {
  Window* w = Find(hwnd);
  if (w == nullptr || !ReallyVisible(w)) return;
  if (w->frameDirty) SendMessage(hwnd, WM_NCPAINT, 0, 0);
  w = Find(hwnd);
  if (w != nullptr && w->hasUpdate && !w->painting) SendMessage(hwnd, WM_PAINT, 0, 0);
  w = Find(hwnd);
  if (w == nullptr) return;
  std::vector<HWND> children = w->children;
  for (auto it = children.rbegin(); it != children.rend(); ++it) UpdateWindow(*it);
}

// BeginPaint: draws the frame when it is due, takes the update region (the
// window is valid afterwards), erases through WM_ERASEBKGND when asked
// (fErase tells the window when nobody erased), and gives a DC that draws
// only inside the update rectangle. NULL for a bad window or record.
HDC WINAPI BeginPaint(HWND hwnd, LPPAINTSTRUCT lpps) {
  Window* w = Find(hwnd);
  if (w == nullptr || lpps == nullptr) return nullptr;
  if (w->frameDirty) SendMessage(hwnd, WM_NCPAINT, 0, 0);
  w = Find(hwnd);
  if (w == nullptr) return nullptr;
  memset(lpps, 0, sizeof *lpps);
  RECT update = w->hasUpdate ? w->update : RECT{0, 0, 0, 0};
  bool erase = w->erase;
  w->hasUpdate = false;
  w->erase = false;
  w->painting = true;
  w->paintCount++;
  ForgetDrawnText(hwnd);  // what the window shows is drawn again now
  RECT screenUpdate = update;
  RECT client = ScreenClient(w);
  OffsetRect(&screenUpdate, client.left, client.top);
  HDC hdc = OpenDC(w, false, &screenUpdate);
  lpps->hdc = hdc;
  lpps->rcPaint = update;
  lpps->fErase = FALSE;
  if (erase && hdc != nullptr) lpps->fErase = SendMessage(hwnd, WM_ERASEBKGND, static_cast<WPARAM>(reinterpret_cast<uintptr_t>(hdc)), 0) ? FALSE : TRUE;
  W16_TRACE("user", "BeginPaint(%p) %d,%d-%d,%d erase %d", static_cast<void*>(hwnd), update.left,
            update.top, update.right, update.bottom, erase);
  return hdc;
}

void WINAPI EndPaint(HWND hwnd, const PAINTSTRUCT FAR* lpps) {
  if (lpps != nullptr && lpps->hdc != nullptr) CloseWindowDC(lpps->hdc);
  if (Window* w = Find(hwnd)) w->painting = false;
}

// GetDC: a DC for the client area that draws where the window shows; NULL
// gives the whole screen. GetWindowDC: the same for the whole window.
HDC WINAPI GetDC(HWND hwnd) {
  if (hwnd == nullptr || hwnd == GetDesktopWindow()) {
    RECT screen = {0, 0, ScreenWidth(), ScreenHeight()};
    POINT origin = {0, 0};
    return OpenWindowDC(nullptr, origin, &screen, 1);
  }
  Window* w = Find(hwnd);
  if (w == nullptr) return nullptr;
  return OpenDC(w, false, nullptr);
}

HDC WINAPI GetWindowDC(HWND hwnd) {
  Window* w = Find(hwnd);
  if (w == nullptr) return GetDC(nullptr);
  return OpenDC(w, true, nullptr);
}

// ReleaseDC: 1 when the DC was open and is now closed, else 0.
int WINAPI ReleaseDC(HWND hwnd, HDC hdc) { return CloseWindowDC(hdc) ? 1 : 0; }
