/*
 * Checks a store of values kept in sets, where each entry is found by kind, id and a key made of
 * an item number and a sub-index in its low 11 bits. A read tries a set's own entries from the
 * most exact scope and sub-index to the least before it moves to the parent set. The tests write
 * through the Style functions, then look at the result twice: by reading values back, and by
 * inspecting the stored bytes, the cache or the block allocator. Larger values such as texts,
 * fonts, arrays and format records live in separate chains whose handle is the entry's value, so
 * several tests follow these handles to see when the blocks are freed. A last test runs random
 * operations against a small in-memory model of the entries and the lookup order.
 */
#include "app/names/style_access.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <map>
#include <random>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "app/names/tests/support/style_fixture.h"
#include "app/records/format_record.h"
#include "app/records/ind_group.h"
#include "app/store/block.h"
#include "platform/win/gdi_types.h"

namespace {

// Adds a text reader to the shared fixture, which supplies the open file, the root set and the
// helpers that get, set and inspect stored data.
class StyleAccessTest : public StyleTest {
 protected:
  std::string Text(StyleSet set, StyleKey key, std::size_t size = 64) {
    // The '#' filling makes leftover buffer contents visible, so an expected empty string has to
    // come from a terminator written by the call. The size counts that terminator: with 5, a
    // longer text comes back as four characters.
    std::vector<char> buffer(size, '#');
    Style_GetString(file_, set, 0, 0, key, buffer.data(), size);
    return buffer.data();
  }
};

TEST_F(StyleAccessTest, ASubIndexFallsBackToTheItemsOwnKey) {
  const StyleSet set = Style_NewSet(file_, root_);
  Set(set, 0x80800, 7);
  // The low 11 bits are the sub-index: 0x80800 is item 0x101 with sub-index 0, and 0x80803 is the
  // same item with sub-index 3. Sub-indexes 1 and 5 have no entry and read 7 from sub-index 0,
  // while 0x81000 belongs to the next item and gets nothing from this one.
  Set(set, 0x80803, 3);
  EXPECT_EQ(Get(set, 0x80800), 7u);
  EXPECT_EQ(Get(set, 0x80801), 7u);
  EXPECT_EQ(Get(set, 0x80805), 7u);
  EXPECT_EQ(Get(set, 0x80803), 3u);
  EXPECT_EQ(Get(set, 0x81000), 0u);
  // A stored 0 is a value of its own: it hides the item's key and the parent.
  Set(root_, 0x81001, 11);
  Set(set, 0x81001, 0);
  EXPECT_EQ(Get(set, 0x81001), 0u);
}

TEST_F(StyleAccessTest, AScopeFallsBackToItsKindAndThenToNoScope) {
  const StyleSet set = Style_NewSet(file_, root_);
  const StyleKey key = 0x33000;
  Set(set, key, 1);
  // No entry exists for (3, 99) or (3, 0) yet, so the read ends at (0, 0). As entries for (3, 0)
  // and (3, 12) are added, each takes over just the reads that reach it first; kind 4 still ends
  // at (0, 0).
  EXPECT_EQ(Get(set, key, 3, 99), 1u);
  Set(set, key, 2, 3, 0);
  EXPECT_EQ(Get(set, key, 3, 99), 2u);
  Set(set, key, 3, 3, 12);
  EXPECT_EQ(Get(set, key, 3, 12), 3u);
  EXPECT_EQ(Get(set, key, 3, 99), 2u);
  EXPECT_EQ(Get(set, key, 4, 12), 1u);
  EXPECT_EQ(Get(set, key), 1u);
  // The sub-index relaxes before the scope does: (3, 12, key0) wins over (3, 0, key + 1).
  Set(set, key + 1, 4, 3, 0);
  // For (3, 12) the probes are key + 1, then key, which holds 3, so the 4 stored under (3, 0) is
  // not reached. Id 13 has no entries of its own, so its search moves on to (3, 0) and finds key +
  // 1 there.
  EXPECT_EQ(Get(set, key + 1, 3, 12), 3u);
  EXPECT_EQ(Get(set, key + 1, 3, 13), 4u);
}

TEST_F(StyleAccessTest, AValueTheSetLacksComesFromItsParentThenSetZero) {
  const StyleSet parent = Style_NewSet(file_, root_);
  const StyleSet child = Style_NewSet(file_, parent);
  Set(root_, 0x5000, 100);
  EXPECT_EQ(Get(child, 0x5000), 100u);
  Set(parent, 0x5000, 200);
  EXPECT_EQ(Get(child, 0x5000), 200u);
  Set(child, 0x5000, 300);
  EXPECT_EQ(Get(child, 0x5000), 300u);
  // Falling back changes the sub-index, the scope or the set, but never the item, so the
  // neighbouring item 0x5800 reads 0 although three sets hold 0x5000.
  EXPECT_EQ(Get(child, 0x5800), 0u);
  // The whole set, all its probes, before its parent: the child's key0 beats the parent's key.
  Set(parent, 0x5003, 23);
  EXPECT_EQ(Get(child, 0x5003), 300u);
  EXPECT_EQ(Get(parent, 0x5003), 23u);
  // Absent sets read 0 and ignore writes.
  EXPECT_EQ(Get(0, 0x5000), 0u);
  Set(0, 0x5000, 1);
}

TEST_F(StyleAccessTest, AnInsertInsideTheUsedAreaMovesTheLaterBuckets) {
  const StyleSet set = Style_NewSet(file_, 0);
  std::vector<StyleKey> keys;
  // Twenty items with sub-index 0 give one entry per bucket here, which the offset arithmetic
  // below relies on: one entry stays in front of the insertion point and nineteen lie behind it.
  for (std::uint32_t item = 1; item <= 20; ++item) keys.push_back(item << 11);
  for (StyleKey key : keys) Set(set, key, key + 1);
  const std::vector<unsigned char> before = Stored(set);
  const std::uint32_t bucket = Style_Bucket(keys[0], 0, 0);
  const std::uint32_t first = Le_Get32(before.data(), kStyleTable + 4 * bucket);
  EXPECT_EQ(first, kStyleEntries);  // the first bucket used lies first

  Set(set, keys[0] | 9, 99);  // same bucket: goes right after its one entry
  const std::vector<unsigned char> after = Stored(set);
  EXPECT_EQ(Le_Get32(after.data(), kStyleEntryCount), 21u);
  EXPECT_EQ(Le_Get32(after.data(), first + kStyleEntryKey), keys[0]);  // end mark gone
  // The end mark is a flag inside the key word and belongs to the last entry of a bucket.
  // Appending therefore has to clear it on the old last entry and set it on the new one, or a
  // search would stop too early or run into the next bucket.
  EXPECT_EQ(Le_Get32(after.data(), first + 16 + kStyleEntryKey), (keys[0] | 9) | kStyleEndMark);
  for (std::uint32_t b = 0; b < kStyleBuckets; ++b) {
    const std::uint32_t was = Le_Get32(before.data(), kStyleTable + 4 * b);
    const std::uint32_t now = Le_Get32(after.data(), kStyleTable + 4 * b);
    // Table slots hold byte offsets, so buckets that lay behind the grown one move by one 16-byte
    // entry. The grown bucket keeps its start, and an empty slot holds 0, which is never greater
    // than first and so must stay 0.
    EXPECT_EQ(now, was > first ? was + 16 : was) << b;
  }
  // The nineteen later entries must be moved unchanged: what began at first + 16 now begins at
  // first + 32, behind the old entry and the new one.
  EXPECT_EQ(std::memcmp(after.data() + first + 32, before.data() + first + 16, 19 * 16), 0);
  for (StyleKey key : keys) EXPECT_EQ(Get(set, key), key + 1);
  EXPECT_EQ(Get(set, keys[0] | 9), 99u);
  EXPECT_TRUE(CacheMatchesChain(set));
  // The item's bitmap bit.
  EXPECT_TRUE(after[kStyleBitmap + Style_KeyBit(0x7b800) / 8] == 0);
  Set(set, 0x7b800, 1);
  // The byte was 0 after the earlier 21 writes, so the equality shows that storing this item sets
  // bit 5 of byte 59 and no other bit there.
  EXPECT_EQ(Stored(set)[kStyleBitmap + 59], 1u << 5);
}

TEST_F(StyleAccessTest, TextsLiveInBlobsTheSetOwns) {
  const StyleSet set = Style_NewSet(file_, root_);
  const StyleKey key = 0x24800;
  Style_SetString(file_, set, 0, 0, key, "Abcdefghi");
  // The value stored under a text key is the handle of the chain that holds the text, so a plain
  // read gives access to the block itself.
  const std::uint32_t first_blob = Get(set, key);
  ASSERT_NE(first_blob, 0u);
  EXPECT_EQ(Chain_GetLength(file_, first_blob), 20u);
  EXPECT_EQ(Text(set, key), "Abcdefghi");
  EXPECT_EQ(Text(set, key, 5), "Abcd");
  char untouched[4] = "xyz";
  // With size 0 there is no room even for a terminator, so the call has to return null and leave
  // the buffer alone.
  EXPECT_EQ(Style_GetString(file_, set, 0, 0, key, untouched, 0), nullptr);
  EXPECT_STREQ(untouched, "xyz");

  Style_SetString(file_, set, 0, 0, key, "Second");
  // The old handle must be free after the new text is stored. This also means that the new text
  // cannot have been put in the same block.
  EXPECT_TRUE(Block_IsFree(file_, first_blob));
  EXPECT_EQ(Text(set, key), "Second");
  const std::uint32_t second_blob = Get(set, key);
  // An empty text needs no chain: the old one is released and the key reads 0, which in turn reads
  // back as an empty string.
  Style_SetString(file_, set, 0, 0, key, "");
  EXPECT_TRUE(Block_IsFree(file_, second_blob));
  EXPECT_EQ(Get(set, key), 0u);
  EXPECT_EQ(Text(set, key), "");

  // A write to an absent set makes no blob.
  const std::uint32_t used = Block_GetUsed(file_);
  Style_SetString(file_, 0, 0, 0, key, "nowhere");
  // The used count would rise if the text were written to a chain before the set was found to be
  // absent, leaving a chain that no entry refers to.
  EXPECT_EQ(Block_GetUsed(file_), used);
  EXPECT_EQ(BlockProblems(), "");
}

TEST_F(StyleAccessTest, FontsArePackedIntoFiftyBytes) {
  const StyleSet set = Style_NewSet(file_, root_);
  const StyleKey key = 0x3000 | 2040;
  LOGFONT font{};
  font.lfHeight = -13;
  font.lfWidth = 0x12345;  // cut to 16 bits
  font.lfWeight = 700;
  font.lfItalic = 1;
  font.lfCharSet = 1;
  font.lfPitchAndFamily = 0x22;
  // All 32 bytes of the face name are filled so that packing has to cut it to 31 characters and
  // add the terminator itself.
  std::memset(font.lfFaceName, 'F', sizeof font.lfFaceName);  // no terminator
  Style_SetFont(file_, set, 0, 0, key, &font);
  const std::uint32_t blob = Get(set, key);
  ASSERT_EQ(Chain_GetLength(file_, blob), kStyleFontSize);
  unsigned char stored[kStyleFontSize];
  Chain_Read(file_, blob, stored, 0, kStyleFontSize);
  // Height is kept as a 16-bit two's complement number: -13 is 65536 - 13 = 65523, or 0xFFF3.
  // Reading must extend the sign to get -13 back. The face name starts at byte 18 and takes 32
  // bytes, which gives the total of 50.
  EXPECT_EQ(Le_Get16(stored, 0), 0xFFF3);
  EXPECT_EQ(Le_Get16(stored, 2), 0x2345);
  EXPECT_EQ(Le_Get16(stored, 8), 700);
  EXPECT_EQ(stored[10], 1);
  EXPECT_EQ(stored[13], 1);
  EXPECT_EQ(stored[17], 0x22);
  EXPECT_EQ(stored[18 + 30], 'F');
  EXPECT_EQ(stored[18 + 31], 0);

  LOGFONT read;
  // Filling the record with 0x55 first proves that the zero escapement and underline are written
  // by the read and are not left over from initialisation.
  std::memset(&read, 0x55, sizeof read);
  Style_GetFont(file_, set, 0, 0, key, &read);
  EXPECT_EQ(read.lfHeight, -13);
  EXPECT_EQ(read.lfWidth, 0x2345);
  EXPECT_EQ(read.lfEscapement, 0);
  EXPECT_EQ(read.lfWeight, 700);
  EXPECT_EQ(read.lfItalic, 1);
  EXPECT_EQ(read.lfUnderline, 0);
  EXPECT_EQ(read.lfPitchAndFamily, 0x22);
  EXPECT_EQ(std::string(read.lfFaceName), std::string(31, 'F'));

  // No font: the caller's record stays as it was.
  LOGFONT none;
  std::memset(&none, 0x55, sizeof none);
  // A null font drops the stored one and frees its chain. The read that follows must then leave
  // the 0x55 pattern in place, so callers can preset a default before asking.
  Style_SetFont(file_, set, 0, 0, key, nullptr);
  EXPECT_TRUE(Block_IsFree(file_, blob));
  Style_GetFont(file_, set, 0, 0, key, &none);
  EXPECT_EQ(none.lfHeight, 0x55555555);
}

TEST_F(StyleAccessTest, ArraysAreCopiedOnlyWhenTheRangeIsThere) {
  const StyleSet set = Style_NewSet(file_, root_);
  // The element count is a value of its own and has to be stored before the array, because it
  // sizes the chain: 4 elements of 8 bytes make 32 bytes although three are written.
  Set(set, kStyleKeyArray8Count, 4);
  const std::array<std::uint64_t, 3> three = {11, 22, 33};
  Style_SetArray8(file_, set, 0, 0, kStyleKeyArray8, three.data(), 0, 3);
  EXPECT_EQ(Chain_GetLength(file_, Get(set, kStyleKeyArray8)), 32u);  // the count says 4
  std::array<std::uint64_t, 4> out = {0, 0, 0, 0};
  // The last two arguments are the first element and the number of elements. Starting at 1 and
  // taking 3 gives 22, 33 and the fourth element, which was never written and reads 0.
  EXPECT_EQ(Style_GetArray8(file_, set, 0, 0, kStyleKeyArray8, out.data(), 1, 3), out.data());
  EXPECT_EQ(out, (std::array<std::uint64_t, 4>{22, 33, 0, 0}));
  out = {7, 7, 7, 7};
  // Elements 2 to 4 are asked for but the array ends at 3. The call copies nothing at all instead
  // of the part that exists, so the sevens survive.
  Style_GetArray8(file_, set, 0, 0, kStyleKeyArray8, out.data(), 2, 3);  // past the end
  EXPECT_EQ(out, (std::array<std::uint64_t, 4>{7, 7, 7, 7}));
  EXPECT_EQ(Style_GetArray8(file_, set, 0, 0, kStyleKeyArray8, out.data(), 0, 0), nullptr);

  std::array<unsigned char, 112> two{};
  two[0] = 1;
  two[56] = 2;
  Style_SetArray56(file_, set, 0, 0, kStyleKeyCustomSort, two.data(), 0, 2);
  std::array<unsigned char, 56> one{};
  // Success is reported as 1 or 0 here. Element 1 begins at byte 56 of the two records, hence the
  // 2; asking for two elements from 1 would need a third record and fails, as does a key with no
  // array.
  EXPECT_EQ(Style_GetArray56(file_, set, 0, 0, kStyleKeyCustomSort, one.data(), 1, 1), 1);
  EXPECT_EQ(one[0], 2);
  EXPECT_EQ(Style_GetArray56(file_, set, 0, 0, kStyleKeyCustomSort, one.data(), 1, 2), 0);
  EXPECT_EQ(Style_GetArray56(file_, set, 0, 0, 0x70000, one.data(), 0, 1), 0);
}

TEST_F(StyleAccessTest, FormatRecordsAreStoredInTheirCompactForm) {
  const StyleSet set = Style_NewSet(file_, root_);
  const StyleKey key = 0x45001;
  FmtRecord record = FmtRec_Defaults();
  FmtBlock_SetKind(FmtRec_FirstBlock(&record), 1);
  FmtBlock_SetText1(FmtRec_FirstBlock(&record), "Heading");
  FmtRec_SetNumber(&record, 12);
  Style_SetFormatRecord(file_, set, 0, 0, key, &record);
  const std::uint32_t blob = Get(set, key);
  EXPECT_EQ(Chain_GetLength(file_, blob), 62u);
  FmtRecord read;
  Style_GetFormatRecord(file_, set, 0, 0, key, &read);
  char text[kFmtTextMax + 1];
  EXPECT_STREQ(FmtBlock_GetText1(FmtRec_FirstBlock(&read), text), "Heading");
  EXPECT_EQ(FmtRec_GetNumber(&read), 12);

  // The default record needs no blob; an absent one reads as the default.
  const FmtRecord defaults = FmtRec_Defaults();
  // Storing a record equal to the defaults releases the earlier chain and makes the key read 0, so
  // a value of 0 stands for the default record.
  Style_SetFormatRecord(file_, set, 0, 0, key, &defaults);
  EXPECT_TRUE(Block_IsFree(file_, blob));
  EXPECT_EQ(Get(set, key), 0u);
  // Zeroing the record first means the default bytes compared below must have been filled in by
  // the read.
  std::memset(&read, 0, sizeof read);
  Style_GetFormatRecord(file_, set, 0, 0, 0x45800 * 2, &read);
  EXPECT_EQ(std::memcmp(read.bytes, defaults.bytes, kFmtRecordSize), 0);
}

// Sub-indexes of one item, in scope (0, 0) unless said, with their values.
std::map<std::uint32_t, std::uint32_t> SubIndexes(FamilyFile* file, StyleSet set, StyleKey key0,
                                                  std::uint32_t kind = 0, std::uint32_t id = 0) {
  std::map<std::uint32_t, std::uint32_t> subs;
  const unsigned char* loaded = Style_LoadSet(file, set, 1, nullptr);
  // Walks the entries in storage order up to the used size and ignores the bucket table, so it
  // also finds an entry that a wrong table would hide from normal reads. No fallback takes part:
  // what comes back is exactly what the set stores.
  for (std::uint32_t at = kStyleEntries; at < Le_Get32(loaded, kStyleUsedSize); at += 16) {
    const std::uint32_t word = Le_Get32(loaded, at + kStyleEntryKey);
    if (StyleKey_Key0(word) == key0 && Le_Get32(loaded, at) == kind &&
        Le_Get32(loaded, at + 4) == id) {
      subs[StyleKey_SubIndex(word)] = Le_Get32(loaded, at + kStyleEntryValue);
    }
  }
  return subs;
}

TEST_F(StyleAccessTest, DeletingAPositionRenumbersThoseAfterIt) {
  const StyleSet set = Style_NewSet(file_, root_);
  const StyleKey item = 0x60000;
  for (std::uint32_t sub : {1u, 2u, 3u, 2040u}) Set(set, item | sub, 100 + sub);
  Set(set, item | 2, 500, 7, 7);  // another scope keeps its position 2
  // In scope (0, 0) position 2 goes, and 3 moves down to 2 with its value 103. Sub-index 2040 is
  // above the range of positions and keeps its number. The entry in scope (7, 7) stays at 2, since
  // just numbers above the deleted one move down.
  Style_DeleteIndex(file_, set, 0, 0, 2);
  using Subs = std::map<std::uint32_t, std::uint32_t>;
  EXPECT_EQ(SubIndexes(file_, set, item), (Subs{{1, 101}, {2, 103}, {2040, 2140}}));
  EXPECT_EQ(SubIndexes(file_, set, item, 7, 7), (Subs{{2, 500}}));
  EXPECT_TRUE(CacheMatchesChain(set));

  Style_SwapIndexes(file_, set, 1, 2);  // in every scope
  EXPECT_EQ(SubIndexes(file_, set, item), (Subs{{1, 103}, {2, 101}, {2040, 2140}}));
  EXPECT_EQ(SubIndexes(file_, set, item, 7, 7), (Subs{{1, 500}}));
  Style_SwapIndexes(file_, set, 2, 2040);  // fixed roles never move
  EXPECT_EQ(SubIndexes(file_, set, item), (Subs{{1, 103}, {2, 101}, {2040, 2140}}));

  Set(set, item | 2030, 9);
  Set(set, item | 2031, 10);
  // Shifting moves numbers above 2028 down by one, but stops at 2030: 2030 becomes 2029, while
  // 2031 and 2040 stay where they are.
  Style_ShiftIndexesDown(file_, set, 2028);
  EXPECT_EQ(SubIndexes(file_, set, item),
            (Subs{{1, 103}, {2, 101}, {2029, 9}, {2031, 10}, {2040, 2140}}));

  // Removing, unlike deleting, closes no gap, and it is limited to the given scope: position 1 of
  // scope (0, 0) still reads 103.
  Style_RemoveIndex(file_, set, 7, 7, 1);
  EXPECT_TRUE(SubIndexes(file_, set, item, 7, 7).empty());
  EXPECT_EQ(Get(set, item | 1), 103u);
  EXPECT_TRUE(CacheMatchesChain(set));
  // Dropping the cache forces the next read to go to the file, which shows that the renumbering
  // was written there too.
  Style_FlushCache(file_);
  EXPECT_EQ(Get(set, item | 2029), 9u);
}

TEST_F(StyleAccessTest, RemovalKeepsEveryBucketWhole) {
  const StyleSet set = Style_NewSet(file_, root_);
  // Three buckets of three entries each, then blobs in a fourth.
  for (std::uint32_t item = 1; item <= 3; ++item) {
    for (std::uint32_t sub = 0; sub < 3; ++sub) Set(set, (item << 11) | sub, item * 10 + sub);
  }
  Style_SetString(file_, set, 0, 0, 0x24800 | 1, "one");
  Style_SetString(file_, set, 0, 0, 0x24800 | 2, "two");
  const std::uint32_t blob = Get(set, 0x24800 | 1);
  // The chosen keys leave buckets in different states: item 1 loses its sub-index 0, item 2 its
  // highest sub-index, item 3 all three entries, and one of two texts goes. Of 9 + 2 = 11 entries,
  // 6 are dropped and 5 remain.
  struct Drop {
    std::set<StyleKey> keys;
  } drop{{(1u << 11) | 0, (2u << 11) | 2, (3u << 11) | 0, (3u << 11) | 1, (3u << 11) | 2,
          0x24800 | 1}};
  Style_RemoveIf(
      file_, set,
      [](std::uint32_t, std::uint32_t, std::uint32_t word, void* context) {
        // The predicate is handed the raw key word, which may carry the end mark. Without masking
        // it, the last entry of a bucket would not match its key in the set.
        return static_cast<Drop*>(context)->keys.count(word & ~kStyleEndMark) ? 1 : 0;
      },
      &drop);
  EXPECT_TRUE(CacheMatchesChain(set));
  EXPECT_EQ(StoredU32(set, kStyleEntryCount), 5u);
  // A bucket that loses its last entry must have its table slot reset to 0, or searches would
  // start reading at entries of another bucket.
  EXPECT_EQ(StoredU32(set, kStyleTable + 4 * Style_Bucket(3u << 11, 0, 0)), 0u);
  EXPECT_TRUE(Block_IsFree(file_, blob));
  EXPECT_EQ(Text(set, 0x24800 | 2), "two");
  const std::map<StyleKey, std::uint32_t> left = {
      {(1u << 11) | 1, 11}, {(1u << 11) | 2, 12}, {2u << 11, 20}, {(2u << 11) | 1, 21}};
  for (const auto& [key, value] : left) EXPECT_EQ(Get(set, key), value) << key;
  EXPECT_EQ(Get(set, 3u << 11), Get(root_, 3u << 11));  // the parent's value now
  EXPECT_EQ(Get(set, (2u << 11) | 2), 20u);             // falls back to its key0 now
  // A predicate answering anything but 1 removes nothing.
  Style_RemoveIf(
      file_, set, [](std::uint32_t, std::uint32_t, std::uint32_t, void*) { return 2; }, nullptr);
  EXPECT_EQ(StoredU32(set, kStyleEntryCount), 5u);
}

TEST_F(StyleAccessTest, EnumerationStepsThroughSubIndexes) {
  const StyleSet set = Style_NewSet(file_, 0);  // no parent: only its own values
  Set(set, 0x7000 | 1, 1);
  Set(set, 0x7000 | 2, 2);
  // Passing a real key starts the enumeration and leaves a cursor; kStyleEnumNext then moves it
  // one sub-index on. Reading 0 at sub-index 3 ends the run and drops the cursor, so a further
  // step also gives 0.
  EXPECT_EQ(Style_EnumValues(file_, set, 0, 0, 0x7000 | 1), 1u);
  EXPECT_EQ(Style_EnumValues(file_, set, 0, 0, kStyleEnumNext), 2u);
  EXPECT_EQ(Style_EnumValues(file_, set, 0, 0, kStyleEnumNext), 0u);
  EXPECT_EQ(Style_EnumValues(file_, set, 0, 0, kStyleEnumNext), 0u);  // no cursor
  // With the item's own key set, every next sub-index reads it: callers stop on their count.
  Set(set, 0x7000, 9);
  EXPECT_EQ(Style_EnumValues(file_, set, 0, 0, 0x7000 | 2), 2u);
  EXPECT_EQ(Style_EnumValues(file_, set, 0, 0, kStyleEnumNext), 9u);
  EXPECT_EQ(Style_EnumValues(file_, set, 0, 0, kStyleEnumNext), 9u);
}

TEST_F(StyleAccessTest, FreeingASetFreesWhatItOwns) {
  const std::uint32_t parents_group = Group_New(file_);
  const StyleSet parent = Style_NewSet(file_, root_);
  // The child stores no group itself but reads this one through its parent. Freeing the child must
  // therefore look at its own entries and not use a normal lookup, or it would delete a group
  // still used by the parent.
  Set(parent, kStyleKeyGroup, parents_group);
  StyleSet child = Style_NewSet(file_, parent);
  Style_SetString(file_, child, 0, 0, 0x24800, "text");
  Style_SetString(file_, child, 5, 5, 0x25000 | 3, "scoped");
  Set(child, 0x7b800, 1234);  // a picture record: not the set's to free here
  const std::uint32_t text = Get(child, 0x24800);
  const std::uint32_t scoped = Style_GetValue(file_, child, 5, 5, 0x25000 | 3);
  const std::uint32_t used = Block_GetUsed(file_);
  // Freeing sets the caller's handle to 0, so the old number is kept to check that its block is
  // free and that reads through it give 0.
  StyleSet copy = child;
  Style_FreeSet(file_, &child);
  EXPECT_EQ(child, 0u);
  EXPECT_TRUE(Block_IsFree(file_, text));
  EXPECT_TRUE(Block_IsFree(file_, scoped));
  EXPECT_TRUE(Block_IsFree(file_, copy));
  // The difference is 21 blocks for the set and one for each of its two texts; the picture
  // record's value adds nothing.
  EXPECT_EQ(Block_GetUsed(file_), used - 21 - 2);
  EXPECT_EQ(Group_NextMulti(file_, 0), parents_group);  // the group is the parent's: kept
  EXPECT_EQ(Get(copy, 0x24800), 0u);

  const std::uint32_t own_group = Group_New(file_);
  StyleSet owner = Style_NewSet(file_, root_);
  Set(owner, kStyleKeyGroup, own_group);
  Style_FreeSet(file_, &owner);
  EXPECT_EQ(Group_NextMulti(file_, parents_group), 0u);  // the set's own group is deleted

  // A stale handle frees nothing: the blocks are another's now.
  StyleSet stale = Style_NewSet(file_, root_);
  // A set stores its own handle, and this changes the stored copy so that the two disagree.
  // Freeing must then release no block, yet still clear the caller's variable.
  Damage(stale, kStyleOwnHandle, 1);
  const std::uint32_t before = Block_GetUsed(file_);
  Style_FreeSet(file_, &stale);
  EXPECT_EQ(stale, 0u);
  EXPECT_EQ(Block_GetUsed(file_), before);
  StyleSet none = 0;
  Style_FreeSet(file_, &none);
  EXPECT_EQ(BlockProblems(), "");
}

TEST_F(StyleAccessTest, EntriesTellTheirBlobsAndRecords) {
  auto entry = [](StyleKey key, std::uint32_t value) {
    std::array<unsigned char, 16> e{};
    // The end mark is set on purpose: both functions under test are given raw entries and have to
    // recognise the key with the mark on it.
    Le_Put32(e.data(), kStyleEntryKey, key | kStyleEndMark);
    Le_Put32(e.data(), kStyleEntryValue, value);
    return e;
  };
  struct Case {
    StyleKey key;
    std::uint32_t value, blob, record;
  };
  // Columns are key, value, expected blob and expected record. The pair 0xa800 and 0xa801 shows
  // that the kind of value can depend on the sub-index, not just on the item, and the row with
  // value 0 shows that a blob key without a handle owns nothing.
  const Case cases[] = {
      {0x800, 5, 5, 0},   {0x9c000 | 7, 5, 5, 0}, {0xa800, 5, 5, 0},
      {0xa801, 5, 0, 0},  {0x24800, 0, 0, 0},     {0x1000, 5, 0, 0},
      {0x7b800, 9, 0, 9}, {0x47802, 9, 0, 9},     {0x45800, 40, 0, 0},
  };
  for (const Case& c : cases) {
    const auto e = entry(c.key, c.value);
    EXPECT_EQ(Style_EntryBlob(file_, e.data()), c.blob) << std::hex << c.key;
    EXPECT_EQ(Style_EntryRecord(file_, e.data()), c.record) << std::hex << c.key;
  }
}

// Random operations on three sets (a root, a child and a grandchild) against a model of the
// entries and of the lookup order.
class StyleModel {
 public:
  using Entry = std::tuple<StyleSet, std::uint32_t, std::uint32_t, StyleKey>;

