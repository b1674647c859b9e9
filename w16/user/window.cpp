// window.cpp - windows: CreateWindowEx, DestroyWindow, ShowWindow,
// MoveWindow, SetWindowPos, the window words and longs, window text, the
// enabled and visible states, parents, owners, rectangles and coordinates.
//
// Rests on the class table (class.cpp), painting (paint.cpp) for what a
// change exposes, and focus.cpp for activation. Handles are small even
// numbers from 0x1000, never reused within a run, so a stale handle stays
// invalid. What is left out: menus, minimizing, scroll bars, WM_GETMINMAXINFO.
#include <cstring>
#include <unordered_map>

#include "gdi/windowdc.h"
#include "user/wnd.h"
#include "w16/layer.h"

namespace w16 {
namespace user {
namespace {

// The handle GetDesktopWindow gives; no record stands behind it.
HWND const kDesktop = reinterpret_cast<HWND>(static_cast<uintptr_t>(0x0FFE));

struct WindowState {
  // Every live window by handle: looked up many times for each paint.
  std::unordered_map<uintptr_t, std::unique_ptr<Window>> windows;
  std::vector<HWND> topLevels;     // front of the z-order first
  uintptr_t nextHandle = 0x1000;   // the next handle to give; even, rises
  int defaultSlot = 0;             // CW_USEDEFAULT positions given so far (cascade)
  // Window procedures handed out as 32-bit values by GetWindowLong(GWL_WNDPROC).
  std::vector<WNDPROC> procCookies;
};

WindowState& State() {
  static WindowState state;
  return state;
}

// Destroys every window without sending messages (a reset must not run code
// of a test that has ended), then resets the other parts of the window
// system in the order they rest on each other.
void ResetWindowSystem() {
  ResetQueue();
  ResetFocus();
  WindowState& state = State();
  state.windows.clear();
  state.topLevels.clear();
  state.nextHandle = 0x1000;
  state.defaultSlot = 0;
  state.procCookies.clear();
  ResetClassTable();
  ResetPainting();
}

ResetHook resetWindowSystem(ResetWindowSystem);

std::vector<HWND>& SiblingsOf(Window* w) {
  if (w->parent != nullptr) return Find(w->parent)->children;
  return State().topLevels;
}

void RemoveFrom(std::vector<HWND>& list, HWND hwnd) {
  for (auto it = list.begin(); it != list.end(); ++it) {
    if (*it == hwnd) {
      list.erase(it);
      return;
    }
  }
}

LONG ProcCookie(WNDPROC proc) {
  auto& cookies = State().procCookies;
  for (size_t i = 0; i < cookies.size(); ++i)
    if (cookies[i] == proc) return static_cast<LONG>(0x7F000000 + i);
  cookies.push_back(proc);
  return static_cast<LONG>(0x7F000000 + cookies.size() - 1);
}

WNDPROC ProcOfCookie(LONG cookie) {
  auto& cookies = State().procCookies;
  size_t i = static_cast<size_t>(cookie - 0x7F000000);
  if (cookie < 0x7F000000 || i >= cookies.size()) return nullptr;
  return cookies[i];
}

// The rectangle a maximized window takes: the screen, with its sizing frame
// just outside it, as the platform places it.
RECT MaximizedRect(const Window* w) {
  int frame = FrameThickness(w->style, w->exStyle);
  RECT rc = {-frame, -frame, ScreenWidth() + frame, ScreenHeight() + frame};
  return rc;
}

void SendSize(Window* w) {
  RECT& c = w->client;
  WPARAM kind = w->maximized ? 2 /* SIZE_MAXIMIZED */ : 0 /* SIZE_RESTORED */;
  SendMessage(w->handle, WM_SIZE, kind, MAKELPARAM(c.right - c.left, c.bottom - c.top));
}

void SendMove(Window* w) {
  SendMessage(w->handle, WM_MOVE, 0, MAKELPARAM(w->client.left, w->client.top));
}

// Moves and sizes a window; the old area shows what was under it, the new one
// paints (the whole window when the class redraws on size, or when asked).
void PlaceWindow(Window* w, RECT rc, bool repaint) {
  RECT old = ScreenRect(w);
  bool sized = (rc.right - rc.left) != (w->rect.right - w->rect.left) ||
               (rc.bottom - rc.top) != (w->rect.bottom - w->rect.top);
  bool moved = rc.left != w->rect.left || rc.top != w->rect.top;
  w->rect = rc;
  ComputeClient(w);
  if (ReallyVisible(w)) {
    Expose(old);
    w->frameDirty = true;
    if (repaint || sized) Invalidate(w, nullptr, true);
  }
  if (moved) SendMove(w);
  if (sized) SendSize(w);
}

void DestroyTree(Window* w);

}  // namespace

Window* Find(HWND hwnd) {
  auto& windows = State().windows;
  auto it = windows.find(reinterpret_cast<uintptr_t>(hwnd));
  return it == windows.end() ? nullptr : it->second.get();
}

std::vector<HWND>& TopLevels() { return State().topLevels; }

bool ReallyVisible(const Window* w) {
  while (w != nullptr) {
    if (!(w->style & WS_VISIBLE)) return false;
    if (w->parent == nullptr) return true;
    w = Find(w->parent);
  }
  return false;
}

Window* TopOf(Window* w) {
  while (w != nullptr && w->parent != nullptr) w = Find(w->parent);
  return w;
}

// RC, given in the coordinates of W's parent's client area, on the screen.
static RECT OffsetToScreen(const Window* w, RECT rc) {
  for (const Window* p = w->parent ? Find(w->parent) : nullptr; p != nullptr;
       p = p->parent ? Find(p->parent) : nullptr)
    OffsetRect(&rc, p->client.left, p->client.top);
  return rc;
}

RECT ScreenRect(const Window* w) { return OffsetToScreen(w, w->rect); }

RECT ScreenClient(const Window* w) { return OffsetToScreen(w, w->client); }

int FrameThickness(DWORD style, DWORD exStyle) {
  if (style & WS_THICKFRAME) return GetSystemMetrics(SM_CXFRAME);
  if ((exStyle & WS_EX_DLGMODALFRAME) || ((style & WS_CAPTION) == WS_DLGFRAME))
    return GetSystemMetrics(SM_CXDLGFRAME);
  if (style & WS_BORDER) return GetSystemMetrics(SM_CXBORDER);
  return 0;
}

bool HasCaption(DWORD style) { return (style & WS_CAPTION) == WS_CAPTION; }

void ComputeClient(Window* w) {
  int frame = FrameThickness(w->style, w->exStyle);
  RECT c = w->rect;
  InflateRect(&c, -frame, -frame);
  if (HasCaption(w->style)) c.top += GetSystemMetrics(SM_CYCAPTION) - GetSystemMetrics(SM_CYBORDER);
  if (c.right < c.left) c.right = c.left;
  if (c.bottom < c.top) c.bottom = c.top;
  w->client = c;
}

void BringToFront(Window* w) {
  w = TopOf(w);
  if (w == nullptr) return;
  auto& tops = State().topLevels;
  RemoveFrom(tops, w->handle);
  tops.insert(tops.begin(), w->handle);
  // Owned windows stay above their owner: bring them up behind it in order.
  std::vector<HWND> owned;
  for (HWND h : tops)
    if (h != w->handle && Find(h)->owner == w->handle) owned.push_back(h);
  for (auto it = owned.rbegin(); it != owned.rend(); ++it) {
    RemoveFrom(tops, *it);
    tops.insert(tops.begin(), *it);
  }
}

namespace {

Window* ChildFromPoint(Window* w, POINT pt) {
  for (HWND h : w->children) {
    Window* c = Find(h);
    if (c == nullptr || !(c->style & WS_VISIBLE)) continue;
    if (PtInRect(&c->rect, pt)) {
      POINT inner = {pt.x - c->client.left, pt.y - c->client.top};
      Window* deeper = ChildFromPoint(c, inner);
      return deeper != nullptr ? deeper : c;
    }
  }
  return nullptr;
}

void CollectBackToFront(const std::vector<HWND>& list, std::vector<HWND>* out) {
  for (auto it = list.rbegin(); it != list.rend(); ++it) {
    out->push_back(*it);
    CollectBackToFront(Find(*it)->children, out);
  }
}

}  // namespace

Window* WindowFromScreenPoint(POINT pt) {
  for (HWND h : State().topLevels) {
    Window* w = Find(h);
    if (!(w->style & WS_VISIBLE)) continue;
    if (!PtInRect(&w->rect, pt)) continue;
    POINT inner = {pt.x - w->client.left, pt.y - w->client.top};
    Window* child = PtInRect(&w->client, pt) ? ChildFromPoint(w, inner) : nullptr;
    return child != nullptr ? child : w;
  }
  return nullptr;
}

std::vector<HWND> AllWindowsBackToFront() {
  std::vector<HWND> out;
  CollectBackToFront(State().topLevels, &out);
  return out;
}

namespace {

// Sends WM_DESTROY to a window and then its children, as the platform does.
void SendDestroy(Window* w) {
  HWND hwnd = w->handle;
  SendMessage(hwnd, WM_DESTROY, 0, 0);
  w = Find(hwnd);
  if (w == nullptr) return;
  std::vector<HWND> children = w->children;
  for (HWND c : children)
    if (Window* cw = Find(c)) SendDestroy(cw);
}

// Sends WM_NCDESTROY children first and frees the records.
void DestroyTree(Window* w) {
  HWND hwnd = w->handle;
  std::vector<HWND> children = w->children;
  for (HWND c : children)
    if (Window* cw = Find(c)) DestroyTree(cw);
  SendMessage(hwnd, WM_NCDESTROY, 0, 0);
  w = Find(hwnd);
  if (w == nullptr) return;
  ForgetWindow(hwnd);
  ForgetDrawnText(hwnd);
  DropMessagesFor(hwnd);
  RemoveFrom(SiblingsOf(w), hwnd);
  w->cls->windows--;
  State().windows.erase(reinterpret_cast<uintptr_t>(hwnd));
}

}  // namespace

}  // namespace user
}  // namespace w16

