// scan.h - `idbtool dump` and `idbtool check`: what the program's IdbOpen
// meets in a database file, step by step, reported through its scan watcher
// so that the tool shows exactly the scan that the program runs.
#pragma once

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "idb/idb.h"
#include "session.h"

namespace idbtool {

struct ScanStep {
  WORD event = 0;       // IDB_SCAN_*
  uint32_t offset = 0;  // where the scan stood
  bool hasHeader = false;
  IdbRecordHeader header{};  // the 22 bytes read there, when hasHeader
};

struct ScanReport {
  WORD status = 0;  // IdbOpen's result
  std::vector<ScanStep> steps;
  IdbHandle handle = nullptr;  // open when status is 0; closed by the destructor
  ~ScanReport();
};

// Runs the scan of IdbOpen (READWRITE) or IdbOpenReadOnly on the session's
// file and keeps every step.
void RunScan(const Session& session, bool readWrite, ScanReport* report);

// dump: every header with its state, every resync, and the data unless
// HEADERSONLY. Gives the exit status.
int Dump(const Session& session, bool headersOnly, std::ostream& out, std::ostream& err);

// check: the open status, the record counts, the resyncs. Gives 0 when the
// database opens, else IdbOpen's result (1 or 2).
int Check(const Session& session, std::ostream& out);

}  // namespace idbtool
