// The date rules: impossible ages and intervals between two dates, each compared at the earliest
// or latest end of the two date ranges.
#include <cstdint>

#include "app/names/name_check.h"

namespace {

struct Point {
  int year;
  int month;
  int day;
};

Point FirstPoint(const DateRange& r) {
  return {static_cast<int>(r.words[1] & 0xFFFF), static_cast<int>(r.words[0] >> 16),
          static_cast<int>(r.words[0] & 0xFFFF)};
}

Point LastPoint(const DateRange& r) {
  return {static_cast<int>(r.words[2] >> 16), static_cast<int>(r.words[2] & 0xFFFF),
          static_cast<int>(r.words[1] >> 16)};
}

// Which ends of the two ranges an interval runs between.
enum class Interval {
  kMax12,  // first date's last point minus second date's first point
  kMin12,  // first date's first point minus second date's last point
  kMin21,  // second date's first point minus first date's last point
  kMax21,  // second date's last point minus first date's first point
};

// How the day difference breaks a tie at the threshold.
enum class Tie { kDayNegative, kDayNotNegative, kDayPositive };

struct DateRule {
  int code;
  Interval interval;
  bool below;  // fires below the threshold (else above it)
  int months;
  Tie tie;
};

constexpr DateRule kDateRules[] = {
    {1281, Interval::kMax12, true, 156, Tie::kDayNegative},  // 13 years
    {1282, Interval::kMax12, true, 156, Tie::kDayNegative},
    {1283, Interval::kMin12, false, 600, Tie::kDayNotNegative},  // 50 years
    {1284, Interval::kMin12, false, 960, Tie::kDayNotNegative},  // 80 years
    {1285, Interval::kMin12, false, 0, Tie::kDayPositive},
    {1286, Interval::kMin12, false, 10, Tie::kDayNotNegative},
    {1287, Interval::kMax12, true, 0, Tie::kDayNegative},
    {1288, Interval::kMin12, false, 240, Tie::kDayPositive},   // 20 years
    {1289, Interval::kMin21, false, 1440, Tie::kDayPositive},  // 120 years
    {1290, Interval::kMin12, false, 0, Tie::kDayPositive},
    {1291, Interval::kMin12, false, 0, Tie::kDayPositive},
    {1292, Interval::kMin12, false, 0, Tie::kDayPositive},
    {1293, Interval::kMax21, true, 120, Tie::kDayNegative},  // 10 years
    {1296, Interval::kMax21, true, 0, Tie::kDayNegative},
    {1297, Interval::kMin21, false, 0, Tie::kDayPositive},
};

}  // namespace

DateRange DateRange_Make(int first_year, int first_month, int first_day, int last_year,
                         int last_month, int last_day) {
  auto word = [](int high, int low) {
    return (static_cast<std::uint32_t>(high & 0xFFFF) << 16) |
           static_cast<std::uint32_t>(low & 0xFFFF);
  };
  return {{word(first_month, first_day), word(last_day, first_year), word(last_year, last_month)}};
}

DateRange DateRange_FromDate(PackedDate date) {
  std::uint32_t low = date_low(date), high = date_high(date);
  auto month_given = [](int m) { return m >= 1 && m <= 12; };
  int first_year = DateGetFirstYear(low, high);
  int last_year = DateGetLastYear(low, high);
  if (last_year == 0) last_year = first_year;
  int first_month = DateGetMonth(low, high), first_day = DateGetDay(low, high);
  int last_month = DateGetMonth2(low, high), last_day = DateGetDay2(low, high);
  if (!month_given(first_month)) first_month = first_day = 0;
  if (!month_given(last_month)) last_month = last_day = 0;
  if (first_month == 0) first_month = 1;
  if (first_day == 0) first_day = 1;
  if (last_month == 0) last_month = 12;
  if (last_day == 0) {
    last_day = DateLastDayOfMonth(static_cast<std::uint16_t>(last_month),
                                  static_cast<std::uint16_t>(last_year));
  }
  return DateRange_Make(first_year, first_month, first_day, last_year, last_month, last_day);
}

int DataCheck_Dates(const NameKeyContext* /*context*/, int code, const DateRange& first,
                    const DateRange& second) {
  for (const DateRule& rule : kDateRules) {
    if (rule.code != code) continue;
    Point a, b;
    switch (rule.interval) {
      case Interval::kMax12:
        a = LastPoint(first), b = FirstPoint(second);
        break;
      case Interval::kMin12:
        a = FirstPoint(first), b = LastPoint(second);
        break;
      case Interval::kMin21:
        a = FirstPoint(second), b = LastPoint(first);
        break;
      case Interval::kMax21:
        a = LastPoint(second), b = FirstPoint(first);
        break;
    }
    int months = (a.year - b.year) * 12 + (a.month - b.month);
    int days = a.day - b.day;
    bool tie = false;
    switch (rule.tie) {
      case Tie::kDayNegative:
        tie = days < 0;
        break;
      case Tie::kDayNotNegative:
        tie = days >= 0;
        break;
      case Tie::kDayPositive:
        tie = days > 0;
        break;
    }
    bool fires = rule.below ? months < rule.months : months > rule.months;
    return fires || (months == rule.months && tie) ? code : kCheckNone;
  }
  return kCheckNotMine;  // 1294, 1295 and codes that are not date rules
}
