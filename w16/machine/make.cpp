// make.cpp - MakeMachine, MakeTemporaryMachine and RemoveMachine: the one
// place that writes a machine folder (machine.ini, the drives' folders, the
// Windows directory with SYSTEM and an empty WIN.INI) for `w16 init`, the
// tools' private machines and the tests.
//
// Rests on std::filesystem; the machine is then read back by OpenMachine,
// so a machine that this code writes is one that the layer accepts.
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "w16/layer.h"

namespace fs = std::filesystem;

namespace w16 {
namespace {

// FOLDER of a drive as machine.ini gives it: empty for MACHINE/drive_x,
// relative to the machine's folder, or absolute.
fs::path DriveFolder(const std::string& machine, const MachineDriveSpec& drive) {
  if (drive.folder.empty())
    return fs::path(machine) /
           (std::string("drive_") + static_cast<char>(std::tolower(drive.letter)));
  fs::path folder(drive.folder);
  return folder.is_absolute() ? folder : fs::path(machine) / folder;
}

std::string MachineIniText(const MachineSpec& spec) {
  std::ostringstream ini;
  ini << "; A machine for the w16 layer: one PC, its drives, its Windows and its screen.\n"
      << "[drives]\n";
  for (const MachineDriveSpec& drive : spec.drives)
    ini << drive.letter << "=" << drive.kind << (drive.folder.empty() ? "" : "," + drive.folder)
        << "\n";
  for (const MachineDriveSpec& drive : spec.drives) {
    if (drive.free.empty() && drive.cluster.empty()) continue;
    ini << "[drive " << drive.letter << "]\n";
    if (!drive.free.empty()) ini << "free=" << drive.free << "\n";
    if (!drive.cluster.empty()) ini << "cluster=" << drive.cluster << "\n";
  }
  ini << "[windows]\ndir=" << spec.windowsDir << "\n"
      << "[modules]\nrunning=" << spec.running << "\n"
      << "[environment]\nPATH=" << spec.windowsDir << "\n"
      << "[display]\ndepth=" << spec.depth << "\nsize=" << spec.size << "\n"
      << spec.extraIni;
  if (!spec.extraIni.empty() && spec.extraIni.back() != '\n') ini << "\n";
  return ini.str();
}

bool Fail(std::string* error, const std::string& what) {
  if (error) *error = what;
  return false;
}

}  // namespace

bool MakeMachine(const std::string& folder, const MachineSpec& spec, std::string* error) {
  std::error_code ec;
  fs::create_directories(folder, ec);
  if (ec) return Fail(error, "cannot make " + folder + ": " + ec.message());
  const MachineDriveSpec* windowsDrive = nullptr;
  char windowsLetter =
      static_cast<char>(std::toupper(static_cast<unsigned char>(spec.windowsDir[0])));
  for (const MachineDriveSpec& drive : spec.drives) {
    if (drive.letter == windowsLetter) windowsDrive = &drive;
    fs::path root = DriveFolder(folder, drive);
    fs::create_directories(root, ec);
    if (ec) return Fail(error, "cannot make " + root.string() + ": " + ec.message());
  }
  if (spec.makeWindows) {
    if (windowsDrive == nullptr || spec.windowsDir.size() < 3)
      return Fail(error,
                  "the Windows directory " + spec.windowsDir + " lies on no drive of the machine");
    std::string rest = spec.windowsDir.substr(3);
    for (char& c : rest)
      if (c == '\\') c = '/';
    fs::path windows = DriveFolder(folder, *windowsDrive) / rest;
    fs::create_directories(windows / "SYSTEM", ec);
    if (ec)
      return Fail(error, "cannot make " + (windows / "SYSTEM").string() + ": " + ec.message());
    if (!fs::exists(windows / "WIN.INI", ec)) {
      std::ofstream winIni(windows / "WIN.INI");
      if (!winIni) return Fail(error, "cannot write " + (windows / "WIN.INI").string());
    }
  }
  fs::path iniPath = fs::path(folder) / "machine.ini";
  std::ofstream out(iniPath, std::ios::binary | std::ios::trunc);
  out << MachineIniText(spec);
  out.close();
  if (!out) return Fail(error, "cannot write " + iniPath.string());
  return OpenMachine(folder, error);
}

bool MakeTemporaryMachine(const std::string& prefix, const MachineSpec& spec, std::string* folder,
                          std::string* error) {
  std::error_code ec;
  std::string pattern = (fs::temp_directory_path(ec) / (prefix + "-XXXXXX")).string();
  if (ec || mkdtemp(pattern.data()) == nullptr)
    return Fail(error, "cannot make a temporary machine folder");
  *folder = pattern;
  if (MakeMachine(pattern, spec, error)) return true;
  RemoveMachine(pattern);
  folder->clear();
  return false;
}

void RemoveMachine(const std::string& folder) {
  std::error_code ec;
  if (MachineIsOpen() && MachineFolder() == fs::weakly_canonical(folder, ec).string())
    CloseMachine();
  // A test may have taken the write permission of what it made; the folder
  // goes all the same.
  std::error_code ignored;
  fs::permissions(folder, fs::perms::owner_all, fs::perm_options::add, ignored);
  for (auto it = fs::recursive_directory_iterator(folder, ignored);
       it != fs::recursive_directory_iterator(); it.increment(ignored))
    if (!it->is_symlink(ignored))
      fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ignored);
  fs::remove_all(folder, ignored);
}

}  // namespace w16
