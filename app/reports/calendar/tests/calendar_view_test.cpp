// The calendar view as View > Calendar (206) shows it in the real main frame: the settings of
// its set (years and months outside their ranges, the event items), an edit of the file shown at
// the next layout, the pages of one month and of twelve, the people its pages name for a book, the
// marking of the birthdays shown, a cancelled collection, and a year printed to PDF read back with
// poppler against Python's calendar module.
#include "app/reports/calendar/calendar_view.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <string>
#include <vector>

#include "app/names/stored_name.h"
#include "app/names/style_access.h"
#include "app/records/field_codes.h"
#include "app/records/ind_fields.h"
#include "app/records/ind_flags.h"
#include "app/records/ind_group.h"
#include "app/reports/calendar/tests/support/calendar_fixture.h"
#include "app/shell/bars/tool_bar.h"
#include "app/shell/frame/frame_state.h"
#include "app/shell/view_kind_ids.h"
#include "app/store/field_table.h"
#include "app/store/style_keys.h"
#include "app/views/print/pdf_export.h"
#include "app/views/tests/support/dialog_script.h"
#include "app/views/window/view_messages.h"
#include "platform/win/focus.h"
#include "platform/win/message_box.h"
#include "platform/win/timer.h"
#include "wrapper/date_compare.h"
#include "wrapper/date_format.h"
#include "wrapper/date_packed.h"
#include "wrapper/error.h"
#include "wrapper/wait_box.h"

namespace {

class CalendarViewKind : public CalendarViewTest {
 protected:
  // The real view, in place of the stand-in the other calendar tests register.
  void RegisterKinds() override { CalendarView_Register(); }
  void TearDown() override {
    CalendarViewTest::TearDown();
    CalendarView_Register();
  }
  StyleSet Set() { return Style_GetSet(File(), kCalendarSet); }
  void Put(StyleKey key, std::uint32_t value) {
    Style_SetValue(File(), Set(), 0, 0, key, value, 0);
  }
  CalendarView* Open() {
    if (Group_GetCount(File(), kGroupEverybody) == 0) Person("Ann Baker", 2, "");
    Frame_SetSelection(frame_, 1, 0);
    Command(206);
    Pump();
    return CalendarView_Record(State().view_window);
  }
  void Rebuild() {
    SendMessage(State().view_window, kMsgViewRebuild, 0, 0);
    Pump();
  }
  // A rebuild with Cancel pressed in its progress box at once and the question to stop answered
  // Yes: the texts of the message boxes it showed.
  std::vector<std::string> RebuildCancelled() {
    std::vector<std::string> told;
    set_message_box_answerer([&](HWND, LPCSTR text, LPCSTR, UINT) {
      told.emplace_back(text != nullptr ? text : "");
      return IDYES;
    });
    tick_count_use_manual(1000);
    WaitBox_SetTimes(0, 0, 0);
    WaitBox_Begin();
    tick_count_advance(10);
    EXPECT_NE(WaitBox_Current(), nullptr);
    if (WaitBox_Current() != nullptr) {
      PostMessage(WaitBox_Current()->dialog, WM_COMMAND, IDCANCEL, 0);
    }
    SendMessage(State().view_window, kMsgViewRebuild, 0, 0);
    WaitBox_End();
    WaitBox_ResetTimes();
    tick_count_use_system();
    set_message_box_answerer(nullptr);
    return told;
  }
};

TEST_F(CalendarViewKind, StoredYearsAndMonthsOutsideTheirRangesShowTheCurrentYearOrAllMonths) {
  const std::uint32_t now = DateGetYear(DateSystem());
  Put(kStyleKeyCalendarMonth, 0);
  CalendarView* c = Open();
  ASSERT_NE(c, nullptr);
  const struct {
    std::uint32_t year;
    std::uint32_t month;
    std::uint32_t shown_year;
    std::uint32_t shown_month;
  } cases[] = {
      {99, 0, now, kCalAllMonths},
      {0, 1, now, 0},
      {4096, 12, now, 11},
      {100, 13, 100, kCalAllMonths},
      {4095, 0xFFFF, 4095, kCalAllMonths},
      {0x10000 + 2020, 6, 2020, 5},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.year);
    Put(kStyleKeyCalendarYear, k.year);
    Put(kStyleKeyCalendarMonth, k.month);
    Rebuild();
    EXPECT_EQ(c->cal->year, k.shown_year);
    EXPECT_EQ(c->cal->month, k.shown_month);
    if (k.shown_month == kCalAllMonths) {
      EXPECT_GE(c->cal->pages.size(), 12u);
    } else {
      ASSERT_EQ(c->cal->pages.size(), 1u);
      EXPECT_EQ(c->cal->pages[0][31] & 0xFu, k.shown_month);
    }
    EXPECT_EQ(c->head.pagesDown, std::max<std::size_t>(1, c->cal->pages.size()));
  }
}

