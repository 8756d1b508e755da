// Intervals between genealogy dates (an age at an event): the interval between two dates, a date
// moved by an interval and the interval as text. Dates are exact dates of the years 100 to 4095.
#pragma once

#include <cstddef>
#include <cstdint>

#include "wrapper/date_packed.h"

struct Interval {
  std::uint16_t years = 0;
  std::uint16_t months = 0;
  std::uint16_t days = 0;
};

// Interval_Apply's results.
constexpr int kIntervalOk = 0;
constexpr int kIntervalOutOfRange = 3;  // the result falls outside the years 100 to 4095
constexpr int kIntervalBadMode = 9;

// Interval_Apply's modes.
constexpr int kIntervalAddClip = 1;         // add; the day is clipped to the month's last day
constexpr int kIntervalAddKeep = 2;         // add; the day is kept (it may run into next month)
constexpr int kIntervalSubMonthsFirst = 3;  // subtract years and months, then days
constexpr int kIntervalSubDaysFirst = 4;    // subtract days, then years and months

// The outside strings of the unit words (one, more) and the patterns.
constexpr unsigned kStringIntervalYear = 93301;
constexpr unsigned kStringIntervalYears = 93302;
constexpr unsigned kStringIntervalMonth = 93303;
constexpr unsigned kStringIntervalMonths = 93304;
constexpr unsigned kStringIntervalDay = 93305;
constexpr unsigned kStringIntervalDays = 93306;
constexpr unsigned kStringIntervalFull = 93307;         // years, months and days
constexpr unsigned kStringIntervalYearsMonths = 93308;  // years and months

void Interval_Clear(Interval* iv);
// 1 when a is not after b, 0 when they came in reverse order; iv receives the interval from the
// earlier to the later date.
int Interval_Between(PackedDate a, PackedDate b, Interval* iv);
// The date moved by iv in the given mode; *err receives kIntervalOk, kIntervalOutOfRange or
// kIntervalBadMode (the result is then the empty date).
PackedDate Interval_Apply(const Interval& iv, PackedDate date, int* err, int mode);
// The interval as text by pattern kStringIntervalFull or kStringIntervalYearsMonths; other
// patterns leave the buffer untouched. Returns buffer.
char* Interval_Format(const Interval& iv, char* buffer, std::size_t size, unsigned pattern);
char* Interval_FormatFull(const Interval& iv, char* buffer, std::size_t size);
