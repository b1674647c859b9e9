// build.cpp - `mkpkg build`: a package from its manifest, appended to a copy
// of the setup program with the marker resource patched, or written alone
// for -X. Nothing is written unless everything checks: the output goes to a
// temporary file beside it, which setup's own reader must accept before it is
// renamed into place.
#include "build.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cstdio>
#include <filesystem>
#include <fstream>

#include "../common/hostfile.h"
#include "manifest.h"
#include "marker.h"
#include "package/package.h"
#include "pkgencode.h"
#include "pkgfile.h"
#include "textfit.h"
#include "ziptools.h"

namespace fs = std::filesystem;

namespace mkpkg {
namespace {

// The cast keeps bytes from 0x80 up from reaching toupper as negative values, for which its
// behaviour is undefined.
std::string Upper(std::string text) {
  for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return text;
}

// Both separators count, because manifest names use backslashes and ZIP member names use slashes.
std::string LeafName(const std::string& name) {
  size_t slash = name.find_last_of("\\/");
  return slash == std::string::npos ? name : name.substr(slash + 1);
}

// The archive of one manifest file and its installed size.
bool ArchiveOf(const ManifestFile& file, std::string* archive, uint32_t* installed,
               std::string* error) {
  std::string content, problem;
  if (!ReadHostFile(file.host, &content, &problem)) {
    *error = file.origin.where() + ": " + problem;
    return false;
  }
  const std::string leaf = LeafName(file.name);
  // A plain file is packed here into a new archive of one member. A ready archive is checked below
  // and then passed on byte for byte.
  if (!file.readyZip) {
    if (content.size() > 0xFFFFFFFFull) {
      *error = file.origin.where() + ": " + file.host + " is larger than 4 GiB";
      return false;
    }
    *installed = static_cast<uint32_t>(content.size());
    // The member gets the upper-case leaf of the manifest name: system\ole2.dll is stored as
    // OLE2.DLL. The directory part stays in the package's file table only.
    if (!MakeOneMemberZip(content, Upper(leaf), HostDosStamp(file.host), archive, &problem)) {
      *error = file.origin.where() + ": " + problem;
      return false;
    }
    return true;
  }
  std::vector<ZipMember> members;
  if (!InspectZip(content, &members, &problem)) {
    *error = file.origin.where() + ": " + file.host + ": " + problem;
    return false;
  }
  // Gives false itself, so that each check below can report and leave in one return statement.
  auto fail = [&](const std::string& message) {
    *error = file.origin.where() + ": " + file.host + ": " + message;
    return false;
  };
  if (members.size() != 1)
    return fail("holds " + std::to_string(members.size()) +
                " members; a package archive holds one");
  const ZipMember& member = members[0];
  // Bit 0 of a ZIP member's flags marks it as encrypted.
  if (member.flags & 1) return fail("its member is encrypted");
  if (member.method != 0 && member.method != 8)
    return fail("its member uses method " + std::to_string(member.method) +
                "; only stored and deflated are extracted");
  // Only the leaves are compared, without regard to case, so a member bin/ole2.dll is accepted for
  // system\ole2.dll.
  if (Upper(LeafName(member.name)) != Upper(leaf))
    return fail("its member '" + member.name + "' would not be extracted as " + leaf);
  if (member.size > 0xFFFFFFFFull) return fail("its member is larger than 4 GiB");
  if (content.size() > 0xFFFFFFFFull) return fail("larger than 4 GiB");
  // This comes last because it works on the whole archive, while the checks above need only the
  // member's directory fields and the length. The content is moved out after it, when nothing here
  // reads it any more.
  if (!TestZip(content, &problem)) return fail(problem);
  *installed = static_cast<uint32_t>(member.size);
  *archive = std::move(content);
  return true;
}

// The setup program to copy, with any package it already carries cut off.
bool SetupBase(const std::string& path, std::string* base, size_t* marker, std::string* error) {
  std::vector<uint64_t> markers;
  if (!ReadHostFile(path, base, error) || !FindMarkers(path, &markers, error)) return false;
  // The marker is patched in place, so its position must be certain; none or several are both
  // refused.
  if (markers.size() != 1) {
    *error = path + ": " +
             (markers.empty() ? "no marker resource; is this the setup program?"
                              : "the marker bytes occur " + std::to_string(markers.size()) +
                                    " times; cannot tell which to patch");
    return false;
  }
  *marker = static_cast<size_t>(markers[0]);
  // Build takes and replaces kMarkerSize bytes at this position, so all of them must lie inside
  // the file.
  if (*marker + pkgencode::kMarkerSize > base->size()) {
    *error = path + ": the marker resource is cut short";
    return false;
  }
  // An offset in the marker tells where an earlier package starts. In a file of 500000 bytes with
  // offset 300000, the last 200000 are dropped, so that building from an earlier output does not
  // stack two packages. Zero, an offset past the end, or one that would cut into the marker leaves
  // the file whole.
  uint32_t old = MarkerOffset(base->substr(*marker, pkgencode::kMarkerSize));
  if (old != 0 && old <= base->size() && old > *marker + pkgencode::kMarkerSize) base->resize(old);
  return true;
}

// Writes HEAD and BODY to a temporary file beside OUTPUT; setup's reader
// must take the package in it before it becomes OUTPUT.
bool WriteAtomically(const std::string& output, const std::string& head, const std::string& body,
                     bool executable, std::string* error) {
  // The temporary file shares OUTPUT's directory, and so its file system, which rename needs in
  // order to replace the target in one step. For /out/SETUP.EXE the template is
  // /out/.SETUP.EXE.XXXXXX, and mkstemp fills in the X's within temp itself.
  fs::path target = fs::absolute(output);
  std::string temp =
      (target.parent_path() / ("." + target.filename().string() + ".XXXXXX")).string();
  int fd = mkstemp(temp.data());
  if (fd < 0) {
    *error = output + ": cannot create a file in " + target.parent_path().string();
    return false;
  }
  bool ok = true;
  for (const std::string* part : {&head, &body}) {
    size_t done = 0;
    // write may take fewer bytes than asked, so the loop goes on from what was done. A failure
    // clears ok, which also keeps BODY from being written after an incomplete HEAD.
    while (ok && done < part->size()) {
      ssize_t wrote = write(fd, part->data() + done, part->size() - done);
      ok = wrote > 0;
      if (ok) done += static_cast<size_t>(wrote);
    }
  }
  // mkstemp creates the file for its owner only; this gives it the usual modes, executable when it
  // holds the setup program.
  ok = fchmod(fd, executable ? 0755 : 0644) == 0 && ok;
  // The call stands before && ok so that the descriptor is closed even after a failed write. Its
  // result counts too, since some write errors show up only at close.
  ok = close(fd) == 0 && ok;
  if (!ok) {
    unlink(temp.c_str());
    *error = output + ": cannot be written (disk full or no permission)";
    return false;
  }
  {
    // The check reads the file back from disk, not the strings in memory. The inner block ends the
    // reader before the rename.
    PackageFileReader reader;
    if (!reader.Open(temp, error)) {
      unlink(temp.c_str());
      *error = output + ": setup would not read the package built: " + *error;
      return false;
    }
  }
  // Until this point an existing OUTPUT is untouched, and each failure above has removed the
  // temporary file.
  if (std::rename(temp.c_str(), target.c_str()) != 0) {
    unlink(temp.c_str());
    *error = output + ": cannot be written (disk full or no permission)";
    return false;
  }
  return true;
}

}  // namespace

// The parts are gathered in order of need: the manifest, the archives with their sizes, the header
// made from those sizes, then the setup program whose final length goes into the marker. Only
// WriteAtomically touches the disk, so an earlier failure leaves OUTPUT as it was.
int Build(const BuildOptions& options) {
  std::string error;
  Manifest manifest;
  if (!ReadManifest(options.manifest, BesideProgram("unzip.dll"), &manifest, &error)) {
    std::fprintf(stderr, "mkpkg: %s\n", error.c_str());
    return 1;
  }
  // Warnings only: the package is still built, as its author may mean it.
  for (const std::string& warning : TextFitWarnings(manifest))
    std::fprintf(stderr, "%s\n", warning.c_str());
  if (options.unzipGiven) {
    manifest.unzip = options.unzip.empty() ? BesideProgram("unzip.dll") : options.unzip;
    manifest.unzipOrigin = {"--unzip", 0};
  }

  pkgencode::Header image;
  image.reserved1 = manifest.reserved1;
  image.reserved2 = manifest.reserved2;
  image.reserved3 = manifest.reserved3;
  image.title = manifest.title;
  image.record = manifest.record;
  image.welcome = manifest.welcome;
  image.notFound = manifest.notFound;
  image.version = manifest.version;
  image.numbers = manifest.numbers;
  image.reservedPairs = manifest.reservedPairs;
  image.renames = manifest.renames;
  image.dirs = manifest.dirs;
  image.builds = manifest.builds;

  // Archives are joined in the same order as image.entries. The entries carry sizes but no
  // offsets, so the two orders must never differ.
  std::string archives;
  if (!manifest.unzip.empty()) {
    std::string library;
    if (!ReadHostFile(manifest.unzip, &library, &error)) {
      std::string where =
          manifest.unzipOrigin.line ? manifest.unzipOrigin.where() + ": " : "--unzip: ";
      std::fprintf(stderr, "mkpkg: %s%s\n", where.c_str(), error.c_str());
      return 1;
    }
    // The library is carried raw, which makes its archive size and installed size equal. It has to
    // be the first entry: List looks for the decompressor at index 0 only.
    image.entries.push_back({"unzip.dll", static_cast<uint32_t>(library.size()),
                             static_cast<uint32_t>(library.size())});
    archives += library;
  }
  for (const ManifestFile& file : manifest.files) {
    std::string archive;
    uint32_t installed = 0;
    if (!ArchiveOf(file, &archive, &installed, &error)) {
      std::fprintf(stderr, "mkpkg: %s\n", error.c_str());
      return 1;
    }
    image.entries.push_back({file.name, installed, static_cast<uint32_t>(archive.size())});
    archives += archive;
  }
  // 65535 is the most that a 16-bit count can hold. A carried unzip.dll counts as one of them.
  if (image.entries.size() > 65535) {
    std::fprintf(stderr, "mkpkg: %s: more than 65535 files\n", options.manifest.c_str());
    return 1;
  }
  std::string package = pkgencode::EncodeHeader(image) + archives;

  std::string head;
  if (!options.packageOnly) {
    std::string setup = options.setup.empty() ? BesideProgram("setup") : options.setup;
    size_t marker = 0;
    if (!SetupBase(setup, &head, &marker, &error)) {
      std::fprintf(stderr, "mkpkg: %s\n", error.c_str());
      return 1;
    }
    // Without a marker text in the manifest, the one already in the setup program is kept. It must
    // be read before the replace below overwrites it.
    std::string text = manifest.hasMarkerText
                           ? manifest.markerText
                           : MarkerText(head.substr(marker, pkgencode::kMarkerSize));
    // SetupBase has already cut any old package, so the size of head is exactly where the new one
    // will start: with 300000 bytes of setup, the marker records 300000.
    head.replace(marker, pkgencode::kMarkerSize,
                 pkgencode::MarkerResource(static_cast<uint32_t>(head.size()), text));
  }
  // Every position in the file must be one that the platform's seek reaches.
  if (head.size() + package.size() > 0x7FFFFFFFull) {
    std::fprintf(stderr, "mkpkg: %s: the package would be larger than 2 GiB\n",
                 options.manifest.c_str());
    return 1;
  }
  if (!WriteAtomically(options.output, head, package, !options.packageOnly, &error)) {
    std::fprintf(stderr, "mkpkg: %s\n", error.c_str());
    return 1;
  }
  // The count is that of table entries, so three manifest files and a carried unzip.dll print as 4
  // files.
  std::printf("%s: %zu files, %zu bytes of package%s\n", options.output.c_str(),
              image.entries.size(), package.size(),
              options.packageOnly
                  ? ""
                  : (" behind " + std::to_string(head.size()) + " bytes of setup").c_str());
  return 0;
}

std::string BesideProgram(const std::string& name) {
  // The link names the running executable itself, so the result depends neither on the current
  // directory nor on PATH, and a mkpkg started through a symbolic link looks beside the real
  // program.
  std::error_code ignored;
  fs::path self = fs::read_symlink("/proc/self/exe", ignored);
  return (self.parent_path() / name).string();
}

bool ReadHostFile(const std::string& path, std::string* data, std::string* error) {
  // A package's positions are 32-bit, so no file it takes in can be larger.
  constexpr uintmax_t kMostBytes = 0xFFFFFFFFu;
  switch (tools::ReadRegularFile(path, kMostBytes, data)) {
    case tools::HostFileRead::Ok:
      return true;
    case tools::HostFileRead::Missing:
      *error = path + ": no such file";
      return false;
    case tools::HostFileRead::NotRegular:
      *error = path + ": not a regular file";
      return false;
    case tools::HostFileRead::TooLarge:
      *error = path + ": too large for a package";
      return false;
    // The one case that leaves the switch; its message follows below.
    case tools::HostFileRead::ReadError:
      break;
  }
  *error = path + ": cannot be read";
  return false;
}

}  // namespace mkpkg
