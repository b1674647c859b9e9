// dlgmgr.cpp - the dialog manager's behaviour: DefDlgProc, IsDialogMessage
// (the keyboard interface) and GetNextDlgTabItem.
//
// Keys, as the platform gives them: Tab and Shift+Tab move among the
// WS_TABSTOP controls in template order; arrows move within a group; Enter
// presses the button drawn as the default (DM_GETDEFID's id when none is,
// else IDOK); Escape sends WM_COMMAND IDCANCEL; Alt+letter (or the letter alone
// when the focus takes no characters) presses the button of that mnemonic,
// or moves to the control after a static text with it. Alt+F4 reaches
// DefWindowProc, which sends WM_SYSCOMMAND SC_CLOSE to the dialog.
//
// The default button follows the focus, as on the platform: a push button
// that takes the focus is drawn as the default (the thick outline), and the
// dialog's own default (DM_GETDEFID: the template's DEFPUSHBUTTON, or what
// DM_SETDEFID set) gets the outline back when the focus moves to a control
// that is not a push button. So Enter always presses the button that looks
// like the one it presses.
#include <cctype>

#include "user/transcript.h"
#include "user/controls.h"
#include "user/dialog.h"
#include "w16/layer.h"

namespace w16 {
namespace user {
namespace {

bool Usable(Window* c) { return c != nullptr && (c->style & WS_VISIBLE) && !(c->style & WS_DISABLED); }

bool Holds(HWND outer, HWND inner) {
  for (Window* p = Find(inner); p != nullptr; p = p->parent ? Find(p->parent) : nullptr)
    if (p->handle == outer) return true;
  return false;
}

// The dialog's direct child that holds HWND (a control), or null.
HWND ControlOf(HWND dlg, HWND hwnd) {
  for (Window* p = Find(hwnd); p != nullptr; p = p->parent ? Find(p->parent) : nullptr)
    if (p->parent == dlg) return p->handle;
  return nullptr;
}

LRESULT DlgCode(HWND ctl, const MSG* msg) {
  return SendMessage(ctl, WM_GETDLGCODE, 0, reinterpret_cast<LPARAM>(msg));
}

// DM_GETDEFID's id, else IDOK (what Enter means in a dialog without one).
int DefaultId(HWND dlg) {
  LRESULT def = SendMessage(dlg, DM_GETDEFID, 0, 0);
  return HIWORD(def) == DC_HASDEFID ? LOWORD(def) : IDOK;
}

// The push button drawn as the default: the focused one, else the dialog's
// default; null when no visible control has the thick outline.
HWND DrawnDefault(HWND dlg) {
  for (HWND h : Find(dlg)->children) {
    Window* c = Find(h);
    if (c->cls->name == "button" && (c->style & WS_VISIBLE) && (c->style & 0x0F) == BS_DEFPUSHBUTTON)
      return h;
  }
  return nullptr;
}

// Gives the thick outline to the push button BUTTON and takes it from every
// other; a null BUTTON leaves none with it. Only a button whose style changes
// is redrawn.
void DrawAsDefault(HWND dlg, HWND button) {
  for (HWND h : Find(dlg)->children) {
    Window* c = Find(h);
    if (c->cls->name != "button" || !IsPushButton(c->style)) continue;
    DWORD style = (c->style & ~0x0FUL) | (h == button ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON);
    if (style != c->style) SendMessage(h, BM_SETSTYLE, static_cast<WPARAM>(style & 0xFFFF), TRUE);
  }
}

// The next (or previous) usable control within the group of CTL: groups
// start at a WS_GROUP control.
HWND NextInGroup(HWND dlg, HWND ctl, bool previous) {
  Window* d = Find(dlg);
  std::vector<HWND>& kids = d->children;
  int n = static_cast<int>(kids.size());
  int at = -1;
  for (int i = 0; i < n; ++i)
    if (kids[i] == ctl) at = i;
  if (at < 0) return nullptr;
  int start = at, end = at;
  while (start > 0 && !(Find(kids[start])->style & WS_GROUP)) start--;
  while (end + 1 < n && !(Find(kids[end + 1])->style & WS_GROUP)) end++;
  int size = end - start + 1;
  for (int step = 1; step < size; ++step) {
    int i = start + ((at - start) + (previous ? size - step : step)) % size;
    if (Usable(Find(kids[i])) && !(DlgCode(kids[i], nullptr) & DLGC_STATIC)) return kids[i];
  }
  return nullptr;
}

// The control whose text has mnemonic LETTER, searching after the focus.
HWND ControlWithMnemonic(HWND dlg, char letter) {
  Window* d = Find(dlg);
  std::vector<HWND>& kids = d->children;
  int n = static_cast<int>(kids.size());
  int from = 0;
  HWND focus = ControlOf(dlg, Focus());
  for (int i = 0; i < n; ++i)
    if (kids[i] == focus) from = i + 1;
  for (int k = 0; k < n; ++k) {
    Window* c = Find(kids[(from + k) % n]);
    if (!Usable(c)) continue;
    if ((c->style & SS_NOPREFIX) && c->cls->name == "static") continue;
    if (c->cls->name == "edit") continue;
    if (Mnemonic(c->text.c_str()) == letter) return c->handle;
  }
  return nullptr;
}

// A mnemonic's effect: a push button is pressed; a static text gives the
// focus to the next tab stop after it.
void ActOnMnemonic(HWND dlg, HWND ctl) {
  Window* c = Find(ctl);
  if (c->cls->name == "button") {
    FocusControl(ctl);
    PressButton(dlg, ctl);
  } else {
    HWND next = GetNextDlgTabItem(dlg, ctl, FALSE);
    if (next != nullptr) FocusControl(next);
  }
}

}  // namespace

void FocusMoved(HWND focus) {
  Window* w = Find(focus);
  if (w == nullptr || w->parent == nullptr) return;
  HWND dlg = nullptr;
  for (Window* p = Find(w->parent); p != nullptr; p = p->parent ? Find(p->parent) : nullptr)
    if (IsDialog(p)) dlg = p->handle;
  if (dlg == nullptr) return;
  HWND ctl = ControlOf(dlg, focus);
  if (ctl == nullptr) return;
  if (DlgCode(ctl, nullptr) & (DLGC_DEFPUSHBUTTON | DLGC_UNDEFPUSHBUTTON))
    DrawAsDefault(dlg, ctl);
  else
    DrawAsDefault(dlg, GetDlgItem(dlg, DefaultId(dlg)));
}

char Mnemonic(const char* text) {
  for (const char* p = text; *p != '\0'; ++p) {
    if (*p != '&') continue;
    if (p[1] == '&') {
      ++p;
      continue;
    }
    if (p[1] == '\0') return 0;
    return static_cast<char>(toupper(static_cast<unsigned char>(p[1])));
  }
  return 0;
}

void FocusControl(HWND ctl) {
  if (DlgCode(ctl, nullptr) & DLGC_HASSETSEL) SendMessage(ctl, EM_SETSEL, 0, MAKELPARAM(0, 0x7FFF));
  SetFocus(ctl);
}

void FocusFirstTabStop(HWND dlg) {
  HWND first = GetNextDlgTabItem(dlg, nullptr, FALSE);
  if (first != nullptr) FocusControl(first);
}

}  // namespace user
}  // namespace w16

