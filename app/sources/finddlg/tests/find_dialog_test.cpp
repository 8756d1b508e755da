// Find Individual from Edit > Find Individual in the real main frame over the real Family Page:
// a surname typed, the matches stepped through and shown, the status and buttons at the end, the
// criteria kept over a Cancel, the dialog held back by a view that does not show it, a deletion
// during a search; Add Individuals run once; where the dialog is placed.
#include "app/sources/finddlg/find_dialog.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "app/familypage/fpage.h"
#include "app/records/data_hooks.h"
#include "app/records/ind_flags.h"
#include "app/records/ind_record.h"
#include "app/shell/bars/menu_ops.h"
#include "app/shell/frame/search_context.h"
#include "app/sources/find/search.h"
#include "app/sources/finddlg/tests/support/finddlg_fixture.h"
#include "app/store/page_pool.h"
#include "app/views/tests/support/dialog_script.h"
#include "platform/win/input.h"

namespace {

constexpr int kCmdFind = 125;

class FindIndividualTest : public FindDlgFixture {
 protected:
  void SetUp() override {
    FindDlgFixture::SetUp();
    Person("John Smith");         // 1
    Person("Mary Jones", 2);      // 2
    Person("Peter Smithson");     // 3
    Person("Anne Goldsmith", 2);  // 4
    Person("Tom Brown");          // 5
    ShowView(kViewKindFamilyPage);
    Pump();  // the page settles (its field takes the focus) before the user asks for Find
  }

  SearchContext& Search() { return State().search; }

  // Edit > Find Individual, then the surname typed into the name field.
  HWND OpenAndType(const char* text) {
    EXPECT_TRUE(Choose(kCmdFind));
    Pump();
    HWND dialog = Search().dialog;
    EXPECT_NE(dialog, nullptr);
    if (dialog == nullptr) return nullptr;
    EXPECT_TRUE(IsWindowVisible(dialog));
    EXPECT_EQ(GetFocus(), GetDlgItem(dialog, kFindNameEdit));
    input_type_text(text);
    Pump();
    return dialog;
  }

  void Next(HWND dialog) {
    Click(dialog, kFindNext);
    Pump();
  }

  // The Family Page shows the individual as husband or wife.
  bool OnPage(std::uint32_t individual) {
    const FamPageState* page = FamPage_Record(State().view_window);
    return page != nullptr && (page->husband == individual || page->wife == individual);
  }

