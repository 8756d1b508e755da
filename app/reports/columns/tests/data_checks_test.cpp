// The data checks on the user's road, over a family crafted with known problems: the data errors
// report (Report menu, kind 25) lists each problem once with the name and birth date on the
// individual's first row, its two options switch their checks, and File > Export View writes a
// PDF that pdftotext reads back; Edit > Find Error walks the problems in the Data Error dialog,
// whose corrections, AutoFix, Ignore error and Reset all ignored errors the test drives as a user
// does, and each correction is one step that Undo takes back.
#include <algorithm>
#include <map>
#include <set>

#include "app/familypage/fpage.h"
#include "app/names/name_format.h"
#include "app/names/prefs.h"
#include "app/records/fact_display.h"
#include "app/records/fact_entry.h"
#include "app/records/ind_flags.h"
#include "app/records/ind_record.h"
#include "app/reports/columns/tests/col_fixture.h"
#include "app/reports/field_search.h"
#include "app/reports/find_error.h"
#include "app/reports/narrative/gen_report.h"
#include "app/shell/view_kind_ids.h"
#include "app/store/undo_steps.h"
#include "app/views/tests/support/dialog_script.h"
#include "platform/win/button.h"
#include "platform/win/dialog.h"
#include "platform/win/edit.h"
#include "platform/win/focus.h"
#include "platform/win/input.h"
#include "platform/win/window.h"
#include "wrapper/string_res.h"

namespace {

constexpr int kCmdDataErrors = 221;
constexpr int kCmdFindError = 126;
constexpr int kCmdUndo = 120;

class DataChecksTest : public ColReportTest {
 protected:
  void SetUp() override {
    ColReportTest::SetUp();
    GenRpt_InitMemory();
    // Dates that make one problem each (the family is the fixture's).
    Born(1, DateSet(1850, 0, 0, kDateExact));
    Died(1, DateSet(1880, 3, 1, kDateExact));  // Felix born 20 years after his father died
    Born(2, DateSet(1860, 0, 0, kDateExact));
    Born(3, DateSet(1900, 0, 0, kDateExact));
    Born(5, DateSet(1902, 0, 0, kDateExact));
    Born(6, DateSet(1930, 5, 1, kDateExact));  // born before his parents married, after Sophie
    Born(7, DateSet(1925, 0, 0, kDateExact));
    SetDate(parents_, "1940");
    Born(11, DateSet(1950, 0, 0, kDateExact));
    Died(11, DateSet(1940, 0, 0, kDateExact));  // Carl died before being born
    Born(13, DateSet(1700, 0, 0, kDateExact));
    Died(13, DateSet(1850, 0, 0, kDateExact));  // Paul lived 150 years
    Born(14, DateSet(1800, 0, 0, kDateExact));
    SetDate(adopters_, "1805");                 // Ida married at five
    Born(15, DateSet(1810, 0, 0, kDateExact));  // Maria's father 92 at her birth
    Born(16, DateSet(1820, 0, 0, kDateExact));  // her mother 82
    Rename(8, "Clara Vale");                    // Felix's second wife under his surname
    // Two entries of one person, a name in capitals, a misspelt name and a title in the name.
    twin_a_ = Person("Emil Stark", 1, DateSet(1901, 1, 1, kDateExact));
    twin_b_ = Person("Emil Stark", 1, DateSet(1901, 1, 1, kDateExact));
    capitals_ = Person("Peter SMITH", 1, DateSet(1905, 0, 0, kDateExact));
    asterisk_ = Person("Jo*n Weber", 1, DateSet(1906, 0, 0, kDateExact));
    titled_ = Person("Dr. Karl Lenz", 1, DateSet(1907, 0, 0, kDateExact));
    // A couple known by given names only, as old lines are: neither has a surname to share.
    unnamed_wife_ = Person("Ada \\\\", 2, DateSet(1908, 0, 0, kDateExact));
    Couple(Person("Athelstan \\\\", 1, DateSet(1900, 0, 0, kDateExact)), unnamed_wife_, {});
    // A fact text all in capitals, and a two-letter code that is not.
    Ind_SetFactLine(file_, 9, IND_LINE_0, u"BERLIN");
    Ind_SetFactLine(file_, 4, IND_LINE_0, u"NY");
  }
  void TearDown() override {
    ColReportTest::TearDown();
    GenRpt_FreeMemory();
  }
  std::uint32_t Person(const char* name, int sex, PackedDate born) {
    const std::uint32_t id = Fam_NewIndividual(file_, sex);
    Rename(id, name);
    Born(id, born);
    return id;
  }
  void Rename(std::uint32_t id, const char* text) {
    StoredName name;
    Name_Parse(&name, text);
    Ind_SetName(file_, id, IND_NAME, name.bytes);
  }
  void SetDate(std::uint32_t family, const char* text) {
    std::string copy = text;
    copy.resize(kFactEntryTextSize);
    ASSERT_NE(Mrg_SetFieldFromText(file_, family, MRG_DATE_0, 0, copy.data(), nullptr, 0), 0);
  }
  std::string NameOf(std::uint32_t id) {
    return Ind_FormatName(file_, id, 0, kNameFormatAsTyped, 0, 0);
  }
  // The report's problems as (individual, code) pairs.
  std::multiset<std::pair<std::uint32_t, std::uint16_t>> Problems(ColReportState* r) {
    std::multiset<std::pair<std::uint32_t, std::uint16_t>> out;
    for (std::uint32_t i = 0; i < r->errorCount; ++i) {
      out.insert({r->errors[i].individual, static_cast<std::uint16_t>(r->errors[i].code)});
    }
    return out;
  }

