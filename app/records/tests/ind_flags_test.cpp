/*
 * Checks the small fields of an individual by the place that holds them: the flag word of the
 * record, the optional group D block, the format record in group E, and a mark bitmap kept in
 * cache pages but not in the file. The tests set values through the public calls, then look at the
 * raw word, page or block count to see that nothing else changed. The later ones set marks first,
 * build a rank index over them, and query it both ways, from an id to a count and from a count to
 * an id. Releasing is tested as closely as storing, so most end with the block count of the start.
 */
#include "app/records/ind_flags.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <set>
#include <vector>

#include "app/records/ind_fields.h"
#include "app/records/ind_record.h"
#include "app/records/tests/support/ind_fixture.h"
#include "app/records/tests/support/ind_values.h"
#include "app/store/block.h"
#include "app/store/page_pool.h"
#include "platform/le_bytes.h"
#include "wrapper/memory.h"

namespace {

class IndFlagsTest : public OneIndividualTest {
 protected:
  // The reference is 0 while the individual has no group D block, which is how the test sees the
  // block created and released.
  std::uint32_t GroupD() const { return Ind_GetGroupRef(file_, id_, IND_GROUP_D); }
};

TEST_F(IndFlagsTest, FlagWordCodesEachOwnTheirBitAndOtherCodesReadZero) {
  const struct {
    unsigned code;
    std::uint16_t bit;
    int fresh;  // as a new individual has it
  } cases[] = {
      {IND_IN_CALENDAR, kIndFlagInCalendar, 1},      {IND_IN_BOOKS, kIndFlagInBooks, 1},
      {IND_DONT_MAKE_SAME, kIndFlagDontMakeSame, 0}, {IND_DELETED, kIndFlagDeleted, 0},
      {IND_INDGROUP_COMMON, kIndFlagCommonGroup, 0},
  };
  // Each round puts the fresh value back at its end, so the next code starts from kIndNewFlags
  // again and the exact comparisons of the whole word hold.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.code);
    EXPECT_EQ(Ind_GetFlag(file_, id_, c.code), c.fresh);
    Ind_SetFlag(file_, id_, c.code, 3);  // only bit 0 counts
    EXPECT_EQ(Ind_GetFlag(file_, id_, c.code), 1);
    EXPECT_EQ(FlagsOf(id_), kIndNewFlags | c.bit);
    // 2 is nonzero but has bit 0 clear, so it switches the flag off. A caller must pass 0 or 1,
    // not just any truth value.
    Ind_SetFlag(file_, id_, c.code, 2);
    EXPECT_EQ(Ind_GetFlag(file_, id_, c.code), 0);
    EXPECT_EQ(FlagsOf(id_), kIndNewFlags & ~c.bit);
    Ind_SetFlag(file_, id_, c.code, c.fresh);
  }
  EXPECT_EQ(Ind_GetFlag(file_, id_, FIELDCODE_NONE), 1);
  // For these codes a write is dropped without an error and a read gives 0; the unchanged flag
  // word and block count below show that it went nowhere else.
  for (unsigned code : {unsigned(IND_IN_TREES_REPORTS_1), unsigned(IND_IN_TREES_REPORTS_2),
                        unsigned(IND_FROM_OMS), unsigned(IND_SEX), 5000u}) {
    SCOPED_TRACE(code);
    Ind_SetFlag(file_, id_, code, 1);
    EXPECT_EQ(Ind_GetFlag(file_, id_, code), 0);
  }
  EXPECT_EQ(FlagsOf(id_), kIndNewFlags);
  EXPECT_EQ(Block_GetUsed(file_), blocks_before_);
  // The limit itself is already out of range, so valid ids end at Ind_Limit - 1.
  EXPECT_EQ(Raised([&] { Ind_GetFlag(file_, Ind_Limit(file_), IND_IN_BOOKS); }), 523);
}

