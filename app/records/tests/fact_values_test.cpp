#include "app/records/fact_values.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "app/names/stored_name.h"
#include "app/records/fact_labels.h"
#include "app/records/ind_fields.h"
#include "app/records/ind_record.h"
#include "app/records/tests/support/fact_fixture.h"
#include "app/records/tests/support/ind_fixture.h"
#include "app/records/tests/support/ind_values.h"
#include "app/store/block.h"
#include "app/store/chain.h"
#include "app/store/text_chain.h"
#include "platform/le_bytes.h"
#include "wrapper/date_packed.h"
#include "wrapper/string_res.h"

namespace {

StoredName Parsed(const char* text) {
  StoredName name{};
  Name_Parse(&name, text);
  return name;
}

TEST_F(FactValueTest, AFirstUserValueMakesTheGroupBlockTheRecordAndTheList) {
  ASSERT_EQ(Ind_GetGroupRef(file_, id_, IND_GROUP_H), 0u);
  FactValue v = Value(1901, u"Leeds");
  v.citations = 0;
  v.date_high = 77;
  v.subcode = 0;
  FactValue_WriteInd(file_, id_, UserCode(0, 1), 0, v);  // any code of the fact

  const std::uint32_t h = Ind_GetGroupRef(file_, id_, IND_GROUP_H);
  ASSERT_NE(h, 0u);
  EXPECT_EQ(Block_GetFieldCode(file_, h, AUX_FIELDCODE), IND_GROUP_H);
  const std::uint32_t record = Ind_GroupWord(file_, id_, IND_GROUP_H, 8);
  ASSERT_NE(record, 0u);
  EXPECT_EQ(Block_GetFieldCode(file_, record, AUX_FIELDCODE), AUX_ALTCHAIN);
  EXPECT_EQ(Block_GetOwner(file_, record, AUX_OWNER), id_);
  const std::vector<unsigned char> bytes = RecordBytes();
  ASSERT_EQ(bytes.size(), 50u);
  EXPECT_EQ(bytes[0], 1);  // version
  EXPECT_EQ(bytes[1], 0);
  EXPECT_EQ(Le_Get16(bytes.data(), 2), 2048);
  std::uint32_t list = Le_Get32(bytes.data(), 4);
  for (int i = 8; i < 50; ++i) EXPECT_EQ(bytes[i], 0) << i;  // FIELDREFs 1-7 blank
  ASSERT_EQ(Chain_GetLength(file_, list), 17u);
  EXPECT_EQ(Block_GetFieldCode(file_, list, AUX_FIELDCODE), AUX_ALTCHAIN);
  unsigned char ref[17];
  Chain_Read(file_, list, ref, 0, 17);
  EXPECT_EQ(Le_Get32(ref, 0), Year(1901));
  EXPECT_EQ(Le_Get32(ref, 4), 77u);
  EXPECT_EQ(Le_Get32(ref, 8), v.line);
  EXPECT_EQ(Le_Get32(ref, 12), 0u);
  EXPECT_EQ(ref[16], 0);

  EXPECT_EQ(FactValue_CountInd(file_, id_, kUser0), 1u);
  const FactValue back = FactValue_ReadInd(file_, id_, UserCode(0, 2), 0);
  EXPECT_EQ(back.date_low, Year(1901));
  EXPECT_EQ(back.date_high, 77u);
  EXPECT_EQ(Text(back.line), u"Leeds");
  EXPECT_TRUE(FactValue_IsEmpty(FactValue_ReadInd(file_, id_, kUser0, 1)));  // past the end
  EXPECT_EQ(FieldRef_IndHasRecord(file_, id_), 1);
  EXPECT_EQ(FactRef_IndExtraCount(file_, id_), 0);

  FactValue_DeleteInd(file_, id_, kUser0, 0, 1);
  EXPECT_EQ(Ind_GetGroupRef(file_, id_, IND_GROUP_H), 0u);  // everything went with the value
  EXPECT_EQ(Block_GetUsed(file_), blocks_before_);
}

TEST_F(FactValueTest, TheNinthFactAddsAGroupAndRemovingOneClosesTheGap) {
  for (unsigned k = 0; k < 9; ++k) FactValue_WriteInd(file_, id_, UserCode(k), 0, Value(1900 + k));
  EXPECT_EQ(RecordBytes().size(), 100u);
  EXPECT_EQ(RecordBytes()[50], 1);  // the second group's version
  EXPECT_EQ(Facts(), (std::vector<FACTNUM>{2048, 2049, 2050, 2051, 2052, 2053, 2054, 2055, 2056}));

  FactValue_DeleteInd(file_, id_, UserCode(0), 0, 1);
  EXPECT_EQ(RecordBytes().size(), 50u);
  EXPECT_EQ(Facts(), (std::vector<FACTNUM>{2049, 2050, 2051, 2052, 2053, 2054, 2055, 2056}));
  for (unsigned k = 1; k < 9; ++k) EXPECT_EQ(Years(UserCode(k)), std::to_string(1900 + k));

  FactValue_DeleteInd(file_, id_, UserCode(4), 0, 1);  // one in the middle
  EXPECT_EQ(Facts(), (std::vector<FACTNUM>{2049, 2050, 2051, 2053, 2054, 2055, 2056}));
  FactValue_DeleteAllInd(file_, id_);
  EXPECT_EQ(Ind_GetGroupRef(file_, id_, IND_GROUP_H), 0u);
  EXPECT_EQ(Block_GetUsed(file_), blocks_before_);
}

TEST_F(FactValueTest, ValuesOfABuiltInFactBeyondItsFixedSlot) {
  // Values 1 and 2 first: the fixed slot stays empty and the count is the list's.
  FactValue_WriteInd(file_, id_, IND_DATE_5, 1, Value(1911, u"York"));
  FactValue_WriteInd(file_, id_, IND_LINE_5, 2, Value(1912));
  EXPECT_EQ(FactValue_CountInd(file_, id_, IND_DATE_5), 2u);
  EXPECT_TRUE(FactRef_IndIsEmpty(file_, id_, IND_DATE_5, 0));
  FactValue_WriteInd(file_, id_, IND_SOURCE_5, 0, Value(1910, u"Hull"));
  EXPECT_EQ(Years(IND_DATE_5), "1910 1911 1912");
  EXPECT_EQ(Ind_GetFactDate(file_, id_, IND_DATE_5), Year(1910));  // in the record's slot
  EXPECT_EQ(Ind_GetFactDateEx(file_, id_, IND_DATE_5, 2), Year(1912));
  // An index past the end appends.
  FactValue_WriteInd(file_, id_, IND_DATE_5, 9, Value(1913));
  EXPECT_EQ(Years(IND_DATE_5), "1910 1911 1912 1913");

  // Deleting value 0 moves the first listed value, with its line, into the fixed slot.
  const std::uint32_t york = FactValue_ReadInd(file_, id_, IND_DATE_5, 1).line;
  FactValue_DeleteInd(file_, id_, IND_DATE_5, 0, 1);
  EXPECT_EQ(Years(IND_DATE_5), "1911 1912 1913");
  EXPECT_EQ(Ind_GetFactLine(file_, id_, IND_LINE_5), york);
  EXPECT_EQ(Text(york), u"York");
  FactValue_DeleteInd(file_, id_, IND_DATE_5, 1, 1);  // a listed value
  EXPECT_EQ(Years(IND_DATE_5), "1911 1913");
  FactValue_DeleteInd(file_, id_, IND_DATE_5, 5, 1);  // no such value: nothing changes
  EXPECT_EQ(Years(IND_DATE_5), "1911 1913");
  FactValue_DeleteInd(file_, id_, IND_DATE_5, 0, 1);
  FactValue_DeleteInd(file_, id_, IND_DATE_5, 0, 1);  // no list left: the slot is emptied
  EXPECT_EQ(Years(IND_DATE_5), "");
  EXPECT_EQ(Ind_GetGroupRef(file_, id_, IND_GROUP_H), 0u);
  EXPECT_EQ(Ind_GetGroupRef(file_, id_, IND_GROUP_A), 0u);
  EXPECT_EQ(Block_GetUsed(file_), blocks_before_);
}

TEST_F(FactValueTest, CitationsOfFixedSlotsAndListedValues) {
  const struct {
    FIELDCODE code;
    unsigned group;
    std::uint32_t at;
  } cases[] = {
      {IND_DATE_0, IND_GROUP_D, kGroupDBirthSource},
      {IND_LINE_1, IND_GROUP_D, kGroupDDeathSource},
      {IND_SOURCE_7, IND_GROUP_C, kGroupCSources + 20},
      {IND_NAME_SOURCE, IND_GROUP_B, kGroupBNameSource},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.code);
    std::uint32_t citations = 0;
    Chain_Write(file_, &citations, "cite", 0, 4, 4, AUX_ALTCHAIN, id_);
    FactRef_SetIndCitations(file_, id_, c.code, citations, 0);
    EXPECT_EQ(Ind_GroupWord(file_, id_, c.group, c.at), citations);
    EXPECT_EQ(FactRef_GetIndCitations(file_, id_, c.code, 0), citations);
    // Typed by the code given.
    EXPECT_EQ(Block_GetFieldCode(file_, citations, AUX_FIELDCODE), c.code);
    FactValue_DeleteInd(file_, id_, c.code, 0, 1);  // frees them, and the group goes
    EXPECT_EQ(Ind_GetGroupRef(file_, id_, c.group), 0u);
  }
  std::uint32_t citations = 0;
  Chain_Write(file_, &citations, "cite", 0, 4, 4, AUX_ALTCHAIN, id_);
  FactRef_SetIndCitations(file_, id_, UserCode(3, 2), citations, 0);
  EXPECT_EQ(FactRef_GetIndCitations(file_, id_, UserCode(3), 0), citations);
  EXPECT_EQ(Block_GetFieldCode(file_, citations, AUX_FIELDCODE), FACTREF_OTHER);
  FactValue_DeleteAllInd(file_, id_);
  EXPECT_EQ(Block_GetUsed(file_), blocks_before_);
}

