/*
 * replace.h - moving a file onto a name that may already be taken, so that
 * the file already there is removed only once the move has succeeded.
 *
 * The platform's rename refuses an existing target. Deleting the target
 * first would lose it whenever the rename then fails (another drive, a
 * missing or locked source, the source being the target itself), so the
 * target is first renamed aside in its own directory, and put back when the
 * move fails.
 */
#ifndef SETUP_REPLACE_H
#define SETUP_REPLACE_H

#include <w16/windows.h>

/* 1 when SOURCE now stands at TARGET and what stood there is gone; 0 when
   nothing moved: TARGET then holds what it held before. A read-only file or
   a directory at TARGET is never replaced. */
BOOL FileReplace(LPCSTR target, LPCSTR source);

#endif
