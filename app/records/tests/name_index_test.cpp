// The name index: key order, sort forms and letter slots, the split and merge cases of the tree,
// positions, prefix searches, marked lists, damage read from the stream, the check and the
// rebuild.
#include "app/records/name_index.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <functional>
#include <random>

#include "app/names/name_key.h"
#include "app/records/birth_index.h"
#include "app/records/field_codes.h"
#include "app/records/ind_fields.h"
#include "app/records/ind_record.h"
#include "app/records/index_key.h"
#include "app/records/index_tree.h"
#include "app/records/tests/support/index_fixture.h"
#include "app/store/family_file.h"
#include "app/store/family_file_internal.h"
#include "app/store/general_db.h"
#include "app/store/transaction.h"
#include "platform/le_bytes.h"
#include "wrapper/memory.h"

namespace {

// Drives the name index of a family file, a tree whose branches count the entries below each child
// and whose leaves are linked both ways. Persons built with Named and Numbered go in through the
// record layer, and the order is read back by position, as a whole list or from the raw nodes and
// header. NameCodes gives the codes the index check reports, and an empty list means that nothing
// disagrees. Damage is written straight into nodes or the header, then taken away by a rollback or
// mended by a rebuild. The birth-date index is checked alongside where one edit must reach both.
constexpr std::uint32_t kName = kGdNameIndexHeader.offset;

using Entries = std::vector<std::pair<std::uint32_t, int>>;

// The name parts are given, middle, surname and suffix. Persons left with the default birth share
// one value, so between them birth decides nothing and equal names fall back to the id.
Person Named(const std::string& given, const std::string& surname, std::uint32_t birth = 2) {
  Person p;
  p.name = {given, "", surname, ""};
  p.birth = birth;
  return p;
}

// "P0001" ... : surnames that sort in the order of their numbers.
std::string Numbered(int n) {
  char text[16];
  // The zero padding makes text order agree with number order: "P00009" sorts before "P00010",
  // while "P9" would sort after "P10". This holds up to 99999.
  std::snprintf(text, sizeof text, "P%05d", n);
  return text;
}

class NameIndexTest : public IndexTest {
 protected:
  // Looked up in the header on each call, because a split or a removal can give the tree another
  // root.
  std::uint32_t Root() { return Header(kName, kHeaderRoot); }
  std::uint32_t Slots(std::uint32_t node) {
    return Le_Get16(Node(kPageNameIndex, node), kBranchSlots);
  }
  // Children and counts are parallel arrays of 4-byte values: entry i of one names the node, and
  // entry i of the other tells how many index entries lie below it.
  std::uint32_t Child(std::uint32_t branch, std::uint32_t i) {
    return Le_Get32(Node(kPageNameIndex, branch), kBranchChildren + 4 * i);
  }
  std::uint32_t SlotCount(std::uint32_t branch, std::uint32_t i) {
    return Le_Get32(Node(kPageNameIndex, branch), kBranchCounts + 4 * i);
  }
  // One individual can have two entries, so the id alone does not fix the text: kind 0 is the name
  // and kind 1 the alias.
  std::string TextAt(std::uint32_t position) {
    int kind = 0;
    const std::uint32_t id = NameIndex_GetAt(file_, position, kIndexViewAll, &kind);
    return SortText(id, kind);
  }
  std::uint32_t LeafCount(std::uint32_t leaf) {
    return Le_Get16(Node(kPageNameIndex, leaf), kLeafCount);
  }
};

TEST_F(NameIndexTest, NewIndexHasOneEmptyLeafUnderItsRootAndSurvivesReopen) {
  // The body ends by reopening the file, so the second pass checks the same values as they are
  // read back.
  for (int pass = 0; pass < 2; ++pass) {
    SCOPED_TRACE(pass == 0 ? "created" : "reopened");
    EXPECT_EQ(NameIndex_GetCount(file_, kIndexViewAll), 0u);
    // Height counts the levels with the leaves included: the root and its one leaf make 2. Two
    // nodes in 2048 bytes are 1024 bytes a node.
    EXPECT_EQ(Header(kName, kHeaderHeight), 2u);
    EXPECT_EQ(Header(kName, kHeaderNodes), 2u);
    EXPECT_EQ(Header(kName, kHeaderFree), kNoNode);
    EXPECT_EQ(NameIndex_StoreSize(file_), 2048u);
    const std::uint32_t leaf = Header(kName, kHeaderFirstLeaf);
    EXPECT_EQ(Header(kName, kHeaderLastLeaf), leaf);
    EXPECT_EQ(Slots(Root()), 1u);
    EXPECT_EQ(Child(Root(), 0), leaf);
    EXPECT_EQ(Le_Get32(Node(kPageNameIndex, leaf), kLeafNext), kNoNode);
    EXPECT_EQ(Le_Get32(Node(kPageNameIndex, leaf), kLeafPrev), kNoNode);
    int kind = 7;
    // In an empty index position 0 is already past the end, and id 0 is the answer there.
    EXPECT_EQ(NameIndex_GetAt(file_, 0, kIndexViewAll, &kind), 0u);
    EXPECT_EQ(NameCodes(), std::vector<unsigned>{});
    EXPECT_EQ(BirthCodes(), std::vector<unsigned>{});
    Reopen();
  }
  // The stream holds at least the nodes in use (it grows by whole pages).
  EXPECT_GE(Stream_GetSize(file_, DB_GetStream(file_, kPageNameIndex)), 2048u);
  // A file the store creates with the module started has its indexes from the start.
  FamilyFile* other = DB_CreateDefault(Path("other.gvx").c_str());
  ASSERT_NE(other, nullptr);
  // The Header helper is not used here because this is a second file, so the offsets are added by
  // hand on that file's own image.
  EXPECT_EQ(Le_Get32(DB_Image(other), kName + kHeaderHeight), 2u);
  EXPECT_EQ(Le_Get32(DB_Image(other), kGdBirthIndexHeader.offset + kHeaderNodes), 2u);
  // Creating the individual is enough to put one entry in each index; no separate call is made.
  EXPECT_EQ(Ind_Create(other), 1u);
  EXPECT_EQ(NameIndex_GetCount(other, kIndexViewAll), 1u);
  EXPECT_EQ(BirthIndex_GetCount(other, kIndexViewAll), 1u);
  DB_Close(other);
}

TEST_F(NameIndexTest, SortFormIsSurnameFirstWithTheCommaOnlyWhenMoreFollows) {
  // A suffix that begins with a comma is joined without a blank, as in "John, Jr.", while "III"
  // gets a blank before it. Without a surname there is no comma at all.
  struct Case {
    NameParts parts;
    const char* sort;
  } cases[] = {
      {{"John", "Paul", "Smith", ""}, "Smith, John Paul"},
      {{"John", "", "Smith", ", Jr."}, "Smith, John, Jr."},
      {{"John", "", "Smith", "III"}, "Smith, John III"},
      {{"", "", "Smith", ""}, "Smith"},
      {{"John", "Paul", "", ""}, "John Paul"},
      {{"", "", "", ""}, ""},
      {{"Maximilian", "Alexander", "Featherstonehaugh", "Jr."},
       "Featherstonehaugh, Maximilian Alexander Jr."},
  };
  for (const Case& c : cases) {
    char text[kSortTextSize];
    Index_RenderName(MakeStoredName(c.parts).data(), text, sizeof text);
    EXPECT_STREQ(text, c.sort);
  }
}

TEST_F(NameIndexTest, EntriesOrderByNameThenBirthThenIdThenKind) {
  // Each row goes in the order it is listed; the index must give them back in that order,
  // whatever order they were inserted in.
  std::vector<Person> people;
  people.push_back(Named("", ""));          // empty name sorts first
  people.push_back(Named("Zoe", "Adams"));  // surname first
  people.push_back(Named("anne", "SMITH", BirthOf(1900, 1, 1)));
  people.push_back(Named("Anne", "Smith", BirthOf(1900, 1, 1)));  // equal: by id
  people.push_back(Named("Anne", "Smith", BirthOf(1950, 5, 5)));  // later birth
  people.push_back(Named("Bob", "Smith"));
  people.push_back(Named("Al", "Smithers"));  // "Smith," before "Smithers"
  std::vector<std::uint32_t> ids(people.size());
  std::vector<std::size_t> order(people.size());
  for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
  // The fixed seed keeps the shuffle the same from run to run, so a failure can be repeated.
  std::mt19937 random(7);
  std::shuffle(order.begin(), order.end(), random);
  // Ids follow the listed order so that the id tie-break agrees with it.
  for (std::size_t i = 0; i < people.size(); ++i) ids[i] = Ind_Create(file_);
  // All seven individuals already have an entry under an empty name. Each Change moves one of them
  // to its place, so the keys arrive shuffled while the ids keep the listed order.
  for (std::size_t i : order) Change(ids[i], people[i]);
  Entries expected;
  for (std::uint32_t id : ids) expected.emplace_back(id, 0);
  EXPECT_EQ(NameList(), expected);

  // An alias equal to the name sorts right after its primary entry.
  Person with_alias = people[5];
  with_alias.alias = with_alias.name;
  Change(ids[5], with_alias);
  // The primary entry stands at index 5, so the alias belongs at 6. Name, birth and id are equal,
  // and only the kind, 1 after 0, separates the two.
  expected.insert(expected.begin() + 6, {ids[5], 1});
  EXPECT_EQ(NameList(), expected);
  EXPECT_EQ(NameCodes(), std::vector<unsigned>{});
}

TEST_F(NameIndexTest, LetterSlotsOfOneAThenOneB) {
  Add(Named("Ann", "Adams"));
  const std::uint32_t b = Add(Named("Bea", "Brown"));
  // A slot's position is where its entries start or would start, even when it is empty and its id
  // is 0. With one A and one B, slots 0 to 2 stand at 0, slot 3 (B) at 1, and the slots from C
  // onwards at 2, which is the count.
  for (int s = 0; s < kLetterSlots; ++s) {
    const LetterSlotInfo slot = NameIndex_GetLetterSlot(file_, s);
    SCOPED_TRACE(s);
    if (s < 2) {
      EXPECT_EQ(slot.id, 0u);
      EXPECT_EQ(slot.position, 0u);
    } else if (s == 2) {
      EXPECT_EQ(slot.id, 1u);
      EXPECT_EQ(slot.position, 0u);
    } else if (s == 3) {
      EXPECT_EQ(slot.id, b);
      EXPECT_EQ(slot.position, 1u);
      EXPECT_EQ(slot.kind, 0);
      EXPECT_EQ(std::memcmp(slot.name, MakeStoredName({"Bea", "", "Brown", ""}).data(), 106), 0);
    } else {
      EXPECT_EQ(slot.id, 0u);
      EXPECT_EQ(slot.position, 2u);
    }
  }
  EXPECT_EQ(NameCodes(), std::vector<unsigned>{});
  // Removing the first B leaves slot B empty where its entry stood.
  Ind_Delete(file_, b);
  EXPECT_EQ(NameIndex_GetLetterSlot(file_, 3).id, 0u);
  EXPECT_EQ(NameIndex_GetLetterSlot(file_, 3).position, 1u);
  EXPECT_EQ(NameIndex_GetLetterSlot(file_, 4).position, 1u);
  EXPECT_EQ(NameCodes(), std::vector<unsigned>{});
}

TEST_F(NameIndexTest, TextsCompareAsTheNameKeyComparisonOrInTheFilesCollation) {
  // Only the direction of the name key comparison matters, so its result is reduced to -1, 0 or 1,
  // the values Index_CompareText is expected to return.
  auto sign = [](int v) { return (v > 0) - (v < 0); };
  // Without locale sorting (a new file has it on) the name keys' own comparison decides.
  DB_GetPrefs(file_)[112] &= ~0x08;
  char a[2] = {}, b[2] = {};
  // Byte 0 ends a text, so the values start at 1. That gives 255 x 255 = 65025 pairs of
  // one-character texts.
  for (int x = 1; x < 256; ++x) {
    for (int y = 1; y < 256; ++y) {
      a[0] = static_cast<char>(x);
      b[0] = static_cast<char>(y);
      ASSERT_EQ(Index_CompareText(file_, a, b), sign(NameKey_CompareText(a, b))) << x << " " << y;
    }
  }
  std::mt19937 random(3);
  const char alphabet[] = "aAbBsSzZ \xC0\xE0\xC9\xE9\xD6\xF6\xDF,.-'1";
  for (int i = 0; i < 20000; ++i) {
    std::string x, y;
    // Lengths run from 0 to 5, so empty texts take part. Taking 1 from the array size keeps the
    // closing zero byte out of the choice.
    for (int n = random() % 6; n > 0; --n) x += alphabet[random() % (sizeof alphabet - 1)];
    for (int n = random() % 6; n > 0; --n) y += alphabet[random() % (sizeof alphabet - 1)];
    ASSERT_EQ(Index_CompareText(file_, x.c_str(), y.c_str()),
              sign(NameKey_CompareText(x.c_str(), y.c_str())))
        << x << " / " << y;
  }
  // With locale sorting the file's collation decides, and the indexes follow it.
  DB_GetPrefs(file_)[112] |= 0x08;
  EXPECT_EQ(Index_CompareText(file_, "\xE9mile", "Zoe"),
            sign(DB_CompareText("\xE9mile", "Zoe", file_)));
  // The index was still empty when the switch was turned on, so no entry has been placed under the
  // other order.
  for (const char* surname : {"\xC9mile", "Zola", "emma", "Eve", "\xE9tienne", "Abel"}) {
    Add(Named("X", surname));
  }
  Index_RebuildAll(file_);
  EXPECT_EQ(NameCodes(), std::vector<unsigned>{});
  // Neighbours may compare equal but must not be out of order; starting at 1 gives each position
  // one before it.
  for (std::uint32_t p = 1; p < NameIndex_GetCount(file_, kIndexViewAll); ++p) {
    EXPECT_LE(DB_CompareText(TextAt(p - 1).c_str(), TextAt(p).c_str(), file_), 0) << p;
  }
}

// A rebuild sorts by the texts' sort keys: their byte order is the comparison's, in both modes.
TEST_F(NameIndexTest, SortKeysOrderTextsAsTheComparisonDoes) {
  auto sign = [](int v) { return (v > 0) - (v < 0); };
  std::mt19937 random(5);
  const char alphabet[] = "aAbBeEsSzZ \xC0\xE0\xC9\xE9\xD6\xF6\xDF\xF8,.-'19";
  for (const bool locale : {false, true}) {
    SCOPED_TRACE(locale);
    // A reference, so the assignment below changes the file's preferences in place and both modes
    // run on the same file.
    unsigned char& flags = DB_GetPrefs(file_)[112];
    flags = locale ? flags | 0x08 : flags & ~0x08;
    std::string kx, ky;
    for (int i = 0; i < 5000; ++i) {
      std::string x, y;
      for (int n = random() % 7; n > 0; --n) x += alphabet[random() % (sizeof alphabet - 1)];
      for (int n = random() % 7; n > 0; --n) y += alphabet[random() % (sizeof alphabet - 1)];
      ASSERT_TRUE(Index_TextSortKey(file_, x.c_str(), &kx));
      ASSERT_TRUE(Index_TextSortKey(file_, y.c_str(), &ky));
      // std::string compares bytes as unsigned values, so a key byte of 0x80 or more ranks above
      // the ASCII ones. The signs must agree at 0 as well: texts that compare equal need equal
      // keys, or a rebuild would break ties differently from an insertion.
      ASSERT_EQ(sign(kx.compare(ky)), Index_CompareText(file_, x.c_str(), y.c_str()))
          << x << " / " << y;
    }
  }
}

TEST_F(NameIndexTest, LetterOfATextIsTheGreatestLetterNotAfterIt) {
  // Slot 0 is for the empty text and slot 1 for text that sorts before A. A letter's slot is 2
  // plus its place in the alphabet: E is 2 + 4 = 6, S is 2 + 18 = 20 and Z is 2 + 25 = 27.
  const std::pair<const char*, int> cases[] = {
      {"", 0},
      {"1st", 1},
      {"!", 1},
      {"A", 2},
      {"adams", 2},
      {"\xC9mile", 6},  // the accent folds away: E
      {"Smith, John", 20},
      {"zulu", 27},
      {"Z", 27},
  };
  for (const auto& [text, slot] : cases) {
    EXPECT_EQ(NameIndex_LetterSlot(file_, text), slot) << text;
  }
}

TEST_F(NameIndexTest, TheLeafSplitsAtItsTwoHundredAndSecondEntryIntoHalves) {
  std::vector<std::uint32_t> ids;
  std::mt19937 random(11);
  std::vector<int> numbers(202);
  for (int i = 0; i < 202; ++i) numbers[i] = i;
  std::shuffle(numbers.begin(), numbers.end(), random);
  for (int i = 0; i < 201; ++i) Add(Named("A", Numbered(numbers[i])));
  // With 201 entries the leaf is full but whole, so the root still has its single slot.
  EXPECT_EQ(Slots(Root()), 1u);
  EXPECT_EQ(LeafCount(Header(kName, kHeaderFirstLeaf)), 201u);
  Add(Named("A", Numbered(numbers[201])));
  const std::uint32_t first = Header(kName, kHeaderFirstLeaf);
  const std::uint32_t last = Header(kName, kHeaderLastLeaf);
  ASSERT_NE(first, last);
  // The new entry is counted before the halves are made: 202 entries give 101 and 101.
  EXPECT_EQ(LeafCount(first), 101u);
  EXPECT_EQ(LeafCount(last), 101u);
  EXPECT_EQ(Le_Get32(Node(kPageNameIndex, first), kLeafNext), last);
  EXPECT_EQ(Le_Get32(Node(kPageNameIndex, last), kLeafPrev), first);
  EXPECT_EQ(Slots(Root()), 2u);
  EXPECT_EQ(SlotCount(Root(), 0), 101u);
  EXPECT_EQ(SlotCount(Root(), 1), 101u);
  // The split only adds a slot to the root, so the tree gets wider and not higher.
  EXPECT_EQ(Header(kName, kHeaderHeight), 2u);
  // The first leaf's greatest key is the 101st name.
  EXPECT_EQ(TextAt(100), Numbered(100) + ", A");
  EXPECT_EQ(NameCodes(), std::vector<unsigned>{});
}

TEST_F(NameIndexTest, TheEighthSlotSplitsTheRootIntoHalvesAndRemovalsLowerItAgain) {
  // Names in ascending order fill the last leaf, which splits every 101 entries: the root has
  // 7 slots after 707 entries and splits at the 808th.
  std::vector<std::uint32_t> ids;
  // Entry 202 makes the second leaf, and each further 101 entries make one more, because the left
  // half stays at 101. The seventh leaf comes at 202 + 5 x 101 = 707. After 807 entries the last
  // leaf holds 807 - 6 x 101 = 201 and is full.
  for (int n = 0; n < 807; ++n) ids.push_back(Add(Named("A", Numbered(n))));
  EXPECT_EQ(Slots(Root()), 7u);
  EXPECT_EQ(Header(kName, kHeaderHeight), 2u);
  const std::uint32_t old_root = Root();
  ids.push_back(Add(Named("A", Numbered(807))));
  EXPECT_EQ(Header(kName, kHeaderHeight), 3u);
  ASSERT_NE(Root(), old_root);
  EXPECT_EQ(Slots(Root()), 2u);
  // The old root keeps its node number and becomes the first child; the new root is placed above
  // it.
  EXPECT_EQ(Child(Root(), 0), old_root);
  EXPECT_EQ(Slots(Child(Root(), 0)), 4u);
  EXPECT_EQ(Slots(Child(Root(), 1)), 4u);
  EXPECT_EQ(SlotCount(Root(), 0) + SlotCount(Root(), 1), 808u);
  EXPECT_EQ(NameCodes(), std::vector<unsigned>{});
  EXPECT_EQ(BirthCodes(), std::vector<unsigned>{});

  std::mt19937 random(5);
  std::shuffle(ids.begin(), ids.end(), random);
  for (std::size_t i = 0; i < ids.size(); ++i) {
    Ind_Delete(file_, ids[i]);
    // The index is checked after removals 1, 102, 203 and so on up to 708, and once more after the
    // last, to catch a bad merge near the place where it happened.
    if (i % 101 == 0 || i + 1 == ids.size()) {
      ASSERT_EQ(NameCodes(), std::vector<unsigned>{}) << "after " << i + 1 << " removals";
    }
  }
  EXPECT_EQ(NameIndex_GetCount(file_, kIndexViewAll), 0u);
  // An emptied tree must shrink back to the shape of a new one: height 2, with the first and last
  // leaf being the same node.
  EXPECT_EQ(Header(kName, kHeaderHeight), 2u);
  EXPECT_EQ(Header(kName, kHeaderFirstLeaf), Header(kName, kHeaderLastLeaf));
  EXPECT_EQ(BirthCodes(), std::vector<unsigned>{});
}

TEST_F(NameIndexTest, PositionsComeBackFromEveryStartingPoint) {
  std::vector<std::uint32_t> ids;
  // The names go in ascending order, so ids[p] is the individual expected at position p.
  for (int n = 0; n < 1500; ++n) ids.push_back(Add(Named("A", Numbered(n))));
  // Near and far jumps, forwards and backwards, from the cursor and from both ends.
  const std::uint32_t positions[] = {0, 1, 1499, 700, 701, 300, 1200, 1198, 5, 1000, 999, 2};
  for (std::uint32_t p : positions) {
    int kind = 9;
    // Kind starts at 9, so the 0 checked below must have been written by the call.
    EXPECT_EQ(NameIndex_GetAt(file_, p, kIndexViewAll, &kind), ids[p]) << p;
    EXPECT_EQ(kind, 0);
    EXPECT_EQ(NameIndex_FindPosition(file_, ids[p], 0, kIndexViewAll), p);
  }
  // No alias: the answer is the count; so it is for an individual the index does not hold.
  EXPECT_EQ(NameIndex_FindPosition(file_, ids[3], 1, kIndexViewAll), 1500u);
  Ind_Delete(file_, ids[4]);
  // One deletion brings the count to 1499, and that is now the answer for a missing individual.
  // Position 1499, the last one before, is past the end and gives id 0. A null pointer for the
  // kind is accepted.
  EXPECT_EQ(NameIndex_FindPosition(file_, ids[4], 0, kIndexViewAll), 1499u);
  EXPECT_EQ(NameIndex_GetAt(file_, 1499, kIndexViewAll, nullptr), 0u);
  EXPECT_EQ(NameIndex_GetCount(file_, kIndexViewNone), 0u);
}

TEST_F(NameIndexTest, PrefixSearchFindsTheFirstNameBeginningWithTheTypedText) {
  const char* surnames[] = {"Abbot",  "Baker", "Smith", "Smith", "Smithers",
                            "Smythe", "Stone", "smyth", "Young"};
  for (const char* s : surnames) Add(Named("Ann", s));
  struct Case {
    const char* typed;
    const char* previous;
    const char* found;  // sort form of the entry found; null: the count
  } cases[] = {
      {"S", nullptr, "Smith, Ann"},
      {"smi", nullptr, "Smith, Ann"},
      {"Smith, A", nullptr, "Smith, Ann"},
      {"smithe", nullptr, "Smithers, Ann"},
      {"Smy", nullptr, "smyth, Ann"},
      {"Smyq", nullptr, "smyth, Ann"},  // the last letter matches nothing: "Smy" does
      {"Smyq", "Smy", nullptr},         // ... unless that was the previous keystroke's text
      {"Smith", "Smith", nullptr},      // the same text again
      {"Q", nullptr, nullptr},          // no Q at all
      {"Yo", nullptr, "Young, Ann"},
      {"a", nullptr, "Abbot, Ann"},
  };
  const std::uint32_t count = NameIndex_GetCount(file_, kIndexViewAll);
  for (const Case& c : cases) {
    // The count is one past the last position, so as a result it can't be mistaken for an entry.
    const std::uint32_t at = NameIndex_FindPrefix(file_, c.typed, c.previous, kIndexViewAll);
    SCOPED_TRACE(c.typed);
    if (c.found == nullptr) {
      EXPECT_EQ(at, count);
    } else {
      ASSERT_LT(at, count);
      EXPECT_EQ(TextAt(at), c.found);
      // Two individuals share the sort form "Smith, Ann", so finding the right text isn't enough:
      // the entry before it must differ, or the search stopped at the second of them. Position 0
      // has none before it.
      if (at > 0) {
        EXPECT_NE(TextAt(at - 1), c.found);
      }
    }
  }
}

TEST_F(NameIndexTest, MarkedListHoldsTheMarkedInNameOrderWithAliasesFlagged) {
  const std::uint32_t c = Add(Named("Cy", "Carter"));
  Person a = Named("Al", "Adams");
  a.alias = {"Zed", "", "Zorro", ""};
  const std::uint32_t al = Add(a);
  Add(Named("Bo", "Brown"));
  const std::uint32_t d = Add(Named("Di", "Dunn"));
  // With nobody marked, building the list is no error: it gives 0 entries.
  EXPECT_EQ(NameIndex_BuildMarkedList(file_), 0u);
  EXPECT_EQ(NameIndex_GetCount(file_, kIndexViewMarked), 0u);
  Mark(c);
  Mark(al);
  Mark(d);
  // Three individuals are marked, but the alias of one has an entry of its own, which makes 4.
  // "Zorro, Zed" puts it at the end, away from its primary entry.
  EXPECT_EQ(NameIndex_BuildMarkedList(file_), 4u);
  const Entries expected = {{al, 0}, {c, 0}, {d, 0}, {al, 1}};
  EXPECT_EQ(NameList(kIndexViewMarked), expected);
  EXPECT_EQ(NameList(kIndexViewMarkedToo), expected);
  EXPECT_EQ(NameIndex_FindPosition(file_, d, 0, kIndexViewMarked), 2u);
  EXPECT_EQ(NameIndex_FindPosition(file_, al, 1, kIndexViewMarked), 3u);
  EXPECT_EQ(NameIndex_FindPosition(file_, 3, 0, kIndexViewMarked), 4u);  // not marked
  // The position is one in the marked list, where Dunn is at 2. In the whole index Brown, who
  // isn't marked, would push Dunn to 3.
  EXPECT_EQ(NameIndex_FindPrefix(file_, "Du", nullptr, kIndexViewMarked), 2u);

  // Without aliases, appended after what the arrays hold, with the index of an id found.
  std::uint32_t* ids = nullptr;
  std::uint32_t* bits = nullptr;
  std::uint32_t capacity = 0, found = 99;
  // The arrays start as null with capacity 0 and the call allocates what it needs. As aliases
  // aren't asked for, the bit array stays null.
  EXPECT_EQ(NameIndex_CollectFlagged(file_, IND_TEMP_1, &ids, &bits, 0, &capacity, d, &found, 0),
            3u);
  EXPECT_EQ(found, 2u);
  EXPECT_EQ(ids[0], al);
  EXPECT_EQ(ids[1], c);
  EXPECT_EQ(bits, nullptr);
  // The caller owns the collected array and has to free it.
  Huge_Free(reinterpret_cast<void**>(&ids));

  // The birth-date index keeps its own list, in its own order.
  EXPECT_EQ(BirthIndex_BuildMarkedList(file_), 4u);
  NameIndex_FreeLists(file_);
  EXPECT_EQ(NameIndex_GetCount(file_, kIndexViewMarked), 0u);
  // Freeing the name index's lists must leave the birth index's 4 entries alone.
  EXPECT_EQ(BirthIndex_GetCount(file_, kIndexViewMarked), 4u);
  // Undo takes both lists away with the cursor.
  NameIndex_BuildMarkedList(file_);
  // The commit fixes the state that undo goes back to, and the Add after it gives undo something
  // to take back.
  DB_Commit(file_);
  Add(Named("Ed", "Evans"));
  Txn_Undo(file_);
  EXPECT_EQ(NameIndex_GetCount(file_, kIndexViewMarked), 0u);
  EXPECT_EQ(BirthIndex_GetCount(file_, kIndexViewMarked), 0u);
  // So does going back to the last commit after a commit failed.
  NameIndex_BuildMarkedList(file_);
  // Undo has dropped both lists, so both are built again; otherwise the zeros below would prove
  // nothing.
  BirthIndex_BuildMarkedList(file_);
  DB_ReopenAtLastCommit(file_);
  EXPECT_EQ(NameIndex_GetCount(file_, kIndexViewMarked), 0u);
  EXPECT_EQ(BirthIndex_GetCount(file_, kIndexViewMarked), 0u);
}

TEST_F(NameIndexTest, RecordLayerEntersAndRemovesBothEntriesThroughItsHooks) {
  const std::uint32_t id = Ind_Create(file_);
  EXPECT_EQ(NameList(), (Entries{{id, 0}}));
  EXPECT_EQ(BirthList(), (Entries{{id, 0}}));
  Person p = Named("Ann", "Adams");
  p.alias = {"Nan", "", "Zimmer", ""};
  // One change of the record leaves two entries for the same id, the name under Adams and the
  // alias under Zimmer.
  Change(id, p);
  EXPECT_EQ(NameList(), (Entries{{id, 0}, {id, 1}}));
  // A single delete must take out the entries of both kinds, in both indexes.
  Ind_Delete(file_, id);
  EXPECT_EQ(NameIndex_GetCount(file_, kIndexViewAll), 0u);
  EXPECT_EQ(BirthIndex_GetCount(file_, kIndexViewAll), 0u);
  EXPECT_EQ(NameCodes(), std::vector<unsigned>{});
  EXPECT_EQ(BirthCodes(), std::vector<unsigned>{});
}

TEST_F(NameIndexTest, NameAndBirthDateEditsReKeyBothIndexes) {
  const std::uint32_t a = Add(Named("Ann", "Adams", BirthOf(1900, 1, 1)));
  const std::uint32_t b = Add(Named("Bob", "Brown", BirthOf(1910, 1, 1)));
  const std::uint32_t c = Add(Named("Cy", "Carter", BirthOf(1920, 1, 1)));
  DB_Commit(file_);
  // Ann moves from Adams to Zeller, from the first place to the last. The old entry must go as the
  // new one comes, or her id would be listed twice.
  Ind_SetName(file_, a, IND_NAME, MakeStoredName({"Ann", "", "Zeller", ""}).data());
  EXPECT_EQ(NameList(), (Entries{{b, 0}, {c, 0}, {a, 0}}));
  Ind_SetFactDate(file_, c, IND_DATE_0, BirthOf(1800, 1, 1), 0);
  EXPECT_EQ(BirthList(), (Entries{{c, 0}, {a, 0}, {b, 0}}));
  Ind_SetName(file_, b, IND_AKA, MakeStoredName({"Al", "", "Able", ""}).data());
  EXPECT_EQ(NameList(), (Entries{{b, 1}, {b, 0}, {c, 0}, {a, 0}}));
  // Both entries of Bob carry the birth date of 1910, so the name decides between them: "Able, Al"
  // comes before "Brown, Bob", which puts kind 1 ahead of kind 0.
  EXPECT_EQ(BirthList(), (Entries{{c, 0}, {a, 0}, {b, 1}, {b, 0}}));
  // Ann now sorts under Z, so the alias Able is the one entry left under A and fills that slot.
  EXPECT_EQ(NameIndex_GetLetterSlot(file_, 2).id, b);
  EXPECT_EQ(NameIndex_GetLetterSlot(file_, 2).kind, 1);
  EXPECT_EQ(NameCodes(), std::vector<unsigned>{});
  EXPECT_EQ(BirthCodes(), std::vector<unsigned>{});
  // Writing an empty alias takes its entry out; it doesn't leave one under an empty name.
  Ind_SetName(file_, b, IND_AKA, MakeStoredName({}).data());
  EXPECT_EQ(NameList(), (Entries{{b, 0}, {c, 0}, {a, 0}}));
  // Undo brings back the committed order, redo the edited one.
  Txn_Undo(file_);
  EXPECT_EQ(NameList(), (Entries{{a, 0}, {b, 0}, {c, 0}}));
  EXPECT_EQ(BirthList(), (Entries{{a, 0}, {b, 0}, {c, 0}}));
  EXPECT_EQ(NameCodes(), std::vector<unsigned>{});
  Txn_Redo(file_);
  EXPECT_EQ(NameList(), (Entries{{b, 0}, {c, 0}, {a, 0}}));
  EXPECT_EQ(BirthList(), (Entries{{c, 0}, {a, 0}, {b, 0}}));
  Reopen();
  EXPECT_EQ(NameList(), (Entries{{b, 0}, {c, 0}, {a, 0}}));
  EXPECT_EQ(NameCodes(), std::vector<unsigned>{});
  EXPECT_EQ(BirthCodes(), std::vector<unsigned>{});
}

TEST_F(NameIndexTest, DamagedCountsAndNodeNumbersRaiseTheDamagedFileError) {
  // 1000 entries: position 500 is reached by a descent from the root, position 999 by a walk
  // from the last leaf; a new name after every other goes into the last leaf.
  for (int n = 0; n < 1000; ++n) Add(Named("A", Numbered(n)));
  DB_Commit(file_);
  // Read before any damage is done. Each row is rolled back, so the number stays right for the
  // next one.
  const std::uint32_t last = Header(kName, kHeaderLastLeaf);
  // The last argument 1 is passed wherever the node's bytes are about to be changed.
  auto root = [&] { return Node(kPageNameIndex, Root(), 1); };
  // 1000 ascending names take 9 leaves, 2 branches and a root, 12 nodes in all. The node numbers
  // 4000 and 77777 therefore lie far outside the tree.
  struct Case {
    const char* what;
    std::function<void()> damage;
    std::uint32_t position;  // a position whose fetch meets the damage
  } cases[] = {
      {"leaf count past 201", [&] { Le_Put16(Node(kPageNameIndex, last, 1), kLeafCount, 250); },
       999},
      {"branch slots past 7", [&] { Le_Put16(root(), kBranchSlots, 9); }, 500},
      {"branch without slots", [&] { Le_Put16(root(), kBranchSlots, 0); }, 500},
      {"root past the node count", [&] { SetHeader(kName, kHeaderRoot, 4000); }, 500},
      {"last child past the node count",
       [&] {
         const std::uint32_t slots = Le_Get16(root(), kBranchSlots);
         Le_Put32(root(), kBranchChildren + 4 * (slots - 1), 77777);
       },
       999999},
      {"height out of range", [&] { SetHeader(kName, kHeaderHeight, 90); }, 500},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    c.damage();
    // A position of 999999 marks a row with no fetch to try; there the insertion alone has to meet
    // the damage.
    if (c.position < 1000) {
      EXPECT_EQ(Raised([&] { NameIndex_GetAt(file_, c.position, kIndexViewAll, nullptr); }),
                kErrDbBadRecord);
    }
    // The surname Zed sorts after all the names beginning with P, so the insertion heads for the
    // last leaf.
    EXPECT_EQ(Raised([&] { Add(Named("B", "Zed")); }), kErrDbBadRecord);
    EXPECT_FALSE(NameCodes().empty());
    DB_SetChanged(file_);  // so that the rollback also reads back the header
    Txn_RollBack(file_);
    // An assertion and not an expectation: the next row makes sense only on an index that is whole
    // again.
    ASSERT_EQ(NameCodes(), std::vector<unsigned>{});
  }
}

TEST_F(NameIndexTest, CheckReportsWhatDisagrees) {
  // 300 ascending names make two leaves of 101 and 199 entries, so the first and the last leaf are
  // different nodes.
  for (int n = 0; n < 300; ++n) Add(Named("A", Numbered(n)));
  DB_Commit(file_);
  const std::uint32_t first = Header(kName, kHeaderFirstLeaf);
  const std::uint32_t last = Header(kName, kHeaderLastLeaf);
  // One piece of damage can raise several codes, so a row asks only that its own code is among
  // them.
  auto contains = [](const std::vector<unsigned>& codes, unsigned code) {
    return std::find(codes.begin(), codes.end(), code) != codes.end();
  };
  struct Case {
    const char* what;
    std::function<void()> damage;
    unsigned code;
  } cases[] = {
      {"entry count", [&] { SetHeader(kName, kHeaderEntries, 301); }, 502},
      {"slot count", [&] { Le_Put32(Node(kPageNameIndex, Root(), 1), kBranchCounts, 5); }, 606},
      {"unlisted node", [&] { SetHeader(kName, kHeaderNodes, Header(kName, kHeaderNodes) + 1); },
       507},
      {"back link", [&] { Le_Put32(Node(kPageNameIndex, last, 1), kLeafPrev, kNoNode); }, 510},
      {"order",
       [&] {
         unsigned char* data = Node(kPageNameIndex, first, 1);
         const std::uint32_t a = Le_Get32(data, kLeafIds), b = Le_Get32(data, kLeafIds + 4);
         // Swapping the first two ids leaves the counts and links as they were and puts the two
         // names in the wrong order.
         Le_Put32(data, kLeafIds, b);
         Le_Put32(data, kLeafIds + 4, a);
       },
       607},
      {"letter slot",
       [&] {
         // Slot 25 is the letter X (2 + 23). All 300 names begin with P, so its position should be
         // 300, and 1 disagrees.
         Le_Put32(DB_Image(file_), kGdLetterSlots.offset + 25 * kLetterSlotSize + kLetterPosition,
                  1);
       },
       517},
      {"last leaf", [&] { SetHeader(kName, kHeaderLastLeaf, first); }, 516},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    c.damage();
    EXPECT_TRUE(contains(NameCodes(), c.code));
    DB_SetChanged(file_);  // so that the rollback also reads back the header
    Txn_RollBack(file_);
    ASSERT_EQ(NameCodes(), std::vector<unsigned>{});
  }
}

TEST_F(NameIndexTest, CheckAcceptsAnIndexOfMoreThanTwentyThousandNodes) {
  // A healthy index of a large file: the spare nodes past the tree are on the free list.
  Add(Named("A", "Adams"));
  const std::uint32_t used = Header(kName, kHeaderNodes);
  const std::uint32_t total = 25000;
  for (std::uint32_t n = used; n < total; ++n) {
    // The node count goes up first, so that node n already lies within it when it is written. The
    // first four bytes of a free node name the next one, and the last node of the chain holds
    // kNoNode.
    SetHeader(kName, kHeaderNodes, n + 1);
    Le_Put32(Node(kPageNameIndex, n, 1), 0, n + 1 < total ? n + 1 : kNoNode);
  }
  // Set last, once the chain from this node to the end is complete.
  SetHeader(kName, kHeaderFree, used);
  EXPECT_EQ(NameCodes(), std::vector<unsigned>{});
  // New nodes come from the free list.
  for (int n = 0; n < 250; ++n) Add(Named("B", Numbered(n)));
  // 251 entries don't fit in one leaf of 201, so at least one node was taken, yet the total is
  // still 25000.
  EXPECT_EQ(Header(kName, kHeaderNodes), total);
  EXPECT_EQ(NameCodes(), std::vector<unsigned>{});
}

TEST_F(NameIndexTest, RebuildMendsADamagedIndexAndKeepsTheOrder) {
  std::vector<std::uint32_t> ids;
  for (int n = 0; n < 400; ++n) {
    // The surnames run downwards as the ids run upwards, so name order and id order are opposite.
    // The 50 birth years repeat, with 8 people in each, so the birth index has many ties to
    // settle.
    Person p = Named("A", Numbered(399 - n), BirthOf(1800 + n % 50, 1, 1));
    if (n % 7 == 0) p.alias = {"B", "", Numbered(n), ""};
    ids.push_back(Add(p));
  }
  // Taken while both indexes are whole, as the order the rebuild has to give back.
  const Entries names = NameList(), births = BirthList();
  // This overwrites the id that stood first in name order, so the damaged index no longer holds
  // enough to restore the order by itself.
  Le_Put32(Node(kPageNameIndex, Header(kName, kHeaderFirstLeaf), 1), kLeafIds, 3);
  // The birth index gets damage of its own, so that the one rebuild call has to mend both.
  SetHeader(kGdBirthIndexHeader.offset, kHeaderEntries, 7);
  EXPECT_FALSE(Index_CheckAll(file_, 0));
  Index_RebuildAll(file_);
  EXPECT_TRUE(Index_CheckAll(file_, 0));
  EXPECT_EQ(NameList(), names);
  EXPECT_EQ(BirthList(), births);
}

}  // namespace
