// Blocks: where the allocator places blocks, how pages join and leave the free list, growth to
// the largest AUX.DB, and the damaged counts and lists it refuses.
#include "app/store/block.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "app/store/block_types.h"
#include "app/store/family_file_internal.h"
#include "app/store/page_pool.h"
#include "app/store/tests/support/block_fixture.h"
#include "app/store/transaction.h"
#include "platform/le_bytes.h"

namespace {

constexpr std::uint8_t kSomeType = 50;  // an individual's citation list

// Reads the block's 16-bit listed flag, where 1 means that this block stands for its page on the
// free list. The last argument is 0 because the block is only read; the tests pass 1 where they
// write through the pointer.
std::uint16_t Listed(FamilyFile* file, std::uint32_t n) {
  return Le_Get16(Block_Get(file, n, 0), kBlockListed);
}

// Number 0 means no block, both as an empty free list and as the end of its links, which is why
// the first allocation returns 1 and block 0 is never handed out.
TEST_F(BlockTest, TheFirstBlocksOfAnEmptyFile) {
  EXPECT_EQ(Count(), 0u);
  EXPECT_EQ(FreeHead(), 0u);
  EXPECT_EQ(Block_Alloc(file_, kSomeType, 7, 0), 1u);
  // One page: blocks 1-63, the last one listed.
  EXPECT_EQ(Count(), 64u);
  EXPECT_EQ(FreeHead(), 63u);
  EXPECT_EQ(Listed(file_, 63), 1);
  // The list holds one entry per page, so with a single page the entry's own link is already the
  // end.
  EXPECT_EQ(U32At(63, kBlockNextListed), 0u);
  // The blocks between are free by their type byte alone. Only one free block per page carries the
  // listed flag, so finding the others takes a scan of the page.
  for (std::uint32_t n = 2; n < 63; ++n) {
    ASSERT_EQ(TypeOf(n), AUX_DELETED) << n;
    ASSERT_EQ(Listed(file_, n), 0) << n;
  }
  EXPECT_EQ(TypeOf(1), kSomeType);
  EXPECT_EQ(U32At(1, kBlockOwner), 7u);
  // Page 0 is never the last page used, so the next block comes from the pool's pages.
  EXPECT_EQ(Block_Alloc(file_, kSomeType, 8, 0), 2u);
  // Used counts blocks handed out, while Count takes in every block of the page, block 0 and the
  // free ones included.
  EXPECT_EQ(Used(), 2u);
  // The stream size follows Count, not Used: 64 blocks of 64 bytes make one 4,096-byte page,
  // although only two blocks are in use.
  EXPECT_EQ(Block_GetStreamBytes(file_), 64u * 64u);
}

TEST_F(BlockTest, NewBlocksAreZeroedAndGroupRecordsStartWithEmptyDates) {
  struct Case {
    std::uint16_t fc;
    // How many leading 32-bit words must hold the value; the rest must be zero. IND_GROUP_A
    // expects 2 in words 0 to 6 and 0 in words 7 to 13.
    int words;
    std::uint32_t value;
  };
  const Case cases[] = {{IND_GROUP_A, 7, 2}, {IND_GROUP_B, 6, 2}, {IND_GROUP_I, 13, 0},
                        {IND_GROUP_J, 2, 0}, {kSomeType, 0, 0},   {FACT_LABEL, 0, 0}};
  std::uint32_t previous = 0;
  for (const Case& c : cases) {
    if (previous != 0) {
      // Dirties the payload before the free, so that an allocation that reuses this block without
      // clearing it fails the word checks below.
      std::memset(Block_Get(file_, previous, 1), 0xEE, kBlockPayloadSize);
      Block_Free(file_, previous);
    }
    const std::uint32_t n = Block_Alloc(file_, c.fc, 3, 0);
    const unsigned char* block = Block_Get(file_, n, 0);
    // Fourteen words cover bytes 0 to 55. Byte 56 is checked alone after the loop, since one more
    // whole word would also take in bytes 57 to 59.
    for (int w = 0; w < 14; ++w) {
      ASSERT_EQ(Le_Get32(block, 4 * w), w < c.words ? c.value : 0u) << c.fc << " word " << w;
    }
    EXPECT_EQ(Le_Get8(block, 56), 0) << c.fc;
    // The type field is one byte wide, so only the low 8 bits of the field code can be compared.
    EXPECT_EQ(Le_Get8(block, kBlockType), c.fc & 0xFF);
    previous = n;
  }
}

TEST_F(BlockTest, APageJoinsTheFreeListAtItsSixteenthFreeBlockAndOnlyOnce) {
  // Allocates until the second page exists; the bound of 200 keeps a count that never grows from
  // hanging the test.
  for (int i = 0; i < 200 && Count() < 128; ++i) Block_Alloc(file_, kSomeType, 1, 0);
  ASSERT_EQ(Count(), 128u);
  // The head is cleared and both pages are filled, so that any entry seen later comes from the
  // frees of this test alone.
  SetHeader(kGdBlockFreeHead.offset, 0);
  FillPage(0);
  FillPage(1);
  // The page's first usable block never counts.
  Block_Free(file_, 64);
  // Blocks 65 to 79 are fifteen frees, one short of the threshold. Block 64, freed before them,
  // would have made sixteen if it counted.
  for (std::uint32_t n = 65; n < 80; ++n) {
    Block_Free(file_, n);
    ASSERT_EQ(FreeHead(), 0u) << n;
  }
  Block_Free(file_, 80);
  // The second-lowest free block is listed; the lowest stays the one handed out next.
  EXPECT_EQ(FreeHead(), 66u);
  EXPECT_EQ(Listed(file_, 66), 1);
  // A seventeenth free passes the threshold again but must not add a second entry, or the page
  // would stand twice on the list. The loop below adds up the flags of the whole page to show it.
  Block_Free(file_, 81);
  int listed = 0;
  for (std::uint32_t n = 64; n < 128; ++n) listed += Listed(file_, n);
  EXPECT_EQ(listed, 1);
  EXPECT_EQ(FreeHead(), 66u);
}

TEST_F(BlockTest, AListedPageBelowSixteenFreeIsDroppedWhenTheAllocatorMeetsIt) {
  for (int i = 0; i < 300 && Count() < 192; ++i) Block_Alloc(file_, kSomeType, 1, 0);
  ASSERT_EQ(Count(), 192u);
  SetHeader(kGdBlockFreeHead.offset, 0);
  for (std::uint32_t p = 0; p < 3; ++p) FillPage(p);
  // Seventeen blocks are freed on page 1 and then seventeen on page 2, each one past the
  // threshold. Page 2 joins last and goes to the front, so block 130 is the head and links to 66.
  for (std::uint32_t n = 65; n <= 81; ++n) Block_Free(file_, n);
  for (std::uint32_t n = 129; n <= 145; ++n) Block_Free(file_, n);
  ASSERT_EQ(FreeHead(), 130u);
  ASSERT_EQ(U32At(130, kBlockNextListed), 66u);
  // Page 2 falls to 14 free blocks behind the allocator's back.
  for (std::uint32_t n = 131; n <= 133; ++n) PutU8(n, kBlockType, kSomeType);
  // Without this the allocator could go on from the page it used last and never look at the list
  // head.
  ForgetPlacement();
  // Page 2 is passed over and page 1 serves the request with its lowest free block, 65. Its entry,
  // 66, stays listed and becomes the head.
  EXPECT_EQ(Block_Alloc(file_, kSomeType, 2, 0), 65u);
  EXPECT_EQ(FreeHead(), 66u);
  // Dropping the entry clears only the listed flag. Block 130 keeps its free type, so it can still
  // be handed out and its page can be listed again.
  EXPECT_EQ(Listed(file_, 130), 0);
  EXPECT_EQ(TypeOf(130), AUX_DELETED);
}

TEST_F(BlockTest, AllocationStaysNearTheBlocksOfTheSameOwnerAndKind) {
  for (std::uint32_t i = 1; i <= 3; ++i) EXPECT_EQ(Block_Alloc(file_, kSomeType, 5, 0), i);
  std::uint32_t last = 0;
  // Owner 6 fills on until block 114 on page 1, which leaves only 115 to 127, thirteen blocks,
  // behind it. Owner 5's blocks 1 to 3 are all on page 0.
  for (int i = 0; i < 200 && last < 114; ++i) last = Block_Alloc(file_, kSomeType, 6, 0);
  ASSERT_EQ(last, 114u);
  // The last page used has too few free blocks and none of owner 5's: the page that holds
  // owner 5's blocks is chosen.
  EXPECT_EQ(Block_Alloc(file_, kSomeType, 5, 0), 63u);
  // Owner 5's blocks are an individual's; a marriage-owned group block does not join them.
  EXPECT_GE(Block_Alloc(file_, MRG_GROUP_M, 5, kRecordClassMarriage), 128u);
}

// A scan result kept for a pooled page must not outlive a change to that page, or the owner match
// below would be missed and another page chosen.
TEST_F(BlockTest, APooledPageChangedSinceItsLastScanIsScannedAgain) {
  for (std::uint32_t i = 1; i <= 3; ++i) Block_Alloc(file_, kSomeType, 5, 0);
  std::uint32_t last = 0;
  for (int i = 0; i < 200 && last < 114; ++i) last = Block_Alloc(file_, kSomeType, 6, 0);
  ASSERT_EQ(last, 114u);
  // A new owner: the walk over the pooled pages finds none of its blocks and a new page is taken;
  // the owner fills it until it has too few free blocks for another newcomer.
  const std::uint32_t fresh = Block_Alloc(file_, kSomeType, 8, 0);
  ASSERT_GE(fresh, 128u);
  // Stops fifty blocks past the first, which leaves at most thirteen numbers on the page when
  // fresh is the page's first block: 128 to 178 used, 179 to 191 left.
  while (Block_Alloc(file_, kSomeType, 8, 0) < fresh + 50) {
  }
  // Block 10 of page 0, already walked over, becomes owner 9's: page 0 is its page now.
  Block_SetOwner(file_, 10, AUX_OWNER, 9);
  EXPECT_EQ(Block_Alloc(file_, kSomeType, 9, 0), 63u);
}

// Block_ScanPage works on the bytes of a page and the number of its first block, so these cases
// build pages in memory and need no family file.
TEST_F(BlockTest, APageScanCountsSameOwnerBlocksByRecordClass) {
  struct Case {
    std::uint8_t type;
    std::uint32_t owner;
    std::uint8_t owner_kind;  // an attachment's byte 30
    int kind;
    // Expected count of blocks that match both the owner number and the record class. Only block
    // 10 of the built page can match; the others belong to owner 77.
    std::uint32_t same;
  };
  const Case cases[] = {
      {AUX_ATTCH, 9, 0x20, kRecordClassIndividual, 1},  // flags in the high nibble
      {AUX_ATTCH, 9, 0x00, kRecordClassMarriage, 0},
      {AUX_ATTCH, 9, 0x01, kRecordClassMarriage, 1},
      {AUX_ATTCH, 9, 0x01, kRecordClassIndividual, 0},
      {AUX_MRG, 9, 0, kRecordClassIndividual, 1},
      {AUX_MRG, 9, 0, kRecordClassMarriage, 0},
      {MRG_GROUP_M, 9, 0, kRecordClassMarriage, 1},
      {MRG_GROUP_M, 9, 0, kRecordClassIndividual, 0},
      {IND_GROUP_A, 9, 0, kRecordClassIndividual, 1},
      {SRC_TITLE, 9, 0, kRecordClassSource, 1},
      {FACT_LABEL, 9, 0, kRecordClassFactLabel, 1},
      {IND_GROUP_A, 8, 0, kRecordClassIndividual, 0},  // another owner
  };
  for (const Case& c : cases) {
    std::vector<unsigned char> page(kPageSize, 0);
    for (std::uint32_t b = 0; b < 64; ++b) {
      Le_Put8(page.data(), b * 64 + kBlockType, kSomeType);
      Le_Put32(page.data(), b * 64 + kBlockOwner, 77);
    }
    Le_Put8(page.data(), 10 * 64 + kBlockType, c.type);
    Le_Put32(page.data(), 10 * 64 + kBlockOwner, c.owner);
    // Written for every case, though it matters only for an attachment, whose low nibble tells the
    // record class: 0 for an individual and 1 for a marriage.
    Le_Put8(page.data(), 10 * 64 + 30, c.owner_kind);
    // Free blocks: 20 unlisted and 21 listed.
    Le_Put8(page.data(), 20 * 64 + kBlockType, AUX_DELETED);
    Le_Put8(page.data(), 21 * 64 + kBlockType, AUX_DELETED);
    Le_Put16(page.data(), 21 * 64 + kBlockListed, 1);
    const BlockPageScan scan = Block_ScanPage(page.data(), 128, 9, c.kind);
    EXPECT_EQ(scan.same_owner, c.same) << int(c.type) << " kind " << c.kind;
    // The listed block 21 is left out of the free count, so block 20 is the one free block and is
    // reported by its number in the stream, 128 + 20 = 148.
    EXPECT_EQ(scan.free, 1u);
    EXPECT_EQ(scan.free_block, 148u);
  }
  // Page 0: block 0 is never counted; several free and owned blocks, the last block among them.
  std::vector<unsigned char> first(kPageSize, 0);
  for (std::uint32_t b = 0; b < 64; ++b) {
    const bool free = b == 0 || b == 3 || b == 40 || b == 63;
    Le_Put8(first.data(), b * 64 + kBlockType, free ? AUX_DELETED : kSomeType);
    Le_Put32(first.data(), b * 64 + kBlockOwner, 77);
  }
  // Four blocks belong to owner 9, but block 50 is given a marriage type below, so a scan for the
  // individual's class finds three.
  for (std::uint32_t b : {1u, 33u, 50u, 62u}) Le_Put32(first.data(), b * 64 + kBlockOwner, 9);
  Le_Put8(first.data(), 50 * 64 + kBlockType, MRG_GROUP_M);  // the owner's, of another class
  Le_Put16(first.data(), 40 * 64 + kBlockListed, 1);
  const BlockPageScan scan = Block_ScanPage(first.data(), 0, 9, kRecordClassIndividual);
  EXPECT_EQ(scan.free, 2u);  // 3 and 63; 40 is listed
  EXPECT_EQ(scan.free_block, 3u);
  EXPECT_EQ(scan.same_owner, 3u);  // 1, 33 and 62
  std::vector<unsigned char> page(kPageSize, 0);
  // AUX_FIELDCODE names a field of a block and is no block type, so its value in a type byte is
  // damage and the scan raises instead of counting the block as in use.
  Le_Put8(page.data(), 5 * 64 + kBlockType, AUX_FIELDCODE);
  EXPECT_EQ(Raised([&] { Block_ScanPage(page.data(), 0, 1, 0); }), kErrDbBadRecord);
}

// Valid numbers run from 1 to Count() - 1: after one allocation that is 1 to 63.
TEST_F(BlockTest, BlockNumbersAreBoundedByTheCount) {
  Block_Alloc(file_, kSomeType, 1, 0);
  EXPECT_EQ(Raised([&] { Block_Get(file_, 0, 0); }), kErrDbBadRecord);
  EXPECT_EQ(Raised([&] { Block_Get(file_, Count(), 0); }), kErrDbBadRecord);
  EXPECT_EQ(Raised([&] { Block_Get(file_, Count() - 1, 0); }), 0);
  // A damaged count beyond the largest stream cannot carry a number past the stream's offsets.
  SetHeader(kGdBlockCount.offset, 0xFFFFFFC0u);
  EXPECT_EQ(Raised([&] { Block_Get(file_, kMaxBlocks, 0); }), kErrDbBadRecord);
  EXPECT_EQ(Raised([&] { Block_Get(file_, 5, 0); }), 0);
  // Takes the damaged count back, so that it is not written with a later commit.
  Txn_RollBack(file_);
}

TEST_F(BlockTest, AuxDbGrowsOnceMoreFromItsLastPageThenIsFull) {
  // Setting the count alone stands in for a nearly full stream. The next allocation adds the final
  // page, and its first block is usable because only block 0 of the whole stream is reserved.
  SetHeader(kGdBlockCount.offset, kMaxBlocks - 64);
  EXPECT_EQ(Block_Alloc(file_, kSomeType, 1, 0), kMaxBlocks - 64);
  EXPECT_EQ(Count(), kMaxBlocks);
  ErrorCode code = 0;
  // The last page has 63 blocks left, so 80 tries are enough to reach the error and still end if
  // it never comes.
  for (int i = 0; i < 80 && code == 0; ++i) {
    const std::uint32_t used = Used();
    code = Raised([&] { Block_Alloc(file_, kSomeType, 1, 0); });
    if (code != 0) {
      // A refused allocation must leave the used count as it was, or the count would drift from
      // the blocks really in use.
      EXPECT_EQ(Used(), used);
    }
  }
  EXPECT_EQ(code, kErrAuxFull);
  EXPECT_EQ(Count(), kMaxBlocks);
  // Not committed: the test would write a 256 MB stream.
  Txn_RollBack(file_);
  EXPECT_EQ(Count(), 0u);
}

// Each case commits a good state, damages one value and expects the allocation to raise with the
// general header unchanged.
TEST_F(BlockTest, DamagedCountsAndFreeListsAreRefusedBeforeAnythingChanges) {
  Block_Alloc(file_, kSomeType, 1, 0);
  ForgetPlacement();
  struct Case {
    const char* what;
    std::function<void()> damage;
  };
  // With a count of 64, a count of 100 is no multiple of 64, block 1 is in use and so cannot be a
  // free entry, and 640 is the first block of a page that does not exist.
  const Case cases[] = {
      {"count not a whole page", [&] { SetHeader(kGdBlockCount.offset, 100); }},
      {"head is a block in use", [&] { SetHeader(kGdBlockFreeHead.offset, 1); }},
      {"head past the count", [&] { SetHeader(kGdBlockFreeHead.offset, 640); }},
      {"a block typed as a field id", [&] { PutU8(20, kBlockType, AUX_OWNER); }},
  };
  for (const Case& c : cases) {
    // Every block of page 0 in use, so that the allocator must reach the free list or grow.
    FillPage(0);
    SetHeader(kGdBlockFreeHead.offset, 0);
    // The good state has to be committed before the damage, since the rollback at the end of the
    // case returns to the last commit.
    DB_Commit(file_);
    c.damage();
    // Taken after the damage, so that the comparison shows only what the allocator changed. The
    // length is passed because the image may hold zero bytes, which would otherwise end the
    // string.
    const std::string before(reinterpret_cast<const char*>(DB_Image(file_)), kGeneralDbSize);
    EXPECT_EQ(Raised([&] { Block_Alloc(file_, kSomeType, 1, 0); }), kErrDbBadRecord) << c.what;
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(DB_Image(file_)), kGeneralDbSize), before)
        << c.what;
    Txn_RollBack(file_);
  }
}

