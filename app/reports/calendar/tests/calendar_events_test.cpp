// The calendar's event list: where birthdays and anniversaries are filed, which of them a cell
// shows in a leap year and in another, with the living-only option, and how each is worded with
// ages and years married.
#include <gtest/gtest.h>

#include <string>

#include "app/records/field_codes.h"
#include "app/records/ind_fields.h"
#include "app/records/ind_flags.h"
#include "app/records/ind_group.h"
#include "app/records/marriage.h"
#include "app/reports/calendar/tests/support/calendar_fixture.h"
#include "wrapper/string_res.h"

namespace {

class CalendarEvents : public CalendarTest {
 protected:
  void SetUp() override {
    CalendarTest::SetUp();
    leap_ = Person("John Leap", 1, "29 Feb 1980");
    ann_ = Person("Ann Baker", 2, "5 May 1950");
    noday_ = Person("Carl Noday", 1, "Mar 1990");
    dead_ = Person("Dora Gone", 2, "2 Jan 1940", "1 Jan 2000");
    old_ = Person("Eve Old", 2, "3 Jan 1890");
    baby_ = Person("Fay New", 2, "3 Mar 2024");
    about_ = Person("Gus About", 1, "abt 10 Oct 1960");
    hidden_ = Person("Hal Hidden", 1, "7 Jul 1970");
    Ind_SetFlag(File(), hidden_, IND_IN_CALENDAR, 0);
    newyear_ = Person("Ida Jan", 2, "1 Jan 2024");
    bob_ = Person("Bob Spring", 1, "8 Aug 1948");
    wedding_ = Marry(bob_, ann_, "10 Jun 2000");
    widow_ = Marry(Person("Ned Gone", 1, "9 Sep 1939", "1 Feb 1990"), dead_, "12 Dec 1960");
    ended_ = Marry(about_, Person("Una Ended", 2, "4 Apr 1962"), "14 Feb 1985");
    Mrg_SetStatus(File(), ended_, MRG_STATUS, 2);
  }

  // The event of a subject and kind in a day's chain: 0 when it is not there.
  std::uint32_t Find(std::uint32_t month, std::uint32_t day, std::uint32_t subject,
                     std::uint32_t kind) const {
    for (std::uint32_t e : EventsOn(month, day)) {
      if (cal_.events[e].subject == subject && CalEvent_Kind(cal_.events[e]) == kind) return e;
    }
    return 0;
  }

