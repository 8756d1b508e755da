// The individuals-to-include dialog driven headless: its buttons as one table of the group
// before and after, the batch form's refusal of an empty list and its caption, Cancel undoing
// the step, Cancel disabled for a read-only file, and a group that does not exist.
#include "app/sources/finddlg/ind_include.h"

#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "app/names/style_access.h"
#include "app/records/ind_flags.h"
#include "app/records/ind_group.h"
#include "app/shell/vlist/ind_ctrl.h"
#include "app/shell/vlist/vlist.h"
#include "app/sources/finddlg/find_dialog.h"
#include "app/sources/finddlg/tests/support/finddlg_fixture.h"
#include "app/sources/tools/sort_options.h"
#include "app/store/page_pool.h"
#include "app/store/style_keys.h"
#include "app/store/transaction.h"
#include "app/views/tests/support/dialog_script.h"
#include "wrapper/date_packed.h"
#include "wrapper/error.h"

namespace {

// Ids follow the order of the Person calls in a new file, so 1 to 7 in the tests' tables mean
// exactly the people created here. A person added before the last of them shifts the ids after it
// and breaks the expected sets.
class IndIncludeTest : public FindDlgFixture {
 protected:
  void SetUp() override {
    // The base opens the file that File() hands out, so it has to run before the first Person.
    FindDlgFixture::SetUp();
    // Grandparents 1 and 2, their children 3 and 4, 3's wife 5 and their son 6; 7 unrelated.
    Person("Adam Stone");    // 1
    Person("Eve Stone", 2);  // 2
    Person("Cain Stone");    // 3
    Person("Abel Stone");    // 4
    Person("Ada Hill", 2);   // 5
    Person("Enoch Stone");   // 6
    Person("Zed Other");     // 7
    Couple(1, 2, {3, 4});
    Couple(3, 5, {6});
    // Ends the set-up as a step of its own, so that a Cancel takes back what the dialog did and
    // leaves the family standing.
    DB_Commit(File());
  }

  // Reads the stored group, not the dialog's list. A set drops order and repeats, so comparisons
  // with it test membership alone.
  std::set<std::uint32_t> Group() {
    std::set<std::uint32_t> members;
    const std::uint32_t n = Group_GetCount(File(), kGroupCommon);
    for (std::uint32_t i = 0; i < n; ++i)
      members.insert(Group_GetAt(File(), kGroupCommon, i, nullptr));
    return members;
  }

  // Puts the row of the individual current in one of the two lists.
  static void Select(HWND dialog, int list, std::uint32_t individual) {
    HWND control = GetDlgItem(dialog, list);
    // The control is asked for its current row, so the search moves through the rows with VLM_GOTO
    // and stops on the match, which leaves that row current for the button pressed next.
    for (std::int32_t p = 0; p < IndCtrl_GetCount(control); ++p) {
      SendMessage(control, VLM_GOTO, 0, p);
      if (IndCtrl_GetSelected(control) == individual) return;
    }
    // The failure doesn't stop the test: the script goes on with the last row current, and a later
    // mismatch may be a result of this one.
    ADD_FAILURE() << "no row for " << individual;
  }