TEST_F(BlockTest, ACycleInTheFreeListEndsWithDamageInsteadOfLooping) {
  for (int i = 0; i < 300 && Count() < 192; ++i) Block_Alloc(file_, kSomeType, 1, 0);
  for (std::uint32_t p = 0; p < 3; ++p) FillPage(p);
  // Each of the two pages gets a single free block, far below sixteen, so neither entry ends the
  // walk by serving the request.
  for (std::uint32_t n : {70u, 140u}) {
    PutU8(n, kBlockType, AUX_DELETED);
    PutU16(n, kBlockListed, 1);
  }
  PutU32(70, kBlockNextListed, 140);
  PutU32(140, kBlockNextListed, 70);
  SetHeader(kGdBlockFreeHead.offset, 70);
  ForgetPlacement();
  EXPECT_EQ(Raised([&] { Block_Alloc(file_, kSomeType, 1, 0); }), kErrDbBadRecord);
}

// A second free of the same block and a free of block 0 change nothing: two allocations and three
// calls leave one block used, not zero or less.
TEST_F(BlockTest, FreeingCountsOnceAndKeepsTheOwner) {
  const std::uint32_t a = Block_Alloc(file_, kSomeType, 4, 0);
  Block_Alloc(file_, kSomeType, 4, 0);
  Block_Free(file_, a);
  Block_Free(file_, a);
  Block_Free(file_, 0);
  EXPECT_EQ(Used(), 1u);
  EXPECT_TRUE(Block_IsFree(file_, a));
  EXPECT_FALSE(Block_IsFree(file_, 0));
  // Freeing changes the type but leaves the owner number in the block, so an owner match means
  // nothing until the type is known to be in use.
  EXPECT_EQ(U32At(a, kBlockOwner), 4u);
}