TEST_F(IndFlagsTest, TheCheckFlagsAndImportStatusShareGroupDAndReleaseIt) {
  Ind_SetFlag(file_, id_, IND_IGNOREDATEERR, 0);
  Ind_SetImportStatus(file_, id_, IND_IMPORT_STATUS, 0);
  EXPECT_EQ(GroupD(), 0u) << "nothing is created for a 0";

  Ind_SetFlag(file_, id_, IND_IGNOREDATEERR, 1);
  ASSERT_NE(GroupD(), 0u);
  Ind_SetFlag(file_, id_, IND_IGNORENAMEERR, 1);
  Ind_SetImportStatus(file_, id_, IND_IMPORT_STATUS, 7);  // two bits
  // The two check flags take one bit each and the status takes two, so with everything set the low
  // four bits give 0x0F. The 7 was cut to its low two bits, 3.
  EXPECT_EQ(Le_Get16(Ind_GroupBlock(file_, id_, IND_GROUP_D, 0), kGroupDFlags), 0x0F);
  EXPECT_EQ(Ind_GetImportStatus(file_, id_, IND_IMPORT_STATUS), 3u);
  // The status getter answers for its own code alone: the date flag is set, yet asking for it here
  // gives 0.
  EXPECT_EQ(Ind_GetImportStatus(file_, id_, IND_IGNOREDATEERR), 0u);

  Ind_SetImportStatus(file_, id_, IND_IMPORT_STATUS, 1);
  Ind_SetFlag(file_, id_, IND_IGNORENAMEERR, 0);
  EXPECT_EQ(Ind_GetFlag(file_, id_, IND_IGNOREDATEERR), 1);
  EXPECT_EQ(Ind_GetFlag(file_, id_, IND_IGNORENAMEERR), 0);
  EXPECT_EQ(Ind_GetImportStatus(file_, id_, IND_IMPORT_STATUS), 1u);
  Ind_SetImportStatus(file_, id_, IND_IMPORT_STATUS, 0);
  // The date flag is still 1, so the block has to stay although the status and the name flag are
  // both 0 again.
  EXPECT_NE(GroupD(), 0u);

  // Something else in the block keeps it when the last flag goes.
  Ind_SetHeightWeight(file_, id_, IND_HEIGHT, 170.0f);
  Ind_SetFlag(file_, id_, IND_IGNOREDATEERR, 0);
  EXPECT_NE(GroupD(), 0u);
  // Setting the flag again lets the height go first, so that this time clearing the flag is the
  // step that empties the block.
  Ind_SetFlag(file_, id_, IND_IGNOREDATEERR, 1);
  Ind_SetHeightWeight(file_, id_, IND_HEIGHT, 0.0f);
  Ind_SetFlag(file_, id_, IND_IGNOREDATEERR, 0);  // the block now holds nothing
  EXPECT_EQ(GroupD(), 0u);
  EXPECT_EQ(Block_GetUsed(file_), blocks_before_);
}

TEST_F(IndFlagsTest, TheDefaultNameFlagLivesInTheFormatRecord) {
  // The flag is 1 by default without any group E block; only a 0 needs a stored format record.
  EXPECT_EQ(Ind_GetFlag(file_, id_, IND_DEFAULT_NAME), 1);
  Ind_SetFlag(file_, id_, IND_DEFAULT_NAME, 0);
  EXPECT_EQ(Ind_GetFlag(file_, id_, IND_DEFAULT_NAME), 0);
  EXPECT_NE(Ind_GroupWord(file_, id_, IND_GROUP_E, kGroupEFormat), 0u);
  // The title keeps the flag.
  Ind_SetTitle(file_, id_, IND_TITLE, u"Dr");
  EXPECT_EQ(Ind_GetFlag(file_, id_, IND_DEFAULT_NAME), 0);
  Ind_SetTitle(file_, id_, IND_TITLE, u"");
  Ind_SetFlag(file_, id_, IND_DEFAULT_NAME, 1);  // the default record again: nothing stored
  EXPECT_EQ(Ind_GetFlag(file_, id_, IND_DEFAULT_NAME), 1);
  // Group E goes only because the title was emptied and the flag is back at its default; either
  // one alone would keep it.
  EXPECT_EQ(Ind_GetGroupRef(file_, id_, IND_GROUP_E), 0u);
  EXPECT_EQ(Block_GetUsed(file_), blocks_before_);
}

