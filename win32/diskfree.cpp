// diskfree.cpp - _dos_getdiskfree over GetDiskFreeSpaceEx, as the figures
// of a FAT16 drive: 512-byte sectors, the smallest cluster from 2 KiB up
// (32 KiB at most) that keeps the drive within 65535 clusters, and both
// counts clamped to 65535, as the 16-bit platform reported larger drives.
#include "doserror.h"

namespace {

constexpr ULONGLONG kSectorBytes = 512;
constexpr ULONGLONG kMaxClusters = 65535;
constexpr ULONGLONG kMaxCluster = 32768;

}  // namespace

unsigned WINAPI _dos_getdiskfree(unsigned drive, struct diskfree_t* record) {
  char root[4] = "A:\\";
  char current[MAX_PATH];
  if (drive == 0) {
    DWORD length = GetCurrentDirectoryA(MAX_PATH, current);
    if (length < 2 || length >= MAX_PATH || current[1] != ':') return ERROR_INVALID_DRIVE;
    root[0] = current[0];
  } else if (drive <= 26) {
    root[0] = static_cast<char>('A' + drive - 1);
  } else {
    return ERROR_INVALID_DRIVE;
  }
  ULARGE_INTEGER available, total, unused;
  if (!GetDiskFreeSpaceExA(root, &available, &total, &unused)) return ERROR_INVALID_DRIVE;
  ULONGLONG cluster = 2048;
  while (cluster < kMaxCluster && total.QuadPart / cluster > kMaxClusters) cluster *= 2;
  ULONGLONG totalClusters = total.QuadPart / cluster;
  ULONGLONG availClusters = available.QuadPart / cluster;
  if (totalClusters > kMaxClusters) totalClusters = kMaxClusters;
  if (availClusters > totalClusters) availClusters = totalClusters;
  record->total_clusters = static_cast<WORD>(totalClusters);
  record->avail_clusters = static_cast<WORD>(availClusters);
  record->sectors_per_cluster = static_cast<WORD>(cluster / kSectorBytes);
  record->bytes_per_sector = static_cast<WORD>(kSectorBytes);
  return 0;
}
