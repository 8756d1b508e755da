// The Date Calculator driven on the headless display: two fields give the third (days first when
// the birth date is computed, with the cross-check on the status line), a date typed and left by
// the mouse is read before calculating, the which-field question with all three filled, the
// messages for one field, an incomplete date and a birth after the event, Clear, Copy to the
// clipboard, and the dialog run modally to its Close and Escape.
#include "app/familypage/date_calc.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "app/familypage/fast_field.h"
#include "app/familypage/fast_field_lists.h"
#include "app/records/tests/support/data_layer.h"
#include "app/shell/controls/superclassed_controls.h"
#include "app/store/family_file.h"
#include "platform/win/button.h"
#include "platform/win/clipboard.h"
#include "platform/win/dialog.h"
#include "platform/win/focus.h"
#include "platform/win/global_memory.h"
#include "platform/win/message_queue.h"
#include "platform/win/window.h"
#include "wrapper/date_compare.h"
#include "wrapper/date_format.h"
#include "wrapper/dialog_manager.h"
#include "wrapper/label_table.h"
#include "wrapper/string_res.h"
#include "wrapper/tests/support/program_fixture.h"

namespace fs = std::filesystem;

namespace {

constexpr UINT kAnswerQuestion = WM_USER + 77;

PackedDate D(int year, int month, int day) {
  return DateSet(static_cast<std::uint16_t>(year), static_cast<std::uint16_t>(month),
                 static_cast<std::uint16_t>(day), kDateExact);
}

class DateCalcTest : public ProgramTest {
 protected:
  void SetUp() override {
    ProgramTest::SetUp();
    StartDataLayer();
    FastField_RegisterClass(Label(11), nullptr, Edit_TypeOverChar, false);
    dir_ = fs::path(::testing::TempDir()) / ("datecalc_" + std::to_string(getpid()));
    fs::create_directories(dir_);
    const std::string path = (dir_ / "d.gvx").string();
    fs::remove(path);
    file_ = DB_CreateDefault(path.c_str());
    ASSERT_NE(file_, nullptr);
    // The which-field question is answered from the main window once it is up.
    set_message_handler([this](HWND w, UINT m, WPARAM, LPARAM) -> std::optional<LRESULT> {
      if (w == main_ && m == kAnswerQuestion) {
        HWND question = FindWindow(nullptr, "Genvora");
        if (question != nullptr) PostMessage(question, WM_COMMAND, which_answer_, 0);
        asked_ = question != nullptr;
        return 0;
      }
      return std::nullopt;
    });
    dialog_ = GvxDlg_Create("GVXDlgDateCalculator", main_, nullptr, DateCalc_DialogProc,
                            reinterpret_cast<LPARAM>(&request_));
    ASSERT_NE(dialog_, nullptr);
    request_.pFile = &file_;
  }
  void TearDown() override {
    set_message_handler(nullptr);
    if (IsWindow(dialog_)) DestroyWindow(dialog_);
    DB_Close(file_);
    fs::remove_all(dir_);
    ProgramTest::TearDown();
  }

  std::string Item(int id) {
    char text[128] = {};
    GetDlgItemText(dialog_, id, text, sizeof text);
    return text;
  }
  void Set(int id, const char* text) { SetDlgItemText(dialog_, id, text); }
  void Press(int id) {
    SendMessage(dialog_, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED),
                reinterpret_cast<LPARAM>(GetDlgItem(dialog_, id)));
    Pump();
  }
  // Calculate pressed with the mouse: the button takes the focus first.
  // With an answer, the which-field question is answered so once it is up.
  void Calculate(WPARAM answer = 0) {
    SetFocus(GetDlgItem(dialog_, kDateCalcCalculate));
    Pump();
    asked_ = false;
    which_answer_ = answer;
    if (answer != 0) PostMessage(main_, kAnswerQuestion, 0, 0);
    Press(kDateCalcCalculate);
  }
  std::string Shown(PackedDate d) {
    char text[64] = {};
    DateToString(file_, d, text, sizeof text);
    return text;
  }
  static std::string Weekday(PackedDate d) {
    return std::string(DateDayString(DateDayOfWeek(d), 1)) + ",";
  }
  std::vector<int> Age() {
    return {std::stoi(Item(kDateCalcYears)), std::stoi(Item(kDateCalcMonths)),
            std::stoi(Item(kDateCalcDays))};
  }
  std::string Clipboard() {
    std::string text;
    if (!OpenClipboard(main_)) return text;
    if (auto data = static_cast<HGLOBAL>(GetClipboardData(CF_TEXT))) {
      text = static_cast<const char*>(GlobalLock(data));
      GlobalUnlock(data);
    }
    CloseClipboard();
    return text;
  }

  fs::path dir_;
  FamilyFile* file_ = nullptr;
  DateCalcRequest request_;
  HWND dialog_ = nullptr;
  WPARAM which_answer_ = 0;  // the button that answers the which-field question
  bool asked_ = false;
};

TEST_F(DateCalcTest, TheEventAndTheAgeGiveTheBirthDaysFirst) {
  EXPECT_EQ(request_.magic, kDateCalcMagic);
  EXPECT_EQ(GetFocus(), GetDlgItem(dialog_, kDateCalcEvent));
  EXPECT_FALSE(IsWindowEnabled(GetDlgItem(dialog_, kDateCalcEventCopy)));
  Set(kDateCalcEvent, "15 Mar 1900");
  EXPECT_TRUE(IsWindowEnabled(GetDlgItem(dialog_, kDateCalcEventCopy)));
  Set(kDateCalcYears, "30");
  Set(kDateCalcMonths, "2");
  Set(kDateCalcDays, "20");
  // Calculate from the keyboard while the event date has the focus: the date is read as the
  // focus leaves it, then the calculation runs.
  Press(kDateCalcCalculate);
  EXPECT_EQ(Item(kDateCalcEvent), Shown(D(1900, 3, 15)));
  EXPECT_EQ(Item(kDateCalcEventLabel), Weekday(D(1900, 3, 15)));
  EXPECT_EQ(Item(kDateCalcBirth), Shown(D(1869, 12, 23)));
  EXPECT_EQ(Item(kDateCalcBirthLabel), Weekday(D(1869, 12, 23)));
  EXPECT_EQ(date_low(request_.birthDate), date_low(D(1869, 12, 23)));
  // Counted months first the birth would be 26 December: the status line says the roads differ.
  EXPECT_EQ(Item(kDateCalcStatus), String_Load(kStringDateCalcCrossCheck));
  EXPECT_TRUE(boxes_.empty());
}

