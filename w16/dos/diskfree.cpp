// diskfree.cpp - _dos_getdiskfree and the free= accounting of diskfree.h,
// on the host table's statvfs and a walk of the drive's folder.
#include "dos/diskfree.h"

#include <dirent.h>
#include <sys/stat.h>
#include <sys/statvfs.h>

#include <array>
#include <string>
#include <vector>

#include "dos/path.h"
#include "base/hostio.h"
#include "machine/machine.h"
#include "w16/layer.h"

namespace w16 {
namespace {

constexpr uint32_t kSectorBytes = 512;
constexpr uint64_t kMaxClusters = 65535;
constexpr uint32_t kMaxCluster = 32768;

// Space taken on the drives with free=. Invariant: when known, used is the
// sum over the drive's files of their sizes rounded up to whole clusters,
// as of the last walk plus every growth the layer made since.
struct SpaceCount {
  bool known = false;  // false until walked, and after space was freed
  uint64_t used = 0;   // bytes, a whole number of clusters
};

std::array<SpaceCount, 26>& Counts() {
  static std::array<SpaceCount, 26> counts{};
  return counts;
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

// Sums the files under the drive's folder, links not followed.
uint64_t WalkUsed(const MachineDrive& drive, uint32_t cluster) {
  const HostTable& host = Host();
  uint64_t used = 0;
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
      if (host.lstat(path.c_str(), &st) != 0) continue;
      if (S_ISDIR(st.st_mode)) pending.push_back(path);
      else if (S_ISREG(st.st_mode)) used += Clusters(static_cast<uint64_t>(st.st_size), cluster) * cluster;
    }
    host.closedir(handle);
  }
  return used;
}

SpaceCount& CountOf(const MachineDrive& drive, bool fresh) {
  SpaceCount& count = Counts()[drive.letter - 'A'];
  if (fresh || !count.known) {
    count.used = WalkUsed(drive, DriveClusterBytes(drive));
    count.known = true;
  }
  return count;
}

}  // namespace

void ResetDiskSpace() { Counts() = {}; }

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
    const SpaceCount& count = CountOf(drive, true);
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
  SpaceCount* space = &CountOf(drive, false);
  if (space->used + need * cluster > drive.freeBytes) space = &CountOf(drive, true);
  uint64_t freeClusters = space->used < drive.freeBytes ? (drive.freeBytes - space->used) / cluster : 0;
  if (need <= freeClusters) return count;
  uint64_t allowedEnd = (have + freeClusters) * cluster;
  return allowedEnd <= offset ? 0 : static_cast<size_t>(allowedEnd - offset);
}

void DriveSpaceGrew(const MachineDrive& drive, uint64_t oldSize, uint64_t newSize) {
  if (!drive.limited || newSize <= oldSize) return;
  SpaceCount& count = Counts()[drive.letter - 'A'];
  if (!count.known) return;
  uint32_t cluster = DriveClusterBytes(drive);
  count.used += (Clusters(newSize, cluster) - Clusters(oldSize, cluster)) * cluster;
}

void DriveSpaceStale(const MachineDrive& drive) { Counts()[drive.letter - 'A'].known = false; }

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
