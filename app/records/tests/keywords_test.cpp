// Keyword tables, the number readers and the checks of typed dates and sexes, with the program's
// own dialog templates on the headless display: a scripted user answers each dialog when the
// program waits for input.
#include "app/records/keywords.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "app/records/fact_labels.h"
#include "app/records/fact_map.h"
#include "app/records/field_codes.h"
#include "app/records/tests/support/data_layer.h"
#include "app/store/block.h"
#include "app/store/family_file.h"
#include "platform/win/combo_box.h"
#include "platform/win/dialog.h"
#include "platform/win/display.h"
#include "platform/win/focus.h"
#include "platform/win/list_box.h"
#include "platform/win/message_box.h"
#include "platform/win/message_queue.h"
#include "platform/win/messages.h"
#include "platform/win/window.h"
#include "wrapper/date_compare.h"
#include "wrapper/date_format.h"
#include "wrapper/date_parse.h"
#include "wrapper/instance.h"
#include "wrapper/locale.h"
#include "wrapper/superclass.h"
#include "wrapper/tests/support/program_fixture.h"

namespace {

namespace fs = std::filesystem;

// The date correction's edit control is of the program's own edit class, which the shell
// registers at start-up; here it is a plain edit.
int g_edit3 = 0;
// The superclass procedure is told which registered class it serves by an id, which SetUp stores
// in the global when it registers the class.
LRESULT edit3_proc(HWND w, UINT m, WPARAM wp, LPARAM lp) {
  return SuperClass_WndProc(g_edit3, w, m, wp, lp);
}

// What a scripted step saw of the dialog it answered.
struct Seen {
  std::string caption;
  std::vector<std::string> items;  // the combo box's or list box's rows
  // Stays -1 when the dialog has no filled combo box or list box. In the same way the strings stay
  // empty and autofix_enabled stays true when their control is absent.
  int selected = -1;
  std::string message;  // 110
  std::string label;    // 111
  std::string text;     // 112
  bool autofix_enabled = true;
};

class KeywordsTest : public ProgramTest {
 protected:
  void SetUp() override {
    ProgramTest::SetUp();
    g_edit3 = SuperClass_Register("GVXClassEdit3", "edit", 0, 0, 0, edit3_proc);
    ASSERT_GT(g_edit3, 0);
    locale_reset();
    // Must come before Locale_Initialize: the keyword texts are loaded through these callbacks
    // when the locale starts, and without them the tables would stay empty.
    FldValue_RegisterCallbacks();
    Locale_Initialize();
    Locale_ResetDecimal();
  }
  void TearDown() override {
    // The handler holds a pointer to this fixture, so it goes first, before anything it could
    // reach is torn down.
    headless_set_idle_handler(nullptr);
    // Only tests that called File() started the data layer, so only they close it.
    if (file_ != nullptr) {
      DB_Close(file_);
      DB_TermModule();
    }
    Locale_Uninitialize();
    // The callbacks are cleared after Locale_Uninitialize, which still needs them to release the
    // keyword texts.
    FunctionSet_FldValue_Initialize(nullptr);
    FunctionSet_FldValue_Uninitialize(nullptr);
    locale_reset();
    Locale_ResetDecimal();
    ProgramTest::TearDown();
  }

  // A family file for the checks that name a user-defined fact.
  FamilyFile* File() {
    // Created on the first call and kept for the rest of the test, so tests that need no file do
    // not pay for the data layer.
    if (file_ == nullptr) {
      StartDataLayer();
      const char* home = std::getenv("GENVORA_HOME");
      const fs::path dir =
          (home != nullptr ? fs::path(home) : fs::temp_directory_path()) / "keywords";
      fs::create_directories(dir);
      // A file left by an earlier run is removed so that the test starts with a new one; removing
      // a file that is not there is no error.
      fs::remove(dir / "dates.gvx");
      file_ = DB_CreateDefault((dir / "dates.gvx").string().c_str());
    }
    return file_;
  }

