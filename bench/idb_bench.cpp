// idb_bench.cpp - opening a record database, and opening it again, against
// reading its file.
//
// For each size given (records; by default 100,000, 1,000,000 and
// 4,000,000) a generated database (data lengths 0 to 120 bytes, Gids spread
// over the 32-bit range, every 50th record a later copy of an earlier Gid)
// lies on drive C: of a temporary machine. One run opens it with IdbOpen,
// closes it and opens it again with no release of the pools between, as a
// run of the program does when it evaluates the client and then merges into
// it; the reference is what a user would otherwise run over the file, a
// plain sequential read in 64 KiB blocks. Everything reads the same file,
// warm in the host's cache. Each size runs in a process of its own so that
// its peak memory is its own; the times are the best of the runs.
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "idb/idb.h"
#include "le.h"
#include "log/log.h"
#include "mem/mem.h"
#include "sizes.h"
#include "temp_machine.h"
#include "w16/layer.h"

using Clock = std::chrono::steady_clock;

namespace {

constexpr int kRuns = 5;

using zubtest::PutDword;
using zubtest::PutWord;

// Writes the database of RECORDS records; gives the number of distinct Gids.
uint32_t WriteDatabase(const std::string& hostPath, uint32_t records) {
  std::ofstream out(hostPath, std::ios::binary | std::ios::trunc);
  std::string block;
  PutWord(block, IDB_FILE_MAGIC);
  PutDword(block, DbTypeClient);
  PutDword(block, 0);
  uint32_t offset = IDB_FILE_HEADER_SIZE;
  uint32_t state = 12345;
  uint32_t distinct = 0;
  for (uint32_t i = 0; i < records; i++) {
    state = state * 1103515245u + 12345u;
    uint32_t length = (state >> 16) % 121;
    // Every 50th record repeats the Gid of the record 999 before it.
    bool repeat = i >= 1000 && i % 50 == 0;
    uint32_t gid = (repeat ? i - 999 : i) * 2654435761u;
    distinct += !repeat;
    PutWord(block, IDB_RECORD_MAGIC);
    PutDword(block, gid);
    PutWord(block, length);
    block += static_cast<char>(i % 3 == 0 ? 't' : 'b');
    block += '\0';
    PutDword(block, 0);
    PutDword(block, 0);
    PutDword(block, offset);
    for (uint32_t b = 0; b < length; b++) block += static_cast<char>('a' + (i + b) % 26);
    offset += IDB_RECORD_HEADER_SIZE + length;
    if (block.size() > (1u << 20)) {
      out.write(block.data(), static_cast<std::streamsize>(block.size()));
      block.clear();
    }
  }
  out.write(block.data(), static_cast<std::streamsize>(block.size()));
  return distinct;
}

double Seconds(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

// The reference: read(2) of the whole file in 64 KiB blocks.
double PlainRead(const std::string& hostPath, uint64_t* bytes) {
  std::vector<char> buffer(65536);
  Clock::time_point start = Clock::now();
  int fd = open(hostPath.c_str(), O_RDONLY);
  *bytes = 0;
  ssize_t got;
  while (fd >= 0 && (got = read(fd, buffer.data(), buffer.size())) > 0) *bytes += got;
  if (fd >= 0) close(fd);
  return Seconds(start);
}

// One timed IdbOpen; gives the seconds, or a negative figure when it failed.
double TimedOpen(IdbHandle* handle) {
  Clock::time_point start = Clock::now();
  WORD status = IdbOpen("C:\\MAIN.IDX", handle);
  double seconds = Seconds(start);
  if (status != IDB_OPEN_OK) {
    std::fprintf(stderr, "idb_bench: IdbOpen gave %u\n", status);
    return -1;
  }
  return seconds;
}

// Peak resident memory of this process so far, in MB.
double PeakMegabytes() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss / 1024.0;
}

int RunSize(uint32_t records) {
  zubtest::TempMachine machine;
  const std::string host = machine.hostC("MAIN.IDX");
  machine.writeFile(host, "");
  uint32_t distinct = WriteDatabase(host, records);
  double beforeOpen = PeakMegabytes();

  double openBest = 1e9;
  double reopenBest = 1e9;
  double readBest = 1e9;
  uint64_t bytes = 0;
  DWORD count = 0;
  for (int run = 0; run < kRuns; run++) {
    readBest = std::min(readBest, PlainRead(host, &bytes));
    MemReset();
    LogReset();
    IdbHandle handle = nullptr;
    double first = TimedOpen(&handle);
    if (first < 0) return 1;
    count = IdbRecordCount(handle);
    IdbClose(handle);
    double again = TimedOpen(&handle);
    if (again < 0) return 1;
    if (IdbRecordCount(handle) != count) {
      std::fprintf(stderr, "idb_bench: the reopen indexed %lu records, the open %lu\n",
                   static_cast<unsigned long>(IdbRecordCount(handle)),
                   static_cast<unsigned long>(count));
      return 1;
    }
    IdbClose(handle);
    MemReleaseAll();
    openBest = std::min(openBest, first);
    reopenBest = std::min(reopenBest, again);
  }
  if (count != distinct) {
    std::fprintf(stderr, "idb_bench: %lu records indexed, %lu expected\n",
                 static_cast<unsigned long>(count), static_cast<unsigned long>(distinct));
    return 1;
  }
  double perRecord = 1e9 / records;
  std::printf("%u records (%lu live Gids), %.1f MB file; best of %d runs\n", records,
              static_cast<unsigned long>(count), bytes / 1e6, kRuns);
  std::printf("  read() in 64 KiB blocks: %8.4f s  %6.1f ns/record\n", readBest,
              readBest * perRecord);
  std::printf("  IdbOpen, first:          %8.4f s  %6.1f ns/record  ratio to read %.2f\n",
              openBest, openBest * perRecord, openBest / readBest);
  std::printf("  IdbOpen, reopen:         %8.4f s  %6.1f ns/record  ratio to read %.2f, "
              "to the first open %.2f\n",
              reopenBest, reopenBest * perRecord, reopenBest / readBest, reopenBest / openBest);
  std::printf("  peak memory: %.1f MB (%.1f MB before the first open)\n", PeakMegabytes(),
              beforeOpen);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<uint32_t> sizes;
  if (!bench::RecordCounts(argc, argv, "idb_bench", 20000000, &sizes)) return 2;
  int failed = 0;
  for (uint32_t records : sizes) {
    std::fflush(stdout);
    pid_t child = fork();
    if (child == 0) {
      int status = RunSize(records);
      std::fflush(stdout);
      _exit(status);
    }
    int status = 0;
    if (child < 0 || waitpid(child, &status, 0) != child || !WIFEXITED(status) ||
        WEXITSTATUS(status) != 0)
      failed = 1;
  }
  return failed;
}
