// privmachine.cpp - mkpkg's private temporary machine (privmachine.h).
#include "privmachine.h"

#include <stdlib.h>

#include <filesystem>
#include <fstream>

#include "w16/layer.h"

namespace fs = std::filesystem;

namespace mkpkg {

namespace {

// machine.ini takes a folder as the rest of its line, up to a comment.
bool IniCanHold(const std::string& folder) {
  if (folder.empty() || folder.find_first_of(std::string("\r\n\0", 3)) != std::string::npos)
    return false;
  return folder.find(" ;") == std::string::npos && folder.find("\t;") == std::string::npos &&
         folder.back() != ' ' && folder.back() != '\t';
}

}  // namespace

bool PrivateMachine::Open(std::string* error, const std::string& packageFolder) {
  if (!packageFolder.empty() && !IniCanHold(packageFolder)) {
    *error = packageFolder + ": a folder whose name the platform layer cannot be given";
    return false;
  }
  std::error_code ec;
  std::string pattern = (fs::temp_directory_path(ec) / "mkpkg-machine-XXXXXX").string();
  if (ec || !mkdtemp(pattern.data())) {
    *error = "cannot make a temporary folder";
    return false;
  }
  folder_ = pattern;
  fs::create_directories(folder_ + "/drive_c/WINDOWS/SYSTEM", ec);
  fs::create_directories(folder_ + "/drive_d", ec);
  std::ofstream(folder_ + "/drive_c/WINDOWS/WIN.INI");
  std::ofstream ini(folder_ + "/machine.ini");
  ini << "[drives]\nC=fixed\nD=fixed\n";
  if (!packageFolder.empty()) ini << "P=fixed," << packageFolder << "\n[drive P]\nreadonly=yes\n";
  ini << "[windows]\ndir=C:\\WINDOWS\n[display]\ndepth=24\n";
  ini.close();
  if (ec || !ini) {
    *error = "cannot write the temporary machine in " + folder_;
    return false;
  }
  if (!w16::OpenMachine(folder_, error)) {
    *error = "temporary machine: " + *error;
    return false;
  }
  return true;
}

PrivateMachine::~PrivateMachine() {
  if (folder_.empty()) return;
  w16::ResetLayer();
  w16::CloseMachine();
  std::error_code ignored;
  fs::remove_all(folder_, ignored);
}

}  // namespace mkpkg
