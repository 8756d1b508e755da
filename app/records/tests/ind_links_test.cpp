/*
 * Checks how an individual's links to parent families, marriages and attachments read back, and in
 * which bytes of the record and its overflow chains they are stored. The tests write through the
 * setters, mostly on the one individual id_ in file_, then compare the getters' answers with the
 * raw fields. Positions count from 1; position 0 means the last entry when a link is read and a
 * new entry when one is written. Tests that empty their lists compare the block count with
 * blocks_before_ to see that the chains were given back. Within a test the steps build on each
 * other, so their order matters.
 */
#include "app/records/ind_links.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "app/records/ind_fields.h"
#include "app/records/ind_record.h"
#include "app/records/marriage.h"
#include "app/records/tests/support/ind_fixture.h"
#include "app/records/tests/support/ind_values.h"
#include "app/store/block.h"
#include "app/store/chain.h"
#include "platform/le_bytes.h"

namespace {

// Adds list-shaped reads to the one-individual fixture, so that a test can compare a whole list in
// one expectation. The helpers only read, and they go by the current file_ and id_, so they also
// work after Reopen.
class IndLinksTest : public OneIndividualTest {
 protected:
  // Any code but IND_MARRIAGES is counted as parent families. The loop starts at 1 because
  // position 0 would give the last link again.
  std::vector<std::uint32_t> Links(unsigned code) const {
    std::vector<std::uint32_t> links;
    const std::uint32_t count =
        code == IND_MARRIAGES ? Ind_CountMarriages(file_, id_) : Ind_CountParents(file_, id_);
    for (std::uint32_t p = 1; p <= count; ++p) links.push_back(Ind_GetLink(file_, id_, code, p));
    return links;
  }
  // Zero entries inside the list are kept, so the result shows gaps as well as the length.
  std::vector<std::uint32_t> Attachments() const {
    std::vector<std::uint32_t> entries;
    for (std::uint32_t p = 1; p <= Ind_GetAttachCount(file_, id_); ++p) {
      entries.push_back(Ind_GetAttach(file_, id_, IND_ATTCHS, p));
    }
    return entries;
  }
  // Zero means that the record has no IND_GROUP_E sub-record.
  std::uint32_t GroupE() const { return Ind_GetGroupRef(file_, id_, IND_GROUP_E); }
  // The relation byte of parent family `position` (2 on) as stored.
  std::uint8_t RelationByte(std::uint32_t position) const {
    // Filled with a value the tests do not expect, so that a read that stores nothing cannot pass
    // for a zero relation byte.
    unsigned char byte = 0xEE;
    // An entry is 5 bytes: a four-byte link, then the relation byte. Position 2 is the chain's
    // first entry, so its byte is at 4 and that of position 3 at 9. Position 1 lives in the
    // record, and passing it here would wrap the unsigned offset.
    Chain_Read(file_, Ind_GroupWord(file_, id_, IND_GROUP_E, kGroupEParents), &byte,
               (position - 2) * 5 + 4, 1);
    return byte;
  }
};

using Ids = std::vector<std::uint32_t>;

TEST_F(IndLinksTest, ParentFamiliesGrowFromTheRecordIntoGroupEAndAreCutFromAPosition) {
  EXPECT_EQ(Ind_CountParents(file_, id_), 0u);
  // Asking for the last link of an empty list gives 0.
  EXPECT_EQ(Ind_GetLink(file_, id_, IND_PARENTS_MARRIAGES, 0), 0u);

  // The first family goes into the record's own field; only the second and later ones need the
  // chain.
  Ind_SetLink(file_, id_, IND_PARENTS_MARRIAGES, 0, 100);
  EXPECT_EQ(Links(IND_PARENTS_MARRIAGES), (Ids{100}));
  EXPECT_EQ(U32Of(id_, kIndParentFamily.offset), 100u);
  EXPECT_EQ(GroupE(), 0u) << "one parent family needs no sub-record";

  Ind_SetLink(file_, id_, IND_PARENTS_MARRIAGES, 0, 200);
  Ind_SetLink(file_, id_, IND_PARENTS_MARRIAGES, 9, 300);  // past the end: appended
  EXPECT_EQ(Links(IND_PARENTS_MARRIAGES), (Ids{100, 200, 300}));
  EXPECT_NE(GroupE(), 0u);
  // Two entries of 5 bytes, for 200 and 300; 100 stays in the record and is not counted.
  EXPECT_EQ(Chain_GetLength(file_, Ind_GroupWord(file_, id_, IND_GROUP_E, kGroupEParents)), 10u);
  EXPECT_EQ(RelationByte(2), 0) << "an added link starts with a zero relation byte";
  // Position 0 reads the last link, here the third, while a position past the end reads 0.
  EXPECT_EQ(Ind_GetLink(file_, id_, IND_PARENTS_MARRIAGES, 0), 300u);
  EXPECT_EQ(Ind_GetLink(file_, id_, IND_PARENTS_MARRIAGES, 4), 0u);

  Ind_SetLink(file_, id_, IND_PARENTS_MARRIAGES, 2, 250);  // replaced in place
  EXPECT_EQ(Links(IND_PARENTS_MARRIAGES), (Ids{100, 250, 300}));
  Ind_SetLink(file_, id_, IND_PARENTS_MARRIAGES, 3, 0);  // cut from position 3
  EXPECT_EQ(Links(IND_PARENTS_MARRIAGES), (Ids{100, 250}));

  // Position 2 cut: the chain and then the emptied IND_GROUP_E go.
  Ind_SetLink(file_, id_, IND_PARENTS_MARRIAGES, 2, 0);
  EXPECT_EQ(Links(IND_PARENTS_MARRIAGES), (Ids{100}));
  EXPECT_EQ(GroupE(), 0u);
  // Equal counts mean that both the chain's block and the sub-record's were released.
  EXPECT_EQ(Block_GetUsed(file_), blocks_before_);

  // Position 1 cut: every later family goes with it.
  Ind_SetLink(file_, id_, IND_PARENTS_MARRIAGES, 0, 200);
  Ind_SetLink(file_, id_, IND_PARENTS_MARRIAGES, 0, 300);
  Ind_SetLink(file_, id_, IND_PARENTS_MARRIAGES, 1, 0);
  EXPECT_EQ(Ind_CountParents(file_, id_), 0u);
  EXPECT_EQ(GroupE(), 0u);
  EXPECT_EQ(Block_GetUsed(file_), blocks_before_);
}

TEST_F(IndLinksTest, MarriagesFillFourSlotsThenTheirChainAndAZeroSlotDropsTheChain) {
  // Marriages 10 to 40 fill the four slots in the record; 50 and 60 go to the chain.
  for (std::uint32_t m = 1; m <= 6; ++m) Ind_SetLink(file_, id_, IND_MARRIAGES, 0, m * 10);
  EXPECT_EQ(Links(IND_MARRIAGES), (Ids{10, 20, 30, 40, 50, 60}));
  const std::uint32_t chain = U32Of(id_, kIndGroupG.offset);
  ASSERT_NE(chain, 0u);
  // Two four-byte ids. Unlike the parent entries, these carry no relation byte.
  EXPECT_EQ(Chain_GetLength(file_, chain), 8u);
  // The record's field names this chain directly, with no sub-record between as for IND_GROUP_E,
  // so the chain itself carries the group's code.
  EXPECT_EQ(Block_GetFieldCode(file_, chain, AUX_FIELDCODE), IND_GROUP_G);
  EXPECT_EQ(Ind_GetLink(file_, id_, IND_MARRIAGES, 0), 60u);

  Ind_SetLink(file_, id_, IND_MARRIAGES, 5, 55);
  // Writing 0 to a chained position cuts the list there; the fifth marriage, just replaced by 55,
  // has to stay.
  Ind_SetLink(file_, id_, IND_MARRIAGES, 6, 0);
  EXPECT_EQ(Links(IND_MARRIAGES), (Ids{10, 20, 30, 40, 55}));
  // Cutting the chain's first entry leaves it empty, so the chain is freed and the record's field
  // returns to 0.
  Ind_SetLink(file_, id_, IND_MARRIAGES, 5, 0);
  EXPECT_EQ(Links(IND_MARRIAGES), (Ids{10, 20, 30, 40}));
  EXPECT_EQ(U32Of(id_, kIndGroupG.offset), 0u);

  // Marriage 2 cleared with six marriages: slots 3 and 4 stay where they are, the count stops at
  // the gap, and the fifth and sixth are freed.
  Ind_SetLink(file_, id_, IND_MARRIAGES, 0, 50);
  Ind_SetLink(file_, id_, IND_MARRIAGES, 0, 60);
  Ind_SetLink(file_, id_, IND_MARRIAGES, 2, 0);
  EXPECT_EQ(Ind_CountMarriages(file_, id_), 1u);
  // Slots are four bytes wide, so slot 3 is at 8 and slot 4 at 12. They are read raw because the
  // count of 1 hides them from Links.
  EXPECT_EQ(U32Of(id_, kIndMarriages.offset + 8), 30u);
  EXPECT_EQ(U32Of(id_, kIndMarriages.offset + 12), 40u);
  EXPECT_EQ(U32Of(id_, kIndGroupG.offset), 0u);
  EXPECT_EQ(Block_GetUsed(file_), blocks_before_);

  const std::uint32_t other = Ind_Create(file_);
  EXPECT_EQ(Ind_GetLink(file_, other, IND_MARRIAGES, 0), 0u);
  EXPECT_EQ(Ind_GetLink(file_, other, IND_MARRIAGES, 1), 0u);
}

// The same attribute has two homes, chosen by position: the record's flag word for the first
// family, and the family's own relation byte for later ones.
TEST_F(IndLinksTest, ParentLinkAttributesLiveInTheFlagWordThenInTheRelationByte) {
  // Each row gives one attribute's bits in both places. For IND_PARENTAGES_1 the value 5 becomes 5
  // << 7 = 640 in the flag word and 5 << 1 = 10 in the relation byte.
  const struct {
    unsigned code;
    unsigned value;
    std::uint16_t flag_field;  // its bits in the flag word, for position 1
    std::uint16_t flag_bits;   // the value there
    std::uint8_t byte_bits;    // the value in the relation byte, for position 2
  } cases[] = {
      {IND_PARENTAGES_1, 5, 7u << 7, 5u << 7, 5u << 1},
      {IND_PARENTAGES_2, 6, 7u << 10, 6u << 10, 6u << 5},
      {IND_IN_TREES_REPORTS_1, 1, 1u << 0, 1u << 0, 1u << 0},
      {IND_IN_TREES_REPORTS_2, 1, 1u << 14, 1u << 14, 1u << 4},
  };
  // Relations and use flags have separate functions; the code picks the one that accepts it, so
  // that one loop can run all rows.
  const auto get = [&](unsigned code, std::uint32_t p) {
    return code == IND_PARENTAGES_1 || code == IND_PARENTAGES_2
               ? Ind_GetParentage(file_, id_, code, p)
               : unsigned(Ind_GetParentUseFlag(file_, id_, code, p));
  };
  const auto set = [&](unsigned code, std::uint32_t p, unsigned v) {
    if (code == IND_PARENTAGES_1 || code == IND_PARENTAGES_2) {
      Ind_SetParentage(file_, id_, code, p, v);
    } else {
      Ind_SetParentUseFlag(file_, id_, code, p, v);
    }
  };
  // Two families are needed: position 1 then tests the flag word and position 2 the relation byte.
  Ind_SetLink(file_, id_, IND_PARENTS_MARRIAGES, 0, 100);
  Ind_SetLink(file_, id_, IND_PARENTS_MARRIAGES, 0, 200);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.code);
    // Both are taken anew for each row, because the value set at position 1 is left in place and
    // the flag word fills up as the rows go by.
    const std::uint16_t flags = FlagsOf(id_);
    const std::uint8_t byte = RelationByte(2);
    set(c.code, 1, c.value);
    set(c.code, 2, c.value);
    EXPECT_EQ(get(c.code, 1), c.value);
    EXPECT_EQ(get(c.code, 0), c.value);  // the last link
    // Only the attribute's own field may change; the bits set by earlier rows must still be there.
    EXPECT_EQ(FlagsOf(id_), (flags & ~c.flag_field) | c.flag_bits);
    EXPECT_EQ(RelationByte(2), byte | c.byte_bits) << "the other attributes are kept";
    set(c.code, 2, 0);
    // Position 2 is put back to 0, so each row starts with the same relation byte.
    EXPECT_EQ(RelationByte(2), byte);
    // Reading one past the end gives 0.
    EXPECT_EQ(get(c.code, 3), 0u);
  }
  // The relation is 3 bits, the flags 1.
  Ind_SetParentage(file_, id_, IND_PARENTAGES_1, 1, 9);
  // 9 is 1001 in binary, and its low three bits leave 1.
  EXPECT_EQ(Ind_GetParentage(file_, id_, IND_PARENTAGES_1, 1), 1u);

  // An attribute written one past the end adds a link with marriage 0 and only that attribute.
  Ind_SetParentage(file_, id_, IND_PARENTAGES_2, 0, 3);
  // The attribute was written at position 0, which adds an entry here although it reads the last
  // one. The link to no family still counts as an entry.
  EXPECT_EQ(Links(IND_PARENTS_MARRIAGES), (Ids{100, 200, 0}));
  EXPECT_EQ(RelationByte(3), 3u << 5);
  // Giving the entry its family replaces only the link; the relation byte beside it is kept.
  Ind_SetLink(file_, id_, IND_PARENTS_MARRIAGES, 3, 300);
  EXPECT_EQ(Ind_GetParentage(file_, id_, IND_PARENTAGES_2, 3), 3u);

  // With no parent family, the first family's attributes are still the flag word's.
  const std::uint32_t other = Ind_Create(file_);
  // Position 0 falls on the first family here, so the bit goes to the flag word and no link is
  // added, unlike the write at position 0 with two families above.
  Ind_SetParentUseFlag(file_, other, IND_IN_TREES_REPORTS_2, 0, 1);
  EXPECT_EQ(FlagsOf(other), kIndNewFlags | kIndFlagInTreesReports2);
  EXPECT_EQ(Ind_CountParents(file_, other), 0u);
  EXPECT_EQ(Ind_GetGroupRef(file_, other, IND_GROUP_E), 0u);
}

