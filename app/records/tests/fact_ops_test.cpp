#include "app/records/fact_ops.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <string>
#include <vector>

#include "app/names/citation.h"
#include "app/names/master_source.h"
#include "app/records/fact_labels.h"
#include "app/records/fact_types.h"
#include "app/records/ind_fields.h"
#include "app/records/ind_record.h"
#include "app/records/tests/support/fact_fixture.h"
#include "app/records/tests/support/ind_values.h"
#include "app/store/block.h"
#include "app/store/chain.h"
#include "app/store/family_file.h"
#include "app/store/text_chain.h"
#include "platform/le_bytes.h"
#include "wrapper/string_res.h"

namespace {

// The text of a stored name (its 16-bit cells from byte 8).
std::string NameText(const unsigned char* name) {
  std::string text;
  for (std::uint32_t at = 8; at + 1 < kStoredNameSize && Le_Get16(name, at) != 0; at += 2) {
    text.push_back(char(Le_Get16(name, at)));
  }
  return text;
}

class FactOpsTest : public MrgFactValueTest {
 protected:
  void SetUp() override {
    MrgFactValueTest::SetUp();
    hobby_ = Fact_FindOrDefineInd(file_, "Hobby", 1, 1);
    blocks_before_ = Block_GetUsed(file_);
  }
  void TearDown() override { MrgFactValueTest::TearDown(); }

  void Append(FIELDCODE code, const FactValue& value, std::uint32_t id = 0) {
    if (id == 0) id = id_;
    FactValue_WriteInd(file_, id, code, FactValue_CountInd(file_, id, code), value);
  }
  // The places of an individual's values of a fact, in order ("-" for none).
  std::string Places(FIELDCODE code, FamilyFile* file = nullptr, std::uint32_t id = 0) const {
    if (file == nullptr) file = file_;
    if (id == 0) id = id_;
    std::string out;
    for (std::uint32_t n = 0; n < FactValue_CountInd(file, id, code); ++n) {
      const std::uint32_t line = FactValue_ReadInd(file, id, code, n).line;
      char16_t text[300] = {};
      if (line != 0) Line_Get(file, line, FACTREF_OTHER, text, 300);
      if (!out.empty()) out += " ";
      out += line == 0 ? std::string("-") : std::string(text, text + WStr16Length(text));
    }
    return out;
  }
  static std::size_t WStr16Length(const char16_t* text) {
    return std::char_traits<char16_t>::length(text);
  }
  std::string MainName(std::uint32_t id = 0) const {
    unsigned char name[kStoredNameSize];
    Ind_GetName(file_, id != 0 ? id : id_, IND_NAME, name);
    return NameText(name);
  }
  // A citation list of its own: a chain holding a recognisable byte.
  std::uint32_t Citations(std::uint8_t tag, std::uint32_t owner = 0) {
    std::uint32_t chain = 0;
    Chain_Write(file_, &chain, &tag, 0, 1, 1, IND_SOURCE_0, owner != 0 ? owner : id_);
    return chain;
  }
  FactValue Cited(unsigned year, const char16_t* text, std::uint8_t tag) {
    FactValue v = Value(year, text);
    v.citations = Citations(tag);
    return v;
  }
  static std::uint8_t TagOf(FamilyFile* file, std::uint32_t chain) {
    std::uint8_t tag = 0;
    Chain_Read(file, chain, &tag, 0, 1);
    return tag;
  }
  std::uint16_t TypeOf(std::uint32_t block) const {
    return Block_GetFieldCode(file_, block, AUX_FIELDCODE);
  }

