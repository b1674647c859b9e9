// focus.cpp - the keyboard focus, the active window and the mouse capture:
// SetFocus, GetFocus, SetActiveWindow, GetActiveWindow.
//
// One active top-level window at a time; the focus is that window or one of
// its descendants (or nothing). Activation sends WM_NCACTIVATE (the caption
// redraws in the active or inactive colour) and WM_ACTIVATE, as the platform
// does; DefWindowProc then gives the focus to the window, and the dialog
// manager to its saved or first control.
#include "user/wnd.h"
#include "w16/layer.h"

namespace w16 {
namespace user {
namespace {

struct FocusState {
  HWND focus = nullptr;    // window receiving the keys; null for none
  HWND active = nullptr;   // the active top-level window; null for none
  HWND capture = nullptr;  // window receiving every mouse event; null for none
};

FocusState& State() {
  static FocusState state;
  return state;
}

bool Holds(Window* outer, Window* inner) {
  for (Window* p = inner; p != nullptr; p = p->parent ? Find(p->parent) : nullptr)
    if (p == outer) return true;
  return false;
}

bool Activatable(Window* w) {
  return w != nullptr && !w->destroying && (w->style & WS_VISIBLE) && !(w->style & WS_DISABLED);
}

}  // namespace

void ResetFocus() { State() = FocusState(); }

HWND Focus() { return State().focus; }
HWND Active() { return State().active; }
HWND Capture() { return State().capture; }
void SetCaptureWindow(HWND hwnd) { State().capture = hwnd; }

void ForgetWindow(HWND hwnd) {
  FocusState& state = State();
  if (state.focus == hwnd) state.focus = nullptr;
  if (state.capture == hwnd) state.capture = nullptr;
  if (state.active == hwnd) state.active = nullptr;
  for (HWND h : TopLevels())
    if (Window* t = Find(h))
      if (t->lastFocus == hwnd) t->lastFocus = nullptr;
}

void Activate(Window* w, int how) {
  FocusState& state = State();
  w = TopOf(w);
  HWND newActive = w ? w->handle : nullptr;
  if (newActive == state.active) {
    if (w != nullptr) BringToFront(w);
    return;
  }
  HWND old = state.active;
  if (Window* o = Find(old)) {
    if (Window* f = Find(state.focus))
      if (Holds(o, f)) o->lastFocus = state.focus;
    state.active = nullptr;
    o->frameDirty = true;
    SendMessage(old, WM_NCACTIVATE, FALSE, 0);
    if (Find(old)) SendMessage(old, WM_ACTIVATE, WA_INACTIVE, MAKELPARAM(reinterpret_cast<uintptr_t>(newActive), 0));
    if (Window* f = Find(state.focus))
      if (Window* o2 = Find(old))
        if (Holds(o2, f)) SetFocus(nullptr);
  }
  state.active = newActive;
  if (w == nullptr) return;
  W16_TRACE("user", "activate %p", static_cast<void*>(newActive));
  BringToFront(w);
  w->frameDirty = true;
  Invalidate(w, nullptr, false);
  SendMessage(newActive, WM_NCACTIVATE, TRUE, 0);
  if (Find(newActive))
    SendMessage(newActive, WM_ACTIVATE, static_cast<WPARAM>(how),
                MAKELPARAM(reinterpret_cast<uintptr_t>(old), 0));
}

void ActivateNextAfter(Window* gone) {
  Window* owner = Find(gone->owner);
  if (Activatable(owner)) {
    Activate(owner, WA_ACTIVE);
    return;
  }
  for (HWND h : TopLevels()) {
    Window* t = Find(h);
    if (t != gone && Activatable(t) && t->owner == nullptr) {
      Activate(t, WA_ACTIVE);
      return;
    }
  }
  Activate(nullptr, WA_INACTIVE);
}

}  // namespace user
}  // namespace w16

using namespace w16;
using namespace w16::user;

// SetFocus: gives the window that had the focus. NULL takes the focus away.
// A window that does not exist or is disabled does not get it (NULL, nothing
// changes); one in an inactive top-level window activates that first.
HWND WINAPI SetFocus(HWND hwnd) {
  FocusState& state = State();
  HWND old = state.focus;
  if (hwnd == nullptr) {
    state.focus = nullptr;
    if (old != nullptr && Find(old)) SendMessage(old, WM_KILLFOCUS, 0, 0);
    return old;
  }
  Window* w = Find(hwnd);
  if (w == nullptr || w->destroying) return nullptr;
  for (Window* p = w; p != nullptr; p = p->parent ? Find(p->parent) : nullptr)
    if (p->style & WS_DISABLED) return nullptr;
  if (hwnd == old) return old;
  Window* top = TopOf(w);
  if (top->handle != state.active) {
    Activate(top, WA_ACTIVE);
    if (state.focus == hwnd) return old;
  }
  old = state.focus;
  state.focus = hwnd;
  if (old != nullptr && Find(old))
    SendMessage(old, WM_KILLFOCUS, static_cast<WPARAM>(reinterpret_cast<uintptr_t>(hwnd)), 0);
  if (state.focus == hwnd && Find(hwnd))
    SendMessage(hwnd, WM_SETFOCUS,
                static_cast<WPARAM>(reinterpret_cast<uintptr_t>(old)), 0);
  if (state.focus == hwnd) FocusMoved(hwnd);
  W16_TRACE("user", "SetFocus(%p) was %p", static_cast<void*>(hwnd), static_cast<void*>(old));
  return old;
}

HWND WINAPI GetFocus(void) { return State().focus; }

// SetActiveWindow: activates the top-level window that holds HWND and gives
// the one active before; NULL (and nothing changes) for a bad or disabled
// window.
HWND WINAPI SetActiveWindow(HWND hwnd) {
  Window* w = TopOf(Find(hwnd));
  HWND old = State().active;
  if (!Activatable(w)) return nullptr;
  Activate(w, WA_ACTIVE);
  return old;
}

HWND WINAPI GetActiveWindow(void) { return State().active; }
