// pkgencode.h - the one writer of the update package: the header and file
// table of the package block, and the marker resource that locates it in a
// setup program. mkpkg builds packages with it; the tests and benchmarks
// make theirs with it. The layout, its limits and its one reader are the
// program's own (src/package/package.h, pkgread.cpp).
//
// It writes exactly what it is given, lengths and counts included, without
// judging it, so that tests can make damaged packages; mkpkg checks a
// manifest against the program's rules before it encodes, and reads what it
// wrote back through the program's reader.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace pkgencode {

struct Entry {
  std::string name;  // relative path with backslashes
  uint32_t installedSize = 0;
  uint32_t archiveSize = 0;  // bytes of its archive behind the table
};

// The fields of the package block in file order (the archives follow).
struct Header {
  std::string reserved1, reserved2, reserved3;
  std::string title, record, welcome, notFound;
  uint16_t version = 0;
  std::vector<uint32_t> numbers;
  std::vector<std::pair<std::string, std::string>> reservedPairs;
  std::vector<std::pair<std::string, std::string>> renames;  // pattern, replacement
  std::vector<std::string> dirs;
  std::vector<uint16_t> builds;
  std::vector<Entry> entries;
};

// The block from the signature to the end of the file table: where the
// first archive begins in a package file for -X.
std::string EncodeHeader(const Header& header);

// The marker resource's bytes: the 8 marker bytes, OFFSET, TEXT (cut to
// fit its field with the zero).
constexpr size_t kMarkerSize = 32;
std::string MarkerResource(uint32_t offset, const std::string& text);
// The 8 bytes that begin the marker resource, by which mkpkg finds it.
std::string MarkerBytes();

}  // namespace pkgencode