// The one-read form of the lists against position-by-position reads, over the layouts that
// differ: no links, one family in the record, families in the chain with their own attributes,
// a link to no family, marriages past the four slots, and a gap in the slots with marriages
// left in the chain behind it.
TEST_F(IndLinksTest, ReadingTheWholeListGivesWhatEachPositionGives) {
  // Can be called after any change, since it compares the two ways of reading on the record as it
  // stands and expects no fixed values.
  const auto expect_same = [&](const char* what) {
    SCOPED_TRACE(what);
    std::vector<std::uint32_t> families;
    std::vector<std::uint8_t> relations;
    Ind_ReadLinks(file_, id_, IND_PARENTS_MARRIAGES, &families, &relations);
    EXPECT_EQ(families, Links(IND_PARENTS_MARRIAGES));
    ASSERT_EQ(relations.size(), families.size());
    for (std::uint32_t p = 1; p <= families.size(); ++p) {
      // The first family's attributes come from the flag word, yet the list must give them in the
      // same bit layout as a stored relation byte.
      const std::uint8_t byte = relations[p - 1];
      // For a link to no family the list gives a zero byte, even when attributes are stored with
      // it, as for the third link below.
      const bool none = families[p - 1] == 0;
      EXPECT_EQ((byte >> kRelationParentage1Shift) & 7,
                none ? 0u : Ind_GetParentage(file_, id_, IND_PARENTAGES_1, p));
      EXPECT_EQ((byte >> kRelationParentage2Shift) & 7,
                none ? 0u : Ind_GetParentage(file_, id_, IND_PARENTAGES_2, p));
      EXPECT_EQ((byte & kRelationInTreesReports1) != 0,
                !none && Ind_GetParentUseFlag(file_, id_, IND_IN_TREES_REPORTS_1, p) != 0);
      EXPECT_EQ((byte & kRelationInTreesReports2) != 0,
                !none && Ind_GetParentUseFlag(file_, id_, IND_IN_TREES_REPORTS_2, p) != 0);
    }
    // Starts with an entry that must be gone afterwards: the read replaces the vector's contents
    // and does not add to them.
    std::vector<std::uint32_t> marriages = {99};
    // Marriages have no relation bytes, so no vector is passed for them.
    Ind_ReadLinks(file_, id_, IND_MARRIAGES, &marriages, nullptr);
    EXPECT_EQ(marriages, Links(IND_MARRIAGES));
  };
  expect_same("nothing");
  Ind_SetLink(file_, id_, IND_PARENTS_MARRIAGES, 0, 100);
  Ind_SetParentage(file_, id_, IND_PARENTAGES_2, 1, 3);
  Ind_SetParentUseFlag(file_, id_, IND_IN_TREES_REPORTS_1, 1, 1);
  Ind_SetLink(file_, id_, IND_MARRIAGES, 0, 10);
  expect_same("one of each");
  Ind_SetLink(file_, id_, IND_PARENTS_MARRIAGES, 0, 200);
  Ind_SetParentage(file_, id_, IND_PARENTAGES_1, 2, 2);
  Ind_SetParentUseFlag(file_, id_, IND_IN_TREES_REPORTS_2, 2, 1);
  Ind_SetParentage(file_, id_, IND_PARENTAGES_2, 0, 5);  // a third link, to no family
  for (std::uint32_t m = 2; m <= 6; ++m) Ind_SetLink(file_, id_, IND_MARRIAGES, 0, m * 10);
  expect_same("chains");
  // Marriage 2 cleared: the count stops at the gap; a marriage appended after it lands in the
  // second slot again, the later slots still holding theirs.
  Ind_SetLink(file_, id_, IND_MARRIAGES, 2, 0);
  // With slot 2 filled again the count runs on into the old slots 3 and 4, so 30 and 40 are listed
  // after 70.
  Ind_SetLink(file_, id_, IND_MARRIAGES, 0, 70);
  expect_same("a gap in the slots");
}