using namespace w16;
using namespace w16::user;

// CreateWindowEx: 0 for an unknown class, a WS_CHILD window without a valid
// parent, no room for the window (a Fault::Window hit: the platform fails so
// when USER's heap is full, before any message), WM_NCCREATE answering 0 or
// WM_CREATE answering -1 (the window is destroyed again). CW_USEDEFAULT in x places an overlapped window in the
// next cascade slot (y is then ignored), in nWidth gives it a default size
// (nHeight ignored); in a popup or child window it counts as 0, as on the
// platform. A non-child window's hwndParent is its owner, taken up to the
// top-level window that holds it.
HWND WINAPI CreateWindowEx(DWORD dwExStyle, LPCSTR lpszClassName, LPCSTR lpszWindowName,
                           DWORD dwStyle, int x, int y, int nWidth, int nHeight, HWND hwndParent,
                           HMENU hmenu, HINSTANCE hinst, void FAR* lpvCreateParams) {
  WindowClass* cls = FindClass(lpszClassName);
  const char* className = IS_INTRESOURCE(lpszClassName) ? "#" : lpszClassName;
  if (cls == nullptr) {
    W16_TRACE("user", "CreateWindowEx(\"%s\") = 0 (no class)", className ? className : "");
    return nullptr;
  }
  Window* parent = nullptr;
  Window* owner = nullptr;
  if (dwStyle & WS_CHILD) {
    parent = Find(hwndParent);
    if (parent == nullptr) {
      W16_TRACE("user", "CreateWindowEx(\"%s\") = 0 (no parent)", className);
      return nullptr;
    }
  } else if (hwndParent != nullptr) {
    owner = TopOf(Find(hwndParent));
  }
  if (FaultHits(Fault::Window)) {
    W16_TRACE("user", "CreateWindowEx(\"%s\") = 0 (no room)", className);
    return nullptr;
  }
  WindowState& state = State();
  bool overlapped = !(dwStyle & (WS_CHILD | WS_POPUP));
  if (x == CW_USEDEFAULT) {
    if (overlapped) {
      int slot = state.defaultSlot++ % 8;
      x = y = slot * (GetSystemMetrics(SM_CYCAPTION) + GetSystemMetrics(SM_CYFRAME));
    } else {
      x = y = 0;
    }
  }
  if (nWidth == CW_USEDEFAULT) {
    if (overlapped) {
      nWidth = ScreenWidth() * 3 / 4;
      nHeight = ScreenHeight() * 3 / 4;
    } else {
      nWidth = nHeight = 0;
    }
  }

  auto record = std::make_unique<Window>();
  Window* w = record.get();
  w->handle = reinterpret_cast<HWND>(state.nextHandle);
  state.nextHandle += 2;
  w->cls = cls;
  w->proc = cls->info.lpfnWndProc;
  w->instance = hinst;
  w->style = (dwStyle & ~WS_VISIBLE) | (overlapped ? WS_CLIPSIBLINGS : 0);
  if (overlapped) w->style |= WS_CAPTION;  // an overlapped window always has a caption
  w->exStyle = dwExStyle;
  w->parent = parent ? parent->handle : nullptr;
  w->owner = owner ? owner->handle : nullptr;
  w->id = parent ? static_cast<WORD>(reinterpret_cast<uintptr_t>(hmenu)) : 0;
  w->rect = {x, y, x + (nWidth > 0 ? nWidth : 0), y + (nHeight > 0 ? nHeight : 0)};
  w->extra.assign(cls->info.cbWndExtra, 0);
  ComputeClient(w);
  HWND hwnd = w->handle;
  state.windows.emplace(reinterpret_cast<uintptr_t>(hwnd), std::move(record));
  cls->windows++;
  if (parent != nullptr)
    parent->children.push_back(hwnd);  // new children go to the bottom: template order is tab order
  else
    state.topLevels.insert(state.topLevels.begin(), hwnd);

  CREATESTRUCT cs = {};
  cs.lpCreateParams = lpvCreateParams;
  cs.hInstance = hinst;
  cs.hMenu = hmenu;
  cs.hwndParent = hwndParent;
  cs.cy = nHeight;
  cs.cx = nWidth;
  cs.y = y;
  cs.x = x;
  cs.style = static_cast<LONG>(dwStyle);
  cs.lpszName = lpszWindowName;
  cs.lpszClass = lpszClassName;
  cs.dwExStyle = dwExStyle;
  if (!SendMessage(hwnd, WM_NCCREATE, 0, reinterpret_cast<LPARAM>(&cs)) ||
      SendMessage(hwnd, WM_CREATE, 0, reinterpret_cast<LPARAM>(&cs)) == -1) {
    W16_TRACE("user", "CreateWindowEx(\"%s\") = 0 (refused)", className);
    if (Window* again = Find(hwnd)) DestroyTree(again);
    return nullptr;
  }
  w = Find(hwnd);
  if (w == nullptr) return nullptr;
  w->created = true;
  SendSize(w);
  SendMove(w);
  W16_TRACE("user", "CreateWindowEx(\"%s\", \"%s\", 0x%08X, %d,%d %dx%d) = %p", className,
            lpszWindowName ? lpszWindowName : "", static_cast<unsigned>(dwStyle), x, y, nWidth,
            nHeight, static_cast<void*>(hwnd));
  if (dwStyle & WS_VISIBLE) {
    if (dwStyle & WS_MAXIMIZE)
      ShowWindow(hwnd, SW_SHOWMAXIMIZED);
    else
      ShowWindow(hwnd, SW_SHOW);
  }
  return Find(hwnd) ? hwnd : nullptr;
}

