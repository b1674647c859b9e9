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
 * The package is outside input. Beyond the fixed layout the reader refuses,
 * by PkgNameProblem (pkgnames.cpp):
 *  - an AcceptedBuilds count above ACCEPTED_BUILDS_MAX (fatal error 5);
 *  - a directory of PackageDirs, a pattern of RenameRules or a replacement
 *    that is not empty but breaks the rule for its kind (fatal error 5), so
 *    that no directory is made and no file is moved outside DestDir;
 *  - an entry name that breaks the rule for entries, or is longer than
 *    ENTRY_NAME_MAX, so that no destination could hold it (fatal 6).
 * Where it found the damage is left in PackageDamage for the package tool.
 *
 * The marker resource (RCDATA MARKER_RESOURCE_ID): 8 marker bytes
 * "_VezoZ_\0", at MARKER_OFFSET_AT the dword file position of the package
 * block (0 for none), at MARKER_TEXT_AT a text of MARKER_TEXT_FIELD bytes.
 */
#ifndef SETUP_PACKAGE_H
#define SETUP_PACKAGE_H

#include <w16/windows.h>

#include "unzip_status.h"

#define COPY_BUFFER_SIZE 32768  /* bytes of CopyBuffer, the staging chunk */
#define ACCEPTED_BUILDS_MAX 64  /* words of AcceptedBuilds */
#define LIST_STRING_FIELD 128   /* field size of every list string */
#define MARKER_RESOURCE_ID 100  /* RCDATA id of the marker */
#define MARKER_RESOURCE_SIZE 32 /* 8 marker bytes, dword offset, 20 text bytes */
#define MARKER_TEXT_SIZE 32     /* bytes of MarkerText (the resource holds 20) */
#define MARKER_OFFSET_AT 8      /* the package offset inside the marker resource */
#define MARKER_TEXT_AT 12       /* its text */
#define MARKER_TEXT_FIELD 20    /* bytes of that text, the zero included */

/* Fields of the three reserved header texts, read and never used. */
#define RESERVED_TEXT1_FIELD 144
#define RESERVED_TEXT2_FIELD 64
#define RESERVED_TEXT3_FIELD 128

/* The longest entry name: the shortest DestDir ("C:\") and the backslash
   that DestPath always inserts must fit with it into 143 characters. */
#define ENTRY_NAME_MAX (143 - 3 - 1)

/* The kinds of name of PkgNameProblem. */
#define PKG_NAME_ENTRY 0       /* a file table entry: a relative path */
#define PKG_NAME_DIR 1         /* a directory of PackageDirs: a relative path */
#define PKG_NAME_PATTERN 2     /* a pattern of RenameRules: wildcards in its file name */
#define PKG_NAME_REPLACEMENT 3 /* a rename's replacement: a plain name or "*.EXT" */

/* What is wrong with a name; NAME_OK for nothing. */
#define NAME_OK 0
#define NAME_EMPTY 1      /* no characters */
#define NAME_TOO_LONG 2   /* above ENTRY_NAME_MAX (entries) or LIST_STRING_FIELD - 1 */
#define NAME_DRIVE 3      /* holds a colon: names a drive */
#define NAME_ROOTED 4     /* begins with a backslash or slash */
#define NAME_EMPTY_PART 5 /* an empty component (doubled or trailing separator) */
#define NAME_PARENT 6     /* a ".." component */
#define NAME_WILDCARD 7   /* '*' or '?' where no wildcard can stand */
#define NAME_BAD_BYTE 8   /* a control byte or one of " < > | */
#define NAME_NOT_PLAIN 9  /* a replacement with a directory part */

/* Where PkgReadHeader found the package damaged. */
#define PKG_AT_SIGNATURE 1 /* the "RS" signature */
#define PKG_AT_TEXT 2      /* header text number item (0..6: reserved 1-3, title, ...) */
#define PKG_AT_VERSION 3   /* NewDbVersion */
#define PKG_AT_NUMBERS 4   /* the number list */
#define PKG_AT_PAIRS 5     /* the reserved pair list */
#define PKG_AT_RENAMES 6   /* RenameRules, pair item */
#define PKG_AT_DIRS 7      /* PackageDirs, string item */
#define PKG_AT_BUILDS 8    /* AcceptedBuilds */
#define PKG_AT_TABLE 9     /* the file table's count */
#define PKG_AT_ENTRY 10    /* file table entry item */

/* Why. */
#define PKG_CUT 1      /* the file ends inside the field */
#define PKG_TOO_LONG 2 /* a string longer than its field */
#define PKG_TOO_MANY 3 /* more accepted builds than ACCEPTED_BUILDS_MAX */
#define PKG_BAD_NAME 4 /* a name that PkgNameProblem refuses (in problem) */
#define PKG_PAST_END 5 /* archive offsets that would pass 4 GiB */

typedef struct PackageDamageRec {
  WORD field;   /* PKG_AT_...; 0 while the package is not found damaged */
  WORD item;    /* index of the text, string, pair or entry */
  WORD why;     /* PKG_CUT ... PKG_PAST_END */
  WORD problem; /* with PKG_BAD_NAME: the NAME_ value */
} PackageDamageRec;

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

/* The decompressor's entry point, export "_UnZIP" of unzip.dll (UnZipProc,
   declared with its results in unzip/unzip_status.h): archive, directory,
   then three dwords that are always 0. Status 0 or 1 success, 4 or -5 memory
   short, 50 disk full, anything else a failure. */

/* The header, read by PkgReadHeader; empty or 0 until then. */
extern char ReservedText1[RESERVED_TEXT1_FIELD]; /* read and not used (the tool lists them) */
extern char ReservedText2[RESERVED_TEXT2_FIELD];
extern char ReservedText3[RESERVED_TEXT3_FIELD];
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

extern PackageDamageRec PackageDamage; /* set when PkgReadHeader finds damage */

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

/* pkgnames.cpp. NAME_OK when NAME (LENGTH bytes, zeros counted) may stand
   in the package as KIND (PKG_NAME_...), else what is wrong with it. */
WORD PkgNameProblem(LPCSTR name, WORD length, WORD kind);

/* pkgstage.cpp. Failures set FatalError and give 0. */
BOOL StageArchive(HFILE file, PackageEntry FAR* entry); /* 7, 8, 9 */
BOOL PkgCarriesDecompressor(void); /* 1 when entry 0 is the library, named unzip.dll */
BOOL PkgDeliverDecompressor(void); /* 11, 12 and StageArchive's */
BOOL BindDecompressor(void);       /* 13, 14 */
void UnbindDecompressor(void);
/* out (PATH_SIZE bytes) = DestDir, or DestDir "\" name ("%s\%s"). A join
   longer than 143 characters makes out empty, so that it names no file, and
   sets FatalError to 6 unless a number is set already. */
LPSTR DestPath(LPSTR out, LPCSTR name);

/* Tests: back to the starting state (no block is freed; MemReset does that). */
void PkgReset(void);      /* the whole package module, PkgStageReset included */
void PkgStageReset(void); /* FirstEntry and the decompressor only */

#endif
