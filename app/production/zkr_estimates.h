// Date estimates and privatizing of the MUNGE stage: which births, deaths and marriages of a tree
// get an estimated year range (kind 5), the range itself (the family page's estimators, cut at
// the person's death), the rule for ordinance status dates, the tightening of estimated deaths
// at the end, the may-be-living answer, and privatizing an individual and his marriages.
//
// The rule table is loaded once per run from the program folder's file of text 9030 and is owned
// by the caller. Every routine runs under its own frame and returns a production class (0 when
// it finished) unless said otherwise.
#pragma once

#include <cstdint>

#include "app/production/zkr_error.h"
#include "wrapper/date_packed.h"

struct DateEstRules;
struct FamilyFile;

// The rule table's file name in the program folder.
constexpr unsigned kZkrTextEstimateRules = 9030;

// Ordinance status codes (the month field of a status date) that settle a life: 19 a child who
// died young, 20 and 24 statuses of children, 26 and 27 dead.
constexpr std::uint16_t kZkrStatusChild = 19;
constexpr std::uint16_t kZkrStatusChild20 = 20;
constexpr std::uint16_t kZkrStatusChild24 = 24;
constexpr std::uint16_t kZkrStatusDead26 = 26;
constexpr std::uint16_t kZkrStatusDead27 = 27;

// Loads the table into *table; a missing or unreadable file gives ESTIMATE_INIT with the path.
ZkrError ZkrEstimate_Start(DateEstRules** table);
// Frees the table and clears the variable; null is ignored.
void ZkrEstimate_Stop(DateEstRules** table);

// 1 when the date wants an estimate: empty, unknown, or the status 26 or 27.
int ZkrEstimate_Needed(PackedDate date);

// A packed year interval (first year low, last year high, 16 bits signed each) cut at the
// individual's death: its last year when the death is a range, else its year, else this year.
// An interval starting after that year is no interval (0); otherwise both years are capped.
// Unchanged without an individual or with a 0 year.
std::uint32_t ZkrEstimate_Cut(FamilyFile* file, std::uint32_t individual, std::uint32_t interval);

// The estimated date (kind 5), or the empty date when there is no estimate; out is left as it was
// on a failure (ESTIMATE_CANT). A missing table or out raises ESTIMATE_CANT.
ZkrError ZkrEstimate_Birth(DateEstRules* table, FamilyFile* file, std::uint32_t individual,
                           PackedDate* out);
ZkrError ZkrEstimate_Death(DateEstRules* table, FamilyFile* file, std::uint32_t individual,
                           PackedDate* out);
ZkrError ZkrEstimate_Marriage(DateEstRules* table, FamilyFile* file, std::uint32_t marriage,
                              PackedDate* out);

// The ordinance rule: a birth or death that is missing beside a status 19, 20 or 24 of the other.
// 19 keeps the status as the birth and estimates the death; 20 and 24 estimate the birth and keep
// the status as the death. 1 when it settled both dates, else 0.
int ZkrEstimate_Ordinances(DateEstRules* table, FamilyFile* file, std::uint32_t individual);

// Narrows the tree's estimated deaths by the estimated marriages and children's births.
ZkrError ZkrEstimate_Finish(DateEstRules* table, FamilyFile* file);

// 1 when the individual may be living today; a failure answers what was reached (from 1).
int ZkrEstimate_MayBeLiving(DateEstRules* table, FamilyFile* file, std::uint32_t individual);

// Privatizes the individual: the birth private, every other fact, place, citation, contact and
// medical text, note and scrapbook entry beyond the ninth gone, one name and one birth value
// kept; parent links private; each marriage privatized. ESTIMATE_REMOVING on a failure.
ZkrError ZkrEstimate_Privatize(DateEstRules* table, FamilyFile* file, std::uint32_t individual);
// A marriage of kind 7 is already private and stays as it is; otherwise status 8, kind 7, no
// reference number, the marriage and third dates private, the second empty, no places, no
// citations, no note, no scrapbook entries beyond the ninth.
ZkrError ZkrEstimate_PrivatizeMarriage(FamilyFile* file, std::uint32_t marriage);
