// The Help menu's facts about the family file and the machine, driven through the real frame:
// Family File Statistics with and without an open file (counts, earliest birth, average
// lifespan, the surname count on request), the size and lifespan rules as tables, System
// Information opening over the frame, the About box with its texts, the user-information checks
// and name rules as tables, and the read-only and editable User Information dialogs driven by a
// scripted user.
#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <map>
#include <string>

#include "app/familypage/ind_ndx.h"
#include "app/names/stored_name.h"
#include "app/names/style_access.h"
#include "app/names/style_set.h"
#include "app/program/tests/support/frame_fixture.h"
#include "app/records/ind_fields.h"
#include "app/shell/controls/bm_button.h"
#include "app/shell/frame/frame_state.h"
#include "app/shell/frame/shell_hooks.h"
#include "app/shell/help/about_box.h"
#include "app/shell/help/file_status.h"
#include "app/shell/help/user_info.h"
#include "app/store/family_file.h"
#include "app/store/field_table.h"
#include "app/store/style_keys.h"
#include "platform/win/dialog.h"
#include "platform/win/display.h"
#include "platform/win/focus.h"
#include "platform/win/ini_file.h"
#include "platform/win/message_queue.h"
#include "platform/win/timer.h"
#include "platform/win/window.h"
#include "wrapper/date_packed.h"
#include "wrapper/error.h"
#include "wrapper/string_res.h"
#include "wrapper/system_info.h"
#include "wrapper/wait_box.h"

