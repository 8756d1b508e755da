/*
 * Exercises reading and writing one individual's fields by field code, and checks where each value
 * lands. Some values sit in the fixed record, others in sub-records called groups that are created
 * on the first real value and released once everything in them is empty, and long texts go to
 * chains. Many tests therefore compare the number of used blocks with the count taken before,
 * which exposes leaks. Names and the birth date also feed two indexes, whose order is checked
 * after each change. Values with an index above 0 and user-defined facts take another route, to
 * the fact-value layer.
 */
#include "app/records/ind_fields.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "app/names/stored_name.h"
#include "app/records/fact_types.h"
#include "app/records/fact_values.h"
#include "app/records/ind_record.h"
#include "app/records/tests/support/ind_fixture.h"
#include "app/records/tests/support/ind_values.h"
#include "app/store/block.h"
#include "app/store/chain.h"
#include "app/store/text_chain.h"
#include "platform/le_bytes.h"
#include "wrapper/date_packed.h"

namespace {

// Works on the individual id_ in file_, both supplied by the base fixture, along with
// blocks_before_, the block count that tests return to once their values are emptied.
class IndFieldsTest : public OneIndividualTest {
 protected:
  void SetUp() override { OneIndividualTest::SetUp(); }

  std::uint32_t Group(unsigned group) const { return Ind_GetGroupRef(file_, id_, group); }
  std::uint32_t HWord(std::uint32_t at) const { return Ind_GroupWord(file_, id_, IND_GROUP_H, at); }
  // Takes two steps, first the chain that the code leads to, then the text within it. The code is
  // passed again because address lines share one chain and the code selects the part.
  std::u16string Line(unsigned code) const {
    char16_t text[300];
    return Line_Get(file_, Ind_GetFactLine(file_, id_, code), FIELDCODE(code), text, 300);
  }
};

// A date word has the year from bit 16, the month from bit 9, the day from bit 3 and the kind in
// the lowest three bits. This one is 3 May 1900; the one below leaves month and day at 0.
constexpr std::uint32_t kExact1900 = 1900u << 16 | 5u << 9 | 3u << 3 | kDateExact;
constexpr std::uint32_t kAbout1850 = 1850u << 16 | kDateAbout;
// A two-part date: 1 Jan 1900 to 1901 (second kind 1: a range).
constexpr std::uint32_t kTwoPartLow = 1900u << 16 | 1u << 9 | 1u << 3 | kDateTwoPart;
constexpr std::uint32_t kTwoPartHigh = 1901u << 16 | 1u;

TEST_F(IndFieldsTest, EveryFactDateLivesInItsSlotAndIsReachedByAnyCodeOfItsFact) {
  for (unsigned slot = 0; slot < 15; ++slot) {
    SCOPED_TRACE(slot);
    // Each slot gets its own year, 1900 up to 1914, so a value written to the wrong slot cannot
    // pass unnoticed.
    const std::uint32_t low = kExact1900 + (slot << 16);
    Ind_SetFactDate(file_, id_, IND_DATE_0 + slot, low, 0);
    EXPECT_EQ(Ind_GetFactDate(file_, id_, IND_DATE_0 + slot), make_date(low, 0));
    EXPECT_EQ(Ind_GetFactDate(file_, id_, IND_LINE_0 + slot), make_date(low, 0));
    EXPECT_EQ(Ind_GetFactDate(file_, id_, IND_SOURCE_0 + slot), make_date(low, 0));
    std::uint32_t stored;
    // Slots 0 and 1 are in the record itself, 2 to 8 in group A and 9 to 14 in group B, four bytes
    // each. Slot 10, for example, is word 4 * (10 - 9) = 4 of group B.
    if (slot < 2) {
      stored = U32Of(id_, slot * 4);
    } else if (slot <= 8) {
      stored = Ind_GroupWord(file_, id_, IND_GROUP_A, 4 * (slot - 2));
    } else {
      stored = Ind_GroupWord(file_, id_, IND_GROUP_B, 4 * (slot - 9));
    }
    EXPECT_EQ(stored, low);
  }
  // Emptying the last date of a group whose lines are empty releases it.
  for (unsigned slot = 2; slot < 15; ++slot) Ind_SetFactDate(file_, id_, IND_DATE_0 + slot, 2, 0);
  EXPECT_EQ(Group(IND_GROUP_A), 0u);
  EXPECT_EQ(Group(IND_GROUP_B), 0u);
  EXPECT_EQ(Block_GetUsed(file_), blocks_before_);
  // An empty date creates nothing; a code without a date reads as empty and writes nothing.
  Ind_SetFactDate(file_, id_, IND_DATE_5, 2, 0);
  Ind_SetFactDate(file_, id_, IND_SEX, kExact1900, 0);
  Ind_SetFactDate(file_, id_, MRG_DATE_0, kExact1900, 0);
  EXPECT_EQ(Block_GetUsed(file_), blocks_before_);
  EXPECT_EQ(Ind_GetFactDate(file_, id_, IND_SEX), make_date(2, 0));
  EXPECT_EQ(Ind_GetFactDate(file_, id_, IND_DEATH_CAUSE), make_date(2, 0));
}

TEST_F(IndFieldsTest, ATwoPartDateKeepsItsSecondHalfInGroupsHAndIUntilAnExactDateReplacesIt) {
  // The low half goes to slot 0 in the record as usual; only the high half needs groups H and I. J
  // stays absent until a slot that uses it gets a high half.
  Ind_SetFactDate(file_, id_, IND_DATE_0, kTwoPartLow, kTwoPartHigh);
  ASSERT_NE(Group(IND_GROUP_H), 0u);
  ASSERT_NE(HWord(kGroupHGroupI), 0u);
  EXPECT_EQ(HWord(kGroupHGroupJ), 0u);
  EXPECT_EQ(Ind_GroupWord(file_, id_, IND_GROUP_I, 0), kTwoPartHigh);
  EXPECT_EQ(Ind_GetFactDate(file_, id_, IND_DATE_0), make_date(kTwoPartLow, kTwoPartHigh));

  // Slot 14's second half lies in J.
  Ind_SetFactDate(file_, id_, IND_DATE_14, kTwoPartLow, kTwoPartHigh + 1);
  EXPECT_EQ(Ind_GroupWord(file_, id_, IND_GROUP_J, 4), kTwoPartHigh + 1);
  EXPECT_EQ(Ind_GetFactDate(file_, id_, IND_DATE_14), make_date(kTwoPartLow, kTwoPartHigh + 1));

  // A high half is read only for a two-part kind.
  Ind_GroupBlock(file_, id_, IND_GROUP_I, 1)[4] = 9;  // slot 1's word
  EXPECT_EQ(Ind_GetFactDate(file_, id_, IND_DATE_1), make_date(2, 0));

  // An exact date has no second half, so the old one must be cleared, or it would come back to
  // life with the next two-part kind.
  Ind_SetFactDate(file_, id_, IND_DATE_0, kExact1900, 0);
  EXPECT_EQ(Ind_GetFactDate(file_, id_, IND_DATE_0), make_date(kExact1900, 0));
  EXPECT_EQ(Ind_GroupWord(file_, id_, IND_GROUP_I, 0), 0u);
  EXPECT_NE(Group(IND_GROUP_H), 0u) << "slot 1's stray word and slot 14 keep I and J";
  // J had nothing but slot 14's half, so it goes now, while H remains for the stray word in I.
  Ind_SetFactDate(file_, id_, IND_DATE_14, kExact1900, 0);
  EXPECT_EQ(HWord(kGroupHGroupJ), 0u);
  Ind_SetFactDate(file_, id_, IND_DATE_1, 2, 0);  // writes slot 1's second half too
  EXPECT_EQ(Group(IND_GROUP_H), 0u);
  // Slot 14's low half was the last value in group B, so emptying it brings the block count back
  // to the start.
  Ind_SetFactDate(file_, id_, IND_DATE_14, 2, 0);
  EXPECT_EQ(Block_GetUsed(file_), blocks_before_);
}

TEST_F(IndFieldsTest, TheBirthDateReKeysTheNameAndAliasInBothIndexesAndOtherDatesNothing) {
  // With three equal names, any change of order in the indexes can come only from the birth dates.
  // The suffix 0 marks the name and 1 the alias.
  Ind_SetName(file_, id_, IND_NAME, StoredNameOf("Jack Smith").data());
  Ind_SetName(file_, id_, IND_AKA, StoredNameOf("Jack Smith").data());
  const std::uint32_t other = Ind_Create(file_);
  Ind_SetName(file_, other, IND_NAME, StoredNameOf("Jack Smith").data());
  Ind_SetFactDate(file_, other, IND_DATE_0, kAbout1850, 0);
  const std::string me = std::to_string(id_) + "/", them = std::to_string(other) + "/";
  // Same names: the birth dates decide, in the name index too; no birth date comes first.
  EXPECT_EQ(Indexed(file_), (std::vector<std::string>{"name " + me + "0", "name " + me + "1",
                                                      "name " + them + "0", "birth " + me + "0",
                                                      "birth " + me + "1", "birth " + them + "0"}));

  // A birth date change must update four entries, the name and the alias in each index. If one
  // were left under its old key, it would still stand before the 1850 entry.
  Ind_SetFactDate(file_, id_, IND_LINE_0, kExact1900, 0);  // the birth date, by its line's code
  const std::vector<std::string> rekeyed = {"name " + them + "0", "name " + me + "0",
                                            "name " + me + "1",   "birth " + them + "0",
                                            "birth " + me + "0",  "birth " + me + "1"};
  EXPECT_EQ(Indexed(file_), rekeyed) << "the name and the alias both moved after 1850";
  Ind_SetFactDate(file_, id_, IND_DATE_1, kAbout1850, 0);
  Ind_SetFactDate(file_, id_, IND_DATE_2, kAbout1850, 0);
  EXPECT_EQ(Indexed(file_), rekeyed) << "other dates are no part of the keys";
}

TEST_F(IndFieldsTest, LinesGoToTheirChainsAndTheirSubRecordsComeAndGo) {
  const struct {
    unsigned code;     // written with this code
    unsigned read;     // read back with this one
    unsigned group;    // the sub-record it needs, 0 for the record
    std::uint32_t at;  // where its chain is named
  } cases[] = {
      {IND_LINE_0, IND_DATE_0, 0, kIndBirthPlace.offset},
      {IND_LINE_1, IND_SOURCE_1, 0, kIndDeathPlace.offset},
      {IND_LINE_4, IND_LINE_4, IND_GROUP_A, kGroupALines + 8},
      {IND_SOURCE_8, IND_LINE_8, IND_GROUP_A, kGroupALines + 24},
      {IND_LINE_9, IND_DATE_9, IND_GROUP_B, kGroupBLines},
      {IND_LINE_14, IND_LINE_14, IND_GROUP_B, kGroupBLines + 20},
      {IND_DEATH_CAUSE_SOURCE, IND_DEATH_CAUSE, IND_GROUP_D, kGroupDDeathCause},
      {IND_MEDICAL, IND_MEDICAL_SOURCE, IND_GROUP_D, kGroupDMedical},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.code);
    // Each round relies on the one before having released everything, since the block count is
    // compared with the same starting value.
    Ind_SetFactLine(file_, id_, c.code, u"");  // empty: nothing is created
    EXPECT_EQ(Block_GetUsed(file_), blocks_before_);
    Ind_SetFactLine(file_, id_, c.code, u"Ste. Genevi\u00e8ve, Missouri");
    const std::uint32_t chain = Ind_GetFactLine(file_, id_, c.read);
    ASSERT_NE(chain, 0u);
    EXPECT_EQ(c.group == 0 ? U32Of(id_, c.at) : Ind_GroupWord(file_, id_, c.group, c.at), chain);
    EXPECT_EQ(Line(c.read), u"Ste. Genevi\u00e8ve, Missouri");
    if (c.group != 0) {
      EXPECT_NE(Group(c.group), 0u);
    }
    // A null text clears the line like an empty one. The chain is freed, and a group left with
    // nothing else in it goes too.
    Ind_SetFactLine(file_, id_, c.read, nullptr);
    EXPECT_EQ(Ind_GetFactLine(file_, id_, c.code), 0u);
    EXPECT_EQ(Block_GetUsed(file_), blocks_before_);
  }
  // A code without a line reads 0 and writes nothing.
  Ind_SetFactLine(file_, id_, IND_SEX, u"x");
  Ind_SetFactLine(file_, id_, IND_NAME, u"x");
  EXPECT_EQ(Ind_GetFactLine(file_, id_, IND_SEX), 0u);
  EXPECT_EQ(Block_GetUsed(file_), blocks_before_);
}

