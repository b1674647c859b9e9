// handles.h - the table of open files that _lopen, _lcreat, OpenFile and
// _dos_open share, with the read buffer of each handle.
//
// Handles are small numbers from 5 up (0 to 4 are the DOS standard
// handles), at most kMaxHandles of them, as a DOS task's handle table. Each
// keeps its own position; reads are served from a buffer of kReadBuffer
// bytes per handle, so that small reads and seeks cost no host call. Writes
// go straight to the host, and drop the buffers of every handle on the same
// file, so that what is read always matches what was written.
//
// Files are shared as under DOS with file sharing loaded: while a process
// has a file open for writing, an open for writing by another process fails
// with ERROR_SHARING_VIOLATION (opens for reading, and more writers in the
// same process, are let through). The host holds this as an open-file-
// description write lock (fcntl F_OFD_SETLK) on a descriptor of its own, one
// per file and process, so that the host lets go of it when the process
// ends, also when it is killed.
#pragma once

#include <sys/stat.h>

#include <cstdint>
#include <string>

#include "machine/machine.h"
#include "w16/windows.h"

namespace w16 {

constexpr int kFirstHandle = 5;
constexpr int kMaxHandles = 64;  // handles kFirstHandle .. kFirstHandle + kMaxHandles - 1
constexpr size_t kReadBuffer = 32768;

// Access of an open handle, as _lopen numbers it.
enum HandleAccess { kAccessRead = READ, kAccessWrite = WRITE, kAccessReadWrite = READ_WRITE };

// Opens the existing file DOSPATH. 0 and *handle, or the DOS error
// (ERROR_SHARING_VIOLATION for writing while another process writes it).
unsigned HandleOpen(const char* dosPath, int access, HFILE* handle);

// Creates DOSPATH (truncating a file of that name) with the _lcreat
// attribute (0 normal, 1 read-only, 2 hidden, 3 system), open for reading and
// writing. 0 and *handle, or the DOS error; a file that another process has
// open for writing is left as it is (ERROR_SHARING_VIOLATION).
unsigned HandleCreate(const char* dosPath, int attribute, HFILE* handle);

// The calls below give 0 or the DOS error (ERROR_INVALID_HANDLE for a handle
// that is not open).
unsigned HandleRead(HFILE handle, void* buffer, size_t count, size_t* done);
// Writes what fits; a short *done is a full disk. COUNT 0 sets the file's
// size to the current position.
unsigned HandleWrite(HFILE handle, const void* buffer, size_t count, size_t* done);
// ORIGIN 0 start, 1 current, 2 end. Positions from 0 to 0x7FFFFFFF.
unsigned HandleSeek(HFILE handle, int64_t offset, int origin, int64_t* position);
unsigned HandleClose(HFILE handle);
unsigned HandleStat(HFILE handle, struct stat* st);
unsigned HandleSetTime(HFILE handle, time_t when);

// The full DOS path a handle was opened by, for traces; empty when not open.
std::string HandleDosPath(HFILE handle);

// Closes every open file.
void CloseAllHandles();

// The DOS error of an errno value from a host file call.
unsigned DosErrorOf(int error);

}  // namespace w16
