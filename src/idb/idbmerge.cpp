/*
 * idbmerge.cpp - IdbMerge and its visitor, batch writer, cleanup and dialog
 * procedure.
 *
 * Rests on the record database (IdbOpen, IdbForEach, IdbReadRecord,
 * IdbWriteRecord, IdbWriteText), BuildPath and FileDelete, the dialog
 * manager with the gauge of dialog 210, WriteProfileString and the run log.
 * Every way out of IdbMerge passes IdbMergeCleanup, so both databases and
 * the dialog are closed whatever happened.
 *
 * A record that cannot be read or written is logged and the copy goes on
 * with the others, but the update is not reported done with records of the
 * package missing: the merge then ends with fatal error 26 before the
 * version is stamped, keeping MERGE.DB, so that running setup again merges
 * it whole. So does a merge database that the package carried and that
 * cannot be opened.
 */
#include "idb/idbmerge.h"

#include <stddef.h>
#include <string.h>

#include "app/fatal.h"
#include "app/globals.h"
#include "install/fileutil.h"
#include "log/log.h"
#include "mem/mem.h"
#include "package/package.h"
#include "ui/dialogs.h"
#include "ui/gauge.h"

#define MERGE_DB_NAME "IDB\\MERGE.DB"
#define PROFILE_SECTION "VORA"
#define PROFILE_KEY "AppPath"
#define VERSION_LENGTH 3   /* bytes of a version record: a byte, then the version word */
#define GID_TOP_P 0x01     /* a Gid with this top byte is written as kind 'p' */

/* The merge's state for the run. */
static HWND MergeDialog;      /* dialog 210 while open, else 0 */
static IdbHandle Source;      /* IDB\MERGE.DB; null while not open */
static IdbHandle Destination; /* IDB\MAIN.IDX; null while not open */
static DWORD VisitCount;      /* source records visited so far */
static MergeItem FAR* Batch;  /* read and not yet written, most recent first */
static DWORD BatchTotal;      /* data bytes in Batch */
static DWORD Dropped;         /* source records not copied (unread or unwritten) */

static void SetGauge(UINT message, DWORD value) {
  if (MergeDialog) SendMessage(GetDlgItem(MergeDialog, IDC_GAUGE), message, 0, (LPARAM)value);
}

/* Bytes 1 and 2 of a version record; a byte the record lacks counts as 0. */
static void VersionBytes(LPBYTE data, WORD length, BYTE FAR* major, BYTE FAR* minor) {
  *major = length > 1 ? data[1] : 0;
  *minor = length > 2 ? data[2] : 0;
}

static void LogSourceVersion(void) {
  WORD length = 0;
  LPBYTE data = (LPBYTE)IdbReadRecord(Source, GID_VERSION, NULL, &length);
  BYTE major = 0, minor = 0;

  if (data) {
    VersionBytes(data, length, &major, &minor);
    MemFree(data);
  }
  LogPrint("Old version: %u.%u", (WORD)major, (WORD)minor);
}

static void OpenSource(void) {
  char path[PATH_SIZE];

  MergeDialog = OpenModeless(DLG_MERGE, AS_DLGPROC(MergeDialogProc));
  SetGauge(GM_SETPOS, 1);
  BuildPath(path, MergeDir, MERGE_DB_NAME, NULL);
  if (IdbOpen(path, &Source) != IDB_OPEN_OK) {
    Source = NULL;
    LogPrint("Couldn't open old db");
  } else {
    LogSourceVersion();
  }
  SetGauge(GM_SETPOS, 2);
}

/*
 * The destination's version record with NewDbVersion in bytes 1 and 2, all
 * other bytes kept. A record too short to hold the word is lengthened to 3
 * bytes (its own bytes first, zeros after), so the stamp is not lost; the
 * writer then appends it and supersedes the short copy. 0 with FatalError.
 */
static BOOL StampVersion(void) {
  WORD length = 0;
  LPBYTE data = (LPBYTE)IdbReadRecord(Destination, GID_VERSION, NULL, &length);
  BOOL written;

  if (!data) {
    FatalError = FATAL_DB_VERSION_READ;
    return 0;
  }
  if (length < VERSION_LENGTH) {
    LPBYTE longer = (LPBYTE)MemAlloc(VERSION_LENGTH);
    memcpy(longer, data, length);
    MemFree(data);
    data = longer;
    length = VERSION_LENGTH;
  }
  data[1] = LOBYTE(NewDbVersion);
  data[2] = HIBYTE(NewDbVersion);
  written = IdbWriteRecord(Destination, GID_VERSION, data, length, IDB_KIND_BINARY);
  MemFree(data);
  if (!written) {
    FatalError = FATAL_DB_VERSION_WRITE;
    return 0;
  }
  LogPrint("New version: %u.%u", (WORD)LOBYTE(NewDbVersion), (WORD)HIBYTE(NewDbVersion));
  return 1;
}

