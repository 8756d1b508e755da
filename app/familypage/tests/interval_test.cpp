// Intervals between dates: the age between two dates (days counted through the month before the
// later date, clipped), dates moved by an interval in the four modes (day clipping, months-first
// and days-first subtraction), the years outside 100 to 4095, and the interval as text.
#include "app/familypage/interval.h"

#include <gtest/gtest.h>

#include "app/records/tests/support/data_layer.h"
#include "wrapper/date_compare.h"
#include "wrapper/date_packed.h"

namespace {

// The casts narrow each int to the 16 bits DateSet is given, and every date made here is marked
// exact.
PackedDate D(int year, int month, int day) {
  return DateSet(static_cast<std::uint16_t>(year), static_cast<std::uint16_t>(month),
                 static_cast<std::uint16_t>(day), kDateExact);
}

// The empty check comes first, so a failed Interval_Apply can be compared as the word "empty". Day
// and month carry no leading zeros: 9.1.1901.
std::string Text(PackedDate d) {
  if (date_low(d) == kDateEmptyLow) return "empty";
  return std::to_string(DateGetDay(date_low(d), date_high(d))) + "." +
         std::to_string(DateGetMonth(date_low(d), date_high(d))) + "." +
         std::to_string(DateGetYear(date_low(d), date_high(d)));
}

class IntervalTest : public ::testing::Test {
 protected:
  void SetUp() override { StartDataLayer(); }
};

TEST_F(IntervalTest, Between) {
  struct Case {
    PackedDate a, b;
    // in_order is 1 for equal dates too, and 0 only when a is later than b.
    int years, months, days, in_order;
  };
  // First case: 23.12.1869 plus 30 years and 2 months is 23.2.1900; the 5 days left in February
  // and 15 in March give 20. From 30.1.1900 to 1.3.1900 the start day is cut to 28, leaving 1
  // month and 1 day.
  const Case cases[] = {
      {D(1869, 12, 23), D(1900, 3, 15), 30, 2, 20, 1},
      {D(1870, 3, 15), D(1900, 3, 15), 30, 0, 0, 1},
      // Birth after the event: the interval of the two the other way round.
      {D(1850, 6, 1), D(1850, 5, 31), 0, 0, 1, 0},
      // The start day is clipped to the month before the later date's month.
      {D(1900, 1, 31), D(1900, 2, 28), 0, 0, 28, 1},
      {D(1900, 1, 30), D(1900, 3, 1), 0, 1, 1, 1},
      {D(1899, 12, 31), D(1900, 1, 1), 0, 0, 1, 1},
      {D(1900, 5, 5), D(1900, 5, 5), 0, 0, 0, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(Text(c.a) + " to " + Text(c.b));
    Interval iv;
    EXPECT_EQ(Interval_Between(c.a, c.b, &iv), c.in_order);
    EXPECT_EQ(iv.years, c.years);
    EXPECT_EQ(iv.months, c.months);
    EXPECT_EQ(iv.days, c.days);
  }
}

TEST_F(IntervalTest, Apply) {
  struct Case {
    const char* name;
    PackedDate date;
    Interval iv;
    // Modes 1 and 2 add, 3 and 4 subtract. Mode 4 takes the days off first, mode 3 the years and
    // months.
    int mode;
    const char* expected;
    // 0 is success, 3 a result outside the years 100 to 4095, 9 an unknown mode.
    int err;
  };
  // Order matters from 15.3.1900: days first passes 23.2.1900 to reach 23.12.1869, months first
  // passes 15.1.1870 to reach 26.12.1869. In mode 2, 31 January plus a month runs three days past
  // 28 February, to 3 March.
  const Case cases[] = {
      {"days first, then years and months", D(1900, 3, 15), {30, 2, 20}, 4, "23.12.1869", 0},
      {"years and months first, then days", D(1900, 3, 15), {30, 2, 20}, 3, "26.12.1869", 0},
      {"adding clips the day to the month", D(1900, 1, 31), {0, 1, 0}, 1, "28.2.1900", 0},
      {"adding may keep the day past the month", D(1900, 1, 31), {0, 1, 0}, 2, "3.3.1900", 0},
      {"subtracting clips the day", D(1900, 3, 31), {0, 1, 0}, 3, "28.2.1900", 0},
      {"a leap year's February", D(1904, 3, 30), {0, 1, 0}, 3, "29.2.1904", 0},
      {"December into the next year", D(1900, 12, 15), {0, 1, 0}, 1, "15.1.1901", 0},
      {"twelve months are a year", D(1900, 5, 10), {0, 12, 0}, 1, "10.5.1901", 0},
      {"days across the year's end", D(1900, 12, 20), {0, 0, 20}, 1, "9.1.1901", 0},
      {"January back into December", D(1900, 1, 10), {0, 2, 0}, 3, "10.11.1899", 0},
      {"the first day held", D(100, 1, 1), {0, 0, 0}, 1, "1.1.100", 0},
      {"the last day held", D(4095, 12, 31), {0, 0, 0}, 4, "31.12.4095", 0},
      {"a year past 4095", D(4095, 1, 1), {1, 0, 0}, 1, "empty", 3},
      {"a day past 4095", D(4095, 12, 31), {0, 0, 1}, 2, "empty", 3},
      {"days before the year 100", D(100, 1, 5), {0, 0, 10}, 3, "empty", 3},
      {"months before the year 100", D(100, 3, 5), {0, 3, 0}, 4, "empty", 3},
      {"an unknown mode", D(1900, 1, 1), {1, 0, 0}, 7, "empty", 9},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // No case expects -1, so success must be written by the call too.
    int err = -1;
    const PackedDate got = Interval_Apply(c.iv, c.date, &err, c.mode);
    EXPECT_EQ(Text(got), c.expected);
    EXPECT_EQ(err, c.err);
  }
}

TEST_F(IntervalTest, FormatNamesEachUnitInTheRightNumber) {
  char buffer[128] = "untouched";
  // Only 1 takes the singular; zero units are still written, in the plural.
  EXPECT_STREQ(Interval_FormatFull({1, 2, 3}, buffer, sizeof buffer), "1 year, 2 months, 3 days");
  EXPECT_STREQ(Interval_FormatFull({0, 1, 1}, buffer, sizeof buffer), "0 years, 1 month, 1 day");
  EXPECT_STREQ(Interval_Format({30, 2, 20}, buffer, sizeof buffer, kStringIntervalYearsMonths),
               "30 years, 2 months");
  // An unknown string id leaves the preceding call's text in the buffer, so this check must follow
  // the one above.
  EXPECT_STREQ(Interval_Format({5, 5, 5}, buffer, sizeof buffer, 12345), "30 years, 2 months");
}

}  // namespace
