/*
 * Orders packed dates and does arithmetic on them, taking year, month, day and kind out of two
 * 32-bit halves with shifts and masks. DateCompare gives the sort order. DateFullRange turns a
 * date into its first and last day, and the overlap and search tests fill the gaps in two such
 * ranges before comparing them. The age functions use DateCompare to put their two dates in order
 * first. No state is kept between calls.
 */
#include "wrapper/date_compare.h"

#include <cmath>
#include <ctime>

namespace {

unsigned kind_of(std::uint32_t low) { return low & 7; }
unsigned day_of(std::uint32_t half) { return (half >> 3) & 0x3F; }
// Seven bits, so that status codes from 13 upward fit where a month would be; a second half has
// only four.
unsigned month_of(std::uint32_t low) { return (low >> 9) & 0x7F; }
unsigned end_month_of(std::uint32_t end) { return (end >> 9) & 0xF; }
unsigned year_of(std::uint32_t half) { return half >> 16; }

// These kinds use another layout, with the first year in the top 12 bits and the last in the 12
// bits from bit 4, so month_of and day_of mean nothing for them.
bool is_year_range(std::uint32_t low) {
  return kind_of(low) == kDateYearRange || kind_of(low) == kDateEstimatedRange;
}

int sign(long long v) { return (v > 0) - (v < 0); }

std::uint32_t plain_low(unsigned year, unsigned month, unsigned day) {
  return date_low(DateSet(year, month, day, kDateExact));
}

// The latest end of a full range: the second-part layout without a kind.
std::uint32_t end_half(unsigned year, unsigned month, unsigned day) {
  return (day & 0x3F) << 3 | (month & 0xF) << 9 | year << 16;
}

std::uint32_t with_year(std::uint32_t half, unsigned year) { return (half & 0xFFFF) | year << 16; }
std::uint32_t with_end_month(std::uint32_t end, unsigned month) {
  return (end & ~(0xFu << 9)) | (month & 0xF) << 9;
}
std::uint32_t with_day(std::uint32_t half, unsigned day) {
  return (half & ~(0x3Fu << 3)) | (day & 0x3F) << 3;
}

// C++ division truncates toward zero, but the calendar formulas need rounding down: -7 / 4 gives
// -1, and the nonzero remainder with unlike signs makes it -2.
long long floor_div(long long a, long long b) {
  long long q = a / b;
  return (a % b != 0 && ((a < 0) != (b < 0))) ? q - 1 : q;
}

// Year, month and day of the low half in the plain layout, stepped one unit. Returns false when
// the date is not steppable (year range layout, year outside 100-4095) or would leave that range:
// the caller then keeps the date as it was.
bool step_low(std::uint32_t* low, int direction) {
  if (is_year_range(*low)) return false;
  int year = year_of(*low), month = month_of(*low), day = day_of(*low);
  if (year < kDateMinYear || year > kDateMaxYear) return false;
  if (direction > 0) {
    if (day != 0) {
      if (++day > DateLastDayOfMonth(month, year)) {
        day = 1;
        if (++month > 12) month = 1, ++year;
      }
    } else if (month != 0) {
      if (++month > 12) month = 1, ++year;
    } else {
      ++year;
    }
  } else {
    if (day != 0) {
      if (--day < 1) {
        // The month moves back before the day is set, since the last day depends on the month and
        // year reached: 1 January 1850 goes to 31 December 1849.
        if (--month < 1) month = 12, --year;
        day = DateLastDayOfMonth(month, year);
      }
    } else if (month != 0) {
      if (--month < 1) month = 12, --year;
    } else {
      --year;
    }
  }
  // Tested again before anything is written, so a refused step leaves *low untouched.
  if (year < kDateMinYear || year > kDateMaxYear) return false;
  *low = (*low & 7) | static_cast<std::uint32_t>(day) << 3 |
         static_cast<std::uint32_t>(month) << 9 | static_cast<std::uint32_t>(year) << 16;
  return true;
}

struct FullRange {
  std::uint32_t start;  // plain layout
  std::uint32_t end;    // second-part layout
};

FullRange full_range(std::uint32_t low, std::uint32_t high, int widen) {
  PackedDate range = DateFullRange(low, high, widen);
  return {date_low(range), date_high(range)};
}

// An end without month or day takes the range's own start month and day (December and the 31st
// when the start has none either).
void fill_end_from_start(FullRange& r) {
  if (end_month_of(r.end) == 0) {
    const unsigned m = month_of(r.start);
    r.end = with_end_month(r.end, m != 0 ? m : 12);
  }
  if (day_of(r.end) == 0) {
    const unsigned d = day_of(r.start);
    r.end = with_day(r.end, d != 0 ? d : 31);
  }
}

// Gaps in the ends are filled from the range's own start and from the other range, so that two
// partial dates can be matched day against day.
void fill_ranges(FullRange& x, FullRange& y) {
  // The order matters: a start may borrow its year from the other range, and the end then takes it
  // from that start. Against 1850, a yearless 5 March becomes 5 March 1850 at both ends. A range
  // whose start is the empty half is left as it is.
  if (x.start != kDateEmptyLow) {
    if (year_of(x.start) == 0) x.start = with_year(x.start, year_of(y.start));
    if (year_of(x.end) == 0) x.end = with_year(x.end, year_of(x.start));
    fill_end_from_start(x);
  }
  if (y.start != kDateEmptyLow) {
    if (year_of(y.start) == 0) y.start = with_year(y.start, year_of(x.start));
    if (year_of(y.end) == 0) y.end = with_year(y.end, year_of(x.end));
    fill_end_from_start(y);
  }
}

std::uint32_t start_as_exact(std::uint32_t start) {
  return plain_low(year_of(start), month_of(start), day_of(start));
}
std::uint32_t end_as_exact(std::uint32_t end) {
  return plain_low(year_of(end), end_month_of(end), day_of(end));
}

bool within(std::uint32_t value, std::uint32_t from, std::uint32_t to) {
  return DateCompare(from, 0, value, 0) <= 0 && DateCompare(value, 0, to, 0) <= 0;
}

// Three tests are enough. If neither end of y lies in x, the ranges can meet only when y encloses
// x, as 1840-1870 does 1850-1860, and then x's start lies in y.
bool overlap(const FullRange& x, const FullRange& y) {
  std::uint32_t xs = start_as_exact(x.start), xe = end_as_exact(x.end);
  std::uint32_t ys = start_as_exact(y.start), ye = end_as_exact(y.end);
  return within(ys, xs, xe) || within(ye, xs, xe) || within(xs, ys, ye);
}

int compare_full_ranges(const FullRange& a, const FullRange& b) {
  const unsigned ka[] = {year_of(a.start), month_of(a.start),   day_of(a.start),
                         year_of(a.end),   end_month_of(a.end), day_of(a.end)};
  const unsigned kb[] = {year_of(b.start), month_of(b.start),   day_of(b.start),
                         year_of(b.end),   end_month_of(b.end), day_of(b.end)};
  for (int i = 0; i < 6; ++i) {
    if (ka[i] != kb[i]) return ka[i] < kb[i] ? -1 : 1;
  }
  return 0;
}

}  // namespace

