/*
 * Translates between built-in field codes and their identifiers, and tells what kind of value and
 * record a code stands for in an open file. The property lookups first ask Field_IsCustom: a
 * built-in code is answered from its row of the field table, a user-defined one from its place
 * among its fact's six codes and from the label list that holds its fact.
 */
#include "app/records/field_codes.h"

#include <cstring>
#include <iterator>

#include "app/records/fact_map.h"
#include "app/store/field_table.h"

namespace {

#define GVX_FIELD_CODE_NAME(name, number) #name,
constexpr const char* kNames[] = {GVX_FIELD_CODES(GVX_FIELD_CODE_NAME)};
#undef GVX_FIELD_CODE_NAME

// The list is in code order with no gaps, so a code is its name's index.
#define GVX_FIELD_CODE_NUMBER(name, number) number,
constexpr int kNumbers[] = {GVX_FIELD_CODES(GVX_FIELD_CODE_NUMBER)};
#undef GVX_FIELD_CODE_NUMBER
constexpr bool InOrder() {
  for (std::size_t i = 0; i < std::size(kNumbers); ++i) {
    if (kNumbers[i] != int(i)) return false;
  }
  return true;
}
// Positions double as codes in both name lookups, so an entry out of order or a wrong
// kBuiltInFieldCodes stops the build here.
static_assert(InOrder() && std::size(kNames) == std::size_t(kBuiltInFieldCodes));

}  // namespace

const char* FieldCode_Name(unsigned code) {
  return code < unsigned(kBuiltInFieldCodes) ? kNames[code] : nullptr;
}

int FieldCode_FromName(const char* name) {
  if (name == nullptr) return -1;
  for (int c = 0; c < kBuiltInFieldCodes; ++c) {
    if (std::strcmp(kNames[c], name) == 0) return c;
  }
  return -1;
}

bool Field_IsCustom(FamilyFile* file, unsigned code) {
  // Codes beyond 16 bits are settled first, before the cast to FIELDCODE could cut them.
  return code > 0xFFFF || FactMap_IsCustomField(FactMap_Of(file), FIELDCODE(code));
}

unsigned Field_PartOfValueType(int value_type) {
  switch (value_type) {
    case kValueDate:
      return 0;
    case kValueTextLine:
      return 1;
    case kValueCitationList:
      return 2;
    default:
      return kNoSuchPart;
  }
}

FieldValueType Field_ValueTypeOfPart(unsigned part) {
  switch (part) {
    case 0:
      return kValueDate;
    case 1:
      return kValueTextLine;
    case 2:
      return kValueCitationList;
    default:
      return kValueNone;
  }
}

FieldValueType Field_GetValueType(FamilyFile* file, unsigned code) {
  // With six codes to a fact, kFirstCustomFieldCode + 7 leaves 1, the text line; remainders 3 to 5
  // have no value type.
  if (Field_IsCustom(file, code)) return Field_ValueTypeOfPart((code - kFirstCustomFieldCode) % 6);
  const FieldCodeInfo* row = FieldTable_Row(code);
  return row != nullptr ? FieldValueType(row->value_type) : kValueNone;
}

FieldRecordClass Field_GetRecordClass(FamilyFile* file, unsigned code) {
  if (Field_IsCustom(file, code)) {
    const FACTNUM fact = Fact_GetNumber(file, FIELDCODE(code));
    return Fact_LabelListOf(file, fact) == kLabelListMrg ? kRecordClassMarriage
                                                         : kRecordClassIndividual;
  }
  const FieldCodeInfo* row = FieldTable_Row(code);
  return row != nullptr ? FieldRecordClass(row->record_class) : kRecordClassNone;
}
