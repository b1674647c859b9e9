// commands.cpp - the w16 commands that work on an open machine: path, dir,
// free and profile. They go through the layer's own calls, so what they show
// is what the program sees.
#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>

#include "dos/path.h"
#include "tool.h"
#include "w16/layer.h"

namespace w16tool {
namespace {

// Each command checks for help, then its argument count and shape, then calls the layer, and
// returns 0 or the status that Fail gives. DirCommand does the most: it turns a directory into a
// pattern, resolves it for the heading and the drive, walks the matches and ends with totals.
// ErrorText words the layer's DOS error codes for the commands that get one. WantsHelp, Fail and
// OpenTheMachine stand outside the unnamed namespace because main and init use them too. The path,
// dir, free and profile commands expect main to have opened the machine, except when they only
// print help.
const char kPathHelp[] =
    "usage: w16 path DOSPATH         prints the host path of a DOS path\n"
    "       w16 path --dos HOSTPATH  prints the DOS path of a host path\n";
const char kDirHelp[] =
    "usage: w16 dir DOSPATH\n"
    "Lists a DOS directory (or the entries that a pattern such as C:\\WINDOWS\\*.INI\n"
    "matches), hidden and system entries included: 8.3 name, size or <DIR>, date and\n"
    "time, attributes (R read-only, H hidden, S system, A archive, D directory);\n"
    "then the count and the bytes free on the drive.\n";
const char kFreeHelp[] =
    "usage: w16 free D:\n"
    "Prints the drive's free-space record: total and available clusters, sectors per\n"
    "cluster, bytes per sector, and the total and available bytes.\n";
const char kProfileHelp[] =
    "usage: w16 profile get SECTION KEY [DEFAULT]\n"
    "       w16 profile set SECTION KEY VALUE\n"
    "Reads or writes a value of the machine's WIN.INI.\n";

const char* DosError(unsigned error) {
  switch (error) {
    case ERROR_FILE_NOT_FOUND: return "file not found";
    case ERROR_PATH_NOT_FOUND: return "path not found";
    case ERROR_ACCESS_DENIED: return "access denied";
    case ERROR_INVALID_DRIVE: return "no such drive";
    case ERROR_NOT_READY: return "drive not ready (its folder is missing)";
    default: return "DOS error";
  }
}

// The number follows the words, so a code that DosError does not list can still be told apart.
// ERROR_PATH_NOT_FOUND gives "path not found (3)".
std::string ErrorText(unsigned error) {
  return std::string(DosError(error)) + " (" + std::to_string(error) + ")";
}

bool HasWildcard(const std::string& text) { return text.find_first_of("*?") != std::string::npos; }

// Each attribute has a fixed place, with a dash where it is unset, so the column stays five wide:
// a read-only file with the archive bit gives "R--A-".
std::string Attributes(unsigned attrib) {
  std::string text;
  text += (attrib & _A_RDONLY) ? 'R' : '-';
  text += (attrib & _A_HIDDEN) ? 'H' : '-';
  text += (attrib & _A_SYSTEM) ? 'S' : '-';
  text += (attrib & _A_ARCH) ? 'A' : '-';
  text += (attrib & _A_SUBDIR) ? 'D' : '-';
  return text;
}

// "VORA     EXE" as DIR shows an 8.3 name.
std::string DirName(const char* name) {
  std::string text = name;
  // The dot entries are padded whole to the 12 columns of 8 + 1 + 3, since splitting them at a dot
  // would leave an empty base name.
  if (text == "." || text == "..") return text + std::string(12 - text.size(), ' ');
  size_t dot = text.find('.');
  // With no dot, substr(0, npos) takes the whole name as the base and the extension is blank.
  std::string base = text.substr(0, dot), ext = dot == std::string::npos ? "" : text.substr(dot + 1);
  base.resize(8, ' ');
  ext.resize(3, ' ');
  return base + " " + ext;
}

}  // namespace

// Looks at every argument, not just the first, so help wins wherever it stands among them.
bool WantsHelp(const Args& args) {
  for (const std::string& arg : args)
    if (arg == "--help" || arg == "-h") return true;
  return false;
}

// Returning the status lets a command print and leave in one statement, "return Fail(...)".
int Fail(const std::string& text) {
  std::fprintf(stderr, "w16: %s\n", text.c_str());
  return 1;
}

bool OpenTheMachine(const std::string& machineOption) {
  std::string error;
  // An empty option counts as not given, so "--machine=" with nothing after it also falls back to
  // the environment.
  bool opened = machineOption.empty() ? w16::OpenMachineFromEnvironment(&error)
                                      : w16::OpenMachine(machineOption, &error);
  if (!opened) Fail(error);
  return opened;
}

int PathCommand(const Args& args) {
  if (WantsHelp(args)) {
    std::fputs(kPathHelp, stdout);
    return 0;
  }
  if (args.size() == 2 && args[0] == "--dos") {
    std::string dos;
    if (!w16::HostToDos(args[1], &dos)) return Fail("no drive of the machine holds " + args[1]);
    std::printf("%s\n", dos.c_str());
    return 0;
  }
  // A leading dash is refused here, so a mistyped option is not looked up as a DOS path.
  if (args.size() != 1 || args[0].empty() || args[0][0] == '-')
    return Fail("path takes one DOS path, or --dos and one host path (w16 path --help)");
  std::string host;
  unsigned error = w16::DosToHost(args[0], &host);
  if (error != 0) return Fail(args[0] + ": " + ErrorText(error));
  std::printf("%s\n", host.c_str());
  return 0;
}

int DirCommand(const Args& args) {
  if (WantsHelp(args)) {
    std::fputs(kDirHelp, stdout);
    return 0;
  }
  if (args.size() != 1 || args[0].empty() || args[0][0] == '-')
    return Fail("dir takes one DOS path (w16 dir --help)");
  std::string pattern = args[0];
  // A pattern goes to the search as typed. A plain path is first looked up, since a directory must
  // list its contents and a file only its own entry.
  if (!HasWildcard(pattern)) {
    unsigned attrib = 0;
    unsigned error = _dos_getfileattr(pattern.c_str(), &attrib);
    if (error != 0) return Fail(pattern + ": " + ErrorText(error));
    // "C:\WINDOWS" becomes "C:\WINDOWS\*.*", while "C:\" already ends in a separator and becomes
    // "C:\*.*". back() is valid because an empty argument was refused above.
    if (attrib & _A_SUBDIR)
      pattern += (pattern.back() == '\\' || pattern.back() == '/' || pattern.back() == ':') ? "*.*" : "\\*.*";
  }
  w16::ResolvedPath resolved;
  unsigned error = w16::ResolveDosPath(pattern.c_str(), w16::LastPart::Pattern, &resolved);
  if (error != 0) return Fail(args[0] + ": " + ErrorText(error));
  // Cutting at the last backslash drops the pattern or file name. For "C:\*.*" that leaves "C:",
  // two characters, so the root gets its backslash back.
  std::string folder = resolved.dos.substr(0, resolved.dos.rfind('\\'));
  if (folder.size() == 2) folder += "\\";
  std::printf(" Directory of %s\n\n", folder.c_str());
  struct find_t info;
  unsigned long files = 0, dirs = 0;
  unsigned long long bytes = 0;
  // The mask adds hidden, system and directory entries to the ordinary files, which a DOS search
  // returns in any case.
  error = _dos_findfirst(pattern.c_str(), _A_HIDDEN | _A_SYSTEM | _A_SUBDIR, &info);
  // No match is not a failure: the loop is skipped and the totals print as zero.
  if (error != 0 && error != ERROR_NO_MORE_FILES) return Fail(args[0] + ": " + ErrorText(error));
  for (; error == 0; error = _dos_findnext(&info)) {
    // Going through unsigned char keeps a set high bit from being sign-extended into the wider
    // value.
    unsigned attrib = static_cast<unsigned char>(info.attrib);
    char size[16];
    if (attrib & _A_SUBDIR) {
      std::snprintf(size, sizeof size, "%10s", "<DIR>");
      ++dirs;
    } else {
      std::snprintf(size, sizeof size, "%10lu", static_cast<unsigned long>(info.size));
      ++files;
      bytes += info.size;
    }
    // A DOS date packs years since 1980 above four bits of month and five of day: 0x2A21 gives 21,
    // 1 and 1, so 2001-01-01. Seconds are stored halved, so a field of 29 prints as 58.
    std::printf("%s %s  %04u-%02u-%02u %02u:%02u:%02u  %s\n", DirName(info.name).c_str(), size,
                1980u + (info.wr_date >> 9), (info.wr_date >> 5) & 15u, info.wr_date & 31u,
                info.wr_time >> 11, (info.wr_time >> 5) & 63u, (info.wr_time & 31u) * 2, Attributes(attrib).c_str());
  }
  std::printf("%10lu file(s) %14llu bytes\n%10lu dir(s)", files, bytes, dirs);
  struct diskfree_t record;
  // Drives are numbered from 1 for A:, so C: is 3. If the record cannot be had, the free bytes are
  // left out and the listing still succeeds.
  if (_dos_getdiskfree(static_cast<unsigned>(resolved.drive->letter - 'A' + 1), &record) == 0)
    std::printf("  %14llu bytes free",
                static_cast<unsigned long long>(record.avail_clusters) * record.sectors_per_cluster *
                    record.bytes_per_sector);
  std::printf("\n");
  return 0;
}

int FreeCommand(const Args& args) {
  if (WantsHelp(args)) {
    std::fputs(kFreeHelp, stdout);
    return 0;
  }
  // Takes "C", "C:" or "C:\" in either case; a longer path is refused. The cast to unsigned char
  // keeps isalpha defined for bytes above 127.
  if (args.size() != 1 || args[0].empty() || !std::isalpha(static_cast<unsigned char>(args[0][0])) ||
      (args[0].size() > 1 && args[0].substr(1) != ":" && args[0].substr(1) != ":\\"))
    return Fail("free takes one drive, e.g. w16 free C:");
  char letter = static_cast<char>(std::toupper(static_cast<unsigned char>(args[0][0])));
  struct diskfree_t record;
  unsigned error = _dos_getdiskfree(static_cast<unsigned>(letter - 'A' + 1), &record);
  if (error != 0) return Fail(std::string(1, letter) + ": " + ErrorText(error));
  // Widened before multiplying, so the byte totals below are computed in 64 bits too. Eight
  // sectors of 512 bytes make a cluster of 4096.
  unsigned long long cluster = static_cast<unsigned long long>(record.sectors_per_cluster) * record.bytes_per_sector;
  std::printf("Drive %c:\n", letter);
  std::printf("  total clusters      %10u\n", record.total_clusters);
  std::printf("  available clusters  %10u\n", record.avail_clusters);
  std::printf("  sectors per cluster %10u\n", record.sectors_per_cluster);
  std::printf("  bytes per sector    %10u\n", record.bytes_per_sector);
  std::printf("  total bytes         %10llu\n", cluster * record.total_clusters);
  std::printf("  available bytes     %10llu\n", cluster * record.avail_clusters);
  return 0;
}

int ProfileCommand(const Args& args) {
  if (WantsHelp(args)) {
    std::fputs(kProfileHelp, stdout);
    return 0;
  }
  if (!args.empty() && args[0] == "get" && (args.size() == 3 || args.size() == 4)) {
    // A value longer than 4095 characters is cut to fit, with its terminating zero.
    char value[4096];
    // A missing key prints DEFAULT, or an empty line when none was given; the exit status is 0
    // either way.
    GetProfileString(args[1].c_str(), args[2].c_str(), args.size() == 4 ? args[3].c_str() : "", value,
                     sizeof value);
    std::printf("%s\n", value);
    return 0;
  }
  if (!args.empty() && args[0] == "set" && args.size() == 4) {
    if (!WriteProfileString(args[1].c_str(), args[2].c_str(), args[3].c_str()))
      return Fail("cannot write [" + args[1] + "] " + args[2] + " to WIN.INI");
    return 0;
  }
  return Fail("profile takes get SECTION KEY [DEFAULT] or set SECTION KEY VALUE (w16 profile --help)");
}

}  // namespace w16tool
