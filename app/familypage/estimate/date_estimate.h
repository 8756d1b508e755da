// Date estimation: year ranges for the births, deaths and marriages a family file does not date,
// and whether an individual may still be living, from the dates it does hold.
//
// The estimates work on distributions of years (count vectors, count_vector.h). Fourteen rules
// (ages of parents at a child's birth, ages at marriage, lifespans, the age gap of spouses) are
// shifted by a known year, carried from relative to relative by convolution, narrowed by hard
// bounds (nobody is born after his death or 120 or more years before it, a child is born more
// than 10 years after its mother, and so on), averaged, and reported as their central 95 %.
//
// A year is usable when its date is not empty, not unknown, has a year, is no ordinance status
// and no range; only usable years feed the estimates.
//
// A rule table (DateEstRules) serves one estimate at a time: each estimate clears the work
// vectors and the result vector first and leaves its distribution in the result vector until
// the next call. The search over relatives marks the individuals it visits in the file's mark
// bitmap (IND_TEMP_1), which it clears first, and leaves the marks set; the bitmap lives in
// memory only and never reaches the file.
//
// Results are packed year ranges (count_vector.h): low word the first year, high word the last;
// 0, or a range with a 0 bound, means no estimate.
#pragma once

#include <array>
#include <cstdint>

#include "app/familypage/estimate/count_vector.h"
#include "wrapper/date_packed.h"

struct FamilyFile;

// The program's data resource holding the fourteen rules in the binary count-vector format.
constexpr int kDateEstRulesResource = 1800;
constexpr int kDateEstRuleCount = 14;
constexpr int kDateEstWorkVectors = 100;
constexpr int kDateEstQueueSize = 1000;
// A rule table refuses rule data whose size is not the fourteen vectors' (543).
constexpr std::size_t kDateEstRulesMaxBytes = 14 * (kCountVecHeaderSize + 4 * 65535);

// The rule slots (value: a difference in years).
enum DateEstRule : int {
  kRuleFatherToChild = 0,       // child's birth - father's birth
  kRuleChildToFather = 1,       // its mirror
  kRuleMotherToChild = 2,       // child's birth - mother's birth
  kRuleChildToMother = 3,       // its mirror
  kRuleHusbandToMarriage = 4,   // marriage - husband's birth
  kRuleMarriageToHusband = 5,   // its mirror
  kRuleWifeToMarriage = 6,      // marriage - wife's birth
  kRuleMarriageToWife = 7,      // its mirror
  kRuleManLifespan = 8,         // a man's death - birth
  kRuleManDeathToBirth = 9,     // its mirror
  kRuleWomanLifespan = 10,      // a woman's death - birth
  kRuleWomanDeathToBirth = 11,  // its mirror
  kRuleHusbandToWife = 12,      // wife's birth - husband's birth
  kRuleWifeToHusband = 13,      // its mirror
};

// Slots 0-13 the rules, 14-113 the work vectors (one per contributing relative), 114 the result
// vector, 115 a second result (the other partner of a marriage estimate).
struct DateEstRules {
  static constexpr int kFirstWork = kDateEstRuleCount;
  static constexpr int kResult = kFirstWork + kDateEstWorkVectors;
  static constexpr int kSecondResult = kResult + 1;
  static constexpr int kSlots = kSecondResult + 1;
  std::array<CountVector*, kSlots> v{};
  int work_used = 0;
};

// A new rule table from the program's data resource `id` (1800): the fourteen vectors in order,
// then the empty work and result vectors. Rule data that is short, longer than the fourteen
// vectors, or holds a rule without counts or whose counts do not add up to its total raises 543
// and makes no table; a missing resource raises 425.
DateEstRules* DateEst_LoadRules(int id);
// The same from a file holding the fourteen vectors; null when it cannot be opened. Damaged
// contents raise 543 and make no table.
DateEstRules* DateEst_LoadRulesFile(const char* path);
// The same from bytes in memory (what both loaders read).
DateEstRules* DateEst_LoadRulesMem(const unsigned char* bytes, std::size_t size);
// Frees all 116 vectors and the table, clearing the caller's variable; null is ignored.
void DateEst_FreeRules(DateEstRules** rules);

// The range of the individual's birth year; 0 when the birth year is usable (nothing to
// estimate). The birth distribution is left in the result vector.
std::uint32_t DateEst_Individual(DateEstRules* rules, FamilyFile* file, std::uint32_t ind);
// The range of the year of the marriage; 0 unless its kind is 2 and it has a partner.
std::uint32_t DateEst_MarriageYearRange(DateEstRules* rules, FamilyFile* file, std::uint32_t mrg);
// The range of the individual's death year, built on the stated or estimated birth year.
std::uint32_t DateEst_DeathYearRange(DateEstRules* rules, FamilyFile* file, std::uint32_t ind);
// 1 when the individual may still be living at `date`, else 0.
int DateEst_MayBeLiving(DateEstRules* rules, FamilyFile* file, std::uint32_t ind, PackedDate date);
// Narrows the death dates that are estimated ranges by the estimated ranges of the individual's
// marriages and of their children's births. Writes inside the caller's undo step.
void DateEst_NarrowEstimatedDeaths(FamilyFile* file);

// The hard bounds (applied to a distribution of P's birth, of P's death, of a marriage's year).
void DateEst_BirthBounds(FamilyFile* file, std::uint32_t ind, CountVector* v);
void DateEst_DeathBounds(FamilyFile* file, std::uint32_t ind, CountVector* v);
void DateEst_MarriageBounds(FamilyFile* file, std::uint32_t mrg, CountVector* v);

// The year of a date when it is usable, else 0.
std::uint16_t DateEst_UsableYear(PackedDate date);

// The program's rule table for the data layer's lifespan rules (the privacy pass asks whether
// an individual may be living): DateEst_Start fills that seam, the table is read from resource
// 1800 on first use and freed by DateEst_Stop.
void DateEst_Start();
void DateEst_Stop();