  std::uint32_t twin_a_ = 0, twin_b_ = 0, capitals_ = 0, asterisk_ = 0, titled_ = 0;
  std::uint32_t unnamed_wife_ = 0;
};

TEST_F(DataChecksTest, TheReportListsEachCraftedProblemOnceWithItsWording) {
  Frame_SetSelection(frame_, 6, 0);
  Command(kCmdDataErrors);
  Pump();
  ASSERT_EQ(State().view, kViewKindDataErrorsReport);
  ColReportState* r = ColReportView_Record(State().view_window);
  ASSERT_NE(r, nullptr);
  const auto problems = Problems(r);
  const struct {
    std::uint32_t individual;
    std::uint16_t code;
  } expected[] = {
      {3, kCheckAfterFatherDied},
      {6, kCheckBeforeMarriage},
      {7, kCheckBeforeMarriage},
      {6, kCheckBeforeElderSibling},
      {11, kCheckDiedBeforeBorn},
      {13, kCheckTooOld},
      {14, kCheckMarriedTooYoung},
      {5, kCheckFatherTooOld},
      {5, kCheckMotherTooOld},
      {8, kCheckSameSurname},
      {twin_a_, kCheckDuplicate},
      {twin_b_, kCheckDuplicate},
      {9, kCheckAllCapitals},
      {12, kCheckNoRelatives},
      {asterisk_, 772},
      {titled_, 1026},
  };
  for (const auto& e : expected) {
    EXPECT_EQ(problems.count({e.individual, e.code}), 1u) << e.individual << " " << e.code;
  }
  // Options off: no capitalization check, no empty dates; a two-letter text is no capital text.
  EXPECT_EQ(problems.count({capitals_, 524}), 0u);
  EXPECT_EQ(problems.count({4, kCheckAllCapitals}), 0u);
  EXPECT_EQ(problems.count({unnamed_wife_, kCheckSameSurname}), 0u);
  for (const auto& p : problems) EXPECT_NE(p.second, kCheckNoBirthDate);

  // One row per problem: the name and birth date head the individual's first row only.
  const auto rows = Rows(r);
  ASSERT_EQ(rows.size(), r->errorCount);
  std::map<std::string, int> named;
  for (std::size_t i = 0; i < rows.size(); ++i) {
    ASSERT_EQ(rows[i].size(), 3u);
    EXPECT_FALSE(rows[i][2].empty()) << "row " << i << " has its wording";
    if (!rows[i][0].empty()) ++named[rows[i][0]];
  }
  EXPECT_EQ(named["Vale, Robert"], 1) << "Robert's two problems show his name once";
  const auto has = [&](const std::string& words) {
    return std::any_of(rows.begin(), rows.end(),
                       [&](const auto& row) { return row[2].find(words) != std::string::npos; });
  };
  EXPECT_TRUE(has("husband's (Felix Vale)"));
  EXPECT_TRUE(has("in capital letters"));
  EXPECT_TRUE(has("Born before the marriage of the parents"));
  EXPECT_TRUE(has("over 80 years old"));
}

TEST_F(DataChecksTest, TheTwoOptionsAddTheCapitalizationAndEmptyDateChecks) {
  Set(kViewKindDataErrorsReport, kStyleKeyNameCapitals, 1);
  Set(kViewKindDataErrorsReport, kStyleKeyEmptyDates, 1);
  ColReportState* r = Show(kViewKindDataErrorsReport);
  ASSERT_NE(r, nullptr);
  const auto problems = Problems(r);
  EXPECT_EQ(problems.count({capitals_, 524}), 1u);
  EXPECT_EQ(problems.count({4, kCheckNoBirthDate}), 1u) << "Agnes has no birth date";
  EXPECT_EQ(problems.count({10, kCheckNoMarriageDate}), 1u) << "Ulrich's marriage has no date";
  EXPECT_EQ(problems.count({6, kCheckNoBirthDate}), 0u);
}

TEST_F(DataChecksTest, ThePdfOfTheReportHoldsEveryProblemsWording) {
  Frame_SetSelection(frame_, 6, 0);
  Command(kCmdDataErrors);
  Pump();
  ColReportState* r = ColReportView_Record(State().view_window);
  ASSERT_NE(r, nullptr);
  const std::string pdf = Path("errors.pdf");
  {
    DialogScript user({[&] { DialogScript::EnterName(pdf); }, DialogScript::Nothing});
    Command(658);
  }
  const std::string text = WordsOf(CommandOutput("pdftotext -layout '" + pdf + "' - 2>/dev/null"));
  ASSERT_FALSE(text.empty());
  for (const char* words : {"Name", "Birth date", "Error", "Lived more than 120 years.",
                            "Died before being born.", "Married Paul Weber before the age of 10.",
                            "Possibly entered twice", "Has no parents and no marriages.",
                            "The name contains invalid characters.", "Stark, Emil"}) {
    EXPECT_NE(text.find(words), std::string::npos) << words;
  }
}

// ---- Find Error

class FindErrorTest : public DataChecksTest {
 protected:
  // Find Error is offered on the Family Page: the real one, whose Undo takes back a correction.
  std::vector<int> RealPages() const override { return {kViewKindFamilyPage}; }
  void SetUp() override {
    DataChecksTest::SetUp();
    Frame_SetSelection(frame_, 6, 0);
    Frame_SwitchView(frame_, kViewKindFamilyPage, true, false, false, true, false);
    Pump();
    // Close asks before it leaves a scan: Yes, unless a test answers otherwise.
    answer_ = IDYES;
  }
  static HWND Dialog() { return GetActiveWindow(); }
  static std::string Text(int id) {
    char text[300] = {};
    GetDlgItemText(Dialog(), id, text, sizeof text);
    return text;
  }
  static bool Shown(int id) { return IsWindowVisible(GetDlgItem(Dialog(), id)) != FALSE; }
  static int Layout() {
    if (Shown(1011)) return 1;
    if (Shown(1013)) return 2;
    if (Shown(1017)) return 3;
    if (Shown(1023)) return 4;
    return 0;
  }
  static void Press(int id) { SendMessage(Dialog(), WM_COMMAND, static_cast<WPARAM>(id), 0); }
  // The options dialog: which problems to look for.
  static std::function<void()> Options(bool names, bool dates) {
    return [=] {
      CheckDlgButton(Dialog(), 1060, names ? BST_CHECKED : BST_UNCHECKED);
      CheckDlgButton(Dialog(), 1061, dates ? BST_CHECKED : BST_UNCHECKED);
      DialogScript::PressOk();
    };
  }
  // Each problem the dialog shows, as (individual, layout, message), pressing Find next (with
  // Ignore error ticked when asked) until the scan ends.
  struct Seen {
    std::string message;
    std::string value;
    int layout;
  };
  std::vector<Seen> seen_;
  std::function<void()> Record(bool ignore) {
    return [this, ignore] {
      seen_.push_back({Text(1000),
                       Text(Layout() == 1   ? 1011
                            : Layout() == 2 ? 1013
                            : Layout() == 3 ? 1017
                                            : 1023),
                       Layout()});
      if (ignore) CheckDlgButton(Dialog(), 1051, BST_CHECKED);
      Press(IDOK);
    };
  }
  void ScanAll(bool names, bool dates, bool ignore, std::size_t most = 60) {
    std::deque<std::function<void()>> steps{Options(names, dates)};
    for (std::size_t i = 0; i < most; ++i) steps.push_back(Record(ignore));
    seen_.clear();
    boxes_.clear();
    DialogScript user(steps);
    Command(kCmdFindError);
  }
};

TEST_F(FindErrorTest, TheScanShowsEachProblemInItsLayoutAndEndsWithTheNotice) {
  ScanAll(true, true, false);
  ASSERT_FALSE(seen_.empty());
  std::set<int> layouts;
  for (const Seen& s : seen_) layouts.insert(s.layout);
  EXPECT_EQ(layouts, (std::set<int>{1, 2, 3, 4})) << "names, a title, own dates, a parent";
  const auto shown = [&](const std::string& message, const std::string& value) {
    return std::any_of(seen_.begin(), seen_.end(), [&](const Seen& s) {
      return s.message == message && s.value.find(value) != std::string::npos;
    });
  };
  EXPECT_TRUE(shown(String_Load(2712), "Jo*n Weber"));
  EXPECT_TRUE(shown(String_Load(2711), "Dr. Karl Lenz"));
  EXPECT_TRUE(shown(String_Load(2721), "Carl Brandt"));
  EXPECT_TRUE(shown(String_Load(2722), "Paul Weber"));
  EXPECT_TRUE(shown(String_Load(2723), "Maria Brandt")) << "a mother over 50";
  EXPECT_TRUE(shown(String_Load(2789), "Ida Weber"));
  // A father over 80 is the report's, not Find Error's.
  EXPECT_FALSE(shown(String_Load(2786), "Maria Brandt"));
  ASSERT_FALSE(boxes_.empty());
  EXPECT_EQ(boxes_.back(), String_Load(2752));

  // Both boxes off: the notice at once.
  ScanAll(false, false, false, 0);
  EXPECT_TRUE(seen_.empty());
  ASSERT_EQ(boxes_.size(), 1u);
  EXPECT_EQ(boxes_[0], String_Load(2752));
}

TEST_F(FindErrorTest, IgnoredProblemsArePassedOverUntilTheyAreReset) {
  ScanAll(true, true, true);
  const std::size_t first = seen_.size();
  ASSERT_GT(first, 3u);
  EXPECT_NE(Ind_GetFlag(file_, asterisk_, IND_IGNORENAMEERR), 0);
  EXPECT_NE(Ind_GetFlag(file_, 11, IND_IGNOREDATEERR), 0);
  // A second scan skips what was ignored: nothing is left.
  ScanAll(true, true, false);
  EXPECT_TRUE(seen_.empty());
  // Reset all ignored errors (the dialog stays), then OK: every problem is found again.
  {
    std::deque<std::function<void()>> steps{[] {
      Press(1063);
      EXPECT_NE(Dialog(), nullptr);
      DialogScript::PressOk();
    }};
    for (int i = 0; i < 60; ++i) steps.push_back(Record(false));
    seen_.clear();
    DialogScript user(steps);
    Command(kCmdFindError);
  }
  EXPECT_EQ(seen_.size(), first);
  EXPECT_EQ(Ind_GetFlag(file_, asterisk_, IND_IGNORENAMEERR), 0);
}

TEST_F(FindErrorTest, AutoFixProposesTheCorrectionAndUndoTakesItBack) {
  std::string proposal, restored, button;
  {
    DialogScript user({Options(true, false),
                       [&] {
                         // The first name problem: a surname in capitals. AutoFix swaps the
                         // field between the proposal and the name, and its button's text.
                         EXPECT_EQ(Text(1011), "Peter SMITH");
                         Press(1050);
                         proposal = Text(1011);
                         button = Text(1050);
                         Press(1050);
                         restored = Text(1011);
                         Press(1050);
                         Press(IDOK);
                         // The next: a letter missing, written as the rules write it.
                         EXPECT_EQ(Text(1011), "Jo*n Weber");
                         Press(1050);
                         EXPECT_EQ(Text(1011), "Jo???n Weber");
                         Press(IDOK);
                         // The title: the proposal moves "Dr." into the title field.
                         EXPECT_EQ(Layout(), 2);
                         EXPECT_EQ(Text(1013), "Dr. Karl Lenz");
                         Press(1050);
                         EXPECT_EQ(Text(1013), "Karl Lenz");
                         EXPECT_EQ(Text(1015), "Dr.");
                         Press(IDOK);
                       },
                       DialogScript::Nothing});
    Command(kCmdFindError);
  }
  EXPECT_EQ(proposal, "Peter Smith");
  EXPECT_EQ(button, String_Load(2751));
  EXPECT_EQ(restored, "Peter SMITH");
  EXPECT_EQ(NameOf(capitals_), "Peter Smith");
  EXPECT_EQ(NameOf(asterisk_), "Jo???n Weber");
  EXPECT_EQ(NameOf(titled_), "Karl Lenz");
  char16_t title[kTitleCells] = {};
  Ind_GetTitle(file_, titled_, IND_TITLE, title);
  EXPECT_EQ(std::u16string(title), u"Dr.");
  // No name problem is left: the scan said so once.
  EXPECT_EQ(std::count(boxes_.begin(), boxes_.end(), std::string(String_Load(2752))), 1);
  // Each correction was its own step: Undo takes back the last one only.
  EXPECT_TRUE(Undo_CanUndo(file_));
  EXPECT_EQ(Undo_GetOp(file_), 53);
  Command(kCmdUndo);
  Pump();
  EXPECT_EQ(NameOf(titled_), "Dr. Karl Lenz");
  Ind_GetTitle(file_, titled_, IND_TITLE, title);
  EXPECT_EQ(std::u16string(title), u"");
  EXPECT_EQ(NameOf(asterisk_), "Jo???n Weber");
}

TEST_F(FindErrorTest, ADateCorrectedInTheDialogIsStoredAndAnEmptyNameIsRefused) {
  bool stayed = false;
  {
    const auto ignore_until = [](auto found) {
      for (int i = 0; i < 40 && !found(); ++i) {
        CheckDlgButton(Dialog(), 1051, BST_CHECKED);
        Press(IDOK);
      }
    };
    DialogScript user({Options(true, true),
                       [&] {
                         // Carl's death before his birth: a later year typed for the death.
                         ignore_until([] {
                           return Layout() == 3 && Text(1017).find("Carl") != std::string::npos;
                         });
                         ASSERT_EQ(Layout(), 3);
                         EXPECT_EQ(Text(1000), String_Load(2721));
                         SetDlgItemText(Dialog(), 1021, "1990");
                         Press(IDOK);
                         // A name emptied by hand is refused and the dialog stays on it.
                         ignore_until([] { return Layout() == 1; });
                         ASSERT_EQ(Text(1011), "Peter SMITH");
                         SetDlgItemText(Dialog(), 1011, "  ");
                         boxes_.clear();
                         Press(IDOK);
                         EXPECT_EQ(Layout(), 1);
                         ASSERT_FALSE(boxes_.empty());
                         EXPECT_EQ(boxes_.back(), String_Load(6000));
                         SetDlgItemText(Dialog(), 1011, "Peter SMITH");
                         // Close asks first: No keeps the dialog, Yes leaves the scan.
                         answer_ = IDNO;
                         Press(IDCANCEL);
                         stayed = IsWindow(Dialog()) && Layout() == 1;
                         answer_ = IDYES;
                         Press(IDCANCEL);
                       },
                       DialogScript::Nothing});
    Command(kCmdFindError);
  }
  EXPECT_TRUE(stayed);
  const PackedDate died = Ind_GetFactDateEx(file_, 11, IND_DATE_1, 0);
  EXPECT_EQ(DateGetFirstYear(date_low(died), date_high(died)), 1990);
  EXPECT_EQ(NameOf(capitals_), "Peter SMITH") << "left as it was";
  EXPECT_EQ(std::count(boxes_.begin(), boxes_.end(), std::string(String_Load(2752))), 0)
      << "Close ends silently";
}

// The check after data entry: an unlikely date typed for one individual raises the Data Error
// dialog with OK and Cancel; a deleted individual ends a scan without a problem.
TEST_F(FindErrorTest, TheSingleIndividualCheckOffersOkAndCancel) {
  Prefs_SetCheckUnlikelyDates(file_, -1);
  std::string ok, cancel, caption;
  {
    DialogScript user({[&] {
      ok = Text(IDOK);
      cancel = Text(IDCANCEL);
      char text[100] = {};
      GetWindowText(Dialog(), text, sizeof text);
      caption = text;
      Press(IDCANCEL);
    }});
    FindErrorState scan;
    scan.individual = 11;
    scan.checkDates = 1;
    EXPECT_EQ(FindError_Next(State().view_window, file_, &scan, false), 1);
    FindError_Reset(&scan);
  }
  EXPECT_EQ(ok, String_Load(2741));
  EXPECT_EQ(cancel, String_Load(2742));
  EXPECT_EQ(caption, String_Load(2727));
  // An individual gone from the file has nothing to check.
  Ind_Delete(file_, 11);
  FindErrorState scan;
  scan.individual = 11;
  scan.checkDates = 1;
  EXPECT_EQ(FindError_Next(State().view_window, file_, &scan, false), 0);
}

// Typing an unlikely date on the Family Page: the death typed before the birth raises the Data
// Entry Error dialog when Tab stores it, and Cancel there leaves the date as typed.
TEST_F(FindErrorTest, AnUnlikelyDateTypedOnTheFamilyPageRaisesTheEntryCheck) {
  // Otto Brandt, born 1810, with his wife Lotte, brought onto the page as Find Error brings an
  // individual.
  HWND page = State().view_window;
  SendMessage(page, 2033, 1, 15);
  Pump();
  FamPageState* record = FamPage_Record(page);
  ASSERT_NE(record, nullptr);
  ASSERT_EQ(FamPage_PersonOf(record, kWhoHusband), 15u) << FamPage_CurrentPerson(page);
  int died = 0;
  for (int id = kFpHusbandName + 1; id < kFpWifeCaption && died == 0; ++id) {
    if (FamPage_FieldCode(file_, id) == IND_DATE_1) died = id;
  }
  ASSERT_NE(died, 0);
  std::string message, caption;
  {
    DialogScript user({[&] {
      message = Text(1000);
      char text[100] = {};
      GetWindowText(Dialog(), text, sizeof text);
      caption = text;
      EXPECT_EQ(Layout(), 3);
      Press(IDCANCEL);
    }});
    SetFocus(GetDlgItem(page, died));
    Pump();
    input_type_text("1800");
    Pump();
    input_key(VK_TAB, true);
    input_key(VK_TAB, false);
    Pump();
  }
  EXPECT_EQ(caption, String_Load(2727));
  EXPECT_EQ(message, String_Load(2721));
  const PackedDate stored = Ind_GetFactDateEx(file_, 15, IND_DATE_1, 0);
  EXPECT_EQ(DateGetFirstYear(date_low(stored), date_high(stored)), 1800);
}

// Typing a name with a problem on the Family Page: a surname in capitals typed over Otto Brandt's
// name raises the Data Entry Error dialog as Tab stores it; AutoFix and OK store the proposal,
// as a step of its own that Undo takes back to the name as typed. With the check off the name
// stays as typed.
TEST_F(FindErrorTest, ANameTypedOnTheFamilyPageRaisesTheNamesCheck) {
  HWND page = State().view_window;
  SendMessage(page, 2033, 1, 15);
  Pump();
  ASSERT_EQ(FamPage_PersonOf(FamPage_Record(page), kWhoHusband), 15u);
  const auto type_name = [&](const char* name) {
    SetFocus(GetDlgItem(page, kFpHusbandName));
    Pump();
    SendDlgItemMessage(page, kFpHusbandName, EM_SETSEL, 0, -1);
    input_type_text(name);
    Pump();
    input_key(VK_TAB, true);
    input_key(VK_TAB, false);
    Pump();
  };
  ASSERT_NE(Prefs_GetCheckNameErrors(file_), 0) << "the check is on in a new file";
  std::string shown, caption;
  int layout = 0;
  {
    DialogScript user({[&] {
      shown = Text(1011);
      layout = Layout();
      char text[100] = {};
      GetWindowText(Dialog(), text, sizeof text);
      caption = text;
      Press(1050);
      Press(IDOK);
    }});
    type_name("Otto BRANDTNER");
  }
  EXPECT_EQ(caption, String_Load(2727));
  EXPECT_EQ(layout, 1);
  EXPECT_EQ(shown, "Otto BRANDTNER");
  EXPECT_EQ(NameOf(15), "Otto Brandtner");
  Command(kCmdUndo);
  Pump();
  EXPECT_EQ(NameOf(15), "Otto BRANDTNER");
  Prefs_SetCheckNameErrors(file_, 0);
  type_name("Otto BRANDTNERS");
  EXPECT_EQ(NameOf(15), "Otto BRANDTNERS") << "no dialog with the check off";
}

}  // namespace
