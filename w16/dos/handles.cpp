// handles.cpp - the open-file table of handles.h, on the host table's
// open/pread/pwrite/fstat/ftruncate/futimens/close.
#include "dos/handles.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cstring>
#include <memory>

#include "base/hostio.h"
#include "dos/attrib.h"
#include "dos/dircache.h"
#include "dos/diskfree.h"
#include "dos/path.h"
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
  std::string hostDir;            // the host directory that holds the file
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

// The write lock this process holds on one host file. Invariant: writers > 0
// exactly when fd >= 0, and writers counts the open records of the file with
// write access (on a file system without such locks there is no entry).
struct WriteLock {
  dev_t device = 0;
  ino_t inode = 0;
  int fd = -1;  // a descriptor of the lock's own, holding the OFD write lock
  int writers = 0;
};

std::array<WriteLock, kMaxHandles>& Locks() {
  static std::array<WriteLock, kMaxHandles> locks;
  return locks;
}

// Takes (or shares, within this process) the write lock of the file that FD
// is open on. 0, or ERROR_SHARING_VIOLATION while another process holds it.
unsigned TakeWriteLock(int fd, const struct stat& st) {
  WriteLock* unused = nullptr;
  for (WriteLock& lock : Locks()) {
    if (lock.writers > 0 && lock.device == st.st_dev && lock.inode == st.st_ino) {
      ++lock.writers;
      return 0;
    }
    if (lock.writers == 0 && unused == nullptr) unused = &lock;
  }
  if (unused == nullptr) return ERROR_TOO_MANY_OPEN_FILES;
  int own = fcntl(fd, F_DUPFD_CLOEXEC, 0);
  if (own < 0) return DosErrorOf(errno);
  struct flock whole = {};
  whole.l_type = F_WRLCK;
  whole.l_whence = SEEK_SET;
  if (fcntl(own, F_OFD_SETLK, &whole) != 0) {
    int why = errno;
    ::close(own);
    // A file system without such locks (some network ones) shares nothing:
    // the file opens as it would without file sharing loaded.
    return why == EAGAIN || why == EACCES ? ERROR_SHARING_VIOLATION : 0;
  }
  *unused = WriteLock{st.st_dev, st.st_ino, own, 1};
  return 0;
}

// One writer of the file of RECORD is gone; the last one lets the lock go.
void DropWriteLock(const OpenFileRecord& record) {
  if (record.access == kAccessRead) return;
  for (WriteLock& lock : Locks()) {
    if (lock.writers == 0 || lock.device != record.device || lock.inode != record.inode) continue;
    if (--lock.writers == 0) {
      ::close(lock.fd);
      lock = WriteLock();
    }
    return;
  }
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
  unsigned error = record == nullptr ? ERROR_TOO_MANY_OPEN_FILES : 0;
  if (error == 0 && access != kAccessRead) error = TakeWriteLock(fd, st);
  if (error != 0) {
    Host().close(fd);
    return error;
  }
  record->used = true;
  record->fd = fd;
  record->access = access;
  record->drive = resolved.drive;
  record->dosPath = resolved.dos;
  record->hostDir = resolved.parentHost;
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

namespace {

// HandleOpen of a resolved path.
unsigned OpenResolved(const ResolvedPath& resolved, int access, HFILE* handle) {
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

}  // namespace

unsigned HandleOpen(const char* dosPath, int access, HFILE* handle) {
  if (access != kAccessRead && access != kAccessWrite && access != kAccessReadWrite)
    return ERROR_ACCESS_DENIED;
  // An open for reading asks the host in any case (its lookup of a missing
  // name, or the open itself), which shows the drive's folder is there.
  ResolvedPath resolved;
  bool reading = access == kAccessRead;
  unsigned error = ResolveDosPath(dosPath, reading ? LastPart::Name : LastPart::Change, &resolved,
                                  reading ? DriveCheck::ByCaller : DriveCheck::First);
  if (error != 0) return error;
  error = OpenResolved(resolved, access, handle);
  return reading ? DriveError(resolved, error) : error;
}

unsigned HandleCreate(const char* dosPath, int attribute, HFILE* handle) {
  ResolvedPath resolved;
  unsigned error = ResolveDosPath(dosPath, LastPart::Change, &resolved);
  if (error != 0) return error;
  if (resolved.drive->readOnly) return ERROR_WRITE_PROTECT;
  if (resolved.isDir) return ERROR_ACCESS_DENIED;
  struct stat before;
  bool existed = resolved.exists && Host().stat(resolved.host.c_str(), &before) == 0;
  if (existed && (before.st_mode & S_IWUSR) == 0) return ERROR_ACCESS_DENIED;
  mode_t mode = (attribute & _A_RDONLY) ? 0444 : 0666;
  // A name that was not there must not turn out to be a link made meanwhile.
  // The file is cut only once its write lock is held: another process's
  // writer keeps its file whole.
  int flags = O_RDWR | O_CREAT | O_NONBLOCK | (resolved.exists ? 0 : O_NOFOLLOW);
  DriveChangeStarts(*resolved.drive, resolved.parentHost);
  int fd = CheckedOpen(resolved.host.c_str(), flags, mode);
  if (fd < 0) return DosErrorOf(errno);
  if (!resolved.exists) DirCacheInvalidate(resolved.parentHost);
  error = Register(fd, kAccessReadWrite, resolved, handle);
  if (error != 0) return error;
  struct stat now;
  uint64_t cut = Host().fstat(fd, &now) == 0 ? static_cast<uint64_t>(now.st_size) : 0;
  if (cut > 0 && Host().ftruncate(fd, 0) != 0) {
    error = DosErrorOf(errno);
    HandleClose(*handle);
    return error;
  }
  DriveChangeDone(*resolved.drive, resolved.parentHost,
                  resolved.exists ? DriveChange::Data : DriveChange::Listing, cut, 0);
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
    DriveChangeDone(*record->drive, record->hostDir, DriveChange::Data, size, position);
    return 0;
  }
  size_t fits = DriveWriteFits(*record->drive, size, position, count);
  if (fits == 0) return 0;
  ssize_t n = CheckedWrite(record->fd, buffer, fits, record->position);
  if (n < 0) return errno == ENOSPC || errno == EDQUOT ? 0 : DosErrorOf(errno);
  *done = static_cast<size_t>(n);
  record->position += n;
  uint64_t end = position + static_cast<uint64_t>(n);
  DriveChangeDone(*record->drive, record->hostDir, DriveChange::Data, size,
                  end > size ? end : size);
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
  DropWriteLock(*record);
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
  for (WriteLock& lock : Locks()) {
    if (lock.writers > 0) ::close(lock.fd);
    lock = WriteLock();
  }
}

}  // namespace w16
