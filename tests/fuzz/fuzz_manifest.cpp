// fuzz_manifest.cpp - manifests of any content through mkpkg's manifest
// reader, and every manifest it accepts through the package it makes.
//
// A refused manifest gives one line "FILE:LINE: message". An accepted one
// keeps every limit of the package format, and the header and file table
// that mkpkg builds from it read in setup (PkgReadHeader) to exactly the
// texts, lists and names that the manifest gave: whatever mkpkg accepts, the
// program must take as written.
#include <cstdint>
#include <cstring>
#include <set>
#include <string>

#include "fuzz_common.h"
#include "manifest.h"
#include "pkgencode.h"

namespace {

// The program's string equals the manifest's text, every byte of it.
bool Exactly(const char* program, const std::string& text) {
  return std::strlen(program) == text.size() && std::memcmp(program, text.data(), text.size()) == 0;
}

std::string Lower(std::string text) {
  for (char& c : text)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return text;
}

// The package block that `mkpkg build --package-only` makes from the
// manifest, with empty archives in place of the files' (their content is
// not the manifest's business).
std::string PackageOf(const mkpkg::Manifest& manifest, pkgencode::Header* image) {
  image->reserved1 = manifest.reserved1;
  image->reserved2 = manifest.reserved2;
  image->reserved3 = manifest.reserved3;
  image->title = manifest.title;
  image->record = manifest.record;
  image->welcome = manifest.welcome;
  image->notFound = manifest.notFound;
  image->version = manifest.version;
  image->numbers = manifest.numbers;
  image->reservedPairs = manifest.reservedPairs;
  image->renames = manifest.renames;
  image->dirs = manifest.dirs;
  image->builds = manifest.builds;
  if (!manifest.unzip.empty()) image->entries.push_back({"unzip.dll", 0, 0});
  for (const mkpkg::ManifestFile& file : manifest.files)
    image->entries.push_back({file.name, static_cast<uint32_t>(image->entries.size()), 0});
  return pkgencode::EncodeHeader(*image);
}

bool SamePairs(const PackageList& program,
               const std::vector<std::pair<std::string, std::string>>& pairs) {
  if (program.count != pairs.size()) return false;
  for (size_t i = 0; i < pairs.size(); ++i)
    if (!Exactly(program.firsts[i], pairs[i].first) || !Exactly(program.seconds[i], pairs[i].second))
      return false;
  return true;
}

void ReadsInSetup(const mkpkg::Manifest& manifest) {
  using fuzzing::Check;
  pkgencode::Header image;
  zubtest::TempMachine& machine = fuzzing::Machine();
  machine.writeFile(machine.hostC("PKG.ZUB"), PackageOf(manifest, &image));
  lstrcpy(PackagePath, "C:\\PKG.ZUB");
  Check(PkgOpen() == 1, "PkgOpen failed on a file that exists");
  if (!PkgReadHeader())
    fuzzing::Broken("setup refuses the package of an accepted manifest: fatal error " +
                    std::to_string(FatalError));
  Check(Exactly(PackageTitle, manifest.title), "setup reads another title");
  Check(Exactly(HeaderRecordText, manifest.record), "setup reads another record text");
  Check(Exactly(WelcomeText, manifest.welcome), "setup reads another welcome text");
  Check(Exactly(NotFoundText, manifest.notFound), "setup reads another not-found text");
  Check(NewDbVersion == manifest.version, "setup reads another version");
  Check(PackageNumberCount == manifest.numbers.size(), "setup reads another number list");
  Check(SamePairs(ReservedPairs, manifest.reservedPairs), "setup reads other reserved pairs");
  Check(SamePairs(RenameRules, manifest.renames), "setup reads other rename rules");
  Check(PackageDirs.count == manifest.dirs.size(), "setup reads another directory list");
  for (size_t i = 0; i < manifest.dirs.size(); ++i)
    Check(Exactly(PackageDirs.firsts[i], manifest.dirs[i]), "setup reads another directory");
  Check(AcceptedBuildCount == manifest.builds.size(), "setup reads other accepted builds");
  for (size_t i = 0; i < manifest.builds.size(); ++i)
    Check(AcceptedBuilds[i] == manifest.builds[i], "setup reads another accepted build");
  Check(PackageTable->count == image.entries.size(), "setup reads another file table");
  for (size_t i = 0; i < image.entries.size(); ++i)
    Check(Exactly(PackageTable->entry[i]->name, image.entries[i].name),
          "setup reads another entry name");
  PkgClose();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzzing::ResetProgram();
  zubtest::TempMachine& machine = fuzzing::Machine();
  const std::string path = machine.folder() + "/manifest";
  machine.writeFile(path, std::string(reinterpret_cast<const char*>(data), size));

  mkpkg::Manifest manifest;
  std::string error;
  if (!mkpkg::ReadManifest(path, "/beside/unzip.dll", &manifest, &error)) {
    fuzzing::Check(error.compare(0, path.size() + 1, path + ":") == 0 &&
                       error.find('\n') == std::string::npos,
                   "a refusal is not one line naming the manifest");
    return 0;
  }
  fuzzing::Check(manifest.markerText.size() <= 19, "the marker text is longer than 19");
  fuzzing::Check(manifest.builds.size() <= ACCEPTED_BUILDS_MAX, "more than 64 accepted builds");
  std::set<std::string> names;
  if (!manifest.unzip.empty()) names.insert("unzip.dll");
  for (const mkpkg::ManifestFile& file : manifest.files)
    fuzzing::Check(names.insert(Lower(file.name)).second,
                   "two files of the package have one name");
  ReadsInSetup(manifest);
  return 0;
}
