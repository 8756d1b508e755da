// The outline's format and options dialogs and the data errors report's options, opened by the
// view's Format and Options commands (and the options dispatcher for set 19) and driven as a
// user would: values shown from the property set, the indent in centimetres in a metric file
// and stored in inches, each bound refused with its message and the focus back on the field,
// and each OK one undoable step.
#include <functional>
#include <utility>

#include "app/names/prefs.h"
#include "app/store/undo_steps.h"
#include "app/trees/outline/tests/outline_fixture.h"
#include "app/trees/settings/view_settings.h"
#include "app/views/tests/support/dialog_script.h"
#include "platform/win/button.h"
#include "platform/win/dialog.h"
#include "platform/win/focus.h"
#include "platform/win/window.h"
#include "wrapper/string_res.h"

namespace {

// Drives the settings dialogs from the outside and then checks what reached the property set and
// the view. The fixture shows a tree of three people, and Run sends a menu command to the view
// while a prepared script works the dialog that opens. Each test sets its starting values first,
// lets the script read, change and close the dialog, and compares the stored values afterwards.
// Later checks on the view rely on OK having built it again, so they fetch the record anew through
// Outline_Record.
constexpr int kCmdFormat = 309;
constexpr int kCmdOptions = 294;

class OutlineDialogsTest : public OutlineTest {
 protected:
  void SetUp() override {
    OutlineTest::SetUp();
    const std::uint32_t adam = Person("Adam Ash");
    const std::uint32_t beth = Person("Beth Birch", 2);
    Couple(adam, beth, {Person("Carl Ash")});
    Show(1);
  }
  // The command sent to the view, as the Format and Contents menus send it; each step acts on
  // the dialog that waits.
  void Run(int command, std::deque<std::function<void(HWND)>> steps) {
    std::deque<std::function<void()>> script;
    // The active window is looked up when the step runs, not here, because no dialog is open yet
    // while the script is put together.
    for (auto& step : steps) script.push_back([step] { step(GetActiveWindow()); });
    DialogScript user(std::move(script));
    // The command is sent, not posted, so the call returns only when the view has handled it. The
    // script must therefore be in place beforehand; Pump then handles what was posted meanwhile.
    SendMessage(State().view_window, WM_COMMAND, static_cast<WPARAM>(command), 0);
    Pump();
  }
  static std::string Text(HWND dialog, int id) {
    char text[64] = {};
    GetDlgItemText(dialog, id, text, sizeof text);
    return text;
  }
  static std::string Caption(HWND dialog) {
    char text[128] = {};
    GetWindowText(dialog, text, sizeof text);
    return text;
  }
  static void Ok(HWND dialog) { SendMessage(dialog, WM_COMMAND, IDOK, 0); }
  static void Cancel(HWND dialog) { SendMessage(dialog, WM_COMMAND, IDCANCEL, 0); }
};

TEST_F(OutlineDialogsTest, AMetricFileShowsCentimetresAndStoresInches) {
  Prefs_SetMeasureSystem(file_, 0);
  SetFloat(kStyleKeyIndentInches, 1.0f);
  Run(kCmdFormat, {[&](HWND d) {
                     EXPECT_EQ(Caption(d), "Tree Format for Outline Descendant Tree");
                     // The stored 1 inch is shown as 2.54 centimetres, so the 5.08 typed below has
                     // to come back as 2 inches.
                     EXPECT_EQ(Text(d, 1002), "2.54");
                     EXPECT_TRUE(IsWindowVisible(GetDlgItem(d, 1004)));
                     EXPECT_FALSE(IsWindowVisible(GetDlgItem(d, 1003)));
                     EXPECT_EQ(Text(d, 1001), ".");
                     SetDlgItemText(d, 1002, "5.08");
                     // An emptied character field is stored as a blank, which the second opening
                     // shows as a single space.
                     SetDlgItemText(d, 1001, "");
                     Ok(d);
                   },
                   [](HWND) {}});
  EXPECT_NEAR(GetFloat(kStyleKeyIndentInches), 2.0f, 1e-4f);
  EXPECT_EQ(Get(kStyleKeyIndentChar), static_cast<std::uint32_t>(' '));
  EXPECT_EQ(Undo_GetOp(file_), 24);
  // Shown again as it was typed; the view was built with the new indent.
  Run(kCmdFormat, {[&](HWND d) {
                     EXPECT_EQ(Text(d, 1002), "5.08");
                     EXPECT_EQ(Text(d, 1001), " ");
                     Cancel(d);
                   },
                   [](HWND) {}});
  // 2 inches at 2400 units to the inch.
  EXPECT_EQ(Outline_Record(State().view_window)->indent, 4800);
  // One Undo takes the whole OK back.
  Undo_Toggle(file_);
  EXPECT_NEAR(GetFloat(kStyleKeyIndentInches), 1.0f, 1e-4f);
  EXPECT_EQ(Get(kStyleKeyIndentChar), static_cast<std::uint32_t>('.'));
}

TEST_F(OutlineDialogsTest, EachBoundIsRefusedWithItsMessageAndNothingIsStored) {
  // With the generation numbers off, the starting number's field 1010 is disabled, so they are
  // switched on for its case.
  Set(kStyleKeyLabelRows, 1);
  const struct {
    int field;
    const char* text;
    unsigned message;
    int low, high;
  } cases[] = {
      {1002, "100", 2276, 0, 0},      {1002, "x", 2276, 0, 0},    {1005, "0", 2162, 1, 99},
      {1005, "100", 2162, 1, 99},     {1006, "100", 2162, 0, 99}, {1006, "-1", 2162, 0, 99},
      {1010, "10000", 2162, 0, 9999},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.field << " '" << c.text << "'");
    // The messages are collected over the whole test; clearing them lets each case expect exactly
    // one.
    boxes_.clear();
    const std::uint32_t rows = Get(kStyleKeyRowsPerPerson);
    bool focused = false;
    Run(kCmdFormat, {[&](HWND d) {
                       SetDlgItemText(d, c.field, c.text);
                       Ok(d);
                       // The dialog stays, with the focus back on the bad field.
                       focused = GetFocus() == GetDlgItem(d, c.field);
                       EXPECT_TRUE(IsWindow(d));
                       // The refused OK leaves the dialog open, so the step must cancel it or Run
                       // would not return.
                       Cancel(d);
                     },
                     [](HWND) {}});
    ASSERT_EQ(boxes_.size(), 1u);
    // The message with the field's bounds in its places.
    std::string wanted = String_Load(c.message);
    // Both places are three characters long, and one that the text lacks is skipped. For field
    // 1005 the bounds 1 and 99 are put in.
    for (const auto& [place, value] : {std::pair{"%d1", c.low}, std::pair{"%d2", c.high}}) {
      const std::size_t at = wanted.find(place);
      if (at != std::string::npos) wanted.replace(at, 3, std::to_string(value));
    }
    EXPECT_EQ(boxes_[0], wanted);
    EXPECT_TRUE(focused);
    EXPECT_EQ(Get(kStyleKeyRowsPerPerson), rows);
  }
}

