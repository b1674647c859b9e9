// merge_bench.cpp - the database merge against a plain copy of its bytes.
//
// MAIN.IDX holds 100,000 records (data 0 to 120 bytes); MERGE.DB holds N
// records of which a third rewrite a Gid of the main database at its own
// length (in place), a third rewrite one at another length (appended, the
// old copy superseded) and a third are new. IdbMerge runs as the program
// runs it, with dialog 210 and its gauge; the reference is `cat` of the two
// files into one, the bytes that the merge reads. Fresh copies of both files
// are laid down before every run (not timed); best of three runs each.
// Then the growth: N = 1,000, 10,000 and 100,000, whose times must grow in
// a straight line (the steps' cost per record equal).
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "app/globals.h"
#include "idb/idbmerge.h"
#include "idb_builder.h"
#include "log/log.h"
#include "mem/mem.h"
#include "package/package.h"
#include "temp_machine.h"
#include "ui/dialogs.h"
#include "ui/frame.h"
#include "w16/layer.h"

using Clock = std::chrono::steady_clock;

namespace {

constexpr uint32_t kMainRecords = 100000;
constexpr int kRuns = 3;

uint32_t MainLength(uint32_t i) { return (i * 2654435761u >> 16) % 121; }
uint32_t MainGid(uint32_t i) { return 0x14000000u + i * 7u; }

void PutRecord(std::string& out, uint32_t gid, uint32_t length, uint32_t seed) {
  std::string data;
  for (uint32_t b = 0; b < length; b++) data += static_cast<char>('a' + (seed + b) % 26);
  out += idbtest::RecordBytes({gid, data}, static_cast<uint32_t>(out.size()));
}

std::string MainDatabase() {
  std::string out = idbtest::FileHeader();
  PutRecord(out, GID_VERSION, 3, 0);
  for (uint32_t i = 0; i < kMainRecords; i++) PutRecord(out, MainGid(i), MainLength(i), i);
  return out;
}

std::string MergeDatabase(uint32_t records) {
  std::string out = idbtest::FileHeader();
  for (uint32_t i = 0; i < records; i++) {
    uint32_t target = (i * 37u) % kMainRecords;
    switch (i % 3) {
      case 0: PutRecord(out, MainGid(target), MainLength(target), i + 1); break;
      case 1: PutRecord(out, MainGid(target), MainLength(target) % 120 + 1, i); break;
      default: PutRecord(out, 0x01000000u + i, 1 + i % 120, i); break;
    }
  }
  return out;
}

double Seconds(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

struct Bench {
  zubtest::TempMachine machine;
  std::string main = MainDatabase();
  std::string mainHost = machine.hostC("C:\\ZUB\\IDB\\MAIN.IDX");
  std::string mergeHost = machine.hostC("C:\\ZUB\\IDB\\MERGE.DB");

  // Best of kRuns merges of RECORDS records; false when a merge failed.
  bool Merge(uint32_t records, double* best, size_t* bytes) {
    std::string merge = MergeDatabase(records);
    *bytes = main.size() + merge.size();
    *best = 1e9;
    for (int run = 0; run < kRuns; run++) {
      machine.writeFile(mainHost, main);
      machine.writeFile(mergeHost, merge);
      MemReset();
      LogReset();
      IdbMergeReset();
      lstrcpy(DestDir, "C:\\ZUB");
      lstrcpy(MergeDir, "C:\\ZUB");
      NewDbVersion = 0x035A;
      Clock::time_point start = Clock::now();
      BOOL merged = IdbMerge();
      *best = std::min(*best, Seconds(start));
      MemReleaseAll();
      if (!merged) {
        std::fprintf(stderr, "merge_bench: IdbMerge failed with fatal error %u\n", FatalError);
        return false;
      }
    }
    return true;
  }

  // Best of kRuns `cat MAIN.IDX MERGE.DB > copy`, after the same set-up.
  double Copy(uint32_t records) {
    std::string merge = MergeDatabase(records);
    std::string command = "cat '" + mainHost + "' '" + mergeHost + "' > '" + machine.folder() + "/copy'";
    double best = 1e9;
    for (int run = 0; run < kRuns; run++) {
      machine.writeFile(mainHost, main);
      machine.writeFile(mergeHost, merge);
      Clock::time_point start = Clock::now();
      if (std::system(command.c_str()) != 0) return -1;
      best = std::min(best, Seconds(start));
    }
    return best;
  }
};

}  // namespace

int main(int argc, char** argv) {
  if (argc > 1) {
    std::printf("usage: merge_bench\nMerges a 10,000-record MERGE.DB into a 100,000-record MAIN.IDX\n"
                "against cat of the same files, then 1,000, 10,000 and 100,000 records for the growth.\n");
    return std::string(argv[1]) == "--help" ? 0 : 2;
  }
  Bench bench;
  AppInstance = w16::ProgramInstance();
  if (!CreateFrameWindow("merge_bench")) {
    std::fprintf(stderr, "merge_bench: no frame window (fatal error %u)\n", FatalError);
    return 1;
  }
  double ours = 0, cat = 0;
  size_t bytes = 0;
  if (!bench.Merge(10000, &ours, &bytes)) return 1;
  cat = bench.Copy(10000);
  if (cat < 0) {
    std::fprintf(stderr, "merge_bench: cat failed\n");
    return 1;
  }
  std::printf("MAIN.IDX %u records + MERGE.DB 10,000 records: %.1f MB, best of %d runs each\n",
              kMainRecords, bytes / 1e6, kRuns);
  std::printf("IdbMerge:                 %.3f s\n", ours);
  std::printf("cat of the same bytes:    %.3f s\n", cat);
  std::printf("ratio (IdbMerge / cat):   %.2f\n", ours / cat);

  const uint32_t sizes[] = {1000, 10000, 100000};
  double times[3];
  for (int i = 0; i < 3; i++) {
    if (!bench.Merge(sizes[i], &times[i], &bytes)) return 1;
    std::printf("merge of %6u records:   %.3f s\n", sizes[i], times[i]);
  }
  // Straight growth: the cost of each further record is the same, so the
  // step from 10,000 to 100,000 costs ten times the step from 1,000 to 10,000.
  double perRecordLow = (times[1] - times[0]) / 9000.0;
  double perRecordHigh = (times[2] - times[1]) / 90000.0;
  std::printf("cost per merged record:   %.2f us (1,000 to 10,000), %.2f us (10,000 to 100,000)\n",
              perRecordLow * 1e6, perRecordHigh * 1e6);
  std::printf("growth ratio (1.00 = linear): %.2f\n", perRecordHigh / perRecordLow);
  DestroyFrameWindow();
  return 0;
}