using namespace w16;
using namespace w16::user;

// GetNextDlgTabItem: the next (or previous) visible, enabled WS_TABSTOP
// control after hwndCtrl, going round; with a null control the first (or
// last). NULL for a bad dialog or one without tab stops; hwndCtrl itself
// when it is the only one.
HWND WINAPI GetNextDlgTabItem(HWND hwndDlg, HWND hwndCtrl, BOOL fPrevious) {
  Window* d = Find(hwndDlg);
  if (d == nullptr) return nullptr;
  std::vector<HWND>& kids = d->children;
  int n = static_cast<int>(kids.size());
  if (n == 0) return nullptr;
  int at = fPrevious ? 0 : n - 1;  // so that the first step lands on the first or the last
  HWND ctl = ControlOf(hwndDlg, hwndCtrl);
  for (int i = 0; i < n; ++i)
    if (kids[i] == ctl) at = i;
  for (int step = 1; step <= n; ++step) {
    int i = (at + (fPrevious ? n - step : step)) % n;
    Window* c = Find(kids[i]);
    if (Usable(c) && (c->style & WS_TABSTOP)) return kids[i];
  }
  return nullptr;
}

// IsDialogMessage: FALSE for a message that is not for the dialog or one of
// its controls (or a bad dialog). Every other message is handled here:
// dialog keys take their effect, the rest are translated and dispatched,
// and the result is TRUE, as on the platform.
BOOL WINAPI IsDialogMessage(HWND hwndDlg, LPMSG lpmsg) {
  if (lpmsg == nullptr || Find(hwndDlg) == nullptr) return FALSE;
  if (!Holds(hwndDlg, lpmsg->hwnd)) return FALSE;
  HWND focus = Focus();
  HWND ctl = ControlOf(hwndDlg, lpmsg->hwnd);
  LRESULT code = ctl != nullptr ? DlgCode(lpmsg->hwnd, lpmsg) : 0;
  bool wantsAll = (code & DLGC_WANTMESSAGE) != 0;
  switch (lpmsg->message) {
    case WM_KEYDOWN:
      if (wantsAll) break;
      switch (lpmsg->wParam) {
        case VK_TAB: {
          if (code & DLGC_WANTTAB) break;
          // Shift as the queue took the key.
          bool back = ShiftDown();
          HWND next = GetNextDlgTabItem(hwndDlg, focus, back ? TRUE : FALSE);
          if (next != nullptr) FocusControl(next);
          return TRUE;
        }
        case VK_LEFT:
        case VK_UP:
        case VK_RIGHT:
        case VK_DOWN: {
          if (code & DLGC_WANTARROWS) break;
          HWND next = ctl ? NextInGroup(hwndDlg, ctl, lpmsg->wParam == VK_LEFT || lpmsg->wParam == VK_UP) : nullptr;
          if (next != nullptr) FocusControl(next);
          return TRUE;
        }
        case VK_RETURN: {
          HWND button = DrawnDefault(hwndDlg);
          if (button == nullptr) button = GetDlgItem(hwndDlg, DefaultId(hwndDlg));
          if (button != nullptr && Usable(Find(button))) {
            PressButton(hwndDlg, button);
          } else if (button == nullptr) {
            // No control of that id: the dialog procedure still hears of Enter.
            SendMessage(hwndDlg, WM_COMMAND, static_cast<WPARAM>(DefaultId(hwndDlg)),
                        MAKELPARAM(0, BN_CLICKED));
          } else {
            MessageBeep(0);
          }
          return TRUE;
        }
        case VK_ESCAPE: {
          HWND cancel = GetDlgItem(hwndDlg, IDCANCEL);
          SendMessage(hwndDlg, WM_COMMAND, IDCANCEL,
                      MAKELPARAM(reinterpret_cast<uintptr_t>(cancel), BN_CLICKED));
          return TRUE;
        }
        default:
          break;
      }
      break;
    case WM_CHAR:
      if (wantsAll || (code & DLGC_WANTCHARS)) break;
      if (lpmsg->wParam > ' ' && lpmsg->wParam < 0x7F) {
        HWND target = ControlWithMnemonic(hwndDlg, static_cast<char>(toupper(lpmsg->wParam)));
        if (target != nullptr) {
          ActOnMnemonic(hwndDlg, target);
          return TRUE;
        }
      }
      break;
    case WM_SYSCHAR:
      if (lpmsg->wParam > ' ' && lpmsg->wParam < 0x7F) {
        HWND target = ControlWithMnemonic(hwndDlg, static_cast<char>(toupper(lpmsg->wParam)));
        if (target != nullptr) {
          ActOnMnemonic(hwndDlg, target);
          return TRUE;
        }
      }
      break;
    default:
      break;
  }
  TranslateMessage(lpmsg);
  DispatchMessage(lpmsg);
  return TRUE;
}