// Positions 2 to 5 are used here for preferred pictures, and the scrapbook starts at position 10.
TEST_F(IndLinksTest, TheAttachmentListGrowsWithZerosAndItsTruncationClearsPreferredPictures) {
  EXPECT_EQ(Ind_GetAttachCount(file_, id_), 0u);
  EXPECT_EQ(Ind_HasNote(file_, id_), 0);
  // Writing far past the end of an empty list makes it 12 long, with zeros in the 11 positions
  // before.
  Ind_SetAttach(file_, id_, IND_ATTCHS, 12, 512);
  Ids expected(12, 0);
  expected[11] = 512;
  EXPECT_EQ(Attachments(), expected);
  EXPECT_EQ(Block_GetFieldCode(file_, U32Of(id_, kIndAttachList.offset), AUX_FIELDCODE),
            IND_ATTCHS);

  Ind_SetAttach(file_, id_, IND_ATTCHS, 10, 510);
  // Position 0 adds the entry at 13, after the 512 at position 12.
  Ind_SetAttach(file_, id_, IND_ATTCHS, 0, 513);
  Ind_SetAttach(file_, id_, IND_ATTCHS, 1, 501);  // the note
  Ind_SetAttach(file_, id_, IND_ATTCHS, 2, 512);  // preferred pictures name scrapbook entries
  Ind_SetAttach(file_, id_, IND_ATTCHS, 3, 510);
  Ind_SetAttach(file_, id_, IND_ATTCHS, 4, 512);
  EXPECT_EQ(Ind_GetAttachCount(file_, id_), 13u);
  EXPECT_EQ(Ind_GetAttach(file_, id_, IND_ATTCHS, 0), 513u);
  EXPECT_EQ(Ind_HasNote(file_, id_), 1);
  EXPECT_EQ(Ind_HasManyAttach(file_, id_), 1);
  // Entries past the ninth: 13 - 9 = 4. The zero at position 11 is counted too.
  EXPECT_EQ(Ind_AttachOverflow(file_, id_), 4u);

  // Clears 512 from the pictures at 2 and 4 but leaves the scrapbook entry at 12. Nothing moves
  // up, so the length stays 13.
  Ind_RemoveAttachRef(file_, id_, 512);
  EXPECT_EQ(Attachments(), (Ids{501, 0, 510, 0, 0, 0, 0, 0, 0, 510, 0, 512, 513}));

  Ind_SetAttach(file_, id_, IND_ATTCHS, 5, 513);
  // The argument is the number of entries to keep. The picture at 3 stays, because 510 is still in
  // the scrapbook at position 10.
  Ind_TruncateAttach(file_, id_, 10);  // 512 and 513 go: the picture naming 513 is cleared
  EXPECT_EQ(Attachments(), (Ids{501, 0, 510, 0, 0, 0, 0, 0, 0, 510}));
  Ind_TruncateAttach(file_, id_, 11);  // nothing to drop
  EXPECT_EQ(Ind_GetAttachCount(file_, id_), 10u);

  // Dropping position 10 takes 510 with it, so the picture at 3 is cleared as well. The note at 1
  // is not a picture and stays.
  Ind_TruncateAttach(file_, id_, 9);  // the scrapbook empties
  EXPECT_EQ(Attachments(), (Ids{501, 0, 0, 0, 0, 0, 0, 0, 0}));
  EXPECT_EQ(Ind_HasManyAttach(file_, id_), 0);
  EXPECT_EQ(Ind_AttachOverflow(file_, id_), 0u);
  // Keeping nothing frees the chain and sets the record's field to 0.
  Ind_TruncateAttach(file_, id_, 0);
  EXPECT_EQ(U32Of(id_, kIndAttachList.offset), 0u);
  EXPECT_EQ(Block_GetUsed(file_), blocks_before_);
}

