// The field codes that type AUX.DB blocks and chains, and the few properties of a code that the
// block and chain layers need: the record class of a block's type (allocation locality) and the
// part and gap of a multi-part text field (text chains).
//
// A block's type byte holds the low 8 bits of a field code, so only built-in codes 0-255 type
// blocks; user-defined fact codes (above 2047) type their blocks FACTREF_OTHER. The codes, their
// record classes and their text parts are those of the field table (field_table.h).
#pragma once

#include <cstdint>

#include "app/store/field_table.h"

using FieldCodeNumber = FIELDCODE;

// An allocation kind callers pass to Block_Alloc beside the record classes.
constexpr int kBlockKindArrayNode = 8;  // nodes of a block array

constexpr bool FieldCode_IsCustom(unsigned code) { return code >= kFirstCustomFieldCode; }

// The record class of a block of this type: the field table's class of the built-in code.
constexpr int BlockType_RecordClass(std::uint8_t type) { return kFieldTable[type].record_class; }

// Where a text field lives in a multi-part text chain: the chain typed code - part - gap holds
// it as its part `part` (from 0). Most codes have a chain of their own (part 0, gap 0), as have
// user-defined codes.
struct TextPart {
  int part;
  int gap;
};
constexpr TextPart FieldCode_TextPart(unsigned code) {
  const FieldCodeInfo* row = FieldTable_Row(code);
  return row != nullptr ? TextPart{row->part, row->gap} : TextPart{0, 0};
}
