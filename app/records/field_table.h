// The field table: one row of properties for each built-in field code (0-337), compiled into the
// program. It is a constant expression, so that the store's block and chain layers, which sit
// below the record layer, can take a block type's record class and a text field's part from it
// without a call upward (block_types.h).
//
// Row of code c (FieldCodeInfo):
//   record_class   the kind of record the field lives in (FieldRecordClass)
//   value_type     the kind of value it holds (FieldValueType)
//   citation       the code of the citation list of the field's fact, 0 when none
//   storage_class  the record class the value is stored in, 15 when it is derived from other
//                  data; nothing consults it, but it is part of the table
//   gap, part      a multi-part text field is part `part` (from 0) of the chain typed
//                  c - part - gap (the line layer, text_chain.h); 0 and 0 for a chain of its own
//
// The rows are written below as the groups of codes that share (record class, value type,
// storage class), then the citation fields and the multi-part fields. Building the table checks
// at compile time that every built-in code belongs to exactly one group.
#pragma once

#include <array>
#include <cstdint>

#include "app/records/field_codes.h"

struct FieldCodeInfo {
  std::int8_t record_class;
  std::int8_t value_type;
  FIELDCODE citation;
  std::int8_t storage_class;
  std::uint16_t gap;
  std::uint8_t part;
};

