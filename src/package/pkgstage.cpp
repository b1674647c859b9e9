/*
 * pkgstage.cpp - copying one entry's archive out of the package, delivering
 * the decompressor library that a package carries as its first entry,
 * loading unzip.dll from DestDir and finding _UnZIP, and DestPath.
 *
 * Rests on the open PackageFile and CopyBuffer of pkgread.cpp, on
 * WriteWithRetry (the disk-full prompt) and on LoadLibrary/GetProcAddress.
 */
#include <stdint.h>

#include "app/globals.h"
#include "install/fileutil.h"
#include "install/replace.h"
#include "log/log.h"
#include "package/package.h"

/* FirstEntry is set once per run by PkgDeliverDecompressor. DecompLibrary
   holds a handle only after a successful load; UnZipEntry is valid only
   while DecompLibrary is not 0. */
WORD FirstEntry;
HINSTANCE DecompLibrary;
UnZipProc UnZipEntry;

static const char DecompressorName[] = "unzip.dll";
/* The library is written under the install's staging name, free until the
   first entry is staged, and moved onto unzip.dll only once it is whole. */
static const char DeliveryWorkName[] = "decworkf";

static BOOL Fail(WORD number) {
  FatalError = number;
  return 0;
}

/*
 * DestPath: "%s\%s" of DestDir and the name, DestDir unchanged (a backslash
 * goes in even when DestDir ends with one). A join that would not fit 143
 * characters would name some other, shorter path if cut, so the result is
 * left empty, which every file call refuses, and the run ends as with a
 * damaged package.
 */
LPSTR DestPath(LPSTR out, LPCSTR name) {
  if (name[0] == 0) {
    lstrcpy(out, DestDir);
    return out;
  }
  if (lstrlen(DestDir) + 1 + lstrlen(name) > PATH_SIZE - 1) {
    out[0] = 0;
    if (FatalError == 0) FatalError = 6;
    LogPrint("Path too long: %s\\%s", DestDir, name);
    return out;
  }
  wsprintf(out, "%s\\%s", DestDir, name);
  return out;
}

/*
 * StageArchive: chunks of COPY_BUFFER_SIZE bytes, the last one shorter.
 * WriteWithRetry keeps the Retry/Cancel prompt up while the disk is full and
 * rewrites the whole chunk from where it began.
 */
BOOL StageArchive(HFILE file, PackageEntry FAR* entry) {
  DWORD copied = 0;
  WORD chunk = COPY_BUFFER_SIZE;

  if (_llseek(PackageFile, (LONG)entry->archiveOffset, 0) == -1L) return Fail(7);
  while (copied < entry->archiveSize) {
    if (entry->archiveSize - copied < chunk) chunk = (WORD)(entry->archiveSize - copied);
    if (!PkgRead(CopyBuffer, chunk)) return Fail(8);
    if (!WriteWithRetry(file, CopyBuffer, chunk)) return Fail(9);
    copied += chunk;
  }
  return 1;
}

/*
 * PkgDeliverDecompressor: only a first entry whose whole name is unzip.dll
 * counts, so a library in a folder of the package is an ordinary file. Its
 * archive is the library itself, copied byte for byte. A library that cannot
 * be written whole (a full disk given up, a failed close, the machine losing
 * power) leaves the client's unzip.dll as it was: the copy goes to the
 * staging file and replaces unzip.dll only once it is closed.
 */
BOOL PkgCarriesDecompressor(void) {
  return PackageTable && PackageTable->count != 0 &&
         lstrcmpi(PackageTable->entry[0]->name, DecompressorName) == 0;
}

BOOL PkgDeliverDecompressor(void) {
  PackageEntry FAR* entry;
  char path[PATH_SIZE];
  char work[PATH_SIZE];
  HFILE file;

  FirstEntry = 0;
  if (!PkgCarriesDecompressor()) return 1;
  entry = PackageTable->entry[0];
  FirstEntry = 1;
  DestPath(path, entry->name);
  DestPath(work, DeliveryWorkName);
  if (path[0] == 0 || work[0] == 0) return 0;
  file = _lcreat(work, 0);
  if (file == HFILE_ERROR) return Fail(11);
  if (!StageArchive(file, entry)) {
    _lclose(file);
    FileDelete(work);
    return 0;
  }
  if (_lclose(file) == HFILE_ERROR) {
    FileDelete(work);
    return Fail(12);
  }
  if (!FileReplace(path, work)) {
    FileDelete(work);
    return Fail(11);
  }
  return 1;
}

/*
 * BindDecompressor: LoadLibrary gives a handle, or the platform's error
 * number (below 32) in its place. After a failed export lookup the library
 * stays loaded until UnbindDecompressor.
 */
BOOL BindDecompressor(void) {
  char path[PATH_SIZE];
  HINSTANCE library;
  FARPROC entry;

  DestPath(path, DecompressorName);
  if (path[0] == 0) return 0;
  library = LoadLibrary(path);
  if ((uintptr_t)library < 32) return Fail(13);
  DecompLibrary = library;
  entry = GetProcAddress(library, "_UnZIP");
  if (!entry) return Fail(14);
  /* FARPROC is the platform's generic entry type; this is the real one. */
  UnZipEntry = (UnZipProc)(void (*)(void))entry;
  return 1;
}

void UnbindDecompressor(void) {
  if (DecompLibrary) {
    FreeLibrary(DecompLibrary);
    DecompLibrary = 0;
  }
  UnZipEntry = 0;
}

void PkgStageReset(void) {
  FirstEntry = 0;
  DecompLibrary = 0;
  UnZipEntry = 0;
}