TEST_F(IndFlagsTest, MarksAreBitsOfMemoryOnlyPagesCountedOnce) {
  EXPECT_EQ(Ind_GetFlag(file_, 40000, IND_TEMP_1), 0);
  EXPECT_EQ(Mark_GetPage(file_, 40000 / 8, 0), -1) << "a read creates no page";
  Ind_SetFlag(file_, id_, IND_TEMP_1, 0);
  EXPECT_EQ(Mark_GetPage(file_, id_ / 8, 0), -1) << "nor does clearing an unwritten bit";

  Ind_SetFlag(file_, id_, IND_TEMP_1, 1);
  // The second identical set must not raise the count, which follows bits that change and not
  // calls.
  Ind_SetFlag(file_, id_, IND_TEMP_1, 1);
  EXPECT_EQ(DB_GetSlotValue(file_), 1u);
  EXPECT_EQ(Ind_GetFlag(file_, id_, IND_TEMP_1), 1);
  const int row = Mark_GetPage(file_, 0, 0);
  ASSERT_GE(row, 0);
  // A byte holds eight ids, the lowest id in the lowest bit: id 41 would be byte 5, bit 1, value
  // 2.
  EXPECT_EQ(Cache_PageData(row, 0)[id_ / 8], 1u << (id_ % 8));
  Ind_SetFlag(file_, kMarkHighestId, IND_TEMP_1, 1);  // no record needed
  EXPECT_EQ(DB_GetSlotValue(file_), 2u);
  // With two marks set, seeking the last one lands on the higher id.
  EXPECT_EQ(Cache_SeekRecord(file_, 0, 1), kMarkHighestId);
  EXPECT_EQ(Raised([&] { Ind_SetFlag(file_, kMarkHighestId + 1, IND_TEMP_1, 1); }), 523);
  EXPECT_EQ(Raised([&] { Ind_GetFlag(file_, kMarkHighestId + 1, IND_TEMP_1); }), 523);
  Ind_SetFlag(file_, kMarkHighestId, IND_TEMP_1, 0);
  EXPECT_EQ(DB_GetSlotValue(file_), 1u);
  EXPECT_EQ(Block_GetUsed(file_), blocks_before_) << "marks are not in the file";

  // A deleted individual loses its mark; a reopened file has none.
  const std::uint32_t other = Ind_Create(file_);
  Ind_SetFlag(file_, other, IND_TEMP_1, 1);
  Ind_Delete(file_, other);
  EXPECT_EQ(Ind_GetFlag(file_, other, IND_TEMP_1), 0);
  // The deletion took its own mark off the count as well, leaving the one of id_.
  EXPECT_EQ(DB_GetSlotValue(file_), 1u);
  Reopen();
  EXPECT_EQ(Ind_GetFlag(file_, id_, IND_TEMP_1), 0);
  EXPECT_EQ(DB_GetSlotValue(file_), 0u);
}

TEST_F(IndFlagsTest, WithoutASelectionEveryIdIsItsOwnRank) {
  Ind_BuildMarkIndex(file_, 0, 1024);
  EXPECT_TRUE(Ind_HasMarkIndex(file_));
  EXPECT_EQ(Ind_CountMarkedUpTo(file_, 12345), 12345u);
  EXPECT_EQ(Ind_NthMarked(file_, 77), 77u);
  // Both ends belong to the range: 10 to 19 is ten ids.
  EXPECT_EQ(Ind_CountMarkedInRange(file_, 10, 19), 10u);
  Ind_FreeMarkIndex(file_);
  EXPECT_FALSE(Ind_HasMarkIndex(file_));
  Ind_FreeMarkIndex(file_);  // nothing left: nothing happens
}

