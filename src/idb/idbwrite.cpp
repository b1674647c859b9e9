/*
 * idbwrite.cpp - the write side of the record database (format in idb.h):
 * IdbWriteRecord, IdbWriteText, IdbForEach, IdbReserveSpace and
 * IdbMarkSuperseded.
 *
 * Rests on the KERNEL file calls, WriteWithRetry and DriveHasRoom, AskRetry
 * for the disk-space question, MemAlloc and the index of idbindex.cpp.
 *
 * Every write leaves the file either with the whole new record or exactly as
 * it was before it, so that a Cancel never costs the record's old copy:
 *  - an append secures room first, writes header and data as one block at
 *    the end, and only then marks the old copy superseded; when any of that
 *    fails the file is cut back to its old end, so the old copy stays live;
 *  - an in-place rewrite reads the old bytes first and puts them back when
 *    the new ones cannot all be written.
 * The index changes only after the file did.
 */
#include <string.h>

#include "idb/idb.h"
#include "install/fileutil.h"
#include "mem/mem.h"
#include "ui/prompt.h"

#define WRITE_CHUNK 0xFFF0 /* bytes per WriteWithRetry: a whole record block below 64 KiB */

/* Writes SIZE bytes at the current position with the disk-full retry. */
static BOOL WriteBlock(HFILE file, const BYTE FAR* block, DWORD size) {
  while (size > 0) {
    WORD chunk = size > WRITE_CHUNK ? WRITE_CHUNK : (WORD)size;
    if (!WriteWithRetry(file, block, chunk)) return 0;
    block += chunk;
    size -= chunk;
  }
  return 1;
}

/* Cuts the file back to END: _lwrite of 0 bytes ends the file where it
   stands. Its result is 0 for a cut that failed as for one made, so the
   file's end tells. 1 when the file now ends there. */
static BOOL CutBackTo(HFILE file, DWORD end) {
  return _llseek(file, (LONG)end, 0) == (LONG)end && _lwrite(file, "", 0) == 0 &&
         _llseek(file, 0, 2) == (LONG)end;
}

/*
 * The byte at AT once BLOCK (SIZE bytes) stands at END, the file's end:
 * 1 with *VALUE set, 0 when the file ends before AT even then; -1 when the
 * file cannot be read there.
 */
static int ByteAfterAppend(IdbHandle handle, DWORD at, DWORD end, const BYTE FAR* block,
                           DWORD size, BYTE FAR* value) {
  if (at >= end) {
    if (at - end >= size) return 0;
    *value = block[at - end];
    return 1;
  }
  if (_llseek(handle->file, (LONG)at, 0) != (LONG)at || _lread(handle->file, value, 1) != 1)
    return -1;
  return 1;
}

/*
 * Whether BLOCK may be appended at END (idb.h): 0 when it would put the
 * record magic where the header after a barred resync candidate's data
 * stands, or when the file cannot be read to tell. A candidate whose place
 * the append fills with anything else can never become good again; *SETTLED
 * gets how many of those the front of the list holds once they are moved
 * there, for the caller to drop when the append is written.
 */
static BOOL AppendKeepsCandidatesBarred(IdbHandle handle, DWORD end, const BYTE FAR* block,
                                        DWORD size, WORD FAR* settled) {
  WORD at;

  *settled = 0;
  if (handle->barredCount > IDB_BARRED_MOST) return 0;
  for (at = 0; at < handle->barredCount; at++) {
    DWORD next = handle->barred[at];
    BYTE low = 0;
    BYTE high = 0;
    int gotLow = ByteAfterAppend(handle, next, end, block, size, &low);
    int gotHigh = ByteAfterAppend(handle, next + 1, end, block, size, &high);

    if (gotLow < 0 || gotHigh < 0) return 0;
    if (gotLow == 0 || gotHigh == 0) continue; /* its place is not all there yet */
    if ((WORD)(low | (high << 8)) == IDB_RECORD_MAGIC) return 0;
    handle->barred[at] = handle->barred[*settled];
    handle->barred[(*settled)++] = next;
  }
  return 1;
}

/*
 * The header of a cut last record may be what a resync of the open stood
 * on: the candidate before it counts only while a record header follows
 * its data. An append that cut the record off and then failed puts that
 * header back, so the file ends in a cut last record once more and opens as
 * it did. SAVED holds the header, read before the cut.
 */
