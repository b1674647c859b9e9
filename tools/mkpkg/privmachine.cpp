// privmachine.cpp - mkpkg's private temporary machine (privmachine.h).
#include "privmachine.h"

#include <filesystem>

#include "w16/layer.h"

namespace fs = std::filesystem;

namespace mkpkg {

bool PrivateMachine::Open(std::string* error) {
  w16::MachineSpec spec;
  spec.drives = {w16::MachineDriveSpec()};  // C: alone
  spec.running = "no";
  if (!w16::MakeTemporaryMachine("mkpkg-machine", spec, &folder_, error)) return false;
  std::error_code ec;
  fs::create_directories(folder_ + "/drive_c/OUT", ec);
  if (ec) *error = "cannot make " + folder_ + "/drive_c/OUT: " + ec.message();
  return !ec;
}

PrivateMachine::~PrivateMachine() {
  if (folder_.empty()) return;
  w16::ResetLayer();
  w16::RemoveMachine(folder_);
}

}  // namespace mkpkg
