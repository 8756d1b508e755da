/*
 * Pins down the rules for ordering, widening, stepping and counting packed dates. A date travels
 * as one value with a low and a high half; small helpers build dates from plain numbers or take
 * them apart, and tables put the expected result beside the input. The tests keep no state between
 * them, so their order does not matter. The calendar sweep takes its reference values from a
 * Python interpreter and needs /usr/bin/python3 on the machine.
 */
#include "wrapper/date_compare.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "wrapper/tests/date_test_support.h"

namespace {

// A status date has year 0 and day 0 and carries its code in the month's place; the codes used
// here, such as 13 or 30, lie above the twelve real months.
PackedDate Status(int code) { return DateSet(0, code, 0, kDateExact); }

struct Ends {
  int y1, m1, d1, y2, m2, d2;
};
// Unpacks both halves by hand: the year sits above bit 16, the month starts at bit 9 and the day
// at bit 3. The lowest three bits are dropped, so a wrong value there does not show in the tests
// that use this.
Ends EndsOf(PackedDate full) {
  std::uint32_t s = date_low(full), e = date_high(full);
  return {int(s >> 16), int((s >> 9) & 0x7F), int((s >> 3) & 0x3F),
          int(e >> 16), int((e >> 9) & 0xF),  int((e >> 3) & 0x3F)};
}

TEST(DateCompareTest, OneOrderForEveryKindOfDate) {
  // Each date sorts strictly before the next one.
  const PackedDate ascending[] = {
      DateEmpty(),
      Day(1840, 0, 0),
      DateRangeSet(1840, 1845, 4),
      DateRangeSet(1840, 1850, 4),
      Day(1900, 0, 0, kDateBefore),
      Day(1900, 0, 0, kDateAbout),
      Day(1900, 0, 0),
      Day(1900, 1, 0),
      Day(1900, 1, 5),
      Day(1900, 2, 6),
      Day(1900, 1, 5, kDateAfter),  // sorts as 31 Dec 1900, after
      Day(1901, 0, 0),
      Status(13),
      Status(30),
      Status(63),
  };
  const int n = sizeof ascending / sizeof ascending[0];
  // Comparing all 225 ordered pairs, not just neighbours, also checks that swapped arguments give
  // the opposite sign, that a date equals itself and that the order holds across distant entries.
  for (int i = 0; i < n; ++i) {
    for (int j = 0; j < n; ++j) {
      EXPECT_EQ(DateCompare(ascending[i], ascending[j]), i < j   ? -1
                                                         : i > j ? 1
                                                                 : 0)
          << "dates " << i << " and " << j;
    }
  }
  // Status dates of one code are equal whatever else they carry; kinds 4 and 5 of equal years too.
  EXPECT_EQ(DateCompare(Status(30), DateSet(1900, 30, 0, 2)), 0);
  EXPECT_EQ(DateCompare(DateRangeSet(1840, 1850, 4), DateRangeSet(1840, 1850, 5)), 0);
}

TEST(DateCompareTest, TwoPartDatesOrderConsistently) {
  const PackedDate dates[] = {Day(1900, 1, 5),
                              TwoPart(1900, 1, 5, 0, 0, 10),
                              TwoPart(1900, 1, 5, 0, 2, 0),
                              TwoPart(1900, 1, 5, 1905, 0, 0),
                              Day(1900, 0, 0),
                              DateRangeSet(1900, 1910, 4),
                              Day(1900, 3, 1, kDateAfter)};
  for (PackedDate a : dates) {
    for (PackedDate b : dates) {
      // No particular order is asked of these dates, only that swapping the arguments flips the
      // sign. A sort relies on that.
      EXPECT_EQ(DateCompare(a, b), -DateCompare(b, a));
      if (a == b) {
        EXPECT_EQ(DateCompare(a, b), 0);
      }
    }
  }
  // Same first year: a year range follows any date that is not one.
  EXPECT_EQ(DateCompare(TwoPart(1900, 1, 5, 1905, 0, 0), DateRangeSet(1900, 1910, 4)), -1);
  // Different first years decide first.
  EXPECT_EQ(DateCompare(TwoPart(1899, 1, 5, 1905, 0, 0), Day(1900, 0, 0)), -1);
}

TEST(DateCompareTest, FullRanges) {
  // A first year of 0 means an open start and a last year of 4095 an open end. With widen set,
  // "about" reaches three years each way at 1800 and none at 1949; for the year 120 the end runs
  // 36 years up to 156, while the start stops at 100. "Before 1 Mar 1900" ends on 28 February
  // because 1900 is not a leap year.
  const struct {
    const char* what;
    PackedDate date;
    int widen;
    Ends ends;
  } cases[] = {
      {"about 1800 widened", Day(1800, 0, 0, kDateAbout), 1, {1797, 0, 0, 1803, 0, 0}},
      {"about 1949 widened", Day(1949, 0, 0, kDateAbout), 1, {1949, 0, 0, 1949, 0, 0}},
      {"about 1800 narrow", Day(1800, 0, 0, kDateAbout), 0, {1800, 0, 0, 1800, 0, 0}},
      {"about 5 May 120 widened", Day(120, 5, 5, kDateAbout), 1, {100, 5, 5, 156, 5, 5}},
      {"before 1900", Day(1900, 0, 0, kDateBefore), 0, {1899, 0, 0, 1899, 0, 0}},
      {"before 1900 widened", Day(1900, 0, 0, kDateBefore), 1, {0, 0, 0, 1899, 0, 0}},
      {"before 1 Mar 1900", Day(1900, 3, 1, kDateBefore), 0, {1900, 2, 28, 1900, 2, 28}},
      {"after Mar 1900", Day(1900, 3, 0, kDateAfter), 0, {1900, 4, 0, 4095, 0, 0}},
      {"after 31 Dec 1900", Day(1900, 12, 31, kDateAfter), 1, {1901, 1, 1, 4095, 0, 0}},
      {"exact", Day(1900, 1, 5), 1, {1900, 1, 5, 1900, 1, 5}},
      {"year range", DateRangeSet(1840, 1850, 4), 1, {1840, 0, 0, 1850, 12, 31}},
      {"two-part fills from the first",
       TwoPart(1900, 1, 5, 0, 0, 10),
       1,
       {1900, 1, 5, 1900, 1, 10}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    PackedDate full = DateFullRange(date_low(c.date), date_high(c.date), c.widen);
    Ends e = EndsOf(full);
    EXPECT_EQ(e.y1, c.ends.y1);
    EXPECT_EQ(e.m1, c.ends.m1);
    EXPECT_EQ(e.d1, c.ends.d1);
    EXPECT_EQ(e.y2, c.ends.y2);
    EXPECT_EQ(e.m2, c.ends.m2);
    EXPECT_EQ(e.d2, c.ends.d2);
  }
  // A two-part date starts at its own low half; a status date comes back unchanged.
  PackedDate two = TwoPart(1900, 1, 5, 0, 0, 10);
  EXPECT_EQ(date_low(DateFullRange(date_low(two), date_high(two), 0)), date_low(two));
  EXPECT_EQ(DateFullRange(date_low(Status(30)), 0, 1), Status(30));
  // A low half of 7 holds no year, month or day, just the lowest three bits, and gives the empty
  // date.
  EXPECT_EQ(DateFullRange(7, 0, 1), DateEmpty());
}

TEST(DateCompareTest, OverlapAndSearchModes) {
  const PackedDate about1800 = Day(1800, 0, 0, kDateAbout);  // 1797-1803 widened
  const PackedDate y1802 = Day(1802, 6, 1);
  const PackedDate y1810 = Day(1810, 0, 0);
  const PackedDate before1850 = Day(1850, 0, 0, kDateBefore);
  // Overlap works on the widened range: 1802 lies inside 1797-1803 and 1810 does not. "Before
  // 1850" is open at its start and so takes in 1810.
  EXPECT_EQ(DateOverlap(about1800, y1802), 1);
  EXPECT_EQ(DateOverlap(about1800, y1810), 0);
  EXPECT_EQ(DateOverlap(before1850, y1810), 1);
  EXPECT_EQ(DateOverlap(DateRangeSet(1840, 1850, 4), Day(1845, 3, 0)), 1);
  EXPECT_EQ(DateOverlap(DateRangeSet(1840, 1850, 4), Day(1851, 1, 1)), 0);
  // A month without a year takes the other date's year.
  EXPECT_EQ(DateOverlap(Day(0, 3, 0), Day(1845, 3, 10)), 1);

  auto search = [](PackedDate a, PackedDate b, int mode) {
    return DateSearchCompare(date_low(a), date_high(a), date_low(b), date_high(b), mode);
  };
  // Read down the columns, modes 0 to 5 answer equal or overlapping, different, not earlier,
  // later, not later, and earlier. In these rows mode 6 is true when the first date is empty and
  // mode 7 when it is not. A status against an ordinary date satisfies none of the comparisons,
  // not even "different", so only mode 7 gives 1.
  const struct {
    const char* what;
    PackedDate a, b;
    int expect[8];  // modes 0-7
  } cases[] = {
      {"overlapping", about1800, y1802, {1, 0, 1, 0, 1, 0, 0, 1}},
      {"later", y1810, about1800, {0, 1, 1, 1, 0, 0, 0, 1}},
      {"earlier", about1800, y1810, {0, 1, 0, 0, 1, 1, 0, 1}},
      {"first empty", DateEmpty(), y1810, {0, 1, 0, 0, 0, 0, 1, 0}},
      {"statuses equal", Status(30), Status(30), {1, 0, 1, 0, 1, 0, 0, 1}},
      {"statuses ordered", Status(63), Status(30), {0, 1, 1, 1, 0, 0, 0, 1}},
      {"one status", Status(30), y1810, {0, 0, 0, 0, 0, 0, 0, 1}},
  };
  for (const auto& c : cases) {
    for (int mode = 0; mode < 8; ++mode) {
      EXPECT_EQ(search(c.a, c.b, mode), c.expect[mode]) << c.what << ", mode " << mode;
    }
    // Mode 8 is one past the last mode and must answer 0 whatever the dates are.
    EXPECT_EQ(search(c.a, c.b, 8), 0) << c.what;
  }
}

TEST(DateCompareTest, DeltasForAges) {
  // Only completed years and months count. From 10 May 1900 to 9 May 1950 is one day short of 50
  // years, hence 49 years and 599 months; from 10 May to 1 December the month numbers differ by 7,
  // but the seventh month is not complete, so 6.
  const struct {
    PackedDate a, b;
    int years, months;
  } cases[] = {
      {Day(1900, 5, 10), Day(1950, 5, 9), 49, 599},
      {Day(1900, 5, 10), Day(1950, 5, 10), 50, 600},
      {Day(1900, 0, 0), Day(1950, 0, 0), 50, 600},
      {Day(1900, 5, 10), Day(1900, 12, 1), 0, 6},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(DateDeltaYears(c.a, c.b), c.years);
    EXPECT_EQ(DateDeltaYears(c.b, c.a), -c.years);
    EXPECT_EQ(DateDeltaMonths(c.a, c.b), c.months);
    EXPECT_EQ(DateDeltaMonths(c.b, c.a), -c.months);
  }
  // A status has no point in time to measure from, so the difference is 0.
  EXPECT_EQ(DateDeltaYears(Status(30), Day(1950, 0, 0)), 0);
}

TEST(DateCompareTest, SteppingStaysWithinTheYearRange) {
  // A step moves the smallest part the date has, whether day, month or year, carries into the
  // larger parts and keeps the qualifier. At 100 and 4095 a step that would leave the range
  // changes nothing: 31 Dec 4095 stays where it is. Year 50 lies below the range and does not move
  // in either direction.
  const struct {
    const char* what;
    PackedDate from, next, previous;
  } cases[] = {
      {"end of year", Day(1900, 12, 31), Day(1901, 1, 1), Day(1900, 12, 30)},
      {"month alone", Day(1900, 12, 0), Day(1901, 1, 0), Day(1900, 11, 0)},
      {"start of March", Day(1900, 3, 1), Day(1900, 3, 2), Day(1900, 2, 28)},
      {"leap day", Day(2000, 2, 28), Day(2000, 2, 29), Day(2000, 2, 27)},
      {"January", Day(1900, 1, 1, kDateAbout), Day(1900, 1, 2, kDateAbout),
       Day(1899, 12, 31, kDateAbout)},
      {"last year", Day(4095, 0, 0), Day(4095, 0, 0), Day(4094, 0, 0)},
      {"last day", Day(4095, 12, 31), Day(4095, 12, 31), Day(4095, 12, 30)},
      {"first year", Day(100, 0, 0), Day(101, 0, 0), Day(100, 0, 0)},
      {"first day", Day(100, 1, 1), Day(100, 1, 2), Day(100, 1, 1)},
      {"year 50 untouched", Day(50, 3, 3), Day(50, 3, 3), Day(50, 3, 3)},
      {"year range untouched", DateRangeSet(1840, 1850, 4), DateRangeSet(1840, 1850, 4),
       DateRangeSet(1840, 1850, 4)},
  };
  for (const auto& c : cases) {
    // Both functions change the date in place, so each direction gets its own copy.
    PackedDate up = c.from, down = c.from;
    DateIncrementDate(&up);
    DateDecrementDate(&down);
    EXPECT_EQ(up, c.next) << c.what;
    EXPECT_EQ(down, c.previous) << c.what;
  }
  // The high half rides along.
  PackedDate two = TwoPart(1900, 1, 5, 0, 0, 10);
  DateIncrementDate(&two);
  EXPECT_EQ(two, TwoPart(1900, 1, 6, 0, 0, 10));
}

TEST(DateCompareTest, JulianDayNumbersAndWeekdays) {
  // Julian days begin at noon, so midnight at the start of a civil day falls on .5. The value
  // 2451544.9 is later on the same day and must give the same date.
  EXPECT_EQ(DateToJulianDayNumber(Day(2000, 1, 1)), 2451544.5);
  EXPECT_EQ(JulianDayNumberToDate(2451544.5), Day(2000, 1, 1));
  EXPECT_EQ(JulianDayNumberToDate(2451544.9), Day(2000, 1, 1));
  // Weekdays run from 1 for Monday, so 6 is Saturday; 0 means that the date has no day to name.
  EXPECT_EQ(DateDayOfWeek(Day(2000, 1, 1)), 6);
  EXPECT_EQ(DateDayOfWeek(Day(2000, 1, 0)), 0);
  EXPECT_EQ(JulianDayNumberToDate(-5.0), DateEmpty());
  const PackedDate today = DateSystem();
  EXPECT_TRUE(DateIsComplete(today));
  EXPECT_GE(DateGetYear(today), 2024);
}

// Every day number and weekday of a sweep over years 100-4095 against an independent calendar:
// Python's proleptic Gregorian ordinals (day 1 = 1 January of year 1, so JD = ordinal +
// 1721424.5) and ISO weekdays.
TEST(DateCompareTest, JulianDayNumbersMatchAnIndependentCalendar) {
  const char* script =
      "import datetime\n"
      "for y in range(100, 4096):\n"
      "    for m, d in ((1, 1), (2, 28), (3, 1), (7, 15), (12, 31)) + (((2, 29),) if "
      "(y % 4 == 0 and (y % 100 != 0 or y % 400 == 0)) else ()):\n"
      "        t = datetime.date(y, m, d)\n"
      "        print(y, m, d, t.toordinal(), t.isoweekday())\n";
  // The shell sees the script inside single quotes, so the script itself must not contain one.
  std::string command = "/usr/bin/python3 -c '" + std::string(script) + "'";
  FILE* pipe = popen(command.c_str(), "r");
  ASSERT_NE(pipe, nullptr);
  int y, m, d, weekday;
  long ordinal;
  int rows = 0, failures = 0;
  while (std::fscanf(pipe, "%d %d %d %ld %d", &y, &m, &d, &ordinal, &weekday) == 5) {
    ++rows;
    const PackedDate date = Day(y, m, d);
    // For 1 January 2000 the ordinal is 730120, which gives 2451544.5 as in the test above. Whole
    // numbers plus .5 of this size are exact in a double, so comparing with != is sound.
    const double jd = ordinal + 1721424.5;
    if (DateToJulianDayNumber(date) != jd || JulianDayNumberToDate(jd) != date ||
        DateDayOfWeek(date) != weekday) {
      // Only the first five bad dates are named, to keep the output readable; the count goes on
      // and is checked at the end.
      if (++failures <= 5) ADD_FAILURE() << y << "-" << m << "-" << d;
    }
  }
  // popen succeeds as long as a shell starts, even if Python is missing or the script fails. The
  // exit status is what tells a full run from a broken one.
  ASSERT_EQ(pclose(pipe), 0);
  // 3996 years with five dates each give 19980 rows, and the leap days must push the count above
  // that. Output that ended early would fail here.
  EXPECT_GT(rows, 3996 * 5);
  EXPECT_EQ(failures, 0);
}

}  // namespace