TEST_F(IndFieldsTest, AddressLinesArePartsOfOneChain) {
  Ind_SetFactLine(file_, id_, IND_CITY, u"Springfield");
  Ind_SetFactLine(file_, id_, IND_EMAIL, u"ann@example.org");
  Ind_SetFactLine(file_, id_, IND_STREET_1, u"12 Elm St");
  const std::uint32_t chain = U32Of(id_, kIndAddress.offset);
  // No phone has been set, yet its code gives the shared chain. A nonzero chain number therefore
  // doesn't mean that this particular address line has text; IND_ZIP reads as empty in the same
  // way.
  EXPECT_EQ(Ind_GetFactLine(file_, id_, IND_PHONE), chain);
  EXPECT_EQ(Line(IND_CITY), u"Springfield");
  EXPECT_EQ(Line(IND_EMAIL), u"ann@example.org");
  EXPECT_EQ(Line(IND_STREET_1), u"12 Elm St");
  EXPECT_EQ(Line(IND_ZIP), u"");
  Ind_SetFactLine(file_, id_, IND_CITY, u"");
  EXPECT_EQ(Line(IND_EMAIL), u"ann@example.org");
  Ind_SetFactLine(file_, id_, IND_EMAIL, u"");
  // The chain is freed only with its last non-empty part, which here is the street.
  Ind_SetFactLine(file_, id_, IND_STREET_1, u"");
  EXPECT_EQ(U32Of(id_, kIndAddress.offset), 0u);
  EXPECT_EQ(Block_GetUsed(file_), blocks_before_);
}

