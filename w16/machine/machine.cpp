// machine.cpp - OpenMachine, CloseMachine and the settings of machine.ini.
//
// A machine is a folder that stands for one PC: machine.ini names its drives
// (each a host folder, default MACHINE/drive_x), their free space, cluster
// size and write protection, the Windows directory, the modules that count
// as loaded, the DOS search path and the screen. Everything here is read
// once, at OpenMachine; MachineSetting gives raw values to the other areas
// (the display reads [display] through it).
#include "machine/machine.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <filesystem>
#include <vector>

#include "base/hostio.h"
#include "machine/ini.h"
#include "w16/layer.h"

namespace fs = std::filesystem;

namespace w16 {
namespace {

// "C:\" and 63 more characters: the longest directory DOS can hold.
constexpr size_t kLongestDosDirectory = 66;

// The open machine. Invariant: open implies every drives[] entry with
// present set has an absolute root, and windowsDir is a full DOS path.
struct MachineState {
  bool open = false;
  std::string folder;                      // absolute host folder of the machine
  IniFile ini;                             // machine.ini as read
  std::array<MachineDrive, 26> drives{};   // by letter - 'A'
  std::array<bool, 26> present{};          // the letter is in [drives]
  std::string windowsDir = "C:\\WINDOWS";  // [windows] dir=, upper case, no trailing '\'
};

MachineState& State() {
  static MachineState state;
  return state;
}

std::vector<void (*)()>& ForgetHooks() {
  static std::vector<void (*)()> hooks;
  return hooks;
}

// What the modules built on the machine hold is dropped whenever the machine
// changes, so no open file or cached listing outlives the folder it named.
void ForgetMachineState() {
  for (void (*forget)() : ForgetHooks()) forget();
}

std::string CanonicalFolder(const std::string& path) {
  std::error_code ec;
  fs::path absolute = fs::absolute(path, ec);
  if (ec) absolute = path;
  fs::path canonical = fs::weakly_canonical(absolute, ec);
  std::string text = (ec ? absolute.lexically_normal() : canonical).string();
  while (text.size() > 1 && text.back() == '/') text.pop_back();
  return text;
}

// "20M", "512K", "1G", "123456": bytes. False for anything else.
bool ParseSize(const std::string& text, uint64_t* bytes) {
  if (text.empty() || !std::isdigit(static_cast<unsigned char>(text[0]))) return false;
  size_t used = 0;
  unsigned long long value = 0;
  try {
    value = std::stoull(text, &used, 10);
  } catch (...) {
    return false;
  }
  std::string suffix = UpperAscii(text.substr(used));
  if (!suffix.empty() && suffix.back() == 'B') suffix.pop_back();
  uint64_t scale = 1;
  if (suffix == "K") scale = 1024;
  else if (suffix == "M") scale = 1024ull * 1024;
  else if (suffix == "G") scale = 1024ull * 1024 * 1024;
  else if (!suffix.empty()) return false;
  if (value > UINT64_MAX / scale) return false;
  *bytes = value * scale;
  return true;
}

bool ParseYesNo(const std::string& text, bool* value) {
  std::string v = UpperAscii(text);
  if (v == "YES" || v == "TRUE" || v == "ON" || v == "1") *value = true;
  else if (v == "NO" || v == "FALSE" || v == "OFF" || v == "0") *value = false;
  else return false;
  return true;
}

bool ParseKind(const std::string& text, DriveKind* kind) {
  std::string v = UpperAscii(text);
  if (v == "FIXED") *kind = DriveKind::Fixed;
  else if (v == "REMOVABLE") *kind = DriveKind::Removable;
  else if (v == "REMOTE") *kind = DriveKind::Remote;
  else if (v == "CDROM") *kind = DriveKind::Cdrom;
  else return false;
  return true;
}

std::string Trimmed(const std::string& text) {
  size_t begin = text.find_first_not_of(" \t");
  if (begin == std::string::npos) return "";
  size_t end = text.find_last_not_of(" \t");
  return text.substr(begin, end - begin + 1);
}

// Reads the drive table and the Windows directory out of machine.ini (STATE.ini).
bool ReadDrives(MachineState& state, const std::string& iniPath, std::string* error) {
  auto fail = [&](int line, const std::string& what) {
    if (error) *error = iniPath + ":" + std::to_string(line) + ": " + what;
    return false;
  };
  const IniSection* drives = state.ini.Find("drives");
  if (drives == nullptr || drives->keys.empty())
    return fail(drives ? drives->line : 1, "no drives: machine.ini needs a [drives] section, e.g. C=fixed");
  for (const auto& entry : drives->keys) {
    const std::string& key = entry.first;
    const IniValue& value = entry.second;
    if (key.size() != 1 || !std::isalpha(static_cast<unsigned char>(key[0])))
      return fail(value.line, "drive '" + key + "' is not a drive letter A to Z");
    char letter = static_cast<char>(std::toupper(static_cast<unsigned char>(key[0])));
    std::string kindText = value.value, folder;
    size_t comma = kindText.find(',');
    if (comma != std::string::npos) {
      folder = Trimmed(kindText.substr(comma + 1));
      kindText = Trimmed(kindText.substr(0, comma));
      if (folder.empty()) return fail(value.line, std::string("empty host folder for drive ") + letter);
    }
    MachineDrive drive;
    drive.letter = letter;
    if (!ParseKind(kindText, &drive.kind))
      return fail(value.line, "unknown drive kind '" + kindText + "' for " + letter +
                                  ": (fixed, removable, remote or cdrom)");
    if (folder.empty())
      folder = state.folder + "/drive_" + static_cast<char>(std::tolower(letter));
    else if (folder[0] != '/')
      folder = state.folder + "/" + folder;
    drive.root = CanonicalFolder(folder);
    state.drives[letter - 'A'] = drive;
    state.present[letter - 'A'] = true;
  }
  for (const IniSection& section : state.ini.sections) {
    std::string name = UpperAscii(section.name);
    if (name.compare(0, 6, "DRIVE ") != 0) continue;
    std::string which = Trimmed(name.substr(6));
    if (which.size() != 1 || which[0] < 'A' || which[0] > 'Z' || !state.present[which[0] - 'A'])
      return fail(section.line, "[" + section.name + "] names a drive that [drives] does not list");
    MachineDrive& drive = state.drives[which[0] - 'A'];
    for (const auto& entry : section.keys) {
      std::string key = UpperAscii(entry.first);
      const IniValue& value = entry.second;
      if (key == "FREE") {
        if (!ParseSize(value.value, &drive.freeBytes))
          return fail(value.line, "free='" + value.value + "' is not a size (bytes, or with K, M or G)");
        drive.limited = true;
      } else if (key == "CLUSTER") {
        uint64_t bytes = 0;
        if (!ParseSize(value.value, &bytes) || bytes < 512 || bytes > 32768 || (bytes & (bytes - 1)))
          return fail(value.line, "cluster='" + value.value + "' is not a power of two from 512 to 32768");
        drive.cluster = static_cast<uint32_t>(bytes);
      } else if (key == "READONLY") {
        if (!ParseYesNo(value.value, &drive.readOnly))
          return fail(value.line, "readonly='" + value.value + "' is not yes or no");
      } else if (key == "LABEL") {
        drive.label = UpperAscii(value.value).substr(0, 11);
      } else {
        return fail(value.line, "unknown key '" + entry.first + "' in [" + section.name +
                                    "] (free, cluster, readonly, label)");
      }
    }
  }
  if (const IniSection* windows = state.ini.Find("windows")) {
    if (const IniValue* dir = windows->Find("dir")) {
      std::string text = UpperAscii(dir->value);
      for (char& c : text)
        if (c == '/') c = '\\';
      while (text.size() > 3 && text.back() == '\\') text.pop_back();
      if (text.size() < 3 || text[1] != ':' || text[2] != '\\' || text[0] < 'A' || text[0] > 'Z')
        return fail(dir->line, "dir='" + dir->value + "' is not a full DOS path like C:\\WINDOWS");
      // A longer one would not fit the program's path buffers either.
      if (text.size() > kLongestDosDirectory)
        return fail(dir->line, "dir='" + dir->value + "' is longer than the " +
                                   std::to_string(kLongestDosDirectory) +
                                   " characters DOS allows a directory");
      if (!state.present[text[0] - 'A'])
        return fail(dir->line, "dir='" + dir->value + "' lies on a drive that [drives] does not list");
      state.windowsDir = text;
    }
  }
  return true;
}

// A machine.ini is a few hundred bytes; 4 MiB is far past any real one (and
// room for generated machines of many sections), and harmless to read whole.
constexpr off_t kMostIniBytes = 4 * 1024 * 1024;

// Reads machine.ini whole: only a regular file of at most kMostIniBytes, so
// that a device, a pipe or an endless file in its place is a clear error
// and never a hang. Opened without blocking, in case a pipe takes its place
// between the check and the open.
bool ReadMachineIni(const std::string& iniPath, const std::string& folder, std::string* text,
                    std::string* error) {
  auto fail = [&](const std::string& what) {
    if (error) *error = iniPath + ": " + what;
    return false;
  };
  int fd = ::open(iniPath.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return fail("cannot read it (make a machine with `w16 init " + folder + "`)");
  struct stat st;
  bool regular = fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
  if (!regular || st.st_size > kMostIniBytes) {
    ::close(fd);
    return fail(regular
                    ? "larger than " + std::to_string(kMostIniBytes) + " bytes; not a machine.ini"
                    : "not a regular file");
  }
  text->assign(static_cast<size_t>(st.st_size), '\0');
  size_t done = 0;
  while (done < text->size()) {
    ssize_t got = ::read(fd, &(*text)[done], text->size() - done);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) break;
    done += static_cast<size_t>(got);
  }
  ::close(fd);
  if (done != text->size()) return fail("cannot read it whole");
  return true;
}

}  // namespace

MachineForgetHook::MachineForgetHook(void (*forget)()) { ForgetHooks().push_back(forget); }

const MachineDrive* FindDrive(char letter) {
  MachineState& state = State();
  if (!state.open) return nullptr;
  int index = std::toupper(static_cast<unsigned char>(letter)) - 'A';
  if (index < 0 || index >= 26 || !state.present[index]) return nullptr;
  return &state.drives[index];
}

bool DriveFolderHolds(const MachineDrive& drive, const std::string& path) {
  if (drive.root == "/") return !path.empty() && path[0] == '/';
  return path.compare(0, drive.root.size(), drive.root) == 0 &&
         (path.size() == drive.root.size() || path[drive.root.size()] == '/');
}

const MachineDrive* DriveHolding(const std::string& path) {
  const MachineDrive* best = nullptr;
  for (char letter = 'A'; letter <= 'Z'; ++letter) {
    const MachineDrive* drive = FindDrive(letter);
    if (drive == nullptr || !DriveFolderHolds(*drive, path)) continue;
    if (best == nullptr || drive->root.size() > best->root.size()) best = drive;
  }
  return best;
}

bool DriveFolderExists(const MachineDrive& drive) {
  struct stat st;
  return Host().stat(drive.root.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool OpenMachine(const std::string& folder, std::string* error) {
  CloseMachine();
  MachineState fresh;
  fresh.folder = CanonicalFolder(folder);
  std::string iniPath = fresh.folder + "/machine.ini";
  std::string text;
  if (!ReadMachineIni(iniPath, folder, &text, error)) return false;
  if (!ParseIni(text, iniPath, &fresh.ini, error)) return false;
  if (!ReadDrives(fresh, iniPath, error)) return false;
  fresh.open = true;
  State() = std::move(fresh);
  ForgetMachineState();
  return true;
}

bool OpenMachineFromEnvironment(std::string* error) {
  const char* named = std::getenv("W16_MACHINE");
  if (named != nullptr && *named != '\0') return OpenMachine(named, error);
  std::error_code ec;
  if (fs::exists("machine.ini", ec)) return OpenMachine(".", error);
  if (error)
    *error = "no machine: set W16_MACHINE to a machine folder, or make one with `w16 init DIR`";
  return false;
}

void CloseMachine() {
  MachineState& state = State();
  bool wasOpen = state.open;
  state = MachineState();
  if (wasOpen) ForgetMachineState();
}

bool MachineIsOpen() { return State().open; }

const std::string& MachineFolder() { return State().folder; }

std::string MachineSetting(const std::string& section, const std::string& key,
                           const std::string& fallback) {
  const MachineState& state = State();
  if (!state.open) return fallback;
  const IniSection* found = state.ini.Find(section);
  if (found == nullptr) return fallback;
  const IniValue* value = found->Find(key);
  return value ? value->value : fallback;
}

std::string WindowsDirectoryDos() { return State().windowsDir; }

}  // namespace w16
