// The program's own tree dialogs driven as a user drives them: the ancestor and descendant tree
// formats (their enabling rules, the questions before dragged boxes are dropped), the options and
// the generations dialogs, each OK stored as one step that Undo takes back.
#include <gtest/gtest.h>

#include "app/names/style_access.h"
#include "app/shell/frame/frame_state.h"
#include "app/store/style_keys.h"
#include "app/store/undo_steps.h"
#include "app/trees/ancestor/anc_layout.h"
#include "app/trees/ancestor/anc_view.h"
#include "app/trees/ancestor/anc_view_window.h"
#include "app/trees/descendant/desc_layout.h"
#include "app/trees/descendant/desc_view_window.h"
#include "app/trees/settings/tests/support/settings_fixture.h"
#include "app/views/boxes/box_positions.h"
#include "app/views/window/view_kinds.h"
#include "app/views/window/view_state.h"
#include "app/views/window/view_window.h"
#include "platform/win/dialog.h"
#include "platform/win/window.h"

namespace {

// The script finds a dialog by its caption, so these have to match the window text exactly.
constexpr const char* kAncFormat = "Tree Format for Ancestor Tree";
constexpr const char* kDscFormat = "Tree Format for Descendant Tree";

class TreeDialogs : public SettingsTest {
 protected:
  // A dragged box stored in the view's settings, as the view stores one.
  void StorePosition(ViewState* view) {
    // Adding the box and loading the positions belong together: the tests look both at the
    // property in the style set and at the flag in the view's record, and the second step brings
    // the view in line with the first.
    ASSERT_TRUE(BoxPos_Add(view, view->styleSet, 1, 0, 1, 0, 240, 240, 0));
    BoxPos_LoadForView(view, view->styleSet, 0);
    ASSERT_NE(Get(view->styleSetIndex, kStyleKeyStoredPositions), 0u);
  }
};

// The first three values are stored before the dialog opens. The four flags are the expected
// enabling of the controls 1010, 1016, 1017 and 1015, in that order.
struct AncEnableCase {
  std::uint32_t type, connection, overlap;
  bool layout, same_size, overlap_box, center;
};

TEST_F(TreeDialogs, AncestorFormatEnablesWhatTheTreeTypeAndConnectionsAllow) {
  // The two rows for type 1 with connection 0 differ in the overlap alone: centring is offered
  // only once boxes may cross page breaks. With connection 1 it is offered even at overlap 0, and
  // the overlap box itself is greyed.
  const AncEnableCase cases[] = {
      {0, 0, 1, false, false, false, false},  // fit to page
      {2, 0, 1, false, false, false, true},   // book
      {1, 0, 0, true, true, true, false},     // custom, detached, boxes kept off page breaks
      {1, 0, 1, true, true, true, true},
      {1, 1, 0, true, true, false, true},  // overlapping connections
  };
  Show(3);
  for (const AncEnableCase& c : cases) {
    SCOPED_TRACE(testing::Message() << "type " << c.type << " connection " << c.connection);
    Put(1, kStyleKeyTreeType, c.type);
    Put(1, kStyleKeyConnection, c.connection);
    Put(1, kStyleKeyOverlapPages, c.overlap);
    Then(kAncFormat, [&](HWND d) {
      // The radio buttons follow the stored numbers: types 0, 1 and 2 are the controls 1000 to
      // 1002, and connection n is control 1005 + n.
      EXPECT_TRUE(On(d, c.type == 0 ? 1000 : c.type == 1 ? 1001 : 1002));
      EXPECT_TRUE(On(d, 1005 + int(c.connection)));
      EXPECT_EQ(Enabled(d, 1010), c.layout);
      EXPECT_EQ(Enabled(d, 1016), c.same_size);
      EXPECT_EQ(Enabled(d, 1017), c.overlap_box);
      EXPECT_EQ(Enabled(d, 1015), c.center);
      Click(d, IDCANCEL);
    });
    // The command comes back only when the dialog has been closed, so the answer may refer to the
    // loop's own variables.
    ViewCommand(309);
  }
}

TEST_F(TreeDialogs, AncestorFormatClicksFollowTheSameRules) {
  Show(3);
  Put(1, kStyleKeyTreeType, 1);
  Put(1, kStyleKeyConnection, 0);
  Put(1, kStyleKeyOverlapPages, 0);
  // All the clicks fall within one run of the dialog with no OK between them, so each one has to
  // update the other controls at once.
  Then(kAncFormat, [](HWND d) {
    EXPECT_FALSE(Enabled(d, 1015));
    Click(d, 1017);  // boxes may now cross page breaks: centring matters
    EXPECT_TRUE(Enabled(d, 1015));
    Click(d, 1002);  // book: no layout, no box size, always centred
    EXPECT_FALSE(Enabled(d, 1011));
    EXPECT_FALSE(Enabled(d, 1016));
    EXPECT_TRUE(Enabled(d, 1015));
    Click(d, 1000);  // fit to page
    EXPECT_FALSE(Enabled(d, 1015));
    Click(d, 1001);
    Click(d, 1006);  // overlapping connections: the one box on, page breaks out of the question
    EXPECT_TRUE(On(d, 1006));
    EXPECT_FALSE(On(d, 1005));
    EXPECT_FALSE(Enabled(d, 1017));
    EXPECT_TRUE(Enabled(d, 1015));
    Click(d, IDCANCEL);
  });
  ViewCommand(309);
}

TEST_F(TreeDialogs, SettingsOfABookItemShowBookLayoutAndLockTheType) {
  Show(3);
  Put(1, kStyleKeyBookItem, 1);
  // The stored type is custom, yet the dialog shows book: being part of a book outweighs the
  // stored type, and none of the three choices can be changed.
  Put(1, kStyleKeyTreeType, 1);
  Then(kAncFormat, [](HWND d) {
    EXPECT_TRUE(On(d, 1002));
    for (int id : {1000, 1001, 1002}) EXPECT_FALSE(Enabled(d, id)) << id;
    Click(d, IDCANCEL);
  });
  ViewCommand(309);
  Put(2, kStyleKeyBookItem, 1);
  // The same for descendants: the stored layout is 0, but the book layout on control 1003 is
  // shown, and both layout choices are locked.
  Put(2, kStyleKeyDescBookLayout, 0);
  Show(4);
  Then(kDscFormat, [](HWND d) {
    EXPECT_TRUE(On(d, 1003));
    EXPECT_FALSE(Enabled(d, 1002));
    EXPECT_FALSE(Enabled(d, 1003));
    Click(d, IDCANCEL);
  });
  ViewCommand(309);
}

TEST_F(TreeDialogs, AncestorFormatStoresTheChoicesAsOneStepThatUndoTakesBack) {
  ViewState* view = Show(3);
  Put(1, kStyleKeyTreeType, 0);
  // Closes the setup as a step of its own. Otherwise the undo at the end could take back the type
  // set just above along with the dialog's changes.
  Undo_Begin(File(), 0);
  const std::uint32_t connection = Get(1, kStyleKeyConnection);
  const std::uint32_t layout = Get(1, kStyleKeyLayout);
  const std::uint32_t variable = Get(1, kStyleKeyVariableSize);
  Then(kAncFormat, [](HWND d) {
    Click(d, 1001);
    Click(d, 1007);  // fishtail
    Click(d, 1010);  // perfect
    // A click toggles a check box, so it is sent only when the box is off. Whatever the default,
    // the box ends up checked.
    if (!On(d, 1016)) Click(d, 1016);
    Click(d, IDOK);
  });
  ViewCommand(309);
  EXPECT_EQ(Get(1, kStyleKeyTreeType), 1u);
  EXPECT_EQ(Get(1, kStyleKeyConnection), 2u);
  EXPECT_EQ(Get(1, kStyleKeyLayout), 0u);
  // The property is the opposite of the check box: same size checked is stored as variable size 0.
  EXPECT_EQ(Get(1, kStyleKeyVariableSize), 0u);
  EXPECT_EQ(Undo_GetOp(File()), 24);
  EXPECT_NE(UsageLog().find("Anc Tree(TFormat)"), std::string::npos);
  EXPECT_NE(UsageLog().find("Fishtail"), std::string::npos);
  Undo_Toggle(File());
  EXPECT_EQ(Get(1, kStyleKeyTreeType), 0u);
  EXPECT_EQ(Get(1, kStyleKeyConnection), connection);
  EXPECT_EQ(Get(1, kStyleKeyLayout), layout);
  EXPECT_EQ(Get(1, kStyleKeyVariableSize), variable);
  // The view still has the record it had before, through both the OK and the undo.
  EXPECT_EQ(view, View_GetState(State().view_window));
}

TEST_F(TreeDialogs, LeavingCustomLayoutAsksAndDropsTheDraggedBoxesOnlyWhenAgreed) {
  ViewState* view = Show(3);
  Put(1, kStyleKeyTreeType, 1);
  StorePosition(view);
  Undo_Begin(File(), 0);
  // The one scripted reply goes to the first question. The second OK asks again, and there the
  // test lets the question be agreed to.
  answers_ = {IDCANCEL};
  // Two answers for the same caption: the cancelled question leaves the dialog open, so the next
  // time the loop goes idle the second answer finds it still up with its choice of 1000 kept.
  Then(kAncFormat, [](HWND d) {
    Click(d, 1000);
    Click(d, IDOK);  // the user cancels the question: the dialog stays
  });
  Then(kAncFormat, [this](HWND d) {
    ASSERT_EQ(boxes_.size(), 1u);
    EXPECT_TRUE(Says(boxes_[0], 222));
    // Nothing may be written before the question is agreed to, so the old type and the dragged box
    // are still stored at this point.
    EXPECT_NE(Get(1, kStyleKeyStoredPositions), 0u);
    EXPECT_EQ(Get(1, kStyleKeyTreeType), 1u);
    Click(d, IDOK);
  });
  ViewCommand(309);
  EXPECT_EQ(boxes_.size(), 2u);
  EXPECT_EQ(Get(1, kStyleKeyTreeType), 0u);
  EXPECT_EQ(Get(1, kStyleKeyStoredPositions), 0u);
  // The positions go from the view's own record too, not just from the style set. The undo below
  // must bring back the type and the positions together.
  EXPECT_EQ(view->hasStoredPositions, 0u);
  Undo_Toggle(File());
  EXPECT_EQ(Get(1, kStyleKeyTreeType), 1u);
  EXPECT_NE(Get(1, kStyleKeyStoredPositions), 0u);
}

TEST_F(TreeDialogs, DraggedBoxesKeepTheTreeUncentred) {
  ViewState* view = Show(3);
  // A book tree can normally be centred, as the enabling table above shows, so it is the dragged
  // box alone that greys control 1015 here.
  Put(1, kStyleKeyTreeType, 2);
  StorePosition(view);
  Then(kAncFormat, [](HWND d) {
    EXPECT_FALSE(Enabled(d, 1015));
    Click(d, IDCANCEL);
  });
  ViewCommand(309);
}

struct DescQuestionCase {
  bool book;
  int arrangement;    // control clicked under custom layout
  unsigned question;  // 0: none asked
  bool dropped;       // the stored positions are gone after OK
};

// The cases run on one file in this order, starting each time from custom layout and arrangement
// 0. Switching to book asks question 222, another arrangement asks 223, and clicking the
// arrangement already stored asks nothing and keeps the box.
TEST_F(TreeDialogs, DescendantFormatAsksOnlyWhenTheLayoutOfDraggedBoxesChanges) {
  const DescQuestionCase cases[] = {
      {true, 0, 222, true},
      {false, 1006, 223, true},
      {false, 1005, 0, false},  // the stored arrangement (automatic) again
  };
  for (const DescQuestionCase& c : cases) {
    SCOPED_TRACE(c.question);
    ViewState* view = Show(4);
    Put(2, kStyleKeyDescBookLayout, 0);
    Put(2, kStyleKeyDescArrangement, 0);
    // The first two cases drop the dragged box, so it has to be put back before the next one. A
    // box that is still there isn't added twice.
    if (Get(2, kStyleKeyStoredPositions) == 0) StorePosition(view);
    boxes_.clear();
    Then(kDscFormat, [&](HWND d) {
      if (c.book) {
        Click(d, 1003);
        EXPECT_FALSE(Enabled(d, 1005));
        EXPECT_FALSE(Enabled(d, 1010));
        EXPECT_TRUE(Enabled(d, 1009) || view->hasStoredPositions);
      } else {
        Click(d, c.arrangement);
      }
      Click(d, IDOK);
    });
    ViewCommand(309);
    if (c.question == 0) {
      EXPECT_TRUE(boxes_.empty());
    } else {
      ASSERT_EQ(boxes_.size(), 1u);
      EXPECT_TRUE(Says(boxes_[0], c.question));
    }
    EXPECT_EQ(Get(2, kStyleKeyStoredPositions) == 0, c.dropped);
    EXPECT_EQ(Get(2, kStyleKeyDescBookLayout), c.book ? 1u : 0u);
    if (!c.book) {
      // Control 1005 stands for arrangement 0 and 1006 for 1.
      EXPECT_EQ(Get(2, kStyleKeyDescArrangement), std::uint32_t(c.arrangement - 1005));
    }
  }
}

TEST_F(TreeDialogs, OptionsStoreEveryCheckBoxAndTheFanVariantsStoreZeroForWhatTheyLack) {
  Show(3);
  // Under tree type 2 check box 1001 is greyed, which the answer checks first.
  Put(1, kStyleKeyTreeType, 2);
  Then("Options for Ancestor Tree", [](HWND d) {
    EXPECT_FALSE(Enabled(d, 1001));  // a book shows every branch it has room for
    // Each box is clicked only if it isn't in the wanted state, as a click on one that is would
    // reverse it.
    if (!On(d, 1000)) Click(d, 1000);
    if (!On(d, 1002)) Click(d, 1002);
    if (On(d, 1003)) Click(d, 1003);
    Click(d, IDOK);
  });
  ViewCommand(294);
  EXPECT_EQ(Get(1, kStyleKeyLabelRows), 1u);
  EXPECT_EQ(Get(1, kStyleKeySiblings), 1u);
  EXPECT_EQ(Get(1, kStyleKeyDuplicates), 0u);
  EXPECT_EQ(Undo_GetOp(File()), 28);

  // Both values start at 1, so the 0 read afterwards must have been written by OK. A variant
  // without the control stores 0 rather than leaving the old value.
  Put(43, kStyleKeyLabelRows, 1);
  Put(43, kStyleKeyEmptyBranches, 1);
  Then("Options for Ancestor Tree", [](HWND d) {
    EXPECT_EQ(GetDlgItem(d, 1000), nullptr);
    Click(d, IDOK);
  });
  // Called directly with set 43, as the menu command would open the options of the view that is
  // showing.
  EXPECT_EQ(ViewOptions_Dialog(frame_, Props(43), 43, &State().current), 1);
  EXPECT_EQ(Get(43, kStyleKeyLabelRows), 0u);
  EXPECT_EQ(Get(43, kStyleKeyEmptyBranches), 0u);

  Put(44, kStyleKeyLabelRows, 1);
  Then("Options for Descendant Tree", [](HWND d) { Click(d, IDOK); });
  EXPECT_EQ(ViewOptions_Dialog(frame_, Props(44), 44, &State().current), 1);
  EXPECT_EQ(Get(44, kStyleKeyLabelRows), 0u);
}

TEST_F(TreeDialogs, TheDescendantViewsOptionsCommandOpensItsDialog) {
  Show(4);
  Then("Options for Descendant Tree", [](HWND d) {
    EXPECT_FALSE(Enabled(d, 1002));
    EXPECT_FALSE(IsWindowVisible(GetDlgItem(d, 1002)));
    Click(d, 1000);
    Click(d, IDOK);
  });
  // The answer is only queued above and runs inside the command, so this still reads the old
  // value. The click toggles the box, hence the comparison with before instead of a fixed number.
  const std::uint32_t before = Get(2, kStyleKeyLabelRows);
  ViewCommand(294);
  EXPECT_NE(Get(2, kStyleKeyLabelRows), before);
  Undo_Toggle(File());
  EXPECT_EQ(Get(2, kStyleKeyLabelRows), before);
}

TEST_F(TreeDialogs, TheCustomReportAndTheArchiveIndexHaveNoOptionsYet) {
  // No answer is queued because no dialog comes up for these sets: the call shows the message and
  // returns 0.
  for (int set : {8, 17}) {
    boxes_.clear();
    EXPECT_EQ(ViewOptions_Dialog(frame_, Props(set), set, &State().current), 0);
    ASSERT_EQ(boxes_.size(), 1u);
    EXPECT_EQ(boxes_[0], "Not implemented yet!");
  }
}

// ---- Generations ----

struct GenerationsCase {
  int set;
  std::uint32_t type;    // tree type of the ancestor sets
  std::uint32_t stored;  // 0x7000 before
  const char* shown;     // the field as the dialog opens
  const char* word;      // the generations' words beside it
  const char* refused;   // typed first: message 2162 (null: none)
  const char* typed;     // then typed and taken (null: OK as it opened)
  const char* typed_word;
  // 1 when a new number was stored. It is 0 when OK changed nothing: if the user typed nothing, or
  // if the number typed is the one already stored, as in the last case.
  int result;
  std::uint32_t after;
};

TEST_F(TreeDialogs, GenerationsAreLimitedByTheViewAndRefusedBeyondWithMessage2162) {
  // From five generations on, the ordinal in the words is the number less three: 10 gives the 7th
  // and 99 the 96th. Four is plain Great-Grandparents, three Grandparents, two "Individual and
  // Parents", and one just "Individual".
  const GenerationsCase cases[] = {
      // A fitted ancestor tree shows at most six, and stores nothing unless the user typed.
      {1, 0, 10, "6", "Individual through 3rd Great-Grandparents", nullptr, nullptr, nullptr, 0,
       10},
      {1, 0, 10, "6", "Individual through 3rd Great-Grandparents", "7", "5",
       "Individual through 2nd Great-Grandparents", 1, 5},
      {1, 1, 10, "10", "Individual through 7th Great-Grandparents", "100", "99",
       "Individual through 96th Great-Grandparents", 1, 99},
      {2, 0, 4, "4", "Individual through Great-Grandchildren", "0", "12",
       "Individual through 9th Great-Grandchildren", 1, 12},
      {9, 0, 10, "10", "Individual through 7th Great-Grandchildren", "251", "250",
       "Individual through 247th Great-Grandchildren", 1, 250},
      {34, 0, 3, "3", "Individual through Grandparents", nullptr, "2", "Individual and Parents", 1,
       2},
      {32, 0, 3, "3", "Individual through Grandchildren", nullptr, "1", "Individual", 1, 1},
      {54, 1, 4, "4", "Individual through Great-Grandparents", "x", "4",
       "Individual through Great-Grandparents", 0, 4},
  };
  for (const GenerationsCase& c : cases) {
    SCOPED_TRACE(testing::Message() << "set " << c.set << " stored " << c.stored);
    Put(c.set, kStyleKeyTreeType, c.type);
    Put(c.set, kStyleKeyGenerations, c.stored);
    // The stored number has to lie before this mark, so that the undo below goes back to it and no
    // further.
    Undo_Begin(File(), 0);
    boxes_.clear();
    // The script needs the exact caption, and it varies by set: 9 and the range 32 to 34 name
    // their view or report, while the others have the bare text.
    const char* caption_end = c.set == 9                   ? " for Outline Descendant Tree"
                              : c.set >= 32 && c.set <= 34 ? " for Genealogy Report"
                                                           : "";
    Then("# of Generations to Show" + std::string(caption_end), [&](HWND d) {
      char text[16] = {};
      GetDlgItemText(d, 1001, text, sizeof text);
      EXPECT_STREQ(text, c.shown);
      char word[64] = {};
      GetDlgItemText(d, 1002, word, sizeof word);
      EXPECT_STREQ(word, c.word);
      EXPECT_TRUE(Enabled(d, 1002));
      if (c.refused != nullptr) {
        Type(d, 1001, c.refused);
        EXPECT_FALSE(Enabled(d, 1002));
        // The last words stay, greyed.
        GetDlgItemText(d, 1002, word, sizeof word);
        EXPECT_STREQ(word, c.word);
        // OK on a refused number shows the message and leaves the dialog open, so the same answer
        // can go on to type a good one.
        Click(d, IDOK);
        ASSERT_EQ(boxes_.size(), 1u);
        // The upper limit depends on both set and type: 6 for set 1 fitted to the page, 250 for
        // set 9, otherwise 99. Set 2 also has type 0 here but keeps 99, which is why the set is
        // tested as well.
        const std::string bounds = c.set == 9 ? "250" : c.type == 0 && c.set == 1 ? "6" : "99";
        EXPECT_NE(boxes_[0].find("from 1 to " + bounds), std::string::npos) << boxes_[0];
      }
      if (c.typed != nullptr) {
        Type(d, 1001, c.typed);
        GetDlgItemText(d, 1002, word, sizeof word);
        EXPECT_STREQ(word, c.typed_word);
        EXPECT_TRUE(Enabled(d, 1002));
      }
      Click(d, IDOK);
    });
    EXPECT_EQ(ViewGenerations_Dialog(frame_, Props(c.set), c.set, &State().current, 0), c.result);
    EXPECT_EQ(Get(c.set, kStyleKeyGenerations), c.after);
    // Without a stored change there is no step of the dialog's to undo, and the toggle would act
    // on the setup instead.
    if (c.result != 0) {
      Undo_Toggle(File());
      EXPECT_EQ(Get(c.set, kStyleKeyGenerations), c.stored);
    }
  }
}

TEST_F(TreeDialogs, TheGenerationsCommandOfTheAncestorViewRebuildsItWithTheNewNumber) {
  Show(3);
  Put(1, kStyleKeyTreeType, 1);
  Put(1, kStyleKeyGenerations, 4);
  Then("# of Generations to Show", [](HWND d) {
    char word[64] = {};
    // The words follow the field while the user types: 4 opens as Great-Grandparents, and 2
    // changes it before OK is pressed.
    GetDlgItemText(d, 1002, word, sizeof word);
    EXPECT_STREQ(word, "Individual through Great-Grandparents");
    Type(d, 1001, "2");
    GetDlgItemText(d, 1002, word, sizeof word);
    EXPECT_STREQ(word, "Individual and Parents");
    Click(d, IDOK);
  });
  ViewCommand(293);
  EXPECT_EQ(Get(1, kStyleKeyGenerations), 2u);
  // The child and its two parents.
  const AncTreeState* record = AncTree_State(State().view_window);
  ASSERT_NE(record, nullptr);
  EXPECT_EQ(AncView_Row(record->anc, 1)->nodeCount, 3u);
}

TEST_F(TreeDialogs, TheDescendantViewShowsTheGenerationsAndOptionsItsDialogsStored) {
  // 4 has a son (2) and a grandson (1).
  Put(2, kStyleKeyGenerations, 4);
  Put(2, kStyleKeyLabelRows, 0);
  ViewState* v = Show(4);
  HWND view = State().view_window;
  // The chart has to start from 4 for there to be descendants to leave out, and the view takes up
  // the new individual only when it is rebuilt.
  State().current.current_ind = 4;
  View_Rebuild(v);
  ASSERT_NE(DescTreeView_Chart(view), nullptr);
  const std::uint32_t all = DescTreeView_Chart(view)->nodeCount;
  Then("# of Generations to Show", [](HWND d) {
    Type(d, 1001, "1");
    Click(d, IDOK);
  });
  ViewCommand(293);
  // The chart is asked for again instead of being kept from before, as the command rebuilds the
  // view. With one generation the son and the grandson drop out, so the count must fall.
  EXPECT_LT(DescTreeView_Chart(view)->nodeCount, all);
}

}  // namespace
