// The sort-order dialogs driven headless over a view's settings in the open family file: what
// each choice stores, the custom sort's two lists over the report's columns, the scrapbook's
// order, and the view's Sort command in the real frame rebuilding the report in the new order.
#include "app/sources/tools/sort_options.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "app/names/style_access.h"
#include "app/names/style_set.h"
#include "app/program/tests/support/frame_fixture.h"
#include "app/records/field_codes.h"
#include "app/records/field_text.h"
#include "app/shell/frame/frame_state.h"
#include "app/shell/view_kind_ids.h"
#include "app/store/change_count.h"
#include "app/store/undo_steps.h"
#include "platform/win/button.h"
#include "platform/win/combo_box.h"
#include "platform/win/dialog.h"
#include "platform/win/display.h"
#include "platform/win/focus.h"
#include "platform/win/message_queue.h"
#include "platform/win/messages.h"
#include "platform/win/window.h"
#include "wrapper/string_res.h"

namespace {

// Runs the sort-order dialogs over style sets of a fresh family file and compares what they store
// with what was chosen. A test puts known values in a set, calls Run to open the dialog, works its
// controls from the idle handler and reads the set back afterwards. The plain sort lives in a
// field key and a direction key, with a second pair for the alternate dialog. The custom sort adds
// an array of two levels, whose list entries come from the report columns stored in the same set.
constexpr int kSetBirthdays = 22;
constexpr int kSetMarriages = 23;
constexpr int kSetCustom = 8;
constexpr int kSetScrapbook = 13;

std::string SortDlgText(HWND dialog, int control) {
  // Zeroed, so a control without text gives an empty string.
  char text[256] = {};
  GetDlgItemText(dialog, control, text, sizeof text);
  return text;
}

// One level of the custom sort as stored: four 32-bit words and 40 further bytes make 16 + 40 = 56
// bytes, the element size that Style_GetArray56 and Style_SetArray56 work in. Changing a member
// must keep that size.
struct Level {
  std::uint32_t field, unused1, unused2, ascending;
  std::uint8_t rest[40];
};

class SortOptionsTest : public FrameFixture {
 protected:
  void SetUp() override {
    FrameFixture::SetUp();
    MakeFile(Path("sort.gvx"), 0);
    OpenFile(Path("sort.gvx"));
    // The helpers below work through this pointer, so the file must be open before a test body or
    // a derived SetUp uses them.
    file_ = State().current.file;
    ASSERT_NE(file_, nullptr);
  }
  // Looked up anew by set number on each use, so no test holds on to a StyleSet across a dialog.
  StyleSet Set(int n) { return Style_GetSet(file_, n); }
  std::uint32_t Get(int set, StyleKey key) { return Style_GetValue(file_, Set(set), 0, 0, key); }
  void Put(int set, StyleKey key, std::uint32_t value) {
    Style_SetValue(file_, Set(set), 0, 0, key, value, 0);
  }

  // Opens the dialog of the set; `act` looks at it and ends it. The dialog's answer.
  int Run(int set, int alternate, const std::function<void(HWND)>& act) {
    bool seen = false;
    headless_set_idle_handler([&] {
      HWND dialog = GetActiveWindow();
      // Unlike a helper that quietly cleans up, a second round is a failure here: act must post
      // the command that closes the dialog. The cancel then lets SortOpt_Box return.
      if (seen) {
        ADD_FAILURE() << "the dialog is still open";
        PostMessage(dialog, WM_COMMAND, IDCANCEL, 0);
        return;
      }
      seen = true;
      act(dialog);
    });
    // The dialog takes the address of a file pointer; a local copy keeps file_ itself out of its
    // reach.
    FamilyFile* file = file_;
    const int answer = SortOpt_Box(frame_, Set(set), set, &file, alternate);
    // The handler captures locals by reference and must not outlive them.
    headless_set_idle_handler(nullptr);
    EXPECT_TRUE(seen) << "no dialog opened";
    return answer;
  }

