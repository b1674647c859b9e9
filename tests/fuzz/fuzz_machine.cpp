// fuzz_machine.cpp - machine.ini of any content through OpenMachine and the
// calls that report what it configures.
//
// A machine that does not open gives one line naming its machine.ini. One
// that opens answers every drive letter with a drive type of the platform
// (0 to 6), a free-space record of the FAT16 kind (512-byte sectors,
// clusters of at most 32 KiB, at most 65535 of them, no more free than in
// all), a Windows directory that fits its buffer, and a screen of a depth
// of 4, 8 or 24 bits and a size of 1 to 4096 pixels a side. Nothing is
// written: the drives may be any host folder the input names.
#include <cstdint>
#include <cstring>
#include <string>

#include "fuzz_common.h"

namespace {

void CheckDrives() {
  for (int drive = 0; drive < 26; ++drive) {
    UINT type = GetDriveType(drive);
    if (type > 6) fuzzing::Broken("drive " + std::to_string(drive) + " has type " +
                                  std::to_string(type));
    struct diskfree_t free;
    std::memset(&free, 0xEE, sizeof free);
    if (_dos_getdiskfree(static_cast<unsigned>(drive + 1), &free) != 0) continue;
    DWORD clusterBytes = static_cast<DWORD>(free.sectors_per_cluster) * free.bytes_per_sector;
    if (free.bytes_per_sector != 512 || free.sectors_per_cluster == 0 || clusterBytes > 32768 ||
        free.avail_clusters > free.total_clusters)
      fuzzing::Broken("drive " + std::to_string(drive) + " reports a free-space record of " +
                      std::to_string(free.total_clusters) + " clusters, " +
                      std::to_string(free.avail_clusters) + " free, " +
                      std::to_string(free.sectors_per_cluster) + " x " +
                      std::to_string(free.bytes_per_sector) + " bytes");
  }
}

void CheckWindowsDirectory() {
  char directory[PATH_SIZE];
  std::memset(directory, 0x55, sizeof directory);
  UINT length = GetWindowsDirectory(directory, sizeof directory);
  fuzzing::Check(length > 0 && length < sizeof directory && directory[length] == 0 &&
                     std::strlen(directory) == length,
                 "GetWindowsDirectory does not give a path that fits");
}

void CheckScreen() {
  int depth = w16::ScreenDepth();
  fuzzing::Check(depth == 4 || depth == 8 || depth == 24, "the screen has another depth");
  int width = w16::ScreenWidth();
  int height = w16::ScreenHeight();
  fuzzing::Check(width >= 1 && width <= 4096 && height >= 1 && height <= 4096,
                 "the screen has a size outside 1 to 4096");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzzing::ResetProgram();
  zubtest::TempMachine& machine = fuzzing::Machine();
  const std::string folder = machine.folder() + "/fuzzed";
  machine.writeFile(folder + "/machine.ini", std::string(reinterpret_cast<const char*>(data), size));

  std::string error;
  if (w16::OpenMachine(folder, &error)) {
    w16::ResetLayer();
    CheckDrives();
    CheckWindowsDirectory();
    CheckScreen();
  } else {
    fuzzing::Check(error.find("machine.ini") != std::string::npos &&
                       error.find('\n') == std::string::npos,
                   "a machine that does not open gives no one line naming machine.ini");
  }

  w16::ResetLayer();
  fuzzing::Check(w16::OpenMachine(machine.folder(), &error), "the test machine does not reopen");
  return 0;
}