TEST_F(FactValueTest, NamesKeptAsListedValues) {
  Ind_SetName(file_, id_, IND_NAME, StoredNameOf("Ann Smith").data());
  FactRef_SetIndName(file_, id_, IND_NAME, StoredNameOf("Ann Jones").data(), 1);
  FactRef_SetIndName(file_, id_, IND_NAME_SOURCE, StoredNameOf("Nan").data(), 2);
  EXPECT_EQ(FactValue_CountInd(file_, id_, IND_NAME), 3u);
  const FactValue listed = FactValue_ReadInd(file_, id_, IND_NAME, 1);
  EXPECT_EQ(listed.date_low, 2u);  // a name has no date
  // Listed names are kept as their lines and read back parsed, as typed names are.
  EXPECT_EQ(std::memcmp(listed.name, Parsed("Ann Jones").bytes, kStoredNameSize), 0);
  char16_t text[64];
  EXPECT_EQ(std::u16string(Line_Get(file_, listed.line, IND_NAME, text, 64)), u"Ann Jones");
  EXPECT_EQ(Block_GetFieldCode(file_, listed.line, AUX_FIELDCODE), IND_NAME);
  unsigned char name[kStoredNameSize];
  Ind_GetNameEx(file_, id_, IND_NAME, name, 2);  // through the individual's accessor
  EXPECT_EQ(std::memcmp(name, Parsed("Nan").bytes, kStoredNameSize), 0);

  // The first listed name moves into the record; its line is of no further use.
  FactValue_DeleteInd(file_, id_, IND_NAME, 0, 1);
  Ind_GetName(file_, id_, IND_NAME, name);
  EXPECT_EQ(std::memcmp(name, Parsed("Ann Jones").bytes, kStoredNameSize), 0);
  EXPECT_TRUE(Block_IsFree(file_, listed.line));
  EXPECT_EQ(FactValue_CountInd(file_, id_, IND_NAME), 2u);
  // An empty name frees the value's line.
  const std::uint32_t nan = FactValue_ReadInd(file_, id_, IND_NAME, 1).line;
  FactRef_SetIndName(file_, id_, IND_NAME, StoredNameOf("").data(), 1);
  EXPECT_TRUE(Block_IsFree(file_, nan));
  EXPECT_TRUE(FactRef_IndIsEmpty(file_, id_, IND_NAME, 1));
}

