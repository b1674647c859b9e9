// queue.cpp - the message queue: PostMessage, SendMessage, GetMessage,
// PeekMessage, TranslateMessage, DispatchMessage, PostQuitMessage; and the
// input path that turns the person's events (display, console, script) into
// mouse and keyboard messages.
//
// Order of retrieval, as on the platform: posted messages, then input (made
// into messages when it is taken, so capture and focus are those of that
// moment), then WM_PAINT for a window that needs it. Only when all three are
// empty does GetMessage wait: it lets the screen settle (snapshots), then
// asks the scripted user and the display for input. PeekMessage never waits.
//
// Key messages carry the key's character in the scan-code byte of lParam
// (bits 16-23), so TranslateMessage can make WM_CHAR / WM_SYSCHAR from it;
// bit 29 is set while Alt is down, as on the platform.
#include <cstdio>
#include <deque>
#include <string>

#include "user/driver.h"
#include "user/wnd.h"
#include "w16/layer.h"

namespace w16 {

namespace user {
namespace {

constexpr int kDoubleClickSlop = 4;    // pixels the second press may be away

struct QueueState {
  std::deque<MSG> posted;           // posted messages, oldest first
  std::deque<InputEvent> input;     // the person's events not yet taken
  bool quit = false;                // PostQuitMessage was called
  int quitCode = 0;                 // its exit code
  int modalDepth = 0;               // modal loops running
  // Modifier keys as the last taken input left them.
  bool shift = false, ctrl = false, alt = false;
  bool buttonDown = false;          // the left button is held
  // The previous left press, for double clicks.
  HWND lastPressWindow = nullptr;
  int lastPressHit = 0;
  DWORD lastPressTime = 0;
  POINT lastPressAt = {0, 0};
  bool lastWasDouble = false;       // the previous press was itself a double click
  POINT cursor = {0, 0};            // the pointer, screen coordinates
};

QueueState& State() {
  static QueueState state;
  return state;
}

void Post(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  QueueState& state = State();
  MSG m = {};
  m.hwnd = hwnd;
  m.message = msg;
  m.wParam = wParam;
  m.lParam = lParam;
  m.time = GetTickCount();
  m.pt = state.cursor;
  state.posted.push_back(m);
}

LPARAM PointParam(int x, int y) {
  return MAKELPARAM(static_cast<WORD>(static_cast<short>(x)), static_cast<WORD>(static_cast<short>(y)));
}

// A disabled top-level window (a modal dialog's owner) takes no input; the
// platform beeps.
bool AcceptsMouse(Window* w) {
  for (Window* p = w; p != nullptr; p = p->parent ? Find(p->parent) : nullptr)
    if (p->style & WS_DISABLED) return false;
  return true;
}

void MouseMessage(const InputEvent& e) {
  QueueState& state = State();
  state.cursor = {e.x, e.y};
  POINT pt = {e.x, e.y};
  if (e.button != 0 && e.button != 1) return;  // only the left button is used
  Window* target = Find(Capture());
  bool captured = target != nullptr;
  if (!captured) target = WindowFromScreenPoint(pt);
  if (e.kind == InputEvent::ButtonDown) state.buttonDown = true;
  if (e.kind == InputEvent::ButtonUp) state.buttonDown = false;
  if (target == nullptr) return;
  if (!captured && !AcceptsMouse(target)) {
    if (e.kind == InputEvent::ButtonDown) MessageBeep(0);
    return;
  }
  int hit = captured ? kHitClient : HitTest(target, pt);
  RECT client = ScreenClient(target);
  LPARAM at = PointParam(e.x - client.left, e.y - client.top);
  WPARAM keys = (state.buttonDown ? 0x0001 /* MK_LBUTTON */ : 0) | (state.shift ? 0x0004 : 0) |
                (state.ctrl ? 0x0008 : 0);
  switch (e.kind) {
    case InputEvent::MouseMove:
      if (hit == kHitClient) Post(target->handle, WM_MOUSEMOVE, keys, at);
      return;
    case InputEvent::ButtonDown: {
      Window* top = TopOf(target);
      if (!captured && top != nullptr && Active() != top->handle && !(top->style & WS_DISABLED))
        Activate(top, WA_CLICKACTIVE);
      bool dbl = !state.lastWasDouble && state.lastPressWindow == target->handle &&
                 state.lastPressHit == hit && e.time - state.lastPressTime <= kDoubleClickMs &&
                 abs(e.x - state.lastPressAt.x) <= kDoubleClickSlop &&
                 abs(e.y - state.lastPressAt.y) <= kDoubleClickSlop;
      state.lastPressWindow = target->handle;
      state.lastPressHit = hit;
      state.lastPressTime = e.time;
      state.lastPressAt = pt;
      state.lastWasDouble = dbl;
      if (hit == kHitClient) {
        bool classDbl = (target->cls->info.style & CS_DBLCLKS) != 0;
        Post(target->handle, dbl && classDbl ? WM_LBUTTONDBLCLK : WM_LBUTTONDOWN, keys, at);
      } else if (hit != kHitNowhere) {
        Post(target->handle, dbl ? WM_NCLBUTTONDBLCLK : WM_NCLBUTTONDOWN, static_cast<WPARAM>(hit),
             PointParam(e.x, e.y));
      }
      return;
    }
    case InputEvent::ButtonUp:
      if (hit == kHitClient) Post(target->handle, WM_LBUTTONUP, keys, at);
      return;
    default:
      return;
  }
}

// Keys go to the focus; with no focus, to the active window as system keys.
void KeyMessage(UINT vk, char ch, bool down, bool repeat) {
  QueueState& state = State();
  HWND target = Focus();
  bool system = state.alt || vk == VK_F1 + 9 /* F10 */;
  if (target == nullptr) {
    target = Active();
    system = true;
  }
  if (target == nullptr) return;
  LPARAM lParam = 1 | (static_cast<LPARAM>(static_cast<unsigned char>(ch)) << 16);
  if (state.alt) lParam |= 1L << 29;
  if (repeat || !down) lParam |= 1L << 30;
  if (!down) lParam |= static_cast<LPARAM>(1UL << 31);
  UINT msg = down ? (system ? WM_SYSKEYDOWN : WM_KEYDOWN) : (system ? WM_SYSKEYUP : WM_KEYUP);
  Post(target, msg, vk, lParam);
}

// A modifier whose state differs from the event's is pressed or released
// first, so the messages show it as a keyboard would.
void SyncModifier(bool* held, bool want, UINT vk) {
  if (*held == want) return;
  if (vk == VK_MENU && !want) {
    *held = want;
    KeyMessage(vk, 0, false, false);
    return;
  }
  if (vk == VK_MENU) {
    KeyMessage(vk, 0, true, false);
    *held = want;
    return;
  }
  *held = want;
  KeyMessage(vk, 0, want, false);
}

// Makes the oldest input event into messages; false when there is none.
bool TakeInput() {
  QueueState& state = State();
  if (state.input.empty()) return false;
  InputEvent e = state.input.front();
  state.input.pop_front();
  switch (e.kind) {
    case InputEvent::MouseMove:
    case InputEvent::ButtonDown:
    case InputEvent::ButtonUp:
      MouseMessage(e);
      break;
    case InputEvent::KeyDown:
    case InputEvent::KeyUp:
      if (e.vk == VK_SHIFT) state.shift = e.kind == InputEvent::KeyDown;
      else if (e.vk == VK_CONTROL) state.ctrl = e.kind == InputEvent::KeyDown;
      else if (e.vk == VK_MENU) {
        SyncModifier(&state.alt, e.kind == InputEvent::KeyDown, VK_MENU);
        break;
      } else {
        SyncModifier(&state.shift, e.shift, VK_SHIFT);
        SyncModifier(&state.ctrl, e.ctrl, VK_CONTROL);
        SyncModifier(&state.alt, e.alt, VK_MENU);
      }
      KeyMessage(e.vk, e.ch, e.kind == InputEvent::KeyDown, e.repeat);
      break;
    case InputEvent::Close:
      if (HWND active = Active()) Post(active, WM_SYSCOMMAND, SC_CLOSE, 0);
      break;
  }
  return true;
}

bool Matches(const MSG& m, HWND hwnd, UINT first, UINT last) {
  if (hwnd != nullptr && m.hwnd != hwnd) {
    // A filter window also takes its children's messages, as on the platform.
    bool child = false;
    for (Window* p = Find(m.hwnd); p != nullptr; p = p->parent ? Find(p->parent) : nullptr)
      if (p->handle == hwnd) child = true;
    if (!child) return false;
  }
  if (first == 0 && last == 0) return true;
  return m.message >= first && m.message <= last;
}

// Finds the next message for the filter; PAINT for a window due a repaint.
// Gives false when nothing is pending.
bool Next(MSG* out, HWND hwnd, UINT first, UINT last, bool remove) {
  QueueState& state = State();
  for (;;) {
    for (auto it = state.posted.begin(); it != state.posted.end(); ++it) {
      if (!Matches(*it, hwnd, first, last)) continue;
      *out = *it;
      if (remove) state.posted.erase(it);
      return true;
    }
    if (!TakeInput()) break;
  }
  // Frames first, painted at once; then a client area through WM_PAINT.
  while (Window* w = NextWindowToPaint()) {
    if (!w->hasUpdate) {
      SendMessage(w->handle, WM_NCPAINT, 0, 0);
      if (Window* again = Find(w->handle)) again->frameDirty = false;
      continue;
    }
    MSG m = {};
    m.hwnd = w->handle;
    m.message = WM_PAINT;
    m.time = GetTickCount();
    m.pt = state.cursor;
    if (!Matches(m, hwnd, first, last)) return false;
    *out = m;
    return true;
  }
  if (state.quit && (first == 0 || (WM_QUIT >= first && WM_QUIT <= last))) {
    MSG m = {};
    m.message = WM_QUIT;
    m.wParam = static_cast<WPARAM>(state.quitCode);
    *out = m;
    if (remove) state.quit = false;
    return true;
  }
  return false;
}

// Takes the display's pending events; true when any came.
bool PollDisplay() {
  InputEvent e;
  bool any = false;
  while (DisplayPollInput(&e)) {
    PostInput(e);
    any = true;
  }
  return any;
}

// Nothing is pending and the program waits: the screen settles, then the
// script or the person gives input. A run that nothing can answer stops.
void WaitForInput() {
  ScreenSettled();
  DisplayPresent();
  if (ScriptAtWait()) return;
  InputEvent e;
  if (DisplayWaitInput(&e, -1)) {
    PostInput(e);
    return;
  }
  StopRun(kStopScriptEnded, "input is awaited and there is no script or person to give it");
}

}  // namespace

void ResetQueue() { State() = QueueState(); }

void PostInput(const InputEvent& event) {
  InputEvent e = event;
  if (e.time == 0) e.time = GetTickCount();
  State().input.push_back(e);
}

bool ShiftDown() { return State().shift; }

DWORD LastPressTime() { return State().lastPressTime; }

bool QueueHasInput() { return !State().posted.empty() || !State().input.empty(); }

void DropMessagesFor(HWND hwnd) {
  auto& posted = State().posted;
  for (auto it = posted.begin(); it != posted.end();)
    it = it->hwnd == hwnd ? posted.erase(it) : it + 1;
}

int& ModalDepth() { return State().modalDepth; }

bool ModalStep(HWND dlg) {
  MSG m;
  if (!GetMessage(&m, nullptr, 0, 0)) {
    PostQuitMessage(static_cast<int>(m.wParam));
    return false;
  }
  if (dlg != nullptr && IsDialogMessage(dlg, &m)) return true;
  TranslateMessage(&m);
  DispatchMessage(&m);
  return true;
}

}  // namespace user
}  // namespace w16

