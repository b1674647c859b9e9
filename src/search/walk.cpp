/*
 * walk.cpp - FindPreviousInstall and the walk of the fixed disks: WIN.INI's
 * AppPath first, then every fixed drive depth first, each directory holding
 * VORA.EXE judged by EvaluateCandidate; the search dialog 202 shows where the
 * walk is and offers Exit.
 *
 * Rests on GetProfileString, GetDriveType, the DOS directory search through
 * one static find record, the file utilities, the dialog manager and
 * ConfirmExit. Each level of the walk holds its own find block and one path
 * block, both freed before it returns.
 */
#include <string.h>

#include "app/confirm.h"
#include "log/log.h"
#include "mem/mem.h"
#include "search/search.h"
#include "ui/dialogs.h"

#define CLIENT_PROGRAM "VORA.EXE"
#define PROFILE_SECTION "VORA"
#define PROFILE_KEY "AppPath"
#define DRIVE_COUNT 26
#define FIND_PATH_SIZE 256 /* bytes of the pattern given to the directory search */

SearchStateRec SearchState;

/* The one record the DOS directory search works on. Each level keeps its
   own copy and swaps it in and out around every call, so the levels of the
   recursion each resume their own enumeration. */
static struct find_t FindRecord;

BOOL FindFirstEntry(LPCSTR directory, LPCSTR pattern, WORD attributes, struct find_t FAR* block) {
  char searchPath[FIND_PATH_SIZE];
  unsigned error;

  wsprintf(searchPath, "%s\\%s", directory, pattern);
  memcpy(&FindRecord, block, sizeof(FindRecord));
  error = _dos_findfirst(searchPath, attributes, &FindRecord);
  memcpy(block, &FindRecord, sizeof(FindRecord));
  return error == 0;
}

BOOL FindNextEntry(struct find_t FAR* block) {
  unsigned error;

  memcpy(&FindRecord, block, sizeof(FindRecord));
  error = _dos_findnext(&FindRecord);
  memcpy(block, &FindRecord, sizeof(FindRecord));
  return error == 0;
}

static void ShowSearchPath(LPCSTR path) {
  if (SearchState.dialog) SetDlgItemText(SearchState.dialog, IDC_DIR, path);
}

/* A directory holding the client program is judged; the walk never goes
   below a candidate, accepted or not. */
static BOOL IsCandidateDirectory(LPCSTR path) {
  LPSTR program = BuildPath(NULL, path, CLIENT_PROGRAM, NULL);
  BOOL candidate = 0;

  if (FileCanOpen(program)) candidate = EvaluateCandidate(path);
  MemFree(program);
  return candidate;
}

/*
 * SearchDirectory: the directory, then its subdirectories in the order the
 * directory search gives them. Asking for attribute 0x10 leaves hidden and
 * system entries out, so those directories are never entered; names with a
 * leading dot (".", "..", and any other) are skipped. A subdirectory whose
 * path would be longer than a path holds is skipped too: BuildPath gives an
 * empty path for it, which would otherwise search the current drive's root
 * again.
 */
void SearchDirectory(LPCSTR path) {
  struct find_t FAR* block;
  BOOL candidate;
  BOOL found;

  if (SearchState.SearchAborted) return;
  ShowSearchPath(path);
  candidate = IsCandidateDirectory(path);
  PumpMessages();
  if (candidate) return;
  block = (struct find_t FAR*)MemAlloc(sizeof(struct find_t));
  for (found = FindFirstEntry(path, "*.*", _A_SUBDIR, block); found; found = FindNextEntry(block)) {
    LPSTR child;

    if (!(block->attrib & _A_SUBDIR) || block->name[0] == '.') continue;
    child = BuildPath(NULL, path, block->name, NULL);
    if (child[0] != 0) SearchDirectory(child);
    MemFree(child);
  }
  MemFree(block);
}

/* Every fixed drive from A: on; a drive without a root ends the list. */
static void SearchDrives(void) {
  char drive[3];
  int number;

  drive[1] = ':';
  drive[2] = 0;
  for (number = 0; number < DRIVE_COUNT; number++) {
    UINT type = GetDriveType(number);

    if (type == DRIVE_NO_ROOT_DIR) break;
    if (type != DRIVE_FIXED) continue;
    drive[0] = (char)('A' + number);
    SearchDirectory(drive);
  }
}

BOOL FindPreviousInstall(LPSTR outDir) {
  if (outDir) outDir[0] = 0;
  SearchState.dialog = OpenModeless(DLG_SEARCH, AS_DLGPROC(SearchDlgProc));
  if (!SearchState.dialog) return 0;
  SearchState.SearchAborted = 0;
  SearchState.BestStamp = 0;
  GetProfileString(PROFILE_SECTION, PROFILE_KEY, "", SearchState.BestDir, PATH_SIZE);
  if (SearchState.BestDir[0] != 0) {
    LogPrint("AppPath = %s", (LPCSTR)SearchState.BestDir);
    ShowSearchPath(SearchState.BestDir);
    EvaluateCandidate(SearchState.BestDir);
  }
  if (SearchState.BestStamp == 0) {
    SearchState.BestDir[0] = 0;
    SearchDrives();
  }
  CloseModeless(DLG_SEARCH);
  SearchState.dialog = 0;
  if (SearchState.SearchAborted) {
    LogPrint("User aborted disk search");
    return 0;
  }
  if (SearchState.BestStamp == 0) {
    LogPrint("No previous ver found");
    return 0;
  }
  LogPrint("Most recent = %s", (LPCSTR)SearchState.BestDir);
  if (outDir) lstrcpy(outDir, SearchState.BestDir);
  return 1;
}

BOOL CALLBACK SearchDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  (void)lParam;
  if (message == WM_INITDIALOG) return TRUE;
  if (message == WM_COMMAND && wParam == CMD_EXIT) {
    if (ConfirmExit(dialog)) SearchState.SearchAborted = 1;
    return TRUE;
  }
  return FALSE;
}

void SearchReset(void) { memset(&SearchState, 0, sizeof(SearchState)); }
