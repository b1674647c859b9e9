/*
 * idb.h - the client's record databases (IDB\MAIN.IDX, IDB\MERGE.DB): the one
 * description of their file format, the open handle with its index, and the
 * reader (idbread.cpp), index (idbindex.cpp) and writer (idbwrite.cpp).
 * Rests on the KERNEL file calls, the DOS directory search, MemAlloc,
 * LogPrint, AskRetry and the file utilities.
 *
 * FILE FORMAT. All integers little-endian, unsigned; offsets are 32-bit,
 * counted from the start of the file. No index, no gaps, no free list.
 *
 *   file header, 10 bytes (never written by this program):
 *     0  2  magic 0x4344 ("DC")
 *     2  4  database type (DbTypeClient 0x01000401 for the client's main one)
 *     6  4  not interpreted
 *   then records back to back until the end of the file, each a
 *   record header of 22 bytes followed at once by its data:
 *     0  2  magic 0x4552 ("RE")
 *     2  4  Gid
 *     6  2  data length, 0..65535
 *     8  1  kind: 'b' 0x62, 't' 0x74 text, 'p' 0x70 (not interpreted)
 *     9  1  flags: 0x02 scrambled (data XORed with IDB_SCRAMBLE_MASK),
 *              0x04 superseded (dead; a newer copy follows); others passed
 *     10 4  not interpreted, written 0
 *     14 4  not interpreted, written 0
 *     18 4  offset of this header as written; the reader ignores it and
 *           uses the offset at which it found the header
 *
 * Reading rules (IdbOpen scans once from offset 10 to the end):
 *  - the file header is not read: a file of 10 bytes or fewer is an empty
 *    database; IdbFindFile alone checks magic and type;
 *  - a superseded record is skipped; of two live copies of one Gid the
 *    later one in the file wins, and the Gid counts once;
 *  - a cut tail: a header cut short by the end of the file (1 to 21 bytes
 *    after the last record) fails the open with IDB_OPEN_BAD; a last record
 *    whose data the end of the file cuts short is an append that never
 *    completed: it is not indexed (an older copy of its Gid stays the live
 *    one) and the next append cuts the file back to where it began;
 *  - a read that fails fails the open with IDB_OPEN_BAD, as the platform's
 *    scan did, and is told apart from damage (IDB_SCAN_READ_FAILED);
 *  - a header without the record magic at offset p is resynced: the
 *    candidates p+1, p+2, ... are tried, and the first whose data is
 *    followed at once by another record header is where the scan goes on
 *    ("Resyncing record" is logged once); the records skipped over are lost
 *    to the index, and without such a candidate the open fails.
 *
 * Writing rules (idbwrite.cpp): the file only grows, but for a cut last
 * record, which the next append cuts off first (after the room question);
 * when that append then fails, the cut record's header goes back, since a
 * resync of the open may stand on it. A record of unchanged
 * length is rewritten in place; any other write appends header and data at
 * the end, and then marks the old copy superseded in place. Data is always
 * written plain. A write that fails or is cancelled leaves the file as it
 * was before that record: an append is cut back to the old end, an in-place
 * rewrite gets its old bytes back. When the cut-back fails as well, what
 * stays is what the next open finds: a whole new copy is the later of two
 * live ones and wins (the write counts as done), a part of one is a cut last
 * record (the write counts as not done).
 *
 * An append never makes a resync candidate good that the open passed over:
 * a candidate whose next header would stand near enough to the end for a
 * write to reach it (past where a cut last record could begin) is kept
 * barred, and an append is refused (0, nothing written) when it would put
 * the record magic at that place. Every other append goes ahead; one that
 * puts other bytes there settles the candidate for good. When more such
 * candidates were met than the handle can keep (IDB_BARRED_MOST), every
 * append is refused. Rewrites in place still work.
 */
#ifndef SETUP_IDB_H
#define SETUP_IDB_H

#include <w16/windows.h>

#include "app/globals.h"

