#include "app/records/fact_types.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "app/names/citation.h"
#include "app/names/master_source.h"
#include "app/records/fact_labels.h"
#include "app/records/field_text.h"
#include "app/records/ind_fields.h"
#include "app/records/ind_record.h"
#include "app/records/tests/support/fact_fixture.h"
#include "app/records/tests/support/ind_values.h"
#include "app/store/chain.h"
#include "app/store/family_file.h"
#include "app/store/family_file_internal.h"
#include "platform/le_bytes.h"
#include "wrapper/memory.h"
#include "wrapper/string_res.h"

namespace {

// ---- Codes and facts (no file needed: the numbering is the same for every file).

struct PartCase {
  FIELDCODE code;
  int value_type;
  FIELDCODE part;
};

TEST(FactTypeCodes, FactPartNamesTheAskedPartOfTheSameFact) {
  const PartCase cases[] = {
      {IND_LINE_3, kValueCitationList, IND_SOURCE_3},
      {IND_SOURCE_14, kValueTextLine, IND_LINE_14},
      {IND_DATE_0, kValueTextLine, IND_LINE_0},
      {IND_SOURCE_1, kValueDate, IND_DATE_1},
      {IND_LINE_7, kValuePersonalName, IND_DATE_7},  // any other type: the date
      {MRG_SOURCE_1, kValueTextLine, MRG_LINE_1},
      {MRG_LINE_2, kValueDate, MRG_DATE_2},
      {MRG_DATE_0, kValueCitationList, MRG_SOURCE_0},
      {IND_NAME, kValueCitationList, IND_NAME_SOURCE},
      {IND_NAME_SOURCE, kValueTextLine, IND_NAME},
      {IND_NAME_SOURCE, kValueDate, IND_NAME},
      {IND_DEATH_CAUSE, kValueCitationList, IND_DEATH_CAUSE_SOURCE},
      {IND_DEATH_CAUSE_SOURCE, kValueDate, IND_DEATH_CAUSE},
      {IND_MEDICAL_SOURCE, kValueTextLine, IND_MEDICAL},
      {IND_MEDICAL, kValueCitationList, IND_MEDICAL_SOURCE},
      {IND_SEX, kValueCitationList, IND_SEX},  // no fact: unchanged
      {IND_AKA, kValuePersonalName, IND_AKA},
      {FIELDCODE_NONE, kValueDate, FIELDCODE_NONE},
      {2061, kValueCitationList, 2062},  // user fact 2050: date 2060, line 2061, citations 2062
      {2062, kValueTextLine, 2061},
      {2062, kValuePersonalName, 2060},
      {2063, kValueDate, 2060},        // a spare part of the same fact
      {14348, kValueTextLine, 14349},  // the variant of kind 2 has its own parts
  };
  for (const PartCase& c : cases) {
    EXPECT_EQ(Field_FactPart(nullptr, c.code, c.value_type), c.part)
        << c.code << " as " << c.value_type;
  }
  // A code past the last user-defined number has no part of that kind.
  EXPECT_EQ(Field_FactPart(nullptr, 0xFFFF, kValueCitationList), 0);
}

TEST(FactTypeCodes, IndFactPartsAreDatesAndTheLinesAndCitationsOfDatedFacts) {
  const std::map<FIELDCODE, bool> cases = {
      {IND_NAME, false},
      {IND_NAME_SOURCE, true},
      {IND_DATE_0, true},
      {MRG_LINE_2, true},
      {IND_DEATH_CAUSE, false},
      {IND_MEDICAL_SOURCE, true},
      {IND_SEX, false},
      {2061, true},
      {2060, true},
  };
  for (const auto& [code, expected] : cases) {
    EXPECT_EQ(Field_IsIndFactPart(nullptr, code), expected) << code;
  }
}

TEST(FactTypeCodes, CustomPartsPairTypesAndTheChainLayer) {
  EXPECT_EQ(Field_CustomPart(nullptr, 2061, kValueDate), 2060);
  EXPECT_EQ(Field_CustomPart(nullptr, 2060, kValueCitationList), 2062);
  EXPECT_EQ(Field_CustomPart(nullptr, IND_LINE_4, kValueCitationList), IND_SOURCE_4);
  EXPECT_EQ(Field_CustomPart(nullptr, IND_SEX, kValueDate), kNoSuchFact);
  EXPECT_EQ(Field_CustomPart(nullptr, FIELDCODE_NONE, kValueDate), kNoSuchFact);

  // A variant's parts are typed as the base fact's; every other code is its own.
  const FIELDCODE kind5 = Fact_FieldForNumber(nullptr, kFirstKindVariant + 5, 0);
  const FIELDCODE status1 = Fact_FieldForNumber(nullptr, kFirstStatusVariant + 1, 0);
  EXPECT_EQ(Fact_CustomPairType(nullptr, kind5), MRG_DATE_0);
  EXPECT_EQ(Fact_CustomPairType(nullptr, FIELDCODE(kind5 + 1)), MRG_LINE_0);
  EXPECT_EQ(Fact_CustomPairType(nullptr, FIELDCODE(status1 + 2)), MRG_SOURCE_1);
  EXPECT_EQ(Fact_CustomPairType(nullptr, IND_LINE_3), IND_LINE_3);
  EXPECT_EQ(Fact_CustomPairType(nullptr, 2061), 2061);
  EXPECT_EQ(Fact_CustomPairType(nullptr, IND_SEX), IND_SEX);
}

// ---- On a file.

class FactTypeTest : public MrgFactValueTest {
 protected:
  void SetUp() override { MrgFactValueTest::SetUp(); }
  void TearDown() override { MrgFactValueTest::TearDown(); }
  static std::string Uses(const FactUse* rows, std::uint32_t count) {
    std::string out;
    for (std::uint32_t i = 0; i < count; ++i) {
      if (!out.empty()) out += " ";
      out += std::to_string(rows[i].code) + "x" + std::to_string(rows[i].count);
    }
    return out;
  }
  // The codes of a list the call makes (handed the count's address), the list freed.
  template <typename Build>
  static std::vector<std::uint32_t> Codes(Build&& build) {
    std::uint32_t count = 0;
    std::uint32_t* array = build(&count);
    std::vector<std::uint32_t> codes(array, array + count);
    void* block = array;
    Huge_Free(&block);
    return codes;
  }
};

TEST_F(FactTypeTest, UserFactsAreFoundAndDefinedByLabelAndNumber) {
  // The lists count every label: a new file's built-in ones come first.
  const int ind = Fact_CustomIndCount(file_);
  const int mrg = Fact_CustomMrgCount(file_);
  EXPECT_GT(ind, 0);
  EXPECT_EQ(Fact_FindCustomInd(file_, "Hobby", kValueDate), kNoSuchFact);
  EXPECT_EQ(Fact_FindOrDefineInd(file_, "Hobby", 1, 1), 2048);
  EXPECT_EQ(Fact_FindOrDefineInd(file_, "Pets", 0, 1), 2054);
  // The third definition of list 0 is fact 2050: date 2060, line 2061, citations 2062.
  EXPECT_EQ(Fact_FindOrDefineInd(file_, "Garden", 1, 1), 2060);
  EXPECT_EQ(Fact_FindCustomInd(file_, "garden", kValueTextLine), 2061);
  EXPECT_EQ(Fact_FindCustomInd(file_, "GARDEN", kValueCitationList), 2062);
  EXPECT_EQ(Fact_FindOrDefineInd(file_, "hobby", 1, 1), 2048);  // found, not defined again
  EXPECT_EQ(Fact_CustomIndCount(file_), ind + 3);
  EXPECT_EQ(Fact_CustomIndAt(file_, ind + 2, kValueDate), 2060);
  EXPECT_EQ(Fact_CustomIndAt(file_, ind + 1, kValueTextLine), 2055);
  EXPECT_EQ(Fact_CustomIndAt(file_, ind + 3, kValueDate), 0);  // past the last label

  // Marriage facts have their own list and range.
  EXPECT_EQ(Fact_FindOrDefineMrg(file_, "Banns", 1, 1), Fact_FieldForNumber(file_, 3072, 0));
  EXPECT_EQ(Fact_FindCustomMrg(file_, "Banns", kValueTextLine),
            Fact_FieldForNumber(file_, 3072, 1));
  EXPECT_EQ(Fact_FindCustomMrg(file_, "Hobby", kValueDate), kNoSuchFact);
  EXPECT_EQ(Fact_CustomMrgCount(file_), mrg + 1);
  EXPECT_EQ(Fact_CustomMrgAt(file_, mrg, kValueCitationList), Fact_FieldForNumber(file_, 3072, 2));

  // Definition, flags and labels through any code of the fact.
  EXPECT_TRUE(Fact_CustomIsDefined(file_, 2061));
  EXPECT_FALSE(Fact_CustomIsDefined(file_, UserCode(7)));
  EXPECT_FALSE(Fact_CustomIsDefined(file_, IND_SEX));
  EXPECT_EQ(Fact_CustomIsEditable(file_, 2062), 1u);
  EXPECT_EQ(Fact_CustomIsEditable(file_, 2054), 0u);
  EXPECT_EQ(Fact_CustomSetLabel(file_, 2054, "Animals"), 0);  // not editable: refused
  EXPECT_EQ(Fact_CustomSetLabel(file_, 2061, "Allotment"), 1);
  EXPECT_EQ(Fact_FindCustomInd(file_, "Allotment", kValueDate), 2060);
  EXPECT_EQ(Fact_CustomSetLabel(file_, IND_SEX, "Sex"), 0);
  FactLabel_SetListed(file_, 2048, 0);
  EXPECT_EQ(Fact_CustomIsListed(file_, 2060), 1u);
  EXPECT_EQ(Fact_CustomIsListed(file_, 2048), 0u);
  EXPECT_EQ(Fact_CustomRemoveLabel(file_, 2062), 1);
  EXPECT_FALSE(Fact_CustomIsDefined(file_, 2060));
  EXPECT_EQ(Fact_CustomRemoveLabel(file_, 2062), 0);
  EXPECT_EQ(Fact_CustomRemoveLabel(file_, IND_SEX), 0);
  EXPECT_EQ(Fact_CustomIndCount(file_), ind + 2);
}

TEST_F(FactTypeTest, BuiltInFactsAreLookedUpByTheirDisplayNames) {
  // The string library's names: the birth date is "Born" in form 1 and "Birth" in form 2, the
  // second street line "Street 2" in form 5; "Place" is form 1 of every fact's place.
  ASSERT_STREQ(Fact_NameForm(IND_DATE_0, 2), "Birth");
  EXPECT_EQ(Field_LookupName("birth", 2), IND_DATE_0);
  EXPECT_EQ(Field_LookupName("BORN", 1), IND_DATE_0);
  EXPECT_EQ(Field_LookupName("Born", 2), 0);
  EXPECT_EQ(Field_LookupName("Burial", 2), IND_DATE_3);
  EXPECT_EQ(Field_LookupName("Place", 1), IND_LINE_0);       // the first code of a name wins
  EXPECT_EQ(Field_LookupName("street 2", 3), IND_STREET_2);  // the form-5 aliases
  EXPECT_EQ(Field_LookupName("", 2), 0);                     // empty names never match
  EXPECT_EQ(Field_LookupName("", 4), 0);

  // A built-in name answers, and a label of the file answers either way (a new file has one for
  // every built-in fact); a new name becomes a user fact once.
  const int labels = Fact_CustomIndCount(file_);
  EXPECT_EQ(Fact_FindOrDefineInd(file_, "Birth", 1, 0), IND_DATE_0);
  EXPECT_EQ(Fact_FindOrDefineInd(file_, "Birth", 1, 1), IND_DATE_0);
  EXPECT_EQ(Fact_CustomIndCount(file_), labels);
  const FIELDCODE apprenticeship = Fact_FindOrDefineInd(file_, "Apprenticeship", 1, 0);
  EXPECT_GE(apprenticeship, 2048u);
  EXPECT_EQ(Fact_FindOrDefineInd(file_, "Apprenticeship", 1, 1), apprenticeship);
  EXPECT_EQ(Fact_CustomIndCount(file_), labels + 1);
}

TEST_F(FactTypeTest, ValueCountsAndMarriageVariants) {
  const FIELDCODE hobby = Fact_FindOrDefineInd(file_, "Hobby", 1, 1);
  for (unsigned year : {1900, 1901, 1902}) {
    FactValue_WriteInd(file_, id_, hobby, FactValue_CountInd(file_, id_, hobby), Value(year));
  }
  EXPECT_EQ(Fact_ValueCount(file_, id_, 0, FIELDCODE(hobby + 1)), 3);
  EXPECT_EQ(Fact_ValueCount(file_, 0, 0, hobby), 1);            // no individual
  EXPECT_EQ(Fact_ValueCount(file_, 0, 0, IND_DEATH_CAUSE), 1);  // no fact number
  EXPECT_EQ(Fact_ValueCount(file_, id_, 0, IND_DATE_4), 0);
  EXPECT_TRUE(Fact_HasValueAt(file_, id_, hobby, 2));
  EXPECT_FALSE(Fact_HasValueAt(file_, id_, hobby, 3));
  EXPECT_TRUE(Fact_IndHasCustom(file_, id_));
  EXPECT_EQ(Fact_IndCustomExtra(file_, id_), 0);
  Fact_IndDeleteValue(file_, id_, hobby, 1);
  EXPECT_EQ(Years(hobby), "1900 1902");

  Mrg_SetKind(file_, mrg_, MRG_KIND, 5);
  Mrg_SetStatus(file_, mrg_, MRG_STATUS, 1);
  EXPECT_EQ(Field_MrgFactVariant(file_, mrg_, MRG_DATE_0), Variant(kFirstKindVariant + 5));
  EXPECT_EQ(Field_MrgFactVariant(file_, mrg_, MRG_DATE_1), Variant(kFirstStatusVariant + 1));
  EXPECT_EQ(Field_MrgFactVariant(file_, mrg_, MRG_DATE_2), 0);
  EXPECT_EQ(Field_MrgFactVariant(file_, mrg_, MRG_LINE_0), 0);
  FactValue_WriteMrg(file_, mrg_, MRG_DATE_0, 0, Sub(1920, 5));
  FactValue_WriteMrg(file_, mrg_, MRG_DATE_0, 1, Sub(1921, 4));
  EXPECT_EQ(Fact_ValueCount(file_, id_, mrg_, MRG_LINE_0), 2);
  EXPECT_EQ(Fact_ValueCount(file_, id_, mrg_, Variant(kFirstKindVariant + 4)), 1);
  EXPECT_EQ(Fact_ValueCount(file_, id_, 0, MRG_DATE_0), 1);  // no marriage
  EXPECT_TRUE(Fact_MrgHasCustom(file_, mrg_));
  Fact_MrgDeleteValue(file_, mrg_, MRG_DATE_0, 1);
  EXPECT_FALSE(Fact_MrgHasCustom(file_, mrg_));
}

TEST_F(FactTypeTest, FactsPresentOnARecordWithTheirUseCounts) {
  const FIELDCODE hobby = Fact_FindOrDefineInd(file_, "Hobby", 1, 1);
  FactUse rows[8];
  EXPECT_EQ(Fact_ListIndTypes(file_, id_, rows, 8), 0u);  // a new individual has nothing

  Ind_SetName(file_, id_, IND_NAME, StoredNameOf("Ann Bell").data());
  Ind_SetFactDate(file_, id_, IND_DATE_0, Year(1900), 0);
  Ind_SetFactLine(file_, id_, IND_LINE_3, u"Leeds");
  // A fact with only a citation list counts when a citation of it names a source or holds a text.
  ASSERT_TRUE(Citation_SetInd(file_, id_, IND_SOURCE_7, 0, u"Parish register", nullptr, nullptr,
                              nullptr, 0, 0, kCitationListGeneral));
  FactValue_WriteInd(file_, id_, IND_DATE_3, 1, Value(1950));
  FactValue_WriteInd(file_, id_, IND_DATE_3, 2, Value(1951));
  FactValue_WriteInd(file_, id_, hobby, 0, Value(1960));
  FactValue_WriteInd(file_, id_, hobby, 1, Value(1961));
  const std::string expected = "1x1 8x1 11x3 15x1 2048x2";
  std::uint32_t n = Fact_ListIndTypes(file_, id_, rows, 8);
  EXPECT_EQ(Uses(rows, n), expected);
  // A short list keeps the first rows and still counts their uses.
  EXPECT_EQ(Uses(rows, Fact_ListIndTypes(file_, id_, rows, 3)), "1x1 8x1 11x3");

  // A list whose only citation names a master source marked deleted (an older file) holds
  // nothing.
  const std::uint32_t other = Ind_Create(file_);
  const std::uint32_t gone = MasterSource_Create(file_, 0);
  ASSERT_TRUE(Citation_SetInd(file_, other, IND_SOURCE_7, gone, nullptr, nullptr, nullptr, nullptr,
                              0, 0, kCitationListGeneral));
  Le_Put32(MasterSource_Block(file_, gone, 1), kSrcDeleted, 1);
  Le_Put32(DB_Image(file_), kGdDeletedSources, 1);
  ASSERT_NE(Citation_ChainOfIndFact(file_, other, IND_SOURCE_7, 0), 0u);
  EXPECT_EQ(Fact_ListIndTypes(file_, other, rows, 8), 0u);  // the citation list held nothing

  // Marriages list the variant of their kind and status, and listed values by their own kind.
  Mrg_SetKind(file_, mrg_, MRG_KIND, 2);
  Mrg_SetStatus(file_, mrg_, MRG_STATUS, 3);
  FactValue_WriteMrg(file_, mrg_, MRG_DATE_0, 0, Sub(1920, 2));
  FactValue_WriteMrg(file_, mrg_, MRG_DATE_0, 1, Sub(1925, 5));
  FactValue_WriteMrg(file_, mrg_, MRG_DATE_0, 2, Sub(1926, 5));
  FactValue_WriteMrg(file_, mrg_, MRG_LINE_2, 0, Value(0, u"Hull", mrg_));
  n = Fact_ListMrgTypes(file_, mrg_, rows, 8);
  EXPECT_EQ(Uses(rows, n), std::to_string(Variant(kFirstKindVariant + 2)) + "x1 88x1 " +
                               std::to_string(Variant(kFirstKindVariant + 5)) + "x2");
}

TEST_F(FactTypeTest, SortedTypeListsOfUserFacts) {
  const FIELDCODE fact10 = Fact_FindOrDefineInd(file_, "Fact 10", 1, 1);
  const FIELDCODE fact9 = Fact_FindOrDefineInd(file_, "fact 9", 1, 1);
  const FIELDCODE hidden = Fact_FindOrDefineInd(file_, "Alpha", 1, 1);
  const FIELDCODE banns = Fact_FindOrDefineMrg(file_, "Banns", 1, 1);
  FactLabel_SetListed(file_, Fact_GetNumber(file_, hidden), 0);
  ASSERT_EQ(DB_GetStringsMatch(file_), 0);              // else every user fact would be listed
  FactLabel_Store(file_, 0, String_Load(26609), 5, 1);  // fact 5, built in: never added
  const FIELDCODE fact5 = IND_DATE_5;

  // The source list already holds fact 9: it is listed once; "fact 9" sorts before "Fact 10".
  const std::uint32_t source[] = {fact9, FIELDCODE_LAST};
  EXPECT_EQ(Codes([&](std::uint32_t* count) {
              return Fact_BuildSortedTypeList(file_, 1, 0, 0, 1, source, count, 0);
            }),
            (std::vector<std::uint32_t>{fact9, fact10}));
  // Every user fact, with all three parts, and the marriage list too. In label form 2 each part
  // is named after its fact ("%s", "%s place", "%s sources"): a fact's parts stay together. (In
  // form 1 every place is just "Place".)
  const std::uint32_t with_fact5[] = {fact5, FIELDCODE_LAST};
  const std::vector<std::uint32_t> all = Codes([&](std::uint32_t* count) {
    return Fact_BuildSortedTypeList(file_, 1, 1, 1, 2, with_fact5, count, 1);
  });
  std::vector<std::uint32_t> sorted_by_label;
  for (FIELDCODE date : {hidden, banns, fact9, fact10}) {
    for (unsigned part = 0; part < 3; ++part) sorted_by_label.push_back(date + part);
  }
  // Fact 5 ("Cremation") sorts between Banns and fact 9. A new file's own labels sort among
  // them: only the order of these facts is looked at.
  std::vector<std::uint32_t> expected = sorted_by_label;
  expected.insert(expected.begin() + 6, fact5);
  std::vector<std::uint32_t> ours;
  for (std::uint32_t code : all) {
    if (std::find(expected.begin(), expected.end(), code) != expected.end()) ours.push_back(code);
  }
  EXPECT_EQ(ours, expected);

  // Fixed ends around the sorted middle.
  const std::uint32_t runs[] = {IND_NAME, FIELDCODE_LAST, fact10,        FIELDCODE_LAST,
                                IND_SEX,  IND_AKA,        FIELDCODE_LAST};
  EXPECT_EQ(Codes([&](std::uint32_t* count) {
              return Fact_BuildTypeList(file_, 1, 0, 0, 1, runs, count);
            }),
            (std::vector<std::uint32_t>{IND_NAME, fact9, fact10, IND_SEX, IND_AKA}));

  // The kind-2 variant (any of its parts) leaves a spouse list; the rest keep their order.
  const FIELDCODE spouse = Variant(kFirstKindVariant + 2);
  std::uint32_t codes[] = {MRG_DATE_0, spouse, fact9, FIELDCODE(spouse + 1), MRG_LINE_0};
  std::uint32_t count = 5;
  Fact_ListDropSpouseVariant(file_, codes, &count);
  EXPECT_EQ(std::vector<std::uint32_t>(codes, codes + count),
            (std::vector<std::uint32_t>{MRG_DATE_0, fact9, MRG_LINE_0}));
}

TEST_F(FactTypeTest, CompareTypesKeepsAFactsPartsTogetherAndOrdersByLabel) {
  const FIELDCODE b = Fact_FindOrDefineInd(file_, "B", 1, 1);
  const FIELDCODE a = Fact_FindOrDefineInd(file_, "A", 1, 1);
  const FIELDCODE twin = Fact_FindOrDefineInd(file_, "B ", 1, 1);  // stored trimmed: "B" again
  EXPECT_EQ(twin, b);
  EXPECT_LT(Fact_CompareTypes(file_, b, FIELDCODE(b + 2), 1), 0);  // same fact: by code
  EXPECT_EQ(Fact_CompareTypes(file_, b, b, 1), 0);
  EXPECT_GT(Fact_CompareTypes(file_, b, a, 1), 0);
  EXPECT_LT(Fact_CompareTypes(file_, FIELDCODE(a + 2), b, 1), 0);

  // Elements of any size sort by the code they begin with.
  FactUse rows[] = {{FIELDCODE(b + 1), 1}, {a, 2}, {b, 3}};
  Fact_SortTypes(file_, rows, 3, 1, sizeof rows[0]);
  EXPECT_EQ(rows[0].count, 2u);
  EXPECT_EQ(rows[1].count, 3u);
  EXPECT_EQ(rows[2].count, 1u);
}

}  // namespace
