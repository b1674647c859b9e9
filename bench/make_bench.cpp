// make_bench.cpp - `idbtool make` of a large description against cp of the
// database it writes.
//
// For each size given (records; by default 100,000, 1,000,000 and
// 4,000,000) a description is generated in a temporary folder: a third of
// the lines quoted texts, a third hex bytes, a third empty records, data
// lengths 0 to 120 bytes, Gids spread over the 32-bit range. idbtool makes
// the database from it; the reference is what a user would otherwise run to
// put that file in place, cp of the database to a new file. Both read warm
// files from the host's cache and write to the same folder; the times are
// the best of the runs, and the peak memory is idbtool's own (from wait4).
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "sizes.h"
#include "spawn.h"

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

constexpr int kRuns = 5;
constexpr uint32_t kVersionGid = 0x14000006;

std::string Bin(const std::string& name) { return std::string(ZUB_BIN_DIR) + "/" + name; }

// Runs ARGV with its standard output on /dev/null; gives the seconds it
// took, or a negative figure when it did not exit 0. *PEAKKB: its peak
// resident set.
double TimedRun(const std::vector<std::string>& argv, long* peakKb) {
  Clock::time_point start = Clock::now();
  rusage usage{};
  bool ok = bench::ExitedOk(bench::SpawnQuiet(argv), &usage);
  double seconds = std::chrono::duration<double>(Clock::now() - start).count();
  *peakKb = usage.ru_maxrss;
  return ok ? seconds : -1;
}

// The description of RECORDS records, written a block at a time.
void WriteDescription(const std::string& path, uint32_t records) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  std::string block = "# generated\nversion 2.5\n";
  uint32_t state = 12345;
  char word[16];
  for (uint32_t i = 0; i < records; i++) {
    state = state * 1103515245u + 12345u;
    uint32_t length = (state >> 16) % 121;
    uint32_t gid = i * 2654435761u;
    if (gid == kVersionGid) continue;
    switch (i % 3) {
      case 0:
        std::snprintf(word, sizeof word, "0x%08X", gid);
        block += word;
        block += " t text \"";
        for (uint32_t b = 0; b < length; b++) block += static_cast<char>('a' + (i + b) % 26);
        block += "\"\n";
        break;
      case 1:
        block += std::to_string(gid) + " b hex";
        for (uint32_t b = 0; b < length; b++) {
          std::snprintf(word, sizeof word, " %02x", (i + b) & 0xFF);
          block += word;
        }
        block += '\n';
        break;
      default:
        block += std::to_string(gid) + " 0x70 empty\n";
    }
    if (block.size() > (1u << 20)) {
      out.write(block.data(), static_cast<std::streamsize>(block.size()));
      block.clear();
    }
  }
  out.write(block.data(), static_cast<std::streamsize>(block.size()));
}

int RunSize(const std::string& folder, uint32_t records) {
  const std::string description = folder + "/desc.txt";
  const std::string made = folder + "/MAIN.IDX";
  const std::string copy = folder + "/COPY.IDX";
  WriteDescription(description, records);
  double makeBest = 1e9;
  double copyBest = 1e9;
  long peakKb = 0;
  for (int run = 0; run < kRuns; run++) {
    long kb = 0;
    double made_ = TimedRun({Bin("idbtool"), "make", made, description}, &kb);
    if (made_ < 0) {
      std::fprintf(stderr, "make_bench: idbtool make failed\n");
      return 1;
    }
    peakKb = std::max(peakKb, kb);
    double copied = TimedRun({"cp", made, copy}, &kb);
    if (copied < 0) {
      std::fprintf(stderr, "make_bench: cp failed\n");
      return 1;
    }
    fs::remove(copy);
    makeBest = std::min(makeBest, made_);
    copyBest = std::min(copyBest, copied);
  }
  std::printf("%u records: description %.1f MB, database %.1f MB; best of %d runs\n", records,
              fs::file_size(description) / 1e6, fs::file_size(made) / 1e6, kRuns);
  std::printf("  cp of the database: %8.4f s\n", copyBest);
  std::printf("  idbtool make:       %8.4f s  ratio to cp %.2f  peak memory %.1f MB\n", makeBest,
              makeBest / copyBest, peakKb / 1024.0);
  fs::remove(description);
  fs::remove(made);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<uint32_t> sizes;
  if (!bench::RecordCounts(argc, argv, "make_bench", 10000000, &sizes)) return 2;
  std::string folder = (fs::temp_directory_path() / "make_bench.XXXXXX").string();
  if (mkdtemp(&folder[0]) == nullptr) {
    std::fprintf(stderr, "make_bench: cannot make a temporary folder\n");
    return 1;
  }
  int failed = 0;
  for (uint32_t records : sizes) {
    failed |= RunSize(folder, records);
    std::fflush(stdout);
  }
  std::error_code ec;
  fs::remove_all(folder, ec);
  return failed;
}