TEST_F(CalendarViewKind, AnEditOfTheFileShowsAtTheNextLayoutThoughTheEventListIsKept) {
  std::vector<std::uint32_t> people;
  for (int i = 0; i < 6; ++i) {
    people.push_back(Person(("Short " + std::to_string(i)).c_str(), 1, "10 Mar 1970"));
  }
  Put(kStyleKeyCalendarMonth, 3);
  CalendarView* c = Open();
  ASSERT_NE(c, nullptr);
  ASSERT_EQ(c->cal->pages.size(), 1u);
  auto shown_on_the_10th = [&] {
    int n = 0;
    for (std::uint32_t e = c->cal->days[2][9]; e != 0; e = CalEvent_Next(c->cal->events[e])) {
      n += CalEvent_Shown(c->cal->events[e]) ? 1 : 0;
    }
    return n;
  };
  EXPECT_EQ(shown_on_the_10th(), 6);
  const std::size_t events = c->cal->events.size();
  // Taken out of the calendar: hidden at the next layout.
  Ind_SetFlag(File(), people[0], IND_IN_CALENDAR, 0);
  Rebuild();
  EXPECT_EQ(c->cal->events.size(), events) << "the event list is kept between rebuilds";
  EXPECT_EQ(shown_on_the_10th(), 5);
  // Names grown too long for one cell together: the day continues on a second page.
  const std::string name = "Bartholomew Featherstonehaugh Featherstonehaugh";
  for (const std::uint32_t p : people) {
    StoredName stored;
    Name_Parse(&stored, (name + " /Worthington/").c_str());
    Ind_SetName(File(), p, IND_NAME, stored.bytes);
  }
  Rebuild();
  EXPECT_EQ(c->cal->events.size(), events);
  EXPECT_GE(c->cal->pages.size(), 2u);
}

TEST_F(CalendarViewKind, TheEventItemsAndOptionsComeFromTheSet) {
  Put(kStyleKeyItemField + 1, kCalItemAnniversaries);
  Put(kStyleKeyItemField + 2, 0);
  Put(kStyleKeyCalendarAges, 1);
  Put(kStyleKeyCalendarLiving, 0);
  Put(kStyleKeyCalendarMarried, 3);
  Put(kStyleKeyLineStyle, 2);
  CalendarView* c = Open();
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(c->cal->flags, kCalShowAnniversaries | kCalShowAges | kCalMarriedNames);
  EXPECT_EQ(c->cal->gap, 72);
  // A huge line step is held to what leaves the cells room.
  Put(kStyleKeyLineStyle, 0xFFFFFFFF);
  Rebuild();
  EXPECT_LE(c->cal->gap, 21 * 24);
}

TEST_F(CalendarViewKind, APageNamesThePeopleOfItsEventsAndMarkingTakesOnlyBirthdays) {
  const std::uint32_t ann = Person("Ann Baker", 2, "3 May 1950");
  const std::uint32_t bob = Person("Bob Baker", 1, "9 June 1948");
  Marry(bob, ann, "20 May 1975");
  DateFile("DATE:1-May:May Day\n");
  Put(kStyleKeyItemField + 1, kCalItemBirthdays);
  Put(kStyleKeyItemField + 2, kCalItemAnniversaries);
  Put(kStyleKeyItemField + 3, 0);
  Put(kStyleKeyCalendarLiving, 0);
  Put(kStyleKeyCalendarYear, 2026);
  Put(kStyleKeyCalendarMonth, 5);
  CalendarView* c = Open();
  ASSERT_NE(c, nullptr);
  ASSERT_EQ(c->cal->pages.size(), 1u);
  std::vector<std::uint32_t> people = Calendar_PageIndividuals(c->cal, 0);
  std::sort(people.begin(), people.end());
  // Ann's birthday and the couple's anniversary; May Day names nobody, Bob's June birthday is
  // on no page of May.
  EXPECT_EQ(std::count(people.begin(), people.end(), ann), 2);
  EXPECT_EQ(std::count(people.begin(), people.end(), bob), 1);

  Ind_SetFlag(File(), bob, IND_TEMP_1, 1);
  SendMessage(State().view_window, kMsgViewMarkShown, IND_TEMP_1, 0);
  EXPECT_EQ(Ind_GetFlag(File(), ann, IND_TEMP_1), 1);
  EXPECT_EQ(Ind_GetFlag(File(), bob, IND_TEMP_1), 0) << "a partner of an anniversary is not marked";
}