TEST_F(DateCalcTest, TheBirthAndTheAgeGiveTheEventWithTheDayClipped) {
  Set(kDateCalcBirth, "31 January 1900");
  Set(kDateCalcMonths, "1");
  Calculate();
  EXPECT_EQ(Item(kDateCalcEvent), Shown(D(1900, 2, 28)));
  EXPECT_EQ(Item(kDateCalcBirth), Shown(D(1900, 1, 31)));
  // Empty age parts are shown as 0.
  EXPECT_EQ(Age(), (std::vector<int>{0, 1, 0}));
  EXPECT_EQ(Item(kDateCalcStatus), String_Load(kStringDateCalcReady));
}

TEST_F(DateCalcTest, ABirthAfterTheEventIsToldBeforeTheAgeIsShown) {
  Set(kDateCalcBirth, "1 Jun 1850");
  Set(kDateCalcEvent, "31 May 1850");
  Calculate();
  ASSERT_EQ(boxes_.size(), 1u);
  EXPECT_EQ(boxes_[0].text, String_Load(kMsgDateCalcBirthAfterEvent));
  EXPECT_EQ(Age(), (std::vector<int>{0, 0, 1}));
  // Copy puts the age on the clipboard as text.
  Press(kDateCalcAgeCopy);
  EXPECT_EQ(Clipboard(), "0 years, 0 months, 1 day");
  Press(kDateCalcBirthCopy);
  EXPECT_EQ(Clipboard(), Shown(D(1850, 6, 1)));
}

TEST_F(DateCalcTest, WithAllThreeFilledTheUserChoosesWhatToCompute) {
  Set(kDateCalcBirth, "1 Jan 1900");
  Set(kDateCalcEvent, "1 Jan 1950");
  Set(kDateCalcYears, "3");
  // Age: the age is computed from the two dates.
  Calculate(kDateCalcWhichAge);
  EXPECT_TRUE(asked_);
  EXPECT_EQ(Age(), (std::vector<int>{50, 0, 0}));
  // The question closed without a choice: the event date from the birth date and the age.
  Set(kDateCalcYears, "20");
  Calculate(IDCANCEL);
  EXPECT_TRUE(asked_);
  EXPECT_EQ(Item(kDateCalcEvent), Shown(D(1920, 1, 1)));
  // Birth Date: the birth from the event and the age.
  Set(kDateCalcEvent, "1 Jan 1950");
  Calculate(kDateCalcWhichBirth);
  EXPECT_EQ(Item(kDateCalcBirth), Shown(D(1930, 1, 1)));
  EXPECT_TRUE(boxes_.empty());
}

TEST_F(DateCalcTest, TooFewFieldsOrAnIncompleteDateAreRefused) {
  Set(kDateCalcEvent, "1 Jan 1950");
  Calculate();
  ASSERT_EQ(boxes_.size(), 1u);
  EXPECT_EQ(boxes_[0].text, String_Load(kMsgDateCalcTwoFields));
  EXPECT_TRUE(Item(kDateCalcBirth).empty());

  // A birth year alone is no complete date.
  Set(kDateCalcBirth, "1900");
  Calculate();
  ASSERT_EQ(boxes_.size(), 2u);
  EXPECT_NE(boxes_[1].text.find(String_Load(kStringDateCalcBirthIncomplete)), std::string::npos)
      << boxes_[1].text;
  EXPECT_EQ(GetFocus(), GetDlgItem(dialog_, kDateCalcBirth));
  EXPECT_TRUE(Item(kDateCalcYears).empty());

  // Clear empties everything and disables the Copy buttons.
  Press(kDateCalcClear);
  for (int id :
       {kDateCalcEvent, kDateCalcBirth, kDateCalcYears, kDateCalcEventLabel, kDateCalcStatus}) {
    EXPECT_TRUE(Item(id).empty()) << id;
  }
  for (int id : {kDateCalcEventCopy, kDateCalcAgeCopy, kDateCalcBirthCopy}) {
    EXPECT_FALSE(IsWindowEnabled(GetDlgItem(dialog_, id))) << id;
  }
}

TEST_F(DateCalcTest, RunModallyItAnswersCloseAndEscape) {
  DestroyWindow(dialog_);
  for (int button : {kDateCalcClose, IDCANCEL}) {
    set_message_handler([&](HWND w, UINT m, WPARAM, LPARAM) -> std::optional<LRESULT> {
      if (w == main_ && m == kAnswerQuestion) {
        HWND calc = FindWindow(nullptr, "Date Calculator");
        if (calc != nullptr) PostMessage(calc, WM_COMMAND, MAKEWPARAM(button, BN_CLICKED), 0);
        return 0;
      }
      return std::nullopt;
    });
    PostMessage(main_, kAnswerQuestion, 0, 0);
    EXPECT_EQ(DateCalc_RunWith(main_, &file_, 0, false, 0, 0, 0, 0),
              button == kDateCalcClose ? 1 : 0);
  }
}

}  // namespace
