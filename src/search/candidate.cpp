/*
 * candidate.cpp - EvaluateCandidate, CheckBuild and IsAcceptedInstall: is a
 * directory a client installation, of an accepted build, and how recent.
 *
 * Rests on IdbFindFile, IdbOpen and IdbReadRecord for the client database in
 * the directory's IDB folder, FileGetStamp for its recency, AcceptedBuilds
 * from the package header and the run log. Nothing here is fatal or shown
 * to the user; every database opened is closed and every block freed.
 */
#include "search/search.h"

#include "idb/idb.h"
#include "log/log.h"
#include "mem/mem.h"
#include "package/package.h"

/* A list word below 256 names a major version whatever the minor one. */
static BOOL BuildMatches(WORD word, BYTE major, BYTE minor) {
  if (word < 256 && word == major) return 1;
  return word == (WORD)(major + 256 * minor);
}

BOOL CheckBuild(LPCSTR dbPath) {
  IdbHandle handle = NULL;
  BYTE major = 0, minor = 0;
  LPBYTE version;
  WORD length = 0;
  BOOL accepted = 0;
  WORD i;

  if (IdbOpen(dbPath, &handle) != IDB_OPEN_OK) {
    LogPrint("IAB:DBO failed on %s", dbPath);
    return 0;
  }
  version = (LPBYTE)IdbReadRecord(handle, GID_VERSION, NULL, &length);
  if (version) {
    /* A record too short for a byte gives 0 for it. */
    if (length > 1) major = version[1];
    if (length > 2) minor = version[2];
    MemFree(version);
  }
  IdbClose(handle);
  for (i = 0; i < AcceptedBuildCount && !accepted; i++)
    accepted = BuildMatches(AcceptedBuilds[i], major, minor);
  LogPrint("IAB:Verdict for %s (build %0X) = %s", dbPath, (WORD)major, accepted ? "yes" : "no");
  return accepted;
}

BOOL EvaluateCandidate(LPCSTR dir) {
  char dbPath[PATH_SIZE];
  LPSTR folder = BuildPath(NULL, dir, "IDB", NULL);
  BOOL candidate = 0;
  FileStamp stamp;

  if (IdbFindFile(dbPath, folder, DbTypeClient)) {
    candidate = 1;
    stamp = FileGetStamp(dbPath);
    if (stamp != 0) {
      LogPrint("CFA:Time for %s = %lu", (LPCSTR)dbPath, stamp);
      if (CheckBuild(dbPath) && stamp > SearchState.BestStamp) {
        SearchState.BestStamp = stamp;
        /* The WIN.INI value is judged where it was read, in BestDir itself. */
        if (dir != SearchState.BestDir) lstrcpy(SearchState.BestDir, dir);
      }
    }
  }
  MemFree(folder);
  return candidate;
}

BOOL IsAcceptedInstall(LPCSTR dir) {
  SearchState.BestStamp = 0;
  return EvaluateCandidate(dir) && SearchState.BestStamp != 0;
}
