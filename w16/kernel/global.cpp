// global.cpp - KERNEL global memory: GlobalAlloc, GlobalLock, GlobalUnlock,
// GlobalFree, GlobalSize, GlobalHandle.
//
// Rests on anonymous host mappings (mmap, madvise). Every block begins a
// 64 KiB aligned "segment" of its own, so the address GlobalLock gives has
// OFFSETOF() == 0, as a selector:0 far pointer has on the platform; a block
// larger than 64 KiB spans the following segments as a huge block does.
// Blocks never move and are never discarded, so GMEM_MOVEABLE and
// GMEM_DISCARDABLE change nothing but are accepted. A Fault::Alloc hit makes
// GlobalAlloc give NULL, which is how an exhausted heap shows.
//
// A program holds thousands of small blocks (the program's pools are two
// blocks of a few KiB each), so blocks of up to one segment are carved out
// of arenas: large reservations of address space, segment aligned, whose
// segments are handed out one per block and found again from any address
// by arithmetic. A freed segment waits in a free list; it gives its pages
// back to the host at once (they read as zeros when touched again), except
// that the last few freed keep theirs, up to kWarmBytes in all, and are
// cleared by hand when reused: a program that frees and allocates a block
// over and over (a directory walk does, a level at a time) costs the host
// no call for it. Larger blocks get a mapping of their own.
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <map>
#include <memory>
#include <vector>

#include "w16/layer.h"

