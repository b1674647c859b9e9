/*
 * idbindex.cpp - the in-memory index of an open database: IdbFindEntry,
 * IdbIndexPut, IdbIndexExpect and IdbIndexFree. Rests on MemAlloc and
 * MemFree.
 *
 * The index is the handle's singly linked list of IdbIndexEntry blocks, the
 * most recently added Gid first; that order is what IdbForEach walks. A list
 * alone makes every lookup linear, and IdbOpen looks up every record it
 * meets, so a large database would open in quadratic time. Beside the list
 * the handle therefore keeps a table, open-addressed with linear probing:
 * slotCount is a power of two at least twice the entry count, so a probe
 * always ends at an empty slot. Each slot has a tag byte, 0 when the slot is
 * empty and otherwise a second hash of its entry's Gid, so that a probe
 * looks at an entry only when the tags agree; a lookup of a new Gid (the
 * usual case while a database opens) then reads nothing but the table.
 * Entries are never taken out of the index while the handle lives, so the
 * table needs no deletion; it doubles (and is filled again from the list)
 * when it would pass half full, or grows at once to the size that IdbOpen
 * expects from the part of the file it has scanned. Its tags and pointers
 * live in segment blocks of 64 KiB, so that no block outgrows what the
 * platform's allocator hands out even for a million records. Tags and
 * pointers are kept in blocks of their own, each filling its segment: every
 * block begins a segment, so the tags of blocks that held pointers as well
 * would all fall on the same few cache sets and keep evicting each other.
 */
#include <string.h>

#include "idb/idb.h"
#include "mem/mem.h"

#define IDB_FIRST_SLOT_COUNT 256UL /* slots of a new table */
#define IDB_MOST_GROWTH 4UL        /* IdbIndexExpect: at most this many times the entries */
#define IDB_BUILD_LOOKAHEAD 8      /* entries whose new slots a rebuild fetches ahead */
#define IDB_FIRST_AREA_ROOM 16     /* places in a new area list */

typedef IdbIndexEntry FAR* IdbEntryRef;

/* An entry must stay a small pool block (32 bytes): a million records as
   system blocks of their own would exhaust the platform's handles. */
static_assert(sizeof(IdbIndexEntry) <= 32, "index entry outgrows a small block");

/* The slot that Gid's probe starts at: a multiplicative hash, so that runs
   of neighbouring Gids spread over the table. */
static DWORD SlotOfGid(Gid gid, DWORD slotCount) {
  DWORD mixed = gid * 0x9E3779B1UL;
  return (mixed ^ (mixed >> 16)) & (slotCount - 1);
}

/* The tag of Gid's slot: another multiplicative hash, in the cell's tag
   bits, never 0. */
static DWORD TagOfGid(Gid gid) {
  DWORD tag = (gid * 0x85EBCA77UL) >> IDB_CELL_TAG_SHIFT;
  return (tag != 0 ? tag : 1) << IDB_CELL_TAG_SHIFT;
}

/* Cells per block of a table of SLOTCOUNT slots. */
static DWORD CellsPerBlock(DWORD slotCount) {
  return slotCount < IDB_CELL_SEGMENT ? slotCount : IDB_CELL_SEGMENT;
}

static DWORD FAR* SlotCell(IdbHandle handle, DWORD slot) {
  return handle->cellSegments[slot / IDB_CELL_SEGMENT] + slot % IDB_CELL_SEGMENT;
}

/* The slot of AREA in the handle's area slots: the one that holds its
   number, or the empty one where its probe ends. */
static WORD AreaSlot(IdbHandle handle, LPBYTE area) {
  WORD mask = (WORD)(handle->areaRoom * 2 - 1);
  DWORD mixed = (DWORD)SELECTOROF(area) * 0x9E3779B1UL;
  WORD slot = (WORD)((mixed ^ (mixed >> 16)) & mask);
  WORD number;

  while ((number = handle->areaSlots[slot]) != 0 && handle->areas[number - 1] != area)
    slot = (WORD)((slot + 1) & mask);
  return slot;
}

/* Room for twice the areas: a new list and new slots holding the old ones.
   An area is a pool's, and a pool takes two of the platform's handles, so
   there are fewer than the 16384 areas that a cell's 14 bits can number. */
static void AreaListGrow(IdbHandle handle) {
  WORD room = handle->areaRoom == 0 ? IDB_FIRST_AREA_ROOM : (WORD)(handle->areaRoom * 2);
  LPBYTE FAR* areas = (LPBYTE FAR*)MemAlloc((DWORD)room * sizeof(LPBYTE));
  WORD number;

  if (handle->areaCount != 0) memcpy(areas, handle->areas, handle->areaCount * sizeof(LPBYTE));
  MemFree(handle->areas);
  MemFree(handle->areaSlots);
  handle->areas = areas;
  handle->areaRoom = room;
  handle->areaSlots = (LPWORD)MemAlloc((DWORD)room * 2 * sizeof(WORD));
  for (number = 0; number < handle->areaCount; number++)
    handle->areaSlots[AreaSlot(handle, areas[number])] = (WORD)(number + 1);
}