namespace {

// A date of which only the year is known: month and day go in as 0, which the lifespan rules below
// read as January 1. The two helpers after it fill in the month, then the day as well.
PackedDate Year(int year) { return DateSet(static_cast<std::uint16_t>(year), 0, 0, 2); }
PackedDate Month(int year, int month) {
  return DateSet(static_cast<std::uint16_t>(year), static_cast<std::uint16_t>(month), 0, 2);
}
PackedDate Day(int year, int month, int day) {
  return DateSet(static_cast<std::uint16_t>(year), static_cast<std::uint16_t>(month),
                 static_cast<std::uint16_t>(day), 2);
}

// The division by 1024 drops the rest: 1536999 bytes are 1500 KB and 999 bytes, shown as 1500 KB.
// The last case is larger than 32 bits can hold, so a size narrowed on the way would come out as
// 1048576 KB instead of 5242880 KB.
TEST(FileStatusRules, SizesAreTruncatedToWholeKilobytes) {
  const std::pair<std::uint64_t, const char*> cases[] = {
      {0, "0 KB"},          {1023, "0 KB"},       {1024, "1 KB"},
      {1536000, "1500 KB"}, {1536999, "1500 KB"}, {5368709120ULL, "5242880 KB"}};
  for (const auto& [bytes, text] : cases) {
    EXPECT_EQ(FileStatus_SizeText(bytes), text) << bytes;
  }
}

// A life that cannot be counted gives -1, which must stay distinct from 0, the result for somebody
// born and dead in the same year. A month counts only once its day is reached: March 15 to March
// 14 fifty years later is 599 months, one day more makes it 600.
TEST(FileStatusRules, LifespanCountsWholeMonthsOfDatedLives) {
  struct Case {
    PackedDate birth;
    PackedDate death;
    int months;
  };
  const Case cases[] = {
      {Year(1900), Month(1950, 5), 50 * 12 + 4},  // no month: January 1; no day: the first
      {Day(1900, 3, 15), Day(1950, 3, 14), 50 * 12 - 1},
      {Day(1900, 3, 15), Day(1950, 3, 15), 50 * 12},
      {Year(1900), Year(1900), 0},
      {Year(1950), Year(1900), -1},  // death before birth does not count
      {DateEmpty(), Year(1900), -1},
      {Year(1900), DateEmpty(), -1},
  };
  for (const Case& c : cases) {
    // Only the years are printed on a failure, so the two March cases look alike in the message
    // and are told apart by the expected months.
    EXPECT_EQ(FileStatus_LifespanMonths(c.birth, c.death), c.months)
        << DateGetYear(date_low(c.birth), 0) << " - " << DateGetYear(date_low(c.death), 0);
  }
}

// Four independent tables. The state lookup ignores case, dots and repeated blanks and returns the
// two-letter code, or an empty string for a text it does not recognise, such as a single letter.
TEST(UserInfoRules, AddressChecks) {
  const std::pair<const char*, const char*> states[] = {{"Utah", "UT"},      {"ut", "UT"},
                                                        {"new  york", "NY"}, {"N.Y.", "NY"},
                                                        {"Ontario", ""},     {"U", ""}};
  for (const auto& [text, normal] : states) EXPECT_EQ(LocApprox_StateName(text), normal) << text;

  // The hyphen rule is looser than five plus four: five digits pass with the hyphen after the
  // second, while nine digits split four and five are refused. An empty ZIP code passes, so the
  // field may be left blank.
  const std::pair<const char*, bool> zips[] = {
      {"12345", true},       {"12345-6789", true}, {"1234567890", true}, {"123456789", true},
      {"12-345", true},      {"", true},           {"12A45", false},     {"1234-", false},
      {"12345_6789", false}, {"1234-56789", false}};
  for (const auto& [zip, valid] : zips) EXPECT_EQ(UserInfo_ZipValid(zip), valid) << zip;

  // Ten digits pass either bare or grouped three, three and four with hyphens. Brackets, blanks,
  // an eleventh digit or another grouping are refused.
  const std::pair<const char*, bool> phones[] = {{"8015551234", true},    {"801-555-1234", true},
                                                 {"(801)5551234", false}, {"80155512345", false},
                                                 {"801 555 1234", false}, {"8015-55-1234", false}};
  for (const auto& [phone, valid] : phones) EXPECT_EQ(UserInfo_PhoneValid(phone), valid) << phone;

  // Any last label of two or more letters passes: the old rule refused ".info" and the like.
  const std::pair<const char*, bool> emails[] = {
      {"ann@example.uk", true},   {"ann@example.info", true}, {"ann.lee@mail.example.org", true},
      {"ann@example.COM", true},  {"ann.example.org", false}, {"ann@@example.org", false},
      {"@example.org", false},    {"ann@example", false},     {"ann@example.c", false},
      {"ann@example.c0m", false}, {"ann@.org", false},        {"ann lee@example.org", false}};
  // The refused addresses each break one thing: the at sign missing or doubled, nothing before it,
  // no dot after it, a last label of one letter or with a digit in it, an empty label right after
  // the at sign, or a blank.
  for (const auto& [email, valid] : emails) EXPECT_EQ(UserInfo_EmailValid(email), valid) << email;
}

// The blank belongs to the part before it: a first or middle name that is present is followed by
// one, a last name is not. That is why "Ann" alone becomes "Ann " with a blank at the end, while
// three empty parts give an empty string.
TEST(UserInfoRules, ReadOnlyNameJoinsThePartsWithBlanks) {
  struct Case {
    const char* first;
    const char* middle;
    const char* last;
    const char* name;
  };
  const Case cases[] = {{"Ann", "", "", "Ann "},
                        {"Ann", "Mary", "Lee", "Ann Mary Lee"},
                        {"", "", "Lee", "Lee"},
                        {"", "Mary", "Lee", "Mary Lee"},
                        {"", "", "", ""}};
  for (const Case& c : cases) EXPECT_EQ(UserInfo_JoinName(c.first, c.middle, c.last), c.name);
}

// A menu command here does not return until its dialog closes, so a test cannot touch the dialog
// after calling Command. Both helpers therefore install an idle handler first, which is called
// from inside the dialog's message loop when it has nothing left to do, and remove it once the
// command is back. The handlers hold references to locals of the helper and must not outlive it.
class HelpAidsTest : public FrameFixture {
 protected:
  void SetUp() override {
    FrameFixture::SetUp();
    // A dialog with a control of an unregistered window class cannot be created, so the class is
    // registered before a test opens one.
    BmCtrl_RegisterClass();
  }
  void TearDown() override {
    // Comes before the base class takes the frame down, so that no handler with references to a
    // finished test's locals can be called meanwhile.
    headless_set_idle_handler(nullptr);
    FrameFixture::TearDown();
  }

