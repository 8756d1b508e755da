/*
 * Copies, compares, resets and clears style sets, and checks what becomes of the things they own.
 * A set refers to texts, fonts, pictures, lists and groups by number, so the tests look at the
 * number as well as at what it leads to: a copy should have new numbers with equal contents.
 * Customised builds a set with one of each except the group, which tests add themselves. For a
 * copy into another file, the target's root set and individuals come first, and the copying runs
 * between MapCache_Begin and MapCache_End.
 */
#include "app/names/style_copy.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "app/names/tests/support/style_file_fixture.h"
#include "app/records/ind_flags.h"
#include "app/records/ind_record.h"
#include "app/store/general_db.h"
#include "app/store/map_cache.h"
#include "app/store/module_hooks.h"
#include "app/store/page_pool.h"
#include "app/store/style_keys.h"

namespace {

// A chart-position list blob: kind, then entries whose references are the given ids and whose
// other bytes derive from salt.
std::vector<unsigned char> List(std::uint16_t kind, const std::vector<std::uint32_t>& refs,
                                std::uint8_t salt = 1) {
  std::vector<unsigned char> bytes(kStyleListEntries + refs.size() * kStyleListEntrySize, 0);
  Le_Put16(bytes.data(), kStyleListKind, kind);
  Le_Put16(bytes.data(), kStyleListCount, static_cast<std::uint16_t>(refs.size()));
  for (std::size_t i = 0; i < refs.size(); ++i) {
    unsigned char* entry = bytes.data() + kStyleListEntries + i * kStyleListEntrySize;
    Le_Put32(entry, 0, refs[i]);
    // Bytes 0 to 3 hold the reference and the rest this pattern, cut to 8 bits. With salt 1, byte
    // 4 is 5 in entry 0 and 6 in entry 1. Two lists of equal kind, salt and length therefore
    // differ only in their references.
    for (std::uint32_t b = 4; b < kStyleListEntrySize; ++b) entry[b] = std::uint8_t(salt + i + b);
  }
  return bytes;
}

std::vector<std::uint32_t> ListRefs(const std::vector<unsigned char>& bytes) {
  std::vector<std::uint32_t> refs;
  // Goes by the count stored in the blob and keeps zero references, so that positions can be
  // compared as well as ids.
  for (std::uint32_t i = 0; i < Le_Get16(bytes.data(), kStyleListCount); ++i) {
    refs.push_back(Le_Get32(bytes.data(), kStyleListEntries + i * kStyleListEntrySize));
  }
  return refs;
}

class StyleCopyTest : public StyleFileTest {
 protected:
  // A set under set 0 with a plain value, a text, a font, a picture and a list of individuals.
  StyleSet Customised(std::uint32_t list_kind = 0) {
    const StyleSet set = Style_NewSet(file_, root_);
    Set(set, 0x1800, 700);
    Style_SetString(file_, set, 0, 0, 0x3a002, "Notes:");
    LOGFONT font{};
    font.lfHeight = 10;
    std::strcpy(font.lfFaceName, "Arial");
    Style_SetFont(file_, set, 0, 0, 0x2800, &font);
    // Each call makes a new picture and overwrites picture_, so after several calls the member
    // names only the last set's picture.
    picture_ = NewPicture();
    Set(set, kStyleKeyBgPicture, picture_);
    const std::vector<unsigned char> list =
        List(static_cast<std::uint16_t>(list_kind),
             list_kind == kStyleListOfPictures ? std::vector<std::uint32_t>{NewPicture()}
                                               : std::vector<std::uint32_t>{adams_, 0, carl_});
    // The list goes into a blob and the set stores just the blob's number, which is why BlobOf
    // fetches the value before the bytes.
    const std::uint32_t blob = Style_BlobNew(file_, list.data(), list.size());
    Style_SetValue(file_, set, 0, 0, kStyleKeyPlacedItems, blob, 1);
    return set;
  }
  std::vector<unsigned char> BlobOf(FamilyFile* file, StyleSet set, StyleKey key) {
    const std::uint32_t blob = Style_GetValue(file, set, 0, 0, key);
    std::vector<unsigned char> bytes(Style_BlobLength(file, blob));
    // An empty blob is not read, since the data pointer of an empty vector may be null.
    if (!bytes.empty()) Style_BlobRead(file, blob, bytes.data(), 0, bytes.size());
    return bytes;
  }

