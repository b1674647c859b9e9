// list.cpp - `mkpkg list`: the marker, header, lists and file table of a
// package or of a setup program that carries one, with each archive's
// member, sizes and CRC from its central directory.
#include <cstdio>
#include <string>

#include "build.h"
#include "manifest.h"
#include "pkgimage.h"
#include "ziptools.h"

namespace mkpkg {
namespace {

// A text as the manifest would write it.
std::string Escaped(const std::string& text) {
  std::string out;
  for (unsigned char c : text) {
    if (c == '\n') {
      out += "\\n";
    } else if (c == '\t') {
      out += "\\t";
    } else if (c == '\\') {
      out += "\\\\";
    } else if (c < 0x20 || c >= 0x7F) {
      char hex[8];
      std::snprintf(hex, sizeof(hex), "\\x%02X", c);
      out += hex;
    } else {
      out += static_cast<char>(c);
    }
  }
  return "\"" + out + "\"";
}

void Pairs(const char* label, const std::vector<std::pair<std::string, std::string>>& pairs) {
  std::printf("%-16s%zu\n", label, pairs.size());
  for (const auto& pair : pairs)
    if (pair.second.empty())
      std::printf("  %s (preserve)\n", pair.first.c_str());
    else
      std::printf("  %s -> %s\n", pair.first.c_str(), pair.second.c_str());
}

}  // namespace

int List(const std::string& path) {
  OpenedPackage opened;
  if (!OpenPackageFile(path, &opened)) return 1;
  const std::string& file = opened.file;
  const PackageImage& image = opened.image;
  const uint64_t start = opened.start;
  const size_t marker = opened.marker;
  std::string error;
  if (marker != std::string::npos)
    std::printf("setup program   marker at %zu, package at %llu, marker text %s\n", marker,
                static_cast<unsigned long long>(start), Escaped(MarkerText(file, marker)).c_str());
  else
    std::printf("package file    for -X, package at 0\n");
  std::printf("title           %s\n", Escaped(image.title).c_str());
  std::printf("record          %s\n", Escaped(image.record).c_str());
  std::printf("welcome         %s\n", Escaped(image.welcome).c_str());
  std::printf("notfound        %s\n", Escaped(image.notFound).c_str());
  std::printf("reserved        %s %s %s\n", Escaped(image.reserved1).c_str(),
              Escaped(image.reserved2).c_str(), Escaped(image.reserved3).c_str());
  std::printf("version         %s\n", image.version ? VersionText(image.version).c_str() : "none");
  std::printf("numbers         %zu", image.numbers.size());
  for (uint32_t number : image.numbers) std::printf(" %u", number);
  std::printf("\n");
  Pairs("reserved pairs", image.reservedPairs);
  Pairs("renames", image.renames);
  std::printf("dirs            %zu\n", image.dirs.size());
  for (const std::string& dir : image.dirs) std::printf("  %s\n", dir.c_str());
  std::printf("accepted        %zu\n", image.builds.size());
  for (uint16_t build : image.builds) std::printf("  %s\n", VersionText(build).c_str());

  uint64_t total = 0;
  for (const ImageEntry& entry : image.entries) total += entry.installedSize;
  std::printf("files           %zu, %llu bytes installed\n", image.entries.size(),
              static_cast<unsigned long long>(total));
  std::printf("  %-4s %-10s %-10s %-10s %-24s %-12s %-8s %-8s %s\n", "#", "offset", "archive",
              "installed", "name", "member", "method", "crc", "stamp");
  for (size_t i = 0; i < image.entries.size(); ++i) {
    const ImageEntry& entry = image.entries[i];
    std::printf("  %-4zu %-10llu %-10u %-10u %-24s ", i,
                static_cast<unsigned long long>(entry.archiveOffset), entry.archiveSize,
                entry.installedSize, entry.name.c_str());
    if (i == 0 && IsDecompressorName(entry.name)) {
      std::printf("(the decompressor library, carried as it is)\n");
      continue;
    }
    std::vector<ZipMember> members;
    std::string archive = file.substr(entry.archiveOffset, entry.archiveSize);
    if (!InspectZip(archive, &members, &error)) {
      std::printf("(%s)\n", error.c_str());
      continue;
    }
    for (size_t m = 0; m < members.size(); ++m) {
      const ZipMember& member = members[m];
      if (m) std::printf("  %-4s %-10s %-10s %-10s %-24s ", "", "", "", "", "");
      std::printf("%-12s %-8s %08X %s%s%s\n", member.name.c_str(),
                  member.method == 0   ? "stored"
                  : member.method == 8 ? "deflated"
                                       : "other",
                  member.crc, DosStampText(member.dosDate).c_str(),
                  member.size != entry.installedSize ? "  (size differs)" : "",
                  members.size() != 1 ? "  (more than one member)" : "");
    }
  }
  return 0;
}

}  // namespace mkpkg
