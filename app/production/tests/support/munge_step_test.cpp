/*
 * Makes people with names and dates through the records layer for the munge steps' tests. The
 * fact-text buffer is set up after the base fixture and freed before it is torn down.
 */
#include "app/production/tests/support/munge_step_test.h"

#include "app/names/stored_name.h"
#include "app/records/fact_display.h"
#include "app/records/family_links.h"
#include "app/records/field_codes.h"
#include "app/records/ind_fields.h"

void MungeStepTest::SetUp() {
  VolumeTest::SetUp();
  FactText_InitBuffer();
}

void MungeStepTest::TearDown() {
  FactText_FreeBuffer();
  VolumeTest::TearDown();
}

std::uint32_t MungeStepTest::Person(const char* name, int sex, PackedDate birth, PackedDate death) {
  const std::uint32_t id = Fam_NewIndividual(file_, sex);
  StoredName stored{};
  // The name is parsed into a zeroed record first, since Ind_SetName is given the stored form and
  // not the text.
  Name_Parse(&stored, name);
  Ind_SetName(file_, id, IND_NAME, stored.bytes);
  SetDate(id, IND_DATE_0, birth);
  SetDate(id, IND_DATE_1, death);
  return id;
}

void MungeStepTest::SetDate(std::uint32_t id, unsigned code, PackedDate date) {
  Ind_SetFactDateEx(file_, id, code, date_low(date), date_high(date), 0);
}

PackedDate MungeStepTest::DateOf(std::uint32_t id, unsigned code) {
  return Ind_GetFactDateEx(file_, id, code, 0);
}

PackedDate YearDate(int year) {
  // The year is cut to 16 bits: 1850 stays 1850, but 65537 would become 1.
  return DateSet(static_cast<std::uint16_t>(year), 0, 0, kDateExact);
}