TEST_F(IndFieldsTest, ALineChainIsStoredAsGivenAndCreatesItsGroupOnlyForAChain) {
  Ind_SetFactLineRef(file_, id_, IND_LINE_6, 0);
  EXPECT_EQ(Group(IND_GROUP_A), 0u);
  // Nothing was written as chain 4242; the number only shows that it is stored unchanged, at 4 *
  // (6 - 2) = 16 within the lines of group A.
  Ind_SetFactLineRef(file_, id_, IND_LINE_6, 4242);
  EXPECT_EQ(Ind_GroupWord(file_, id_, IND_GROUP_A, kGroupALines + 16), 4242u);
  Ind_SetFactLineRef(file_, id_, IND_LINE_6, 0);
  EXPECT_EQ(Group(IND_GROUP_A), 0u);
  Ind_SetFactLineRef(file_, id_, IND_LINE_0, 77);
  EXPECT_EQ(U32Of(id_, kIndBirthPlace.offset), 77u);
  // Put back to 0 so that the record does not keep a number that leads to no chain of this line.
  Ind_SetFactLineRef(file_, id_, IND_LINE_0, 0);
}

TEST_F(IndFieldsTest, ANameLongerThan46BytesKeepsItsTailInAnOverflowChain) {
  // 18 characters: 8 + 36 + 2 = 46 bytes, all in the record.
  const auto eighteen = StoredNameOf("Abcdefgh Ijklmnopq");
  Ind_SetName(file_, id_, IND_NAME, eighteen.data());
  EXPECT_EQ(U32Of(id_, kIndNameOverflow.offset), 0u);
  unsigned char name[kStoredNameSize];
  // On success the getter returns the caller's own buffer, so the result can be used directly; a
  // code without a name gives null, as the end of this test shows.
  ASSERT_EQ(Ind_GetName(file_, id_, IND_NAME, name), name);
  EXPECT_EQ(std::memcmp(name, eighteen.data(), kStoredNameSize), 0);
  const std::string me = std::to_string(id_) + "/0";
  EXPECT_EQ(Indexed(file_), (std::vector<std::string>{"name " + me, "birth " + me}));

  // 19 characters: 48 bytes, the tail in a chain of code IND_NAME.
  const auto nineteen = StoredNameOf("Abcdefgh Ijklmnopqr");
  // One more character makes 8 + 38 + 2 = 48 bytes, 2 beyond what the record holds. The chain is
  // marked IND_NAME whichever code of the fact was used for writing.
  Ind_SetName(file_, id_, IND_NAME_SOURCE, nineteen.data());  // any code of the name fact
  const std::uint32_t overflow = U32Of(id_, kIndNameOverflow.offset);
  ASSERT_NE(overflow, 0u);
  EXPECT_EQ(Block_GetFieldCode(file_, overflow, AUX_FIELDCODE), IND_NAME);
  Ind_GetName(file_, id_, IND_NAME, name);
  EXPECT_EQ(std::memcmp(name, nineteen.data(), kStoredNameSize), 0);
  // 48 characters take 8 + 96 + 2 = 106 bytes: 46 in the record and 60 in the tail chain, which
  // fills both completely.
  const auto longest = StoredNameOf(std::string(48, 'x').c_str());
  Ind_SetName(file_, id_, IND_NAME, longest.data());
  Ind_GetName(file_, id_, IND_NAME, name);
  EXPECT_EQ(std::memcmp(name, longest.data(), kStoredNameSize), 0);
  // A tail chain shorter than the 60 bytes names are written with reads as far as it goes.
  std::uint32_t tail = U32Of(id_, kIndNameOverflow.offset);
  // Null data with length 0 and a total of 10 only cuts the chain to 10 bytes. Its number is then
  // put into the record again, since Chain_Write takes it by address and may change it.
  Chain_Write(file_, &tail, nullptr, 0, 0, 10, IND_NAME, id_);
  Le_Put32(Ind_RecordAddress(file_, id_, 1), kIndNameOverflow.offset, tail);
  Ind_GetName(file_, id_, IND_NAME, name);
  // 46 bytes from the record and 10 from the cut chain make 56 that match. The rest must be zero
  // rather than what the buffer held before.
  EXPECT_EQ(std::memcmp(name, longest.data(), 56), 0);
  EXPECT_EQ(std::count(name + 56, name + kStoredNameSize, 0), kStoredNameSize - 56);

  // Going back to a name that fits must free the tail chain and clear its number in the record, or
  // the reader would attach an old tail.
  Ind_SetName(file_, id_, IND_NAME, eighteen.data());
  EXPECT_EQ(U32Of(id_, kIndNameOverflow.offset), 0u);
  EXPECT_EQ(Block_GetUsed(file_), blocks_before_);
  EXPECT_EQ(Ind_GetName(file_, id_, IND_SEX, name), nullptr);
}

