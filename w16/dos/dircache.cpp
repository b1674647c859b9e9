// dircache.cpp - the directory listing cache of dircache.h.
//
// Rests on the host table's listdir/stat/lstat (raw: these lookups are the
// layer's own, not calls that the program made, so no fault applies).
#include "dos/dircache.h"

#include <dirent.h>
#include <sys/stat.h>
#include <time.h>

#include <unordered_map>

#include "base/hostio.h"
#include "machine/ini.h"
#include "machine/machine.h"
#include "w16/layer.h"

namespace w16 {
namespace {

struct Listing {
  struct timespec mtime {};                       // the directory's time when read
  bool racy = false;                              // mtime was close to the clock when read
  std::vector<CachedEntry> entries;               // in directory order
  std::unordered_map<std::string, size_t> exact;  // host name -> index
  std::unordered_map<std::string, size_t> upper;  // upper-case name -> first index
};

// At most kMaxListings directories are kept; beyond that the cache starts
// again empty (a whole-disk walk passes each directory once anyway).
constexpr size_t kMaxListings = 4096;

// How close to the clock a directory's time must be for a listing not to
// be trusted (see ReadListing).
constexpr int64_t kRacyNanos = 100 * 1000000LL;

struct CacheState {
  std::unordered_map<std::string, Listing> listings;  // host directory -> listing
  uint64_t reads = 0;                                 // listings read since the clear
};

CacheState& State() {
  static CacheState state;
  return state;
}

void ClearCache() {
  State().listings.clear();
  State().reads = 0;
}

ResetHook resetCache(ClearCache);
MachineForgetHook forgetCache(ClearCache);

bool SameTime(const struct timespec& a, const struct timespec& b) {
  return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
}

std::string Join(const std::string& dir, const std::string& name) {
  return dir == "/" ? "/" + name : dir + "/" + name;
}

// Reads DIR; KNOWN is its stat when the caller has it, else MADE (when
// given) receives the stat taken through the opened directory.
bool ReadListing(const std::string& dir, const struct stat* known, Listing* out,
                 DirStatMade* made) {
  const HostTable& host = Host();
  struct ListContext {
    const std::string& dir;
    Listing listing;
  } context{dir, Listing()};
  auto each = [](void* opaque, const char* hostName, unsigned char type) {
    ListContext& into = *static_cast<ListContext*>(opaque);
    Listing& listing = into.listing;
    std::string name = hostName;
    if (name == "." || name == "..") return;
    if (type == DT_UNKNOWN) {
      struct stat entrySt;
      type = DT_REG;
      if (Host().lstat(Join(into.dir, name).c_str(), &entrySt) == 0) {
        if (S_ISDIR(entrySt.st_mode)) type = DT_DIR;
        else if (S_ISLNK(entrySt.st_mode)) type = DT_LNK;
        else if (!S_ISREG(entrySt.st_mode)) type = DT_FIFO;
      }
    }
    size_t index = listing.entries.size();
    listing.exact.emplace(name, index);
    bool firstOfCase = listing.upper.emplace(UpperAscii(name), index).second;
    listing.entries.push_back(CachedEntry{std::move(name), type, firstOfCase});
  };
  struct stat own;
  if (host.listdir(dir.c_str(), known ? nullptr : &own, each, &context) != 0) return false;
  const struct stat& st = known ? *known : own;
  if (known == nullptr && made != nullptr) *made = DirStatMade{true, own};
  Listing& listing = context.listing;
  listing.mtime = st.st_mtim;
  struct timespec now;
  clock_gettime(CLOCK_REALTIME, &now);
  // File systems stamp with the kernel's coarse clock (a tick behind the
  // real one at most); a time closer than kRacyNanos to the clock may be
  // shared by a change still to come.
  int64_t age = (now.tv_sec - st.st_mtim.tv_sec) * 1000000000LL + (now.tv_nsec - st.st_mtim.tv_nsec);
  listing.racy = age < kRacyNanos;
  ++State().reads;
  *out = std::move(listing);
  return true;
}

// How much a lookup trusts a listing it has.
enum class Trust {
  Cached,   // use the listing as it is
  Checked,  // read it again when the directory's time changed
  Strict,   // read it again also when its time is too recent to tell
};

// KNOWN: the caller's fresh stat of DIR, or null; MADE, when given,
// receives the stat of DIR that the call made, if any.
Listing* GetListing(const std::string& dir, Trust trust, const struct stat* known = nullptr,
                    DirStatMade* made = nullptr) {
  CacheState& state = State();
  auto it = state.listings.find(dir);
  if (it != state.listings.end() && trust == Trust::Cached) return &it->second;
  if (it == state.listings.end()) {
    // Nothing to compare with: read the listing, with the time taken
    // through the opened directory (or the caller's stat from just before).
    Listing listing;
    if (!ReadListing(dir, known, &listing, made)) return nullptr;
    if (state.listings.size() >= kMaxListings) state.listings.clear();
    return &(state.listings[dir] = std::move(listing));
  }
  struct stat st;
  if (Host().stat(dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
    if (it != state.listings.end()) state.listings.erase(it);
    return nullptr;
  }
  if (made != nullptr) *made = DirStatMade{true, st};
  if (it != state.listings.end() && SameTime(it->second.mtime, st.st_mtim) &&
      !(trust == Trust::Strict && it->second.racy))
    return &it->second;
  Listing listing;
  if (!ReadListing(dir, &st, &listing, nullptr)) return nullptr;
  if (it == state.listings.end()) {
    if (state.listings.size() >= kMaxListings) state.listings.clear();
    it = state.listings.emplace(dir, Listing()).first;
  }
  it->second = std::move(listing);
  return &it->second;
}

// 1 and *entry when LISTING has NAME exactly or without regard to case.
int FindIn(const Listing& listing, const std::string& name, bool ignoreCase, CachedEntry* entry) {
  auto exact = listing.exact.find(name);
  if (exact != listing.exact.end()) {
    *entry = listing.entries[exact->second];
    return 1;
  }
  if (!ignoreCase) return 0;
  auto upper = listing.upper.find(UpperAscii(name));
  if (upper == listing.upper.end()) return 0;
  *entry = listing.entries[upper->second];
  return 1;
}

}  // namespace

int DirCacheFind(const std::string& dir, const std::string& name, DirLookup lookup, CachedEntry* entry) {
  // An exact name in a listing we have needs no look at the host (if the
  // host removed it since, the call that uses it fails as it should); nor
  // does a directory on the way found without regard to case. A last name
  // found only without regard to case, or not at all, does, unless this
  // lookup has just read the listing (there was none): then it is as fresh
  // as the check would make it.
  uint64_t readsBefore = State().reads;
  Listing* listing = GetListing(dir, Trust::Cached);
  if (listing != nullptr && FindIn(*listing, name, lookup == DirLookup::OnTheWay, entry)) return 1;
  if (listing == nullptr || State().reads == readsBefore) listing = GetListing(dir, Trust::Checked);
  if (listing == nullptr) return -1;
  if (!listing->racy) return FindIn(*listing, name, true, entry);
  listing = GetListing(dir, Trust::Strict);
  if (listing == nullptr) return -1;
  return FindIn(*listing, name, true, entry);
}

bool DirCacheList(const std::string& dir, std::vector<CachedEntry>* entries,
                  const struct stat* known, DirStatMade* made) {
  // A listing that is cached is checked against a stat of its own: the
  // caller's may be older than the listing.
  Listing* listing = GetListing(dir, Trust::Strict, known, made);
  if (listing == nullptr) return false;
  *entries = listing->entries;
  return true;
}

void DirCacheInvalidate(const std::string& dir) { State().listings.erase(dir); }

void DirCacheClear() { ClearCache(); }

uint64_t DirCacheReads() { return State().reads; }

}  // namespace w16