int DateCompare(std::uint32_t low1, std::uint32_t high1, std::uint32_t low2, std::uint32_t high2) {
  const bool range1 = DateIsRange(low1, high1), range2 = DateIsRange(low2, high2);
  // Read before the lines below overwrite the month bits. A range counts as month 0, since in the
  // year layout these bits belong to the years and could pass for a status code.
  const unsigned m1 = range1 ? 0 : month_of(low1), m2 = range2 ? 0 : month_of(low2);
  // An after-date sorts at the end of its year.
  constexpr std::uint32_t kAfterDayMonth = 31u << 3 | 12u << 9;
  if (kind_of(low1) == kDateAfter) low1 = (low1 & 0xFFFF0007) | kAfterDayMonth;
  if (kind_of(low2) == kDateAfter) low2 = (low2 & 0xFFFF0007) | kAfterDayMonth;

  if (m1 >= 13 || m2 >= 13) return sign(static_cast<long long>(m1) - m2);
  if (low1 == kDateEmptyLow) return low2 == kDateEmptyLow ? 0 : -1;
  if (low2 == kDateEmptyLow) return 1;
  // With year, month, day and kind in falling bit order, one subtraction orders two plain dates,
  // in 64 bits so that it cannot wrap. A missing part is 0 and comes first: 1850, March 1850, 1
  // March 1850. Equal days are ordered by kind.
  if (!range1 && !range2) return sign(static_cast<long long>(low1) - low2);

  const unsigned y1 = is_year_range(low1) ? low1 >> 20 : year_of(low1);
  const unsigned y2 = is_year_range(low2) ? low2 >> 20 : year_of(low2);
  if (y1 != y2) return y1 < y2 ? -1 : 1;

  const bool years1 = is_year_range(low1), years2 = is_year_range(low2);
  // Among dates of one first year, year ranges come last: 1850-1860 sorts after 20 May 1850.
  if (years1 != years2) return years1 ? 1 : -1;
  int by_range = compare_full_ranges(full_range(low1, high1, 0), full_range(low2, high2, 0));
  if (years1 || by_range != 0) return by_range;
  // A two-part date against a date of the same first year and the same full range: settle it by
  // the stored halves, so that the order stays total and antisymmetric.
  if (low1 != low2) return low1 < low2 ? -1 : 1;
  if (high1 != high2) return high1 < high2 ? -1 : 1;
  return 0;
}