// DestroyWindow: FALSE for a window that does not exist. Owned windows go
// first; then the window is hidden, gets WM_DESTROY (then its children) and
// WM_NCDESTROY (children first). Destroying the active window activates
// its owner or the next window.
BOOL WINAPI DestroyWindow(HWND hwnd) {
  Window* w = Find(hwnd);
  if (w == nullptr || w->destroying) return FALSE;
  W16_TRACE("user", "DestroyWindow(%p)", static_cast<void*>(hwnd));
  w->destroying = true;
  if (w->parent == nullptr) {
    std::vector<HWND> owned;
    for (HWND h : State().topLevels)
      if (Find(h)->owner == hwnd) owned.push_back(h);
    for (HWND h : owned) DestroyWindow(h);
  }
  w = Find(hwnd);
  if (w == nullptr) return TRUE;
  bool wasActive = Active() == hwnd;
  if (w->style & WS_VISIBLE) {
    bool shown = ReallyVisible(w);
    RECT area = ScreenRect(w);
    w->style &= ~WS_VISIBLE;
    if (shown) Expose(area);
  }
  SendDestroy(w);
  w = Find(hwnd);
  if (w == nullptr) return TRUE;
  Window keepOwner;
  keepOwner.owner = w->owner;
  keepOwner.parent = w->parent;
  DestroyTree(w);
  if (wasActive) ActivateNextAfter(&keepOwner);
  return TRUE;
}

