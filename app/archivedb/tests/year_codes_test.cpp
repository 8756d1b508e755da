#include "app/archivedb/year_codes.h"

#include <gtest/gtest.h>

#include "app/maps/period_codes.h"
#include "wrapper/date_packed.h"

namespace {

TEST(YearCodes, SpansAtTheirBounds) {
  struct Case {
    int first, last, code;
  } const cases[] = {
      {0, 0, 0},
      {1, 1, 1},
      {999, 999, 1},
      {1000, 1000, 2},
      {1009, 1009, 2},
      {1010, 1010, 3},
      {1699, 1699, 71},
      {1700, 1700, 72},
      {1704, 1704, 72},
      {1705, 1705, 73},
      {1999, 1999, 131},
      {2000, 2000, 132},
      {2499, 2499, 181},
      {2500, 2500, 182},
      {4095, 4095, 182},
      {1850, 1854, 102},
      // A span over several codes takes its middle year's; an open end takes the other end.
      {1850, 1860, 103},
      {0, 1850, 102},
      {1850, 0, 102},
      {1860, 1850, 103},
  };
  for (const Case& c : cases)
    EXPECT_EQ(Period_FromYears(c.first, c.last), c.code) << c.first << "-" << c.last;
}

TEST(YearCodes, EveryYearOfADateLiesInItsCodesRange) {
  for (int year = 1; year <= 4095; ++year) {
    const PackedDate d = DateSet(static_cast<std::uint16_t>(year), 5, 17, kDateExact);
    const int code = Date_KsYearRange(date_low(d), date_high(d));
    int first = 0, last = 0;
    ASSERT_TRUE(Period_GetRange(code, &first, &last)) << year;
    ASSERT_LE(first, year);
    ASSERT_GE(last, year);
  }
}

TEST(YearCodes, DatesWithoutAYearAndPrivateDates) {
  const PackedDate empty = DateEmpty();
  EXPECT_EQ(Date_KsYearRange(date_low(empty), date_high(empty)), kYearCodeNone);
  const PackedDate no_year = DateSet(0, 5, 17, kDateExact);
  EXPECT_EQ(Date_KsYearRange(date_low(no_year), date_high(no_year)), kYearCodeNone);
  const PackedDate secret = DateSet(0, kDateStatusPrivate, 0, kDateExact);
  EXPECT_EQ(Date_KsYearRange(date_low(secret), date_high(secret)), kYearCodePrivate);
  const PackedDate range = DateRangeSet(1801, 1803, kDateYearRange);
  EXPECT_EQ(Date_KsYearRange(date_low(range), date_high(range)), Period_FromYear(1801));
}

}  // namespace
