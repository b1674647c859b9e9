/*
 * dialogs.cpp - the dialog manager: the table of open modeless dialogs, the
 * message pump that keeps them and the frame window alive, and the runners
 * of the modal dialogs.
 *
 * Rests on USER's dialogs (CreateDialog, DialogBox, IsDialogMessage) and its
 * queue (PeekMessage, TranslateMessage, DispatchMessage), and on the modal
 * procedures that CreateFrameWindow binds. Errors of the modeless table go
 * through ShowError and never end the run.
 */
#include "ui/dialogs.h"

#include <string.h>

#include "app/globals.h"
#include "log/log.h"
#include "ui/frame.h"
#include "ui/prompt.h"

#define MODELESS_SLOTS 4

/* One open modeless dialog. */
typedef struct tagModelessSlot {
  WORD id;        /* template id; 0 marks a free slot */
  HWND window;    /* from CreateDialog; meaningful only while id is not 0 */
  FARPROC proc;   /* the procedure bound by MakeProcInstance for this dialog */
} ModelessSlot;

/* Module state. At most one modal dialog of these runners is up at a time,
   so the two buffers are shared by all of them. */
static ModelessSlot ModelessTable[MODELESS_SLOTS]; /* all free at start */
static char DialogText[DIALOG_TEXT_SIZE]; /* 503 of the modal dialog; empty keeps the template's */
static char DialogDir[DIALOG_DIR_SIZE];   /* 501 of RunDirDialog, zero-terminated */
WORD DialogsFailed;                       /* 1 once DialogBox gave -1; never cleared in a run */

/* Copies at most SIZE - 1 characters of SOURCE (none when null) and a zero. */
static void CopyBounded(LPSTR target, LPCSTR source, WORD size) {
  WORD length = 0;

  if (source) {
    while (length < size - 1 && source[length]) length++;
    memcpy(target, source, length);
  }
  target[length] = 0;
}

HWND OpenModeless(WORD id, DLGPROC proc) {
  ModelessSlot* slot = 0;
  WORD i;

  for (i = 0; i < MODELESS_SLOTS && !slot; i++)
    if (ModelessTable[i].id == 0) slot = &ModelessTable[i];
  if (!slot) {
    ShowError("Too many simultaneous dialogs");
    return 0;
  }
  slot->proc = MakeProcInstance(AS_FARPROC(proc), AppInstance);
  if (!slot->proc) {
    ShowError("Failed MPI for dialog %d", id);
    return 0;
  }
  slot->window = CreateDialog(AppInstance, MAKEINTRESOURCE(id), FrameWindow, AS_DLGPROC(slot->proc));
  if (!slot->window) {
    FreeProcInstance(slot->proc);
    slot->proc = 0;
    ShowError("Failed to create dialog %d", id);
    return 0;
  }
  slot->id = id;
  return slot->window;
}

BOOL CloseModeless(WORD id) {
  WORD i;

  for (i = 0; i < MODELESS_SLOTS; i++) {
    if (ModelessTable[i].id == id && id != 0) {
      ModelessTable[i].id = 0;
      DestroyWindow(ModelessTable[i].window);
      FreeProcInstance(ModelessTable[i].proc);
      ModelessTable[i].window = 0;
      ModelessTable[i].proc = 0;
      return 1;
    }
  }
  ShowError("No such dialog open");
  return 0;
}

BOOL IsModelessDialogMessage(LPMSG msg) {
  WORD i;

  for (i = 0; i < MODELESS_SLOTS; i++)
    if (ModelessTable[i].id != 0 && IsDialogMessage(ModelessTable[i].window, msg)) return 1;
  return 0;
}

BOOL PumpMessages(void) {
  MSG msg;

  while (PeekMessage(&msg, 0, 0, 0, PM_REMOVE)) {
    if (msg.message == WM_QUIT) return 0;
    if (!IsModelessDialogMessage(&msg)) {
      TranslateMessage(&msg);
      DispatchMessage(&msg);
    }
  }
  return 1;
}

/* DialogBox with one of the bound modal procedures. Without a bound
   procedure (no frame window, or after its teardown) there is nothing to run
   the dialog with, which counts as a dialog that cannot be created. */
static int RunModal(WORD id, DLGPROC bound) {
  int result = DIALOG_FAILED;

  if (bound) result = DialogBox(AppInstance, MAKEINTRESOURCE(id), FrameWindow, bound);
  if (result == DIALOG_FAILED) {
    DialogsFailed = 1;
    LogPrint("Failed to run dialog %d", id);
  }
  return result;
}

int RunDialog(WORD id, LPCSTR text) {
  CopyBounded(DialogText, text, DIALOG_TEXT_SIZE);
  return RunModal(id, RunDialogInstance);
}

/* The caller's buffer holds PATH_SIZE bytes, so the edit field is limited to
   PATH_SIZE - 1 characters and no more than that is ever copied back. */
int RunDirDialog(WORD id, LPSTR dir, LPCSTR text) {
  int result;

  CopyBounded(DialogText, text, DIALOG_TEXT_SIZE);
  CopyBounded(DialogDir, dir, PATH_SIZE);
  result = RunModal(id, RunDirDialogInstance);
  if (result == CMD_OK) CopyBounded(dir, DialogDir, PATH_SIZE);
  return result;
}

/* IDOK and IDCANCEL are outside the command range, so Enter without a
   default button and Escape do nothing; leaving is only through a button or
   the system menu's Close, which counts as CMD_CANCEL. */
#define IS_COMMAND(id) ((id) >= CMD_FIRST && (id) <= CMD_LAST)

/* WM_SYSCOMMAND of either runner: exactly SC_CLOSE ends the dialog. */
static BOOL EndOnClose(HWND dialog, WPARAM command) {
  if (command != SC_CLOSE) return FALSE;
  EndDialog(dialog, CMD_CANCEL);
  return TRUE;
}

BOOL CALLBACK RunDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_INITDIALOG:
      if (DialogText[0]) SetDlgItemText(dialog, IDC_TEXT, DialogText);
      return TRUE;
    case WM_COMMAND:
      if (IS_COMMAND(wParam)) {
        EndDialog(dialog, wParam);
        return TRUE;
      }
      return FALSE;
    case WM_SYSCOMMAND:
      return EndOnClose(dialog, wParam);
  }
  return FALSE;
}

BOOL CALLBACK RunDirDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_INITDIALOG:
      SendDlgItemMessage(dialog, IDC_DIR, EM_LIMITTEXT, PATH_SIZE - 1, 0);
      SetDlgItemText(dialog, IDC_DIR, DialogDir);
      if (DialogText[0]) SetDlgItemText(dialog, IDC_TEXT, DialogText);
      return TRUE;
    case WM_COMMAND:
      /* The field is read only here: a Close leaves DialogDir as it was. */
      if (IS_COMMAND(wParam)) {
        if (GetDlgItemText(dialog, IDC_DIR, DialogDir, DIALOG_DIR_SIZE) <= 0) DialogDir[0] = 0;
        EndDialog(dialog, wParam);
        return TRUE;
      }
      return FALSE;
    case WM_SYSCOMMAND:
      return EndOnClose(dialog, wParam);
  }
  return FALSE;
}

void DialogsReset(void) {
  memset(ModelessTable, 0, sizeof ModelessTable);
  DialogText[0] = 0;
  DialogDir[0] = 0;
  DialogsFailed = 0;
}
