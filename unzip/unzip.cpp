/*
 * unzip.cpp - _UnZIP, the export of unzip.dll: extracts the single member of
 * a ZIP archive into a directory (the contract and results are in
 * unzip_status.h).
 *
 * The ZIP format is libzip's (over zlib), Zip64 included, reading the
 * archive through the platform's file calls (layerio.cpp); the member is
 * written with _lcreat and _lwrite and stamped with _dos_setftime, so DOS
 * paths, the drive's free space and its full-disk behaviour all hold. The
 * output buffer comes from GlobalAlloc, so a short memory gives
 * UZ_NO_MEMORY. The member is written under a work name in DIRECTORY and
 * renamed to its own name only once it is whole, stamped and closed; any
 * failure deletes the work file again. So the member's name never holds a
 * partial file, also when the process dies mid-write; a work file left by
 * such a death is truncated by the next extraction into that directory.
 */
#include <string.h>
#include <time.h>

#include "layerio.h"
#include "unzip_status.h"

#define OUT_CHUNK 0x8000U /* bytes inflated and written per step */
#define PATH_SIZE 144     /* a DOS path of at most 143 characters */
#define FIRST_DOS_STAMP 0x00210000UL /* 1980-01-01 00:00:00 */
#define LAST_DOS_STAMP 0xFF9FBF7DUL  /* 2107-12-31 23:59:58 */
#define WORK_NAME "decworku"         /* the member until it is whole */

/* What libzip needs to have read of the member before it is extracted. */
#define NEEDED_STAT                                                                   \
  (ZIP_STAT_NAME | ZIP_STAT_SIZE | ZIP_STAT_MTIME | ZIP_STAT_COMP_METHOD | ZIP_STAT_CRC | \
   ZIP_STAT_ENCRYPTION_METHOD)

/*
 * The last component of a stored name (either separator), refused when it is
 * empty (a directory entry), "." or "..", or holds a colon (a drive).
 */
static LPCSTR MemberLeafName(LPCSTR stored) {
  LPCSTR leaf = stored;
  LPCSTR c;
  for (c = stored; *c; c++)
    if (*c == '/' || *c == '\\') leaf = c + 1;
  if (leaf[0] == 0 || strcmp(leaf, ".") == 0 || strcmp(leaf, "..") == 0 || strchr(leaf, ':'))
    return 0;
  return leaf;
}

/* DIRECTORY and the name, with one backslash between unless the directory
   already ends with a separator or a drive's colon; 0 when too long. */
static BOOL JoinOutputPath(LPSTR out, LPCSTR directory, LPCSTR name) {
  size_t dirLength = strlen(directory);
  size_t nameLength = strlen(name);
  BOOL separator = dirLength > 0 && directory[dirLength - 1] != '\\' &&
                   directory[dirLength - 1] != '/' && directory[dirLength - 1] != ':';
  if (dirLength + (separator ? 1 : 0) + nameLength > PATH_SIZE - 1) return 0;
  memcpy(out, directory, dirLength);
  if (separator) out[dirLength++] = '\\';
  memcpy(out + dirLength, name, nameLength + 1);
  return 1;
}

/* The status of a libzip failure. */
static short FailureStatus(const zip_error_t* error) {
  switch (zip_error_code_zip(error)) {
    case ZIP_ER_MEMORY: return UZ_NO_MEMORY;
    case ZIP_ER_CRC: return UZ_BAD_CRC;
    case ZIP_ER_COMPNOTSUPP: return UZ_BAD_METHOD;
    case ZIP_ER_ENCRNOTSUPP:
    case ZIP_ER_NOPASSWD:
    case ZIP_ER_WRONGPASSWD: return UZ_ENCRYPTED;
    default: return UZ_BAD_ARCHIVE;
  }
}