TEST_F(BlockTest, AccessorsReadAndWriteOnlyTheirOwnField) {
  const std::uint32_t n = Block_Alloc(file_, kSomeType, 4, 0);
  EXPECT_EQ(Block_GetFieldCode(file_, n, AUX_FIELDCODE), kSomeType);
  // The last argument names the field asked for. An accessor given another field's id reads 0, and
  // the setter below ignores the write, so the owner stays 99 and does not become 5.
  EXPECT_EQ(Block_GetFieldCode(file_, n, AUX_OWNER), 0u);
  EXPECT_EQ(Block_GetOwner(file_, n, AUX_OWNER), 4u);
  EXPECT_EQ(Block_GetOwner(file_, n, AUX_FIELDCODE), 0u);
  Block_SetFieldCode(file_, n, AUX_FIELDCODE, 0x1D0);  // the low 8 bits are stored
  Block_SetOwner(file_, n, AUX_OWNER, 99);
  Block_SetOwner(file_, n, AUX_FIELDCODE, 5);
  EXPECT_EQ(TypeOf(n), 0xD0);
  EXPECT_EQ(U32At(n, kBlockOwner), 99u);
}

TEST_F(BlockTest, BlocksCountsAndTheFreeListFollowCommitUndoRedoAndReopen) {
  std::vector<std::uint32_t> kept;
  // Seventy blocks are more than the 63 usable ones of page 0, so the test covers growth to a
  // second page. The mark 1000 + i in each payload ties a block to its index after the reopen.
  for (std::uint32_t i = 0; i < 70; ++i) {
    kept.push_back(Block_Alloc(file_, kSomeType, i, 0));
    PutU32(kept.back(), 4, 1000 + i);
  }
  DB_Commit(file_);
  const std::uint32_t count = Count(), used = Used(), head = FreeHead();
  // The allocation comes before the free, so that extra cannot be the block kept[3] handed out
  // again.
  const std::uint32_t extra = Block_Alloc(file_, kSomeType, 1, 0);
  Block_Free(file_, kept[3]);
  // The allocation and the free lie after the same commit, so one undo takes back both, with the
  // count, the used count and the list head.
  Txn_Undo(file_);
  EXPECT_EQ(Count(), count);
  EXPECT_EQ(Used(), used);
  EXPECT_EQ(FreeHead(), head);
  EXPECT_EQ(TypeOf(kept[3]), kSomeType);
  EXPECT_EQ(TypeOf(extra), AUX_DELETED);
  Txn_Redo(file_);
  EXPECT_EQ(TypeOf(extra), kSomeType);
  EXPECT_EQ(TypeOf(kept[3]), AUX_DELETED);
  // The redone step must survive the reopen. One block was added and one freed, so the used count
  // equals the earlier one, and index 3 is skipped because its block is free.
  Reopen();
  EXPECT_EQ(Used(), used);
  for (std::uint32_t i = 0; i < 70; ++i) {
    if (i != 3) {
      ASSERT_EQ(U32At(kept[i], 4), 1000 + i);
    }
  }
  EXPECT_EQ(Stream_GetSize(file_, DB_GetStream(file_, kPageAux)), Block_GetStreamBytes(file_));
}