typedef DWORD Gid;

#define DbTypeClient 0x01000401UL /* file type of the client's main database */

#define IDB_FILE_MAGIC 0x4344   /* "DC" */
#define IDB_RECORD_MAGIC 0x4552 /* "RE" */
#define IDB_FILE_HEADER_SIZE 10
#define IDB_RECORD_HEADER_SIZE 22

#define IDB_FLAG_SCRAMBLED 0x02
#define IDB_FLAG_SUPERSEDED 0x04
/* The one byte that scrambled data is XORed with, in every database. */
#define IDB_SCRAMBLE_MASK 0xA5

#define IDB_KIND_BINARY 0x62 /* 'b' */
#define IDB_KIND_TEXT 0x74   /* 't' */
#define IDB_KIND_P 0x70      /* 'p' */

#define GID_VERSION 0x14000006UL /* data byte 1 major, byte 2 minor */
#define GID_HEADER_TEXT 0x14000044UL
#define GID_MARKER_TEXT 0x14000046UL

/* Results of IdbOpen. */
#define IDB_OPEN_OK 0      /* opened; the handle is set */
#define IDB_OPEN_BAD 1     /* opened, but the chain of records breaks */
#define IDB_OPEN_MISSING 2 /* cannot be opened for reading and writing */

#pragma pack(push, 1)
typedef struct IdbFileHeader {
  WORD magic;  /* IDB_FILE_MAGIC */
  DWORD type;  /* DbTypeClient, ... */
  DWORD spare; /* not interpreted */
} IdbFileHeader;

typedef struct IdbRecordHeader {
  WORD magic; /* IDB_RECORD_MAGIC */
  DWORD gid;
  WORD length; /* data bytes behind the header */
  BYTE kind;
  BYTE flags;      /* IDB_FLAG_* */
  DWORD reserved1; /* 0 */
  DWORD reserved2; /* 0 */
  DWORD offset;    /* in the index: where the header stands in the file */
} IdbRecordHeader;
#pragma pack(pop)

/* One live Gid of an open database: a small MemAlloc block. */
typedef struct IdbIndexEntry {
  struct IdbIndexEntry FAR* next; /* the next older entry, or null */
  IdbRecordHeader header;         /* as found or written; offset is real */
} IdbIndexEntry;

/*
 * An open database: one MemAlloc block owned by the caller of IdbOpen until
 * IdbClose. Beside the list, an open-addressed table finds a Gid in
 * constant time: slotCount is a power of two (0 while no entry exists), at
 * least twice count, and every entry of the list is in exactly one slot. A
 * slot is one DWORD cell, 0 when empty, kept in segment blocks of 64 KiB
 * (IDB_CELL_SEGMENT cells each; one smaller block while the table is smaller
 * than that). A cell holds a tag (a hash of the slot's Gid, never 0) and a
 * reference to the entry, a far pointer in the platform's manner: the number
 * of the entry's pool area in the handle's area list and the entry's offset
 * in that area, in eights.
 */
#define IDB_CELL_SEGMENT (0x10000UL / sizeof(DWORD)) /* cells per segment block */
#define IDB_CELL_TAG_SHIFT 26                    /* bits 31..26: the tag, 1..63 */
#define IDB_CELL_TAG_MASK 0xFC000000UL
#define IDB_CELL_AREA_SHIFT 12                   /* bits 25..12: the area's number */
#define IDB_CELL_AREA_MASK 0x03FFF000UL
#define IDB_CELL_OFFSET_MASK 0x00000FFFUL        /* bits 11..0: the offset / 8 */
#define IDB_BARRED_MOST 16 /* resync candidates an open handle keeps barred */

