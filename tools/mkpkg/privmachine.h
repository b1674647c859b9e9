// privmachine.h - a machine of mkpkg's own in a temporary folder, for the
// commands that run the layer: C: with C:\WINDOWS, D: empty, a 24-bit
// screen, and optionally P:, a host folder read-only (the package's, which
// list and verify read through setup's reader; verify stages on C: and
// extracts into the root of D:, where a name of the longest length that the
// program takes still fits a path). Build measures the dialogs' texts on it.
// The folder is removed again, and the layer reset, when it goes.
#pragma once

#include <string>

namespace mkpkg {

class PrivateMachine {
 public:
  PrivateMachine() = default;
  PrivateMachine(const PrivateMachine&) = delete;
  PrivateMachine& operator=(const PrivateMachine&) = delete;
  ~PrivateMachine();
  // Makes the folder and opens it in the layer, with PACKAGEFOLDER as P:
  // when it is not empty; false and one line in *error.
  bool Open(std::string* error, const std::string& packageFolder = "");
  // The host path of a file in C:\ or D:\.
  std::string Host(const std::string& name) const { return folder_ + "/drive_c/" + name; }
  std::string HostD(const std::string& name) const { return folder_ + "/drive_d/" + name; }

 private:
  std::string folder_;
};

}  // namespace mkpkg
