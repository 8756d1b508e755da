/*
 * Exercises the storage of marriage records by writing through the Mrg_ functions and then
 * checking both what they read back and the raw words, block types and block counts in the file.
 * The first fixture supplies one file and short readers for lists, lines and raw bytes; several
 * tests reopen the file midway to prove that a value was stored. The running theme is that a
 * marriage starts as one block and gains or gives back side blocks as its fields need them, so
 * counts of used blocks serve as the leak check. The second fixture fills a marriage in one file
 * and copies it to another at different target versions. The last tests damage references and
 * bytes by hand and run the repair and the upgrade over them.
 */
#include "app/records/marriage.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "app/names/citation.h"
#include "app/names/citation_transfer.h"
#include "app/names/master_source.h"
#include "app/records/data_hooks.h"
#include "app/records/fact_types.h"
#include "app/records/fact_values.h"
#include "app/records/field_text.h"
#include "app/records/ind_links.h"
#include "app/records/ind_record.h"
#include "app/records/tests/support/data_layer.h"
#include "app/records/tests/support/ind_fixture.h"
#include "app/records/tests/support/scoped_hook.h"
#include "app/store/block.h"
#include "app/store/chain.h"
#include "app/store/family_file_internal.h"
#include "app/store/module_hooks.h"
#include "app/store/text_chain.h"
#include "platform/le_bytes.h"
#include "wrapper/date_packed.h"

namespace {

std::vector<std::string> g_calls;

// The raw readers go round the Mrg_ accessors, so a getter and a setter that are wrong in the same
// way cannot agree with each other and pass.
class MarriageTest : public IndRecordTest {
 protected:
  void SetUp() override {
    IndRecordTest::SetUp();
    StartDataLayer();
    g_calls.clear();
  }
  void TearDown() override { IndRecordTest::TearDown(); }

  // The last argument is 0 here because the block is just read; the tests that change bytes pass 1
  // to Block_Get. The block is fetched afresh on each call, so no pointer is held across a change
  // to the file.
  const unsigned char* BlockOf(std::uint32_t n) { return Block_Get(file_, n, 0); }
  // The second argument is a byte offset into the block, so entry n of an array of words is
  // reached with + 4 * n.
  std::uint32_t WordOf(std::uint32_t n, std::uint32_t at) { return Le_Get32(BlockOf(n), at); }
  std::uint8_t TypeOf(std::uint32_t n) { return Le_Get8(BlockOf(n), kBlockType); }

  // Entries 1 ... count of a list read by position.
  template <typename Get>
  static std::vector<std::uint32_t> Collect(std::uint32_t count, Get get) {
    // Positions start at 1 because reading position 0 gives the last entry of a list. A count of 0
    // yields an empty vector without calling the getter.
    std::vector<std::uint32_t> ids;
    for (std::uint32_t i = 1; i <= count; ++i) ids.push_back(get(i));
    return ids;
  }
  std::vector<std::uint32_t> Children(std::uint32_t mrg) {
    return Collect(Mrg_CountChildren(file_, mrg),
                   [&](std::uint32_t i) { return Mrg_GetLink(file_, mrg, MRG_CHILDREN, i); });
  }
  std::vector<std::uint32_t> Attachments(std::uint32_t mrg) {
    return Collect(Mrg_GetAttachCount(file_, mrg),
                   [&](std::uint32_t i) { return Mrg_GetAttach(file_, mrg, MRG_ATTCHS, i); });
  }
  // An attachment record owned by the marriage (owner kind 1).
  std::uint32_t NewAttachment(std::uint32_t owner, std::uint8_t owner_kind = 1) {
    // This makes the block but puts it in no list; the caller does that with Mrg_SetAttach or
    // Ind_SetAttach. Byte 30 holds the owner kind, 1 for a marriage and 0 for an individual, and
    // it must agree with the owner number for the record to count as that owner's.
    const std::uint32_t a = Block_Alloc(file_, AUX_ATTCH, owner, kRecordClassMarriage);
    Le_Put8(Block_Get(file_, a, 1), 30, owner_kind);
    return a;
  }
  // Any code of a fact picks its line, so MRG_DATE_0, MRG_LINE_0 and MRG_SOURCE_0 read the same
  // text. A fact without a line, or a code of no fact, reads as the empty string.
  std::u16string Line(std::uint32_t mrg, unsigned code) {
    char16_t text[300];
    return Line_Get(file_, Mrg_GetFactLine(file_, mrg, code), MRG_LINE_0, text, 300);
  }
  std::u16string RefNum(std::uint32_t mrg) {
    char16_t text[kMrgRefNumCells];
    return Mrg_GetRefNum(file_, mrg, MRG_REF_NUM, text);
  }
};

// A two-part date "1950 to 1955": kind 6 with a second part of kind 1.
constexpr std::uint32_t kTwoPartLow = (1950u << 16) | kDateTwoPart;
// The year sits in the upper 16 bits and the kind in the lower ones: 1955 is 0x7A3, which makes
// this word 0x07A30001.
constexpr std::uint32_t kTwoPartHigh = (1955u << 16) | 1u;

TEST_F(MarriageTest, ANewMarriageIsOneBlockThatReadsEmpty) {
  const std::uint32_t used = Block_GetUsed(file_);
  const std::uint32_t mrg = Mrg_Create(file_, 0);
  ASSERT_NE(mrg, 0u);
  EXPECT_EQ(Block_GetUsed(file_), used + 1);
  // The whole block is compared, so a stray non-zero byte anywhere fails the test. A new record is
  // not all zeros: an empty date is stored as the word 2, and 0x30 is status 3 in the high nibble
  // over kind 0 in the low one.
  unsigned char expected[kBlockSize] = {};
  for (int i = 0; i < 3; ++i) Le_Put32(expected, kMrgDates + 4 * i, 2);
  expected[kMrgKindStatus] = 0x30;
  expected[kBlockType] = AUX_MRG;
  EXPECT_EQ(std::memcmp(BlockOf(mrg), expected, kBlockSize), 0);

  Reopen();
  EXPECT_TRUE(Rec_IsMarriage(file_, mrg));
  EXPECT_FALSE(Mrg_HasBothSpouses(file_, mrg));
  // The starting status 3 must count as blank, although it makes the kind and status byte
  // non-zero.
  EXPECT_FALSE(Mrg_IsNotBlank(file_, mrg));
  EXPECT_EQ(Mrg_GetLink(file_, mrg, MRG_HUSBAND, 0), 0u);
  EXPECT_EQ(Mrg_GetLink(file_, mrg, MRG_WIFE, 0), 0u);
  EXPECT_EQ(Mrg_CountChildren(file_, mrg), 0u);
  // Position 0 stands for the last child, and with no children there is none to read, so the
  // answer is 0.
  EXPECT_EQ(Mrg_GetLink(file_, mrg, MRG_CHILDREN, 0), 0u);
  for (unsigned code : {MRG_DATE_0, MRG_DATE_1, MRG_DATE_2}) {
    EXPECT_EQ(Mrg_GetFactDate(file_, mrg, code), DateEmpty()) << code;
  }
  EXPECT_EQ(Mrg_GetKind(file_, mrg, MRG_KIND), 0);
  EXPECT_EQ(Mrg_GetStatus(file_, mrg, MRG_STATUS), 3);
  EXPECT_EQ(Mrg_GetAttachCount(file_, mrg), 0u);
  for (unsigned code : {MRG_GROUP_M, MRG_GROUP_N, MRG_GROUP_O}) {
    EXPECT_EQ(Mrg_GetGroupRef(file_, mrg, code), 0u) << code;
  }
  EXPECT_EQ(RefNum(mrg), u"");
}

// The setter stores the number it is given without asking for a record behind it: 17 and
// 0x01020304 name nothing here. The second value has four different bytes, so a shortened or
// swapped word would show.
TEST_F(MarriageTest, SpousesAreStoredInTheirWordsAndOtherCodesAreIgnored) {
  const std::uint32_t mrg = Mrg_Create(file_, 0);
  Mrg_SetLink(file_, mrg, MRG_HUSBAND, 0, 17);
  EXPECT_FALSE(Mrg_HasBothSpouses(file_, mrg));
  Mrg_SetLink(file_, mrg, MRG_WIFE, 0, 0x01020304);
  Mrg_SetLink(file_, mrg, MRG_DATE_0, 1, 99);  // not a link: nothing
  EXPECT_TRUE(Mrg_HasBothSpouses(file_, mrg));
  EXPECT_EQ(WordOf(mrg, kMrgHusband), 17u);
  EXPECT_EQ(WordOf(mrg, kMrgWife), 0x01020304u);
  EXPECT_EQ(WordOf(mrg, kMrgDates), 2u);
  EXPECT_EQ(Mrg_GetLink(file_, mrg, MRG_KIND, 1), 0u);
  // Number 0 gets a plain false from these two checks, whereas Mrg_GetLink raises kErrDbBadRecord
  // for it.
  EXPECT_FALSE(Rec_IsMarriage(file_, 0));
  EXPECT_FALSE(Mrg_HasBothSpouses(file_, 0));
}

// The record has room for four children in its own words; later ones go to a chain of 32-bit
// numbers hung from MRG_GROUP_N. Writing at position 0 appends, while reading at position 0 gives
// the last child.
TEST_F(MarriageTest, AFifthChildStartsTheOverflowChainOwnedByTheMarriage) {
  const std::uint32_t mrg = Mrg_Create(file_, 0);
  for (std::uint32_t id = 101; id <= 104; ++id) Mrg_SetLink(file_, mrg, MRG_CHILDREN, 0, id);
  EXPECT_EQ(Mrg_GetGroupRef(file_, mrg, MRG_GROUP_N), 0u);
  Mrg_SetLink(file_, mrg, MRG_CHILDREN, 0, 105);
  const std::uint32_t chain = Mrg_GetGroupRef(file_, mrg, MRG_GROUP_N);
  ASSERT_NE(chain, 0u);
  EXPECT_EQ(TypeOf(chain), MRG_GROUP_N);
  EXPECT_EQ(WordOf(chain, kBlockOwner), mrg);
  // Chain lengths are in bytes: one child in the chain is 4, and the total count is the four slots
  // plus 4 / 4 = 5.
  EXPECT_EQ(Chain_GetLength(file_, chain), 4u);
  EXPECT_EQ(Mrg_CountChildren(file_, mrg), 5u);
  EXPECT_EQ(Mrg_GetLink(file_, mrg, MRG_CHILDREN, 0), 105u);
  EXPECT_EQ(Mrg_GetLink(file_, mrg, MRG_CHILDREN, 6), 0u);
  // A position past the end appends rather than leaving a gap the count never reaches.
  Mrg_SetLink(file_, mrg, MRG_CHILDREN, 40, 106);
  // Replacing a child in the chain keeps the count.
  Mrg_SetLink(file_, mrg, MRG_CHILDREN, 5, 115);
  Reopen();
  // Position 40 on a list of five became position 6. Position 5 is the first entry of the chain,
  // so 115 took the place of 105 there.
  EXPECT_EQ(Children(mrg), (std::vector<std::uint32_t>{101, 102, 103, 104, 115, 106}));
  // Offset 12 is the fourth and last slot of the record, which the chain writes must leave alone.
  EXPECT_EQ(WordOf(mrg, kMrgChildren + 12), 104u);
}

// Writing 0 to a child position ends the list there instead of leaving a hole, because the number
// of children is found from the stored entries. The cases place the cut in the record's slots, at
// the border to the chain, inside the chain and past the end.
TEST_F(MarriageTest, CuttingTheChildrenDropsEveryLaterChildForGood) {
  const struct {
    unsigned cut;
    std::vector<std::uint32_t> left;
  } cases[] = {
      {1, {}},
      {2, {1}},
      {4, {1, 2, 3}},
      {5, {1, 2, 3, 4}},
      {6, {1, 2, 3, 4, 5}},
      {7, {1, 2, 3, 4, 5, 6}},  // past the end: nothing changes
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.cut);
    // Read anew for each case, since the marriages of earlier cases stay in the file.
    const std::uint32_t used = Block_GetUsed(file_);
    const std::uint32_t mrg = Mrg_Create(file_, 0);
    for (std::uint32_t id = 1; id <= 6; ++id) Mrg_SetLink(file_, mrg, MRG_CHILDREN, 0, id);
    Mrg_SetLink(file_, mrg, MRG_CHILDREN, c.cut, 0);
    EXPECT_EQ(Children(mrg), c.left);
    // Nothing after the cut stays stored: a later append must not bring it back.
    for (std::uint32_t slot = std::uint32_t(c.left.size()); slot < 4; ++slot) {
      // With a cut at 2 one child is left, so slots 1 to 3 must be 0. If the old 3 and 4 stayed
      // there, appending 50 in slot 1 would make them children again.
      EXPECT_EQ(WordOf(mrg, kMrgChildren + 4 * slot), 0u) << slot;
    }
    EXPECT_EQ(Mrg_GetGroupRef(file_, mrg, MRG_GROUP_N) != 0, c.left.size() > 4);
    // One block is the marriage itself. A second is there while a fifth child remains, so the cut
    // at 5, which empties the chain, must also give its block back.
    EXPECT_EQ(Block_GetUsed(file_), used + 1 + (c.left.size() > 4 ? 1 : 0));
    Mrg_SetLink(file_, mrg, MRG_CHILDREN, 0, 50);
    std::vector<std::uint32_t> after = c.left;
    after.push_back(50);
    EXPECT_EQ(Children(mrg), after);
  }
}

