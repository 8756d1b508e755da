/*
 * Damages style sets inside a test file and checks what the consistency pass reports and, in
 * repair mode, what it replaces, drops or leaves alone. The fixture fills the slots with default
 * sets and gives each slot after 0 its own user value, which later tells a kept set from a rebuilt
 * one. A test writes bad bytes straight into the file, flushes the style cache, calls Run and
 * compares the log lines. Run(0) only reports, while Run(1) repairs as well.
 */
#include "app/names/style_check.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "app/names/style_copy.h"
#include "app/names/style_defaults.h"
#include "app/names/tests/support/style_file_fixture.h"
#include "app/records/data_hooks.h"
#include "app/records/tests/support/data_layer.h"
#include "app/store/check_context.h"
#include "app/store/general_db.h"
#include "app/store/module_hooks.h"
#include "app/store/style_keys.h"
#include "app/store/tests/support/check_log.h"
#include "wrapper/files.h"

namespace {

using Lines = std::vector<std::pair<std::uint32_t, std::string>>;

class StyleCheckTest : public StyleFileTest {
 protected:
  void SetUp() override {
    StyleFileTest::SetUp();
    StartDataLayer();
    Style_InitDefaults(file_, 36, 0, 0);
    // The user's own settings in every set.
    for (int n = 1; n < kStyleSetCount; ++n) Set(Style_GetSet(file_, n), 0x55000, 1000 + n);
    DB_Commit(file_);
  }

