/*
 * idbread.cpp - the read side of the record database (format in idb.h):
 * IdbFindFile, IdbOpen with its scan and IdbResync, IdbReadRecord,
 * IdbRecordCount, IdbClose and IdbUnscramble.
 *
 * Rests on the KERNEL file calls, the DOS directory search, BuildPath,
 * MemAlloc/MemFree, LogPrint and the index of idbindex.cpp.
 */
#include <string.h>

#include "idb/idb.h"
#include "install/fileutil.h"
#include "log/log.h"
#include "mem/mem.h"

#define LFILE_ERROR ((UINT)HFILE_ERROR) /* an _lread error in its UINT result */
#define SCAN_BUFFER_SIZE 0x8000          /* bytes IdbOpen reads at a time */
#define SCAN_SAMPLE_RECORDS 65536UL      /* entries before the index is sized from the file */
#define SCAN_LOOKAHEAD 16                /* headers whose slots are fetched ahead of the scan */
#define IDB_LARGEST_RECORD (IDB_RECORD_HEADER_SIZE + 0xFFFFUL) /* header and data at most */

/* Module state. Neither IdbOpen nor IdbFindFile is re-entered. */
static IdbRecordHeader ScanHeader;  /* IdbOpen: the header just read */
static BYTE ScanBuffer[SCAN_BUFFER_SIZE]; /* IdbOpen: file bytes from ScanStart on */
static DWORD ScanStart;             /* IdbOpen: file offset of ScanBuffer[0] */
static DWORD ScanLength;            /* IdbOpen: bytes valid in ScanBuffer, <= its size */
static DWORD ScanFilePosition;      /* IdbOpen: where the file stands, as the scan left it */
static DWORD ScanFileLength;        /* IdbOpen: the file's length */
static struct find_t FindRecord;    /* IdbFindFile: the directory search */
static char FindPattern[PATH_SIZE]; /* IdbFindFile: folder\*.* */
static IdbScanWatcher ScanWatcher;  /* told of each step of a scan; null for none */
static DWORD AheadAt;               /* IdbOpen: the next header the look-ahead visits */
static WORD AheadCount;             /* IdbOpen: headers the look-ahead is in front of the scan */

void IdbSetScanWatcher(IdbScanWatcher watcher) { ScanWatcher = watcher; }

static void Watch(WORD event, DWORD offset, const IdbRecordHeader FAR* header) {
  if (ScanWatcher != NULL) ScanWatcher(event, offset, header);
}

/* Reads exactly COUNT bytes. 0xFFFF bytes are read in two calls, since that
   count is also how _lread spells an error. */
static BOOL ReadFully(HFILE file, LPVOID data, WORD count) {
  if (count == LFILE_ERROR)
    return _lread(file, data, count - 1) == count - 1 &&
           _lread(file, (LPBYTE)data + count - 1, 1) == 1;
  return count == 0 || _lread(file, data, count) == count;
}

/*
 * IdbFindFile: the first ordinary file of FOLDER, in the order of the
 * directory search, whose first 10 bytes carry the file magic and TYPE. The
 * name is not looked at; files that cannot be opened or are shorter than 10
 * bytes are passed over. Gives OUTPATH, or null (OUTPATH then empty).
 */
LPSTR IdbFindFile(LPSTR outPath, LPCSTR folder, DWORD type) {
  IdbFileHeader header;
  unsigned searching;

  BuildPath(FindPattern, folder, "*.*", NULL);
  for (searching = _dos_findfirst(FindPattern, _A_NORMAL, &FindRecord); searching == 0;
       searching = _dos_findnext(&FindRecord)) {
    HFILE file;
    BOOL match;

    BuildPath(outPath, folder, FindRecord.name, NULL);
    file = _lopen(outPath, READ);
    if (file == HFILE_ERROR) continue;
    match = _lread(file, &header, IDB_FILE_HEADER_SIZE) == IDB_FILE_HEADER_SIZE &&
            header.magic == IDB_FILE_MAGIC && header.type == type;
    _lclose(file);
    if (match) return outPath;
  }
  outPath[0] = 0;
  return NULL;
}

/*
 * A resync passed over a candidate whose next header would stand at NEXT.
 * Bytes before the last record never change, but an append writes at the
 * end of the file, and cutting back a cut last record (which begins less
 * than one whole record before the end) rewrites what follows it; so a
 * candidate whose next header reaches that far is kept for the writer to
 * check. Which of them can still matter is settled once the scan is over.
 */
