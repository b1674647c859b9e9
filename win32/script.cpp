// script.cpp - the scripted user of the Win32 build (see script.h).
//
// A thread timer of the program's thread looks at the screen every few
// milliseconds. WM_TIMER comes only once the posted messages are handled,
// so each tick sees the program after the input it was given last. A tick
// finds the program waiting for input when the topmost enabled window of
// the thread is a message box or a dialog whose owner is disabled (a modal
// loop runs); otherwise the program is pumping between the steps of a long
// operation. Input goes in as the messages a person's mouse and keyboard
// give: button down and up at a control's centre, characters to the focused
// control, key down and up, the system menu's Close.
//
// A dialog is known by its template: the caption and control ids of every
// RT_DIALOG resource of the program are read at the start and compared with
// the window's own. A `when` also watches the texts set into controls (a
// hook on the messages sent in the thread), since a search shows each
// directory for a moment only, often between two ticks.
#include "script.h"

#include <w16/windows.h>

#include "display/scriptfile.h"

#include <string.h>

#include <algorithm>
#include <string>
#include <vector>

namespace win32shim {
namespace {

using w16::ActionKind;
using w16::ScriptAction;

struct Template {
  int id = 0;
  std::string caption;
  std::vector<int> controls;  // the control ids as GetDlgCtrlID gives them, sorted
};

constexpr UINT kTickMs = 20;
constexpr DWORD kWhenLimitMs = 120000;  // a `when` that waits longer fails

struct ScriptState {
  bool inUse = false;
  std::vector<ScriptAction> actions;
  size_t next = 0;             // index of the next action
  std::vector<Template> templates;
  bool busy = false;           // inside a tick
  bool whenWaiting = false;
  DWORD whenSince = 0;         // GetTickCount when the current `when` began waiting
  bool whenSeen = false;       // the current `when`'s text was set since it began
};

ScriptState& State() {
  static ScriptState state;
  return state;
}

void WriteError(const std::string& line) {
  HANDLE err = GetStdHandle(STD_ERROR_HANDLE);
  DWORD wrote = 0;
  std::string text = line + "\n";
  if (err != nullptr && err != INVALID_HANDLE_VALUE)
    WriteFile(err, text.data(), static_cast<DWORD>(text.size()), &wrote, nullptr);
}

std::string Quote(const std::string& text) {
  std::string out = "\"";
  for (char c : text) {
    if (c == '"' || c == '\\') out += '\\';
    if (c == '\n') {
      out += "\\n";
      continue;
    }
    out += c;
  }
  return out + "\"";
}

std::string WindowText(HWND window) {
  char text[1024] = {};
  GetWindowTextA(window, text, sizeof text);
  return text;
}

std::string ClassOf(HWND window) {
  char name[64] = {};
  GetClassNameA(window, name, sizeof name);
  return name;
}

std::vector<HWND> Children(HWND window) {
  std::vector<HWND> out;
  for (HWND c = GetWindow(window, GW_CHILD); c != nullptr; c = GetWindow(c, GW_HWNDNEXT))
    out.push_back(c);
  return out;
}

// ---- Templates ------------------------------------------------------------

const WORD* SkipSzOrOrd(const WORD* p) {
  if (*p == 0xFFFF) return p + 2;
  while (*p != 0) ++p;
  return p + 1;
}

std::string Narrow(const WORD* p) {
  std::string out;
  for (; *p != 0; ++p) out += static_cast<char>(*p < 0x100 ? *p : '?');
  return out;
}

// One DLGTEMPLATE as the resource compiler writes a DIALOG statement.
bool ReadTemplate(int id, const BYTE* bytes, DWORD size, Template* out) {
  if (size < 18) return false;
  const DLGTEMPLATE* header = reinterpret_cast<const DLGTEMPLATE*>(bytes);
  const WORD* p = reinterpret_cast<const WORD*>(bytes + 18);
  p = SkipSzOrOrd(p);  // menu
  p = SkipSzOrOrd(p);  // class
  out->id = id;
  out->caption = Narrow(p);
  p = SkipSzOrOrd(p);
  if (header->style & DS_SETFONT) {
    ++p;
    p = SkipSzOrOrd(p);
  }
  for (WORD i = 0; i < header->cdit; ++i) {
    UINT_PTR at = (reinterpret_cast<UINT_PTR>(p) + 3) & ~static_cast<UINT_PTR>(3);
    const DLGITEMTEMPLATE* item = reinterpret_cast<const DLGITEMTEMPLATE*>(at);
    if (reinterpret_cast<const BYTE*>(item) + sizeof *item > bytes + size) return false;
    out->controls.push_back(item->id);
    p = reinterpret_cast<const WORD*>(item + 1);
    p = SkipSzOrOrd(p);  // class
    p = SkipSzOrOrd(p);  // title
    WORD extra = *p++;
    p = reinterpret_cast<const WORD*>(reinterpret_cast<const BYTE*>(p) + extra);
  }
  std::sort(out->controls.begin(), out->controls.end());
  return true;
}

BOOL CALLBACK CollectTemplate(HMODULE module, LPCSTR type, LPSTR name, LONG_PTR) {
  if (!IS_INTRESOURCE(name)) return TRUE;
  HRSRC found = FindResourceA(module, name, type);
  HGLOBAL loaded = found ? LoadResource(module, found) : nullptr;
  const BYTE* bytes = loaded ? static_cast<const BYTE*>(LockResource(loaded)) : nullptr;
  Template t;
  if (bytes && ReadTemplate(static_cast<int>(reinterpret_cast<UINT_PTR>(name)), bytes,
                            SizeofResource(module, found), &t))
    State().templates.push_back(t);
  return TRUE;
}

// The template id of a dialog window, 0 for none.
int TemplateOf(HWND window) {
  if (ClassOf(window) != "#32770") return 0;
  std::vector<int> controls;
  for (HWND c : Children(window)) controls.push_back(static_cast<WORD>(GetDlgCtrlID(c)));
  std::sort(controls.begin(), controls.end());
  std::string caption = WindowText(window);
  for (const Template& t : State().templates)
    if (t.caption == caption && t.controls == controls) return t.id;
  return 0;
}

// A message box: a dialog of no template of ours with the box's buttons.
bool IsBox(HWND window) {
  if (ClassOf(window) != "#32770" || TemplateOf(window) != 0) return false;
  for (HWND c : Children(window)) {
    int id = GetDlgCtrlID(c);
    if (id >= IDOK && id <= IDNO && ClassOf(c) == "Button") return true;
  }
  return false;
}

std::string BoxText(HWND box) {
  std::string text;
  for (HWND c : Children(box))
    if (ClassOf(c) == "Static" && WindowText(c).size() > text.size()) text = WindowText(c);
  return text;
}

// ---- The screen -------------------------------------------------------------

// The topmost visible, enabled top-level window of this thread.
HWND TopWindow() {
  DWORD thread = GetCurrentThreadId();
  for (HWND w = GetTopWindow(nullptr); w != nullptr; w = GetWindow(w, GW_HWNDNEXT))
    if (GetWindowThreadProcessId(w, nullptr) == thread && IsWindowVisible(w) && IsWindowEnabled(w))
      return w;
  return nullptr;
}

bool Waiting(HWND top) {
  if (top == nullptr || ClassOf(top) != "#32770") return false;
  if (IsBox(top)) return true;
  HWND owner = GetWindow(top, GW_OWNER);
  return owner != nullptr && !IsWindowEnabled(owner);
}

std::string DescribeScreen() {
  HWND top = TopWindow();
  if (top == nullptr) return "no active window";
  std::string out;
  int id = TemplateOf(top);
  if (IsBox(top))
    out = "box " + Quote(BoxText(top));
  else if (id != 0)
    out = "dialog " + std::to_string(id) + " " + Quote(WindowText(top));
  else
    out = "window " + Quote(WindowText(top));
  for (HWND c : Children(top)) {
    std::string text = WindowText(c);
    bool icon = ClassOf(c) == "Static" && (GetWindowLongA(c, GWL_STYLE) & SS_TYPEMASK) == SS_ICON;
    if (text.empty() || !IsWindowVisible(c) || icon) continue;
    out += " " + Quote(text);
    if (out.size() > 400) return out + " ...";
  }
  return out;
}

[[noreturn]] void StopRun(int status, const std::string& why) {
  WriteError("w16: run stopped (" + std::to_string(status) + "): " + why +
             "; on the screen: " + DescribeScreen());
  ExitProcess(static_cast<UINT>(status));
}

std::string Where(const ScriptAction& a) { return "script line " + std::to_string(a.line); }

// ---- Input --------------------------------------------------------------------

// TEXT as a control shows it: "&x" shows x, "&&" one ampersand.
std::string Shown(const std::string& text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '&' && i + 1 < text.size()) ++i;
    out += text[i];
  }
  return out;
}

