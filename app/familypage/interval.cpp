/*
 * Measures the time between two dates as years, months and days, moves a date by such an interval
 * and words it as text. A move shifts the year and month on separate parts, while days go in
 * through the Julian day number, which settles month ends and leap years. parts_of splits a date
 * for this, back and Interval_Apply shift the parts, and make joins them again or refuses a result
 * out of range. No state is kept between calls.
 */
#include "app/familypage/interval.h"

#include <algorithm>

#include "wrapper/date_compare.h"
#include "wrapper/osprintf.h"
#include "wrapper/string_res.h"

namespace {

// The Julian day numbers of 1 January 100 and 31 December 4095.
constexpr double kFirstDay = 1757584.5;
constexpr double kLastDay = 3217092.5;

struct Ymd {
  int year;
  int month;
  int day;
};

Ymd parts_of(PackedDate date) {
  return {DateGetYear(date_low(date), date_high(date)),
          DateGetMonth(date_low(date), date_high(date)),
          DateGetDay(date_low(date), date_high(date))};
}

bool year_in_range(int year) { return year >= kDateMinYear && year <= kDateMaxYear; }

// The casts would turn a negative year into a large one, so back and Interval_Apply test the year
// before calling this.
int last_day(int month, int year) {
  return DateLastDayOfMonth(static_cast<std::uint16_t>(month), static_cast<std::uint16_t>(year));
}

// The date whose parts may name a day past the month's end: the Julian day number carries it
// into the next month. False when outside the years the dates hold.
bool make(Ymd d, double shift_days, PackedDate* out) {
  if (!year_in_range(d.year)) return false;
  const PackedDate first = DateSet(static_cast<std::uint16_t>(d.year),
                                   static_cast<std::uint16_t>(d.month), 1, kDateExact);
  // Counts from the 1st, so day 31 of a 28-day February becomes 1 February plus 30 days, which is
  // 3 March.
  const double day = DateToJulianDayNumber(first) + (d.day - 1) + shift_days;
  if (day < kFirstDay || day > kLastDay) return false;
  *out = JulianDayNumberToDate(day);
  return true;
}

// Years and months back, the month kept from 1 to 12, the day clipped to the month.
Ymd back(Ymd d, const Interval& iv) {
  d.year -= iv.years;
  d.month -= iv.months;
  while (d.month < 1) {
    d.month += 12;
    d.year -= 1;
  }
  if (year_in_range(d.year)) d.day = std::min(d.day, last_day(d.month, d.year));
  return d;
}

}  // namespace

void Interval_Clear(Interval* iv) { *iv = Interval{}; }

int Interval_Between(PackedDate a, PackedDate b, Interval* iv) {
  int in_order = 1;
  if (DateCompare(a, b) > 0) {
    std::swap(a, b);
    in_order = 0;
  }
  const int years = DateDeltaYears(a, b);
  // The months left once the years are taken out: 27 months with 2 years leave 3.
  const int months = DateDeltaMonths(a, b) - 12 * years;
  const Ymd from = parts_of(a);
  const Ymd to = parts_of(b);
  int days = 0;
  if (to.day >= from.day) {
    days = to.day - from.day;
  } else {
    // Days from the start day in the month before b's month (clipped to that month) to b's day.
    const int month = to.month == 1 ? 12 : to.month - 1;
    const int year = to.month == 1 ? to.year - 1 : to.year;
    const int length = last_day(month, year);
    // 31 January to 1 March 2001 gives 1 + 28 - 28 = 1 day.
    days = to.day + length - std::min(from.day, length);
  }
  // A negative part would wrap in the 16-bit fields, -1 to 65535, so it is held at 0.
  iv->years = static_cast<std::uint16_t>(std::max(years, 0));
  iv->months = static_cast<std::uint16_t>(std::max(months, 0));
  iv->days = static_cast<std::uint16_t>(std::max(days, 0));
  return in_order;
}

PackedDate Interval_Apply(const Interval& iv, PackedDate date, int* err, int mode) {
  int code = kIntervalOk;
  PackedDate result = DateEmpty();
  Ymd d = parts_of(date);
  switch (mode) {
    case kIntervalAddClip:
    case kIntervalAddKeep: {
      int month = d.month + iv.months;
      d.year += iv.years + month / 12;
      month %= 12;
      // October plus 2 months makes 12: the division has added a year and the remainder is 0, so
      // December takes that year back.
      if (month == 0) {
        month = 12;
        d.year -= 1;
      }
      d.month = month;
      if (!year_in_range(d.year)) {
        code = kIntervalOutOfRange;
        break;
      }
      // 31 January 2001 plus one month is 28 February when clipped but 3 March when kept. The clip
      // comes before the days are added.
      if (mode == kIntervalAddClip) d.day = std::min(d.day, last_day(d.month, d.year));
      if (!make(d, iv.days, &result)) code = kIntervalOutOfRange;
      break;
    }
    case kIntervalSubMonthsFirst:
      if (!make(back(d, iv), -static_cast<double>(iv.days), &result)) code = kIntervalOutOfRange;
      break;
    // The order matters: 31 March 2001 less 1 month and 1 day is 28 February here (30 March, then
    // clipped), but 27 February with months first.
    case kIntervalSubDaysFirst: {
      PackedDate moved = DateEmpty();
      if (!make(d, -static_cast<double>(iv.days), &moved) ||
          !make(back(parts_of(moved), iv), 0, &result)) {
        code = kIntervalOutOfRange;
      }
      break;
    }
    default:
      code = kIntervalBadMode;
      break;
  }
  if (code != kIntervalOk) result = DateEmpty();
  if (err != nullptr) *err = code;
  return result;
}

char* Interval_Format(const Interval& iv, char* buffer, std::size_t size, unsigned pattern) {
  if (pattern != kStringIntervalFull && pattern != kStringIntervalYearsMonths) return buffer;
  // Each unit word in its own copy: String_Load's buffer is shared.
  const std::string years = String_Load(iv.years == 1 ? kStringIntervalYear : kStringIntervalYears);
  // Only exactly 1 takes the singular word, so 0 is worded as a plural.
  const std::string months =
      String_Load(iv.months == 1 ? kStringIntervalMonth : kStringIntervalMonths);
  const std::string days = String_Load(iv.days == 1 ? kStringIntervalDay : kStringIntervalDays);
  const std::string format = String_Load(pattern);
  if (pattern == kStringIntervalFull) {
    osprintf(buffer, size, format.c_str(), iv.years, years, iv.months, months, iv.days, days);
  } else {
    osprintf(buffer, size, format.c_str(), iv.years, years, iv.months, months);
  }
  return buffer;
}

char* Interval_FormatFull(const Interval& iv, char* buffer, std::size_t size) {
  return Interval_Format(iv, buffer, size, kStringIntervalFull);
}
