// global_test.cpp - global memory: segment alignment, zero fill, handles
// found from addresses, the platform's results for bad handles, and the
// allocation that fails on purpose.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>

#include "w16/layer.h"
#include "w16/windows.h"

namespace {

// Runs the global heap calls against a layer that is reset before and after each test, so a test
// starts without blocks and may leave its own unfreed. The usual path goes from GlobalAlloc's
// handle to GlobalLock's address, and then checks contents, lookup or release through those two.
// The address is read as a segment in its upper bits and an offset in its low 16 bits.
class GlobalMemory : public ::testing::Test {
 protected:
  void SetUp() override { w16::ResetLayer(); }
  void TearDown() override { w16::ResetLayer(); }
};

TEST_F(GlobalMemory, BlocksBeginTheirOwnSegmentAndAreZeroFilled) {
  // 0xFFFF, 0x10000 and 0x10001 lie around the size of one 64 KiB segment. 200000 bytes reach into
  // a fourth, since three hold 196608.
  const DWORD sizes[] = {1, 32, 33, 4000, 0xFFFF, 0x10000, 0x10001, 200000};
  HGLOBAL handles[sizeof sizes / sizeof sizes[0]];
  for (size_t i = 0; i < sizeof sizes / sizeof sizes[0]; ++i) {
    handles[i] = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, sizes[i]);
    ASSERT_NE(handles[i], nullptr) << "row " << i;
    EXPECT_LE(reinterpret_cast<uintptr_t>(handles[i]), 0xFFFFu) << "row " << i;
    unsigned char* p = static_cast<unsigned char*>(GlobalLock(handles[i]));
    ASSERT_NE(p, nullptr) << "row " << i;
    EXPECT_EQ(OFFSETOF(p), 0) << "row " << i;
    EXPECT_GE(GlobalSize(handles[i]), sizes[i]) << "row " << i;
    // This has to come before the fill below. Blocks of earlier rows are still held and full of
    // 0xA5, so a new block that overlapped one of them would fail here as well.
    for (DWORD k = 0; k < sizes[i]; ++k)
      if (p[k] != 0) FAIL() << "row " << i << " byte " << k << " not zero";
    std::memset(p, 0xA5, sizes[i]);  // every byte of the request is writable
  }
  for (size_t i = 0; i < sizeof sizes / sizeof sizes[0]; ++i)
    for (size_t j = i + 1; j < sizeof sizes / sizeof sizes[0]; ++j)
      EXPECT_NE(handles[i], handles[j]) << "rows " << i << " and " << j;
}

TEST_F(GlobalMemory, GlobalHandleFindsTheBlockFromAnyAddressInIt) {
  HGLOBAL small = GlobalAlloc(GHND, 100);
  // 0x30000 is exactly three segments, so h + 0x1FFFF ends the second and h + 0x2FFFF the third,
  // and a lookup by the first segment alone would miss both. h + 0x30000 is already past the
  // block.
  HGLOBAL huge = GlobalAlloc(GHND, 0x30000);
  char* s = static_cast<char*>(GlobalLock(small));
  char* h = static_cast<char*>(GlobalLock(huge));
  struct Row {
    const void* address;
    HGLOBAL expected;
  } rows[] = {
      {s, small},        {s + 40, small},       {s + 99, small},
      {h, huge},         {h + 0x1FFFF, huge},   {h + 0x2FFFF, huge},
      {h + 0x30000, nullptr}, {nullptr, nullptr},
  };
  for (size_t i = 0; i < sizeof rows / sizeof rows[0]; ++i)
    EXPECT_EQ(GlobalHandle(rows[i].address), rows[i].expected) << "row " << i;
  GlobalUnlock(small);
  ASSERT_EQ(GlobalFree(small), nullptr);
  EXPECT_EQ(GlobalHandle(s), nullptr);
}

TEST_F(GlobalMemory, LockCountAndFreeResults) {
  HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE, 64);
  ASSERT_NE(h, nullptr);
  void* first = GlobalLock(h);
  // The second lock makes the count 2. The unlocks below take it to 1 (true), then to 0 (false),
  // and the last one finds nothing to release.
  EXPECT_EQ(GlobalLock(h), first);  // a block never moves
  EXPECT_TRUE(GlobalUnlock(h));     // still locked once
  EXPECT_FALSE(GlobalUnlock(h));    // now unlocked
  EXPECT_FALSE(GlobalUnlock(h));    // not locked at all
  // Null means the block was freed; a failed free gives back the handle it was passed.
  EXPECT_EQ(GlobalFree(h), nullptr);
  // A freed handle names nothing any more.
  EXPECT_EQ(GlobalFree(h), h);
  EXPECT_EQ(GlobalLock(h), nullptr);
  EXPECT_EQ(GlobalSize(h), 0u);
  EXPECT_FALSE(GlobalUnlock(h));
}

TEST_F(GlobalMemory, BadHandlesAndSizes) {
  // Nothing has been allocated since the reset, so none of these values can name a block.
  const HGLOBAL bad[] = {nullptr, reinterpret_cast<HGLOBAL>(1), reinterpret_cast<HGLOBAL>(0x107),
                         reinterpret_cast<HGLOBAL>(0xFFFE)};
  for (size_t i = 0; i < sizeof bad / sizeof bad[0]; ++i) {
    EXPECT_EQ(GlobalLock(bad[i]), nullptr) << "row " << i;
    EXPECT_EQ(GlobalFree(bad[i]), bad[i]) << "row " << i;
    EXPECT_EQ(GlobalSize(bad[i]), 0u) << "row " << i;
  }
  EXPECT_EQ(GlobalAlloc(GHND, 0), nullptr);
  EXPECT_EQ(GlobalAlloc(GHND, 0x01000000), nullptr);  // beyond the 16 MiB heap
}

