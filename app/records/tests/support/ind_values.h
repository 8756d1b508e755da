// What the tests of the individual field accessors share: stored names built from plain text,
// the entries of both indexes as listed, and the file's measurement system.
#pragma once

#include <array>
#include <string>
#include <vector>

#include "app/records/ind_record.h"
#include "app/records/tests/support/ind_fixture.h"

// A stored name whose text is `text` (8-bit characters in 16-bit cells), parts left 0.
std::array<unsigned char, kStoredNameSize> StoredNameOf(const char* text);

// The entries of the name index, then of the birth-date index, each in its order, as
// "name <id>/<kind>" and "birth <id>/<kind>".
std::vector<std::string> Indexed(FamilyFile* file);

// The measurement system of the file's preferences: feet and pounds, or metres and kilograms.
void UseImperialUnits(FamilyFile* file);
void UseMetricUnits(FamilyFile* file);

// A file with one individual, id_, and the blocks in use before anything was written to it.
class OneIndividualTest : public IndRecordTest {
 protected:
  void SetUp() override;

  std::uint32_t id_ = 0;
  std::uint32_t blocks_before_ = 0;
};
