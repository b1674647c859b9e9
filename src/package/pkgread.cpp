/*
 * pkgread.cpp - finding the update package and reading its header, lists
 * and file table (the layout is in package.h).
 *
 * The package is the program's own file from the position that the marker
 * resource (RCDATA 100) holds, or with -X a file of its own from position 0.
 * The file stays open from PkgOpen to PkgClose; pkgstage.cpp copies the
 * archives out of it. Every block comes from MemAlloc; the lists' strings are
 * left to MemReleaseAll, the table and its entries are given back here.
 */
#include <stddef.h>
#include <string.h>

#include "app/globals.h"
#include "mem/mem.h"
#include "package/package.h"

/* The header, the lists and the table: empty until PkgReadHeader. */
char PackageTitle[64];
char HeaderRecordText[32];
char WelcomeText[512];
char NotFoundText[256];
WORD NewDbVersion;
WORD PackageNumberCount;
DWORD FAR* PackageNumbers;
PackageList ReservedPairs;
PackageList RenameRules;
PackageList PackageDirs;
WORD AcceptedBuildCount;
WORD AcceptedBuilds[ACCEPTED_BUILDS_MAX];
PackageTableRec FAR* PackageTable;

/* The package file: PackageFile is 0 while closed; CopyBuffer exists from
   PkgOpen to PkgClose. */
char MarkerText[MARKER_TEXT_SIZE];
DWORD PackageOffset;
HFILE PackageFile;
LPBYTE CopyBuffer;

/* The three reserved header texts: read, kept, never used. */
static char ReservedText1[144];
static char ReservedText2[64];
static char ReservedText3[128];

/* Offsets inside the marker resource. */
#define MARKER_OFFSET_AT 8
#define MARKER_TEXT_AT 12
#define MARKER_TEXT_FIELD 20

static BOOL Fail(WORD number) {
  FatalError = number;
  return 0;
}

static DWORD GetDword(const BYTE FAR* bytes) {
  return (DWORD)bytes[0] | ((DWORD)bytes[1] << 8) | ((DWORD)bytes[2] << 16) |
         ((DWORD)bytes[3] << 24);
}

BOOL PkgRead(void FAR* buffer, WORD count) { return _lread(PackageFile, buffer, count) == count; }

static BOOL PkgReadWord(LPWORD value) {
  BYTE bytes[2];
  if (!PkgRead(bytes, 2)) return 0;
  *value = (WORD)(bytes[0] | (bytes[1] << 8));
  return 1;
}

static BOOL PkgReadDword(LPDWORD value) {
  BYTE bytes[4];
  if (!PkgRead(bytes, 4)) return 0;
  *value = GetDword(bytes);
  return 1;
}

/*
 * PkgReadString: a caller's buffer holds at least fieldSize bytes, so a
 * length above fieldSize - 1 is refused before anything is read into it.
 * After a short read the caller's buffer is left empty rather than holding
 * an unterminated part.
 */
LPSTR PkgReadString(LPSTR buffer, WORD fieldSize) {
  WORD length;
  if (!PkgReadWord(&length)) return 0;
  if ((DWORD)length + 1 > fieldSize) return 0;
  if (!buffer) buffer = (LPSTR)MemAlloc((DWORD)length + 1);
  if (length != 0 && !PkgRead(buffer, length)) {
    buffer[0] = 0;
    return 0;
  }
  buffer[length] = 0;
  return buffer;
}

BOOL PkgReadList(LPWORD count, LPSTR FAR* FAR* firsts, LPSTR FAR* FAR* seconds) {
  WORD i;
  *firsts = 0;
  if (seconds) *seconds = 0;
  if (!PkgReadWord(count)) return 0;
  if (*count == 0) return 1;
  *firsts = (LPSTR FAR*)MemAlloc((DWORD)*count * sizeof(LPSTR));
  if (seconds) *seconds = (LPSTR FAR*)MemAlloc((DWORD)*count * sizeof(LPSTR));
  for (i = 0; i < *count; i++) {
    (*firsts)[i] = PkgReadString(0, LIST_STRING_FIELD);
    if (!(*firsts)[i]) return 0;
    if (seconds) {
      (*seconds)[i] = PkgReadString(0, LIST_STRING_FIELD);
      if (!(*seconds)[i]) return 0;
    }
  }
  return 1;
}

