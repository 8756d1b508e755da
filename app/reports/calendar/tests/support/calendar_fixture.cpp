/*
 * Puts people, marriages and a date file behind the calendar tests and gives them a calendar to
 * look at. Records go into whichever family file the frame has open, so they need the file that
 * SetUp makes and opens. Tests of the base fixture work on cal_ directly, while those of the view
 * fixture register a view kind, switch the frame to it and read the record of its window. Settings
 * outside the family file, such as INI entries, view defaults and the message box answerer, are
 * put back in TearDown.
 */
#include "app/reports/calendar/tests/support/calendar_fixture.h"

#include <fstream>

#include "app/names/stored_name.h"
#include "app/records/family_links.h"
#include "app/records/field_codes.h"
#include "app/records/ind_fields.h"
#include "app/records/marriage.h"
#include "app/shell/frame/frame_state.h"
#include "app/shell/view_kind_ids.h"
#include "app/views/tests/support/dialog_script.h"
#include "platform/win/message_box.h"
#include "wrapper/date_parse.h"
#include "wrapper/error.h"
#include "wrapper/ini.h"
#include "wrapper/message_boxes.h"

void CalendarTest::SetUp() {
  ViewFrameFixture::SetUp();
  MakeFile(Path("Calendar.gvx"), 0);
  OpenFile(Path("Calendar.gvx"));
  Ini_PutString("Calendar", "FILENAME", "");
  // File() reads the frame's current file, so this has to follow OpenFile.
  cal_.file = File();
  cal_.group = 1;
  Calendar_ResetEvents(&cal_);
}

void CalendarTest::TearDown() {
  Ini_PutString("Calendar", "FILENAME", nullptr);
  FrameFixture::TearDown();
  Draw_Term();
  ErrorClear();
}

FamilyFile* CalendarTest::File() { return State().current.file; }

PackedDate CalendarTest::Date(const char* text) {
  if (text == nullptr || text[0] == 0) return DateEmpty();
  int code = 0;
  const PackedDate d = DateFromString(File(), text, 0, 0, &code);
  // A two-digit year is accepted as well. Any other code fails the test without stopping it, and
  // the parsed date is still returned.
  EXPECT_TRUE(code == kDateOk || code == kDateTwoDigitYear) << text;
  return d;
}

std::uint32_t CalendarTest::Person(const char* name, int sex, const char* birth,
                                   const char* death) {
  const std::uint32_t id = Fam_NewIndividual(File(), sex);
  StoredName stored;
  Name_Parse(&stored, name);
  Ind_SetName(File(), id, IND_NAME, stored.bytes);
  // Both dates are stored even when absent, as the empty date.
  const PackedDate b = Date(birth), d = Date(death);
  Ind_SetFactDate(File(), id, IND_DATE_0, date_low(b), date_high(b));
  Ind_SetFactDate(File(), id, IND_DATE_1, date_low(d), date_high(d));
  return id;
}

std::uint32_t CalendarTest::Marry(std::uint32_t husband, std::uint32_t wife, const char* date) {
  const std::uint32_t mrg = Fam_NewMarriage(File());
  Fam_AttachSpouse(File(), husband, mrg, 1, 0);
  Fam_AttachSpouse(File(), wife, mrg, 0, 0);
  const PackedDate d = Date(date);
  Mrg_SetFactDate(File(), mrg, MRG_DATE_0, date_low(d), date_high(d));
  return mrg;
}

void CalendarTest::DateFile(const std::string& contents) {
  const std::string path = Path("dates.txt");
  // The temporary stream closes at the end of this statement, so the contents are written before
  // the INI names the file. Binary mode keeps line ends untranslated.
  std::ofstream(path, std::ios::binary) << contents;
  Ini_PutString("Calendar", "FILENAME", path.c_str());
}

std::vector<std::uint32_t> CalendarTest::EventsOn(std::uint32_t month, std::uint32_t day) const {
  std::vector<std::uint32_t> out;
  // Index 0 ends a chain; March 10 starts at days[2][9]. The limit of 1000 keeps a chain that
  // loops from hanging the test.
  for (std::uint32_t e = cal_.days[month - 1][day - 1]; e != 0 && out.size() < 1000;
       e = CalEvent_Next(cal_.events[e])) {
    out.push_back(e);
  }
  return out;
}

std::string CalendarTest::Oracle(const std::string& mode, int first, int last) {
  const std::string script =
      std::string(GVX_SOURCE_DIR) + "/app/reports/calendar/tests/calendar_oracle.py";
  return CommandOutput("/usr/bin/python3 '" + script + "' " + mode + " " + std::to_string(first) +
                       " " + std::to_string(last));
}

void CalendarViewTest::RegisterKinds() {
  CalendarOwner_Defaults() = CalendarOwnerOptions{};
  CalendarOwner_Register(kViewKindCalendar);
}

void CalendarViewTest::SetUp() {
  CalendarTest::SetUp();
  // The warnings switch is read when the program starts: read again here.
  Ini_PutString("Options", "Warnings", "True");
  MsgBox_Initialize();
  // The answerer holds this fixture's pointer, so TearDown must remove it before the fixture goes
  // away.
  set_message_box_answerer([this](HWND, LPCSTR text, LPCSTR, UINT) {
    boxes_.push_back(text);
    return IDOK;
  });
}

void CalendarViewTest::TearDown() {
  set_message_box_answerer(nullptr);
  Ini_PutString("Options", "Warnings", nullptr);
  MsgBox_Initialize();
  CalendarTest::TearDown();
  // The kind stays registered until the base teardown has run.
  CalendarOwner_Unregister(kViewKindCalendar);
  CalendarOwner_Defaults() = CalendarOwnerOptions{};
}

CalendarOwnerRecord* CalendarViewTest::Show() {
  ShowView(kViewKindCalendar);
  return CalendarOwner_Record(State().view_window);
}
