// session.cpp - the machine and DOS path of one idbtool run (session.h).
#include "session.h"

#include <stdlib.h>

#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "w16/layer.h"

namespace fs = std::filesystem;

namespace idbtool {
namespace {

// The limit covers the whole DOS path with its drive letter and colon, and both branches of Open
// apply it.
constexpr size_t kDosPathMax = 143;

bool HasDriveLetter(const std::string& path) {
  return path.size() >= 2 && std::isalpha(static_cast<unsigned char>(path[0])) && path[1] == ':';
}

}  // namespace

// Only the host-path branch of Open sets privateFolder_, so a machine that the caller named is
// closed here but its folder stays.
Session::~Session() {
  if (!privateFolder_.empty()) w16::RemoveMachine(privateFolder_);
  w16::CloseMachine();
}

bool Session::Open(const std::string& path, const std::string& machine, std::string* error) {
  // The MACHINE argument wins; the environment is asked only when it is empty.
  std::string folder = machine;
  if (folder.empty())
    if (const char* env = std::getenv("W16_MACHINE")) folder = env;

  // The first two characters alone decide: C:\DATA\A.DB is looked up on the machine, while a host
  // file named c:a.db has to be given as ./c:a.db.
  if (HasDriveLetter(path)) {
    if (folder.empty()) {
      *error = path + ": a DOS path needs a machine (--machine DIR or W16_MACHINE)";
      return false;
    }
    if (!w16::OpenMachine(folder, error)) {
      *error = "machine " + folder + ": " + *error;
      return false;
    }
    if (path.size() > kDosPathMax) {
      *error = path + ": longer than a DOS path can be (143 characters)";
      return false;
    }
    if (w16::DosToHost(path, &hostPath_) != 0) {
      *error = path + ": no such drive or directory on the machine";
      return false;
    }
    dosPath_ = path;
    return true;
  }

  std::error_code ec;
  fs::path absolute = fs::absolute(path, ec).lexically_normal();
  if (ec) {
    *error = path + ": " + ec.message();
    return false;
  }
  hostPath_ = absolute.string();
  dosPath_ = "Z:" + hostPath_;
  for (char& c : dosPath_)
    if (c == '/') c = '\\';
  if (dosPath_.size() > kDosPathMax) {
    *error = path + ": the host path is too long to name as a DOS path (" +
             std::to_string(dosPath_.size()) + " of at most 143 characters with Z:)";
    return false;
  }
  w16::MachineSpec spec;
  spec.drives = {{'Z', "remote", "/", "", ""}};
  spec.windowsDir = "Z:\\TMP";
  spec.makeWindows = false;  // the host's /tmp: nothing of the machine's own goes there
  spec.running = "no";
  if (!w16::MakeTemporaryMachine("idbtool", spec, &privateFolder_, error)) {
    *error = "temporary machine: " + *error;
    return false;
  }
  return true;
}

std::string Session::Sibling(const std::string& name) const {
  // In C:\DATA\A.DB the last backslash is at index 7, so the first 8 characters, C:\DATA\, are
  // kept before NAME.
  size_t slash = dosPath_.rfind('\\');
  // Without a backslash the path is "X:NAME", relative to the drive's current directory.
  return (slash == std::string::npos ? dosPath_.substr(0, 2) : dosPath_.substr(0, slash + 1)) +
         name;
}

}  // namespace idbtool
