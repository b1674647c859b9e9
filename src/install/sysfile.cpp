/*
 * sysfile.cpp - SystemFileInstall of sysfile.h.
 *
 * Rests on OpenFile with OF_EXIST (the platform's search for a bare name:
 * current directory, Windows directory, system directory, the program's
 * directory, PATH), GetWindowsDirectory, GetModuleHandle for the in-use test,
 * FileGetStamp, FileCopy, FileReplace and FileDelete, AskRetry and LogPrint.
 *
 * Stamps are compared as unsigned numbers; equal counts as not newer, and a
 * stamp that cannot be read is 0. The new copy is written beside the target
 * under the name decworks and moved onto the target only once it is whole,
 * so a copy that fails (the disk full and the user giving up) leaves the
 * installed library as it was and no partial library under its name.
 */
#include "install/sysfile.h"

#include "app/globals.h"
#include "install/fileutil.h"
#include "install/replace.h"
#include "log/log.h"
#include "ui/prompt.h"

static const char CopyWorkName[] = "decworks";

/* Copies SOURCE to TARGET through a work file in TARGET's directory. */
static BOOL CopyIntoPlace(LPCSTR target, LPCSTR source) {
  char directory[PATH_SIZE];
  char work[PATH_SIZE];

  if (target[0] == 0) return 0;
  PathDirPart(directory, target);
  BuildPath(work, directory, CopyWorkName, NULL);
  if (work[0] == 0) return 0;
  if (!FileCopy(work, source) || !FileReplace(target, work)) {
    FileDelete(work);
    return 0;
  }
  return 1;
}

BOOL SystemFileInstall(LPCSTR source) {
  LPCSTR name = PathNamePart(source);
  char target[PATH_SIZE];
  char windows[PATH_SIZE];
  OFSTRUCT found;
  FileStamp current;
  FileStamp install;

  if (OpenFile(name, &found, OF_EXIST) == HFILE_ERROR) {
    GetWindowsDirectory(windows, sizeof windows);
    BuildPath(target, windows, "SYSTEM", name, NULL);
  } else {
    lstrcpy(target, found.szPathName);
    current = FileGetStamp(target);
    install = FileGetStamp(source);
    LogPrint("System file %s exists (current=%lu, install=%lu)", (LPCSTR)target, current, install);
    if (install <= current) {
      LogPrint("Retaining existing");
      return FileDelete(source);
    }
    LogPrint("Replacing existing");
    while (GetModuleHandle(name) != NULL) {
      LogPrint("In use; prompt");
      if (!AskRetry("Setup needs to install a new version of a system file that is currently "
                    "in use.\n\nPlease close any open applications, then select 'Retry' below "
                    "to continue.")) {
        InstallCancelled = 1;
        return 1;
      }
    }
  }
  LogPrint("Copy %s -> %s", source, (LPCSTR)target);
  if (!CopyIntoPlace(target, source)) {
    LogPrint("Copy failed");
    return 0;
  }
  return FileDelete(source);
}
