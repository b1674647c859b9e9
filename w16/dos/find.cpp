// find.cpp - _dos_findfirst and _dos_findnext over the directory cache.
//
// A search lists the entries of one directory in the host's directory order
// whose names are valid 8.3 names (shown in upper case; of names that differ
// only in case the first one), that match the pattern by the DOS rules of
// names.h and whose attributes the mask lets through: ordinary files
// (read-only and archive included) always; hidden, system and subdirectory
// entries only when the mask has their bit. The mask _A_VOLID alone asks for
// the volume label of the drive's root instead. "." and ".." come first in a
// subdirectory search outside the root, as DOS lists them. A link whose
// target lies outside the drive, or that leads nowhere, is not listed.
//
// An entry costs the host a stat and a read of its extended attribute when
// it is reported, nothing when its name or its type from the listing rules
// it out; "." and ".." show the stat that the listing's check made, when it
// made one.
#include "dos/find.h"

#include <dirent.h>
#include <sys/stat.h>

#include <array>
#include <cstring>
#include <string>
#include <vector>

#include "dos/attrib.h"
#include "dos/dircache.h"
#include "dos/names.h"
#include "dos/path.h"
#include "dos/stamp.h"
#include "base/hostio.h"
#include "machine/ini.h"
#include "machine/machine.h"
#include "w16/layer.h"

namespace w16 {
namespace {

struct Candidate {
  std::string hostName;   // the host's name; "." and ".." for those two
  std::string dosName;    // the 8.3 name in upper case
  unsigned char type;     // DT_DIR, DT_REG, DT_LNK, ... from the listing
};

// One search in progress. Invariant: used implies next <= candidates.size().
struct Search {
  bool used = false;
  uint32_t generation = 0;           // changes every time the slot is taken
  uint64_t lastUse = 0;              // for reusing the least recently used slot
  const MachineDrive* drive = nullptr;
  std::string dirHost;               // the host directory searched
  unsigned mask = 0;                 // the attribute mask asked for
  std::vector<Candidate> candidates; // names that match the pattern
  size_t next = 0;                   // the next candidate to look at
  bool haveDirStat = false;          // dirStat holds the stat made for "."
  struct stat dirStat {};            // which ".." reports again, as DOS gives both
};

constexpr uint8_t kMagic[4] = {'w', '1', '6', 'F'};

struct FindState {
  std::array<Search, kMaxSearches> slots;
  uint32_t generations = 0;  // last generation given out
  uint64_t uses = 0;         // counter behind lastUse
  // The last directory a search reported and the stat it made of it: a
  // program that walks a tree searches that directory next, and its listing
  // can take the directory's time from here. Empty host when none.
  std::string reportedDirHost;
  struct stat reportedDirStat {};
};

FindState& State() {
  static FindState state;
  return state;
}

ResetHook resetFind(ResetFindTable);
MachineForgetHook forgetFind(ResetFindTable);

int TakeSlot() {
  FindState& state = State();
  int chosen = 0;
  for (int i = 0; i < kMaxSearches; ++i) {
    if (!state.slots[i].used) {
      chosen = i;
      break;
    }
    if (state.slots[i].lastUse < state.slots[chosen].lastUse) chosen = i;
  }
  state.slots[chosen] = Search();
  state.slots[chosen].used = true;
  state.slots[chosen].generation = ++state.generations;
  return chosen;
}

void StoreId(struct find_t* info, int slot, uint32_t generation) {
  std::memset(info->reserved, 0, sizeof info->reserved);
  std::memcpy(info->reserved, kMagic, 4);
  info->reserved[4] = static_cast<char>(slot & 0xFF);
  info->reserved[5] = static_cast<char>((slot >> 8) & 0xFF);
  std::memcpy(info->reserved + 6, &generation, sizeof generation);
}

Search* SearchOf(const struct find_t* info) {
  if (std::memcmp(info->reserved, kMagic, 4) != 0) return nullptr;
  int slot = static_cast<unsigned char>(info->reserved[4]) |
             (static_cast<unsigned char>(info->reserved[5]) << 8);
  uint32_t generation;
  std::memcpy(&generation, info->reserved + 6, sizeof generation);
  if (slot >= kMaxSearches) return nullptr;
  Search& search = State().slots[slot];
  if (!search.used || search.generation != generation) return nullptr;
  return &search;
}

// Fills INFO with the next candidate that the mask lets through.
unsigned Advance(Search& search, struct find_t* info) {
  search.lastUse = ++State().uses;
  const unsigned excluded = ~search.mask & (_A_HIDDEN | _A_SYSTEM | _A_SUBDIR);
  while (search.next < search.candidates.size()) {
    const Candidate& candidate = search.candidates[search.next++];
    bool dotEntry = candidate.hostName == "." || candidate.hostName == "..";
    std::string host = dotEntry ? search.dirHost : JoinHost(search.dirHost, candidate.hostName);
    struct stat st;
    // A directory (not a link to one) that the mask leaves out needs no look
    // at its attributes: _A_SUBDIR alone excludes it.
    if (candidate.type == DT_DIR && !dotEntry && (excluded & _A_SUBDIR)) continue;
    if (candidate.type == DT_LNK && !InsideDrive(*search.drive, host)) continue;
    if (dotEntry && search.haveDirStat) {
      st = search.dirStat;
    } else {
      if (Host().stat(host.c_str(), &st) != 0) continue;  // gone since the listing
      if (dotEntry) {
        search.dirStat = st;
        search.haveDirStat = true;
      }
    }
    if (!S_ISDIR(st.st_mode) && !S_ISREG(st.st_mode)) continue;
    unsigned attrib = dotEntry ? _A_SUBDIR : EntryAttributes(*search.drive, host, st, false);
    if (attrib & excluded) continue;
    if (S_ISDIR(st.st_mode) && !dotEntry) {
      State().reportedDirHost = host;
      State().reportedDirStat = st;
    }
    info->attrib = static_cast<char>(attrib);
    DosStampFromHost(st.st_mtim.tv_sec, &info->wr_date, &info->wr_time);
    uint64_t size = S_ISDIR(st.st_mode) ? 0 : static_cast<uint64_t>(st.st_size);
    info->size = size > 0xFFFFFFFFull ? 0xFFFFFFFFu : static_cast<DWORD>(size);
    std::memset(info->name, 0, sizeof info->name);
    std::memcpy(info->name, candidate.dosName.data(), candidate.dosName.size());
    return 0;
  }
  search.used = false;
  return ERROR_NO_MORE_FILES;
}

unsigned VolumeLabel(const MachineDrive& drive, struct find_t* info) {
  if (drive.label.empty()) return ERROR_NO_MORE_FILES;
  struct stat st;
  std::memset(info, 0, sizeof *info);
  if (Host().stat(drive.root.c_str(), &st) == 0)
    DosStampFromHost(st.st_mtim.tv_sec, &info->wr_date, &info->wr_time);
  info->attrib = _A_VOLID;
  // A label shows as a name of up to 11 characters, with a dot after the
  // eighth as DOS's search gives it.
  std::string name = drive.label.size() > 8 ? drive.label.substr(0, 8) + "." + drive.label.substr(8)
                                            : drive.label;
  std::memcpy(info->name, name.data(), name.size() < 12 ? name.size() : 12);
  return 0;
}

unsigned FindFirst(LPCSTR pattern, unsigned attrib, struct find_t* info) {
  if (info == nullptr || pattern == nullptr) return ERROR_INVALID_FUNCTION;
  std::string text = pattern;
  if (!text.empty() && (text.back() == '\\' || text.back() == '/')) return ERROR_NO_MORE_FILES;
  // The listing's check asks the host about the directory, which shows the
  // drive's folder is there; every other way out looks at the folder itself.
  ResolvedPath resolved;
  unsigned error = ResolveDosPath(pattern, LastPart::Pattern, &resolved, DriveCheck::ByCaller);
  if (error != 0) return error;
  bool meta = MetaAllowed();
  bool volume = (attrib & 0xFF) == _A_VOLID;
  if (!meta || resolved.isRoot || volume) {
    if (!DriveFolderExists(*resolved.drive)) return ERROR_NOT_READY;
    if (!meta) return ERROR_PATH_NOT_FOUND;
    if (resolved.isRoot) return ERROR_NO_MORE_FILES;  // "C:" alone names no entries
    return VolumeLabel(*resolved.drive, info);
  }
  std::vector<CachedEntry> entries;
  FindState& state = State();
  const struct stat* known =
      state.reportedDirHost == resolved.parentHost ? &state.reportedDirStat : nullptr;
  DirStatMade made;
  if (!DirCacheList(resolved.parentHost, &entries, known, &made))
    return DriveError(resolved, ERROR_PATH_NOT_FOUND);

  int slot = TakeSlot();
  Search& search = state.slots[slot];
  search.drive = resolved.drive;
  search.dirHost = resolved.parentHost;
  search.mask = attrib;
  // The cache's check of the directory, made just now, is what "." shows.
  search.haveDirStat = made.made;
  search.dirStat = made.st;
  DosPattern dosPattern = MakeDosPattern(resolved.name);
  bool inRoot = resolved.parentHost == resolved.drive->root;
  if (!inRoot && (attrib & _A_SUBDIR)) {
    for (const char* dot : {".", ".."})
      if (DosPatternMatches(dosPattern, dot)) search.candidates.push_back(Candidate{dot, dot, DT_DIR});
  }
  for (const CachedEntry& entry : entries) {
    if (!entry.firstOfCase || !IsDos83Name(entry.name)) continue;
    std::string upper = UpperAscii(entry.name);
    if (!DosPatternMatches(dosPattern, upper)) continue;
    search.candidates.push_back(Candidate{entry.name, upper, entry.type});
  }
  StoreId(info, slot, search.generation);
  return Advance(search, info);
}

}  // namespace

void ResetFindTable() { State() = FindState(); }

}  // namespace w16

