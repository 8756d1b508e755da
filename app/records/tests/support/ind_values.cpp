/*
 * Helpers that put test data into stored form and list index contents as text, plus a fixture with
 * one individual already created.
 */
#include "app/records/tests/support/ind_values.h"

#include <cstring>

#include "app/names/prefs.h"
#include "app/records/birth_index.h"
#include "app/records/ind_fields.h"
#include "app/records/name_index.h"
#include "app/store/block.h"
#include "platform/le_bytes.h"

// The text starts at byte 8, after the zeroed part words, so "An" puts A at byte 8 and n at byte
// 10. Text that does not fit is cut at the last whole cell. The cast keeps a character such as
// 0xE9 as 0x00E9 instead of sign-extending it.
std::array<unsigned char, kStoredNameSize> StoredNameOf(const char* text) {
  std::array<unsigned char, kStoredNameSize> name{};
  const std::size_t n = std::strlen(text);
  for (std::size_t i = 0; i < n && 8 + 2 * i + 1 < kStoredNameSize; ++i) {
    Le_Put16(name.data(), std::uint32_t(8 + 2 * i), static_cast<unsigned char>(text[i]));
  }
  return name;
}

std::vector<std::string> Indexed(FamilyFile* file) {
  std::vector<std::string> entries;
  auto add = [&](const char* index, std::uint32_t id, int kind) {
    entries.push_back(std::string(index) + " " + std::to_string(id) + "/" + std::to_string(kind));
  };
  for (std::uint32_t p = 0, n = NameIndex_GetCount(file, 0); p < n; ++p) {
    int kind = 0;
    const std::uint32_t id = NameIndex_GetAt(file, p, 0, &kind);
    add("name", id, kind);
  }
  for (std::uint32_t p = 0, n = BirthIndex_GetCount(file, 0); p < n; ++p) {
    int kind = 0;
    const std::uint32_t id = BirthIndex_GetAt(file, p, 0, &kind);
    add("birth", id, kind);
  }
  return entries;
}

void UseImperialUnits(FamilyFile* file) { Prefs_SetMeasureSystem(file, 1); }
void UseMetricUnits(FamilyFile* file) { Prefs_SetMeasureSystem(file, 2); }

void OneIndividualTest::SetUp() {
  IndRecordTest::SetUp();
  id_ = Ind_Create(file_);
  // Counted after Ind_Create, so a test sees only the blocks its own writes take.
  blocks_before_ = Block_GetUsed(file_);
}