  // Picks an entry the way a user does. CB_SETCURSEL sends no notification of its own, so the
  // selection change is sent by hand, with the control id in the low word and CBN_SELCHANGE in the
  // high word. SendMessage returns after the dialog has handled it, so the caller can look at the
  // other controls at once.
  static void Choose(HWND dialog, int list, int index) {
    SendDlgItemMessage(dialog, list, CB_SETCURSEL, static_cast<WPARAM>(index), 0);
    SendMessage(dialog, WM_COMMAND, MAKEWPARAM(list, CBN_SELCHANGE),
                reinterpret_cast<LPARAM>(GetDlgItem(dialog, list)));
  }
  static bool Enabled(HWND dialog, int id) { return IsWindowEnabled(GetDlgItem(dialog, id)) != 0; }
  static std::string ListText(HWND dialog, int list) {
    char text[128] = "";
    // With nothing selected the index is CB_ERR, which is negative, and the text stays empty.
    const auto at = SendDlgItemMessage(dialog, list, CB_GETCURSEL, 0, 0);
    if (at >= 0) SendDlgItemMessage(dialog, list, CB_GETLBTEXT, at, reinterpret_cast<LPARAM>(text));
    return text;
  }

  FamilyFile* file_ = nullptr;
};

// Each row is set, button and alternate flag, then the field and direction expected in the file.
// Button 203 of the birthday set, for example, stores field 8 with direction 0, under the plain
// keys when alternate is 0 and under the alternate keys when it is 1.
TEST_F(SortOptionsTest, EachChoiceStoresItsFieldAndDirection) {
  struct Case {
    int set, button, alternate;
    std::uint32_t field, ascending;
  };
  const Case cases[] = {
      {kSetBirthdays, 200, 0, 1, 1},   {kSetBirthdays, 201, 0, 1, 0},
      {kSetBirthdays, 202, 0, 8, 1},   {kSetBirthdays, 203, 0, 8, 0},
      {kSetBirthdays, 204, 0, 0, 0},   {kSetBirthdays, 203, 1, 8, 0},
      {kSetScrapbook, 101, 0, 104, 1}, {kSetScrapbook, 102, 0, 104, 0},
      {kSetScrapbook, 103, 0, 105, 1}, {kSetScrapbook, 104, 0, 105, 0},
      {kSetScrapbook, 105, 0, 108, 1}, {kSetScrapbook, 106, 0, 108, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.set) + " button " + std::to_string(c.button) + " alternate " +
                 std::to_string(c.alternate));
    // Something else stored first, under both kinds of key.
    for (StyleKey key : {kStyleKeySortField, kStyleKeySortFieldAlt}) Put(c.set, key, 77);
    for (StyleKey key : {kStyleKeySortDirection, kStyleKeySortDirectionAlt}) Put(c.set, key, 1);
    const int last = c.set == kSetScrapbook ? 106 : 204;
    const int first = c.set == kSetScrapbook ? 101 : 200;
    EXPECT_EQ(Run(c.set, c.alternate,
                  [&](HWND d) {
                    // CheckRadioButton clears the rest of the range, so first and last must span
                    // the whole group: 101 to 106 for the scrapbook, 200 to 204 otherwise.
                    CheckRadioButton(d, first, last, c.button);
                    PostMessage(d, WM_COMMAND, IDOK, 0);
                  }),
              1);
    const StyleKey field = c.alternate ? kStyleKeySortFieldAlt : kStyleKeySortField;
    const StyleKey direction = c.alternate ? kStyleKeySortDirectionAlt : kStyleKeySortDirection;
    const StyleKey other = c.alternate ? kStyleKeySortField : kStyleKeySortFieldAlt;
    EXPECT_EQ(Get(c.set, field), c.field);
    EXPECT_EQ(Get(c.set, direction), c.ascending);
    EXPECT_EQ(Get(c.set, other), 77u) << "the other keys are left alone";
    EXPECT_EQ(Undo_GetOp(file_), kUndoOpSortOrder);
  }
}

