// The record layer's side of the field codes: their identifiers, and the lookups by code of an
// open file, where a user-defined code's properties come from the file's fact numbering. The
// codes themselves, their record classes and value types and the field table are the store's
// (app/store/field_table.h), since its block layer reads them first.
#pragma once

#include "app/store/field_table.h"

// Results of the lookups that have no field to give.
constexpr FIELDCODE kNoSuchFact = 0xFFFF;  // no such user-defined fact
constexpr FIELDCODE kNoSuchPart = 0xFFFE;  // no such part of a fact

// The program's identifier of a built-in code ("IND_NAME"); null for any other code.
const char* FieldCode_Name(unsigned code);
// The built-in code of an identifier; -1 when no built-in code has it.
int FieldCode_FromName(const char* name);

struct FamilyFile;

// The lookups by code of an open file: a user-defined code's properties come from the file's
// fact numbering, a built-in code's from the field table. A code of the unused range 338-2047
// has no record (15) and no value (16).
// True for codes above 2047.
bool Field_IsCustom(FamilyFile* file, unsigned code);
// A user-defined code: the value type of its part (date, line, citations, else none).
FieldValueType Field_GetValueType(FamilyFile* file, unsigned code);
// A user-defined code: marriage when its fact is named in the marriage label list, else
// individual.
FieldRecordClass Field_GetRecordClass(FamilyFile* file, unsigned code);
// The part a value type is kept in: date 0, line 1, citations 2, anything else kNoSuchPart.
unsigned Field_PartOfValueType(int value_type);
// The value type of a part: 0 date, 1 line, 2 citations, anything else none.
FieldValueType Field_ValueTypeOfPart(unsigned part);
