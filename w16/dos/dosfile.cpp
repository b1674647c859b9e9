// dosfile.cpp - the DOS handle services _dos_open, _dos_close, _dos_getftime
// and _dos_setftime, on the open-file table that _lopen shares.
#include "dos/handles.h"
#include "dos/stamp.h"
#include "base/hostio.h"
#include "w16/layer.h"

using namespace w16;

// _dos_open: mode DOS_O_RDONLY, DOS_O_WRONLY or DOS_O_RDWR in the low bits
// (share bits accepted); 0 and *handle, or the DOS error (2 missing file, 3
// missing directory, 4 no handle left, 5 denied, 19 write-protected drive).
unsigned WINAPI _dos_open(LPCSTR path, unsigned mode, HFILE FAR* handle) {
  HFILE opened = HFILE_ERROR;
  unsigned error = handle == nullptr ? ERROR_INVALID_FUNCTION
                                     : HandleOpen(path, static_cast<int>(mode & 0x0F), &opened);
  if (error == 0) *handle = opened;
  W16_TRACE("dos", "_dos_open(\"%s\", %u) = %u, %d", path ? path : "(null)", mode, error, opened);
  return error;
}

// _dos_close: ERROR_INVALID_HANDLE for a handle that is not open.
unsigned WINAPI _dos_close(HFILE handle) {
  unsigned error = HandleClose(handle);
  W16_TRACE("dos", "_dos_close(%d) = %u", handle, error);
  return error;
}

// _dos_getftime: the file's last-write date and time in DOS form (local
// time, 2-second steps, clamped to 1980..2107).
unsigned WINAPI _dos_getftime(HFILE handle, WORD FAR* date, WORD FAR* time) {
  struct stat st;
  unsigned error = HandleStat(handle, &st);
  if (error == 0 && !MetaAllowed()) error = ERROR_ACCESS_DENIED;
  WORD d = 0, t = 0;
  if (error == 0) {
    DosStampFromHost(st.st_mtim.tv_sec, &d, &t);
    if (date) *date = d;
    if (time) *time = t;
  }
  W16_TRACE("dos", "_dos_getftime(%d) = %u, 0x%04x 0x%04x", handle, error, d, t);
  return error;
}

// _dos_setftime: sets the last-write time; DOS takes any handle, so do we.
// A date or time with a field out of range gives ERROR_INVALID_DATA.
unsigned WINAPI _dos_setftime(HFILE handle, WORD date, WORD time) {
  struct stat st;
  unsigned error = HandleStat(handle, &st);
  time_t when = 0;
  if (error == 0 && !MetaAllowed()) error = ERROR_ACCESS_DENIED;
  if (error == 0 && !HostTimeFromDosStamp(date, time, &when)) error = ERROR_INVALID_DATA;
  if (error == 0) error = HandleSetTime(handle, when);
  W16_TRACE("dos", "_dos_setftime(%d, 0x%04x, 0x%04x) = %u", handle, date, time, error);
  return error;
}
