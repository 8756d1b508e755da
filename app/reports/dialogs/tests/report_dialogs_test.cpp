// The report option dialogs driven as a user would, through the views' settings commands: the
// genealogy report's Format (309) switching the report shown and storing the kind chosen, its
// Options (294) round trip with the enabling rules and one Undo, the documented events options,
// the labels' options and format (a set holding "one per couple" keeps it; the format's OK is one
// undoable step and answers 0 for the same choice), and the Map options (no change, nothing to
// undo), and the kinship reports' generations with their range titles, checks and usage events.
#include "app/reports/dialogs/report_dialogs.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <deque>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <utility>

#include "app/names/prefs.h"
#include "app/names/style_access.h"
#include "app/program/frame/view_switch.h"
#include "app/relationship/relation_text.h"
#include "app/reports/narrative/gen_report.h"
#include "app/reports/views/report_view.h"
#include "app/reports/views/tests/support/report_frame_fixture.h"
#include "app/shell/frame/frame_state.h"
#include "app/store/style_keys.h"
#include "app/store/undo_steps.h"
#include "app/trees/settings/view_settings.h"
#include "app/views/tests/support/dialog_script.h"
#include "app/views/window/view_kinds.h"
#include "platform/usage/usage.h"
#include "platform/win/button.h"
#include "platform/win/dialog.h"
#include "platform/win/focus.h"
#include "platform/win/message_box.h"
#include "platform/win/message_queue.h"
#include "platform/win/window.h"
#include "wrapper/error.h"
#include "wrapper/ini.h"
#include "wrapper/string_res.h"

