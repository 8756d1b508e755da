// What the calendar's tests share: the program started as gvx starts it with a family file open
// in the main frame, a calendar record over that file, people added to it with a name, a sex and
// dates typed as the user types them, and the independent oracle's answers.
#pragma once

#include <cstdint>
#include <string>

#include "app/reports/calendar/calendar.h"
#include "app/reports/calendar/tests/support/calendar_owner.h"
#include "app/views/tests/support/view_frame_fixture.h"

class CalendarTest : public ViewFrameFixture {
 protected:
  void SetUp() override;
  void TearDown() override;

  FamilyFile* File();
  PackedDate Date(const char* text);
  // An individual with a name (sex 1 male, 2 female) and a birth and death date ("" none).
  std::uint32_t Person(const char* name, int sex, const char* birth, const char* death = "");
  // A marriage of husband and wife with a date ("" none).
  std::uint32_t Marry(std::uint32_t husband, std::uint32_t wife, const char* date);
  // The date file named in the INI with these contents (bytes as they stand).
  void DateFile(const std::string& contents);
  // The events filed under a day (1-based month and day), newest first.
  std::vector<std::uint32_t> EventsOn(std::uint32_t month, std::uint32_t day) const;
  CalendarRecord cal_;

 public:
  // The oracle's output for a mode and a range of years.
  static std::string Oracle(const std::string& mode, int first, int last);
};

// The same with the calendar's stand-in view registered as the calendar's kind, the warnings
// on, and every message box answered OK and kept in boxes_.
class CalendarViewTest : public CalendarTest {
 protected:
  void RegisterKinds() override;
  void SetUp() override;
  void TearDown() override;
  // Switches to the calendar: its record after the build, or null.
  CalendarOwnerRecord* Show();
};
