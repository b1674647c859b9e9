// idb_builder.cpp - reading back what an open handle holds, for the tests.
#include "idb_builder.h"

#include "mem/mem.h"

namespace idbtest {
namespace {

std::vector<Gid>* Visited;  // the walk in progress

BOOL Visit(IdbHandle, Gid gid, WORD) {
  Visited->push_back(gid);
  return 1;
}

}  // namespace

std::vector<Gid> WalkOrder(IdbHandle handle) {
  std::vector<Gid> order;
  Visited = &order;
  IdbForEach(handle, Visit);
  Visited = nullptr;
  return order;
}

Records LiveRecords(IdbHandle handle) {
  Records records;
  for (Gid gid : WalkOrder(handle)) {
    WORD length = 0;
    LPBYTE data = static_cast<LPBYTE>(IdbReadRecord(handle, gid, NULL, &length));
    if (data == nullptr) {
      records[gid] = "<unreadable>";
      continue;
    }
    records[gid] = std::string(reinterpret_cast<const char*>(data), length);
    MemFree(data);
  }
  return records;
}

}  // namespace idbtest