// The rows cover the less obvious openings too: a direction of 7 counts as ascending and selects
// 200, field 0 selects 204 whatever the direction, and the scrapbook has no button for field 0, so
// none is selected there.
TEST_F(SortOptionsTest, OpensOnTheStoredChoiceAndOkWithoutAChangeStoresNothing) {
  struct Case {
    int set;
    std::uint32_t field, ascending;
    int selected;  // 0: none
  };
  const Case cases[] = {{kSetBirthdays, 8, 0, 203},   {kSetBirthdays, 1, 7, 200},
                        {kSetBirthdays, 0, 1, 204},   {kSetBirthdays, 55, 1, 0},
                        {kSetScrapbook, 105, 0, 104}, {kSetScrapbook, 0, 0, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.set) + " field " + std::to_string(c.field));
    Put(c.set, kStyleKeySortField, c.field);
    Put(c.set, kStyleKeySortDirection, c.ascending);
    const int first = c.set == kSetScrapbook ? 101 : 200;
    const int last = c.set == kSetScrapbook ? 106 : 204;
    int selected = 0;
    std::uint32_t changes = 0;
    EXPECT_EQ(Run(c.set, 0,
                  [&](HWND d) {
                    // The dialog is asked button by button; selected stays 0 if none is checked,
                    // which is what the table expects for an unknown field.
                    for (int id = first; id <= last; ++id) {
                      if (IsDlgButtonChecked(d, id) == BST_CHECKED) selected = id;
                    }
                    // Counted just before OK, after the Put calls and the opening of the dialog,
                    // so the comparison below sees nothing but what OK writes.
                    changes = DB_ChangeCount(file_);
                    PostMessage(d, WM_COMMAND, IDOK, 0);
                  }),
              1);
    EXPECT_EQ(selected, c.selected);
    // Field 55 is the row where OK does change the file, so it is left out of the unchanged check.
    if (c.field != 55) {
      // Unchanged: nothing written, but the step is begun all the same.
      EXPECT_EQ(DB_ChangeCount(file_), changes);
      EXPECT_EQ(Undo_GetOp(file_), kUndoOpSortOrder);
    } else {
      // A field of no button: nothing chosen means no sorting in the sort order.
      EXPECT_EQ(Get(c.set, kStyleKeySortField), 0u);
    }
  }
  // Cancel stores nothing and answers 0.
  Put(kSetBirthdays, kStyleKeySortField, 1);
  // Button 203 stands for field 8, so a stored 1 afterwards shows that the new choice was dropped.
  EXPECT_EQ(Run(kSetBirthdays, 0,
                [](HWND d) {
                  CheckRadioButton(d, 200, 204, 203);
                  PostMessage(d, WM_COMMAND, IDCANCEL, 0);
                }),
            0);
  EXPECT_EQ(Get(kSetBirthdays, kStyleKeySortField), 1u);
}

// The caption depends on the set and on the alternate flag: the birthday set has 2286 in the plain
// dialog and 2349 in the alternate one. Of the sets tried here, the marriage set alone words its
// date buttons differently. The ampersand in the expected texts is the keyboard mnemonic mark,
// which reading the control's text returns as it is.
TEST_F(SortOptionsTest, CaptionsAndTheMarriageReportsOwnTexts) {
  struct Case {
    int set, alternate;
    unsigned caption;  // 0: the template's own
    const char* oldest;
  };
  const Case cases[] = {{kSetMarriages, 0, 2286, "Marriage date (&oldest first)"},
                        {kSetBirthdays, 0, 2286, "Birth date (&oldest first)"},
                        {5, 0, 2285, "Birth date (&oldest first)"},
                        {12, 0, 2287, "Birth date (&oldest first)"},
                        {47, 0, 2900, "Birth date (&oldest first)"},
                        {1, 0, 0, "Birth date (&oldest first)"},
                        {kSetBirthdays, 1, 2349, "Birth date (&oldest first)"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.set));
    std::string caption, oldest, label;
    // The dialog is cancelled in each case, so the answer is not looked at and the set stays as it
    // was.
    Run(c.set, c.alternate, [&](HWND d) {
      char text[128] = "";
      GetWindowText(d, text, sizeof text);
      caption = text;
      oldest = SortDlgText(d, 202);
      label = SortDlgText(d, kSortOptLabel);
      PostMessage(d, WM_COMMAND, IDCANCEL, 0);
    });
    EXPECT_EQ(caption, c.caption != 0 ? String_Load(c.caption) : "Sort Order");
    EXPECT_EQ(oldest, c.oldest);
    EXPECT_EQ(label, String_Load(c.set == 47 ? 1949 : 1948));
  }
}

