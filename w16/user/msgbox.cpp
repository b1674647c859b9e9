// msgbox.cpp - MessageBox and MessageBeep.
//
// A message box is a small modal window of its own: caption, the platform's
// icon for the MB_ICON kind, the text word-wrapped and the box sized to it,
// and the button row of the MB_ type, centred on the screen. The transcript
// records every box and its answer; a hook set by a test (SetMessageBoxHook)
// answers instead of the person or the script.
#include <cstdio>
#include <string>

#include "user/transcript.h"
#include "user/controls.h"
#include "user/dialog.h"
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

struct BoxButton {
  int id;
  const char* label;
};

// The buttons of each MB_ type, left to right; an unknown type shows OK.
int ButtonsOf(UINT style, BoxButton* out) {
  static const BoxButton kOk = {IDOK, "OK"}, kCancel = {IDCANCEL, "Cancel"},
                         kAbort = {IDABORT, "&Abort"}, kRetry = {IDRETRY, "&Retry"},
                         kIgnore = {IDIGNORE, "&Ignore"}, kYes = {IDYES, "&Yes"},
                         kNo = {IDNO, "&No"};
  switch (style & MB_TYPEMASK) {
    case MB_OKCANCEL: out[0] = kOk; out[1] = kCancel; return 2;
    case MB_ABORTRETRYIGNORE: out[0] = kAbort; out[1] = kRetry; out[2] = kIgnore; return 3;
    case MB_YESNOCANCEL: out[0] = kYes; out[1] = kNo; out[2] = kCancel; return 3;
    case MB_YESNO: out[0] = kYes; out[1] = kNo; return 2;
    case MB_RETRYCANCEL: out[0] = kRetry; out[1] = kCancel; return 2;
    default: out[0] = kOk; return 1;
  }
}

LPCSTR IconOf(UINT style) {
  switch (style & MB_ICONMASK) {
    case MB_ICONHAND: return IDI_HAND;
    case MB_ICONQUESTION: return IDI_QUESTION;
    case MB_ICONEXCLAMATION: return IDI_EXCLAMATION;
    case MB_ICONASTERISK: return IDI_ASTERISK;
    default: return nullptr;
  }
}

// The box's own dialog procedure: a button ends it with its id. Escape
// (IDCANCEL) and the system menu's Close end it with IDCANCEL when there is
// a Cancel button, with IDOK when OK is the only one, and do nothing
// otherwise, as on the platform.
BOOL CALLBACK BoxProc(HWND dlg, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_SYSCOMMAND && (wParam & 0xFFF0) == SC_CLOSE) {
    SendMessage(dlg, WM_COMMAND, IDCANCEL, 0);
    return TRUE;
  }
  if (msg != WM_COMMAND) return FALSE;
  int id = wParam;
  if (id == IDCANCEL && GetDlgItem(dlg, IDCANCEL) == nullptr) {
    if (GetDlgItem(dlg, IDOK) != nullptr && GetDlgItem(dlg, IDNO) == nullptr &&
        GetDlgItem(dlg, IDRETRY) == nullptr)
      EndDialog(dlg, IDOK);
    return TRUE;
  }
  if (GetDlgItem(dlg, id) != nullptr) EndDialog(dlg, id);
  return TRUE;
}

void BoxItems(HWND dlg) {
  user::Window* w = user::Find(dlg);
  for (HWND h : w->children) {
    user::Window* c = user::Find(h);
    if (c->cls->name != "button") continue;
    RECT rc = user::ScreenRect(c);
    char where[64];
    std::snprintf(where, sizeof where, " %d,%d %dx%d", rc.left, rc.top, rc.right - rc.left,
                  rc.bottom - rc.top);
    TranscriptLine("item box " + std::to_string(c->id) + " " + TranscriptQuote(c->text) + where);
  }
}

