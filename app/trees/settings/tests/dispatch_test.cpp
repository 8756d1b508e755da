// Which dialog each style set opens for the four commands, the dialogs other subsystems register
// for their sets, and the sets nobody answers.
#include <gtest/gtest.h>

#include <string>

#include "app/shell/frame/frame_state.h"
#include "app/trees/settings/view_settings.h"

namespace {

using Cmd = ViewSettingsCommand;

// One row of the routing table: the command and style set asked for, and the name the route must
// give.
struct RouteCase {
  Cmd command;
  int set;
  const char* expected;
};

// Besides dialog names, "registered" stands for a set whose dialog another subsystem supplies, and
// an empty string for a set that nobody answers. The command matters as much as the set: 45 has
// its own format dialog, shares the options dialog with 42 and the generations dialog with 46.
const RouteCase kRoutes[] = {
    {Cmd::kFormat, 1, "GVXDlgAncTreeStyle"},
    {Cmd::kFormat, 54, "GVXDlgAncTreeStyle"},
    {Cmd::kFormat, 2, "GVXDlgDscTreeStyle"},
    {Cmd::kFormat, 4, "registered"},
    {Cmd::kFormat, 5, "GVXDlgCannedReportFormat"},
    {Cmd::kFormat, 17, "GVXDlgCannedReportFormat"},
    {Cmd::kFormat, 26, "GVXDlgCannedReportFormat"},
    {Cmd::kFormat, 49, "GVXDlgCannedReportFormat"},
    {Cmd::kFormat, 9, "registered"},
    {Cmd::kFormat, 32, "registered"},
    {Cmd::kFormat, 42, "HrgTreeFormatDialog"},
    {Cmd::kFormat, 46, "HrgTreeFormatDialog"},
    {Cmd::kFormat, 45, "FanHrgTreeFormatDialog"},
    {Cmd::kFormat, 43, "registered"},
    {Cmd::kFormat, 47, "GVXDlgTimelineStyle"},
    {Cmd::kFormat, 50, "registered"},
    {Cmd::kFormat, 3, ""},
    {Cmd::kFormat, 7, ""},
    {Cmd::kFormat, 40, ""},
    {Cmd::kOptions, 1, "GVXDlgAncTreeOptions"},
    {Cmd::kOptions, 43, "GVXDlgAncFanTreeOptions"},
    {Cmd::kOptions, 2, "GVXDlgDecTreeOptions"},
    {Cmd::kOptions, 44, "GVXDlgDecFanTreeOptions"},
    {Cmd::kOptions, 8, "not implemented"},
    {Cmd::kOptions, 17, "not implemented"},
    {Cmd::kOptions, 36, "registered"},
    {Cmd::kOptions, 19, "registered"},
    {Cmd::kOptions, 42, "HrgTreeOptionDialog"},
    {Cmd::kOptions, 45, "HrgTreeOptionDialog"},
    {Cmd::kOptions, 47, ""},
    {Cmd::kGenerations, 1, "GVXDlgGenerationsAnc"},
    {Cmd::kGenerations, 54, "GVXDlgGenerationsAnc"},
    {Cmd::kGenerations, 2, "GVXDlgGenerationsDec"},
    {Cmd::kGenerations, 33, "GVXDlgGenerationsGRT"},
    {Cmd::kGenerations, 43, "GVXDlgGenerationsFanAnc"},
    {Cmd::kGenerations, 44, "GVXDlgGenerationsFanDec"},
    {Cmd::kGenerations, 9, "GVXDlgGenerationsODT"},
    {Cmd::kGenerations, 16, "AllTreeGenerationsDialog"},
    {Cmd::kGenerations, 42, "AncVertTreeGenerationsDialog"},
    {Cmd::kGenerations, 45, "HrgTreeGenerationsDialog"},
    {Cmd::kGenerations, 46, "HrgTreeGenerationsDialog"},
    {Cmd::kGenerations, 47, ""},
};

// Asks for the route by name alone, so no window is opened and nothing needs to be registered.
TEST(ViewSettingsDispatch, EachStyleSetOpensItsDialog) {
  for (const RouteCase& c : kRoutes) {
    // Names the row in a failure message, since all rows share the one expectation below.
    SCOPED_TRACE(testing::Message() << "command " << int(c.command) << " set " << c.set);
    // The text is compared, not the pointer. A null answer would fail even against "", so an
    // unanswered set has to give an empty string.
    EXPECT_STREQ(ViewSettings_Route(c.command, c.set), c.expected);
  }
}

// The styles command has a route function of its own, which takes no command, and so it is tested
// apart from kRoutes.
TEST(ViewSettingsDispatch, StylesGoToTheTreeSheetOrTheBoxFormatOfTheView) {
  const std::pair<int, const char*> cases[] = {
      {1, "TreeStylesDialog"},
      {2, "TreeStylesDialog"},
      {16, "TreeStylesDialog"},
      {47, "TreeStylesDialog"},
      {42, "TreeStylesDialog"},
      {3, "GVXDlgBoxFmtCal"},
      {5, "GVXDlgBoxFmtKin"},
      {18, "GVXDlgBoxFmtKin"},
      {8, "GVXDlgBoxFmtLst"},
      {21, "GVXDlgBoxFmtLst"},
      {52, "GVXDlgBoxFmtLst"},
      {9, "GVXDlgBoxFmtODT"},
      {12, "GVXDlgBoxFmtLab"},
      {13, "GVXDlgBoxFmtSB"},
      {4, ""},
      {50, ""},
  };
  for (const auto& [set, expected] : cases) {
    SCOPED_TRACE(set);
    EXPECT_STREQ(ViewSettings_StylesRoute(set), expected);
  }
}

struct Seen {
  int calls = 0;
  ViewDlgRec record{};
  int kind = 0;
};
// Global because the registered dialog is a plain function and has no parameter through which a
// test could pass its own object.
Seen seen;

int registered_dialog(HWND, ViewDlgRec* record, int kind) {
  ++seen.calls;
  // The record is copied, so the tests can read it after the dialog call has returned.
  seen.record = *record;
  seen.kind = kind;
  // Neither 0 nor 1, so a test that gets 7 back knows that the answer came from this function and
  // was passed on unchanged.
  return 7;
}

// Gives each test a fresh record of calls and an empty registry.
class RegisteredDialogs : public testing::Test {
 protected:
  void SetUp() override { seen = Seen{}; }
  // Registrations outlive the test object. Without this, set 4 registered for the format command
  // in one test would still answer in the next, which expects 0.
  void TearDown() override { ViewSettings_UnregisterAll(); }
  FrameDoc doc_;
};

TEST_F(RegisteredDialogs, ARegisteredSetRunsItsOwnersDialogWithTheRecord) {
  ViewSettings_Register(Cmd::kFormat, 4, registered_dialog);
  ViewSettings_Register(Cmd::kOptions, 13, registered_dialog);
  // The values 99, 4 and 8 differ from each other, so arguments that change places on the way show
  // up in the checks below.
  EXPECT_EQ(ViewFormat_Dialog(nullptr, 99, 4, &doc_, 8), 7);
  EXPECT_EQ(seen.record.tag, kViewDlgTag);
  EXPECT_EQ(seen.record.props, 99u);
  EXPECT_EQ(seen.record.styleSet, 4);
  EXPECT_EQ(seen.record.holder, &doc_);
  EXPECT_EQ(seen.kind, 8);
  // The options call takes no kind, so the kind is not checked again here.
  EXPECT_EQ(ViewOptions_Dialog(nullptr, 99, 13, &doc_), 7);
  EXPECT_EQ(seen.calls, 2);
}

TEST_F(RegisteredDialogs, SetsOfOtherSubsystemsWithoutADialogAndUnknownSetsAnswerZero) {
  // Registered for another command or set: not these.
  ViewSettings_Register(Cmd::kOptions, 4, registered_dialog);
  // Set 4 is registered, but for options; the format command must not pick that entry up.
  EXPECT_EQ(ViewFormat_Dialog(nullptr, 99, 4, &doc_, 8), 0);
  EXPECT_EQ(ViewFormat_Dialog(nullptr, 99, 12, &doc_, 8), 0);
  EXPECT_EQ(ViewFormat_Dialog(nullptr, 99, 7, &doc_, 8), 0);
  EXPECT_EQ(ViewOptions_Dialog(nullptr, 99, 40, &doc_), 0);
  EXPECT_EQ(ViewGenerations_Dialog(nullptr, 99, 40, &doc_, 8), 0);
  EXPECT_EQ(ViewStyles_Dialog(nullptr, 99, 50, &doc_, 8, nullptr), 0);
  // Confirms that the zeros above did not come with a dialog that ran after all.
  EXPECT_EQ(seen.calls, 0);
}

TEST_F(RegisteredDialogs, TheKinshipReportsAnswerGenerationsWithTheKinshipDialog) {
  // Just set 5 is registered, while the calls below ask for set 18.
  ViewSettings_Register(Cmd::kGenerations, 5, registered_dialog);
  for (int kind : {6, 24}) {
    SCOPED_TRACE(kind);
    EXPECT_EQ(ViewGenerations_Dialog(nullptr, 99, 18, &doc_, kind), 7);
    // The dialog must see set 5, not the 18 that was asked for: the request is redirected before
    // the record is handed over.
    EXPECT_EQ(seen.record.styleSet, 5);
  }
  EXPECT_EQ(seen.calls, 2);
}

}  // namespace
