// idb_builder.h - record database bytes for tests, laid out as idb.h
// documents them, and a reader of what an open handle holds.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "idb/idb.h"
#include "le.h"

namespace idbtest {

using zubtest::PutDword;
using zubtest::PutWord;

inline std::string FileHeader(uint32_t type = DbTypeClient) {
  std::string out;
  PutWord(out, IDB_FILE_MAGIC);
  PutDword(out, type);
  PutDword(out, 0);
  return out;
}

struct Rec {
  uint32_t gid;
  std::string data;
  char kind = 'b';
  uint8_t flags = 0;
};

inline std::string RecordBytes(const Rec& rec, uint32_t offset) {
  std::string out;
  PutWord(out, IDB_RECORD_MAGIC);
  PutDword(out, rec.gid);
  PutWord(out, static_cast<uint16_t>(rec.data.size()));
  out += rec.kind;
  out += static_cast<char>(rec.flags);
  PutDword(out, 0);
  PutDword(out, 0);
  PutDword(out, offset);
  std::string data = rec.data;
  if (rec.flags & IDB_FLAG_SCRAMBLED)
    for (char& c : data) c = static_cast<char>(c ^ IDB_SCRAMBLE_MASK);
  return out + data;
}

// A file header and the records back to back, each with its own offset.
inline std::string Database(const std::vector<Rec>& recs, uint32_t type = DbTypeClient) {
  std::string out = FileHeader(type);
  for (const Rec& rec : recs) out += RecordBytes(rec, static_cast<uint32_t>(out.size()));
  return out;
}

// The offset of record INDEX in Database(recs).
inline uint32_t OffsetOf(const std::vector<Rec>& recs, size_t index) {
  uint32_t offset = IDB_FILE_HEADER_SIZE;
  for (size_t i = 0; i < index; i++) offset += IDB_RECORD_HEADER_SIZE + recs[i].data.size();
  return offset;
}

using Records = std::map<Gid, std::string>;

// Every live record of HANDLE, read back through IdbForEach and IdbReadRecord;
// a record that cannot be read shows as "<unreadable>".
Records LiveRecords(IdbHandle handle);

// The Gids in the order IdbForEach visits them.
std::vector<Gid> WalkOrder(IdbHandle handle);

}  // namespace idbtest
