/*
 * fileutil.cpp - the path and file operations of fileutil.h: joining and
 * splitting paths, creating a chain of directories, testing, measuring,
 * deleting, renaming and copying files with their date and time, a drive's
 * free clusters, and the block write that survives a full disk.
 *
 * Rests on the KERNEL file calls (_lopen, _lcreat, _lread, _lwrite, _llseek,
 * _lclose), the DOS file services (_dos_getfileattr, _dos_mkdir,
 * _dos_rename, _dos_unlink, _dos_open, _dos_close, _dos_getftime,
 * _dos_setftime, _dos_getdiskfree), MemAlloc and AskRetry. Nothing here
 * keeps state between calls or writes to the run log.
 */
#include "install/fileutil.h"

#include <string.h>

#include "app/globals.h"
#include "mem/mem.h"
#include "ui/prompt.h"

#define COPY_BLOCK_SIZE 16000 /* bytes FileCopy moves per read */

/* _lread and _lwrite report an error as HFILE_ERROR in their UINT result. */
#define LFILE_ERROR ((UINT)HFILE_ERROR)

/* ---- Paths ---------------------------------------------------------------- */

/*
 * BuildPath: each non-empty piece is joined with one backslash, and one
 * backslash that ends the working path after a piece is dropped (so "D:\"
 * alone gives "D:"). A join longer than 143 characters would name some other
 * path if it were cut, so it gives an empty path instead, which every file
 * operation refuses.
 */
LPSTR BuildPath(LPSTR dest, ...) {
  char work[PATH_SIZE];
  int length = 0;
  BOOL tooLong = 0;
  va_list pieces;
  LPCSTR piece;

  work[0] = 0;
  va_start(pieces, dest);
  while ((piece = va_arg(pieces, LPCSTR)) != NULL) {
    int pieceLength = lstrlen(piece);
    if (pieceLength == 0 || tooLong) continue;
    if (length + (length > 0 ? 1 : 0) + pieceLength > PATH_SIZE - 1) {
      tooLong = 1;
      continue;
    }
    if (length > 0) work[length++] = '\\';
    memcpy(work + length, piece, pieceLength);
    length += pieceLength;
    work[length] = 0;
    if (work[length - 1] == '\\') work[--length] = 0;
  }
  va_end(pieces);
  if (tooLong) {
    length = 0;
    work[0] = 0;
  }
  if (dest == NULL) dest = (LPSTR)MemAlloc((DWORD)length + 1);
  memcpy(dest, work, length + 1);
  return dest;
}

/* PathDirPart: cut at the last backslash; empty without one. DEST may be PATH. */
void PathDirPart(LPSTR dest, LPCSTR path) {
  LPSTR cut;

  if (dest != path) lstrcpy(dest, path);
  cut = strrchr(dest, '\\');
  if (cut != NULL)
    *cut = 0;
  else
    dest[0] = 0;
}

LPCSTR PathNamePart(LPCSTR path) {
  LPCSTR slash = strrchr(path, '\\');
  return slash != NULL ? slash + 1 : path;
}

/* PathExtension: what follows the last dot of the whole path, when that is
   at most 3 characters (a trailing dot gives an empty extension). */
LPSTR PathExtension(LPSTR dest, LPCSTR path) {
  LPCSTR dot = strrchr(path, '.');

  if (dot == NULL || lstrlen(dot + 1) > 3) {
    dest[0] = 0;
    return NULL;
  }
  lstrcpy(dest, dot + 1);
  return dest;
}

/* PathBaseName: up to 8 characters of the name part before its first dot. */
LPSTR PathBaseName(LPSTR dest, LPCSTR path) {
  LPCSTR name = PathNamePart(path);
  int length = 0;

  while (length < 8 && name[length] != 0 && name[length] != '.') {
    dest[length] = name[length];
    length++;
  }
  dest[length] = 0;
  return dest;
}

BOOL IsFullPath(LPCSTR path) {
  char letter = path[0];

  if (lstrlen(path) <= 3) return 0;
  if (!((letter >= 'A' && letter <= 'Z') || (letter >= 'a' && letter <= 'z'))) return 0;
  return path[1] == ':' && path[2] == '\\';
}