static BOOL ReadCutHeader(IdbHandle handle, BYTE FAR* saved) {
  return _llseek(handle->file, (LONG)handle->cutAt, 0) == (LONG)handle->cutAt &&
         _lread(handle->file, saved, IDB_RECORD_HEADER_SIZE) == IDB_RECORD_HEADER_SIZE;
}

static void RestoreCutHeader(IdbHandle handle, DWORD cutAt, const BYTE FAR* saved) {
  if (_llseek(handle->file, (LONG)cutAt, 0) == (LONG)cutAt &&
      _lwrite(handle->file, (LPCSTR)saved, IDB_RECORD_HEADER_SIZE) == IDB_RECORD_HEADER_SIZE)
    handle->cutAt = cutAt;
}

/* Drops the first SETTLED barred candidates (AppendKeepsCandidatesBarred). */
static void DropSettled(IdbHandle handle, WORD settled) {
  WORD at;

  for (at = settled; at < handle->barredCount; at++)
    handle->barred[at - settled] = handle->barred[at];
  handle->barredCount -= settled;
}

/* Writes BLOCK over the SIZE bytes at OFFSET; on failure the bytes that
   stood there are written back (without a question: they fit). */
static BOOL RewriteInPlace(HFILE file, DWORD offset, const BYTE FAR* block, DWORD size) {
  LPBYTE old = (LPBYTE)MemAlloc(size);
  DWORD done = 0;
  BOOL ok;

  ok = _llseek(file, (LONG)offset, 0) == (LONG)offset;
  while (ok && done < size) {
    WORD chunk = size - done > WRITE_CHUNK ? WRITE_CHUNK : (WORD)(size - done);
    ok = _lread(file, old + done, chunk) == chunk;
    done += chunk;
  }
  if (!ok) {
    MemFree(old);
    return 0; /* nothing written yet */
  }
  ok = _llseek(file, (LONG)offset, 0) == (LONG)offset && WriteBlock(file, block, size);
  if (!ok && _llseek(file, (LONG)offset, 0) == (LONG)offset) {
    for (done = 0; done < size;) {
      WORD chunk = size - done > WRITE_CHUNK ? WRITE_CHUNK : (WORD)(size - done);
      if (_lwrite(file, old + done, chunk) != chunk) break;
      done += chunk;
    }
  }
  MemFree(old);
  return ok;
}

/*
 * IdbWriteRecord: a record of unchanged length goes over its old copy;
 * anything else is appended and the old copy, if any, marked superseded. The
 * header gets the record magic, the Gid, the length, KIND's low byte ('b' for
 * 0), flags 0 (data is written plain), zeros, and its own offset.
 *
 * Refused (0, nothing written): a null handle; data missing for a length
 * above 0, which would leave a header whose data is not there; an end of
 * file below 10 bytes, where the reader would never look for a record; and
 * an append that would make a barred resync candidate good (idb.h).
 *
 * Gives what the file holds: 1 also when the old copy could not be marked
 * superseded and the new one could not be taken back, since the next open
 * takes the new one.
 */
