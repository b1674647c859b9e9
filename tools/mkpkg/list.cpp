// list.cpp - `mkpkg list`: the marker, header, lists and file table of a
// package or of a setup program that carries one, as setup's reader sees
// them, with each archive's member, sizes and CRC from its central
// directory. Every name and text is echoed escaped, so that a control byte
// of a damaged package never reaches the terminal.
#include <cstdio>
#include <string>
#include <vector>

#include "../common/echo.h"
#include "build.h"
#include "manifest.h"
#include "package/package.h"
#include "pkgfile.h"
#include "ziptools.h"

namespace mkpkg {
namespace {

// A text as the manifest would write it.
std::string Escaped(const std::string& text) {
  // The loop variable is unsigned so that byte 0xE9 prints as \xE9; as a negative char it would be
  // widened to FFFFFFE9.
  std::string out;
  for (unsigned char c : text) {
    if (c == '\n') {
      out += "\\n";
    } else if (c == '\t') {
      out += "\\t";
    } else if (c == '\\') {
      // A backslash is doubled so that a text holding a real \n sequence cannot be mistaken for an
      // escaped line feed.
      out += "\\\\";
    } else if (c < 0x20 || c >= 0x7F) {
      char hex[8];
      std::snprintf(hex, sizeof(hex), "\\x%02X", c);
      out += hex;
    } else {
      out += static_cast<char>(c);
    }
  }
  return "\"" + out + "\"";
}

// A name as the manifest writes it: backslashes as they are.
std::string Name(const char* name) { return tools::Echo(name); }

void Pairs(const char* label, const PackageList& pairs) {
  // The count is printed even when it is 0, so an empty list still shows. A pair whose second name
  // is empty is a preserve pattern and has no arrow.
  std::printf("%-16s%u\n", label, pairs.count);
  for (WORD i = 0; i < pairs.count; ++i)
    if (pairs.seconds[i][0] == 0)
      std::printf("  %s (preserve)\n", Name(pairs.firsts[i]).c_str());
    else
      std::printf("  %s -> %s\n", Name(pairs.firsts[i]).c_str(), Name(pairs.seconds[i]).c_str());
}

const char* MethodName(uint16_t method) {
  return method == 0 ? "stored" : method == 8 ? "deflated" : "other";
}

}  // namespace

int List(const std::string& path) {
  PackageFileReader package;
  std::string error;
  // This has to come first: besides filling package, the reader loads the package-wide values
  // printed below, such as PackageTitle, RenameRules and PackageTable. A package that the reader
  // refuses prints nothing to standard output.
  if (!package.Open(path, &error)) {
    std::fprintf(stderr, "mkpkg: %s\n", error.c_str());
    return 1;
  }
  if (package.inSetup)
    std::printf("setup program   marker at %llu, package at %lu, marker text %s\n",
                static_cast<unsigned long long>(package.marker),
                static_cast<unsigned long>(PackageOffset), Escaped(package.markerText).c_str());
  else
    std::printf("package file    for -X, package at 0\n");
  std::printf("title           %s\n", Escaped(PackageTitle).c_str());
  std::printf("record          %s\n", Escaped(HeaderRecordText).c_str());
  std::printf("welcome         %s\n", Escaped(WelcomeText).c_str());
  std::printf("notfound        %s\n", Escaped(NotFoundText).c_str());
  std::printf("reserved        %s %s %s\n", Escaped(ReservedText1).c_str(),
              Escaped(ReservedText2).c_str(), Escaped(ReservedText3).c_str());
  // A version word of 0 means that the package stamps no version.
  std::printf("version         %s\n", NewDbVersion ? VersionText(NewDbVersion).c_str() : "none");
  std::printf("numbers         %u", PackageNumberCount);
  for (WORD i = 0; i < PackageNumberCount; ++i)
    std::printf(" %lu", static_cast<unsigned long>(PackageNumbers[i]));
  std::printf("\n");
  Pairs("reserved pairs", ReservedPairs);
  Pairs("renames", RenameRules);
  std::printf("dirs            %u\n", PackageDirs.count);
  for (WORD i = 0; i < PackageDirs.count; ++i)
    std::printf("  %s\n", Name(PackageDirs.firsts[i]).c_str());
  std::printf("accepted        %u\n", AcceptedBuildCount);
  for (WORD i = 0; i < AcceptedBuildCount; ++i)
    std::printf("  %s\n", VersionText(AcceptedBuilds[i]).c_str());

  std::printf("files           %u, %lu bytes installed\n", PackageTable->count,
              static_cast<unsigned long>(PackageTable->totalSize));
  std::printf("  %-4s %-10s %-10s %-10s %-24s %-12s %-8s %-8s %s\n", "#", "offset", "archive",
              "installed", "name", "member", "method", "crc", "stamp");
  for (WORD i = 0; i < PackageTable->count; ++i) {
    const PackageEntry* entry = PackageTable->entry[i];
    // The line is left open here. Each way through the rest of the loop body finishes it, with a
    // remark or with the member's columns, so one bad entry does not stop the listing.
    std::printf("  %-4u %-10lu %-10lu %-10lu %-24s ", i,
                static_cast<unsigned long>(entry->archiveOffset),
                static_cast<unsigned long>(entry->archiveSize),
                static_cast<unsigned long>(entry->installedSize), Name(entry->name).c_str());
    // The sum is made in 64 bits because both fields are 32-bit values from the file: 0xFFFFFFF0 +
    // 0x20 would wrap to 0x10 and pass the test.
    if (uint64_t{entry->archiveOffset} + entry->archiveSize > package.fileSize) {
      std::printf("(its archive runs past the end of the file)\n");
      continue;
    }
    // Entry 0 may be the raw library and not a ZIP archive, so it must be recognised before
    // InspectZipFile is asked to read it.
    if (i == 0 && PkgCarriesDecompressor()) {
      std::printf("(the decompressor library, carried as it is)\n");
      continue;
    }
    std::vector<ZipMember> members;
    // The offset and size confine the inspection to this entry's archive within the larger file. A
    // failure becomes the row's remark, and error is free for reuse by the next entry.
    if (!InspectZipFile(path, entry->archiveOffset, entry->archiveSize, &members, &error)) {
      std::printf("(%s)\n", error.c_str());
      continue;
    }
    for (size_t m = 0; m < members.size(); ++m) {
      const ZipMember& member = members[m];
      // The first member completes the row begun above; further ones get blank columns of the same
      // widths, so that their fields line up below it.
      if (m) std::printf("  %-4s %-10s %-10s %-10s %-24s ", "", "", "", "", "");
      // The size in the ZIP directory is compared with the one in the package's table. Build
      // refuses an archive without exactly one member, so the second remark marks a package made
      // in some other way.
      std::printf("%-12s %-8s %08X %s%s%s\n", tools::Echo(member.name).c_str(),
                  MethodName(member.method), member.crc, DosStampText(member.dosDate).c_str(),
                  member.size != entry->installedSize ? "  (size differs)" : "",
                  members.size() != 1 ? "  (more than one member)" : "");
    }
  }
  // Remarks in the table do not change the exit status; only a package that cannot be opened gives
  // 1.
  return 0;
}

}  // namespace mkpkg
