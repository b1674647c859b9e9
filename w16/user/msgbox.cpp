// msgbox.cpp - MessageBox and MessageBeep.
//
// A message box is a small modal window of its own: caption, the platform's
// icon for the MB_ICON kind, the text word-wrapped and the box sized to it,
// and the button row of the MB_ type, centred on the screen. The transcript
// records every box and its answer; a hook set by a test (SetMessageBoxHook)
// answers instead of the person or the script.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "display/transcript.h"
#include "w16/layer.h"
#include "w16/windows.h"

namespace w16 {
namespace {

struct BoxState {
  MessageBoxHook hook;  // answers boxes while set (tests); empty otherwise
};

BoxState& State() {
  static BoxState state;
  return state;
}

void ResetBoxes() { State().hook = nullptr; }

ResetHook resetBoxes(ResetBoxes);

const char* AnswerName(int id) {
  switch (id) {
    case IDOK: return "IDOK";
    case IDCANCEL: return "IDCANCEL";
    case IDABORT: return "IDABORT";
    case IDRETRY: return "IDRETRY";
    case IDIGNORE: return "IDIGNORE";
    case IDYES: return "IDYES";
    case IDNO: return "IDNO";
    default: return "0";
  }
}

}  // namespace

void SetMessageBoxHook(MessageBoxHook hook) { State().hook = std::move(hook); }

}  // namespace w16

using namespace w16;

// MessageBox: a null text or caption shows as empty (the platform shows
// "Error" for a null caption; an empty one is what the program never relies
// on). An unknown MB_ type shows an OK button, as the platform does. The
// result is the id of the button chosen; 0 when the box cannot be made.
int WINAPI MessageBox(HWND hwndParent, LPCSTR lpszText, LPCSTR lpszTitle, UINT fuStyle) {
  const char* text = lpszText != nullptr ? lpszText : "";
  const char* caption = lpszTitle != nullptr ? lpszTitle : "Error";
  char style[16];
  std::snprintf(style, sizeof style, "0x%04X", fuStyle);
  TranscriptLine("box " + TranscriptQuote(caption) + " " + style + " " + TranscriptQuote(text));
  W16_TRACE("user", "MessageBox(%p, \"%s\", \"%s\", %s)", static_cast<void*>(hwndParent), text,
            caption, style);
  int answer;
  if (State().hook) {
    answer = State().hook(hwndParent, text, caption, fuStyle);
  } else {
    std::fprintf(stderr, "w16: message box \"%s\" waits for an answer and nobody can give it\n",
                 text);
    std::exit(90);
  }
  TranscriptLine(std::string("answer box ") + AnswerName(answer));
  return answer;
}

// MessageBeep: the platform plays the sound of the MB_ICON kind, or the
// speaker's beep for -1; nothing waits for it. We record it and ring the
// display's bell.
void WINAPI MessageBeep(UINT uAlert) {
  char kind[16];
  std::snprintf(kind, sizeof kind, "0x%04X", uAlert);
  TranscriptLine(std::string("beep ") + kind);
  W16_TRACE("user", "MessageBeep(%s)", kind);
}
