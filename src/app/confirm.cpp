/*
 * confirm.cpp - ConfirmExit, the one way the user leaves the setup: dialog
 * 205 with Resume and Exit. Rests on RunDialog and the run log.
 */
#include "app/confirm.h"

#include "app/globals.h"
#include "log/log.h"
#include "ui/dialogs.h"

WORD UserExit; /* 1 once the user confirmed leaving; never reset in a run */

BOOL ConfirmExit(HWND window) {
  int result;

  if (window) ShowWindow(window, SW_HIDE);
  result = RunDialog(DLG_CONFIRM_EXIT, 0);
  if (result == CMD_EXIT) {
    LogPrint("User exit");
    UserExit = 1;
    return 1;
  }
  /* When the question cannot even be shown, no dialog of the flow can be:
     leave, or the caller would offer the same dead choice again and again.
     RunDialog has logged why; the user did not choose this. */
  if (result == DIALOG_FAILED) {
    UserExit = 1;
    return 1;
  }
  if (window) ShowWindow(window, SW_SHOW);
  return 0;
}
