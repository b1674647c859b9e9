// global.cpp - KERNEL global memory: GlobalAlloc, GlobalLock, GlobalUnlock,
// GlobalFree, GlobalSize, GlobalHandle.
//
// Rests on anonymous host mappings (mmap). Every block begins a 64 KiB
// aligned "segment" of its own, so the address GlobalLock gives has
// OFFSETOF() == 0, as a selector:0 far pointer has on the platform; a block
// larger than 64 KiB spans the following segments as a huge block does.
// Blocks never move and are never discarded, so GMEM_MOVEABLE and
// GMEM_DISCARDABLE change nothing but are accepted. A Fault::Alloc hit makes
// GlobalAlloc give NULL, which is how an exhausted heap shows.
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <map>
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

struct Block {
  void* base = nullptr;  // segment-aligned start; null when the slot is free
  size_t mapped = 0;     // bytes mapped at base (whole pages)
  DWORD size = 0;        // bytes GlobalSize reports (the request, rounded)
  UINT flags = 0;        // the GMEM_ flags it was made with
  unsigned locks = 0;    // GlobalLock count not yet matched by GlobalUnlock
};

// The global heap: one slot per handle. Invariant: every slot with a base
// appears in byBase under that base, and no other address does.
struct GlobalHeap {
  std::vector<Block> blocks;            // index i is handle kFirstHandle + 2*i
  std::vector<size_t> freeSlots;        // indexes of slots without a block
  std::map<uintptr_t, size_t> byBase;   // block start -> slot index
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

void ReleaseBlock(size_t index) {
  GlobalHeap& heap = Heap();
  Block& block = heap.blocks[index];
  heap.byBase.erase(reinterpret_cast<uintptr_t>(block.base));
  munmap(block.base, block.mapped);
  block = Block{};
  heap.freeSlots.push_back(index);
}

void ResetGlobalHeap() {
  GlobalHeap& heap = Heap();
  for (size_t i = 0; i < heap.blocks.size(); ++i)
    if (heap.blocks[i].base != nullptr) munmap(heap.blocks[i].base, heap.blocks[i].mapped);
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
    size_t page = static_cast<size_t>(sysconf(_SC_PAGESIZE));
    size_t length = (static_cast<size_t>(cbAlloc) + page - 1) / page * page;
    void* base = index < kMaxBlocks ? MapAligned(length) : nullptr;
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
      heap.byBase[reinterpret_cast<uintptr_t>(base)] = index;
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
  auto it = heap.byBase.upper_bound(address);
  if (it != heap.byBase.begin()) {
    --it;
    const Block& block = heap.blocks[it->second];
    if (address - it->first < block.size) result = HandleOf(it->second);
  }
  W16_TRACE("memory", "GlobalHandle(%p) = %p", lpMem, static_cast<void*>(result));
  return result;
}