class CustomSortOptionsTest : public SortOptionsTest {
 protected:
  void SetUp() override {
    SortOptionsTest::SetUp();
    // The report's columns: name, birth date, birth place, then the name again.
    const std::uint32_t codes[] = {IND_NAME, IND_DATE_0, IND_LINE_0, IND_NAME};
    // Column n is stored under the key made from 0 and n, counted from 1. In the lists below the
    // same number picks the column, because entry 0 is the one for no sorting.
    for (std::uint32_t n = 1; n <= 4; ++n) {
      Style_SetValue(file_, Set(kSetCustom), 0, 0, StyleKey_Make(0, n), codes[n - 1], 0);
    }
  }
  // Writes both levels in one go from index 0, so nothing of an earlier case is left in the array.
  void Levels(Level first, Level second) {
    Level levels[2] = {first, second};
    Style_SetArray56(file_, Set(kSetCustom), 0, 0, kStyleKeyCustomSort, levels, 0, 2);
  }
  // Reads the two levels back after the dialog; the answer 1 is expected for a successful read.
  std::pair<Level, Level> Stored() {
    Level levels[2]{};
    EXPECT_EQ(Style_GetArray56(file_, Set(kSetCustom), 0, 0, kStyleKeyCustomSort, levels, 0, 2), 1);
    return {levels[0], levels[1]};
  }
  // The tests compare list entries with this label, so they do not depend on the wording of the
  // field names.
  std::string Label(std::uint32_t code) { return Fact_LabelText(file_, 0, 0, code, 5, 0, 0, 0, 0); }
};

TEST_F(CustomSortOptionsTest, TheListsHoldTheColumnsAndFollowTheFirstChoice) {
  // Direction 0 on the first level and 1 on the second, so the two pairs of buttons must open on
  // different choices.
  Levels({IND_DATE_0, 0, 0, 0, {}}, {IND_LINE_0, 0, 0, 1, {}});
  std::string first, second, nothing;
  int entries = 0;
  bool second_on = false, second_up_on = false, first_up_on = true;
  EXPECT_EQ(Run(kSetCustom, 0,
                [&](HWND d) {
                  first = ListText(d, kSortOptFirstList);
                  second = ListText(d, kSortOptSecondList);
                  entries =
                      static_cast<int>(SendDlgItemMessage(d, kSortOptFirstList, CB_GETCOUNT, 0, 0));
                  EXPECT_EQ(IsDlgButtonChecked(d, kSortOptFirstDown), BST_CHECKED);
                  EXPECT_EQ(IsDlgButtonChecked(d, kSortOptSecondUp), BST_CHECKED);
                  // No sorting first: the second list follows, and both directions go.
                  Choose(d, kSortOptFirstList, 0);
                  nothing = ListText(d, kSortOptSecondList);
                  second_on = Enabled(d, kSortOptSecondList);
                  first_up_on = Enabled(d, kSortOptFirstUp);
                  // A field again: the second list comes back, its directions only with a field.
                  Choose(d, kSortOptFirstList, 1);
                  // Bringing the first level back enables the second list, yet its selection is
                  // still no sorting. Its direction buttons therefore wait until a column is
                  // picked there.
                  EXPECT_TRUE(Enabled(d, kSortOptSecondList));
                  EXPECT_FALSE(Enabled(d, kSortOptSecondUp));
                  Choose(d, kSortOptSecondList, 2);
                  second_up_on = Enabled(d, kSortOptSecondUp);
                  PostMessage(d, WM_COMMAND, IDCANCEL, 0);
                }),
            0);
  EXPECT_EQ(first, Label(IND_DATE_0));
  EXPECT_EQ(second, Label(IND_LINE_0));
  EXPECT_EQ(entries, 5) << "no sorting and the four columns";
  EXPECT_EQ(nothing, String_Load(4622));
  EXPECT_FALSE(second_on);
  EXPECT_FALSE(first_up_on);
  EXPECT_TRUE(second_up_on);
}

