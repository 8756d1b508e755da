/*
 * Exercises the heap, far, huge and global memory wrappers, including what they do when memory
 * runs out. Tests plan a number of failing allocations and a number of Retry answers, then check
 * how many message boxes appeared and which error code reached the surrounding ErrorFrame. Planned
 * failures, hooks and the answerer are process-wide, so they are cleared again after use.
 */
#include "wrapper/memory.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "platform/win/global_memory.h"
#include "platform/win/message_box.h"
#include "wrapper/instance.h"

namespace {

// The answerer replies Retry while retries_left_ lasts and gives the cancel answer after that, so
// a test sets retries_left_ before the call that is to fail. It captures this, which is why
// TearDown must remove it before the fixture goes away.
class MemoryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Error_Initialize();
    Error_FlushBuffers();
    set_message_box_answerer([this](HWND, LPCSTR, LPCSTR, UINT type) {
      ++boxes_;
      last_type_ = type;
      if (retries_left_ > 0) {
        --retries_left_;
        return IDRETRY;
      }
      return message_box_cancel_answer(type);
    });
  }
  void TearDown() override {
    set_message_box_answerer(nullptr);
    // Zero drops planned failures that were not used up, which would otherwise hit the next test.
    memory_fail_next(0);
    global_memory_fail_next(0);
    ErrorClear();
    Error_FlushBuffers();
  }

  int boxes_ = 0;
  int retries_left_ = 0;
  UINT last_type_ = 0;
};

bool all_zero(const void* p, std::size_t from, std::size_t to) {
  const auto* bytes = static_cast<const unsigned char*>(p);
  for (std::size_t i = from; i < to; ++i) {
    if (bytes[i] != 0) return false;
  }
  return true;
}

TEST_F(MemoryTest, BlocksAreZeroFilledAndGrowthIsZeroFilled) {
  auto* block = static_cast<unsigned char*>(GVX_Malloc(10));
  EXPECT_TRUE(all_zero(block, 0, 10));
  std::memset(block, 0xAB, 10);
  // Growing from 10 to 100 bytes keeps the first 10 and clears bytes 10 to 99.
  block = static_cast<unsigned char*>(GVX_Realloc(block, 100));
  EXPECT_TRUE(all_zero(block, 10, 100));
  EXPECT_EQ(block[9], 0xAB);
  void* p = block;
  EXPECT_EQ(GVX_Free(&p), &p);
  EXPECT_EQ(p, nullptr);
  EXPECT_EQ(GVX_Free(&p), &p);  // freeing a cleared variable does nothing
  EXPECT_EQ(GVX_Free(nullptr), nullptr);
}

TEST_F(MemoryTest, ShortageRaises406AndRetriesUntilItSucceeds) {
  // Attempts one and two fail and each shows a box answered with Retry; the third succeeds, hence
  // two boxes and no error.
  memory_fail_next(2);
  retries_left_ = 2;
  void* block = nullptr;
  ErrorFrame frame;
  EXPECT_EQ(frame.Run([&] { block = GVX_Malloc(64); }), 0);
  EXPECT_NE(block, nullptr);
  EXPECT_EQ(boxes_, 2);
  EXPECT_EQ(last_type_ & MB_TYPEMASK, MB_RETRYCANCEL);
  GVX_Free(&block);

  // Cancel unwinds to the caller's frame and the allocation never returns.
  memory_fail_next(1);
  ErrorFrame second;
  // No retries are left, so the first box cancels. The error leaves the lambda before the
  // assignment, and block keeps the null that GVX_Free put there.
  EXPECT_EQ(second.Run([&] { block = GVX_Realloc(nullptr, 64); }), kErrHeapExhausted);
  EXPECT_EQ(block, nullptr);
}

TEST_F(MemoryTest, HugeAllocationsUseTheHeapAndIts406) {
  memory_fail_next(1);
  ErrorFrame frame;
  EXPECT_EQ(frame.Run([] { Huge_Alloc(100, 700); }), kErrHeapExhausted);
  ErrorClear();

  // Far sizes above 16 bits get the whole size, never a cut-down block.
  auto* block = static_cast<unsigned char*>(Far_Alloc(0x12345, 407));
  // This is the last byte of the full size. Cut to 16 bits, 0x12345 would be 0x2345, and the write
  // would land outside the block.
  block[0x12344] = 1;
  block = static_cast<unsigned char*>(Far_ReAlloc(block, 0x22345, 407));
  EXPECT_EQ(block[0x12344], 1);
  EXPECT_TRUE(all_zero(block, 0x12345, 0x22345));
  void* p = block;
  EXPECT_EQ(Far_Free(&p), 1);
  EXPECT_EQ(p, nullptr);
}

