// drive.cpp - GetDriveType, GetWindowsDirectory and GetSystemDirectory,
// from the machine's drive table and its [windows] dir=.
#include <cstring>
#include <string>

#include "machine/machine.h"
#include "w16/layer.h"

using namespace w16;

namespace {

// The platform's copy-out rule for directory names: the length without the
// zero when it fits, else the size needed (with the zero) and nothing copied.
UINT CopyOut(const std::string& text, LPSTR buffer, UINT size) {
  if (buffer == nullptr || text.size() + 1 > size) return static_cast<UINT>(text.size() + 1);
  std::memcpy(buffer, text.c_str(), text.size() + 1);
  return static_cast<UINT>(text.size());
}

}  // namespace

// GetDriveType: iDrive 0 is A. A letter not in [drives] gives 0, a drive
// whose folder is missing 1 (no root directory), then removable 2, fixed 3,
// remote 4; a CD-ROM reports 4 too, as the CD-ROM extensions made it look
// like a network drive.
UINT WINAPI GetDriveType(int iDrive) {
  UINT type = DRIVE_UNKNOWN;
  const MachineDrive* drive = (iDrive >= 0 && iDrive < 26) ? FindDrive(static_cast<char>('A' + iDrive)) : nullptr;
  if (drive != nullptr) {
    if (!DriveFolderExists(*drive)) type = DRIVE_NO_ROOT_DIR;
    else if (drive->kind == DriveKind::Removable) type = DRIVE_REMOVABLE;
    else if (drive->kind == DriveKind::Fixed) type = DRIVE_FIXED;
    else type = DRIVE_REMOTE;
  }
  W16_TRACE("file", "GetDriveType(%d) = %u", iDrive, static_cast<unsigned>(type));
  return type;
}

// GetWindowsDirectory: "C:\WINDOWS" (no trailing backslash unless it is a
// root); a buffer too small gets nothing and the size it needs.
UINT WINAPI GetWindowsDirectory(LPSTR lpszSysPath, UINT cbSysPath) {
  UINT result = CopyOut(WindowsDirectoryDos(), lpszSysPath, cbSysPath);
  W16_TRACE("file", "GetWindowsDirectory(%u) = %u", static_cast<unsigned>(cbSysPath),
            static_cast<unsigned>(result));
  return result;
}

// GetSystemDirectory: the SYSTEM directory below the Windows directory.
UINT WINAPI GetSystemDirectory(LPSTR lpszSysPath, UINT cbSysPath) {
  std::string windows = WindowsDirectoryDos();
  std::string system = windows + (windows.back() == '\\' ? "" : "\\") + "SYSTEM";
  UINT result = CopyOut(system, lpszSysPath, cbSysPath);
  W16_TRACE("file", "GetSystemDirectory(%u) = %u", static_cast<unsigned>(cbSysPath),
            static_cast<unsigned>(result));
  return result;
}