  FIELDCODE hobby_ = 0;
};

// ---- Order.

TEST_F(FactOpsTest, SortingKeepsTheFirstValueAndOrdersTheListByDate) {
  // A user fact keeps its value 0 first; a built-in fact keeps its fixed slot.
  for (unsigned year : {1900, 1850, 1870}) Append(hobby_, Value(year));
  for (unsigned year : {1900, 1870, 1850}) Append(IND_DATE_5, Value(year));
  // An undated value (with a place, so that it is a value) sorts before every dated one.
  for (unsigned year : {1900, 1870}) Append(IND_DATE_6, Value(year));
  FactValue undated = Value(0, u"Somewhere");
  undated.date_low = 2;
  Append(IND_DATE_6, undated);
  FactValue_SortInd(file_, id_);
  EXPECT_EQ(Years(hobby_), "1900 1850 1870");
  EXPECT_EQ(Years(IND_DATE_5), "1900 1850 1870");
  EXPECT_EQ(Years(IND_DATE_6), "1900 0 1870");
  EXPECT_EQ(Places(IND_DATE_6), "- Somewhere -");
  Fact_SortIndFacts(file_, id_);  // a second sort changes nothing
  EXPECT_EQ(Years(IND_DATE_5), "1900 1850 1870");
}

TEST_F(FactOpsTest, EqualDatesGoByPlaceThenByWhereThePlaceIsKept) {
  Append(IND_DATE_5, Value(1800));
  const FactValue paris_low = Value(1900, u"Paris");
  const FactValue paris_high = Value(1900, u"paris");
  ASSERT_LT(paris_low.line, paris_high.line);
  Append(IND_DATE_5, paris_high);
  Append(IND_DATE_5, paris_low);
  Append(IND_DATE_5, Value(1900, u"berlin"));
  Append(IND_DATE_5, Value(1900));
  FactValue_SortInd(file_, id_);
  EXPECT_EQ(Places(IND_DATE_5), "- - berlin Paris paris");
  EXPECT_EQ(FactValue_ReadInd(file_, id_, IND_DATE_5, 3).line, paris_low.line);

  // The comparison alone: without a line first, and two values without lines keep their order.
  EXPECT_LT(FactRef_Compare(file_, IND_LINE_5, nullptr, Value(1900), paris_low), 0);
  EXPECT_GT(FactRef_Compare(file_, IND_LINE_5, nullptr, paris_low, Value(1900)), 0);
  EXPECT_LT(FactRef_Compare(file_, IND_LINE_5, nullptr, Value(1900), Value(1900)), 0);
  EXPECT_LT(FactRef_Compare(file_, IND_LINE_5, nullptr, Value(1899, u"Z"), paris_low), 0);
}

TEST_F(FactOpsTest, NamesCompareThroughTheNamesLayer) {
  // The names layer orders names by their surnames first; texts go by their first letters.
  const FactValue adam = Value(0, u"Zoe Adams");
  const FactValue zoe = Value(0, u"Adam Zane");
  EXPECT_LT(FactRef_Compare(file_, IND_NAME, nullptr, adam, zoe), 0);
  EXPECT_GT(FactRef_Compare(file_, IND_LINE_3, nullptr, adam, zoe), 0);  // texts elsewhere
  FactValue_Free(file_, adam);
  FactValue_Free(file_, zoe);
}

TEST_F(FactOpsTest, ALongListSortsItsFirstEntriesAndLeavesTheRest) {
  Append(hobby_, Value(3000));
  std::uint32_t list = FieldRef_Find(file_, Record(), 2048).list;
  // 1,600 values: value 0, then years falling from 1,599 to 1.
  constexpr std::uint32_t kCount = 1600;
  std::vector<unsigned char> bytes(kCount * kFactRefSize);
  for (std::uint32_t i = 0; i < kCount; ++i) {
    FactValue v = Value(i == 0 ? 3000 : kCount - i);
    FactRef_Encode(v, &bytes[i * kFactRefSize]);
  }
  Chain_Write(file_, &list, bytes.data(), 0, std::uint32_t(bytes.size()),
              std::uint32_t(bytes.size()), AUX_ALTCHAIN, id_);
  FactValue_SortInd(file_, id_);
  std::vector<unsigned> years;
  for (std::uint32_t n = 0; n < kCount; ++n) {
    years.push_back(FactValue_ReadInd(file_, id_, hobby_, n).date_low >> 16);
  }
  EXPECT_EQ(years[0], 3000u);
  // Entries 1 ... 1,499 held the years 1,599 down to 101: now in ascending order.
  for (std::uint32_t n = 1; n < kFactSortEntries; ++n) EXPECT_EQ(years[n], 100 + n) << n;
  // The rest (years 100 down to 1) stay as they were, and the list keeps its length.
  for (std::uint32_t n = kFactSortEntries; n < kCount; ++n) EXPECT_EQ(years[n], kCount - n) << n;
  EXPECT_EQ(FactValue_CountInd(file_, id_, hobby_), kCount);
}

// ---- Moves.

TEST_F(FactOpsTest, MovingAValueToFirstShiftsTheOnesBefore) {
  for (unsigned year : {1901, 1902, 1903, 1904}) Append(IND_DATE_5, Value(year));
  for (unsigned year : {1901, 1902, 1903, 1904}) Append(hobby_, Value(year));
  Fact_IndMoveToFirst(file_, id_, IND_LINE_5, 3);
  FactValue_MoveToFirstInd(file_, id_, hobby_, 3);
  EXPECT_EQ(Years(IND_DATE_5), "1904 1901 1902 1903");
  EXPECT_EQ(Years(hobby_), "1904 1901 1902 1903");
  FactValue_MoveToFirstInd(file_, id_, hobby_, 0);
  FactValue_MoveToFirstInd(file_, id_, hobby_, 4);  // no such value
  EXPECT_EQ(Years(hobby_), "1904 1901 1902 1903");
  FactValue_MoveToFirstInd(file_, id_, hobby_, 1);
  EXPECT_EQ(Years(hobby_), "1901 1904 1902 1903");

  // The name keeps its first value in the record and the others as texts.
  Ind_SetName(file_, id_, IND_NAME, StoredNameOf("Ann Bell").data());
  unsigned char second[kStoredNameSize];
  std::copy_n(StoredNameOf("Ann Smith").data(), kStoredNameSize, second);
  FactRef_SetIndName(file_, id_, IND_NAME, second, 1);
  const std::uint32_t blocks = Block_GetUsed(file_);
  FactValue_MoveToFirstInd(file_, id_, IND_NAME_SOURCE, 1);
  EXPECT_EQ(MainName(), "Ann Smith");
  unsigned char name[kStoredNameSize];
  FactRef_GetIndName(file_, id_, IND_NAME, name, 1);
  EXPECT_EQ(NameText(name), "Ann Bell");
  EXPECT_EQ(Block_GetUsed(file_), blocks);  // the moved text's line went, a new one came
}

TEST_F(FactOpsTest, RetypingMovesTheDateLineAndCitationsBetweenFacts) {
  FactValue_WriteInd(file_, id_, IND_DATE_5, 0, Cited(1900, u"Leeds", 1));
  Append(IND_DATE_5, Cited(1910, u"York", 2));
  Append(IND_DATE_7, Value(1800));
  const std::uint32_t blocks = Block_GetUsed(file_);

  // Built-in value 0 to a user fact: the next value takes the fixed slot.
  Fact_IndChangeType(file_, id_, IND_SOURCE_5, FIELDCODE(hobby_ + 1), 0);
  EXPECT_EQ(Years(IND_DATE_5), "1910");
  EXPECT_EQ(Places(IND_DATE_5), "York");
  FactValue moved = FactValue_ReadInd(file_, id_, hobby_, 0);
  EXPECT_EQ(moved.date_low, Year(1900));
  EXPECT_EQ(Places(hobby_), "Leeds");
  EXPECT_EQ(TagOf(file_, moved.citations), 1);
  EXPECT_EQ(TypeOf(moved.line), FACTREF_OTHER);
  EXPECT_EQ(TypeOf(moved.citations), FACTREF_OTHER);

  // Back into a built-in fact that has a value: appended, typed by that fact.
  FactValue_ChangeTypeInd(file_, id_, hobby_, IND_DATE_7, 0);
  EXPECT_EQ(Years(IND_DATE_7), "1800 1900");
  EXPECT_EQ(Places(IND_DATE_7), "- Leeds");
  moved = FactValue_ReadInd(file_, id_, IND_DATE_7, 1);
  EXPECT_EQ(TagOf(file_, moved.citations), 1);
  EXPECT_EQ(TypeOf(moved.line), IND_LINE_7);
  EXPECT_EQ(TypeOf(moved.citations), IND_SOURCE_7);
  EXPECT_EQ(FactValue_CountInd(file_, id_, hobby_), 0u);
  EXPECT_EQ(Block_GetUsed(file_), blocks);  // everything moved, nothing was made or lost

  FactValue_ChangeTypeInd(file_, id_, hobby_, IND_DATE_7, 0);  // no such value: nothing
  EXPECT_EQ(Years(IND_DATE_7), "1800 1900");
  // Into an empty built-in fact: its fixed slot.
  FactValue_ChangeTypeInd(file_, id_, IND_DATE_7, IND_DATE_9, 1);
  EXPECT_EQ(Years(IND_DATE_9), "1900");
  EXPECT_EQ(FactValue_ReadFixed(file_, id_, IND_DATE_9).line, moved.line);
}

TEST_F(FactOpsTest, AValueWrittenPastAnEmptyFixedSlotIsAppendedAfter) {
  // Value 1 written while value 0 is empty: the count leaves the slot out.
  FactValue_WriteInd(file_, id_, IND_DATE_8, 1, Value(1950));
  ASSERT_EQ(FactValue_CountInd(file_, id_, IND_DATE_8), 1u);
  Append(hobby_, Value(1960));
  FactValue_ChangeTypeInd(file_, id_, hobby_, IND_DATE_8, 0);
  EXPECT_EQ(FactValue_ReadInd(file_, id_, IND_DATE_8, 1).date_low, Year(1950));
  EXPECT_EQ(FactValue_ReadInd(file_, id_, IND_DATE_8, 2).date_low, Year(1960));
}

TEST_F(FactOpsTest, RetypingIntoAndOutOfTheName) {
  Ind_SetName(file_, id_, IND_NAME, StoredNameOf("Ann Bell").data());
  // A place of blanks makes no name: the value goes, with its line and citations.
  const std::uint32_t blocks = Block_GetUsed(file_);
  Append(hobby_, Cited(1900, u"   ", 3));
  FactValue_ChangeTypeInd(file_, id_, hobby_, IND_NAME, 0);
  EXPECT_EQ(FactValue_CountInd(file_, id_, hobby_), 0u);
  EXPECT_EQ(FactValue_CountInd(file_, id_, IND_NAME), 1u);
  EXPECT_EQ(Block_GetUsed(file_), blocks);

  // A place becomes a further name: blanks squeezed, cut to 48 characters.
  Append(hobby_, Cited(1900, u"  John   Smith  ", 4));
  Append(hobby_, Value(1901, u"Anastasia Wilhelmina Theodora Maximiliana Brown-Smithson"));
  FactValue_ChangeTypeInd(file_, id_, hobby_, IND_NAME, 0);
  FactValue_ChangeTypeInd(file_, id_, hobby_, IND_NAME, 0);
  unsigned char name[kStoredNameSize];
  FactRef_GetIndName(file_, id_, IND_NAME, name, 1);
  EXPECT_EQ(NameText(name), "John Smith");
  EXPECT_EQ(TagOf(file_, FactRef_GetIndCitations(file_, id_, IND_NAME_SOURCE, 1)), 4);
  FactRef_GetIndName(file_, id_, IND_NAME, name, 2);
  EXPECT_EQ(NameText(name), "Anastasia Wilhelmina Theodora Maximiliana Brown-");
  EXPECT_EQ(MainName(), "Ann Bell");

  // The first name out to a fact takes its text along; the next name takes its place.
  FactValue_ChangeTypeInd(file_, id_, IND_NAME, hobby_, 0);
  EXPECT_EQ(Places(hobby_), "Ann Bell");
  EXPECT_EQ(MainName(), "John Smith");

  // An individual without a name gets one in the record, and no line is left over.
  const std::uint32_t other = Ind_Create(file_);
  Append(hobby_, Value(1700, u"Cy Dee"), other);
  const std::uint32_t before = Block_GetUsed(file_);
  FactValue_ChangeTypeInd(file_, other, hobby_, IND_NAME, 0);
  EXPECT_EQ(MainName(other), "Cy Dee");
  EXPECT_EQ(FactValue_CountInd(file_, other, IND_NAME), 1u);
  EXPECT_LT(Block_GetUsed(file_), before);
}

TEST_F(FactOpsTest, RetypingEveryValueOfAFactAcrossTheFile) {
  for (unsigned year : {1850, 1860, 1870}) Append(IND_DATE_5, Value(year));
  const std::uint32_t second = Ind_Create(file_);
  Append(IND_DATE_5, Value(1990), second);
  const std::uint32_t gone = Ind_Create(file_);
  Append(IND_DATE_5, Value(1995), gone);
  Ind_Delete(file_, gone);
  const std::uint32_t empty = Ind_Create(file_);

  Fact_IndRetypeAll(file_, IND_DATE_5, hobby_);
  // Appended last to first, then sorted after the first: the third stays first.
  EXPECT_EQ(Years(hobby_), "1870 1850 1860");
  EXPECT_EQ(Years(IND_DATE_5), "");
  EXPECT_EQ(Years(hobby_, second), "1990");
  EXPECT_EQ(Years(hobby_, empty), "");
}

// ---- Marriages.

TEST_F(FactOpsTest, MarriageValuesTakeTheKindOrStatusOfWhereTheyGo) {
  Mrg_SetKind(file_, mrg_, MRG_KIND, 2);
  Mrg_SetStatus(file_, mrg_, MRG_STATUS, 3);
  FactValue_WriteMrg(file_, mrg_, MRG_DATE_0, 0, Sub(1900, 2));
  FactValue_WriteMrg(file_, mrg_, MRG_DATE_1, 0, Sub(1930, 3));
  for (unsigned year : {1950, 1951}) {
    FactValue_WriteMrg(file_, mrg_, MRG_DATE_2, FactValue_CountMrg(file_, mrg_, MRG_DATE_2),
                       Sub(year, 0));
  }
  FactValue_ChangeTypeMrg(file_, mrg_, MRG_DATE_2, MRG_DATE_1, 1);
  EXPECT_EQ(MrgYears(MRG_DATE_1), "1930/3 1951/3");
  // A variant's code: stored under MRG_DATE_0 with the variant's kind.
  Fact_MrgChangeType(file_, mrg_, MRG_SOURCE_2, Variant(kFirstKindVariant + 5), 0);
  EXPECT_EQ(MrgYears(MRG_DATE_0), "1900/2 1950/5");
  EXPECT_EQ(MrgYears(Variant(kFirstKindVariant + 5)), "1950/5");
  EXPECT_EQ(MrgYears(MRG_DATE_2), "");
  // Out of a variant into a user-defined marriage fact: no kind.
  const FIELDCODE banns = Fact_FindOrDefineMrg(file_, "Banns", 1, 1);
  FactValue_ChangeTypeMrg(file_, mrg_, Variant(kFirstStatusVariant + 3), banns, 1);
  EXPECT_EQ(MrgYears(banns), "1951/0");
  EXPECT_EQ(MrgYears(MRG_DATE_1), "1930/3");

  // Every value over the file; only blocks that are marriages are walked.
  Fact_MrgRetypeAll(file_, banns, MRG_DATE_2);
  EXPECT_EQ(MrgYears(banns), "");
  EXPECT_EQ(MrgYears(MRG_DATE_2), "1951/0");
  // Into the first fact by any of its codes: kind 2.
  FactValue_ChangeTypeMrg(file_, mrg_, MRG_DATE_2, MRG_LINE_0, 0);
  EXPECT_EQ(MrgYears(MRG_DATE_0), "1900/2 1950/5 1951/2");
}

TEST_F(FactOpsTest, AMarriageValueMovedToFirstKeepsItsKind) {
  Mrg_SetKind(file_, mrg_, MRG_KIND, 2);
  FactValue_WriteMrg(file_, mrg_, MRG_DATE_0, 0, Sub(1900, 2));
  FactValue_WriteMrg(file_, mrg_, MRG_DATE_0, 1, Sub(1910, 5));
  FactValue_WriteMrg(file_, mrg_, MRG_DATE_0, 2, Sub(1905, 4));
  FactValue_WriteMrg(file_, mrg_, MRG_DATE_0, 3, Sub(1920, 5));
  // Value 1 of kind 5 is 1920: it and the fixed value change places, each with its own kind.
  FactValue_MoveToFirstMrg(file_, mrg_, Variant(kFirstKindVariant + 5), 1);
  EXPECT_EQ(unsigned(Mrg_GetKind(file_, mrg_, MRG_KIND)), 5u);
  EXPECT_EQ(MrgYears(MRG_DATE_0), "1920/5 1900/2 1905/4 1910/5");
  Fact_MrgMoveToFirst(file_, mrg_, MRG_LINE_0, 2);
  EXPECT_EQ(MrgYears(MRG_DATE_0), "1905/4 1900/2 1910/5 1920/5");
  FactValue_MoveToFirstMrg(file_, mrg_, Variant(kFirstKindVariant + 4), 0);  // already first
  FactValue_MoveToFirstMrg(file_, mrg_, Variant(kFirstKindVariant + 3), 0);  // none of kind 3
  EXPECT_EQ(MrgYears(MRG_DATE_0), "1905/4 1900/2 1910/5 1920/5");
}

// ---- Visits.

struct Seen {
  std::vector<std::string> values;
  int stop_after = 0;
};
int Note(FamilyFile*, std::uint32_t, void* data, FIELDCODE code, std::uint32_t low, std::uint32_t,
         std::uint32_t line, int has_citations) {
  Seen& seen = *static_cast<Seen*>(data);
  seen.values.push_back(std::to_string(code) + ":" + std::to_string(low >> 16) +
                        (line != 0 ? "+line" : "") + (has_citations ? "+cit" : ""));
  return int(seen.values.size()) == seen.stop_after ? 7 : 0;
}

TEST_F(FactOpsTest, VisitsReportEachListedValueUnderItsOwnVariant) {
  Mrg_SetStatus(file_, mrg_, MRG_STATUS, 1);
  FactValue_WriteMrg(file_, mrg_, MRG_DATE_1, 0, Sub(1900, 1));  // fixed: not visited
  FactValue_WriteMrg(file_, mrg_, MRG_DATE_1, 1, Sub(1910, 1));
  FactValue_WriteMrg(file_, mrg_, MRG_DATE_1, 2, Sub(1920, 4));
  FactValue_WriteMrg(file_, mrg_, MRG_DATE_2, 1, Sub(1930, 0));
  const std::string v1 = std::to_string(Variant(kFirstStatusVariant + 1));
  const std::string v4 = std::to_string(Variant(kFirstStatusVariant + 4));

  Seen seen;
  EXPECT_EQ(FactValue_ForEachMrg(file_, mrg_, &seen, kFirstStatusVariant + 1, Note), 0);
  EXPECT_EQ(seen.values, (std::vector<std::string>{v1 + ":1910"}));
  seen = Seen{};
  EXPECT_EQ(Fact_MrgForEachValue(file_, mrg_, &seen, 0, Note), 0);
  EXPECT_EQ(seen.values, (std::vector<std::string>{v1 + ":1910", v4 + ":1920", "88:1930"}));
  seen = Seen{{}, 2};
  EXPECT_EQ(Fact_MrgForEachValue(file_, mrg_, &seen, MRG_SOURCE_1, Note), 7);
  EXPECT_EQ(seen.values.size(), 2u);

  Append(IND_DATE_5, Value(1800));
  Append(IND_DATE_5, Cited(1810, u"Hull", 9));
  Append(hobby_, Value(1820));
  seen = Seen{};
  EXPECT_EQ(Fact_IndForEachValue(file_, id_, &seen, 0, Note), 0);
  EXPECT_EQ(seen.values, (std::vector<std::string>{"13:1810+line+cit", "2048:1820"}));
  seen = Seen{};
  Fact_IndForEachValue(file_, id_, &seen, FIELDCODE(hobby_ + 2), Note);
  EXPECT_EQ(seen.values, (std::vector<std::string>{"2048:1820"}));
}

// ---- Copies into another file.

class FactCopyTest : public FactOpsTest {
 protected:
  void SetUp() override {
    FactOpsTest::SetUp();
    target_ = DB_CreateDefault(Path("target.gvx").c_str());
    ASSERT_NE(target_, nullptr);
    target_id_ = Ind_Create(target_);
    // The same built-in labels in both files; user facts numbered differently.
    for (FamilyFile* file : {file_, target_}) {
      FactLabel_Store(file, 0, String_Load(26609), 5, 1);
      FactLabel_Store(file, 1, String_Load(26652), 18, 1);
    }
    target_pets_ = Fact_FindOrDefineInd(target_, "Pets", 1, 1);
    target_hobby_ = Fact_FindOrDefineInd(target_, "Hobby", 1, 1);
    pets_ = Fact_FindOrDefineInd(file_, "Pets", 1, 1);
    garden_ = Fact_FindOrDefineInd(file_, "Garden", 1, 1);
    ASSERT_NE(pets_, target_pets_);
    ASSERT_NE(hobby_, target_hobby_);
  }
  void TearDown() override {
    if (target_ != nullptr) DB_Close(target_);
    FactOpsTest::TearDown();
  }
  // Appends a citation of the master source, its footnote the given text, to value n of the
  // fact whose date code is given (the citation layer's own list).
  static void Cite(FamilyFile* file, std::uint32_t id, FIELDCODE date, std::uint32_t n,
                   std::uint32_t source, const char16_t* footnote) {
    ASSERT_TRUE(Citation_SetInd(file, id, Field_FactPart(file, date, kValueCitationList), source,
                                u"", u"", footnote, u"", n, 0, kCitationListGeneral));
  }
  // The master source and footnote of the only citation of value n in the target ("" and 0 when
  // it has none, "+" after the footnote when it has more).
  std::u16string TargetCitation(FIELDCODE date, std::uint32_t n, std::uint32_t* source) const {
    const FIELDCODE code = Field_FactPart(target_, date, kValueCitationList);
    const std::uint32_t count =
        Citation_CountInd(target_, target_id_, code, n, kCitationListGeneral);
    *source = 0;
    if (count == 0) return u"";
    std::uint32_t images = 0;
    std::vector<char16_t> text(kCitationTextUnits), page(kCitationPageUnits),
        footnote(kCitationFootnoteUnits), flag(8);
    Citation_GetNthInd(target_, target_id_, code, 1, source, text.data(), page.data(),
                       footnote.data(), flag.data(), n, &images, kCitationListGeneral);
    return std::u16string(footnote.data()) + (count > 1 ? u"+" : u"");
  }
  std::string TargetYears(FIELDCODE code) const {
    std::string out;
    for (std::uint32_t n = 0; n < FactValue_CountInd(target_, target_id_, code); ++n) {
      if (!out.empty()) out += " ";
      out += std::to_string(FactValue_ReadInd(target_, target_id_, code, n).date_low >> 16);
    }
    return out;
  }