/* The number of the area that begins at AREA, given it a new one when it
   has none yet. Entries come mostly one area after another, so the last
   area answers most calls. */
static WORD AreaNumber(IdbHandle handle, LPBYTE area) {
  WORD slot;

  if (area == handle->lastArea && handle->areaCount != 0) return handle->lastAreaNumber;
  if (handle->areaCount == handle->areaRoom) {
    /* Out of what a cell can name: as out of memory, with no way on. */
    if (handle->areaRoom > IDB_CELL_AREA_MASK >> IDB_CELL_AREA_SHIFT)
      FatalAppExit(0, "Setup cannot continue.");
    AreaListGrow(handle);
  }
  slot = AreaSlot(handle, area);
  if (handle->areaSlots[slot] == 0) {
    handle->areas[handle->areaCount] = area;
    handle->areaSlots[slot] = ++handle->areaCount;
  }
  handle->lastArea = area;
  handle->lastAreaNumber = (WORD)(handle->areaSlots[slot] - 1);
  return handle->lastAreaNumber;
}

/* An entry's reference: its area's number and its offset in the area, in
   eights (MemAlloc's small blocks lie below MEM_SMALL_SPAN at multiples of
   8). */
static DWORD RefOfEntry(IdbHandle handle, IdbEntryRef entry) {
  WORD offset = OFFSETOF(entry);
  return (DWORD)AreaNumber(handle, (LPBYTE)entry - offset) << IDB_CELL_AREA_SHIFT | offset >> 3;
}

static IdbEntryRef EntryOfCell(IdbHandle handle, DWORD cell) {
  return (IdbEntryRef)(handle->areas[(cell & IDB_CELL_AREA_MASK) >> IDB_CELL_AREA_SHIFT] +
                       ((cell & IDB_CELL_OFFSET_MASK) << 3));
}

static void SlotTableFree(IdbHandle handle) {
  DWORD blocks, block;

  if (handle->slotCount == 0) return;
  blocks = handle->slotCount / CellsPerBlock(handle->slotCount);
  for (block = 0; block < blocks; block++) MemFree(handle->cellSegments[block]);
  MemFree(handle->cellSegments);
  handle->cellSegments = NULL;
  handle->slotCount = 0;
}

/* A hint to the processor to fetch ADDRESS's cache line now; no effect on
   what the program computes. */
#if defined(__GNUC__)
#define FETCH_EARLY(address) __builtin_prefetch(address)
#else
#define FETCH_EARLY(address) ((void)(address))
#endif

/*
 * IdbIndexPrefetch: GID will be looked up soon; the cache lines where its
 * probe starts are fetched now, so that the lookup of a Gid of a large
 * table does not wait for memory. Changes nothing.
 */
void IdbIndexPrefetch(IdbHandle handle, Gid gid) {
  DWORD slot;

  if (handle->slotCount == 0) return;
  slot = SlotOfGid(gid, handle->slotCount);
  FETCH_EARLY(SlotCell(handle, slot));
}

/*
 * The slot of GID: the one that holds its entry, or the empty slot where
 * its probe ends. *ENTRY is the entry found, or null.
 */
static DWORD SlotFind(IdbHandle handle, Gid gid, IdbEntryRef FAR* entry) {
  DWORD mask = handle->slotCount - 1;
  DWORD slot = SlotOfGid(gid, handle->slotCount);
  DWORD tag = TagOfGid(gid);
  DWORD cell;

  while ((cell = *SlotCell(handle, slot)) != 0) {
    if ((cell & IDB_CELL_TAG_MASK) == tag) {
      IdbEntryRef candidate = EntryOfCell(handle, cell);
      if (candidate->header.gid == gid) {
        *entry = candidate;
        return slot;
      }
    }
    slot = (slot + 1) & mask;
  }
  *entry = NULL;
  return slot;
}

/* Puts the entry of REF, whose Gid GID the table does not hold, into SLOT
   (empty). */
static void SlotFill(IdbHandle handle, DWORD slot, Gid gid, DWORD ref) {
  *SlotCell(handle, slot) = TagOfGid(gid) | ref;
}

/* The empty slot where the probe of GID ends, for a Gid the table does not
   hold: no entry needs to be looked at. */
static DWORD SlotEmpty(IdbHandle handle, Gid gid) {
  DWORD mask = handle->slotCount - 1;
  DWORD slot = SlotOfGid(gid, handle->slotCount);

  while (*SlotCell(handle, slot) != 0) slot = (slot + 1) & mask;
  return slot;
}

