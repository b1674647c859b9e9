/*
 * unzip_status.h - _UnZIP, the export of unzip.dll, and its results: the
 * one declaration of the entry, for the library that defines it and for the
 * program and the tools that load it (UnZipProc).
 *
 * Extracts the single member of the ZIP archive ARCHIVE (Zip64 included)
 * into DIRECTORY under the last component of its stored name, with the
 * stored DOS date and time (a stored value that is no real date and time
 * gets a valid stamp), checking its CRC and size. The three dwords are reserved and must be 0.
 * Whatever fails, no file of the member's name is left behind, and none
 * that is not whole even when the process dies mid-write (the member is
 * written under the work name decworku and renamed once whole).
 *
 * The caller tells apart only 0 and 1 (success), 4 and -5 (memory short)
 * and 50 (disk full); the other values say what went wrong, for the log.
 */
#ifndef UNZIP_STATUS_H
#define UNZIP_STATUS_H

#include <w16/windows.h>

/* The export. Its callers never link it: they load the library and take
   its address from GetProcAddress, as an UnZipProc. */
extern "C" EXPORT short WINAPI _UnZIP(LPCSTR archive, LPCSTR directory, DWORD reserved1,
                                      DWORD reserved2, DWORD reserved3);
typedef decltype(&_UnZIP) UnZipProc;

#define UZ_OK 0           /* the member was extracted */
#define UZ_BAD_ARCHIVE 2  /* not a ZIP archive, truncated or damaged */
#define UZ_BAD_CRC 3      /* the data does not match its stored CRC or size */
#define UZ_NO_MEMORY 4    /* a buffer could not be allocated */
#define UZ_ENCRYPTED 6    /* the member is encrypted */
#define UZ_BAD_METHOD 7   /* a compression method other than stored or deflated */
#define UZ_MEMBER_COUNT 8 /* the archive holds no member or more than one */
#define UZ_NO_ARCHIVE 9   /* the archive file cannot be opened */
#define UZ_BAD_NAME                                                                  \
  10                      /* the stored name's last component is empty, "." or "..", \
                             holds a colon, or the joined path is too long */
#define UZ_CANT_CREATE 11 /* the output file cannot be created */
#define UZ_WRITE_ERROR 12 /* writing, stamping or closing the output failed */
#define UZ_BAD_ARGS 13    /* a path argument is missing */
#define UZ_DISK_FULL 50   /* the drive took less than was written */

#endif
