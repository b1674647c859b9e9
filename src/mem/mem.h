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

/* Every small block lies below this offset of its 64 KiB segment, at a
   multiple of 8, so that 12 bits name its place (the index's references). */
#define MEM_SMALL_SPAN 0x8000

LPVOID MemAlloc(DWORD size);
BOOL MemFree(LPVOID block);     /* 1 given back; 0 already free or refused */
WORD MemReleaseAll(void);       /* frees every pool; gives the peak handle count */
BOOL AskMemoryRetry(void);      /* the out-of-memory prompt; 1 for Retry */

WORD MemLiveHandles(void);      /* system blocks held now */
void MemReset(void);            /* tests: back to the starting state */

#endif
