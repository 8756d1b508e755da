// The check engine's date checks: two dates of an individual, of a child and a parent, or of an
// individual and a marriage, compared for unlikely ages and impossible orders of events. Only
// certain problems are reported: each date is read as leniently as it can be (an about-date
// widened, a before-date open at its start) and the interval is counted in whole months.
#pragma once

#include <cstdint>

#include "wrapper/date_packed.h"

struct FamilyFile;

// Check codes of the date group.
constexpr std::uint16_t kCheckParentTooYoung = 1281;        // the mother under 13
constexpr std::uint16_t kCheckFatherTooYoung = 1282;        // the father under 13
constexpr std::uint16_t kCheckMotherTooOld = 1283;          // the mother over 50
constexpr std::uint16_t kCheckFatherTooOld = 1284;          // the father over 80
constexpr std::uint16_t kCheckAfterMotherDied = 1285;       // born after the mother's death
constexpr std::uint16_t kCheckAfterFatherDied = 1286;       // born 10 months after the father's
constexpr std::uint16_t kCheckBeforeMarriage = 1287;        // born before the parents married
constexpr std::uint16_t kCheckLongAfterMarriage = 1288;     // born 20 years after it
constexpr std::uint16_t kCheckTooOld = 1289;                // over 120 years between birth and death
constexpr std::uint16_t kCheckDiedBeforeBorn = 1290;
constexpr std::uint16_t kCheckBuriedBeforeBorn = 1291;
constexpr std::uint16_t kCheckBuriedBeforeDied = 1292;
constexpr std::uint16_t kCheckMarriedTooYoung = 1293;       // under 10 at the marriage
constexpr std::uint16_t kCheckBeforeElderSibling = 1296;
constexpr std::uint16_t kCheckMarriedAfterDeath = 1297;

// The earliest and latest day a date can mean; a missing start month or day counts as 1, a
// missing end month as 12 and a missing end day as the last of its month. All zeros for a date
// no check can use (empty, a status, unknown, without a year).
struct DateBounds {
  std::uint16_t startMonth = 0, startDay = 0, startYear = 0;
  std::uint16_t endMonth = 0, endDay = 0, endYear = 0;
};
DateBounds Date_Bounds(PackedDate date);

// What one check found.
struct CheckResult {
  std::uint16_t problem = 0;  // the code when the dates make a problem, else 0
  std::uint16_t code = 0;
  PackedDate firstDate = 0;
  PackedDate secondDate = 0;
};

// One date check of the table above on two dates; the problem (0 none).
std::uint16_t FieldSearch_CheckDates(PackedDate first, PackedDate second, std::uint16_t code,
                                     CheckResult* result);

// Each runs its codes on the individual (and the family or marriage) and calls back for every
// problem found; they return 1. The individual's own dates: 1289-1292 (today stands in for a
// missing death or burial where the table says so).
using CheckCallback = int (*)(FamilyFile* file, std::uint32_t individual, std::uint32_t related,
                              const CheckResult& result, void* data);
int FieldSearch_MatchDates(FamilyFile* file, std::uint32_t individual, const std::uint16_t* codes,
                           int count, CheckCallback callback, void* data);
// A child against one parent of family `family`: 1281-1288, 1296 (related: the parent).
int FieldSearch_MatchParent(FamilyFile* file, std::uint32_t family, std::uint32_t parent,
                            std::uint32_t child, const std::uint16_t* codes, int count,
                            CheckCallback callback, void* data);
// The individual against a marriage: 1293, 1297 (related: the marriage).
int FieldSearch_MatchMarriage(FamilyFile* file, std::uint32_t marriage, std::uint32_t individual,
                              const std::uint16_t* codes, int count, CheckCallback callback,
                              void* data);

// The date of the burial fact (the user fact whose label is the burial's), empty when none.
PackedDate FieldSearch_BurialDate(FamilyFile* file, std::uint32_t individual);
