/*
 * dialogs.h - the dialog manager and the message pump.
 *
 * The program has no central message loop: long operations call
 * PumpMessages between their steps. Modeless dialogs (the progress and
 * search dialogs) live in a table of four slots; modal dialogs run through
 * RunDialog (a text and a row of buttons) and RunDirDialog (a directory the
 * user types). Every dialog is a resource of the program owned by
 * FrameWindow.
 */
#ifndef SETUP_DIALOGS_H
#define SETUP_DIALOGS_H

#include <w16/windows.h>

/* Dialog templates. */
#define DLG_FIRST 200
#define DLG_PROGRESS 200     /* installation progress, modeless, gauge 502 */
#define DLG_WELCOME 201      /* Update / Review / Exit, text in 503 */
#define DLG_SEARCH 202       /* search progress, modeless, directory in 501 */
#define DLG_CONFIRM_EXIT 205 /* Resume / Exit */
#define DLG_REVIEW 208       /* Install / Restore / Cancel, directory in 501 */
#define DLG_MERGE 210        /* database merge progress, modeless, gauge 502 */
#define DLG_STOPPED 212      /* installation stopped, OK */
#define DLG_DONE 213         /* update done, OK */
#define DLG_NOT_FOUND 215    /* Continue / Exit, directory in 501, text in 503 */
#define DLG_LAST 215

/* Commands: any id from CMD_FIRST to CMD_LAST ends a modal dialog. */
#define CMD_FIRST 400
#define CMD_UPDATE 401
#define CMD_REVIEW 402
#define CMD_EXIT 403
#define CMD_CANCEL 406  /* Cancel or Exit of 208 and 215; closing any modal dialog */
#define CMD_RESUME 407
#define CMD_OK 408      /* OK, Install or Continue: the only one that returns a directory */
#define CMD_RESTORE 409
#define CMD_LAST 499

/* Controls shared by several dialogs. */
#define IDC_DIR 501   /* directory: edit field of 208 and 215, static of 202 */
#define IDC_GAUGE 502 /* the gauge of 200 and 210 */
#define IDC_TEXT 503  /* the text a runner puts into its dialog */

#define DIALOG_TEXT_SIZE 512 /* bytes of DialogText */
#define DIALOG_DIR_SIZE 256  /* bytes of DialogDir */

/* Procedure instances travel as FARPROC, as MakeProcInstance takes and gives
   them; the detour through void (*)(void) tells the compiler the cast is meant. */
#define AS_FARPROC(proc) ((FARPROC)(void (*)(void))(proc))
#define AS_DLGPROC(proc) ((DLGPROC)(void (*)(void))(proc))

/* DialogBox's result when the dialog cannot be created. */
#define DIALOG_FAILED (-1)

/* Set when a modal dialog could not be created: the screens are gone, and
   every loop of the flow that would show a dialog again stops. */
extern WORD DialogsFailed;

HWND OpenModeless(WORD id, DLGPROC proc); /* the window, or 0 after an error box */
BOOL CloseModeless(WORD id);              /* 1, or 0 after an error box */
BOOL PumpMessages(void);                  /* 0 when it stopped at WM_QUIT */
BOOL IsModelessDialogMessage(LPMSG msg);  /* 1 when an open modeless dialog took it */

/* The command that ended the dialog, or DIALOG_FAILED. */
int RunDialog(WORD id, LPCSTR text);
/* DIR (PATH_SIZE bytes) is shown in 501 and rewritten only after CMD_OK. */
int RunDirDialog(WORD id, LPSTR dir, LPCSTR text);

BOOL CALLBACK RunDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
BOOL CALLBACK RunDirDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);

void DialogsReset(void); /* tests: every slot free, buffers empty, flag clear */

#endif
