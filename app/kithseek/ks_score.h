// Match scores: a certainty between -1 (surely not the same person) and 1 (surely the same), kept
// in the report stream as a 4-bit nibble and combined by the certainty-factor rule when two pieces
// of evidence bear on one match.
//
// Beside the arithmetic, the date part of how well a hit fits the individual it was found for: a
// hit's date compared with the individual's birth, death or marriage date by the parts both have
// (the date table), and a vague date weighed by the share of the individual's likely years that
// falls inside the years the hit's date stands for. The place part, which needs the gazetteer,
// is app/kithseek/model/ks_place.h; its table and code rules are here, with the date's.
#pragma once

#include <cstdint>

#include "wrapper/date_packed.h"

class CountVector;
struct FamilyFile;

// round(7x + 7): 0 for -1, 7 for 0, 14 for 1. A score outside -1..1 is taken as its limit, so the
// nibble never spills into the neighbouring bits of a match word; a score that is not a number
// counts as 0.
std::uint32_t KsScore_ToNibble(double x);
// (v - 7) / 7 for the nibble's low 4 bits.
double KsScore_FromNibble(std::uint32_t v);
// Certainty-factor combination of two scores in -1..1: evidence of one sign reinforces, evidence
// of opposite signs cancels in proportion; a full confirmation against a full contradiction is 0.
// The result lies in -1..1.
double KsScore_Combine(double a, double b);

// ---- Part codes: one part of two values (a date part, or a place at one gazetteer level).
constexpr int kKsCodeNeither = 0;  // neither has it (also: either date is a range)
constexpr int kKsCodeIndOnly = 1;  // only the individual's value has it
constexpr int kKsCodeHitOnly = 2;  // only the hit's value has it
constexpr int kKsCodeDiffer = 3;   // both have it and they differ
constexpr int kKsCodeEqual = 4;    // both have it and they are equal
constexpr int kKsCodes = 5;

// Date parts for KsScore_PartCode.
constexpr int kKsPartYear = 2;
constexpr int kKsPartMonth = 3;
constexpr int kKsPartDay = 4;

// The code of one part of the individual's date against the hit's: a part of 0 is absent; any
// other part, and a range on either side, give kKsCodeNeither.
int KsScore_PartCode(PackedDate individual, PackedDate hit, int part);
// The date table A[year code][month code][day code] and the place table B[level 2][level 3]
// [level 4][levels 5 and 6]. A code outside 0-4 (255 stands for unknown) reads as 0, "neither
// has it": no lookup leaves its table.
float KsScore_DateTable(int year, int month, int day);
float KsScore_PlaceTable(int l2, int l3, int l4, int l56);
// 3 for the pairs (2, 1) and (1, 2); otherwise the level-5 code when it is not 0, else level 6's.
int KsScore_CombineCodes(int level5, int level6);

// A[year code][month code][day code] of two dates.
float KsScore_ExactDates(PackedDate individual, PackedDate hit);
// A range, or a date before, about or after a day.
bool KsScore_IsVague(PackedDate date);
// The first and last year of the span the date stands for: before a date, the twenty years up
// to the year before it; about a date, eight years either side; after a date, the twenty years
// from the year after it; ends past the present year stop there, and none starts below 100.
void KsScore_YearWindow(PackedDate date, int* first, int* last);

// The date score (-1..1, 0 when nothing can be said) of a hit's compact date against the
// individual's date `field` (IND_DATE_0 birth, IND_DATE_1 death) or, with `marriage`, against
// `field` (MRG_DATE_0) of the individual's preferred marriage. `years` is the caller's estimate
// of the individual's likely years (a count vector), or null; it stands in for an individual's
// date that cannot be used (empty, unknown, implausible, without a year, an ordinance status).
float KsScore_Date(FamilyFile* file, std::uint32_t individual, std::uint32_t hit_date,
                   unsigned field, const CountVector* years, bool marriage);

// The one-byte birth-period code of a hit's compact date: 255 for a private status, 0 for a date
// without years or with years after the present one, else the period of its years.
int KsScore_PeriodCode(std::uint32_t compact);