static BOOL PkgReadPackageList(PackageList FAR* list, BOOL pairs) {
  return PkgReadList(&list->count, &list->firsts, pairs ? &list->seconds : 0);
}

/*
 * The marker resource: found, loaded and locked, its offset and text taken,
 * then unlocked and freed. A resource that loads but does not lock is freed
 * all the same. The text field is 20 bytes; an unterminated one is cut at 19
 * characters.
 */
static void PkgReadMarker(void) {
  HRSRC resource;
  HGLOBAL block;
  const BYTE FAR* marker;
  int i;

  resource = FindResource(AppInstance, MAKEINTRESOURCE(MARKER_RESOURCE_ID), RT_RCDATA);
  if (!resource) return;
  block = LoadResource(AppInstance, resource);
  if (!block) return;
  marker = (const BYTE FAR*)LockResource(block);
  if (marker) {
    PackageOffset = GetDword(marker + MARKER_OFFSET_AT);
    for (i = 0; i < MARKER_TEXT_FIELD - 1 && marker[MARKER_TEXT_AT + i]; i++)
      MarkerText[i] = (char)marker[MARKER_TEXT_AT + i];
    MarkerText[i] = 0;
    GlobalUnlock(block);
  }
  FreeResource(block);
}

BOOL PkgOpen(void) {
  HFILE file;

  CopyBuffer = (LPBYTE)MemAlloc(COPY_BUFFER_SIZE);
  PackageOffset = 0;
  if (PackagePath[0] == 0) {
    PkgReadMarker();
    if (PackageOffset == 0) return Fail(1);
    if (GetModuleFileName(AppInstance, PackagePath, PATH_SIZE) == 0) return Fail(2);
  }
  file = _lopen(PackagePath, READ);
  if (file == HFILE_ERROR) return Fail(3);
  PackageFile = file;
  return 1;
}

/*
 * An entry name is joined onto DestDir and written to, so it must stay
 * inside DestDir: no drive, no leading separator, no empty or ".."
 * component (either separator counts, as the platform's file calls take
 * both), no zero byte that would cut it short.
 */
static BOOL PkgNameIsSafe(LPCSTR name, WORD length) {
  WORD start = 0;
  WORD i;

  if (length == 0) return 0;
  for (i = 0; i <= length; i++) {
    char c = i < length ? name[i] : '\\';
    if (i < length && (c == 0 || c == ':')) return 0;
    if (c == '\\' || c == '/') {
      WORD size = (WORD)(i - start);
      if (size == 0) return 0;
      if (size == 2 && name[start] == '.' && name[start + 1] == '.') return 0;
      start = (WORD)(i + 1);
    }
  }
  return 1;
}

static BOOL PkgReadEntry(WORD index) {
  PackageEntry FAR* entry;
  WORD length;

  if (!PkgReadWord(&length) || length == 0 || length > ENTRY_NAME_MAX) return 0;
  entry = (PackageEntry FAR*)MemAlloc(offsetof(PackageEntry, name) + (DWORD)length + 1);
  PackageTable->entry[index] = entry;
  if (!PkgRead(entry->name, length) || !PkgNameIsSafe(entry->name, length)) return 0;
  entry->name[length] = 0;
  if (!PkgReadDword(&entry->installedSize) || !PkgReadDword(&entry->archiveSize)) return 0;
  PackageTable->totalSize += entry->installedSize;
  return 1;
}

/*
 * The archives follow the table back to back. An offset that would pass
 * 4 GiB cannot be a position in the file; it is refused here rather than
 * wrapping round to the data of another entry.
 */
static BOOL PkgPlaceArchives(void) {
  LONG here;
  DWORD position;
  WORD i;

  here = _llseek(PackageFile, 0, 1);
  if (here == -1L) return Fail(4);
  position = (DWORD)here;
  for (i = 0; i < PackageTable->count; i++) {
    PackageEntry FAR* entry = PackageTable->entry[i];
    entry->archiveOffset = position;
    if (entry->archiveSize > 0xFFFFFFFFUL - position) return Fail(6);
    position += entry->archiveSize;
  }
  return 1;
}

