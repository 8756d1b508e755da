/*
 * Checks the arithmetic that turns a fact number and a part (0 date, 1 line, 2 source) into a
 * 16-bit field code and back, and the rules that rest on it: label lists, record classes, variants
 * of the marriage dates and the choice of new numbers. Tables pin down single values, and loops
 * then run through the whole 16-bit range to show that both directions agree. Many calls pass a
 * null file, which the mapping accepts; the last test checks the maps that an open file owns.
 */
#include "app/records/fact_map.h"

#include <gtest/gtest.h>

#include <vector>

#include "app/records/field_codes.h"
#include "app/records/tests/support/data_layer.h"
#include "app/store/family_file_internal.h"
#include "app/store/tests/support/family_file_fixture.h"
#include "wrapper/error.h"

namespace {

// The numbers that have fields, with the parts they have.
bool HasFields(unsigned n) {
  // 15 and 19 are left out because their codes do not read back as them: 15 with part 1 gives
  // MRG_DATE_2, which belongs to 18.
  return n <= 14 || (n >= 16 && n <= 18) || n == 20 ||
         (n >= kFirstIndCustomFact && n <= kLastMrgCustomFact) ||
         (n >= kFirstKindVariant && n <= kLastVariant);
}

// From 2048 on, each fact has six codes in a row. Code 11260 is 9212 past 2048, and 9212 = 1535 *
// 6 + 2, so it is fact 2048 + 1535 = 3583, part 2. Code 2053 is still part 5 of fact 2048, and
// 2054 starts fact 2049.
TEST(FactMap, NumbersOfFieldCodes) {
  const struct {
    FIELDCODE code;
    FACTNUM fact;
    unsigned part;
  } cases[] = {
      {FIELDCODE_NONE, kNoFact, 0},
      {IND_NAME, 20, 1},
      {IND_NAME_SOURCE, 20, 2},
      {IND_DATE_0, 0, 0},
      {IND_LINE_14, 14, 1},
      {IND_SOURCE_3, 3, 2},
      {MRG_DATE_0, 16, 0},
      {MRG_LINE_1, 17, 1},
      {MRG_SOURCE_2, 18, 2},
      {IND_DEATH_CAUSE, kNotAFact, 0},
      {MRG_CHILDREN, kNotAFact, 0},  // fact 15 maps to it, not back
      {IND_ID, kNotAFact, 0},        // likewise fact 19
      {2048, 2048, 0},
      {2049, 2048, 1},
      {2050, 2048, 2},
      {2053, 2048, 5},
      {2054, 2049, 0},
      {11260, 3583, 2},
      {14342, 4097, 0},
      {0xFFFF, 12629, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.code);
    EXPECT_EQ(Fact_GetNumber(nullptr, c.code), c.fact);
    EXPECT_EQ(Field_GetPart(nullptr, c.code), c.part);
  }
}

// The code of a user fact is 2048 + (fact - 2048) * 6 + part, so 2049 with part 4 gives 2058. The
// parts 0xFFFE and 0xFFFF count as part 0. For 12629 with part 2 the sum is 65536, which would
// wrap to 0 in 16 bits.
TEST(FactMap, FieldCodesOfNumbers) {
  const struct {
    FACTNUM fact;
    unsigned part;
    FIELDCODE code;
  } cases[] = {
      {kNoFact, 0, 0},
      {kNoFact, 1, 0},
      {kNoFact, 2, 0},
      {0, 0, IND_DATE_0},
      {1, 1, IND_LINE_1},
      {14, 2, IND_SOURCE_14},
      {15, 0, MRG_CHILDREN},
      {15, 1, MRG_DATE_2},
      {15, 2, MRG_LINE_2},
      {16, 0, MRG_DATE_0},
      {18, 2, MRG_SOURCE_2},
      {19, 0, FIELDCODE_NONE},
      {19, 2, IND_ID},
      {20, 0, IND_NAME},
      {20, 1, IND_NAME},
      {20, 2, IND_NAME_SOURCE},
      {2048, 0, 2048},
      {2048, 1, 2049},
      {2048, 2, 2050},
      {2049, 0xFFFE, 2054},
      {2049, 0xFFFF, 2054},
      {2049, 4, 2058},
      {3583, 0, 11258},
      {3583, 2, 11260},
      {4097, 0, 14342},
      {4097, 2, 14344},
      {12629, 1, 0xFFFF},
      // Numbers whose codes would wrap 16 bits into other fields have none.
      {21, 0, 0},
      {2047, 5, 0},
      {12629, 2, 0},
      {12630, 0, 0},
      {kNotAFact, 0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.fact << " part " << c.part);
    EXPECT_EQ(Fact_FieldForNumber(nullptr, c.fact, c.part), c.code);
  }
}

TEST(FactMap, EveryFactPartRoundTripsThroughItsCode) {
  // The counter is wider than a fact number on purpose: a 16-bit one would wrap to 0 after 0xFFFF
  // and the loop would not end.
  for (unsigned n = 0; n < 0x10000; ++n) {
    if (!HasFields(n)) continue;
    for (unsigned part = 0; part <= 2; ++part) {
      const FIELDCODE code = Fact_FieldForNumber(nullptr, FACTNUM(n), part);
      ASSERT_NE(code, FIELDCODE_NONE) << n;
      ASSERT_EQ(Fact_GetNumber(nullptr, code), n) << n << " part " << part;
      // The name's date and line share IND_NAME, which reads as its line.
      if (n != kFactNameNum || part != 0) {
        ASSERT_EQ(Field_GetPart(nullptr, code), part) << n;
      }
    }
  }
  // And every code that names a fact comes back from its fact and part.
  for (unsigned code = 1; code < 0x10000; ++code) {
    const FACTNUM n = Fact_GetNumber(nullptr, FIELDCODE(code));
    // 12629 is the highest fact a code can name: (65535 - 2048) / 6 is 10581, and 2048 + 10581 =
    // 12629. This loop also covers parts 3 to 5 and the numbers between the ranges, which the
    // first loop skips.
    if (n == kNotAFact || n > 12629) continue;
    ASSERT_EQ(Fact_FieldForNumber(nullptr, n, Field_GetPart(nullptr, FIELDCODE(code))), code);
  }
}

// List 3 stands for no list. 15 and 19 do have a list, even though their codes do not read back as
// them.
TEST(FactMap, LabelListsAndCustomRanges) {
  const struct {
    FACTNUM fact;
    int list;
  } cases[] = {
      {0, 0},    {14, 0},   {15, 1},   {18, 1},   {19, 0},   {20, 0},      {21, 3},
      {100, 3},  {2047, 3}, {2048, 0}, {3071, 0}, {3072, 1}, {3583, 1},    {3584, 3},
      {4095, 3}, {4096, 1}, {4100, 1}, {4127, 1}, {4128, 3}, {kNoFact, 3},
  };
  for (const auto& c : cases) EXPECT_EQ(Fact_LabelListOf(nullptr, c.fact), c.list) << c.fact;
  EXPECT_EQ(Fact_IsCustomFactNum(nullptr, 20), 0);
  // This tells just that a number lies past the built-in ones. 21 passes, yet it has neither a
  // label list nor a field code, so a caller needs those checks as well.
  EXPECT_EQ(Fact_IsCustomFactNum(nullptr, 21), 1);
  EXPECT_EQ(Field_IsCustomCode(nullptr, 2047), 0);
  EXPECT_EQ(Field_IsCustomCode(nullptr, 2048), 1);
}

TEST(FactMap, UserDefinedFieldsTakeTheirRecordClassFromTheLabelList) {
  const struct {
    FACTNUM fact;
    int record_class;
  } cases[] = {{2048, kRecordClassIndividual}, {3071, kRecordClassIndividual},
               {3072, kRecordClassMarriage},   {3583, kRecordClassMarriage},
               {4097, kRecordClassMarriage},   {4120, kRecordClassMarriage}};
  for (const auto& c : cases) {
    for (unsigned part = 0; part <= 2; ++part) {
      const FIELDCODE code = Fact_FieldForNumber(nullptr, c.fact, part);
      EXPECT_EQ(Field_GetRecordClass(nullptr, code), c.record_class) << c.fact;
      EXPECT_EQ(Field_GetValueType(nullptr, code), Field_ValueTypeOfPart(part)) << c.fact;
    }
  }
  EXPECT_EQ(Field_GetRecordClass(nullptr, MRG_KIND), kRecordClassMarriage);
  EXPECT_EQ(Field_GetRecordClass(nullptr, SRC_TITLE), kRecordClassSource);
  EXPECT_EQ(Field_GetRecordClass(nullptr, IND_FATHER), kRecordClassIndividual);
  // A code below 2048 that names no known field has no record class, so it is not taken for a
  // user-defined one.
  EXPECT_EQ(Field_GetRecordClass(nullptr, 1000), kRecordClassNone);
}

// The variants of 16 start at 4096 and those of 17 at 4112, with the subcode added: 16 with 5
// gives 4101, and 17 with 15 gives 4127. 18 has no variants and comes back as it is.
TEST(FactMap, VariantsOfTheMarriageDates) {
  EXPECT_EQ(Fact_VariantOf(nullptr, 16, 5), 4101);
  EXPECT_EQ(Fact_VariantOf(nullptr, 17, 0), 4112);
  EXPECT_EQ(Fact_VariantOf(nullptr, 17, 15), 4127);
  EXPECT_EQ(Fact_VariantOf(nullptr, 18, 5), 18);
  // A subcode is 4 bits: a kind of 16 must not become status variant 4112.
  EXPECT_EQ(Fact_VariantOf(nullptr, 16, 16), 16);
  EXPECT_EQ(Fact_VariantOf(nullptr, 16, 255), 16);

  const struct {
    FACTNUM fact;
    FACTNUM base;
    std::uint8_t subcode;
  } cases[] = {{4117, 17, 5},   {4100, 16, 4},   {4096, 16, 0},         {4127, 17, 15}, {18, 18, 0},
               {4095, 4095, 0}, {4128, 4128, 0}, {kNoFact, kNoFact, 0}, {3583, 3583, 0}};
  for (const auto& c : cases) {
    // Both start with values that no row expects, so the checks also show that the outputs are
    // written for facts that are not variants.
    FACTNUM base = 1;
    std::uint8_t subcode = 99;
    EXPECT_EQ(Fact_SplitVariant(nullptr, c.fact, &base, &subcode), c.base) << c.fact;
    EXPECT_EQ(base, c.base) << c.fact;
    EXPECT_EQ(subcode, c.subcode) << c.fact;
    EXPECT_EQ(Fact_VariantBase(nullptr, c.fact), c.base) << c.fact;
  }
  // Runs both bases through each subcode and back, so that no two of them can share a number.
  for (unsigned s = 0; s < kVariantsPerBase; ++s) {
    for (FACTNUM base : {FACTNUM(16), FACTNUM(17)}) {
      FACTNUM b = 0;
      std::uint8_t sub = 0;
      Fact_SplitVariant(nullptr, Fact_VariantOf(nullptr, base, s), &b, &sub);
      EXPECT_EQ(b, base);
      EXPECT_EQ(sub, s);
    }
  }
}

class FactNumbersTest : public StoreTest {};

TEST_F(FactNumbersTest, NewNumbersAreTheLowestFreeOfTheListsOwnRange) {
  const FactMap& map = FactMap_Of(nullptr);
  std::vector<FACTNUM> list = {3, 2048, 2050, 16};
  // The order of the list does not matter. 2049 is the gap between 2048 and 2050, and once it is
  // appended at the end the next free number is 2051.
  EXPECT_EQ(FactMap_AllocFactNum(map, kLabelListInd, list.data(), list.size()), 2049);
  list.push_back(2049);
  EXPECT_EQ(FactMap_AllocFactNum(map, kLabelListInd, list.data(), list.size()), 2051);
  // An empty list may be given as null with length 0, and the range then starts at its first
  // number.
  EXPECT_EQ(FactMap_AllocFactNum(map, kLabelListMrg, nullptr, 0), 3072);
  // Numbers of the other list, of variants or past the range (as a damaged file may hold)
  // neither count as taken nor move the next number out of the range.
  list = {3072, 4096, 4097, 60000, 2048};
  EXPECT_EQ(FactMap_AllocFactNum(map, kLabelListInd, list.data(), list.size()), 2049);
  EXPECT_EQ(FactMap_AllocFactNum(map, kLabelListMrg, list.data(), list.size()), 3073);
}

TEST_F(FactNumbersTest, AFullRangeRaisesItsErrorAndNeverSpillsIntoTheNextRange) {
  const struct {
    int list;
    FACTNUM first;
    unsigned count;
    // The counts are one short of the 1024 and 512 numbers that belong to the lists: 3071 and 3583
    // are not handed out.
    ErrorCode full;
  } cases[] = {{kLabelListInd, 2048, 1023, kErrIndFactsFull},
               {kLabelListMrg, 3072, 511, kErrMrgFactsFull}};
  for (const auto& c : cases) {
    std::vector<FACTNUM> taken;
    for (unsigned i = 0; i < c.count; ++i) {
      const FACTNUM n =
          FactMap_AllocFactNum(FactMap_Of(nullptr), c.list, taken.data(), taken.size());
      ASSERT_EQ(n, c.first + i);
      // Checked at each step, since a number past the range would put the fact under the wrong
      // list or make it a variant.
      ASSERT_EQ(Fact_LabelListOf(nullptr, n), c.list);
      taken.push_back(n);
    }
    EXPECT_EQ(Raised([&] {
                FactMap_AllocFactNum(FactMap_Of(nullptr), c.list, taken.data(), taken.size());
              }),
              c.full);
    // A freed number is handed out again.
    taken.erase(taken.begin() + 7);
    // The entry at index 7 held first + 7, so 2055 and 3079 are free again and are chosen over the
    // error.
    EXPECT_EQ(FactMap_AllocFactNum(FactMap_Of(nullptr), c.list, taken.data(), taken.size()),
              c.first + 7);
  }
}

TEST_F(FactNumbersTest, ObjectsLiveAndDieThroughTheWrapperAllocator) {
  FactMap* map = FactMap_New();
  ASSERT_NE(map, nullptr);
  // Each delete call returns null, also when given null, so an owner can clear its pointer in the
  // same statement.
  EXPECT_EQ(FactMap_Delete(map), nullptr);
  FieldNumberMap* numbers = FieldNumberMap_New();
  ASSERT_NE(numbers, nullptr);
  EXPECT_EQ(FactMap_Delete(numbers), nullptr);  // the virtual destructor finds the derived class
  EXPECT_EQ(FieldNumberMap_Delete(FieldNumberMap_New()), nullptr);
  EXPECT_EQ(FactMap_Delete(nullptr), nullptr);
  EXPECT_EQ(FieldNumberMap_Delete(nullptr), nullptr);
}

class FactMapFileTest : public FamilyFileTest {};

TEST_F(FactMapFileTest, EveryOpenFileOwnsItsMapsUntilItCloses) {
  StartDataLayer();
  const std::string path = Path("maps.gvx");
  FamilyFile* file = DB_CreateDefault(path.c_str());
  ASSERT_NE(file, nullptr);
  EXPECT_NE(Runtime(file)->fact_map, nullptr);
  EXPECT_NE(Runtime(file)->field_number_map, nullptr);
  // For an open file FactMap_Of gives the very object that the file owns, so the reference must
  // not be used after DB_Close.
  EXPECT_EQ(&FactMap_Of(file), Runtime(file)->fact_map);
  EXPECT_EQ(Fact_FieldForNumber(file, 3583, 2), 11260);
  DB_Close(file);  // the leak check of the test build sees the maps freed

  // Opening an existing file must set up the maps just as creating one does.
  file = DB_OpenPath(path.c_str(), nullptr);
  ASSERT_NE(file, nullptr);
  EXPECT_NE(Runtime(file)->fact_map, nullptr);
  EXPECT_EQ(Fact_VariantOf(file, 16, 1), 4097);
  DB_Close(file);
}

}  // namespace
