// install_bench.cpp - InstallFiles against the tools a person would use to
// put the same files on the disk by hand.
//
// A package of about 100 MB in 400 files of mixed content (text, noise and
// runs) in ten directories is built with mkpkg, the decompressor first. Each
// round installs it with InstallFiles into an empty destination on the
// machine's C: (the frame window and the progress dialog up, as in a run),
// then extracts the same archives, each a file of its own, with one
// `unzip -o` apiece, then copies the extracted tree with `cp -r` (the I/O
// floor: the bytes written without any inflating). Best of three rounds; the
// results are compared file by file.
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "app/globals.h"
#include "content.h"
#include "install/install.h"
#include "mem/mem.h"
#include "package/package.h"
#include "program_reset.h"
#include "spawn.h"
#include "temp_machine.h"
#include "ui/frame.h"
#include "w16/layer.h"

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

const int kFiles = 400;
const int kDirectories = 10;
const size_t kFileSize = 250000;
const int kRounds = 3;

double Seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }

// Runs ARGV without a shell; true when it exits 0.
bool Run(const std::vector<std::string>& argv) { return bench::ExitedOk(bench::SpawnQuiet(argv)); }

std::string Name(int i) {
  return "DIR" + std::to_string(i % kDirectories) + "\\FILE" + std::to_string(i) + ".DAT";
}

std::string HostName(int i) {
  return "DIR" + std::to_string(i % kDirectories) + "/FILE" + std::to_string(i) + ".DAT";
}

}  // namespace

int main() {
  zubtest::TempMachine machine;
  const std::string work = machine.hostC("WORK");
  fs::create_directories(work + "/files");
  std::string manifest = "title = Bench\nversion = 2.6\naccept = 2.5\nunzip = beside\n";
  size_t total = 0;
  for (int i = 0; i < kFiles; ++i) {
    std::string content = zubtest::MixedContent(kFileSize + i * 7, i + 1);
    machine.writeFile(work + "/files/F" + std::to_string(i), content);
    manifest += "file " + Name(i) + " = files/F" + std::to_string(i) + "\n";
    total += content.size();
  }
  machine.writeFile(work + "/manifest", manifest);
  if (!Run({std::string(ZUB_BIN_DIR) + "/mkpkg", "build", work + "/manifest", "-o",
            work + "/BENCH.ZUB", "--package-only"})) {
    std::fprintf(stderr, "install_bench: mkpkg failed\n");
    return 1;
  }

  // The archives of the package, each a file of its own for unzip.
  zubtest::ResetProgram();
  lstrcpy(PackagePath, "C:\\WORK\\BENCH.ZUB");
  if (!PkgOpen() || !PkgReadHeader()) {
    std::fprintf(stderr, "install_bench: package not read (fatal error %u)\n", FatalError);
    return 1;
  }
  std::string package = machine.readFile(work + "/BENCH.ZUB");
  size_t packed = 0;
  fs::create_directories(work + "/zips");
  for (WORD e = 1; e < PackageTable->count; ++e) {
    const PackageEntry* entry = PackageTable->entry[e];
    machine.writeFile(work + "/zips/" + std::to_string(e - 1) + ".zip",
                      package.substr(entry->archiveOffset, entry->archiveSize));
    packed += entry->archiveSize;
  }
  PkgClose();

  double ours = 1e9, unzip = 1e9, copy = 1e9;
  const std::string dest = machine.hostC("DEST"), ref = machine.hostC("REF"),
                    floor = machine.hostC("COPY");
  for (int round = 0; round < kRounds; ++round) {
    fs::remove_all(dest);
    fs::create_directories(dest);
    w16::ResetLayer();  // the destination changed behind the layer's back
    zubtest::ResetProgram();
    lstrcpy(PackagePath, "C:\\WORK\\BENCH.ZUB");
    lstrcpy(DestDir, "C:\\DEST");
    if (!PkgOpen() || !PkgReadHeader() || !CreateFrameWindow(PackageTitle)) {
      std::fprintf(stderr, "install_bench: no package or window (fatal error %u)\n", FatalError);
      return 1;
    }
    Clock::time_point start = Clock::now();
    BOOL installed = InstallFiles();
    ours = std::min(ours, Seconds(Clock::now() - start));
    PkgClose();
    DestroyFrameWindow();
    MemReleaseAll();
    if (!installed) {
      std::fprintf(stderr, "install_bench: InstallFiles failed (fatal error %u)\n", FatalError);
      return 1;
    }

    fs::remove_all(ref);
    fs::create_directories(ref);
    start = Clock::now();
    for (int i = 0; i < kFiles; ++i) {
      std::string into = ref + "/DIR" + std::to_string(i % kDirectories);
      if (!Run({"unzip", "-q", "-o", work + "/zips/" + std::to_string(i) + ".zip", "-d", into})) {
        std::fprintf(stderr, "install_bench: unzip failed\n");
        return 1;
      }
    }
    unzip = std::min(unzip, Seconds(Clock::now() - start));

    fs::remove_all(floor);
    start = Clock::now();
    if (!Run({"cp", "-r", ref, floor})) {
      std::fprintf(stderr, "install_bench: cp failed\n");
      return 1;
    }
    copy = std::min(copy, Seconds(Clock::now() - start));
  }
  for (int i = 0; i < kFiles; ++i)
    if (machine.readFile(dest + "/" + HostName(i)) != machine.readFile(ref + "/" + HostName(i))) {
      std::fprintf(stderr, "install_bench: %s differs between the installs\n", Name(i).c_str());
      return 1;
    }
  std::printf("package of %zu MB (%zu MB packed) in %d files, best of %d\n", total / 1000000,
              packed / 1000000, kFiles, kRounds);
  std::printf("InstallFiles       %.3f s\n", ours);
  std::printf("unzip -o, each     %.3f s   ratio %.2f\n", unzip, ours / unzip);
  std::printf("cp -r (I/O floor)  %.3f s   ratio %.2f\n", copy, ours / copy);
  return 0;
}