// ShowWindow: gives whether the window was visible before. SW_HIDE hides it
// (and activates another when it was active); every other command shows it,
// SW_SHOWMAXIMIZED filling the screen, SW_SHOWNA/SW_SHOWNOACTIVATE without
// activating. Minimizing shows the window as it is (nothing here minimizes).
BOOL WINAPI ShowWindow(HWND hwnd, int nCmdShow) {
  Window* w = Find(hwnd);
  if (w == nullptr) return FALSE;
  BOOL wasVisible = (w->style & WS_VISIBLE) != 0;
  W16_TRACE("user", "ShowWindow(%p, %d) was %d", static_cast<void*>(hwnd), nCmdShow, wasVisible);
  if (nCmdShow == SW_HIDE) {
    if (!wasVisible) return FALSE;
    SendMessage(hwnd, WM_SHOWWINDOW, FALSE, 0);
    w = Find(hwnd);
    if (w == nullptr) return wasVisible;
    bool shown = ReallyVisible(w);
    RECT area = ScreenRect(w);
    w->style &= ~WS_VISIBLE;
    if (shown) Expose(area);
    HWND focus = Focus();
    Window* f = Find(focus);
    bool focusInside = false;
    for (Window* p = f; p != nullptr; p = p->parent ? Find(p->parent) : nullptr)
      if (p == w) focusInside = true;
    if (w->parent == nullptr && Active() == hwnd)
      ActivateNextAfter(w);
    else if (focusInside && w->parent != nullptr)
      SetFocus(w->parent);
    return wasVisible;
  }
  if (!wasVisible) {
    SendMessage(hwnd, WM_SHOWWINDOW, TRUE, 0);
    w = Find(hwnd);
    if (w == nullptr) return FALSE;
  }
  if (nCmdShow == SW_SHOWMAXIMIZED && w->parent == nullptr) {
    w->maximized = true;
    w->style |= WS_MAXIMIZE;
    PlaceWindow(w, MaximizedRect(w), true);
  } else if ((nCmdShow == SW_RESTORE || nCmdShow == SW_SHOWNORMAL) && w->maximized) {
    w->maximized = false;
    w->style &= ~WS_MAXIMIZE;
  }
  w = Find(hwnd);
  if (w == nullptr) return wasVisible;
  w->style |= WS_VISIBLE;
  if (ReallyVisible(w)) {
    w->frameDirty = true;
    Invalidate(w, nullptr, true);
  }
  bool activate = w->parent == nullptr && nCmdShow != SW_SHOWNA && nCmdShow != SW_SHOWNOACTIVATE &&
                  nCmdShow != SW_SHOWMINNOACTIVE && !(w->style & WS_DISABLED);
  if (activate)
    Activate(w, WA_ACTIVE);
  else if (w->parent == nullptr && !wasVisible && Active() == nullptr && !(w->style & WS_DISABLED))
    Activate(w, WA_ACTIVE);
  return wasVisible;
}

