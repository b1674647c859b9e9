// privmachine.cpp - mkpkg's private temporary machine (privmachine.h), made
// by the layer's one machine maker.
#include "privmachine.h"

#include "w16/layer.h"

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
  w16::MachineSpec spec;
  spec.drives = {{'C', "fixed", "", "", ""}, {'D', "fixed", "", "", ""}};
  if (!packageFolder.empty()) {
    spec.drives.push_back({'P', "fixed", packageFolder, "", ""});
    spec.extraIni = "[drive P]\nreadonly=yes\n";
  }
  spec.running = "no";
  return w16::MakeTemporaryMachine("mkpkg-machine", spec, &folder_, error);
}

PrivateMachine::~PrivateMachine() {
  if (folder_.empty()) return;
  w16::ResetLayer();
  w16::RemoveMachine(folder_);
}

}  // namespace mkpkg