TEST_F(IndLinksTest, ForeignCodesReadZeroAndChangeNothing) {
  Ind_SetLink(file_, id_, IND_PARENTS_MARRIAGES, 0, 100);
  Ind_SetLink(file_, id_, IND_MARRIAGES, 0, 200);
  Ind_SetAttach(file_, id_, IND_ATTCHS, 0, 300);
  unsigned char before[kIndRecordSize];
  // A copy of the whole record, so that a stray write to any field shows up, not just one to the
  // links.
  std::memcpy(before, Ind_RecordAddress(file_, id_, 0), kIndRecordSize);
  // The casts give the braced list a single element type, which the loop needs.
  for (unsigned code : {unsigned(IND_SEX), unsigned(IND_ATTCHS), unsigned(MRG_CHILDREN)}) {
    EXPECT_EQ(Ind_GetLink(file_, id_, code, 1), 0u);
    Ind_SetLink(file_, id_, code, 1, 7);
  }
  // A relation code is foreign to the use-flag functions, and the next loop tries the reverse.
  for (unsigned code : {unsigned(IND_PARENTAGES_1), unsigned(IND_SEX)}) {
    EXPECT_EQ(Ind_GetParentUseFlag(file_, id_, code, 1), 0);
    Ind_SetParentUseFlag(file_, id_, code, 1, 1);
  }
  for (unsigned code : {unsigned(IND_IN_TREES_REPORTS_1), unsigned(IND_SEX)}) {
    EXPECT_EQ(Ind_GetParentage(file_, id_, code, 1), 0u);
    Ind_SetParentage(file_, id_, code, 1, 3);
  }
  EXPECT_EQ(Ind_GetAttach(file_, id_, IND_MARRIAGES, 1), 0u);
  Ind_SetAttach(file_, id_, IND_MARRIAGES, 1, 9);
  EXPECT_EQ(std::memcmp(before, Ind_RecordAddress(file_, id_, 0), kIndRecordSize), 0);
  // The attachments are kept outside the record, so the byte comparison alone would miss a change
  // to them.
  EXPECT_EQ(Attachments(), (Ids{300}));
}