  // Runs the command; `look` reads the dialog once it waits for input, then it is closed with
  // OK. Fails when no dialog opened.
  void RunDialog(int command, const std::function<void(HWND)>& look) {
    bool looked = false;
    headless_set_idle_handler([&] {
      HWND dialog = GetActiveWindow();
      // The frame being active, or no window at all, means the command is waiting without a
      // dialog. A second wait after the look also lands here, because the OK posted below should
      // have ended the dialog.
      if (looked || dialog == nullptr || dialog == frame_) {
        if (!looked) ADD_FAILURE() << "no dialog opened";
        // Set on the failing path too, so that neither a further wait nor the check after the
        // command reports the same failure again.
        looked = true;
        // The quit message ends whichever message loop is waiting; without it the test would hang
        // instead of failing.
        PostQuitMessage(99);
        return;
      }
      // Set before the call, so that a wait caused by the look itself is not taken for a fresh
      // dialog to look at.
      looked = true;
      look(dialog);
      // Posted rather than sent: the handler returns first and the dialog then closes from its own
      // message loop, not underneath the code still using its handle.
      PostMessage(dialog, WM_COMMAND, IDOK, 0);
    });
    Command(command);
    headless_set_idle_handler(nullptr);
    // Catches the remaining case, a command that returned without ever waiting, in which the
    // handler was not called at all.
    EXPECT_TRUE(looked);
  }

  // Runs the command while the user does each step to the dialog on top, one step each time a
  // dialog waits for input; the steps left over.
  std::size_t RunSteps(int command, std::deque<std::function<void(HWND)>> steps) {
    headless_set_idle_handler([&] {
      HWND dialog = GetActiveWindow();
      // A wait with no step left means the script and the dialogs disagree. The dialog is ended as
      // cancelled and the loop is told to quit, so the test fails instead of waiting for input
      // that never comes.
      if (steps.empty() || dialog == nullptr || dialog == frame_) {
        ADD_FAILURE() << "unexpected wait";
        if (dialog != nullptr && dialog != frame_) EndDialog(dialog, IDCANCEL);
        PostQuitMessage(99);
        return;
      }
      // Taken off the queue before it runs: if the step itself leads to another wait, that wait
      // gets the next step and not this one again.
      auto step = std::move(steps.front());
      steps.pop_front();
      step(dialog);
    });
    Command(command);
    headless_set_idle_handler(nullptr);
    // Callers expect 0. Any other number means that the command finished before the whole script
    // was played, for example because a dialog closed too early.
    return steps.size();
  }

  static std::string Text(HWND dialog, int control) {
    // Cleared first, so that a control that does not exist reads as an empty string. Text beyond
    // 599 characters is cut off.
    char text[600] = {};
    GetDlgItemText(dialog, control, text, sizeof text);
    return text;
  }

