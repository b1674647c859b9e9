/*
 * idbindex.cpp - the in-memory index of an open database: IdbFindEntry,
 * IdbIndexPut and IdbIndexFree. Rests on MemAlloc and MemFree.
 *
 * The index is the handle's singly linked list of IdbIndexEntry blocks, the
 * most recently added Gid first; that order is what IdbForEach walks. A list
 * alone makes every lookup linear, and IdbOpen looks up every record it
 * meets, so a large database would open in quadratic time. Beside the list
 * the handle therefore keeps a table of entry pointers, open-addressed with
 * linear probing: slotCount is a power of two at least twice the entry
 * count, so a probe always ends at an empty slot. Entries are never taken
 * out of the index while the handle lives, so the table needs no deletion;
 * it doubles (and is filled again from the list) when it would pass half
 * full. Its slots live in segment blocks of IDB_SLOT_SEGMENT pointers, so
 * that no block outgrows what the platform's allocator hands out even for a
 * million records.
 */
#include <string.h>

#include "idb/idb.h"
#include "mem/mem.h"

#define IDB_FIRST_SLOT_COUNT 256UL /* slots of a new table */

/* An entry must stay a small pool block (32 bytes): a million records as
   system blocks of their own would exhaust the platform's handles. */
static_assert(sizeof(IdbIndexEntry) <= 32, "index entry outgrows a small block");

/* The slot that Gid's probe starts at: a multiplicative hash, so that runs
   of neighbouring Gids spread over the table. */
static DWORD SlotOfGid(Gid gid, DWORD slotCount) {
  DWORD mixed = gid * 0x9E3779B1UL;
  return (mixed ^ (mixed >> 16)) & (slotCount - 1);
}

static IdbIndexEntry FAR* FAR* SlotCell(IdbHandle handle, DWORD slot) {
  return &handle->slotSegments[slot / IDB_SLOT_SEGMENT][slot % IDB_SLOT_SEGMENT];
}

static void SlotTableFree(IdbHandle handle) {
  DWORD segments = (handle->slotCount + IDB_SLOT_SEGMENT - 1) / IDB_SLOT_SEGMENT;
  DWORD segment;

  if (handle->slotSegments == NULL) return;
  for (segment = 0; segment < segments; segment++) MemFree(handle->slotSegments[segment]);
  MemFree(handle->slotSegments);
  handle->slotSegments = NULL;
  handle->slotCount = 0;
}

/* Puts ENTRY into the first empty slot of its probe. */
static void SlotInsert(IdbHandle handle, IdbIndexEntry FAR* entry) {
  DWORD slot = SlotOfGid(entry->header.gid, handle->slotCount);
  IdbIndexEntry FAR* FAR* cell;

  while (*(cell = SlotCell(handle, slot)) != NULL) slot = (slot + 1) & (handle->slotCount - 1);
  *cell = entry;
}

/* A fresh table of SLOTCOUNT slots holding every entry of the list. */
static void SlotTableBuild(IdbHandle handle, DWORD slotCount) {
  DWORD perSegment = slotCount < IDB_SLOT_SEGMENT ? slotCount : IDB_SLOT_SEGMENT;
  DWORD segments = slotCount / perSegment;
  DWORD segment;
  IdbIndexEntry FAR* entry;

  SlotTableFree(handle);
  handle->slotSegments =
      (IdbIndexEntry FAR * FAR * FAR*)MemAlloc(segments * sizeof(IdbIndexEntry FAR * FAR*));
  for (segment = 0; segment < segments; segment++)
    handle->slotSegments[segment] =
        (IdbIndexEntry FAR * FAR*)MemAlloc(perSegment * sizeof(IdbIndexEntry FAR*));
  handle->slotCount = slotCount;
  for (entry = handle->index; entry != NULL; entry = entry->next) SlotInsert(handle, entry);
}

/*
 * IdbFindEntry: the entry of GID, or null. The list holds at most one entry
 * per Gid (IdbIndexPut overwrites), so the table finds the same entry that a
 * walk of the list from its front would.
 */
IdbIndexEntry FAR* IdbFindEntry(IdbHandle handle, Gid gid) {
  DWORD slot;
  IdbIndexEntry FAR* entry;

  if (handle == NULL || handle->slotCount == 0) return NULL;
  slot = SlotOfGid(gid, handle->slotCount);
  while ((entry = *SlotCell(handle, slot)) != NULL) {
    if (entry->header.gid == gid) return entry;
    slot = (slot + 1) & (handle->slotCount - 1);
  }
  return NULL;
}

/* IdbIndexPut: overwrite the Gid's entry with all 22 bytes of HEADER, or add
   a new entry in front of the list. */
void IdbIndexPut(IdbHandle handle, const IdbRecordHeader FAR* header) {
  IdbIndexEntry FAR* entry = IdbFindEntry(handle, header->gid);

  if (entry != NULL) {
    memcpy(&entry->header, header, sizeof(IdbRecordHeader));
    return;
  }
  entry = (IdbIndexEntry FAR*)MemAlloc(sizeof(IdbIndexEntry));
  memcpy(&entry->header, header, sizeof(IdbRecordHeader));
  entry->next = handle->index;
  handle->index = entry;
  handle->count++;
  if (handle->count * 2 > handle->slotCount)
    SlotTableBuild(handle, handle->slotCount == 0 ? IDB_FIRST_SLOT_COUNT : handle->slotCount * 2);
  else
    SlotInsert(handle, entry);
}

/* IdbIndexFree: every entry and the table go back; the index is empty. */
void IdbIndexFree(IdbHandle handle) {
  IdbIndexEntry FAR* entry = handle->index;

  while (entry != NULL) {
    IdbIndexEntry FAR* next = entry->next;
    MemFree(entry);
    entry = next;
  }
  handle->index = NULL;
  handle->count = 0;
  SlotTableFree(handle);
}
