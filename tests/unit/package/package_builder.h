// package_builder.h - package blocks made in memory for the reader's tests.
//
// Fields in file order, each written as the format says (little-endian
// integers, strings as a word length and the bytes); a test changes a field
// or cuts the result to make a damaged package.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "le.h"

namespace pkgtest {

struct TableEntry {
  std::string name;
  uint32_t installedSize = 0;
  std::string archive;  // its bytes; archiveSize is its length unless set
  int64_t archiveSize = -1;
};

struct PackageSpec {
  std::string reserved1 = "reserved one", reserved2 = "r2", reserved3 = "r3";
  std::string title = "Zubanet 2.6 Update";
  std::string record = "ZUB26";
  std::string welcome = "Welcome.\n\nSetup updates Zubanet.";
  std::string notFound = "Setup could not find Zubanet.";
  uint16_t version = 0x0602;
  std::vector<uint32_t> numbers = {7, 9};
  std::vector<std::pair<std::string, std::string>> reservedPairs = {{"a", "b"}};
  std::vector<std::pair<std::string, std::string>> renames = {{"TOOL\\*.INI", ""},
                                                              {"OLD.DAT", "NEW.DAT"}};
  std::vector<std::string> dirs = {"TOOL", "IDB"};
  std::vector<uint16_t> builds = {0x035A, 0x0502};
  int accountedBuilds = -1;  // the count written; the real count unless set
  std::vector<TableEntry> entries;
};

using zubtest::PutDword;
using zubtest::PutWord;

inline void PutString(std::string& out, const std::string& text) {
  PutWord(out, static_cast<uint32_t>(text.size()));
  out += text;
}

// The header and table; *tableEnd (when given) gets the size of that part,
// the position of the first archive in a package file that begins with it.
inline std::string BuildHeader(const PackageSpec& spec, size_t* tableEnd = nullptr) {
  std::string out = "RS";
  for (const std::string* text : {&spec.reserved1, &spec.reserved2, &spec.reserved3, &spec.title,
                                  &spec.record, &spec.welcome, &spec.notFound})
    PutString(out, *text);
  PutWord(out, spec.version);
  PutWord(out, static_cast<uint32_t>(spec.numbers.size()));
  for (uint32_t number : spec.numbers) PutDword(out, number);
  for (const auto* list : {&spec.reservedPairs, &spec.renames}) {
    PutWord(out, static_cast<uint32_t>(list->size()));
    for (const auto& pair : *list) {
      PutString(out, pair.first);
      PutString(out, pair.second);
    }
  }
  PutWord(out, static_cast<uint32_t>(spec.dirs.size()));
  for (const std::string& dir : spec.dirs) PutString(out, dir);
  PutWord(out, spec.accountedBuilds >= 0 ? static_cast<uint32_t>(spec.accountedBuilds)
                                         : static_cast<uint32_t>(spec.builds.size()));
  for (uint16_t build : spec.builds) PutWord(out, build);
  PutWord(out, static_cast<uint32_t>(spec.entries.size()));
  for (const TableEntry& entry : spec.entries) {
    PutString(out, entry.name);
    PutDword(out, entry.installedSize);
    PutDword(out, entry.archiveSize >= 0 ? static_cast<uint32_t>(entry.archiveSize)
                                         : static_cast<uint32_t>(entry.archive.size()));
  }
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
