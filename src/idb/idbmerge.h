/*
 * idbmerge.h - the last step of an update: the records of the packaged
 * IDB\MERGE.DB copied into the client's IDB\MAIN.IDX, the database version
 * stamped, the two text records written, the merge database deleted and the
 * installation directory recorded in WIN.INI.
 *
 * Records travel in batches: read until their data passes MERGE_BATCH_LIMIT
 * bytes, then written, most recently read first. The modeless dialog 210
 * shows the count of visited records on its gauge; it has no button.
 */
#ifndef SETUP_IDBMERGE_H
#define SETUP_IDBMERGE_H

#include <w16/windows.h>

#include "idb/idb.h"

#define MERGE_BATCH_LIMIT 64000UL /* data bytes a batch holds before it is written */

/* One record read and not yet written: a MemAlloc block of its own. */
typedef struct tagMergeItem {
  Gid gid;
  WORD length;                    /* bytes of data */
  struct tagMergeItem FAR* next;  /* the item read before it, or null */
  BYTE data[1];                   /* length bytes */
} MergeItem;

/* 1, or 0 with FatalError 22, 23, 24, 25 or 29. */
BOOL IdbMerge(void);
/* Both databases closed and dialog 210 closed; safe to call again. */
void IdbMergeCleanup(void);
/* The visitor over the merge database: reads one record into the batch. */
BOOL IdbMergeVisit(IdbHandle handle, Gid gid, WORD length);
/* Writes the batch into the main database and empties it. */
void IdbMergeFlush(void);
BOOL CALLBACK MergeDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);

void IdbMergeReset(void); /* tests: the merge's state back to empty */

#endif
