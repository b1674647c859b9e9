/*
 * mem.cpp - MemAlloc, MemFree, MemReleaseAll and the out-of-memory prompt.
 *
 * Rests on the platform's global memory (GlobalAlloc, GlobalLock,
 * GlobalHandle, GlobalUnlock, GlobalFree), on AskRetry for the prompt and
 * on FatalAppExit when the user gives up.
 *
 * Requests of up to 32 bytes come from pools. A pool is two system blocks:
 * its header (POOL below) and its area, which holds a pointer back to the
 * header and then 500 slots. A slot is a header of two words followed by the
 * 32 data bytes that the caller gets:
 *
 *     word 0  1 in use, 0 free
 *     word 1  in use: the size asked for; free: position in the area of the
 *             next free slot (the free count, not the link, ends the list)
 *
 * On this host the slot header takes SLOT_HEADER (8) bytes, the two words and
 * padding, so that every block is aligned for a pointer or a DWORD as the
 * platform's 2-byte alignment was for its own types; the area keeps the
 * platform's order: back pointer, then the slots.
 *
 * Telling a small block from a large one: every system block begins a 64 KiB
 * segment of its own (OFFSETOF() of a locked address is 0), and an area is
 * smaller than a segment, so a small block's area starts at the block's
 * address with its offset cleared, and an address at offset 0 is always a
 * large block. No search of the pool chain is needed.
 *
 * MemAlloc asks the pools newest first, so a block freed in an older pool
 * goes out again only once every newer pool is full. Asking every full pool
 * from the head each time would make a run that frees many blocks (closing
 * a large database) pay for the whole chain at every request after it, so
 * WalkStart keeps the first pool that may have a free slot: every pool
 * before it is full. The walk begins there and moves it past the pools it
 * finds full; a free moves it back to its pool when that pool lies nearer
 * the head. A pool's place in the chain is its serial number, newer pools
 * having higher ones. A count of the free slots over all pools lets
 * MemAlloc make a new pool at once when none has one.
 */
#include "mem/mem.h"

#include <string.h>

#include "ui/prompt.h"

#define POOL_BLOCK_SIZE 32   /* bytes of data per small block */
#define POOL_BLOCK_COUNT 500 /* blocks per pool */
#define SLOT_HEADER 8        /* two WORDs, padded to the host's alignment */

static_assert(sizeof(void*) + POOL_BLOCK_COUNT * (POOL_BLOCK_SIZE + SLOT_HEADER) <= MEM_SMALL_SPAN &&
                  (sizeof(void*) + SLOT_HEADER) % 8 == 0 && (POOL_BLOCK_SIZE + SLOT_HEADER) % 8 == 0,
              "small blocks leave the span and alignment that mem.h promises");

typedef struct tagPOOL {
  WORD blockSize;             /* bytes of data per slot: POOL_BLOCK_SIZE */
  WORD blockCount;            /* slots in the area: POOL_BLOCK_COUNT */
  WORD freeCount;             /* slots not in use, 0..blockCount */
  WORD freeHead;              /* area position of the first free slot's header */
  LPBYTE area;                /* the area; its first pointer is this header */
  struct tagPOOL FAR* next;   /* the next older pool, or null */
  DWORD serial;               /* place in the chain: newer pools have higher ones */
} POOL, FAR* LPPOOL;

/* Module state. */
static LPPOOL PoolChain;  /* newest pool first; null until the first small request */
static WORD LiveHandles;  /* system blocks held now (pool headers and areas included) */
static WORD PeakHandles;  /* highest LiveHandles of the run; >= LiveHandles */
static DWORD FreeSlots;   /* sum of freeCount over the pools of PoolChain */
static LPPOOL WalkStart;  /* every pool before it in PoolChain is full; null: none may have room */
static DWORD PoolSerial;  /* serial of the newest pool */

/* Area position of slot INDEX's header. */
static WORD SlotPosition(WORD blockSize, WORD index) {
  return (WORD)(sizeof(LPPOOL) + (DWORD)index * (blockSize + SLOT_HEADER));
}

static LPWORD SlotWords(LPPOOL pool, WORD position) {
  return (LPWORD)(pool->area + position);
}

BOOL AskMemoryRetry(void) {
  return AskRetry(
      "There isn't enough memory available to continue.\n\n"
      "Close one or more applications and select 'Retry' below.");
}

/* A locked, zero-filled system block of SIZE bytes; asks the user to free
   memory for as long as there is none, and ends the program on Cancel. */
static LPVOID GlobalBlockAlloc(DWORD size) {
  LPVOID address = NULL;
  while (address == NULL) {
    HGLOBAL handle = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, size);
    if (handle != NULL) {
      address = GlobalLock(handle);
      if (address == NULL) GlobalFree(handle);
    }
    if (address == NULL && !AskMemoryRetry()) FatalAppExit(0, "Setup cannot continue.");
  }
  LiveHandles++;
  if (LiveHandles > PeakHandles) PeakHandles = LiveHandles;
  return address;
}

/* Unlocks and frees the system block that ADDRESS begins; 1 when freed.
   GlobalHandle finds a block from any address inside it, and a block over
   64 KiB has more addresses at offset 0 than its start: the lock gives the
   start to compare with. */
