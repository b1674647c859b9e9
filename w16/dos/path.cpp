// path.cpp - DosToHost, HostToDos and the current directories (path.h).
//
// Rests on the machine's drive table and the directory cache; the host is
// asked only through the host table.
#include "dos/path.h"

#include <dirent.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "dos/dircache.h"
#include "base/hostio.h"
#include "machine/ini.h"
#include "machine/machine.h"
#include "w16/layer.h"

namespace w16 {
namespace {

// Current drive and directories, as DOS keeps them per process. Invariant:
// when ready, drive is a letter of the drive table or 'C', and every dirs[]
// entry is "\" or "\NAME\..." in upper case without a trailing '\'.
struct PathState {
  bool ready = false;                 // set from the host's directory at first use
  char drive = 'C';                   // current drive letter
  std::array<std::string, 26> dirs;   // current directory per drive; empty means "\"
  std::string programDir;             // SetProgramDirectoryDos; empty when unset
};

PathState& State() {
  static PathState state;
  return state;
}

ResetHook resetPaths(ResetPathState);
MachineForgetHook forgetPaths(ResetPathState);

void EnsureCurrent() {
  PathState& state = State();
  if (state.ready || !MachineIsOpen()) return;
  state.ready = true;
  char buffer[PATH_MAX];
  std::string dos;
  if (getcwd(buffer, sizeof buffer) != nullptr && HostToDos(buffer, &dos) && dos.size() >= 3) {
    state.drive = dos[0];
    state.dirs[dos[0] - 'A'] = dos.size() > 3 ? dos.substr(2) : "";
  }
}

bool IsSeparator(char c) { return c == '\\' || c == '/'; }

// A name that DOS accepts in a path; PATTERN also lets '*' and '?' in.
bool ValidName(const std::string& name, bool pattern) {
  for (unsigned char c : name) {
    if (c < 0x20 || c == '"' || c == '<' || c == '>' || c == '|' || c == ':') return false;
    if (!pattern && (c == '*' || c == '?')) return false;
  }
  return true;
}

void SplitInto(const std::string& text, std::vector<std::string>* parts) {
  size_t start = 0;
  while (start <= text.size()) {
    size_t end = start;
    while (end < text.size() && !IsSeparator(text[end])) ++end;
    std::string piece = text.substr(start, end - start);
    if (piece == "..") {
      if (!parts->empty()) parts->pop_back();
    } else if (!piece.empty() && piece != ".") {
      parts->push_back(piece);
    }
    start = end + 1;
  }
}

// A cached entry's host path is a directory (following a link inside the drive).
bool EntryIsDir(const CachedEntry& entry, const std::string& hostPath) {
  if (entry.type == DT_DIR) return true;
  if (entry.type != DT_LNK) return false;
  struct stat st;
  return Host().stat(hostPath.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// Lexically normalised absolute form of a host path.
std::string AbsoluteHost(const std::string& path) {
  std::string absolute = path;
  if (absolute.empty() || absolute[0] != '/') {
    char buffer[PATH_MAX];
    if (getcwd(buffer, sizeof buffer) == nullptr) return "";
    absolute = std::string(buffer) + "/" + absolute;
  }
  std::vector<std::string> parts;
  size_t start = 0;
  while (start <= absolute.size()) {
    size_t end = absolute.find('/', start);
    if (end == std::string::npos) end = absolute.size();
    std::string piece = absolute.substr(start, end - start);
    if (piece == "..") {
      if (!parts.empty()) parts.pop_back();
    } else if (!piece.empty() && piece != ".") {
      parts.push_back(piece);
    }
    start = end + 1;
  }
  std::string out;
  for (const std::string& piece : parts) out += "/" + piece;
  return out.empty() ? "/" : out;
}

// The check of LastPart::Change, on what the host holds now: the directory
// that will hold the change lies inside the drive once every link on the way
// is followed, and the name itself, when it is a link, leads to something
// inside the drive. A link that leads nowhere is refused too: creating
// through it would make its target, wherever that is. EXISTS and ISDIR are
// set from the host.
unsigned CheckChange(ResolvedPath* out) {
  if (out->isRoot) return 0;
  struct stat st;
  if (!InsideDrive(*out->drive, out->parentHost))
    return Host().stat(out->parentHost.c_str(), &st) == 0 ? ERROR_ACCESS_DENIED
                                                          : ERROR_PATH_NOT_FOUND;
  if (Host().lstat(out->host.c_str(), &st) != 0) {
    out->exists = out->isDir = false;
    return 0;
  }
  if (S_ISLNK(st.st_mode) &&
      (!InsideDrive(*out->drive, out->host) || Host().stat(out->host.c_str(), &st) != 0))
    return ERROR_ACCESS_DENIED;
  out->exists = true;
  out->isDir = S_ISDIR(st.st_mode);
  return 0;
}

}  // namespace

std::string JoinHost(const std::string& dir, const std::string& name) {
  std::string path;
  path.reserve(dir.size() + 1 + name.size());
  if (dir != "/") path = dir;
  path += '/';
  path += name;
  return path;
}

bool InsideDrive(const MachineDrive& drive, const std::string& hostPath) {
  char* resolved = Host().realpath(hostPath.c_str(), nullptr);
  if (resolved == nullptr) return false;
  bool inside = DriveFolderHolds(drive, resolved);
  std::free(resolved);
  return inside;
}

namespace {

// ResolveDosPath once the drive is known and its folder checked (or left
// to the caller): PARTS are the path's components from the root.
unsigned ResolveOnDrive(const MachineDrive* drive, char letter, const std::vector<std::string>& parts,
                        LastPart last, ResolvedPath* out) {
  out->drive = drive;
  out->dos = std::string(1, letter) + ":\\";
  for (size_t i = 0; i < parts.size(); ++i) {
    if (i) out->dos += '\\';
    out->dos += UpperAscii(parts[i]);
  }
  std::string host = drive->root;
  if (parts.empty()) {
    out->host = out->parentHost = host;
    out->isRoot = out->exists = out->isDir = true;
    return 0;
  }
  for (size_t i = 0; i + 1 < parts.size(); ++i) {
    if (!ValidName(parts[i], false)) return ERROR_PATH_NOT_FOUND;
    CachedEntry entry;
    if (DirCacheFind(host, parts[i], DirLookup::OnTheWay, &entry) != 1) return ERROR_PATH_NOT_FOUND;
    std::string next = JoinHost(host, entry.name);
    if (entry.type == DT_LNK && !InsideDrive(*drive, next)) return ERROR_ACCESS_DENIED;
    if (!EntryIsDir(entry, next)) return ERROR_PATH_NOT_FOUND;
    host = next;
  }
  const std::string& name = parts.back();
  out->parentHost = host;
  out->name = name;
  if (last == LastPart::Pattern) {
    if (!ValidName(name, true)) return ERROR_PATH_NOT_FOUND;
    out->host = JoinHost(host, name);
    return 0;
  }
  if (!ValidName(name, false)) return ERROR_FILE_NOT_FOUND;
  CachedEntry entry;
  int found = DirCacheFind(host, name, DirLookup::Last, &entry);
  if (found < 0) return ERROR_PATH_NOT_FOUND;
  if (found == 0) {
    // A name is missing only once the host was asked about its directory.
    out->parentSeen = true;
    out->host = JoinHost(host, name);
    return last == LastPart::Change ? CheckChange(out) : 0;
  }
  out->host = JoinHost(host, entry.name);
  if (entry.type == DT_LNK && !InsideDrive(*drive, out->host)) return ERROR_ACCESS_DENIED;
  out->exists = true;
  out->isDir = EntryIsDir(entry, out->host);
  return last == LastPart::Change ? CheckChange(out) : 0;
}

}  // namespace

unsigned DriveError(const ResolvedPath& resolved, unsigned error) {
  if (error != 0 && resolved.drive != nullptr && !resolved.parentSeen &&
      !DriveFolderExists(*resolved.drive))
    return ERROR_NOT_READY;
  return error;
}

unsigned ResolveDosPath(const char* dosPath, LastPart last, ResolvedPath* out, DriveCheck check) {
  *out = ResolvedPath();
  if (!MachineIsOpen()) return ERROR_INVALID_DRIVE;
  if (dosPath == nullptr) return ERROR_PATH_NOT_FOUND;
  EnsureCurrent();
  const PathState& state = State();
  std::string text = dosPath;
  char letter = state.drive;
  if (text.size() >= 2 && text[1] == ':') {
    letter = static_cast<char>(std::toupper(static_cast<unsigned char>(text[0])));
    text.erase(0, 2);
  } else if (text.empty()) {
    return last == LastPart::Name ? ERROR_FILE_NOT_FOUND : ERROR_PATH_NOT_FOUND;
  }
  const MachineDrive* drive = FindDrive(letter);
  if (drive == nullptr) return ERROR_INVALID_DRIVE;
  std::vector<std::string> parts;
  if (text.empty() || !IsSeparator(text[0])) SplitInto(state.dirs[letter - 'A'], &parts);
  SplitInto(text, &parts);
  if (check == DriveCheck::First && !DriveFolderExists(*drive)) return ERROR_NOT_READY;
  unsigned error = ResolveOnDrive(drive, letter, parts, last, out);
  return check == DriveCheck::ByCaller ? DriveError(*out, error) : error;
}

unsigned DosToHost(const std::string& dosPath, std::string* hostPath) {
  ResolvedPath resolved;
  unsigned error = ResolveDosPath(dosPath.c_str(), LastPart::Name, &resolved);
  if (error == ERROR_FILE_NOT_FOUND) error = ERROR_PATH_NOT_FOUND;
  if (error == 0 && hostPath != nullptr) *hostPath = resolved.host;
  return error;
}

bool HostToDos(const std::string& hostPath, std::string* dosPath) {
  if (!MachineIsOpen()) return false;
  std::string absolute = AbsoluteHost(hostPath);
  if (absolute.empty()) return false;
  const MachineDrive* drive = DriveHolding(absolute);
  if (drive == nullptr) {
    char* resolved = Host().realpath(absolute.c_str(), nullptr);
    if (resolved != nullptr) {
      absolute = resolved;
      std::free(resolved);
      drive = DriveHolding(absolute);
    }
  }
  if (drive == nullptr) return false;
  std::string rest = drive->root == "/" ? absolute.substr(1) : absolute.substr(drive->root.size());
  while (!rest.empty() && rest[0] == '/') rest.erase(0, 1);
  for (char& c : rest)
    if (c == '/') c = '\\';
  if (dosPath) *dosPath = std::string(1, drive->letter) + ":\\" + UpperAscii(rest);
  return true;
}

char CurrentDrive() {
  EnsureCurrent();
  return State().drive;
}

std::string CurrentDirectory(char drive) {
  EnsureCurrent();
  int index = std::toupper(static_cast<unsigned char>(drive)) - 'A';
  if (index < 0 || index >= 26) return "\\";
  const std::string& dir = State().dirs[index];
  return dir.empty() ? "\\" : dir;
}

void SetProgramDirectoryDos(const std::string& dosDirectory) {
  std::string dir = UpperAscii(dosDirectory);
  while (dir.size() > 3 && (dir.back() == '\\' || dir.back() == '/')) dir.pop_back();
  State().programDir = dir;
}

const std::string& ProgramDirectoryDos() { return State().programDir; }

void ResetPathState() { State() = PathState(); }

}  // namespace w16
