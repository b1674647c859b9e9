/*
 * globals.h - the state that the whole program shares.
 *
 * A path is a zero-terminated 8-bit string of at most 143 characters in a
 * 144-byte buffer, with backslash separators. Every global here is zero or
 * empty when the program starts; the module named beside each one sets it.
 */
#ifndef SETUP_GLOBALS_H
#define SETUP_GLOBALS_H

#include <w16/windows.h>

#define PATH_SIZE 144 /* bytes of every path buffer */

/* app/entry: the run sequence. */
extern HINSTANCE AppInstance; /* the program's own instance */
extern WORD CrashMode;        /* -C: the run log writes through to disk */
extern WORD SkipModem;        /* -M: logged, read by nothing else */
extern char PackagePath[PATH_SIZE]; /* -X file; empty for the program's own file */
extern WORD FatalError;       /* number of the run's fatal error; 0 while none, never reset */

/* app/flow: the destination, set by the search or by a typed directory. */
extern char DestDir[PATH_SIZE];
/* install: the directory whose IDB\MERGE.DB is merged; empty when none. */
extern char MergeDir[PATH_SIZE];

/* app/confirm: the user confirmed leaving. */
extern WORD UserExit;
/* install: the user stopped the install. */
extern WORD InstallCancelled;

/* ui/frame: owner of every dialog and message box; 0 while there is none. */
extern HWND FrameWindow;

#endif
