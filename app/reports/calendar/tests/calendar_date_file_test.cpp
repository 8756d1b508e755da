// The calendar date file: "DAY" lines for every month of 1900-2100 against dateutil's rrule, the
// grammar's edge lines as a table, and whole files read through the INI's file name with their
// line ends, long lines and a missing file.
#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <sstream>
#include <string>
#include <tuple>

#include "app/reports/calendar/tests/support/calendar_fixture.h"
#include "wrapper/date_compare.h"
#include "wrapper/error.h"
#include "wrapper/ini.h"

namespace {

// Indexed by month - 1; the date-file lines are built with these full English names.
const char* const kMonths[] = {"January",   "February", "March",    "April",
                               "May",       "June",     "July",     "August",
                               "September", "October",  "November", "December"};
// Indexed by weekday - 1, so the oracle's 1 is Monday and its 7 is Sunday.
const char* const kWeekdays[] = {"Mon", "Tue", "Wed", "Thu", "Fri", "Sat", "Sun"};

using CalendarDateFile = CalendarTest;

TEST_F(CalendarDateFile, DayLinesNameTheWeekdayDateutilFinds) {
  std::istringstream oracle(Oracle("days", 1900, 2100));
  int year = 0, month = 0, weekday = 0, n = 0, day = 0, checked = 0, absent = 0;
  // A row holds year, month, weekday, n (negative for the last one) and the expected day, 0 when
  // the month has none. The row 2026 5 1 2 11 builds "DAY:2-Mon-May:x" and expects 11 May.
  while (oracle >> year >> month >> weekday >> n >> day) {
    const std::string line = "DAY:" + (n < 0 ? std::string("last") : std::to_string(n)) + "-" +
                             kWeekdays[weekday - 1] + "-" + kMonths[month - 1] + ":x";
    PackedDate d = DateEmpty();
    const int filed =
        Calendar_ParseDateLine(File(), line.c_str(), static_cast<std::uint32_t>(year), &d);
    ASSERT_EQ(filed, day != 0 ? 1 : 0) << line << " in " << year;
    ++checked;
    if (day == 0) {
      ++absent;  // a fifth weekday the month does not have
      continue;
    }
    ASSERT_EQ(DateGetYear(d), year) << line;
    ASSERT_EQ(DateGetMonth(d), month) << line;
    ASSERT_EQ(DateGetDay(d), day) << line << " in " << year;
  }
  // 201 years, 12 months, 7 weekdays and 6 values of n make 101,304 rows. Oracle output that is
  // empty or breaks off would just end the loop early, and this count is what makes the test fail
  // then.
  EXPECT_EQ(checked, 201 * 12 * 7 * 6);
  EXPECT_GT(absent, 0);
}

// All lines are read for 2026, whose calendar decides the expected days: 1 May is a Friday, so the
// second Monday is the 11th, the last Monday the 25th and the fifth Friday the 29th. February has
// 28 days and so only four Mondays, which is why its fifth is skipped. A new row has to be worked
// out for the same year.
TEST_F(CalendarDateFile, EachLineIsFiledOrSkippedByItsGrammar) {
  struct Case {
    const char* line;
    int month, day;  // 0, 0: skipped
  } const cases[] = {
      {"DATE:25-Dec:Christmas", 12, 25},
      {"date:4-Jul:Independence", 7, 4},
      {"DaTe:1-January:New year", 1, 1},
      {"DAY:2-Mon-May:second Monday", 5, 11},
      {"DAYS:last-Mon-May:keyword DAYS", 5, 25},
      {"dayx:LAST-fri-July:any DAY keyword", 7, 31},
      {"DAY:4-Thu-November:Thanksgiving", 11, 26},
      {"DAY:2nd-Sun-March:only the first character of n", 3, 8},
      {"DAY:5-Fri-May:fifth Friday the month has", 5, 29},
      {"DAY:5-Mon-February:fifth Monday it has not", 0, 0},
      {"DAY:0-Mon-May:n of 0", 0, 0},
      {"DAY:6-Mon-May:n of 6", 0, 0},
      {"DAY:9-Mon-May:n of 9", 0, 0},
      {"DAY:first-Mon-May:neither a digit nor last", 0, 0},
      {"DAY:2-Mon:one dash", 0, 0},
      {"DAY:2Mon May:no dash", 0, 0},
      {"DAY:-Mon-May:the first dash is looked for from the second character", 0, 0},
      {"DAY:2-Xyz-May:no such weekday", 0, 0},
      {"DAY:2-Mo-May:two letters of a weekday", 0, 0},
      {"DAY:2-Mon-Maybe:no such month", 0, 0},
      {"DAY:2-Mon-May", 0, 0},
      {"DATE 25-Dec Christmas", 0, 0},
      {"DATE:25-Dec", 0, 0},
      {"DATES:25-Dec:not DATE and not DAY", 0, 0},
      {"DA:25-Dec:short keyword", 0, 0},
      {"DATE:31-Feb:no such day", 0, 0},
      {"DATE:29-Feb:no leap day in 2026", 0, 0},
      {"Holiday DATE:25-Dec:a comment", 0, 0},
      {"# DATE:25-Dec:a comment", 0, 0},
      {"", 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    // A fresh empty date for each line, so that a date left by an earlier row cannot pass for this
    // one's.
    PackedDate d = DateEmpty();
    const int filed = Calendar_ParseDateLine(File(), c.line, 2026, &d);
    EXPECT_EQ(filed, c.month != 0 ? 1 : 0);
    if (c.month == 0) continue;
    EXPECT_EQ(DateGetYear(d), 2026);
    EXPECT_EQ(DateGetMonth(d), static_cast<unsigned>(c.month));
    EXPECT_EQ(DateGetDay(d), static_cast<unsigned>(c.day));
  }
}

TEST_F(CalendarDateFile, TheFileKeepsEveryCharacterOfItsTextsButTheLineEnds) {
  const std::string long_text(1500, 'x');
  DateFile(
      "Holidays of the family\n"       // 1: a comment
      "DATE:25-Dec:Christmas Day\r\n"  // 2: a CRLF line keeps no CR
      "\n"                             // 3: empty
      "DAY:9-Mon-May:bad n\n"          // 4: skipped
      "DATE:1-Jan:" +
      long_text +
      "\n"  // 5: cut at 1023 characters
      "DATE:4-Jul:" +
      long_text.substr(0, 5) +
      "-more\n"                          // 6: the rest of 5 is not a line
      "DAY:last-Mon-May:Memorial Day");  // 7: no line end at all
  cal_.year = 2026;
  Calendar_ReadDateFile(&cal_);
  struct Expect {
    std::uint32_t month, day, line;
    std::string text;
  } const expected[] = {
      {12, 25, 2, "Christmas Day"},
      {1, 1, 5, long_text.substr(0, 1023 - 11)},
      {7, 4, 6, "xxxxx-more"},
      {5, 25, 7, "Memorial Day"},
  };
  std::uint32_t filed = 0;
  for (const Expect& x : expected) {
    SCOPED_TRACE(x.line);
    const std::vector<std::uint32_t> on = EventsOn(x.month, x.day);
    // Must hold before on[0] is read; it also shows that no other line was filed on that day.
    ASSERT_EQ(on.size(), 1u);
    const CalendarEvent& e = cal_.events[on[0]];
    EXPECT_EQ(CalEvent_Kind(e), kCalDateFile);
    // A date-file event keeps its line number as its subject, where a birthday keeps the person.
    EXPECT_EQ(e.subject, x.line);
    EXPECT_EQ(Calendar_EventText(&cal_, on[0], false, x.day - 1), x.text);
    ++filed;
  }
  // Index 0 means "no event" in the day chains, so the list has one entry more than the events
  // filed.
  EXPECT_EQ(cal_.events.size(), filed + 1);
  EXPECT_EQ(cal_.monthCounts[4], 1u);
}

TEST_F(CalendarDateFile, AMissingFileFilesNothingAndRaisesNothing) {
  for (const std::string& name : {Path("no such file.txt"), Path("")}) {
    Ini_PutString("Calendar", "FILENAME", name.c_str());
    // Starts each name from an empty list, so the size of 1 below is the unused entry 0 alone.
    Calendar_ResetEvents(&cal_);
    Calendar_ReadDateFile(&cal_);
    EXPECT_EQ(cal_.events.size(), 1u) << name;
    EXPECT_EQ(ErrorGet(), 0) << name;
  }
}

}  // namespace
