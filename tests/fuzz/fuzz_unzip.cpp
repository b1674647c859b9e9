// fuzz_unzip.cpp - archives of any content through _UnZIP, the export of
// unzip.dll, compiled into the target so that its paths are measured.
//
// Each input is written as C:\ARC.ZIP and extracted into the empty C:\OUT.
// What must hold: the status is one that unzip_status.h documents; after a
// failure C:\OUT is empty; after a success C:\OUT holds exactly one file,
// with the size and CRC that the archive's central directory gives for its
// only member; and nothing appears anywhere else on the drive.
#include <unzip.h>
#include <zlib.h>

#include <cstdint>
#include <filesystem>
#include <set>
#include <string>

#include "fuzz_common.h"
#include "unzip_status.h"

extern "C" short WINAPI _UnZIP(LPCSTR archive, LPCSTR directory, DWORD, DWORD, DWORD);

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

// The size and CRC of the archive's only member, read on the host.
bool StoredMember(const std::string& hostArchive, uint64_t* size, uint32_t* crc) {
  unzFile zip = unzOpen64(hostArchive.c_str());
  if (!zip) return false;
  unz_file_info64 info;
  bool ok = unzGoToFirstFile(zip) == UNZ_OK &&
            unzGetCurrentFileInfo64(zip, &info, nullptr, 0, nullptr, 0, nullptr, 0) == UNZ_OK;
  unzClose(zip);
  if (!ok) return false;
  *size = info.uncompressed_size;
  *crc = static_cast<uint32_t>(info.crc);
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzzing::ResetProgram();
  zubtest::TempMachine& machine = fuzzing::Machine();
  const std::string out = machine.hostC("OUT");
  const std::string archive = machine.hostC("ARC.ZIP");
  std::error_code ignored;
  fs::remove_all(out, ignored);
  fs::create_directories(out);
  machine.writeFile(archive, std::string(reinterpret_cast<const char*>(data), size));

  short status = _UnZIP("C:\\ARC.ZIP", "C:\\OUT", 0, 0, 0);
  if (!Documented(status)) fuzzing::Broken("undocumented status " + std::to_string(status));

  std::set<std::string> top;
  for (const auto& item : fs::directory_iterator(machine.hostC("")))
    top.insert(item.path().filename().string());
  fuzzing::Check(top == std::set<std::string>{"WINDOWS", "OUT", "ARC.ZIP"},
                 "extracting wrote outside the target directory");

  std::vector<fs::path> files;
  for (const auto& item : fs::directory_iterator(out)) files.push_back(item.path());
  if (status != UZ_OK && status != 1) {
    if (!files.empty())
      fuzzing::Broken("status " + std::to_string(status) + " left " +
                      files[0].filename().string() + " in the target directory");
    return 0;
  }
  fuzzing::Check(files.size() == 1 && fs::is_regular_file(files[0]),
                 "a success did not leave exactly one file");
  uint64_t storedSize = 0;
  uint32_t storedCrc = 0;
  fuzzing::Check(StoredMember(archive, &storedSize, &storedCrc),
                 "a success on an archive that minizip cannot list on the host");
  std::string written = machine.readFile(files[0].string());
  uint32_t crc = static_cast<uint32_t>(
      crc32(0, reinterpret_cast<const Bytef*>(written.data()), static_cast<uInt>(written.size())));
  fuzzing::Check(written.size() == storedSize && crc == storedCrc,
                 "the extracted file does not have its stored size and CRC");
  return 0;
}