TEST_F(CalendarViewKind, ACalendarWithoutEventsStillHasAPage) {
  Put(kStyleKeyCalendarMonth, 0);
  CalendarView* c = Open();
  ASSERT_NE(c, nullptr);
  EXPECT_GE(c->head.pagesDown, 1u);
  Put(kStyleKeyCalendarMonth, 2);
  Rebuild();
  EXPECT_EQ(c->head.pagesDown, 1u);
}

// Cancel in the progress box while the events are collected: the user is asked, nothing is
// reported, no range stays open, the view is left with its one empty page, and the next rebuild
// collects everything again.
TEST_F(CalendarViewKind, ACancelledCollectionLeavesAnEmptyCalendarAndNoError) {
  for (int i = 0; i < 40; ++i) Person(("Person " + std::to_string(i)).c_str(), 1 + i % 2, "");
  CalendarView* c = Open();
  ASSERT_NE(c, nullptr);
  ASSERT_FALSE(c->cal->pages.empty());
  const std::size_t events = c->cal->events.size();
  Put(kStyleKeyCalendarMonth, 0);
  c->head.lastCommand = kCalCmdIndividuals;  // the events are collected again
  const std::vector<std::string> told = RebuildCancelled();
  EXPECT_EQ(told.size(), 1u) << "the user was not asked whether to stop";
  EXPECT_EQ(ErrorGet(), 0);
  EXPECT_EQ(WaitBox_ActiveRanges(), 0);
  EXPECT_TRUE(c->cal->pages.empty());
  EXPECT_EQ(c->head.pagesDown, 1u) << "one empty page to paint";

  Rebuild();
  EXPECT_EQ(c->cal->events.size(), events);
  EXPECT_EQ(c->cal->pages.size(), 12u);
}

// Cancel in the progress box while a layout makes its texts (the names changed since the last
// one): the box is live there, the layout stops with texts still to make, and the next rebuild
// makes the rest as their own cells word them, every event on its page.
TEST_F(CalendarViewKind, ALayoutCancelledWhileItsTextsAreMadeMakesTheRestAtTheNextRebuild) {
  std::vector<std::uint32_t> people;
  for (int i = 0; i < 40; ++i) {
    people.push_back(Person(("Person " + std::to_string(i)).c_str(), 1 + i % 2, "29 Feb 1980"));
  }
  Put(kStyleKeyCalendarMonth, 2);
  CalendarView* c = Open();
  ASSERT_NE(c, nullptr);
  ASSERT_FALSE(c->cal->pages.empty());
  for (const std::uint32_t p : people) {
    StoredName stored;
    Name_Parse(&stored, ("Renamed " + std::to_string(p) + " /Cancelled/").c_str());
    Ind_SetName(File(), p, IND_NAME, stored.bytes);
  }
  const std::vector<std::string> told = RebuildCancelled();
  EXPECT_EQ(told.size(), 1u) << "the user was not asked whether to stop";
  EXPECT_EQ(ErrorGet(), 0);
  EXPECT_EQ(WaitBox_ActiveRanges(), 0);
  EXPECT_TRUE(c->cal->pages.empty());
  EXPECT_GT(c->cal->unworded, 0u) << "stopped only once every text was made";

  Rebuild();
  ASSERT_FALSE(c->cal->pages.empty());
  EXPECT_EQ(c->cal->unworded, 0u);
  // In a year without a 29th the birthdays are on the 28th with their note.
  const bool leap_cell = Calendar_MonthOf(1, c->cal->year).days == 28;
  const std::uint32_t day = leap_cell ? 27 : 28;
  std::uint32_t worded = 0;
  for (std::uint32_t e = c->cal->days[1][day]; e != 0; e = CalEvent_Next(c->cal->events[e])) {
    const CalendarWording& w = c->cal->wordings[e];
    ASSERT_EQ(w.state, 2);
    EXPECT_EQ(c->cal->wordingText.substr(w.at, w.length),
              Calendar_EventText(c->cal, e, leap_cell, day));
    ++worded;
  }
  EXPECT_EQ(worded, 40u);
  EXPECT_NE(c->cal->wordingText.find("Renamed"), std::string::npos);
}