static void IdbBarCandidate(IdbHandle handle, DWORD next) {
  if (ScanFileLength > IDB_LARGEST_RECORD &&
      next + IDB_RECORD_HEADER_SIZE <= ScanFileLength - IDB_LARGEST_RECORD)
    return;
  if (handle->barredCount < IDB_BARRED_MOST)
    handle->barred[handle->barredCount++] = next;
  else
    handle->barredCount = IDB_BARRED_MOST + 1;
}

/* Once the scan is over: a barred candidate whose next header lies whole
   below FIXEDEND, where no write will ever reach, was passed over for good. */
static void IdbSettleBarred(IdbHandle handle, DWORD fixedEnd) {
  WORD kept = 0;
  WORD at;

  if (handle->barredCount > IDB_BARRED_MOST) return;
  for (at = 0; at < handle->barredCount; at++)
    if (handle->barred[at] + IDB_RECORD_HEADER_SIZE > fixedEnd)
      handle->barred[kept++] = handle->barred[at];
  handle->barredCount = kept;
}

/*
 * IdbResync: the 22 bytes at p held no record magic and the file stands at
 * p + 22. Candidates p+1, p+2, ... are tried; one is taken only when another
 * record header begins exactly where its data ends, so the last record of a
 * file is never found this way. Gives the candidate's offset, with HEADER
 * holding its header and the file just behind it; 0 when none is found, a
 * read fails or positioning fails.
 */
DWORD IdbResync(IdbHandle handle, IdbRecordHeader FAR* header) {
  IdbRecordHeader following;
  HFILE file = handle->file;
  LONG candidate;
  UINT got;

  LogPrint("Resyncing record");
  candidate = _llseek(file, 0, 1);
  if (candidate == HFILE_ERROR) return 0;
  candidate -= IDB_RECORD_HEADER_SIZE - 1;
  if (_llseek(file, candidate, 0) != candidate) return 0;
  for (;;) {
    got = _lread(file, header, IDB_RECORD_HEADER_SIZE);
    if (got != IDB_RECORD_HEADER_SIZE) {
      if (got == LFILE_ERROR) Watch(IDB_SCAN_READ_FAILED, (DWORD)candidate, NULL);
      return 0;
    }
    if (header->magic == IDB_RECORD_MAGIC) {
      if (_llseek(file, header->length, 1) == HFILE_ERROR) return 0;
      got = _lread(file, &following, IDB_RECORD_HEADER_SIZE);
      if (got == LFILE_ERROR) {
        Watch(IDB_SCAN_READ_FAILED, (DWORD)candidate + IDB_RECORD_HEADER_SIZE + header->length,
              NULL);
        return 0;
      }
      if (got == IDB_RECORD_HEADER_SIZE && following.magic == IDB_RECORD_MAGIC) {
        if (_llseek(file, candidate + IDB_RECORD_HEADER_SIZE, 0) == HFILE_ERROR) return 0;
        return (DWORD)candidate;
      }
      /* Passed over; an append near the end of the file could still put
         a header after its data. */
      IdbBarCandidate(handle, (DWORD)candidate + IDB_RECORD_HEADER_SIZE + header->length);
    }
    candidate++;
    if (_llseek(file, candidate, 0) != candidate) return 0;
  }
}

/*
 * Makes the 22 bytes at OFFSET readable in ScanBuffer, reading the file from
 * OFFSET on when they are not all there yet. Gives the bytes available from
 * OFFSET (fewer than 22 only at the end of the file, 0 there), or -1 when
 * positioning fails and -2 when the read fails.
 */
static LONG ScanAt(HFILE file, DWORD offset) {
  UINT got;

  if (offset > 0x7FFFFFFFUL) return -1; /* where the platform's positioning stops */
  if (offset >= ScanStart && offset - ScanStart + IDB_RECORD_HEADER_SIZE <= ScanLength)
    return (LONG)(ScanLength - (offset - ScanStart));
  if (ScanFilePosition != offset && _llseek(file, (LONG)offset, 0) != (LONG)offset) return -1;
  got = _lread(file, ScanBuffer, SCAN_BUFFER_SIZE);
  if (got == LFILE_ERROR) {
    ScanLength = 0;
    return -2;
  }
  ScanStart = offset;
  ScanLength = got;
  ScanFilePosition = offset + got;
  return (LONG)got;
}

