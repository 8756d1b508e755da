// The settings dialogs of the other views: the timeline's format and historical events, the
// predefined report choice, the box formats by view, and the records the dialog library's tree
// dialogs get and give back (doubles of the library stand in for the user).
#include <gtest/gtest.h>

#include <cstring>

#include "app/names/prefs.h"
#include "app/records/family_links.h"
#include "app/records/ind_flags.h"
#include "app/records/marriage.h"
#include "app/shell/frame/frame_state.h"
#include "app/store/field_table.h"
#include "app/store/style_keys.h"
#include "app/store/undo_steps.h"
#include "app/trees/settings/settings_internal.h"
#include "app/trees/settings/tests/support/settings_fixture.h"
#include "app/trees/settings/tree_styles.h"
#include "gvxmfc/gvxmfc.h"
#include "platform/win/dialog.h"
#include "platform/win/list_box.h"
#include "platform/win/message_queue.h"
#include "platform/win/window.h"
#include "wrapper/string_res.h"

namespace {

// Saves the library's dialog pointers before each test and puts them back afterwards, so a double
// that one test installs in Settings_Library() can't answer for the library in the next. Derived
// tests may therefore overwrite those pointers freely.
class ViewDialogs : public SettingsTest {
 protected:
  void SetUp() override {
    SettingsTest::SetUp();
    saved_ = Settings_Library();
  }
  void TearDown() override {
    Settings_Library() = saved_;
    SettingsTest::TearDown();
  }
  FrameDoc* Doc() { return &State().current; }