TEST_F(IndFieldsTest, TheAliasLivesInGroupEAndOnlyANonEmptyAliasIsIndexed) {
  unsigned char name[kStoredNameSize];
  // Without group E the getter still fills the buffer, with an empty name, so callers need not
  // check for the group first.
  Ind_GetName(file_, id_, IND_AKA, name);
  EXPECT_EQ(Ind_NameStoredSize(name), 0u);
  Ind_SetName(file_, id_, IND_AKA, StoredNameOf("").data());
  EXPECT_EQ(Group(IND_GROUP_E), 0u) << "an empty alias creates nothing";
  const std::string me = std::to_string(id_) + "/";
  const std::vector<std::string> name_only = {"name " + me + "0", "birth " + me + "0"};
  EXPECT_EQ(Indexed(file_), name_only);

  // 34 characters need 8 + 68 + 2 = 78 bytes, so 32 of them go to the alias's own overflow chain,
  // named in group E instead of the record.
  const auto alias = StoredNameOf("Johann Sebastian Schmidt-Hauptmann");  // past 46 bytes
  Ind_SetName(file_, id_, IND_AKA, alias.data());
  ASSERT_NE(Group(IND_GROUP_E), 0u);
  const std::uint32_t overflow = Ind_GroupWord(file_, id_, IND_GROUP_E, kGroupEAliasOverflow);
  ASSERT_NE(overflow, 0u);
  EXPECT_EQ(Block_GetFieldCode(file_, overflow, AUX_FIELDCODE), IND_AKA);
  Ind_GetName(file_, id_, IND_AKA, name);
  EXPECT_EQ(std::memcmp(name, alias.data(), kStoredNameSize), 0);
  EXPECT_EQ(Indexed(file_), (std::vector<std::string>{"name " + me + "0", "name " + me + "1",
                                                      "birth " + me + "0", "birth " + me + "1"}));

  // Clearing the alias undoes three things together: its overflow chain, group E and its entry in
  // each index. The name's own entries stay as they were.
  Ind_SetName(file_, id_, IND_AKA, StoredNameOf("").data());
  EXPECT_EQ(Indexed(file_), name_only);
  EXPECT_EQ(Group(IND_GROUP_E), 0u);
  EXPECT_EQ(Block_GetUsed(file_), blocks_before_);
}

