// temp_machine.h - a temporary machine for tests.
//
// Makes a machine folder under the system's temporary directory with the
// layer's MakeMachine (C: fixed, A: removable, Z: remote onto the host's
// root, C:\WINDOWS with an empty WIN.INI and SYSTEM), opens it in the layer
// with every module reset, and removes it again when the test ends, also
// when the test fails. Programs that run on the host do not count as loaded
// modules unless a test asks for them.
#pragma once

#include <string>

namespace zubtest {

struct MachineOptions {
  std::string extraIni;   // appended to machine.ini (more drives, [drive C] free=, ...)
  int depth = 24;         // [display] depth
  std::string size = "640x480";
  std::string running = "no";  // [modules] running=: no host program counts as a loaded module
};

class TempMachine {
 public:
  explicit TempMachine(const MachineOptions& options = {});
  ~TempMachine();
  TempMachine(const TempMachine&) = delete;
  TempMachine& operator=(const TempMachine&) = delete;

  const std::string& folder() const { return folder_; }
  // The host path of a path on drive C: ("ZUB25\\VORA.EXE" or "C:\\ZUB25").
  std::string hostC(const std::string& dosPath) const;
  // Writes a host file (creating its directories) and gives its path.
  std::string writeFile(const std::string& hostPath, const std::string& content) const;
  std::string readFile(const std::string& hostPath) const;

 private:
  std::string folder_;
};

}  // namespace zubtest
