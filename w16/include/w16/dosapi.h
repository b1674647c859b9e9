/*
 * dosapi.h - the DOS file services as the program and unzip.dll call them:
 * attribute bits, the records of a directory search and of a drive's free
 * space, and the _dos_ calls. Included by <w16/windows.h> after its types,
 * in the layer's build and in the Win32 build alike, so both declare the
 * services once. Each call gives 0 or a DOS error code.
 */
#ifndef W16_DOSAPI_H
#define W16_DOSAPI_H

#ifdef __cplusplus
extern "C" {
#endif

#define _A_NORMAL 0x00
#define _A_RDONLY 0x01
#define _A_HIDDEN 0x02
#define _A_SYSTEM 0x04
#define _A_VOLID 0x08
#define _A_SUBDIR 0x10
#define _A_ARCH 0x20

/* Access modes of _dos_open. */
#define DOS_O_RDONLY 0
#define DOS_O_WRONLY 1
#define DOS_O_RDWR 2

/* The disk transfer record of a directory search. reserved holds the
   search's state; the caller keeps the record between calls. */
struct find_t {
  char reserved[21];
  char attrib;
  WORD wr_time;
  WORD wr_date;
  DWORD size;
  char name[13];
};

struct diskfree_t {
  WORD total_clusters;
  WORD avail_clusters;
  WORD sectors_per_cluster;
  WORD bytes_per_sector;
};

unsigned WINAPI _dos_getfileattr(LPCSTR path, unsigned FAR* attrib);
unsigned WINAPI _dos_setfileattr(LPCSTR path, unsigned attrib);
unsigned WINAPI _dos_mkdir(LPCSTR path);
unsigned WINAPI _dos_rmdir(LPCSTR path);
/* Fails with ERROR_NOT_SAME_DEVICE across drives and ERROR_ACCESS_DENIED
   on an existing target, as DOS does. */
unsigned WINAPI _dos_rename(LPCSTR oldpath, LPCSTR newpath);
unsigned WINAPI _dos_unlink(LPCSTR path);
/* The handle is an HFILE of the same table as _lopen's. */
unsigned WINAPI _dos_open(LPCSTR path, unsigned mode, HFILE FAR* handle);
unsigned WINAPI _dos_close(HFILE handle);
unsigned WINAPI _dos_getftime(HFILE handle, WORD FAR* date, WORD FAR* time);
unsigned WINAPI _dos_setftime(HFILE handle, WORD date, WORD time);
unsigned WINAPI _dos_findfirst(LPCSTR pattern, unsigned attrib, struct find_t FAR* fileinfo);
unsigned WINAPI _dos_findnext(struct find_t FAR* fileinfo);
/* drive: 0 the current drive, 1 for A, 2 for B, ... */
unsigned WINAPI _dos_getdiskfree(unsigned drive, struct diskfree_t FAR* diskspace);

#ifdef __cplusplus
}
#endif

#endif /* W16_DOSAPI_H */
