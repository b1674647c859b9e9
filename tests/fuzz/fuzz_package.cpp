// fuzz_package.cpp - package files of any content through the package
// reader as `setup -X FILE` reads them, then every archive staged.
//
// Each input is written as C:\PKG.ZUB. What must hold:
//  - PkgReadHeader succeeds or fails with a damaged-package number (4, 5,
//    6, 18), and PkgClose then leaves nothing open;
//  - a header that reads has only entry names that stay inside DestDir,
//    and archives placed back to back behind the table;
//  - each archive stages to exactly its bytes of the file, or, when it runs
//    past the end of the file, fails as a short read (8), or as a failed
//    positioning (7) past 2 GiB;
//  - every name that a header that reads holds keeps the name rule, and the
//    package encoder that mkpkg builds with writes what setup read back as
//    exactly the bytes it came from (shorter only where a list string or a
//    text held a zero byte, which setup reads up to);
//  - with one open, read or seek of the header failing, the read fails as
//    above or gives the same header.
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <string>

#include "fuzz_common.h"
#include "pkgencode.h"

namespace {

namespace fs = std::filesystem;

const char kPackage[] = "C:\\PKG.ZUB";
const char kDest[] = "C:\\DEST";
const char kStaged[] = "C:\\DEST\\decworkf";

// What setup read, encoded again with the encoder that mkpkg builds with.
std::string Reencoded() {
  pkgencode::Header header;
  header.reserved1 = ReservedText1;
  header.reserved2 = ReservedText2;
  header.reserved3 = ReservedText3;
  header.title = PackageTitle;
  header.record = HeaderRecordText;
  header.welcome = WelcomeText;
  header.notFound = NotFoundText;
  header.version = NewDbVersion;
  header.numbers.assign(PackageNumbers, PackageNumbers + PackageNumberCount);
  for (WORD i = 0; i < ReservedPairs.count; ++i)
    header.reservedPairs.push_back({ReservedPairs.firsts[i], ReservedPairs.seconds[i]});
  for (WORD i = 0; i < RenameRules.count; ++i)
    header.renames.push_back({RenameRules.firsts[i], RenameRules.seconds[i]});
  for (WORD i = 0; i < PackageDirs.count; ++i) header.dirs.push_back(PackageDirs.firsts[i]);
  header.builds.assign(AcceptedBuilds, AcceptedBuilds + AcceptedBuildCount);
  for (WORD i = 0; i < PackageTable->count; ++i) {
    const PackageEntry* entry = PackageTable->entry[i];
    header.entries.push_back({entry->name, entry->installedSize, entry->archiveSize});
  }
  return pkgencode::EncodeHeader(header);
}

// Every name that setup took keeps the one name rule that mkpkg checks with.
void CheckNames() {
  auto obeys = [](const char* name, WORD kind) {
    return PkgNameProblem(name, static_cast<WORD>(std::strlen(name)), kind) == NAME_OK;
  };
  for (WORD i = 0; i < RenameRules.count; ++i)
    fuzzing::Check(obeys(RenameRules.firsts[i], PKG_NAME_PATTERN) &&
                       (RenameRules.seconds[i][0] == 0 ||
                        obeys(RenameRules.seconds[i], PKG_NAME_REPLACEMENT)),
                   "setup took a rename rule that breaks the name rule");
  for (WORD i = 0; i < PackageDirs.count; ++i)
    fuzzing::Check(obeys(PackageDirs.firsts[i], PKG_NAME_DIR),
                   "setup took a directory that breaks the name rule");
  for (WORD i = 0; i < PackageTable->count; ++i)
    fuzzing::Check(obeys(PackageTable->entry[i]->name, PKG_NAME_ENTRY),
                   "setup took an entry name that breaks the name rule");
}

// The joined destination of an entry never names a file outside DestDir.
void CheckStaysInside(const PackageEntry* entry, const std::string& destHost) {
  char path[PATH_SIZE];
  DestPath(path, entry->name);
  if (path[0] == 0) return;  // too long to join: names no file
  std::string host;
  if (w16::DosToHost(path, &host) != 0) return;  // a folder on the way is missing
  if (host.compare(0, destHost.size() + 1, destHost + "/") != 0)
    fuzzing::Broken("entry '" + std::string(entry->name) + "' maps to " + host +
                    ", outside the destination");
}

// Stages every entry into one scratch file and compares it with the file.
void StageEveryEntry(const std::string& bytes) {
  const std::string staged = fuzzing::Machine().hostC(kStaged);
  for (WORD i = 0; i < PackageTable->count; ++i) {
    const PackageEntry* entry = PackageTable->entry[i];
    HFILE file = _lcreat(kStaged, 0);
    fuzzing::Check(file != HFILE_ERROR, "the staging file cannot be created");
    FatalError = 0;
    BOOL ok = StageArchive(file, PackageTable->entry[i]);
    _lclose(file);
    // A position past 2 GiB cannot be sought (7); past the end of the file
    // the first read comes short (8). An empty archive reads nothing.
    bool seekable = entry->archiveOffset <= 0x7FFFFFFFUL;
    bool inside = entry->archiveSize == 0 ||
                  (entry->archiveOffset <= bytes.size() &&
                   entry->archiveSize <= bytes.size() - entry->archiveOffset);
    if (!seekable || !inside) {
      fuzzing::Check(!ok && FatalError == (seekable ? 8 : 7),
                     "an archive past the end of the file staged");
      continue;
    }
    fuzzing::Check(ok && FatalError == 0, "an archive inside the file did not stage");
    if (entry->archiveSize != 0 &&
        fuzzing::Machine().readFile(staged) !=
            bytes.substr(entry->archiveOffset, entry->archiveSize))
      fuzzing::Broken("the staged archive of entry " + std::to_string(i) +
                      " is not its bytes of the package");
  }
}

// What a read header holds, as one text for comparison between passes.
std::string HeaderSummary() {
  std::string out = std::string(PackageTitle) + '|' + HeaderRecordText + '|' + WelcomeText + '|' +
                    NotFoundText + '|' + std::to_string(NewDbVersion) + '|' +
                    std::to_string(PackageNumberCount) + '|' + std::to_string(RenameRules.count) +
                    '|' + std::to_string(PackageDirs.count) + '|' +
                    std::to_string(AcceptedBuildCount) + '|';
  for (WORD i = 0; i < PackageTable->count; ++i) {
    const PackageEntry* entry = PackageTable->entry[i];
    out += std::string(entry->name) + ':' + std::to_string(entry->installedSize) + ':' +
           std::to_string(entry->archiveSize) + ':' + std::to_string(entry->archiveOffset) + '|';
  }
  return out;
}

// The header read once more with one call failing, picked by the input:
// the read either fails as a damaged package (or, for the open, as a file
// that cannot be opened) or gives the header of the clean read.
void ReadWithFault(const uint8_t* data, size_t size, uint64_t opens, uint64_t reads,
                   uint64_t seeks, const std::string& clean) {
  if (size < 2) return;
  const char* kind = data[0] % 3 == 0 ? "open" : data[0] % 3 == 1 ? "read" : "seek";
  uint64_t calls = data[0] % 3 == 0 ? opens : data[0] % 3 == 1 ? reads : seeks;
  if (calls == 0) return;
  fuzzing::ResetProgram();
  lstrcpy(PackagePath, kPackage);
  lstrcpy(DestDir, kDest);
  std::string plan = std::string(kind) + ":" + std::to_string(1 + data[1] % calls);
  fuzzing::Check(w16::SetFaultPlan(plan, nullptr), "a fault plan is refused");
  if (!PkgOpen()) {
    if (FatalError != 3) fuzzing::Broken(plan + ": PkgOpen failed without fatal error 3");
  } else if (!PkgReadHeader()) {
    if (FatalError != 4 && FatalError != 5 && FatalError != 6 && FatalError != 18)
      fuzzing::Broken(plan + ": PkgReadHeader failed without a damaged-package number");
  } else if (clean.empty() || HeaderSummary() != clean) {
    fuzzing::Broken(plan + ": the header reads otherwise than without the fault");
  }
  w16::SetFaultPlan("", nullptr);
  PkgClose();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzzing::ResetProgram();
  zubtest::TempMachine& machine = fuzzing::Machine();
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  const std::string destHost = machine.hostC(kDest);
  std::error_code ignored;
  fs::remove_all(destHost, ignored);
  fs::create_directories(destHost);
  machine.writeFile(machine.hostC(kPackage), bytes);

  lstrcpy(PackagePath, kPackage);
  lstrcpy(DestDir, kDest);
  fuzzing::Check(PkgOpen() == 1, "PkgOpen failed on a file that exists");
  BOOL read = PkgReadHeader();
  const uint64_t opens = w16::FaultCalls(w16::Fault::Open);
  const uint64_t reads = w16::FaultCalls(w16::Fault::Read);
  const uint64_t seeks = w16::FaultCalls(w16::Fault::Seek);
  const std::string clean = read ? HeaderSummary() : "";
  if (!read)
    fuzzing::Check(FatalError == 4 || FatalError == 5 || FatalError == 6 || FatalError == 18,
                   "PkgReadHeader failed without a damaged-package number");

  if (read) {
    uint64_t position = PackageTable->count ? PackageTable->entry[0]->archiveOffset : 0;
    DWORD total = 0;
    for (WORD i = 0; i < PackageTable->count; ++i) {
      const PackageEntry* entry = PackageTable->entry[i];
      fuzzing::Check(entry->archiveOffset == position, "archives are not back to back");
      position += entry->archiveSize;
      total += entry->installedSize;
      CheckStaysInside(entry, destHost);
    }
    fuzzing::Check(PackageTable->totalSize == total, "the total size is not the entries' sum");
    CheckNames();
    // The first archive's offset is where the table ended.
    if (PackageTable->count != 0) {
      const size_t tableEnd = PackageTable->entry[0]->archiveOffset;
      const std::string again = Reencoded();
      if (again.size() == tableEnd)
        fuzzing::Check(bytes.compare(0, tableEnd, again) == 0,
                       "the encoder writes what setup read as other bytes");
      else
        fuzzing::Check(again.size() < tableEnd, "the encoder writes more than setup read");
    }
    StageEveryEntry(bytes);

    FatalError = 0;
    if (PkgDeliverDecompressor() && FirstEntry) {
      const PackageEntry* first = PackageTable->entry[0];
      fuzzing::Check(machine.readFile(machine.hostC("C:\\DEST\\unzip.dll")) ==
                         bytes.substr(first->archiveOffset, first->archiveSize),
                     "the delivered unzip.dll is not its archive");
    }
  }

  PkgClose();
  fuzzing::Check(PackageFile == 0 && CopyBuffer == 0 && PackageTable == 0,
                 "PkgClose left the package open");
  ReadWithFault(data, size, opens, reads, seeks, clean);
  return 0;
}