BOOL IdbWriteRecord(IdbHandle handle, Gid gid, LPCVOID data, WORD length, WORD kind) {
  IdbRecordHeader header;
  IdbIndexEntry FAR* entry;
  DWORD size = IDB_RECORD_HEADER_SIZE + (DWORD)length;
  LPBYTE block;
  BOOL ok;

  if (handle == NULL || (data == NULL && length != 0)) return 0;
  memset(&header, 0, sizeof(header));
  header.magic = IDB_RECORD_MAGIC;
  header.gid = gid;
  header.length = length;
  header.kind = (BYTE)(kind & 0xFF) != 0 ? (BYTE)(kind & 0xFF) : IDB_KIND_BINARY;
  entry = IdbFindEntry(handle, gid);
  block = (LPBYTE)MemAlloc(size);
  if (length != 0) memcpy(block + IDB_RECORD_HEADER_SIZE, data, length);

  if (entry != NULL && entry->header.length == length) {
    header.offset = entry->header.offset;
    memcpy(block, &header, IDB_RECORD_HEADER_SIZE);
    ok = RewriteInPlace(handle->file, header.offset, block, size);
  } else {
    WORD settled = 0;
    DWORD cutAt = handle->cutAt;
    BYTE cutHeader[IDB_RECORD_HEADER_SIZE];

    if (cutAt != 0 && !ReadCutHeader(handle, cutHeader)) {
      MemFree(block);
      return 0;
    }
    header.offset = IdbReserveSpace(handle, size);
    ok = header.offset >= IDB_FILE_HEADER_SIZE;
    if (ok) {
      memcpy(block, &header, IDB_RECORD_HEADER_SIZE);
      ok = AppendKeepsCandidatesBarred(handle, header.offset, block, size, &settled) &&
           _llseek(handle->file, (LONG)header.offset, 0) == (LONG)header.offset;
    }
    if (ok) {
      BOOL whole = WriteBlock(handle->file, block, size);
      ok = whole && (entry == NULL || IdbMarkSuperseded(handle, entry));
      /* A new copy that cannot be taken back is the live one from now on:
         the next open takes the later of two live copies. A part of one
         that stays is a cut last record, for the next append to cut. */
      if (!ok && !CutBackTo(handle->file, header.offset)) {
        if (whole)
          ok = 1;
        else
          handle->cutAt = header.offset;
      }
      if (ok) DropSettled(handle, settled);
    }
    if (!ok && cutAt != 0 && _llseek(handle->file, 0, 2) == (LONG)cutAt)
      RestoreCutHeader(handle, cutAt, cutHeader);
  }
  MemFree(block);
  if (ok) IdbIndexPut(handle, &header);
  return ok;
}

/* IdbWriteText: the text without its zero, kind 't'. A text too long for a
   record is refused rather than cut. */
BOOL IdbWriteText(IdbHandle handle, Gid gid, LPCSTR text) {
  DWORD length = (DWORD)lstrlen(text);

  if (length > 0xFFFF) return 0;
  return IdbWriteRecord(handle, gid, text, (WORD)length, IDB_KIND_TEXT);
}

/* IdbForEach: the list from its front; the next entry is taken only after
   the visitor returned. 1 also when the visitor stopped the walk. */
BOOL IdbForEach(IdbHandle handle, IdbVisitor visitor) {
  IdbIndexEntry FAR* entry;

  if (handle == NULL) return 0;
  for (entry = handle->index; entry != NULL; entry = entry->next)
    if (!visitor(handle, entry->header.gid, entry->header.length)) break;
  return 1;
}

/*
 * IdbReserveSpace: asks the drive of the handle's path (its first character,
 * in upper case) for room for BYTES, and repeats the question while it has
 * none and the user picks Retry. Then a last record whose data is cut short
 * (an append that never completed) is cut off, so the end is where it
 * began. Gives the end of the file, where the file now stands; 0 on Cancel
 * and when the end cannot be reached or the cut record cut off, without a
 * question.
 */
DWORD IdbReserveSpace(IdbHandle handle, DWORD bytes) {
  char letter = handle->path[0];
  LONG end;

  if (letter >= 'a' && letter <= 'z') letter = (char)(letter - 'a' + 'A');
  while (!DriveHasRoom(letter - 'A', bytes)) {
    if (!AskRetry("There is not enough disk space to continue!\n\n"
                  "Please delete one or more files from drive %c: and then select Retry to "
                  "continue.",
                  (int)letter))
      return 0;
  }
  /* Only a write that will be tried cuts the file. */
  if (handle->cutAt != 0) {
    if (!CutBackTo(handle->file, handle->cutAt)) return 0;
    handle->cutAt = 0;
  }
  end = _llseek(handle->file, 0, 2);
  if (end == HFILE_ERROR) return 0;
  return (DWORD)end;
}

/* IdbMarkSuperseded: the entry's header goes back over the old copy with
   the superseded flag set; the data is not touched. When that cannot be
   written the flag is cleared again, as the file still has it clear. */
BOOL IdbMarkSuperseded(IdbHandle handle, IdbIndexEntry FAR* entry) {
  LONG at = (LONG)entry->header.offset;

  entry->header.flags |= IDB_FLAG_SUPERSEDED;
  if (_llseek(handle->file, at, 0) == at &&
      WriteWithRetry(handle->file, &entry->header, IDB_RECORD_HEADER_SIZE))
    return 1;
  entry->header.flags &= (BYTE)~IDB_FLAG_SUPERSEDED;
  return 0;
}
