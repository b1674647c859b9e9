// session.h - where idbtool's files live: the machine it works on and the
// DOS path that the program's database code is given.
//
// A path with a drive letter, with a machine named by --machine or
// W16_MACHINE, is a DOS path of that machine. Any other path is a host path:
// a private temporary machine whose Z: maps the host's root gives it a DOS
// name (Z:\home\...), and is removed when the session ends.
#pragma once

#include <string>

namespace idbtool {

class Session {
 public:
  Session() = default;
  ~Session();
  Session(const Session&) = delete;
  Session& operator=(const Session&) = delete;

  // Opens the machine for PATH (MACHINE may be empty) and sets dosPath and
  // hostPath. On failure gives false with one line in *error.
  bool Open(const std::string& path, const std::string& machine, std::string* error);

  const std::string& dosPath() const { return dosPath_; }
  const std::string& hostPath() const { return hostPath_; }

  // The DOS path of a file beside the database (NAME is an 8.3 name).
  std::string Sibling(const std::string& name) const;

 private:
  std::string privateFolder_;  // the temporary machine's folder; empty when none
  std::string dosPath_;
  std::string hostPath_;
};

}  // namespace idbtool
