/*
 * mem.h - the program's only source of dynamic memory.
 *
 * Requests of up to 32 bytes come from pools of 500 blocks; larger ones get a
 * global block of their own. Every block is zero-filled and MemAlloc never
 * returns without one: when memory is short the user is asked to retry, and
 * Cancel ends the program through FatalAppExit.
 */
#ifndef SETUP_MEM_H
#define SETUP_MEM_H

#include <w16/windows.h>

LPVOID MemAlloc(DWORD size);
BOOL MemFree(LPVOID block);     /* 1 given back; 0 already free or refused */
WORD MemReleaseAll(void);       /* frees every pool; gives the peak handle count */
BOOL AskMemoryRetry(void);      /* the out-of-memory prompt; 1 for Retry */

WORD MemLiveHandles(void);      /* system blocks held now */
void MemReset(void);            /* tests: back to the starting state */

#endif
