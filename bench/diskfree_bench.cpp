// diskfree_bench.cpp - the free space of a limited drive against du.
//
// Drive C: of a temporary machine (free=1G) holds 200 directories of 50
// small files. A person who wants to know what the folder takes runs
//   du -s -B1 --apparent-size C
// so that is the reference. Timed: the layer's first query (it counts the
// whole drive), and a query after a file was deleted on the host behind its
// back (the disk-full Retry), each against du of the same folder. The work
// is checked to be the same: the free clusters the layer reports after the
// deletion must match what du's count leaves of 1G. Best of three runs each,
// and the ratios.
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include "child.h"
#include "temp_machine.h"
#include "w16/layer.h"
#include "w16/windows.h"

using Clock = std::chrono::steady_clock;

namespace {

constexpr int kRuns = 3;

double Seconds(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

double TimeQuery(unsigned* avail) {
  struct diskfree_t record;
  Clock::time_point start = Clock::now();
  if (_dos_getdiskfree(3, &record) != 0) {
    std::fprintf(stderr, "bench_diskfree: _dos_getdiskfree failed\n");
    std::exit(1);
  }
  double seconds = Seconds(start);
  *avail = record.avail_clusters;
  return seconds;
}

double TimeDu(const std::string& folder, const std::string& out) {
  Clock::time_point start = Clock::now();
  if (zubtest::RunShell("du -s -B1 --apparent-size '" + folder + "' >'" + out + "'") != 0) {
    std::fprintf(stderr, "bench_diskfree: du failed\n");
    std::exit(1);
  }
  return Seconds(start);
}

}  // namespace

int main() {
  zubtest::MachineOptions options;
  options.extraIni = "[drive C]\nfree=1G\ncluster=32768\n";
  zubtest::TempMachine machine(options);
  std::string root = machine.hostC("C:\\");
  for (int d = 0; d < 200; ++d)
    for (int f = 0; f < 50; ++f)
      machine.writeFile(root + "/dir" + std::to_string(d) + "/file" + std::to_string(f), "x");
  double firstBest = 1e9, refreshBest = 1e9, duBest = 1e9;
  unsigned avail = 0;
  for (int run = 0; run < kRuns; ++run) {
    w16::ResetLayer();  // forgets the count
    firstBest = std::min(firstBest, TimeQuery(&avail));
    std::string victim = root + "/dir" + std::to_string(run) + "/file0";
    std::remove(victim.c_str());
    refreshBest = std::min(refreshBest, TimeQuery(&avail));
    duBest = std::min(duBest, TimeDu(root, machine.folder() + "/du.out"));
  }
  // du counts the bytes: one a file, and the folders'.
  std::ifstream du(machine.folder() + "/du.out");
  long long bytes = 0;
  du >> bytes;
  long long files = 200 * 50 - kRuns;
  // Every file takes one 32 KiB cluster (the empty WIN.INI none).
  unsigned expected = static_cast<unsigned>((1024LL * 1024 * 1024) / 32768 - files);
  std::printf("files %lld (du: %lld bytes), free clusters %u (expected %u)\n", files, bytes, avail,
              expected);
  if (avail != expected || bytes < files) {
    std::fprintf(stderr, "bench_diskfree: the layer and du did not count the same files\n");
    return 1;
  }
  std::printf("first query  %.4f s   du %.4f s   ratio %.2f   (best of %d)\n", firstBest, duBest,
              firstBest / duBest, kRuns);
  std::printf("after a host delete  %.4f s   du %.4f s   ratio %.2f   (best of %d)\n", refreshBest,
              duBest, refreshBest / duBest, kRuns);
  return 0;
}