PackedDate DateFullRange(std::uint32_t low, std::uint32_t high, int widen) {
  if (DateIsLDS(low, high)) return make_date(low, high);
  const unsigned year = year_of(low), month = month_of(low), day = day_of(low);
  switch (kind_of(low)) {
    case kDateBefore: {
      // The range ends one unit before the date, at the date's own precision: before March 1850
      // ends in February 1850. With widen 0 the start is that same point.
      std::uint32_t stepped = low;
      step_low(&stepped, -1);
      unsigned y = year_of(stepped);
      if (y < kDateMinYear) y = kDateMinYear;
      unsigned m = month_of(stepped), d = day_of(stepped);
      std::uint32_t start = widen ? plain_low(0, 0, 0) : plain_low(y, m, d);
      return make_date(start, end_half(y, m, d));
    }
    case kDateAbout: {
      int d = 0;
      // For 1850, d is 2 and the range runs from 1848 to 1852; for 1920 the division gives 0.
      if (widen && year >= 1 && year <= 1949) d = (1950 - static_cast<int>(year)) / 50;
      int first = static_cast<int>(year) - d, last = static_cast<int>(year) + d;
      // An about-date without a year arrives with 0 in first and last, and so spans 100 to 4095.
      if (first < kDateMinYear || first > kDateMaxYear) first = kDateMinYear;
      if (last < kDateMinYear || last > kDateMaxYear) last = kDateMaxYear;
      return make_date(plain_low(first, month, day), end_half(last, month, day));
    }
    case kDateExact:
      return make_date(plain_low(year, month, day), end_half(year, month, day));
    case kDateAfter: {
      std::uint32_t stepped = low;
      step_low(&stepped, +1);
      unsigned y = year_of(stepped);
      if (y < kDateMinYear) y = kDateMinYear;
      return make_date(plain_low(y, month_of(stepped), day_of(stepped)),
                       end_half(kDateMaxYear, 0, 0));
    }
    case kDateYearRange:
    case kDateEstimatedRange:
      return make_date(plain_low(low >> 20, 0, 0), end_half((low >> 4) & 0xFFF, 12, 31));
    case kDateTwoPart:
      // Parts missing from the second half come from the first: 5 March 1850 with a second half of
      // only day 8 ends on 8 March 1850. Without the marker 1 the result is the empty date.
      if ((high & 7) == 1) {
        unsigned d2 = day_of(high), m2 = end_month_of(high), y2 = year_of(high);
        return make_date(low,
                         end_half(y2 != 0 ? y2 : year, m2 != 0 ? m2 : month, d2 != 0 ? d2 : day));
      }
      return DateEmpty();
    default:
      return DateEmpty();
  }
}