TEST_F(IndLinksTest, TheSpouseIsThePartnerInThePreferredMarriage) {
  EXPECT_EQ(Ind_GetSpouse(file_, id_, IND_SPOUSE), 0u) << "no marriage";
  std::uint32_t wives[2] = {};
  for (std::uint32_t& wife : wives) {
    wife = Ind_Create(file_);
    const std::uint32_t marriage = Mrg_Create(file_, 0);
    // The marriage must name both partners and the individual must list the marriage, since the
    // spouse is found by going from one to the other.
    Mrg_SetLink(file_, marriage, MRG_HUSBAND, 0, id_);
    Mrg_SetLink(file_, marriage, MRG_WIFE, 0, wife);
    Ind_SetLink(file_, id_, IND_MARRIAGES, 0, marriage);
  }
  EXPECT_EQ(Ind_GetSpouse(file_, id_, IND_SPOUSE), wives[0]) << "the first is preferred at first";
  // The preferred marriage is a position in the individual's list counted from 1, not a marriage
  // id.
  Ind_SetNumber(file_, id_, IND_PREF_MRG, 2);
  EXPECT_EQ(Ind_GetSpouse(file_, id_, IND_SPOUSE), wives[1]);
  // A code other than IND_SPOUSE gives 0 even though there is a spouse.
  EXPECT_EQ(Ind_GetSpouse(file_, id_, IND_SPOUSE_AKA), 0u);
}