// MoveWindow: FALSE for a window that does not exist. The area left shows
// what is under it; the window repaints when fRepaint or its size changed.
BOOL WINAPI MoveWindow(HWND hwnd, int nLeft, int nTop, int nWidth, int nHeight, BOOL fRepaint) {
  Window* w = Find(hwnd);
  if (w == nullptr) return FALSE;
  RECT rc = {nLeft, nTop, nLeft + (nWidth > 0 ? nWidth : 0), nTop + (nHeight > 0 ? nHeight : 0)};
  PlaceWindow(w, rc, fRepaint != FALSE);
  return TRUE;
}

// SetWindowPos: the move, size, z-order (HWND_TOP, HWND_BOTTOM = 1, or after
// a given sibling) and show/hide parts that the flags ask for.
BOOL WINAPI SetWindowPos(HWND hwnd, HWND hwndInsertAfter, int x, int y, int cx, int cy,
                         UINT fuFlags) {
  Window* w = Find(hwnd);
  if (w == nullptr) return FALSE;
  RECT rc = w->rect;
  if (!(fuFlags & SWP_NOMOVE)) OffsetRect(&rc, x - rc.left, y - rc.top);
  if (!(fuFlags & SWP_NOSIZE)) {
    rc.right = rc.left + (cx > 0 ? cx : 0);
    rc.bottom = rc.top + (cy > 0 ? cy : 0);
  }
  if (!(fuFlags & SWP_NOZORDER)) {
    auto& siblings = SiblingsOf(w);
    RemoveFrom(siblings, hwnd);
    auto at = siblings.begin();
    if (hwndInsertAfter == reinterpret_cast<HWND>(1)) {
      at = siblings.end();
    } else if (hwndInsertAfter != nullptr) {
      for (auto it = siblings.begin(); it != siblings.end(); ++it)
        if (*it == hwndInsertAfter) at = it + 1;
    }
    siblings.insert(at, hwnd);
    if (ReallyVisible(w)) {
      w->frameDirty = true;
      Invalidate(w, nullptr, true);
    }
  }
  if (!EqualRect(&rc, &w->rect)) PlaceWindow(w, rc, !(fuFlags & SWP_NOREDRAW));
  if (fuFlags & SWP_SHOWWINDOW)
    ShowWindow(hwnd, (fuFlags & SWP_NOACTIVATE) ? SW_SHOWNA : SW_SHOW);
  if (fuFlags & SWP_HIDEWINDOW) ShowWindow(hwnd, SW_HIDE);
  return TRUE;
}

