/*
 * replace.cpp - FileReplace of replace.h.
 *
 * Rests on FileRename, FileDelete, BuildPath and PathDirPart, and on the DOS
 * attribute query. The aside name is a fresh name of the form decoldNN in
 * the target's directory, so the step never overwrites a file of its own.
 */
#include "install/replace.h"

#include "app/globals.h"
#include "install/fileutil.h"

#define ASIDE_NAMES 100 /* decold00 to decold99 */

/* A name in DIRECTORY that no file or directory has yet; 0 when all are taken. */
static BOOL FreshAsideName(LPSTR aside, LPCSTR directory) {
  char name[16];
  WORD number;

  for (number = 0; number < ASIDE_NAMES; number++) {
    wsprintf(name, "decold%02u", number);
    BuildPath(aside, directory, name, NULL);
    if (aside[0] != 0 && !PathExists(aside)) return 1;
  }
  return 0;
}

BOOL FileReplace(LPCSTR target, LPCSTR source) {
  char directory[PATH_SIZE];
  char aside[PATH_SIZE];
  unsigned attributes;

  if (FileRename(source, target)) return 1;
  /* Nothing at the target: the move failed for a reason of its own. */
  if (lstrlen(target) > PATH_SIZE - 1 || _dos_getfileattr(target, &attributes) != 0) return 0;
  if (attributes & (_A_SUBDIR | _A_RDONLY)) return 0;
  PathDirPart(directory, target);
  if (!FreshAsideName(aside, directory)) return 0;
  if (!FileRename(target, aside)) return 0;
  if (FileRename(source, target)) {
    FileDelete(aside);
    return 1;
  }
  FileRename(aside, target);
  return 0;
}