TEST_F(FactValueTest, TheOnlyFactOfARecord) {
  EXPECT_EQ(FactValue_IsOnlyFactInd(file_, id_, kUser0), 0);  // no value at all
  FactValue_WriteInd(file_, id_, kUser0, 0, Value(1950));
  EXPECT_EQ(FactValue_IsOnlyFactInd(file_, id_, kUser0), 1);
  EXPECT_EQ(FactValue_IsOnlyFactInd(file_, id_, UserCode(1)), 0);
  FactValue_WriteInd(file_, id_, IND_DATE_0, 1, Value(1890));  // birth is fact 0
  EXPECT_EQ(FactValue_IsOnlyFactInd(file_, id_, kUser0), 0);
  FactValue_DeleteInd(file_, id_, IND_DATE_0, 1, 1);
  EXPECT_EQ(FactValue_IsOnlyFactInd(file_, id_, kUser0), 1);
  FactValue_WriteInd(file_, id_, kUser0, 0, FactValue{});  // value 0 empty
  EXPECT_EQ(FactValue_IsOnlyFactInd(file_, id_, kUser0), 0);

  // The fact labelled by string 18506 is the built-in burial: a burial value alone is data.
  FactValue_DeleteAllInd(file_, id_);
  const FACTNUM burial = FactLabel_FindOrDefine(file_, 0, String_Load(18506), 1);
  const FIELDCODE code = Fact_FieldForNumber(file_, burial, 0);
  ASSERT_EQ(code, FIELDCODE(IND_DATE_3));
  FactValue_WriteInd(file_, id_, code, 0, Value(1960));
  EXPECT_EQ(Ind_IsNotBlank(file_, id_), 1);
  FactValue_WriteInd(file_, id_, UserCode(5), 0, Value(1961));
  EXPECT_EQ(Ind_IsNotBlank(file_, id_), 1);
}

