/*
 * fatal.h - the numbers of the run's fatal errors (FatalError, globals.h).
 *
 * The module that meets the condition stores its number and returns 0; the
 * run sequence reports it once, at the end, in the log ("Fatal error #%u")
 * and in the error box. 10, 26 and 27 are not used.
 */
#ifndef SETUP_FATAL_H
#define SETUP_FATAL_H

#define FATAL_NO_MARKER 1        /* package: RCDATA 100 missing, or its offset is 0 */
#define FATAL_NO_OWN_NAME 2      /* package: the program's own file name is not available */
#define FATAL_PACKAGE_OPEN 3     /* package: the package file cannot be opened */
#define FATAL_PACKAGE_SEEK 4     /* package: seeking to the package offset fails */
#define FATAL_HEADER_READ 5      /* package: a header field or list is short or too long */
#define FATAL_TABLE_READ 6       /* package: a file table entry is short */
#define FATAL_ARCHIVE_SEEK 7     /* staging: seeking to an entry's archive fails */
#define FATAL_ARCHIVE_READ 8     /* staging: a chunk of an archive cannot be read */
#define FATAL_ARCHIVE_WRITE 9    /* staging: a chunk cannot be written, the user gave up */
#define FATAL_DECOMP_CREATE 11   /* the decompressor file cannot be created in DestDir */
#define FATAL_DECOMP_CLOSE 12    /* closing the decompressor file fails */
#define FATAL_DECOMP_LOAD 13     /* unzip.dll cannot be loaded from DestDir */
#define FATAL_DECOMP_EXPORT 14   /* unzip.dll has no _UnZIP */
#define FATAL_GAUGE_CLASS 15     /* frame: the gauge class cannot be registered */
#define FATAL_FRAME_CLASS 16     /* frame: the frame class cannot be registered */
#define FATAL_FRAME_WINDOW 17    /* frame: the frame window cannot be created */
#define FATAL_SIGNATURE 18       /* package: the block does not begin with "RS" */
#define FATAL_STAGING_CREATE 19  /* install: the staging file cannot be created */
#define FATAL_STAGING_CLOSE 20   /* install: closing the staging file fails */
#define FATAL_SIZE_MISMATCH 21   /* install: an extracted file has the wrong size */
#define FATAL_DB_OPEN 22         /* merge: IDB\MAIN.IDX cannot be opened */
#define FATAL_DB_VERSION_WRITE 23 /* merge: the version record cannot be written back */
#define FATAL_DB_VERSION_READ 24 /* merge: the version record cannot be read */
#define FATAL_DB_HEADER_TEXT 25  /* merge: the HeaderRecordText record cannot be written */
#define FATAL_DB_RECORDS 26      /* merge: MERGE.DB, or a record of it, was not copied */
#define FATAL_PROC_INSTANCE 28   /* frame: a dialog procedure instance cannot be made */
#define FATAL_DB_MARKER_TEXT 29  /* merge: the MarkerText record cannot be written */
#define FATAL_SYSTEM_COPY 30     /* a system file cannot be copied into place */
#define FATAL_UNZIP_BASE 1000    /* install: 1000 + r for a decompressor result r not retried */

#endif
