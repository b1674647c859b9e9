// main.cpp - mkpkg, the package tool: builds an update package from a
// manifest and appends it to the setup program, lists a package, and
// verifies one by extracting every archive with unzip.dll.
#include <stdlib.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "build.h"
#include "w16/layer.h"
#include "w16/windows.h"

namespace {

// Plain text only: no code here enforces the limits it quotes, so whoever changes a limit or an
// option has to change this as well.
const char kHelp[] =
    "usage: mkpkg build MANIFEST -o FILE [--setup PATH] [--package-only] [--unzip[=PATH]]\n"
    "       mkpkg list FILE\n"
    "       mkpkg verify FILE [--unzip=PATH] [--use-package-unzip]\n"
    "\n"
    "build   makes FILE: a copy of the setup program (the one beside mkpkg, or\n"
    "        --setup PATH) with the package appended and its marker resource\n"
    "        patched; with --package-only, the package alone, for setup -X FILE.\n"
    "        --unzip puts unzip.dll first in the package, stored as it is (the one\n"
    "        beside mkpkg, or PATH). Nothing is written unless the whole package\n"
    "        builds. A setup program that already carries a package loses it.\n"
    "        Each text a dialog shows is measured in its control, with the\n"
    "        dialog's font and size: 'MANIFEST:LINE: warning: ...' when it would\n"
    "        be cut (the package is still built).\n"
    "list    prints the marker, the header, the lists and the file table of a\n"
    "        package or a setup program, as setup reads them, with each archive's\n"
    "        member and CRC.\n"
    "verify  reads the package as setup does and extracts every archive with the\n"
    "        unzip.dll beside mkpkg (or --unzip), on a private temporary machine,\n"
    "        and checks names, sizes, CRCs and dates. The package's own unzip.dll\n"
    "        runs only with --use-package-unzip.\n"
    "\n"
    "MANIFEST, one 'KEY = VALUE' a line; blank lines and lines starting with #\n"
    "are skipped; FILE paths are relative to the manifest's folder:\n"
    "  title = TEXT         window title, at most 63 characters\n"
    "  record = TEXT        text record stamped into the client database, <= 31\n"
    "  welcome = TEXT       Welcome dialog text, <= 511\n"
    "  notfound = TEXT      the required client, named in the dialog shown\n"
    "                       when none is found, <= 255\n"
    "  reserved1|2|3 = TEXT reserved texts, <= 143, 63, 127 (not used by setup)\n"
    "  marker = TEXT        marker resource text, <= 19 (setup output only)\n"
    "  KEY += TEXT          appends TEXT as written to a text (\\x20 for a blank)\n"
    "                       texts take the escapes \\n, \\t, \\\\ and \\xHH\n"
    "  version = M.m        database version to stamp (2.6: major 2, minor 6)\n"
    "  accept = M.m | N     an accepted client build (at most 64); N is the word\n"
    "  number = N           the number list (not used by setup)\n"
    "  preserve = PATTERN   a file never installed (TOOL\\*.INI)\n"
    "  rename = OLD -> NEW  a deferred rename; NEW is a plain name or *.EXT\n"
    "  reserved-pair = A -> B  the reserved pair list (not used by setup)\n"
    "  dir = NAME           a directory made in the destination\n"
    "  unzip = beside | none | FILE   carry unzip.dll as the first entry\n"
    "  file NAME = FILE     a host file, deflated as one ZIP member\n"
    "  zip NAME = FILE      a ready ZIP archive of exactly one member\n"
    "NAME is the path below the destination, with backslashes (system\\ole2.dll\n"
    "goes to the Windows system directory, IDB\\MERGE.DB is merged), at most 139\n"
    "characters, without a drive, a leading backslash, '..', a control character\n"
    "or any of \" * < > ? |. A dir and a pattern are paths like it (a pattern has\n"
    "its wildcards in its file name only).\n";

// Gives 2, which sets a wrong command line apart from the 1 that Build and List give when the work
// itself fails.
int Usage(const char* message) {
  std::fprintf(stderr, "mkpkg: %s (mkpkg --help tells how)\n", message);
  return 2;
}

}  // namespace

