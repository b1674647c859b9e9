/*
 * layerio.cpp - a libzip source over the platform's file calls.
 *
 * libzip asks for reads of any length and for 64-bit positions; the platform
 * reads at most 65534 bytes a call (65535 is its error value) and seeks
 * within 2 GiB, so reads go in chunks and a longer file fails as a damaged
 * archive would. The source only reads: the member is written by unzip.cpp.
 * An empty file is no archive (libzip would take it for an empty one).
 */
#include "layerio.h"

#define READ_CHUNK 0x8000U /* bytes asked of one _lread */

/* Reads LENGTH bytes at the stream's position; fewer only at the end. */
static zip_int64_t LayerRead(LayerStream* stream, BYTE* buffer, zip_uint64_t length) {
  zip_uint64_t total = 0;
  if (stream->position != stream->filePosition) {
    if (_llseek(stream->file, (LONG)stream->position, 0) == -1L) {
      zip_error_set(&stream->error, ZIP_ER_SEEK, 0);
      return -1;
    }
    stream->filePosition = stream->position;
  }
  while (total < length) {
    UINT want = length - total > READ_CHUNK ? READ_CHUNK : (UINT)(length - total);
    UINT got = _lread(stream->file, buffer + total, want);
    if (got == (UINT)HFILE_ERROR) {
      zip_error_set(&stream->error, ZIP_ER_READ, 0);
      return -1;
    }
    total += got;
    stream->filePosition += got;
    stream->position += got;
    if (got < want) break;
  }
  return (zip_int64_t)total;
}

static zip_int64_t LayerCallback(void* userdata, void* data, zip_uint64_t length,
                                 zip_source_cmd_t command) {
  LayerStream* stream = (LayerStream*)userdata;
  zip_int64_t offset;

  switch (command) {
    case ZIP_SOURCE_OPEN:
      stream->position = 0;
      return 0;
    case ZIP_SOURCE_READ:
      return LayerRead(stream, (BYTE*)data, length);
    case ZIP_SOURCE_CLOSE:
    case ZIP_SOURCE_FREE:
    case ZIP_SOURCE_ACCEPT_EMPTY:
      return 0;
    case ZIP_SOURCE_STAT: {
      zip_stat_t* stat = (zip_stat_t*)data;
      if (length < sizeof(*stat)) {
        zip_error_set(&stream->error, ZIP_ER_INVAL, 0);
        return -1;
      }
      zip_stat_init(stat);
      stat->size = stream->size;
      stat->valid |= ZIP_STAT_SIZE;
      return sizeof(*stat);
    }
    case ZIP_SOURCE_ERROR:
      return zip_error_to_data(&stream->error, data, length);
    case ZIP_SOURCE_SEEK:
      offset = zip_source_seek_compute_offset(stream->position, stream->size, data, length,
                                              &stream->error);
      if (offset < 0) return -1;
      stream->position = (zip_uint64_t)offset;
      return 0;
    case ZIP_SOURCE_TELL:
      return (zip_int64_t)stream->position;
    case ZIP_SOURCE_SUPPORTS:
      return zip_source_make_command_bitmap(ZIP_SOURCE_OPEN, ZIP_SOURCE_READ, ZIP_SOURCE_CLOSE,
                                            ZIP_SOURCE_STAT, ZIP_SOURCE_ERROR, ZIP_SOURCE_FREE,
                                            ZIP_SOURCE_SEEK, ZIP_SOURCE_TELL, ZIP_SOURCE_SUPPORTS,
                                            ZIP_SOURCE_ACCEPT_EMPTY, -1);
    default:
      zip_error_set(&stream->error, ZIP_ER_OPNOTSUPP, 0);
      return -1;
  }
}

zip_source_t* LayerSourceCreate(LayerStream* stream, HFILE file, zip_error_t* error) {
  LONG end = _llseek(file, 0, 2);
  if (end == -1L || _llseek(file, 0, 0) == -1L) {
    zip_error_set(error, ZIP_ER_SEEK, 0);
    return 0;
  }
  stream->file = file;
  stream->size = (zip_uint64_t)end;
  stream->position = 0;
  stream->filePosition = 0;
  zip_error_init(&stream->error);
  return zip_source_function_create(LayerCallback, stream, error);
}
