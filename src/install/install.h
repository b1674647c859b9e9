/*
 * install.h - the install loop: prepares the destination, then stages,
 * extracts and checks every entry of the package's file table, handing the
 * entries for the Windows system directory on to SystemFileInstall, with the
 * modeless progress dialog 200 (gauge 502, current file in 503).
 *
 * The decompressor's entry point _UnZIP (UnZipProc in package.h) gives 0 or
 * 1 for success, 4 or -5 when memory ran short, 50 when the disk is full;
 * any other status ends the run with fatal error 1000 + status (mod 65536).
 */
#ifndef SETUP_INSTALL_H
#define SETUP_INSTALL_H

#include <w16/windows.h>

/* 1 when every entry was installed or preserved; 0 after a fatal error
   (FatalError set) or a user stop ("User stopped install", dialog 212). */
BOOL InstallFiles(void);
/* Dialog 200's procedure: true for WM_INITDIALOG, false for the rest. */
BOOL CALLBACK InstallDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
/* 1 when NAME matches a preserve pattern (a rename pair with an empty
   replacement): same directory part, base name and extension, a part that
   begins with "*" matching any. */
BOOL IsPreserved(LPCSTR name);

void InstallReset(void); /* tests: MergeDir empty, InstallCancelled 0 */

#endif
