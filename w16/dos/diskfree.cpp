// diskfree.cpp - _dos_getdiskfree and the free= accounting of diskfree.h,
// on the host table's statvfs and a walk of the drive's folder.
#include "dos/diskfree.h"

#include <dirent.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <time.h>

#include <array>
#include <map>
#include <string>
#include <vector>

#include "base/hostio.h"
#include "dos/path.h"
#include "machine/machine.h"
#include "w16/layer.h"

namespace w16 {
namespace {

constexpr uint32_t kSectorBytes = 512;
constexpr uint64_t kMaxClusters = 65535;
constexpr uint32_t kMaxCluster = 32768;

// A directory of a limited drive as the count last saw it. Its modification
// time changes whenever an entry is made, removed or renamed in it, so an
// equal time means an unchanged listing; but file systems stamp with a
// coarse clock, so a time within kRacyNanos of the clock when it was taken
// may hide a second change of the same tick, and a query reads such a
// directory again (the layer's own changes need not, since they know what
// they changed).
struct DirRecord {
  struct timespec mtime = {};
  bool racy = false;
  uint64_t used = 0;                 // bytes of the regular files directly in it, in whole clusters
  std::vector<std::string> subdirs;  // host paths of its directories on the drive's file system
};

constexpr int64_t kRacyNanos = 100 * 1000000LL;

// Space taken on the drives with free=. Invariant: when known, dirs holds
// every directory of the drive (below its folder, on its file system, links
// not followed) as of when each was last read, with the changes the layer
// made since, and used is the sum of their used.
struct SpaceCount {
  bool known = false;                     // false until walked
  dev_t device = 0;                       // the file system of the drive's folder
  uint32_t cluster = 0;                   // bytes, as the drive reports
  uint64_t used = 0;                      // bytes, a whole number of clusters
  std::map<std::string, DirRecord> dirs;  // by host path; a folder's tree is one stretch
};

struct SpaceState {
  std::array<SpaceCount, 26> counts{};
  uint64_t reads = 0;  // directories read for the count since the reset
};

SpaceState& Space() {
  static SpaceState state;
  return state;
}

ResetHook resetSpace(ResetDiskSpace);
MachineForgetHook forgetSpace(ResetDiskSpace);

// The smallest cluster from 2 KiB up (as FAT16 formats) that keeps TOTAL
// bytes within 65535 clusters; 32 KiB for anything larger.
uint32_t ClusterFor(uint64_t total) {
  uint32_t cluster = 2048;
  while (cluster < kMaxCluster && total / cluster > kMaxClusters) cluster *= 2;
  return cluster;
}

uint64_t Clusters(uint64_t bytes, uint32_t cluster) { return (bytes + cluster - 1) / cluster; }

bool Racy(const struct timespec& mtime) {
  struct timespec now;
  clock_gettime(CLOCK_REALTIME, &now);
  return (now.tv_sec - mtime.tv_sec) * 1000000000LL + (now.tv_nsec - mtime.tv_nsec) < kRacyNanos;
}

bool SameTime(const struct timespec& a, const struct timespec& b) {
  return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
}

// Drops DIR and every directory below it from the count.
void ForgetTree(SpaceCount* count, const std::string& dir) {
  auto it = count->dirs.find(dir);
  if (it != count->dirs.end()) {
    count->used -= it->second.used;
    count->dirs.erase(it);
  }
  std::string below = dir == "/" ? "/" : dir + "/";
  for (it = count->dirs.lower_bound(below);
       it != count->dirs.end() && it->first.compare(0, below.size(), below) == 0;) {
    count->used -= it->second.used;
    it = count->dirs.erase(it);
  }
}

// Reads DIR (stamped before it is read, so that a change while it is read
// shows later) and every directory below it that the count does not hold
// yet; a directory gone from it is dropped with its tree.
void ReadTree(SpaceCount* count, const std::string& top) {
  const HostTable& host = Host();
  std::vector<std::string> pending{top};
  while (!pending.empty()) {
    std::string dir = std::move(pending.back());
    pending.pop_back();
    struct stat st;
    if (host.lstat(dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_dev != count->device) {
      ForgetTree(count, dir);
      continue;
    }
    DirRecord fresh;
    fresh.mtime = st.st_mtim;
    fresh.racy = Racy(st.st_mtim);
    DIR* handle = host.opendir(dir.c_str());
    ++Space().reads;
    if (handle != nullptr) {
      while (struct dirent* entry = host.readdir(handle)) {
        std::string name = entry->d_name;
        if (name == "." || name == "..") continue;
        std::string path = JoinHost(dir, name);
        if (host.lstat(path.c_str(), &st) != 0 || st.st_dev != count->device) continue;
        if (S_ISDIR(st.st_mode))
          fresh.subdirs.push_back(path);
        else if (S_ISREG(st.st_mode))
          fresh.used +=
              Clusters(static_cast<uint64_t>(st.st_size), count->cluster) * count->cluster;
      }
      host.closedir(handle);
    }
    DirRecord& record = count->dirs[dir];
    for (const std::string& old : record.subdirs) {
      bool kept = false;
      for (const std::string& now : fresh.subdirs) kept = kept || now == old;
      if (!kept) ForgetTree(count, old);
    }
    for (const std::string& sub : fresh.subdirs)
      if (count->dirs.find(sub) == count->dirs.end()) pending.push_back(sub);
    count->used = count->used - record.used + fresh.used;
    record = std::move(fresh);
  }
}

// A directory whose listing may differ from the count's.
bool Stale(const std::string& dir, const DirRecord& record) {
  struct stat st;
  return record.racy || Host().lstat(dir.c_str(), &st) != 0 || !SameTime(st.st_mtim, record.mtime);
}

// Walks the whole drive afresh.
void Walk(const MachineDrive& drive, SpaceCount* count) {
  *count = SpaceCount();
  struct stat st;
  count->known = true;
  count->cluster = DriveClusterBytes(drive);
  if (Host().stat(drive.root.c_str(), &st) != 0) return;
  count->device = st.st_dev;
  ReadTree(count, drive.root);
}

// Reads again every directory that changed on the host since the count last
// read it: one lstat a directory when nothing changed.
void Refresh(SpaceCount* count) {
  std::vector<std::string> stale;
  for (const auto& dir : count->dirs)
    if (Stale(dir.first, dir.second)) stale.push_back(dir.first);
  for (const std::string& dir : stale)
    if (count->dirs.find(dir) != count->dirs.end()) ReadTree(count, dir);
}

SpaceCount& CountOf(const MachineDrive& drive) { return Space().counts[drive.letter - 'A']; }

// The count of the drive, walked when there is none yet, and when FRESH
// brought up to date with what the host changed behind the layer's back.
SpaceCount& Counted(const MachineDrive& drive, bool fresh) {
  SpaceCount& count = CountOf(drive);
  if (!count.known)
    Walk(drive, &count);
  else if (fresh)
    Refresh(&count);
  return count;
}

}  // namespace

void ResetDiskSpace() { Space() = SpaceState(); }

uint64_t DriveSpaceReads() { return Space().reads; }

uint32_t DriveClusterBytes(const MachineDrive& drive) {
  if (drive.cluster != 0) return drive.cluster;
  if (drive.limited) return ClusterFor(drive.freeBytes);
  struct statvfs st;
  if (Host().statvfs(drive.root.c_str(), &st) != 0) return 2048;
  return ClusterFor(static_cast<uint64_t>(st.f_blocks) * st.f_frsize);
}

unsigned DriveFreeRecord(const MachineDrive& drive, struct diskfree_t* record) {
  uint64_t total = 0, avail = 0;
  uint32_t cluster = DriveClusterBytes(drive);
  if (drive.limited) {
    const SpaceCount& count = Counted(drive, true);
    total = drive.freeBytes;
    avail = count.used < drive.freeBytes ? drive.freeBytes - count.used : 0;
  } else {
    struct statvfs st;
    if (Host().statvfs(drive.root.c_str(), &st) != 0) return ERROR_NOT_READY;
    total = static_cast<uint64_t>(st.f_blocks) * st.f_frsize;
    avail = static_cast<uint64_t>(st.f_bavail) * st.f_frsize;
  }
  uint64_t totalClusters = total / cluster, availClusters = avail / cluster;
  if (totalClusters > kMaxClusters) totalClusters = kMaxClusters;
  if (availClusters > totalClusters) availClusters = totalClusters;
  record->total_clusters = static_cast<WORD>(totalClusters);
  record->avail_clusters = static_cast<WORD>(availClusters);
  record->sectors_per_cluster = static_cast<WORD>(cluster / kSectorBytes);
  record->bytes_per_sector = static_cast<WORD>(kSectorBytes);
  return 0;
}

size_t DriveWriteFits(const MachineDrive& drive, uint64_t size, uint64_t offset, size_t count) {
  if (!drive.limited || count == 0) return count;
  uint32_t cluster = DriveClusterBytes(drive);
  uint64_t end = offset + count;
  uint64_t have = Clusters(size, cluster);
  if (end <= have * cluster) return count;
  uint64_t need = Clusters(end, cluster) - have;
  // A write that does not fit by the count walks the drive again: space
  // may have been freed on the host in any way (a file cut in place, too).
  SpaceCount* space = &Counted(drive, false);
  if (space->used + need * cluster > drive.freeBytes) Walk(drive, space);
  uint64_t freeClusters = space->used < drive.freeBytes ? (drive.freeBytes - space->used) / cluster : 0;
  if (need <= freeClusters) return count;
  uint64_t allowedEnd = (have + freeClusters) * cluster;
  return allowedEnd <= offset ? 0 : static_cast<size_t>(allowedEnd - offset);
}

void DriveChangeStarts(const MachineDrive& drive, const std::string& dir) {
  if (!drive.limited) return;
  SpaceCount& count = CountOf(drive);
  if (!count.known) return;
  auto it = count.dirs.find(dir);
  if (it == count.dirs.end())
    count.known = false;  // a directory the count never saw
  else if (Stale(dir, it->second))
    ReadTree(&count, dir);
}

void DriveChangeDone(const MachineDrive& drive, const std::string& dir, DriveChange change,
                     uint64_t oldSize, uint64_t newSize) {
  if (!drive.limited) return;
  SpaceCount& count = CountOf(drive);
  if (!count.known) return;
  auto it = count.dirs.find(dir);
  if (it == count.dirs.end()) {
    count.known = false;
    return;
  }
  if (change == DriveChange::Directories) {
    ReadTree(&count, dir);
    return;
  }
  uint64_t before = Clusters(oldSize, count.cluster) * count.cluster;
  uint64_t after = Clusters(newSize, count.cluster) * count.cluster;
  uint64_t& used = it->second.used;
  uint64_t taken = before - after < used ? before - after : used;
  if (after >= before) {
    used += after - before;
    count.used += after - before;
  } else {
    used -= taken;
    count.used -= taken;
  }
  if (change == DriveChange::Listing) {
    struct stat st;
    if (Host().lstat(dir.c_str(), &st) == 0) {
      it->second.mtime = st.st_mtim;
      it->second.racy = Racy(st.st_mtim);
    }
  }
}

}  // namespace w16

using namespace w16;

// _dos_getdiskfree: drive 0 is the current drive, 1 A, 2 B... A drive that
// does not exist gives ERROR_INVALID_DRIVE; one whose folder is missing (an
// empty floppy drive) ERROR_NOT_READY. The record is left as it was on failure.
unsigned WINAPI _dos_getdiskfree(unsigned drive, struct diskfree_t FAR* diskspace) {
  char letter = drive == 0 ? CurrentDrive() : static_cast<char>('A' + drive - 1);
  const MachineDrive* found = drive > 26 ? nullptr : FindDrive(letter);
  unsigned error = 0;
  if (found == nullptr) error = ERROR_INVALID_DRIVE;
  else if (!DriveFolderExists(*found) || !MetaAllowed()) error = ERROR_NOT_READY;
  else if (diskspace == nullptr) error = ERROR_INVALID_FUNCTION;
  else error = DriveFreeRecord(*found, diskspace);
  if (error == 0)
    W16_TRACE("dos", "_dos_getdiskfree(%u) = 0, %u of %u clusters of %u x %u", drive,
              diskspace->avail_clusters, diskspace->total_clusters, diskspace->sectors_per_cluster,
              diskspace->bytes_per_sector);
  else
    W16_TRACE("dos", "_dos_getdiskfree(%u) = %u", drive, error);
  return error;
}
