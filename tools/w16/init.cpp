// init.cpp - `w16 init DIR`: makes a machine folder. C: fixed, A: removable,
// Z: remote onto the host's root, C:\WINDOWS with an empty WIN.INI and its
// SYSTEM directory, a 24-bit 800x600 screen; the options change those. An
// existing machine is never overwritten.
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <map>

#include "tool.h"
#include "w16/layer.h"

namespace fs = std::filesystem;

namespace w16tool {
namespace {

// Builds a MachineSpec from the command line and hands it to MakeMachine, which does the making.
// The defaults are set first and the options change them in the order given, so a later option
// replaces an earlier one for the same setting. The helpers check only the form of a value; checks
// that need the whole drive table wait until every argument is read. Nothing is handed to
// MakeMachine until all checks have passed and DIR is known to hold no machine.ini.
const char kHelp[] =
    "usage: w16 init DIR [--free X=SIZE] [--depth N] [--size WxH] [--drive X=KIND[,FOLDER]]\n"
    "                    [--running WHICH]\n"
    "\n"
    "Makes a machine in DIR: C: fixed, A: removable, Z: remote onto /, C:\\WINDOWS\n"
    "with an empty WIN.INI and SYSTEM, a 24-bit screen of 800x600.\n"
    "  --free X=SIZE     drive X offers and enforces SIZE bytes (K, M, G suffixes)\n"
    "  --depth N         screen depth: 4, 8 or 24\n"
    "  --size WxH        screen size in pixels\n"
    "  --drive X=KIND[,FOLDER]\n"
    "                    add or change drive X: fixed, removable, remote or cdrom,\n"
    "                    on FOLDER (default DIR/drive_x); may be repeated\n"
    "  --running WHICH   which programs running on the host count as loaded modules:\n"
    "                    yes (from any drive, the default), no, or drive letters (C)\n"
    "DIR must not hold a machine already.\n";

struct DriveSpec {
  std::string kind;
  std::string folder;  // empty for DIR/drive_x
};

// Wants at least one digit, then at most one suffix letter: "20M" and "4096" pass, "M" and "20MB"
// do not. The text is only checked, not turned into a number, so its size is not judged here.
bool ValidSize(const std::string& text) {
  size_t i = 0;
  while (i < text.size() && std::isdigit(static_cast<unsigned char>(text[i]))) ++i;
  if (i == 0) return false;
  std::string suffix = text.substr(i);
  return suffix.empty() || suffix == "K" || suffix == "M" || suffix == "G" || suffix == "k" ||
         suffix == "m" || suffix == "g";
}

// yes, no, or drive letters separated by commas ("C", "C,D").
bool ValidRunning(const std::string& text) {
  if (text == "yes" || text == "no") return true;
  // Even places must hold letters and odd places commas. "C,D" passes; "CD" fails at its second
  // character.
  for (size_t i = 0; i < text.size(); ++i) {
    bool letterPlace = i % 2 == 0;
    if (letterPlace != (std::isalpha(static_cast<unsigned char>(text[i])) != 0)) return false;
    if (!letterPlace && text[i] != ',') return false;
  }
  // A whole list has odd length, so this refuses both an empty text and a trailing comma such as
  // "C,".
  return text.size() % 2 == 1;
}

// Gives the letter in upper case, so "c" and "C" reach the same entry of the drive table. LETTER
// is left unset on failure, and the callers return before reading it.
bool DriveLetter(const std::string& text, char* letter) {
  if (text.size() != 1 || !std::isalpha(static_cast<unsigned char>(text[0]))) return false;
  *letter = static_cast<char>(std::toupper(static_cast<unsigned char>(text[0])));
  return true;
}

}  // namespace

int InitCommand(const Args& args) {
  if (WantsHelp(args)) {
    std::fputs(kHelp, stdout);
    return 0;
  }
  std::string dir;
  // Keyed by letter, so --drive can replace an entry, and the drives later reach the spec in
  // letter order.
  std::map<char, DriveSpec> drives = {{'A', {"removable", ""}}, {'C', {"fixed", ""}}, {'Z', {"remote", "/"}}};
  std::map<char, std::string> free;
  std::string depth = "24", size = "800x600", running = "yes";
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    // Takes the argument after the option and moves i past it, so the loop does not read it again
    // as an option or as DIR. It gives false, with OUT untouched, when the option stands last.
    auto value = [&](std::string* out) {
      if (i + 1 >= args.size()) return false;
      *out = args[++i];
      return true;
    };
    std::string text;
    if (arg == "--free") {
      if (!value(&text)) return Fail("--free needs X=SIZE, e.g. --free C=20M");
      size_t equals = text.find('=');
      char letter;
      if (equals == std::string::npos || !DriveLetter(text.substr(0, equals), &letter) ||
          !ValidSize(text.substr(equals + 1)))
        return Fail("--free '" + text + "' is not X=SIZE, e.g. C=20M");
      free[letter] = text.substr(equals + 1);
    } else if (arg == "--depth") {
      if (!value(&depth) || (depth != "4" && depth != "8" && depth != "24"))
        return Fail("--depth must be 4, 8 or 24");
    } else if (arg == "--running") {
      if (!value(&running) || !ValidRunning(running))
        return Fail("--running must be yes, no or drive letters, e.g. --running C");
    } else if (arg == "--size") {
      unsigned width = 0, height = 0;
      char extra;
      // The %c catches trailing text: "800x600" converts two fields and passes, "800x600a"
      // converts three and fails. The count is tested before width and height are compared with
      // their limits.
      if (!value(&size) || std::sscanf(size.c_str(), "%ux%u%c", &width, &height, &extra) != 2 ||
          width < 320 || height < 200 || width > 8192 || height > 8192)
        return Fail("--size must be WIDTHxHEIGHT, e.g. 800x600");
    } else if (arg == "--drive") {
      if (!value(&text)) return Fail("--drive needs X=KIND[,FOLDER]");
      size_t equals = text.find('=');
      char letter;
      if (equals == std::string::npos || !DriveLetter(text.substr(0, equals), &letter))
        return Fail("--drive '" + text + "' is not X=KIND[,FOLDER]");
      // Only the first comma splits, so a folder name may hold commas itself. Without one, the
      // whole rest is the kind and the folder stays empty.
      std::string rest = text.substr(equals + 1), kind = rest, folder;
      size_t comma = rest.find(',');
      if (comma != std::string::npos) {
        kind = rest.substr(0, comma);
        folder = rest.substr(comma + 1);
      }
      if (kind != "fixed" && kind != "removable" && kind != "remote" && kind != "cdrom")
        return Fail("unknown drive kind '" + kind + "' (fixed, removable, remote or cdrom)");
      // Replaces the whole entry, default folder included: "--drive Z=remote" puts Z: on
      // DIR/drive_z, no longer on the host's root.
      drives[letter] = {kind, folder};
    } else if (!arg.empty() && arg[0] == '-') {
      return Fail("unknown option '" + arg + "' of init (w16 init --help)");
    } else if (dir.empty()) {
      dir = arg;
    } else {
      return Fail("init takes one folder, got '" + dir + "' and '" + arg + "'");
    }
  }
  if (dir.empty()) return Fail("init needs the folder of the new machine (w16 init DIR)");
  // Checked after the loop because --free may come before the --drive that adds its drive, as in
  // "--free D=5M --drive D=fixed".
  for (const auto& entry : free)
    if (!drives.count(entry.first))
      return Fail(std::string("--free names drive ") + entry.first + ", which the machine does not have");
  if (!drives.count('C')) return Fail("the machine needs a drive C: for its Windows directory");
  // ValidRunning saw only the form; here each letter must name a drive of the finished table.
  // Letters are raised for the comparison alone, and the spec gets the text as typed.
  if (running != "yes" && running != "no")
    for (char c : running)
      if (c != ',' && !drives.count(static_cast<char>(std::toupper(static_cast<unsigned char>(c)))))
        return Fail(std::string("--running names drive ") + c +
                    ", which the machine does not have");
  // The error_code form of exists reports a failed lookup without throwing.
  std::error_code ec;
  if (fs::exists(fs::path(dir) / "machine.ini", ec))
    return Fail(dir + " holds a machine already; remove its machine.ini first");

  w16::MachineSpec spec;
  // Whatever drives a new spec starts with are dropped, so the table built above is the full list.
  spec.drives.clear();
  for (const auto& entry : drives) {
    w16::MachineDriveSpec drive;
    drive.letter = entry.first;
    drive.kind = entry.second.kind;
    drive.folder = entry.second.folder;
    // Without --free the field keeps the value that MachineDriveSpec gives it.
    if (free.count(entry.first)) drive.free = free[entry.first];
    spec.drives.push_back(drive);
  }
  // stoi cannot throw here: depth is one of the three accepted texts or the default.
  spec.depth = std::stoi(depth);
  spec.size = size;
  spec.running = running;
  std::string error;
  if (!w16::MakeMachine(dir, spec, &error)) return Fail(error);
  std::printf("made the machine %s (W16_MACHINE=%s)\n", dir.c_str(), w16::MachineFolder().c_str());
  return 0;
}

}  // namespace w16tool