// Attachments keep their positions, unlike children: a 0 is a real entry that counts towards the
// length, and a write past the end pads with zeros up to it. Shortening the list is therefore a
// separate call, Mrg_TruncateAttach.
TEST_F(MarriageTest, TheAttachmentListPadsAndTruncatesWithItsScrapbookReferences) {
  const std::uint32_t mrg = Mrg_Create(file_, 0);
  EXPECT_FALSE(Mrg_HasAttach(file_, mrg));
  for (std::uint32_t id : {7u, 0u, 0u}) Mrg_SetAttach(file_, mrg, MRG_ATTCHS, 0, id);
  // The list holds three entries at this point, so writing position 12 fills positions 4 to 11
  // with 0.
  Mrg_SetAttach(file_, mrg, MRG_ATTCHS, 12, 40);
  EXPECT_EQ(Attachments(mrg), (std::vector<std::uint32_t>{7, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 40}));
  const std::uint32_t list = WordOf(mrg, kMrgAttachList);
  EXPECT_EQ(TypeOf(list), MRG_ATTCHS);
  EXPECT_EQ(WordOf(list, kBlockOwner), mrg);
  EXPECT_TRUE(Mrg_HasAttach(file_, mrg));
  EXPECT_TRUE(Mrg_HasManyAttach(file_, mrg));
  // The 3 matches the entries at positions 10, 11 and 12, after the nine that come before the
  // scrapbook.
  EXPECT_EQ(Mrg_AttachOverflow(file_, mrg), 3u);
  EXPECT_EQ(Mrg_GetAttach(file_, mrg, MRG_ATTCHS, 0), 40u);
  EXPECT_EQ(Mrg_GetAttach(file_, mrg, MRG_ATTCHS, 13), 0u);
  EXPECT_EQ(Mrg_GetAttach(file_, mrg, MRG_CHILDREN, 1), 0u);

  // Scrapbook positions 2-9 refer to entries at 10 and later.
  Mrg_SetAttach(file_, mrg, MRG_ATTCHS, 10, 30);
  Mrg_SetAttach(file_, mrg, MRG_ATTCHS, 2, 40);
  Mrg_SetAttach(file_, mrg, MRG_ATTCHS, 3, 30);
  Mrg_SetAttach(file_, mrg, MRG_ATTCHS, 9, 40);
  Mrg_SetAttach(file_, mrg, MRG_ATTCHS, 12, 0);  // writing 0 keeps the length
  EXPECT_EQ(Mrg_GetAttachCount(file_, mrg), 12u);
  Mrg_SetAttach(file_, mrg, MRG_ATTCHS, 12, 40);
  // Before the cut the list is 7, 40, 30, five zeros, 40, 30, 0, 40. Dropping position 12 also
  // zeroes positions 2 and 9, which named 40. Position 3 keeps 30 because its entry at position 10
  // is still there.
  Mrg_TruncateAttach(file_, mrg, 11);  // drops 40: its references go
  EXPECT_EQ(Attachments(mrg), (std::vector<std::uint32_t>{7, 0, 30, 0, 0, 0, 0, 0, 0, 30, 0}));
  // This clears the reference at position 3 and leaves the scrapbook entry at 10 in place, so the
  // length stays 11.
  Mrg_RemoveAttachRef(file_, mrg, 30);
  EXPECT_EQ(Attachments(mrg), (std::vector<std::uint32_t>{7, 0, 0, 0, 0, 0, 0, 0, 0, 30, 0}));
  // Cutting to length 0 also clears the record's reference to the list, which an all-zero list of
  // some length would not do.
  Mrg_TruncateAttach(file_, mrg, 0);
  EXPECT_EQ(WordOf(mrg, kMrgAttachList), 0u);
  EXPECT_FALSE(Mrg_HasAttach(file_, mrg));
  EXPECT_EQ(Mrg_AttachOverflow(file_, mrg), 0u);
}

