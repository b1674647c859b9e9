/*
 * layerio.cpp - minizip's file functions over the platform's file calls.
 *
 * minizip asks for reads of up to 64 KiB and for 64-bit positions; the
 * platform reads at most 65534 bytes a call (65535 is its error value) and
 * seeks within 2 GiB, so reads go in chunks and larger positions fail as a
 * damaged archive would. Only reading is provided: the member is written by
 * unzip.cpp itself.
 */
#include "layerio.h"

#define READ_CHUNK 0x8000U /* bytes asked of one _lread */

static voidpf ZCALLBACK LayerOpen(voidpf opaque, const void* filename, int mode) {
  LayerStream* stream = (LayerStream*)opaque;
  if (stream->file != HFILE_ERROR || !(mode & ZLIB_FILEFUNC_MODE_READ) ||
      (mode & ZLIB_FILEFUNC_MODE_CREATE))
    return 0;
  stream->file = _lopen((LPCSTR)filename, READ);
  if (stream->file == HFILE_ERROR) return 0;
  stream->opened = TRUE;
  return stream;
}

static uLong ZCALLBACK LayerRead(voidpf opaque, voidpf handle, void* buffer, uLong size) {
  LayerStream* stream = (LayerStream*)handle;
  uLong total = 0;
  while (total < size) {
    UINT want = size - total > READ_CHUNK ? READ_CHUNK : (UINT)(size - total);
    UINT got = _lread(stream->file, (BYTE*)buffer + total, want);
    if (got == (UINT)HFILE_ERROR) {
      stream->failed = TRUE;
      break;
    }
    total += got;
    if (got < want) break;
  }
  return total;
}

static uLong ZCALLBACK LayerWrite(voidpf opaque, voidpf handle, const void* buffer, uLong size) {
  return 0;
}

static ZPOS64_T ZCALLBACK LayerTell(voidpf opaque, voidpf handle) {
  LayerStream* stream = (LayerStream*)handle;
  LONG here = _llseek(stream->file, 0, 1);
  if (here == -1L) {
    stream->failed = TRUE;
    return (ZPOS64_T)-1;
  }
  return (ZPOS64_T)here;
}

/* minizip's origins are the platform's: 0 start, 1 current, 2 end. */
static long ZCALLBACK LayerSeek(voidpf opaque, voidpf handle, ZPOS64_T offset, int origin) {
  LayerStream* stream = (LayerStream*)handle;
  if (offset > 0x7FFFFFFFUL || _llseek(stream->file, (LONG)offset, origin) == -1L) {
    stream->failed = TRUE;
    return -1;
  }
  return 0;
}

static int ZCALLBACK LayerClose(voidpf opaque, voidpf handle) {
  LayerStream* stream = (LayerStream*)handle;
  HFILE file = stream->file;
  stream->file = HFILE_ERROR;
  return _lclose(file) == HFILE_ERROR ? -1 : 0;
}

static int ZCALLBACK LayerError(voidpf opaque, voidpf handle) {
  return ((LayerStream*)handle)->failed;
}

void FillLayerFileFuncs(zlib_filefunc64_def* funcs, LayerStream* stream) {
  stream->file = HFILE_ERROR;
  stream->opened = FALSE;
  stream->failed = FALSE;
  funcs->zopen64_file = LayerOpen;
  funcs->zread_file = LayerRead;
  funcs->zwrite_file = LayerWrite;
  funcs->ztell64_file = LayerTell;
  funcs->zseek64_file = LayerSeek;
  funcs->zclose_file = LayerClose;
  funcs->zerror_file = LayerError;
  funcs->opaque = stream;
}