 public:
  std::uint32_t leap_, ann_, noday_, dead_, old_, baby_, about_, hidden_, newyear_, bob_;
  std::uint32_t wedding_, widow_, ended_;
};

TEST_F(CalendarEvents, BirthdaysAndAnniversariesFallOnTheirDayWithTheirWording) {
  const std::string born = String_Load(kStrCalendarBorn);
  const std::string about = String_Load(kStrCalendarApproximate);
  const std::string leap_note = String_Load(kStrCalendarLeapDay);
  const std::string no_day = String_Load(kStrCalendarNoDay);
  struct Row {
    std::uint32_t year;
    std::uint32_t CalendarEvents::*subject;
    std::uint32_t kind, month, day;
    bool shown, living_shown;
    std::string text;
  } const rows[] = {
      // 29 February: on the 28th with its note in other years, on its own day in leap years.
      {2023, &CalendarEvents::leap_, kCalBirthday, 2, 28, true, true, leap_note + "John Leap - 43"},
      {2024, &CalendarEvents::leap_, kCalBirthday, 2, 29, true, true, "John Leap - 44"},
      {2024, &CalendarEvents::leap_, kCalBirthday, 2, 28, false, false, ""},
      // The age reached on 31 December.
      {2024, &CalendarEvents::ann_, kCalBirthday, 5, 5, true, true, "Ann Baker - 74"},
      // No day: on the 1st with its note.
      {2024, &CalendarEvents::noday_, kCalBirthday, 3, 1, true, true, no_day + "Carl Noday - 34"},
      // A death date, and more than 120 years: presumed dead.
      {2024, &CalendarEvents::dead_, kCalBirthday, 1, 2, true, false, "Dora Gone - 84"},
      {2024, &CalendarEvents::old_, kCalBirthday, 1, 3, true, false, "Eve Old - 134"},
      {2009, &CalendarEvents::old_, kCalBirthday, 1, 3, true, true, "Eve Old - 119"},
      // Born during the calendar year: not shown; born on its 1 January: age 0.
      {2024, &CalendarEvents::baby_, kCalBirthday, 3, 3, false, false, "Fay New" + born},
      {2024, &CalendarEvents::newyear_, kCalBirthday, 1, 1, true, true, "Ida Jan" + born},
      {2024, &CalendarEvents::about_, kCalBirthday, 10, 10, true, true, "Gus About - 64" + about},
      // Left out of calendars on the individual's own record.
      {2024, &CalendarEvents::hidden_, kCalBirthday, 7, 7, false, false, "Hal Hidden - 54"},
      // Anniversaries: years married on 31 December; an ended marriage is not shown, nor one
      // with a partner presumed dead when only the living are.
      {2024, &CalendarEvents::wedding_, kCalAnniversary, 6, 10, true, true,
       "Bob Spring and Ann Baker - 24"},
      {2024, &CalendarEvents::widow_, kCalAnniversary, 12, 12, true, false,
       "Ned Gone and Dora Gone - 64"},
      {2024, &CalendarEvents::ended_, kCalAnniversary, 2, 14, false, false,
       "Gus About and Una Ended - 39"},
      {1999, &CalendarEvents::wedding_, kCalAnniversary, 6, 10, false, false,
       "Bob Spring and Ann Baker - -1"},
  };
  for (const Row& r : rows) {
    const std::uint32_t subject = this->*r.subject;
    SCOPED_TRACE(r.text + " in " + std::to_string(r.year));
    for (bool living : {false, true}) {
      cal_.year = r.year;
      cal_.flags =
          kCalShowBirthdays | kCalShowAnniversaries | kCalShowAges | (living ? kCalLivingOnly : 0u);
      Calendar_BuildEvents(&cal_);
      const bool leap = r.year % 4 == 0;
      Calendar_FoldLeapDay(&cal_, !leap);
      const std::uint32_t e = Find(r.month, r.day, subject, r.kind);
      const bool expect_shown = living ? r.living_shown : r.shown;
      if (!r.shown && r.month == 2 && r.day == 28) {
        EXPECT_EQ(e, 0u) << "a leap year keeps 29 February apart";
        continue;
      }
      ASSERT_NE(e, 0u);
      EXPECT_EQ(Calendar_IsShown(&cal_, e), expect_shown) << "living only " << living;
      if (!expect_shown) continue;
      const bool leap_cell = !leap && r.month == 2 && r.day == 28;
      EXPECT_EQ(Calendar_EventText(&cal_, e, leap_cell, r.day - 1), r.text);
    }
  }
}

TEST_F(CalendarEvents, TheDisplayFlagsChooseTheKindsAndTheAges) {
  cal_.year = 2024;
  cal_.flags = kCalShowAnniversaries;
  Calendar_BuildEvents(&cal_);
  const std::uint32_t birthday = Find(5, 5, ann_, kCalBirthday);
  const std::uint32_t wedding = Find(6, 10, wedding_, kCalAnniversary);
  ASSERT_NE(birthday, 0u);
  ASSERT_NE(wedding, 0u);
  EXPECT_FALSE(Calendar_IsShown(&cal_, birthday));
  EXPECT_TRUE(Calendar_IsShown(&cal_, wedding));
  EXPECT_EQ(Calendar_EventText(&cal_, wedding, false, 9), "Bob Spring and Ann Baker");
  // The name options go to the couple-name formatter unchanged.
  cal_.flags |= kCalMarriedNames;
  EXPECT_EQ(Calendar_EventText(&cal_, wedding, false, 9), "Bob and Ann Baker Spring");
  cal_.flags = kCalShowBirthdays;
  EXPECT_TRUE(Calendar_IsShown(&cal_, birthday));
  EXPECT_FALSE(Calendar_IsShown(&cal_, wedding));
  EXPECT_EQ(Calendar_EventText(&cal_, birthday, false, 4), "Ann Baker");
}

TEST_F(CalendarEvents, TheLeapDayFoldsOnceAndIsCutAgainInALeapYear) {
  const std::uint32_t second = Person("Kim Leap", 2, "29 Feb 1984");
  const std::uint32_t on28 = Person("Lou Eve", 1, "28 Feb 1970");
  cal_.year = 2023;
  Calendar_BuildEvents(&cal_);
  const std::vector<std::uint32_t> leap_chain = EventsOn(2, 29);
  ASSERT_EQ(leap_chain.size(), 2u);
  // Laid out twice, as the view does on every layout: appended once.
  Calendar_FoldLeapDay(&cal_, true);
  Calendar_FoldLeapDay(&cal_, true);
  std::vector<std::uint32_t> subjects;
  for (std::uint32_t e : EventsOn(2, 28)) subjects.push_back(cal_.events[e].subject);
  EXPECT_EQ(subjects, (std::vector<std::uint32_t>{on28, second, leap_}));
  // The same list in a leap year: 28 February is its own again.
  Calendar_FoldLeapDay(&cal_, false);
  ASSERT_EQ(EventsOn(2, 28).size(), 1u);
  EXPECT_EQ(cal_.events[EventsOn(2, 28)[0]].subject, on28);
  EXPECT_EQ(EventsOn(2, 29), leap_chain);
  // With nobody born on the 28th the chain of the 29th is the 28th's.
  Ind_SetFactDate(File(), on28, IND_DATE_0, date_low(DateEmpty()), 0);
  Calendar_BuildEvents(&cal_);
  Calendar_FoldLeapDay(&cal_, true);
  EXPECT_EQ(EventsOn(2, 28), EventsOn(2, 29));
  Calendar_FoldLeapDay(&cal_, false);
  EXPECT_TRUE(EventsOn(2, 28).empty());
}

TEST_F(CalendarEvents, AGroupKeepsItsMembersAndTheMarriagesWithinIt) {
  const std::uint32_t group = 2;  // the common group
  for (std::uint32_t p : {bob_, ann_, about_}) Group_Add(File(), group, p);
  cal_.group = group;
  cal_.year = 2024;
  Calendar_BuildEvents(&cal_);
  std::uint32_t births = 0, weddings = 0;
  for (std::size_t e = 1; e < cal_.events.size(); ++e) {
    (CalEvent_Kind(cal_.events[e]) == kCalBirthday ? births : weddings) += 1;
  }
  EXPECT_EQ(births, 3u);
  // Gus About's wife is not in the group: only Bob and Ann's wedding is filed.
  EXPECT_EQ(weddings, 1u);
  EXPECT_NE(Find(6, 10, wedding_, kCalAnniversary), 0u);
}

TEST_F(CalendarEvents, DatesWithoutAMonthOrBeyondTheRowAreNotFiled) {
  Calendar_ResetEvents(&cal_);
  EXPECT_EQ(Calendar_AddEvent(&cal_, 1, kCalBirthday, Date("1950")), 0u);
  EXPECT_EQ(Calendar_AddEvent(&cal_, 1, kCalBirthday, DateEmpty()), 0u);
  EXPECT_EQ(Calendar_AddEvent(&cal_, 1, kCalBirthday, DateSet(1950, kDateStatusDeadA, 0, 2)), 0u);
  // A stored day field holds up to 63.
  EXPECT_EQ(Calendar_AddEvent(&cal_, 1, kCalBirthday, DateSet(1950, 3, 40, 2)), 0u);
  EXPECT_EQ(cal_.events.size(), 1u);
  // Filing grows the array past its first room and keeps every chain.
  for (std::uint32_t i = 1; i <= 1000; ++i) {
    EXPECT_EQ(Calendar_AddEvent(&cal_, i, kCalBirthday, DateSet(1950, 4, i % 30 + 1, 2)), i);
  }
  std::size_t chained = 0;
  for (std::uint32_t d = 1; d <= 30; ++d) chained += EventsOn(4, d).size();
  EXPECT_EQ(chained, 1000u);
  EXPECT_EQ(cal_.monthCounts[3], 1000u);
}

}  // namespace
