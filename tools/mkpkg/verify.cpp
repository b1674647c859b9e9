// verify.cpp - `mkpkg verify`: every archive of a package staged and
// extracted the way setup's install does it (StageArchive, then unzip.dll's
// _UnZIP through the platform), on the private machine of the reader, and
// checked against its table entry (name, size) and its central directory
// (CRC, DOS date and time). The package is read piecewise: memory does not
// grow with it.
//
// Verifying must not run code out of the file it checks: the library used
// is the one beside mkpkg (or --unzip PATH), and the package's own copy in
// its first entry only with --use-package-unzip.
#include <zlib.h>

#include <cctype>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "../common/echo.h"
#include "app/globals.h"
#include "build.h"
#include "package/package.h"
#include "pkgfile.h"
#include "ziptools.h"

namespace fs = std::filesystem;

namespace mkpkg {
namespace {

const char kStaged[] = "C:\\DECWORKF";
const char kOut[] = "D:\\";

std::string Lower(std::string text) {
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

// The size and CRC-32 of a host file, read in pieces.
bool SizeAndCrc(const std::string& path, uint64_t* size, uint32_t* crc) {
  std::ifstream in(path, std::ios::binary);
  std::vector<char> buffer(1 << 20);
  uLong sum = crc32(0, Z_NULL, 0);
  *size = 0;
  while (in) {
    in.read(buffer.data(), static_cast<std::streamsize>(buffer.size()));
    std::streamsize got = in.gcount();
    sum = crc32(sum, reinterpret_cast<const Bytef*>(buffer.data()), static_cast<uInt>(got));
    *size += static_cast<uint64_t>(got);
  }
  *crc = static_cast<uint32_t>(sum);
  return in.eof();
}

// Whether a stored DOS date and time names a real moment (unzip.dll gives
// any other a valid stamp of its own).
bool IsRealDosStamp(uint32_t dosDate) {
  static const unsigned kDays[12] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  unsigned date = dosDate >> 16, time = dosDate & 0xFFFF;
  unsigned year = 1980 + (date >> 9), month = (date >> 5) & 15, day = date & 31;
  bool leap = year % 4 == 0 && (year % 100 != 0 || year % 400 == 0);
  if (month < 1 || month > 12 || day < 1 || day > kDays[month - 1]) return false;
  if (month == 2 && day == 29 && !leap) return false;
  return (time >> 11) <= 23 && ((time >> 5) & 63) <= 59 && (time & 31) <= 29;
}

// What one archive extracts to; "" when it is right. *WARNING tells what was
// extracted but not as stored.
std::string CheckEntry(const PackageFileReader& package, PackageEntry* entry,
                       std::string* warning) {
  HFILE staged = _lcreat(kStaged, 0);
  if (staged == HFILE_ERROR) return "the staging file cannot be made";
  FatalError = 0;
  BOOL copied = StageArchive(staged, entry);
  _lclose(staged);
  if (!copied)
    return FatalError == 9 ? "the staging file cannot be written (disk full?)"
                           : "its archive runs past the end of the file";
  std::vector<ZipMember> members;
  std::string error;
  const std::string stagedHost = package.machine().Host("DECWORKF");
  if (!InspectZipFile(stagedHost, 0, entry->archiveSize, &members, &error)) return error;
  if (members.size() != 1) return std::to_string(members.size()) + " members in its archive";
  std::error_code ignored;
  for (const auto& item : fs::directory_iterator(package.machine().HostD(""), ignored))
    fs::remove_all(item.path(), ignored);
  short status = UnZipEntry(kStaged, kOut, 0, 0, 0);
  if (status != 0 && status != 1) return "_UnZIP gave status " + std::to_string(status);
  std::string name = entry->name;
  size_t slash = name.find_last_of("\\/");
  std::string leaf = Lower(slash == std::string::npos ? name : name.substr(slash + 1));
  std::string extracted;
  for (const auto& item : fs::directory_iterator(package.machine().HostD(""), ignored))
    if (Lower(item.path().filename().string()) == leaf) extracted = item.path().string();
  if (extracted.empty()) return "extracted under another name than " + tools::Echo(leaf);
  uint64_t size = 0;
  uint32_t crc = 0;
  if (!SizeAndCrc(extracted, &size, &crc)) return extracted + ": cannot be read";
  if (size != entry->installedSize)
    return "extracted " + std::to_string(size) + " bytes, the table says " +
           std::to_string(entry->installedSize);
  if (crc != members[0].crc) return "CRC differs from the central directory";
  uint32_t stamp = HostDosStamp(extracted);
  if (!IsRealDosStamp(members[0].dosDate))
    *warning = "stored date and time " + DosStampText(members[0].dosDate) +
               " are no valid stamp; installed as " + DosStampText(stamp);
  else if (stamp != members[0].dosDate)
    return "date and time were not kept";
  return "";
}

// The decompressor in DestDir, loaded as setup loads it; "" when bound.
std::string Bind(const PackageFileReader& package, const std::string& unzipPath,
                 bool usePackageUnzip) {
  std::error_code ignored;
  fs::create_directories(package.machine().Host("DEST"), ignored);
  lstrcpy(DestDir, "C:\\DEST");
  if (usePackageUnzip) {
    if (!PkgCarriesDecompressor()) return "the package carries no unzip.dll as its first entry";
    if (!PkgDeliverDecompressor()) return "its unzip.dll cannot be written out";
  } else {
    std::string library = unzipPath.empty() ? BesideProgram("unzip.dll") : unzipPath;
    std::error_code error;
    if (!fs::is_regular_file(library, error)) return library + ": no such file";
    fs::copy_file(library, package.machine().Host("DEST/UNZIP.DLL"), error);
    if (error) return library + ": cannot be copied";
  }
  FatalError = 0;
  if (BindDecompressor()) return "";
  return FatalError == 14 ? "the decompressor library has no _UnZIP"
                          : "the decompressor library cannot be loaded";
}

}  // namespace

int Verify(const std::string& path, const std::string& unzipPath, bool usePackageUnzip) {
  PackageFileReader package;
  std::string error;
  if (!package.Open(path, &error)) {
    std::fprintf(stderr, "mkpkg: %s\n", error.c_str());
    return 1;
  }
  std::string problem = Bind(package, unzipPath, usePackageUnzip);
  if (!problem.empty()) {
    std::fprintf(stderr, "mkpkg: %s: %s\n", path.c_str(), problem.c_str());
    return 1;
  }
  bool carriesUnzip = PkgCarriesDecompressor();
  size_t failed = 0;
  for (WORD i = 0; i < PackageTable->count; ++i) {
    PackageEntry* entry = PackageTable->entry[i];
    std::string warning;
    if (uint64_t{entry->archiveOffset} + entry->archiveSize > package.fileSize)
      problem = "its archive runs past the end of the file";
    else if (i == 0 && carriesUnzip)
      problem =
          entry->archiveSize == entry->installedSize ? "" : "library size differs from the table";
    else
      problem = CheckEntry(package, entry, &warning);
    std::string name = tools::Echo(entry->name);
    if (problem.empty() && !warning.empty()) {
      std::printf("warn  %s: %s\n", name.c_str(), warning.c_str());
    } else if (problem.empty()) {
      std::printf("ok    %s\n", name.c_str());
    } else {
      std::printf("FAIL  %s: %s\n", name.c_str(), problem.c_str());
      ++failed;
    }
  }
  if (failed) {
    std::fprintf(stderr, "mkpkg: %s: %zu of %u files failed\n", path.c_str(), failed,
                 PackageTable->count);
    return 1;
  }
  std::printf("%s: all %u files verified\n", path.c_str(), PackageTable->count);
  return 0;
}

}  // namespace mkpkg
