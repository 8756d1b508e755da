// The order and arithmetic of packed dates: the one sort order of every date field, the earliest
// and latest day a date can mean (on which overlap and search matching rest), differences for
// ages, stepping, Julian day numbers, the weekday and today.
#pragma once

#include <cstdint>

#include "wrapper/date_packed.h"

// -1, 0 or 1. Status dates sort after every real date (by code), the empty date before all.
int DateCompare(std::uint32_t low1, std::uint32_t high1, std::uint32_t low2, std::uint32_t high2);

// The earliest day a date can mean (low half, plain layout; a two-part or status date's own low
// half) and the latest (high half, second-part layout). A 0 day, month or year is not fixed.
// widen 1 widens about-dates by (1950 - year) / 50 years each way and opens before-dates.
PackedDate DateFullRange(std::uint32_t low, std::uint32_t high, int widen);
int DateOverlap(std::uint32_t low1, std::uint32_t high1, std::uint32_t low2, std::uint32_t high2);

// Search conditions: 0 overlaps, 1 does not, 2 overlaps or ends later, 3 ends later only,
// 4 overlaps or is earlier, 5 earlier only, 6 first date empty, 7 first date not empty.
int DateSearchCompare(std::uint32_t low1, std::uint32_t high1, std::uint32_t low2,
                      std::uint32_t high2, int mode);

std::int16_t DateDeltaYears(std::uint32_t low1, std::uint32_t high1, std::uint32_t low2,
                            std::uint32_t high2);
int DateDeltaMonths(std::uint32_t low1, std::uint32_t high1, std::uint32_t low2,
                    std::uint32_t high2);

// One unit at the date's precision (day, month or year), in place on the low half; dates whose
// year is outside 100-4095 are left alone, and so is a step that would leave that range.
void DateIncrementDate(PackedDate* date);
void DateDecrementDate(PackedDate* date);

// Proleptic Gregorian day numbers, whole day + 0.5.
double DateToJulianDayNumber(std::uint32_t low, std::uint32_t high);
PackedDate JulianDayNumberToDate(double day_number);

// 1-7, Monday = 1, for a complete date; else 0.
int DateDayOfWeek(std::uint32_t low, std::uint32_t high);
// Today in local time, an exact date.
PackedDate DateSystem();

inline int DateCompare(PackedDate a, PackedDate b) {
  return DateCompare(date_low(a), date_high(a), date_low(b), date_high(b));
}
inline int DateOverlap(PackedDate a, PackedDate b) {
  return DateOverlap(date_low(a), date_high(a), date_low(b), date_high(b));
}
inline std::int16_t DateDeltaYears(PackedDate a, PackedDate b) {
  return DateDeltaYears(date_low(a), date_high(a), date_low(b), date_high(b));
}
inline int DateDeltaMonths(PackedDate a, PackedDate b) {
  return DateDeltaMonths(date_low(a), date_high(a), date_low(b), date_high(b));
}
inline double DateToJulianDayNumber(PackedDate d) {
  return DateToJulianDayNumber(date_low(d), date_high(d));
}
inline int DateDayOfWeek(PackedDate d) { return DateDayOfWeek(date_low(d), date_high(d)); }
