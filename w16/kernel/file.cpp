// file.cpp - the KERNEL file calls _lopen, _lcreat, _lread, _lwrite,
// _llseek and _lclose, over the open-file table of dos/handles.h.
//
// The platform reports every failure of these calls as HFILE_ERROR (or
// (UINT)HFILE_ERROR for the counts) and keeps no error code; OpenFile is the
// call that gives one.
#include <cstdint>

#include "dos/handles.h"
#include "w16/layer.h"

using namespace w16;

namespace {

const char* Shown(LPCSTR path) { return path ? path : "(null)"; }

}  // namespace

// _lopen: the low bits of iReadWrite pick READ, WRITE or READ_WRITE; the
// share bits (OF_SHARE_*) are accepted and not enforced. A missing file, a
// directory, a read-only file opened for writing and a full handle table all
// give HFILE_ERROR.
HFILE WINAPI _lopen(LPCSTR lpPathName, int iReadWrite) {
  HFILE handle = HFILE_ERROR;
  if (HandleOpen(lpPathName, iReadWrite & 0x0F, &handle) != 0) handle = HFILE_ERROR;
  W16_TRACE("file", "_lopen(\"%s\", %d) = %d", Shown(lpPathName), iReadWrite, handle);
  return handle;
}

// _lcreat: creates the file, or truncates it to nothing, open for reading
// and writing. iAttribute 0 normal, 1 read-only, 2 hidden, 3 system (the
// new file carries it; the handle may write all the same). An existing
// read-only file is not truncated: HFILE_ERROR.
HFILE WINAPI _lcreat(LPCSTR lpPathName, int iAttribute) {
  HFILE handle = HFILE_ERROR;
  if (HandleCreate(lpPathName, iAttribute, &handle) != 0) handle = HFILE_ERROR;
  W16_TRACE("file", "_lcreat(\"%s\", %d) = %d", Shown(lpPathName), iAttribute, handle);
  return handle;
}

// _lread: the count read, fewer at the end of the file, 0 there; a bad
// handle, a handle open only for writing or a read error give
// (UINT)HFILE_ERROR.
UINT WINAPI _lread(HFILE hFile, void FAR* lpBuffer, UINT uBytes) {
  size_t done = 0;
  unsigned error = lpBuffer == nullptr && uBytes != 0 ? ERROR_INVALID_FUNCTION
                                                      : HandleRead(hFile, lpBuffer, uBytes, &done);
  UINT result = error ? static_cast<UINT>(HFILE_ERROR) : static_cast<UINT>(done);
  W16_TRACE("file", "_lread(%d, %u) = %u", hFile, static_cast<unsigned>(uBytes),
            static_cast<unsigned>(result));
  return result;
}

// _lwrite: the count written; fewer on a full disk (what fits, in whole
// clusters). A count of 0 sets the file's size to the current position, as
// on the platform. A bad or read-only handle gives (UINT)HFILE_ERROR.
UINT WINAPI _lwrite(HFILE hFile, const void FAR* lpBuffer, UINT uBytes) {
  size_t done = 0;
  unsigned error = lpBuffer == nullptr && uBytes != 0 ? ERROR_INVALID_FUNCTION
                                                      : HandleWrite(hFile, lpBuffer, uBytes, &done);
  UINT result;
  if (error == ERROR_HANDLE_DISK_FULL) result = 0;
  else result = error ? static_cast<UINT>(HFILE_ERROR) : static_cast<UINT>(done);
  W16_TRACE("file", "_lwrite(%d, %u) = %u", hFile, static_cast<unsigned>(uBytes),
            static_cast<unsigned>(result));
  return result;
}

// _llseek: origin 0 the start, 1 the current position, 2 the end; gives the
// new position. Seeking past the end is allowed (a later write fills the
// gap); before the start, or with another origin, gives -1.
LONG WINAPI _llseek(HFILE hFile, LONG lOffset, int iOrigin) {
  int64_t position = 0;
  LONG result = HandleSeek(hFile, lOffset, iOrigin, &position) == 0 ? static_cast<LONG>(position)
                                                                     : static_cast<LONG>(HFILE_ERROR);
  W16_TRACE("file", "_llseek(%d, %ld, %d) = %ld", hFile, static_cast<long>(lOffset), iOrigin,
            static_cast<long>(result));
  return result;
}

// _lclose: 0, or HFILE_ERROR for a handle that is not open or a close that
// the host reports as failed (the handle is closed all the same).
HFILE WINAPI _lclose(HFILE hFile) {
  HFILE result = HandleClose(hFile) == 0 ? 0 : HFILE_ERROR;
  W16_TRACE("file", "_lclose(%d) = %d", hFile, result);
  return result;
}