/*
 * The look-ahead of the scan: the headers that follow OFFSET in the scan
 * buffer, up to SCAN_LOOKAHEAD of them, have their Gids' slots fetched
 * early, so that the lookups of a large index overlap instead of waiting
 * for memory one by one. It follows the same chain of lengths as the scan;
 * after a resync it starts again from where the scan stands.
 */
static void LookAhead(IdbHandle handle, DWORD offset) {
  IdbRecordHeader FAR* ahead;

  if (AheadAt <= offset) {
    AheadAt = offset;
    AheadCount = 0;
  }
  while (AheadCount < SCAN_LOOKAHEAD && AheadAt >= ScanStart &&
         AheadAt - ScanStart + IDB_RECORD_HEADER_SIZE <= ScanLength) {
    ahead = (IdbRecordHeader FAR*)(ScanBuffer + (AheadAt - ScanStart));
    if (ahead->magic == IDB_RECORD_MAGIC && (ahead->flags & IDB_FLAG_SUPERSEDED) == 0)
      IdbIndexPrefetch(handle, ahead->gid);
    AheadAt += IDB_RECORD_HEADER_SIZE + (DWORD)ahead->length;
    AheadCount++;
  }
  if (AheadCount != 0) AheadCount--; /* the scan takes the header at OFFSET now */
}

/*
 * The scan of IdbOpen: one pass from offset 10 over each record header,
 * stepping over the data. The file is read a buffer at a time rather than
 * a header at a time, and stepping over data is arithmetic on the offset,
 * so a database of many small records costs few calls; what the scan finds
 * is the same as reading each header and positioning past its data would
 * give. A last record whose data the end of the file cuts short is not
 * indexed: the handle keeps where it begins, for the next append to cut back.
 *
 * From SCAN_SAMPLE_RECORDS entries on, each time the count reaches a power
 * of two (where the table would double next), the index is told how many
 * entries the file will give if the rest of it holds records at the rate of
 * those since the last such point, so that it grows towards that size in
 * fewer steps than doubling takes. The rate of the latest records follows a
 * file whose records grow larger, and IdbIndexExpect grows the table by a
 * bounded step, so that a guess from a stretch of small records never sizes
 * it for a tail of large ones.
 */
static WORD IdbOpenMode(LPCSTR path, int mode, IdbHandle FAR* out) {
  IdbHandle handle;
  HFILE file;
  DWORD offset = IDB_FILE_HEADER_SIZE;
  LONG fileLength;
  LONG available;
  DWORD sampleOffset = IDB_FILE_HEADER_SIZE; /* where the records of the current rate begin */
  DWORD sampleCount = 0;                     /* entries before them */

  *out = NULL;
  if (lstrlen(path) > PATH_SIZE - 1) return IDB_OPEN_MISSING;
  file = _lopen(path, mode);
  if (file == HFILE_ERROR) return IDB_OPEN_MISSING;
  fileLength = _llseek(file, 0, 2);
  if (fileLength == HFILE_ERROR || _llseek(file, IDB_FILE_HEADER_SIZE, 0) == HFILE_ERROR) {
    Watch(IDB_SCAN_SEEK_FAILED, 0, NULL);
    _lclose(file);
    return IDB_OPEN_BAD;
  }
  handle = (IdbHandle)MemAlloc(sizeof(IdbHandleRec));
  handle->file = file;
  lstrcpy(handle->path, path);
  ScanStart = 0;
  ScanLength = 0;
  ScanFilePosition = IDB_FILE_HEADER_SIZE;
  ScanFileLength = (DWORD)fileLength;
  AheadAt = 0;
  AheadCount = 0;
  for (;;) {
    available = ScanAt(file, offset);
    if (available == 0) break;
    if (available == -1) {
      Watch(IDB_SCAN_SEEK_FAILED, offset, NULL);
      IdbClose(handle);
      return IDB_OPEN_BAD;
    }
    if (available == -2) {
      Watch(IDB_SCAN_READ_FAILED, offset, NULL);
      IdbClose(handle);
      return IDB_OPEN_BAD;
    }
    if (available < IDB_RECORD_HEADER_SIZE) {
      Watch(IDB_SCAN_CUT, offset, NULL);
      IdbClose(handle);
      return IDB_OPEN_BAD;
    }
    memcpy(&ScanHeader, ScanBuffer + (offset - ScanStart), IDB_RECORD_HEADER_SIZE);
    if (ScanHeader.magic != IDB_RECORD_MAGIC) {
      DWORD damaged = offset;
      Watch(IDB_SCAN_DAMAGED, damaged, &ScanHeader);
      /* IdbResync goes on from where a header read leaves the file. */
      ScanFilePosition = offset + IDB_RECORD_HEADER_SIZE;
      offset = _llseek(file, (LONG)ScanFilePosition, 0) == (LONG)ScanFilePosition
                   ? IdbResync(handle, &ScanHeader)
                   : 0;
      if (offset == 0) {
        Watch(IDB_SCAN_NO_RESYNC, damaged, NULL);
        IdbClose(handle);
        return IDB_OPEN_BAD;
      }
      ScanFilePosition = offset + IDB_RECORD_HEADER_SIZE;
    }
    LookAhead(handle, offset);
    Watch(IDB_SCAN_RECORD, offset, &ScanHeader);
    if (ScanFileLength - offset < IDB_RECORD_HEADER_SIZE + (DWORD)ScanHeader.length) {
      Watch(IDB_SCAN_CUT_DATA, offset, &ScanHeader);
      handle->cutAt = offset;
      break;
    }
    if ((ScanHeader.flags & IDB_FLAG_SUPERSEDED) == 0) {
      ScanHeader.offset = offset;
      IdbIndexPut(handle, &ScanHeader);
      if (handle->count >= SCAN_SAMPLE_RECORDS && (handle->count & (handle->count - 1)) == 0) {
        IdbIndexExpect(handle, handle->count + (ScanFileLength - offset) /
                                                   ((offset - sampleOffset) /
                                                    (handle->count - sampleCount)));
        sampleOffset = offset;
        sampleCount = handle->count;
      }
    }
    offset += IDB_RECORD_HEADER_SIZE + (DWORD)ScanHeader.length;
  }
  IdbSettleBarred(handle, handle->cutAt != 0 ? handle->cutAt : ScanFileLength);
  *out = handle;
  return IDB_OPEN_OK;
}