LPARAM KeyData(UINT vk, bool up, bool alt) {
  UINT scan = MapVirtualKeyA(vk, 0);
  LPARAM data = 1 | (static_cast<LPARAM>(scan & 0xFF) << 16);
  if (alt) data |= 1L << 29;
  if (up) data |= (1L << 30) | (1L << 31);
  return data;
}

// The key as the keyboard gives it to the focused control: Alt with a
// letter or digit as the system character a mnemonic answers, other Alt
// keys as system key presses, the rest as key presses.
void PostKey(HWND top, UINT vk, bool alt) {
  HWND focus = GetFocus();
  if (focus == nullptr) focus = top;
  if (alt && ((vk >= 'A' && vk <= 'Z') || (vk >= '0' && vk <= '9'))) {
    PostMessageA(focus, WM_SYSCHAR, static_cast<WPARAM>(tolower(static_cast<int>(vk))),
                 KeyData(vk, false, true));
    return;
  }
  PostMessageA(focus, alt ? WM_SYSKEYDOWN : WM_KEYDOWN, vk, KeyData(vk, false, alt));
  PostMessageA(focus, alt ? WM_SYSKEYUP : WM_KEYUP, vk, KeyData(vk, true, alt));
}

bool WhenHolds(const ScriptAction& a) {
  DWORD thread = GetCurrentThreadId();
  for (HWND w = GetTopWindow(nullptr); w != nullptr; w = GetWindow(w, GW_HWNDNEXT)) {
    // A dialog that is not shown yet shows no text: the modal loop shows a
    // dialog without WS_VISIBLE only once its queue first runs empty.
    if (GetWindowThreadProcessId(w, nullptr) != thread || !IsWindowVisible(w) ||
        TemplateOf(w) != a.id)
      continue;
    HWND control = GetDlgItem(w, a.control);
    if (control != nullptr && WindowText(control).find(a.text) != std::string::npos) return true;
  }
  return false;
}

