// The kind table of the DOS-format import, for the build and the tests.
#pragma once

#include <cstdint>

#include "app/exchange/dosimport/dos_import.h"

struct DosKindRow {
  std::uint32_t kind;
  std::uint32_t code;
};
constexpr int kDosKindRows = 23;
// The longest list DosImport_FactAllowed fills.
constexpr int kDosAllowedMax = 13;
// GEDCOM facts' display names: this plus the tag id.
constexpr unsigned kDosFactNameBase = 11500;

const DosKindRow* DosKind_Rows();
// The label slot that names kinds 7-19 (0 for other kinds).
int DosKind_LabelSlot(std::uint32_t kind);
// The fixed name of a field code when the file asks for ordinance formats (empty: none).
const char* DosKind_LdsName(std::uint32_t code);