int DateOverlap(std::uint32_t low1, std::uint32_t high1, std::uint32_t low2, std::uint32_t high2) {
  FullRange x = full_range(low1, high1, 1), y = full_range(low2, high2, 1);
  fill_ranges(x, y);
  return overlap(x, y);
}

int DateSearchCompare(std::uint32_t low1, std::uint32_t high1, std::uint32_t low2,
                      std::uint32_t high2, int mode) {
  const bool empty1 = low1 == kDateEmptyLow, empty2 = low2 == kDateEmptyLow;
  if (mode == 6) return empty1;
  if (mode == 7) return !empty1;
  if (mode < 0 || mode > 5) return 0;
  // From mode 2 up, an empty date never matches a filled one; modes 0 and 1 go on.
  if (mode >= 2 && empty1 != empty2) return 0;

  const bool status1 = DateIsLDS(low1, high1), status2 = DateIsLDS(low2, high2);
  if (status1 && status2) {
    int c = DateCompare(low1, high1, low2, high2);
    switch (mode) {
      case 0:
        return c == 0;
      case 1:
        return c != 0;
      case 2:
        return c >= 0;
      case 3:
        return c > 0;
      case 4:
        return c <= 0;
      default:
        return c < 0;
    }
  }
  // A status date against one that is not matches in none of the modes 0 to 5, not even 1.
  if (status1 != status2) return 0;

  FullRange x = full_range(low1, high1, 1), y = full_range(low2, high2, 1);
  fill_ranges(x, y);
  const bool ov = overlap(x, y);
  const unsigned xe[] = {year_of(x.end), end_month_of(x.end), day_of(x.end)};
  const unsigned ye[] = {year_of(y.end), end_month_of(y.end), day_of(y.end)};
  bool end_after = false;
  for (int i = 0; i < 3; ++i) {
    if (xe[i] != ye[i]) {
      end_after = xe[i] > ye[i];
      break;
    }
  }
  const bool earlier = year_of(x.start) < year_of(y.start) || (xe[0] == ye[0] && xe[1] < ye[1]) ||
                       (xe[0] == ye[0] && xe[1] == ye[1] && xe[2] < ye[2]);
  switch (mode) {
    case 0:
      return ov;
    case 1:
      return !ov;
    case 2:
      return ov || end_after;
    case 3:
      return !ov && end_after;
    case 4:
      return ov || earlier;
    default:
      return !ov && earlier;
  }
}

std::int16_t DateDeltaYears(std::uint32_t low1, std::uint32_t high1, std::uint32_t low2,
                            std::uint32_t high2) {
  const unsigned month1 = DateGetMonth(low1, high1), month2 = DateGetMonth(low2, high2);
  if (month1 > 12 || month2 > 12) return 0;
  if (DateCompare(low2, high2, low1, high1) < 0) {
    // The swap needs the opposite comparison to agree, so the recursive call cannot swap again and
    // the recursion stays one level deep.
    if (DateCompare(low1, high1, low2, high2) > 0) {
      return static_cast<std::int16_t>(-DateDeltaYears(low2, high2, low1, high1));
    }
    return 0;
  }
  int years = static_cast<int>(DateGetYear(low2, high2)) - DateGetYear(low1, high1);
  const unsigned day1 = DateGetDay(low1, high1), day2 = DateGetDay(low2, high2);
  // The year under way counts only once its anniversary is reached: 15 June 1850 to 10 June 1900
  // gives 49. The two tests exclude each other, so at most one year comes off.
  if (month2 != 0 && month2 < month1) --years;
  if (month1 == month2 && day2 != 0 && day2 < day1) --years;
  return static_cast<std::int16_t>(years);
}

