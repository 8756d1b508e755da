/*
 * Exercises the storage of property sets: records of keyed values kept in block chains, each
 * linked to a parent set, with root_ as set 0. Set and Get work through a copy cached by depth
 * below the root, while Stored and StoredU32 read the chain itself, so a test can compare the two.
 * Damage and PutU32 alter the chain directly. The cache has to be empty before the next load for
 * such a change to be seen, which Damage sees to itself. A record or chain that fails the checks
 * on loading reads as absent: reads give 0 and writes change nothing.
 */
#include "app/names/style_set.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "app/names/style_access.h"
#include "app/names/tests/support/style_fixture.h"
#include "app/store/block.h"
#include "app/store/family_file.h"
#include "app/store/general_db.h"
#include "app/store/module_hooks.h"
#include "app/store/transaction.h"

namespace {

// A key is the item number shifted left by 11 bits, with the sub-index in the low 11: 139 * 2048 =
// 0x45800, and 5 * 2048 + 2044 = 0x2ffc.
static_assert(StyleKey_Make(139, 0) == 0x45800);
static_assert(StyleKey_Make(5, 2044) == 0x2ffc);
static_assert(StyleKey_Key0(0x2ffc) == 0x2800);
// A sub-index does not move its item to another bucket here, so the entries of one item can sit
// side by side.
static_assert(Style_Bucket(0x45800, 0, 0) == 43 && Style_Bucket(0x45801, 0, 0) == 43);
static_assert(Style_KeyBit(0x7b800) == 477);
// Entries start after the fixed part: 32 bytes of header, the bitmap from 32 to 96, then 63 table
// slots of 4 bytes, 96 + 252 = 348.
static_assert(kStyleEntries == 348);

using StyleSetTest = StyleTest;

TEST_F(StyleSetTest, ANewSetIsAnEmptyKilobyteRecordUnderItsOwnHandle) {
  const StyleSet set = Style_NewSet(file_, root_);
  const std::vector<unsigned char> stored = Stored(set);
  ASSERT_EQ(stored.size(), 1024u);
  // In order: parent, own handle, record size, used size, entry count, bucket count, bitmap offset
  // and table offset. Used size starts at 348 because the fixed part counts as used.
  const std::uint32_t header[8] = {root_, set, 1024, 348, 0, 63, 32, 96};
  for (int i = 0; i < 8; ++i) EXPECT_EQ(Le_Get32(stored.data(), 4 * i), header[i]) << i;
  for (std::size_t i = 32; i < stored.size(); ++i) ASSERT_EQ(stored[i], 0) << i;
  EXPECT_EQ(Links(set).size(), 21u);
  for (std::uint32_t block : Links(set)) {
    EXPECT_EQ(TypeOf(block), kStyleChainCode);
    EXPECT_EQ(U32At(block, kBlockOwner), 0u);
  }
  EXPECT_EQ(Style_AlwaysTrue(file_), 1);
}

TEST_F(StyleSetTest, TheSetTableKeepsFiftyFiveHandlesAfterThePreferences) {
  EXPECT_STREQ(Style_SetName(0), "GLOBAL");
  EXPECT_STREQ(Style_SetName(15), "OMS SUBMITTER");
  EXPECT_STREQ(Style_SetName(54), "STANDARD PEDIGREE TREE");
  EXPECT_STREQ(Style_SetName(55), "LAST");
  EXPECT_EQ(Style_SetName(56), nullptr);

  // The table keeps the number as given; 1234 need not be the handle of a set.
  Style_PutSet(file_, 54, 1234);
  Style_PutSet(file_, 55, 99);  // not a slot
  Style_PutSet(file_, -1, 99);
  EXPECT_EQ(Style_GetRootSet(file_), root_);
  EXPECT_EQ(Le_Get32(DB_Image(file_), kGdStyleSets.offset + 4 * 54), 1234u);
  // Slot 55 would lie just past the table, 220 bytes after its start; the zero shows that the
  // refused write did not spill there.
  EXPECT_EQ(Le_Get32(DB_Image(file_), kGdStyleSets.offset + 4 * 55), 0u);
  EXPECT_EQ(Style_GetSet(file_, 55), 0u);
  EXPECT_EQ(Style_GetSet(nullptr, 0), 0u);
  Set(root_, 0x800 * 3, 33);
  Reopen();
  EXPECT_EQ(Style_GetSet(file_, 54), 1234u);
  EXPECT_EQ(Get(Style_GetRootSet(file_), 0x800 * 3), 33u);
}

TEST_F(StyleSetTest, TheCacheKeepsOneSetADepth) {
  // Depth is the number of parent links down from set 0: a and b are at depth 1, a2 at depth 2,
  // and each depth has one cache slot.
  const StyleSet a = Style_NewSet(file_, root_);
  const StyleSet a2 = Style_NewSet(file_, a);
  const StyleSet b = Style_NewSet(file_, root_);

  int depth = -1;
  EXPECT_EQ(Style_LoadSet(file_, a2, 0, &depth), nullptr);  // not cached, may not load
  // Loading a2 also brings in its ancestors, so one call fills all three slots.
  ASSERT_NE(Style_LoadSet(file_, a2, 1, &depth), nullptr);
  EXPECT_EQ(depth, 2);
  EXPECT_EQ(CachedIn(0), root_);
  EXPECT_EQ(CachedIn(1), a);
  EXPECT_EQ(CachedIn(2), a2);

  // b takes the slot of a, its equal in depth. a2 stays in slot 2 although its parent is no longer
  // cached, so a cached set does not imply a cached parent.
  ASSERT_NE(Style_LoadSet(file_, b, 1, &depth), nullptr);
  EXPECT_EQ(depth, 1);
  EXPECT_EQ(CachedIn(0), root_);
  EXPECT_EQ(CachedIn(1), b);
  EXPECT_EQ(CachedIn(2), a2);

  // Handle 0 names no set, yet depth is still written: it goes from 1 to 2 although the result is
  // null.
  EXPECT_EQ(Style_LoadSet(file_, 0, 1, &depth), nullptr);
  EXPECT_EQ(depth, 2);

  Style_FlushCache2(file_);
  for (int slot = 0; slot < 3; ++slot) EXPECT_EQ(CachedIn(slot), 0u);
}

TEST_F(StyleSetTest, AStaleSetIsAbsentAndADanglingParentIsRepaired) {
  const StyleSet parent = Style_NewSet(file_, root_);
  const StyleSet set = Style_NewSet(file_, parent);
  Set(set, 0x1000, 5);

  // The block now heads another chain that happens to look like a set.
  Damage(set, kStyleOwnHandle, set + 1);
  EXPECT_EQ(Style_LoadSet(file_, set, 1, nullptr), nullptr);
  for (int slot = 0; slot < 3; ++slot) EXPECT_EQ(CachedIn(slot), 0u);
  EXPECT_EQ(Get(set, 0x1000), 0u);
  // Restoring the handle also empties the cache, so the load below must go to the chains and find
  // the parent gone.
  Damage(set, kStyleOwnHandle, set);

  // The parent's blocks are freed: the set hangs under set 0 from now on, as its header says.
  StyleSet freed = parent;
  Chain_Free(file_, &freed);
  int depth = -1;
  ASSERT_NE(Style_LoadSet(file_, set, 1, &depth), nullptr);
  EXPECT_EQ(depth, 1);
  // The repair is written to the chain, not just to the cached copy; with its parent now the root,
  // the set is at depth 1 instead of 2.
  EXPECT_EQ(StoredU32(set, kStyleParent), root_);
  EXPECT_EQ(Style_LoadSet(file_, set, 0, &depth), Style_LoadSet(file_, set, 1, nullptr));
  EXPECT_EQ(Get(set, 0x1000), 5u);
  EXPECT_TRUE(CacheMatchesChain(set));
}

TEST_F(StyleSetTest, ParentLinksDeeperThanTwoOrInACircleReadAsAbsent) {
  const StyleSet one = Style_NewSet(file_, root_);
  const StyleSet two = Style_NewSet(file_, one);
  // The root is at depth 0, so three would be at depth 3, for which there is no cache slot.
  // Creating it works; only loading refuses it.
  const StyleSet three = Style_NewSet(file_, two);
  EXPECT_EQ(Style_LoadSet(file_, three, 1, nullptr), nullptr);
  EXPECT_NE(Style_LoadSet(file_, two, 1, nullptr), nullptr);

  const StyleSet a = Style_NewSet(file_, 0);
  const StyleSet b = Style_NewSet(file_, a);
  // b already hangs under a, so this closes a circle of two in which neither set ever reaches a
  // parent of 0.
  Damage(a, kStyleParent, b);
  EXPECT_EQ(Style_LoadSet(file_, a, 1, nullptr), nullptr);
  EXPECT_EQ(Style_LoadSet(file_, b, 1, nullptr), nullptr);
  Set(a, 0x1000, 1);  // ignored
  EXPECT_EQ(StoredU32(a, kStyleEntryCount), 0u);

  const StyleSet self = Style_NewSet(file_, 0);
  Damage(self, kStyleParent, self);
  EXPECT_EQ(Style_LoadSet(file_, self, 1, nullptr), nullptr);
}

// A set with entries in several buckets, one of them holding three.
StyleSet FilledSet(FamilyFile* file) {
  const StyleSet set = Style_NewSet(file, 0);
  for (std::uint32_t item = 1; item <= 6; ++item) {
    Style_SetValue(file, set, 0, 0, item << 11, item, 0);
  }
  Style_SetValue(file, set, 0, 0, (3u << 11) | 1, 31, 0);
  Style_SetValue(file, set, 0, 0, (3u << 11) | 2, 32, 0);
  return set;
}

// One way to spoil a record: value computes the number to write at offset from the undamaged
// bytes. An empty value selects the end mark case, whose place must be searched for.
struct DamageCase {
  const char* name;
  std::uint32_t offset;
  std::function<std::uint32_t(const std::vector<unsigned char>&)> value;
};

TEST_F(StyleSetTest, ADamagedSetReadsAsAbsentAndIgnoresWrites) {
  auto u32 = [](std::uint32_t v) { return [v](const std::vector<unsigned char>&) { return v; }; };
  // The bucket of item 3 in scope (0, 0), which holds three entries.
  const std::uint32_t bucket3 = kStyleTable + 4 * Style_Bucket(3u << 11, 0, 0);
  // Each number breaks one rule of a record with 476 bytes used: an entry count of 9 disagrees
  // with (476 - 348) / 16 = 8, slot 1000 lies beyond 476, and slot 40 falls between 32 and 96,
  // inside the bitmap.
  const DamageCase cases[] = {
      {"record size below the fixed part", kStyleRecordSize, u32(347)},
      {"record size past the chain", kStyleRecordSize, u32(2048)},
      {"bucket count", kStyleBucketCount, u32(62)},
      {"bitmap offset", kStyleBitmapOffset, u32(36)},
      {"table offset", kStyleTableOffset, u32(100)},
      {"used size past the record", kStyleUsedSize, u32(1040)},
      {"used size below the fixed part", kStyleUsedSize, u32(0)},
      {"entry count off the used size", kStyleEntryCount, u32(9)},
      {"slot past the used area", bucket3, u32(1000)},
      {"slot off an entry boundary", bucket3,
       [&](const std::vector<unsigned char>& r) { return Le_Get32(r.data(), bucket3) + 4; }},
      {"slot into the bitmap", bucket3, u32(40)},
      {"bucket without its end mark", 0, nullptr},
      {"two buckets sharing entries", kStyleTable + 4 * Style_Bucket(1u << 11, 0, 0),
       [&](const std::vector<unsigned char>& r) { return Le_Get32(r.data(), bucket3); }},
  };
  for (const DamageCase& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh set for each case keeps one damage from hiding another.
    const StyleSet set = FilledSet(file_);
    ASSERT_EQ(Get(set, 3u << 11), 3u);
    const std::vector<unsigned char> before = Stored(set);
    if (c.value) {
      Damage(set, c.offset, c.value(before));
    } else {
      // The last entry of item 3's bucket loses its mark.
      const std::uint32_t used = Le_Get32(before.data(), kStyleUsedSize);
      std::uint32_t key_at = 0;
      // The last entry of a bucket carries kStyleEndMark in its key. Without it, a walk through
      // the bucket would run on into entries that belong elsewhere.
      for (std::uint32_t at = kStyleEntries; at < used; at += kStyleEntrySize) {
        if (Le_Get32(before.data(), at + kStyleEntryKey) == (((3u << 11) | 2) | kStyleEndMark)) {
          key_at = at + kStyleEntryKey;
        }
      }
      ASSERT_NE(key_at, 0u);
      Damage(set, key_at, (3u << 11) | 2);
    }
    const std::vector<unsigned char> damaged = Stored(set);
    EXPECT_EQ(Style_LoadSet(file_, set, 1, nullptr), nullptr);
    EXPECT_EQ(Get(set, 3u << 11), 0u);
    EXPECT_EQ(Get(set, (3u << 11) | 2), 0u);
    Set(set, 7u << 11, 7);
    Set(set, 3u << 11, 9);
    Style_RemoveIndex(file_, set, 0, 0, 1);
    Style_SwapIndexes(file_, set, 1, 2);
    // Inserting, replacing, removing and swapping must all leave the bytes alone, since a write
    // guided by bad offsets could spread the damage.
    EXPECT_EQ(Stored(set), damaged);
    for (int slot = 0; slot < 3; ++slot) EXPECT_EQ(CachedIn(slot), 0u);
  }
}

TEST_F(StyleSetTest, ASetWhoseChainIsBrokenReadsAsAbsentWithoutAMessage) {
  const StyleSet set = Style_NewSet(file_, root_);
  Set(set, 0x1000, 5);
  // Without this the cached copy could answer and the broken link would not be met.
  Style_FlushCache(file_);
  // The chain's fifth block now links to a free block.
  const std::vector<std::uint32_t> links = Links(set);
  StyleSet spare = Style_NewSet(file_, 0);
  // Chain_Free takes the handle by address, so the number is kept apart for use after the call.
  const std::uint32_t freed = spare;
  Chain_Free(file_, &spare);
  PutU32(links[4], kChainNext, freed);
  boxes_ = 0;
  EXPECT_EQ(Raised([&] {
              EXPECT_EQ(Get(set, 0x1000), 0u);
              Set(set, 0x1000, 6);
            }),
            0);
  EXPECT_EQ(boxes_, 0);
  // Handles that name no chain at all.
  EXPECT_EQ(Get(Block_GetCount(file_) + 5, 0x1000), 0u);
  EXPECT_EQ(Get(freed, 0x1000), 0u);
  // A child whose parent is broken hangs under set 0 instead.
  const StyleSet child = Style_NewSet(file_, set);
  int depth = -1;
  ASSERT_NE(Style_LoadSet(file_, child, 1, &depth), nullptr);
  EXPECT_EQ(depth, 1);
  EXPECT_EQ(StoredU32(child, kStyleParent), root_);
}

TEST_F(StyleSetTest, TheFortyThirdInsertGrowsTheRecordByAKilobyte) {
  const StyleSet set = Style_NewSet(file_, 0);
  // 42 entries use 348 + 42 * 16 = 1020 of 1024 bytes. The next needs 1036, so the record grows to
  // 2048.
  for (std::uint32_t i = 1; i <= 42; ++i) Set(set, i << 11, i);
  EXPECT_EQ(StoredU32(set, kStyleUsedSize), 1020u);
  EXPECT_EQ(StoredU32(set, kStyleRecordSize), 1024u);
  EXPECT_EQ(Links(set).size(), 21u);
  Set(set, 43u << 11, 43);
  EXPECT_EQ(StoredU32(set, kStyleUsedSize), 1036u);
  EXPECT_EQ(StoredU32(set, kStyleRecordSize), 2048u);
  EXPECT_EQ(Links(set).size(), 41u);
  EXPECT_TRUE(CacheMatchesChain(set));
  Style_FlushCache(file_);
  for (std::uint32_t i = 1; i <= 43; ++i) ASSERT_EQ(Get(set, i << 11), i) << i;
}

TEST_F(StyleSetTest, AnInsertThatWouldNeedSixtyFourKilobytesIsRefused) {
  // Sub-indexes of one item in scopes (0, 0) and (1, 0) share a bucket, the last of the used
  // area, so every insert appends.
  const StyleSet set = Style_NewSet(file_, 0);
  const StyleKey item = 5u << 11;
  std::uint32_t inserted = 0;
  for (std::uint32_t kind = 0; kind < 2; ++kind) {
    for (std::uint32_t sub = 0; sub < 2048; ++sub) {
      const unsigned char* loaded = Style_LoadSet(file_, set, 1, nullptr);
      const std::uint32_t size = Le_Get32(loaded, kStyleRecordSize);
      const std::uint32_t used = Le_Get32(loaded, kStyleUsedSize);
      // Stops before the insert that would have to grow a record already at its largest. Kind 0
      // ends at 348 + 2048 * 16 = 33116 bytes, so this is met only under kind 1, and leaving the
      // inner loop ends both.
      if (size == kStyleMaxSize && size - used <= kStyleGrowRoom) break;
      Set(set, item | sub, sub + 1, kind);
      ++inserted;
    }
  }
  ASSERT_EQ(StoredU32(set, kStyleRecordSize), 64512u);
  // That is 4010 entries, 64508 bytes used and 4 left: 2048 under kind 0 and 1962 under kind 1,
  // whose last sub-index is therefore 1961.
  EXPECT_EQ(inserted, (64512u - 16 - 348) / 16 + 1);
  const std::vector<unsigned char> full = Stored(set);
  boxes_ = 0;
  // The refusal must raise the error, show one message box and leave both chain and cached copy as
  // they were.
  EXPECT_EQ(Raised([&] { Set(set, 9u << 11, 1); }), kErrStyleSetFull);
  EXPECT_EQ(boxes_, 1);
  EXPECT_EQ(Stored(set), full);
  EXPECT_TRUE(CacheMatchesChain(set));
  // Replacing a value needs no room.
  Set(set, item | 7, 1234);
  EXPECT_EQ(Get(set, item | 7), 1234u);
  EXPECT_EQ(Get(set, item | 2047), 2048u);
  EXPECT_EQ(Get(set, item | 1961, 1), 1962u);
}

TEST_F(StyleSetTest, UndoAndRedoSeeTheSetsAsTheyWereStored) {
  const StyleSet set = Style_NewSet(file_, 0);
  Set(set, 0x1000, 1);
  DB_Commit(file_);
  Set(set, 0x1000, 2);
  Set(set, 0x1800, 3);
  // This read leaves the newer values in the cache, so the reads after the undo fail if a stale
  // copy is served.
  EXPECT_EQ(Get(set, 0x1000), 2u);
  Txn_Undo(file_);
  // Both changes since the commit go back in one step: the first key regains 1 and the second has
  // no entry again.
  EXPECT_EQ(Get(set, 0x1000), 1u);
  EXPECT_EQ(Get(set, 0x1800), 0u);
  Txn_Redo(file_);
  EXPECT_EQ(Get(set, 0x1000), 2u);
  EXPECT_EQ(Get(set, 0x1800), 3u);
  EXPECT_TRUE(CacheMatchesChain(set));
}

TEST_F(StyleSetTest, TheValueReadAtOpenComesFromTheRootSet) {
  Set(root_, 0x84800, 0x3556);
  ASSERT_NE(Store_Hooks().Style_GetValue, nullptr);
  // The hook takes a slot of the set table, not a set handle; slot 0 leads to root_.
  EXPECT_EQ(Store_Hooks().Style_GetValue(file_, 0, 0x84800), 0x3556u);
  // A slot without a set reads nothing (a new file fills every slot: one is emptied here).
  Style_PutSet(file_, 1, 0);
  EXPECT_EQ(Store_Hooks().Style_GetValue(file_, 1, 0x84800), 0u);
}

}  // namespace
