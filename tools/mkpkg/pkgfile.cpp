// pkgfile.cpp - a package read through the program's reader (see pkgfile.h).
#include "pkgfile.h"

#include <filesystem>
#include <fstream>

#include "../common/echo.h"
#include "app/globals.h"
#include "marker.h"
#include "mem/mem.h"
#include "names.h"
#include "package/package.h"
#include "w16/layer.h"

namespace fs = std::filesystem;

namespace mkpkg {
namespace {

// Opens a package, by itself or inside a setup program, with the program's own reader and words
// what that reader finds wrong. Open checks the host file, Locate decides which of the two it is,
// and PkgOpen and PkgReadHeader then work through globals such as PackagePath and PackageOffset.
// DamageText reads the globals a failed PkgReadHeader leaves, so it has to run before the
// destructor resets them. Two readers alive at once would share that state.
std::string TextName(WORD item) {
  static const char* const kNames[7] = {"reserved text 1",   "reserved text 2", "reserved text 3",
                                        "the title",         "the record text", "the welcome text",
                                        "the not-found text"};
  return item < 7 ? kNames[item] : "a header text";
}

// What the damaged field is; the name in it and its kind when a name was refused.
std::string FieldName(const PackageDamageRec& damage, std::string* name, unsigned* kind) {
  std::string number = std::to_string(damage.item);
  // damage.item serves as an index into the program's lists only when a name was refused; for
  // other damage it is at most printed, and *name stays empty.
  switch (damage.field) {
    case PKG_AT_TEXT:
      return TextName(damage.item);
    case PKG_AT_VERSION:
      return "the version";
    case PKG_AT_NUMBERS:
      return "the number list";
    case PKG_AT_PAIRS:
      return "the reserved pair list";
    case PKG_AT_RENAMES:
      if (damage.why == PKG_BAD_NAME) {
        // The pattern is judged first; a good one leaves its replacement.
        const char* first = RenameRules.firsts[damage.item];
        bool pattern =
            PkgNameProblem(first, static_cast<WORD>(lstrlen(first)), PKG_NAME_PATTERN) != NAME_OK;
        *name = pattern ? first : RenameRules.seconds[damage.item];
        *kind = pattern ? PKG_NAME_PATTERN : PKG_NAME_REPLACEMENT;
        return std::string(pattern ? "the pattern" : "the new name") + " of rename rule " + number;
      }
      return "the rename list";
    case PKG_AT_DIRS:
      *kind = PKG_NAME_DIR;
      if (damage.why == PKG_BAD_NAME) *name = PackageDirs.firsts[damage.item];
      return damage.why == PKG_BAD_NAME ? "directory " + number : "the directory list";
    case PKG_AT_BUILDS:
      return "the accepted builds";
    case PKG_AT_TABLE:
      return "the file table's count";
    case PKG_AT_ENTRY:
      *kind = PKG_NAME_ENTRY;
      if (damage.why == PKG_BAD_NAME) *name = PackageTable->entry[damage.item]->name;
      return "file table entry " + number;
  }
  return "the header";
}

}  // namespace

std::string DamageText() {
  const PackageDamageRec& damage = PackageDamage;
  if (FatalError == 4) return "its position cannot be reached";
  if (damage.field == PKG_AT_SIGNATURE) return "no package signature \"RS\"";
  std::string name;
  unsigned kind = PKG_NAME_ENTRY;
  // Has to come before the switch, because it also fills the name and kind that the refused-name
  // message needs.
  std::string field = FieldName(damage, &name, &kind);
  switch (damage.why) {
    case PKG_CUT:
      return "cut short inside " + field;
    case PKG_TOO_LONG:
      return field + " is longer than its field";
    case PKG_TOO_MANY:
      return "more than " + std::to_string(ACCEPTED_BUILDS_MAX) + " accepted builds";
    case PKG_PAST_END:
      return "the archive of " + field + " would lie past 4 GiB";
    case PKG_BAD_NAME:
      return field + " '" + tools::Echo(name) + "': " + ProblemText(damage.problem, name, kind);
  }
  return "damaged";
}

// Runs however Open ended, so the next reader does not start with this package's path. machine_ is
// a member and is destroyed only after this body, so it still exists during these calls.
PackageFileReader::~PackageFileReader() {
  PkgClose();
  MemReleaseAll();
  PkgReset();
  PackagePath[0] = 0;
}

// Where the package begins: 0 in a package file, the marker's offset in a
// setup program.
bool PackageFileReader::Locate(const std::string& path, std::string* error) {
  std::string head;
  {
    std::ifstream in(path, std::ios::binary);
    char bytes[2] = {0, 0};
    in.read(bytes, 2);
    // gcount keeps an empty or one-byte file from being padded with zeros; its shorter head simply
    // fails the comparison.
    head.assign(bytes, static_cast<size_t>(in.gcount()));
  }
  if (head == "RS") return true;
  std::vector<uint64_t> markers;
  if (!FindMarkers(path, &markers, error)) return false;
  std::string resource;
  // With no marker the file is not a setup program, and with several it is unclear which one
  // counts, so both are refused.
  if (markers.size() != 1 || !ReadMarker(path, markers[0], &resource)) {
    *error = path +
             ": neither a package (no \"RS\" at its start) nor a setup program with one "
             "marker resource";
    return false;
  }
  // Set before the offset is tested, so the members describe the setup program even when it
  // carries no package.
  inSetup = true;
  marker = markers[0];
  markerText = MarkerText(resource);
  if (MarkerOffset(resource) == 0) {
    *error = path + ": a setup program that carries no package (its marker offset is 0)";
    return false;
  }
  return true;
}

bool PackageFileReader::Open(const std::string& path, std::string* error) {
  FatalError = 0;
  std::error_code ec;
  // Resolves links and dots first, so that the path can later be compared as text with what
  // DosToHost gives back.
  fs::path host = fs::weakly_canonical(fs::absolute(path, ec), ec);
  if (ec || !fs::exists(host, ec)) {
    *error = path + ": no such file";
    return false;
  }
  if (!fs::is_regular_file(host, ec)) {
    *error = path + ": not a regular file";
    return false;
  }
  fileSize = fs::file_size(host, ec);
  if (ec) {
    *error = path + ": cannot be read";
    return false;
  }
  if (!Locate(host.string(), error)) return false;
  if (!machine_.Open(error, host.parent_path().string())) {
    *error = path + ": " + *error;
    return false;
  }

  // The reader takes a DOS path, so the host name must survive the trip there and back unchanged.
  // The length is tested first because lstrcpy below copies without a limit.
  std::string dos = "P:\\" + host.filename().string(), back;
  if (dos.size() >= PATH_SIZE || w16::DosToHost(dos, &back) != 0 || back != host.string()) {
    *error = path + ": its name cannot be given to setup as a DOS path";
    return false;
  }
  lstrcpy(PackagePath, dos.c_str());
  if (!PkgOpen()) {
    *error = path + ": cannot be opened";
    return false;
  }
  // Inside a setup program the package starts at the offset its marker holds, so PackageOffset
  // must be set before PkgReadHeader. A plain package skips this step.
  if (inSetup) {
    std::string resource;
    ReadMarker(host.string(), marker, &resource);
    PackageOffset = MarkerOffset(resource);
  }
  if (!PkgReadHeader()) {
    *error = path + ": damaged package: " + DamageText() + " (setup stops with fatal error " +
             std::to_string(FatalError) + ")";
    return false;
  }
  return true;
}

}  // namespace mkpkg