// Every row ends in OK. If the first level is no sorting, the second is stored as 0 even though
// entry 3 was picked for it, so a second level cannot stand without a first.
TEST_F(CustomSortOptionsTest, OkStoresTheLevelsThatAreRealFields) {
  struct Case {
    const char* name;
    int first, second;  // list entries: 0 no sorting, 1-4 the columns
    bool first_up, second_up;
    std::uint32_t want_first, want_second;
  };
  const Case cases[] = {
      {"two fields", 2, 3, false, true, IND_DATE_0, IND_LINE_0},
      {"no sorting first stores nothing for both", 0, 3, true, true, 0, 0},
      {"a second of no sorting", 1, 0, true, false, IND_NAME, 0},
      // The fourth column shows the first one's label: it is the first one.
      {"a label twice is the first column", 4, 2, true, true, IND_NAME, IND_DATE_0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The stored first field is a different one from what any row expects, so a dialog that wrote
    // nothing would show up.
    Levels({IND_LINE_0, 0, 0, 1, {}}, {IND_DATE_0, 0, 0, 1, {}});
    EXPECT_EQ(Run(kSetCustom, 0,
                  [&](HWND d) {
                    // The first list goes first, since choosing no sorting there resets the
                    // second. The second choice is then sent even when its list is disabled, as
                    // messages still reach a disabled control.
                    Choose(d, kSortOptFirstList, c.first);
                    Choose(d, kSortOptSecondList, c.second);
                    CheckRadioButton(d, kSortOptFirstUp, kSortOptFirstDown,
                                     c.first_up ? kSortOptFirstUp : kSortOptFirstDown);
                    CheckRadioButton(d, kSortOptSecondUp, kSortOptSecondDown,
                                     c.second_up ? kSortOptSecondUp : kSortOptSecondDown);
                    PostMessage(d, WM_COMMAND, IDOK, 0);
                  }),
              1);
    const auto [first, second] = Stored();
    EXPECT_EQ(first.field, c.want_first);
    EXPECT_EQ(second.field, c.want_second);
    EXPECT_EQ(first.ascending, c.first_up ? 1u : 0u);
    // The first level is also written to the plain sort keys, so both places must agree after OK.
    EXPECT_EQ(Get(kSetCustom, kStyleKeySortField), c.want_first);
    EXPECT_EQ(Get(kSetCustom, kStyleKeySortDirection), c.first_up ? 1u : 0u);
  }
}

// The first stored field is not among the columns, so it opens as no sorting. The second,
// IND_NAME, is a column but is shown as no sorting as well, because the second list follows the
// first.
TEST_F(CustomSortOptionsTest, AStoredFieldThatIsNoColumnShowsNoSorting) {
  Levels({IND_DATE_1, 0, 0, 9, {}}, {IND_NAME, 0, 0, 1, {}});
  std::string first, second;
  // Starts as true so that the expected false must come from the dialog.
  bool second_on = true;
  Run(kSetCustom, 0, [&](HWND d) {
    first = ListText(d, kSortOptFirstList);
    second = ListText(d, kSortOptSecondList);
    second_on = Enabled(d, kSortOptSecondList);
    EXPECT_EQ(IsDlgButtonChecked(d, kSortOptFirstUp), BST_CHECKED) << "9 counts as ascending";
    PostMessage(d, WM_COMMAND, IDCANCEL, 0);
  });
  EXPECT_EQ(first, String_Load(4622));
  EXPECT_EQ(second, String_Load(4622));
  EXPECT_FALSE(second_on);
}

}  // namespace