namespace field_table_detail {

struct Group {
  std::int8_t record_class;
  std::int8_t value_type;
  std::int8_t storage_class;
  const char* codes;  // "a-b, c, ..." in ascending order
};

// (record class, value type, storage class): codes.
inline constexpr Group kGroups[] = {
    {0, 0, 0, "66-67"},
    {0, 2, 0, "69-72, 80-81, 181, 268-269, 283, 288-289"},
    {0, 3, 0, "8-22"},
    {0, 4, 0, "134-138, 305"},
    {0, 6, 0, "57-58"},
    {0, 7, 0, "73-79, 199-201"},
    {0, 8, 0, "82"},
    {0, 9, 0, "6-7"},
    {0, 10, 0, "23-37, 53, 55, 59-65, 209, 284-287, 335"},
    {0, 10, 15, "263, 290"},
    {0, 11, 0, "3-4"},
    {0, 14, 0, "1-2"},
    {0, 14, 15, "139-145"},
    {0, 15, 15, "179"},
    {0, 16, 15, "162-166, 264"},
    {0, 19, 0, "68"},
    {0, 20, 0, "5"},
    {0, 22, 0, "38-52, 54, 56, 184"},
    {0, 23, 0, "280"},
    {0, 24, 0, "182"},
    {0, 25, 0, "183"},
    {9, 0, 9, "98-99"},
    {9, 3, 9, "86-88"},
    {9, 7, 9, "100-101, 207"},
    {9, 8, 9, "83-85"},
    {9, 10, 9, "89-91"},
    {9, 12, 9, "96"},
    {9, 13, 9, "95"},
    {9, 16, 15, "278"},
    {9, 19, 9, "97"},
    {9, 22, 9, "92-94"},
    {12, 0, 12, "258"},
    {12, 1, 12, "109"},
    {12, 2, 12, "259, 265, 279, 281, 332-333, 336"},
    {12, 3, 12, "108"},
    {12, 4, 12, "260-261, 282"},
    {12, 5, 12, "110"},
    {12, 8, 12, "102"},
    {12, 10, 12, "104-106, 266"},
    {12, 11, 12, "103"},
    {12, 18, 12, "107"},
    {14, 4, 14, "194, 210"},
    {14, 10, 14, "186-193, 195-197"},
    {15, 2, 15, "270-274, 334"},
    {15, 3, 15, "116"},
    {15, 9, 15, "119"},
    {15, 10, 15, "117, 167-178"},
    {15, 16, 15,
     "0, 111-115, 118, 120-133, 146-161, 180, 185, 198, 202, 208, 211-257, 262, 267, 275-277, "
     "291-300, 306-331, 337"},
    {19, 2, 19, "301"},
    {19, 3, 19, "304"},
    {19, 4, 19, "302-303"},
    {19, 10, 19, "203-205"},
    {20, 16, 20, "206"},
};

// Multi-part text fields: codes first..last are parts first_part.. of one chain, gap as given.
struct TextParts {
  FIELDCODE first;
  FIELDCODE last;
  std::uint8_t first_part;
  std::uint16_t gap;
};
inline constexpr TextParts kTextParts[] = {
    {IND_STREET_1, IND_PHONE, 0, 0},          {IND_EMAIL, IND_EMAIL, 7, 143},
    {ATTCH_CAPTION, ATTCH_DESCRIPTION, 0, 0}, {SRC_TITLE, SRC_MEDIUM, 0, 0},
    {SRC_ATTCHCHAIN, SRC_ATTCHCHAIN, 8, 16},  {TODO_NOTE1, TODO_NOTE2, 0, 0},
};

constexpr int ParseNumber(const char*& p) {
  int n = 0;
  while (*p >= '0' && *p <= '9') n = n * 10 + (*p++ - '0');
  return n;
}

constexpr std::array<FieldCodeInfo, kBuiltInFieldCodes> Build() {
  std::array<FieldCodeInfo, kBuiltInFieldCodes> rows{};
  std::array<bool, kBuiltInFieldCodes> seen{};
  for (const Group& group : kGroups) {
    const char* p = group.codes;
    while (*p != 0) {
      const int low = ParseNumber(p);
      int high = low;
      if (*p == '-') high = ParseNumber(++p);
      if (high < low || high >= kBuiltInFieldCodes) throw "field table: bad range";
      for (int c = low; c <= high; ++c) {
        if (seen[c]) throw "field table: a code in two groups";
        seen[c] = true;
        rows[c].record_class = group.record_class;
        rows[c].value_type = group.value_type;
        rows[c].storage_class = group.storage_class;
      }
      while (*p == ',' || *p == ' ') ++p;
    }
  }
  for (bool s : seen) {
    if (!s) throw "field table: a code in no group";
  }
  rows[IND_NAME].citation = IND_NAME_SOURCE;
  for (int n = 0; n <= 14; ++n) {
    rows[IND_DATE_0 + n].citation = FIELDCODE(IND_SOURCE_0 + n);
    rows[IND_LINE_0 + n].citation = FIELDCODE(IND_SOURCE_0 + n);
  }
  rows[IND_DEATH_CAUSE].citation = IND_DEATH_CAUSE_SOURCE;
  rows[IND_MEDICAL].citation = IND_MEDICAL_SOURCE;
  for (int n = 0; n <= 2; ++n) {
    rows[MRG_DATE_0 + n].citation = FIELDCODE(MRG_SOURCE_0 + n);
    rows[MRG_LINE_0 + n].citation = FIELDCODE(MRG_SOURCE_0 + n);
  }
  for (const TextParts& parts : kTextParts) {
    for (int c = parts.first; c <= parts.last; ++c) {
      rows[c].part = std::uint8_t(parts.first_part + (c - parts.first));
      rows[c].gap = parts.gap;
    }
  }
  return rows;
}

}  // namespace field_table_detail

inline constexpr std::array<FieldCodeInfo, kBuiltInFieldCodes> kFieldTable =
    field_table_detail::Build();

// The row of a built-in code; null for any other code.
constexpr const FieldCodeInfo* FieldTable_Row(unsigned code) {
  return code < unsigned(kBuiltInFieldCodes) ? &kFieldTable[code] : nullptr;
}

// The chain a multi-part text field lives in is the one typed code - part - gap.
static_assert(IND_EMAIL - kFieldTable[IND_EMAIL].part - kFieldTable[IND_EMAIL].gap == IND_STREET_1);
static_assert(SRC_ATTCHCHAIN - kFieldTable[SRC_ATTCHCHAIN].part - kFieldTable[SRC_ATTCHCHAIN].gap ==
              SRC_TITLE);
