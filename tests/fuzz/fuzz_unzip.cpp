// fuzz_unzip.cpp - archives of any content through _UnZIP, the export of
// unzip.dll, compiled into the target so that its paths are measured.
//
// Each input is written as C:\ARC.ZIP and extracted into the empty C:\OUT.
// What must hold: the status is one that unzip_status.h documents; after a
// failure C:\OUT is empty; after a success C:\OUT holds exactly one file,
// with the size and CRC that the archive's central directory gives for its
// only member; and nothing appears anywhere else on the drive. The same is
// checked once more with one call of the platform failing (a file that
// cannot be opened, a read or seek error, a full disk, a failed close, no
// memory).
#include <zip.h>
#include <zlib.h>

#include <cstdint>
#include <filesystem>
#include <set>
#include <string>

#include "fuzz_common.h"
#include "unzip_status.h"

namespace {

namespace fs = std::filesystem;

bool Documented(short status) {
  switch (status) {
    case UZ_OK:
    case 1:
    case UZ_BAD_ARCHIVE:
    case UZ_BAD_CRC:
    case UZ_NO_MEMORY:
    case -5:
    case UZ_ENCRYPTED:
    case UZ_BAD_METHOD:
    case UZ_MEMBER_COUNT:
    case UZ_NO_ARCHIVE:
    case UZ_BAD_NAME:
    case UZ_CANT_CREATE:
    case UZ_WRITE_ERROR:
    case UZ_BAD_ARGS:
    case UZ_DISK_FULL:
      return true;
    default:
      return false;
  }
}

// The size and CRC of the archive's only member, read on the host from its
// central directory.
bool StoredMember(const std::string& hostArchive, uint64_t* size, uint32_t* crc) {
  zip_t* zip = zip_open(hostArchive.c_str(), ZIP_RDONLY, nullptr);
  if (!zip) return false;
  zip_stat_t info;
  zip_stat_init(&info);
  bool ok = zip_get_num_entries(zip, 0) == 1 && zip_stat_index(zip, 0, 0, &info) == 0 &&
            (info.valid & (ZIP_STAT_SIZE | ZIP_STAT_CRC)) == (ZIP_STAT_SIZE | ZIP_STAT_CRC);
  zip_discard(zip);
  if (!ok) return false;
  *size = info.size;
  *crc = info.crc;
  return true;
}

// One extraction into the empty C:\OUT and everything that must hold after it.
void ExtractAndCheck(const char* pass) {
  zubtest::TempMachine& machine = fuzzing::Machine();
  const std::string out = machine.hostC("OUT");
  const std::string prefix = std::string(pass) + ": ";
  std::error_code ignored;
  fs::remove_all(out, ignored);
  fs::create_directories(out);

  short status = _UnZIP("C:\\ARC.ZIP", "C:\\OUT", 0, 0, 0);
  if (!Documented(status)) fuzzing::Broken(prefix + "undocumented status " + std::to_string(status));

  std::set<std::string> top;
  for (const auto& item : fs::directory_iterator(machine.hostC("")))
    top.insert(item.path().filename().string());
  if (top != std::set<std::string>{"WINDOWS", "OUT", "ARC.ZIP"})
    fuzzing::Broken(prefix + "extracting wrote outside the target directory");

  std::vector<fs::path> files;
  for (const auto& item : fs::directory_iterator(out)) files.push_back(item.path());
  if (status != UZ_OK && status != 1) {
    if (!files.empty())
      fuzzing::Broken(prefix + "status " + std::to_string(status) + " left " +
                      files[0].filename().string() + " in the target directory");
    return;
  }
  if (files.size() != 1 || !fs::is_regular_file(files[0]))
    fuzzing::Broken(prefix + "a success did not leave exactly one file");
  uint64_t storedSize = 0;
  uint32_t storedCrc = 0;
  if (!StoredMember(machine.hostC("ARC.ZIP"), &storedSize, &storedCrc))
    fuzzing::Broken(prefix + "a success on an archive that cannot be listed on the host");
  std::string written = machine.readFile(files[0].string());
  uint32_t crc = static_cast<uint32_t>(
      crc32(0, reinterpret_cast<const Bytef*>(written.data()), static_cast<uInt>(written.size())));
  if (written.size() != storedSize || crc != storedCrc)
    fuzzing::Broken(prefix + "the extracted file does not have its stored size and CRC");
}

// The faults that a pass may meet: each kind's name in a fault plan.
struct FaultKind {
  w16::Fault kind;
  const char* name;
};
const FaultKind kFaults[] = {{w16::Fault::Open, "open"},   {w16::Fault::Read, "read"},
                             {w16::Fault::Write, "write"}, {w16::Fault::Seek, "seek"},
                             {w16::Fault::Close, "close"}, {w16::Fault::Alloc, "alloc"}};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzzing::ResetProgram();
  zubtest::TempMachine& machine = fuzzing::Machine();
  machine.writeFile(machine.hostC("ARC.ZIP"), std::string(reinterpret_cast<const char*>(data), size));
  ExtractAndCheck("clean");

  // Once more with one call of the kind the input picks failing: the same
  // promises hold whichever call it is.
  if (size < 2) return 0;
  const FaultKind& fault = kFaults[data[0] % (sizeof kFaults / sizeof kFaults[0])];
  uint64_t calls = w16::FaultCalls(fault.kind);
  if (calls == 0) return 0;
  std::string plan = std::string(fault.name) + ":" + std::to_string(1 + data[1] % calls);
  fuzzing::Check(w16::SetFaultPlan(plan, nullptr), "a fault plan is refused");
  ExtractAndCheck(plan.c_str());
  w16::SetFaultPlan("", nullptr);
  return 0;
}