typedef struct IdbHandleRec {
  HFILE file;                                /* open for the handle's whole life */
  IdbIndexEntry FAR* index;                  /* live entries, most recently added first */
  DWORD count;                               /* entries in the list */
  char path[PATH_SIZE];                      /* as opened; [0] is the drive letter */
  DWORD FAR* FAR* cellSegments;              /* the cell blocks */
  DWORD slotCount;                           /* slots in the table; 0 or a power of two */
  LPBYTE FAR* areas;     /* the pool areas that hold entries, by number */
  WORD areaCount;        /* numbers given, 0..areaRoom */
  WORD areaRoom;         /* places in areas; 0 or a power of two */
  LPWORD areaSlots;      /* areaRoom * 2 slots: an area's number + 1, or 0 empty */
  LPBYTE lastArea;       /* the area of the entry added last, and its number */
  WORD lastAreaNumber;
  DWORD cutAt;       /* 0, or where the last record begins when its data is cut short */
  WORD barredCount;  /* places in barred; IDB_BARRED_MOST + 1: more were met */
  DWORD barred[IDB_BARRED_MOST]; /* where the header after a barred candidate's data stands */
} IdbHandleRec;

typedef IdbHandleRec FAR* IdbHandle;

/* The visitor of IdbForEach: nonzero goes on, 0 stops the walk. */
typedef BOOL (*IdbVisitor)(IdbHandle handle, Gid gid, WORD length);

/*
 * What the scan of IdbOpen meets, for the database tool: each event gives
 * the file offset and the 22 bytes read there (null for IDB_SCAN_CUT,
 * IDB_SCAN_SEEK_FAILED and IDB_SCAN_READ_FAILED). The default is none.
 */
#define IDB_SCAN_RECORD 1      /* a record header; indexed unless superseded or cut */
#define IDB_SCAN_DAMAGED 2     /* no record magic here: a resync begins */
#define IDB_SCAN_CUT 3         /* a header cut short by the end of the file */
#define IDB_SCAN_NO_RESYNC 4   /* no good record after a damaged one */
#define IDB_SCAN_SEEK_FAILED 5 /* positioning failed */
#define IDB_SCAN_READ_FAILED 6 /* the file could not be read here */
#define IDB_SCAN_CUT_DATA 7    /* after its IDB_SCAN_RECORD: the last record's data is cut short */
typedef void (*IdbScanWatcher)(WORD event, DWORD offset, const IdbRecordHeader FAR* header);
void IdbSetScanWatcher(IdbScanWatcher watcher);

/* The reader. */
LPSTR IdbFindFile(LPSTR outPath, LPCSTR folder, DWORD type);
WORD IdbOpen(LPCSTR path, IdbHandle FAR* handle);
/* As IdbOpen, with the file opened for reading only (writes then fail). */
WORD IdbOpenReadOnly(LPCSTR path, IdbHandle FAR* handle);
LPVOID IdbReadRecord(IdbHandle handle, Gid gid, LPVOID buffer, WORD FAR* length);
DWORD IdbRecordCount(IdbHandle handle);
BOOL IdbClose(IdbHandle handle);
DWORD IdbResync(IdbHandle handle, IdbRecordHeader FAR* header);
void IdbUnscramble(LPBYTE data, WORD length);

/* The index. */
IdbIndexEntry FAR* IdbFindEntry(IdbHandle handle, Gid gid);
void IdbIndexPut(IdbHandle handle, const IdbRecordHeader FAR* header);
void IdbIndexExpect(IdbHandle handle, DWORD entries);
void IdbIndexPrefetch(IdbHandle handle, Gid gid);
void IdbIndexFree(IdbHandle handle);

/* The writer. */
BOOL IdbWriteRecord(IdbHandle handle, Gid gid, LPCVOID data, WORD length, WORD kind);
BOOL IdbWriteText(IdbHandle handle, Gid gid, LPCSTR text);
BOOL IdbForEach(IdbHandle handle, IdbVisitor visitor);
DWORD IdbReserveSpace(IdbHandle handle, DWORD bytes);
BOOL IdbMarkSuperseded(IdbHandle handle, IdbIndexEntry FAR* entry);

void IdbReset(void); /* tests: back to the starting state */

#endif