TEST_F(FactValueTest, TheIndividualsAccessorsAndDeletionReachTheValues) {
  // Through the hooks of the individual record: dates, lines, names and deletion.
  Ind_SetFactDateEx(file_, id_, IND_DATE_3, Year(1930), 0, 1);
  Ind_SetFactLineEx(file_, id_, IND_LINE_3, u"Bath", 1);
  Ind_SetFactDateEx(file_, id_, UserCode(2), Year(1931), 0, 0);
  EXPECT_EQ(FactValue_ReadInd(file_, id_, IND_DATE_3, 1).date_low, Year(1930));
  EXPECT_EQ(Ind_GetFactDateEx(file_, id_, IND_LINE_3, 1), Year(1930));
  EXPECT_EQ(Text(Ind_GetFactLineEx(file_, id_, IND_LINE_3, 1)), u"Bath");
  EXPECT_EQ(Block_GetFieldCode(file_, Ind_GetFactLineEx(file_, id_, IND_LINE_3, 1), AUX_FIELDCODE),
            IND_LINE_3);
  EXPECT_EQ(Ind_GetFactDateEx(file_, id_, UserCode(2, 1), 0), Year(1931));
  EXPECT_EQ(Ind_GetFactDate(file_, id_, IND_DATE_3), std::uint64_t(2));  // the slot is untouched
  EXPECT_EQ(Ind_IsNotBlank(file_, id_), 1);
  Ind_Delete(file_, id_);
  EXPECT_EQ(Block_GetUsed(file_), blocks_before_);
}