TEST_F(IndFieldsTest, HeightAndWeightAreStoredInCentimetresAndGramsAndReadInTheUsersUnits) {
  UseMetricUnits(file_);  // a new file takes the units of the user's locale
  EXPECT_EQ(Ind_GetHeightWeight(file_, id_, IND_HEIGHT), 0.0f);
  Ind_SetHeightWeight(file_, id_, IND_WEIGHT, 0.0f);
  EXPECT_EQ(Group(IND_GROUP_D), 0u) << "no value on an absent sub-record creates nothing";

  Ind_SetHeightWeight(file_, id_, IND_HEIGHT, 180.0f);
  EXPECT_EQ(Ind_GetNumber(file_, id_, IND_HEIGHT_DIV), 1u);  // metric: 1 m 80 cm
  EXPECT_EQ(Ind_GetNumber(file_, id_, IND_HEIGHT_MOD), 80u);

  UseImperialUnits(file_);
  EXPECT_EQ(Ind_GetNumber(file_, id_, IND_HEIGHT_DIV), 5u);  // 70.87 in: 71 in, 5 ft 11 in
  EXPECT_EQ(Ind_GetNumber(file_, id_, IND_HEIGHT_MOD), 11u);
  // Setting one part keeps the other and stores the total again. From 5 ft 11 in the inches become
  // 0, which leaves 60 in, rounded to 152 whole centimetres.
  Ind_SetNumber(file_, id_, IND_HEIGHT_MOD, 0);  // 60 in = 152.4 cm
  EXPECT_EQ(Ind_GetHeightWeight(file_, id_, IND_HEIGHT), 152.0f);
  Ind_SetHeightWeight(file_, id_, IND_HEIGHT_DIV, 6.0f);  // a part through the float setter
  EXPECT_EQ(Ind_GetHeightWeight(file_, id_, IND_HEIGHT), 183.0f);  // 72 in = 182.88 cm
  Ind_SetNumber(file_, id_, IND_WEIGHT_DIV, 150);                  // 2400 oz = 68040 g
  // The pounds are worked out again from the stored grams: 68040 g gives 150 lb, and 150 * 16 + 8
  // = 2408 oz is what gets stored.
  Ind_SetNumber(file_, id_, IND_WEIGHT_MOD, 8);
  EXPECT_EQ(Ind_GetHeightWeight(file_, id_, IND_WEIGHT), 68267.0f);  // 2408 oz = 68266.8 g
  EXPECT_EQ(Ind_GetNumber(file_, id_, IND_WEIGHT_DIV), 150u);
  EXPECT_EQ(Ind_GetNumber(file_, id_, IND_WEIGHT_MOD), 8u);
  EXPECT_EQ(Measure_ToStored(file_, IND_HEIGHT, 6.0f), 183.0f);
  EXPECT_EQ(Measure_ToStored(file_, IND_WEIGHT, 1.0f), 454.0f);  // 16 oz = 453.6 g
  // A code that is not a measure converts to 0.
  EXPECT_EQ(Measure_ToStored(file_, IND_SEX, 1.0f), 0.0f);
  UseMetricUnits(file_);
  // In metric units the input is metres and kilograms: 1.755 m is 175.5 cm and rounds up to 176,
  // and 70.5 kg is 70500 g.
  EXPECT_EQ(Measure_ToStored(file_, IND_HEIGHT, 1.755f), 176.0f);
  EXPECT_EQ(Measure_ToStored(file_, IND_WEIGHT, 70.5f), 70500.0f);

  // A damaged float reads as no measure rather than as a wild number.
  Le_Put32(Ind_GroupBlock(file_, id_, IND_GROUP_D, 1), kGroupDHeight, 0xFFC00000u);  // NaN
  EXPECT_EQ(Ind_GetNumber(file_, id_, IND_HEIGHT_DIV), 0u);

  // This also replaces the damaged value. The height and both parts of the weight must all be gone
  // before group D can be released.
  Ind_SetHeightWeight(file_, id_, IND_HEIGHT, 0.0f);
  Ind_SetNumber(file_, id_, IND_WEIGHT_DIV, 0);
  Ind_SetNumber(file_, id_, IND_WEIGHT_MOD, 0);
  EXPECT_EQ(Group(IND_GROUP_D), 0u);
}