BOOL WINAPI IsWindow(HWND hwnd) {
  Window* w = Find(hwnd);
  return w != nullptr;
}

BOOL WINAPI IsWindowVisible(HWND hwnd) {
  Window* w = Find(hwnd);
  return w != nullptr && ReallyVisible(w);
}

BOOL WINAPI IsWindowEnabled(HWND hwnd) {
  Window* w = Find(hwnd);
  return w != nullptr && !(w->style & WS_DISABLED);
}

// EnableWindow: gives whether the window was disabled before. Disabling the
// window with the focus (or holding it) takes the focus away; WM_ENABLE
// follows a change.
BOOL WINAPI EnableWindow(HWND hwnd, BOOL fEnable) {
  Window* w = Find(hwnd);
  if (w == nullptr) return FALSE;
  BOOL wasDisabled = (w->style & WS_DISABLED) != 0;
  if (fEnable) {
    w->style &= ~WS_DISABLED;
  } else {
    w->style |= WS_DISABLED;
    for (Window* f = Find(Focus()); f != nullptr; f = f->parent ? Find(f->parent) : nullptr)
      if (f == w) {
        SetFocus(nullptr);
        break;
      }
  }
  if (wasDisabled != !fEnable) {
    SendMessage(hwnd, WM_ENABLE, fEnable ? TRUE : FALSE, 0);
    if (Window* again = Find(hwnd)) Invalidate(again, nullptr, true);
  }
  return wasDisabled;
}

