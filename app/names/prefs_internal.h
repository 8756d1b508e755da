// Raw access to the preferences record for the modules of the preferences (prefs.cpp,
// prefs_locale.cpp, prefs_upgrade.cpp): reads and writes at the offsets of prefs.h, where every
// write that changes a byte marks the file changed, so that the commit writes the record and an
// undo takes it back.
#pragma once

#include <cstdint>
#include <string>

#include "app/records/field_codes.h"

struct FamilyFile;

void Prefs_MarkChanged(FamilyFile* file);
std::uint8_t Prefs_Get8(FamilyFile* file, std::uint32_t at);
std::uint16_t Prefs_Get16(FamilyFile* file, std::uint32_t at);
std::uint32_t Prefs_Get32(FamilyFile* file, std::uint32_t at);
void Prefs_Put8(FamilyFile* file, std::uint32_t at, std::uint8_t value);
void Prefs_Put16(FamilyFile* file, std::uint32_t at, std::uint16_t value);
void Prefs_Put32(FamilyFile* file, std::uint32_t at, std::uint32_t value);

// Name form 1 (the normal wording) or 6 (the LDS wording) of a built-in field code.
constexpr int kNameFormNormal = 1;
constexpr int kNameFormLds = 6;
std::string Prefs_NameForm(FIELDCODE code, int form);