/* The operations that hand a path to a DOS service copy it first; a path
   that does not fit the 144 bytes is refused rather than cut. */
static BOOL CopyDosPath(LPSTR buffer, LPCSTR path) {
  if (lstrlen(path) > PATH_SIZE - 1) return 0;
  lstrcpy(buffer, path);
  return 1;
}

/*
 * CreateDirPath: one _dos_mkdir per level, from the top ("D:\" is kept whole
 * as the first prefix). Only the last attempt counts: an existing final
 * directory gives 0, and so does any failure on the way that the last level
 * shares.
 */
BOOL CreateDirPath(LPCSTR path) {
  char source[PATH_SIZE];
  char prefix[PATH_SIZE];
  int at = 0;
  BOOL made = 0;

  if (!CopyDosPath(source, path)) return 0;
  if (source[0] != 0 && source[1] == ':') {
    while (at < 3 && source[at] != 0) {
      prefix[at] = source[at];
      at++;
    }
  }
  for (;;) {
    while (source[at] != 0 && source[at] != '\\') {
      prefix[at] = source[at];
      at++;
    }
    prefix[at] = 0;
    made = _dos_mkdir(prefix) == 0;
    if (source[at] == 0 || source[at + 1] == 0) break;
    prefix[at] = '\\';
    at++;
  }
  return made;
}

/* ---- Files ---------------------------------------------------------------- */

BOOL PathExists(LPCSTR path) {
  char buffer[PATH_SIZE];
  unsigned attributes;

  if (!CopyDosPath(buffer, path)) return 0;
  return _dos_getfileattr(buffer, &attributes) == 0;
}

BOOL FileCanOpen(LPCSTR path) {
  HFILE file = _lopen(path, READ);

  if (file == HFILE_ERROR) return 0;
  _lclose(file);
  return 1;
}

/* FileSize: the end position; a missing file and an empty one both give 0. */
DWORD FileSize(LPCSTR path) {
  HFILE file = _lopen(path, READ);
  LONG end;

  if (file == HFILE_ERROR) return 0;
  end = _llseek(file, 0, 2);
  _lclose(file);
  return end == HFILE_ERROR ? 0 : (DWORD)end;
}

BOOL FileDelete(LPCSTR path) {
  char buffer[PATH_SIZE];

  if (!CopyDosPath(buffer, path)) return 0;
  return _dos_unlink(buffer) == 0;
}

/* FileRename: within one drive; DOS refuses another drive and an existing
   target. */
BOOL FileRename(LPCSTR oldPath, LPCSTR newPath) {
  char from[PATH_SIZE];
  char to[PATH_SIZE];

  if (!CopyDosPath(from, oldPath) || !CopyDosPath(to, newPath)) return 0;
  return _dos_rename(from, to) == 0;
}

FileStamp FileGetStamp(LPCSTR path) {
  char buffer[PATH_SIZE];
  HFILE file;
  WORD date;
  WORD time;
  unsigned failed;

  if (!CopyDosPath(buffer, path)) return 0;
  if (_dos_open(buffer, DOS_O_RDONLY, &file) != 0) return 0;
  failed = _dos_getftime(file, &date, &time);
  _dos_close(file);
  if (failed != 0) return 0;
  return ((DWORD)date << 16) | time;
}

BOOL FileSetStamp(LPCSTR path, FileStamp stamp) {
  char buffer[PATH_SIZE];
  HFILE file;
  unsigned failed;

  if (!CopyDosPath(buffer, path)) return 0;
  if (_dos_open(buffer, DOS_O_RDWR, &file) != 0) return 0;
  failed = _dos_setftime(file, (WORD)(stamp >> 16), (WORD)(stamp & 0xFFFF));
  _dos_close(file);
  return failed == 0;
}

/*
 * FileCopy (destination first): 16000-byte blocks, each written with the
 * disk-full retry. A read error fails the copy before anything of that block
 * is written. A failed copy leaves what it wrote of the destination on disk.
 *
 * When the source's stamp cannot be read after a good copy, the copy is kept
 * with the time it was written and the result is still 1: its data is
 * complete, and the caller deletes the source after a 1, so deleting the copy
 * as well would lose the file.
 */