// GetParent: a child's parent; for a top-level window its owner, as the
// 16-bit platform answers; NULL for none or a bad handle.
HWND WINAPI GetParent(HWND hwnd) {
  Window* w = Find(hwnd);
  if (w == nullptr) return nullptr;
  return w->parent != nullptr ? w->parent : w->owner;
}

HWND WINAPI GetDesktopWindow(void) { return kDesktop; }

// GetClientRect / GetWindowRect: the desktop is the screen; a bad handle
// leaves an empty rectangle (the platform leaves the record as it was).
void WINAPI GetClientRect(HWND hwnd, LPRECT lprc) {
  if (lprc == nullptr) return;
  Window* w = Find(hwnd);
  if (hwnd == kDesktop) {
    SetRect(lprc, 0, 0, ScreenWidth(), ScreenHeight());
  } else if (w == nullptr) {
    SetRectEmpty(lprc);
  } else {
    SetRect(lprc, 0, 0, w->client.right - w->client.left, w->client.bottom - w->client.top);
  }
}

void WINAPI GetWindowRect(HWND hwnd, LPRECT lprc) {
  if (lprc == nullptr) return;
  Window* w = Find(hwnd);
  if (hwnd == kDesktop) {
    SetRect(lprc, 0, 0, ScreenWidth(), ScreenHeight());
  } else if (w == nullptr) {
    SetRectEmpty(lprc);
  } else {
    *lprc = ScreenRect(w);
  }
}

void WINAPI ClientToScreen(HWND hwnd, LPPOINT lppt) {
  Window* w = Find(hwnd);
  if (w == nullptr || lppt == nullptr) return;
  RECT c = ScreenClient(w);
  lppt->x += c.left;
  lppt->y += c.top;
}

void WINAPI ScreenToClient(HWND hwnd, LPPOINT lppt) {
  Window* w = Find(hwnd);
  if (w == nullptr || lppt == nullptr) return;
  RECT c = ScreenClient(w);
  lppt->x -= c.left;
  lppt->y -= c.top;
}

// GetWindowLong / SetWindowLong: offsets from 0 read and write the extra
// window bytes, 4 at a time, little-endian; an offset that does not leave 4
// bytes inside them gives 0 and changes nothing (the platform does the
// same). GWL_STYLE, GWL_EXSTYLE and GWL_WNDPROC are the window's own; the
// window procedure is handed out as a 32-bit token that SetWindowLong and
// CallWindowProc take back. SetWindowLong gives the previous value.
LONG WINAPI GetWindowLong(HWND hwnd, int nOffset) {
  Window* w = Find(hwnd);
  if (w == nullptr) return 0;
  switch (nOffset) {
    case GWL_STYLE: return static_cast<LONG>(w->style);
    case GWL_EXSTYLE: return static_cast<LONG>(w->exStyle);
    case GWL_WNDPROC: return ProcCookie(w->proc);
    default: break;
  }
  if (nOffset < 0 || static_cast<size_t>(nOffset) + 4 > w->extra.size()) return 0;
  DWORD v = 0;
  for (int i = 3; i >= 0; --i) v = (v << 8) | w->extra[nOffset + i];
  return static_cast<LONG>(v);
}