TEST_F(GlobalMemory, AFreedBlockIsZeroAgainWhenReused) {
  HGLOBAL h = GlobalAlloc(GHND, 256);
  std::memset(GlobalLock(h), 0x5A, 256);
  GlobalUnlock(h);
  ASSERT_EQ(GlobalFree(h), nullptr);
  HGLOBAL again = GlobalAlloc(GHND, 256);
  const unsigned char* p = static_cast<const unsigned char*>(GlobalLock(again));
  for (int k = 0; k < 256; ++k) ASSERT_EQ(p[k], 0) << "byte " << k;
}

// Freed blocks written to the end are reused by blocks of other sizes, a
// few at a time and more than the pages a freed block may keep: every byte
// of every new block reads zero.
TEST_F(GlobalMemory, ReusedSegmentsAreZeroWhateverTheSizes) {
  // The pairs cover equal, smaller and larger reuse. The last one frees 40 blocks of 65535 bytes,
  // about 2.5 MiB, before asking for 40 single bytes.
  struct Row {
    DWORD freed;
    DWORD reused;
    int count;
  } rows[] = {
      {44, 44, 1},      {8192, 100, 1},  {100, 8192, 1},   {0x10000, 4096, 3},
      {4096, 0x10000, 3}, {20000, 20000, 40}, {0xFFFF, 1, 40},
  };
  for (size_t i = 0; i < sizeof rows / sizeof rows[0]; ++i) {
    // Sized for the largest count in the table; a row above 40 would write past its end.
    HGLOBAL handles[40];
    for (int k = 0; k < rows[i].count; ++k) {
      handles[k] = GlobalAlloc(GHND, rows[i].freed);
      ASSERT_NE(handles[k], nullptr) << "row " << i;
      std::memset(GlobalLock(handles[k]), 0xC3, rows[i].freed);
    }
    // The whole batch is freed before anything is allocated again, so the new blocks have all of
    // it to draw from. The blocks are still locked once, which does not stop GlobalFree.
    for (int k = 0; k < rows[i].count; ++k) ASSERT_EQ(GlobalFree(handles[k]), nullptr) << "row " << i;
    for (int k = 0; k < rows[i].count; ++k) {
      handles[k] = GlobalAlloc(GHND, rows[i].reused);
      const unsigned char* p = static_cast<const unsigned char*>(GlobalLock(handles[k]));
      ASSERT_NE(p, nullptr) << "row " << i;
      for (DWORD b = 0; b < rows[i].reused; ++b)
        if (p[b] != 0) FAIL() << "row " << i << " block " << k << " byte " << b << " not zero";
    }
    for (int k = 0; k < rows[i].count; ++k) GlobalFree(handles[k]);
  }
}

TEST_F(GlobalMemory, TheNthAllocationFailsOnPurpose) {
  std::string error;
  ASSERT_TRUE(w16::SetFaultPlan("alloc:3", &error)) << error;
  EXPECT_NE(GlobalAlloc(GHND, 10), nullptr);
  EXPECT_NE(GlobalAlloc(GHND, 10), nullptr);
  EXPECT_EQ(GlobalAlloc(GHND, 10), nullptr);
  EXPECT_NE(GlobalAlloc(GHND, 10), nullptr);
  // A new plan starts its own count: the next allocation is number 1 and succeeds. The plus sign
  // makes number 2 and those after it fail, where "alloc:3" failed just once.
  ASSERT_TRUE(w16::SetFaultPlan("alloc:2+", &error)) << error;
  EXPECT_NE(GlobalAlloc(GHND, 10), nullptr);
  EXPECT_EQ(GlobalAlloc(GHND, 10), nullptr);
  EXPECT_EQ(GlobalAlloc(GHND, 10), nullptr);
}

TEST_F(GlobalMemory, ResetFreesEveryBlock) {
  HGLOBAL h = GlobalAlloc(GHND, 10);
  char* p = static_cast<char*>(GlobalLock(h));
  w16::ResetLayer();
  EXPECT_EQ(GlobalLock(h), nullptr);
  EXPECT_EQ(GlobalHandle(p), nullptr);
}

TEST_F(GlobalMemory, ManyBlocksKeepDistinctSegments) {
  // As many blocks as the program's pools and log use in a long run.
  const int count = 3000;
  static uintptr_t segments[count];
  for (int i = 0; i < count; ++i) {
    // Each block holds a segment of its own until the test ends. 3000 segments span far more than
    // 16 MiB, which is only 256 of them, so small blocks cannot be charged to the heap as whole
    // segments.
    HGLOBAL h = GlobalAlloc(GHND, 36);
    ASSERT_NE(h, nullptr) << "block " << i;
    // The shift drops the offset, as in 0x12340000 to 0x1234. Shifting back gives the block's
    // first byte only because blocks begin at offset 0.
    segments[i] = reinterpret_cast<uintptr_t>(GlobalLock(h)) >> 16;
    ASSERT_EQ(GlobalHandle(reinterpret_cast<void*>(segments[i] << 16)), h) << "block " << i;
  }
  std::sort(segments, segments + count);
  // Sorting puts equal segments side by side, so reaching the end means that no two blocks share
  // one.
  EXPECT_EQ(std::adjacent_find(segments, segments + count), segments + count);
}

}  // namespace
