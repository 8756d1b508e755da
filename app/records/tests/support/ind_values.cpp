#include "app/records/tests/support/ind_values.h"

#include <cstring>

#include "app/records/ind_fields.h"
#include "app/store/block.h"
#include "platform/le_bytes.h"

std::array<unsigned char, kStoredNameSize> StoredNameOf(const char* text) {
  std::array<unsigned char, kStoredNameSize> name{};
  const std::size_t n = std::strlen(text);
  for (std::size_t i = 0; i < n && 8 + 2 * i + 1 < kStoredNameSize; ++i) {
    Le_Put16(name.data(), std::uint32_t(8 + 2 * i), static_cast<unsigned char>(text[i]));
  }
  return name;
}

std::vector<std::string>& IndexCalls() {
  static std::vector<std::string> calls;
  return calls;
}

namespace {

void Note(const char* what, int kind) { IndexCalls().push_back(what + std::to_string(kind)); }

std::uint32_t g_measure_system = 0;
std::uint32_t MeasureSystem(FamilyFile*) { return g_measure_system; }

std::uint32_t g_last_low = 2;
void Record(const char* what, FIELDCODE code, std::uint32_t n, const std::string& tail = "") {
  FactValueCalls().push_back(std::string(what) + " " + std::to_string(code) + "/" +
                             std::to_string(n) + tail);
}

}  // namespace

void InstallIndexRecorder() {
  IndRecordHooks& h = Ind_Hooks();
  h.NameIndex_Insert = [](FamilyFile*, std::uint32_t, int kind) { Note("+name ", kind); };
  h.NameIndex_Remove = [](FamilyFile*, std::uint32_t, int kind) { Note("-name ", kind); };
  h.BirthIndex_Insert = [](FamilyFile*, std::uint32_t, int kind) { Note("+birth ", kind); };
  h.BirthIndex_Remove = [](FamilyFile*, std::uint32_t, int kind) { Note("-birth ", kind); };
}

void UseImperialUnits() {
  g_measure_system = 1;
  Ind_Hooks().Prefs_GetMeasureSystemRaw = MeasureSystem;
}
void UseMetricUnits() {
  g_measure_system = 2;
  Ind_Hooks().Prefs_GetMeasureSystemRaw = MeasureSystem;
}

std::vector<std::string>& FactValueCalls() {
  static std::vector<std::string> calls;
  return calls;
}

void InstallFactValueRecorder() {
  FactValueCalls().clear();
  IndRecordHooks& h = Ind_Hooks();
  h.FactRef_GetIndDate = [](FamilyFile*, std::uint32_t, FIELDCODE code, std::uint32_t n) {
    Record("get date", code, n);
    return std::uint64_t{7} << 32 | g_last_low;
  };
  h.FactRef_SetIndDate = [](FamilyFile*, std::uint32_t, FIELDCODE code, std::uint32_t low,
                            std::uint32_t, std::uint32_t n) {
    Record("set date", code, n);
    if (code < 2048) g_last_low = low;
  };
  h.FactRef_GetIndLine = [](FamilyFile*, std::uint32_t, FIELDCODE code, std::uint32_t n) {
    Record("get line", code, n);
    return std::uint32_t{99};
  };
  h.FactRef_SetIndLine = [](FamilyFile*, std::uint32_t, FIELDCODE code, const char16_t* text,
                            std::uint32_t n) {
    std::string narrow;
    for (; *text != 0; ++text) narrow += char(*text);
    Record("set line", code, n, " " + narrow);
  };
  h.FactRef_GetIndName = [](FamilyFile*, std::uint32_t, FIELDCODE code, unsigned char*,
                            std::uint32_t n) { Record("get name", code, n); };
  h.FactRef_SetIndName = [](FamilyFile*, std::uint32_t, FIELDCODE code, const unsigned char*,
                            std::uint32_t n) { Record("set name", code, n); };
}

void OneIndividualTest::SetUp() {
  IndRecordTest::SetUp();
  id_ = Ind_Create(file_);
  blocks_before_ = Block_GetUsed(file_);
}