TEST_F(BlockTest, BlockCopiesCarryPayloadAndTypeToAnotherFile) {
  FamilyFile* other = DB_CreateDefault(Path("other.gvx").c_str());
  // Copying block 0 yields 0 and must not allocate in the target, so an empty reference stays
  // empty.
  EXPECT_EQ(Block_CopyTo(file_, 0, other, 5), 0u);
  EXPECT_EQ(Block_GetUsed(other), 0u);
  const std::uint32_t n = Block_Alloc(file_, AUX_ATTCH, 3, 0);
  unsigned char* block = Block_Get(file_, n, 1);
  // Each byte holds its own offset, so a copy that is shifted or cut short differs from the
  // source.
  for (std::uint32_t i = 0; i < kBlockPayloadSize; ++i) block[i] = static_cast<unsigned char>(i);
  const std::uint32_t copy = Block_CopyTo(file_, n, other, 5);
  const unsigned char* copied = Block_Get(other, copy, 0);
  EXPECT_EQ(std::memcmp(copied, Block_Get(file_, n, 0), kBlockPayloadSize), 0);
  EXPECT_EQ(Le_Get8(copied, kBlockType), AUX_ATTCH);
  // The owner comes from the argument, not from the source block, since owner 3 is a number that
  // has meaning only in the first file.
  EXPECT_EQ(Le_Get32(copied, kBlockOwner), 5u);
  DB_Close(other);
}