BOOL FileCopy(LPCSTR dest, LPCSTR source) {
  LPBYTE buffer = (LPBYTE)MemAlloc(COPY_BLOCK_SIZE);
  HFILE from;
  HFILE to;
  UINT got;
  BOOL ok = 1;
  FileStamp stamp;

  from = _lopen(source, READ);
  if (from == HFILE_ERROR) {
    MemFree(buffer);
    return 0;
  }
  to = _lcreat(dest, 0);
  if (to == HFILE_ERROR) {
    MemFree(buffer);
    _lclose(from);
    return 0;
  }
  do {
    got = _lread(from, buffer, COPY_BLOCK_SIZE);
    if (got == LFILE_ERROR) {
      ok = 0;
      break;
    }
    if (got != 0 && !WriteWithRetry(to, buffer, (WORD)got)) {
      ok = 0;
      break;
    }
  } while (got == COPY_BLOCK_SIZE);
  if (_lclose(to) == HFILE_ERROR) ok = 0;
  if (_lclose(from) == HFILE_ERROR) ok = 0;
  MemFree(buffer);
  if (!ok) return 0;
  stamp = FileGetStamp(source);
  if (stamp != 0) FileSetStamp(dest, stamp);
  return 1;
}

/* ---- Writing with the disk-full retry ---------------------------------------- */

BOOL AskDiskRetry(void) {
  return AskRetry(
      "Setup needs more disk space.\n\n"
      "Please make more space available and select 'Retry' below.");
}

/*
 * WriteWithRetry: any short count or error counts as a full disk. The file
 * goes back to where the block began and, on Retry, the whole block is
 * written again from there; on Cancel it stays at that start. A block of 0
 * bytes is written by doing nothing: _lwrite of 0 bytes would cut the file
 * at the current position. When the start cannot be noted or regained, a
 * rewrite could land elsewhere, so the write fails without a question.
 */
/* One attempt at the whole block. A count of 0xFFFF is written in two calls,
   since that count is also how _lwrite spells HFILE_ERROR. */
static BOOL WriteBlockOnce(HFILE file, const void FAR* buffer, WORD count) {
  if (count == LFILE_ERROR)
    return _lwrite(file, buffer, count - 1) == count - 1 &&
           _lwrite(file, (const BYTE FAR*)buffer + count - 1, 1) == 1;
  return _lwrite(file, buffer, count) == count;
}

BOOL WriteWithRetry(HFILE file, const void FAR* buffer, WORD count) {
  LONG start;

  if (count == 0) return 1;
  start = _llseek(file, 0, 1);
  for (;;) {
    if (WriteBlockOnce(file, buffer, count)) return 1;
    if (start == HFILE_ERROR || _llseek(file, start, 0) != start) return 0;
    if (!AskDiskRetry()) return 0;
  }
}

/* ---- Disk space ---------------------------------------------------------------- */

/*
 * DriveHasRoom (0 for A): whole sectors, then whole clusters, each step
 * adding one even when it divides exactly; room means fewer clusters than
 * are available. A record with no sector or cluster size counts as a failed
 * query.
 */
BOOL DriveHasRoom(int drive, DWORD bytes) {
  struct diskfree_t space;
  DWORD sectors;
  DWORD clusters;

  if (_dos_getdiskfree((unsigned)(drive + 1), &space) != 0) return 0;
  if (space.bytes_per_sector == 0 || space.sectors_per_cluster == 0) return 0;
  sectors = bytes / space.bytes_per_sector + 1;
  clusters = sectors / space.sectors_per_cluster + 1;
  return clusters < space.avail_clusters;
}

/* RoundToUnit: one unit more than rounding up when VALUE is a multiple of
   UNIT. A unit of 0 (which callers never pass) gives VALUE back. */
DWORD RoundToUnit(DWORD value, DWORD unit) {
  if (unit == 0) return value;
  return ((value + unit) / unit) * unit;
}