  int DefaultButton(HWND dialog) { return LOWORD(SendMessage(dialog, DM_GETDEFID, 0, 0)); }
};

TEST_F(FindIndividualTest, FindNextShowsEachMatchOnTheFamilyPageUntilTheLast) {
  HWND dialog = OpenAndType("smith");
  ASSERT_NE(dialog, nullptr);
  EXPECT_EQ(std::string(Search().criteria.nameText), "smith");
  EXPECT_EQ(DefaultButton(dialog), kFindNext);
  // "smith" is found inside Smithson and Goldsmith as well.
  const std::uint32_t expected[] = {1, 3, 4};
  for (std::uint32_t k = 0; k < 3; ++k) {
    Next(dialog);
    SCOPED_TRACE(k);
    EXPECT_EQ(Search().criteria.current, expected[k]);
    EXPECT_TRUE(OnPage(expected[k])) << "the Family Page shows the match";
    EXPECT_EQ(Text(dialog, kFindStatus), "Match " + std::to_string(k + 1) + ".");
  }
  EXPECT_EQ(State().view, kViewKindFamilyPage);
  // Past the last match: the search is finished, Find next is off and Cancel is the default.
  Next(dialog);
  EXPECT_EQ(Search().criteria.state, 2u);
  EXPECT_EQ(Text(dialog, kFindStatus), "Match 3 of 3.  No more matches.");
  EXPECT_FALSE(IsWindowEnabled(GetDlgItem(dialog, kFindNext)));
  EXPECT_EQ(DefaultButton(dialog), IDCANCEL);
  EXPECT_TRUE(OnPage(4));
  // Back to the second match: Find previous turns itself off and the focus goes to Cancel.
  Click(dialog, kFindPrevious);
  Click(dialog, kFindPrevious);
  Pump();
  EXPECT_EQ(Search().criteria.position, 1u);
  EXPECT_TRUE(OnPage(1));
  EXPECT_FALSE(IsWindowEnabled(GetDlgItem(dialog, kFindPrevious)));
  EXPECT_TRUE(IsWindowEnabled(GetDlgItem(dialog, kFindNext)));
  EXPECT_EQ(GetFocus(), GetDlgItem(dialog, IDCANCEL)) << "the dialog keeps the keyboard";
  // Restart goes back to the first match with a new search.
  Click(dialog, kFindRestart);
  Pump();
  EXPECT_EQ(Search().criteria.position, 1u);
  EXPECT_EQ(Search().criteria.count, 1u);
}

TEST_F(FindIndividualTest, TheMenuItemIsGreyedWhileTheDialogIsOpenAndNothingMatchedSaysSo) {
  HMENU edit = OpenPopup(kPopupEdit);
  EXPECT_EQ(ItemState(edit, kCmdFind), "E");
  const FamPageState* page = FamPage_Record(State().view_window);
  ASSERT_NE(page, nullptr);
  const std::uint32_t shown = page->husband;
  HWND dialog = OpenAndType("nobody");
  ASSERT_NE(dialog, nullptr);
  EXPECT_EQ(ItemState(OpenPopup(kPopupEdit), kCmdFind), "G");
  Next(dialog);
  ASSERT_FALSE(boxes_.empty());
  EXPECT_TRUE(Says(boxes_.back(), kMsgFindNoIndividual)) << boxes_.back();
  EXPECT_EQ(Search().criteria.state, 0u);
  EXPECT_EQ(FamPage_Record(State().view_window)->husband, shown) << "the page stays where it was";
  // Closing the dialog ends the search; the command is offered again.
  Click(dialog, IDCANCEL);
  Pump();
  EXPECT_EQ(Search().dialog, nullptr);
  EXPECT_EQ(ItemState(OpenPopup(kPopupEdit), kCmdFind), "E");
}

TEST_F(FindIndividualTest, CancelWithoutSearchingBringsBackThePreviousFieldAndValue) {
  HWND dialog = OpenAndType("jones");
  ASSERT_NE(dialog, nullptr);
  Next(dialog);
  EXPECT_TRUE(OnPage(2));
  Click(dialog, IDCANCEL);
  Pump();
  // Reopened: the last value is there; changing the field and cancelling drops the change.
  ASSERT_TRUE(Choose(kCmdFind));
  Pump();
  dialog = Search().dialog;
  ASSERT_NE(dialog, nullptr);
  EXPECT_EQ(Text(dialog, kFindNameEdit), "jones");
  HWND fields = GetDlgItem(dialog, kFindFieldCombo);
  SendMessage(fields, CB_SETCURSEL, 3, 0);
  SendMessage(dialog, WM_COMMAND, MAKEWPARAM(kFindFieldCombo, CBN_SELCHANGE),
              reinterpret_cast<LPARAM>(fields));
  EXPECT_NE(Search().criteria.fieldCode, unsigned{IND_NAME});
  Click(dialog, IDCANCEL);
  Pump();
  EXPECT_EQ(Search().criteria.fieldCode, unsigned{IND_NAME});
  EXPECT_EQ(std::string(Search().criteria.nameText), "jones");
}

// Stand-in views: what matters is which kind each new view is.
class FindHeldBackTest : public FrameFixture {};

TEST_F(FindHeldBackTest, AViewWithoutTheDialogHoldsTheRequestUntilTheFamilyPageReturns) {
  MakeFile(Path("held.gvx"), 3);
  OpenFile(Path("held.gvx"));
  SearchContext& search = State().search;
  ShowView(kViewKindAncestorTree);
  Command(kCmdFind);
  Pump();
  EXPECT_EQ(search.dialog, nullptr);
  EXPECT_EQ(search.active, 1u);
  ShowView(kViewKindFamilyPage);
  Pump();
  ASSERT_NE(search.dialog, nullptr);
  EXPECT_TRUE(IsWindowVisible(search.dialog));
  // Another view that does not show it closes the search.
  ShowView(kViewKindDescendantTree);
  EXPECT_EQ(search.dialog, nullptr);
  EXPECT_EQ(search.active, 0u);
}

TEST_F(FindHeldBackTest, TheScrapbookOpensFindPictureObjectOverItsOwnScrapbook) {
  MakeFile(Path("objects.gvx"), 2);
  OpenFile(Path("objects.gvx"));
  SearchContext& search = State().search;
  ShowView(kViewKindScrapbook);
  view_answers_[kMsgFindObjectPosition] = 9;
  Command(kCmdFind);
  Pump();
  ASSERT_NE(search.dialog, nullptr);
  EXPECT_EQ(search.kind, kFindKindObject);
  EXPECT_EQ(search.scopeInd, 1u) << "the scrapbook of the current individual";
  char caption[80] = {};
  GetWindowText(search.dialog, caption, sizeof caption);
  EXPECT_EQ(std::string(caption), "Find Picture/Object");
  // The object list starts at its second field; no picture preference is asked for here.
  EXPECT_EQ(search.criteria.fieldCode, unsigned{ATTCH_IN_SCRAPBOOK});
  ASSERT_FALSE(search.fieldList.empty());
  EXPECT_EQ(search.fieldList.front(), unsigned{ATTCH_NOT_IN_SHOW});
  // A scrapbook without objects: nothing matches, and the search starts again.
  SendMessage(search.dialog, WM_COMMAND, MAKEWPARAM(kFindNext, BN_CLICKED), 0);
  ASSERT_FALSE(boxes_.empty());
  EXPECT_TRUE(Says(boxes_.back(), kMsgFindNoObject)) << boxes_.back();
  EXPECT_EQ(search.criteria.state, 0u);
  view_answers_.erase(kMsgFindObjectPosition);
}

TEST_F(FindIndividualTest, ADeletionDuringTheSearchKeepsThePositionWithinTheMatches) {
  HWND dialog = OpenAndType("smith");
  ASSERT_NE(dialog, nullptr);
  for (int k = 0; k < 3; ++k) Next(dialog);
  Click(dialog, kFindPrevious);  // the shown match is Smithson (3), the second of three
  ASSERT_EQ(Search().criteria.current, 3u);
  const auto deleted = Data_Hooks().FindDlg_OnRecordDeleted;
  ASSERT_NE(deleted, nullptr) << "the find dialogs hear of deletions through the data layer";
  struct Case {
    std::uint32_t id;
    std::uint32_t position, count, current;
  };
  // A later match changes only the count; the shown one moves the search to the previous match;
  // a person who did not match changes nothing.
  const Case cases[] = {{4, 2, 2, 3}, {5, 2, 2, 3}, {3, 1, 1, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    deleted(&Search(), c.id);
    Ind_Delete(File(), c.id);
    EXPECT_EQ(Search().criteria.position, c.position);
    EXPECT_EQ(Search().criteria.count, c.count);
    EXPECT_EQ(Search().criteria.current, c.current);
    EXPECT_LE(Search().criteria.position, Search().criteria.count);
  }
  // The last match deleted: the search starts again.
  deleted(&Search(), 1);
  EXPECT_EQ(Search().criteria.state, 0u);
  EXPECT_EQ(Search().criteria.count, 0u);
}

TEST_F(FindIndividualTest, AddIndividualsMarksEveryMatchOrNothingForATreeChoice) {
  struct Case {
    unsigned field;
    const char* text;
    std::vector<std::uint32_t> marked;
  };
  const Case cases[] = {{IND_NAME, "smith", {1, 3, 4}}, {SRCH_DEC_TREE, "", {}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.field);
    Cache_ResetKind9(File(), 0);
    std::uint32_t chosen = 0;
    int result = -1;
    {
      DialogScript script({[&] {
        HWND dialog = GetActiveWindow();
        const auto& list = Search().fieldList;
        const auto at = std::find(list.begin(), list.end(), c.field);
        ASSERT_NE(at, list.end());
        HWND fields = GetDlgItem(dialog, kFindFieldCombo);
        SendMessage(fields, CB_SETCURSEL, static_cast<WPARAM>(at - list.begin()), 0);
        SendMessage(dialog, WM_COMMAND, MAKEWPARAM(kFindFieldCombo, CBN_SELCHANGE),
                    reinterpret_cast<LPARAM>(fields));
        if (c.text[0] != 0) SetDlgItemText(dialog, kFindNameEdit, c.text);
        if (c.field == SRCH_DEC_TREE) {
          EXPECT_TRUE(IsWindowVisible(GetDlgItem(dialog, kFindScopeText)));
        }
        DialogScript::PressOk();
      }});
      result = FindDlg_RunOnce(&Search(), frame_, File(), 2, kFindKindAdd, &chosen);
    }
    EXPECT_EQ(result, 1);
    EXPECT_EQ(chosen, c.field);
    std::vector<std::uint32_t> marked;
    for (std::uint32_t id = 1; id <= 5; ++id) {
      if (Ind_GetFlag(File(), id, IND_TEMP_1) != 0) marked.push_back(id);
    }
    EXPECT_EQ(marked, c.marked);
    EXPECT_EQ(Search().active, 0u) << "the modal run leaves the modeless state as it was";
  }
}

TEST(FindPlacement, MovedOnlyOffTheWindowToTheRoomierSideAndCentred) {
  const RECT area{0, 0, 1000, 800};
  struct Case {
    RECT dialog, window, expected;
  };
  const Case cases[] = {
      // Apart: left where it is.
      {{10, 10, 210, 110}, {400, 400, 600, 500}, {10, 10, 210, 110}},
      // Over a window low in the area: more room above, so to the top, centred.
      {{450, 500, 650, 600}, {300, 550, 700, 700}, {400, 0, 600, 100}},
      // Over a window high in the area: to the bottom.
      {{450, 100, 650, 200}, {300, 50, 700, 250}, {400, 700, 600, 800}},
  };
  for (const Case& c : cases) {
    const RECT got = FindDlg_Placement(c.dialog, c.window, area);
    EXPECT_EQ(got.left, c.expected.left);
    EXPECT_EQ(got.top, c.expected.top);
    EXPECT_EQ(got.right, c.expected.right);
    EXPECT_EQ(got.bottom, c.expected.bottom);
  }
}

}  // namespace