// The lists are made long enough to need their chains: a fifth marriage, a second parent family
// with a relation, and an eleventh attachment.
TEST_F(IndLinksTest, LinksSurviveACommitAndAReopen) {
  for (std::uint32_t m = 1; m <= 5; ++m) Ind_SetLink(file_, id_, IND_MARRIAGES, 0, m);
  Ind_SetLink(file_, id_, IND_PARENTS_MARRIAGES, 0, 40);
  Ind_SetLink(file_, id_, IND_PARENTS_MARRIAGES, 0, 41);
  Ind_SetParentage(file_, id_, IND_PARENTAGES_1, 2, 4);
  Ind_SetAttach(file_, id_, IND_ATTCHS, 11, 77);
  Reopen();
  EXPECT_EQ(Links(IND_MARRIAGES), (Ids{1, 2, 3, 4, 5}));
  EXPECT_EQ(Links(IND_PARENTS_MARRIAGES), (Ids{40, 41}));
  EXPECT_EQ(Ind_GetParentage(file_, id_, IND_PARENTAGES_1, 2), 4u);
  EXPECT_EQ(Ind_GetAttach(file_, id_, IND_ATTCHS, 11), 77u);
  EXPECT_EQ(Ind_GetAttachCount(file_, id_), 11u);
}

TEST_F(IndLinksTest, AnIdOutsideTheRecordsIsRefused) {
  // Valid ids run from 1 to Ind_Limit - 1, so these two are the nearest ones outside on either
  // side. Both a read and a write must raise the error.
  EXPECT_EQ(Raised([&] { Ind_GetLink(file_, 0, IND_MARRIAGES, 1); }), 523);
  EXPECT_EQ(Raised([&] { Ind_SetLink(file_, Ind_Limit(file_), IND_MARRIAGES, 1, 5); }), 523);
}

}  // namespace
