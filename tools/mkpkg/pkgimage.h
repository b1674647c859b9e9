// pkgimage.h - the package block as bytes: writing the header and file
// table of a package, reading them back with the checks the program makes,
// and finding the marker resource in a setup program.
//
// The layout (little-endian): "RS"; seven strings (word length, bytes) in
// fields of 144, 64, 128, 64, 32, 512, 256 bytes; the version word; the
// number list (word count, dwords); two pair lists and a string list (word
// count, strings of at most 127 characters); the accepted builds (word count
// of at most 64, words); the file table (word count; per entry word name
// length, name, dword installed size, dword archive size); the archives.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace mkpkg {

struct ImageEntry {
  std::string name;
  uint32_t installedSize = 0;
  uint32_t archiveSize = 0;
  uint64_t archiveOffset = 0;  // file position, filled in by DecodePackage
};

struct PackageImage {
  std::string reserved1, reserved2, reserved3, title, record, welcome, notFound;
  uint16_t version = 0;
  std::vector<uint32_t> numbers;
  std::vector<std::pair<std::string, std::string>> reservedPairs, renames;
  std::vector<std::string> dirs;
  std::vector<uint16_t> builds;
  std::vector<ImageEntry> entries;
};

// The header and the file table (the archives follow them).
std::string EncodeHeader(const PackageImage& image);

// Reads the package that begins at START of FILE; archive offsets are
// positions in FILE. An archive that runs past the end is reported.
bool DecodePackage(const std::string& file, uint64_t start, PackageImage* image,
                   std::string* error);

// The marker resource: 8 bytes "_VezoZ_\0", the dword package offset, 20
// bytes of text.
constexpr size_t kMarkerSize = 32;
constexpr size_t kMarkerTextSize = 20;
// Positions of the marker bytes in FILE (the patch needs exactly one).
std::vector<size_t> FindMarkers(const std::string& file);
uint32_t MarkerOffset(const std::string& file, size_t marker);
std::string MarkerText(const std::string& file, size_t marker);

// The name of the decompressor when it is the first entry.
bool IsDecompressorName(const std::string& name);

}  // namespace mkpkg