// Attach_RemoveFromOwner gets just the attachment's number and must find the right list from the
// owner number and owner kind stored in it. The same steps run for a marriage and an individual,
// because the two kinds keep their lists in different records.
TEST_F(MarriageTest, AScrapbookAttachmentLeavesItsOwnersListWithItsReferences) {
  const std::uint32_t mrg = Mrg_Create(file_, 0);
  const std::uint32_t ind = Ind_Create(file_);
  struct Owner {
    const char* what;
    std::uint32_t id;
    std::uint8_t kind;
    std::function<void(std::uint32_t, std::uint32_t)> set;
    std::function<std::vector<std::uint32_t>()> list;
  };
  const Owner owners[] = {
      {"marriage", mrg, 1,
       [&](std::uint32_t p, std::uint32_t a) { Mrg_SetAttach(file_, mrg, MRG_ATTCHS, p, a); },
       [&] { return Attachments(mrg); }},
      {"individual", ind, 0,
       [&](std::uint32_t p, std::uint32_t a) { Ind_SetAttach(file_, ind, IND_ATTCHS, p, a); },
       [&] {
         return Collect(Ind_GetAttachCount(file_, ind),
                        [&](std::uint32_t p) { return Ind_GetAttach(file_, ind, IND_ATTCHS, p); });
       }},
  };
  for (const Owner& o : owners) {
    SCOPED_TRACE(o.what);
    g_calls.clear();
    const std::uint32_t a = NewAttachment(o.id, o.kind);
    const std::uint32_t b = NewAttachment(o.id, o.kind);
    const std::uint32_t c = NewAttachment(o.id, o.kind);
    // A list of nine zeros comes first, so that a, b and c land at positions 10, 11 and 12, where
    // the scrapbook begins.
    o.set(1, 0);
    o.set(10, a);
    o.set(11, b);
    o.set(12, c);
    o.set(2, b);  // scrapbook positions naming b and c
    o.set(5, c);
    o.set(9, b);
    // Removing b zeroes positions 2 and 9 but takes its entry at 11 out altogether, so c moves
    // from 12 to 11. The reference to c at position 5 holds its number rather than its position,
    // and so it needs no change.
    Attach_RemoveFromOwner(file_, b);
    EXPECT_EQ(o.list(), (std::vector<std::uint32_t>{0, 0, 0, 0, c, 0, 0, 0, 0, a, c}));
    EXPECT_TRUE(Block_IsFree(file_, b));
    Attach_RemoveFromOwner(file_, c);  // the last one
    EXPECT_EQ(o.list(), (std::vector<std::uint32_t>{0, 0, 0, 0, 0, 0, 0, 0, 0, a}));
    // One that is not in the scrapbook: only its references go.
    const std::uint32_t stray = NewAttachment(o.id, o.kind);
    // Position 3 is below the scrapbook, so the removal writes a 0 there and the length stays 10.
    o.set(3, stray);
    Attach_RemoveFromOwner(file_, stray);
    EXPECT_EQ(o.list(), (std::vector<std::uint32_t>{0, 0, 0, 0, 0, 0, 0, 0, 0, a}));
    EXPECT_TRUE(Block_IsFree(file_, stray));
    o.set(10, 0);
  }
  // With owner 0 there is no list to search, yet the block must still be freed. Number 0 is
  // accepted and does nothing, while a block that is no attachment raises an error.
  const std::uint32_t orphan = NewAttachment(0, 1);
  Attach_RemoveFromOwner(file_, orphan);
  EXPECT_TRUE(Block_IsFree(file_, orphan));
  Attach_RemoveFromOwner(file_, 0);
  EXPECT_EQ(Raised([&] { Attach_RemoveFromOwner(file_, mrg); }), kErrDbBadRecord);
}

// A date has two 32-bit halves, but the record has room for the low ones alone. The high half
// matters just for a two-part date, and MRG_GROUP_M is allocated when there is one to keep.
TEST_F(MarriageTest, DatesKeepTheirHighHalfInGroupMOnlyForTwoPartDates) {
  const std::uint32_t mrg = Mrg_Create(file_, 0);
  const PackedDate plain = DateSet(1960, 6, 12, kDateExact);
  Mrg_SetFactDate(file_, mrg, MRG_DATE_2, date_low(plain), 0x1234);  // the high half is dropped
  EXPECT_EQ(Mrg_GetGroupRef(file_, mrg, MRG_GROUP_M), 0u);
  EXPECT_EQ(Mrg_GetFactDate(file_, mrg, MRG_DATE_2), plain);
  // The three low halves lie 4 bytes apart, so the third fact is at + 8; the high halves in
  // MRG_GROUP_M follow the same spacing.
  EXPECT_EQ(WordOf(mrg, kMrgDates + 8), date_low(plain));

  // Any code of the fact names it: its line and its citations too.
  Mrg_SetFactDate(file_, mrg, MRG_SOURCE_2, kTwoPartLow, kTwoPartHigh);
  const std::uint32_t m = Mrg_GetGroupRef(file_, mrg, MRG_GROUP_M);
  ASSERT_NE(m, 0u);
  EXPECT_EQ(TypeOf(m), MRG_GROUP_M);
  EXPECT_EQ(WordOf(m, kBlockOwner), mrg);
  EXPECT_EQ(WordOf(m, kGroupMDateHigh + 8), kTwoPartHigh);
  Reopen();
  EXPECT_EQ(Mrg_GetFactDate(file_, mrg, MRG_LINE_2), make_date(kTwoPartLow, kTwoPartHigh));
  EXPECT_EQ(Mrg_GetFactDate(file_, mrg, MRG_DATE_0), DateEmpty());

  const std::uint32_t used = Block_GetUsed(file_);
  // The empty date has no second part, so the stored high half is zeroed. Nothing else is left in
  // MRG_GROUP_M, and its block goes back, which is the one block fewer checked below.
  Mrg_SetFactDate(file_, mrg, MRG_DATE_2, kDateEmptyLow, 0);
  EXPECT_EQ(Mrg_GetGroupRef(file_, mrg, MRG_GROUP_M), 0u);
  EXPECT_EQ(Block_GetUsed(file_), used - 1);
  EXPECT_EQ(Mrg_GetFactDate(file_, mrg, MRG_DATE_2), DateEmpty());

  // Codes of no marriage fact read the empty date and store nothing.
  Mrg_SetFactDate(file_, mrg, IND_DATE_0, date_low(plain), 0);
  Mrg_SetFactDate(file_, mrg, MRG_KIND, date_low(plain), 0);
  EXPECT_EQ(Mrg_GetFactDate(file_, mrg, MRG_HUSBAND), DateEmpty());
  for (int i = 0; i < 3; ++i) EXPECT_EQ(WordOf(mrg, kMrgDates + 4 * i), 2u);
}