/* A fresh table of SLOTCOUNT slots holding every entry of the list. The old
   table goes first, and the new one is filled from the list, whose entries
   lie one after another in the pools, so that no entry is fetched from a
   random place; the new slots of the entries a few steps ahead are fetched
   early, as the scan does for its headers. */
static void SlotTableBuild(IdbHandle handle, DWORD slotCount) {
  DWORD cellsPerBlock = CellsPerBlock(slotCount);
  DWORD blocks = slotCount / cellsPerBlock;
  DWORD block;
  IdbEntryRef entry;
  IdbEntryRef ahead = handle->index;
  int lead;

  SlotTableFree(handle);
  handle->cellSegments = (DWORD FAR* FAR*)MemAlloc(blocks * sizeof(DWORD FAR*));
  for (block = 0; block < blocks; block++)
    handle->cellSegments[block] = (DWORD FAR*)MemAlloc(cellsPerBlock * sizeof(DWORD));
  handle->slotCount = slotCount;
  for (lead = 0; lead < IDB_BUILD_LOOKAHEAD && ahead != NULL; lead++) {
    IdbIndexPrefetch(handle, ahead->header.gid);
    ahead = ahead->next;
  }
  for (entry = handle->index; entry != NULL; entry = entry->next) {
    if (ahead != NULL) {
      IdbIndexPrefetch(handle, ahead->header.gid);
      ahead = ahead->next;
    }
    SlotFill(handle, SlotEmpty(handle, entry->header.gid), entry->header.gid,
             RefOfEntry(handle, entry));
  }
}

/*
 * IdbFindEntry: the entry of GID, or null. The list holds at most one entry
 * per Gid (IdbIndexPut overwrites), so the table finds the same entry that a
 * walk of the list from its front would.
 */
IdbIndexEntry FAR* IdbFindEntry(IdbHandle handle, Gid gid) {
  IdbEntryRef entry;

  if (handle == NULL || handle->slotCount == 0) return NULL;
  SlotFind(handle, gid, &entry);
  return entry;
}

/* IdbIndexPut: overwrite the Gid's entry with all 22 bytes of HEADER, or add
   a new entry in front of the list. */
void IdbIndexPut(IdbHandle handle, const IdbRecordHeader FAR* header) {
  IdbEntryRef entry = NULL;
  DWORD slot = 0;

  if (handle->slotCount != 0) slot = SlotFind(handle, header->gid, &entry);
  if (entry != NULL) {
    memcpy(&entry->header, header, sizeof(IdbRecordHeader));
    return;
  }
  if ((handle->count + 1) * 2 > handle->slotCount) {
    SlotTableBuild(handle, handle->slotCount == 0 ? IDB_FIRST_SLOT_COUNT : handle->slotCount * 2);
    slot = SlotEmpty(handle, header->gid);
  }
  entry = (IdbEntryRef)MemAlloc(sizeof(IdbIndexEntry));
  memcpy(&entry->header, header, sizeof(IdbRecordHeader));
  entry->next = handle->index;
  handle->index = entry;
  handle->count++;
  SlotFill(handle, slot, header->gid, RefOfEntry(handle, entry));
}

/*
 * IdbIndexExpect: the index will soon hold about ENTRIES entries; the table
 * grows to their size now rather than doubling on its way there. A guess
 * far above the entries held grows it to IDB_MOST_GROWTH times them only,
 * and a guess the table already holds changes nothing.
 */
void IdbIndexExpect(IdbHandle handle, DWORD entries) {
  DWORD slotCount = handle->slotCount != 0 ? handle->slotCount : IDB_FIRST_SLOT_COUNT;

  if (entries / IDB_MOST_GROWTH > handle->count) entries = handle->count * IDB_MOST_GROWTH;
  if (entries == 0) return;
  while (slotCount / 2 < entries && slotCount < 0x80000000UL) slotCount *= 2;
  if (slotCount > handle->slotCount && handle->count * 2 <= slotCount)
    SlotTableBuild(handle, slotCount);
}

/* IdbIndexFree: every entry and the table go back; the index is empty. */
void IdbIndexFree(IdbHandle handle) {
  IdbEntryRef entry = handle->index;

  while (entry != NULL) {
    IdbEntryRef next = entry->next;
    MemFree(entry);
    entry = next;
  }
  handle->index = NULL;
  handle->count = 0;
  SlotTableFree(handle);
  MemFree(handle->areas);
  MemFree(handle->areaSlots);
  handle->areas = NULL;
  handle->areaSlots = NULL;
  handle->areaCount = 0;
  handle->areaRoom = 0;
  handle->lastArea = NULL;
}
