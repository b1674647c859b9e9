// script.cpp - the scripted user: reads the script (W16_SCRIPT or
// LoadScript), takes its actions when the program waits for input or, for
// an action held by `when`, when it pumps; turns them into input events on
// the same path a person's mouse and keyboard use (user::PostInput).
//
// The actions and the stop statuses are documented in script.h. A script
// that cannot be read stops the run with 92 at its first use, naming the
// line. A reset (for a program, its end after WinMain) with actions not yet
// taken says so on standard error and in the transcript.
#include "display/script.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <strings.h>
#include <vector>

#include "display/scriptfile.h"
#include "user/describe.h"
#include "user/transcript.h"
#include "w16/layer.h"

namespace w16 {
namespace {

using Action = ScriptAction;

constexpr uint64_t kWhenPumpLimit = 2000000;  // pumps a `when` may wait
constexpr DWORD kWhenTimeLimitMs = 300000;    // or milliseconds, whichever comes first

struct ScriptState {
  bool checked = false;        // W16_SCRIPT was looked at since the last reset
  bool inUse = false;          // a script drives the run
  std::vector<Action> actions;
  std::vector<Action> rules;   // the standing answers, in the script's order
  size_t next = 0;             // index of the next action to take
  uint64_t whenPumps = 0;      // pumps since the current `when` began waiting
  DWORD whenSince = 0;         // GetTickCount when it began
  bool whenWaiting = false;
};

ScriptState& State() {
  static ScriptState state;
  return state;
}

void ReportUnused();

void ResetScript() {
  ReportUnused();
  State() = ScriptState();
}

ResetHook resetScript(ResetScript);

// The script named by W16_SCRIPT, or null when that is unset or empty.
const char* ScriptPath() {
  const char* path = std::getenv("W16_SCRIPT");
  return path != nullptr && *path != '\0' ? path : nullptr;
}

// Moves the standing answers of ACTIONS into RULES.
void TakeOutRules(std::vector<Action>* actions, std::vector<Action>* rules) {
  std::vector<Action> plain;
  for (Action& a : *actions) (a.standing == Action::Plain ? plain : *rules).push_back(a);
  *actions = std::move(plain);
}

void LoadFromEnvironmentOnce() {
  ScriptState& state = State();
  if (state.checked) return;
  state.checked = true;
  const char* path = ScriptPath();
  if (path == nullptr) return;
  std::string error;
  std::vector<Action> actions;
  if (!ReadScriptFile(path, &actions, &error)) StopRun(kStopBadScript, error);
  TakeOutRules(&actions, &state.rules);
  state.actions = std::move(actions);
  state.inUse = true;
}

// The actions that the run never took: the rest of the script in use, or
// the whole of W16_SCRIPT when the program never waited for input. The run
// did not go as scripted, so a person or a test should see it at once; the
// exit status stays the program's. (A W16_SCRIPT that cannot be read was
// never in use: nothing to say.) The transcript takes the line also when its
// own reset came first, as it opens its file again to append.
void ReportUnused() {
  ScriptState& state = State();
  std::vector<Action> unread;
  const std::vector<Action>* actions = &state.actions;
  size_t next = state.next;
  if (!state.checked) {
    const char* path = ScriptPath();
    std::string error;
    if (path == nullptr || !ReadScriptFile(path, &unread, &error)) return;
    std::vector<Action> rules;
    TakeOutRules(&unread, &rules);
    actions = &unread;
    next = 0;
  } else if (!state.inUse) {
    return;
  }
  if (next >= actions->size()) return;
  size_t left = actions->size() - next;
  const Action& a = (*actions)[next];
  std::string what = "line " + std::to_string(a.line) + ": " + a.source;
  TranscriptLine("unused " + std::to_string(left) + " " + TranscriptQuote(what));
  std::fprintf(stderr, "w16: script: %zu action%s left unused, the next: %s\n", left,
               left == 1 ? "" : "s", what.c_str());
  std::fflush(stderr);
}

std::string Where(const Action& a) { return "script line " + std::to_string(a.line); }

// The active window's description; false when no window is active.
bool ActiveView(WindowView* view) { return DescribeWindow(GetActiveWindow(), view); }

void PostKey(UINT vk, char ch, bool shift, bool ctrl, bool alt) {
  InputEvent e;
  e.vk = vk;
  e.ch = ch;
  e.shift = shift;
  e.ctrl = ctrl;
  e.alt = alt;
  e.kind = InputEvent::KeyDown;
  user::PostInput(e);
  e.kind = InputEvent::KeyUp;
  user::PostInput(e);
}

void PostClick(POINT at, int times) {
  InputEvent e;
  e.x = at.x;
  e.y = at.y;
  e.button = 1;
  e.time = GetTickCount();
  e.kind = InputEvent::MouseMove;
  user::PostInput(e);
  for (int i = 0; i < times; ++i) {
    e.kind = InputEvent::ButtonDown;
    user::PostInput(e);
    e.kind = InputEvent::ButtonUp;
    user::PostInput(e);
  }
}

bool WhenHolds(const Action& a) {
  for (HWND h : ShownDialogs()) {
    WindowView w;
    if (!DescribeWindow(h, &w) || w.templateId != a.id) continue;
    HWND ctl = GetDlgItem(h, a.control);
    if (ctl == nullptr) continue;
    char text[1024];
    GetWindowText(ctl, text, sizeof text);
    if (std::string(text).find(a.text) != std::string::npos) return true;
  }
  return false;
}

std::string WhenText(const Action& a) {
  return "when " + std::to_string(a.id) + " " + std::to_string(a.control) + " " +
         TranscriptQuote(a.text);
}

// The control of ACTIVE that a click names, or null.
const ControlView* ClickTarget(const WindowView& active, const Action& a) {
  for (const ControlView& c : active.controls) {
    bool match = a.id >= 0 ? c.id == a.id
                           : strcasecmp(ShownText(c.text, true).c_str(), ShownText(a.text, true).c_str()) == 0;
    if (match) return &c;
  }
  return nullptr;
}

// Takes one action; true when it gave input.
bool Take(const Action& a) {
  WindowView active;
  bool isActive = ActiveView(&active);
  switch (a.kind) {
    case ActionKind::Click: {
      if (!isActive) StopRun(kStopBadScript, Where(a) + ": click with no active window");
      const ControlView* target = ClickTarget(active, a);
      if (target == nullptr)
        StopRun(kStopBadScript, Where(a) + ": no control " +
                                    (a.id >= 0 ? std::to_string(a.id) : TranscriptQuote(a.text)) +
                                    " in the active window");
      RECT rc = target->rect;
      PostClick({(rc.left + rc.right) / 2, (rc.top + rc.bottom) / 2}, 1);
      return true;
    }
    case ActionKind::Type:
      TranscriptLine("type " + TranscriptQuote(a.text));
      for (char c : a.text) {
        unsigned char u = static_cast<unsigned char>(c);
        UINT vk = std::isalnum(u) ? static_cast<UINT>(std::toupper(u)) : (c == ' ' ? VK_SPACE : 0);
        PostKey(vk, c, std::isupper(u) != 0, false, false);
      }
      return true;
    case ActionKind::Key: {
      unsigned vk;
      char ch;
      bool shift, ctrl, alt;
      if (!ParseKey(a.text, &vk, &ch, &shift, &ctrl, &alt))
        StopRun(kStopBadScript, Where(a) + ": unknown key " + a.text);
      TranscriptLine("key " + a.text);
      PostKey(vk, ch, shift, ctrl, alt);
      return true;
    }
    case ActionKind::Close:
    case ActionKind::Menu: {
      RECT box = isActive ? active.systemBox : RECT{0, 0, 0, 0};
      if (IsRectEmpty(&box))
        StopRun(kStopBadScript, Where(a) + ": the active window has no system menu");
      bool close = a.kind == ActionKind::Close;
      TranscriptLine(close ? "close" : "menu");
      PostClick({(box.left + box.right) / 2, (box.top + box.bottom) / 2}, close ? 2 : 1);
      return true;
    }
    case ActionKind::ExpectDialog:
      if (!isActive || !active.dialog || active.templateId != a.id)
        StopRun(kStopExpectFailed, Where(a) + ": expected dialog " + std::to_string(a.id));
      return false;
    case ActionKind::ExpectBox: {
      bool ok = false;
      if (isActive && active.box)
        for (const ControlView& c : active.controls)
          if (c.text.find(a.text) != std::string::npos) ok = true;
      if (!ok) StopRun(kStopExpectFailed, Where(a) + ": expected a box with " + TranscriptQuote(a.text));
      return false;
    }
    case ActionKind::Snap: {
      std::string error;
      if (!SaveScreenPng(a.text, &error)) StopRun(kStopBadScript, Where(a) + ": " + error);
      TranscriptLine("snap " + TranscriptQuote(a.text));
      return false;
    }
    case ActionKind::When:
      return false;
  }
  return false;
}

// The first standing answer for the active window, taken; false when none applies.
bool TakeRule() {
  WindowView active;
  if (!ActiveView(&active)) return false;
  for (const Action& rule : State().rules) {
    bool matches = rule.standing == Action::OnBox
                       ? active.box
                       : active.dialog && !active.box && active.templateId == rule.onTemplate;
    if (!matches) continue;
    if (rule.kind == ActionKind::Click && ClickTarget(active, rule) == nullptr) continue;
    W16_TRACE("script", "line %d answers", rule.line);
    return Take(rule);
  }
  return false;
}

}  // namespace

bool LoadScript(const std::string& text, std::string* error) {
  std::vector<Action> actions;
  std::string why;
  if (!ParseScript(text, &actions, &why)) {
    if (error != nullptr) *error = why;
    return false;
  }
  ScriptState& state = State();
  state = ScriptState();
  state.checked = true;
  state.inUse = true;
  TakeOutRules(&actions, &state.rules);
  state.actions = std::move(actions);
  return true;
}

bool ScriptInUse() {
  LoadFromEnvironmentOnce();
  return State().inUse;
}

bool ScriptTakeAtWait() {
  if (!ScriptInUse()) return false;
  if (TakeRule()) return true;
  ScriptState& state = State();
  for (;;) {
    if (state.next >= state.actions.size())
      StopRun(kStopScriptEnded, "the script has ended and input is awaited");
    const Action& a = state.actions[state.next];
    if (a.kind == ActionKind::When) {
      if (!WhenHolds(a))
        StopRun(kStopExpectFailed, Where(a) + ": input is awaited and " + WhenText(a) +
                                       " is not true");
      state.whenWaiting = false;
      state.next++;
      continue;
    }
    state.next++;
    W16_TRACE("script", "line %d taken at a wait", a.line);
    if (Take(a)) return true;
  }
}

void ScriptTakeAtPump() {
  if (!ScriptInUse()) return;
  ScriptState& state = State();
  if (state.next >= state.actions.size()) return;
  const Action& when = state.actions[state.next];
  if (when.kind != ActionKind::When) return;
  if (!state.whenWaiting) {
    state.whenWaiting = true;
    state.whenPumps = 0;
    state.whenSince = GetTickCount();
  }
  if (!WhenHolds(when)) {
    if (++state.whenPumps > kWhenPumpLimit || GetTickCount() - state.whenSince > kWhenTimeLimitMs)
      StopRun(kStopExpectFailed, Where(when) + ": " + WhenText(when) + " never came true");
    return;
  }
  state.whenWaiting = false;
  state.next++;
  W16_TRACE("script", "line %d came true while pumping", when.line);
  if (state.next < state.actions.size()) {
    const Action& held = state.actions[state.next];
    if (held.kind != ActionKind::When) {
      state.next++;
      Take(held);
    }
  }
}

std::string DescribeScreen() {
  WindowView w;
  if (!ActiveView(&w)) return "no active window";
  std::string out;
  if (w.box)
    out = "box " + TranscriptQuote(w.caption);
  else if (w.dialog && w.templateId != 0)
    out = "dialog " + std::to_string(w.templateId) + " " + TranscriptQuote(w.caption);
  else
    out = "window " + TranscriptQuote(w.caption);
  for (const ControlView& c : w.controls) {
    if (c.text.empty() || c.kind == ControlView::Other) continue;
    out += " " + TranscriptQuote(c.text);
    if (out.size() > 400) {
      out += " ...";
      break;
    }
  }
  return out;
}

void ScriptStopRun(int status, const std::string& why) {
  std::string screen = DescribeScreen();
  TranscriptLine("stop " + std::to_string(status) + " " + TranscriptQuote(why));
  std::fprintf(stderr, "w16: run stopped (%d): %s; on the screen: %s\n", status, why.c_str(),
               screen.c_str());
  std::fflush(stderr);
  std::exit(status);
}

}  // namespace w16
