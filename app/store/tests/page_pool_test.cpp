// The page pool: placement of contexts, replacement by least recent use, pages past the end of
// their stream, the mark bitmap's rank search, pool memory blocks, sizing, and the self-check's
// codes for broken tables.
#include "app/store/page_pool.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <random>
#include <set>

#include "app/store/block.h"
#include "app/store/family_file_internal.h"
#include "app/store/page_pool_internal.h"
#include "app/store/tests/support/family_file_fixture.h"
#include "app/store/transaction.h"
#include "platform/le_bytes.h"
#include "platform/win/message_box.h"
#include "wrapper/ini.h"
#include "wrapper/label_table.h"
#include "wrapper/string_res.h"

namespace {

bool InPool(FamilyFile* file, std::uint32_t kind, std::uint32_t offset) {
  std::uint32_t at = 0;
  for (int pos = -1; Cache_NextRowOfKind(file, kind, &pos, &at);) {
    if (at == offset) return true;
  }
  return false;
}

using PagePoolTest = FamilyFileTest;

TEST_F(PagePoolTest, AContextNeverStraddlesA64KBWindow) {
  UsePool(64);
  FamilyFile* file = DB_CreateDefault(Path("window.gvx").c_str());
  // Fill every free frame with clean scratch pages, then free frames 14-16: three free frames in
  // a row, but across the boundary between the first and the second 64 KB window.
  std::uint32_t offset = 0;
  while (g_pool.free_head != -1 && !(g_pool.free_head == 0 && g_pool.rows[0].next_free == -1)) {
    Cache_AllocRows(1, file, offset, 0, kPageExtra, 0);
    offset += kPageSize;
  }
  for (int r = 14; r <= 16; ++r) {
    ASSERT_EQ(g_pool.rows[r].kind, std::uint32_t(kPageExtra)) << r;
    Cache_FreeRow(r);
  }
  const int context = Cache_AllocRows(3, nullptr, 0, 1, kPageGeneral, 1);
  EXPECT_TRUE(context / 16 == (context + 2) / 16) << context;
  EXPECT_NE(context, 14);
  // Frames 14 and 15 could only have served in a run across the boundary.
  for (int r = 14; r <= 15; ++r) EXPECT_EQ(g_pool.rows[r].kind, std::uint32_t(kPageFree));
  FamilyFile* second = Pool_ContextOf(context);
  EXPECT_EQ(g_pool.rows[context].owner, second);
  EXPECT_EQ(g_pool.rows[context + 2].owner, second);
  for (int r = context; r < context + 3; ++r) Cache_FreeRow(r);
  DB_Close(file);
}

TEST_F(PagePoolTest, TheLeastRecentlyTouchedPageGoesFirst) {
  UsePool(64);
  const std::string path = Path("lru.gvx");
  FamilyFile* file = DB_CreateDefault(path.c_str());
  for (std::uint32_t page = 0; page < 200; ++page) WritePage(file, kPageAux, page, 1);
  DB_Commit(file);
  // Read pages 0..59 (the pool holds 64 frames: three are the context, one is kept for the spill
  // index), then touch page 0 again and read one more page.
  for (std::uint32_t page = 0; page < 60; ++page) ReadPage(file, kPageAux, page);
  ASSERT_TRUE(InPool(file, kPageAux, 0));
  ReadPage(file, kPageAux, 0);
  // Hints that pages are read soon touch none (page 1 stays the least recent), load none and
  // pass over numbers out of range.
  Cache_PrefetchPageData(file, 1 * kPageSize, kPageAux, kPageSize);
  Cache_PrefetchPageData(file, 150 * kPageSize + 64, kPageAux, 64);
  Block_Prefetch(file, kBlocksPerPage + 3);
  for (const std::uint32_t n : {0u, 0xFFFFFFFFu}) {
    Block_Prefetch(file, n);
    Ind_PrefetchRecord(file, n);
  }
  for (std::uint32_t page = 60; page < 62; ++page) ReadPage(file, kPageAux, page);
  EXPECT_FALSE(InPool(file, kPageAux, 150 * kPageSize));
  EXPECT_TRUE(InPool(file, kPageAux, 0));
  EXPECT_FALSE(InPool(file, kPageAux, 1 * kPageSize));
  EXPECT_FALSE(InPool(file, kPageAux, 2 * kPageSize));
  EXPECT_TRUE(InPool(file, kPageAux, 59 * kPageSize));
  // Walking far more pages than the pool holds reads each one right.
  for (std::uint32_t page = 0; page < 200; ++page) EXPECT_EQ(ReadPage(file, kPageAux, page), 1);
  EXPECT_TRUE(Cache_Check(0));
  DB_Close(file);
}

TEST_F(PagePoolTest, APagePastTheEndIsZeroAndMarksTheFileChanged) {
  FamilyFile* file = DB_CreateDefault(Path("end.gvx").c_str());
  ASSERT_EQ(DB_GetMode(file), kModeClean);
  const int row = Cache_GetPage(file, 5 * kPageSize + 100, kPageInd);
  EXPECT_EQ(g_pool.rows[row].offset, 5 * kPageSize);
  EXPECT_TRUE(g_pool.rows[row].dirty());
  const unsigned char* data = Cache_PageDataClean(row);
  EXPECT_TRUE(std::all_of(data, data + kPageSize, [](unsigned char b) { return b == 0; }));
  EXPECT_EQ(DB_GetMode(file), kModeChanged);
  // A scratch stream's page past its end changes nothing of the file's mode.
  DB_Commit(file);
  Cache_GetPage(file, 0, kPageExtra);
  EXPECT_EQ(DB_GetMode(file), kModeClean);
  DB_Close(file);
}

TEST_F(PagePoolTest, NoFrameForARequestGives702) {
  UsePool(64);
  FamilyFile* file = DB_CreateDefault(Path("full.gvx").c_str());
  // Mark pages are pinned: once they fill the pool, nothing can be had.
  for (std::uint32_t p = 0; p < 60; ++p) Mark_GetPage(file, p * kPageSize, 1);
  EXPECT_EQ(Raised([&] { Cache_GetPage(file, 0, kPageAux); }), kErrDbNoFrame);
  Cache_ResetKind9(file, 0);
  EXPECT_EQ(ReadPage(file, kPageAux, 0), 0);
  DB_Close(file);
}

// Sets the bits of a file's mark bitmap and its count, as the record layer does.
void SetMarks(FamilyFile* file, const std::set<std::uint32_t>& records) {
  for (std::uint32_t rec : records) {
    unsigned char* page = Cache_PageDataDirty(Mark_GetPage(file, rec / 8, 1));
    const std::size_t word = (rec % 32768) / 32 * 4;
    Le_Put32(page, word, Le_Get32(page, word) | (1u << (rec % 32)));
  }
  Runtime(file)->mark_count = static_cast<std::uint32_t>(records.size());
}

TEST_F(PagePoolTest, SeekRecordFindsEachRankFromAnyCursor) {
  FamilyFile* file = DB_CreateDefault(Path("marks.gvx").c_str());
  // Bits in the first page, across pages with an absent page between, and at the top.
  std::set<std::uint32_t> records = {1, 2, 31, 32, 33, 1000, 32767, 32768, 40000, 3 * 32768 + 5};
  std::mt19937 rng(7);
  while (records.size() < 400) records.insert(rng() % (6 * 32768));
  records.insert(kMarkHighestBit - 1);
  SetMarks(file, records);
  const std::vector<std::uint32_t> sorted(records.begin(), records.end());
  // In order, in reverse, and at random: each rank gives its record.
  for (std::uint32_t k = 0; k < sorted.size(); ++k)
    ASSERT_EQ(Cache_SeekRecord(file, 0, k), sorted[k]);
  for (std::uint32_t k = sorted.size(); k-- > 0;)
    ASSERT_EQ(Cache_SeekRecord(file, 0, k), sorted[k]);
  for (int i = 0; i < 300; ++i) {
    const std::uint32_t k = rng() % sorted.size();
    ASSERT_EQ(Cache_SeekRecord(file, 0, k), sorted[k]) << k;
  }
  EXPECT_EQ(Cache_SeekRecord(file, 0, std::uint32_t(sorted.size())), 0u);
  EXPECT_EQ(DB_GetSlotValue(file), sorted.size());
  Cache_ResetKind9(file, 0);
  EXPECT_EQ(DB_GetSlotValue(file), 0u);
  EXPECT_EQ(Mark_GetPage(file, 0, 0), -1);
  EXPECT_EQ(Cache_SeekRecord(file, 0, 0), 0u);
  EXPECT_TRUE(Cache_Check(0));
  DB_Close(file);
}

TEST_F(PagePoolTest, PoolMemoryBlocksComeAndGo) {
  UsePool(64);
  FamilyFile* file = DB_CreateDefault(Path("poolmem.gvx").c_str());
  void* data = nullptr;
  ASSERT_EQ(PoolMem_Alloc(file, 7, 10000, &data), 0);  // (10004 / 4096) + 1 = 3 frames
  ASSERT_NE(data, nullptr);
  std::memset(data, 0x5A, 10000);
  void* again = nullptr;
  EXPECT_EQ(PoolMem_Get(file, 7, &again), 0);
  EXPECT_EQ(again, data);
  EXPECT_EQ(Le_Get32(static_cast<unsigned char*>(data) - 4, 0), 3u);
  // A block larger than one 64 KB window cannot be had: the error comes back as a code.
  void* huge = reinterpret_cast<void*>(1);
  EXPECT_EQ(PoolMem_Alloc(file, 8, 70000, &huge), kErrDbNoFrame);
  EXPECT_EQ(huge, nullptr);
  // Blocks are clean: walking more pages than the pool holds takes their frames.
  for (std::uint32_t page = 0; page < 100; ++page) ReadPage(file, kPageExtra, page);
  EXPECT_EQ(PoolMem_Get(file, 7, &again), 0);
  EXPECT_EQ(again, nullptr);
  ASSERT_EQ(PoolMem_Alloc(file, 9, 100, &data), 0);
  EXPECT_EQ(PoolMem_FreeAll(file), 0);
  EXPECT_EQ(PoolMem_Get(file, 9, &again), 0);
  EXPECT_EQ(again, nullptr);
  DB_Close(file);
}

TEST_F(PagePoolTest, SizeComesFromTheSettingsWithinItsBounds) {
  String_Initialize();
  Ini_Initialize(nullptr);
  struct Case {
    const char* kb;
    int frames;
  } cases[] = {{"100", 64}, {"1024", 256}, {"1000000", kPoolMaxFrames}};
  for (const Case& c : cases) {
    Ini_PutString(String_Load(6112), "CacheSizeKB", c.kb);
    Cache_Init();
    EXPECT_EQ(Cache_PoolFrames(), c.frames) << c.kb;
    EXPECT_EQ(Cache_PoolSizeKB(), c.frames * 4);
  }
  Ini_PutString("Options", "CacheSizeKB", nullptr);
  Cache_Init();
  EXPECT_GE(Cache_PoolFrames(), 64);  // a quarter of the memory, within the bounds
  String_Uninitialize();
}

TEST_F(PagePoolTest, SelfCheckNamesTheBrokenRule) {
  UsePool(64);
  FamilyFile* file = DB_CreateDefault(Path("check.gvx").c_str());
  for (std::uint32_t page = 0; page < 10; ++page) WritePage(file, kPageAux, page, 3);
  ASSERT_TRUE(Cache_Check(0));
  const int context = Cache_RowOfAddress(file);
  const int data_row = Cache_GetPage(file, 0, kPageAux);
  std::vector<std::string> shown;
  set_message_box_answerer([&](HWND, LPCSTR text, LPCSTR, UINT type) {
    shown.emplace_back(text);
    return message_box_cancel_answer(type);
  });
  struct Case {
    const char* what;
    unsigned code;
    std::function<void()> damage;
  } cases[] = {
      {"a used row on the free list", 701,
       [&] { g_pool.rows[data_row].next_free = g_pool.free_head, g_pool.free_head = data_row; }},
      {"a free list that loops", 702,
       [&] { g_pool.rows[g_pool.free_head].next_free = g_pool.free_head; }},
      {"a free row off the list", 703,
       [&] { g_pool.free_head = g_pool.rows[g_pool.free_head].next_free; }},
      {"a spill row left over", 704, [&] { g_pool.rows[data_row].kind = kPageSpillList; }},
      {"a row without owner", 705, [&] { g_pool.rows[data_row].owner = nullptr; }},
      {"an owner outside the pool", 706,
       [&] { g_pool.rows[data_row].owner = reinterpret_cast<FamilyFile*>(&shown); }},
      {"an owner that is no context", 708,
       [&] { g_pool.rows[data_row].owner = Pool_ContextOf(data_row); }},
      {"a stamp from the future", 712, [&] { g_pool.rows[data_row].stamp = g_pool.clock + 5; }},
      {"spilled pages in a clean file", 713,
       [&] { Runtime(file)->spill_count = 1, Runtime(file)->mode = 0; }},
      {"a twin outside undo", 717,
       [&] {
         const int twin = Cache_AllocRows(1, file, 0, 0, kPageAux, 0);
         (void)twin;
       }},
      {"a broken back link", 721, [&] { g_pool.rows[data_row].hash_prev = 0; }},
      {"a use order out of step", 730, [&] { g_pool.rows[data_row].stamp = 0; }},
      {"a mark entry of another kind", 822,
       [&] { Runtime(file)->mark_pages[3] = std::int16_t(data_row); }},
  };
  for (const Case& c : cases) {
    const PagePool saved_pool = g_pool;
    const FamilyFileRuntime saved_rt = *Runtime(file);
    shown.clear();
    c.damage();
    EXPECT_FALSE(Cache_Check(1)) << c.what;
    ASSERT_FALSE(shown.empty()) << c.what;
    EXPECT_EQ(shown.back(), "Completed") << c.what;
    EXPECT_NE(std::find(shown.begin(), shown.end(), std::to_string(c.code)), shown.end())
        << c.what << ": " << ::testing::PrintToString(shown);
    g_pool = saved_pool;  // the tables; the frames' memory stays where it is
    *Runtime(file) = saved_rt;
    ASSERT_TRUE(Cache_Check(0)) << "after " << c.what;
  }
  (void)context;
  DB_Close(file);
}

}  // namespace
