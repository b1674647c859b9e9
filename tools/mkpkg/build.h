// build.h - the three commands of mkpkg.
#pragma once

#include <string>

namespace mkpkg {

struct BuildOptions {
  std::string manifest;
  std::string output;
  std::string setup;         // the setup program to copy; "" for the one beside mkpkg
  bool packageOnly = false;  // write a package file for -X instead
  bool unzipGiven = false;   // --unzip on the command line
  std::string unzip;         // its library ("" for the one beside mkpkg)
};

// Each gives the exit status; failures print one line to standard error.
int Build(const BuildOptions& options);
int List(const std::string& file);
int Verify(const std::string& file, const std::string& unzip, bool usePackageUnzip);

// A file beside the running mkpkg.
std::string BesideProgram(const std::string& name);
bool ReadHostFile(const std::string& path, std::string* data, std::string* error);

}  // namespace mkpkg