// The environment and the message hook are set up before any command can reach the layer. One loop
// then reads the arguments for all three commands, and the checks that depend on the command
// follow it.
int main(int argc, char** argv) {
  if (argc < 2) return Usage("no command given");
  // The layer runs on a private machine only; it shows nothing to anyone and
  // answers no script or transcript of the caller's.
  setenv("W16_DISPLAY", "headless", 1);
  unsetenv("W16_SCRIPT");
  unsetenv("W16_TRANSCRIPT");
  unsetenv("W16_SNAPSHOTS");
  // The program's reader and staging ask the person when memory or the disk
  // runs short; a tool has no one to ask, so it says so and gives up.
  w16::SetMessageBoxHook([](HWND, const char* text, const char*, UINT) {
    // Line breaks become blanks so that a box of several lines still gives one line of standard
    // error: a text "Disk full" and "Retry?" on two lines prints as "Disk full Retry?".
    std::string line = text;
    for (char& c : line)
      if (c == '\n' || c == '\r') c = ' ';
    std::fprintf(stderr, "mkpkg: %s\n", line.c_str());
    // The same answer goes to every box, whatever buttons it offers, so that the asking code gives
    // up and does not try again.
    return IDCANCEL;
  });
  std::string command = argv[1];
  if (command == "--help" || command == "-h" || command == "help") {
    std::fputs(kHelp, stdout);
    return 0;
  }
  // build and verify share the unzip option, so its value is kept here until the command is
  // dispatched.
  std::string file, unzip;
  bool unzipGiven = false, usePackageUnzip = false;
  mkpkg::BuildOptions build;
  // Each option is tested together with its command, so one given to the wrong command ends up as
  // unknown: list --setup X reports "unknown option --setup for list". Options are judged before
  // the command name is, so a mistyped command with an option reports the option first.
  for (int i = 2; i < argc; ++i) {
    std::string arg = argv[i];
    if (arg == "--help" || arg == "-h") {
      std::fputs(kHelp, stdout);
      return 0;
    } else if (arg == "-o" && command == "build") {
      // The increment steps onto the value, and the test stops before argv[argc] would be used as
      // one. The value is taken as it is, even when it starts with a dash.
      if (++i == argc) return Usage("-o needs a file name");
      build.output = argv[i];
    } else if (arg == "--setup" && command == "build") {
      if (++i == argc) return Usage("--setup needs a path");
      build.setup = argv[i];
    } else if (arg == "--package-only" && command == "build") {
      build.packageOnly = true;
    } else if (arg == "--unzip" && command == "build") {
      // A bare --unzip leaves the path empty, which Build reads as the library beside mkpkg. A
      // path can follow only after an equals sign: in --unzip LIB.DLL the second word is taken as
      // the manifest.
      unzipGiven = true;
    } else if (arg.compare(0, 8, "--unzip=") == 0 && command != "list") {
      // The prefix --unzip= is 8 characters long, so the path starts at index 8. An empty path is
      // refused because an empty string already stands for the default library.
      unzipGiven = true;
      unzip = arg.substr(8);
      if (unzip.empty()) return Usage("--unzip= needs a path");
    } else if (arg == "--use-package-unzip" && command == "verify") {
      usePackageUnzip = true;
    } else if (!arg.empty() && arg[0] == '-') {
      // This must follow all known options, since it catches whatever else starts with a dash, a
      // lone - included.
      return Usage(("unknown option " + arg + " for " + command).c_str());
    } else if (file.empty()) {
      // Each command takes a single file, which may stand before, between or after the options. An
      // empty argument leaves file empty and is later reported as missing.
      file = arg;
    } else {
      return Usage(("unexpected argument " + arg).c_str());
    }
  }
  if (command == "build") {
    if (file.empty()) return Usage("build needs a manifest");
    if (build.output.empty()) return Usage("build needs -o FILE");
    // The loop has filled in output, setup and packageOnly directly; only the values shared with
    // the other commands are copied here.
    build.manifest = file;
    build.unzipGiven = unzipGiven;
    build.unzip = unzip;
    return mkpkg::Build(build);
  }
  if (command == "list") {
    if (file.empty()) return Usage("list needs a file");
    return mkpkg::List(file);
  }
  if (command == "verify") {
    if (file.empty()) return Usage("verify needs a file");
    // Both options choose the library that verify runs, and neither has precedence, so giving both
    // is an error.
    if (usePackageUnzip && unzipGiven)
      return Usage("--unzip and --use-package-unzip exclude each other");
    return mkpkg::Verify(file, unzip, usePackageUnzip);
  }
  // Reached only when the arguments parsed but the command is none of the three.
  return Usage(("unknown command " + command).c_str());
}
