// Stored box positions and placed items: the bytes as stored, the two searches against a model,
// updates, removal, loading damaged lists, and the tree-size test.
#include "app/views/boxes/box_positions.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

#include "app/store/id_set.h"
#include "app/store/style_keys.h"
#include "app/views/tests/support/chart_box_fixture.h"

namespace {

// Exercises the two lists a view keeps in its settings: offsets of boxes, found by key and sub,
// and placed items, found by sub alone. Changes go through BoxPos_Add, BoxPos_SetOffset and
// BoxPos_Remove into a stored blob; BoxPos_Load and BoxPos_LoadForView decode that blob into the
// view's own copy, which the tests then inspect. The fixture can also read the blob's raw bytes or
// plant damaged ones. The plain BoxPosFind tests need no file and run the search on arrays in
// memory.
class BoxPositionsTest : public ChartItemsTest {
 protected:
  void SetUp() override {
    ChartItemsTest::SetUp();
    UseBareSettings();
    // Read last, so that it names the set the view has once the bare settings are in use.
    set_ = view_.styleSet;
  }
  void TearDown() override {
    // The view's decoded copies are released while the view is still there; the base fixture is
    // torn down after them.
    BoxPos_FreeCopy(&view_.positions);
    BoxPos_FreeCopy(&view_.placedItems);
    ChartItemsTest::TearDown();
  }
  // Gives the blob as it lies in the file, without decoding. An empty result means that there is
  // nothing to read.
  std::vector<unsigned char> Stored(StyleKey key) {
    const std::uint32_t blob = Style_GetValue(file_, set_, 0, 0, key);
    std::vector<unsigned char> bytes(Style_BlobLength(file_, blob));
    if (!bytes.empty()) Style_BlobRead(file_, blob, bytes.data(), 0, bytes.size());
    return bytes;
  }
  // Bypasses BoxPos_Add and its encoding, so a test can store a list whose header and length
  // disagree.
  void StoreRaw(StyleKey key, const std::vector<unsigned char>& bytes) {
    Style_SetValue(file_, set_, 0, 0, key,
                   Style_BlobNew(file_, bytes.data(), static_cast<std::uint32_t>(bytes.size())), 1);
  }
  // Copies the entries out, so the result outlives a later reload of the list. Call it only after
  // a load that succeeded, since the count is read from the list's header.
  std::vector<BoxPosEntry> Loaded(const ViewBoxList& list) {
    const BoxPosEntry* e = BoxPos_Entries(list);
    return std::vector<BoxPosEntry>(e, e + BoxPos_ReadHeader(list).count);
  }
  StyleSet set_ = 0;
};

TEST_F(BoxPositionsTest, ListIsStoredByteForByte) {
  ASSERT_TRUE(BoxPos_Add(&view_, set_, 0x01020304, 7, 9, kBoxPosModeFirst, -2, 300, 2));
  // The second call has the same key and sub, so it fills the second offset pair of the existing
  // entry; its check of 0 leaves the stored 9 alone.
  ASSERT_TRUE(BoxPos_Add(&view_, set_, 0x01020304, 7, 0, kBoxPosModeSecond, 5, -1, 2));
  const std::vector<unsigned char> expected = {
      0x44, 0x4C, 2,    0,    0x49, 0x01, 0,    0,   1, 0,  // "DL", kind 2, 329, count 1
      0x04, 0x03, 0x02, 0x01, 7,    0,    0,    0,   9, 0,  // key, sub, check
      0xFE, 0xFF, 0xFF, 0xFF, 0x2C, 0x01, 0,    0,          // -2, 300
      5,    0,    0,    0,    0xFF, 0xFF, 0xFF, 0xFF};      // 5, -1
  EXPECT_EQ(Stored(kStyleKeyStoredPositions), expected);

  // Encoding the decoded bytes gives them back.
  BoxPosHeader header{};
  BoxPosEntry entry{};
  // One entry makes 36 bytes: a header of 10, then 26 for key, sub, a two-byte check and four
  // offsets of four bytes.
  ASSERT_TRUE(BoxPos_Decode(expected.data(), 36, &header, &entry, 1));
  std::vector<unsigned char> again(36);
  BoxPos_Encode(header, &entry, again.data());
  EXPECT_EQ(again, expected);
}

// Both search paths against a lower-bound model, on lists of 0 to 30 entries with repeated keys.
TEST(BoxPosFind, LinearAndBinaryMatchTheModel) {
  // The fixed seed gives the same lists on every run, so a failure can be repeated.
  std::mt19937 random(11);
  for (int round = 0; round < 300; ++round) {
    const auto count = static_cast<std::uint16_t>(random() % 31);
    std::vector<BoxPosEntry> list;
    for (int i = 0; i < count; ++i) {
      // About one key in eight lies near the top of the 32-bit range, where a signed comparison
      // would sort it before the small ones.
      const std::uint32_t key = random() % 8 == 0 ? 0xFFFFFFF0u + random() % 4 : random() % 12;
      const std::uint32_t sub = 1 + random() % 5;
      // The check is derived from the key and is never 0 for these keys, so the 0 of a missing key
      // cannot be mistaken for a stored check.
      list.push_back(BoxPosEntry{key, sub, static_cast<std::uint16_t>(key + 1), 0, 0, 0, 0});
    }
    BoxPos_Sort(list.data(), count, 0);
    for (std::uint32_t key : {0u, 3u, 11u, 12u, 0xFFFFFFF1u, 0xFFFFFFFFu}) {
      for (std::uint32_t sub = 0; sub <= 6; ++sub) {
        // The expected index is that of the first entry at or after the key and sub, or the count
        // when there is none. Sub 0 stands for the start of the key's run.
        const auto model =
            std::find_if(list.begin(), list.end(),
                         [&](const BoxPosEntry& e) {
                           return e.key > key || (e.key == key && (sub == 0 || e.sub >= sub));
                         }) -
            list.begin();
        std::uint16_t check = 0;
        EXPECT_EQ(BoxPos_Find(list.data(), count, key, sub, &check, 0), model)
            << "count " << count << " key " << key << " sub " << sub;
        const bool has_key = std::any_of(list.begin(), list.end(),
                                         [&](const BoxPosEntry& e) { return e.key == key; });
        // The check depends on the key alone: sub 6 is above every stored sub, yet a search for
        // key 3 still reports 4 when key 3 is in the list.
        EXPECT_EQ(check, has_key ? static_cast<std::uint16_t>(key + 1) : 0);
      }
    }
  }
  BoxPosEntry one{1, 1, 0, 0, 0, 0, 0};
  // Key 5 would belong at index 1, after the only entry, so the 0 comes from the mode. The check
  // pointer may be null.
  EXPECT_EQ(BoxPos_Find(&one, 1, 5, 0, nullptr, 3), 0);  // an unknown mode
}

TEST(BoxPosFind, PlacedItemsBySubAlone) {
  std::vector<BoxPosEntry> items;
  for (std::uint32_t n = 1; n <= 12; ++n)
    items.push_back(BoxPosEntry{100 - n, n * 2, 100, 0, 0, 0, 0});
  for (std::uint16_t count : {std::uint16_t{9}, std::uint16_t{12}}) {
    EXPECT_EQ(BoxPos_Find(items.data(), count, 0, 6, nullptr, kBoxPosModePlaced), 2);
    EXPECT_EQ(BoxPos_Find(items.data(), count, 0, 7, nullptr, kBoxPosModePlaced), 3);
    EXPECT_EQ(BoxPos_Find(items.data(), count, 0, 99, nullptr, kBoxPosModePlaced), count);
  }
}

TEST_F(BoxPositionsTest, UpdatesAddToOffsetsAndTakeOverTheCheck) {
  // Counter 0 and no entry: nothing is stored, no list is made.
  EXPECT_FALSE(BoxPos_Add(&view_, set_, 5, 1, 0, kBoxPosModeFirst, 10, 10, 0));
  EXPECT_FALSE(BoxPos_Exists(&view_, set_, 0));

  ASSERT_TRUE(BoxPos_Add(&view_, set_, 5, 2, 4, kBoxPosModeFirst, 10, 20, 0));
  // Offsets add up for the same key, sub and mode: 10 + 1 = 11 and 20 + 2 = 22. The next call
  // touches only the second pair.
  ASSERT_TRUE(BoxPos_Add(&view_, set_, 5, 2, 4, kBoxPosModeFirst, 1, 2, 0));
  ASSERT_TRUE(BoxPos_Add(&view_, set_, 5, 2, 4, kBoxPosModeSecond, -3, -4, 0));
  // A new sub of a stored key takes the key's counter over when none is given.
  ASSERT_TRUE(BoxPos_Add(&view_, set_, 5, 1, 0, kBoxPosModeSecond, 7, 8, 0));
  // Added last but expected first after loading, as entries are kept in order of key, then sub.
  ASSERT_TRUE(BoxPos_Add(&view_, set_, 3, 9, 1, kBoxPosModeFirst, 0, 1, 0));

  ASSERT_TRUE(BoxPos_Load(file_, &view_.positions, set_, 0, true, nullptr));
  const auto entries = Loaded(view_.positions);
  ASSERT_EQ(entries.size(), 3u);
  EXPECT_EQ(entries[0].key, 3u);
  EXPECT_EQ(entries[1].sub, 1u);
  EXPECT_EQ(entries[1].check, 4);
  EXPECT_EQ((std::vector<int>{entries[1].dx1, entries[1].dy1, entries[1].dx2, entries[1].dy2}),
            (std::vector<int>{0, 0, 7, 8}));
  EXPECT_EQ((std::vector<int>{entries[2].dx1, entries[2].dy1, entries[2].dx2, entries[2].dy2}),
            (std::vector<int>{11, 22, -3, -4}));
  // Sub 0 gives the first entry of the key. Unlike BoxPos_Find, a miss gives -1 and not the place
  // where the entry would go.
  EXPECT_EQ(BoxPos_FindEntry(&view_, 5, 0), 1);
  EXPECT_EQ(BoxPos_FindEntry(&view_, 5, 2), 2);
  EXPECT_EQ(BoxPos_FindEntry(&view_, 5, 3), -1);
  EXPECT_EQ(BoxPos_FindEntry(&view_, 4, 0), -1);
}

TEST_F(BoxPositionsTest, RemovingRunsAndTheLastEntry) {
  for (std::uint32_t sub : {1u, 2u, 3u}) BoxPos_Add(&view_, set_, 8, sub, 1, 0, 1, 1, 0);
  BoxPos_Add(&view_, set_, 9, 1, 1, 0, 1, 1, 0);
  // The result tells whether a list remains, not whether something was removed, so a key that is
  // not stored still gives true.
  EXPECT_TRUE(BoxPos_Remove(&view_, set_, 7, 0, 0));  // nothing of key 7
  EXPECT_TRUE(BoxPos_Remove(&view_, set_, 8, 2, 0));
  EXPECT_EQ(Stored(kStyleKeyStoredPositions).size(), 10u + 3 * 26);
  // Sub 0 removes every entry left under the key, here subs 1 and 3, which leaves 10 + 26 = 36
  // bytes.
  EXPECT_TRUE(BoxPos_Remove(&view_, set_, 8, 0, 0));  // the rest of key 8
  EXPECT_EQ(Stored(kStyleKeyStoredPositions).size(), 10u + 26);
  // With the last entry gone the stored value is cleared too, rather than a header with count 0
  // being kept.
  EXPECT_FALSE(BoxPos_Remove(&view_, set_, 9, 1, 0));
  EXPECT_EQ(Style_GetValue(file_, set_, 0, 0, kStyleKeyStoredPositions), 0u);
}

TEST_F(BoxPositionsTest, DamagedOrForeignListsAreDroppedOnLoad) {
  ASSERT_TRUE(BoxPos_Add(&view_, set_, 5, 1, 1, 0, 1, 1, 1));
  const std::vector<unsigned char> good = Stored(kStyleKeyStoredPositions);
  struct Case {
    const char* what;
    std::vector<unsigned char> bytes;
    std::uint16_t kind;
  };
  std::vector<unsigned char> long_count = good;
  // Byte 8 is the low byte of the count. 200 entries would need 10 + 200 x 26 = 5210 bytes, and
  // the blob has 36.
  long_count[8] = 200;  // says 200 entries, holds one
  std::vector<unsigned char> empty(good.begin(), good.begin() + 10);
  empty[8] = 0;
  // The count still says one entry, but only 10 of its 26 bytes are there.
  std::vector<unsigned char> short_chain(good.begin(), good.begin() + 20);
  const Case cases[] = {
      {"count past the chain", long_count, 1},
      {"no entries", empty, 1},
      {"short chain", short_chain, 1},
      {"another layout's list", good, 0},
  };
  for (const Case& c : cases) {
    // Stored afresh for each case, because a refused load also clears the value in the settings.
    StoreRaw(kStyleKeyStoredPositions, c.bytes);
    EXPECT_FALSE(BoxPos_Load(file_, &view_.positions, set_, c.kind, true, nullptr)) << c.what;
    EXPECT_EQ(view_.positions.entries, nullptr) << c.what;
    EXPECT_EQ(Style_GetValue(file_, set_, 0, 0, kStyleKeyStoredPositions), 0u) << c.what;
  }
  // A length that disagrees with the count is dropped even when not validating.
  StoreRaw(kStyleKeyStoredPositions, long_count);
  EXPECT_FALSE(BoxPos_Load(file_, &view_.positions, set_, 1, false, nullptr));
  StoreRaw(kStyleKeyStoredPositions, good);
  EXPECT_TRUE(BoxPos_Load(file_, &view_.positions, set_, 1, true, nullptr));
  const std::uint32_t chain = Style_GetValue(file_, set_, 0, 0, kStyleKeyStoredPositions);
  EXPECT_TRUE(BoxPos_Validate(file_, chain, 1));
  // No stored list at all counts as valid, while a sound list of another kind does not.
  EXPECT_TRUE(BoxPos_Validate(file_, 0, 1));
  EXPECT_FALSE(BoxPos_Validate(file_, chain, kBoxPosPlacedKind));
}

TEST_F(BoxPositionsTest, PlacedItemsAreNumberedFromOneAndAfterTheHighest) {
  view_.layoutWidth = 4000;
  view_.layoutHeight = 3000;
  // A number of -1 asks for a new item; a number already in use adds to that item's offset, so
  // item 1 ends at 100 + 5 = 105.
  EXPECT_TRUE(BoxPos_SetOffset(&view_, set_, -1, 100, 200, 0, 0));
  EXPECT_TRUE(BoxPos_SetOffset(&view_, set_, -1, 300, 400, 0, 50));
  EXPECT_TRUE(BoxPos_SetOffset(&view_, set_, 1, 5, 5, 0, 0));  // moves item 1
  EXPECT_EQ(Style_GetValue(file_, set_, 0, 0, kStyleKeyTreeWidth), 4000u);
  EXPECT_EQ(Style_GetValue(file_, set_, 0, 0, kStyleKeyTreeHeight), 3000u);
  EXPECT_EQ(view_.hasStoredPositions, 1u);
  auto items = Loaded(view_.placedItems);
  ASSERT_EQ(items.size(), 2u);
  EXPECT_EQ(items[0].sub, 1u);
  // An item created with 0 as the last argument is stored with 100; the second keeps the 50 it was
  // given.
  EXPECT_EQ(items[0].check, 100);
  EXPECT_EQ(items[0].dx1, 105);
  EXPECT_EQ(items[1].sub, 2u);
  EXPECT_EQ(items[1].check, 50);
  // Moving item 1 used up no number: two items were created, so the next is 3.
  EXPECT_EQ(view_.nextItemId, 3u);

  // A fresh view of the same settings goes on after the highest number stored.
  EXPECT_TRUE(BoxPos_Remove(&view_, set_, 0, 1, kBoxPosPlacedKind));
  EXPECT_FALSE(BoxPos_Remove(&view_, set_, 0, 2, kBoxPosPlacedKind));  // the list is gone
  EXPECT_EQ(Style_GetValue(file_, set_, 0, 0, kStyleKeyPlacedItems), 0u);
  view_.nextItemId = 0;
  BoxPos_SetOffset(&view_, set_, 7, 0, 0, 0, 0);
  // Cleared again so that the 8 below can only come from the stored list: its highest number, 7,
  // plus 1.
  view_.nextItemId = 0;
  BoxPos_LoadForView(&view_, set_, kBoxPosPlacedKind);
  EXPECT_EQ(view_.nextItemId, 8u);
}

TEST_F(BoxPositionsTest, OutdatedAndMissingRecords) {
  IdSet ids;
  IdSet_Init(&ids);
  IdSet_Add(&ids, 10);
  IdSet_SetCount(&ids, 10, 3);
  IdSet_Add(&ids, 12);
  IdSet_SetCount(&ids, 12, 1);
  BoxPos_Add(&view_, set_, 10, 1, 3, 0, 1, 1, 0);
  BoxPos_Add(&view_, set_, 11, 1, 2, 0, 1, 1, 0);
  BoxPos_Add(&view_, set_, 11, 2, 2, 0, 1, 1, 0);
  BoxPos_Add(&view_, set_, 12, 1, 5, 0, 1, 1, 0);
  BoxPos_LoadForView(&view_, set_, 0);
  EXPECT_FALSE(BoxPos_IsOutdated(&view_, &ids, set_, 10));
  // The record of 12 was stored with check 5 but the set now counts 1; for 10 both are 3. An id
  // without a record, such as 99, is not outdated.
  EXPECT_TRUE(BoxPos_IsOutdated(&view_, &ids, set_, 12));
  EXPECT_FALSE(BoxPos_IsOutdated(&view_, &ids, set_, 99));
  // Only ids absent from the set lose their records, so both entries of 11 go, while 12 stays
  // although it is outdated.
  BoxPos_RemoveMissing(&ids, &view_, set_);
  // The view's copy is reloaded to show what the removal left in the settings.
  BoxPos_LoadForView(&view_, set_, 0);
  const auto left = Loaded(view_.positions);
  ASSERT_EQ(left.size(), 2u);
  EXPECT_EQ(left[0].key, 10u);
  EXPECT_EQ(left[1].key, 12u);
  IdSet_Free(&ids);
}

TEST_F(BoxPositionsTest, TreeChangedMuchAtTheEdgeOfTheRange) {
  Style_SetValue(file_, view_.styleSet, 0, 0, kStyleKeyTreeWidth, 10000, 0);
  Style_SetValue(file_, view_.styleSet, 0, 0, kStyleKeyTreeHeight, 10000, 0);
  const struct {
    std::uint32_t width, height;
    // Up to 500 either way from the stored 10000, a twentieth, is not much: 9500 and 10500 still
    // pass, 9499 and 10501 do not. One dimension out of range is enough.
    bool much;
  } cases[] = {{10000, 10000, false}, {10500, 10000, false}, {10501, 10000, true},
               {9500, 10000, false},  {9499, 10000, true},   {10000, 10501, true}};
  for (const auto& c : cases) {
    view_.layoutWidth = c.width;
    view_.layoutHeight = c.height;
    EXPECT_EQ(BoxPos_TreeChangedMuch(&view_), c.much) << c.width << " x " << c.height;
  }
}

}  // namespace
