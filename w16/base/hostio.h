// hostio.h - the one table of host I/O functions that the whole layer uses.
//
// Every host call of the layer (files, directories, attributes, stamps, free
// space) goes through Host(), so that a test can replace single entries (a
// fake statvfs for a huge disk) and so that the fault plan of layer.h applies
// everywhere. The Checked* calls ask w16::FaultHits for their kind first and,
// when it hits, fail the way the host fails (with errno set) without touching
// anything; the raw table entries are for the layer's own lookups (the
// directory cache, the free-space walk), which are not calls the program made.
#pragma once

#include <dirent.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/types.h>

#include <cstddef>

namespace w16 {

struct HostTable {
  int (*open)(const char* path, int flags, mode_t mode);
  int (*close)(int fd);
  ssize_t (*pread)(int fd, void* buf, size_t count, off_t offset);
  ssize_t (*pwrite)(int fd, const void* buf, size_t count, off_t offset);
  int (*fstat)(int fd, struct stat* st);
  int (*ftruncate)(int fd, off_t length);
  int (*stat)(const char* path, struct stat* st);
  int (*lstat)(const char* path, struct stat* st);
  int (*fstatat)(int dirfd, const char* name, struct stat* st, int flags);
  int (*mkdir)(const char* path, mode_t mode);
  int (*rmdir)(const char* path);
  int (*rename)(const char* from, const char* to);
  // Like rename, but fails with EEXIST instead of replacing a target.
  int (*renameNoReplace)(const char* from, const char* to);
  int (*unlink)(const char* path);
  int (*chmod)(const char* path, mode_t mode);
  DIR* (*opendir)(const char* path);
  struct dirent* (*readdir)(DIR* dir);
  int (*closedir)(DIR* dir);
  // Lists the directory PATH in the host's order: EACH gets every entry's
  // name and d_type, and ST (when given) the directory's stat through the
  // opened directory. 0, or -1 with errno. One opening and one stat fewer
  // than opendir, which makes a stat of its own.
  int (*listdir)(const char* path, struct stat* st,
                 void (*each)(void* context, const char* name, unsigned char type), void* context);
  ssize_t (*getxattr)(const char* path, const char* name, void* value, size_t size);
  int (*setxattr)(const char* path, const char* name, const void* value, size_t size, int flags);
  int (*removexattr)(const char* path, const char* name);
  int (*statvfs)(const char* path, struct statvfs* st);
  int (*futimens)(int fd, const struct timespec times[2]);
  int (*utimensat)(int dirfd, const char* path, const struct timespec times[2], int flags);
  char* (*realpath)(const char* path, char* resolved);
};

// The table in use; starts as the real host calls.
const HostTable& Host();
// The real host calls, to copy and change single entries from.
HostTable DefaultHostTable();
// Replaces the table (tests); the reset of the layer restores the default.
void SetHostTable(const HostTable& table);

// Calls that count as the program's I/O: each asks the fault plan first.
int CheckedOpen(const char* path, int flags, mode_t mode);     // Fault::Open, EACCES
int CheckedClose(int fd);                                       // Fault::Close, closes, EIO
ssize_t CheckedRead(int fd, void* buf, size_t count, off_t at);  // Fault::Read, EIO
// Fault::Write: nothing is written and 0 is returned, as on a full disk.
ssize_t CheckedWrite(int fd, const void* buf, size_t count, off_t at);
bool SeekAllowed();                                             // Fault::Seek
// Fault::Meta: attributes, stamps, mkdir, rename, delete, find, free space.
bool MetaAllowed();

}  // namespace w16
