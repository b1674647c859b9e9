// dosfile.cpp - the DOS file services by path and by handle over the Win32
// file calls: attributes, make and remove directory, rename, delete, open
// and close, and a file's date and time.
//
// Results are DOS error codes (doserror.h). The handle of _dos_open is an
// HFILE of the same kind as _lopen's, so the _l calls take it. Opens share
// as DOS compatibility mode does under Win32 (others may read and write).
#include "doserror.h"

namespace win32shim {

unsigned DosErrorOf(DWORD error) {
  switch (error) {
    case ERROR_ALREADY_EXISTS:
    case ERROR_DIR_NOT_EMPTY:
      return ERROR_ACCESS_DENIED;
    case ERROR_INVALID_NAME:
    case ERROR_BAD_PATHNAME:
    case ERROR_DIRECTORY:
      return ERROR_PATH_NOT_FOUND;
    case ERROR_DISK_FULL:
      return ERROR_HANDLE_DISK_FULL;
    default:
      return error != 0 && error < 90 ? static_cast<unsigned>(error) : ERROR_ACCESS_DENIED;
  }
}

bool DosStampOf(const FILETIME& utc, WORD* date, WORD* time) {
  SYSTEMTIME universal, local;
  FILETIME localTime;
  if (!FileTimeToSystemTime(&utc, &universal) ||
      !SystemTimeToTzSpecificLocalTime(nullptr, &universal, &local) ||
      !SystemTimeToFileTime(&local, &localTime))
    return false;
  return FileTimeToDosDateTime(&localTime, date, time) != 0;
}

bool FileTimeOf(WORD date, WORD time, FILETIME* utc) {
  FILETIME localTime;
  SYSTEMTIME local, universal;
  if (!DosDateTimeToFileTime(date, time, &localTime) || !FileTimeToSystemTime(&localTime, &local) ||
      !TzSpecificLocalTimeToSystemTime(nullptr, &local, &universal))
    return false;
  return SystemTimeToFileTime(&universal, utc) != 0;
}

namespace {

HANDLE HandleOf(HFILE file) { return reinterpret_cast<HANDLE>(static_cast<INT_PTR>(file)); }

// The drive letter of PATH as Win32 resolves it, upper case; 0 when none.
char DriveOf(LPCSTR path) {
  char full[MAX_PATH];
  DWORD length = GetFullPathNameA(path, MAX_PATH, full, nullptr);
  if (length < 2 || length >= MAX_PATH || full[1] != ':') return 0;
  return full[0] >= 'a' && full[0] <= 'z' ? static_cast<char>(full[0] - 'a' + 'A') : full[0];
}

}  // namespace
}  // namespace win32shim

using namespace win32shim;

// The attribute bits that DOS knows: read-only, hidden, system, directory,
// archive.
static const unsigned kDosAttributes = _A_RDONLY | _A_HIDDEN | _A_SYSTEM | _A_SUBDIR | _A_ARCH;

unsigned WINAPI _dos_getfileattr(LPCSTR path, unsigned* attrib) {
  DWORD found = GetFileAttributesA(path);
  if (found == INVALID_FILE_ATTRIBUTES) return LastDosError();
  *attrib = found & kDosAttributes;
  return 0;
}

// Directory and volume bits cannot be set, as under DOS.
unsigned WINAPI _dos_setfileattr(LPCSTR path, unsigned attrib) {
  DWORD wanted = attrib & (_A_RDONLY | _A_HIDDEN | _A_SYSTEM | _A_ARCH);
  if (!SetFileAttributesA(path, wanted == 0 ? FILE_ATTRIBUTE_NORMAL : wanted)) return LastDosError();
  return 0;
}

// A name that exists already, file or directory, is access denied.
unsigned WINAPI _dos_mkdir(LPCSTR path) {
  return CreateDirectoryA(path, nullptr) ? 0 : LastDosError();
}

unsigned WINAPI _dos_rmdir(LPCSTR path) {
  return RemoveDirectoryA(path) ? 0 : LastDosError();
}

// Within one drive only, and never over an existing name: DOS renames, it
// does not copy or replace.
unsigned WINAPI _dos_rename(LPCSTR oldpath, LPCSTR newpath) {
  if (DriveOf(oldpath) != DriveOf(newpath)) return ERROR_NOT_SAME_DEVICE;
  if (GetFileAttributesA(newpath) != INVALID_FILE_ATTRIBUTES) return ERROR_ACCESS_DENIED;
  return MoveFileExA(oldpath, newpath, 0) ? 0 : LastDosError();
}

unsigned WINAPI _dos_unlink(LPCSTR path) {
  DWORD found = GetFileAttributesA(path);
  if (found != INVALID_FILE_ATTRIBUTES && (found & FILE_ATTRIBUTE_DIRECTORY))
    return ERROR_ACCESS_DENIED;
  return DeleteFileA(path) ? 0 : LastDosError();
}

unsigned WINAPI _dos_open(LPCSTR path, unsigned mode, HFILE* handle) {
  static const DWORD kAccess[3] = {GENERIC_READ, GENERIC_WRITE, GENERIC_READ | GENERIC_WRITE};
  if ((mode & 3) > DOS_O_RDWR) return ERROR_INVALID_FUNCTION;
  DWORD found = GetFileAttributesA(path);
  if (found != INVALID_FILE_ATTRIBUTES && (found & FILE_ATTRIBUTE_DIRECTORY))
    return ERROR_ACCESS_DENIED;
  HANDLE file = CreateFileA(path, kAccess[mode & 3], FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                            OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return LastDosError();
  *handle = static_cast<HFILE>(reinterpret_cast<INT_PTR>(file));
  return 0;
}

unsigned WINAPI _dos_close(HFILE handle) {
  return CloseHandle(HandleOf(handle)) ? 0 : ERROR_INVALID_HANDLE;
}

unsigned WINAPI _dos_getftime(HFILE handle, WORD* date, WORD* time) {
  FILETIME written;
  if (!GetFileTime(HandleOf(handle), nullptr, nullptr, &written)) return ERROR_INVALID_HANDLE;
  return DosStampOf(written, date, time) ? 0 : ERROR_INVALID_DATA;
}

unsigned WINAPI _dos_setftime(HFILE handle, WORD date, WORD time) {
  FILETIME written;
  if (!FileTimeOf(date, time, &written)) return ERROR_INVALID_DATA;
  return SetFileTime(HandleOf(handle), nullptr, nullptr, &written) ? 0 : LastDosError();
}
