// The calendar engine as a view drives it, for the engine's tests: a view kind whose build makes
// the event list when flagged and lays the months out on the view's printable page, one document
// page per calendar page, and whose paint draws the current page. Its settings are the test's,
// not read from the style set (the calendar view's own tests read them: calendar_view_test.cpp).
#pragma once

#include <cstdint>
#include <memory>

#include "app/reports/calendar/calendar.h"
#include "app/views/window/view_state.h"
#include "platform/win/types.h"

struct CalendarOwnerOptions {
  std::uint32_t year = 2026;
  std::uint32_t month = kCalAllMonths;
  std::uint32_t flags = kCalShowBirthdays | kCalShowAnniversaries;
  std::uint32_t group = 1;
  std::int32_t gap = 24;
  bool printEmpty = false;
};

struct CalendarOwnerRecord {
  ViewState head;
  char tag[2];  // "CA"
  std::unique_ptr<CalendarRecord> cal;
  std::uint32_t builds;
};

CalendarOwnerOptions& CalendarOwner_Defaults();
bool CalendarOwner_Register(int kind);
void CalendarOwner_Unregister(int kind);
// The record of a calendar owner's window; null for any other window.
CalendarOwnerRecord* CalendarOwner_Record(HWND window);
