// console.cpp - the console display: every dialog and message box is shown
// as text on the terminal (consoleview.h lays it out), and the person's
// answer is read from standard input and turned into the input a click or
// keys would give: a number clicks that button, a single letter is Alt with
// that button's mnemonic, an empty line is Enter; in a dialog with an edit
// field, `=TEXT` (or any other text) replaces the field's contents. The
// screen is still drawn, so snapshots work as with any display.
//
// A modal dialog or box is printed when the program waits for its answer.
// A modeless one (the search, the progress of the install and of the merge)
// is printed when it appears, while the program pumps messages; when its
// lines change, a terminal gets them redrawn in place (when the dialog is
// the last thing printed), other output gets the changed lines as new lines.
// The person's lines are read while the program pumps too, so a modeless
// dialog's buttons work at any time.
//
// Rests on the host's standard input and output (read, write, poll, ioctl).
#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cctype>
#include <cstdlib>
#include <deque>
#include <map>
#include <string>
#include <vector>

#include "display/consoleview.h"
#include "display/display.h"
#include "w16/layer.h"

namespace w16 {
namespace {

// Invariants: `lastBlock` is the window whose lines were printed last and
// nothing was printed after them (null when something else was, or an open
// prompt follows them); `shown` holds the lines last printed for each
// window still on the screen.
struct ConsoleState {
  std::deque<InputEvent> pending;              // events made from the last answer, not yet taken
  std::map<HWND, std::vector<std::string>> shown;
  HWND lastBlock = nullptr;
  std::string typed;                           // read from standard input, not yet a whole line
  bool inputEnded = false;                     // standard input reached its end
  uint64_t generation = ~0ull;                 // the screen's generation when last looked at
};

ConsoleState& State() {
  static ConsoleState state;
  return state;
}

void ResetConsole() { State() = ConsoleState(); }

ResetHook resetConsole(ResetConsole);

void Write(const std::string& s) {
  size_t done = 0;
  while (done < s.size()) {
    ssize_t n = ::write(1, s.data() + done, s.size() - done);
    if (n <= 0) return;
    done += static_cast<size_t>(n);
  }
}

bool Terminal() { return isatty(1) != 0; }

// Columns of the terminal less one, so a full line never wraps by itself.
int Width() {
  struct winsize ws = {};
  if (ioctl(1, TIOCGWINSZ, &ws) == 0 && ws.ws_col >= 20) return ws.ws_col - 1;
  const char* columns = std::getenv("COLUMNS");
  int n = columns != nullptr ? std::atoi(columns) : 0;
  return n >= 20 ? n - 1 : 79;
}

std::string Joined(const std::vector<std::string>& lines) {
  std::string out;
  for (const std::string& l : lines) out += l + "\n";
  return out;
}

// Shows the lines of window HWND: all of them when they are new, else what
// changed (in place on a terminal when they are the last thing printed).
void Show(HWND hwnd, const std::vector<std::string>& lines) {
  ConsoleState& state = State();
  auto it = state.shown.find(hwnd);
  if (it != state.shown.end() && it->second == lines) return;
  if (it == state.shown.end()) {
    Write("\n" + Joined(lines));
  } else if (Terminal() && state.lastBlock == hwnd && it->second.size() == lines.size()) {
    // Up to each changed line, over it, and back below the block.
    std::string out;
    for (size_t i = 0; i < lines.size(); ++i) {
      if (lines[i] == it->second[i]) continue;
      std::string up = std::to_string(lines.size() - i);
      out += "\x1b[" + up + "A\r\x1b[2K" + lines[i] + "\x1b[" + up + "B\r";
    }
    Write(out);
  } else if (!Terminal() && it->second.size() == lines.size()) {
    std::string out;
    for (size_t i = 0; i < lines.size(); ++i)
      if (lines[i] != it->second[i]) out += lines[i] + "\n";
    Write(out);
  } else {
    Write("\n" + Joined(lines));
  }
  state.shown[hwnd] = lines;
  state.lastBlock = hwnd;
}

// Every shown dialog, back to front, printed or brought up to date; the
// windows that went are forgotten, so that one shown again is printed whole.
void ShowDialogs() {
  ConsoleState& state = State();
  std::vector<HWND> dialogs = ShownDialogs();
  for (auto it = state.shown.begin(); it != state.shown.end();) {
    bool still = false;
    for (HWND h : dialogs) still = still || h == it->first;
    if (!still && state.lastBlock == it->first) state.lastBlock = nullptr;
    it = still ? std::next(it) : state.shown.erase(it);
  }
  int width = Width();
  for (auto h = dialogs.rbegin(); h != dialogs.rend(); ++h) {
    WindowView view;
    if (DescribeWindow(*h, &view)) Show(*h, LayOut(view, width).lines);
  }
}

void Key(UINT vk, char ch, bool shift, bool alt) {
  InputEvent e;
  e.vk = vk;
  e.ch = ch;
  e.shift = shift;
  e.alt = alt;
  e.kind = InputEvent::KeyDown;
  State().pending.push_back(e);
  e.kind = InputEvent::KeyUp;
  State().pending.push_back(e);
}

void Click(const RECT& rc) {
  InputEvent e;
  e.x = (rc.left + rc.right) / 2;
  e.y = (rc.top + rc.bottom) / 2;
  e.button = 1;
  e.kind = InputEvent::ButtonDown;
  State().pending.push_back(e);
  e.kind = InputEvent::ButtonUp;
  State().pending.push_back(e);
}

void ReplaceField(const ControlView& edit, const std::string& text) {
  Click(edit.rect);
  Key(VK_HOME, 0, false, false);
  Key(VK_END, 0, true, false);
  Key(VK_DELETE, 0, false, false);
  for (char c : text) {
    unsigned char u = static_cast<unsigned char>(c);
    UINT vk = std::isalnum(u) ? static_cast<UINT>(std::toupper(u)) : (c == ' ' ? VK_SPACE : 0);
    Key(vk, c, std::isupper(u) != 0, false);
  }
}

// Turns one answer line into events; false when it means nothing here.
bool Answer(const ConsoleLayout& layout, const std::string& line) {
  if (line.empty()) {
    Key(VK_RETURN, '\r', false, false);
    return true;
  }
  if (layout.edit != nullptr && line[0] == '=') {
    ReplaceField(*layout.edit, line.substr(1));
    return true;
  }
  bool digits = line.size() <= 4;
  for (char c : line) digits = digits && std::isdigit(static_cast<unsigned char>(c));
  if (digits) {
    size_t n = std::stoul(line);
    if (n < 1 || n > layout.buttons.size()) return false;
    Click(layout.buttons[n - 1]->rect);
    return true;
  }
  if (line.size() == 1) {
    if (!std::isalpha(static_cast<unsigned char>(line[0]))) return false;
    char letter = static_cast<char>(std::toupper(static_cast<unsigned char>(line[0])));
    for (const ControlView* b : layout.buttons)
      if (b->mnemonic == letter) {
        Key(static_cast<UINT>(letter), static_cast<char>(std::tolower(letter)), false, true);
        return true;
      }
    return false;
  }
  if (layout.edit == nullptr) return false;
  ReplaceField(*layout.edit, line);
  return true;
}

// Takes a whole line out of what was typed; false when none is complete.
bool TakeLine(std::string* line) {
  ConsoleState& state = State();
  size_t end = state.typed.find('\n');
  if (end == std::string::npos) {
    if (!state.inputEnded || state.typed.empty()) return false;
    end = state.typed.size();
  }
  *line = state.typed.substr(0, end);
  state.typed.erase(0, end + 1 > state.typed.size() ? state.typed.size() : end + 1);
  while (!line->empty() && line->back() == '\r') line->pop_back();
  return true;
}

// Reads what standard input holds, waiting up to TIMEOUT_MS (negative:
// without limit) for a whole line; false when none came.
bool ReadLine(std::string* line, int timeoutMs) {
  ConsoleState& state = State();
  for (;;) {
    if (TakeLine(line)) return true;
    if (state.inputEnded) return false;
    struct pollfd p = {0, POLLIN, 0};
    if (::poll(&p, 1, timeoutMs) <= 0) return false;
    char buffer[256];
    ssize_t n = ::read(0, buffer, sizeof buffer);
    if (n <= 0) state.inputEnded = true;
    else state.typed.append(buffer, static_cast<size_t>(n));
  }
}

// The active window as the person sees it; false when it is no dialog.
bool ActiveDialog(WindowView* view) {
  return DescribeWindow(GetActiveWindow(), view) && view->dialog;
}

// While the program pumps: modeless dialogs come up to date (when the
// screen changed at all), and a line the person typed answers the active
// dialog.
bool Poll(InputEvent* event) {
  ConsoleState& state = State();
  if (state.pending.empty()) {
    uint64_t generation = ScreenGeneration();
    if (generation != state.generation) {
      state.generation = generation;
      ShowDialogs();
    }
    std::string line;
    WindowView view;
    if (ReadLine(&line, 0)) {
      if (!ActiveDialog(&view)) {
        state.typed.insert(0, line + "\n");  // kept for the next dialog
      } else {
        ConsoleLayout layout = LayOut(view, Width());
        if (!Answer(layout, line)) Write("  (not one of the choices)\n");
        state.lastBlock = nullptr;
      }
    }
  }
  if (state.pending.empty()) return false;
  *event = state.pending.front();
  state.pending.pop_front();
  return true;
}

// The program waits for the person: the active dialog is shown (or brought
// up to date) with its prompt, and the answer read.
bool Wait(InputEvent* event, int timeoutMs) {
  ConsoleState& state = State();
  for (;;) {
    if (!state.pending.empty()) return Poll(event);
    WindowView view;
    if (!ActiveDialog(&view)) return false;
    ShowDialogs();
    state.generation = ScreenGeneration();
    ConsoleLayout layout = LayOut(view, Width());
    Write(layout.prompt.empty() ? "> " : layout.prompt);
    state.lastBlock = nullptr;  // the prompt and the answer follow the block
    std::string line;
    if (!ReadLine(&line, timeoutMs)) return false;
    if (!Answer(layout, line)) Write("  (not one of the choices)\n");
  }
}

void Bell() { Write("\a"); }

const DisplayBackend kConsole = {"console", nullptr, nullptr, nullptr, Poll, Wait, Bell, nullptr};

}  // namespace

const DisplayBackend* ConsoleDisplay() { return &kConsole; }

}  // namespace w16