  // Fills in an individual that MakeFile has already created. The birth goes to IND_DATE_0 and the
  // death to IND_DATE_1, each split into its low and high halves; an empty date stands for an
  // unknown one.
  static void Person(FamilyFile* file, std::uint32_t id, const char* name, PackedDate birth,
                     PackedDate death) {
    StoredName stored{};
    Name_Parse(&stored, name);
    Ind_SetName(file, id, IND_NAME, stored.bytes);
    Ind_SetFactDate(file, id, IND_DATE_0, date_low(birth), date_high(birth));
    Ind_SetFactDate(file, id, IND_DATE_1, date_low(death), date_high(death));
  }
};

TEST_F(HelpAidsTest, StatisticsOfTheOpenFileAndTheSurnameCountOnRequest) {
  // Eight individuals and three marriages. Only six of the people are given names below, which
  // separates the count of individuals from the count of surnames.
  MakeFile(Path("stats.gvx"), 8, 3);
  OpenFile(Path("stats.gvx"));
  FamilyFile* file = State().current.file;
  Person(file, 1, "John Smith", Year(1900), Month(1950, 5));        // 604 months
  Person(file, 2, "Mary Jones", Day(1850, 6, 1), Day(1910, 6, 1));  // 720 months
  Person(file, 3, "Ann Smith", Year(1920), Year(1910));             // death first: not counted
  Person(file, 4, "Paul Brown", DateEmpty(), Year(1990));
  Person(file, 5, "Ruth Brown", Year(1930), DateEmpty());
  Person(file, 6, "Tom smith", DateEmpty(), DateEmpty());

  // Keyed by control. The negative of a control's number holds what the same control shows after
  // the button was pressed, so both readings fit into one map.
  std::map<int, std::string> shown;
  bool generations_enabled = true;
  RunDialog(353, [&](HWND dialog) {
    for (int control :
         {kStatusName, kStatusSize, kStatusIndividuals, kStatusMarriages, kStatusLifespan,
          kStatusEarliestDate, kStatusEarliestName, kStatusTextRecords, kStatusSurnames}) {
      shown[control] = Text(dialog, control);
    }
    generations_enabled = IsWindowEnabled(GetDlgItem(dialog, kStatusCalcGenerations));
    // Sent, not posted, so the count is finished when the call returns and the next line can read
    // it.
    SendMessage(dialog, WM_COMMAND, kStatusCalcSurnames, 0);
    shown[-kStatusSurnames] = Text(dialog, kStatusSurnames);
    EXPECT_FALSE(IsWindowEnabled(GetDlgItem(dialog, kStatusCalcSurnames)));
  });
  // The name is shown without its folder and extension.
  EXPECT_EQ(shown[kStatusName], "stats");
  EXPECT_NE(shown[kStatusSize].find(" KB"), std::string::npos) << shown[kStatusSize];
  EXPECT_EQ(shown[kStatusIndividuals], "8");
  EXPECT_EQ(shown[kStatusMarriages], "3");
  // Only John and Mary have both dates in the right order, so the average is over two lives, not
  // over all eight people: 662 months are 55 times 12 plus 2.
  EXPECT_EQ(shown[kStatusLifespan], "55 years, 2 months");  // (604 + 720) / 2 = 662
  // Thirteen months check the singular of both words, which the average above does not reach.
  EXPECT_EQ(FileStatus_LifespanText(12 + 1), "1 year, 1 month");
  // The birth of 1850 is the earliest of the four known ones. Only the year is looked for, which
  // leaves the layout of the date free.
  EXPECT_NE(shown[kStatusEarliestDate].find("1850"), std::string::npos)
      << shown[kStatusEarliestDate];
  EXPECT_EQ(shown[kStatusEarliestName], "Mary Jones");
  // Blank until asked for: the surname count is not part of the figures gathered when the dialog
  // opens.
  EXPECT_EQ(shown[kStatusSurnames], "");
  // Smith and smith are one surname; the two unnamed individuals have none.
  EXPECT_EQ(shown[-kStatusSurnames], "3");
  // Read before the surname button was pressed: with a file open, this button starts out enabled.
  EXPECT_TRUE(generations_enabled);
}

TEST_F(HelpAidsTest, TheGenerationsFigureComesOnRequestFromTheTreeCharts) {
  // Nine people of whom seven are linked below, so a figure taken from the number of people rather
  // than from the links would be wrong.
  MakeFile(Path("generations.gvx"), 9);
  OpenFile(Path("generations.gvx"));
  // A child, its parents and its four grandparents; two more people related to nobody.
  AddThreeGenerations({"Tom Smith", "John Smith", "Mary Jones", "Old Smith", "Old Wife",
                       "Old Jones", "Old Mrs Jones"});
  std::string before;
  std::string after;
  // Starts as true, the opposite of what is expected, so the test also fails when the dialog never
  // came up and nothing was read.
  bool still_enabled = true;
  RunDialog(353, [&](HWND dialog) {
    before = Text(dialog, kStatusGenerations);
    SendMessage(dialog, WM_COMMAND, kStatusCalcGenerations, 0);
    after = Text(dialog, kStatusGenerations);
    still_enabled = IsWindowEnabled(GetDlgItem(dialog, kStatusCalcGenerations));
  });
  EXPECT_EQ(before, "");
  // Child, parents and grandparents make three. The button is disabled after use, like the one for
  // the surnames.
  EXPECT_EQ(after, "3");
  EXPECT_FALSE(still_enabled);
}

TEST_F(HelpAidsTest, AStoppedCountSaysSoAndTheOtherFiguresStillCome) {
  MakeFile(Path("stopped.gvx"), 4, 2);
  OpenFile(Path("stopped.gvx"));
  FamilyFile* file = State().current.file;
  Person(file, 1, "John Smith", Year(1900), Month(1950, 5));
  // A fatal check, because the box's dialog handle is used below.
  ASSERT_NE(WaitBox_Current(), nullptr);
  // Cancel waits in the queue of a long operation already under way; the user answers Yes to
  // stopping. The marriage count is the first to report its progress.
  tick_count_use_manual(1000);
  // With the manual clock and all three times at zero, the outcome does not hang on how fast the
  // machine runs. Both settings are global and are put back after the count, or later tests in the
  // same process would inherit them.
  WaitBox_SetTimes(0, 0, 0);
  WaitBox_Begin();
  tick_count_advance(10);
  PostMessage(WaitBox_Current()->dialog, WM_COMMAND, IDCANCEL, 0);
  answers_ = {IDYES};
  FileStatusRecord record;
  // Called directly instead of through the menu, so that it runs inside the wait box opened above
  // and finds the waiting Cancel.
  FileStatus_Gather(file, Path("stopped.gvx").c_str(), "stopped.gvx", record);
  WaitBox_End();
  WaitBox_ResetTimes();
  tick_count_use_system();
  // The stopped figure is replaced by a text, not left blank or shown as a partial number.
  EXPECT_EQ(record.marriages, String_Load(6714));
  // Still worked out after the stop: January 1900 to May 1950 is 604 months.
  EXPECT_EQ(record.lifespan, "50 years, 4 months");
  EXPECT_EQ(record.individuals, "4");
  // The stop must not stay behind as a pending error, which later code asking ErrorGet would take
  // for a failure of its own.
  EXPECT_EQ(ErrorGet(), 0);
}

TEST_F(HelpAidsTest, StatisticsWithoutAFileSayNoneIsOpen) {
  const std::string none = String_Load(16122);
  std::map<int, std::string> shown;
  bool calculate_enabled = true;
  RunDialog(353, [&](HWND dialog) {
    for (int control :
         {kStatusName, kStatusSize, kStatusIndividuals, kStatusMarriages, kStatusLifespan,
          kStatusEarliestDate, kStatusEarliestName, kStatusTextRecords}) {
      shown[control] = Text(dialog, control);
    }
    calculate_enabled = IsWindowEnabled(GetDlgItem(dialog, kStatusCalcSurnames));
  });
  // The name of the earliest person is left out of this loop: it stays blank, so the notice is not
  // repeated beside the date.
  for (int control : {kStatusName, kStatusSize, kStatusIndividuals, kStatusMarriages,
                      kStatusLifespan, kStatusEarliestDate, kStatusTextRecords}) {
    EXPECT_EQ(shown[control], none) << control;
  }
  EXPECT_EQ(shown[kStatusEarliestName], "");
  // There is nothing to count without a file, so the button cannot be pressed.
  EXPECT_FALSE(calculate_enabled);
}

TEST_F(HelpAidsTest, SystemInformationShowsTheFoldersOverTheFrame) {
  MakeFile(Path("sys.gvx"), 2);
  OpenFile(Path("sys.gvx"));
  std::string program;
  std::string save;
  RunDialog(354, [&](HWND dialog) {
    program = Text(dialog, kSysInfoProgramFolder);
    save = Text(dialog, kSysInfoSaveFolder);
  });
  // The program folder depends on where the test runs, so it only has to be there. The save folder
  // is known from the frame's state and is compared exactly.
  EXPECT_FALSE(program.empty());
  EXPECT_EQ(save, State().current.data_folder.data());
}

TEST_F(HelpAidsTest, ThePrinterSavedWithTheViewElseTheDefaultPrinter) {
  MakeFile(Path("printer.gvx"), 2);
  OpenFile(Path("printer.gvx"));
  FamilyFile* file = State().current.file;
  // Works on a copy of the installed hooks and puts the whole set back with one function replaced:
  // view kind 2 has style set 20, every other kind gets 0, meaning no settings.
  ShellHooks hooks = Shell_Hooks();
  hooks.commands.View_KindToStyleSet = [](int kind) { return kind == 2 ? 20 : 0; };
  Shell_SetHooks(hooks);
  char fallback[513] = {};
  // Read from the same profile entry the fallback uses, so the test passes with any default
  // printer and also with none.
  GetProfileString("windows", "device", "", fallback, sizeof fallback);
  const StyleSet set = Style_GetSet(file, 20);
  // A fatal check: without a style set the three strings written next would have nowhere to go.
  ASSERT_NE(set, 0u);
  Style_SetString(file, set, 0, 0, kStyleKeyPrinterDriver, "laserdrv");
  Style_SetString(file, set, 0, 0, kStyleKeyPrinterDevice, "Office Laser");
  Style_SetString(file, set, 0, 0, kStyleKeyPrinterPort, "LPT1:");
  const struct {
    FamilyFile* file;
    int kind;
    const char* device;
    const char* driver;
    const char* port;
  } cases[] = {
      {file, 2, "Office Laser", "laserdrv", "LPT1:"},
      {file, 3, fallback, "", ""},     // a view kind without settings
      {nullptr, 2, fallback, "", ""},  // no file open
  };
  // In the fallback the whole profile string becomes the device, while driver and port stay empty.
  // The last case shows that kind 2 alone is not enough: its settings live in the file, and
  // without one the default is used.
  for (const auto& c : cases) {
    const SysInfoPrinter printer = SysInfo_Printer(c.file, c.kind);
    EXPECT_EQ(printer.device, c.device) << c.kind;
    EXPECT_EQ(printer.driver, c.driver) << c.kind;
    EXPECT_EQ(printer.port, c.port) << c.kind;
  }
}

TEST_F(HelpAidsTest, AboutBoxShowsTheProgramAndItsNotice) {
  std::string caption;
  std::string title;
  std::string notice;
  bool picture_shown = false;
  std::string picture;
  RunDialog(355, [&](HWND dialog) {
    picture = Text(dialog, kAboutPicture);
    char text[256] = {};
    GetWindowText(dialog, text, sizeof text);
    caption = text;
    title = Text(dialog, kAboutTitle);
    notice = Text(dialog, kAboutNotice);
    picture_shown = IsWindowVisible(GetDlgItem(dialog, kAboutPicture));
  });
  // The application's name stands in for its token everywhere.
  EXPECT_EQ(caption.find('#'), std::string::npos) << caption;
  // Searching backwards from position 0 can match only at the very start, so this checks the
  // prefix.
  EXPECT_EQ(caption.rfind("About ", 0), 0u) << caption;
  EXPECT_FALSE(title.empty());
  EXPECT_EQ(title.find('#'), std::string::npos) << title;
  std::string expected;
  // The notice is these three strings joined in this order with nothing between them.
  for (unsigned id : {2704u, 2705u, 2706u}) expected += String_Load(id);
  EXPECT_EQ(notice, expected);
  EXPECT_TRUE(picture_shown);
  // The headless display has true colour: the 256-colour picture.
  EXPECT_EQ(picture, "GVXBmpSplash256");
}

TEST_F(HelpAidsTest, UserInformationShownThenUpdatedWithItsChecks) {
  MakeFile(Path("user.gvx"), 3);
  OpenFile(Path("user.gvx"));
  FamilyFile* file = State().current.file;
  Person(file, 2, "Ann Mary Lee", DateEmpty(), DateEmpty());
  UserInfo_SetIndividual(file, 2);
  // The value appears in the country field of the read-only dialog, which shows that this part
  // comes from what the file stores and not from the individual.
  UserInfo_Set(file, 0x29800, "U.S.A.");

  // As in the statistics test, negative keys hold readings from the later, editable dialog.
  std::map<int, std::string> shown;
  std::deque<std::function<void(HWND)>> steps = {
      [&](HWND dialog) {  // the read-only dialog: the name comes from the user individual
        for (int control : {kUserFirst, kUserAddress1, kUserAddress2, kUserCountry}) {
          shown[control] = Text(dialog, control);
        }
        PostMessage(dialog, WM_COMMAND, IDCANCEL, 0);  // Update; the question is answered No
      },
      [&](HWND dialog) {  // the editable dialog, a bad e-mail first
        // The same control number means different things in the two dialogs: the whole joined name
        // in the read-only one, the first name alone in the editable one.
        shown[-kUserFirst] = Text(dialog, kUserFirst);
        shown[-kUserDate] = Text(dialog, kUserDate);
        SetDlgItemText(dialog, kUserState, "utah");
        SetDlgItemText(dialog, kUserZip, "84101");
        SetDlgItemText(dialog, kUserPhone, "801-555-1234");
        SetDlgItemText(dialog, kUserEmail, "ann@example");
        PostMessage(dialog, WM_COMMAND, IDOK, 0);
      },
      [&](HWND dialog) {  // still open, the focus on the refused field
        shown[-kUserEmail] = GetDlgCtrlID(GetFocus()) == kUserEmail ? "focus" : "";
        SetDlgItemText(dialog, kUserEmail, "ann@example.info");
        PostMessage(dialog, WM_COMMAND, IDOK, 0);
      }};
  // One answer for each message box in the order they come up: No to the question, OK to the
  // refusal of the e-mail.
  answers_ = {IDNO, IDOK};
  EXPECT_EQ(RunSteps(360, std::move(steps)), 0u);

  EXPECT_EQ(shown[kUserFirst], "Ann Mary Lee");
  // An empty first address line is shown as a placeholder, an empty second one stays blank.
  EXPECT_EQ(shown[kUserAddress1], "<none>");
  EXPECT_EQ(shown[kUserAddress2], "");
  EXPECT_EQ(shown[kUserCountry], "U.S.A.");
  EXPECT_EQ(shown[-kUserFirst], "Ann");
  EXPECT_FALSE(shown[-kUserDate].empty());
  EXPECT_EQ(shown[-kUserEmail], "focus");
  // A fatal check, because the two boxes are read by index right after it.
  ASSERT_EQ(boxes_.size(), 2u);  // the question, then the refusal of the e-mail
  EXPECT_NE(boxes_[0].find("user.gvx"), std::string::npos) << boxes_[0];
  EXPECT_EQ(boxes_[1], String_Load(2846));

  EXPECT_EQ(UserInfo_GetIndividual(file), 0u);  // No: the user is none of them
  // The link to the individual is gone but his name was copied into the editable dialog and saved
  // as plain text, so it survives. The state typed as "utah" is stored as its code.
  EXPECT_EQ(UserInfo_Get(file, 0x24800), "Ann");
  EXPECT_EQ(UserInfo_Get(file, 0x28800), "UT");
  EXPECT_EQ(UserInfo_Get(file, 0x2A800), "ann@example.info");
  EXPECT_FALSE(UserInfo_IsEmpty(file));
  // Clearing for the very individual who is the user wipes the stored name as well as the link.
  UserInfo_SetIndividual(file, 3);
  UserInfo_ClearIfIndividual(file, 3);
  EXPECT_EQ(UserInfo_Get(file, 0x24800), "");
  EXPECT_EQ(UserInfo_GetIndividual(file), 0u);
}

// Update answered Yes: the user is told to choose himself and picks himself in the Index of
// Individuals; his name becomes the user's and he the user individual, shown in the editable
// dialog that follows.
TEST_F(HelpAidsTest, UserInformationUpdateLetsTheUserChooseHimself) {
  MakeFile(Path("self.gvx"), 3);
  OpenFile(Path("self.gvx"));
  FamilyFile* file = State().current.file;
  Person(file, 3, "Bob Ray", DateEmpty(), DateEmpty());
  std::string first;
  // Only the question needs a scripted answer here. The second box just tells the user to choose.
  answers_ = {IDYES};
  EXPECT_EQ(RunSteps(360, {[](HWND dialog) { PostMessage(dialog, WM_COMMAND, IDCANCEL, 0); },
                           [](HWND index) {
                             // The index takes the surname first, while the name was stored from
                             // "Bob Ray".
                             SetDlgItemText(index, kIndNdxNameBox, "Ray, Bob");
                             PostMessage(index, WM_COMMAND, IDOK, 0);
                           },
                           [&](HWND dialog) {
                             first = Text(dialog, kUserFirst);
                             // The last dialog is cancelled on purpose: the choice and the name
                             // must already have been stored before it opened, as the checks below
                             // find them.
                             PostMessage(dialog, WM_COMMAND, IDCANCEL, 0);
                           }}),
            0u);
  ASSERT_EQ(boxes_.size(), 2u);
  EXPECT_TRUE(Says(boxes_[1], 93001)) << boxes_[1];
  EXPECT_EQ(first, "Bob");
  EXPECT_EQ(UserInfo_GetIndividual(file), 3u);
  EXPECT_EQ(UserInfo_Get(file, kStyleKeyUserFirst), "Bob");
  EXPECT_EQ(UserInfo_Get(file, kStyleKeyUserLast), "Ray");
}

}  // namespace
