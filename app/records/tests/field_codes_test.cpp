/*
 * Checks the table of built-in field codes and the lookups built on it as plain data: no family
 * file is opened, so calls that accept a file are given null. Some tests sweep the codes from 0 up
 * to kBuiltInFieldCodes and hold each row to a rule, while others pin chosen codes to literal
 * numbers, names or types. The sweeps catch a row that breaks a pattern; the pinned cases catch a
 * shift that leaves the pattern intact. User-defined codes start at 2048 and take their value type
 * from their position in a group of six.
 */
#include "app/records/field_codes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <set>
#include <string>

#include "app/store/field_table.h"

namespace {

// The value types a row may hold. 17 and 21 are left out, so a row with either of them fails the
// sweep below.
constexpr int kValueTypes[] = {0,  1,  2,  3,  4,  5,  6,  7,  8,  9,  10, 11,
                               12, 13, 14, 15, 16, 18, 19, 20, 22, 23, 24, 25};
constexpr int kRecordClasses[] = {0, 9, 12, 14, 15, 19, 20};

// last points one past the end, as std::end gives it, and is also what std::find returns on a
// miss. Plain pointers let arrays of different lengths share the function.
bool Among(int value, const int* first, const int* last) {
  return std::find(first, last, value) != last;
}

TEST(FieldCodes, EveryBuiltInCodeRoundTripsThroughItsNameAndValueType) {
  std::set<std::string> names;
  for (int c = 0; c < kBuiltInFieldCodes; ++c) {
    SCOPED_TRACE(c);
    const char* name = FieldCode_Name(c);
    // Fatal, because the next line turns the name into a std::string, which is undefined for a
    // null pointer.
    ASSERT_NE(name, nullptr);
    // insert reports false in second when the name is already in the set. Two codes with one name
    // could not both come back from FieldCode_FromName.
    EXPECT_TRUE(names.insert(name).second) << name << " names two codes";
    EXPECT_EQ(FieldCode_FromName(name), c);
    const FieldCodeInfo& row = kFieldTable[c];
    EXPECT_TRUE(Among(row.value_type, std::begin(kValueTypes), std::end(kValueTypes)));
    EXPECT_TRUE(Among(row.record_class, std::begin(kRecordClasses), std::end(kRecordClasses)));
    EXPECT_EQ(Field_GetValueType(nullptr, c), row.value_type);
    // A value type kept as a fact part comes back as that part's value type.
    const unsigned part = Field_PartOfValueType(row.value_type);
    // A value type that is no fact part gives kNoSuchPart and has no way back, so the return trip
    // is tried only for the others.
    if (part != kNoSuchPart) {
      EXPECT_EQ(Field_ValueTypeOfPart(part), row.value_type);
    }
  }
  EXPECT_EQ(FieldCode_Name(kBuiltInFieldCodes), nullptr);
  EXPECT_EQ(FieldCode_Name(2048), nullptr);
  EXPECT_EQ(FieldCode_FromName("IND_NOTHING"), -1);
  EXPECT_EQ(FieldCode_FromName(nullptr), -1);
}

TEST(FieldCodes, NamesStandAtTheirNumbers) {
  const struct {
    int code;
    const char* name;
  } cases[] = {
      {0, "FIELDCODE_NONE"},    {1, "IND_NAME"},
      {22, "IND_DATE_14"},      {23, "IND_LINE_0"},
      {52, "IND_SOURCE_14"},    {82, "IND_NEXT_FREE"},
      {113, "AUX_DELETED"},     {184, "IND_NAME_SOURCE"},
      {209, "IND_EMAIL"},       {211, "FIELDCODE_RES33"},
      {257, "FIELDCODE_RES79"}, {258, "ATTCH_OBJ_OTHER"},
      {305, "IND_NAME_FMT"},    {336, "ATTCH_SOURCE_OWNER"},
      {337, "FIELDCODE_LAST"},
  };
  for (const auto& c : cases) EXPECT_STREQ(FieldCode_Name(c.code), c.name) << c.code;
  // The cases above use literal numbers; this ties the enum constants to the same numbers at
  // compile time.
  static_assert(IND_SOURCE_14 == 52 && MRG_GROUP_O == 207 && FIELDCODE_LAST == 337);
}

TEST(FieldTable, ValueTypesAndRecordClassesOfTheTable) {
  const struct {
    FIELDCODE code;
    int value_type;
    int record_class;
  } cases[] = {
      {IND_DATE_0, kValueDate, kRecordClassIndividual},
      {IND_LINE_5, kValueTextLine, kRecordClassIndividual},
      {MRG_SOURCE_2, kValueCitationList, kRecordClassMarriage},
      {AUX_MRG, kValueNone, kRecordClassNone},
      {MRG_KIND, kValueMarriageKind, kRecordClassMarriage},
      {SRC_TITLE, kValueTextLine, kRecordClassSource},
      {IND_FATHER, kValuePersonalName, kRecordClassIndividual},
      {IND_SEX, kValueSex, kRecordClassIndividual},
      {IND_NEXT_FREE, kValueRecordId, kRecordClassIndividual},
      {FACT_LABEL, kValueNone, kRecordClassFactLabel},
      {TODO_DATE_0, kValueDate, kRecordClassToDo},
      {ATTCH_OBJ_TYPE, kValueObjectType, kRecordClassAttachment},
      {FIELDCODE_RES50, kValueNone, kRecordClassNone},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(FieldCode_Name(c.code));
    EXPECT_EQ(Field_GetValueType(nullptr, c.code), c.value_type);
    EXPECT_EQ(kFieldTable[c.code].record_class, c.record_class);
  }
}

TEST(FieldTable, StorageClassIsTheRecordClassExceptForDerivedValues) {
  // For these codes the storage class must be kRecordClassNone whatever the record class is. A new
  // code of this sort has to be added here, or the sweep expects its two classes to be equal.
  const std::set<int> derived = {139, 140, 141, 142, 143, 144, 145, 162, 163,
                                 164, 165, 166, 179, 263, 264, 278, 290};
  for (int c = 0; c < kBuiltInFieldCodes; ++c) {
    const FieldCodeInfo& row = kFieldTable[c];
    const int expected = derived.count(c) ? int(kRecordClassNone) : row.record_class;
    EXPECT_EQ(row.storage_class, expected) << c;
  }
}

TEST(FieldTable, CitationFieldsBelongToTheirFacts) {
  for (int c = 0; c < kBuiltInFieldCodes; ++c) {
    // 0 stands for no citation field. A date and a line with the same suffix share one citation
    // field: IND_DATE_14 (22) lies 14 past IND_DATE_0, so it expects IND_SOURCE_0 + 14, which is
    // IND_SOURCE_14 (52).
    int expected = 0;
    if (c == IND_NAME) expected = IND_NAME_SOURCE;
    if (c >= IND_DATE_0 && c <= IND_DATE_14) expected = IND_SOURCE_0 + (c - IND_DATE_0);
    if (c >= IND_LINE_0 && c <= IND_LINE_14) expected = IND_SOURCE_0 + (c - IND_LINE_0);
    if (c == IND_DEATH_CAUSE) expected = IND_DEATH_CAUSE_SOURCE;
    if (c == IND_MEDICAL) expected = IND_MEDICAL_SOURCE;
    if (c >= MRG_DATE_0 && c <= MRG_DATE_2) expected = MRG_SOURCE_0 + (c - MRG_DATE_0);
    if (c >= MRG_LINE_0 && c <= MRG_LINE_2) expected = MRG_SOURCE_0 + (c - MRG_LINE_0);
    EXPECT_EQ(kFieldTable[c].citation, expected) << FieldCode_Name(c);
    // Every citation field is itself a citation list of the same record.
    if (expected != 0) {
      EXPECT_EQ(kFieldTable[expected].value_type, kValueCitationList);
      EXPECT_EQ(kFieldTable[expected].record_class, kFieldTable[c].record_class);
    }
  }
}

TEST(FieldTable, MultiPartTextFieldsNameTheirChain) {
  const struct {
    FIELDCODE code;
    FIELDCODE chain;
    int part;
  } cases[] = {
      {IND_STREET_1, IND_STREET_1, 0}, {IND_PHONE, IND_STREET_1, 6},
      {IND_EMAIL, IND_STREET_1, 7},    {ATTCH_DESCRIPTION, ATTCH_CAPTION, 2},
      {SRC_MEDIUM, SRC_TITLE, 7},      {SRC_ATTCHCHAIN, SRC_TITLE, 8},
      {TODO_NOTE2, TODO_NOTE1, 2},     {IND_LINE_3, IND_LINE_3, 0},
  };
  for (const auto& c : cases) {
    const FieldCodeInfo& row = kFieldTable[c.code];
    // Part numbers and code numbers need not run in step, so the gap is subtracted along with the
    // part to get back to the chain's code. IND_STREET_1 and IND_LINE_3 have both at 0 and lead to
    // themselves.
    EXPECT_EQ(c.code - row.part - row.gap, c.chain) << FieldCode_Name(c.code);
    EXPECT_EQ(row.part, c.part) << FieldCode_Name(c.code);
  }
  // Every part lives in a chain whose own code is its part 0, of the same record and kind.
  int multi_part = 0;
  for (int c = 0; c < kBuiltInFieldCodes; ++c) {
    const FieldCodeInfo& row = kFieldTable[c];
    if (row.part == 0 && row.gap == 0) continue;
    ++multi_part;
    const FieldCodeInfo& chain = kFieldTable[c - row.part - row.gap];
    EXPECT_EQ(chain.part, 0) << c;
    EXPECT_EQ(chain.gap, 0) << c;
    EXPECT_EQ(chain.record_class, row.record_class) << c;
  }
  // 19 rows in all. The chains' own codes are not among them, since the loop skips rows whose part
  // and gap are both 0. A part added to the table must be added to this sum too.
  EXPECT_EQ(multi_part, 7 + 2 + 8 + 2);  // the address, attachment, source and to-do parts
}

TEST(FieldTable, UserDefinedCodesTakeTheValueTypeOfTheirPart) {
  const struct {
    unsigned code;
    int value_type;
  } cases[] = {
      {2048, kValueDate},          {2049, kValueTextLine},   {2050, kValueCitationList},
      {2051, kValueNone},          {2053, kValueNone},       {2054, kValueDate},
      {11260, kValueCitationList}, {0xFFFF, kValueTextLine},  // (0xFFFF - 2048) % 6 == 1
      {338, kValueNone},           {2047, kValueNone},        // the unused range has no value
  };
  // The offset within the group of six picks the type: 11260 - 2048 = 9212, and 9212 % 6 = 2, a
  // citation list. 2054 starts the second group and is a date again.
  for (const auto& c : cases)
    EXPECT_EQ(Field_GetValueType(nullptr, c.code), c.value_type) << c.code;
  EXPECT_FALSE(Field_IsCustom(nullptr, 2047));
  EXPECT_TRUE(Field_IsCustom(nullptr, 2048));
  EXPECT_EQ(Field_PartOfValueType(kValueNumber), kNoSuchPart);
  EXPECT_EQ(Field_ValueTypeOfPart(3), kValueNone);
  EXPECT_EQ(Field_ValueTypeOfPart(kNoSuchPart), kValueNone);
}

}  // namespace