TEST_F(IndFieldsTest, TheReferenceNumberHoldsElevenCharactersBesideTheFlags) {
  EXPECT_EQ(Ind_GetRefNum(file_, id_, IND_REF_NUM), nullptr);
  Ind_SetRefNum(file_, id_, IND_REF_NUM, u"");
  EXPECT_EQ(Group(IND_GROUP_D), 0u);
  // The flags are in the same group as the reference number, so a marker value there shows whether
  // a write to the number spills over.
  Le_Put16(Ind_GroupBlockCreate(file_, id_, IND_GROUP_D), kGroupDFlags, 0xBEEF);
  Ind_SetRefNum(file_, id_, IND_REF_NUM, u"ABCDEFGHIJK");
  EXPECT_EQ(std::u16string(Ind_GetRefNum(file_, id_, IND_REF_NUM)), u"ABCDEFGHIJK");
  EXPECT_EQ(Le_Get16(Ind_GroupBlock(file_, id_, IND_GROUP_D, 0), kGroupDFlags), 0xBEEF);
  // Twelve characters raise error 310 before anything is changed, so the number set earlier is
  // still there.
  EXPECT_EQ(Raised([&] { Ind_SetRefNum(file_, id_, IND_REF_NUM, u"ABCDEFGHIJKL"); }), 310);
  EXPECT_EQ(std::u16string(Ind_GetRefNum(file_, id_, IND_REF_NUM)), u"ABCDEFGHIJK");
  Ind_SetRefNum(file_, id_, IND_REF_NUM, u"R7");
  EXPECT_EQ(std::u16string(Ind_GetRefNum(file_, id_, IND_REF_NUM)), u"R7");
  // "R7" and its terminator fill the first three cells. Offset 6 is the fourth, which held D, so
  // the setter has to clear the remainder of the field as well.
  EXPECT_EQ(Le_Get16(Ind_GroupBlock(file_, id_, IND_GROUP_D, 0), kGroupDRefNum + 6), 0)
      << "no tail of the longer number";
  // Nonzero flags would keep group D alive, so they are cleared before the number is removed.
  Le_Put16(Ind_GroupBlock(file_, id_, IND_GROUP_D, 1), kGroupDFlags, 0);
  Ind_SetRefNum(file_, id_, IND_REF_NUM, nullptr);
  EXPECT_EQ(Group(IND_GROUP_D), 0u);
}

