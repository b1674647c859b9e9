// attrib.cpp - _dos_getfileattr and _dos_setfileattr, and the attribute
// rules of attrib.h, on stat, chmod and the user.DOSATTRIB extended attribute.
#include "dos/attrib.h"

#include <errno.h>
#include <sys/xattr.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "dos/dircache.h"
#include "dos/path.h"
#include "base/hostio.h"
#include "machine/machine.h"
#include "w16/layer.h"

namespace w16 {
namespace {

constexpr const char* kAttrName = "user.DOSATTRIB";
constexpr unsigned kStoredBits = _A_RDONLY | _A_HIDDEN | _A_SYSTEM | _A_ARCH;

// Drives whose file system has refused extended attributes (ENOTSUP), so
// that they are not asked again for every directory entry.
std::array<bool, 26>& NoXattr() {
  static std::array<bool, 26> state{};
  return state;
}

ResetHook resetAttributes(ResetAttributeState);
MachineForgetHook forgetAttributes(ResetAttributeState);

bool& DriveLacksXattr(const MachineDrive& drive) { return NoXattr()[drive.letter - 'A']; }

// The stored attribute byte, or -1 when there is none.
int ReadStored(const MachineDrive& drive, const std::string& hostPath) {
  if (DriveLacksXattr(drive)) return -1;
  char text[64];
  ssize_t length = Host().getxattr(hostPath.c_str(), kAttrName, text, sizeof text - 1);
  if (length < 0) {
    if (errno == ENOTSUP) DriveLacksXattr(drive) = true;
    return -1;
  }
  text[length] = '\0';
  if (length < 3 || text[0] != '0' || (text[1] != 'x' && text[1] != 'X')) return -1;
  char* end = nullptr;
  unsigned long value = std::strtoul(text + 2, &end, 16);
  if (end == text + 2) return -1;
  return static_cast<int>(value & 0xFF);
}

bool BaseNameHidden(const std::string& hostPath) {
  size_t slash = hostPath.rfind('/');
  return slash != std::string::npos && slash + 1 < hostPath.size() && hostPath[slash + 1] == '.';
}

}  // namespace

void ResetAttributeState() { NoXattr() = {}; }

unsigned EntryAttributes(const MachineDrive& drive, const std::string& hostPath,
                         const struct stat& st, bool root) {
  if (root) {
    // DOS keeps no entry for a root; the query reports a directory, and a
    // write-protected one as read-only, so that a write test on it works.
    unsigned attrib = _A_SUBDIR;
    if (drive.readOnly || (st.st_mode & S_IWUSR) == 0) attrib |= _A_RDONLY;
    return attrib;
  }
  int stored = ReadStored(drive, hostPath);
  unsigned attrib = 0;
  if (S_ISDIR(st.st_mode)) {
    attrib = _A_SUBDIR;
    if (stored >= 0) attrib |= static_cast<unsigned>(stored) & (_A_RDONLY | _A_HIDDEN | _A_SYSTEM);
  } else {
    if ((st.st_mode & S_IWUSR) == 0) attrib |= _A_RDONLY;
    attrib |= stored >= 0 ? static_cast<unsigned>(stored) & (_A_HIDDEN | _A_SYSTEM | _A_ARCH)
                          : _A_ARCH;
  }
  if (BaseNameHidden(hostPath)) attrib |= _A_HIDDEN;
  return attrib;
}

unsigned SetEntryAttributes(const MachineDrive& drive, const std::string& hostPath,
                            const struct stat& st, unsigned attrib) {
  if (attrib & ~kStoredBits) return ERROR_ACCESS_DENIED;
  if (drive.readOnly) return ERROR_WRITE_PROTECT;
  const HostTable& host = Host();
  bool dir = S_ISDIR(st.st_mode);
  if (!dir) {
    mode_t mode = st.st_mode & 07777;
    mode = (attrib & _A_RDONLY) ? (mode & ~(S_IWUSR | S_IWGRP | S_IWOTH)) : (mode | S_IWUSR);
    if (mode != (st.st_mode & 07777) && host.chmod(hostPath.c_str(), mode) != 0)
      return ERROR_ACCESS_DENIED;
  }
  // Whatever the permissions cannot say goes into the extended attribute;
  // a plain file with the archive bit (the usual case) needs none.
  unsigned extra = attrib & (dir ? (_A_RDONLY | _A_HIDDEN | _A_SYSTEM) : (_A_HIDDEN | _A_SYSTEM));
  bool plain = dir ? extra == 0 : (extra == 0 && (attrib & _A_ARCH));
  if (plain) {
    if (!DriveLacksXattr(drive) && host.removexattr(hostPath.c_str(), kAttrName) != 0 &&
        errno == ENOTSUP)
      DriveLacksXattr(drive) = true;
    return 0;
  }
  char text[16];
  std::snprintf(text, sizeof text, "0x%x", attrib & (dir ? (extra | _A_SUBDIR) : attrib));
  if (host.setxattr(hostPath.c_str(), kAttrName, text, std::strlen(text), 0) != 0) {
    if (errno == ENOTSUP) DriveLacksXattr(drive) = true;
    // Without extended attributes only the archive bit may be lost quietly:
    // hidden and system would be a promise the disk cannot keep.
    return (extra == 0) ? 0 : ERROR_ACCESS_DENIED;
  }
  return 0;
}

}  // namespace w16

using namespace w16;

// _dos_getfileattr: DOS gives the attribute byte of a file or directory,
// ERROR_FILE_NOT_FOUND for a missing name and ERROR_PATH_NOT_FOUND for a
// missing directory on the way. Wildcards are not accepted. The root gives
// _A_SUBDIR (with _A_RDONLY on a write-protected drive).
unsigned WINAPI _dos_getfileattr(LPCSTR path, unsigned FAR* attrib) {
  ResolvedPath resolved;
  unsigned error = ResolveDosPath(path, LastPart::Name, &resolved);
  struct stat st;
  if (error == 0 && !MetaAllowed()) error = ERROR_ACCESS_DENIED;
  if (error == 0 && (!resolved.exists || Host().stat(resolved.host.c_str(), &st) != 0))
    error = ERROR_FILE_NOT_FOUND;
  unsigned value = 0;
  if (error == 0) {
    value = EntryAttributes(*resolved.drive, resolved.host, st, resolved.isRoot);
    if (attrib) *attrib = value;
  }
  W16_TRACE("dos", "_dos_getfileattr(\"%s\") = %u, 0x%02x", path ? path : "(null)", error, value);
  return error;
}

// _dos_setfileattr: sets read-only, hidden, system and archive; DOS refuses
// _A_SUBDIR and _A_VOLID with ERROR_ACCESS_DENIED, and so do we. The root
// has no attributes to set (ERROR_ACCESS_DENIED).
unsigned WINAPI _dos_setfileattr(LPCSTR path, unsigned attrib) {
  ResolvedPath resolved;
  unsigned error = ResolveDosPath(path, LastPart::Change, &resolved);
  struct stat st;
  if (error == 0 && !MetaAllowed()) error = ERROR_ACCESS_DENIED;
  if (error == 0 && (!resolved.exists || Host().stat(resolved.host.c_str(), &st) != 0))
    error = ERROR_FILE_NOT_FOUND;
  if (error == 0 && resolved.isRoot) error = ERROR_ACCESS_DENIED;
  if (error == 0) error = SetEntryAttributes(*resolved.drive, resolved.host, st, attrib);
  W16_TRACE("dos", "_dos_setfileattr(\"%s\", 0x%02x) = %u", path ? path : "(null)", attrib, error);
  return error;
}
