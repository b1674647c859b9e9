// privmachine.h - a machine of mkpkg's own in a temporary folder (drive C:
// with C:\WINDOWS and C:\OUT, a 24-bit screen), for the commands that run
// the layer: verify extracts on it, build measures the dialogs' texts on it.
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
  // Makes the folder and opens it in the layer; false and one line in *error.
  bool Open(std::string* error);
  // The host path of a file in C:\.
  std::string Host(const std::string& name) const { return folder_ + "/drive_c/" + name; }

 private:
  std::string folder_;
};

}  // namespace mkpkg