// The last number picks a value of the fact. Value 0 of a built-in fact is the fixed slot in the
// record, values from 1 on go to the fact values, and a user-defined fact has even its value 0
// there because the record holds no slot for it.
TEST_F(MarriageTest, FurtherValuesAndUserFactsGoToTheFactValues) {
  const std::uint32_t mrg = Mrg_Create(file_, 0);
  EXPECT_EQ(Mrg_GetFactDateEx(file_, mrg, MRG_LINE_1, 2), DateEmpty()) << "none yet";
  const FIELDCODE banns = Fact_FindOrDefineMrg(file_, "Banns", 1, 1);
  Mrg_SetFactDateEx(file_, mrg, MRG_LINE_0, 0x7A80012, 0, 1);  // any code of the fact
  // A user-defined fact has a run of codes as the built-in ones do: the date is written with banns
  // + 1 and read back below with banns.
  Mrg_SetFactDateEx(file_, mrg, FIELDCODE(banns + 1), 0x7A80022, 0, 0);
  Mrg_SetFactLineEx(file_, mrg, MRG_SOURCE_0, u"Leeds", 1);
  // They lie in the fact record, where the fact values read them.
  EXPECT_EQ(FactValue_ReadMrg(file_, mrg, MRG_DATE_0, 1).date_low, 0x7A80012u);
  EXPECT_EQ(FactValue_ReadMrg(file_, mrg, banns, 0).date_low, 0x7A80022u);
  EXPECT_EQ(Mrg_GetFactDateEx(file_, mrg, MRG_DATE_0, 1), make_date(0x7A80012, 0));
  EXPECT_EQ(Mrg_GetFactDateEx(file_, mrg, banns, 0), make_date(0x7A80022, 0));
  const std::uint32_t leeds = Mrg_GetFactLineEx(file_, mrg, MRG_LINE_0, 1);
  ASSERT_NE(leeds, 0u);
  EXPECT_EQ(FactValue_ReadMrg(file_, mrg, MRG_LINE_0, 1).line, leeds);
  EXPECT_EQ(Line(mrg, MRG_LINE_0), u"") << "the fixed slot is untouched";
  EXPECT_EQ(WordOf(mrg, kMrgDates), 2u);
  EXPECT_EQ(WordOf(mrg, kMrgLine0), 0u);
}

// The record has words for two lines, kMrgLine0 and kMrgLine1. The third line's reference is in
// MRG_GROUP_M, so setting it can allocate that group and clearing it can free the group again.
TEST_F(MarriageTest, LinesOfTheFirstTwoFactsAreChainsOfTheRecordTheThirdsOfGroupM) {
  const std::uint32_t mrg = Mrg_Create(file_, 0);
  Mrg_SetFactLine(file_, mrg, MRG_DATE_0, u"St Mary, Whitby");
  Mrg_SetFactLine(file_, mrg, MRG_LINE_1, u"Leeds");
  EXPECT_EQ(Mrg_GetGroupRef(file_, mrg, MRG_GROUP_M), 0u);
  const std::uint32_t line0 = WordOf(mrg, kMrgLine0);
  ASSERT_NE(line0, 0u);
  // The chain is typed with the fact's line code even though the text was set through MRG_DATE_0.
  EXPECT_EQ(TypeOf(line0), MRG_LINE_0);
  EXPECT_EQ(WordOf(line0, kBlockOwner), mrg);
  EXPECT_EQ(Mrg_GetFactLine(file_, mrg, MRG_SOURCE_0), line0);

  Mrg_SetFactLine(file_, mrg, MRG_LINE_2, u"");  // empty, no MRG_GROUP_M: nothing
  EXPECT_EQ(Mrg_GetGroupRef(file_, mrg, MRG_GROUP_M), 0u);
  Mrg_SetFactLine(file_, mrg, MRG_DATE_2, u"York");
  const std::uint32_t m = Mrg_GetGroupRef(file_, mrg, MRG_GROUP_M);
  ASSERT_NE(m, 0u);
  EXPECT_NE(WordOf(m, kGroupMLine2), 0u);
  Reopen();
  EXPECT_EQ(Line(mrg, MRG_LINE_0), u"St Mary, Whitby");
  EXPECT_EQ(Line(mrg, MRG_SOURCE_1), u"Leeds");
  EXPECT_EQ(Line(mrg, MRG_LINE_2), u"York");
  EXPECT_EQ(Line(mrg, MRG_WIFE), u"");

  const std::uint32_t used = Block_GetUsed(file_);
  Mrg_SetFactLine(file_, mrg, MRG_LINE_2, u"");
  EXPECT_EQ(Mrg_GetGroupRef(file_, mrg, MRG_GROUP_M), 0u);
  EXPECT_EQ(Block_GetUsed(file_), used - 2);  // its chain and MRG_GROUP_M
  Mrg_SetFactLine(file_, mrg, MRG_LINE_0, u"");
  EXPECT_EQ(WordOf(mrg, kMrgLine0), 0u);

  // A chain moved in whole.
  const std::uint32_t chain = WordOf(mrg, kMrgLine1);
  // Passing 0 detaches the chain without freeing it, otherwise "Leeds" could not be read from its
  // new place. The old slot is cleared first so that two facts do not name one chain at the same
  // time.
  Mrg_SetFactLineChain(file_, mrg, MRG_LINE_1, 0);
  Mrg_SetFactLineChain(file_, mrg, MRG_LINE_2, chain);
  EXPECT_EQ(Line(mrg, MRG_LINE_2), u"Leeds");
  EXPECT_EQ(Line(mrg, MRG_LINE_1), u"");
  Mrg_SetFactLineChain(file_, mrg, MRG_LINE_2, 0);
  EXPECT_EQ(Mrg_GetGroupRef(file_, mrg, MRG_GROUP_M), 0u);
}

// The three references lie 4 bytes apart in MRG_GROUP_M. The numbers 41 and 42 name no citation
// list; the setter stores what it is given, and a last reference set to 0 frees the group.
TEST_F(MarriageTest, CitationListsOfTheFixedFactsLiveInGroupM) {
  const std::uint32_t mrg = Mrg_Create(file_, 0);
  Mrg_SetCitationRef(file_, mrg, MRG_SOURCE_1, 0);  // nothing to keep: no MRG_GROUP_M
  EXPECT_EQ(Mrg_GetGroupRef(file_, mrg, MRG_GROUP_M), 0u);
  Mrg_SetCitationRef(file_, mrg, MRG_LINE_1, 41);  // any code of the second fact
  Mrg_SetCitationRef(file_, mrg, MRG_KIND, 42);    // no fact: nothing
  const std::uint32_t m = Mrg_GetGroupRef(file_, mrg, MRG_GROUP_M);
  ASSERT_NE(m, 0u);
  EXPECT_EQ(WordOf(m, kGroupMSources + 4), 41u);
  EXPECT_EQ(Mrg_GetCitationRef(file_, mrg, MRG_SOURCE_1), 41u);
  EXPECT_EQ(Mrg_GetCitationRef(file_, mrg, MRG_DATE_0), 0u);
  EXPECT_EQ(Mrg_GetCitationRef(file_, mrg, MRG_KIND), 0u);
  Mrg_SetCitationRef(file_, mrg, MRG_DATE_1, 0);
  EXPECT_EQ(Mrg_GetGroupRef(file_, mrg, MRG_GROUP_M), 0u);
}

// Kind is the low nibble and status the high one, so each setter must keep the other half. From
// 0x30, kind 5 gives 0x35 and status 8 gives 0x85; then 0x27 is kept as 7 and 0x11 as 1, which
// ends at 0x17.
TEST_F(MarriageTest, KindAndStatusShareOneByteAsNibbles) {
  const std::uint32_t mrg = Mrg_Create(file_, 0);
  Mrg_SetKind(file_, mrg, MRG_KIND, 5);
  EXPECT_EQ(Le_Get8(BlockOf(mrg), kMrgKindStatus), 0x35);
  Mrg_SetStatus(file_, mrg, MRG_STATUS, 8);
  EXPECT_EQ(Le_Get8(BlockOf(mrg), kMrgKindStatus), 0x85);
  Mrg_SetKind(file_, mrg, MRG_KIND, 0x27);  // kept to its nibble
  Mrg_SetStatus(file_, mrg, MRG_STATUS, 0x11);
  EXPECT_EQ(Le_Get8(BlockOf(mrg), kMrgKindStatus), 0x17);
  Mrg_SetKind(file_, mrg, MRG_STATUS, 2);  // the wrong code: nothing
  Mrg_SetStatus(file_, mrg, MRG_KIND, 2);
  EXPECT_EQ(Mrg_GetKind(file_, mrg, MRG_KIND), 7);
  EXPECT_EQ(Mrg_GetStatus(file_, mrg, MRG_STATUS), 1);
  EXPECT_EQ(Mrg_GetKind(file_, mrg, MRG_STATUS), 0);
  EXPECT_EQ(Mrg_GetStatus(file_, mrg, MRG_KIND), 0);
}

