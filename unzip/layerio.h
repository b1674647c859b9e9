/*
 * layerio.h - a libzip source over the platform's file calls (_lread,
 * _llseek), so that the archive is read through DOS paths like every other
 * file of the program.
 */
#ifndef UNZIP_LAYERIO_H
#define UNZIP_LAYERIO_H

#include <w16/windows.h>
#include <zip.h>

/* The one archive that a call of _UnZIP reads; it lives on the caller's
   stack, and the caller opens and closes the file around the source. */
typedef struct LayerStream {
  HFILE file;            /* the open archive */
  zip_uint64_t size;     /* its length in bytes */
  zip_uint64_t position; /* where libzip reads next */
  zip_uint64_t filePosition; /* where the file stands; a seek when they differ */
  zip_error_t error;     /* the last failure, for libzip's ZIP_SOURCE_ERROR */
} LayerStream;

/* A read-only source over FILE, which stands at its start; 0 when FILE's
   length cannot be found or libzip has no memory (ERROR says which). */
zip_source_t* LayerSourceCreate(LayerStream* stream, HFILE file, zip_error_t* error);

#endif
