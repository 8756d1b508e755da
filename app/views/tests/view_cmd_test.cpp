// View commands driven through the view window's WM_COMMAND: zoom steps with their beeps, page
// lines, Reset Box Positions answered either way, Delete with nothing to delete; and the main
// menu's popups as the view sets them from its kind's command words.
#include "app/views/window/view_cmd.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "app/records/family_queries.h"
#include "app/records/ind_flags.h"
#include "app/records/ind_record.h"
#include "app/shell/bars/menu_ops.h"
#include "app/store/field_table.h"
#include "app/store/style_keys.h"
#include "app/store/undo_steps.h"
#include "app/views/boxes/box_positions.h"
#include "app/views/tests/support/box_grid_frame_fixture.h"
#include "platform/win/message_queue.h"
#include "wrapper/help.h"

namespace {

using ViewCmdTest = BoxGridFrameTest;

void ViewCommand(HWND view, int id) { SendMessage(view, WM_COMMAND, static_cast<WPARAM>(id), 0); }

TEST_F(ViewCmdTest, ZoomStepsWalkTheListAndBeepAtItsEnds) {
  HWND view = Show(kTree, 100, true);
  ViewState* v = View_GetState(view);
  const struct {
    std::uint16_t zoom;  // 0: fit, with the scale below
    std::uint16_t scale;
    int command;
    std::uint16_t to;  // unchanged with a beep when equal to zoom
    bool beep;
  } cases[] = {
      {100, 10000, kViewCmdZoomIn, 200, false}, {200, 20000, kViewCmdZoomIn, 200, true},
      {25, 2500, kViewCmdZoomOut, 25, true},    {100, 10000, kViewCmdZoomOut, 75, false},
      {0, 6000, kViewCmdZoomIn, 75, false},     {0, 6000, kViewCmdZoomOut, 50, false},
      {75, 7500, kViewCmdZoomIn, 100, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.zoom << "/" << c.scale << " " << c.command);
    View_ApplyZoom(v, c.zoom);
    v->scale = c.scale;
    const unsigned beeps = message_beep_count();
    ViewCommand(view, c.command);
    EXPECT_EQ(message_beep_count() - beeps, c.beep ? 1u : 0u);
    if (!c.beep) {
      EXPECT_EQ(v->zoom, c.to);
    }
  }
  // A control's notice is not a command.
  View_ApplyZoom(v, 100);
  SendMessage(view, WM_COMMAND, kViewCmdZoomIn, reinterpret_cast<LPARAM>(view));
  EXPECT_EQ(v->zoom, 100);
}

TEST_F(ViewCmdTest, PageLinesToggleAndAreStored) {
  HWND view = Show(kTree, 100, true);
  ViewState* v = View_GetState(view);
  FamilyFile* file = State().current.file;
  const std::uint32_t before = v->showPageLines;
  ViewCommand(view, kViewCmdPageLines);
  EXPECT_NE(v->showPageLines, before);
  EXPECT_EQ(Style_GetValue(file, v->styleSet, 0, 0, kStyleKeyPageLines), v->showPageLines);
  EXPECT_EQ(Undo_GetOp(file), kUndoOpViewPageLines);
}

// Undoing a step that deleted individuals brings back the individual and marriage that were
// current when it began, and leaves a fresh unnamed step.
TEST_F(ViewCmdTest, UndoOfAStepThatChangesIndividualsMakesTheSavedOnesCurrent) {
  HWND view = Show(kTree, 100, true);
  ViewState* v = View_GetState(view);
  FrameDoc& doc = State().current;
  FamilyFile* file = doc.file;
  doc.current_ind = 2;
  doc.current_mrg = 1;
  View_BeginUndoStep(v, kUndoOpChangeIndividuals);
  Ind_ClearAllMarks(file);
  Ind_SetFlag(file, 2, IND_TEMP_1, 1);
  Ind_DeleteFlagged(file, nullptr, IND_TEMP_1);
  ASSERT_FALSE(Ind_IsLive(file, 2));
  doc.current_ind = 1;
  doc.current_mrg = 0;
  ViewCommand(view, kViewCmdUndo);
  EXPECT_TRUE(Ind_IsLive(file, 2));
  EXPECT_EQ(doc.current_ind, 2u);
  EXPECT_EQ(doc.current_mrg, 1u);
  EXPECT_EQ(Undo_GetOp(file), 0);
}

// In help mode a command ends the mode; Undo and Copy then show their help and do nothing else,
// and any other command runs.
TEST_F(ViewCmdTest, HelpModeEndsAtACommandAndUndoAndCopyShowTheirHelpInstead) {
  HWND view = Show(kTree, 100, true);
  ViewState* v = View_GetState(view);
  FrameDoc& doc = State().current;
  ASSERT_NE(HelpMessage(), 0);
  const struct {
    int command;
    bool acts;
  } cases[] = {{kViewCmdUndo, false}, {kViewCmdCopy, false}, {kViewCmdPageLines, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.command);
    MSG m{};
    while (PeekMessage(&m, doc.owner, HelpMessage(), HelpMessage(), PM_REMOVE)) {
    }
    Undo_Begin(doc.file, kUndoOpViewZoom);
    const std::uint32_t lines = v->showPageLines;
    doc.help_mode = 1;
    v->lastCommand = 0;
    ViewCommand(view, c.command);
    EXPECT_EQ(doc.help_mode, 0);
    EXPECT_EQ(v->lastCommand, c.acts ? c.command : 0);
    EXPECT_EQ(v->showPageLines != lines, c.acts);
    std::vector<std::pair<WPARAM, LPARAM>> posted;
    while (PeekMessage(&m, doc.owner, HelpMessage(), HelpMessage(), PM_REMOVE)) {
      posted.emplace_back(m.wParam, m.lParam);
    }
    std::vector<std::pair<WPARAM, LPARAM>> want{{kHelpEscape, 0}};
    if (!c.acts) want.emplace_back(0, c.command);
    EXPECT_EQ(posted, want);
  }
}

TEST_F(ViewCmdTest, ResetBoxPositionsOnlyWhenConfirmed) {
  HWND view = Show(kTree, 100, true);
  ViewState* v = View_GetState(view);
  FamilyFile* file = State().current.file;
  ASSERT_TRUE(BoxPos_Add(v, v->styleSet, 3, 1, 1, kBoxPosModeFirst, 600, 0, 2));
  BoxPos_LoadForView(v, v->styleSet, 2);
  Undo_Begin(file, 0);
  const int op = Undo_GetOp(file);

  set_message_box_answerer([this](HWND, LPCSTR text, LPCSTR, UINT) {
    boxes_.push_back(text);
    return IDCANCEL;
  });
  ViewCommand(view, kViewCmdResetBoxPositions);
  EXPECT_EQ(boxes_.size(), 1u);
  EXPECT_NE(Style_GetValue(file, v->styleSet, 0, 0, kStyleKeyStoredPositions), 0u);
  EXPECT_EQ(Undo_GetOp(file), op);  // no step begun

  set_message_box_answerer([](HWND, LPCSTR, LPCSTR, UINT) { return IDOK; });
  ViewCommand(view, kViewCmdResetBoxPositions);
  EXPECT_EQ(Style_GetValue(file, v->styleSet, 0, 0, kStyleKeyStoredPositions), 0u);
  EXPECT_EQ(Undo_GetOp(file), kUndoOpViewResetPositions);
  EXPECT_EQ(v->hasStoredPositions, 0u);
  EXPECT_EQ(BoxPos_ReadHeader(v->positions).count, 0);
}

TEST_F(ViewCmdTest, DeleteWithoutACurrentPlacedItemDoesNothing) {
  HWND view = Show(kTree, 100, true);
  ViewState* v = View_GetState(view);
  FamilyFile* file = State().current.file;
  ASSERT_TRUE(BoxPos_SetOffset(v, v->styleSet, -1, 100, 100, 0, 0));
  v->currentItem = -1;
  ViewCommand(view, kViewCmdDelete);
  EXPECT_TRUE(boxes_.empty());
  EXPECT_NE(Style_GetValue(file, v->styleSet, 0, 0, kStyleKeyPlacedItems), 0u);
}

// The popups follow the kind's command words: a command whose bit the kind clears is greyed, a
// menu whose bit is clear is greyed whole, and Reset Box Positions waits for a moved box.
TEST_F(ViewCmdTest, MenuStatesFollowTheKindsCommandWords) {
  HWND view = Show(kTree, 100, true);
  ViewState* v = View_GetState(view);
  const std::uint32_t words[4] = {v->cmdFlags[0], v->cmdFlags[1], v->cmdFlags[2], v->cmdFlags[3]};
  const auto state = [&](int popup, int id) { return ItemState(OpenPopup(popup), id); };
  const struct {
    int word;
    std::uint32_t bit;
    int popup;
    int id;
  } cases[] = {
      {0, 0x200, kPopupFile, 106},          {0, 0x400, kPopupFile, 107},
      {0, 0x800, kPopupFile, 108},          {2, 0x20, kPopupPeople, 250},
      {2, 0x2000, kPopupPeople, 253},       {2, 0x10000000, kPopupContents, 292},
      {2, 0x40000000, kPopupContents, 294}, {3, 0x2, kPopupFormat, 309},
      {3, 0x10, kPopupFormat, 310},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "word " << c.word << " bit " << std::hex << c.bit);
    v->cmdFlags[c.word] = words[c.word] | c.bit;
    EXPECT_EQ(state(c.popup, c.id), "E");
    v->cmdFlags[c.word] = words[c.word] & ~c.bit;
    EXPECT_EQ(state(c.popup, c.id), "G");
    v->cmdFlags[c.word] = words[c.word];
  }
  // The whole Contents menu goes with its bit; printing waits while the view is busy.
  v->cmdFlags[2] = words[2] & ~0x2000000u;
  EXPECT_EQ(state(kPopupContents, 294), "G");
  v->cmdFlags[2] = words[2] | 0x2000000u | 0x40000000u;
  EXPECT_EQ(state(kPopupContents, 294), "E");
  v->cmdFlags[0] = words[0] | 0x200u;
  v->busy = 1;
  EXPECT_EQ(state(kPopupFile, 106), "G");
  v->busy = 0;
  v->cmdFlags[3] = words[3] | 0x0Fu;
  EXPECT_EQ(state(kPopupFormat, 314), "G");
  ASSERT_TRUE(BoxPos_Add(v, v->styleSet, 3, 1, 1, kBoxPosModeFirst, 600, 0, 2));
  EXPECT_EQ(state(kPopupFormat, 314), "E");
}

}  // namespace