  FamilyFile* target_ = nullptr;
  std::uint32_t target_id_ = 0;
  FIELDCODE pets_ = 0, garden_ = 0, target_pets_ = 0, target_hobby_ = 0;
};

TEST_F(FactCopyTest, ValuesGoToTheFactOfTheSameLabelAfterWhatIsThere) {
  const std::uint32_t source = MasterSource_Create(file_, 0);
  const std::uint32_t target_source = MasterSource_Create(target_, 0);
  FactValue_WriteInd(file_, id_, IND_DATE_5, 0, Value(1700, u"Ripon"));
  Cite(file_, id_, IND_DATE_5, 0, source, u"5");
  Append(IND_DATE_5, Value(1750, u"Selby"));
  Append(hobby_, Value(1800, u"Leeds"));
  Cite(file_, id_, hobby_, 0, source, u"1");
  Append(hobby_, Value(1801));
  Append(pets_, Value(1802));
  Append(garden_, Value(1803, u"Kew"));
  FactValue old;
  old.date_low = Year(1600);
  FactValue_WriteInd(target_, target_id_, target_hobby_, 0, old);

  const std::uint32_t map[] = {source, target_source, 0, 0};
  // As an individual is copied: the fixed values first, then the lists.
  FactValue_CopyFixedInd(file_, id_, target_, target_id_, map, 33);
  FactValue_CopyListInd(file_, id_, target_, target_id_, map, 33);

  EXPECT_EQ(TargetYears(IND_DATE_5), "1700 1750");
  EXPECT_EQ(Places(IND_DATE_5, target_, target_id_), "Ripon Selby");
  EXPECT_EQ(TargetYears(target_hobby_), "1600 1800 1801");
  EXPECT_EQ(Places(target_hobby_, target_, target_id_), "- Leeds -");
  EXPECT_EQ(TargetYears(target_pets_), "1802");
  const FIELDCODE target_garden = Fact_FindCustomInd(target_, "Garden", kValueDate);
  ASSERT_NE(target_garden, kNoSuchFact);  // defined there
  EXPECT_EQ(TargetYears(target_garden), "1803");

  // The chains are the target's own, typed by the fact they are now in.
  const FactValue leeds = FactValue_ReadInd(target_, target_id_, target_hobby_, 1);
  EXPECT_NE(leeds.line, FactValue_ReadInd(file_, id_, hobby_, 0).line);
  EXPECT_EQ(Block_GetOwner(target_, leeds.line, AUX_OWNER), target_id_);
  EXPECT_EQ(Block_GetFieldCode(target_, leeds.line, AUX_FIELDCODE), FACTREF_OTHER);
  std::uint32_t cited = 0;
  EXPECT_EQ(TargetCitation(target_hobby_, 1, &cited), u"1");
  EXPECT_EQ(cited, target_source) << "mapped";
  const FactValue ripon = FactValue_ReadInd(target_, target_id_, IND_DATE_5, 0);
  EXPECT_EQ(Block_GetFieldCode(target_, ripon.line, AUX_FIELDCODE), IND_LINE_5);
  EXPECT_EQ(Block_GetFieldCode(target_, ripon.citations, AUX_FIELDCODE), IND_SOURCE_5);
  EXPECT_EQ(TargetCitation(IND_DATE_5, 0, &cited), u"5");
  EXPECT_EQ(cited, target_source) << "mapped";
  // Below version 34 every copied value's sources are remapped: each citation adds its use.
  EXPECT_EQ(MasterSource_PeekUseCount(target_, target_source), 2u);
  EXPECT_EQ(TargetCitation(IND_DATE_5, 1, &cited), u"") << "Selby had none";

  // The source is as it was.
  EXPECT_EQ(Years(hobby_), "1800 1801");
  EXPECT_EQ(Years(IND_DATE_5), "1700 1750");
}

TEST_F(FactCopyTest, FromVersion34TheCitationLayerCopiesTheCitations) {
  const std::uint32_t source = MasterSource_Create(file_, 0);
  const std::uint32_t target_source = MasterSource_Create(target_, 0);
  Append(hobby_, Value(1800, u"Leeds"));
  Cite(file_, id_, hobby_, 0, source, u"1");
  const std::uint32_t map[] = {source, target_source, 0, 0};
  FactValue_CopyListInd(file_, id_, target_, target_id_, map, 36);
  const FactValue copied = FactValue_ReadInd(target_, target_id_, target_hobby_, 0);
  EXPECT_EQ(copied.date_low, Year(1800));
  std::uint32_t cited = 0;
  EXPECT_EQ(TargetCitation(target_hobby_, 0, &cited), u"1");
  EXPECT_EQ(cited, target_source);
  EXPECT_EQ(Block_GetOwner(target_, copied.citations, AUX_OWNER), target_id_);
  EXPECT_EQ(MasterSource_PeekUseCount(file_, source), 1u) << "the source keeps its own";
}

TEST_F(FactCopyTest, MarriageValuesKeepTheirKindsInTheTarget) {
  const std::uint32_t target_mrg = Mrg_Create(target_, 0);
  FactValue third = Value(1930, u"Hull", mrg_);
  FactValue_WriteMrg(file_, mrg_, MRG_DATE_2, 0, third);
  Mrg_SetKind(file_, mrg_, MRG_KIND, 2);
  FactValue_WriteMrg(file_, mrg_, MRG_DATE_0, 0, Sub(1900, 2));
  FactValue_WriteMrg(file_, mrg_, MRG_DATE_0, 1, Sub(1910, 5));
  FactValue_WriteMrg(file_, mrg_, MRG_DATE_0, 2, Sub(1920, 4));
  const FIELDCODE banns = Fact_FindOrDefineMrg(file_, "Banns", 1, 1);
  FactValue_WriteMrg(file_, mrg_, banns, 0, Sub(1899, 0));
  Mrg_SetKind(target_, target_mrg, MRG_KIND, 2);
  FactValue_WriteMrg(target_, target_mrg, MRG_DATE_0, 0, Sub(1800, 2));

  const std::uint32_t map[] = {0};
  FactValue_CopyFixedMrg(file_, mrg_, target_, target_mrg, map, 36);
  FactValue_CopyListMrg(file_, mrg_, target_, target_mrg, map, 36);
  EXPECT_EQ(MrgYears(MRG_DATE_0, target_mrg, target_), "1800/2 1910/5 1920/4");
  const FactValue copied = FactValue_ReadMrg(target_, target_mrg, MRG_DATE_2, 0);
  EXPECT_EQ(copied.date_low, Year(1930));
  EXPECT_EQ(Block_GetFieldCode(target_, copied.line, AUX_FIELDCODE), MRG_LINE_2);
  char16_t text[16] = {};
  Line_Get(target_, copied.line, MRG_LINE_2, text, 16);
  EXPECT_EQ(std::u16string(text), u"Hull");
  const FIELDCODE target_banns = Fact_FindCustomMrg(target_, "Banns", kValueDate);
  ASSERT_NE(target_banns, kNoSuchFact);
  EXPECT_EQ(FactValue_ReadMrg(target_, target_mrg, target_banns, 0).date_low, Year(1899));
}

}  // namespace