/*
 * The DOS stamp (date high, time low) of the member's time. libzip reads the
 * stored DOS fields as local time and lets the C library carry fields out of
 * range into the next unit (month 13 is January of the next year, day 0 the
 * last of the month before), so any stored value gives a real time; one
 * before 1980 (a stored date of 0 among them) or after 2107 is brought to
 * the nearest stamp that DOS can hold. Stored stamps that are real dates and
 * times come back unchanged (but for the hour that a change to summer time
 * skips, which the layer could not stamp either).
 */
static DWORD MemberDosStamp(time_t modified) {
  struct tm* local = localtime(&modified);
  WORD date, time;
  if (!local || local->tm_year < 80) return FIRST_DOS_STAMP;
  if (local->tm_year > 207) return LAST_DOS_STAMP;
  date = (WORD)(((local->tm_year - 80) << 9) | ((local->tm_mon + 1) << 5) | local->tm_mday);
  time = (WORD)((local->tm_hour << 11) | (local->tm_min << 5) | (local->tm_sec / 2));
  return ((DWORD)date << 16) | time;
}

/* Inflates the open member into FILE and checks its size (the CRC is checked
   by libzip as the last byte is read). */
static short CopyMember(zip_file_t* member, HFILE file, LPBYTE buffer, zip_uint64_t size) {
  zip_uint64_t total = 0;
  for (;;) {
    zip_int64_t got = zip_fread(member, buffer, OUT_CHUNK);
    UINT written;
    if (got < 0) return FailureStatus(zip_file_get_error(member));
    if (got == 0) break;
    written = _lwrite(file, buffer, (UINT)got);
    if (written == (UINT)HFILE_ERROR) return UZ_WRITE_ERROR;
    if (written != (UINT)got) return UZ_DISK_FULL;
    total += (zip_uint64_t)got;
  }
  if (total != size) return UZ_BAD_CRC;
  return UZ_OK;
}

/* Puts the whole member at WORK onto PATH. The caller deleted PATH first, but
   a file that its delete could not remove is replaced, as a create would. */
static short MoveIntoPlace(LPCSTR work, LPCSTR path) {
  if (strcmp(work, path) == 0) return UZ_OK;
  if (_dos_rename(work, path) == 0) return UZ_OK;
  if (_dos_unlink(path) == 0 && _dos_rename(work, path) == 0) return UZ_OK;
  return UZ_CANT_CREATE;
}

/* The member of an opened archive into DIRECTORY. */
static short ExtractOnlyMember(zip_t* zip, LPCSTR directory, LPBYTE buffer) {
  zip_stat_t info;
  zip_file_t* member;
  char path[PATH_SIZE];
  char work[PATH_SIZE];
  LPCSTR leaf;
  HFILE file;
  short status;
  DWORD stamp;
  int closed;

  if (zip_get_num_entries(zip, 0) != 1) return UZ_MEMBER_COUNT;
  zip_stat_init(&info);
  /* The name as stored, not recoded: it becomes a DOS name byte for byte. */
  if (zip_stat_index(zip, 0, ZIP_FL_ENC_RAW, &info) != 0) return FailureStatus(zip_get_error(zip));
  if ((info.valid & NEEDED_STAT) != NEEDED_STAT) return UZ_BAD_ARCHIVE;
  if (info.encryption_method != ZIP_EM_NONE) return UZ_ENCRYPTED;
  if (info.comp_method != ZIP_CM_STORE && info.comp_method != ZIP_CM_DEFLATE) return UZ_BAD_METHOD;
  leaf = MemberLeafName(info.name);
  if (!leaf || !JoinOutputPath(path, directory, leaf)) return UZ_BAD_NAME;
  /* A member named like the work file is written in place. */
  if (lstrcmpi(leaf, WORK_NAME) == 0) strcpy(work, path);
  else if (!JoinOutputPath(work, directory, WORK_NAME)) return UZ_BAD_NAME;
  stamp = MemberDosStamp(info.mtime);

  member = zip_fopen_index(zip, 0, 0);
  if (!member) return FailureStatus(zip_get_error(zip));
  file = _lcreat(work, 0);
  if (file == HFILE_ERROR) {
    zip_fclose(member);
    return UZ_CANT_CREATE;
  }
  status = CopyMember(member, file, buffer, info.size);
  closed = zip_fclose(member);
  if (status == UZ_OK && closed != 0) {
    zip_error_t error;
    zip_error_init_with_code(&error, closed);
    status = FailureStatus(&error);
    zip_error_fini(&error);
  }
  /* The stamp goes on after the last write, which would move it. */
  if (status == UZ_OK && _dos_setftime(file, HIWORD(stamp), LOWORD(stamp)) != 0)
    status = UZ_WRITE_ERROR;
  if (_lclose(file) == HFILE_ERROR && status == UZ_OK) status = UZ_WRITE_ERROR;
  if (status == UZ_OK) status = MoveIntoPlace(work, path);
  if (status != UZ_OK) _dos_unlink(work);
  return status;
}