namespace {

constexpr int kCmdGenealogyReport = 211;
constexpr int kCmdFormat = 309;
constexpr int kCmdOptions = 294;
constexpr int kCmdDocumentedEvents = 236;

class ReportDialogsTest : public ReportFrameTest {
 protected:
  // The command sent to the view, as the Format and Contents menus send it; each step acts on
  // the dialog that waits.
  void Run(int command, std::function<void(HWND)> step) {
    DialogScript user({[step] { step(GetActiveWindow()); }, DialogScript::Nothing});
    SendMessage(State().view_window, WM_COMMAND, static_cast<WPARAM>(command), 0);
    Pump();
  }
  // A settings dialog opened for a set without a view (labels, map) through its dispatcher.
  int Open(bool format, int set, std::function<void(HWND)> step) {
    DialogScript user({[step] { step(GetActiveWindow()); }, DialogScript::Nothing});
    const StyleSet props = Style_GetSet(file_, set);
    return format ? ViewFormat_Dialog(frame_, props, set, &State().current, 0)
                  : ViewOptions_Dialog(frame_, props, set, &State().current);
  }
  std::uint32_t Get(int set, StyleKey key) {
    return Style_GetValue(file_, Style_GetSet(file_, set), 0, 0, key);
  }
  void Put(int set, StyleKey key, std::uint32_t value) {
    Style_SetValue(file_, Style_GetSet(file_, set), 0, 0, key, value, 0);
  }
  static std::string Text(HWND dialog, int id) {
    char text[512] = {};
    GetDlgItemText(dialog, id, text, sizeof text);
    return text;
  }
  static bool On(HWND d, int id) { return IsDlgButtonChecked(d, id) != 0; }
  static bool Enabled(HWND d, int id) { return IsWindowEnabled(GetDlgItem(d, id)) != 0; }
  static void Click(HWND d, int id) { SendMessage(GetDlgItem(d, id), BM_CLICK, 0, 0); }
  static void Ok(HWND d) { SendMessage(d, WM_COMMAND, IDOK, 0); }
};

// Format on the Register: its radio and sample shown; NGS chosen switches the view to the NGS
// report and stores the kind, which the genealogy report's command then shows.
TEST_F(ReportDialogsTest, FormatSwitchesTheGenealogyReport) {
  Show(kCmdGenealogyReport);
  ASSERT_EQ(State().view, 41);
  Run(kCmdFormat, [](HWND d) {
    // The sample follows the click posted as the dialog opened.
    MSG msg;
    while (PeekMessage(&msg, d, 0, 0, PM_REMOVE)) DispatchMessage(&msg);
    EXPECT_TRUE(On(d, 1003));
    EXPECT_EQ(Text(d, 1006), String_Load(2356));
    Click(d, 1004);
    EXPECT_EQ(Text(d, 1006), String_Load(2357));
    EXPECT_FALSE(On(d, 1003));
    Ok(d);
  });
  Pump();
  EXPECT_EQ(State().view, 42);
  EXPECT_EQ(Prefs_GetGenRptFormat(file_), 42);
  Show(kCmdShowAhnentafel);
  Show(kCmdGenealogyReport);
  EXPECT_EQ(State().view, 42) << "the stored format";
}

// Options: every control from its key, the preferred-dates boxes follow their More About boxes,
// OK stores the nine keys as one step that one Undo takes back, and the Ahnentafel's set keeps
// the numbering radios disabled but stored.
TEST_F(ReportDialogsTest, OptionsRoundTripAsOneUndoableStep) {
  Show(kCmdGenealogyReport);
  Put(32, kStyleKeyPersonNotes, 1);
  Put(32, kStyleKeyPersonFacts, 1);
  Put(32, kStyleKeyAllPersonValues, 0);
  Put(32, kStyleKeySources, 7);  // out of range: "no sources"
  Put(32, kStyleKeyLetteredLineage, 0);
  Undo_Begin(file_, 1);
  Run(kCmdOptions, [](HWND d) {
    EXPECT_TRUE(On(d, 1050));
    EXPECT_TRUE(On(d, 1058)) << "0x75800 holds 0: only preferred values";
    EXPECT_TRUE(On(d, 1054));
    EXPECT_TRUE(On(d, 1055));
    EXPECT_TRUE(Enabled(d, 1055));
    Click(d, 1057);
    EXPECT_FALSE(Enabled(d, 1058)) << "disabled at once";
    Click(d, 1050);
    Click(d, 1053);
    Click(d, 1056);
    Ok(d);
  });
  EXPECT_EQ(Get(32, kStyleKeyPersonNotes), 0u);
  EXPECT_EQ(Get(32, kStyleKeyPersonFacts), 0u);
  EXPECT_EQ(Get(32, kStyleKeyAllPersonValues), 0u) << "still written while disabled";
  EXPECT_EQ(Get(32, kStyleKeySources), 2u);
  EXPECT_EQ(Get(32, kStyleKeyLetteredLineage), 1u);
  EXPECT_EQ(Undo_GetOp(file_), kUndoOpViewSettings);
  Undo_Toggle(file_);
  EXPECT_EQ(Get(32, kStyleKeyPersonNotes), 1u);
  EXPECT_EQ(Get(32, kStyleKeySources), 7u);
  EXPECT_EQ(Get(32, kStyleKeyLetteredLineage), 0u);

  Show(kCmdShowAhnentafel);
  Put(34, kStyleKeyLetteredLineage, 1);
  Run(kCmdOptions, [](HWND d) {
    EXPECT_FALSE(Enabled(d, 1055));
    EXPECT_FALSE(Enabled(d, 1056));
    EXPECT_TRUE(On(d, 1056));
    Ok(d);
  });
  EXPECT_EQ(Get(34, kStyleKeyLetteredLineage), 1u);
}

// The documented events options: the what group follows whom, values out of range open as the
// first choice, OK stores the three keys and the view is built again with them.
TEST_F(ReportDialogsTest, DocumentedEventsOptionsStoreWhomWhatAndForm) {
  Show(kCmdDocumentedEvents);
  ASSERT_EQ(State().view, 33);
  Put(38, kStyleKeyDocEventsWhom, 9);
  Run(kCmdOptions, [](HWND d) {
    EXPECT_TRUE(On(d, 1000));
    EXPECT_TRUE(On(d, 1003));
    EXPECT_TRUE(On(d, 1006));
    Click(d, 1001);
    EXPECT_FALSE(Enabled(d, 1004));
    Click(d, 1002);
    EXPECT_TRUE(Enabled(d, 1004));
    Click(d, 1005);
    Click(d, 1007);
    Ok(d);
  });
  EXPECT_EQ(Get(38, kStyleKeyDocEventsWhom), 2u);
  EXPECT_EQ(Get(38, kStyleKeyDocEventsWhat), 2u);
  EXPECT_EQ(Get(38, kStyleKeyDocEventsComplete), 1u);
  EXPECT_EQ(Undo_GetOp(file_), kUndoOpViewSettings);
  // Everybody named is listed now: the view built itself again with the new options.
  ReportViewRecord* r = ReportView_Record(State().view_window);
  ASSERT_NE(r, nullptr);
  ASSERT_NE(r->document, nullptr);
  EXPECT_EQ(r->document->StepCount(), 8u) << "the title and seven people";
}

// The labels' options and format, with their two faults mended.
TEST_F(ReportDialogsTest, LabelsOptionsAndFormatKeepWhatTheyDoNotChange) {
  // One per couple (3): neither button is pressed, and OK keeps the 3.
  Put(12, kStyleKeyLabelOption, 3);
  EXPECT_EQ(Open(false, 12,
                 [](HWND d) {
                   EXPECT_FALSE(On(d, 201));
                   EXPECT_FALSE(On(d, 202));
                   Click(d, 103);
                   Ok(d);
                 }),
            1);
  EXPECT_EQ(Get(12, kStyleKeyLabelOption), 3u);
  EXPECT_EQ(Get(12, kStyleKeyLabelBlankRows), 1u);
  // The buttons release each other.
  Open(false, 12, [](HWND d) {
    Click(d, 201);
    Click(d, 202);
    EXPECT_FALSE(On(d, 201));
    Ok(d);
  });
  EXPECT_EQ(Get(12, kStyleKeyLabelOption), 2u);

  // The format: the same choice confirmed answers 0; a new one is one undoable step.
  EXPECT_EQ(Open(true, 12,
                 [](HWND d) {
                   EXPECT_TRUE(On(d, 102));
                   Ok(d);
                 }),
            0);
  Undo_Begin(file_, 1);
  EXPECT_EQ(Open(true, 12,
                 [](HWND d) {
                   Click(d, 103);
                   EXPECT_FALSE(On(d, 102));
                   Ok(d);
                 }),
            1);
  EXPECT_EQ(Get(12, kStyleKeyLabelOption), 3u);
  EXPECT_EQ(Undo_GetOp(file_), kUndoOpViewSettings);
  Undo_Toggle(file_);
  EXPECT_EQ(Get(12, kStyleKeyLabelOption), 2u);
}

// The Map options: a change stores and answers 1; confirming without a change answers 0 and
// leaves nothing to undo.
TEST_F(ReportDialogsTest, MapOptionsStoreOnlyAChange) {
  EXPECT_EQ(Open(false, 50,
                 [](HWND d) {
                   EXPECT_FALSE(On(d, 1000));
                   Click(d, 1000);
                   Ok(d);
                 }),
            1);
  EXPECT_EQ(Get(50, kStyleKeyMapLabelsOverlap), 1u);
  EXPECT_EQ(Undo_GetOp(file_), kUndoOpViewSettings);
  EXPECT_EQ(Open(false, 50, [](HWND d) { Ok(d); }), 0);
  EXPECT_EQ(Undo_GetOp(file_), 0);
  EXPECT_EQ(Get(50, kStyleKeyMapLabelsOverlap), 1u);
}

}  // namespace

