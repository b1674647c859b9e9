// handles.cpp - the open-file table of handles.h, on the host table's
// open/pread/pwrite/fstat/ftruncate/futimens/close.
#include "dos/handles.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <array>
#include <cstring>
#include <memory>

#include "dos/attrib.h"
#include "dos/dircache.h"
#include "dos/diskfree.h"
#include "dos/path.h"
#include "base/hostio.h"
#include "machine/machine.h"
#include "w16/layer.h"

namespace w16 {
namespace {

// One open file. Invariant: used implies fd >= 0; the buffer, when it has
// bytes, holds the file's bytes [bufferStart, bufferStart + bufferLength).
struct OpenFileRecord {
  bool used = false;
  int fd = -1;
  int access = kAccessRead;       // READ, WRITE or READ_WRITE
  const MachineDrive* drive = nullptr;
  std::string dosPath;            // full DOS path, upper case
  dev_t device = 0;               // with inode: which host file, to keep buffers coherent
  ino_t inode = 0;
  int64_t position = 0;           // bytes from the start; may lie past the end
  std::unique_ptr<char[]> buffer; // kReadBuffer bytes, made at the first small read
  int64_t bufferStart = 0;
  size_t bufferLength = 0;        // 0 when the buffer holds nothing
};

std::array<OpenFileRecord, kMaxHandles>& Table() {
  static std::array<OpenFileRecord, kMaxHandles> table;
  return table;
}

ResetHook resetHandles(CloseAllHandles);
MachineForgetHook forgetHandles(CloseAllHandles);

OpenFileRecord* Lookup(HFILE handle) {
  int index = handle - kFirstHandle;
  if (index < 0 || index >= kMaxHandles) return nullptr;
  OpenFileRecord& record = Table()[index];
  return record.used ? &record : nullptr;
}

OpenFileRecord* FreeSlot(HFILE* handle) {
  auto& table = Table();
  for (int i = 0; i < kMaxHandles; ++i)
    if (!table[i].used) {
      *handle = kFirstHandle + i;
      return &table[i];
    }
  return nullptr;
}

// Drops the buffered bytes of every handle on the file of RECORD.
void DropBuffers(const OpenFileRecord& record) {
  for (OpenFileRecord& other : Table())
    if (other.used && other.device == record.device && other.inode == record.inode)
      other.bufferLength = 0;
}

unsigned Register(int fd, int access, const ResolvedPath& resolved, HFILE* handle) {
  struct stat st;
  if (Host().fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    Host().close(fd);
    return ERROR_ACCESS_DENIED;
  }
  // Opened without blocking (a FIFO must not hang the program); regular
  // files do not care, but reads should block as usual.
  int flags = fcntl(fd, F_GETFL);
  if (flags >= 0) fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
  OpenFileRecord* record = FreeSlot(handle);
  if (record == nullptr) {
    Host().close(fd);
    return ERROR_TOO_MANY_OPEN_FILES;
  }
  record->used = true;
  record->fd = fd;
  record->access = access;
  record->drive = resolved.drive;
  record->dosPath = resolved.dos;
  record->device = st.st_dev;
  record->inode = st.st_ino;
  record->position = 0;
  record->bufferLength = 0;
  return 0;
}

unsigned ReadIntoBuffer(OpenFileRecord& record) {
  if (!record.buffer) record.buffer.reset(new char[kReadBuffer]);
  ssize_t n = CheckedRead(record.fd, record.buffer.get(), kReadBuffer, record.position);
  if (n < 0) {
    record.bufferLength = 0;
    return DosErrorOf(errno);
  }
  record.bufferStart = record.position;
  record.bufferLength = static_cast<size_t>(n);
  return 0;
}

}  // namespace

unsigned DosErrorOf(int error) {
  switch (error) {
    case ENOENT: return ERROR_FILE_NOT_FOUND;
    case ENOTDIR: return ERROR_PATH_NOT_FOUND;
    case EMFILE:
    case ENFILE: return ERROR_TOO_MANY_OPEN_FILES;
    case EROFS: return ERROR_WRITE_PROTECT;
    case ENOSPC:
    case EDQUOT: return ERROR_HANDLE_DISK_FULL;
    case EXDEV: return ERROR_NOT_SAME_DEVICE;
    case EEXIST: return ERROR_FILE_EXISTS;
    case ENOMEM: return ERROR_NOT_ENOUGH_MEMORY;
    case EBADF: return ERROR_INVALID_HANDLE;
    default: return ERROR_ACCESS_DENIED;
  }
}

unsigned HandleOpen(const char* dosPath, int access, HFILE* handle) {
  if (access != kAccessRead && access != kAccessWrite && access != kAccessReadWrite)
    return ERROR_ACCESS_DENIED;
  ResolvedPath resolved;
  unsigned error = ResolveDosPath(dosPath, LastPart::Name, &resolved);
  if (error != 0) return error;
  if (!resolved.exists) return ERROR_FILE_NOT_FOUND;
  if (resolved.isDir) return ERROR_ACCESS_DENIED;
  if (access != kAccessRead) {
    if (resolved.drive->readOnly) return ERROR_WRITE_PROTECT;
    // DOS refuses to open a read-only file for writing; the host would let
    // its superuser do it, so the layer asks the permission bits itself.
    struct stat st;
    if (Host().stat(resolved.host.c_str(), &st) == 0 && (st.st_mode & S_IWUSR) == 0)
      return ERROR_ACCESS_DENIED;
  }
  int flags = (access == kAccessRead ? O_RDONLY : access == kAccessWrite ? O_WRONLY : O_RDWR);
  int fd = CheckedOpen(resolved.host.c_str(), flags | O_NONBLOCK, 0);
  if (fd < 0) return DosErrorOf(errno);
  return Register(fd, access, resolved, handle);
}

unsigned HandleCreate(const char* dosPath, int attribute, HFILE* handle) {
  ResolvedPath resolved;
  unsigned error = ResolveDosPath(dosPath, LastPart::Name, &resolved);
  if (error != 0) return error;
  if (resolved.drive->readOnly) return ERROR_WRITE_PROTECT;
  if (resolved.isDir) return ERROR_ACCESS_DENIED;
  struct stat before;
  bool existed = resolved.exists && Host().stat(resolved.host.c_str(), &before) == 0;
  if (existed && (before.st_mode & S_IWUSR) == 0) return ERROR_ACCESS_DENIED;
  mode_t mode = (attribute & _A_RDONLY) ? 0444 : 0666;
  // A name that was not there must not turn out to be a link made meanwhile.
  int flags = O_RDWR | O_CREAT | O_TRUNC | O_NONBLOCK | (resolved.exists ? 0 : O_NOFOLLOW);
  int fd = CheckedOpen(resolved.host.c_str(), flags, mode);
  if (fd < 0) return DosErrorOf(errno);
  if (!resolved.exists) DirCacheInvalidate(resolved.parentHost);
  if (existed && before.st_size > 0) DriveSpaceStale(*resolved.drive);
  error = Register(fd, kAccessReadWrite, resolved, handle);
  if (error != 0) return error;
  DropBuffers(Table()[*handle - kFirstHandle]);
  unsigned dosAttribute = _A_ARCH;
  if (attribute == 1) dosAttribute |= _A_RDONLY;
  else if (attribute == 2) dosAttribute |= _A_HIDDEN;
  else if (attribute == 3) dosAttribute |= _A_SYSTEM;
  if (dosAttribute & (_A_HIDDEN | _A_SYSTEM)) {
    struct stat st;
    if (Host().fstat(fd, &st) == 0) SetEntryAttributes(*resolved.drive, resolved.host, st, dosAttribute);
  }
  return 0;
}

unsigned HandleRead(HFILE handle, void* buffer, size_t count, size_t* done) {
  *done = 0;
  OpenFileRecord* record = Lookup(handle);
  if (record == nullptr) return ERROR_INVALID_HANDLE;
  if (record->access == kAccessWrite) return ERROR_ACCESS_DENIED;
  char* out = static_cast<char*>(buffer);
  while (count > 0) {
    int64_t inBuffer = record->position - record->bufferStart;
    if (record->bufferLength > 0 && inBuffer >= 0 &&
        inBuffer < static_cast<int64_t>(record->bufferLength)) {
      size_t take = record->bufferLength - static_cast<size_t>(inBuffer);
      if (take > count) take = count;
      std::memcpy(out, record->buffer.get() + inBuffer, take);
      out += take;
      count -= take;
      *done += take;
      record->position += static_cast<int64_t>(take);
      continue;
    }
    if (count >= kReadBuffer) {
      // A large read goes straight into the caller's buffer.
      ssize_t n = CheckedRead(record->fd, out, count, record->position);
      if (n < 0) return DosErrorOf(errno);
      *done += static_cast<size_t>(n);
      record->position += n;
      return 0;
    }
    unsigned error = ReadIntoBuffer(*record);
    if (error != 0) return error;
    if (record->bufferLength == 0) break;  // end of file
  }
  return 0;
}

unsigned HandleWrite(HFILE handle, const void* buffer, size_t count, size_t* done) {
  *done = 0;
  OpenFileRecord* record = Lookup(handle);
  if (record == nullptr) return ERROR_INVALID_HANDLE;
  if (record->access == kAccessRead) return ERROR_ACCESS_DENIED;
  if (record->drive->readOnly) return ERROR_WRITE_PROTECT;
  struct stat st;
  if (Host().fstat(record->fd, &st) != 0) return DosErrorOf(errno);
  uint64_t size = static_cast<uint64_t>(st.st_size);
  uint64_t position = static_cast<uint64_t>(record->position);
  DropBuffers(*record);
  if (count == 0) {
    // A write of nothing sets the file's end at the position, as DOS does
    // (cutting the file, or growing it when the position lies past its end).
    if (FaultHits(Fault::Write)) return ERROR_HANDLE_DISK_FULL;
    if (position > size && DriveWriteFits(*record->drive, size, size, position - size) < position - size)
      return ERROR_HANDLE_DISK_FULL;
    if (Host().ftruncate(record->fd, static_cast<off_t>(position)) != 0) return DosErrorOf(errno);
    if (position < size) DriveSpaceStale(*record->drive);
    else DriveSpaceGrew(*record->drive, size, position);
    return 0;
  }
  size_t fits = DriveWriteFits(*record->drive, size, position, count);
  if (fits == 0) return 0;
  ssize_t n = CheckedWrite(record->fd, buffer, fits, record->position);
  if (n < 0) return errno == ENOSPC || errno == EDQUOT ? 0 : DosErrorOf(errno);
  *done = static_cast<size_t>(n);
  record->position += n;
  uint64_t end = position + static_cast<uint64_t>(n);
  if (end > size) DriveSpaceGrew(*record->drive, size, end);
  return 0;
}

unsigned HandleSeek(HFILE handle, int64_t offset, int origin, int64_t* position) {
  OpenFileRecord* record = Lookup(handle);
  if (record == nullptr) return ERROR_INVALID_HANDLE;
  int64_t base = 0;
  if (origin == 1) {
    base = record->position;
  } else if (origin == 2) {
    struct stat st;
    if (Host().fstat(record->fd, &st) != 0) return DosErrorOf(errno);
    base = st.st_size;
  } else if (origin != 0) {
    return ERROR_INVALID_FUNCTION;
  }
  if (!SeekAllowed()) return ERROR_ACCESS_DENIED;
  int64_t target = base + offset;
  if (target < 0 || target > 0x7FFFFFFF) return ERROR_ACCESS_DENIED;
  record->position = target;
  *position = target;
  return 0;
}

unsigned HandleClose(HFILE handle) {
  OpenFileRecord* record = Lookup(handle);
  if (record == nullptr) return ERROR_INVALID_HANDLE;
  int fd = record->fd;
  *record = OpenFileRecord();
  return CheckedClose(fd) == 0 ? 0 : ERROR_ACCESS_DENIED;
}

unsigned HandleStat(HFILE handle, struct stat* st) {
  OpenFileRecord* record = Lookup(handle);
  if (record == nullptr) return ERROR_INVALID_HANDLE;
  return Host().fstat(record->fd, st) == 0 ? 0 : DosErrorOf(errno);
}

unsigned HandleSetTime(HFILE handle, time_t when) {
  OpenFileRecord* record = Lookup(handle);
  if (record == nullptr) return ERROR_INVALID_HANDLE;
  if (record->drive->readOnly) return ERROR_WRITE_PROTECT;
  struct timespec times[2];
  times[0].tv_sec = 0;
  times[0].tv_nsec = UTIME_OMIT;
  times[1].tv_sec = when;
  times[1].tv_nsec = 0;
  return Host().futimens(record->fd, times) == 0 ? 0 : DosErrorOf(errno);
}

std::string HandleDosPath(HFILE handle) {
  OpenFileRecord* record = Lookup(handle);
  return record ? record->dosPath : std::string();
}

void CloseAllHandles() {
  for (OpenFileRecord& record : Table()) {
    if (record.used) Host().close(record.fd);
    record = OpenFileRecord();
  }
}

}  // namespace w16
