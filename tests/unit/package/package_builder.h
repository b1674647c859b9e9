// package_builder.h - package blocks made in memory for the reader's tests,
// through the package encoder that mkpkg uses.
//
// A spec is an encoder header with the values of a typical package, whose
// entries carry their archive bytes; a test changes a field, or cuts the
// result, to make a damaged package.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "pkgencode.h"

namespace pkgtest {

struct TableEntry {
  std::string name;
  uint32_t installedSize = 0;
  std::string archive;  // its bytes; archiveSize is its length unless set
  int64_t archiveSize = -1;
};

struct PackageSpec : pkgencode::Header {
  PackageSpec() {
    reserved1 = "reserved one";
    reserved2 = "r2";
    reserved3 = "r3";
    title = "Zubanet 2.6 Update";
    record = "ZUB26";
    welcome = "Welcome.\n\nSetup updates Zubanet.";
    notFound = "Setup could not find Zubanet.";
    version = 0x0602;
    numbers = {7, 9};
    reservedPairs = {{"a", "b"}};
    renames = {{"TOOL\\*.INI", ""}, {"OLD.DAT", "NEW.DAT"}};
    dirs = {"TOOL", "IDB"};
    builds = {0x035A, 0x0502};
  }
  // The file table with the archives' bytes (in place of the encoder's entries).
  std::vector<TableEntry> entries;
};

// The header and table; *tableEnd (when given) gets the size of that part,
// the position of the first archive in a package file that begins with it.
inline std::string BuildHeader(const PackageSpec& spec, size_t* tableEnd = nullptr) {
  pkgencode::Header header = spec;
  for (const TableEntry& entry : spec.entries)
    header.entries.push_back({entry.name, entry.installedSize,
                              entry.archiveSize >= 0
                                  ? static_cast<uint32_t>(entry.archiveSize)
                                  : static_cast<uint32_t>(entry.archive.size())});
  std::string out = pkgencode::EncodeHeader(header);
  if (tableEnd) *tableEnd = out.size();
  return out;
}

// The whole package: header, table, then the archives back to back.
inline std::string BuildPackage(const PackageSpec& spec, size_t* tableEnd = nullptr) {
  std::string out = BuildHeader(spec, tableEnd);
  for (const TableEntry& entry : spec.entries) out += entry.archive;
  return out;
}

}  // namespace pkgtest