TEST_F(BlockTest, RecordAddressesAndTheStoreRoot) {
  // The limit is exclusive: with 64, record numbers 1 to 63 are valid.
  SetHeader(kGdIndLimit.offset, 64);
  EXPECT_EQ(Raised([&] { Ind_RecordAddress(file_, 0, 0); }), kErrDbBadRecord);
  EXPECT_EQ(Raised([&] { Ind_RecordAddress(file_, 64, 0); }), kErrDbBadRecord);
  // Records are 128 bytes, so record 33 starts at 33 * 128 = 4,224, which is byte 128 of the page
  // at 4,096.
  EXPECT_EQ(Ind_RecordAddress(file_, 33, 0), Cache_GetPageData(file_, 4096, kPageInd, 0) + 128);
  const std::uint32_t marriage = Block_Alloc(file_, AUX_MRG, 0, 0);
  // A marriage record is itself a block, so its address is the block's address.
  EXPECT_EQ(Mrg_RecordAddress(file_, marriage, 0), Block_Get(file_, marriage, 0));

  EXPECT_EQ(Store_RootBlock(nullptr), 0u);
  // The first call allocates the root and saves its number in the general header; later calls
  // return that number. With the marriage block that makes two used blocks.
  const std::uint32_t root = Store_RootBlock(file_);
  EXPECT_NE(root, 0u);
  EXPECT_EQ(Le_Get32(DB_Image(file_), kGdStoreRoot.offset), root);
  EXPECT_EQ(TypeOf(root), FIELDCODE_NONE);
  EXPECT_EQ(Store_RootBlock(file_), root);
  EXPECT_EQ(Used(), 2u);
}

}  // namespace