// The `when` waiting now, or null.
const ScriptAction* PendingWhen() {
  ScriptState& state = State();
  if (state.next >= state.actions.size()) return nullptr;
  const ScriptAction& a = state.actions[state.next];
  return a.kind == ActionKind::When ? &a : nullptr;
}

// Every message sent to a window of the thread: a text set into the control
// that the pending `when` watches counts even when it is replaced before the
// next tick, as the program may show a directory for a moment only.
LRESULT CALLBACK WatchText(int code, WPARAM wParam, LPARAM lParam) {
  const CWPSTRUCT* sent = reinterpret_cast<const CWPSTRUCT*>(lParam);
  const ScriptAction* when = PendingWhen();
  if (code == HC_ACTION && when != nullptr && sent->message == WM_SETTEXT && sent->lParam != 0 &&
      GetDlgCtrlID(sent->hwnd) == when->control && IsWindowVisible(GetParent(sent->hwnd)) &&
      TemplateOf(GetParent(sent->hwnd)) == when->id &&
      strstr(reinterpret_cast<LPCSTR>(sent->lParam), when->text.c_str()) != nullptr)
    State().whenSeen = true;
  return CallNextHookEx(nullptr, code, wParam, lParam);
}

bool WhenCameTrue(const ScriptAction& a) { return State().whenSeen || WhenHolds(a); }

std::string WhenText(const ScriptAction& a) {
  return "when " + std::to_string(a.id) + " " + std::to_string(a.control) + " " + Quote(a.text);
}

