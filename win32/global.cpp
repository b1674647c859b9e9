// global.cpp - global memory with the 16-bit layout the program relies on:
// every block begins a 64 KiB segment of its own, so the address that
// GlobalLock gives has OFFSETOF() == 0, as a selector:0 far pointer does,
// and GlobalHandle finds a block from any address inside it.
//
// Rests on VirtualAlloc, whose reservations start on the 64 KiB allocation
// granularity of Win32; its pages come zero-filled, so GMEM_ZEROINIT holds
// for every block. Blocks never move. Handles are small numbers: the slot
// of the block in the table, plus one, times four, so that no handle is 0
// and none is mistaken for an address.
#define W16_SHIM_SOURCE
#include <w16/windows.h>

#include <map>
#include <vector>

namespace {

struct Block {
  LPVOID base = nullptr;  // the reservation; null while the slot is free
  SIZE_T size = 0;        // bytes asked for, rounded up to 32
  unsigned locks = 0;     // GlobalLock count not yet matched by GlobalUnlock
};

struct Heap {
  std::vector<Block> blocks;               // by slot
  std::map<UINT_PTR, size_t> byBase;       // base address -> slot, for GlobalHandle
  std::vector<size_t> freeSlots;           // slots to use again
};

Heap& TheHeap() {
  static Heap heap;
  return heap;
}

HGLOBAL HandleOf(size_t slot) { return reinterpret_cast<HGLOBAL>(static_cast<UINT_PTR>((slot + 1) * 4)); }

Block* BlockOf(HGLOBAL handle) {
  UINT_PTR value = reinterpret_cast<UINT_PTR>(handle);
  if (value == 0 || value % 4 != 0) return nullptr;
  size_t slot = value / 4 - 1;
  Heap& heap = TheHeap();
  if (slot >= heap.blocks.size() || heap.blocks[slot].base == nullptr) return nullptr;
  return &heap.blocks[slot];
}

}  // namespace

// GlobalAlloc: NULL when no memory is left; every block is zero-filled.
HGLOBAL WINAPI GlobalAlloc16(UINT flags, SIZE_T bytes) {
  SIZE_T size = (bytes + 31) & ~static_cast<SIZE_T>(31);
  if (size == 0) size = 32;
  LPVOID base = VirtualAlloc(nullptr, size, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE);
  if (base == nullptr) return nullptr;
  Heap& heap = TheHeap();
  size_t slot;
  if (!heap.freeSlots.empty()) {
    slot = heap.freeSlots.back();
    heap.freeSlots.pop_back();
  } else {
    slot = heap.blocks.size();
    heap.blocks.emplace_back();
  }
  heap.blocks[slot] = Block{base, size, 0};
  heap.byBase[reinterpret_cast<UINT_PTR>(base)] = slot;
  return HandleOf(slot);
}

LPVOID WINAPI GlobalLock16(HGLOBAL handle) {
  Block* block = BlockOf(handle);
  if (block == nullptr) return nullptr;
  ++block->locks;
  return block->base;
}

// TRUE while the block stays locked, FALSE once its count is 0.
BOOL WINAPI GlobalUnlock16(HGLOBAL handle) {
  Block* block = BlockOf(handle);
  if (block == nullptr || block->locks == 0) return FALSE;
  --block->locks;
  return block->locks > 0;
}

// NULL when freed (locked or not, as the platform does), the handle itself
// when it names no block.
HGLOBAL WINAPI GlobalFree16(HGLOBAL handle) {
  Block* block = BlockOf(handle);
  if (block == nullptr) return handle;
  Heap& heap = TheHeap();
  size_t slot = static_cast<size_t>(block - heap.blocks.data());
  heap.byBase.erase(reinterpret_cast<UINT_PTR>(block->base));
  VirtualFree(block->base, 0, MEM_RELEASE);
  *block = Block{};
  heap.freeSlots.push_back(slot);
  return nullptr;
}

SIZE_T WINAPI GlobalSize16(HGLOBAL handle) {
  Block* block = BlockOf(handle);
  return block != nullptr ? block->size : 0;
}

// The block whose memory holds ADDRESS (its start or any byte inside it);
// NULL when none does.
HGLOBAL WINAPI GlobalHandle16(LPCVOID address) {
  Heap& heap = TheHeap();
  UINT_PTR at = reinterpret_cast<UINT_PTR>(address);
  auto it = heap.byBase.upper_bound(at);
  if (it == heap.byBase.begin()) return nullptr;
  --it;
  if (at - it->first >= heap.blocks[it->second].size) return nullptr;
  return HandleOf(it->second);
}