TEST_F(OutlineDialogsTest, WithNumbersOffAnEmptyStartingNumberIsStoredAsOne) {
  Set(kStyleKeyLabelRows, 1);
  Set(kStyleKeyFirstGeneration, 5);
  Run(kCmdFormat, {[&](HWND d) {
                     EXPECT_EQ(Text(d, 1010), "5");
                     EXPECT_TRUE(IsWindowEnabled(GetDlgItem(d, 1010)));
                     SendMessage(GetDlgItem(d, 1008), BM_CLICK, 0, 0);
                     EXPECT_FALSE(IsWindowEnabled(GetDlgItem(d, 1010)));
                     // The field is disabled by now but its text can still be set. Empty text is
                     // accepted and stored as 1, not as the earlier 5.
                     SetDlgItemText(d, 1010, "");
                     SetDlgItemText(d, 1005, "3");
                     SetDlgItemText(d, 1006, "1");
                     SendMessage(GetDlgItem(d, 1007), BM_CLICK, 0, 0);
                     Ok(d);
                   },
                   [](HWND) {}});
  EXPECT_TRUE(boxes_.empty());
  EXPECT_EQ(Get(kStyleKeyFirstGeneration), 1u);
  EXPECT_EQ(Get(kStyleKeyLabelRows), 0u);
  EXPECT_EQ(Get(kStyleKeyRowsPerPerson), 3u);
  EXPECT_EQ(Get(kStyleKeyBlankLines), 1u);
  EXPECT_EQ(Get(kStyleKeyOnePageWide), 0u) << "it was on in the new file";
  // The record shows that OK also built the view again with the new values, not only that they
  // were stored.
  const OutlineViewState* r = Outline_Record(State().view_window);
  EXPECT_EQ(r->options & kOutlineNumbers, 0u);
  EXPECT_EQ(r->rowsPerPerson, 3);
}

