/*
 * package.h - the update package: finding it, reading its header, lists and
 * file table (pkgread.cpp), copying one archive out of it, delivering and
 * binding the decompressor library, and joining names onto DestDir
 * (pkgstage.cpp). Rests on the KERNEL file, resource, module and library
 * calls, on MemAlloc and on WriteWithRetry.
 *
 * The package block, all integers unsigned little-endian, in file order:
 *   "RS"; seven strings: three reserved texts, PackageTitle,
 *   HeaderRecordText, WelcomeText, NotFoundText (fields of 144, 64, 128, 64,
 *   32, 512, 256 bytes); NewDbVersion (word); the number list (word count, then
 *   that many dwords); the reserved pair list, RenameRules (pair lists),
 *   PackageDirs (string list); AcceptedBuilds (word count, then words); the
 *   file table (word count, then per entry: word name length L, L name bytes,
 *   dword installed size, dword archive size); the archives back to back.
 * A string is a word length L and L bytes without a zero; in a field of N
 * bytes L is at most N - 1. List strings have fields of 128 bytes.
 *
 * The package is outside input. Beyond the fixed layout the reader refuses:
 *  - an AcceptedBuilds count above ACCEPTED_BUILDS_MAX (fatal error 5);
 *  - an entry name that is empty, begins with a backslash or slash, names a
 *    drive (holds a colon), has an empty or ".." component, or is longer
 *    than ENTRY_NAME_MAX, so that no destination could hold it (fatal 6).
 */
#ifndef SETUP_PACKAGE_H
#define SETUP_PACKAGE_H

#include <w16/windows.h>

#define COPY_BUFFER_SIZE 32768  /* bytes of CopyBuffer, the staging chunk */
#define ACCEPTED_BUILDS_MAX 64  /* words of AcceptedBuilds */
#define LIST_STRING_FIELD 128   /* field size of every list string */
#define MARKER_RESOURCE_ID 100  /* RCDATA id of the marker */
#define MARKER_RESOURCE_SIZE 32 /* 8 marker bytes, dword offset, 20 text bytes */
#define MARKER_TEXT_SIZE 32     /* bytes of MarkerText (the resource holds 20) */

/* The longest entry name: the shortest DestDir ("C:\") and the backslash
   that DestPath always inserts must fit with it into 143 characters. */
#define ENTRY_NAME_MAX (143 - 3 - 1)

/* One file of the package, one MemAlloc block with the name at its end. */
typedef struct PackageEntry {
  DWORD installedSize; /* bytes of the file once extracted */
  DWORD archiveSize;   /* bytes of its archive in the package */
  DWORD archiveOffset; /* file position of the archive in PackageFile */
  char name[1];        /* L + 1 bytes: relative path, backslashes, zero-ended */
} PackageEntry;

/* The file table, one MemAlloc block with room for count entry pointers. */
typedef struct PackageTableRec {
  WORD count;                 /* entries in the table */
  DWORD totalSize;            /* sum of the installed sizes of all entries */
  PackageEntry FAR* entry[1]; /* count pointers, in file order */
} PackageTableRec;

/* A string list (seconds null) or pair list read by PkgReadList. A count of
   0 has no arrays; each string is a MemAlloc block of its length + 1. */
typedef struct PackageList {
  WORD count;         /* strings (or pairs) in the list */
  LPSTR FAR* firsts;  /* count strings, or the first of each pair */
  LPSTR FAR* seconds; /* count seconds of the pairs; null for a string list */
} PackageList;

/* The decompressor's entry point, export "_UnZIP" of unzip.dll: archive,
   directory, then three dwords that are always 0. Status 0 or 1 success, 4 or
   -5 memory short, 50 disk full, anything else a failure. */
typedef short(CALLBACK* UnZipProc)(LPCSTR archive, LPCSTR directory, DWORD, DWORD, DWORD);

/* The header, read by PkgReadHeader; empty or 0 until then. */
extern char PackageTitle[64];     /* title of the frame window */
extern char HeaderRecordText[32]; /* text record written by the merge when not empty */
extern char WelcomeText[512];     /* text of the Welcome dialog */
extern char NotFoundText[256];    /* text of the directory dialog */
extern WORD NewDbVersion;         /* low byte major, high byte minor; 0 for none */
extern WORD PackageNumberCount;   /* the number list: read and not used */
extern DWORD FAR* PackageNumbers; /* PackageNumberCount dwords, or null */
extern PackageList ReservedPairs; /* read and not used */
extern PackageList RenameRules;   /* pattern, replacement (empty: preserve) */
extern PackageList PackageDirs;   /* directories to create in DestDir; seconds null */
extern WORD AcceptedBuildCount;   /* 0..ACCEPTED_BUILDS_MAX */
extern WORD AcceptedBuilds[ACCEPTED_BUILDS_MAX]; /* accepted client versions */
extern PackageTableRec FAR* PackageTable;        /* the file table; null until read */

/* The package file. */
extern char MarkerText[MARKER_TEXT_SIZE]; /* text of the marker resource; empty with -X */
extern DWORD PackageOffset;               /* file position of the package block */
extern HFILE PackageFile;                 /* the open package; 0 while closed */
extern LPBYTE CopyBuffer;                 /* COPY_BUFFER_SIZE bytes while open; null otherwise */

/* The decompressor. */
extern WORD FirstEntry;         /* 1 when entry 0 is the delivered unzip.dll, else 0 */
extern HINSTANCE DecompLibrary; /* the loaded unzip.dll; 0 while none */
extern UnZipProc UnZipEntry;    /* its _UnZIP; valid only while loaded */

/* pkgread.cpp. Failures set FatalError and give 0. */
BOOL PkgOpen(void);                         /* 1, 2, 3 */
BOOL PkgReadHeader(void);                   /* 4, 18, 5, 6 */
BOOL PkgClose(void);                        /* always 1; safe in any state */
BOOL PkgRead(void FAR* buffer, WORD count); /* 1 when exactly count bytes were read */
/* The string into buffer (field of fieldSize bytes) or, with no buffer, a new
   block of L + 1 bytes; null on a short read or when L > fieldSize - 1. */
LPSTR PkgReadString(LPSTR buffer, WORD fieldSize);
/* A string list (seconds null) or a pair list. */
BOOL PkgReadList(LPWORD count, LPSTR FAR* FAR* firsts, LPSTR FAR* FAR* seconds);

/* pkgstage.cpp. Failures set FatalError and give 0. */
BOOL StageArchive(HFILE file, PackageEntry FAR* entry); /* 7, 8, 9 */
BOOL PkgDeliverDecompressor(void);                      /* 11, 12 and StageArchive's */
BOOL BindDecompressor(void);                            /* 13, 14 */
void UnbindDecompressor(void);
/* out (PATH_SIZE bytes) = DestDir, or DestDir "\" name ("%s\%s"). A join
   longer than 143 characters makes out empty, so that it names no file, and
   sets FatalError to 6 unless a number is set already. */
LPSTR DestPath(LPSTR out, LPCSTR name);

/* Tests: back to the starting state (no block is freed; MemReset does that). */
void PkgReset(void);      /* the whole package module, PkgStageReset included */
void PkgStageReset(void); /* FirstEntry and the decompressor only */

#endif