TEST_F(MarriageTest, TheReferenceNumberHoldsElevenCharactersInGroupM) {
  const std::uint32_t mrg = Mrg_Create(file_, 0);
  Mrg_SetRefNum(file_, mrg, MRG_REF_NUM, u"");
  EXPECT_EQ(Mrg_GetGroupRef(file_, mrg, MRG_GROUP_M), 0u);
  Mrg_SetRefNum(file_, mrg, MRG_REF_NUM, u"0123456789ABCDEF");  // cut to 11
  const std::uint32_t m = Mrg_GetGroupRef(file_, mrg, MRG_GROUP_M);
  ASSERT_NE(m, 0u);
  EXPECT_EQ(RefNum(mrg), u"0123456789A");
  // Byte 22 is the cell after eleven 16-bit characters, where the terminator belongs.
  EXPECT_EQ(Le_Get16(BlockOf(m), kGroupMRefNum + 22), 0);
  Mrg_SetRefNum(file_, mrg, MRG_REF_NUM, u"R7");
  // The cells after "R7" held 2 to A from the longer number. They must be zeroed, not just cut off
  // by a terminator, since MRG_GROUP_M is released when its contents are gone and leftovers would
  // hold it.
  for (std::uint32_t i = 2; i < kMrgRefNumCells; ++i) {
    EXPECT_EQ(Le_Get16(BlockOf(m), kGroupMRefNum + 2 * i), 0) << i;
  }
  Reopen();
  EXPECT_EQ(RefNum(mrg), u"R7");
  // The buffer starts with a character in it, so old contents cannot pass for the empty answer
  // that a wrong code must give.
  char16_t text[kMrgRefNumCells] = {u'x'};
  EXPECT_EQ(std::u16string(Mrg_GetRefNum(file_, mrg, MRG_REF_NUM + 1, text)), u"");

  // A stored number without its terminator still ends within the field.
  for (std::uint32_t i = 0; i < kMrgRefNumCells; ++i) {
    Le_Put16(Block_Get(file_, m, 1), kGroupMRefNum + 2 * i, u'Z');
  }
  EXPECT_EQ(RefNum(mrg), u"ZZZZZZZZZZZ");
  Mrg_SetRefNum(file_, mrg, MRG_REF_NUM, u"");
  EXPECT_EQ(Mrg_GetGroupRef(file_, mrg, MRG_GROUP_M), 0u);
}

// The record keeps the low 16 bits of the MRG_GROUP_O number and MRG_GROUP_M the high 16 bits.
// 0x23456 splits into 2 and 0x3456. A smaller number such as 0x99 has a high part of 0, so the
// group is freed again.
TEST_F(MarriageTest, AGroupONumberOf65536OrMoreKeepsGroupMAlive) {
  const std::uint32_t mrg = Mrg_Create(file_, 0);
  Mrg_SetGroupRef(file_, mrg, MRG_GROUP_O, 0x1234);
  EXPECT_EQ(Mrg_GetGroupRef(file_, mrg, MRG_GROUP_M), 0u);
  EXPECT_EQ(Le_Get16(BlockOf(mrg), kMrgGroupOLow), 0x1234);
  EXPECT_EQ(Mrg_GetGroupRef(file_, mrg, MRG_GROUP_O), 0x1234u);
  Mrg_SetGroupRef(file_, mrg, MRG_GROUP_O, 0x23456);
  const std::uint32_t m = Mrg_GetGroupRef(file_, mrg, MRG_GROUP_M);
  ASSERT_NE(m, 0u);
  EXPECT_EQ(Le_Get16(BlockOf(m), kGroupMGroupOHigh), 2);
  EXPECT_EQ(Le_Get16(BlockOf(mrg), kMrgGroupOLow), 0x3456);
  EXPECT_EQ(Mrg_GetGroupRef(file_, mrg, MRG_GROUP_O), 0x23456u);
  Mrg_SetGroupRef(file_, mrg, MRG_GROUP_O, 0x99);
  EXPECT_EQ(Mrg_GetGroupRef(file_, mrg, MRG_GROUP_M), 0u);
  EXPECT_EQ(Mrg_GetGroupRef(file_, mrg, MRG_GROUP_O), 0x99u);

  // A real MRG_GROUP_O is released once its three references are 0.
  Mrg_SetGroupRef(file_, mrg, MRG_GROUP_O, 0);
  Mrg_SetFactLineEx(file_, mrg, MRG_LINE_0, u"Ripon", 1);  // a further value: a fact record
  const std::uint32_t o = Mrg_GetGroupRef(file_, mrg, MRG_GROUP_O);
  ASSERT_NE(o, 0u);
  EXPECT_NE(WordOf(o, kGroupOFieldRefs), 0u);
  // Compacting must leave the block alone while its reference to the fact record is set; after the
  // values are deleted, the same call frees it and clears both halves of its number.
  Mrg_CompactGroupO(file_, mrg);
  EXPECT_EQ(Mrg_GetGroupRef(file_, mrg, MRG_GROUP_O), o);
  EXPECT_TRUE(Mrg_IsNotBlank(file_, mrg));  // it has a fact record
  FactValue_DeleteAllMrg(file_, mrg);
  Mrg_CompactGroupO(file_, mrg);
  EXPECT_EQ(Mrg_GetGroupRef(file_, mrg, MRG_GROUP_O), 0u);
  EXPECT_TRUE(Block_IsFree(file_, o));

  // With no attachment list the call has nothing to clear and must not raise an error.
  Mrg_ClearGroupE(file_, mrg);
  Mrg_SetAttach(file_, mrg, MRG_ATTCHS, 0, 5);
  const std::uint32_t list = WordOf(mrg, kMrgAttachList);
  Mrg_ClearGroupE(file_, mrg);  // the reference only: the chain stays
  EXPECT_EQ(WordOf(mrg, kMrgAttachList), 0u);
  EXPECT_FALSE(Block_IsFree(file_, list));
}

