// drawn.cpp - the texts each window last drew (windowdc.h: DrawnText).
//
// A control of the program's own class (the gauge) shows a text that is not
// its window text; the console and the transcript's readers still need to
// read it, as screen readers of the platform's time read the text-out calls.
// ExtTextOut (and so TextOut) and DrawText note each run drawn in a window's
// DC; the window's next paint, or its end, starts it again.
#include <map>
#include <string>

#include "gdi/windowdc.h"
#include "w16/layer.h"

namespace w16 {
namespace {

// window -> its texts of the current paint, pieces joined by one blank; a
// piece drawn again right after itself (the same text in two colours) counts once.
struct DrawnState {
  std::map<HWND, std::string> texts;
  std::map<HWND, std::string> last;  // the last piece, for that comparison
};

DrawnState& State() {
  static DrawnState state;
  return state;
}

void ResetDrawn() { State() = DrawnState(); }

ResetHook resetDrawn(ResetDrawn);

}  // namespace

void NoteDrawnText(HDC hdc, const char* text, int count) {
  HWND hwnd = WindowOfDC(hdc);
  if (hwnd == nullptr || text == nullptr || count <= 0) return;
  DrawnState& state = State();
  std::string piece(text, static_cast<size_t>(count));
  std::string& last = state.last[hwnd];
  if (piece == last) return;
  last = piece;
  std::string& all = state.texts[hwnd];
  if (!all.empty()) all += ' ';
  all += piece;
}

void ForgetDrawnText(HWND hwnd) {
  State().texts.erase(hwnd);
  State().last.erase(hwnd);
}

std::string DrawnText(HWND hwnd) {
  auto it = State().texts.find(hwnd);
  return it == State().texts.end() ? std::string() : it->second;
}

}  // namespace w16
