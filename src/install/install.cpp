/*
 * install.cpp - InstallFiles, InstallDlgProc and IsPreserved of install.h.
 *
 * Rests on DestPrepare, on the package's file table, staging and decompressor
 * binding (PkgDeliverDecompressor, StageArchive, BindDecompressor,
 * UnbindDecompressor, DestPath), on the path and file utilities, on
 * SystemFileInstall, on the dialog manager (OpenModeless, CloseModeless,
 * RunDialog, PumpMessages) and the gauge's messages, on the two retry
 * prompts (AskMemoryRetry, AskDiskRetry) and on LogPrint.
 *
 * For each entry the staging file decworkf in DestDir exists from its
 * creation until the extraction succeeded, and unzip.dll is loaded only
 * around that one extraction. "Stop" leaves the entry loop; the dialog is
 * closed in every case, and nothing installed before a stop is undone.
 */
#include "install/install.h"

#include "app/fatal.h"
#include "app/globals.h"
#include "install/destprep.h"
#include "install/fileutil.h"
#include "install/sysfile.h"
#include "log/log.h"
#include "mem/mem.h"
#include "package/package.h"
#include "ui/dialogs.h"
#include "ui/gauge.h"

/* MergeDir is DestDir once the entry IDB\MERGE.DB was reached, else empty;
   InstallCancelled is set by SystemFileInstall when the user stops. */
char MergeDir[PATH_SIZE];
WORD InstallCancelled;

static const char StagingName[] = "decworkf";
static const char MergeDbName[] = "IDB\\MERGE.DB";
static const char SystemDirName[] = "SYSTEM";

/* Where the entry in hand is staged, extracted and found afterwards. */
typedef struct EntryPaths {
  char staging[PATH_SIZE];    /* DestDir\decworkf */
  char dirPart[PATH_SIZE];    /* the entry name's directory part */
  char extractDir[PATH_SIZE]; /* where _UnZIP writes: DestDir, or DestDir\dirPart */
  char finalPath[PATH_SIZE];  /* the extracted file */
  char shown[PATH_SIZE];      /* the text of control 503 */
  BOOL system;                /* the entry goes to the Windows system directory */
} EntryPaths;

BOOL CALLBACK InstallDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  return message == WM_INITDIALOG;
}

/*
 * IsPreserved: the directory parts must be equal (no wildcard there); the
 * base names (8 characters) and the extensions (3) must be equal unless the
 * pattern's part begins with "*", which matches anything. Names compare
 * without regard to case.
 */
BOOL IsPreserved(LPCSTR name) {
  char patternPart[PATH_SIZE];
  char namePart[PATH_SIZE];
  WORD index;

  for (index = 0; index < RenameRules.count; index++) {
    LPCSTR pattern = RenameRules.firsts[index];

    if (RenameRules.seconds[index][0] != 0) continue; /* a rename */
    PathDirPart(patternPart, pattern);
    PathDirPart(namePart, name);
    if (lstrcmpi(patternPart, namePart) != 0) continue;
    PathBaseName(patternPart, pattern);
    PathBaseName(namePart, name);
    if (patternPart[0] != '*' && lstrcmpi(patternPart, namePart) != 0) continue;
    PathExtension(patternPart, pattern);
    PathExtension(namePart, name);
    if (patternPart[0] != '*' && lstrcmpi(patternPart, namePart) != 0) continue;
    return 1;
  }
  return 0;
}

/* The paths of ENTRY. A system entry is extracted into DestDir under its
   bare name, shown as that name in upper case; any other is shown as its
   upper-cased final path, which it keeps. 0 when a path would not fit
   (DestPath has set FatalError). */
static BOOL MakeEntryPaths(EntryPaths FAR* paths, LPCSTR name) {
  DestPath(paths->staging, StagingName);
  PathDirPart(paths->dirPart, name);
  paths->system = lstrcmpi(paths->dirPart, SystemDirName) == 0;
  if (paths->system) {
    lstrcpy(paths->extractDir, DestDir);
    lstrcpy(paths->shown, PathNamePart(name));
    DestPath(paths->finalPath, paths->shown);
    AnsiUpper(paths->shown);
  } else {
    DestPath(paths->finalPath, name);
    DestPath(paths->extractDir, paths->dirPart);
    AnsiUpper(paths->finalPath);
    lstrcpy(paths->shown, paths->finalPath);
  }
  return FatalError == 0;
}