LONG WINAPI SetWindowLong(HWND hwnd, int nOffset, LONG nVal) {
  Window* w = Find(hwnd);
  if (w == nullptr) return 0;
  LONG old = GetWindowLong(hwnd, nOffset);
  switch (nOffset) {
    case GWL_STYLE: w->style = static_cast<DWORD>(nVal); return old;
    case GWL_EXSTYLE: w->exStyle = static_cast<DWORD>(nVal); return old;
    case GWL_WNDPROC:
      if (WNDPROC proc = ProcOfCookie(nVal)) w->proc = proc;
      return old;
    default: break;
  }
  if (nOffset < 0 || static_cast<size_t>(nOffset) + 4 > w->extra.size()) return 0;
  DWORD v = static_cast<DWORD>(nVal);
  for (int i = 0; i < 4; ++i) w->extra[nOffset + i] = static_cast<BYTE>(v >> (8 * i));
  return old;
}

// GetWindowWord / SetWindowWord: as the longs, 2 bytes at a time; GWW_ID,
// GWW_HINSTANCE and GWW_HWNDPARENT read the window's own (handles are small
// numbers, so they fit the word as on the platform).
WORD WINAPI GetWindowWord(HWND hwnd, int nOffset) {
  Window* w = Find(hwnd);
  if (w == nullptr) return 0;
  switch (nOffset) {
    case GWW_ID: return w->id;
    case GWW_HINSTANCE: return static_cast<WORD>(reinterpret_cast<uintptr_t>(w->instance));
    case GWW_HWNDPARENT:
      return static_cast<WORD>(reinterpret_cast<uintptr_t>(w->parent ? w->parent : w->owner));
    default: break;
  }
  if (nOffset < 0 || static_cast<size_t>(nOffset) + 2 > w->extra.size()) return 0;
  return static_cast<WORD>(w->extra[nOffset] | (w->extra[nOffset + 1] << 8));
}

WORD WINAPI SetWindowWord(HWND hwnd, int nOffset, WORD nVal) {
  Window* w = Find(hwnd);
  if (w == nullptr) return 0;
  WORD old = GetWindowWord(hwnd, nOffset);
  if (nOffset == GWW_ID) {
    w->id = nVal;
    return old;
  }
  if (nOffset < 0 || static_cast<size_t>(nOffset) + 2 > w->extra.size()) return 0;
  w->extra[nOffset] = static_cast<BYTE>(nVal);
  w->extra[nOffset + 1] = static_cast<BYTE>(nVal >> 8);
  return old;
}

// SetWindowText / GetWindowText / GetWindowTextLength go through
// WM_SETTEXT, WM_GETTEXT and WM_GETTEXTLENGTH, so a control keeps its own
// text. GetWindowText copies at most cbMax - 1 characters and a zero and
// gives the count copied; 0 for a bad window or a buffer of no size.
void WINAPI SetWindowText(HWND hwnd, LPCSTR lpsz) {
  if (Find(hwnd) == nullptr) return;
  SendMessage(hwnd, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(lpsz ? lpsz : ""));
}

int WINAPI GetWindowText(HWND hwnd, LPSTR lpsz, int cbMax) {
  if (Find(hwnd) == nullptr || lpsz == nullptr || cbMax <= 0) return 0;
  return static_cast<int>(
      SendMessage(hwnd, WM_GETTEXT, static_cast<WPARAM>(cbMax > 0xFFFF ? 0xFFFF : cbMax),
                  reinterpret_cast<LPARAM>(lpsz)));
}

int WINAPI GetWindowTextLength(HWND hwnd) {
  if (Find(hwnd) == nullptr) return 0;
  return static_cast<int>(SendMessage(hwnd, WM_GETTEXTLENGTH, 0, 0));
}

// CallWindowProc: takes a procedure or a token of GetWindowLong(GWL_WNDPROC).
LRESULT WINAPI CallWindowProc(WNDPROC wndprcPrev, HWND hwnd, UINT uMsg, WPARAM wParam,
                              LPARAM lParam) {
  intptr_t asToken = reinterpret_cast<intptr_t>(wndprcPrev);
  if (asToken >= 0x7F000000 && asToken <= 0x7FFFFFFF)
    if (WNDPROC proc = ProcOfCookie(static_cast<LONG>(asToken))) wndprcPrev = proc;
  if (wndprcPrev == nullptr) return 0;
  return wndprcPrev(hwnd, uMsg, wParam, lParam);
}