// Marks spread over a file of two bitmap pages, the first page left unwritten, compared with a
// model for chunk sizes from one byte to one page.
TEST_F(IndFlagsTest, RanksAndCountsAgreeWithAModelForEveryChunkSize) {
  // Ids 32 ... 41,031 and the free rest of their page: the limit is no whole number of chunks.
  const std::uint32_t last = Ind_CreateMany(file_, 41000) + 41000 - 1;
  const std::uint32_t limit = Ind_Limit(file_);
  ASSERT_LT(last, limit - 8);
  std::mt19937 random(7);
  std::set<std::uint32_t> marked;
  while (marked.size() < 300) {
    // The offset of 32768 keeps every mark off the first page. The remainder never reaches last,
    // so adding last afterwards makes exactly 301 marks.
    marked.insert(32768 + random() % (last - 32768));
  }
  marked.insert(last);
  for (std::uint32_t id : marked) Ind_SetFlag(file_, id, IND_TEMP_1, 1);
  const std::vector<std::uint32_t> ordered(marked.begin(), marked.end());
  // upper_bound stops at the first mark above n, so its distance from the start is the number of
  // marks up to and including n.
  const auto model_up_to = [&](std::uint32_t n) {
    return std::uint32_t(std::upper_bound(ordered.begin(), ordered.end(), n) - ordered.begin());
  };

  for (std::uint32_t chunk : {8u, 1024u, 4096u, 32768u, 1000u /* taken as 1024 */}) {
    SCOPED_TRACE(chunk);
    Ind_BuildMarkIndex(file_, IND_TEMP_1, chunk);
    EXPECT_EQ(Ind_CountMarkedUpTo(file_, 32767), 0u);
    EXPECT_EQ(Ind_CountMarkedUpTo(file_, 40000), model_up_to(40000));
    EXPECT_EQ(Ind_NthMarked(file_, 1), ordered.front());
    for (std::uint32_t k = 1; k <= ordered.size(); k += 17) {
      EXPECT_EQ(Ind_NthMarked(file_, k), ordered[k - 1]) << k;
      EXPECT_EQ(Ind_CountMarkedUpTo(file_, ordered[k - 1]), k);
      // One id before the k-th mark the count must still be k - 1, which catches an error of one
      // bit within a chunk.
      EXPECT_EQ(Ind_CountMarkedUpTo(file_, ordered[k - 1] - 1), k - 1);
    }
    EXPECT_EQ(Ind_NthMarked(file_, std::uint32_t(ordered.size())), last);
    // Ranks start at 1, so 0 and anything above the number of marks have no id and give 0.
    EXPECT_EQ(Ind_NthMarked(file_, std::uint32_t(ordered.size()) + 1), 0u);
    EXPECT_EQ(Ind_NthMarked(file_, 0), 0u);
    EXPECT_EQ(Ind_CountMarkedUpTo(file_, limit + 500), ordered.size());
    EXPECT_EQ(Ind_CountMarkedInRange(file_, ordered[3], ordered[9]), 7u);
    EXPECT_EQ(Ind_CountMarkedInRange(file_, 0, ordered[0]), 1u);
    // A range whose start lies after its end is empty, not an error.
    EXPECT_EQ(Ind_CountMarkedInRange(file_, ordered[9], ordered[3]), 0u);
  }
}

TEST_F(IndFlagsTest, ASmallFileFindsItsMarksPastTheLastWholeChunk) {
  for (int i = 0; i < 40; ++i) Ind_Create(file_);  // limit 64, below one chunk of 1024
  for (std::uint32_t id : {3u, 17u, 41u}) Ind_SetFlag(file_, id, IND_TEMP_1, 1);
  Ind_BuildMarkIndex(file_, IND_TEMP_1, 1024);
  EXPECT_EQ(Ind_NthMarked(file_, 1), 3u);
  EXPECT_EQ(Ind_NthMarked(file_, 3), 41u);
  EXPECT_EQ(Ind_NthMarked(file_, 4), 0u);
  // Marks 3 and 17 count; 41 is just past the bound.
  EXPECT_EQ(Ind_CountMarkedUpTo(file_, 40), 2u);
  EXPECT_EQ(Ind_CountMarkedInRange(file_, 4, 63), 2u);
}

TEST_F(IndFlagsTest, TheRankIndexGoesWithItsFile) {
  Ind_BuildMarkIndex(file_, IND_TEMP_1, 1024);
  Ind_BuildMarkIndex(file_, IND_TEMP_1, 8);  // replaces the first
  FamilyFile* closed = file_;
  DB_Close(file_);
  file_ = nullptr;
  EXPECT_FALSE(Ind_HasMarkIndex(closed));
  file_ = DB_OpenPath(path_.c_str(), nullptr);
  ASSERT_NE(file_, nullptr);
  EXPECT_FALSE(Ind_HasMarkIndex(file_));
}

TEST_F(IndFlagsTest, AnIndexThatCannotBeAllocatedLeavesNothingBehind) {
  Ind_SetFlag(file_, id_, IND_TEMP_1, 1);
  memory_fail_next(1);
  // A failed build raises 406 and must leave no half-made index; the same build then works because
  // only one allocation was made to fail.
  EXPECT_EQ(Raised([&] { Ind_BuildMarkIndex(file_, IND_TEMP_1, 1024); }), 406);
  EXPECT_FALSE(Ind_HasMarkIndex(file_));
  Ind_BuildMarkIndex(file_, IND_TEMP_1, 1024);
  EXPECT_EQ(Ind_NthMarked(file_, 1), id_);
}

}  // namespace
