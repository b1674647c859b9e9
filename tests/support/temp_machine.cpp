// temp_machine.cpp - the temporary machine of temp_machine.h.
#include "temp_machine.h"

#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "w16/layer.h"

namespace fs = std::filesystem;

namespace zubtest {

TempMachine::TempMachine(const MachineOptions& options) {
  w16::MachineSpec spec;
  spec.running = options.running;
  spec.depth = options.depth;
  spec.size = options.size;
  spec.extraIni = options.extraIni;
  std::string error;
  if (!w16::MakeTemporaryMachine("zubmachine", spec, &folder_, &error))
    throw std::runtime_error("temporary machine: " + error);
  w16::ResetLayer();
}

TempMachine::~TempMachine() {
  // Before the folder goes, so that the layer is reset while its machine's files still exist.
  w16::ResetLayer();
  w16::RemoveMachine(folder_);
}

std::string TempMachine::hostC(const std::string& dosPath) const {
  std::string rest = dosPath;
  // Whatever the drive letter, it is dropped and the path lands on drive C.
  if (rest.size() >= 2 && rest[1] == ':') rest = rest.substr(2);
  for (char& c : rest)
    if (c == '\\') c = '/';
  while (!rest.empty() && rest[0] == '/') rest.erase(0, 1);
  // "C:\\ZUB25\\IDB" gives folder_/drive_c/ZUB25/IDB; "C:\\" or an empty path gives drive_c
  // itself, without a trailing slash. Letter case is kept.
  return folder_ + "/drive_c" + (rest.empty() ? "" : "/" + rest);
}

std::string TempMachine::writeFile(const std::string& hostPath, const std::string& content) const {
  fs::create_directories(fs::path(hostPath).parent_path());
  // Replaces an existing file; binary keeps CR LF pairs and zero bytes as given.
  std::ofstream out(hostPath, std::ios::binary | std::ios::trunc);
  out << content;
  if (!out) throw std::runtime_error("cannot write " + hostPath);
  return hostPath;
}

std::string TempMachine::readFile(const std::string& hostPath) const {
  // A file that cannot be opened reads as an empty string, so a test that must tell missing from
  // empty has to check existence itself.
  std::ifstream in(hostPath, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

}  // namespace zubtest
