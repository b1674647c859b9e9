// manifest.h - the package manifest: one text file that says what goes into
// a package (its texts, version, lists and files). The format is described
// in MANIFEST.md and in `mkpkg --help`.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace mkpkg {

// Where a manifest line came from, for "file:line: message".
struct Origin {
  std::string file;
  int line = 0;
  std::string where() const { return file + ":" + std::to_string(line); }
};

struct ManifestFile {
  std::string name;  // the package name: a relative path with backslashes
  std::string host;  // the host file (made absolute)
  bool readyZip;     // host is a ZIP archive of one member, taken as it is
  Origin origin;
};

struct Manifest {
  std::string source;  // the manifest's path, as given
  std::map<std::string, Origin> textOrigins;  // a text's key -> the line where it begins
  std::string reserved1, reserved2, reserved3;
  std::string title, record, welcome, notFound;
  bool hasMarkerText = false;
  std::string markerText;
  uint16_t version = 0;
  std::vector<uint32_t> numbers;
  std::vector<std::pair<std::string, std::string>> reservedPairs;
  std::vector<std::pair<std::string, std::string>> renames;  // "" second: preserve
  std::vector<std::string> dirs;
  std::vector<uint16_t> builds;
  std::string unzip;  // "" none; otherwise the host path of the library to carry
  Origin unzipOrigin;
  std::vector<ManifestFile> files;
};

// Reads and checks a manifest (lengths, names, numbers; not the files).
// On failure gives false and one line "file:line: message" in *error.
bool ReadManifest(const std::string& path, const std::string& besideUnzip, Manifest* manifest,
                  std::string* error);

// "2.6" -> 0x0602 (low byte major, high byte minor); a plain number (decimal
// or 0x hexadecimal) is taken as the word itself.
bool ParseVersion(const std::string& text, uint16_t* word);
std::string VersionText(uint16_t word);

}  // namespace mkpkg
