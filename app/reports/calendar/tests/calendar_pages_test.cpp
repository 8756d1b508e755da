// The calendar's month pages: every month of 1900-2100 against Python's calendar module (first
// column, days, rows, the grid's cells), then months laid out in the real main frame through the
// calendar's stand-in view: a crowded day continues on a page of its own, an event too long for
// its cell shows cut and the pages end, every cell's pagination agrees with its drawing, a page
// too small is told once, print-empty gives one page a month.
#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <string>

#include "app/names/name_format.h"
#include "app/names/stored_name.h"
#include "app/records/field_codes.h"
#include "app/records/ind_fields.h"
#include "app/reports/calendar/tests/support/calendar_fixture.h"
#include "app/reports/table/report_device.h"
#include "app/shell/frame/frame_state.h"
#include "app/shell/view_kind_ids.h"
#include "app/views/window/view_messages.h"
#include "platform/win/message_queue.h"
#include "wrapper/osprintf.h"
#include "wrapper/string_res.h"

namespace {

TEST(CalendarGrid, MonthsMatchPythonsCalendar) {
  std::istringstream oracle(CalendarTest::Oracle("months", 1900, 2100));
  int year = 0, month = 0, column = 0, days = 0, rows = 0, checked = 0;
  constexpr std::int32_t kCellW = 1000, kCellH = 800, kGap = 48;
  while (oracle >> year >> month >> column >> days >> rows) {
    SCOPED_TRACE(std::to_string(year) + "-" + std::to_string(month));
    const CalendarMonth m =
        Calendar_MonthOf(static_cast<std::uint32_t>(month - 1), static_cast<std::uint32_t>(year));
    ASSERT_EQ(m.firstColumn, static_cast<std::uint32_t>(column));
    ASSERT_EQ(m.days, static_cast<std::uint32_t>(days));
    ASSERT_EQ(Calendar_RowsOf(m), static_cast<std::uint32_t>(rows));
    // One fill per day, in its column and row; the lines stay within the rows the month needs.
    const CalendarGridShapes s = Calendar_GridShapes(m, POINT{0, 0}, kCellW, kCellH, kGap);
    ASSERT_EQ(s.fills.size(), static_cast<std::size_t>(days));
    std::vector<std::pair<int, int>> cells;
    for (const RECT& r : s.fills) {
      cells.emplace_back((r.top - kGap / 2) / (kCellH + kGap),
                         (r.left - kGap / 2) / (kCellW + kGap));
    }
    std::sort(cells.begin(), cells.end());
    for (int d = 0; d < days; ++d) {
      ASSERT_EQ(cells[static_cast<std::size_t>(d)],
                std::make_pair((column + d) / 7, (column + d) % 7));
    }
    std::int32_t bottom = 0;
    for (const CalendarSegment& l : s.lines) bottom = std::max({bottom, l.y1, l.y2});
    ASSERT_EQ(bottom, kGap / 2 + rows * (kCellH + kGap));
    ++checked;
  }
  EXPECT_EQ(checked, 201 * 12);
}

// Horizontal lines of a grid by their length in cells, top to bottom.
std::vector<int> horizontal_spans(const CalendarMonth& m) {
  const CalendarGridShapes s = Calendar_GridShapes(m, POINT{0, 0}, 100, 100, 10);
  std::vector<std::pair<std::int32_t, int>> spans;
  for (const CalendarSegment& l : s.lines) {
    if (l.y1 == l.y2) spans.emplace_back(l.y1, (l.x2 - l.x1) / 110);
  }
  std::sort(spans.begin(), spans.end());
  std::vector<int> out;
  for (const auto& [y, n] : spans) out.push_back(n);
  return out;
}

TEST(CalendarGrid, ShortAndLongMonthsDrawOnlyTheirRows) {
  // February 2015: 28 days from a Sunday, four full rows and nothing partial.
  const CalendarMonth feb = Calendar_MonthOf(1, 2015);
  EXPECT_EQ(feb.firstColumn, 0u);
  EXPECT_EQ(Calendar_RowsOf(feb), 4u);
  EXPECT_EQ(horizontal_spans(feb), (std::vector<int>{7, 7, 7, 7, 7}));
  // August 2020: 31 days from a Saturday, six rows: one cell first, two cells last.
  const CalendarMonth aug = Calendar_MonthOf(7, 2020);
  EXPECT_EQ(aug.firstColumn, 6u);
  EXPECT_EQ(Calendar_RowsOf(aug), 6u);
  EXPECT_EQ(horizontal_spans(aug), (std::vector<int>{1, 7, 7, 7, 7, 7, 2}));
  // September 2018: 30 days from a Saturday, a one-cell first and last row.
  const CalendarMonth sep = Calendar_MonthOf(8, 2018);
  EXPECT_EQ(sep.firstColumn, 6u);
  EXPECT_EQ(horizontal_spans(sep), (std::vector<int>{1, 7, 7, 7, 7, 7, 1}));
}

class CalendarPages : public CalendarViewTest {
 protected:
  CalendarRecord* Show() {
    CalendarOwnerRecord* record = CalendarViewTest::Show();
    EXPECT_NE(record, nullptr);
    return record != nullptr ? record->cal.get() : nullptr;
  }
  // A measuring context on the device the stand-in view lays out on.
  struct Measure {
    explicit Measure(ViewState* v) : device(v) {
      DrawCtx_Begin(&ctx, device.get(), device.get(), 1, nullptr, 0);
    }
    ~Measure() { DrawCtx_End(&ctx); }
    ReportDevice device;
    DrawCtx ctx{};
  };
  // How many events the page shows in day i's cell.
  std::uint32_t LaidOn(CalendarRecord* cal, std::uint32_t page, std::uint32_t i) {
    Measure m(cal->view);
    std::uint32_t laid = 0;
    Calendar_CellText(cal, &m.ctx, cal->pages[page - 1], i, false, false, false, POINT{0, 0},
                      &laid);
    return laid;
  }
  int TooSmallWarnings() const {
    return static_cast<int>(std::count_if(boxes_.begin(), boxes_.end(), [](const std::string& b) {
      return Says(b, kStrCalendarTooSmall);
    }));
  }
};

TEST_F(CalendarPages, ACrowdedDayContinuesOnPagesCarryingOnlyWhatDidNotFit) {
  for (int i = 0; i < 60; ++i) {
    Person(("Crowded Person " + std::to_string(i)).c_str(), 1 + i % 2, "10 Mar 1970");
  }
  Person("Quiet Person", 1, "11 Mar 1970");
  CalendarOwner_Defaults().month = 2;
  CalendarRecord* cal = Show();
  ASSERT_NE(cal, nullptr);
  ASSERT_GE(cal->pages.size(), 2u);
  std::uint32_t total = 0;
  for (std::uint32_t p = 1; p <= cal->pages.size(); ++p) {
    SCOPED_TRACE("page " + std::to_string(p));
    const CalendarDayRow& row = cal->pages[p - 1];
    EXPECT_EQ(row[31] & 15u, 2u);
    EXPECT_EQ((row[31] >> 4) & 0xFFFFu, p - 1);
    if (p > 1) {
      for (std::uint32_t i = 0; i < 31; ++i) {
        if (i != 9) {
          EXPECT_EQ(row[i], 0u) << "day " << i + 1;
        }
      }
    } else {
      EXPECT_NE(row[10], 0u) << "the quiet day is on the first page";
    }
    const std::uint32_t laid = LaidOn(cal, p, 9);
    EXPECT_GE(laid, 1u);
    total += laid;
    cal->page = p;
    std::uint32_t count = 0;
    EXPECT_EQ(Calendar_PageOfMonth(cal, &count),
              osprintf_string(String_Load(kStrCalendarPageOfMonth), p, cal->pages.size()));
    EXPECT_EQ(count, cal->pages.size());
  }
  EXPECT_EQ(total, 60u) << "every event of the day on exactly one page";
}

TEST_F(CalendarPages, AnEventTooLongForItsCellShowsCutAndThePagesEnd) {
  std::string text;
  for (int i = 0; i < 150; ++i) text += "word" + std::to_string(i) + " ";
  DateFile("DATE:10-Mar:" + text + "\nDATE:10-Mar:After the long one\n");
  CalendarOwner_Defaults().month = 2;
  CalendarRecord* cal = Show();
  ASSERT_NE(cal, nullptr);
  // Newest first: the short entry, then the long one, each on a page of its own.
  ASSERT_EQ(cal->pages.size(), 2u);
  EXPECT_EQ(LaidOn(cal, 1, 9), 1u);
  EXPECT_EQ(Calendar_DateFileText(cal, cal->events[cal->pages[0][9]].subject),
            "After the long one");
  EXPECT_EQ(LaidOn(cal, 2, 9), 1u) << "the long entry is shown, cut at the cell's end";
  EXPECT_EQ(cal->events[cal->pages[1][9]].subject, 1u);
}

TEST_F(CalendarPages, EveryCellStopsWhereItsDrawingStopsWhateverTheCellsHeight) {
  // Texts of one line to several on one day, and a date-file entry longer than any cell.
  const char* names[] = {"Al Bo", "Maximilian Alexander Bartholomew Featherstonehaugh", "Jo Li",
                         "Christopher Columbus Wellington-Smythe"};
  for (int i = 0; i < 24; ++i) {
    Person((std::string(names[i % 4]) + " " + std::to_string(i)).c_str(), 1 + i % 2, "10 Mar 1970");
  }
  std::string text;
  for (int i = 0; i < 120; ++i) text += "word" + std::to_string(i) + " ";
  DateFile("DATE:10-Mar:" + text + "\n");
  CalendarOwner_Defaults().month = 2;
  CalendarRecord* cal = Show();
  ASSERT_NE(cal, nullptr);
  const std::int32_t full = cal->cellHeight - cal->dayNumberHeight;
  for (const std::int32_t room : {60, 250, 400, 700, 1500, full}) {
    SCOPED_TRACE("room " + std::to_string(room));
    cal->cellHeight = cal->dayNumberHeight + room;
    cal->pages.clear();
    Measure m(cal->view);
    Calendar_PaginateMonth(cal, &m.ctx, 2);
    std::uint32_t shown = 0;
    for (std::size_t p = 0; p < cal->pages.size(); ++p) {
      const CalendarDayRow& row = cal->pages[p];
      const bool last = p + 1 == cal->pages.size();
      for (std::uint32_t i = 0; i < 31; ++i) {
        SCOPED_TRACE("page " + std::to_string(p + 1) + " day " + std::to_string(i + 1));
        // The pagination's answer, from the events' fits, and the drawing's, from the cell's
        // texts laid out one under the other.
        std::uint32_t fit_laid = 0, drawn_laid = 0;
        const std::uint32_t fit_stop =
            Calendar_CellText(cal, &m.ctx, row, i, true, false, false, POINT{0, 0}, &fit_laid);
        const std::uint32_t drawn_stop =
            Calendar_CellText(cal, &m.ctx, row, i, false, false, false, POINT{0, 0}, &drawn_laid);
        ASSERT_EQ(fit_stop, drawn_stop);
        ASSERT_EQ(fit_laid, drawn_laid);
        if (i == 9) shown += drawn_laid;
        // The next page of the month opens the cell where this one stopped (past an event
        // that could not show a line at all).
        std::uint32_t expected = drawn_stop;
        if (expected != 0 && drawn_laid == 0) {
          do {
            expected = CalEvent_Next(cal->events[expected]);
          } while (expected != 0 && !Calendar_IsShown(cal, expected));
        }
        ASSERT_EQ(last ? 0u : cal->pages[p + 1][i], expected);
      }
    }
    // With room for a few lines every event is on exactly one page.
    if (room >= 700) EXPECT_EQ(shown, 25u);
  }
}

// A layout words its events before it makes the pages, in the order of their records rather
// than of their days: each kept wording must still be the one its own cell gives it (the leap-day
// note on 28 February only in a year without a 29th, the no-day note on the 1st), a layout of one
// month followed by one of the year must word the rest alike, and hidden events stay hidden.
TEST_F(CalendarPages, EachEventIsWordedAsItsOwnCellWordsItWhateverOrderItsRecordIsReadIn) {
  // Made in an order other than the names' (the group's) order.
  const std::uint32_t zoe = Person("Zoe Leap", 2, "29 Feb 1980");
  Person("Yves Before", 1, "28 Feb 1975");
  Person("Xena Noday", 2, "Mar 1990");
  Person("Will Dead", 1, "28 Feb 1930", "1 Jan 1999");
  const std::uint32_t adam = Person("Adam Leap", 1, "29 Feb 1984");
  Marry(adam, zoe, "29 Feb 2004");
  CalendarOwner_Defaults().flags =
      kCalShowBirthdays | kCalShowAnniversaries | kCalShowAges | kCalLivingOnly;
  CalendarOwner_Defaults().month = 1;
  CalendarOwner_Defaults().year = 2023;
  CalendarRecord* cal = Show();
  ASSERT_NE(cal, nullptr);
  const std::string leap_note = String_Load(kStrCalendarLeapDay);
  const std::string no_day = String_Load(kStrCalendarNoDay);
  for (const std::uint32_t year : {2023u, 2024u}) {
    SCOPED_TRACE(year);
    cal->year = year;
    cal->month = kCalAllMonths;
    Measure m(cal->view);
    Calendar_Layout(cal, &m.ctx, cal->pageOrigin, cal->pageWidth, cal->pageHeight);
    std::uint32_t worded = 0, noted = 0, undated = 0;
    for (std::uint32_t month = 0; month < 12; ++month) {
      const CalendarMonth mm = Calendar_MonthOf(month, year);
      for (std::uint32_t i = 0; i < mm.days; ++i) {
        const bool leap_cell = mm.days == 28 && i == 27;
        for (std::uint32_t e = cal->days[month][i]; e != 0; e = CalEvent_Next(cal->events[e])) {
          const CalendarWording& w = cal->wordings[e];
          ASSERT_EQ(w.state, Calendar_IsShown(cal, e) ? 2 : 1);
          EXPECT_EQ(CalEvent_Shown(cal->events[e]), w.state == 2);
          if (w.state != 2) continue;
          const std::string kept = cal->wordingText.substr(w.at, w.length);
          EXPECT_EQ(kept, Calendar_EventText(cal, e, leap_cell, i));
          ++worded;
          if (kept.rfind(leap_note, 0) == 0) ++noted;
          if (kept.rfind(no_day, 0) == 0) ++undated;
        }
      }
    }
    // Both birthdays and the wedding of the 29th, the 28th's and the day-less birthday; the dead
    // man is hidden.
    EXPECT_EQ(worded, 5u);
    EXPECT_EQ(noted, year == 2023 ? 3u : 0u);
    EXPECT_EQ(undated, 1u);
  }
}

// A layout words a couple's anniversary with the birthdays whose preferred marriage it is, keeping
// the names of the last few people: in a family of remarriages (a man of three wives, a wife who
// marries again and prefers her second marriage, a preferred position past the marriages, more
// people to a chain of couples than names are kept) every event must still be worded as it is
// alone, and the out-of-range position is stored back as the wording reads it.
TEST_F(CalendarPages, ACoupleWordedWithTheBirthdaysItNamesGivesEachEventItsOwnText) {
  const std::uint32_t adam = Person("Adam Ash", 1, "1 Jan 1940");
  const std::uint32_t bert = Person("Bert Birch", 1, "2 Feb 1942");
  const std::uint32_t carl = Person("Carl Cedar", 1, "3 Mar 1944");
  const std::uint32_t dora = Person("Dora Dogwood", 2, "4 Apr 1941");
  const std::uint32_t edna = Person("Edna Elm", 2, "5 May 1943");
  const std::uint32_t fay = Person("Fay Fir", 2, "6 Jun 1945");
  const std::uint32_t gwen = Person("Gwen Gum", 2, "7 Jul 1947");
  Person("Hugh Hazel", 1, "8 Aug 1950");
  Marry(adam, dora, "9 Sep 1960");
  Marry(adam, edna, "10 Oct 1965");
  Marry(adam, fay, "11 Nov 1970");
  Marry(bert, edna, "12 Dec 1975");
  Marry(bert, gwen, "13 Jan 1980");
  Marry(carl, gwen, "14 Feb 1985");
  Marry(carl, dora, "15 Mar 1990");
  Ind_SetNumber(File(), edna, IND_PREF_MRG, 2);
  Ind_SetNumber(File(), carl, IND_PREF_MRG, 7);
  CalendarOwner_Defaults().flags = kCalShowBirthdays | kCalShowAnniversaries | kCalShowAges;
  CalendarOwner_Defaults().month = kCalAllMonths;
  CalendarRecord* cal = Show();
  ASSERT_NE(cal, nullptr);
  EXPECT_EQ(Ind_GetNumber(File(), carl, IND_PREF_MRG), 1u);
  for (const std::uint32_t flags : {0u, kCalMarriedNames, kCalAlternateNames}) {
    SCOPED_TRACE(flags);
    cal->flags = kCalShowBirthdays | kCalShowAnniversaries | kCalShowAges | flags;
    Measure m(cal->view);
    Calendar_Layout(cal, &m.ctx, cal->pageOrigin, cal->pageWidth, cal->pageHeight);
    int worded = 0;
    for (std::uint32_t month = 0; month < 12; ++month) {
      for (std::uint32_t e = cal->days[month][0]; e != 0; e = CalEvent_Next(cal->events[e])) {
        const CalendarWording& w = cal->wordings[e];
        ASSERT_EQ(w.state, 2);
        EXPECT_EQ(cal->wordingText.substr(w.at, w.length), Calendar_EventText(cal, e, false, 0));
        ++worded;
      }
      for (std::uint32_t i = 1; i < 31; ++i) {
        for (std::uint32_t e = cal->days[month][i]; e != 0; e = CalEvent_Next(cal->events[e])) {
          const CalendarWording& w = cal->wordings[e];
          ASSERT_EQ(w.state, 2);
          EXPECT_EQ(cal->wordingText.substr(w.at, w.length), Calendar_EventText(cal, e, false, i));
          ++worded;
        }
      }
    }
    EXPECT_EQ(worded, 15);
  }
}

// A layout reads each person's name once for their birthday and every anniversary they have: an
// edit made between two layouts (a renamed husband, an alternative name turned on, another name
// format, married names) must show in every event of the next layout that names the person.
TEST_F(CalendarPages, ANameEditedBetweenLayoutsShowsInEveryEventThatNamesThePerson) {
  const std::uint32_t john = Person("John Smith", 1, "3 Apr 1950");
  const std::uint32_t mary = Person("Mary Jones", 2, "5 May 1952");
  const std::uint32_t ann = Person("Ann Brown", 2, "6 Jun 1960");
  Marry(john, mary, "7 Jul 1975");
  Marry(john, ann, "8 Aug 1990");
  CalendarOwner_Defaults().flags = kCalShowBirthdays | kCalShowAnniversaries;
  CalendarOwner_Defaults().month = kCalAllMonths;
  CalendarRecord* cal = Show();
  ASSERT_NE(cal, nullptr);
  // Lays the year out; each kept wording must be the one worded afresh from the file. Returns
  // how many of them hold the text.
  auto layout_naming = [&](const std::string& text) {
    Measure m(cal->view);
    Calendar_Layout(cal, &m.ctx, cal->pageOrigin, cal->pageWidth, cal->pageHeight);
    int naming = 0, worded = 0;
    for (std::uint32_t e = 1; e < cal->events.size(); ++e) {
      const CalendarWording& w = cal->wordings[e];
      if (w.state != 2) continue;
      const std::string kept = cal->wordingText.substr(w.at, w.length);
      EXPECT_EQ(kept, Calendar_EventText(cal, e, false, 1));
      naming += kept.find(text) != std::string::npos ? 1 : 0;
      ++worded;
    }
    EXPECT_EQ(worded, 5);
    return naming;
  };
  // His birthday and both anniversaries.
  EXPECT_EQ(layout_naming("John Smith"), 3);
  StoredName stored;
  Name_Parse(&stored, "Jack Smith");
  Ind_SetName(File(), john, IND_NAME, stored.bytes);
  EXPECT_EQ(layout_naming("John"), 0);
  EXPECT_EQ(layout_naming("Jack Smith"), 3);
  // Her birthday and her wedding.
  Name_Parse(&stored, "Polly Jones");
  Ind_SetName(File(), mary, IND_AKA, stored.bytes);
  EXPECT_EQ(layout_naming("Polly"), 0);
  cal->flags |= kCalAlternateNames;
  EXPECT_EQ(layout_naming("Polly"), 2);
  // The alternative as a nickname.
  cal->nameMode = 1;
  EXPECT_EQ(layout_naming("Mary \"Polly Jones\" Jones"), 2);
  cal->nameMode = 0;
  cal->nameFormat = kNameFormatSurnameFirst;
  EXPECT_EQ(layout_naming("Smith, Jack"), 3);
  cal->nameFormat = 1;
  cal->flags |= kCalMarriedNames;
  // Both wives' birthdays now carry his surname.
  EXPECT_EQ(layout_naming("Smith"), 5);
}

TEST_F(CalendarPages, APageTooSmallIsToldAndMakesNoFurtherPages) {
  for (int i = 0; i < 60; ++i) Person(("Crowded " + std::to_string(i)).c_str(), 1, "10 Mar 1970");
  CalendarOwner_Defaults().month = 2;
  CalendarRecord* cal = Show();
  ASSERT_NE(cal, nullptr);
  ASSERT_GE(cal->pages.size(), 2u);
  EXPECT_EQ(TooSmallWarnings(), 0);
  // Cells with no room under their day numbers: told, and the crowded day keeps one page.
  cal->cellHeight = cal->dayNumberHeight;
  EXPECT_TRUE(Calendar_CheckSize(cal));
  EXPECT_NE(cal->flags & kCalTooSmall, 0u);
  EXPECT_EQ(TooSmallWarnings(), 1);
  cal->pages.clear();
  {
    Measure m(cal->view);
    Calendar_PaginateMonth(cal, &m.ctx, 2);
  }
  EXPECT_EQ(cal->pages.size(), 1u);
  // Gaps of an inch and a half leave no cell at all: no page is made.
  CalendarOwner_Defaults().gap = 3600;
  SendMessage(State().view_window, kMsgViewRebuild, 0, 0);
  EXPECT_TRUE(cal->pages.empty());
  EXPECT_EQ(TooSmallWarnings(), 2);
}

TEST_F(CalendarPages, PrintEmptyGivesEveryMonthOnePageWithoutEvents) {
  for (int i = 0; i < 60; ++i) Person(("Crowded " + std::to_string(i)).c_str(), 1, "10 Mar 1970");
  CalendarOwner_Defaults().printEmpty = true;
  CalendarRecord* cal = Show();
  ASSERT_NE(cal, nullptr);
  ASSERT_EQ(cal->pages.size(), 12u);
  for (std::uint32_t p = 0; p < 12; ++p) {
    EXPECT_EQ(cal->pages[p][31], p);
    for (std::uint32_t i = 0; i < 31; ++i) EXPECT_EQ(cal->pages[p][i], 0u);
  }
}

}  // namespace