/*
 * An archive begins with its first member's local header, or with its end
 * record when it holds no member (that one fails later, on the count).
 * libzip finds the data through the central directory and never looks at
 * the local header's signature, so a damaged one would pass unseen.
 */
static BOOL BeginsLikeAnArchive(HFILE file) {
  BYTE first[4];
  BOOL found = _lread(file, first, sizeof first) == sizeof first && first[0] == 'P' &&
               first[1] == 'K' && ((first[2] == 3 && first[3] == 4) || (first[2] == 5 && first[3] == 6));
  return _llseek(file, 0, 0) == 0 && found;
}

/* The archive in FILE, read through the layer, into DIRECTORY. */
static short ExtractFromFile(HFILE file, LPCSTR directory, LPBYTE buffer) {
  LayerStream stream;
  zip_error_t error;
  zip_source_t* source;
  zip_t* zip;
  short status;

  if (!BeginsLikeAnArchive(file)) return UZ_BAD_ARCHIVE;
  zip_error_init(&error);
  source = LayerSourceCreate(&stream, file, &error);
  if (!source) {
    status = FailureStatus(&error);
    zip_error_fini(&error);
    return status;
  }
  /* No ZIP_CHECKCONS: it refuses what Info-ZIP writes to a pipe (a size in
     the local header beside a data descriptor). The data is held to the
     central directory's CRC and size all the same. */
  zip = zip_open_from_source(source, ZIP_RDONLY, &error);
  if (!zip) {
    status = FailureStatus(&error);
    zip_source_free(source);
  } else {
    status = ExtractOnlyMember(zip, directory, buffer);
    zip_discard(zip); /* frees the source too */
  }
  zip_error_fini(&error);
  zip_error_fini(&stream.error);
  return status;
}

/*
 * _UnZIP: the archive is opened through the platform; a file that cannot be
 * opened is UZ_NO_ARCHIVE, one that opens but is no ZIP archive (or is cut
 * short before its end record) UZ_BAD_ARCHIVE. The three dwords are reserved.
 */
extern "C" EXPORT short WINAPI _UnZIP(LPCSTR archive, LPCSTR directory, DWORD, DWORD, DWORD) {
  HGLOBAL block;
  LPBYTE buffer;
  HFILE file;
  short status;

  if (!archive || !directory || archive[0] == 0) return UZ_BAD_ARGS;
  block = GlobalAlloc(GMEM_MOVEABLE, OUT_CHUNK);
  if (!block) return UZ_NO_MEMORY;
  buffer = (LPBYTE)GlobalLock(block);
  if (!buffer) {
    GlobalFree(block);
    return UZ_NO_MEMORY;
  }
  file = _lopen(archive, READ);
  if (file == HFILE_ERROR) {
    status = UZ_NO_ARCHIVE;
  } else {
    status = ExtractFromFile(file, directory, buffer);
    _lclose(file);
  }
  GlobalUnlock(block);
  GlobalFree(block);
  return status;
}
