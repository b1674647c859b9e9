// mem_test.cpp - the pools, the counted system blocks and the memory prompt.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "temp_machine.h"
#include "w16/layer.h"

#include "app/globals.h"
#include "log/log.h"
#include "mem/mem.h"

namespace {

struct Box {
  std::string text;
  UINT style;
};

class MemTest : public ::testing::Test {
 protected:
  void SetUp() override {
    MemReset();
    LogReset();
    FatalError = 0;
    CrashMode = 0;
    w16::SetMessageBoxHook([this](HWND, const char* text, const char*, UINT style) {
      boxes.push_back({text, style});
      return answer;
    });
  }
  void TearDown() override {
    w16::SetMessageBoxHook({});
    std::string error;
    w16::SetFaultPlan("", &error);
    MemReset();
  }

  zubtest::TempMachine machine;
  std::vector<Box> boxes;
  int answer = IDOK;
};

bool IsZero(const void* block, size_t size) {
  const unsigned char* p = static_cast<const unsigned char*>(block);
  for (size_t i = 0; i < size; i++)
    if (p[i] != 0) return false;
  return true;
}

TEST_F(MemTest, SmallAndLargeBySize) {
  // 0 and 32 bytes share the first pool (header and area: 2 handles);
  // 33 bytes is a system block of its own, at the start of its segment.
  struct Case {
    DWORD size;
    bool small;
    WORD liveAfter;
  } cases[] = {{0, true, 2}, {32, true, 2}, {33, false, 3}, {4000, false, 4}, {1, true, 4}};
  for (size_t i = 0; i < sizeof cases / sizeof cases[0]; i++) {
    LPVOID block = MemAlloc(cases[i].size);
    ASSERT_NE(block, nullptr) << "row " << i;
    EXPECT_EQ(OFFSETOF(block) != 0, cases[i].small) << "row " << i;
    EXPECT_EQ(MemLiveHandles(), cases[i].liveAfter) << "row " << i;
    EXPECT_TRUE(IsZero(block, cases[i].size < 32 ? 32 : cases[i].size)) << "row " << i;
  }
  EXPECT_TRUE(boxes.empty());
}

TEST_F(MemTest, SmallBlocksAreAlignedAndDistinct) {
  std::vector<char*> blocks;
  for (int i = 0; i < 500; i++) {
    char* block = static_cast<char*>(MemAlloc(32));
    ASSERT_EQ(reinterpret_cast<uintptr_t>(block) % alignof(void*), 0u) << "block " << i;
    memset(block, i & 0xFF, 32);
    blocks.push_back(block);
  }
  // Filling one block never touched another.
  for (int i = 0; i < 500; i++)
    for (int b = 0; b < 32; b++)
      ASSERT_EQ(static_cast<unsigned char>(blocks[i][b]), i & 0xFF) << "block " << i;
  EXPECT_EQ(MemLiveHandles(), 2);
}

TEST_F(MemTest, The501stBlockMakesANewPoolThatIsServedFirst) {
  std::vector<LPVOID> first;
  for (int i = 0; i < 500; i++) first.push_back(MemAlloc(8));
  EXPECT_EQ(MemLiveHandles(), 2);
  LPVOID second = MemAlloc(8);
  EXPECT_EQ(MemLiveHandles(), 4);
  // A block freed in the older pool waits until the newer one is full.
  ASSERT_EQ(MemFree(first[10]), 1);
  LPVOID next = MemAlloc(8);
  EXPECT_NE(next, first[10]);
  EXPECT_EQ(GlobalHandle(next), GlobalHandle(second));
  for (int i = 0; i < 498; i++) MemAlloc(8);  // the newer pool is full now
  EXPECT_EQ(MemAlloc(8), first[10]);
  EXPECT_EQ(MemLiveHandles(), 4);
}

TEST_F(MemTest, AFreedBlockComesBackFirstAndZeroed) {
  char* a = static_cast<char*>(MemAlloc(20));
  char* b = static_cast<char*>(MemAlloc(20));
  memset(a, 0x5A, 32);
  memset(b, 0x5A, 32);
  EXPECT_EQ(MemFree(a), 1);
  char* again = static_cast<char*>(MemAlloc(5));
  EXPECT_EQ(again, a);
  EXPECT_TRUE(IsZero(again, 32));
  EXPECT_EQ(static_cast<unsigned char>(b[0]), 0x5A);
}

TEST_F(MemTest, DoubleFreeShowsTheBoxAndChangesNothing) {
  LPVOID a = MemAlloc(16);
  ASSERT_EQ(MemFree(a), 1);
  EXPECT_EQ(MemFree(a), 0);
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].text, "Small block already free");
  EXPECT_EQ(boxes[0].style, 0x2010);
  // Freed once only: it is handed out once, and then a fresh block follows.
  EXPECT_EQ(MemAlloc(16), a);
  EXPECT_NE(MemAlloc(16), a);
  EXPECT_EQ(boxes.size(), 1u);
}