  // Each time the program waits for input, the next step answers the active dialog; a wait with
  // no step left fails the test and ends the loop.
  void Script(std::vector<std::function<void(HWND, Seen&)>> steps) {
    steps_ = std::move(steps);
    // Starting over at zero lets one test run several scripts, each with its own seen_[0].
    seen_.clear();
    headless_set_idle_handler([this] {
      // The number of waits already answered is also the index of the next step. With an empty
      // script the first wait fails at once, which is how a test shows that no dialog opens.
      if (seen_.size() >= steps_.size()) {
        ADD_FAILURE() << "a dialog more than the script expects";
        PostQuitMessage(99);
        return;
      }
      HWND dialog = GetActiveWindow();
      Seen seen;
      seen.caption = WindowText(dialog);
      // Control 101 is read as a combo box and 100 as a list box. The dialogs scripted here fill
      // one or the other, so the rows of both go into the same list.
      for (int list : {101, 100}) {
        const bool combo = list == 101;
        const LRESULT n = SendDlgItemMessage(dialog, list, combo ? CB_GETCOUNT : LB_GETCOUNT, 0, 0);
        // Reads at most 100 rows. The text messages carry no buffer size, so a row must be shorter
        // than 80 bytes.
        for (LRESULT i = 0; i < n && i < 100; ++i) {
          char row[80] = {};
          SendDlgItemMessage(dialog, list, combo ? CB_GETLBTEXT : LB_GETTEXT, i,
                             reinterpret_cast<LPARAM>(row));
          seen.items.push_back(row);
        }
        if (n > 0) {
          seen.selected = static_cast<int>(
              SendDlgItemMessage(dialog, list, combo ? CB_GETCURSEL : LB_GETCURSEL, 0, 0));
        }
      }
      seen.message = ItemText(dialog, 110);
      seen.label = ItemText(dialog, 111);
      seen.text = ItemText(dialog, 112);
      if (HWND autofix = GetDlgItem(dialog, 115)) seen.autofix_enabled = IsWindowEnabled(autofix);
      // Recorded before the step runs, so the count already includes this wait and the step gets
      // the stored entry rather than the local copy.
      seen_.push_back(seen);
      steps_[seen_.size() - 1](dialog, seen_.back());
    });
  }
  static std::string WindowText(HWND w) {
    char text[256] = {};
    GetWindowText(w, text, sizeof text);
    return text;
  }
  static std::string ItemText(HWND dialog, int id) {
    HWND item = GetDlgItem(dialog, id);
    return item != nullptr ? WindowText(item) : std::string();
  }
  // Posted, not sent: the step and the idle handler return first, and the dialog handles the
  // button in its own message loop.
  static void Press(HWND dialog, int id) { PostMessage(dialog, WM_COMMAND, id, 0); }