 private:
  SettingsLibrary saved_{};
};

// ---- Timeline ----

TEST_F(ViewDialogs, TheHistoricalEventsMaskKeepsOnlyItsTenKinds) {
  // All 32 bits are set, including those beyond the ten kinds, so the test shows both what the
  // events dialog makes of them and what undo brings back.
  Put(47, kStyleKeyEventMask, 0xFFFFFFFF);
  Put(47, kStyleKeyTickEvery, 2);
  Undo_Begin(File(), 0);
  // The steps are scripted before ViewFormat_Dialog is called because that call returns only once
  // the dialog has closed. Clicking 1010 opens the events dialog on top of the timeline's, so the
  // third step is back in the timeline dialog.
  Then("Format for Timeline", [](HWND d) { Click(d, 1010); });
  Then("Choose Historical Events", [](HWND d) {
    for (int id = 1000; id <= 1009; ++id) EXPECT_TRUE(On(d, id)) << id;
    Click(d, 1002);  // no economics
    Click(d, IDOK);
  });
  Then("Format for Timeline", [](HWND d) {
    Click(d, 1002);  // 100 years an inch
    Click(d, IDOK);
  });
  EXPECT_EQ(ViewFormat_Dialog(frame_, Props(47), 47, Doc(), 0), 1);
  // Box 1002 stands for bit 2, as boxes start at 1000. Rebuilding the mask from the ten boxes
  // drops the higher bits, and clearing 0x4 from 0x3FF leaves 0x3FB.
  EXPECT_EQ(Get(47, kStyleKeyEventMask), 0x3FFu & ~0x4u);
  EXPECT_EQ(Get(47, kStyleKeyTimelineScale), 2u);
  EXPECT_EQ(Undo_GetOp(File()), 73);
  Undo_Toggle(File());
  // Undo restores the stored value as it was, with the bits that no box shows, rather than the
  // mask cut to ten kinds.
  EXPECT_EQ(Get(47, kStyleKeyEventMask), 0xFFFFFFFFu);
}

// Covers two ways out that must leave the settings alone: cancelling the nested events dialog, and
// having a tick value refused and then cancelling the timeline dialog itself.
TEST_F(ViewDialogs, CancelledEventsAndARefusedTickMarkStoreNothing) {
  // 0x21 is bits 0 and 5, boxes 1000 and 1005. The click on 1000 below would turn it into 0x20 if
  // the cancelled dialog were taken over.
  Put(47, kStyleKeyEventMask, 0x21);
  Put(47, kStyleKeyTickEvery, 2);
  Then("Format for Timeline", [](HWND d) { Click(d, 1010); });
  Then("Choose Historical Events", [](HWND d) {
    Click(d, 1000);
    Click(d, IDCANCEL);
  });
  Then("Format for Timeline", [this](HWND d) {
    Type(d, 1003, "11");
    // A refused OK leaves the dialog up with one message box shown, so the step has to end it with
    // Cancel; otherwise ViewFormat_Dialog would not return.
    Click(d, IDOK);
    ASSERT_EQ(boxes_.size(), 1u);
    EXPECT_NE(boxes_[0].find("from 1 to 10"), std::string::npos) << boxes_[0];
    Click(d, IDCANCEL);
  });
  EXPECT_EQ(ViewFormat_Dialog(frame_, Props(47), 47, Doc(), 0), 0);
  EXPECT_EQ(Get(47, kStyleKeyEventMask), 0x21u);
  EXPECT_EQ(Get(47, kStyleKeyTickEvery), 2u);
}

// ---- Predefined reports ----

struct ReportCase {
  // The style set of the view that asks for the dialog.
  int set;
  // List position expected to be selected when the dialog opens, derived from the set.
  int preselected;
  int chosen;   // position picked
  int command;  // posted to the main window
};

// Each case opens the dialog from a different view, picks a position and follows the result
// through the posted command and the two preference words that some reports set.
TEST_F(ViewDialogs, TheReportChoicePostsTheChosenReportsCommandAndRemembersItsFormat) {
  // The first row confirms the preselected report itself; the others move away from it. Set 39,
  // for instance, opens on position 10, and picking position 9 gives command 236.
  const ReportCase cases[] = {
      {18, 2, 2, 220},
      {39, 10, 9, 236},
      {5, 1, 0, 208},
      {49, 11, 1, 205},
  };
  for (const ReportCase& c : cases) {
    SCOPED_TRACE(c.set);
    // Both words go back to 1 for each case, so a 9 or a 6 found afterwards was written by this
    // case and not left over from an earlier one.
    Prefs_SetWord120(File(), 1);
    Prefs_SetWord122(File(), 1);
    Then("Report Format", [&](HWND d) {
      // Twelve entries means the LDS formats are off in the test file; with them on the list has
      // fourteen.
      EXPECT_EQ(SendDlgItemMessage(d, 1020, LB_GETCOUNT, 0, 0), 12);
      EXPECT_EQ(SendDlgItemMessage(d, 1020, LB_GETCURSEL, 0, 0), c.preselected);
      SendDlgItemMessage(d, 1020, LB_SETCURSEL, WPARAM(c.chosen), 0);
      Click(d, IDOK);
    });
    // The result is 0 even after OK, because the choice changes nothing in the view that asked.
    // The effect shows in the message queue instead.
    EXPECT_EQ(ViewFormat_Dialog(frame_, Props(c.set), c.set, Doc(), 0), 0);
    MSG msg{};
    // PM_REMOVE takes the command off the queue, so the next case can't mistake it for its own.
    ASSERT_TRUE(PeekMessage(&msg, frame_, WM_COMMAND, WM_COMMAND, PM_REMOVE));
    EXPECT_EQ(int(LOWORD(msg.wParam)), c.command);
    // Only command 208 writes word 122 and only 205 writes word 120. The other commands must leave
    // both at 1.
    EXPECT_EQ(Prefs_GetWord122(File()), c.command == 208 ? 9 : 1);
    EXPECT_EQ(Prefs_GetWord120(File()), c.command == 205 ? 6 : 1);
  }
  EXPECT_NE(UsageLog().find("Report Format Selected"), std::string::npos);
}

// ---- Box formats ----

TEST_F(ViewDialogs, EachViewsBoxFormatShowsItsGroupsAndKeepsTheHiddenValues) {
  // Set 12 hides the border group, so this 4 can't be seen or changed in the dialog. It has to
  // come through OK unaltered.
  Put(12, kStyleKeyBorderStyle, 4);
  Put(12, kStyleKeyBoxStyle, 1);
  Undo_Begin(File(), 0);
  Then(String_Load(2141), [](HWND d) {
    EXPECT_TRUE(IsWindowVisible(GetDlgItem(d, 1003)));
    EXPECT_FALSE(IsWindowVisible(GetDlgItem(d, 1203)));
    EXPECT_FALSE(Enabled(d, 1203));
    EXPECT_TRUE(On(d, 1002));
    // The box style buttons count from 1001: the stored 1 shows as 1002, and 1004 is stored as 3.
    // The line buttons count from 1101, so 1103 becomes 2.
    Click(d, 1004);  // double box
    Click(d, 1103);  // dashed lines
    EXPECT_FALSE(On(d, 1002));
    Click(d, IDOK);
  });
  EXPECT_EQ(ViewStyles_Dialog(frame_, Props(12), 12, Doc(), 0, nullptr), 1);
  EXPECT_EQ(Get(12, kStyleKeyBoxStyle), 3u);
  EXPECT_EQ(Get(12, kStyleKeyLineStyle), 2u);
  EXPECT_EQ(Get(12, kStyleKeyBorderStyle), 4u);
  EXPECT_NE(UsageLog().find("Double"), std::string::npos);
  Undo_Toggle(File());
  // The undo step covers the dialog's changes, so the box style returns from 3 to the 1 stored at
  // the start.
  EXPECT_EQ(Get(12, kStyleKeyBoxStyle), 1u);

  // The calendar shows lines and borders but no box styles; its caption is its own.
  Then(String_Load(2137), [](HWND d) {
    EXPECT_FALSE(IsWindowVisible(GetDlgItem(d, 1001)));
    EXPECT_TRUE(IsWindowVisible(GetDlgItem(d, 1201)));
    EXPECT_TRUE(IsWindowVisible(GetDlgItem(d, 1010)));
    Click(d, IDCANCEL);
  });
  EXPECT_EQ(ViewStyles_Dialog(frame_, Props(3), 3, Doc(), 0, nullptr), 0);
}

// ---- Tree styles ----

TreeStyleRec seen_rec;
// Starts at -1, which is no tree type, so a test can tell whether the double was called at all.
int seen_type = -1;
// What the pretended user changes in the record; null means the user changed nothing. A plain
// function pointer, so the lambdas given to it can't capture. It outlives a test, which is why
// tests set it back to null.
void (*edit_rec)(TreeStyleRec*) = nullptr;

// Stands in for the library's tree styles dialog and answers 1, as for OK. Whether anything gets
// stored then depends on the caller comparing the record with the settings.
std::int32_t tree_styles_double(HWND, std::int32_t type, TreeStyleRec* rec) {
  seen_type = type;
  // The copy is taken before edit_rec runs, so seen_rec holds what the dialog was given and not
  // what the user made of it.
  std::memcpy(&seen_rec, rec, sizeof *rec);
  if (edit_rec != nullptr) edit_rec(rec);
  return 1;
}

// One call of TreeStyles_DefaultSecond: the tree type, the first individual, whether the marriages
// count as married, and the second individual expected, 0 for none.
struct SecondCase {
  int type;
  std::uint32_t ind;
  bool married;
  std::uint32_t expected;
};

TEST_F(ViewDialogs, TheSecondIndividualOfTheHighlightFollowsTheTreeType) {
  // 1 is the child of 2 and 3 (marriage 1); 2 the child of 4 and 5 (marriage 2).
  FamilyFile* file = File();
  // Individual 2 in tree type 1 shows the fallback: married, the second is the spouse 3; not
  // married, it is the first child 1.
  const SecondCase cases[] = {
      {0, 1, false, 2}, {4, 2, false, 4}, {8, 1, false, 2},  // father
      {1, 2, true, 3},  {1, 2, false, 1}, {5, 2, true, 3},   // spouse, else first child
      {2, 2, true, 3},  {6, 1, false, 2}, {3, 4, false, 0},  // spouse, father, none
      {7, 1, false, 0},
  };
  const std::uint32_t m1 = Ind_GetPreferredParents(file, 1);
  const std::uint32_t m2 = Ind_GetPreferredParents(file, 2);
  ASSERT_NE(m1, 0u);
  ASSERT_NE(m2, 0u);
  for (const SecondCase& c : cases) {
    SCOPED_TRACE(testing::Message() << "type " << c.type << " individual " << c.ind);
    Mrg_SetKind(file, m1, MRG_KIND, c.married ? 2 : 1);
    Mrg_SetKind(file, m2, MRG_KIND, c.married ? 2 : 1);
    // The marriage in which the individual is a partner: 2 and 3 share marriage 1, and 4 is in
    // marriage 2. Individual 1 appears here only as a child and gets 0.
    const std::uint32_t marriage = c.ind == 2 || c.ind == 3 ? m1 : c.ind == 4 ? m2 : 0;
    EXPECT_EQ(TreeStyles_DefaultSecond(file, c.ind, marriage, c.type), c.expected);
  }
}

TEST_F(ViewDialogs, TreeStylesGetTheViewsSettingsWithDeletedIndividualsReplaced) {
  Settings_Library().TreeStylesDialog = tree_styles_double;
  edit_rec = nullptr;
  Put(1, 0x6000, 2);      // line style
  Put(1, 0x70800, 0xFF);  // female fill
  Put(1, 0x7E800, 4);     // first individual, deleted below
  Put(1, 0x7F000, 5);
  // Deleting 4 after it was stored as the first of the pair makes the stored pair 4 and 5
  // unusable, although 5 is still alive. Both members are then replaced, not just the deleted one.
  Ind_SetFlag(File(), 4, IND_DELETED, 1);
  Show(3);
  State().current.current_ind = 1;
  ViewCommand(310);
  EXPECT_EQ(seen_type, 0);
  EXPECT_EQ(seen_rec.line_style, 2);
  EXPECT_EQ(seen_rec.boxes[0].fill_color, 0xFF);
  // The current individual, and for an ancestor tree its father.
  EXPECT_EQ(seen_rec.highlight_first, 1);
  EXPECT_EQ(seen_rec.highlight_second, 2);
  EXPECT_EQ(seen_rec.dashed_unavailable, Prefs_GetFlag4000(File()));
  ASSERT_NE(seen_rec.name_of, nullptr);
  ASSERT_NE(seen_rec.pair_in_tree, nullptr);
  // A stored pair of live individuals is kept.
  Put(1, 0x7E800, 3);
  // The pair is now 3 and 5, both alive. It must win over the current individual 1 and its father
  // 2.
  ViewCommand(310);
  EXPECT_EQ(seen_rec.highlight_first, 3);
  EXPECT_EQ(seen_rec.highlight_second, 5);
  // The descendant tree is tree type 1.
  ShowView(4);
  ViewCommand(310);
  EXPECT_EQ(seen_type, 1);
}

// The double answers OK both times, so the result and the undo step must come from a comparison
// with the stored settings, not from the button pressed.
TEST_F(ViewDialogs, AnUnchangedSheetStoresNothingAndAChangedOneIsOneStep) {
  Settings_Library().TreeStylesDialog = tree_styles_double;
  Put(1, 0x6000, 1);
  Put(1, 0x7E800, 1);
  Put(1, 0x7F000, 2);
  Undo_Begin(File(), 0);
  edit_rec = nullptr;
  EXPECT_EQ(ViewStyles_Dialog(frame_, Props(1), 1, Doc(), 3, nullptr), 0);
  EXPECT_EQ(Undo_GetOp(File()), 0);
  EXPECT_NE(UsageLog().find("Box, Line, Border Style Options"), std::string::npos);
  // The opening of the dialog is logged even without a change, but a single setting is not logged
  // when it stayed as it was.
  EXPECT_EQ(UsageLog().find("LineStyle"), std::string::npos);

  // Three fields change at once, one of them in the second box record, so the test can see that
  // they end in a single undo step.
  edit_rec = [](TreeStyleRec* rec) {
    rec->line_style = 2;
    rec->highlight = 1;
    rec->boxes[1].box_style = 3;
  };
  EXPECT_EQ(ViewStyles_Dialog(frame_, Props(1), 1, Doc(), 3, nullptr), 1);
  edit_rec = nullptr;
  EXPECT_EQ(Get(1, 0x6000), 2u);
  EXPECT_EQ(Get(1, 0x7E000), 1u);
  EXPECT_EQ(Get(1, 0x77000), 3u);
  EXPECT_EQ(Undo_GetOp(File()), 25);
  EXPECT_NE(UsageLog().find("HighlightRelationship\tTRUE"), std::string::npos);
  EXPECT_NE(UsageLog().find("PrimaryInd\t1"), std::string::npos);
  // One toggle brings back both the line style and the highlight, which shows that they were
  // stored under the same step.
  Undo_Toggle(File());
  EXPECT_EQ(Get(1, 0x6000), 1u);
  EXPECT_EQ(Get(1, 0x7E000), 0u);
}

// The double calls back through the function pointers in the record, as the library would, while
// the ancestor tree is on screen to answer them.
TEST_F(ViewDialogs, ThePairCheckAsksTheViewWhichIndividualsItShows) {
  Settings_Library().TreeStylesDialog = [](HWND owner, std::int32_t, TreeStyleRec* rec) {
    // 1, 2 and 4 are in the ancestor tree of 1; 3's tree does not hold 4.
    EXPECT_EQ(rec->pair_in_tree(owner, 1, 4, 0), 1);
    EXPECT_EQ(rec->pair_in_tree(owner, 1, 99, 1), 0);
    EXPECT_EQ(rec->pair_check(owner, rec->view_context, 1, 4, 1), 1);
    // The buffer starts as "x", so the empty string below proves that name_of wrote to it for
    // individual 0.
    char name[8] = "x";
    rec->name_of(0, name, sizeof name);
    EXPECT_STREQ(name, "");
    return std::int32_t{0};
  };
  Show(3);
  // Clears what opening the view may have left, so the count below concerns the callbacks alone.
  // Of the pairs asked about, only 1 and 99 fails, and a single message is expected.
  boxes_.clear();
  ViewCommand(310);
  ASSERT_EQ(boxes_.size(), 1u);
  EXPECT_EQ(boxes_[0], String_Load(2587));
}

// ---- The library's hourglass records ----

TEST_F(ViewDialogs, TheFanHourglassOptionsLeaveTheSiblingChoicesAlone) {
  Settings_Library().HrgTreeOptionDialog = [](HWND, std::int32_t mode, HrgOptionsRec* options) {
    EXPECT_EQ(mode, 6);
    EXPECT_EQ(options->empty_branches_allowed, 0);
    *options = HrgOptionsRec{1, 0, 1, 1, 1, 1};
    return std::int32_t{1};
  };
  Put(45, 0xF000, 1);
  Put(45, 0x8000, 0);
  EXPECT_EQ(ViewOptions_Dialog(frame_, Props(45), 45, Doc()), 1);
  EXPECT_EQ(Get(45, 0x7800), 1u);
  EXPECT_EQ(Get(45, 0x8800), 1u);
  // This key was 0 before and must still be 0, while the two keys above take the 1 that the double
  // gave back.
  EXPECT_EQ(Get(45, 0x8000), 0u);
  EXPECT_EQ(Undo_GetOp(File()), 28);
}

// OK with equal counts gives 0 and no undo step. Changing just the descendants from 2 to 5 gives 1
// and one step, which undo reverses.
TEST_F(ViewDialogs, TheAllInOneGenerationsStoreNothingWhenNothingChanged) {
  Put(16, 0x4E800, 3);
  Put(16, 0x50000, 2);
  Undo_Begin(File(), 0);
  Settings_Library().AllTreeGenerationsDialog = [](HWND, GenerationsRec* rec) {
    EXPECT_EQ(rec->ancestors, 3);
    EXPECT_EQ(rec->descendants, 2);
    return std::int32_t{1};
  };
  EXPECT_EQ(ViewGenerations_Dialog(frame_, Props(16), 16, Doc(), 0), 0);
  EXPECT_EQ(Undo_GetOp(File()), 0);
  Settings_Library().AllTreeGenerationsDialog = [](HWND, GenerationsRec* rec) {
    rec->descendants = 5;
    return std::int32_t{1};
  };
  EXPECT_EQ(ViewGenerations_Dialog(frame_, Props(16), 16, Doc(), 0), 1);
  EXPECT_EQ(Get(16, 0x50000), 5u);
  EXPECT_EQ(Undo_GetOp(File()), 23);
  Undo_Toggle(File());
  EXPECT_EQ(Get(16, 0x50000), 2u);
}

// An older file's fan hourglass stored 0 generations each way: its dialog offers what the chart
// shows, the default, and the file keeps its 0 when the dialog is cancelled.
TEST_F(ViewDialogs, TheFanHourglassGenerationsOfAnOlderFileOfferTheDefault) {
  Put(45, 0x4E800, 0);
  Put(45, 0x50000, 0);
  // Static because the dialog pointer takes a lambda without captures, which can still reach a
  // static local.
  static std::int16_t offered[2];
  Settings_Library().HrgTreeGenerationsDialog = [](HWND, std::int16_t* counts) {
    std::memcpy(offered, counts, sizeof offered);
    return std::int32_t{0};
  };
  EXPECT_EQ(ViewGenerations_Dialog(frame_, Props(45), 45, Doc(), 0), 0);
  EXPECT_EQ(offered[0], 4);
  EXPECT_EQ(offered[1], 4);
  // The default of 4 was only offered. Writing it back on Cancel would change the file without the
  // user agreeing.
  EXPECT_EQ(Get(45, 0x4E800), 0u);
  EXPECT_EQ(Get(45, 0x50000), 0u);
}

TEST_F(ViewDialogs, TheHourglassFormatRecordComesFromAndGoesBackToTheSettings) {
  Put(46, 0xF000, 2);
  // This setting has the opposite sense to the record's same_size_boxes: a stored 0 arrives as 1,
  // and the 0 given back is stored as 1.
  Put(46, 0x4B000, 0);
  Put(46, 0x5B800, 1);
  Put(46, 0x1E800, 2);
  Settings_Library().HrgTreeFormatDialog = [](HWND, TFormat* f) {
    // The layout is translated, not copied: the stored 2 reaches the library's dialog as 1.
    // Descendant layout, by contrast, has the same number on both sides.
    EXPECT_EQ(f->layout_type, 1);
    EXPECT_EQ(f->same_size_boxes, 1);
    EXPECT_EQ(f->layout_locked, 1);
    EXPECT_EQ(f->descendant_layout, 2);
    EXPECT_EQ(f->general_style_set, 46);
    f->layout_type = 0;
    f->same_size_boxes = 0;
    f->descendant_layout = 1;
    return std::int32_t{1};
  };
  EXPECT_EQ(ViewFormat_Dialog(frame_, Props(46), 46, Doc(), 0), 1);
  EXPECT_EQ(Get(46, 0xF000), 0u);
  EXPECT_EQ(Get(46, 0x4B000), 1u);
  EXPECT_EQ(Get(46, 0x1E800), 1u);
  EXPECT_EQ(Undo_GetOp(File()), 24);
}

}  // namespace
