// dircache.h - the case-insensitive cache of host directory listings.
//
// DOS names are matched without regard to case, but the host's are not, so
// a path's components are looked up in listings of their directories. A
// listing is read once and kept while the directory's modification time
// stays the same; the layer drops a directory's listing itself when it
// creates, deletes or renames in it, and a lookup that misses (or that found
// the path's last name only by ignoring case) checks the directory's time
// again, so that changes made on the host are seen. (A directory on the way
// that the host renamed to another case meanwhile is the one change seen
// only once the layer reads that listing again.) A listing whose time was within 100 ms
// of the clock when it was read is not trusted by such a lookup (file
// systems stamp with a coarse clock, so two changes may share a time) and is
// read again.
#pragma once

#include <sys/stat.h>

#include <cstdint>
#include <string>
#include <vector>

namespace w16 {

struct CachedEntry {
  std::string name;          // the host name, exactly
  unsigned char type;        // DT_DIR, DT_REG, DT_LNK, ... (never DT_UNKNOWN)
  bool firstOfCase = false;  // no earlier entry differs from this name only in case
};

enum class DirLookup {
  OnTheWay,  // a directory on the way: a cached match in another case is trusted
  Last,      // the path's last name: a match in another case is checked
};

// Looks NAME up in the host directory DIR: the entry of exactly that name,
// else one that differs only in case. 1 found (*entry filled), 0 no such
// entry, -1 the directory cannot be read.
int DirCacheFind(const std::string& dir, const std::string& name, DirLookup lookup, CachedEntry* entry);

// A stat of a directory that a call of the cache made for its own check,
// which the caller may report as its own from the same moment.
struct DirStatMade {
  bool made = false;
  struct stat st {};
};

// The entries of DIR (not "." and ".."), read again when the directory
// changed. KNOWN, when given, is a stat of DIR that the caller has just
// made: a listing not cached yet takes the directory's time from it rather
// than asking the host once more. MADE, when given, receives the stat of DIR
// that this call made, if it made one. False when it cannot be read.
bool DirCacheList(const std::string& dir, std::vector<CachedEntry>* entries,
                  const struct stat* known = nullptr, DirStatMade* made = nullptr);

// The layer changed DIR (created, deleted or renamed an entry in it).
void DirCacheInvalidate(const std::string& dir);

// Forgets every listing.
void DirCacheClear();

// Listings read from the host since the last clear (for tests of the cache).
uint64_t DirCacheReads();

}  // namespace w16