/* IdbOpen: 0 with *HANDLE set; 1 when the records cannot be followed; 2 when
   the file does not open for reading and writing (missing, read-only). */
WORD IdbOpen(LPCSTR path, IdbHandle FAR* handle) { return IdbOpenMode(path, READ_WRITE, handle); }

WORD IdbOpenReadOnly(LPCSTR path, IdbHandle FAR* handle) { return IdbOpenMode(path, READ, handle); }

/*
 * IdbReadRecord: the live record of GID, plain. Without BUFFER the data comes
 * in a new MemAlloc block of length + 1 bytes, so a text reads as a
 * zero-terminated string (the caller frees it); a caller's buffer gets
 * exactly the data. Null for a null handle, an unknown Gid, a failed
 * positioning or a short read.
 */
LPVOID IdbReadRecord(IdbHandle handle, Gid gid, LPVOID buffer, WORD FAR* length) {
  IdbIndexEntry FAR* entry;
  LPBYTE data;
  WORD count;
  LONG at;

  if (handle == NULL) return NULL;
  entry = IdbFindEntry(handle, gid);
  if (entry == NULL) return NULL;
  count = entry->header.length;
  data = buffer != NULL ? (LPBYTE)buffer : (LPBYTE)MemAlloc((DWORD)count + 1);
  at = (LONG)(entry->header.offset + IDB_RECORD_HEADER_SIZE);
  if (_llseek(handle->file, at, 0) != at || !ReadFully(handle->file, data, count)) {
    if (buffer == NULL) MemFree(data);
    return NULL;
  }
  if (entry->header.flags & IDB_FLAG_SCRAMBLED) IdbUnscramble(data, count);
  if (length != NULL) *length = count;
  return data;
}

DWORD IdbRecordCount(IdbHandle handle) { return handle != NULL ? handle->count : 0; }

BOOL IdbClose(IdbHandle handle) {
  if (handle == NULL) return 0;
  if (handle->file != 0) _lclose(handle->file);
  IdbIndexFree(handle);
  MemFree(handle);
  return 1;
}

/* IdbUnscramble: XOR with the one mask; the same call scrambles. */
void IdbUnscramble(LPBYTE data, WORD length) {
  WORD at;

  for (at = 0; at < length; at++) data[at] ^= IDB_SCRAMBLE_MASK;
}

void IdbReset(void) {
  memset(&ScanHeader, 0, sizeof(ScanHeader));
  ScanStart = 0;
  ScanLength = 0;
  ScanFilePosition = 0;
  ScanFileLength = 0;
  memset(&FindRecord, 0, sizeof(FindRecord));
  FindPattern[0] = 0;
  ScanWatcher = NULL;
  AheadAt = 0;
  AheadCount = 0;
}
