/*
 * search.h - the previous-installation search: the walk of the fixed disks
 * that finds the client installation to update (walk.cpp), and the judgement
 * of one directory as such an installation (candidate.cpp).
 *
 * A directory is a candidate when its IDB folder holds a record database of
 * the client's type; a candidate is accepted when its version record names a
 * build on AcceptedBuilds; of the accepted ones the one whose database file
 * carries the latest FileStamp is the best.
 */
#ifndef SETUP_SEARCH_H
#define SETUP_SEARCH_H

#include <w16/windows.h>

#include "app/globals.h"
#include "install/fileutil.h"

/* One search: module state of walk.cpp and candidate.cpp. */
typedef struct tagSearchStateRec {
  HWND dialog;             /* the open search dialog 202; 0 while none */
  WORD SearchAborted;      /* the user confirmed Exit: every further step returns at once */
  FileStamp BestStamp;     /* stamp of the best accepted database; 0 = none yet */
  char BestDir[PATH_SIZE]; /* its directory; also the buffer of the WIN.INI value */
} SearchStateRec;

extern SearchStateRec SearchState;

/* 1 with OUTDIR (PATH_SIZE bytes, may be null) set to the most recent
   accepted installation; 0 with it empty when none was found, the user left
   the search, or dialog 202 could not be opened. */
BOOL FindPreviousInstall(LPSTR outDir);
void SearchDirectory(LPCSTR path);
BOOL FindFirstEntry(LPCSTR directory, LPCSTR pattern, WORD attributes, struct find_t FAR* block);
BOOL FindNextEntry(struct find_t FAR* block);
BOOL CALLBACK SearchDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);

/* 1 when DIR is a candidate, whatever its verdict; an accepted candidate
   more recent than BestStamp becomes the best. */
BOOL EvaluateCandidate(LPCSTR dir);
/* 1 when the database at DBPATH names an accepted build. */
BOOL CheckBuild(LPCSTR dbPath);
/* 1 when DIR holds an accepted database with a stamp; overwrites the best. */
BOOL IsAcceptedInstall(LPCSTR dir);

void SearchReset(void); /* tests: the search state back to empty */

#endif