using namespace w16;
using namespace w16::user;

namespace {

// One message as the trace shows it: window, number, both parameters.
std::string Shown(const MSG& m) {
  char text[96];
  std::snprintf(text, sizeof text, "%p %#06x %#x %#lx", static_cast<void*>(m.hwnd),
                static_cast<unsigned>(m.message), static_cast<unsigned>(m.wParam),
                static_cast<long>(m.lParam));
  return text;
}

}  // namespace

// GetMessage: waits until a message for the filter comes; FALSE for
// WM_QUIT (which is taken), TRUE otherwise. A null window takes every
// window's messages; a window also takes its children's.
BOOL WINAPI GetMessage(LPMSG lpmsg, HWND hwnd, UINT uMsgFilterMin, UINT uMsgFilterMax) {
  MSG m;
  for (;;) {
    if (Next(&m, hwnd, uMsgFilterMin, uMsgFilterMax, true)) break;
    if (PollDisplay()) continue;
    WaitForInput();
  }
  if (lpmsg != nullptr) *lpmsg = m;
  W16_TRACE("user", "GetMessage(%p) = %d: %s", static_cast<void*>(hwnd), m.message != WM_QUIT,
            Shown(m).c_str());
  return m.message != WM_QUIT;
}

// PeekMessage: never waits. FALSE when nothing is pending; WM_PAINT is not
// removed (it stays until the window is validated), as on the platform.
BOOL WINAPI PeekMessage(LPMSG lpmsg, HWND hwnd, UINT uFilterFirst, UINT uFilterLast,
                        UINT fuRemove) {
  MSG m;
  bool remove = (fuRemove & PM_REMOVE) != 0;
  bool found = Next(&m, hwnd, uFilterFirst, uFilterLast, remove);
  if (!found && PollDisplay()) found = Next(&m, hwnd, uFilterFirst, uFilterLast, remove);
  if (!found) {
    ScreenSettled();
    DisplayPresent();
    ScriptAtPump();
    found = Next(&m, hwnd, uFilterFirst, uFilterLast, remove);
  }
  if (!found) {
    W16_TRACE("user", "PeekMessage(%p, %#x) = 0", static_cast<void*>(hwnd), fuRemove);
    return FALSE;
  }
  if (lpmsg != nullptr) *lpmsg = m;
  W16_TRACE("user", "PeekMessage(%p, %#x) = 1: %s", static_cast<void*>(hwnd), fuRemove,
            Shown(m).c_str());
  return TRUE;
}

