// idb_bench.cpp - opening a record database against reading its file.
//
// A database of 1,000,000 records (generated; data lengths 0 to 120 bytes,
// Gids spread over the 32-bit range, some of them written twice so that the
// later copy wins) lies on drive C: of a temporary machine. IdbOpen scans it
// and builds the index, as the program does at every open; the reference is
// what a user would otherwise run over the file, a plain sequential read of
// it in 64 KiB blocks. Both read the same file, warm in the host's cache,
// best of three runs each; the times and their ratio are printed.
#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "idb/idb.h"
#include "le.h"
#include "log/log.h"
#include "mem/mem.h"
#include "temp_machine.h"
#include "w16/layer.h"

using Clock = std::chrono::steady_clock;

namespace {

constexpr uint32_t kRecords = 1000000;
constexpr int kRuns = 3;

using zubtest::PutDword;
using zubtest::PutWord;

// Writes the database; gives the number of distinct Gids in it.
uint32_t WriteDatabase(const std::string& hostPath) {
  std::ofstream out(hostPath, std::ios::binary | std::ios::trunc);
  std::string block;
  PutWord(block, IDB_FILE_MAGIC);
  PutDword(block, DbTypeClient);
  PutDword(block, 0);
  uint32_t offset = IDB_FILE_HEADER_SIZE;
  uint32_t state = 12345;
  uint32_t distinct = 0;
  for (uint32_t i = 0; i < kRecords; i++) {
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

}  // namespace

int main() {
  zubtest::TempMachine machine;
  const std::string host = machine.hostC("MAIN.IDX");
  machine.writeFile(host, "");
  uint32_t distinct = WriteDatabase(host);

  double openBest = 1e9;
  double closeBest = 1e9;
  double readBest = 1e9;
  uint64_t bytes = 0;
  DWORD count = 0;
  for (int run = 0; run < kRuns; run++) {
    readBest = std::min(readBest, PlainRead(host, &bytes));
    MemReset();
    LogReset();
    IdbHandle handle = nullptr;
    Clock::time_point start = Clock::now();
    WORD status = IdbOpen("C:\\MAIN.IDX", &handle);
    openBest = std::min(openBest, Seconds(start));
    if (status != IDB_OPEN_OK) {
      std::fprintf(stderr, "idb_bench: IdbOpen gave %u\n", status);
      return 1;
    }
    count = IdbRecordCount(handle);
    start = Clock::now();
    IdbClose(handle);
    closeBest = std::min(closeBest, Seconds(start));
    MemReleaseAll();
  }
  // The share of the open that is the entries' own allocation: as many
  // MemAlloc calls of an index entry's size, on fresh pools.
  MemReset();
  Clock::time_point start = Clock::now();
  for (DWORD i = 0; i < count; i++) MemAlloc(sizeof(IdbIndexEntry));
  double allocSeconds = Seconds(start);
  MemReleaseAll();
  if (count != distinct) {
    std::fprintf(stderr, "idb_bench: %lu records indexed, %lu expected\n",
                 static_cast<unsigned long>(count), static_cast<unsigned long>(distinct));
    return 1;
  }
  std::printf("database: %u records (%lu live Gids), %.1f MB\n", kRecords,
              static_cast<unsigned long>(count), bytes / 1e6);
  std::printf("IdbOpen (scan and index):  %.3f s\n", openBest);
  std::printf("  of which MemAlloc of the entries: %.3f s\n", allocSeconds);
  std::printf("IdbClose (free the index): %.3f s\n", closeBest);
  std::printf("read() in 64 KiB blocks:   %.3f s\n", readBest);
  std::printf("ratio IdbOpen / read:      %.2f\n", openBest / readBest);
  return 0;
}
