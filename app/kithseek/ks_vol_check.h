// The volume table's consistency check, one step of the report stream's verification: 23 tests
// in a fixed order, each finding logged under the caller's base plus the test's number with one
// fixed message; a finding that makes the rest meaningless ends the check.
#pragma once

#include <cstdint>

#include "app/kithseek/ks_volume.h"

struct CheckContext;

// The base the report's deep check passes: codes 50201 to 50223.
constexpr std::uint32_t kKsVolCheckBase = 50200;

// Numbers of the tests (the code is base + number).
enum KsVolCheckTest : std::uint32_t {
  kKsVolNoVolumes = 1,
  kKsVolBadSetNumber = 2,
  kKsVolNoEdition = 3,
  kKsVolBadDiscCount = 4,
  kKsVolBadDiscLetters = 5,
  kKsVolBadIndexName = 6,
  kKsVolBadNumber = 7,
  kKsVolRepeatedNumber = 8,
  kKsVolFlag2WithoutFlag1 = 9,
  kKsVolRecordIdsLate = 10,
  kKsVolFlagsHigh = 11,
  kKsVolTitleBackwards = 12,
  kKsVolNoTitle = 13,
  kKsVolNoTemplate1 = 14,
  kKsVolNoTemplate2 = 15,
  kKsVolEditionList = 16,
  kKsVolDetailIndex = 17,
  kKsVolDetailOrder = 18,
  kKsVolDetailOffset = 19,
  kKsVolDetailFirstText = 20,
  kKsVolDetailSecondEmpty = 21,
  kKsVolDetailSecondText = 22,
  kKsVolDetailPoolLength = 23,
};

// 1 when the table may be used, 0 when a finding ended the check.
int KsVol_Check(KsVolumeTable* table, CheckContext* log, std::uint32_t base);