// TranslateMessage: a key press that gives a character posts WM_CHAR (or
// WM_SYSCHAR with Alt) ahead of everything else; TRUE when it did.
namespace {

// The character message a key press gives, posted ahead of everything else.
bool PostCharacter(const MSG& key) {
  if (key.message != WM_KEYDOWN && key.message != WM_SYSKEYDOWN) return false;
  char ch = static_cast<char>((key.lParam >> 16) & 0xFF);
  if (ch == 0) return false;
  bool alt = (key.lParam & (1L << 29)) != 0;
  MSG m = key;
  m.message = key.message == WM_SYSKEYDOWN && alt ? WM_SYSCHAR : WM_CHAR;
  m.wParam = static_cast<unsigned char>(ch);
  State().posted.push_front(m);
  return true;
}

}  // namespace

BOOL WINAPI TranslateMessage(const MSG FAR* lpmsg) {
  if (lpmsg == nullptr) {
    W16_TRACE("user", "TranslateMessage(null) = 0");
    return FALSE;
  }
  bool posted = PostCharacter(*lpmsg);
  W16_TRACE("user", "TranslateMessage(%s) = %d", Shown(*lpmsg).c_str(), posted);
  return posted;
}

// DispatchMessage: calls the window's procedure; 0 for a message without a
// live window. A WM_PAINT the procedure left unpainted is validated, so a
// window that ignores WM_PAINT cannot make the queue spin.
LRESULT WINAPI DispatchMessage(const MSG FAR* lpmsg) {
  if (lpmsg == nullptr) {
    W16_TRACE("user", "DispatchMessage(null) = 0");
    return 0;
  }
  W16_TRACE("user", "DispatchMessage(%s)%s", Shown(*lpmsg).c_str(),
            Find(lpmsg->hwnd) == nullptr ? " = 0 (no window)" : "");
  Window* w = Find(lpmsg->hwnd);
  if (w == nullptr) return 0;
  unsigned paintsBefore = w->paintCount;
  LRESULT result = w->proc(lpmsg->hwnd, lpmsg->message, lpmsg->wParam, lpmsg->lParam);
  if (lpmsg->message == WM_PAINT)
    if (Window* again = Find(lpmsg->hwnd))
      if (again->paintCount == paintsBefore) again->hasUpdate = false;
  return result;
}

