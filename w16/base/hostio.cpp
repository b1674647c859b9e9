// hostio.cpp - the host I/O table of hostio.h and its checked calls.
//
// Rests on POSIX and the Linux extended-attribute calls. The table is a plain
// copy, so replacing it costs nothing on the hot path; ResetLayer puts the
// real calls back so that a fake from one test never leaks into the next.
#include "base/hostio.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include "w16/layer.h"

namespace w16 {
namespace {

int HostOpenCall(const char* path, int flags, mode_t mode) { return ::open(path, flags, mode); }
int HostStatCall(const char* path, struct stat* st) { return ::stat(path, st); }
int HostLstatCall(const char* path, struct stat* st) { return ::lstat(path, st); }
int HostFstatCall(int fd, struct stat* st) { return ::fstat(fd, st); }
int HostStatvfsCall(const char* path, struct statvfs* st) { return ::statvfs(path, st); }

// Closes FD after a failed call, keeping that call's errno; gives -1.
int CloseFailed(int fd) {
  int error = errno;
  ::close(fd);
  errno = error;
  return -1;
}

int HostListdirCall(const char* path, struct stat* st,
                    void (*each)(void* context, const char* name, unsigned char type), void* context) {
  int fd = ::open(path, O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return -1;
  if (st != nullptr && ::fstat(fd, st) != 0) return CloseFailed(fd);
  alignas(struct dirent64) char buffer[32768];
  for (;;) {
    ssize_t got = ::getdents64(fd, buffer, sizeof buffer);
    if (got < 0) return CloseFailed(fd);
    if (got == 0) break;
    for (ssize_t at = 0; at < got;) {
      const struct dirent64* entry = reinterpret_cast<const struct dirent64*>(buffer + at);
      each(context, entry->d_name, entry->d_type);
      at += entry->d_reclen;
    }
  }
  ::close(fd);
  return 0;
}

// Where the file system cannot promise not to replace (no RENAME_NOREPLACE),
// a target that appears between the test and the rename is the race left.
int HostRenameNoReplace(const char* from, const char* to) {
  int rc = ::renameat2(AT_FDCWD, from, AT_FDCWD, to, RENAME_NOREPLACE);
  if (rc == 0 || (errno != EINVAL && errno != ENOSYS)) return rc;
  struct stat st;
  if (::lstat(to, &st) == 0) {
    errno = EEXIST;
    return -1;
  }
  return ::rename(from, to);
}

HostTable& Table() {
  static HostTable table = DefaultHostTable();
  return table;
}

void ResetHostTable() { Table() = DefaultHostTable(); }

ResetHook resetHostTable(ResetHostTable);

}  // namespace

HostTable DefaultHostTable() {
  HostTable t;
  t.open = HostOpenCall;
  t.close = ::close;
  t.pread = ::pread;
  t.pwrite = ::pwrite;
  t.fstat = HostFstatCall;
  t.ftruncate = ::ftruncate;
  t.stat = HostStatCall;
  t.lstat = HostLstatCall;
  t.fstatat = ::fstatat;
  t.mkdir = ::mkdir;
  t.rmdir = ::rmdir;
  t.rename = ::rename;
  t.renameNoReplace = HostRenameNoReplace;
  t.unlink = ::unlink;
  t.chmod = ::chmod;
  t.opendir = ::opendir;
  t.readdir = ::readdir;
  t.closedir = ::closedir;
  t.listdir = HostListdirCall;
  t.getxattr = ::getxattr;
  t.setxattr = ::setxattr;
  t.removexattr = ::removexattr;
  t.statvfs = HostStatvfsCall;
  t.futimens = ::futimens;
  t.utimensat = ::utimensat;
  t.realpath = ::realpath;
  return t;
}

const HostTable& Host() { return Table(); }

void SetHostTable(const HostTable& table) { Table() = table; }

int CheckedOpen(const char* path, int flags, mode_t mode) {
  if (FaultHits(Fault::Open)) {
    errno = EACCES;
    return -1;
  }
  return Table().open(path, flags | O_CLOEXEC, mode);
}

int CheckedClose(int fd) {
  bool fail = FaultHits(Fault::Close);
  int rc = Table().close(fd);
  if (fail) {
    errno = EIO;
    return -1;
  }
  return rc;
}

ssize_t CheckedRead(int fd, void* buf, size_t count, off_t at) {
  if (FaultHits(Fault::Read)) {
    errno = EIO;
    return -1;
  }
  ssize_t n;
  do n = Table().pread(fd, buf, count, at);
  while (n < 0 && errno == EINTR);
  return n;
}

ssize_t CheckedWrite(int fd, const void* buf, size_t count, off_t at) {
  if (FaultHits(Fault::Write)) {
    errno = ENOSPC;
    return 0;
  }
  ssize_t n;
  do n = Table().pwrite(fd, buf, count, at);
  while (n < 0 && errno == EINTR);
  return n;
}

bool SeekAllowed() { return !FaultHits(Fault::Seek); }

bool MetaAllowed() { return !FaultHits(Fault::Meta); }

}  // namespace w16
