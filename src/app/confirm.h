/*
 * confirm.h - the exit confirmation (dialog 205) through which the user
 * leaves the setup; sets UserExit (app/globals.h) when the user confirms.
 */
#ifndef SETUP_CONFIRM_H
#define SETUP_CONFIRM_H

#include <w16/windows.h>

/* 1 when the user chose to leave, 0 to go on. WINDOW, when not 0, is the
   modeless dialog that asked; it is hidden while 205 is up, and shown again
   only when the setup goes on. */
BOOL ConfirmExit(HWND window);

#endif