TEST_F(IndFieldsTest, SexPreferredMarriageAndNameStyleShareTheirWordsWithTheirNeighbours) {
  Ind_SetSex(file_, id_, IND_SEX, 2);
  EXPECT_EQ(Ind_GetSex(file_, id_, IND_SEX), 2u);
  // The sex takes bits 5 and 6 of the flag word, beside the flags a new individual starts with,
  // which must not change.
  EXPECT_EQ(FlagsOf(id_), kIndNewFlags | 2u << 5);
  // 5 is binary 101, and its low two bits give 1. Without the mask the third bit would run into
  // the neighbouring flag.
  Ind_SetSex(file_, id_, IND_SEX, 5);  // two bits
  EXPECT_EQ(Ind_GetSex(file_, id_, IND_SEX), 1u);
  // The preferred marriage keeps seven bits, so 0x1FF becomes 0x7F. The name style keeps three
  // bits from bit 7 on, so 13 becomes 5. Neither may disturb the other in their common word.
  Ind_SetNumber(file_, id_, IND_PREF_MRG, 0x1FF);
  Ind_SetNumber(file_, id_, IND_NAME_FMT, 13);
  EXPECT_EQ(Ind_GetNumber(file_, id_, IND_PREF_MRG), 0x7Fu);
  EXPECT_EQ(Ind_GetNumber(file_, id_, IND_NAME_FMT), 5u);
  EXPECT_EQ(U32Of(id_, kIndNumbers.offset), 0x7Fu | 5u << 7);
  Ind_SetNumber(file_, id_, IND_PREF_MRG, 2);
  EXPECT_EQ(U32Of(id_, kIndNumbers.offset), 2u | 5u << 7);
  Ind_SetNumber(file_, id_, IND_SEX, 1);
  EXPECT_EQ(Ind_GetNumber(file_, id_, IND_SEX), 0u);
  // Each pair of functions accepts only its own codes: a foreign code reads as 0, and writing with
  // it leaves the stored sex at 1.
  Ind_SetSex(file_, id_, IND_NAME_FMT, 0);
  EXPECT_EQ(Ind_GetSex(file_, id_, IND_NAME_FMT), 0u);
  EXPECT_EQ(Ind_GetSex(file_, id_, IND_SEX), 1u);
}

TEST_F(IndFieldsTest, TheTitleIsTheFirstTextOfTheFormatRecord) {
  char16_t title[kTitleCells];
  EXPECT_EQ(std::u16string(Ind_GetTitle(file_, id_, IND_TITLE, title)), u"");
  Ind_SetTitle(file_, id_, IND_TITLE, u"");
  EXPECT_EQ(Group(IND_GROUP_E), 0u) << "the default record is not stored";
  Ind_SetTitle(file_, id_, IND_TITLE, u"Sir");
  EXPECT_EQ(std::u16string(Ind_GetTitle(file_, id_, IND_TITLE, title)), u"Sir");
  unsigned char record[kNameExtSize];
  Ind_GetNameExt(file_, id_, IND_NAMEEXT, record);
  // Setting a title also switches its kind, which marks the text as in use; without that the
  // format record would not store the text.
  EXPECT_EQ(record[kNameExtTitleKind], kTitleKindSet);
  EXPECT_NE(Ind_GroupWord(file_, id_, IND_GROUP_E, kGroupEFormat), 0u);
  EXPECT_EQ(Ind_DefaultNameFlag(file_, id_), 1);
  // 25 characters are the limit, since the 26th cell is for the terminator. A longer title raises
  // an error here, whereas FmtBlock_SetText1 cuts it.
  EXPECT_EQ(Raised([&] { Ind_SetTitle(file_, id_, IND_TITLE, std::u16string(26, u'x').c_str()); }),
            310);
  Ind_SetTitle(file_, id_, IND_TITLE, std::u16string(25, u'y').c_str());
  EXPECT_EQ(std::u16string(Ind_GetTitle(file_, id_, IND_TITLE, title)), std::u16string(25, u'y'));
  // Clearing also puts the kind back to none. The record then equals the defaults again, so its
  // chain and group E are released.
  Ind_SetTitle(file_, id_, IND_TITLE, u"");
  Ind_GetNameExt(file_, id_, IND_NAMEEXT, record);
  EXPECT_EQ(record[kNameExtTitleKind], kTitleKindNone);
  EXPECT_EQ(Group(IND_GROUP_E), 0u);
  EXPECT_EQ(Block_GetUsed(file_), blocks_before_);
  EXPECT_EQ(Ind_GetTitle(file_, id_, IND_NAMEEXT, title), nullptr);
  EXPECT_EQ(Ind_GetNameExt(file_, id_, IND_TITLE, record), nullptr);
}

