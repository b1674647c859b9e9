/*
 * unzip.cpp - _UnZIP, the export of unzip.dll: extracts the single member of
 * a ZIP archive into a directory (the contract and results are in
 * unzip_status.h).
 *
 * The ZIP format is minizip's (over zlib), reading the archive through the
 * platform's file calls (layerio.cpp); the member is written with _lcreat and
 * _lwrite and stamped with _dos_setftime, so DOS paths, the drive's free
 * space and its full-disk behaviour all hold. The output buffer comes from
 * GlobalAlloc, so a short memory gives UZ_NO_MEMORY. Any failure after the
 * output was created deletes it again: a caller never finds a partial file
 * under the member's name.
 */
#include <string.h>
#include <unzip.h>

#include "layerio.h"
#include "unzip_status.h"

#define OUT_CHUNK 0x8000U /* bytes inflated and written per step */
#define NAME_FIELD 260    /* room for a stored name, zero included */
#define PATH_SIZE 144     /* a DOS path of at most 143 characters */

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

/* minizip's and zlib's negative results while inflating. */
static short ReadFailure(int result) {
  if (result == Z_MEM_ERROR || result == UNZ_INTERNALERROR) return UZ_NO_MEMORY;
  return UZ_BAD_ARCHIVE;
}

/* Inflates the open member into FILE and checks its size and CRC. */
static short CopyMember(unzFile zip, HFILE file, LPBYTE buffer, const unz_file_info64* info) {
  ZPOS64_T total = 0;
  for (;;) {
    int got = unzReadCurrentFile(zip, buffer, OUT_CHUNK);
    UINT written;
    if (got < 0) return ReadFailure(got);
    if (got == 0) break;
    written = _lwrite(file, buffer, (UINT)got);
    if (written == (UINT)HFILE_ERROR) return UZ_WRITE_ERROR;
    if (written != (UINT)got) return UZ_DISK_FULL;
    total += (ZPOS64_T)got;
  }
  if (total != info->uncompressed_size) return UZ_BAD_CRC;
  return UZ_OK;
}

/* The member of an opened archive into DIRECTORY. */
static short ExtractOnlyMember(unzFile zip, LPCSTR directory, LPBYTE buffer) {
  unz_global_info64 global;
  unz_file_info64 info;
  char stored[NAME_FIELD];
  char path[PATH_SIZE];
  LPCSTR leaf;
  HFILE file;
  short status;
  int closed;

  if (unzGetGlobalInfo64(zip, &global) != UNZ_OK) return UZ_BAD_ARCHIVE;
  if (global.number_entry != 1) return UZ_MEMBER_COUNT;
  if (unzGoToFirstFile(zip) != UNZ_OK ||
      unzGetCurrentFileInfo64(zip, &info, stored, sizeof(stored), 0, 0, 0, 0) != UNZ_OK)
    return UZ_BAD_ARCHIVE;
  if (info.size_filename >= sizeof(stored)) return UZ_BAD_NAME;
  stored[info.size_filename] = 0;
  if (info.flag & 1) return UZ_ENCRYPTED;
  if (info.compression_method != 0 && info.compression_method != Z_DEFLATED) return UZ_BAD_METHOD;
  leaf = MemberLeafName(stored);
  if (!leaf || !JoinOutputPath(path, directory, leaf)) return UZ_BAD_NAME;

  status = unzOpenCurrentFile(zip);
  if (status != UNZ_OK) return ReadFailure(status);
  file = _lcreat(path, 0);
  if (file == HFILE_ERROR) {
    unzCloseCurrentFile(zip);
    return UZ_CANT_CREATE;
  }
  status = CopyMember(zip, file, buffer, &info);
  closed = unzCloseCurrentFile(zip);
  if (status == UZ_OK && closed == UNZ_CRCERROR)
    status = UZ_BAD_CRC;
  else if (status == UZ_OK && closed != UNZ_OK)
    status = UZ_BAD_ARCHIVE;
  /* The stamp goes on after the last write, which would move it. */
  if (status == UZ_OK && _dos_setftime(file, HIWORD(info.dosDate), LOWORD(info.dosDate)) != 0)
    status = UZ_WRITE_ERROR;
  if (_lclose(file) == HFILE_ERROR && status == UZ_OK) status = UZ_WRITE_ERROR;
  if (status != UZ_OK) _dos_unlink(path);
  return status;
}

/*
 * _UnZIP: the archive is opened through the platform; a file that cannot be
 * opened is UZ_NO_ARCHIVE, one that opens but is no ZIP archive (or is cut
 * short before its end record) UZ_BAD_ARCHIVE. The three dwords are reserved.
 */
extern "C" EXPORT short WINAPI _UnZIP(LPCSTR archive, LPCSTR directory, DWORD, DWORD, DWORD) {
  zlib_filefunc64_def funcs;
  LayerStream stream;
  HGLOBAL block;
  LPBYTE buffer;
  unzFile zip;
  short status;

  if (!archive || !directory || archive[0] == 0) return UZ_BAD_ARGS;
  block = GlobalAlloc(GMEM_MOVEABLE, OUT_CHUNK);
  if (!block) return UZ_NO_MEMORY;
  buffer = (LPBYTE)GlobalLock(block);
  if (!buffer) {
    GlobalFree(block);
    return UZ_NO_MEMORY;
  }
  FillLayerFileFuncs(&funcs, &stream);
  zip = unzOpen2_64(archive, &funcs);
  if (!zip) {
    status = stream.opened ? UZ_BAD_ARCHIVE : UZ_NO_ARCHIVE;
    if (stream.file != HFILE_ERROR) _lclose(stream.file);
  } else {
    status = ExtractOnlyMember(zip, directory, buffer);
    unzClose(zip);
  }
  GlobalUnlock(block);
  GlobalFree(block);
  return status;
}
