/*
 * destprep.cpp - DestPrepare and DeferredRenames of destprep.h.
 *
 * Rests on the package's PackageDirs and RenameRules, on DestPath,
 * BuildPath, PathDirPart, CreateDirPath and FileReplace, on the DOS
 * directory search (find first with attribute mask 0: ordinary files only)
 * and on LogPrint.
 *
 * Two choices where a rename cannot simply replace what it finds:
 *  - a file already at the new path goes only once the rename has succeeded
 *    (FileReplace), so a rename that fails leaves the destination as it was;
 *  - several files of one pair that map to one new name (a wildcard with a
 *    plain replacement, or two extensions of one base under "*.EXT"): the
 *    first of them is renamed, each later one is refused with "Rename
 *    failed" and stays where it is, so no file is lost.
 */
#include "install/destprep.h"

#include <string.h>

#include "app/globals.h"
#include "install/fileutil.h"
#include "install/replace.h"
#include "log/log.h"
#include "mem/mem.h"
#include "package/package.h"

#define TAKEN_NAMES_STEP 64 /* slots added when TakenNames is full */

/* The two paths of one rename; a MemAlloc block for each found file. */
typedef struct RenameScratch {
  char oldPath[PATH_SIZE]; /* MergeDir, the pattern's directory, the found name */
  char newPath[PATH_SIZE]; /* DestDir, the pattern's directory, the new name */
} RenameScratch;

/* The new names that the matches of the current pair have asked for so far,
   whether or not their rename succeeded: the first match of a name gets it. */
typedef struct TakenNames {
  LPSTR FAR* names; /* count names, each a MemAlloc copy */
  WORD count;       /* names held */
  WORD capacity;    /* slots of names */
} TakenNames;

void DestPrepare(void) {
  char path[PATH_SIZE];
  WORD index;

  LogPrint("Preparing dest dir");
  for (index = 0; index < PackageDirs.count; index++) {
    DestPath(path, PackageDirs.firsts[index]);
    if (path[0] != 0) CreateDirPath(path);
  }
  DeferredRenames();
}

/* The new name for FOUND: with a replacement "*.EXT", everything after the
   found name's first dot becomes EXT (a name without a dot stays as it is);
   otherwise the replacement itself. */
static void MakeNewName(LPSTR newName, LPCSTR found, LPCSTR replacement) {
  LPSTR dot;

  if (replacement[0] != '*') {
    lstrcpy(newName, replacement);
    return;
  }
  lstrcpy(newName, found);
  dot = strchr(newName, '.');
  /* The replacement from its third character on; a bare "*" has none. */
  if (dot != NULL) lstrcpy(dot + 1, lstrlen(replacement) >= 2 ? replacement + 2 : "");
}

/* 1 when an earlier match of this pair took NAME already; else NAME is noted. */
static BOOL NameTaken(TakenNames FAR* taken, LPCSTR name) {
  LPSTR FAR* grown;
  WORD index;

  for (index = 0; index < taken->count; index++)
    if (lstrcmpi(taken->names[index], name) == 0) return 1;
  if (taken->count == taken->capacity) {
    /* A directory holds fewer than 65535 entries, so the 16-bit count and
       capacity stay in range when grown in steps. */
    taken->capacity = (WORD)(taken->capacity + TAKEN_NAMES_STEP);
    grown = (LPSTR FAR*)MemAlloc((DWORD)taken->capacity * sizeof(LPSTR));
    if (taken->count) memcpy(grown, taken->names, taken->count * sizeof(LPSTR));
    if (taken->names) MemFree(taken->names);
    taken->names = grown;
  }
  taken->names[taken->count] = (LPSTR)MemAlloc((DWORD)lstrlen(name) + 1);
  lstrcpy(taken->names[taken->count], name);
  taken->count++;
  return 0;
}

static void ForgetNames(TakenNames FAR* taken) {
  WORD index;

  for (index = 0; index < taken->count; index++) MemFree(taken->names[index]);
  if (taken->names) MemFree(taken->names);
  taken->names = NULL;
  taken->count = 0;
  taken->capacity = 0;
}

/* One found file of a pair: log the two paths, then move it, or refuse. */
static void RenameOne(LPCSTR sourceDir, LPCSTR found, LPCSTR replacement, TakenNames FAR* taken) {
  RenameScratch FAR* scratch = (RenameScratch FAR*)MemAlloc(sizeof(RenameScratch));
  char newName[PATH_SIZE];
  BOOL refused;

  BuildPath(scratch->oldPath, MergeDir, sourceDir, found, NULL);
  MakeNewName(newName, found, replacement);
  BuildPath(scratch->newPath, DestDir, sourceDir, newName, NULL);
  LogPrint("Rename: %s -> %s", (LPCSTR)scratch->oldPath, (LPCSTR)scratch->newPath);
  refused = NameTaken(taken, newName);
  if (refused || scratch->oldPath[0] == 0 || scratch->newPath[0] == 0 ||
      !FileReplace(scratch->newPath, scratch->oldPath))
    LogPrint("Rename failed");
  MemFree(scratch);
}

void DeferredRenames(void) {
  char search[PATH_SIZE];
  char sourceDir[PATH_SIZE];
  struct find_t found;
  TakenNames taken;
  WORD index;

  for (index = 0; index < RenameRules.count; index++) {
    LPCSTR pattern = RenameRules.firsts[index];
    LPCSTR replacement = RenameRules.seconds[index];

    if (replacement[0] == 0) continue; /* a preserve pattern */
    BuildPath(search, MergeDir, pattern, NULL);
    PathDirPart(sourceDir, pattern);
    if (search[0] == 0 || _dos_findfirst(search, _A_NORMAL, &found) != 0) continue;
    taken.names = NULL;
    taken.count = 0;
    taken.capacity = 0;
    do {
      RenameOne(sourceDir, found.name, replacement, &taken);
    } while (_dos_findnext(&found) == 0);
    ForgetNames(&taken);
  }
}
