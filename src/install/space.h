/*
 * space.h - whether the update fits on a drive, counted in whole clusters.
 *
 * SpaceCheck estimates what the package's entries take on the drive of a
 * directory, takes off what the copies already there give back, compares the
 * total with the drive's free bytes and logs every step. It only reads.
 * Drive index: 0 for A, 1 for B, and so on. All sums are 32-bit unsigned.
 */
#ifndef SETUP_SPACE_H
#define SETUP_SPACE_H

#include <w16/windows.h>

/* 1 when the update fits. NEEDED (optional) is set to 0 first and, once the
   drive has been measured, to the total bytes needed. */
BOOL SpaceCheck(int drive, LPCSTR directory, DWORD FAR* needed);
/* The entries from FirstEntry on, each rounded to the cluster; the merge
   database twice. */
DWORD SpaceNeeded(DWORD cluster);
/* What existing copies of the entries in DIRECTORY give back, each the
   smaller of the old and the new rounded size; IDB\MAIN.IDX never counts. */
DWORD SpaceSavings(DWORD cluster, LPCSTR directory);

#endif
