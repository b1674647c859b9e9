// dialog.h - the dialog manager's records, shared by dialog.cpp (templates,
// creation, the modal loop), dlgmgr.cpp (DefDlgProc, the keyboard
// interface) and msgbox.cpp (a message box is a dialog without a template).
#pragma once

#include <string>

#include "user/wnd.h"

namespace w16 {
namespace user {

struct DialogData : WindowData {
  DLGPROC proc = nullptr;   // the dialog procedure; null gives default processing only
  int templateId = 0;       // the template's resource id; 0 for none (a message box)
  bool isBox = false;       // a message box (its transcript lines differ)
  bool modal = false;       // its modal loop runs (DialogBox, MessageBox)
  bool ended = false;       // EndDialog was called
  int result = 0;           // EndDialog's result
  HFONT font = nullptr;     // the template's font, owned by the dialog; null: system font
  SIZE units = {0, 0};      // base units: pixels of 4 horizontal and 8 vertical dialog units
  HWND savedFocus = nullptr;  // the control that had the focus when the dialog was deactivated
  WORD defId = 0;           // DM_GETDEFID's id: the template's DEFPUSHBUTTON, or DM_SETDEFID's; 0 none
};

DialogData* DialogOf(HWND hwnd);
DialogData* DialogOf(const Window* w);

// Base units of a font (the system font for null): x from the average width
// of the 52 letters, y from the height, as the platform computes them.
SIZE FontBaseUnits(HFONT font);

// Gives the focus to the first tab stop of the dialog (selecting an edit's
// text); does nothing when it has none.
void FocusFirstTabStop(HWND dlg);

// Gives the focus to a control the way the dialog manager does: an edit's
// whole text is selected.
void FocusControl(HWND ctl);

// Runs the modal loop of DLG (shown, owner disabled by the caller) until
// EndDialog; gives its result, or -1 when WM_QUIT ended the loop.
int RunModalLoop(HWND dlg);

// The transcript's lines for a dialog or box that became visible.
void TranscriptShown(Window* dlg);

// The `click` line of a button pressed in a dialog, and the WM_COMMAND.
void PressButton(HWND dlg, HWND button);

}  // namespace user
}  // namespace w16