TEST_F(OutlineDialogsTest, TheOptionsAreShownAndStoredAsOneStep) {
  // All three options are given known values first, so the state of each box and the effect of
  // each click are certain.
  Set(kStyleKeyPrintSpouses, 1);
  Set(kStyleKeyDuplicates, 0);
  Set(kStyleKeyMultipleSpouses, 0);
  Run(kCmdOptions, {[&](HWND d) {
                      EXPECT_EQ(Caption(d), "Options for Outline Descendant Tree");
                      EXPECT_EQ(IsDlgButtonChecked(d, 1004), 1u);
                      EXPECT_EQ(IsDlgButtonChecked(d, 1003), 0u);
                      EXPECT_EQ(IsDlgButtonChecked(d, 1007), 0u);
                      SendMessage(GetDlgItem(d, 1004), BM_CLICK, 0, 0);
                      SendMessage(GetDlgItem(d, 1007), BM_CLICK, 0, 0);
                      Ok(d);
                    },
                    [](HWND) {}});
  EXPECT_EQ(Get(kStyleKeyPrintSpouses), 0u);
  EXPECT_EQ(Get(kStyleKeyMultipleSpouses), 1u);
  EXPECT_EQ(Undo_GetOp(file_), 28);
  // The view built itself again: no spouse rows now.
  EXPECT_EQ(RowsOf(Outline_Record(State().view_window)).size(), 2u);
}

TEST_F(OutlineDialogsTest, TheDataErrorsReportsOptionsAreItsOwnSet) {
  const StyleSet errors = Style_GetSet(file_, kSetDataErrors);
  Style_SetValue(file_, errors, 0, 0, kStyleKeyNameCapitals, 1, 0);
  int answer = 0;
  {
    // The script has to exist before the dialog opens, because the call below does not return
    // until the dialog is closed. The block ends the script before the results are checked.
    DialogScript user({[&] {
                         HWND d = GetActiveWindow();
                         EXPECT_EQ(Caption(d), "Options for Data Errors Report");
                         EXPECT_EQ(IsDlgButtonChecked(d, 1005), 1u);
                         EXPECT_EQ(IsDlgButtonChecked(d, 1006), 0u);
                         SendMessage(GetDlgItem(d, 1005), BM_CLICK, 0, 0);
                         SendMessage(GetDlgItem(d, 1006), BM_CLICK, 0, 0);
                         Ok(d);
                       },
                       [] {}});
    answer = ViewOptions_Dialog(frame_, errors, kSetDataErrors, &State().current);
  }
  EXPECT_EQ(answer, 1);
  EXPECT_EQ(Style_GetValue(file_, errors, 0, 0, kStyleKeyNameCapitals), 0u);
  EXPECT_EQ(Style_GetValue(file_, errors, 0, 0, kStyleKeyEmptyDates), 1u);
  EXPECT_EQ(Get(kStyleKeyEmptyDates), 0u) << "the outline's set is not touched";
}

}  // namespace