/* The steps on the main database; 0 with FatalError. */
static BOOL UpdateDestination(void) {
  char path[PATH_SIZE];

  BuildPath(path, DestDir, "IDB", "MAIN.IDX", NULL);
  if (IdbOpen(path, &Destination) != IDB_OPEN_OK) {
    Destination = NULL;
    FatalError = FATAL_DB_OPEN;
    return 0;
  }
  if (MergeDir[0] != 0 && !Source) {
    FatalError = FATAL_DB_RECORDS;
    return 0;
  }
  if (Source) {
    SetGauge(GM_SETRANGE, IdbRecordCount(Source));
    VisitCount = 0;
    Dropped = 0;
    IdbForEach(Source, IdbMergeVisit);
    IdbMergeFlush();
    if (Dropped != 0) {
      LogPrint("Records not merged: %lu", Dropped);
      FatalError = FATAL_DB_RECORDS;
      return 0;
    }
  }
  if (NewDbVersion != 0 && !StampVersion()) return 0;
  if (HeaderRecordText[0] != 0 && !IdbWriteText(Destination, GID_HEADER_TEXT, HeaderRecordText)) {
    FatalError = FATAL_DB_HEADER_TEXT;
    return 0;
  }
  if (MarkerText[0] != 0 && !IdbWriteText(Destination, GID_MARKER_TEXT, MarkerText)) {
    FatalError = FATAL_DB_MARKER_TEXT;
    return 0;
  }
  return 1;
}

BOOL IdbMerge(void) {
  char path[PATH_SIZE];

  if (MergeDir[0] != 0) OpenSource();
  PumpMessages();
  if (!UpdateDestination()) {
    IdbMergeCleanup();
    return 0;
  }
  IdbMergeCleanup();
  if (MergeDir[0] != 0) {
    BuildPath(path, MergeDir, MERGE_DB_NAME, NULL);
    FileDelete(path);
  }
  WriteProfileString(PROFILE_SECTION, PROFILE_KEY, DestDir);
  return 1;
}

BOOL IdbMergeVisit(IdbHandle handle, Gid gid, WORD length) {
  MergeItem FAR* item;

  VisitCount++;
  SetGauge(GM_SETPOS, VisitCount);
  PumpMessages();
  if (length == 0) return 1;
  item = (MergeItem FAR*)MemAlloc(offsetof(MergeItem, data) + (DWORD)length);
  item->gid = gid;
  item->length = length;
  if (!IdbReadRecord(handle, gid, item->data, NULL)) {
    LogPrint("Couldn't read GID %lu", gid);
    Dropped++;
    MemFree(item);
    return 1;
  }
  item->next = Batch;
  Batch = item;
  BatchTotal += length;
  if (BatchTotal > MERGE_BATCH_LIMIT) IdbMergeFlush();
  return 1;
}

/* A failed write (the disk full and not retried, or an append the writer
   refuses) drops that record from this run; the merge goes on and fails at
   its end. */
void IdbMergeFlush(void) {
  while (Batch) {
    MergeItem FAR* item = Batch;
    WORD kind = HIBYTE(HIWORD(item->gid)) == GID_TOP_P ? IDB_KIND_P : IDB_KIND_BINARY;

    Batch = item->next;
    if (IdbWriteRecord(Destination, item->gid, item->data, item->length, kind))
      LogPrint("Wrote GID %lu (size %u)", item->gid, item->length);
    else {
      LogPrint("Failed to write GID %lu", item->gid);
      Dropped++;
    }
    MemFree(item);
    PumpMessages();
  }
  BatchTotal = 0;
}

void IdbMergeCleanup(void) {
  IdbClose(Destination);
  Destination = NULL;
  if (Source) IdbClose(Source);
  Source = NULL;
  if (MergeDialog) CloseModeless(DLG_MERGE);
  MergeDialog = 0;
}

BOOL CALLBACK MergeDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  (void)dialog;
  (void)wParam;
  (void)lParam;
  return message == WM_INITDIALOG;
}

/* No block is freed here: MemReset gives back the pools. */
void IdbMergeReset(void) {
  Batch = NULL;
  MergeDialog = 0;
  Source = NULL;
  Destination = NULL;
  VisitCount = 0;
  BatchTotal = 0;
  Dropped = 0;
}