// SendMessage: calls the window's procedure at once and gives its result;
// 0 for a window that does not exist.
LRESULT WINAPI SendMessage(HWND hwnd, UINT uMsg, WPARAM wParam, LPARAM lParam) {
  Window* w = Find(hwnd);
  W16_TRACE("user", "SendMessage(%p, %#06x, %#x, %#lx)%s", static_cast<void*>(hwnd), uMsg, wParam,
            static_cast<long>(lParam), w == nullptr ? " = 0 (no window)" : "");
  if (w == nullptr) return 0;
  return w->proc(hwnd, uMsg, wParam, lParam);
}

// PostMessage: FALSE for a window that does not exist; a null window posts
// a message that belongs to no window (GetMessage gives it, DispatchMessage
// drops it).
BOOL WINAPI PostMessage(HWND hwnd, UINT uMsg, WPARAM wParam, LPARAM lParam) {
  bool posted = hwnd == nullptr || Find(hwnd) != nullptr;
  W16_TRACE("user", "PostMessage(%p, %#06x, %#x, %#lx) = %d", static_cast<void*>(hwnd), uMsg,
            wParam, static_cast<long>(lParam), posted);
  if (!posted) return FALSE;
  Post(hwnd, uMsg, wParam, lParam);
  return TRUE;
}

// PostQuitMessage: WM_QUIT comes when nothing else is pending.
void WINAPI PostQuitMessage(int nExitCode) {
  W16_TRACE("user", "PostQuitMessage(%d)", nExitCode);
  State().quit = true;
  State().quitCode = nExitCode;
}
