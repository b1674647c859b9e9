// fuzz_describe.cpp - database descriptions of any content through
// idbtool's description reader, and every accepted one made into a
// database as `idbtool make` makes it.
//
// A refused description gives one line "line N: message" with N a line of
// the text. An accepted one has each Gid once and no record above 65535
// bytes, and the database written from it through the program's writer
// opens with exactly those records, each with its data and kind.
#include <cstdint>
#include <cstring>
#include <set>
#include <string>

#include "describe.h"
#include "fuzz_common.h"

namespace {

const char kMade[] = "C:\\IDB\\MADE.IDX";

// The folder that relative "file" paths are read from: one small file.
const std::string& BaseDir() {
  static const std::string folder = [] {
    zubtest::TempMachine& machine = fuzzing::Machine();
    std::string dir = machine.folder() + "/description";
    machine.writeFile(dir + "/data.bin", std::string("\x01\x02 bytes of a file\n", 19));
    return dir;
  }();
  return folder;
}

size_t LineCount(const std::string& text) {
  size_t lines = 0;
  for (size_t at = 0; at < text.size(); ++lines) {
    size_t end = text.find('\n', at);
    at = end == std::string::npos ? text.size() : end + 1;
  }
  return lines;
}

// The records written as `idbtool make` writes them, then read back.
void MadeDatabaseHolds(const std::vector<idbtool::RecordSpec>& records) {
  zubtest::TempMachine& machine = fuzzing::Machine();
  IdbFileHeader header{IDB_FILE_MAGIC, DbTypeClient, 0};
  machine.writeFile(machine.hostC(kMade),
                    std::string(reinterpret_cast<const char*>(&header), IDB_FILE_HEADER_SIZE));
  IdbHandle handle = NULL;
  fuzzing::Check(IdbOpen(kMade, &handle) == IDB_OPEN_OK, "a new database does not open");
  for (const idbtool::RecordSpec& record : records)
    if (!IdbWriteRecord(handle, record.gid, record.data.data(),
                        static_cast<WORD>(record.data.size()), record.kind))
      fuzzing::Broken("the record of line " + std::to_string(record.line) + " was not written");
  IdbClose(handle);

  handle = NULL;
  fuzzing::Check(IdbOpen(kMade, &handle) == IDB_OPEN_OK, "the made database does not open");
  fuzzing::Check(IdbRecordCount(handle) == records.size(), "the made database has other records");
  for (const idbtool::RecordSpec& record : records) {
    IdbIndexEntry* entry = IdbFindEntry(handle, record.gid);
    WORD length = 0;
    LPBYTE data = static_cast<LPBYTE>(IdbReadRecord(handle, record.gid, NULL, &length));
    if (entry == NULL || data == NULL || length != record.data.size() ||
        std::memcmp(data, record.data.data(), length) != 0)
      fuzzing::Broken("the record of line " + std::to_string(record.line) +
                      " does not read back as described");
    BYTE kind = record.kind != 0 ? record.kind : IDB_KIND_BINARY;
    if (entry->header.kind != kind)
      fuzzing::Broken("the record of line " + std::to_string(record.line) +
                      " has another kind");
    MemFree(data);
  }
  IdbClose(handle);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzzing::ResetProgram();
  const std::string text(reinterpret_cast<const char*>(data), size);
  std::vector<idbtool::RecordSpec> records;
  std::string error;
  if (!idbtool::ParseDescription(text, BaseDir(), &records, &error)) {
    fuzzing::Check(error.compare(0, 5, "line ") == 0 && error.find('\n') == std::string::npos,
                   "a refusal is not one line naming its line");
    size_t line = std::strtoul(error.c_str() + 5, nullptr, 10);
    fuzzing::Check(line >= 1 && line <= LineCount(text), "a refusal names a line not in the text");
    return 0;
  }
  std::set<uint32_t> gids;
  for (const idbtool::RecordSpec& record : records) {
    fuzzing::Check(gids.insert(record.gid).second, "a Gid is described twice");
    fuzzing::Check(record.data.size() <= 0xFFFF, "a record holds more than 65535 bytes");
  }
  MadeDatabaseHolds(records);
  return 0;
}