namespace w16 {
namespace {

constexpr uintptr_t kSegment = 0x10000;  // bytes of one segment
// The largest block the platform's 386 enhanced mode hands out: 16 MiB less
// one segment.
constexpr DWORD kLargestBlock = 0x00FF0000;
// GlobalSize reports the size rounded up to this granularity, as the
// platform's allocator does.
constexpr DWORD kGranularity = 32;
// Handles are even numbers from kFirstHandle in steps of 2, like the
// platform's moveable handles, and fit in 16 bits.
constexpr uintptr_t kFirstHandle = 0x0106;
constexpr size_t kMaxBlocks = (0xFFFE - kFirstHandle) / 2 + 1;
// Segments reserved at a time for blocks of up to one segment (64 MiB of
// address space; only the pages that blocks use are ever backed).
constexpr size_t kArenaSegments = 1024;
// Bytes of freed arena segments that may keep their pages for reuse.
constexpr size_t kWarmBytes = 256 * 1024;
constexpr int32_t kNoBlock = -1;

struct Block {
  void* base = nullptr;  // segment-aligned start; null when the slot is free
  size_t mapped = 0;     // bytes mapped (or used in an arena segment) at base: whole pages
  DWORD size = 0;        // bytes GlobalSize reports (the request, rounded)
  UINT flags = 0;        // the GMEM_ flags it was made with
  unsigned locks = 0;    // GlobalLock count not yet matched by GlobalUnlock
  bool inArena = false;  // base is one segment of an arena, not a mapping of its own
};

// An arena segment in the free list, with the bytes at its start that
// still have pages (written by its last block); 0 once given back.
struct FreeSegment {
  uintptr_t base = 0;
  size_t backed = 0;
};

// A reservation of kArenaSegments segments. Segments below `used` have been
// handed out at least once; each holds the block whose slot index `owner`
// gives, or kNoBlock when it waits in the free list.
struct Arena {
  uintptr_t base = 0;
  size_t used = 0;
  std::unique_ptr<int32_t[]> owner;  // kArenaSegments entries
};

// The global heap. Invariants: every slot with a base is either in an arena
// (its segment's owner is the slot) or a mapping of its own listed in
// byBase under that base; an arena block has pages for exactly its mapped
// bytes; a freed arena segment is in freeSegments and owned by kNoBlock, and
// warmBytes is the sum of the free segments' backed bytes, at most
// kWarmBytes.
struct GlobalHeap {
  std::vector<Block> blocks;             // index i is handle kFirstHandle + 2*i
  std::vector<size_t> freeSlots;         // indexes of slots without a block
  std::vector<Arena> arenas;             // in the order reserved
  std::vector<FreeSegment> freeSegments; // arena segments free for reuse, newest freed last
  size_t warmBytes = 0;                  // pages kept by free segments
  std::map<uintptr_t, size_t> byBase;    // start of a block of its own -> slot index
};

GlobalHeap& Heap() {
  static GlobalHeap heap;
  return heap;
}

HGLOBAL HandleOf(size_t index) {
  return reinterpret_cast<HGLOBAL>(kFirstHandle + 2 * index);
}

// The block a handle names, or null for a handle that names none.
Block* BlockOf(HGLOBAL handle) {
  uintptr_t value = reinterpret_cast<uintptr_t>(handle);
  if (value < kFirstHandle || (value - kFirstHandle) % 2 != 0) return nullptr;
  size_t index = (value - kFirstHandle) / 2;
  GlobalHeap& heap = Heap();
  if (index >= heap.blocks.size() || heap.blocks[index].base == nullptr) return nullptr;
  return &heap.blocks[index];
}

// Maps LENGTH bytes (whole pages) at a segment boundary: map one segment
// more than needed and give back the parts before and after the boundary.
void* MapAligned(size_t length) {
  size_t span = length + kSegment;
  void* raw = mmap(nullptr, span, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (raw == MAP_FAILED) return nullptr;
  uintptr_t start = reinterpret_cast<uintptr_t>(raw);
  uintptr_t aligned = (start + kSegment - 1) & ~(kSegment - 1);
  if (aligned > start) munmap(raw, aligned - start);
  uintptr_t end = start + span;
  if (end > aligned + length) munmap(reinterpret_cast<void*>(aligned + length), end - aligned - length);
  return reinterpret_cast<void*>(aligned);
}

// The arena whose reservation holds ADDRESS, or null.
Arena* ArenaOf(uintptr_t address) {
  for (Arena& arena : Heap().arenas)
    if (address - arena.base < kArenaSegments * kSegment) return &arena;
  return nullptr;
}

int32_t& OwnerOf(Arena& arena, uintptr_t segment) {
  return arena.owner[(segment - arena.base) / kSegment];
}

// Backs the LENGTH bytes at BASE now, in one call, rather than one page
// fault at a time as the block is first written: the platform commits a
// block when it allocates it. A host that cannot do this faults them in as
// they are touched, which gives the same zeros.
void Commit(void* base, size_t length) {
#ifdef MADV_POPULATE_WRITE
  madvise(base, length, MADV_POPULATE_WRITE);
#else
  (void)base;
  (void)length;
#endif
}

// Makes the free segment FREE the zero-filled, committed start of a block
// of LENGTH bytes (whole pages), with pages for exactly those bytes.
void PrepareSegment(const FreeSegment& free, size_t length) {
  char* base = reinterpret_cast<char*>(free.base);
  if (free.backed == 0) {
    Commit(base, length);
    return;
  }
  Heap().warmBytes -= free.backed;
  if (free.backed > length) {
    madvise(base + length, free.backed - length, MADV_DONTNEED);
    std::memset(base, 0, length);
  } else {
    std::memset(base, 0, free.backed);
    if (length > free.backed) Commit(base + free.backed, length - free.backed);
  }
}

// A free arena segment for slot INDEX, zero-filled and committed for
// LENGTH bytes: the one freed last, else the next fresh one, reserving a new
// arena when the last is used up. Null when the host has no address space
// left.
void* TakeSegment(size_t index, size_t length) {
  GlobalHeap& heap = Heap();
  uintptr_t segment;
  if (!heap.freeSegments.empty()) {
    FreeSegment free = heap.freeSegments.back();
    heap.freeSegments.pop_back();
    segment = free.base;
    PrepareSegment(free, length);
  } else {
    if (heap.arenas.empty() || heap.arenas.back().used == kArenaSegments) {
      void* base = MapAligned(kArenaSegments * kSegment);
      if (base == nullptr) return nullptr;
      Arena arena;
      arena.base = reinterpret_cast<uintptr_t>(base);
      arena.owner.reset(new int32_t[kArenaSegments]);
      for (size_t i = 0; i < kArenaSegments; ++i) arena.owner[i] = kNoBlock;
      heap.arenas.push_back(std::move(arena));
    }
    Arena& arena = heap.arenas.back();
    segment = arena.base + arena.used++ * kSegment;
    Commit(reinterpret_cast<void*>(segment), length);
  }
  OwnerOf(*ArenaOf(segment), segment) = static_cast<int32_t>(index);
  return reinterpret_cast<void*>(segment);
}

void ReleaseBlock(size_t index) {
  GlobalHeap& heap = Heap();
  Block& block = heap.blocks[index];
  uintptr_t base = reinterpret_cast<uintptr_t>(block.base);
  if (block.inArena) {
    // The pages stay while the warm budget lasts (the next block here is
    // cleared by hand), else they go back to the host and read as zeros.
    FreeSegment free{base, block.mapped};
    if (heap.warmBytes + free.backed <= kWarmBytes) {
      heap.warmBytes += free.backed;
    } else {
      madvise(block.base, block.mapped, MADV_DONTNEED);
      free.backed = 0;
    }
    OwnerOf(*ArenaOf(base), base) = kNoBlock;
    heap.freeSegments.push_back(free);
  } else {
    heap.byBase.erase(base);
    munmap(block.base, block.mapped);
  }
  block = Block{};
  heap.freeSlots.push_back(index);
}

void ResetGlobalHeap() {
  GlobalHeap& heap = Heap();
  for (const Block& block : heap.blocks)
    if (block.base != nullptr && !block.inArena) munmap(block.base, block.mapped);
  for (const Arena& arena : heap.arenas)
    munmap(reinterpret_cast<void*>(arena.base), kArenaSegments * kSegment);
  heap = GlobalHeap{};
}

ResetHook resetGlobalHeap(ResetGlobalHeap);

}  // namespace
}  // namespace w16

using w16::Heap;

// GlobalAlloc: a size of 0 gives no block on the platform (it would be a
// discarded handle); we give NULL. A size above what the heap can hold, an
// exhausted handle table or a Fault::Alloc hit give NULL. The block is
// always zero-filled (fresh mappings are), GMEM_ZEROINIT or not.
extern "C" HGLOBAL WINAPI GlobalAlloc(UINT fuAlloc, DWORD cbAlloc) {
  using namespace w16;
  HGLOBAL result = nullptr;
  if (cbAlloc != 0 && cbAlloc <= kLargestBlock && !FaultHits(Fault::Alloc)) {
    GlobalHeap& heap = Heap();
    size_t index;
    if (!heap.freeSlots.empty()) {
      index = heap.freeSlots.back();
    } else {
      index = heap.blocks.size();
    }
    static const size_t page = static_cast<size_t>(sysconf(_SC_PAGESIZE));
    size_t length = (static_cast<size_t>(cbAlloc) + page - 1) / page * page;
    bool inArena = length <= kSegment;
    void* base = nullptr;
    if (index < kMaxBlocks) base = inArena ? TakeSegment(index, length) : MapAligned(length);
    if (base != nullptr) {
      if (index == heap.blocks.size())
        heap.blocks.emplace_back();
      else
        heap.freeSlots.pop_back();
      Block& block = heap.blocks[index];
      block.base = base;
      block.mapped = length;
      block.size = (cbAlloc + kGranularity - 1) / kGranularity * kGranularity;
      block.flags = fuAlloc;
      block.locks = 0;
      block.inArena = inArena;
      if (!inArena) heap.byBase[reinterpret_cast<uintptr_t>(base)] = index;
      result = HandleOf(index);
    }
  }
  W16_TRACE("memory", "GlobalAlloc(0x%04x, %u) = %p", fuAlloc, cbAlloc, static_cast<void*>(result));
  return result;
}

// GlobalLock: counts the lock and gives the block's address (segment
// offset 0). A handle that names no block gives NULL.
extern "C" void FAR* WINAPI GlobalLock(HGLOBAL hglb) {
  w16::Block* block = w16::BlockOf(hglb);
  void* result = nullptr;
  if (block != nullptr) {
    ++block->locks;
    result = block->base;
  }
  W16_TRACE("memory", "GlobalLock(%p) = %p", static_cast<void*>(hglb), result);
  return result;
}

// GlobalUnlock: TRUE while the block stays locked, FALSE once its count is
// 0 (also when it was not locked, and for a handle that names no block).
extern "C" BOOL WINAPI GlobalUnlock(HGLOBAL hglb) {
  w16::Block* block = w16::BlockOf(hglb);
  BOOL result = FALSE;
  if (block != nullptr && block->locks > 0) {
    --block->locks;
    result = block->locks > 0;
  }
  W16_TRACE("memory", "GlobalUnlock(%p) = %d", static_cast<void*>(hglb), result);
  return result;
}

// GlobalFree: NULL when freed, the handle itself when it names no block.
// The platform frees a block that is still locked; so do we.
extern "C" HGLOBAL WINAPI GlobalFree(HGLOBAL hglb) {
  w16::Block* block = w16::BlockOf(hglb);
  HGLOBAL result = hglb;
  if (block != nullptr) {
    w16::ReleaseBlock(static_cast<size_t>(block - Heap().blocks.data()));
    result = nullptr;
  }
  W16_TRACE("memory", "GlobalFree(%p) = %p", static_cast<void*>(hglb), static_cast<void*>(result));
  return result;
}

// GlobalSize: the block's size, which may exceed the request (rounded up to
// 32 bytes); 0 for a handle that names no block.
extern "C" DWORD WINAPI GlobalSize(HGLOBAL hglb) {
  w16::Block* block = w16::BlockOf(hglb);
  DWORD result = block != nullptr ? block->size : 0;
  W16_TRACE("memory", "GlobalSize(%p) = %u", static_cast<void*>(hglb), result);
  return result;
}

// GlobalHandle: the block whose memory holds the address (its start or any
// byte inside it, the way the platform finds a block from any far pointer
// into it); NULL when no block holds it.
extern "C" HGLOBAL WINAPI GlobalHandle(LPCVOID lpMem) {
  using namespace w16;
  GlobalHeap& heap = Heap();
  uintptr_t address = reinterpret_cast<uintptr_t>(lpMem);
  HGLOBAL result = nullptr;
  if (Arena* arena = ArenaOf(address)) {
    uintptr_t segment = address & ~(kSegment - 1);
    int32_t owner = OwnerOf(*arena, segment);
    if (owner != kNoBlock && address - segment < heap.blocks[static_cast<size_t>(owner)].size)
      result = HandleOf(static_cast<size_t>(owner));
  } else {
    auto it = heap.byBase.upper_bound(address);
    if (it != heap.byBase.begin()) {
      --it;
      const Block& block = heap.blocks[it->second];
      if (address - it->first < block.size) result = HandleOf(it->second);
    }
  }
  W16_TRACE("memory", "GlobalHandle(%p) = %p", lpMem, static_cast<void*>(result));
  return result;
}