using namespace w16;

// _dos_findfirst: starts a search; 0 with the first entry in *fileinfo,
// ERROR_PATH_NOT_FOUND for a missing directory, ERROR_NO_MORE_FILES when
// nothing matches. The record must be kept for _dos_findnext.
unsigned WINAPI _dos_findfirst(LPCSTR pattern, unsigned attrib, struct find_t FAR* fileinfo) {
  unsigned error = FindFirst(pattern, attrib, fileinfo);
  W16_TRACE("dos", "_dos_findfirst(\"%s\", 0x%02x) = %u%s%s", pattern ? pattern : "(null)", attrib,
            error, error ? "" : ", ", error ? "" : fileinfo->name);
  return error;
}

// _dos_findnext: the next entry, ERROR_NO_MORE_FILES at the end, also for a
// record that holds no search (never started, ended, or its slot reused).
unsigned WINAPI _dos_findnext(struct find_t FAR* fileinfo) {
  Search* search = fileinfo ? SearchOf(fileinfo) : nullptr;
  unsigned error = ERROR_NO_MORE_FILES;
  if (search != nullptr) {
    if (MetaAllowed()) error = Advance(*search, fileinfo);
    else search->used = false;
  }
  W16_TRACE("dos", "_dos_findnext() = %u%s%s", error, error ? "" : ", ",
            error ? "" : fileinfo->name);
  return error;
}
