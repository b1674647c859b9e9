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
// may hide a second change of the same tick, and a query does not trust it
// (the layer's own changes do, since they know what they changed).
struct DirStamp {
  struct timespec mtime = {};
  bool racy = false;
};

constexpr int64_t kRacyNanos = 100 * 1000000LL;

// Space taken on the drives with free=. Invariant: when known, used is the
// sum over the drive's files of their sizes rounded up to whole clusters,
// as of the last walk plus every change the layer made since, and dirs
// holds the stamp of every directory of the drive as of then.
struct SpaceCount {
  bool known = false;                    // false until walked
  uint64_t used = 0;                     // bytes, a whole number of clusters
  std::map<std::string, DirStamp> dirs;  // host path -> stamp, with known
};

struct SpaceState {
  std::array<SpaceCount, 26> counts{};
  uint64_t walks = 0;  // walks of a drive's folder since the reset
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

DirStamp StampOf(const struct stat& st) {
  struct timespec now;
  clock_gettime(CLOCK_REALTIME, &now);
  int64_t age =
      (now.tv_sec - st.st_mtim.tv_sec) * 1000000000LL + (now.tv_nsec - st.st_mtim.tv_nsec);
  return DirStamp{st.st_mtim, age < kRacyNanos};
}

bool SameTime(const struct timespec& a, const struct timespec& b) {
  return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
}

// Sums the files under the drive's folder into COUNT, links not followed and
// other file systems not entered (a drive is one volume: a drive on the
// host's root does not count /proc, /sys or other disks). Each directory is
// stamped before it is read, so a change while it is read shows later.
void Walk(const MachineDrive& drive, SpaceCount* count) {
  const HostTable& host = Host();
  ++Space().walks;
  uint32_t cluster = DriveClusterBytes(drive);
  count->known = true;
  count->used = 0;
  count->dirs.clear();
  struct stat rootStat;
  if (host.stat(drive.root.c_str(), &rootStat) != 0) return;
  count->dirs[drive.root] = StampOf(rootStat);
  std::vector<std::string> pending{drive.root};
  while (!pending.empty()) {
    std::string dir = std::move(pending.back());
    pending.pop_back();
    DIR* handle = host.opendir(dir.c_str());
    if (handle == nullptr) continue;
    while (struct dirent* entry = host.readdir(handle)) {
      std::string name = entry->d_name;
      if (name == "." || name == "..") continue;
      std::string path = JoinHost(dir, name);
      struct stat st;
      if (host.lstat(path.c_str(), &st) != 0 || st.st_dev != rootStat.st_dev) continue;
      if (S_ISDIR(st.st_mode)) {
        count->dirs[path] = StampOf(st);
        pending.push_back(path);
      } else if (S_ISREG(st.st_mode)) {
        count->used += Clusters(static_cast<uint64_t>(st.st_size), cluster) * cluster;
      }
    }
    host.closedir(handle);
  }
}

// True when some directory of the count changed on the host since it was
// stamped, or cannot be trusted to show a change: one lstat a directory.
bool HostChanged(const SpaceCount& count) {
  for (const auto& dir : count.dirs) {
    struct stat st;
    if (dir.second.racy || Host().lstat(dir.first.c_str(), &st) != 0 ||
        !SameTime(st.st_mtim, dir.second.mtime))
      return true;
  }
  return false;
}

SpaceCount& CountOf(const MachineDrive& drive) { return Space().counts[drive.letter - 'A']; }

// The count of the drive, walked when there is none yet, and when FRESH
// when the host changed a directory behind the layer's back.
SpaceCount& Counted(const MachineDrive& drive, bool fresh) {
  SpaceCount& count = CountOf(drive);
  if (!count.known || (fresh && HostChanged(count))) Walk(drive, &count);
  return count;
}

}  // namespace

void ResetDiskSpace() { Space() = SpaceState(); }

uint64_t DriveSpaceWalks() { return Space().walks; }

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
  if (!drive.limited || dir.empty()) return;
  SpaceCount& count = CountOf(drive);
  if (!count.known) return;
  auto it = count.dirs.find(dir);
  struct stat st;
  if (it == count.dirs.end() || Host().lstat(dir.c_str(), &st) != 0 ||
      !SameTime(st.st_mtim, it->second.mtime))
    count.known = false;
}

void DriveChangeDone(const MachineDrive& drive, const std::string& dir, uint64_t oldSize,
                     uint64_t newSize) {
  if (!drive.limited) return;
  SpaceCount& count = CountOf(drive);
  if (!count.known) return;
  uint32_t cluster = DriveClusterBytes(drive);
  uint64_t before = Clusters(oldSize, cluster) * cluster,
           after = Clusters(newSize, cluster) * cluster;
  if (after >= before)
    count.used += after - before;
  else
    count.used -= before - after < count.used ? before - after : count.used;
  if (dir.empty()) return;
  struct stat st;
  if (Host().lstat(dir.c_str(), &st) == 0 && S_ISDIR(st.st_mode))
    count.dirs[dir] = StampOf(st);
  else
    count.dirs.erase(dir);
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
