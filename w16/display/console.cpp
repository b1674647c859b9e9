// console.cpp - the console display: each dialog and message box is printed
// as text on the terminal (caption, texts, the edit field's contents, the
// buttons numbered), and the person's answer is read from standard input and
// turned into the input a click or keys would give: a number clicks that
// button, a single letter is Alt with that mnemonic, an empty line is Enter,
// and other text replaces the edit field's contents (when the dialog has
// one). The screen is still drawn, so snapshots work as with any display.
//
// Rests on the host's standard input and output (read, write, poll).
#include <poll.h>
#include <unistd.h>

#include <cctype>
#include <deque>
#include <string>

#include "display/display.h"
#include "user/controls.h"
#include "user/dialog.h"
#include "user/wnd.h"
#include "w16/layer.h"

namespace w16 {
namespace {

struct ConsoleState {
  std::deque<InputEvent> pending;  // events made from the last answer, not yet taken
  std::string shown;               // the last screen printed, so it is printed once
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

std::string Plain(const std::string& text, bool prefix) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    if (prefix && text[i] == '&' && i + 1 < text.size()) ++i;
    out += text[i];
  }
  return out;
}

std::vector<HWND> Buttons(user::Window* w) {
  std::vector<HWND> out;
  for (HWND h : w->children) {
    user::Window* c = user::Find(h);
    if (c->cls->name == "button" && (c->style & WS_VISIBLE)) out.push_back(h);
  }
  return out;
}

HWND EditOf(user::Window* w) {
  for (HWND h : w->children) {
    user::Window* c = user::Find(h);
    if (c->cls->name == "edit" && (c->style & WS_VISIBLE)) return h;
  }
  return nullptr;
}

std::string Describe(user::Window* w) {
  std::string out = "\n== " + (w->text.empty() ? std::string("Setup") : w->text) + " ==\n";
  for (HWND h : w->children) {
    user::Window* c = user::Find(h);
    if (!(c->style & WS_VISIBLE)) continue;
    if (c->cls->name == "static" && (c->style & 0x0F) <= SS_RIGHT && !c->text.empty())
      out += "  " + Plain(c->text, !(c->style & SS_NOPREFIX)) + "\n";
    if (c->cls->name == "edit") {
      char text[512];
      GetWindowText(h, text, sizeof text);
      out += "  [" + std::string(text) + "]\n";
    }
  }
  std::vector<HWND> buttons = Buttons(w);
  std::string row = " ";
  for (size_t i = 0; i < buttons.size(); ++i)
    row += " " + std::to_string(i + 1) + ") " + Plain(user::Find(buttons[i])->text, true);
  out += row + "\n";
  out += "Choose 1-" + std::to_string(buttons.size()) + " or a button's letter";
  if (EditOf(w) != nullptr) out += ", or type the new text of the field";
  out += ": ";
  return out;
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

void Click(HWND h) {
  RECT rc = user::ScreenRect(user::Find(h));
  InputEvent e;
  e.x = (rc.left + rc.right) / 2;
  e.y = (rc.top + rc.bottom) / 2;
  e.button = 1;
  e.kind = InputEvent::ButtonDown;
  State().pending.push_back(e);
  e.kind = InputEvent::ButtonUp;
  State().pending.push_back(e);
}

// Turns one answer line into events; false when it means nothing here.
bool Answer(user::Window* w, const std::string& line) {
  std::vector<HWND> buttons = Buttons(w);
  if (line.empty()) {
    Key(VK_RETURN, '\r', false, false);
    return true;
  }
  bool digits = true;
  for (char c : line) digits = digits && std::isdigit(static_cast<unsigned char>(c));
  if (digits) {
    size_t n = std::stoul(line);
    if (n < 1 || n > buttons.size()) return false;
    Click(buttons[n - 1]);
    return true;
  }
  if (line.size() == 1 && std::isalpha(static_cast<unsigned char>(line[0]))) {
    char letter = static_cast<char>(std::toupper(static_cast<unsigned char>(line[0])));
    for (HWND b : buttons)
      if (user::Mnemonic(user::Find(b)->text.c_str()) == letter) {
        Key(static_cast<UINT>(letter), static_cast<char>(std::tolower(letter)), false, true);
        return true;
      }
  }
  HWND edit = EditOf(w);
  if (edit == nullptr) return false;
  Click(edit);
  Key(VK_HOME, 0, false, false);
  Key(VK_END, 0, true, false);
  for (char c : line) {
    unsigned char u = static_cast<unsigned char>(c);
    Key(std::isalnum(u) ? static_cast<UINT>(std::toupper(u)) : 0, c, std::isupper(u) != 0, false);
  }
  return true;
}

bool ReadLine(std::string* line, int timeoutMs) {
  line->clear();
  for (;;) {
    struct pollfd p = {0, POLLIN, 0};
    int ready = ::poll(&p, 1, timeoutMs);
    if (ready <= 0) return false;
    char c;
    ssize_t n = ::read(0, &c, 1);
    if (n <= 0) return !line->empty();
    if (c == '\n') return true;
    if (c != '\r') *line += c;
  }
}

bool Poll(InputEvent* event) {
  ConsoleState& state = State();
  if (state.pending.empty()) return false;
  *event = state.pending.front();
  state.pending.pop_front();
  return true;
}

bool Wait(InputEvent* event, int timeoutMs) {
  ConsoleState& state = State();
  for (;;) {
    if (Poll(event)) return true;
    user::Window* w = user::Find(user::Active());
    if (w == nullptr || !user::IsDialog(w)) return false;
    std::string screen = Describe(w);
    if (screen != state.shown) Write(screen);
    else Write("> ");
    state.shown = screen;
    std::string line;
    if (!ReadLine(&line, timeoutMs)) return false;
    if (!Answer(w, line)) Write("  (not one of the choices)\n");
  }
}

void Bell() { Write("\a"); }

const DisplayBackend kConsole = {"console", nullptr, nullptr, nullptr, Poll, Wait, Bell};

bool registered = (RegisterConsoleDisplay(&kConsole), true);

}  // namespace

void EnsureConsoleDisplay() {
  if (!registered) registered = (RegisterConsoleDisplay(&kConsole), true);
}

}  // namespace w16