TEST_F(FactValueTest, DamageIsReported) {
  FactValue_WriteInd(file_, id_, kUser0, 0, Value(1900));
  FactValue_WriteInd(file_, id_, kUser0, 1, Value(1901));
  std::uint32_t record = Record();
  std::uint32_t list = FieldRef_Find(file_, record, 2048).list;
  // A list that is not a whole number of FACTREFs.
  Chain_Write(file_, &list, nullptr, 0, 0, 30, AUX_ALTCHAIN, id_);
  EXPECT_EQ(Raised([&] { FactValue_ReadInd(file_, id_, kUser0, 0); }), kErrDbBadRecord);
  EXPECT_EQ(Raised([&] { FactValue_CountInd(file_, id_, kUser0); }), kErrDbBadRecord);
  Chain_Write(file_, &list, nullptr, 0, 0, 34, AUX_ALTCHAIN, id_);
  EXPECT_EQ(Years(kUser0), "1900 1901");
  // A record that is not a whole number of groups.
  Chain_Write(file_, &record, nullptr, 0, 0, 49, AUX_ALTCHAIN, id_);
  EXPECT_EQ(Raised([&] { FactValue_ReadInd(file_, id_, kUser0, 0); }), kErrDbBadRecord);
  EXPECT_EQ(Raised([&] { FactValue_WriteInd(file_, id_, UserCode(1), 0, Value(1)); }),
            kErrDbBadRecord);
  Chain_Write(file_, &record, nullptr, 0, 0, 50, AUX_ALTCHAIN, id_);
  // A list reference naming a block of another kind.
  Block_SetFieldCode(file_, list, AUX_FIELDCODE, FACTREF_OTHER);
  EXPECT_EQ(Raised([&] { FactValue_ReadInd(file_, id_, kUser0, 0); }), kErrDbBadRecord);
  Block_SetFieldCode(file_, list, AUX_FIELDCODE, AUX_ALTCHAIN);
  // The record reference naming a block of another kind.
  Block_SetFieldCode(file_, record, AUX_FIELDCODE, IND_GROUP_A);
  EXPECT_EQ(Raised([&] { FieldRef_IndHasRecord(file_, id_); }), kErrDbBadRecord);
  Block_SetFieldCode(file_, record, AUX_FIELDCODE, AUX_ALTCHAIN);
  EXPECT_EQ(Years(kUser0), "1900 1901");
}

// ---- Marriages, through stand-ins for the marriage record.

TEST_F(MrgFactValueTest, VariantsNumberTheValuesOfTheirKind) {
  Mrg_SetKind(file_, mrg_, MRG_KIND, 5);
  FactValue_WriteMrg(file_, mrg_, MRG_DATE_0, 0, Sub(1900, 5));
  FactValue_WriteMrg(file_, mrg_, MRG_DATE_0, 1, Sub(1901, 4));
  FactValue_WriteMrg(file_, mrg_, MRG_LINE_0, 2, Sub(1902, 3));
  FactValue_WriteMrg(file_, mrg_, MRG_DATE_0, 3, Sub(1903, 4));
  EXPECT_EQ(MrgYears(MRG_DATE_0), "1900/5 1901/4 1902/3 1903/4");
  EXPECT_EQ(MrgYears(Variant(kFirstKindVariant + 5)), "1900/5");  // the fixed slot
  EXPECT_EQ(MrgYears(Variant(kFirstKindVariant + 4)), "1901/4 1903/4");
  EXPECT_EQ(MrgYears(Variant(kFirstKindVariant + 3)), "1902/3");
  EXPECT_EQ(MrgYears(Variant(kFirstKindVariant + 1)), "");
  EXPECT_EQ(FactValue_CountMrg(file_, mrg_, Variant(kFirstKindVariant + 4)), 2u);

  // Writing a variant's next value appends with its kind; rewriting one keeps its place.
  FactValue_WriteMrg(file_, mrg_, Variant(kFirstKindVariant + 4), 2, Sub(1904, 0));
  FactValue_WriteMrg(file_, mrg_, Variant(kFirstKindVariant + 4), 0, Sub(1911, 0));
  EXPECT_EQ(MrgYears(MRG_DATE_0), "1900/5 1911/4 1902/3 1903/4 1904/4");
  EXPECT_EQ(unsigned(Mrg_GetKind(file_, mrg_, MRG_KIND)), 5u);

  // Deleting value 0 of the variant the fixed slot counts for: the first listed value, whatever
  // its kind, moves into the slot and sets the kind.
  FactValue_DeleteMrg(file_, mrg_, Variant(kFirstKindVariant + 5), 0, 1);
  EXPECT_EQ(unsigned(Mrg_GetKind(file_, mrg_, MRG_KIND)), 4u);
  EXPECT_EQ(MrgYears(MRG_DATE_0), "1911/4 1902/3 1903/4 1904/4");
  EXPECT_EQ(MrgYears(Variant(kFirstKindVariant + 4)), "1911/4 1903/4 1904/4");
  // A later value of a variant goes with the n-th listed value of its kind.
  FactValue_DeleteMrg(file_, mrg_, Variant(kFirstKindVariant + 4), 1, 1);
  EXPECT_EQ(MrgYears(MRG_DATE_0), "1911/4 1902/3 1904/4");
  // The variant the fixed slot does not count for: value 0 is its first listed value.
  FactValue_DeleteMrg(file_, mrg_, Variant(kFirstKindVariant + 3), 0, 1);
  EXPECT_EQ(MrgYears(MRG_DATE_0), "1911/4 1904/4");
}