namespace {

// The kinship generations: numbers shown within 1 to 99 with their range titles, greyed with the
// limit off, a bad number greying its title and refused on OK with the focus on it (the usage
// group already holding what was read before it), then all six stored as step 23.
TEST_F(ReportDialogsTest, KinshipGenerationsAreCheckedInOrderAndStoredAsOneStep) {
  Put(5, kStyleKeyKinAncestors, 150);
  Put(5, kStyleKeyKinDescendants, 3);
  Put(5, kStyleKeyKinCousins, 2);
  Put(5, kStyleKeyKinLimit, 0);
  Put(5, kStyleKeyKinNatural, 1);
  const std::string log = Path("usage.log");
  usage_record_to(log.c_str());
  Undo_Begin(file_, 1);
  std::deque<std::function<void()>> steps;
  HWND focus_after_refusal = nullptr;
  steps.push_back([&] {
    HWND d = GetActiveWindow();
    EXPECT_EQ(Text(d, 1005), "99") << "150 shown at the bound";
    EXPECT_EQ(Text(d, 1011), Relation_DescendantWord(3));
    EXPECT_EQ(Relation_AncestorWord(3), "Individual through Grandparents");
    EXPECT_FALSE(Enabled(d, 1005)) << "the limit is off";
    Click(d, 1003);
    EXPECT_TRUE(Enabled(d, 1007));
    SetDlgItemText(d, 1009, "0");
    EXPECT_FALSE(Enabled(d, 1012)) << "a bad number greys its title";
    Ok(d);
    focus_after_refusal = GetFocus();
    EXPECT_EQ(focus_after_refusal, GetDlgItem(d, 1009));
    SetDlgItemText(d, 1009, "4");
    EXPECT_TRUE(Enabled(d, 1012));
    EXPECT_EQ(Text(d, 1012), Relation_SiblingWord(4));
    Ok(d);
  });
  steps.push_back(DialogScript::Nothing);
  DialogScript user(std::move(steps));
  EXPECT_EQ(ViewGenerations_Dialog(frame_, Style_GetSet(file_, 5), 5, &State().current,
                                   kViewKindKinshipReport),
            1);
  usage_record_to(nullptr);
  ASSERT_EQ(boxes_.size(), 1u);
  EXPECT_NE(boxes_[0].find("1 to 99"), std::string::npos) << "message 2162: " << boxes_[0];
  EXPECT_EQ(Get(5, kStyleKeyKinAncestors), 99u);
  EXPECT_EQ(Get(5, kStyleKeyKinDescendants), 3u);
  EXPECT_EQ(Get(5, kStyleKeyKinCousins), 4u);
  EXPECT_EQ(Get(5, kStyleKeyKinLimit), 1u);
  EXPECT_EQ(Undo_GetOp(file_), 23);
  std::ifstream in(log);
  std::stringstream usage;
  usage << in.rdbuf();
  for (const char* item : {"# of Gen for Kinship", "Gen of Anc", "Deg of Cousins", "Limit Size"}) {
    EXPECT_NE(usage.str().find(item), std::string::npos) << item << "\n" << usage.str();
  }
  Undo_Toggle(file_);
  EXPECT_EQ(Get(5, kStyleKeyKinAncestors), 150u);
  EXPECT_EQ(Get(5, kStyleKeyKinLimit), 0u);
}

}  // namespace