  // Writes value at offset of a chain behind the property sets' back.
  void Damage(std::uint32_t chain, std::uint32_t offset, std::uint32_t value) {
    // The value goes in as four little-endian bytes at the chain's present length, so nothing else
    // in the record changes. The flush at the end matters: a cached record would hide the damage
    // from the next read.
    unsigned char bytes[4];
    Le_Put32(bytes, 0, value);
    std::uint32_t first = chain;
    Chain_Write(file_, &first, bytes, offset, 4, Chain_GetLength(file_, chain), kStyleChainCode, 0);
    Style_FlushCache(file_);
  }
  // The pass as the checker runs it, its findings read back from the checker's log.
  Lines Run(int repair) {
    LoggingChecker checker(file_, Path("style_check.log"), repair);
    StyleCheck check;
    check.file = file_;
    check.repair = repair;
    // Starting at 7 gives the comparison after the pass its point: the entry has to bring this
    // count in line with the checker's own, not leave it as it was.
    check.errors = 7;
    check.checker = checker.context();
    Style_CheckAllEntry(&check);
    EXPECT_EQ(check.errors, checker.context()->errors);
    return checker.Finish();
  }
  // Every slot but the given one still holds its set with the user's setting.
  void ExpectOthersKept(int except, const std::map<int, StyleSet>& before) {
    for (int n = 1; n < kStyleSetCount; ++n) {
      if (n == except) continue;
      // Both checks are needed: the handle shows that the slot was not given another set, and the
      // value, 1012 for slot 12, that its contents were not reset.
      EXPECT_EQ(Style_GetSet(file_, n), before.at(n)) << n;
      EXPECT_EQ(Get(Style_GetSet(file_, n), 0x55000), std::uint32_t(1000 + n)) << n;
    }
  }
  std::map<int, StyleSet> Slots() {
    std::map<int, StyleSet> slots;
    for (int n = 0; n < kStyleSetCount; ++n) slots[n] = Style_GetSet(file_, n);
    return slots;
  }
};

TEST_F(StyleCheckTest, ASoundFileHasNothingToReport) { EXPECT_EQ(Run(1), Lines{}); }

TEST_F(StyleCheckTest, AMisplacedBitmapRebuildsThatSetAloneInRepairMode) {
  const auto before = Slots();
  const StyleSet damaged = before.at(12);
  Damage(damaged, kStyleBitmapOffset, 40);
  const Lines expected{{50104, "Misplaced bitfield: Perm Style LABELS CARDS"}};
  EXPECT_EQ(Run(0), expected);
  EXPECT_EQ(Style_GetSet(file_, 12), damaged);  // a plain check changes nothing
  // Counted before the repair as the base for the bound below. A rebuild that left the old chain
  // allocated would add at least the blocks of one new set.
  const std::uint32_t blocks = BlocksInUse();
  EXPECT_EQ(Run(1), expected);
  const StyleSet rebuilt = Style_GetSet(file_, 12);
  EXPECT_NE(rebuilt, 0u);
  EXPECT_EQ(Get(rebuilt, 0x39000), 470u);  // its defaults
  EXPECT_EQ(Get(rebuilt, 0x55000), 0u);
  ExpectOthersKept(12, before);
  EXPECT_EQ(Style_GetRootSet(file_), before.at(0));
  // The damaged set's chain went with it (its blobs, which it no longer vouches for, stay).
  EXPECT_LT(BlocksInUse(), blocks + Chain_BlocksFor(kStyleNewSize));
  EXPECT_EQ(Run(1), Lines{});
}

TEST_F(StyleCheckTest, HeaderProblemsAreReportedByCode) {
  const struct {
    const char* what;
    int slot;
    std::uint32_t offset;
    std::uint32_t value;
    Lines lines;
  } cases[] = {
      {"table", 5, kStyleTableOffset, 100, {{50105, "Misplaced hash table: Perm Style KINSHIP"}}},
      {"own handle", 7, kStyleOwnHandle, 3, {{50102, "Cannot load style: Perm Style NOTES"}}},
      {"size",
       9,
       kStyleBucketCount,
       62,
       {{50106,
         "Number of entries disagrees with style size: Perm Style OUTLINE DESCENDANT TREE"}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const StyleSet set = Style_GetSet(file_, c.slot);
    // The word to put back after the run. Otherwise the damage of one case would still be there
    // for the next, whose expected list holds a single line.
    const std::uint32_t old = Le_Get32(Stored(set).data(), c.offset);
    Damage(set, c.offset, c.value);
    EXPECT_EQ(Run(0), c.lines);
    Damage(set, c.offset, old);
  }
}

TEST_F(StyleCheckTest, MiscountedEntriesAndRunawayBucketsAreFound) {
  const StyleSet set = Style_GetSet(file_, 20);
  const std::vector<unsigned char> record = Stored(set);
  // A bucket that holds exactly one entry is emptied: the entry is no longer reached.
  std::uint32_t lone = 0;
  // Bucket b's word sits at kStyleTable + 4 * b and holds the offset of its first entry, or 0 when
  // empty. If that first entry already carries the end mark it is also the last, so clearing the
  // word loses exactly one entry while the stored count stays.
  for (std::uint32_t b = 0; b < kStyleBuckets && lone == 0; ++b) {
    const std::uint32_t at = Le_Get32(record.data(), kStyleTable + 4 * b);
    if (at != 0 && (Le_Get32(record.data(), at + kStyleEntryKey) & kStyleEndMark)) {
      lone = kStyleTable + 4 * b;
    }
  }
  ASSERT_NE(lone, 0u);
  Damage(set, lone, 0);
  EXPECT_EQ(Run(0), (Lines{{50108,
                            "Number of entries found disagrees with style count: Perm "
                            "Style CR MEDICAL INFO"}}));
  // A bucket that starts where the used area ends.
  Damage(set, lone, Le_Get32(record.data(), kStyleUsedSize));
  const Lines lines = Run(0);
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines.front().first, 50107u);
}

TEST_F(StyleCheckTest, ABrokenBlobIsDroppedAndTheRestOfTheSetStays) {
  const StyleSet set = Style_GetSet(file_, 54);
  ASSERT_EQ(Text(set, 0xa800), "Notes:");
  const std::uint32_t blob = Get(set, 0xa800);
  // The blob's chain claims more than its blocks hold.
  Le_Put32(Block_Get(file_, blob, 1), kChainLength, 500);
  Style_FlushCache(file_);
  const Lines lines = Run(1);
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0].first, kStyleCheckBlobBase + 6);
  // An unchanged handle means the set was mended in place: only the key of the broken text reads
  // 0, while the user's 1054 (1000 + 54) stays.
  EXPECT_EQ(Style_GetSet(file_, 54), set);
  EXPECT_EQ(Get(set, 0xa800), 0u);
  EXPECT_EQ(Get(set, 0x55000), 1054u);
  EXPECT_EQ(Get(set, 0x7000), 4u);
  EXPECT_EQ(Run(1), Lines{});
}