// Makes the box: the text wrapped to at most 3/5 of the screen's width, the
// icon at its left, the buttons centred below, all in the system font;
// centred on the screen. Gives its result, or 0 when it cannot be made.
int RunBox(HWND owner, const char* text, const char* caption, UINT style) {
  using namespace user;
  BoxButton buttons[3];
  int count = ButtonsOf(style, buttons);
  SIZE units = FontBaseUnits(nullptr);
  HDC dc = GetDC(nullptr);
  HGDIOBJ oldFont = SelectObject(dc, GetStockObject(SYSTEM_FONT));
  RECT textRect = {0, 0, ScreenWidth() * 3 / 5, 0};
  DrawText(dc, text, -1, &textRect, DT_CALCRECT | DT_WORDBREAK | DT_EXPANDTABS | DT_NOPREFIX);
  int buttonWidth = units.cx * 10;
  for (int i = 0; i < count; ++i) {
    RECT r = {0, 0, 0, 0};
    DrawText(dc, buttons[i].label, -1, &r, DT_CALCRECT | DT_SINGLELINE);
    if (r.right + 2 * units.cx > buttonWidth) buttonWidth = r.right + 2 * units.cx;
  }
  SelectObject(dc, oldFont);
  ReleaseDC(nullptr, dc);
  LPCSTR icon = IconOf(style);
  int margin = units.cx * 2;
  int iconSize = GetSystemMetrics(SM_CXICON);
  int textLeft = margin + (icon ? iconSize + margin : 0);
  int textWidth = textRect.right - textRect.left, textHeight = textRect.bottom - textRect.top;
  int gap = units.cx * 2;
  int buttonHeight = units.cy * 7 / 4;
  int rowWidth = count * buttonWidth + (count - 1) * gap;
  int clientWidth = textLeft + textWidth + margin;
  if (rowWidth + 2 * margin > clientWidth) clientWidth = rowWidth + 2 * margin;
  int bodyHeight = icon && iconSize > textHeight ? iconSize : textHeight;
  int clientHeight = margin + bodyHeight + margin + buttonHeight + margin;
  DWORD dlgStyle = WS_POPUP | WS_CAPTION | WS_SYSMENU;
  int frame = FrameThickness(dlgStyle, WS_EX_DLGMODALFRAME);
  int width = clientWidth + 2 * frame;
  int height = clientHeight + 2 * frame + GetSystemMetrics(SM_CYCAPTION) - GetSystemMetrics(SM_CYBORDER);
  int x = (ScreenWidth() - width) / 2, y = (ScreenHeight() - height) / 2;
  HWND dlg = CreateWindowEx(WS_EX_DLGMODALFRAME, kDialogClass, caption, dlgStyle, x, y, width,
                            height, owner, nullptr, nullptr, nullptr);
  Window* w = Find(dlg);
  if (w == nullptr) return 0;
  auto data = std::make_unique<DialogData>();
  data->proc = BoxProc;
  data->isBox = true;
  data->units = units;
  w->data = std::move(data);
  if (icon) {
    HWND iconWindow = CreateWindowEx(0, "static", "", WS_CHILD | WS_VISIBLE | SS_ICON, margin, margin,
                                     iconSize, iconSize, dlg, reinterpret_cast<HMENU>(0xFFFF),
                                     nullptr, nullptr);
    SendMessage(iconWindow, STM_SETICON,
                static_cast<WPARAM>(reinterpret_cast<uintptr_t>(LoadIcon(nullptr, icon))), 0);
  }
  int textTop = margin + (bodyHeight - textHeight) / 2;
  CreateWindowEx(0, "static", text, WS_CHILD | WS_VISIBLE | SS_LEFT | SS_NOPREFIX, textLeft, textTop,
                 textWidth, textHeight, dlg, reinterpret_cast<HMENU>(0xFFFF), nullptr, nullptr);
  int defIndex = (style & MB_DEFMASK) >> 8;
  if (defIndex >= count) defIndex = 0;
  int bx = (clientWidth - rowWidth) / 2, by = clientHeight - margin - buttonHeight;
  HWND defButton = nullptr;
  for (int i = 0; i < count; ++i) {
    DWORD bs = WS_CHILD | WS_VISIBLE | WS_TABSTOP | (i == defIndex ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON);
    HWND b = CreateWindowEx(0, "button", buttons[i].label, bs, bx + i * (buttonWidth + gap), by,
                            buttonWidth, buttonHeight, dlg,
                            reinterpret_cast<HMENU>(static_cast<uintptr_t>(buttons[i].id)), nullptr,
                            nullptr);
    if (i == defIndex) defButton = b;
    if (i == defIndex) DialogOf(dlg)->defId = static_cast<WORD>(buttons[i].id);
  }
  // Task-modal: every top-level window of the program is disabled while the
  // box is up; otherwise only the owner.
  std::vector<HWND> disabled;
  for (HWND h : TopLevels()) {
    if (h == dlg || !IsWindowEnabled(h)) continue;
    if ((style & MB_TASKMODAL) || owner == nullptr || h == owner) disabled.push_back(h);
  }
  for (HWND h : disabled) EnableWindow(h, FALSE);
  ShowWindow(dlg, SW_SHOWNORMAL);
  BoxItems(dlg);
  UpdateWindow(dlg);
  if (defButton != nullptr) SetFocus(defButton);
  int result = RunModalLoop(dlg);
  for (HWND h : disabled)
    if (IsWindow(h)) EnableWindow(h, TRUE);
  if (IsWindow(owner) && IsWindowVisible(owner)) SetActiveWindow(owner);
  DestroyWindow(dlg);
  return result < 0 ? 0 : result;
}

}  // namespace

void SetMessageBoxHook(MessageBoxHook hook) { State().hook = std::move(hook); }

}  // namespace w16

using namespace w16;

// MessageBox: a null text shows as empty and a null caption as "Error", as
// on the platform. An unknown MB_ type shows an OK button. The result is the
// id of the button chosen; 0 when the box cannot be made. MB_TASKMODAL (or
// no owner) disables every window of the program while the box is up.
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
    HWND owner = hwndParent;
    if (user::Window* w = user::TopOf(user::Find(owner))) owner = w->handle;
    else owner = nullptr;
    answer = RunBox(owner, text, caption, fuStyle);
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
  DisplayBell();
}
