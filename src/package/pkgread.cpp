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
PackageDamageRec PackageDamage;

/* The package file: PackageFile is 0 while closed; CopyBuffer exists from
   PkgOpen to PkgClose. */
char MarkerText[MARKER_TEXT_SIZE];
DWORD PackageOffset;
HFILE PackageFile;
LPBYTE CopyBuffer;

/* The three reserved header texts: read, kept, never used by the program. */
char ReservedText1[RESERVED_TEXT1_FIELD];
char ReservedText2[RESERVED_TEXT2_FIELD];
char ReservedText3[RESERVED_TEXT3_FIELD];

static BOOL Fail(WORD number) {
  FatalError = number;
  return 0;
}

/* A damaged package: where and why, then the fatal error. A string that
   PkgReadString refused has already said why. */
static BOOL Damaged(WORD field, WORD item, WORD why, WORD number) {
  PackageDamage.field = field;
  PackageDamage.item = item;
  if (why != 0) PackageDamage.why = why;
  return Fail(number);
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
  PackageDamage.why = PKG_CUT;
  if (!PkgReadWord(&length)) return 0;
  if ((DWORD)length + 1 > fieldSize) {
    PackageDamage.why = PKG_TOO_LONG;
    return 0;
  }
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
  PackageDamage.item = 0;
  PackageDamage.why = PKG_CUT;
  if (!PkgReadWord(count)) return 0;
  if (*count == 0) return 1;
  *firsts = (LPSTR FAR*)MemAlloc((DWORD)*count * sizeof(LPSTR));
  if (seconds) *seconds = (LPSTR FAR*)MemAlloc((DWORD)*count * sizeof(LPSTR));
  for (i = 0; i < *count; i++) {
    PackageDamage.item = i;
    (*firsts)[i] = PkgReadString(0, LIST_STRING_FIELD);
    if (!(*firsts)[i]) return 0;
    if (seconds) {
      (*seconds)[i] = PkgReadString(0, LIST_STRING_FIELD);
      if (!(*seconds)[i]) return 0;
    }
  }
  return 1;
}

static BOOL PkgReadPackageList(PackageList FAR* list, BOOL pairs, WORD field) {
  if (PkgReadList(&list->count, &list->firsts, pairs ? &list->seconds : 0)) return 1;
  return Damaged(field, PackageDamage.item, 0, 5);
}

/* A list name as the program holds it: up to its first zero byte. */
static WORD ListNameProblem(LPCSTR name, WORD kind) {
  return PkgNameProblem(name, (WORD)lstrlen(name), kind);
}

static BOOL BadListName(WORD field, WORD item, WORD problem) {
  PackageDamage.problem = problem;
  return Damaged(field, item, PKG_BAD_NAME, 5);
}

/*
 * The directories are made and the renames carried out under DestDir, so a
 * name that would reach outside it, or that no file name can hold, makes
 * the package damaged before anything is made or moved. An empty
 * replacement is a preserve pattern.
 */
static BOOL PkgCheckListNames(void) {
  WORD problem;
  WORD i;

  for (i = 0; i < RenameRules.count; i++) {
    problem = ListNameProblem(RenameRules.firsts[i], PKG_NAME_PATTERN);
    if (problem == NAME_OK && RenameRules.seconds[i][0] != 0)
      problem = ListNameProblem(RenameRules.seconds[i], PKG_NAME_REPLACEMENT);
    if (problem != NAME_OK) return BadListName(PKG_AT_RENAMES, i, problem);
  }
  for (i = 0; i < PackageDirs.count; i++) {
    problem = ListNameProblem(PackageDirs.firsts[i], PKG_NAME_DIR);
    if (problem != NAME_OK) return BadListName(PKG_AT_DIRS, i, problem);
  }
  return 1;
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
 * inside DestDir; its zero bytes count, as one would cut it short.
 */
static BOOL PkgReadEntry(WORD index) {
  PackageEntry FAR* entry;
  WORD length;
  WORD problem;

  if (!PkgReadWord(&length)) return Damaged(PKG_AT_ENTRY, index, PKG_CUT, 6);
  entry = (PackageEntry FAR*)MemAlloc(offsetof(PackageEntry, name) + (DWORD)length + 1);
  PackageTable->entry[index] = entry;
  if (!PkgRead(entry->name, length)) return Damaged(PKG_AT_ENTRY, index, PKG_CUT, 6);
  entry->name[length] = 0;
  problem = PkgNameProblem(entry->name, length, PKG_NAME_ENTRY);
  if (problem != NAME_OK) {
    PackageDamage.problem = problem;
    return Damaged(PKG_AT_ENTRY, index, PKG_BAD_NAME, 6);
  }
  if (!PkgReadDword(&entry->installedSize) || !PkgReadDword(&entry->archiveSize))
    return Damaged(PKG_AT_ENTRY, index, PKG_CUT, 6);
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
    if (entry->archiveSize > 0xFFFFFFFFUL - position)
      return Damaged(PKG_AT_ENTRY, i, PKG_PAST_END, 6);
    position += entry->archiveSize;
  }
  return 1;
}