// DefDlgProc: the dialog class's window procedure. The dialog procedure sees
// every message first; TRUE means it handled it (the result is then
// DWL_MSGRESULT, or the procedure's own value for WM_CTLCOLOR and
// WM_INITDIALOG), FALSE asks for the default processing below.
LRESULT WINAPI DefDlgProc(HWND hwndDlg, UINT uMsg, WPARAM wParam, LPARAM lParam) {
  Window* w = Find(hwndDlg);
  DialogData* d = DialogOf(w);
  if (w == nullptr) return 0;
  if (d != nullptr) {
    if (uMsg == WM_SHOWWINDOW) {
      if (wParam) {
        // Recorded once the window shows, with its controls' places.
        w->style |= WS_VISIBLE;
        TranscriptShown(w);
        w->style &= ~WS_VISIBLE;
      } else if (!d->isBox) {
        TranscriptLine("dialog " + std::to_string(d->templateId) + " hidden");
      }
    }
    if (uMsg == WM_DESTROY && !d->isBox)
      TranscriptLine("dialog " + std::to_string(d->templateId) + " closed");
    if (d->proc != nullptr) {
      BOOL handled = d->proc(hwndDlg, uMsg, wParam, lParam);
      if (!IsWindow(hwndDlg)) return handled;
      if (handled) {
        if (uMsg == WM_CTLCOLOR || uMsg == WM_INITDIALOG || uMsg == WM_QUERYDRAGICON) return handled;
        return GetWindowLong(hwndDlg, DWL_MSGRESULT);
      }
      w = Find(hwndDlg);
      d = DialogOf(w);
      if (d == nullptr) return 0;
    }
  }
  switch (uMsg) {
    case WM_CLOSE: {
      HWND cancel = GetDlgItem(hwndDlg, IDCANCEL);
      if (cancel == nullptr || IsWindowEnabled(cancel))
        PostMessage(hwndDlg, WM_COMMAND, IDCANCEL,
                    MAKELPARAM(reinterpret_cast<uintptr_t>(cancel), BN_CLICKED));
      return 0;
    }
    case WM_ACTIVATE:
      if (d == nullptr) break;
      if (LOWORD(wParam) == WA_INACTIVE) {
        if (Holds(hwndDlg, Focus())) d->savedFocus = Focus();
      } else if (!Holds(hwndDlg, Focus())) {
        if (Find(d->savedFocus) != nullptr && Holds(hwndDlg, d->savedFocus))
          SetFocus(d->savedFocus);
        else if (Find(w->lastFocus) != nullptr && Holds(hwndDlg, w->lastFocus))
          FocusControl(w->lastFocus);
        else
          FocusFirstTabStop(hwndDlg);
      }
      return 0;
    case WM_SETFOCUS:
      if (d != nullptr) FocusFirstTabStop(hwndDlg);
      return 0;
    // The dialog's own default, not the button that the focus has made the
    // default for the while (the platform answers the same).
    case DM_GETDEFID:
      return d != nullptr && d->defId != 0 ? MAKELONG(d->defId, DC_HASDEFID) : 0;
    // Makes ID the dialog's default. The outline moves to it unless the
    // focus is on another push button, which keeps it while it has the focus.
    case DM_SETDEFID: {
      if (d == nullptr) return FALSE;
      d->defId = static_cast<WORD>(wParam);
      HWND focused = ControlOf(hwndDlg, Focus());
      if (focused == nullptr || !(DlgCode(focused, nullptr) & (DLGC_DEFPUSHBUTTON | DLGC_UNDEFPUSHBUTTON)))
        DrawAsDefault(hwndDlg, GetDlgItem(hwndDlg, d->defId));
      return TRUE;
    }
    case WM_NEXTDLGCTL: {
      HWND next = LOWORD(lParam) ? reinterpret_cast<HWND>(static_cast<uintptr_t>(wParam))
                                 : GetNextDlgTabItem(hwndDlg, Focus(), wParam ? TRUE : FALSE);
      if (next != nullptr) FocusControl(next);
      return 0;
    }
    case WM_NCDESTROY:
      if (d != nullptr && d->font != nullptr) {
        for (HWND h : w->children)
          if (Window* c = Find(h)) c->font = nullptr;
        DeleteObject(reinterpret_cast<HGDIOBJ>(d->font));
        d->font = nullptr;
      }
      return DefWindowProc(hwndDlg, uMsg, wParam, lParam);
    default:
      break;
  }
  return DefWindowProc(hwndDlg, uMsg, wParam, lParam);
}
