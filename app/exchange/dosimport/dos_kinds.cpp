// The DOS program's kinds of data and the field codes they go to by default, their labels for the
// import mapping dialog, and the collector of kinds the data-CD tools use.
#include "app/exchange/dosimport/dos_kinds.h"

#include <cstdio>
#include <cstring>

#include "app/exchange/dosimport/dos_staging.h"
#include "wrapper/string_res.h"

namespace {

// (kind, default field code) in table order.
constexpr DosKindRow kRows[kDosKindRows] = {
    {1, 1},   {5, 8},   {6, 9},   {20, 86}, {2, 5},   {7, 10},  {8, 11},  {9, 12},
    {10, 13}, {11, 14}, {12, 15}, {13, 16}, {14, 17}, {15, 18}, {16, 19}, {17, 20},
    {18, 21}, {19, 22}, {21, 88}, {3, 68},  {4, 97},  {23, 55}, {22, 157}};

int next_row = 0;
char kind21_text[256];

}  // namespace

const DosKindRow* DosKind_Rows() { return kRows; }

int DosKind_LabelSlot(std::uint32_t kind) {
  if (kind >= 7 && kind <= 11) return int(kind) - 6;
  if (kind >= 12 && kind <= 15) return int(kind) + 12;
  if (kind >= 16 && kind <= 19) return int(kind) - 9;
  return 0;
}

const char* DosKind_LdsName(std::uint32_t code) {
  static constexpr std::uint32_t kCodes[] = {10, 11, 12, 13, 14, 88};
  static constexpr unsigned kTags[] = {31, 23, 15, 53, 112, 113};
  for (int i = 0; i < 6; ++i) {
    if (kCodes[i] == code) return String_Load(kDosFactNameBase + kTags[i]);
  }
  return "";
}

std::uint32_t DosKind_Next(int restart) {
  if (restart == 0) next_row = 0;
  if (next_row >= kDosKindRows) {
    next_row = 0;
    return 0;
  }
  return kRows[next_row++].kind;
}

std::uint32_t DosKind_FieldCode(std::uint32_t kind) {
  for (const DosKindRow& row : kRows) {
    if (row.kind == kind) return row.code;
  }
  return 0;
}

const char* DosKind_Label(std::uint32_t kind) {
  switch (kind) {
    case 1:
      return String_Load(11579);
    case 2:
      return String_Load(11611);
    case 3:
      return String_Load(11703);
    case 4:
      return String_Load(11704);
    case 5:
      return String_Load(11519);
    case 6:
      return String_Load(11544);
    case 20:
      return String_Load(11576);
    case 21:
      // The text is a format with two text arguments, both empty here.
      std::snprintf(kind21_text, sizeof kind21_text, "%s", String_Load(12588));
      return kind21_text;
    case 22:
      return String_Load(11705);
    case 23:
      return String_Load(12055);
    default: {
      const int slot = DosKind_LabelSlot(kind);
      return slot != 0 ? DosLabels()[slot].text : "";
    }
  }
}

int DosImport_FactAllowed(std::uint32_t* list, std::uint16_t* count, std::uint32_t kind) {
  if (kind == 1 || kind == 8 || kind == 9) return 0;
  if (*count >= kDosAllowedMax) return 1;
  for (std::uint16_t i = 0; i < *count; ++i) {
    if (list[i] == kind) return 0;
  }
  list[(*count)++] = kind;
  return 0;
}
