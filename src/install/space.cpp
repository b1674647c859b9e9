/*
 * space.cpp - the space estimate of space.h.
 *
 * Rests on the DOS attribute query (the write test on the drive's root) and
 * the drive's free-space record, on the package's file table and FirstEntry,
 * on RoundToUnit, BuildPath, FileCanOpen and FileSize, and on LogPrint. Every
 * size is rounded with RoundToUnit, which counts one cluster more than the
 * usual rounding up for an exact multiple; the estimate relies on that margin.
 */
#include "install/space.h"

#include "app/globals.h"
#include "install/fileutil.h"
#include "log/log.h"
#include "package/package.h"

static const char MergeDbName[] = "IDB\\MERGE.DB";
static const char ClientDbName[] = "IDB\\MAIN.IDX";

DWORD SpaceNeeded(DWORD cluster) {
  DWORD sum = 0;
  DWORD size;
  WORD index;

  if (!PackageTable) return 0;
  for (index = FirstEntry; index < PackageTable->count; index++) {
    PackageEntry FAR* entry = PackageTable->entry[index];
    size = RoundToUnit(entry->installedSize, cluster);
    sum += size;
    /* Once for the file, once for the records the merge copies out of it. */
    if (lstrcmpi(entry->name, MergeDbName) == 0) sum += size;
  }
  return sum;
}

DWORD SpaceSavings(DWORD cluster, LPCSTR directory) {
  char path[PATH_SIZE];
  DWORD result = 0;
  DWORD oldSize;
  DWORD newSize;
  WORD index;

  if (!PackageTable) return 0;
  for (index = FirstEntry; index < PackageTable->count; index++) {
    PackageEntry FAR* entry = PackageTable->entry[index];
    /* The merge adds to the client's database; it never shrinks it. */
    if (lstrcmpi(entry->name, ClientDbName) == 0) continue;
    BuildPath(path, directory, entry->name, NULL);
    if (!FileCanOpen(path)) continue;
    oldSize = RoundToUnit(FileSize(path), cluster);
    newSize = RoundToUnit(entry->installedSize, cluster);
    result += oldSize < newSize ? oldSize : newSize;
  }
  return result;
}

/*
 * SpaceCheck: the root's attributes stand in for a write test (a missing
 * drive fails here, before its free-space record is asked for); the drive
 * numbers of the free-space query start at 1 for A. The savings reduce the
 * total only when they do not exceed it.
 */
BOOL SpaceCheck(int drive, LPCSTR directory, DWORD FAR* needed) {
  char root[4];
  unsigned attributes;
  struct diskfree_t space;
  DWORD cluster;
  DWORD freeBytes;
  DWORD total;
  DWORD savings;

  if (needed) *needed = 0;
  lstrcpy(root, "C:\\");
  root[0] = (char)('A' + drive);
  if (_dos_getfileattr(root, &attributes) != 0 || (attributes & _A_RDONLY)) {
    LogPrint("%s not writable", (LPCSTR)root);
    return 0;
  }
  if (_dos_getdiskfree((unsigned)(drive + 1), &space) != 0) {
    LogPrint("No stats for drive %c", root[0]);
    return 0;
  }
  cluster = (DWORD)space.sectors_per_cluster * space.bytes_per_sector;
  freeBytes = (DWORD)space.avail_clusters * cluster;
  LogPrint("Drive %c: cluster size = %lu, free space = %lu", root[0], cluster, freeBytes);
  total = SpaceNeeded(cluster);
  savings = SpaceSavings(cluster, directory);
  LogPrint("Space needed = %lu, extra from old = %lu, existing savings = %lu", total, (DWORD)0,
           savings);
  if (savings <= total) total -= savings;
  LogPrint("Total = %lu", total);
  if (needed) *needed = total;
  if (total < freeBytes) {
    LogPrint("It'll fit");
    return 1;
  }
  LogPrint("Won't fit");
  return 0;
}
