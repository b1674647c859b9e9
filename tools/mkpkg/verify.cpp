// verify.cpp - `mkpkg verify`: every archive of a package extracted with
// unzip.dll through the platform, on a private temporary machine, and
// checked against its table entry (name, size) and its central directory
// (CRC, DOS date and time).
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

#include "build.h"
#include "pkgimage.h"
#include "privmachine.h"
#include "w16/layer.h"
#include "w16/windows.h"
#include "ziptools.h"

namespace fs = std::filesystem;

namespace mkpkg {
namespace {

typedef short(CALLBACK* UnZipProc)(LPCSTR, LPCSTR, DWORD, DWORD, DWORD);

std::string Lower(std::string text) {
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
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
std::string CheckEntry(const PrivateMachine& machine, UnZipProc unzip, const std::string& file,
                       const ImageEntry& entry, std::string* warning) {
  std::string archive = file.substr(entry.archiveOffset, entry.archiveSize);
  std::vector<ZipMember> members;
  std::string error;
  if (!InspectZip(archive, &members, &error)) return error;
  if (members.size() != 1) return std::to_string(members.size()) + " members in its archive";
  std::ofstream(machine.Host("decworkf"), std::ios::binary | std::ios::trunc) << archive;
  fs::remove_all(machine.Host("OUT"));
  fs::create_directories(machine.Host("OUT"));
  short status = unzip("C:\\decworkf", "C:\\OUT", 0, 0, 0);
  if (status != 0 && status != 1) return "_UnZIP gave status " + std::to_string(status);
  size_t slash = entry.name.find_last_of("\\/");
  std::string leaf = Lower(slash == std::string::npos ? entry.name : entry.name.substr(slash + 1));
  std::string extracted;
  for (const auto& item : fs::directory_iterator(machine.Host("OUT")))
    if (Lower(item.path().filename().string()) == leaf) extracted = item.path().string();
  if (extracted.empty()) return "extracted under another name than " + leaf;
  std::string content;
  if (!ReadHostFile(extracted, &content, &error)) return error;
  if (content.size() != entry.installedSize)
    return "extracted " + std::to_string(content.size()) + " bytes, the table says " +
           std::to_string(entry.installedSize);
  uint32_t crc =
      crc32(0, reinterpret_cast<const Bytef*>(content.data()), static_cast<uInt>(content.size()));
  if (crc != members[0].crc) return "CRC differs from the central directory";
  uint32_t stamp = HostDosStamp(extracted);
  if (!IsRealDosStamp(members[0].dosDate))
    *warning = "stored date and time " + DosStampText(members[0].dosDate) +
               " are no valid stamp; installed as " + DosStampText(stamp);
  else if (stamp != members[0].dosDate)
    return "date and time were not kept";
  return "";
}

}  // namespace

int Verify(const std::string& path, const std::string& unzipPath, bool usePackageUnzip) {
  OpenedPackage opened;
  if (!OpenPackageFile(path, &opened)) return 1;
  const std::string& file = opened.file;
  const PackageImage& image = opened.image;
  std::string error;
  bool carriesUnzip = !image.entries.empty() && IsDecompressorName(image.entries[0].name);
  std::string library;
  if (usePackageUnzip) {
    if (!carriesUnzip) {
      std::fprintf(stderr, "mkpkg: %s: the package carries no unzip.dll as its first entry\n",
                   path.c_str());
      return 1;
    }
    library = file.substr(image.entries[0].archiveOffset, image.entries[0].archiveSize);
  } else if (!ReadHostFile(unzipPath.empty() ? BesideProgram("unzip.dll") : unzipPath, &library,
                           &error)) {
    std::fprintf(stderr, "mkpkg: %s\n", error.c_str());
    return 1;
  }

  PrivateMachine machine;
  if (!machine.Open(&error)) {
    std::fprintf(stderr, "mkpkg: temporary machine: %s\n", error.c_str());
    return 1;
  }
  std::ofstream(machine.Host("UNZIP.DLL"), std::ios::binary) << library;
  HINSTANCE handle = LoadLibrary("C:\\UNZIP.DLL");
  if (reinterpret_cast<uintptr_t>(handle) < 32) {
    std::fprintf(stderr, "mkpkg: the decompressor library cannot be loaded (error %u)\n",
                 static_cast<unsigned>(reinterpret_cast<uintptr_t>(handle)));
    return 1;
  }
  FARPROC entry = GetProcAddress(handle, "_UnZIP");
  if (!entry) {
    std::fprintf(stderr, "mkpkg: the decompressor library has no _UnZIP\n");
    FreeLibrary(handle);
    return 1;
  }
  UnZipProc unzip = reinterpret_cast<UnZipProc>(reinterpret_cast<void (*)(void)>(entry));

  size_t failed = 0;
  for (size_t i = 0; i < image.entries.size(); ++i) {
    const ImageEntry& item = image.entries[i];
    std::string problem, warning;
    if (i == 0 && carriesUnzip)
      problem = item.archiveSize == item.installedSize ? "" : "library size differs from the table";
    else
      problem = CheckEntry(machine, unzip, file, item, &warning);
    if (problem.empty() && !warning.empty()) {
      std::printf("warn  %s: %s\n", item.name.c_str(), warning.c_str());
    } else if (problem.empty()) {
      std::printf("ok    %s\n", item.name.c_str());
    } else {
      std::printf("FAIL  %s: %s\n", item.name.c_str(), problem.c_str());
      ++failed;
    }
  }
  FreeLibrary(handle);
  if (failed) {
    std::fprintf(stderr, "mkpkg: %s: %zu of %zu files failed\n", path.c_str(), failed,
                 image.entries.size());
    return 1;
  }
  std::printf("%s: all %zu files verified\n", path.c_str(), image.entries.size());
  return 0;
}

}  // namespace mkpkg