TEST_F(MemoryTest, GlobalBlocksLockAndUnlock) {
  HGLOBAL block = Global_Alloc(16, 420);
  EXPECT_TRUE(Global_Valid(block));
  EXPECT_EQ(Global_Size(block), 16u);
  auto* bytes = static_cast<unsigned char*>(Global_Lock(block));
  EXPECT_TRUE(all_zero(bytes, 0, 16));
  bytes[3] = 7;
  EXPECT_EQ(Global_Unlock(block), 0);
  block = Global_ReAlloc(block, 64, 420);
  bytes = static_cast<unsigned char*>(Global_Lock(block));
  EXPECT_EQ(bytes[3], 7);
  EXPECT_TRUE(all_zero(bytes, 16, 64));

  // Unlocking a block that another lock still holds reports 610.
  Global_Lock(block);
  ErrorFrame frame;
  // Two locks are held here. This unlock raises the error but still releases one, so the plain
  // unlock below releases the last.
  EXPECT_EQ(frame.Run([&] { Global_Unlock(block); }), kErrMemoryStillLocked);
  ErrorClear();
  Global_Unlock(block);

  // Global_Free clears the variable it is given, so a copy of the handle is kept to probe the
  // freed block.
  HGLOBAL copy = block;
  Global_Free(&block);
  EXPECT_EQ(block, nullptr);
  EXPECT_FALSE(Global_Valid(copy));
  EXPECT_EQ(Global_Size(copy), 0u);

  ErrorFrame second;
  EXPECT_EQ(second.Run([&] { Global_Lock(copy); }), kErrMemoryLock);
}

TEST_F(MemoryTest, GlobalAllocRaisesTheCallersCodeAfterTwoAttempts) {
  // One round makes two attempts before it shows a box: both fail, Retry starts a second round,
  // and that succeeds after a single box.
  global_memory_fail_next(2);
  retries_left_ = 1;
  HGLOBAL block = nullptr;
  ErrorFrame frame;
  EXPECT_EQ(frame.Run([&] { block = Global_Alloc(8, 433); }), 0);
  EXPECT_EQ(boxes_, 1);
  Global_Free(&block);

  global_memory_fail_next(2);
  ErrorFrame second;
  EXPECT_EQ(second.Run([&] { Global_Alloc(8, 433); }), 433);
}

// The hooks are plain function pointers and cannot reach the fixture, so the counters are globals.
// They are not reset between steps, and the expected counts add up.
int cache_releases = 0;
int picker_flushes = 0;
void ReleaseCache(int arg) {
  EXPECT_EQ(arg, 0);
  ++cache_releases;
}
void FlushPicker() { ++picker_flushes; }

TEST_F(MemoryTest, SmartAllocAsksTheProgramToReleaseItsCaches) {
  FunctionSet_OTImg_DeallocCacheMem(ReleaseCache);
  FunctionSet_Img_PCDPickerFlush(FlushPicker);

  HGLOBAL block = Global_SmartAlloc(GHND, 100);
  EXPECT_NE(block, nullptr);
  EXPECT_EQ(cache_releases, 0);
  Global_Free(&block);

  // A small request that fails twice gets the caches released and one last attempt.
  global_memory_fail_next(2);
  block = Global_SmartAlloc(GHND, 100);
  EXPECT_NE(block, nullptr);
  EXPECT_EQ(cache_releases, 1);
  EXPECT_EQ(picker_flushes, 1);
  Global_Free(&block);

  // A request above 1 MiB gets null once the caches are released.
  global_memory_fail_next(1);
  // Just one failure is planned, so another attempt would have succeeded; null shows that none
  // follows the release.
  EXPECT_EQ(Global_SmartAlloc(GHND, 2 * 1024 * 1024), nullptr);
  EXPECT_EQ(cache_releases, 2);

  FunctionSet_OTImg_DeallocCacheMem(nullptr);
  FunctionSet_Img_PCDPickerFlush(nullptr);
}

}  // namespace