  void SetUp() override {
    StyleFileTest::SetUp();
    adams_ = Add({{"Anne", "", "Adams", ""}, {}, 2});
    baker_ = Add({{"Bea", "", "Baker", ""}, {}, 2});
    carl_ = Add({{"Carl", "", "Clark", ""}, {}, 2});
    DB_Commit(file_);
  }

  std::uint32_t adams_ = 0, baker_ = 0, carl_ = 0;
  std::uint32_t picture_ = 0;
};

TEST_F(StyleCopyTest, ACopyInOneFileOwnsNewBlobsAndPicturesAndEqualsItsSource) {
  Set(root_, kStyleKeyGroup61, kGroupCommon);  // as the defaults have it
  const StyleSet set = Customised();
  Set(set, kStyleKeyGroup, kGroupEverybody);
  const StyleSet copy = Style_CopySet(file_, set, file_);
  ASSERT_NE(copy, 0u);
  EXPECT_NE(copy, set);
  const std::vector<unsigned char> a = Stored(set), b = Stored(copy);
  // The record contains its own handle, so a plain byte copy would still carry the source's. The
  // parent is in the same file and stays as it was.
  EXPECT_EQ(Le_Get32(b.data(), kStyleOwnHandle), copy);
  EXPECT_EQ(Le_Get32(b.data(), kStyleParent), root_);
  EXPECT_EQ(Text(copy, 0x3a002), "Notes:");
  EXPECT_NE(Get(copy, 0x3a002), Get(set, 0x3a002));  // a blob of its own
  EXPECT_NE(Get(copy, 0x2800), Get(set, 0x2800));
  const std::uint32_t picture = Get(copy, kStyleKeyBgPicture);
  EXPECT_NE(picture, picture_);
  EXPECT_TRUE(Attch_IsAttch(file_, picture));
  EXPECT_TRUE(Attch_TestFlag(file_, picture, ATTCH_STYLE_OWNER));
  EXPECT_EQ(BlobOf(file_, copy, kStyleKeyPlacedItems), BlobOf(file_, set, kStyleKeyPlacedItems));
  EXPECT_EQ(Get(copy, kStyleKeyGroup), kGroupEverybody);
  EXPECT_EQ(Get(copy, kStyleKeyGroup61), kGroupCommon);
  // Equal although the blob and picture numbers differ, as just checked: the comparison has to
  // follow them to what they refer to.
  EXPECT_EQ(Style_SetsEqual(file_, set, copy), 1);
  EXPECT_EQ(Style_SetsEqual(file_, set, set), 1);
  EXPECT_EQ(Style_SetsEqual(file_, set, 0), 0);

  // Differences the comparison sees.
  const StyleSet other = Style_CopySet(file_, set, file_);
  // Same length with one character changed, so comparing lengths is not enough. Putting the text
  // back makes the sets equal again, whichever blob now holds it.
  Style_SetString(file_, other, 0, 0, 0x3a002, "Notes!");
  EXPECT_EQ(Style_SetsEqual(file_, set, other), 0);
  Style_SetString(file_, other, 0, 0, 0x3a002, "Notes:");
  EXPECT_EQ(Style_SetsEqual(file_, set, other), 1);
  Set(other, 0x1800, 701);
  EXPECT_EQ(Style_SetsEqual(file_, set, other), 0);
}

TEST_F(StyleCopyTest, ListsCompareWithoutTheirReferences) {
  // Both lists use salt 1 and differ in their ids alone, which the callback ignores. The next two
  // vary what does count: the salted bytes in c and the number of entries in d.
  const std::vector<unsigned char> a = List(0, {1, 2}), b = List(0, {7, 9});
  EXPECT_EQ(Style_CompareListCb(a.data(), a.size(), b.data(), b.size()), 1);
  const std::vector<unsigned char> c = List(0, {1, 2}, 5), d = List(0, {1});
  EXPECT_EQ(Style_CompareListCb(a.data(), a.size(), c.data(), c.size()), 0);
  EXPECT_EQ(Style_CompareListCb(a.data(), a.size(), d.data(), d.size()), 0);
  // A count past the blob's end is no reason to read beyond it.
  std::vector<unsigned char> lying = a;
  Le_Put16(lying.data(), kStyleListCount, 900);
  EXPECT_EQ(Style_CompareListCb(lying.data(), lying.size(), a.data(), a.size()), 0);
}

TEST_F(StyleCopyTest, ACopyWithAStoredGroupGetsAGroupOfItsOwn) {
  const StyleSet set = Customised();
  const std::uint32_t group = Group_New(file_);
  Group_Add(file_, group, adams_);
  Group_Add(file_, group, carl_);
  Group_Save(file_, group);
  Set(set, kStyleKeyGroup, group);
  Set(set, kStyleKeyGroup61, group);
  const StyleSet copy = Style_CopySet(file_, set, file_);
  const std::uint32_t copied = Get(copy, kStyleKeyGroup);
  EXPECT_TRUE(Group_IsMulti(copied));
  EXPECT_NE(copied, group);
  // The two keys shared one group in the source, so they must share one in the copy; copying once
  // per key would make two.
  EXPECT_EQ(Get(copy, kStyleKeyGroup61), copied);
  EXPECT_TRUE(Group_Equal(file_, group, copied));
  EXPECT_EQ(Style_SetsEqual(file_, set, copy), 1);
  // 2 and a stored group count as the same choice.
  Set(copy, kStyleKeyGroup61, kGroupCommon);
  EXPECT_EQ(Style_SetsEqual(file_, set, copy), 1);
  // Freeing the copy frees its group, its picture and its blobs.
  const std::uint32_t picture = Get(copy, kStyleKeyBgPicture);
  // The picture's number is read before this because the set cannot be asked once it is freed.
  StyleSet doomed = copy;
  Style_FreeSet(file_, &doomed);
  EXPECT_FALSE(Attch_IsAttch(file_, picture));
  // No stored group follows the source's, so the copy's group, which kStyleKeyGroup still named,
  // is gone.
  EXPECT_EQ(Group_NextMulti(file_, group), 0u);
}

TEST_F(StyleCopyTest, ACopyIntoAnotherFileMapsItsIndividualsAndGroups) {
  const StyleSet set = Customised();
  const std::uint32_t group = Group_New(file_);
  Group_Add(file_, group, carl_);
  Group_Save(file_, group);
  Set(set, kStyleKeyGroup61, group);
  Set(set, kStyleKeyGroup, group);
  // The selection being copied: Adams and Clark, who become 1 and 2 in the target.
  for (std::uint32_t id : {adams_, carl_}) Ind_SetFlag(file_, id, IND_TEMP_1, 1);
  Ind_BuildMarkIndex(file_, IND_TEMP_1, 1024);
  const std::string other_path = Path("other.gvx");
  FamilyFile* other = DB_CreateDefault(other_path.c_str());
  ASSERT_NE(other, nullptr);
  // The copy is expected to hang under the target's root, so slot 0 is filled before the copying
  // starts.
  const StyleSet other_root = Style_NewSet(other, 0);
  Style_PutSet(other, 0, other_root);
  const std::uint32_t one = Ind_Create(other), two = Ind_Create(other);
  MapCache_Begin();
  // Only Clark gets a pair here. Adams has none and must still arrive as the first individual of
  // the target.
  MapCache_PutInd(carl_, two);
  const StyleSet copy = Style_CopySet(file_, set, other);
  MapCache_End();
  ASSERT_NE(copy, 0u);
  // A handle from the source file means nothing in the target, so the parent has to change to the
  // target's set 0.
  EXPECT_EQ(Le_Get32(Stored(copy, other).data(), kStyleParent), other_root);
  EXPECT_EQ(Text(copy, 0x3a002, other), "Notes:");
  // The source list is Adams, 0, Clark. The two ids are translated, while the 0, which refers to
  // nobody, stays 0 and keeps its place.
  EXPECT_EQ(ListRefs(BlobOf(other, copy, kStyleKeyPlacedItems)),
            (std::vector<std::uint32_t>{one, 0, two}));
  const std::uint32_t copied = Get(copy, kStyleKeyGroup61, other);
  EXPECT_EQ(copied, 32u);
  EXPECT_EQ(Get(copy, kStyleKeyGroup, other), copied);
  EXPECT_TRUE(Group_Contains(other, two, copied));
  EXPECT_TRUE(Attch_IsAttch(other, Get(copy, kStyleKeyBgPicture, other)));
  Ind_FreeMarkIndex(file_);
  DB_Close(other);
}

TEST_F(StyleCopyTest, ResettingFreesEverySetWithWhatItOwns) {
  // The sets a new file gets go first, so that the count starts from set 0 alone.
  ASSERT_EQ(Style_ResetAll(file_, 0), 1);
  const std::uint32_t before = BlocksInUse();
  for (int n : {1, 12, 54}) Style_PutSet(file_, n, Customised());
  Set(root_, 0x1800, 644);
  Style_SetString(file_, root_, 0, 0, 0xa800, "root text");
  const std::uint32_t root_blocks = BlocksInUse();
  EXPECT_EQ(Style_ResetAll(file_, 0), 1);
  for (int n = 1; n < kStyleSetCount; ++n) EXPECT_EQ(Style_GetSet(file_, n), 0u) << n;
  EXPECT_EQ(Get(root_, 0x1800), 644u);  // set 0 untouched
  const std::uint32_t after_sets = BlocksInUse();
  EXPECT_LT(after_sets, root_blocks);
  // With 1 the root is emptied too, but in place: its handle and slot stay, while the record
  // returns to its starting size with the used area ending where the entries begin.
  EXPECT_EQ(Style_ResetAll(file_, 1), 1);
  EXPECT_EQ(Style_GetRootSet(file_), root_);
  const std::vector<unsigned char> record = Stored(root_);
  EXPECT_EQ(record.size(), kStyleNewSize);
  EXPECT_EQ(Le_Get32(record.data(), kStyleUsedSize), kStyleEntries);
  EXPECT_EQ(Le_Get32(record.data(), kStyleEntryCount), 0u);
  EXPECT_EQ(Le_Get32(record.data(), kStyleOwnHandle), root_);
  EXPECT_EQ(Get(root_, 0x1800), 0u);
  // Everything the sets owned is free again: only set 0's own chain is left of them.
  EXPECT_EQ(BlocksInUse(), before);
}

TEST_F(StyleCopyTest, ABookItemsSlotKeepsItsPermanentSet) {
  const StyleSet permanent = Customised();
  const StyleSet book_item = Customised();
  Style_PutSet(file_, 9, book_item);
  unsigned char* revert = DB_GetStyleRevert(file_);
  // The revert record is a 32-bit set handle followed, at offset 4, by a 16-bit slot number. The
  // lookup answers for the slot noted there and gives 0 for slot 8.
  Le_Put32(revert, 0, permanent);
  Le_Put16(revert, 4, 9);
  EXPECT_EQ(Style_BookPermanentSet(file_, 9), permanent);
  EXPECT_EQ(Style_BookPermanentSet(file_, 8), 0u);
  static int ended = 0;
  ended = 0;
  Store_Hooks().BookView_SetCurrent = [](FamilyFile* file, int n) {
    ended = n;
    unsigned char* r = DB_GetStyleRevert(file);
    Style_PutSet(file, n, Le_Get32(r, 0));
    Le_Put32(r, 0, 0);
    Le_Put16(r, 4, 0);
  };
  // The reset has to end the book view for slot 9. The hook then moves the permanent set back into
  // the slot, where it keeps its 700 instead of being freed like the sets in ordinary slots.
  Style_ResetAll(file_, 0);
  // Taken out by hand so that the lambda does not stay installed for later tests.
  Store_Hooks().BookView_SetCurrent = nullptr;
  EXPECT_EQ(ended, 9);
  EXPECT_EQ(Style_GetSet(file_, 9), permanent);
  EXPECT_EQ(Get(permanent, 0x1800), 700u);
}

TEST_F(StyleCopyTest, CopyingAllSetsReplacesTheTargetsAndCarriesTheGlobalKeys) {
  // The source holds only the sets made here (not the ones a new file gets).
  ASSERT_EQ(Style_ResetAll(file_, 0), 1);
  Style_PutSet(file_, 3, Customised());
  const StyleSet permanent = Customised();
  // Sets it apart from the book item, which has 700. Reading 999 in the target's slot 9 proves
  // that the permanent set was copied and not the item in the slot.
  Set(permanent, 0x1800, 999);
  Style_PutSet(file_, 9, Customised());
  unsigned char* revert = DB_GetStyleRevert(file_);
  Le_Put32(revert, 0, permanent);
  Le_Put16(revert, 4, 9);
  Set(root_, 0x1800, 644);
  Style_SetString(file_, root_, 0, 0, 0x800, "global text");
  Style_StoreValue(file_, root_, 0, 0, 0x19000, 0x3f800000, 0);
  Set(root_, 0x55000, 5);  // not a global key
  Group_Add(file_, kGroupCommon, baker_);

  const std::string other_path = Path("other.gvx");
  FamilyFile* other = DB_CreateDefault(other_path.c_str());
  ASSERT_NE(other, nullptr);
  const StyleSet other_root = Style_NewSet(other, 0);
  Style_PutSet(other, 0, other_root);
  // Slot 20 is empty in the source, so this set must be gone afterwards: the copy replaces the
  // target's sets and does not merge with them.
  Style_PutSet(other, 20, Style_NewSet(other, other_root));
  for (int i = 0; i < 3; ++i) Ind_Create(other);
  for (std::uint32_t id : {adams_, baker_, carl_}) Ind_SetFlag(file_, id, IND_TEMP_1, 1);
  MapCache_Begin();
  // Baker becomes individual 2, one of the three created above, and membership of the common group
  // has to follow to that id.
  MapCache_PutInd(baker_, 2);
  Style_CopyAllSets(file_, other);
  MapCache_End();
  EXPECT_EQ(Style_GetSet(other, 20), 0u);
  ASSERT_NE(Style_GetSet(other, 3), 0u);
  EXPECT_EQ(Get(Style_GetSet(other, 3), 0x1800, other), 700u);
  EXPECT_EQ(Get(Style_GetSet(other, 9), 0x1800, other), 999u);  // the permanent set
  // The target keeps its own root set and receives only the global keys, so the 5 under 0x55000
  // does not arrive.
  EXPECT_EQ(Get(other_root, 0x1800, other), 644u);
  EXPECT_EQ(Text(other_root, 0x800, other), "global text");
  EXPECT_EQ(Get(other_root, 0x19000, other), 0x3f800000u);
  EXPECT_EQ(Get(other_root, 0x55000, other), 0u);
  EXPECT_TRUE(Ind_GetFlag(other, 2, IND_INDGROUP_COMMON));
  DB_Close(other);
}

TEST_F(StyleCopyTest, ClearingCustomisationsDetachesPicturesAndDropsPositions) {
  const StyleSet set = Style_NewSet(file_, root_);
  // These entries hold 11, 12 and 13 and must all go. Among the keys made with 5, the 54 of sub 4
  // must land on sub 1 in place of 51, while sub 2040 keeps its value.
  for (std::uint32_t sub : {1u, 2u, 3u}) Set(set, StyleKey_Make(0, sub), 10 + sub);
  Set(set, StyleKey_Make(5, 1), 51);
  Set(set, StyleKey_Make(5, 4), 54);
  Set(set, StyleKey_Make(5, 2040), 52040);
  const std::uint32_t picture = NewPicture();
  Set(set, kStyleKeyPictureB, picture);
  // Stored in set 0 and not in the chart's own set, so clearing the chart must leave this
  // attachment alone.
  const std::uint32_t inherited = NewPicture();
  Set(root_, kStyleKeyBgPicture, inherited);
  Style_ResetCustomEntries(file_, set);
  EXPECT_FALSE(Attch_IsAttch(file_, picture));
  EXPECT_EQ(Get(set, kStyleKeyPictureB), 0u);
  EXPECT_TRUE(Attch_IsAttch(file_, inherited));  // set 0's picture is not the chart's
  for (std::uint32_t sub : {1u, 2u, 3u}) EXPECT_EQ(Get(set, StyleKey_Make(0, sub)), 0u);
  EXPECT_EQ(Get(set, StyleKey_Make(5, 1)), 54u);  // 4 moved down by 3
  EXPECT_EQ(Get(set, StyleKey_Make(5, 2040)), 52040u);
}

}  // namespace
