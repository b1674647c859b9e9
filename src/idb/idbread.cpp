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

/* Module state. Neither IdbOpen nor IdbFindFile is re-entered. */
static IdbRecordHeader ScanHeader;  /* IdbOpen: the header just read */
static struct find_t FindRecord;    /* IdbFindFile: the directory search */
static char FindPattern[PATH_SIZE]; /* IdbFindFile: folder\*.* */
static IdbScanWatcher ScanWatcher;  /* told of each step of a scan; null for none */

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
    if (_lread(file, header, IDB_RECORD_HEADER_SIZE) != IDB_RECORD_HEADER_SIZE) return 0;
    if (header->magic == IDB_RECORD_MAGIC) {
      if (_llseek(file, header->length, 1) == HFILE_ERROR) return 0;
      got = _lread(file, &following, IDB_RECORD_HEADER_SIZE);
      if (got == LFILE_ERROR) return 0;
      if (got == IDB_RECORD_HEADER_SIZE && following.magic == IDB_RECORD_MAGIC) {
        if (_llseek(file, candidate + IDB_RECORD_HEADER_SIZE, 0) == HFILE_ERROR) return 0;
        return (DWORD)candidate;
      }
    }
    candidate++;
    if (_llseek(file, candidate, 0) != candidate) return 0;
  }
}

/*
 * The scan of IdbOpen: one pass from offset 10, reading each header and
 * stepping over its data by positioning. Positioning past the end does not
 * fail, so a record whose data is cut short is indexed and the next read,
 * giving 0 bytes, ends the scan as the end of the file does.
 */
static WORD IdbOpenMode(LPCSTR path, int mode, IdbHandle FAR* out) {
  IdbHandle handle;
  HFILE file;
  DWORD offset = IDB_FILE_HEADER_SIZE;
  UINT got;

  *out = NULL;
  if (lstrlen(path) > PATH_SIZE - 1) return IDB_OPEN_MISSING;
  file = _lopen(path, mode);
  if (file == HFILE_ERROR) return IDB_OPEN_MISSING;
  if (_llseek(file, IDB_FILE_HEADER_SIZE, 0) == HFILE_ERROR) {
    Watch(IDB_SCAN_SEEK_FAILED, 0, NULL);
    _lclose(file);
    return IDB_OPEN_BAD;
  }
  handle = (IdbHandle)MemAlloc(sizeof(IdbHandleRec));
  handle->file = file;
  lstrcpy(handle->path, path);
  for (;;) {
    got = _lread(file, &ScanHeader, IDB_RECORD_HEADER_SIZE);
    if (got == 0) break;
    if (got != IDB_RECORD_HEADER_SIZE) {
      Watch(IDB_SCAN_CUT, offset, NULL);
      IdbClose(handle);
      return IDB_OPEN_BAD;
    }
    if (ScanHeader.magic != IDB_RECORD_MAGIC) {
      DWORD damaged = offset;
      Watch(IDB_SCAN_DAMAGED, damaged, &ScanHeader);
      offset = IdbResync(handle, &ScanHeader);
      if (offset == 0) {
        Watch(IDB_SCAN_NO_RESYNC, damaged, NULL);
        IdbClose(handle);
        return IDB_OPEN_BAD;
      }
    }
    Watch(IDB_SCAN_RECORD, offset, &ScanHeader);
    if ((ScanHeader.flags & IDB_FLAG_SUPERSEDED) == 0) {
      ScanHeader.offset = offset;
      IdbIndexPut(handle, &ScanHeader);
    }
    offset += IDB_RECORD_HEADER_SIZE + (DWORD)ScanHeader.length;
    if (_llseek(file, ScanHeader.length, 1) == HFILE_ERROR) {
      Watch(IDB_SCAN_SEEK_FAILED, offset, NULL);
      IdbClose(handle);
      return IDB_OPEN_BAD;
    }
  }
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
  memset(&FindRecord, 0, sizeof(FindRecord));
  FindPattern[0] = 0;
  ScanWatcher = NULL;
}