/* The entry's archive into the staging file: 19, 20 or StageArchive's. */
static BOOL StageEntry(LPCSTR staging, PackageEntry FAR* entry) {
  HFILE file = _lcreat(staging, 0);

  if (file == HFILE_ERROR) {
    FatalError = FATAL_STAGING_CREATE;
    return 0;
  }
  if (!StageArchive(file, entry)) {
    _lclose(file);
    return 0;
  }
  if (_lclose(file) == HFILE_ERROR) {
    FatalError = FATAL_STAGING_CLOSE;
    return 0;
  }
  return 1;
}

/*
 * _UnZIP until it succeeds or a status is not retried; the final path is
 * deleted before every call, so the decompressor never meets that file. A
 * status that is not retried ends the run with 1000 + status (16-bit, so -5
 * gives 995); -1000 would give 0, which reads as no error and would have the
 * loop call again for ever, so it is reported as 1000.
 */
static void ExtractEntry(EntryPaths FAR* paths) {
  short status;
  BOOL retry;

  do {
    FileDelete(paths->finalPath);
    status = UnZipEntry(paths->staging, paths->extractDir, 0, 0, 0);
    if (status == 0 || status == 1) return;
    if (status == 4 || status == -5)
      retry = AskMemoryRetry();
    else if (status == 50)
      retry = AskDiskRetry();
    else
      retry = 0;
  } while (retry);
  FatalError = (WORD)(FATAL_UNZIP_BASE + status);
  if (FatalError == 0) FatalError = FATAL_UNZIP_BASE;
}

/* Steps 3 to 19 for one entry that is not preserved; 0 stops the loop. */
static BOOL InstallEntry(HWND dialog, PackageEntry FAR* entry, DWORD FAR* progress) {
  EntryPaths paths;

  SendMessage(GetDlgItem(dialog, IDC_GAUGE), GM_SETPOS, 0, (LPARAM)*progress);
  if (!MakeEntryPaths(&paths, entry->name)) return 0;
  SetDlgItemText(dialog, IDC_TEXT, paths.shown);
  CreateDirPath(paths.extractDir);
  if (!StageEntry(paths.staging, entry)) return 0;
  PumpMessages();
  if (!BindDecompressor()) return 0;
  ExtractEntry(&paths);
  UnbindDecompressor();
  if (FatalError != 0) return 0;
  FileDelete(paths.staging);
  if (FileSize(paths.finalPath) != entry->installedSize) {
    /* A file of the wrong size is damaged: it is not left under the
       entry's name, where it would pass for the installed one. */
    FileDelete(paths.finalPath);
    FatalError = FATAL_SIZE_MISMATCH;
    return 0;
  }
  if (paths.system && !SystemFileInstall(paths.finalPath)) {
    FatalError = FATAL_SYSTEM_COPY;
    return 0;
  }
  *progress += entry->installedSize;
  PumpMessages();
  return !InstallCancelled;
}

BOOL InstallFiles(void) {
  HWND dialog;
  DWORD progress = 0;
  WORD index;

  DestPrepare();
  if (!PkgDeliverDecompressor()) return 0;
  LogPrint("Installing files");
  InstallCancelled = 0;
  dialog = OpenModeless(DLG_PROGRESS, AS_DLGPROC(InstallDlgProc));
  SendMessage(GetDlgItem(dialog, IDC_GAUGE), GM_SETRANGE, 0, (LPARAM)PackageTable->totalSize);
  if (FirstEntry != 0) progress = PackageTable->entry[0]->installedSize;
  for (index = FirstEntry; index < PackageTable->count; index++) {
    PackageEntry FAR* entry = PackageTable->entry[index];

    if (IsPreserved(entry->name)) {
      LogPrint("Not installing %s (preserved)", (LPCSTR)entry->name);
      progress += entry->installedSize;
      continue;
    }
    if (lstrcmpi(entry->name, MergeDbName) == 0) lstrcpy(MergeDir, DestDir);
    if (!InstallEntry(dialog, entry, &progress)) break;
  }
  CloseModeless(DLG_PROGRESS);
  if (FatalError != 0) return 0;
  if (InstallCancelled) {
    LogPrint("User stopped install");
    RunDialog(DLG_STOPPED, NULL);
    return 0;
  }
  return 1;
}

void InstallReset(void) {
  MergeDir[0] = 0;
  InstallCancelled = 0;
}