TEST_F(MarriageTest, BlanknessLooksPastTheFirstFactSpousesAndChildren) {
  const std::uint32_t m1 = Mrg_Create(file_, 0);
  Mrg_SetLink(file_, m1, MRG_HUSBAND, 0, 1);
  Mrg_SetLink(file_, m1, MRG_WIFE, 0, 2);
  Mrg_SetLink(file_, m1, MRG_CHILDREN, 0, 3);
  Mrg_SetKind(file_, m1, MRG_KIND, 4);
  // A two-part first date gives this marriage a MRG_GROUP_M, and it still counts as blank. The
  // check therefore has to look at single fields of the group and cannot go by whether the group
  // exists.
  Mrg_SetFactDate(file_, m1, MRG_DATE_0, kTwoPartLow, kTwoPartHigh);
  Mrg_SetFactLine(file_, m1, MRG_LINE_0, u"Hull");
  EXPECT_FALSE(Mrg_IsNotBlank(file_, m1));

  const struct {
    const char* what;
    void (*change)(FamilyFile*, std::uint32_t);
  } cases[] = {
      {"second date",
       [](FamilyFile* f, std::uint32_t m) { Mrg_SetFactDate(f, m, MRG_DATE_1, 0x7A80012, 0); }},
      {"third date",
       [](FamilyFile* f, std::uint32_t m) { Mrg_SetFactDate(f, m, MRG_DATE_2, 0x7A80012, 0); }},
      {"second line",
       [](FamilyFile* f, std::uint32_t m) { Mrg_SetFactLine(f, m, MRG_LINE_1, u"a"); }},
      {"third line",
       [](FamilyFile* f, std::uint32_t m) { Mrg_SetFactLine(f, m, MRG_LINE_2, u"a"); }},
      {"status", [](FamilyFile* f, std::uint32_t m) { Mrg_SetStatus(f, m, MRG_STATUS, 2); }},
      {"reference number",
       [](FamilyFile* f, std::uint32_t m) { Mrg_SetRefNum(f, m, MRG_REF_NUM, u"1"); }},
      {"citation of the third fact",
       [](FamilyFile* f, std::uint32_t m) {
         // The reference is written straight into the block, without a citation behind it. The
         // number is 0 on a new marriage, so Block_GetOrCreate9 makes the group and puts its
         // number in the variable; the record does not name it until Mrg_SetGroupRef.
         std::uint32_t group = Mrg_GetGroupRef(f, m, MRG_GROUP_M);
         Le_Put32(Block_GetOrCreate9(f, m, &group, MRG_GROUP_M), kGroupMSources + 8, 9);
         Mrg_SetGroupRef(f, m, MRG_GROUP_M, group);
       }},
      {"notes", [](FamilyFile* f, std::uint32_t m) { Mrg_SetAttach(f, m, MRG_ATTCHS, 1, 9); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::uint32_t mrg = Mrg_Create(file_, 0);
    c.change(file_, mrg);
    EXPECT_TRUE(Mrg_IsNotBlank(file_, mrg));
  }
  // A scrapbook without notes, or a citation of the first fact, is not looked at.
  const std::uint32_t m2 = Mrg_Create(file_, 0);
  // Position 10 is the start of the scrapbook, while the notes case above uses position 1.
  Mrg_SetAttach(file_, m2, MRG_ATTCHS, 10, 9);
  std::uint32_t group = 0;
  Le_Put32(Block_GetOrCreate9(file_, m2, &group, MRG_GROUP_M), kGroupMSources, 9);
  Mrg_SetGroupRef(file_, m2, MRG_GROUP_M, group);
  EXPECT_FALSE(Mrg_IsNotBlank(file_, m2));
}

// The marriage is given something in each place that deletion has to follow: the child chain,
// three lines, the reference number, citations, further values, a block hung from MRG_GROUP_O and
// attachments. The count of used blocks must then return to where it was.
TEST_F(MarriageTest, DeletingAMarriageFreesEverythingItOwns) {
  const std::uint32_t source = MasterSource_Create(file_, 0);
  const FIELDCODE banns = Fact_FindOrDefineMrg(file_, "Banns", 1, 1);
  // Counted after the master source and the "Banns" label are made, because those belong to the
  // file and outlive the marriage.
  const std::uint32_t used = Block_GetUsed(file_);
  const std::uint32_t mrg = Mrg_Create(file_, 0);
  for (std::uint32_t id = 1; id <= 7; ++id) Mrg_SetLink(file_, mrg, MRG_CHILDREN, 0, id);
  Mrg_SetFactLine(file_, mrg, MRG_LINE_0, u"Leeds");
  Mrg_SetFactLine(file_, mrg, MRG_LINE_1, u"York");
  Mrg_SetFactLine(file_, mrg, MRG_LINE_2, u"Hull");
  Mrg_SetRefNum(file_, mrg, MRG_REF_NUM, u"X1");
  ASSERT_TRUE(Citation_SetMrg(file_, mrg, MRG_SOURCE_1, source, u"", u"", u"abcd", u"", 0, 0,
                              kCitationListGeneral));
  // Further values: a second value of the first fact and a user-defined fact, with a citation.
  Mrg_SetFactLineEx(file_, mrg, MRG_LINE_0, u"Ripon", 1);
  Mrg_SetFactLineEx(file_, mrg, banns, u"Selby", 0);
  ASSERT_TRUE(Citation_SetMrg(file_, mrg, banns, source, u"", u"", u"efgh", u"", 0, 0,
                              kCitationListGeneral));
  ASSERT_NE(FieldRef_MrgHasRecord(file_, mrg), 0);
  const std::uint32_t o = Mrg_GetGroupRef(file_, mrg, MRG_GROUP_O);
  ASSERT_NE(o, 0u);
  // A plain block with no field code, reached through nothing but its reference in MRG_GROUP_O.
  // Deletion has to follow that reference, or the block would stay in use.
  const std::uint32_t single = Block_Alloc(file_, FIELDCODE_NONE, mrg, 9);
  Le_Put32(Block_Get(file_, o, 1), kGroupOBlock1, single);
  EXPECT_EQ(MasterSource_PeekUseCount(file_, source), 2u);
  const std::uint32_t notes = NewAttachment(mrg);
  const std::uint32_t picture = NewAttachment(mrg);
  Mrg_SetAttach(file_, mrg, MRG_ATTCHS, 1, notes);
  Mrg_SetAttach(file_, mrg, MRG_ATTCHS, 10, picture);
  // The picture is now named twice, in the scrapbook and from position 2, but deletion must free
  // it once.
  Mrg_SetAttach(file_, mrg, MRG_ATTCHS, 2, picture);

  Mrg_Delete(file_, mrg);
  EXPECT_EQ(Block_GetUsed(file_), used);
  EXPECT_TRUE(Block_IsFree(file_, mrg));
  EXPECT_FALSE(Rec_IsMarriage(file_, mrg));
  // The citations went through the citation layer: their uses went with them.
  EXPECT_EQ(MasterSource_PeekUseCount(file_, source), 0u);
  EXPECT_TRUE(Block_IsFree(file_, picture));
  EXPECT_TRUE(Block_IsFree(file_, notes));
  Mrg_Delete(file_, 0);
}

// Deletion has to check the owner of the attachments before it frees anything, because stopping
// halfway would leave a marriage with part of its blocks gone. In the second case the owner number
// matches, and just the kind 0 shows that the attachment belongs to an individual.
TEST_F(MarriageTest, AnAttachmentOfAnotherOwnerStopsTheDeletionBeforeAnythingChanges) {
  const std::uint32_t mrg = Mrg_Create(file_, 0);
  const std::uint32_t other = Mrg_Create(file_, 0);
  Mrg_SetFactLine(file_, mrg, MRG_LINE_0, u"Leeds");
  const struct {
    const char* what;
    std::uint32_t owner;
    std::uint8_t owner_kind;
  } cases[] = {{"another marriage", other, 1}, {"an individual", mrg, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::uint32_t foreign = NewAttachment(c.owner, c.owner_kind);
    Mrg_SetAttach(file_, mrg, MRG_ATTCHS, 10, foreign);
    // Taken after the attachment is made and listed, so the comparison covers the refused deletion
    // alone.
    const std::uint32_t used = Block_GetUsed(file_);
    EXPECT_EQ(Raised([&] { Mrg_Delete(file_, mrg); }), kErrDbBadRecord);
    EXPECT_EQ(Block_GetUsed(file_), used);
    EXPECT_EQ(Line(mrg, MRG_LINE_0), u"Leeds");
    EXPECT_TRUE(g_calls.empty());
  }
}

TEST_F(MarriageTest, IdsThatAreNoMarriageAreRefusedAsDamage) {
  const std::uint32_t mrg = Mrg_Create(file_, 0);
  Mrg_SetFactLine(file_, mrg, MRG_LINE_0, u"Leeds");
  const std::uint32_t chain = WordOf(mrg, kMrgLine0);
  // The ids are the number for no record, a block in use of another type, the first number past
  // the end of the file, and the largest 32-bit value. Reading and writing must both refuse them.
  for (std::uint32_t id : {0u, chain, Block_GetCount(file_), 0xFFFFFFFFu}) {
    SCOPED_TRACE(id);
    EXPECT_EQ(Raised([&] { Mrg_GetLink(file_, id, MRG_HUSBAND, 0); }), kErrDbBadRecord);
    EXPECT_EQ(Raised([&] { Mrg_SetKind(file_, id, MRG_KIND, 2); }), kErrDbBadRecord);
  }
  // A MRG_GROUP_M reference to a block of another type.
  Le_Put32(Block_Get(file_, mrg, 1), kMrgGroupM, chain);
  // The type of MRG_GROUP_M is checked as well as its number, so the reference number is neither
  // read from a text chain nor written over one. The first line is still readable, since its
  // reference is in the marriage record.
  EXPECT_EQ(Raised([&] { RefNum(mrg); }), kErrDbBadRecord);
  EXPECT_EQ(Raised([&] { Mrg_SetRefNum(file_, mrg, MRG_REF_NUM, u"1"); }), kErrDbBadRecord);
  EXPECT_EQ(Line(mrg, MRG_LINE_0), u"Leeds");
}

// A marriage with something in every field, to be copied into another file.
class MarriageCopyTest : public MarriageTest {
 protected:
  // The values are chosen to show what a copy does: six children need an overflow chain, 100
  // characters exceed the 81 that older targets keep, and the two-part date has a second half to
  // lose. The spouse numbers 7 and 8 name no records.
  void SetUp() override {
    MarriageTest::SetUp();
    target_ = DB_CreateDefault(Path("target.gvx").c_str());
    ASSERT_NE(target_, nullptr);
    source_mrg_ = Mrg_Create(file_, 0);
    Mrg_SetLink(file_, source_mrg_, MRG_HUSBAND, 0, 7);
    Mrg_SetLink(file_, source_mrg_, MRG_WIFE, 0, 8);
    for (std::uint32_t id = 20; id < 26; ++id) Mrg_SetLink(file_, source_mrg_, MRG_CHILDREN, 0, id);
    Mrg_SetKind(file_, source_mrg_, MRG_KIND, 2);
    Mrg_SetFactDate(file_, source_mrg_, MRG_DATE_0, kTwoPartLow, kTwoPartHigh);
    Mrg_SetFactDate(file_, source_mrg_, MRG_DATE_2, 0x7A80012, 0);
    Mrg_SetFactLine(file_, source_mrg_, MRG_LINE_0, std::u16string(100, u'a').c_str());
    Mrg_SetFactLine(file_, source_mrg_, MRG_LINE_1, u"York");
    Mrg_SetFactLine(file_, source_mrg_, MRG_LINE_2, u"Hull");
    Mrg_SetRefNum(file_, source_mrg_, MRG_REF_NUM, u"R-17");
    // A citation of one master source on each fact, and a further value of the first fact.
    source_ = MasterSource_Create(file_, 0);
    // The three source codes follow one another, so adding the index walks the facts. The single
    // master source ends up with one use for each fact, which is why the copies below add 3.
    for (std::uint32_t fact = 0; fact < 3; ++fact) {
      ASSERT_TRUE(Citation_SetMrg(file_, source_mrg_, FIELDCODE(MRG_SOURCE_0 + fact), source_, u"",
                                  u"", u"cite", u"", 0, 0, kCitationListGeneral));
    }
    Mrg_SetFactLineEx(file_, source_mrg_, MRG_LINE_0, u"Ripon", 1);
    Mrg_SetAttach(file_, source_mrg_, MRG_ATTCHS, 1, NewAttachment(source_mrg_));
    target_mrg_ = Mrg_Create(target_, 0);
    g_calls.clear();
  }
  // Runs even when SetUp stopped at its assertion, hence the null checks. The map and the target
  // go before the base fixture takes down the source file.
  void TearDown() override {
    if (map_ != nullptr) MasterSource_FreeMap(map_);
    if (target_ != nullptr) DB_Close(target_);
    MarriageTest::TearDown();
  }
  // The master sources copied into the target once, and their map.
  const MasterSourceMap* Map(int version) {
    // The version counts just on the first call of a test; later calls get the same map whatever
    // they pass. Copying the master sources again would put a second copy of each in the target,
    // and the use counts would be spread over both.
    if (map_ == nullptr) map_ = MasterSource_CopyAll(file_, target_, version);
    return map_;
  }
  // The master source of the target's citation n of a fact's value 0 (0 when none).
  std::uint32_t TargetSource(FIELDCODE code, std::uint32_t n = 1) {
    // Citations are numbered from 1. Asking past the count gives 0 here, which lets a test show
    // that a fact has one citation and no second.
    if (n > Citation_CountMrg(target_, target_mrg_, code, 0, kCitationListGeneral)) return 0;
    std::uint32_t source = 0, images = 0;
    std::vector<char16_t> text(kCitationTextUnits), page(kCitationPageUnits),
        footnote(kCitationFootnoteUnits), flag(8);
    Citation_GetNthMrg(target_, target_mrg_, code, n, &source, text.data(), page.data(),
                       footnote.data(), flag.data(), 0, &images, kCitationListGeneral);
    return source;
  }
  std::u16string TargetLine(unsigned code) {
    char16_t text[300];
    return Line_Get(target_, Mrg_GetFactLine(target_, target_mrg_, code), MRG_LINE_0, text, 300);
  }
  std::string TargetCitation(std::uint32_t fact) {
    // Reads the stored bytes of the chain rather than decoding them, so that they can be compared
    // with the source's chain byte for byte. The result is meant to be empty when the group or the
    // reference is missing.
    const std::uint32_t m = Mrg_GetGroupRef(target_, target_mrg_, MRG_GROUP_M);
    const std::uint32_t chain =
        m != 0 ? Le_Get32(Block_Get(target_, m, 0), kGroupMSources + 4 * fact) : 0;
    std::string bytes(Chain_GetLength(target_, chain), '\0');
    if (chain != 0) Chain_Read(target_, chain, bytes.data(), 0, std::uint32_t(bytes.size()));
    return bytes;
  }

  FamilyFile* target_ = nullptr;
  MasterSourceMap* map_ = nullptr;
  std::uint32_t source_ = 0;
  std::uint32_t source_mrg_ = 0;
  // Replaced by a fresh marriage before each copy that is read back through the helpers above, so
  // no round sees fields left by the one before.
  std::uint32_t target_mrg_ = 0;
};

TEST_F(MarriageCopyTest, ACopyTakesTheRecordButNotWhatBelongsToTheSourceFile) {
  // From version 34 the citation layer copies the citations; below, the chains are copied as
  // they are and their master sources mapped afterwards. Either way they name the target's copy
  // of the master source.
  for (const int version : {34, 33}) {
    SCOPED_TRACE(version);
    target_mrg_ = Mrg_Create(target_, 0);
    const MasterSourceMap* map = Map(version);
    const std::uint32_t mapped = Citation_MapSource(map->pairs, source_);
    ASSERT_NE(mapped, 0u);
    // Counted in each round, because the marriage copied in the round before keeps its three uses
    // of the same master source.
    const std::uint32_t uses = MasterSource_PeekUseCount(target_, mapped);
    Mrg_CopyToFile(file_, source_mrg_, target_, target_mrg_, map, version);
    EXPECT_EQ(Mrg_GetLink(target_, target_mrg_, MRG_HUSBAND, 0), 7u);
    EXPECT_EQ(Mrg_GetLink(target_, target_mrg_, MRG_WIFE, 0), 8u);
    // The children, their overflow chain and the attachments stay behind, while the spouse numbers
    // come over unchanged as 7 and 8.
    EXPECT_EQ(Mrg_CountChildren(target_, target_mrg_), 0u);
    EXPECT_EQ(Mrg_GetGroupRef(target_, target_mrg_, MRG_GROUP_N), 0u);
    EXPECT_EQ(Mrg_GetAttachCount(target_, target_mrg_), 0u);
    EXPECT_EQ(Mrg_GetKind(target_, target_mrg_, MRG_KIND), 2);
    EXPECT_EQ(Mrg_GetFactDate(target_, target_mrg_, MRG_DATE_0),
              make_date(kTwoPartLow, kTwoPartHigh));
    EXPECT_EQ(TargetLine(MRG_LINE_0), std::u16string(100, u'a'));
    EXPECT_EQ(TargetLine(MRG_LINE_1), u"York");
    // The third fact and the further values go by their labels (fact_ops.h).
    EXPECT_EQ(TargetLine(MRG_LINE_2), u"Hull");
    char16_t ripon[8] = {};
    Line_Get(target_, Mrg_GetFactLineEx(target_, target_mrg_, MRG_LINE_0, 1), MRG_LINE_0, ripon, 8);
    EXPECT_EQ(std::u16string(ripon), u"Ripon");
    const std::uint32_t line = Mrg_GetFactLine(target_, target_mrg_, MRG_LINE_1);
    // The copied chain must name the target marriage as its owner, since the owner number it had
    // in the source file means nothing in this one.
    EXPECT_EQ(Block_GetOwner(target_, line, AUX_OWNER), target_mrg_);
    char16_t number[kMrgRefNumCells];
    EXPECT_EQ(std::u16string(Mrg_GetRefNum(target_, target_mrg_, MRG_REF_NUM, number)), u"R-17");
    for (FIELDCODE code : {MRG_SOURCE_0, MRG_SOURCE_1, MRG_SOURCE_2}) {
      EXPECT_EQ(TargetSource(code), mapped) << code;
      // A second citation here would mean that the copy had added the list twice.
      EXPECT_EQ(TargetSource(code, 2), 0u) << code;
    }
    EXPECT_EQ(MasterSource_PeekUseCount(target_, mapped), uses + 3);
    const std::uint32_t m = Mrg_GetGroupRef(target_, target_mrg_, MRG_GROUP_M);
    EXPECT_EQ(Block_GetOwner(target_, m, AUX_OWNER), target_mrg_);
  }
  // The source is as it was.
  EXPECT_EQ(Mrg_CountChildren(file_, source_mrg_), 6u);
  EXPECT_EQ(Line(source_mrg_, MRG_LINE_2), u"Hull");
}

// Version 29 takes the third fact's citation chain as it is stored, while version 28 takes the
// citations as text. The footnote hook has to be in place before Fact_Text and the copies run,
// since both need the same text, and its 300 characters make sure the 256-character cut is
// reached.
TEST_F(MarriageCopyTest, OlderTargetsGetTheThreeFactsInTheirOwnForms) {
  // Citations as text come from the source layer's footnotes.
  const ScopedHook footnotes(Data_Hooks().Citation_Text,
                             [](FamilyFile*, std::uint32_t, int, unsigned, std::uint32_t,
                                std::uint32_t, std::uint32_t, char* out, std::size_t size) {
                               std::snprintf(out, size, "%s", std::string(300, 'c').c_str());
                             });
  const std::string as_text = Fact_Text(file_, 0, source_mrg_, 0, 0, 0, MRG_SOURCE_2,
                                        kCitationTextFormat, 0, 0, 0, 0, 0, 0, 0, 0, 0);
  ASSERT_GT(as_text.size(), 256u);
  const std::uint32_t source_group = Mrg_GetGroupRef(file_, source_mrg_, MRG_GROUP_M);
  const std::uint32_t source_chain = WordOf(source_group, kGroupMSources + 8);
  std::string source_bytes(Chain_GetLength(file_, source_chain), '\0');
  Chain_Read(file_, source_chain, source_bytes.data(), 0, std::uint32_t(source_bytes.size()));
  const struct {
    int version;
    std::string citation2;
  } cases[] = {{29, source_bytes}, {28, ""}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.version);
    target_mrg_ = Mrg_Create(target_, 0);
    Mrg_CopyToFileOld(file_, source_mrg_, target_, target_mrg_, nullptr, c.version);
    EXPECT_EQ(Mrg_GetLink(target_, target_mrg_, MRG_HUSBAND, 0), 7u);
    EXPECT_EQ(Mrg_CountChildren(target_, target_mrg_), 0u);
    // A two-part date keeps its first part; lines are cut to 81 characters.
    EXPECT_EQ(Mrg_GetFactDate(target_, target_mrg_, MRG_DATE_0),
              DateNew(DateOld(kTwoPartLow, kTwoPartHigh)));
    EXPECT_EQ(date_high(Mrg_GetFactDate(target_, target_mrg_, MRG_DATE_0)), 0u);
    // The source line has 100 characters, so 19 are lost in an older target.
    EXPECT_EQ(TargetLine(MRG_LINE_0), std::u16string(81, u'a'));
    EXPECT_EQ(TargetLine(MRG_LINE_2), u"Hull");
    char16_t number[kMrgRefNumCells];
    EXPECT_EQ(std::u16string(Mrg_GetRefNum(target_, target_mrg_, MRG_REF_NUM, number)), u"R-17");
    const std::uint32_t m = Mrg_GetGroupRef(target_, target_mrg_, MRG_GROUP_M);
    const std::uint32_t citation = Le_Get32(Block_Get(target_, m, 0), kGroupMSources + 8);
    ASSERT_NE(citation, 0u);
    EXPECT_EQ(Block_GetFieldCode(target_, citation, AUX_FIELDCODE), MRG_SOURCE_2);
    if (c.version == 29) {
      EXPECT_EQ(TargetCitation(2), c.citation2);
    } else {
      // The citations as text: 256 characters of 16 bits and the terminator.
      std::u16string text(300, u'\0');
      Line_Get(target_, citation, MRG_SOURCE_2, text.data(), text.size());
      EXPECT_EQ(std::u16string(text.c_str()),
                std::u16string(as_text.begin(), as_text.begin() + 256));
    }
  }
  // With a map, the target's citations are remapped: each adds a use of the mapped source.
  const MasterSourceMap* map = Map(29);
  const std::uint32_t mapped = Citation_MapSource(map->pairs, source_);
  const std::uint32_t uses = MasterSource_PeekUseCount(target_, mapped);
  Mrg_CopyToFileOld(file_, source_mrg_, target_, Mrg_Create(target_, 0), map, 29);
  EXPECT_EQ(MasterSource_PeekUseCount(target_, mapped), uses + 3);
  // Version 29 and below through the general entry, the older road.
  target_mrg_ = Mrg_Create(target_, 0);
  // The line cut to 81 characters shows that the general entry took the older way for this
  // version.
  Mrg_CopyToFile(file_, source_mrg_, target_, target_mrg_, nullptr, 29);
  EXPECT_EQ(TargetLine(MRG_LINE_0), std::u16string(81, u'a'));
  EXPECT_EQ(MasterSource_PeekUseCount(target_, mapped), uses + 3) << "no map: nothing remapped";
}

// Repair tests each reference against the number of blocks and zeroes those that cannot exist, in
// the marriage record and in its MRG_GROUP_M. References within the range stay, even one like 3
// that was never set up as a citation list.
TEST_F(MarriageTest, RepairClearsReferencesPastTheBlockCount) {
  const std::uint32_t mrg = Mrg_Create(file_, 0);
  Mrg_SetRefNum(file_, mrg, MRG_REF_NUM, u"1");
  Mrg_SetFactLine(file_, mrg, MRG_LINE_1, u"York");
  const std::uint32_t m = Mrg_GetGroupRef(file_, mrg, MRG_GROUP_M);
  const std::uint32_t line1 = WordOf(mrg, kMrgLine1);
  // Block numbers start at 0, so the count itself is the first number without a block. Adding the
  // field's offset below keeps each value past the end and makes it different for each field.
  const std::uint32_t past = Block_GetCount(file_);
  for (std::uint32_t at : {kMrgLine0, kMrgAttachList, kMrgGroupN}) {
    Le_Put32(Block_Get(file_, mrg, 1), at, past + at);
  }
  for (std::uint32_t at : {kGroupMLine2, kGroupMSources + 8}) {
    Le_Put32(Block_Get(file_, m, 1), at, past);
  }
  Le_Put32(Block_Get(file_, m, 1), kGroupMSources, 3);  // in range: kept
  Mrg_RepairLinks(file_, mrg);
  for (std::uint32_t at : {kMrgLine0, kMrgAttachList, kMrgGroupN}) EXPECT_EQ(WordOf(mrg, at), 0u);
  EXPECT_EQ(WordOf(mrg, kMrgLine1), line1);
  EXPECT_EQ(WordOf(mrg, kMrgGroupM), m);
  EXPECT_EQ(WordOf(m, kGroupMLine2), 0u);
  EXPECT_EQ(WordOf(m, kGroupMSources + 8), 0u);
  EXPECT_EQ(WordOf(m, kGroupMSources), 3u);
  // A MRG_GROUP_M past the end is cleared and not read.
  Le_Put32(Block_Get(file_, mrg, 1), kMrgGroupM, past);
  // The group's own number has to be tested before its fields are, since there is no block behind
  // it to read.
  Mrg_RepairLinks(file_, mrg);
  EXPECT_EQ(WordOf(mrg, kMrgGroupM), 0u);
}

TEST_F(MarriageTest, TheUpgradeRepacksKindAndStatusOfEveryMarriageOnly) {
  const std::uint32_t a = Mrg_Create(file_, 0);
  const std::uint32_t b = Mrg_Create(file_, 0);
  const std::uint32_t other = Block_Alloc(file_, MRG_GROUP_M, a, 9);
  // The old byte has the kind in its low three bits and the status in the next three. 0x1A is kind
  // 2 with status 3 and becomes 0x32; 0x3F is 7 and 7 and becomes 0x77. The third block holds the
  // same 0x1A at the same offset but is no marriage, so it must stay as it is.
  const struct {
    std::uint32_t block;
    std::uint8_t before;
    std::uint8_t after;
  } cases[] = {{a, 0x1A, 0x32}, {b, 0x3F, 0x77}, {other, 0x1A, 0x1A}};
  for (const auto& c : cases) Le_Put8(Block_Get(file_, c.block, 1), kMrgKindStatus, c.before);
  Store_Hooks().Mrg_UpgradeAll(file_);
  for (const auto& c : cases) {
    EXPECT_EQ(Le_Get8(BlockOf(c.block), kMrgKindStatus), c.after) << c.block;
  }
}

}  // namespace