BOOL PkgReadHeader(void) {
  BYTE signature[2];
  WORD count;
  WORD i;

  if (_llseek(PackageFile, (LONG)PackageOffset, 0) == -1L) return Fail(4);
  if (!PkgRead(signature, 2) || signature[0] != 'R' || signature[1] != 'S') return Fail(18);

  if (!PkgReadString(ReservedText1, sizeof(ReservedText1)) ||
      !PkgReadString(ReservedText2, sizeof(ReservedText2)) ||
      !PkgReadString(ReservedText3, sizeof(ReservedText3)) ||
      !PkgReadString(PackageTitle, sizeof(PackageTitle)) ||
      !PkgReadString(HeaderRecordText, sizeof(HeaderRecordText)) ||
      !PkgReadString(WelcomeText, sizeof(WelcomeText)) ||
      !PkgReadString(NotFoundText, sizeof(NotFoundText)))
    return Fail(5);
  if (!PkgReadWord(&NewDbVersion)) return Fail(5);

  if (!PkgReadWord(&PackageNumberCount)) return Fail(5);
  if (PackageNumberCount != 0) {
    PackageNumbers = (DWORD FAR*)MemAlloc((DWORD)PackageNumberCount * sizeof(DWORD));
    for (i = 0; i < PackageNumberCount; i++)
      if (!PkgReadDword(&PackageNumbers[i])) return Fail(5);
  }

  if (!PkgReadPackageList(&ReservedPairs, 1) || !PkgReadPackageList(&RenameRules, 1) ||
      !PkgReadPackageList(&PackageDirs, 0))
    return Fail(5);

  /* The array holds ACCEPTED_BUILDS_MAX words; a larger count is damage. */
  if (!PkgReadWord(&count) || count > ACCEPTED_BUILDS_MAX) return Fail(5);
  AcceptedBuildCount = count;
  for (i = 0; i < count; i++)
    if (!PkgReadWord(&AcceptedBuilds[i])) return Fail(5);

  if (!PkgReadWord(&count)) return Fail(5);
  PackageTable = (PackageTableRec FAR*)MemAlloc(offsetof(PackageTableRec, entry) +
                                                (DWORD)count * sizeof(PackageEntry FAR*));
  PackageTable->count = count;
  for (i = 0; i < count; i++)
    if (!PkgReadEntry(i)) return Fail(6);

  return PkgPlaceArchives();
}

BOOL PkgClose(void) {
  WORD i;

  if (PackageFile) {
    _lclose(PackageFile);
    PackageFile = 0;
  }
  if (CopyBuffer) {
    MemFree(CopyBuffer);
    CopyBuffer = 0;
  }
  UnbindDecompressor();
  if (PackageTable) {
    for (i = 0; i < PackageTable->count; i++)
      if (PackageTable->entry[i]) MemFree(PackageTable->entry[i]);
    MemFree(PackageTable);
    PackageTable = 0;
  }
  if (PackageNumbers) {
    MemFree(PackageNumbers);
    PackageNumbers = 0;
  }
  return 1;
}

void PkgReset(void) {
  memset(PackageTitle, 0, sizeof(PackageTitle));
  memset(HeaderRecordText, 0, sizeof(HeaderRecordText));
  memset(WelcomeText, 0, sizeof(WelcomeText));
  memset(NotFoundText, 0, sizeof(NotFoundText));
  memset(ReservedText1, 0, sizeof(ReservedText1));
  memset(ReservedText2, 0, sizeof(ReservedText2));
  memset(ReservedText3, 0, sizeof(ReservedText3));
  memset(MarkerText, 0, sizeof(MarkerText));
  memset(AcceptedBuilds, 0, sizeof(AcceptedBuilds));
  memset(&ReservedPairs, 0, sizeof(ReservedPairs));
  memset(&RenameRules, 0, sizeof(RenameRules));
  memset(&PackageDirs, 0, sizeof(PackageDirs));
  NewDbVersion = 0;
  PackageNumberCount = 0;
  PackageNumbers = 0;
  AcceptedBuildCount = 0;
  PackageTable = 0;
  PackageOffset = 0;
  PackageFile = 0;
  CopyBuffer = 0;
  PkgStageReset();
}
