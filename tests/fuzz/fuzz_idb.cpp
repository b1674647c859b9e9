// fuzz_idb.cpp - record database files of any content through the reader
// and the writer.
//
// Each input is written as C:\IDB\MAIN.IDX and compared with a model of the
// file format's reading rules (idb.h): the open result, the live records and
// their lengths, which records read and what they hold. Then one record is
// written into a copy: a write that succeeds must show in a new open with
// every other record as before; one that fails must leave the same records
// live with the same data (the bytes as they were, but for a cut last record,
// which a write cuts off). The write is then repeated with one of its platform calls
// failing (a read, a write, a seek, the free-space query, the close).
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <map>
#include <set>
#include <string>

#include "fuzz_common.h"
#include "le.h"

namespace {

namespace fs = std::filesystem;

const char kMain[] = "C:\\IDB\\MAIN.IDX";
const char kCopy[] = "C:\\COPY\\MAIN.IDX";

struct Live {
  uint32_t offset = 0;
  uint16_t length = 0;
  bool readable = false;  // the whole data lies inside the file
  std::string data;       // plain, when readable
};

struct Expected {
  bool bad = false;                // IdbOpen gives IDB_OPEN_BAD
  std::map<uint32_t, Live> live;   // Gid -> its live copy
  size_t cutAt = 0;                // where a last record with its data cut short begins; 0: none
};

using zubtest::GetDword;
using zubtest::GetWord;

bool RecordMagicAt(const std::string& b, size_t at) {
  return at + IDB_RECORD_HEADER_SIZE <= b.size() && GetWord(b, at) == IDB_RECORD_MAGIC;
}

// The reading rules of idb.h, written from their description.
Expected Model(const std::string& b) {
  Expected out;
  size_t at = IDB_FILE_HEADER_SIZE;
  while (at < b.size()) {
    if (b.size() - at < IDB_RECORD_HEADER_SIZE) {
      out.bad = true;  // a header cut short by the end of the file
      return out;
    }
    if (GetWord(b, at) != IDB_RECORD_MAGIC) {
      size_t candidate = at + 1;
      for (;; ++candidate) {
        if (candidate + IDB_RECORD_HEADER_SIZE > b.size()) {
          out.bad = true;  // no record whose data another header follows
          return out;
        }
        if (RecordMagicAt(b, candidate) &&
            RecordMagicAt(b, candidate + IDB_RECORD_HEADER_SIZE + GetWord(b, candidate + 6)))
          break;
      }
      at = candidate;
    }
    uint16_t length = static_cast<uint16_t>(GetWord(b, at + 6));
    uint8_t flags = static_cast<uint8_t>(b[at + 9]);
    if (at + IDB_RECORD_HEADER_SIZE + length > b.size()) {
      out.cutAt = at;  // an append that never completed: an older copy stays live
      break;
    }
    if ((flags & IDB_FLAG_SUPERSEDED) == 0) {
      Live& live = out.live[GetDword(b, at + 2)];
      live.offset = static_cast<uint32_t>(at);
      live.length = length;
      live.readable = at + IDB_RECORD_HEADER_SIZE + length <= b.size();
      live.data.clear();
      if (live.readable) {
        live.data = b.substr(at + IDB_RECORD_HEADER_SIZE, length);
        if (flags & IDB_FLAG_SCRAMBLED)
          for (char& c : live.data) c = static_cast<char>(c ^ IDB_SCRAMBLE_MASK);
      }
    }
    at += IDB_RECORD_HEADER_SIZE + length;
  }
  return out;
}

// IdbForEach's walk, gathered for comparison.
std::map<uint32_t, WORD>* Walked;
BOOL Gather(IdbHandle, Gid gid, WORD length) {
  if (!Walked->emplace(gid, length).second) fuzzing::Broken("IdbForEach visits a Gid twice");
  return 1;
}

// The open handle holds exactly the model's live records.
void CompareWithModel(IdbHandle handle, const Expected& expected, const std::string& prefix) {
  if (IdbRecordCount(handle) != expected.live.size())
    fuzzing::Broken(prefix + "IdbRecordCount " + std::to_string(IdbRecordCount(handle)) +
                    " where the file has " + std::to_string(expected.live.size()) +
                    " live records");
  std::map<uint32_t, WORD> walked;
  Walked = &walked;
  fuzzing::Check(IdbForEach(handle, Gather) == 1, "IdbForEach failed on an open handle");
  for (const auto& [gid, live] : expected.live) {
    auto visit = walked.find(gid);
    if (visit == walked.end() || visit->second != live.length)
      fuzzing::Broken(prefix + "IdbForEach does not give Gid " + std::to_string(gid) +
                      " with its length");
    WORD length = 0xFFFF;
    LPBYTE data = static_cast<LPBYTE>(IdbReadRecord(handle, gid, NULL, &length));
    if (!live.readable) {
      if (data != NULL) fuzzing::Broken(prefix + "a record cut short reads");
      continue;
    }
    if (data == NULL || length != live.length ||
        std::memcmp(data, live.data.data(), live.length) != 0)
      fuzzing::Broken(prefix + "Gid " + std::to_string(gid) + " does not read as its data");
    if (data[length] != 0) fuzzing::Broken(prefix + "a record read into a new block is not ended");
    MemFree(data);
  }
  // A Gid that the file does not hold reads as nothing.
  Gid absent = 0;
  while (expected.live.count(absent)) absent++;
  fuzzing::Check(IdbReadRecord(handle, absent, NULL, NULL) == NULL, "an absent Gid reads");
}

// The record written into the copy, chosen from the input so that both an
// in-place rewrite and an append of a known Gid are tried.
struct Write {
  Gid gid;
  std::string data;
};

Write ChooseWrite(const std::string& bytes, const Expected& expected) {
  Write write{GID_HEADER_TEXT, ""};
  unsigned pick = bytes.empty() ? 0 : static_cast<uint8_t>(bytes.back());
  size_t length = pick % 24;
  if (!expected.live.empty() && pick % 3 != 0) {
    auto it = expected.live.begin();
    std::advance(it, pick % expected.live.size());
    write.gid = it->first;
    if (pick % 3 == 1) length = it->second.length;  // same length: in place
  }
  for (size_t i = 0; i < length; ++i) write.data += static_cast<char>('a' + (i + pick) % 26);
  return write;
}

// The faults that a write may meet, by the name a fault plan gives them. A
// failed allocation is left out: the program ends the run on it.
struct FaultKind {
  w16::Fault kind;
  const char* name;
};
const FaultKind kFaults[] = {{w16::Fault::Read, "read"},
                             {w16::Fault::Write, "write"},
                             {w16::Fault::Seek, "seek"},
                             {w16::Fault::Meta, "meta"},
                             {w16::Fault::Close, "close"}};
constexpr size_t kFaultKinds = sizeof kFaults / sizeof kFaults[0];

// Writes the chosen record into a copy of the file, with PLAN set for the
// write and the close alone (empty: none), and checks the outcome: a failed
// write leaves the copy's bytes as they were, a successful one shows in a
// new open with every other record as before. *CALLS gets the calls of each
// kind that the write and the close made.
void WriteIntoCopy(const std::string& bytes, const Expected& expected, const std::string& plan,
                   uint64_t* calls) {
  zubtest::TempMachine& machine = fuzzing::Machine();
  const std::string prefix = (plan.empty() ? std::string("write") : "write with " + plan) + ": ";
  machine.writeFile(machine.hostC(kCopy), bytes);
  IdbHandle handle = NULL;
  fuzzing::Check(IdbOpen(kCopy, &handle) == IDB_OPEN_OK, "the copy does not open as the file did");
  Write write = ChooseWrite(bytes, expected);
  fuzzing::Check(w16::SetFaultPlan(plan, nullptr), "a fault plan is refused");
  BOOL ok = IdbWriteRecord(handle, write.gid, write.data.data(),
                           static_cast<WORD>(write.data.size()), IDB_KIND_TEXT);
  IdbClose(handle);
  for (size_t i = 0; i < kFaultKinds; ++i) calls[i] = w16::FaultCalls(kFaults[i].kind);
  w16::SetFaultPlan("", nullptr);
  std::string after = machine.readFile(machine.hostC(kCopy));
  if (!ok) {
    // The file is as it was, or it lost a cut last record and may hold a
    // new one of its own: either way the same records live, with the same data.
    size_t kept = expected.cutAt != 0 ? expected.cutAt : bytes.size();
    if (after != bytes) {
      Expected left = Model(after);
      if (after.compare(0, kept, bytes, 0, kept) != 0 || left.bad)
        fuzzing::Broken(prefix + "a failed write changed the file");
      for (const auto& [gid, live] : expected.live) {
        auto still = left.live.find(gid);
        if (still == left.live.end() || still->second.data != live.data)
          fuzzing::Broken(prefix + "a failed write changed Gid " + std::to_string(gid));
      }
      if (left.live.size() != expected.live.size())
        fuzzing::Broken(prefix + "a failed write left a record it did not write");
    }
    return;
  }
  Expected written = expected;
  Live& live = written.live[write.gid];
  live.length = static_cast<uint16_t>(write.data.size());
  live.readable = true;
  live.data = write.data;
  handle = NULL;
  if (IdbOpen(kCopy, &handle) != IDB_OPEN_OK)
    fuzzing::Broken(prefix + "the file does not open after a successful write");
  CompareWithModel(handle, written, prefix);
  IdbClose(handle);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzzing::ResetProgram();
  zubtest::TempMachine& machine = fuzzing::Machine();
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  machine.writeFile(machine.hostC(kMain), bytes);
  const Expected expected = Model(bytes);

  char found[PATH_SIZE];
  bool isClient = size >= IDB_FILE_HEADER_SIZE && GetWord(bytes, 0) == IDB_FILE_MAGIC &&
                  GetDword(bytes, 2) == DbTypeClient;
  fuzzing::Check((IdbFindFile(found, "C:\\IDB", DbTypeClient) != NULL) == isClient,
                 "IdbFindFile does not judge the file header by magic and type");

  IdbHandle handle = NULL;
  WORD opened = IdbOpen(kMain, &handle);
  if (expected.bad) {
    fuzzing::Check(opened == IDB_OPEN_BAD && handle == NULL,
                   "a file whose records break opens, or opens with a handle");
    return 0;
  }
  fuzzing::Check(opened == IDB_OPEN_OK && handle != NULL, "a sound file does not open");
  CompareWithModel(handle, expected, "open: ");
  IdbClose(handle);

  uint64_t calls[kFaultKinds];
  WriteIntoCopy(bytes, expected, "", calls);
  // The same write once more with one of its calls failing, picked by the
  // input: the file must still hold either the old record or the new one.
  if (size < 2) return 0;
  size_t kind = data[0] % kFaultKinds;
  if (calls[kind] == 0) return 0;
  WriteIntoCopy(bytes, expected,
                std::string(kFaults[kind].name) + ":" + std::to_string(1 + data[1] % calls[kind]),
                calls);
  return 0;
}