TEST_F(IndFieldsTest, IdEntriesAppendFromTheFirstAndReadNothingPastTheEnd) {
  unsigned char entry[kIdEntrySize];
  // The pattern shows that a failed read returns 0 without touching the caller's buffer.
  std::memset(entry, 0xAB, sizeof entry);
  EXPECT_EQ(Ind_CountIds(file_, id_), 0u);
  EXPECT_EQ(Ind_GetIdEntry(file_, id_, IND_ID, 0, entry), 0);
  EXPECT_EQ(entry[0], 0xAB) << "unchanged";
  // Builds an entry with the kind in byte 0, a 1 in byte 1 and the text from byte 3 on. Zeroing it
  // first gives the comparisons below defined bytes throughout.
  const auto make = [](std::uint8_t kind, const char* text) {
    std::vector<unsigned char> e(kIdEntrySize, 0);
    e[0] = kind;
    e[1] = 1;
    std::strncpy(reinterpret_cast<char*>(e.data() + 3), text, 20);
    return e;
  };
  Ind_SetId(file_, id_, IND_ID, 7, make(1, "AFN-1234").data());  // into an empty list: entry 1
  Ind_SetId(file_, id_, IND_ID, 0, make(2, "RIN-9").data());
  // Three writes leave two entries, because this one replaces AFN-1234 at index 1, while RIN-9
  // keeps its place.
  Ind_SetId(file_, id_, IND_ID, 1, make(3, "AFN-5678").data());
  EXPECT_EQ(Ind_CountIds(file_, id_), 2u);
  ASSERT_EQ(Ind_GetIdEntry(file_, id_, IND_ID, 1, entry), 1);
  EXPECT_EQ(std::vector<unsigned char>(entry, entry + kIdEntrySize), make(3, "AFN-5678"));
  ASSERT_EQ(Ind_GetIdEntry(file_, id_, IND_ID, 0, entry), 1);
  EXPECT_EQ(std::vector<unsigned char>(entry, entry + kIdEntrySize), make(2, "RIN-9"));
  EXPECT_EQ(Ind_GetIdEntry(file_, id_, IND_ID, 3, entry), 0);
  EXPECT_EQ(
      Block_GetFieldCode(file_, Ind_GroupWord(file_, id_, IND_GROUP_C, kGroupCIds), AUX_FIELDCODE),
      IND_ID);
  // A code other than the ID fact's reads nothing and, in the next call, writes nothing, so the
  // count stays at 2.
  EXPECT_EQ(Ind_GetIdEntry(file_, id_, IND_NAME, 1, entry), 0);
  Ind_SetId(file_, id_, IND_NAME, 1, entry);
  EXPECT_EQ(Ind_CountIds(file_, id_), 2u);
}

TEST_F(IndFieldsTest, FurtherValuesAndUserDefinedFactsGoToTheFactValueLayer) {
  EXPECT_EQ(Ind_GetFactDateEx(file_, id_, IND_DATE_3, 1), make_date(2, 0)) << "none yet";
  const FIELDCODE hobby = Fact_FindOrDefineInd(file_, "Hobby", 1, 1);
  // Codes from 2048 up belong to user-defined facts. They have no fixed slot, so even their value
  // 0 goes to the fact-value layer, while built-in facts go there only from value 1 on.
  ASSERT_GE(hobby, 2048u);
  Ind_SetFactDateEx(file_, id_, IND_LINE_3, kExact1900, 0, 1);  // any code of the fact
  Ind_SetFactDate(file_, id_, hobby, kAbout1850, 0);
  Ind_SetFactLineEx(file_, id_, IND_LINE_0, u"Paris", 1);
  Ind_SetNameEx(file_, id_, IND_NAME, StoredNameOf("Ann Lee").data(), 1);
  // Each lies in the fact record, where the fact-value layer reads it.
  EXPECT_EQ(FactValue_ReadInd(file_, id_, IND_DATE_3, 1).date_low, kExact1900);
  EXPECT_EQ(FactValue_ReadInd(file_, id_, hobby, 0).date_low, kAbout1850);
  EXPECT_EQ(Ind_GetFactDateEx(file_, id_, IND_DATE_3, 1), make_date(kExact1900, 0));
  EXPECT_EQ(Ind_GetFactDate(file_, id_, hobby), make_date(kAbout1850, 0));
  const std::uint32_t paris = Ind_GetFactLineEx(file_, id_, IND_LINE_0, 1);
  ASSERT_NE(paris, 0u);
  // Both routes must give the same chain number, which shows that the line is stored once and not
  // copied.
  EXPECT_EQ(FactValue_ReadInd(file_, id_, IND_LINE_0, 1).line, paris);
  char16_t text[16];
  EXPECT_EQ(std::u16string(Line_Get(file_, paris, IND_LINE_0, text, 16)), u"Paris");
  unsigned char name[kStoredNameSize];
  Ind_GetNameEx(file_, id_, IND_NAME, name, 1);
  StoredName parsed{};
  Name_Parse(&parsed, "Ann Lee");  // kept as its line, read back parsed
  EXPECT_EQ(std::memcmp(name, parsed.bytes, kStoredNameSize), 0);
  // An index beyond the existing values gives an empty name, and the buffer is overwritten, so
  // nothing of Ann Lee remains in it.
  Ind_GetNameEx(file_, id_, IND_NAME, name, 3);
  EXPECT_EQ(Ind_NameStoredSize(name), 0u) << "no value 3";
  // The fixed slots are untouched.
  EXPECT_EQ(Ind_GetFactDate(file_, id_, IND_DATE_3), make_date(kEmptyDateWord, 0));
  EXPECT_EQ(Ind_GetFactLine(file_, id_, IND_LINE_0), 0u);
  Ind_GetName(file_, id_, IND_NAME, name);
  EXPECT_EQ(Ind_NameStoredSize(name), 0u);
}

}  // namespace
