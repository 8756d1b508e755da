// Values derived from an individual's family for reports, charts and box texts: the first- and
// last-born child, the first and last marriage, the number of different children, and ages in
// whole years from a birth or a marriage to a date.
//
// Choosing by date (children by their birth date, marriages by MRG_DATE_0) walks the candidates
// from the last to the first and compares with DateCompare: the first candidate is taken, then
// one replaces the best when, looking for the earliest, its date compares below, and, looking
// for the latest, when it compares equal or above. So among equal dates the earliest search keeps
// the candidate latest in the list and the latest search the one earliest in the list. A 0 entry
// of a list (a gap) is no candidate.
//
// A marriage's children and date are read from the family graph and the marriage record
// (Mrg_GetChildCount, Mrg_GetChild, Mrg_GetFactDate).
#pragma once

#include <cstdint>

struct FamilyFile;

// The child of the marriage with the earliest (earliest 1) or latest (0) birth date; 0 for
// marriage 0 or a marriage without children.
std::uint32_t Mrg_ChildByBirth(FamilyFile* file, std::uint32_t marriage, int earliest);
std::uint32_t Mrg_FirstBornChild(FamilyFile* file, std::uint32_t marriage);
std::uint32_t Mrg_LastBornChild(FamilyFile* file, std::uint32_t marriage);
// Over all the individual's marriages: each marriage's chosen child, then the choice among them.
std::uint32_t Ind_ChildByBirth(FamilyFile* file, std::uint32_t id, int earliest);
std::uint32_t Ind_FirstBornChild(FamilyFile* file, std::uint32_t id);
std::uint32_t Ind_LastBornChild(FamilyFile* file, std::uint32_t id);
// The marriage with the earliest or latest MRG_DATE_0; 0 when there is none.
std::uint32_t Ind_MarriageByDate(FamilyFile* file, std::uint32_t id, int earliest);
std::uint32_t Ind_FirstMarriage(FamilyFile* file, std::uint32_t id);
std::uint32_t Ind_LastMarriage(FamilyFile* file, std::uint32_t id);
// The number of different children over all marriages (with one marriage, or one child in all,
// simply the sum of the child counts); 0 for individual 0. 406 when memory is short.
std::uint32_t Ind_CountDistinctChildren(FamilyFile* file, std::uint32_t id);

// Status of an age.
constexpr std::uint16_t kAgeExact = 0;
constexpr std::uint16_t kAgeNotComputable = 1;
constexpr std::uint16_t kAgeNoDate = 2;
constexpr std::uint16_t kAgeApproximate = 4;

// Whole years from the individual's birth date (or the marriage's MRG_DATE_0) to the date:
// status 2 and 0 for an empty date; status 1 and 0 when the start date is empty, a status or
// unknown date, or either date has no year; else the years, status 0 when both dates are exact
// with a day and 4 otherwise. status may be null.
int Fact_AgeAtDate(FamilyFile* file, std::uint32_t id, std::uint32_t low, std::uint32_t high,
                   std::uint16_t* status);
int Fact_MarriageAgeAtDate(FamilyFile* file, std::uint32_t marriage, std::uint32_t low,
                           std::uint32_t high, std::uint16_t* status);