  int Run(std::deque<std::function<void()>> steps, int batch = 0, int undo = 1) {
    // The script has to exist before the dialog opens, because IndIncDlg_Run returns only once the
    // dialog is closed and the steps run meanwhile. The result is 1 after OK and 0 after Cancel.
    DialogScript script(std::move(steps));
    return IndIncDlg_Run(frame_, &State().current, 0, 0, &State().search, kGroupCommon, batch,
                         undo);
  }
};

TEST_F(IndIncludeTest, EachButtonChangesTheIncludedGroupAsItSays) {
  using Members = std::set<std::uint32_t>;
  struct Case {
    const char* name;
    Members before;
    int list;  // the list whose row is chosen first (0: none)
    std::uint32_t row;
    int button;
    Members after;
  };
  // Ancestors of 6 are its parents 3 and 5, then 3's parents 1 and 2; 6 itself is included and its
  // uncle 4 is not. Descendants of 1 are 1, 3, 4 and 6, without the spouses 2 and 5, and 7 stays
  // because the button adds to the group already there.
  const Case cases[] = {
      {"one", {}, kIndIncAvailable, 7, kIndIncAddOne, {7}},
      {"everybody", {7}, 0, 0, kIndIncAddAll, {1, 2, 3, 4, 5, 6, 7}},
      {"ancestors", {}, kIndIncAvailable, 6, kIndIncAncestors, {1, 2, 3, 5, 6}},
      {"descendants", {7}, kIndIncAvailable, 1, kIndIncDescendants, {1, 3, 4, 6, 7}},
      {"take one out", {3, 4}, kIndIncIncluded, 4, kIndIncRemoveOne, {3}},
      {"take all out", {1, 2, 3}, 0, 0, kIndIncRemoveAll, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The cases share one file and an accepted dialog keeps its group, so each case starts by
    // replacing what the last one left.
    Group_Clear(File(), kGroupCommon);
    for (std::uint32_t id : c.before) Group_Add(File(), kGroupCommon, id);
    Ind_SetFlag(File(), 7, IND_TEMP_1, 1);  // a stale mark, cleared as the dialog opens
    Members shown;
    const int result = Run({[&] {
      HWND dialog = GetActiveWindow();
      EXPECT_EQ(Ind_GetFlag(File(), 7, IND_TEMP_1), 0);
      // Including somebody doesn't take them out of the available list: it has seven rows even
      // when the case begins with people in the group.
      EXPECT_EQ(IndCtrl_GetCount(GetDlgItem(dialog, kIndIncAvailable)), 7);
      if (c.list != 0) Select(dialog, c.list, c.row);
      Click(dialog, c.button);
      HWND included = GetDlgItem(dialog, kIndIncIncluded);
      // The rows are read before OK, while the control still exists, and compared with the stored
      // group afterwards.
      for (std::int32_t p = 0; p < IndCtrl_GetCount(included); ++p) {
        SendMessage(included, VLM_GOTO, 0, p);
        shown.insert(IndCtrl_GetSelected(included));
      }
      DialogScript::PressOk();
    }});
    EXPECT_EQ(result, 1);
    EXPECT_EQ(Group(), c.after);
    EXPECT_EQ(shown, c.after) << "the included list shows the group";
    for (std::uint32_t id = 1; id <= 7; ++id)
      EXPECT_EQ(Ind_GetFlag(File(), id, IND_TEMP_1), 0) << id;
  }
}

// The steps alternate between two windows: the include dialog, the search it opens, the include
// dialog again, the second search, and the include dialog for the final OK.
TEST_F(IndIncludeTest, FindAddsWhomTheSearchFindsAndFindRemovesThemAgain) {
  Group_Clear(File(), kGroupCommon);
  // Builds a script step that runs after this call has returned, so the name is captured by value.
  // The step also checks that typed text reaches the shared search criteria before OK is pressed.
  const auto search_for = [this](const char* name) {
    return [this, name] {
      HWND dialog = GetActiveWindow();
      SetDlgItemText(dialog, kFindNameEdit, name);
      EXPECT_EQ(std::string(State().search.criteria.nameText), name);
      DialogScript::PressOk();
    };
  };
  // Posted, not sent: a sent command would return only when the search dialog closed, and this
  // step would then block the one meant to close it.
  const int result = Run({[&] { PostMessage(GetActiveWindow(), WM_COMMAND, kIndIncFindAdd, 0); },
                          search_for("stone"),
                          [&] {
                            // The lower-case "stone" finds the five people named Stone; Ada Hill
                            // (5) and Zed Other (7) stay out.
                            EXPECT_EQ(Group(), (std::set<std::uint32_t>{1, 2, 3, 4, 6}));
                            PostMessage(GetActiveWindow(), WM_COMMAND, kIndIncFindRemove, 0);
                          },
                          [&] {
                            char caption[80] = {};
                            GetWindowText(GetActiveWindow(), caption, sizeof caption);
                            EXPECT_EQ(std::string(caption), "Remove Individuals");
                            search_for("cain")();
                          },
                          DialogScript::PressOk});
  EXPECT_EQ(result, 1);
  // "cain" matches 3 alone, so the other four found earlier remain.
  EXPECT_EQ(Group(), (std::set<std::uint32_t>{1, 2, 4, 6}));
}

TEST_F(IndIncludeTest, BatchFormRefusesAnEmptyListAndCancelUndoesTheStep) {
  Group_Clear(File(), kGroupCommon);
  // Commits the cleared group, so the empty group is the state Cancel returns to.
  DB_Commit(File());
  // The answer for the message box that refuses the empty list.
  answers_ = {IDOK};
  const int result = Run({[&] {
                           HWND dialog = GetActiveWindow();
                           char caption[80] = {};
                           GetWindowText(dialog, caption, sizeof caption);
                           EXPECT_EQ(std::string(caption), "Individuals to Print");
                           EXPECT_TRUE(IsWindowVisible(GetDlgItem(dialog, kIndIncSortOrder)));
                           Click(dialog, IDOK);  // refused: nobody is included
                           EXPECT_EQ(GetActiveWindow(), dialog);
                           Select(dialog, kIndIncAvailable, 2);
                           Click(dialog, kIndIncAddOne);
                           DialogScript::PressCancel();
                         }},
                         1, 1);
  EXPECT_EQ(result, 0);
  // Fatal, since back() on an empty list of boxes would be undefined.
  ASSERT_FALSE(boxes_.empty());
  EXPECT_TRUE(Says(boxes_.back(), kStrIndIncNobody)) << boxes_.back();
  EXPECT_TRUE(Group().empty()) << "Cancel undid the inclusion";
}

// The batch form over a view's settings: "Sort order..." opens the sort dialog on them, the
// included list takes the order chosen, OK keeps it in the settings and Cancel takes it back
// with the rest of the run, a change made before the sort too. Without settings there is no
// order to change.
TEST_F(IndIncludeTest, SortOrderReordersTheIncludedListInTheCallersSettings) {
  constexpr int kViewSet = 5;
  const StyleSet settings = Style_GetSet(File(), kViewSet);
  // Births: Abel 1950, Zed 1900, Cain 1925.
  for (const auto& [id, year] : {std::pair{4u, 1950}, {7u, 1900}, {3u, 1925}}) {
    // The years make the two orders differ: by birth 7, 3, 4, but by name 7, 4, 3.
    const PackedDate born = DateSet(static_cast<std::uint16_t>(year), 1, 1, kDateExact);
    Ind_SetFactDate(File(), id, IND_DATE_0, date_low(born), date_high(born));
  }
  Style_SetValue(File(), settings, 0, 0, kStyleKeySortField, kSortFieldLastName, 0);
  Style_SetValue(File(), settings, 0, 0, kStyleKeySortDirection, 1, 0);
  Group_Clear(File(), kGroupCommon);
  for (std::uint32_t id : {3u, 4u, 7u}) Group_Add(File(), kGroupCommon, id);
  DB_Commit(File());
  // Keeps the rows in a vector because their order is what this test compares, unlike Group().
  const auto rows = [](HWND dialog) {
    std::vector<std::uint32_t> order;
    HWND included = GetDlgItem(dialog, kIndIncIncluded);
    for (std::int32_t p = 0; p < IndCtrl_GetCount(included); ++p) {
      SendMessage(included, VLM_GOTO, 0, p);
      order.push_back(IndCtrl_GetSelected(included));
    }
    return order;
  };
  using Order = std::vector<std::uint32_t>;
  // The Cancel round comes first because it must restore the group and the sort field. The OK
  // round changes both, so after it the opening order 7, 4, 3 would no longer hold.
  for (const bool keep : {false, true}) {
    SCOPED_TRACE(keep);
    DialogScript script({[&] {
                           HWND dialog = GetActiveWindow();
                           EXPECT_TRUE(IsWindowEnabled(GetDlgItem(dialog, kIndIncSortOrder)));
                           EXPECT_EQ(rows(dialog), (Order{7, 4, 3})) << "by name: Other, Stone";
                           Select(dialog, kIndIncIncluded, 7);
                           // Removing 7 ahead of the sort shows whether Cancel reaches back past
                           // the sort dialog to earlier changes.
                           Click(dialog, kIndIncRemoveOne);  // before the sort
                           PostMessage(dialog, WM_COMMAND, kIndIncSortOrder, 0);
                         },
                         [&] {
                           HWND sort = GetActiveWindow();
                           // Birth date, oldest first.
                           CheckRadioButton(sort, kSortOptFirst, kSortOptNone, kSortOptFirst + 2);
                           DialogScript::PressOk();
                         },
                         [&] {
                           HWND dialog = GetActiveWindow();
                           // Cain (1925) now precedes Abel (1950); by name they stood the other
                           // way round.
                           EXPECT_EQ(rows(dialog), (Order{3, 4}));
                           if (keep) {
                             DialogScript::PressOk();
                           } else {
                             DialogScript::PressCancel();
                           }
                         }});
    const int result = IndIncDlg_RunForSettings(frame_, &State().current, settings, kViewSet,
                                                &State().search, kGroupCommon, 1, 1);
    EXPECT_EQ(result, keep ? 1 : 0);
    EXPECT_EQ(Style_GetValue(File(), settings, 0, 0, kStyleKeySortField),
              keep ? kSortFieldBirthDate : kSortFieldLastName);
    EXPECT_EQ(Group(), keep ? (std::set<std::uint32_t>{3, 4}) : (std::set<std::uint32_t>{3, 4, 7}));
  }
  // The plain form has no settings: its button stays disabled.
  DialogScript plain({[&] {
    EXPECT_FALSE(IsWindowEnabled(GetDlgItem(GetActiveWindow(), kIndIncSortOrder)));
    DialogScript::PressCancel();
  }});
  IndIncDlg_Run(frame_, &State().current, 0, 0, &State().search, kGroupCommon, 1, 1);
}

TEST_F(IndIncludeTest, CancelIsDisabledForAReadOnlyFile) {
  const std::string path = Path("ro.gvx");
  MakeFile(path, 3);
  OpenFile(path, true);
  const int result = Run({[&] {
                           HWND dialog = GetActiveWindow();
                           EXPECT_FALSE(IsWindowEnabled(GetDlgItem(dialog, IDCANCEL)));
                           // Click sends the command straight to the dialog, which a disabled
                           // button doesn't prevent, so the dialog's own handling has to ignore
                           // it.
                           Click(dialog, IDCANCEL);
                           EXPECT_EQ(GetActiveWindow(), dialog) << "Cancel does nothing";
                           DialogScript::PressOk();
                         }},
                         0, 0);
  EXPECT_EQ(result, 1);
}

TEST_F(IndIncludeTest, AGroupThatDoesNotExistIsANumberedErrorAndNoDialog) {
  for (std::uint32_t group : {0u, 1u, 5u, 40u}) {
    SCOPED_TRACE(group);
    // No script is set up here, as the error has to come before a dialog opens; one that did open
    // would have no step to close it.
    ErrorFrame frame;
    const ErrorCode code = frame.Run(
        [&] { IndIncDlg_Run(frame_, &State().current, 0, 0, &State().search, group, 0, 0); });
    EXPECT_EQ(code, kErrIndIncNoGroup);
    // Clears the error so that the next group number starts without it.
    ErrorClear();
  }
}

}  // namespace