TEST_F(MemTest, FreeingWhatIsNoBlock) {
  EXPECT_EQ(MemFree(nullptr), 0);
  EXPECT_EQ(MemLiveHandles(), 0);
  char* large = static_cast<char*>(MemAlloc(100));
  ASSERT_EQ(MemLiveHandles(), 1);
  // An address inside a large block is neither a small block nor a start.
  EXPECT_EQ(MemFree(large + 40), 0);
  EXPECT_EQ(MemLiveHandles(), 1);
  EXPECT_EQ(MemFree(large), 1);
  EXPECT_EQ(MemLiveHandles(), 0);
  EXPECT_TRUE(boxes.empty());
}

TEST_F(MemTest, OnlyABlocksOwnStartFreesIt) {
  // A block over 64 KiB spans segments: an address at a segment boundary
  // inside it has offset 0 as a block's start has, and must not free it; an
  // address inside a small block is no block either.
  char* huge = static_cast<char*>(MemAlloc(68000));
  char* small = static_cast<char*>(MemAlloc(16));
  ASSERT_EQ(MemLiveHandles(), 3);
  ASSERT_EQ(OFFSETOF(huge + 0x10000), 0);
  struct Case {
    void* address;
    const char* what;
  } cases[] = {{huge + 0x10000, "the huge block's second segment"},
               {huge + 0x10010, "inside its second segment"},
               {small + 1, "inside a small block"},
               {small + 16, "the small block's second half"},
               {small - 4, "the small block's slot header"}};
  for (const Case& c : cases) {
    EXPECT_EQ(MemFree(c.address), 0) << c.what;
    EXPECT_EQ(MemLiveHandles(), 3) << c.what;
  }
  huge[67999] = 1;  // still held
  EXPECT_EQ(MemAlloc(16), small + 40) << "the small block is still in use";
  EXPECT_EQ(MemFree(small), 1);
  EXPECT_EQ(MemFree(huge), 1);
  EXPECT_EQ(MemLiveHandles(), 2);
  EXPECT_TRUE(boxes.empty());
}

// The pools as the walk from the chain's head serves them: each pool a
// stack of free slot numbers, newest pool first.
struct PoolModel {
  struct Pool {
    uintptr_t area = 0;       // learnt from the first block it hands out
    std::vector<int> free;    // top is the free head
  };
  std::vector<Pool> chain;  // [0] is the head

  // The pool and slot that the next small request gets.
  std::pair<size_t, int> Take() {
    for (size_t p = 0; p < chain.size(); p++)
      if (!chain[p].free.empty()) {
        int slot = chain[p].free.back();
        chain[p].free.pop_back();
        return {p, slot};
      }
    Pool fresh;
    for (int slot = 499; slot >= 0; slot--) fresh.free.push_back(slot);
    chain.insert(chain.begin(), fresh);
    return Take();
  }
};

