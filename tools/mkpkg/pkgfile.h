// pkgfile.h - a package file or a setup program that carries a package,
// read through the program's own reader (PkgOpen, PkgReadHeader) on a
// private temporary machine, so that mkpkg accepts exactly what setup
// accepts. The header, lists and table are then in the program's globals
// (package.h) and PackageFile is open, until the object goes.
//
// The machine: C: and D: fixed drives of its own (verify stages on C: and
// extracts into the root of D:, where a name of the longest length that the
// program takes still fits a path), P: the package's folder, read-only. Nothing but the header and
// the table is read into memory.
#pragma once

#include <cstdint>
#include <string>

namespace mkpkg {

class PackageFileReader {
 public:
  PackageFileReader() = default;
  ~PackageFileReader();
  PackageFileReader(const PackageFileReader&) = delete;
  PackageFileReader& operator=(const PackageFileReader&) = delete;

  // Reads PATH; false and one line in *error (naming PATH) when it is not a
  // package or a setup program with one, or when setup would refuse it.
  bool Open(const std::string& path, std::string* error);

  // The host path of NAME on drive C or D of the private machine.
  std::string HostC(const std::string& name) const { return folder_ + "/drive_c/" + name; }
  std::string HostD(const std::string& name) const { return folder_ + "/drive_d/" + name; }

  uint64_t fileSize = 0;   // bytes of the file
  bool inSetup = false;    // a setup program, not a package file
  uint64_t marker = 0;     // with inSetup: where its marker resource lies
  std::string markerText;  // with inSetup: the resource's text

 private:
  bool MakeMachine(const std::string& packageFolder, std::string* error);
  bool Locate(const std::string& path, std::string* error);

  std::string folder_;  // the private machine, removed with the object
};

// What PackageDamage says about a package that PkgReadHeader refused.
std::string DamageText();

}  // namespace mkpkg