// Takes one action; true when it gave input.
bool Take(const ScriptAction& a) {
  HWND top = TopWindow();
  switch (a.kind) {
    case ActionKind::Click: {
      if (top == nullptr) StopRun(kStopBadScript, Where(a) + ": click with no active window");
      HWND target = nullptr;
      for (HWND c : Children(top)) {
        bool match = a.id >= 0 ? static_cast<WORD>(GetDlgCtrlID(c)) == static_cast<WORD>(a.id)
                               : lstrcmpiA(Shown(WindowText(c)).c_str(), Shown(a.text).c_str()) == 0;
        if (match && IsWindowVisible(c)) {
          target = c;
          break;
        }
      }
      if (target == nullptr)
        StopRun(kStopBadScript, Where(a) + ": no control " +
                                    (a.id >= 0 ? std::to_string(a.id) : Quote(a.text)) +
                                    " in the active window");
      RECT rc;
      GetClientRect(target, &rc);
      LPARAM at = MAKELPARAM((rc.left + rc.right) / 2, (rc.top + rc.bottom) / 2);
      PostMessageA(target, WM_LBUTTONDOWN, MK_LBUTTON, at);
      PostMessageA(target, WM_LBUTTONUP, 0, at);
      return true;
    }
    case ActionKind::Type: {
      HWND focus = GetFocus();
      if (focus == nullptr) StopRun(kStopBadScript, Where(a) + ": type with no focused control");
      for (char c : a.text) PostMessageA(focus, WM_CHAR, static_cast<unsigned char>(c), 1);
      return true;
    }
    case ActionKind::Key: {
      unsigned vk;
      char ch;
      bool shift, ctrl, alt;
      if (!w16::ParseKey(a.text, &vk, &ch, &shift, &ctrl, &alt) || shift || ctrl)
        StopRun(kStopBadScript, Where(a) + ": unknown key " + a.text +
                                    " (Shift+ and Ctrl+ are not taken in the Win32 build)");
      PostKey(top, vk, alt);
      return true;
    }
    case ActionKind::Close:
      if (top == nullptr || !(GetWindowLongA(top, GWL_STYLE) & WS_SYSMENU))
        StopRun(kStopBadScript, Where(a) + ": the active window has no system menu");
      PostMessageA(top, WM_SYSCOMMAND, SC_CLOSE, 0);
      return true;
    case ActionKind::ExpectDialog:
      if (top == nullptr || TemplateOf(top) != a.id)
        StopRun(kStopExpectFailed, Where(a) + ": expected dialog " + std::to_string(a.id));
      return false;
    case ActionKind::ExpectBox:
      if (top == nullptr || !IsBox(top) || BoxText(top).find(a.text) == std::string::npos)
        StopRun(kStopExpectFailed, Where(a) + ": expected a box with " + Quote(a.text));
      return false;
    case ActionKind::Snap:
      StopRun(kStopBadScript, Where(a) + ": snap is not taken in the Win32 build");
    case ActionKind::Menu:
      StopRun(kStopBadScript, Where(a) + ": menu is not taken in the Win32 build");
    case ActionKind::When:
      return false;
  }
  return false;
}

// The program waits for input: the next actions up to the first input.
void AtWait() {
  ScriptState& state = State();
  for (;;) {
    if (state.next >= state.actions.size())
      StopRun(kStopScriptEnded, "the script has ended and input is awaited");
    const ScriptAction& a = state.actions[state.next];
    if (a.kind == ActionKind::When) {
      if (!WhenCameTrue(a))
        StopRun(kStopExpectFailed, Where(a) + ": input is awaited and " + WhenText(a) +
                                       " is not true");
      state.whenWaiting = false;
      state.whenSeen = false;
      state.next++;
      continue;
    }
    state.next++;
    if (Take(a)) return;
  }
}

// The program pumps: a `when` that came true lets its action go.
void AtPump() {
  ScriptState& state = State();
  if (state.next >= state.actions.size()) return;
  const ScriptAction& when = state.actions[state.next];
  if (when.kind != ActionKind::When) return;
  if (!state.whenWaiting) {
    state.whenWaiting = true;
    state.whenSince = GetTickCount();
  }
  // The held action goes to the active window: wait for one to be shown.
  if (!WhenCameTrue(when) || TopWindow() == nullptr) {
    if (GetTickCount() - state.whenSince > kWhenLimitMs)
      StopRun(kStopExpectFailed, Where(when) + ": " + WhenText(when) + " never came true");
    return;
  }
  state.whenWaiting = false;
  state.whenSeen = false;
  state.next++;
  if (state.next < state.actions.size() && state.actions[state.next].kind != ActionKind::When)
    Take(state.actions[state.next++]);
}

void CALLBACK Tick(HWND, UINT, UINT_PTR, DWORD) {
  ScriptState& state = State();
  if (state.busy) return;
  state.busy = true;
  if (Waiting(TopWindow()))
    AtWait();
  else
    AtPump();
  state.busy = false;
}

}  // namespace

void ScriptStart() {
  char path[MAX_PATH];
  DWORD length = GetEnvironmentVariableA("W16_SCRIPT", path, MAX_PATH);
  if (length == 0 || length >= MAX_PATH) return;
  ScriptState& state = State();
  std::string error;
  if (!w16::ReadScriptFile(path, &state.actions, &error)) StopRun(kStopBadScript, error);
  EnumResourceNamesA(GetModuleHandleA(nullptr), MAKEINTRESOURCEA(5), CollectTemplate, 0);
  state.inUse = true;
  SetWindowsHookExA(WH_CALLWNDPROC, WatchText, nullptr, GetCurrentThreadId());
  SetTimer(nullptr, 0, kTickMs, Tick);
}

void ScriptFinish() {
  ScriptState& state = State();
  if (!state.inUse || state.next >= state.actions.size()) return;
  size_t left = state.actions.size() - state.next;
  const ScriptAction& a = state.actions[state.next];
  WriteError("w16: script: " + std::to_string(left) + " action" + (left == 1 ? "" : "s") +
             " left unused, the next: line " + std::to_string(a.line) + ": " + a.source);
}

}  // namespace win32shim