TEST_F(MrgFactValueTest, EmptiedFixedSlotsTakeTheirDefaultKindAndStatus) {
  Mrg_SetKind(file_, mrg_, MRG_KIND, 5);
  Mrg_SetStatus(file_, mrg_, MRG_STATUS, 1);
  FactValue_WriteMrg(file_, mrg_, MRG_DATE_0, 0, Sub(1900, 5));
  FactValue_WriteMrg(file_, mrg_, MRG_DATE_1, 0, Sub(1920, 1));
  EXPECT_EQ(FactValue_ReadMrg(file_, mrg_, MRG_DATE_1, 0).subcode, 1);
  FactValue_DeleteMrg(file_, mrg_, MRG_DATE_0, 0, 1);
  FactValue_DeleteMrg(file_, mrg_, MRG_DATE_1, 0, 1);
  EXPECT_EQ(unsigned(Mrg_GetKind(file_, mrg_, MRG_KIND)), 2u);
  EXPECT_EQ(unsigned(Mrg_GetStatus(file_, mrg_, MRG_STATUS)), 3u);
  // An empty fixed slot takes a variant's first value and its kind.
  FactValue_WriteMrg(file_, mrg_, Variant(kFirstKindVariant + 6), 0, Sub(1930, 0));
  EXPECT_EQ(unsigned(Mrg_GetKind(file_, mrg_, MRG_KIND)), 6u);
  EXPECT_EQ(MrgYears(Variant(kFirstKindVariant + 6)), "1930/6");
  EXPECT_EQ(FieldRef_MrgHasRecord(file_, mrg_), 0);  // nothing was listed
  // A status variant's values are kept under fact 17.
  FactValue_WriteMrg(file_, mrg_, Variant(kFirstStatusVariant + 4), 0, Sub(1940, 0));
  FactValue_WriteMrg(file_, mrg_, Variant(kFirstStatusVariant + 4), 1, Sub(1941, 0));
  EXPECT_EQ(MrgYears(MRG_DATE_1), "1940/4 1941/4");
  EXPECT_EQ(FieldRef_Find(file_, FieldRef_RecordOfMrg(file_, mrg_), 17).fact, 17);
  EXPECT_EQ(Block_GetFieldCode(file_, Mrg_GetGroupRef(file_, mrg_, MRG_GROUP_O), AUX_FIELDCODE),
            MRG_GROUP_O);
  EXPECT_EQ(FactValue_IsOnlyFactMrg(file_, mrg_, MRG_DATE_1), 1);
  FactValue_DeleteAllMrg(file_, mrg_);
  EXPECT_EQ(Mrg_GetGroupRef(file_, mrg_, MRG_GROUP_O), 0u);
  EXPECT_EQ(MrgYears(MRG_DATE_1), "1940/4");
}

}  // namespace