TEST_F(MemTest, EveryRequestGetsTheBlockTheWalkFromTheHeadWouldGive) {
  PoolModel model;
  struct Held {
    char* block;
    uintptr_t area;
    int slot;
  };
  std::vector<Held> held;
  uint32_t state = 7;
  auto random = [&state](uint32_t below) {
    state = state * 1103515245u + 12345u;
    return (state >> 8) % below;
  };
  auto take = [&](const char* phase, size_t step) {
    char* block = static_cast<char*>(MemAlloc(1 + random(32)));
    std::pair<size_t, int> expected = model.Take();
    uintptr_t area = reinterpret_cast<uintptr_t>(block) & ~uintptr_t{0xFFFF};
    PoolModel::Pool& pool = model.chain[expected.first];
    if (pool.area == 0) pool.area = area;
    int slot = static_cast<int>((reinterpret_cast<uintptr_t>(block) - area - sizeof(void*) - 8) /
                                40);
    ASSERT_EQ(area, pool.area) << phase << " step " << step;
    ASSERT_EQ(slot, expected.second) << phase << " step " << step;
    held.push_back({block, area, slot});
  };
  auto give = [&](size_t index) {
    Held h = held[index];
    held[index] = held.back();
    held.pop_back();
    ASSERT_EQ(MemFree(h.block), 1);
    for (PoolModel::Pool& pool : model.chain)
      if (pool.area == h.area) pool.free.push_back(h.slot);
  };
  // An open of 20,000 entries, its close (the newest given back first, as
  // an index is), the reopen, and then a long mix of frees and requests.
  for (size_t i = 0; i < 20000; i++) ASSERT_NO_FATAL_FAILURE(take("open", i));
  while (!held.empty()) ASSERT_NO_FATAL_FAILURE(give(held.size() - 1));
  for (size_t i = 0; i < 20000; i++) ASSERT_NO_FATAL_FAILURE(take("reopen", i));
  for (size_t i = 0; i < 60000; i++) {
    if (!held.empty() && random(100) < 48)
      ASSERT_NO_FATAL_FAILURE(give(random(static_cast<uint32_t>(held.size()))));
    else
      ASSERT_NO_FATAL_FAILURE(take("mix", i));
  }
  EXPECT_EQ(MemLiveHandles(), 2 * model.chain.size());
}

TEST_F(MemTest, ReleaseAllGivesThePeakAndLeavesLargeBlocks) {
  // Seven system blocks at once: one pool (2) and five large blocks.
  MemAlloc(10);
  std::vector<LPVOID> large;
  for (int i = 0; i < 5; i++) large.push_back(MemAlloc(64));
  EXPECT_EQ(MemLiveHandles(), 7);
  MemFree(large[0]);
  MemFree(large[1]);
  EXPECT_EQ(MemReleaseAll(), 7);
  EXPECT_EQ(MemLiveHandles(), 3);  // the three large blocks still held
  // Large blocks still work after the pools are gone.
  char* after = static_cast<char*>(MemAlloc(5000));
  after[4999] = 1;
  EXPECT_EQ(MemFree(after), 1);
  EXPECT_EQ(MemFree(large[2]), 1);
  EXPECT_EQ(MemLiveHandles(), 2);
}

TEST_F(MemTest, RetryAfterTheMemoryPromptGivesTheBlock) {
  // The allocation fails, and fails again at the first retry: two prompts.
  std::string error;
  ASSERT_TRUE(w16::SetFaultPlan("alloc:1", &error)) << error;
  w16::SetMessageBoxHook([this](HWND, const char* text, const char*, UINT style) {
    boxes.push_back({text, style});
    std::string ignored;
    if (boxes.size() == 1) w16::SetFaultPlan("alloc:1", &ignored);
    return IDRETRY;
  });
  LPVOID block = MemAlloc(200);
  ASSERT_NE(block, nullptr);
  EXPECT_TRUE(IsZero(block, 200));
  ASSERT_EQ(boxes.size(), 2u);
  for (const Box& box : boxes) {
    EXPECT_EQ(box.text,
              "There isn't enough memory available to continue.\n\n"
              "Close one or more applications and select 'Retry' below.");
    EXPECT_EQ(box.style, 0x2015);
  }
  EXPECT_EQ(MemLiveHandles(), 1);
  EXPECT_EQ(MemReleaseAll(), 1);
}

TEST_F(MemTest, AskMemoryRetryMapsTheAnswer) {
  answer = IDRETRY;
  EXPECT_TRUE(AskMemoryRetry());
  answer = IDCANCEL;
  EXPECT_FALSE(AskMemoryRetry());
}

using MemDeathTest = MemTest;

TEST_F(MemDeathTest, CancelEndsTheProgramWithoutALog) {
  EXPECT_EXIT(
      {
        // A run with a held log and a fatal error recorded: still no log.
        LogPrint("a line that must never reach a file");
        FatalError = 3;
        std::string error;
        w16::SetFaultPlan("alloc:1+", &error);
        answer = IDCANCEL;
        MemAlloc(64);
        LogFinish();  // not reached
        exit(0);
      },
      [](int status) { return !WIFEXITED(status) || WEXITSTATUS(status) != 0; },
      "Setup cannot continue\\.");
  EXPECT_FALSE(std::filesystem::exists(machine.hostC("C:\\update.log")));
}

}  // namespace
