// pkgfile.h - a package file or a setup program that carries a package,
// read through the program's own reader (PkgOpen, PkgReadHeader) on a
// private temporary machine, so that mkpkg accepts exactly what setup
// accepts. The header, lists and table are then in the program's globals
// (package.h) and PackageFile is open, until the object goes.
//
// The private machine is privmachine.h's, with the package's folder as P:.
#pragma once

#include <cstdint>
#include <string>

#include "privmachine.h"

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

  const PrivateMachine& machine() const { return machine_; }

  uint64_t fileSize = 0;   // bytes of the file
  bool inSetup = false;    // a setup program, not a package file
  uint64_t marker = 0;     // with inSetup: where its marker resource lies
  std::string markerText;  // with inSetup: the resource's text

 private:
  bool Locate(const std::string& path, std::string* error);

  PrivateMachine machine_;  // goes after the program's state is let go
};

// What PackageDamage says about a package that PkgReadHeader refused.
std::string DamageText();

}  // namespace mkpkg
