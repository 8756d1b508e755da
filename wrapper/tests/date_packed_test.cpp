/*
 * Pins the bit layout of a packed date, which is held as two 32-bit halves. Builders such as
 * DateSet and DateRangeSet make a date, date_low and date_high split it, and the accessors and
 * checks take the halves back. The kind in the low three bits of the first half decides how the
 * other bits are read: as day, month and year, as two years, or as the first part of a two-part
 * date continued in the second half. Many expected values are raw bits, so a changed layout shows
 * up here.
 */
#include "wrapper/date_packed.h"

#include <gtest/gtest.h>

namespace {

// 0x076C022A is 1900 << 16 | 1 << 9 | 5 << 3 | 2, that is year, month, day and kind. The day has
// six bits, so 0x45 is cut to 5 instead of spilling into the month. A range packs two 12-bit
// years: 0x730 is 1840 and 0x73A is 1850, which with kind 4 gives 0x730073A4.
TEST(DatePackedTest, ConstructorsLayTheBitsOut) {
  const struct {
    const char* what;
    PackedDate date;
    std::uint32_t low;
    std::uint32_t high;
  } cases[] = {
      {"5 Jan 1900", DateSet(1900, 1, 5, 2), 0x076C022A, 0},
      {"kind 6 is written as 2", DateSet(1900, 1, 5, 6), 0x076C022A, 0},
      {"oversized day keeps 6 bits", DateSet(1900, 1, 0x45, 2), 0x076C022A, 0},
      {"status unknown", DateSet(0, 30, 0, 2), 30u << 9 | 2, 0},
      {"range 1840-1850", DateRangeSet(1840, 1850, 4), 0x730073A4, 0},
      {"equal years give a plain year", DateRangeSet(1850, 1850, 4), 0x073A0002, 0},
      {"kind 6 equal years", DateRangeSet(1850, 1850, 6), 0x073A0002, 0},
      {"estimated one year stays a range", DateRangeSet(1850, 1850, 5),
       1850u << 20 | 1850u << 4 | 5, 0},
      {"kind 6 range becomes 4", DateRangeSet(1840, 1850, 6), 0x730073A4, 0},
      {"years under 100 open the start", DateRangeSet(50, 60, 4), 100u << 4 | 4, 0},
      {"kind 2 keeps the typed years", DateRangeSet(50, 60, 2), 50u << 20 | 60u << 4 | 4, 0},
      {"empty", DateEmpty(), 2, 0},
      {"compact widens", DateNew(0x076C022A), 0x076C022A, 0},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(date_low(c.date), c.low) << c.what;
    EXPECT_EQ(date_high(c.date), c.high) << c.what;
  }
  EXPECT_EQ(Date1stHalfEmpty(), 2u);
  EXPECT_EQ(Date2ndHalfEmpty(), 0u);
  // Widening adds a zero second half and checks nothing: 7 passes through although DateAssert
  // refuses kind 7.
  EXPECT_EQ(DateCompactToDate(7), make_date(7, 0));
}

// A two-part date: 5-10 January 1900 in the first half, second kind 1 and day 10 in the second.
constexpr std::uint32_t kTwoPartLow = 6 | 5 << 3 | 1 << 9 | 1900u << 16;
// The second half uses the same shifts as the first: kind, day << 3, month << 9, year << 16.
constexpr std::uint32_t kTwoPartHigh = 1 | 10 << 3;
// 5 January 1900 to 3 March 1905.
constexpr std::uint32_t kSpanHigh = 1 | 3 << 3 | 3 << 9 | 1905u << 16;

TEST(DatePackedTest, AccessorsOfEveryLayout) {
  const std::uint32_t range = date_low(DateRangeSet(1840, 1851, 5));
  const struct {
    const char* what;
    std::uint32_t low, high;
    // A plain date answers day2 and month2 with its own day and month, but a two-part date returns
    // the stored 0 for month2. DateGetYear2 likewise gives 0 when no second year is stored, while
    // DateGetLastYear falls back to the first year. The middle year rounds down: 1840 and 1851
    // give 1845.
    int qualifier, day, month, day2, month2, year, year2, first, last, mid;
  } cases[] = {
      {"plain", 0x076C022A, 0, 2, 5, 1, 5, 1, 1900, 0, 1900, 1900, 1900},
      {"range", range, 0, 5, 0, 0, 0, 0, 1840, 1851, 1840, 1851, 1845},
      {"two-part same year", kTwoPartLow, kTwoPartHigh, 6, 5, 1, 10, 0, 1900, 0, 1900, 1900, 1900},
      {"two-part over years", kTwoPartLow, kSpanHigh, 6, 5, 1, 3, 3, 1900, 1905, 1900, 1905, 1902},
      {"kind 6 without second kind 1 reads plain", kTwoPartLow, 0 | 10 << 3, 6, 5, 1, 5, 1, 1900, 0,
       1900, 1900, 1900},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(DateGetQualifier(c.low, c.high), c.qualifier);
    EXPECT_EQ(DateGetDay(c.low, c.high), c.day);
    EXPECT_EQ(DateGetMonth(c.low, c.high), c.month);
    EXPECT_EQ(DateGetDay2(c.low, c.high), c.day2);
    EXPECT_EQ(DateGetMonth2(c.low, c.high), c.month2);
    EXPECT_EQ(DateGetYear(c.low, c.high), c.year);
    EXPECT_EQ(DateGetYear2(c.low, c.high), c.year2);
    EXPECT_EQ(DateGetFirstYear(c.low, c.high), c.first);
    EXPECT_EQ(DateGetLastYear(c.low, c.high), c.last);
    EXPECT_EQ(DateGetMidYear(c.low, c.high), c.mid);
  }
  EXPECT_EQ(DateIsRange(kTwoPartLow, 0 | 10 << 3), 0);
  EXPECT_EQ(DateIsRange(kTwoPartLow, kTwoPartHigh), 1);
}

TEST(DatePackedTest, CompactFormDropsTheSecondPart) {
  // Clearing the low three bits and setting 2 leaves a plain 5 January 1900; the 10th is lost.
  EXPECT_EQ(DateOld(kTwoPartLow, kTwoPartHigh), (kTwoPartLow & ~7u) | 2);
  EXPECT_EQ(DateOld(0x076C022A, 0), 0x076C022Au);
  // A two-part range over years keeps its years as a year range.
  EXPECT_EQ(DateToDateCompact(kTwoPartLow, kSpanHigh), date_low(DateRangeSet(1900, 1905, 4)));
  const std::uint32_t estimated = date_low(DateRangeSet(1840, 1850, 5));
  EXPECT_EQ(DateToDateCompact(estimated, 0), estimated);
  EXPECT_EQ(DateToDateCompact(0x076C022A, 0), 0x076C022Au);
  // Within one year the second year field is 0 ("the same year"): the compact form is that year,
  // not a range ending in year 100.
  const std::uint32_t same_year = DateToDateCompact(kTwoPartLow, kTwoPartHigh);
  // Unlike DateOld, this drops the first part's day and month too.
  EXPECT_EQ(same_year, date_low(DateSet(1900, 0, 0, 2)));
  EXPECT_TRUE(DateIsValid(same_year, 0));
}

TEST(DatePackedTest, StatusTestsAndValidity) {
  // A status code sits in the month field of a date with year 0 and day 0, so codes from 13 up
  // cannot be mistaken for a month.
  auto status = [](unsigned code) { return date_low(DateSet(0, code, 0, 2)); };
  EXPECT_TRUE(DateIsLDS(status(13), 0));
  EXPECT_TRUE(DateIsLDS(status(28), 0));
  EXPECT_FALSE(DateIsLDS(status(29), 0));
  EXPECT_TRUE(DateIsDead(status(26), 0) && DateIsDead(status(27), 0));
  EXPECT_TRUE(DateIsMarried(status(28), 0));
  EXPECT_TRUE(DateIsUnknown(status(30), 0));
  EXPECT_TRUE(DateIsPrivate(status(63), 0));
  EXPECT_FALSE(DateIsUnknown(status(63), 0));

  const struct {
    const char* what;
    std::uint32_t low, high;
    // DateIsComplete asks only whether a plain date has day, month and year, so day 40 still
    // counts as complete. DateAssert and DateIsValid part on the range with first year 0: the
    // former accepts the open start, the latter does not.
    int is_range, complete, assert_ok, valid;
  } cases[] = {
      {"empty", 2, 0, 0, 0, 1, 1},
      {"status unknown", status(30), 0, 0, 0, 1, 1},
      {"month 29", status(29), 0, 0, 0, 0, 0},
      {"complete day", 0x076C022A, 0, 0, 1, 1, 1},
      {"year 50", date_low(DateSet(50, 1, 5, 2)), 0, 0, 1, 0, 0},
      {"year 4096", date_low(DateSet(4096, 1, 5, 2)), 0, 0, 1, 0, 0},
      {"day 40", date_low(DateSet(1900, 1, 40, 2)), 0, 0, 1, 0, 0},
      {"kind 7", 0x076C022F, 0, 0, 1, 0, 0},
      {"range", date_low(DateRangeSet(1840, 1850, 4)), 0, 1, 0, 1, 1},
      {"open start range", date_low(DateRangeSet(0, 1850, 4)), 0, 1, 0, 1, 0},
      {"last before first", 1850u << 20 | 1840u << 4 | 4, 0, 1, 0, 0, 0},
      {"two-part", kTwoPartLow, kTwoPartHigh, 1, 0, 1, 1},
      {"two-part, second year not given", kTwoPartLow, kTwoPartHigh | 0xFFFEu << 16, 1, 0, 0, 0},
      {"two-part, second month 13", kTwoPartLow, kTwoPartHigh | 13u << 9, 1, 0, 0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(DateIsRange(c.low, c.high), c.is_range);
    EXPECT_EQ(DateIsComplete(c.low, c.high), c.complete);
    EXPECT_EQ(DateAssert(c.low, c.high), c.assert_ok);
    EXPECT_EQ(DateIsValid(c.low, c.high), c.valid);
  }
}

TEST(DatePackedTest, LastDayOfMonth) {
  EXPECT_EQ(DateLastDayOfMonth(2, 1900), 28);
  EXPECT_EQ(DateLastDayOfMonth(2, 2000), 29);
  EXPECT_EQ(DateLastDayOfMonth(2, 1904), 29);
  // Year 0 counts as a leap year, so 29 February can stand without a year.
  EXPECT_EQ(DateLastDayOfMonth(2, 0), 29);
  EXPECT_EQ(DateLastDayOfMonth(8, 1900), 31);
  EXPECT_EQ(DateLastDayOfMonth(9, 1900), 30);
  EXPECT_EQ(DateLastDayOfMonth(7, 1900), 31);
  EXPECT_EQ(DateLastDayOfMonth(12, 1900), 31);
  EXPECT_EQ(DateLastDayOfMonth(0, 1900), 30);
}

TEST(DatePackedTest, WholeDateOverloadsMatchTheHalves) {
  const PackedDate d = make_date(kTwoPartLow, kSpanHigh);
  EXPECT_EQ(DateGetLastYear(d), 1905);
  EXPECT_EQ(DateIsRange(d), 1);
  EXPECT_EQ(DateToDateCompact(d), DateToDateCompact(kTwoPartLow, kSpanHigh));
}

}  // namespace
