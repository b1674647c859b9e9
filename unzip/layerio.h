/*
 * layerio.h - minizip's file functions over the platform's file calls
 * (_lopen, _lread, _llseek, _lclose), so that the archive is read through
 * DOS paths like every other file of the program.
 */
#ifndef UNZIP_LAYERIO_H
#define UNZIP_LAYERIO_H

#include <ioapi.h>
#include <w16/windows.h>

/* The one archive that a call of _UnZIP reads; it lives on the caller's
   stack and is the stream handle that minizip passes back. */
typedef struct LayerStream {
  HFILE file;  /* the open archive; HFILE_ERROR while not open */
  BOOL opened; /* the archive could be opened */
  BOOL failed; /* a read or seek reported an error */
} LayerStream;

void FillLayerFileFuncs(zlib_filefunc64_def* funcs, LayerStream* stream);

#endif
