// privmachine.cpp - mkpkg's private temporary machine (privmachine.h).
#include "privmachine.h"

#include <stdlib.h>

#include <filesystem>
#include <fstream>

#include "w16/layer.h"

namespace fs = std::filesystem;

namespace mkpkg {

bool PrivateMachine::Open(std::string* error) {
  std::string pattern = (fs::temp_directory_path() / "mkpkg-machine-XXXXXX").string();
  if (!mkdtemp(pattern.data())) {
    *error = "cannot make a temporary folder";
    return false;
  }
  folder_ = pattern;
  fs::create_directories(folder_ + "/drive_c/WINDOWS/SYSTEM");
  fs::create_directories(folder_ + "/drive_c/OUT");
  std::ofstream(folder_ + "/drive_c/WINDOWS/WIN.INI");
  std::ofstream(folder_ + "/machine.ini")
      << "[drives]\nC=fixed\n[windows]\ndir=C:\\WINDOWS\n[display]\ndepth=24\n";
  return w16::OpenMachine(folder_, error);
}

PrivateMachine::~PrivateMachine() {
  if (folder_.empty()) return;
  w16::ResetLayer();
  w16::CloseMachine();
  std::error_code ignored;
  fs::remove_all(folder_, ignored);
}

}  // namespace mkpkg