// A rebuild under a progress box the caller opened reports in it and leaves it open for the caller
// to end; one without opens and ends its own.
TEST_F(CalendarViewKind, ARebuildEndsOnlyTheProgressRangesItBegan) {
  CalendarView* c = Open();
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(WaitBox_ActiveRanges(), 0);
  WaitBox_Begin();
  Rebuild();
  EXPECT_EQ(WaitBox_ActiveRanges(), 1);
  EXPECT_EQ(c->cal->pages.size(), 12u);
  WaitBox_End();
  EXPECT_EQ(WaitBox_ActiveRanges(), 0);
  Rebuild();
  EXPECT_EQ(WaitBox_ActiveRanges(), 0);
}

// The rebuild gives the tool bar back: every button, the calendar's own among them.
TEST_F(CalendarViewKind, ARebuildEnablesTheToolBar) {
  CalendarView* c = Open();
  ASSERT_NE(c, nullptr);
  HWND bar = State().current.tool_bar;
  ASSERT_NE(bar, nullptr);
  ToolbarRec* rec = Tbar_Record(bar);
  ASSERT_NE(rec, nullptr);
  Tbar_EnableAll(bar, 0);
  HWND first = GetDlgItem(rec->window, rec->first_id);
  ASSERT_NE(first, nullptr);
  ASSERT_FALSE(IsWindowEnabled(first));
  Rebuild();
  EXPECT_TRUE(IsWindowEnabled(first));
  const int own = Tbar_FindCommand(rec, kCalCmdCalendar);
  if (own >= 0) {
    EXPECT_TRUE(IsWindowEnabled(GetDlgItem(rec->window, rec->first_id + own)));
  }
}

// A year printed to PDF: every month on its own page with its first day under the weekday
// Python's calendar module gives, its last day, and each birthday in the column of its day.
TEST_F(CalendarViewKind, AYearPrintedToPdfAgreesWithPythonsCalendar) {
  const char* const months[] = {"January",   "February", "March",    "April",
                                "May",       "June",     "July",     "August",
                                "September", "October",  "November", "December"};
  std::string expected;
  for (int m = 0; m < 12; ++m) {
    const int day = 1 + (m * 5 + 3) % 28;
    const std::string first = "Zq" + std::string(1, static_cast<char>('a' + m)) + "born";
    Person((first + " Smith").c_str(), 1 + m % 2,
           (std::to_string(day) + " " + months[m] + " 1961").c_str());
    expected += std::to_string(m + 1) + " " + std::to_string(day) + " " + first + "\n";
  }
  const std::uint32_t h = Person("Zqhusband Jones", 1, "");
  const std::uint32_t w = Person("Zqwife Jones", 2, "");
  Marry(h, w, "17 August 1990");
  expected += "8 17 Zqhusband\n";
  Put(kStyleKeyItemField + 1, kCalItemBirthdays);
  Put(kStyleKeyItemField + 2, kCalItemAnniversaries);
  Put(kStyleKeyItemField + 3, 0);
  Put(kStyleKeyCalendarYear, 2027);
  Put(kStyleKeyCalendarMonth, 0);
  Put(kStyleKeyCalendarAges, 0);
  Put(kStyleKeyCalendarLiving, 0);
  CalendarView* c = Open();
  ASSERT_NE(c, nullptr);
  ASSERT_EQ(c->cal->pages.size(), 12u);
  const std::string pdf = Path("year.pdf");
  ASSERT_NE(Pdf_ExportFile(&c->head, pdf.c_str()), 0) << (boxes_.empty() ? "" : boxes_.back());
  ASSERT_EQ(PdfPageCount(pdf), 12);
  const std::string list = Path("events.txt");
  std::ofstream(list) << expected;
  std::string weekdays;
  for (int full : {1, 0}) {
    for (int d = 1; d <= 7; ++d) weekdays += std::string(" '") + DateDayString(d, full) + "'";
  }
  const std::string script =
      std::string(GVX_SOURCE_DIR) + "/app/reports/calendar/tests/calendar_pages_oracle.py";
  EXPECT_EQ(CommandOutput("/usr/bin/python3 '" + script + "' '" + pdf + "' 2027 '" + list + "'" +
                          weekdays + " 2>&1"),
            "ok\n");
}

}  // namespace