  void Set(StyleSet set, std::uint32_t kind, std::uint32_t id, StyleKey key, std::uint32_t v) {
    entries_[{set, kind, id, key}] = v;
  }
  std::uint32_t Get(const std::vector<StyleSet>& chain, std::uint32_t kind, std::uint32_t id,
                    StyleKey key) const {
    // Scopes are listed from exact to general without repeats: (3, 12) gives (3, 12), (3, 0), (0,
    // 0), while (0, 5) gives (0, 5), (0, 0).
    std::vector<std::pair<std::uint32_t, std::uint32_t>> scopes = {{kind, id}};
    if (id != 0) scopes.push_back({kind, 0});
    if (kind != 0) scopes.push_back({0, 0});
    // The nesting is the lookup order itself: sub-index relaxes first, then scope, then set. An
    // entry holding 0 ends the search like any other, because presence is tested and not the
    // value.
    for (StyleSet set : chain) {
      for (const auto& [k, i] : scopes) {
        for (StyleKey probe : {key, StyleKey_Key0(key)}) {
          const auto it = entries_.find({set, k, i, probe});
          if (it != entries_.end()) return it->second;
        }
      }
    }
    return 0;
  }
  // Renumbers sub-indexes of every scope of the set; false (nothing changes) when two entries
  // would meet.
  template <typename Fn>
  bool Renumber(StyleSet set, Fn&& renumber) {
    // The result is built in a second map, so a collision found halfway leaves the entries as they
    // were.
    std::map<Entry, std::uint32_t> next;
    for (const auto& [e, v] : entries_) {
      auto [s, k, i, key] = e;
      if (s == set) key = StyleKey_Key0(key) | renumber(StyleKey_SubIndex(key));
      if (!next.emplace(Entry{s, k, i, key}, v).second) return false;
    }
    entries_ = std::move(next);
    return true;
  }
  void RemoveIndex(StyleSet set, std::uint32_t kind, std::uint32_t id, std::uint32_t n) {
    std::erase_if(entries_, [&](const auto& e) {
      const auto& [s, k, i, key] = e.first;
      return s == set && k == kind && i == id && StyleKey_SubIndex(key) == n;
    });
  }
  std::size_t Count(StyleSet set) const {
    std::size_t n = 0;
    for (const auto& e : entries_) n += std::get<0>(e.first) == set;
    return n;
  }

