/*
 * flow.cpp - UpdateFlow and its three steps: AskDirectory, SpaceGate and
 * InstallAndMerge.
 *
 * Rests on the search, the directory checks of the file utilities and the
 * candidate evaluation, the space check, the install, the merge, the dialog
 * runners, the prompts and ConfirmExit. Leaving is never an error; failures
 * of the install and the merge are fatal errors those steps have recorded,
 * and the flow only stops. Once a dialog cannot be shown (DialogsFailed) no
 * step shows one again: the flow ends instead of offering it again and again.
 */
#include "app/flow.h"

#include "app/confirm.h"
#include "app/globals.h"
#include "idb/idbmerge.h"
#include "install/fileutil.h"
#include "install/install.h"
#include "install/space.h"
#include "package/package.h"
#include "search/search.h"
#include "ui/dialogs.h"
#include "ui/prompt.h"

static const char InvalidDirText[] =
    "You've entered a directory name that is not valid.\n\nPlease check your typing and try again.";
static const char NoRoomOnDriveText[] =
    "There isn't enough room on the drive you specified to update Zubanet.\n\n"
    "Please make more space available to continue.";
static const char NoRoomText[] =
    "There is not enough disk space to update Zubanet.  At least %lu free bytes are required "
    "for this update.\n\nTo make more disk space available, switch to the Windows File Manager "
    "to delete any unnecessary files on your hard disk.  Then, return to Setup and select "
    "'Try  Again'.\n\nSelecting 'Cancel' will exit Setup.";

/* A is drive 0; the path's first letter in either case. */
static int DriveOf(LPCSTR path) {
  char letter[2];

  letter[0] = path[0];
  letter[1] = 0;
  AnsiUpper(letter);
  return letter[0] - 'A';
}

/* The checks of a typed directory, in their order; shows the box of the
   first that fails. */
static BOOL CandidatePasses(LPCSTR candidate) {
  if (!IsFullPath(candidate) || !PathExists(candidate) || !IsAcceptedInstall(candidate)) {
    ShowError(InvalidDirText);
    return 0;
  }
  if (!SpaceCheck(DriveOf(candidate), candidate, NULL)) {
    ShowError(NoRoomOnDriveText);
    return 0;
  }
  return 1;
}

BOOL AskDirectory(WORD id, LPCSTR text) {
  char candidate[PATH_SIZE];

  lstrcpy(candidate, DestDir);
  for (;;) {
    int result = RunDirDialog(id, candidate, text);

    /* A dialog that cannot be shown counts as Cancel. */
    if (result == CMD_CANCEL || result == DIALOG_FAILED) return 0;
    if (result == CMD_RESTORE) {
      lstrcpy(candidate, DestDir);
      continue;
    }
    if (CandidatePasses(candidate)) break;
  }
  lstrcpy(DestDir, candidate);
  return 1;
}

BOOL SpaceGate(void) {
  DWORD needed = 0;

  while (!SpaceCheck(DriveOf(DestDir), DestDir, &needed))
    if (!AskRetry(NoRoomText, needed)) return 0;
  return 1;
}

BOOL InstallAndMerge(void) {
  if (!InstallFiles()) return 0;
  if (!IdbMerge()) return 0;
  RunDialog(DLG_DONE, 0);
  return 1;
}

void UpdateFlow(void) {
  FindPreviousInstall(DestDir);
  if (UserExit) return;
  if (DestDir[0] == 0 && !AskDirectory(DLG_NOT_FOUND, NotFoundText)) return;
  while (!DialogsFailed) {
    int result = RunDialog(DLG_WELCOME, WelcomeText);

    /* RunDialog has logged it; asking 205 would fail the same way. */
    if (result == DIALOG_FAILED) return;
    if (result == CMD_UPDATE) {
      if (SpaceGate()) InstallAndMerge();
      return;
    }
    if (result == CMD_REVIEW) {
      if (AskDirectory(DLG_REVIEW, 0)) {
        InstallAndMerge();
        return;
      }
      continue;
    }
    if (ConfirmExit(0)) return;
  }
}