static BOOL GlobalBlockFree(LPVOID address) {
  HGLOBAL handle = GlobalHandle(address);
  BOOL isStart;

  if (handle == NULL) return 0;
  isStart = GlobalLock(handle) == address;
  GlobalUnlock(handle);
  if (!isStart) return 0;
  GlobalUnlock(handle);
  if (GlobalFree(handle) != NULL) return 0;
  LiveHandles--;
  return 1;
}

static LPPOOL PoolCreate(WORD blockSize, WORD blockCount) {
  LPPOOL pool = (LPPOOL)GlobalBlockAlloc(sizeof(POOL));
  LPBYTE area = (LPBYTE)GlobalBlockAlloc(SlotPosition(blockSize, blockCount));
  WORD index;

  pool->blockSize = blockSize;
  pool->blockCount = blockCount;
  pool->freeCount = blockCount;
  pool->freeHead = SlotPosition(blockSize, 0);
  pool->area = area;
  memcpy(area, &pool, sizeof(LPPOOL));
  for (index = 0; index + 1 < blockCount; index++)
    SlotWords(pool, SlotPosition(blockSize, index))[1] = SlotPosition(blockSize, index + 1);
  pool->next = PoolChain;
  pool->serial = ++PoolSerial;
  PoolChain = pool;
  WalkStart = pool;
  FreeSlots += blockCount;
  return pool;
}

static LPVOID PoolTake(DWORD size, LPPOOL pool) {
  WORD position;
  LPWORD words;

  if (pool->freeCount == 0) return NULL;
  position = pool->freeHead;
  words = SlotWords(pool, position);
  pool->freeHead = words[1];
  words[1] = (WORD)size;
  words[0] = 1;
  pool->freeCount--;
  FreeSlots--;
  memset(pool->area + position + SLOT_HEADER, 0, pool->blockSize);
  return pool->area + position + SLOT_HEADER;
}

/* The pool whose area holds the small block at ADDRESS, or null when the
   address is not a small block: offset 0 within its segment (a large block),
   or a segment that does not begin an area with a slot boundary there. */
static LPPOOL PoolOfBlock(LPVOID address) {
  WORD offset = OFFSETOF(address);
  LPBYTE area = (LPBYTE)address - offset;
  LPPOOL pool;
  WORD first;

  if (offset == 0 || GlobalHandle(area) == NULL) return NULL;
  memcpy(&pool, area, sizeof(LPPOOL));
  if (pool == NULL || OFFSETOF(pool) != 0 || GlobalHandle(pool) == NULL) return NULL;
  if (pool->area != area) return NULL;
  first = SlotPosition(pool->blockSize, 0) + SLOT_HEADER;
  if (offset < first || (offset - first) % (pool->blockSize + SLOT_HEADER) != 0) return NULL;
  if ((offset - first) / (pool->blockSize + SLOT_HEADER) >= pool->blockCount) return NULL;
  return pool;
}

/* Gives a small block back to its pool: 1 given, 0 already free; -1 when
   ADDRESS is no small block. */
static int PoolGive(LPVOID address) {
  LPPOOL pool = PoolOfBlock(address);
  WORD position;
  LPWORD words;

  if (pool == NULL) return -1;
  position = (WORD)(OFFSETOF(address) - SLOT_HEADER);
  words = SlotWords(pool, position);
  if (words[0] == 0) {
    ShowError("Small block already free");
    return 0;
  }
  words[0] = 0;
  words[1] = pool->freeHead;
  pool->freeHead = position;
  pool->freeCount++;
  FreeSlots++;
  if (WalkStart == NULL || pool->serial > WalkStart->serial) WalkStart = pool;
  return 1;
}

LPVOID MemAlloc(DWORD size) {
  LPPOOL pool;
  LPVOID block;

  if (size > POOL_BLOCK_SIZE) return GlobalBlockAlloc(size);
  if (FreeSlots != 0)
    for (pool = WalkStart; pool != NULL; pool = WalkStart = pool->next)
      if ((block = PoolTake(size, pool)) != NULL) return block;
  /* Every pool is full: the new pool, now the chain's head, serves. */
  return PoolTake(size, PoolCreate(POOL_BLOCK_SIZE, POOL_BLOCK_COUNT));
}

BOOL MemFree(LPVOID block) {
  int given;

  if (block == NULL) return 0;
  given = PoolGive(block);
  if (given >= 0) return (BOOL)given;
  if (OFFSETOF(block) != 0) return 0; /* inside a block, not its start */
  return GlobalBlockFree(block);
}

WORD MemReleaseAll(void) {
  while (PoolChain != NULL) {
    LPPOOL next = PoolChain->next;
    GlobalBlockFree(PoolChain->area);
    GlobalBlockFree(PoolChain);
    PoolChain = next;
  }
  FreeSlots = 0;
  WalkStart = NULL;
  return PeakHandles;
}

WORD MemLiveHandles(void) { return LiveHandles; }

/* The blocks themselves go back with the layer's reset. */
void MemReset(void) {
  PoolChain = NULL;
  FreeSlots = 0;
  WalkStart = NULL;
  PoolSerial = 0;
  LiveHandles = 0;
  PeakHandles = 0;
}