 private:
  std::map<Entry, std::uint32_t> entries_;
};

TEST_F(StyleAccessTest, RandomOperationsAgreeWithAModel) {
  // Fixed seeds make a failing run repeatable, and the trace names the seed along with the
  // operation number.
  for (const std::uint32_t seed : {1u, 2u, 3u, 4u}) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    std::mt19937 rng(seed);
    auto pick = [&](std::uint32_t n) { return static_cast<std::uint32_t>(rng() % n); };
    const StyleSet root = Style_NewSet(file_, 0);
    // The model's chains end in this root, so it is also put at index 0. Otherwise a lookup
    // falling back to set zero could reach values the model does not hold.
    Style_PutSet(file_, 0, root);
    const StyleSet child = Style_NewSet(file_, root);
    const StyleSet grandchild = Style_NewSet(file_, child);
    const std::vector<StyleSet> chains[3] = {{root}, {child, root}, {grandchild, child, root}};
    const std::uint32_t scopes[][2] = {{0, 0}, {1, 0}, {3, 0}, {3, 12}, {3, 99}, {0, 5}};
    // The first seven are positions that renumbering may move, up to the limit of 2030; 2031 and
    // 2047 lie above it and must stay put. Operations on positions therefore choose with pick(7),
    // reads and writes with pick(9).
    const std::uint32_t subs[] = {0, 1, 2, 3, 4, 2029, 2030, 2031, 2047};
    // Plain items only (blob items would free their values as chains on removal), some
    // sharing buckets.
    const std::uint32_t items[] = {2, 3, 66, 129, 200, 201, 5000, 0xFFFFF};
    StyleModel model;
    for (int op = 0; op < 3000; ++op) {
      const int which = static_cast<int>(pick(3));
      const StyleSet set = chains[which][0];
      const auto& scope = scopes[pick(6)];
      const StyleKey key = StyleKey_Make(items[pick(8)], subs[pick(9)]);
      const std::uint32_t roll = pick(100);
      if (roll < 45) {
        // A quarter of the writes store 0, so that a stored 0 is often met where a more general
        // entry or a parent holds something else.
        const std::uint32_t value = pick(4) == 0 ? 0 : rng();
        Style_SetValue(file_, set, scope[0], scope[1], key, value, 0);
        model.Set(set, scope[0], scope[1], key, value);
      } else if (roll < 85) {
        ASSERT_EQ(Style_GetValue(file_, set, scope[0], scope[1], key),
                  model.Get(chains[which], scope[0], scope[1], key))
            << "op " << op << " key " << std::hex << key;
      } else if (roll < 89) {
        const std::uint32_t n = subs[pick(7)];
        Style_RemoveIndex(file_, set, scope[0], scope[1], n);
        model.RemoveIndex(set, scope[0], scope[1], n);
      } else if (roll < 93) {
        const std::uint32_t a = subs[pick(7)], b = subs[pick(7)];
        auto swap = [&](std::uint32_t s) { return s == a ? b : s == b ? a : s; };
        // The model goes first because it can refuse: if two entries would get the same key,
        // neither side is changed and both stay in step.
        if (a != b && model.Renumber(set, swap)) Style_SwapIndexes(file_, set, a, b);
      } else if (roll < 97) {
        // Deleting a position, where no other scope would see two entries meet.
        const std::uint32_t n = subs[pick(7)];
        // Removal and renumbering are tried on a copy, as the second step can fail after the first
        // has succeeded. With n = 2, another scope that holds both 2 and 3 would get two entries
        // at 2, so the trial is thrown away.
        StyleModel trial = model;
        trial.RemoveIndex(set, scope[0], scope[1], n);
        auto down = [&](std::uint32_t s) { return s > n && s <= 2030 ? s - 1 : s; };
        if (trial.Renumber(set, down)) {
          Style_DeleteIndex(file_, set, scope[0], scope[1], n);
          model = trial;
        }
      } else {
        Style_FlushCache(file_);
      }
      if (op % 250 == 0) {
        // Loading comes first because the operation just done may have flushed the cache, and the
        // comparison needs a cached copy.
        ASSERT_NE(Style_LoadSet(file_, set, 1, nullptr), nullptr);
        ASSERT_TRUE(CacheMatchesChain(set)) << "op " << op;
        ASSERT_EQ(StoredU32(set, kStyleEntryCount), model.Count(set));
      }
    }
    // Everything again from the file.
    Style_FlushCache(file_);
    // Reads back 3 sets, 6 scopes, 8 items and 9 sub-indexes, 1296 lookups for each seed,
    // including combinations that were never written and must fall back or give 0.
    for (int which = 0; which < 3; ++which) {
      for (const auto& scope : scopes) {
        for (std::uint32_t item : items) {
          for (std::uint32_t sub : subs) {
            const StyleKey key = StyleKey_Make(item, sub);
            ASSERT_EQ(Style_GetValue(file_, chains[which][0], scope[0], scope[1], key),
                      model.Get(chains[which], scope[0], scope[1], key));
          }
        }
      }
    }
  }
  EXPECT_EQ(BlockProblems(), "");
}

}  // namespace
