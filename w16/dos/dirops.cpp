// dirops.cpp - the DOS directory services _dos_mkdir, _dos_rmdir,
// _dos_rename and _dos_unlink, on the host table's mkdir, rmdir, rename and
// unlink. Each drops the listings it changes from the directory cache.
#include <errno.h>
#include <sys/stat.h>

#include "dos/dircache.h"
#include "dos/diskfree.h"
#include "dos/handles.h"
#include "dos/path.h"
#include "base/hostio.h"
#include "machine/ini.h"
#include "w16/layer.h"

using namespace w16;

namespace {

const char* Shown(LPCSTR path) { return path ? path : "(null)"; }

unsigned MakeDirectory(LPCSTR path) {
  ResolvedPath resolved;
  unsigned error = ResolveDosPath(path, LastPart::Change, &resolved);
  if (error == ERROR_FILE_NOT_FOUND) return ERROR_PATH_NOT_FOUND;
  if (error != 0) return error;
  if (resolved.drive->readOnly) return ERROR_WRITE_PROTECT;
  if (resolved.exists) return ERROR_ACCESS_DENIED;
  if (!MetaAllowed()) return ERROR_ACCESS_DENIED;
  DriveChangeStarts(*resolved.drive, resolved.parentHost);
  if (Host().mkdir(resolved.host.c_str(), 0777) != 0)
    return errno == ENOENT ? ERROR_PATH_NOT_FOUND : DosErrorOf(errno);
  DirCacheInvalidate(resolved.parentHost);
  DriveChangeDone(*resolved.drive, resolved.parentHost, DriveChange::Directories, 0, 0);
  return 0;
}

unsigned RemoveDirectory(LPCSTR path) {
  ResolvedPath resolved;
  unsigned error = ResolveDosPath(path, LastPart::Change, &resolved);
  if (error == ERROR_FILE_NOT_FOUND) return ERROR_PATH_NOT_FOUND;
  if (error != 0) return error;
  if (resolved.drive->readOnly) return ERROR_WRITE_PROTECT;
  if (!resolved.exists || !resolved.isDir) return ERROR_PATH_NOT_FOUND;
  if (resolved.isRoot) return ERROR_ACCESS_DENIED;
  std::string current = std::string(1, resolved.drive->letter) + ":" + CurrentDirectory(resolved.drive->letter);
  if (UpperAscii(current) == resolved.dos) return ERROR_CURRENT_DIRECTORY;
  if (!MetaAllowed()) return ERROR_ACCESS_DENIED;
  struct stat st;
  if (Host().lstat(resolved.host.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) return ERROR_ACCESS_DENIED;
  DriveChangeStarts(*resolved.drive, resolved.parentHost);
  if (Host().rmdir(resolved.host.c_str()) != 0) return ERROR_ACCESS_DENIED;  // not empty, or in use
  DirCacheInvalidate(resolved.parentHost);
  DirCacheInvalidate(resolved.host);
  DriveChangeDone(*resolved.drive, resolved.parentHost, DriveChange::Directories, 0, 0);
  return 0;
}

unsigned RenameEntry(LPCSTR oldPath, LPCSTR newPath) {
  ResolvedPath from, to;
  unsigned error = ResolveDosPath(oldPath, LastPart::Change, &from);
  if (error != 0) return error;
  error = ResolveDosPath(newPath, LastPart::Change, &to);
  if (error == ERROR_FILE_NOT_FOUND) error = ERROR_ACCESS_DENIED;  // a name DOS does not allow
  if (error != 0) return error;
  if (from.drive != to.drive) return ERROR_NOT_SAME_DEVICE;
  if (from.drive->readOnly) return ERROR_WRITE_PROTECT;
  if (!from.exists) return ERROR_FILE_NOT_FOUND;
  if (from.isRoot || to.isRoot) return ERROR_ACCESS_DENIED;
  // DOS refuses a target that exists, be it the same entry under another case.
  if (to.exists) return ERROR_ACCESS_DENIED;
  // A directory cannot move into itself.
  if (from.isDir && to.host.compare(0, from.host.size() + 1, from.host + "/") == 0)
    return ERROR_ACCESS_DENIED;
  if (!MetaAllowed()) return ERROR_ACCESS_DENIED;
  struct stat st;
  uint64_t size = !from.isDir && Host().lstat(from.host.c_str(), &st) == 0 && S_ISREG(st.st_mode)
                      ? static_cast<uint64_t>(st.st_size)
                      : 0;
  DriveChangeStarts(*from.drive, from.parentHost);
  DriveChangeStarts(*from.drive, to.parentHost);
  if (Host().renameNoReplace(from.host.c_str(), to.host.c_str()) != 0)
    return errno == ENOENT ? ERROR_PATH_NOT_FOUND : ERROR_ACCESS_DENIED;
  DirCacheInvalidate(from.parentHost);
  DirCacheInvalidate(to.parentHost);
  if (from.isDir) DirCacheClear();  // every listing below it moved
  DriveChange change = from.isDir ? DriveChange::Directories : DriveChange::Listing;
  DriveChangeDone(*from.drive, from.parentHost, change, size, 0);
  DriveChangeDone(*from.drive, to.parentHost, change, 0, size);
  return 0;
}

unsigned DeleteFile(LPCSTR path) {
  ResolvedPath resolved;
  unsigned error = ResolveDosPath(path, LastPart::Change, &resolved);
  if (error != 0) return error;
  if (resolved.drive->readOnly) return ERROR_WRITE_PROTECT;
  if (!resolved.exists) return ERROR_FILE_NOT_FOUND;
  if (resolved.isDir) return ERROR_ACCESS_DENIED;
  struct stat st;
  if (Host().lstat(resolved.host.c_str(), &st) != 0) return ERROR_FILE_NOT_FOUND;
  // DOS does not delete a read-only file (the host would, from a writable folder).
  if (!S_ISLNK(st.st_mode) && (st.st_mode & S_IWUSR) == 0) return ERROR_ACCESS_DENIED;
  if (!MetaAllowed()) return ERROR_ACCESS_DENIED;
  DriveChangeStarts(*resolved.drive, resolved.parentHost);
  if (Host().unlink(resolved.host.c_str()) != 0) return DosErrorOf(errno);
  DirCacheInvalidate(resolved.parentHost);
  DriveChangeDone(*resolved.drive, resolved.parentHost, DriveChange::Listing,
                  S_ISREG(st.st_mode) ? static_cast<uint64_t>(st.st_size) : 0, 0);
  return 0;
}

}  // namespace

// _dos_mkdir: makes one directory; its parent must exist
// (ERROR_PATH_NOT_FOUND), and a name that exists already, file or directory,
// gives ERROR_ACCESS_DENIED, as DOS does. The name is kept as written.
unsigned WINAPI _dos_mkdir(LPCSTR path) {
  unsigned error = MakeDirectory(path);
  W16_TRACE("dos", "_dos_mkdir(\"%s\") = %u", Shown(path), error);
  return error;
}

// _dos_rmdir: removes an empty directory. Not empty, the root: 5; missing
// or not a directory: 3; the current directory of its drive: 16.
unsigned WINAPI _dos_rmdir(LPCSTR path) {
  unsigned error = RemoveDirectory(path);
  W16_TRACE("dos", "_dos_rmdir(\"%s\") = %u", Shown(path), error);
  return error;
}

// _dos_rename: moves a file or directory within one drive. Another drive:
// ERROR_NOT_SAME_DEVICE; an existing target: ERROR_ACCESS_DENIED (DOS never
// replaces); a missing source: ERROR_FILE_NOT_FOUND; a missing target
// directory: ERROR_PATH_NOT_FOUND.
unsigned WINAPI _dos_rename(LPCSTR oldpath, LPCSTR newpath) {
  unsigned error = RenameEntry(oldpath, newpath);
  W16_TRACE("dos", "_dos_rename(\"%s\", \"%s\") = %u", Shown(oldpath), Shown(newpath), error);
  return error;
}

// _dos_unlink: deletes a file. Missing: 2; a directory or a read-only file: 5.
// Wildcards are not accepted (2), as DOS's delete call does not take them.
unsigned WINAPI _dos_unlink(LPCSTR path) {
  unsigned error = DeleteFile(path);
  W16_TRACE("dos", "_dos_unlink(\"%s\") = %u", Shown(path), error);
  return error;
}
