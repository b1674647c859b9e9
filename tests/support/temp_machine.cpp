// temp_machine.cpp - the temporary machine of temp_machine.h.
#include "temp_machine.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "w16/layer.h"

namespace fs = std::filesystem;

namespace zubtest {

TempMachine::TempMachine(const MachineOptions& options) {
  std::string pattern = (fs::temp_directory_path() / "zubmachine-XXXXXX").string();
  if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  folder_ = pattern;
  fs::create_directories(fs::path(folder_) / "drive_c" / "WINDOWS" / "SYSTEM");
  fs::create_directories(fs::path(folder_) / "drive_a");
  writeFile(folder_ + "/drive_c/WINDOWS/WIN.INI", "");
  std::ostringstream ini;
  ini << "[drives]\nC=fixed\nA=removable\nZ=remote,/\n"
      << "[windows]\ndir=C:\\WINDOWS\n"
      << "[environment]\nPATH=C:\\WINDOWS\n"
      << "[display]\ndepth=" << options.depth << "\nsize=" << options.size << "\n"
      << options.extraIni << "\n";
  writeFile(folder_ + "/machine.ini", ini.str());
  std::string error;
  if (!w16::OpenMachine(folder_, &error)) throw std::runtime_error("OpenMachine: " + error);
  w16::ResetLayer();
}

TempMachine::~TempMachine() {
  w16::ResetLayer();
  w16::CloseMachine();
  std::error_code ignored;
  fs::permissions(folder_, fs::perms::owner_all, fs::perm_options::add, ignored);
  for (auto it = fs::recursive_directory_iterator(folder_, ignored);
       it != fs::recursive_directory_iterator(); it.increment(ignored))
    fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ignored);
  fs::remove_all(folder_, ignored);
}

std::string TempMachine::hostC(const std::string& dosPath) const {
  std::string rest = dosPath;
  if (rest.size() >= 2 && rest[1] == ':') rest = rest.substr(2);
  for (char& c : rest)
    if (c == '\\') c = '/';
  while (!rest.empty() && rest[0] == '/') rest.erase(0, 1);
  return folder_ + "/drive_c" + (rest.empty() ? "" : "/" + rest);
}

std::string TempMachine::writeFile(const std::string& hostPath, const std::string& content) const {
  fs::create_directories(fs::path(hostPath).parent_path());
  std::ofstream out(hostPath, std::ios::binary | std::ios::trunc);
  out << content;
  if (!out) throw std::runtime_error("cannot write " + hostPath);
  return hostPath;
}

std::string TempMachine::readFile(const std::string& hostPath) const {
  std::ifstream in(hostPath, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

}  // namespace zubtest
