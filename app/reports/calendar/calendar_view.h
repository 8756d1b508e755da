// The calendar view (view kind 7, settings set 3): one month, or all twelve, of a chosen year as
// month pages with the birthdays of the view's group, the anniversaries of their marriages and
// the entries of the date file written into the day cells. The view owns the record, reads the
// settings, keeps the event list between rebuilds (it is collected again only after the window
// is made, after Contents > Individuals to Include, or after a collection that did not finish)
// and lays the pages out again at every rebuild; the calendar report routines (calendar.h)
// collect, lay out and draw.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "app/reports/calendar/calendar.h"
#include "app/views/window/view_state.h"
#include "platform/win/types.h"

struct FrameDoc;

constexpr std::uint16_t kCalendarViewSize = 917;
constexpr std::uint16_t kCalendarSet = 3;

// Settings of set 3.
constexpr StyleKey kStyleKeyCalendarMonth = 0x20800;  // 0 all months, 1-12 that month
constexpr StyleKey kStyleKeyCalendarYear = 0x20000;
constexpr StyleKey kStyleKeyCalendarAges = 0x227fb;    // ages and years married
constexpr StyleKey kStyleKeyCalendarLiving = 0x21800;  // only people still alive
constexpr StyleKey kStyleKeyCalendarNameFormat = 0x17fb;
constexpr StyleKey kStyleKeyCalendarAka = 0x27fb;
constexpr StyleKey kStyleKeyCalendarAkaPlace = 0x697fb;
constexpr StyleKey kStyleKeyCalendarMarried = 0x217fb;  // married names of women
// The event items (keys 1, 2, ... up to the first 0).
constexpr std::uint32_t kCalItemBirthdays = 150;
constexpr std::uint32_t kCalItemAnniversaries = 151;
// The contents command after which the events are collected again (Individuals to Include).
constexpr int kCalCmdIndividuals = 295;
// View > Calendar, and its tool-bar button.
constexpr int kCalCmdCalendar = 206;
// The years a calendar shows; another stored year shows the current one.
constexpr std::uint32_t kCalFirstYear = 100;
constexpr std::uint32_t kCalLastYear = 4095;

struct CalendarView {
  ViewState head;
  std::uint16_t size;  // kCalendarViewSize
  char tag[2];         // "CA"
  FrameDoc* owner;
  HWND window;
  // The event list, the month pages and the layout (events survive rebuilds).
  CalendarRecord* cal;
};

void CalendarView_Init(CalendarView* view, FrameDoc* owner);
HWND CalendarView_Create(CalendarView* view);
bool CalendarView_Register();
void CalendarView_Unregister();
CalendarView* CalendarView_Record(HWND window);

// The settings of the view's set into its calendar record.
void Calendar_ReadSettings(CalendarView* view);
void Calendar_OnRebuild(CalendarView* view);
// The individuals shown on page `page` (from 0): both partners of an anniversary, the person of
// a birthday, nobody for a date-file entry; as the book references of the page record them.
std::vector<std::uint32_t> Calendar_PageIndividuals(const CalendarRecord* cal, std::uint32_t page);
// Marks (field code, set to 1) the individuals of the birthdays shown, clearing all marks first.
void Calendar_MarkIndividuals(CalendarView* view, unsigned field);