  std::vector<std::function<void(HWND, Seen&)>> steps_;
  std::vector<Seen> seen_;
  FamilyFile* file_ = nullptr;
};

// Takes a copy because the conversion works in place.
std::string Upper(std::string text) {
  String_Convert(text.data(), LCMAP_UPPERCASE);
  return text;
}

// The round-trip test covers just the tables listed here, so a new table has to be added by hand.
constexpr FldValueTable kTables[] = {
    FldValueTable::kSex,       FldValueTable::kKind,         FldValueTable::kKindFact,
    FldValueTable::kStatus,    FldValueTable::kStatusSecond, FldValueTable::kStatusFact,
    FldValueTable::kParentage, FldValueTable::kNameStyle,    FldValueTable::kImportStatus,
    FldValueTable::kYesNo,     FldValueTable::kSearchYesNo,  FldValueTable::kObjectKind,
    FldValueTable::kGedcomSex};

// ---- Keyword tables.

TEST_F(KeywordsTest, EveryWordOfEveryTableReadsBackAsItsValue) {
  for (FldValueTable t : kTables) {
    SCOPED_TRACE(static_cast<int>(t));
    for (const FldValueEntry& row : FldValue_Table(t)) {
      SCOPED_TRACE(row.value);
      // The last argument chooses between a value's two texts, 0 for the short and 1 for the long.
      const std::string short_text = FldValue_Text(t, row.value, 0);
      const std::string long_text = FldValue_Text(t, row.value, 1);
      ASSERT_FALSE(short_text.empty());
      ASSERT_FALSE(long_text.empty());
      // The upper-case form shows that reading ignores case. The loop also demands that no two
      // values in a table share a word: the second would read back as the first and fail.
      for (const std::string& word : {short_text, long_text, Upper(long_text)}) {
        int value = -1;
        EXPECT_EQ(FldValue_Parse(t, word.c_str(), &value), 1) << word;
        EXPECT_EQ(value, row.value) << word;
        // Round trip: the value's text again.
        EXPECT_EQ(FldValue_Text(t, value, 0), short_text);
      }
    }
  }
  // A value no table uses here, to show that a failed parse leaves the caller's variable alone.
  int value = 77;
  EXPECT_EQ(FldValue_KindParse("no such kind", &value), 0);
  EXPECT_EQ(value, 77);
  EXPECT_EQ(FldValue_SexParse(nullptr, &value), 0);
}

TEST_F(KeywordsTest, TheNamedReadersAndParsersUseTheirTables) {
  EXPECT_STREQ(FldValue_SexText(2, 0), "Female");
  EXPECT_STREQ(FldValue_SexText(1, 1), "Male");
  EXPECT_STREQ(FldValue_KindText(1, 1), "Unknown relationship");      // kind 1's long text is 88
  EXPECT_STREQ(FldValue_KindText(0, 1), "Unspecified relationship");  // kind 0's is 89
  EXPECT_STREQ(FldValue_KindText(2, 0), "Married");  // the kind of every new family
  EXPECT_STREQ(FldValue_KindText3(2, 0), "Marriage");
  EXPECT_STREQ(FldValue_StatusText(1, 0), "Widowed");
  EXPECT_STREQ(FldValue_StatusText2(1, 0), "Death of spouse");
  // The two status tables differ in their short texts, "Widowed" against "Death of spouse" for
  // value 1, but have the same long one.
  EXPECT_STREQ(FldValue_StatusText2(1, 1), FldValue_StatusText(1, 1));  // shared long texts
  EXPECT_STREQ(FldValue_StatusText3(2, 0), "Divorce");
  EXPECT_STREQ(FldValue_ParentageText(2, 0), "Adopted");
  EXPECT_STREQ(FldValue_NameStyleText(2, 0), "No married name");
  EXPECT_STREQ(FldValue_ImportStatusText(1, 0), "Imported");
  EXPECT_STREQ(FldValue_YesNoText(1, 0), "Yes");
  // In this table the short and long texts are different words, not a shorter and a longer form of
  // one.
  EXPECT_STREQ(FldValue_SearchYesNoText(0, 0), "Leave out");
  EXPECT_STREQ(FldValue_SearchYesNoText(0, 1), "No");
  EXPECT_STREQ(FldValue_ObjectKindText(0, 0), FldValue_StatusText(3, 0));  // one string, 115
  EXPECT_STREQ(FldValue_GedcomSexText(1, 0), "M");
  int value = -1;
  EXPECT_EQ(FldValue_StatusParse("ENDED IN DIVORCE", &value), 1);  // a long text, other case
  EXPECT_EQ(value, 2);
  EXPECT_EQ(FldValue_ParentageParse("foster", &value), 1);
  EXPECT_EQ(value, 3);  // 3 foster, 4 step: the codes other programs' files and the GEDCOM use
  EXPECT_EQ(FldValue_ParentageParse("Stepchild", &value), 1);
  EXPECT_EQ(value, 4);
  EXPECT_EQ(FldValue_GedcomSexParse("f", &value), 1);
  EXPECT_EQ(value, 2);
  EXPECT_EQ(FldValue_SexParse("FEMALE", &value), 1);
  EXPECT_EQ(value, 2);
}

TEST_F(KeywordsTest, AnIdOutsideATableGivesTheTextOfItsLastRow) {
  EXPECT_STREQ(FldValue_KindText(9, 0), FldValue_KindText(7, 0));
  EXPECT_STREQ(FldValue_StatusText(15, 1), FldValue_StatusText(8, 1));
  EXPECT_STREQ(FldValue_ParentageText(7, 0), FldValue_ParentageText(6, 0));
  // A negative id falls back in the same way as one that is too large.
  EXPECT_STREQ(FldValue_SexText(-1, 0), FldValue_SexText(2, 0));
  // The object kinds are in the order they are offered in: the last row is kind 9, and kind 5
  // is found wherever it stands.
  EXPECT_STREQ(FldValue_ObjectKindText(12, 0), FldValue_ObjectKindText(9, 0));
  EXPECT_STREQ(FldValue_ObjectKindText(5, 0), "Photo CD picture");
  const auto kinds = FldValue_Table(FldValueTable::kObjectKind);
  ASSERT_EQ(kinds.size(), 10u);
  // Row 4 holds kind 6 and row 7 holds kind 5, so a kind must be looked up by its value and not
  // used as a row number.
  EXPECT_EQ(kinds[4].value, 6);
  EXPECT_EQ(kinds[7].value, 5);
}

TEST_F(KeywordsTest, TextsComeWithTheLocaleAndGoWithIt) {
  EXPECT_EQ(Wrapper_Callbacks().fld_value_initialize, &FldValue_Load);
  EXPECT_EQ(Wrapper_Callbacks().fld_value_uninitialize, &FldValue_Unload);
  ASSERT_STREQ(FldValue_SexText(1, 0), "Male");
  Locale_Uninitialize();
  // Without texts the readers return an empty string, not null, so callers can still print the
  // result.
  EXPECT_STREQ(FldValue_SexText(1, 0), "");
  int value = -1;
  EXPECT_EQ(FldValue_SexParse("", &value), 0);  // nothing parses while the tables are empty
  // Loading twice frees the first texts (the sanitizer would see them leak).
  FldValue_Load();
  FldValue_Load();
  EXPECT_STREQ(FldValue_SexText(1, 0), "Male");
}

// ---- Numbers.

TEST_F(KeywordsTest, WholeNumbers) {
  const struct {
    const char* text;
    int result;
    std::uint32_t value;
  } cases[] = {
      {" 12 ", 1, 12},       {"\t12", 1, 12},      {"0", 1, 0},   {"4294967295", 1, 4294967295u},
      {"12a", 0, 0},         {"12 a", 0, 0},       {"1 2", 0, 0}, {"-1", 0, 0},
      {"+1", 0, 0},          {"4294967296", 0, 0},  // past 32 bits: once it came back as 0
      {"99999999999", 0, 0}, {"   ", 7, 0},        {"", 7, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    std::uint32_t value = 555;
    // The last argument is what blank text returns, so the caller decides how an empty field
    // counts. Otherwise 1 means read and 0 refused; blanks and tabs around the digits are allowed,
    // signs are not.
    EXPECT_EQ(Number_ParseUnsigned(&value, c.text, 7), c.result);
    // 555 must survive a refusal or a blank: the result is written only on success.
    EXPECT_EQ(value, c.result == 1 ? c.value : 555u);
  }
}

// Runs work with the user's decimal separator of a locale.
template <typename Work>
void WithLocale(const char* name, Work work) {
  const char* old = std::getenv("LC_ALL");
  // Copied because setenv may overwrite or free the string getenv returned.
  const std::string saved = old != nullptr ? old : "";
  setenv("LC_ALL", name, 1);
  // The separator is remembered once it has been read, so it is reset after each change of LC_ALL,
  // here and again after the old value is back.
  Locale_ResetDecimal();
  // A failed ASSERT inside the lambda leaves only the lambda, so the environment is still
  // restored.
  work();
  // A variable that was not set is removed again, since being set to an empty string is not the
  // same as being absent.
  if (old != nullptr) {
    setenv("LC_ALL", saved.c_str(), 1);
  } else {
    unsetenv("LC_ALL");
  }
  Locale_ResetDecimal();
}

TEST_F(KeywordsTest, DecimalNumbersWithTheUsersSeparator) {
  WithLocale("de_DE.UTF-8", [] {
    EXPECT_EQ(Locale_ReadDecimal(), ',');
    const struct {
      const char* text;
      int result;
      float value;
    } cases[] = {
        {"1,75", 0, 1.75f},
        {"  -2,5", 0, -2.5f},
        {",5", 0, 0.5f},
        {"1,75 ", 1, 0},
        {"1,5,5", 1, 0},
        {"12345678901", 1, 0},
        {"1234567890", 0, 1234567890.0f},
        {"1-2", 1, 0},
        {"1.75", 0, 1.75f},  // a point is read too: it is what the separator becomes
        {"abc", 1, 0},
        {"  ", 9, 0},
        {"", 9, 0},
    };
    for (const auto& c : cases) {
      SCOPED_TRACE(c.text);
      char text[32];
      std::snprintf(text, sizeof text, "%s", c.text);
      float value = 99;
      // The result is the other way round from Number_ParseUnsigned: 0 means read and 1 refused.
      // Ten digits pass and eleven do not; "1,5,5" fails because only one separator is allowed.
      EXPECT_EQ(Number_ParseReal(&value, text, 9), c.result);
      EXPECT_FLOAT_EQ(value, c.result == 0 ? c.value : 99.0f);
    }
    char two[] = "1,2,3";
    Locale_SeparatorToPoint(two);
    EXPECT_STREQ(two, "1.2,3");  // only the first
    char points[] = "1.2.3";
    Locale_PointToSeparator(points);
    EXPECT_STREQ(points, "1,2,3");  // every one
    char size[] = "8.5\"";
    Locale_DotToDecimal(size);
    EXPECT_STREQ(size, "8,5\"");
    Locale_DotToDecimal(nullptr);
  });
  WithLocale("en_US.UTF-8", [] {
    EXPECT_EQ(Locale_ReadDecimal(), '.');
    // Here the separator is already a point, so a comma is ordinary text and stays.
    char text[] = "1,5";
    Locale_SeparatorToPoint(text);
    EXPECT_STREQ(text, "1,5");
  });
}

// ---- Messages.

TEST_F(KeywordsTest, StopBoxesAreFormattedBoundedAndBeep) {
  // The count runs on through the whole program, so the test compares it with its value at the
  // start.
  const unsigned beeps = message_beep_count();
  MsgBox_FormatStop(main_, kStringNumberRange, 1, 99);
  ASSERT_EQ(boxes_.size(), 1u);
  EXPECT_EQ(boxes_[0].text, "Please enter a number from 1 to 99.");
  EXPECT_EQ(boxes_[0].caption, Gvx_GetAppName());
  // Masked, so the check holds whatever other style bits the box has.
  EXPECT_EQ(boxes_[0].type & (MB_ICONHAND | MB_TASKMODAL), MB_ICONHAND | MB_TASKMODAL);
  EXPECT_EQ(message_beep_count(), beeps + 1);
  // A long argument cannot carry the text past its 99 characters.
  const std::string wide(300, 'x');
  MsgBox_FormatStop(main_, kStringValueRange, wide, "2");
  ASSERT_EQ(boxes_.size(), 2u);
  EXPECT_EQ(boxes_[1].text.size(), 99u);

  WithLocale("de_DE.UTF-8", [&] {
    // Floats are shown with two decimals, rounded, and with the user's separator: 0.5 becomes
    // "0,50" and 12.126 becomes "12,13".
    MsgBox_FormatFloats(main_, kStringValueRange, 0.5f, 12.126f);
    ASSERT_EQ(boxes_.size(), 3u);
    EXPECT_EQ(boxes_[2].text, "Please enter a value from 0,50 to 12,13.");
  });

  // With the second argument 0 the word is still refused with 1, but no box is shown; with 1 the
  // same refusal comes with a message.
  EXPECT_EQ(MsgBox_InvalidKeyword(0, 0, main_), 1);
  EXPECT_EQ(boxes_.size(), 3u);
  EXPECT_EQ(MsgBox_InvalidKeyword(0, 1, main_), 1);
  ASSERT_EQ(boxes_.size(), 4u);
  EXPECT_NE(boxes_[3].text.find("not one of the choices"), std::string::npos);
  EXPECT_EQ(boxes_[3].type & MB_ICONHAND, MB_ICONHAND);
  EXPECT_EQ(MsgBox_WarnIf(0, 0, main_), 1);
  EXPECT_EQ(boxes_.size(), 4u);
}

// ---- Dates.

TEST_F(KeywordsTest, AnAcceptedDateIsValidatedAndNothingIsAsked) {
  char text[64] = "5 Mar 1920";
  int code = -1;
  PackedDate date = DateFromString(nullptr, text, 0, 0, &code);
  ASSERT_EQ(code, kDateOk);
  // No steps, so any dialog that opened would fail the test.
  Script({});
  // 0 means the date stands and 1 that it is refused; the code passed in is the one the parser
  // gave for the same text.
  EXPECT_EQ(Date_CheckField(nullptr, &date, code, 1, main_, IND_DATE_0, text), 0);
  EXPECT_EQ(date, DateSet(1920, 3, 5, kDateExact));
  // A problem without the ask flag is a plain refusal.
  PackedDate bad = DateEmpty();
  EXPECT_EQ(Date_CheckField(nullptr, &bad, kDateNotUnderstood, 0, main_, IND_DATE_0, text), 1);
  EXPECT_STREQ(text, "5 Mar 1920");
  EXPECT_TRUE(seen_.empty());
}

TEST_F(KeywordsTest, ATwoDigitYearAsksForItsCentury) {
  char text[64] = "5 Mar 20";
  int code = -1;
  PackedDate date = DateFromString(nullptr, text, 0, 0, &code);
  ASSERT_EQ(code, kDateTwoDigitYear);
  Script({[](HWND d, Seen&) {
    // Row 1 is one century before the current one, which explains the century - 100 in the
    // expected date.
    SendDlgItemMessage(d, 101, CB_SETCURSEL, 1, 0);
    Press(d, IDOK);
  }});
  EXPECT_EQ(Date_CheckField(nullptr, &date, code, 1, main_, IND_DATE_0, text), 0);
  ASSERT_EQ(seen_.size(), 1u);
  const Seen& s = seen_[0];
  EXPECT_EQ(s.caption, "Date Error");
  // Today's century first and chosen, then back by hundreds to the second century.
  const int century = DateGetYear(DateSystem()) / 100 * 100;
  ASSERT_EQ(s.items.size(), static_cast<std::size_t>(century / 100));
  EXPECT_EQ(s.items.front(), std::to_string(century + 20));
  EXPECT_EQ(s.items.back(), "120");
  EXPECT_EQ(s.selected, 0);
  EXPECT_EQ(date, DateSet(century - 100 + 20, 3, 5, kDateExact));
}

TEST_F(KeywordsTest, AYearRangeWithTwoShortYearsAsksTwice) {
  char text[64] = "20-25";
  int code = -1;
  PackedDate date = DateFromString(nullptr, text, 0, 0, &code);
  ASSERT_EQ(code, kDateTwoDigitYear);
  ASSERT_EQ(DateGetQualifier(date), kDateYearRange);
  Script({[](HWND d, Seen&) {
            // Types a year into the combo box instead of choosing a row. The first question is for
            // the first year of the range, the second for the last.
            SetDlgItemText(d, 101, "1820");
            Press(d, IDOK);
          },
          [](HWND d, Seen&) {
            SetDlgItemText(d, 101, "1825");
            Press(d, IDOK);
          }});
  EXPECT_EQ(Date_CheckField(nullptr, &date, code, 1, main_, IND_DATE_0, text), 0);
  EXPECT_EQ(seen_.size(), 2u);
  EXPECT_EQ(DateGetFirstYear(date), 1820);
  EXPECT_EQ(DateGetLastYear(date), 1825);
}

TEST_F(KeywordsTest, AYearThatIsNoYearIsAskedAgain) {
  char text[64] = "5 Mar 20";
  int code = -1;
  PackedDate date = DateFromString(nullptr, text, 0, 0, &code);
  Script({[](HWND d, Seen&) {
            SetDlgItemText(d, 101, "2");  // the answer Cancel gives: not a year
            Press(d, IDOK);
          },
          [](HWND d, Seen&) {
            SetDlgItemText(d, 101, "1720");
            Press(d, IDOK);
          }});
  EXPECT_EQ(Date_CheckField(nullptr, &date, code, 1, main_, IND_DATE_0, text), 0);
  // The refused answer opens the question again and does not end the check, so one short year
  // takes two waits here.
  EXPECT_EQ(seen_.size(), 2u);
  EXPECT_EQ(date, DateSet(1720, 3, 5, kDateExact));
}

TEST_F(KeywordsTest, CancellingTheCenturyAsksForAWholeNewDate) {
  char text[64] = "5 Mar 20";
  int code = -1;
  PackedDate date = DateFromString(nullptr, text, 0, 0, &code);
  // Cancel does not give the date up: the check goes on to the correction dialog, which starts
  // with the text as typed.
  Script({[](HWND d, Seen&) { Press(d, IDCANCEL); },
          [](HWND d, Seen&) {
            SetDlgItemText(d, 112, "7 Apr 1888");
            Press(d, IDOK);
          }});
  EXPECT_EQ(Date_CheckField(nullptr, &date, code, 1, main_, ATTCH_DATE_ORIGIN, text), 0);
  ASSERT_EQ(seen_.size(), 2u);
  const Seen& s = seen_[1];
  EXPECT_EQ(s.caption, "Date Entry Error");
  EXPECT_EQ(s.message, "This date cannot be understood.");  // code 9
  EXPECT_EQ(s.label, "&Date of origin:");
  EXPECT_EQ(s.text, "5 Mar 20");
  EXPECT_FALSE(s.autofix_enabled);
  // The caller's text is replaced along with the date, so the field shows what was accepted.
  EXPECT_STREQ(text, "7 Apr 1888");
  EXPECT_EQ(date, DateSet(1888, 4, 7, kDateExact));
}

TEST_F(KeywordsTest, ACorrectionThatCannotBeReadKeepsTheDialogOpen) {
  FamilyFile* file = File();
  // The fact is defined in the file, so the check needs a real file to find its name; the other
  // date tests pass null because their field codes are built in.
  const FACTNUM fact = FactLabel_FindOrDefine(file, kLabelListInd, "Occupation", 1);
  const FIELDCODE code_of_fact = Fact_FieldForNumber(file, fact, 0);
  char text[64] = "the day after";
  int code = -1;
  PackedDate date = DateFromString(file, text, 0, 0, &code);
  ASSERT_EQ(code, kDateNotUnderstood);
  Script({[](HWND d, Seen&) {
            SetDlgItemText(d, 112, "still nothing");
            Press(d, IDOK);
          },
          [](HWND d, Seen&) { Press(d, IDCANCEL); }});
  EXPECT_EQ(Date_CheckField(file, &date, code, 1, main_, code_of_fact, text), 1);
  // Steps count waits for input, not dialogs: one dialog that refuses a correction and stays open
  // uses two.
  ASSERT_EQ(seen_.size(), 2u);
  EXPECT_EQ(seen_[0].label, "Occupation date:");
  EXPECT_EQ(seen_[1].text, "still nothing");  // the same dialog, still open
  EXPECT_STREQ(text, "");                     // given up: the text is cleared
  EXPECT_EQ(date, DateEmpty());
}

TEST_F(KeywordsTest, TheCorrectionTextIsBoundedToFiftyCharacters) {
  // Room for the longest correction and its terminating zero, which is the least a caller's buffer
  // must have.
  char text[kDateEntryChars + 1] = "not a date";
  PackedDate date = DateEmpty();
  Script({[](HWND d, Seen&) {
    SetDlgItemText(d, 112, ("1 Jan 1900" + std::string(70, ' ')).c_str());
    Press(d, IDOK);
  }});
  EXPECT_EQ(Date_CheckField(nullptr, &date, kDateNotUnderstood, 1, main_, ATTCH_DATE_ORIGIN, text),
            0);
  // The dialog was given 10 + 70 = 80 characters and 50 come back, the date and 40 blanks. The
  // trailing blanks do not stop it from being read.
  EXPECT_EQ(std::string(text), "1 Jan 1900" + std::string(40, ' '));
  EXPECT_EQ(date, DateSet(1900, 1, 1, kDateExact));
}

// ---- The sex.

TEST_F(KeywordsTest, TheSexIsChosenFromTheShortWords) {
  // 9 is not a sex code, so it shows whether the function wrote to the variable. Without the ask
  // flag it refuses with 1 and writes nothing.
  unsigned sex = 9;
  EXPECT_EQ(Sex_AskValue(&sex, 0, main_), 1);
  EXPECT_EQ(sex, 9u);

  Script({[](HWND d, Seen&) { Press(d, IDOK); }});
  EXPECT_EQ(Sex_AskValue(&sex, 1, main_), 0);
  ASSERT_EQ(seen_.size(), 1u);
  EXPECT_EQ(seen_[0].caption, "Data Entry Error");
  // The rows are in alphabetical order, not in order of value: rows 0, 1 and 2 stand for 2, 1 and
  // 0. The chosen row must therefore be turned back into its value.
  EXPECT_EQ(seen_[0].items, (std::vector<std::string>{"Female", "Male", "Unknown"}));
  EXPECT_EQ(seen_[0].selected, 0);
  EXPECT_EQ(sex, 2u);

  Script({[](HWND d, Seen&) {
    SendDlgItemMessage(d, 100, LB_SETCURSEL, 2, 0);
    // A double click on a row answers like OK; row 2 is "Unknown", so the value is 0.
    PostMessage(d, WM_COMMAND, MAKEWPARAM(100, LBN_DBLCLK), 0);
  }});
  EXPECT_EQ(Sex_AskValue(&sex, 1, main_), 0);
  EXPECT_EQ(sex, 0u);

  Script({[](HWND d, Seen&) { Press(d, IDCANCEL); }});
  // Set back to 9 because the double click left 0, so that the check after Cancel can see a write.
  sex = 9;
  EXPECT_EQ(Sex_AskValue(&sex, 1, main_), 1);
  EXPECT_EQ(sex, 9u);
}

}  // namespace