TEST_F(StyleCheckTest, APictureThatIsNoAttachmentIsDropped) {
  const StyleSet set = Style_GetSet(file_, 1);
  // Ten past the block count, so the number cannot name a block of this file, let alone an
  // attachment.
  Set(set, kStyleKeyBgPicture, Block_GetCount(file_) + 10);
  const Lines lines = Run(1);
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0].first, kStyleCheckPictureBase + 1);
  EXPECT_EQ(Get(set, kStyleKeyBgPicture), 0u);
  EXPECT_EQ(Get(set, 0x55000), 1001u);
}

TEST_F(StyleCheckTest, ACorruptedChainIsReplacedAndABookItemFollows) {
  const auto before = Slots();
  const StyleSet damaged = before.at(33);
  // The hook lambdas capture nothing and reach these values as statics. Statics outlive the test,
  // hence the plain assignments that follow.
  static StyleSet s_damaged = 0, s_new = 0;
  s_damaged = damaged;
  s_new = 0;
  // Says yes, with book 2 and position 4, for the damaged set alone. The second hook records a
  // handle only for that same place, so s_new stays 0 unless the pass carries the place over to
  // its write.
  HookOverride find(Data_Hooks().Book_FindItemSet,
                    [](FamilyFile*, StyleSet set, std::uint32_t* book, std::uint32_t* position) {
                      *book = 2;
                      *position = 4;
                      return set == s_damaged;
                    });
  HookOverride put(Data_Hooks().Book_SetItemSet,
                   [](FamilyFile*, std::uint32_t book, std::uint32_t position, StyleSet set) {
                     if (book == 2 && position == 4) s_new = set;
                   });
  // The second block of the set's chain is typed as something else.
  const std::uint32_t second = Le_Get32(Block_Get(file_, damaged, 0), kChainNext);
  Le_Put8(Block_Get(file_, second, 1), kBlockType, 115);
  Style_FlushCache(file_);
  const Lines lines = Run(1);
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0].first, kStyleCheckChainBase + 3);
  EXPECT_EQ(lines[1], (std::pair<std::uint32_t, std::string>{
                          50102, "Corrupted style chain: Perm Style NGS REPORT, Book view"}));
  EXPECT_NE(Style_GetSet(file_, 33), damaged);
  EXPECT_EQ(s_new, Style_GetSet(file_, 33));
  ExpectOthersKept(33, before);
}

TEST_F(StyleCheckTest, ABookItemsPermanentSetIsReportedAsRevertAndTheWorkingCopyNotAtAll) {
  const StyleSet permanent = Style_GetSet(file_, 9);
  // Slot 9 now involves three sets: the item's copy in the slot, the permanent one in the revert
  // record and the working copy in the snapshot. Both copies are made while their source is still
  // sound.
  const StyleSet item = Style_CopySet(file_, permanent, file_);
  const StyleSet working = Style_CopySet(file_, permanent, file_);
  Style_PutSet(file_, 9, item);
  unsigned char* g = DB_Image(file_);
  Le_Put32(g, kGdStyleRevertRecord.offset, permanent);
  Le_Put16(g, kGdStyleRevertSet.offset, 9);
  Le_Put32(g, kGdBookViewSnapshot.offset, working);
  // Both sets get the same fault, yet one line is expected: the permanent set is reported under
  // the name Revert Style and the working copy is passed over.
  Damage(permanent, kStyleTableOffset, 0);
  Damage(working, kStyleTableOffset, 0);
  // Ending the view puts the permanent set back into slot n and clears the revert record, so the
  // handle is not held in both places.
  HookOverride view(Store_Hooks().BookView_SetCurrent, [](FamilyFile* file, int n) {
    unsigned char* image = DB_Image(file);
    Style_PutSet(file, n, Le_Get32(image, kGdStyleRevertRecord.offset));
    Le_Put32(image, kGdStyleRevertRecord.offset, 0);
    Le_Put16(image, kGdStyleRevertSet.offset, 0);
  });
  EXPECT_EQ(Run(1), (Lines{{50105, "Misplaced hash table: Revert Style OUTLINE DESCENDANT TREE"}}));
  EXPECT_NE(Style_GetSet(file_, 9), permanent);
  EXPECT_EQ(Get(Style_GetSet(file_, 9), 0x35000), 46u);
}

}  // namespace
