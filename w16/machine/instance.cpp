// instance.cpp - the previous-instance lock and the list of running modules.
//
// The lock is a file in the machine folder held with flock by the running
// program: the kernel lets go of it when the process ends, also when it
// crashes, so a stale lock never blocks the next run. Running modules are
// the [modules] loaded= list plus the programs that other processes run from
// inside the machine's drives (/proc/PID/exe, named by their DOS file name)
// of [modules] running= (yes: every drive; no: none; or the drive letters,
// "C" or "C,D"): a machine whose drive maps the host's root would otherwise
// count every host program of a module's name (an unzip that runs
// elsewhere), which a test machine must not see by chance.
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cctype>
#include <climits>
#include <map>
#include <string>

#include "base/hostio.h"
#include "machine/ini.h"
#include "machine/machine.h"
#include "w16/layer.h"

namespace w16 {
namespace {

// Locks this process holds: upper-case module name -> open descriptor.
std::map<std::string, int>& Locks() {
  static std::map<std::string, int> locks;
  return locks;
}

ResetHook resetLocks(ReleaseInstanceLocks);
MachineForgetHook forgetLocks(ReleaseInstanceLocks);

// The file name of a DOS or host path, in upper case.
std::string FileNameOf(const std::string& path) {
  size_t cut = path.find_last_of("\\/:");
  return UpperAscii(cut == std::string::npos ? path : path.substr(cut + 1));
}

std::string WithoutExtension(const std::string& name) {
  size_t dot = name.rfind('.');
  return dot == std::string::npos ? name : name.substr(0, dot);
}

// Names match without regard to case; one without an extension matches the
// other's name without its extension.
bool SameModule(const std::string& wanted, const std::string& candidate) {
  std::string a = FileNameOf(wanted), b = FileNameOf(candidate);
  if (a.empty() || b.empty()) return false;
  if (a == b) return true;
  bool aPlain = a.find('.') == std::string::npos, bPlain = b.find('.') == std::string::npos;
  if (aPlain && !bPlain) return a == WithoutExtension(b);
  if (bPlain && !aPlain) return b == WithoutExtension(a);
  return false;
}

// True when another process runs MODULENAME from one of the drives DRIVES
// lists (upper-case letters; empty for every drive).
bool RunningFromDrive(const std::string& moduleName, const std::string& drives) {
  DIR* proc = Host().opendir("/proc");
  if (proc == nullptr) return false;
  std::string self = std::to_string(getpid());
  bool found = false;
  while (!found) {
    struct dirent* entry = Host().readdir(proc);
    if (entry == nullptr) break;
    const char* pid = entry->d_name;
    if (!std::isdigit(static_cast<unsigned char>(pid[0])) || self == pid) continue;
    char target[PATH_MAX];
    ssize_t length = readlink(("/proc/" + std::string(pid) + "/exe").c_str(), target, sizeof target - 1);
    if (length <= 0) continue;
    target[length] = '\0';
    std::string exe = target;
    const std::string deleted = " (deleted)";
    if (exe.size() > deleted.size() && exe.compare(exe.size() - deleted.size(), deleted.size(), deleted) == 0)
      exe.erase(exe.size() - deleted.size());
    // The kernel gives the resolved path, so the drive table can be asked as is.
    const MachineDrive* drive = SameModule(moduleName, exe) ? DriveHolding(exe) : nullptr;
    if (drive != nullptr && (drives.empty() || drives.find(drive->letter) != std::string::npos))
      found = true;
  }
  Host().closedir(proc);
  return found;
}

}  // namespace

void ReleaseInstanceLocks() {
  for (auto& lock : Locks()) ::close(lock.second);
  Locks().clear();
}

bool TakeInstanceLock(const std::string& moduleName) {
  if (!MachineIsOpen()) return false;
  std::string key;
  for (char c : FileNameOf(moduleName))
    key += std::isalnum(static_cast<unsigned char>(c)) || c == '.' || c == '_' || c == '-' ? c : '_';
  if (key.empty()) return false;
  if (Locks().count(key)) return true;
  std::string path = MachineFolder() + "/instance-" + key + ".lock";
  int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
  if (fd < 0) return false;
  if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
    ::close(fd);
    return false;
  }
  Locks()[key] = fd;
  return true;
}

bool MachineModuleLoaded(const std::string& moduleName) {
  if (!MachineIsOpen() || moduleName.empty()) return false;
  std::string list = MachineSetting("modules", "loaded", "");
  size_t start = 0;
  while (start <= list.size()) {
    size_t end = list.find(',', start);
    if (end == std::string::npos) end = list.size();
    std::string item = list.substr(start, end - start);
    size_t first = item.find_first_not_of(" \t"), last = item.find_last_not_of(" \t");
    if (first != std::string::npos && SameModule(moduleName, item.substr(first, last - first + 1)))
      return true;
    start = end + 1;
  }
  std::string running = UpperAscii(MachineSetting("modules", "running", "yes"));
  if (running == "NO" || running == "NONE") return false;
  if (running == "YES" || running == "ALL") return RunningFromDrive(moduleName, "");
  std::string drives;
  for (char c : running)
    if (c >= 'A' && c <= 'Z') drives += c;
  return !drives.empty() && RunningFromDrive(moduleName, drives);
}

}  // namespace w16