int DateDeltaMonths(std::uint32_t low1, std::uint32_t high1, std::uint32_t low2,
                    std::uint32_t high2) {
  if (DateCompare(low2, high2, low1, high1) < 0) {
    if (DateCompare(low1, high1, low2, high2) > 0)
      return -DateDeltaMonths(low2, high2, low1, high1);
    return 0;
  }
  // 20 November 1899 to 5 February 1900 gives 12 + (2 - 11) = 3, and the lower day then makes it
  // 2.
  int months = 12 * (static_cast<int>(DateGetYear(low2, high2)) - DateGetYear(low1, high1)) +
               (static_cast<int>(DateGetMonth(low2, high2)) - DateGetMonth(low1, high1));
  if (DateGetDay(low2, high2) < DateGetDay(low1, high1)) --months;
  return months;
}

void DateIncrementDate(PackedDate* date) {
  std::uint32_t low = date_low(*date);
  if (step_low(&low, +1)) *date = make_date(low, date_high(*date));
}

void DateDecrementDate(PackedDate* date) {
  std::uint32_t low = date_low(*date);
  if (step_low(&low, -1)) *date = make_date(low, date_high(*date));
}

double DateToJulianDayNumber(std::uint32_t low, std::uint32_t high) {
  const bool range = DateIsRange(low, high);
  long long m = range ? 0 : month_of(low);
  long long d = range ? 0 : day_of(low);
  std::int16_t y = static_cast<std::int16_t>(is_year_range(low) ? low >> 20 : year_of(low));
  // January and February count as months 13 and 14 of the year before, which puts the leap day at
  // the end of the counted year.
  if (m < 3) {
    m += 12;
    y = static_cast<std::int16_t>(y - 1);
  }
  // The term with 153 counts the days from 1 March to the start of month m. For 1 January 2000, m
  // is 13 and y 1999: 1 + 306 + 729635 + 499 - 19 + 4 = 730426, and the result is 2451544.5.
  long long days = d + floor_div(153 * m - 457, 5) + 365LL * y + floor_div(y, 4) -
                   floor_div(y, 100) + floor_div(y, 400);
  return static_cast<double>(days) + 1721118.5;
}

PackedDate JulianDayNumberToDate(double day_number) {
  // Day numbers of years 0 to 65535; anything else (or not a number) has no packed form.
  if (!(day_number >= 1721058.5 && day_number < 25657000.0)) return DateEmpty();
  // Undoes the sum above. For 2451544.5, z is 730426, b (whole centuries) 19, g (leap days those
  // centuries skip) 15, y 1999, d 307, m 13 and day 1; the wrap at the end makes that 1 January
  // 2000.
  const long long z = static_cast<long long>(std::floor(day_number - 1721118.5));
  const long long a = 100 * z - 25;
  const long long b = floor_div(a, 3652425);
  const long long g = b - floor_div(b, 4);
  long long y = floor_div(100 * g + a, 36525);
  const long long d = g + z - 365 * y - floor_div(y, 4);
  long long m = floor_div(5 * d + 456, 153);
  const long long day = d - floor_div(153 * m - 457, 5);
  if (m > 12) {
    m -= 12;
    y += 1;
  }
  return DateSet(static_cast<std::uint16_t>(y), static_cast<std::uint16_t>(m),
                 static_cast<std::uint16_t>(day), kDateExact);
}

int DateDayOfWeek(std::uint32_t low, std::uint32_t high) {
  if (!DateIsComplete(low, high)) return 0;
  long long m = month_of(low), d = day_of(low), y = year_of(low);
  long long t;
  // The year again begins in March. For 1 January 2000, t is 306 and n 730119, which leaves 5 when
  // divided by 7; adding 1 gives 6, a Saturday.
  if (m < 3) {
    y -= 1;
    t = static_cast<long long>(30.6 * static_cast<double>(m + 9) + 0.5);
  } else {
    t = static_cast<long long>(30.6 * static_cast<double>(m - 3) + 0.5);
  }
  long long n =
      d + t + y / 400 + static_cast<long long>(365.25 * static_cast<double>(y)) - y / 100 - 307;
  return static_cast<int>(n % 7) + 1;
}

PackedDate DateSystem() {
  std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  // The tm structure counts years from 1900 and months from 0.
  return DateSet(static_cast<std::uint16_t>(local.tm_year + 1900),
                 static_cast<std::uint16_t>(local.tm_mon + 1),
                 static_cast<std::uint16_t>(local.tm_mday), kDateExact);
}