/* The seven header texts in file order, and their fields. */
static const LPSTR HeaderTexts[7] = {ReservedText1,    ReservedText2, ReservedText3, PackageTitle,
                                     HeaderRecordText, WelcomeText,   NotFoundText};
static const WORD HeaderTextFields[7] = {
    sizeof(ReservedText1),    sizeof(ReservedText2), sizeof(ReservedText3), sizeof(PackageTitle),
    sizeof(HeaderRecordText), sizeof(WelcomeText),   sizeof(NotFoundText)};

static BOOL PkgReadTexts(void) {
  WORD i;
  for (i = 0; i < 7; i++)
    if (!PkgReadString(HeaderTexts[i], HeaderTextFields[i])) return Damaged(PKG_AT_TEXT, i, 0, 5);
  return 1;
}

BOOL PkgReadHeader(void) {
  BYTE signature[2];
  WORD count;
  WORD i;

  memset(&PackageDamage, 0, sizeof(PackageDamage));
  if (_llseek(PackageFile, (LONG)PackageOffset, 0) == -1L) return Fail(4);
  if (!PkgRead(signature, 2) || signature[0] != 'R' || signature[1] != 'S')
    return Damaged(PKG_AT_SIGNATURE, 0, PKG_CUT, 18);

  if (!PkgReadTexts()) return 0;
  if (!PkgReadWord(&NewDbVersion)) return Damaged(PKG_AT_VERSION, 0, PKG_CUT, 5);

  if (!PkgReadWord(&PackageNumberCount)) return Damaged(PKG_AT_NUMBERS, 0, PKG_CUT, 5);
  if (PackageNumberCount != 0) {
    PackageNumbers = (DWORD FAR*)MemAlloc((DWORD)PackageNumberCount * sizeof(DWORD));
    for (i = 0; i < PackageNumberCount; i++)
      if (!PkgReadDword(&PackageNumbers[i])) return Damaged(PKG_AT_NUMBERS, i, PKG_CUT, 5);
  }

  if (!PkgReadPackageList(&ReservedPairs, 1, PKG_AT_PAIRS) ||
      !PkgReadPackageList(&RenameRules, 1, PKG_AT_RENAMES) ||
      !PkgReadPackageList(&PackageDirs, 0, PKG_AT_DIRS))
    return 0;
  if (!PkgCheckListNames()) return 0;

  /* The array holds ACCEPTED_BUILDS_MAX words; a larger count is damage. */
  if (!PkgReadWord(&count)) return Damaged(PKG_AT_BUILDS, 0, PKG_CUT, 5);
  if (count > ACCEPTED_BUILDS_MAX) return Damaged(PKG_AT_BUILDS, 0, PKG_TOO_MANY, 5);
  AcceptedBuildCount = count;
  for (i = 0; i < count; i++)
    if (!PkgReadWord(&AcceptedBuilds[i])) return Damaged(PKG_AT_BUILDS, i, PKG_CUT, 5);

  if (!PkgReadWord(&count)) return Damaged(PKG_AT_TABLE, 0, PKG_CUT, 5);
  PackageTable = (PackageTableRec FAR*)MemAlloc(offsetof(PackageTableRec, entry) +
                                                (DWORD)count * sizeof(PackageEntry FAR*));
  PackageTable->count = count;
  for (i = 0; i < count; i++)
    if (!PkgReadEntry(i)) return 0;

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
  memset(&PackageDamage, 0, sizeof(PackageDamage));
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
