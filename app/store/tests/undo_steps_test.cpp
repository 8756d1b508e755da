// Undoable steps and the Undo menu: a new step commits the previous one, the Undo/Redo command
// switches the last step, a failed step is rolled back, and the menu item tells what can be
// undone.
#include "app/store/undo_steps.h"

#include <gtest/gtest.h>

#include <string>

#include "app/store/page_pool.h"
#include "app/store/tests/support/family_file_fixture.h"
#include "app/store/transaction.h"
#include "platform/win/menu.h"
#include "wrapper/string_res.h"

namespace {

// An item of the menu bar the steps write to, as the user would see it.
struct MenuItem {
  std::string text;
  bool enabled = false;
};

class UndoStepsTest : public FamilyFileTest {
 protected:
  void SetUp() override {
    FamilyFileTest::SetUp();
    String_Initialize();
    // The Undo items sit in a popup of a menu bar, as in the program's Edit menu.
    menu_ = CreateMenu();
    HMENU edit = CreatePopupMenu();
    AppendMenu(edit, MF_STRING, 7, "Undo");
    AppendMenu(edit, MF_STRING, 8, "Redo");
    AppendMenu(menu_, MF_POPUP, reinterpret_cast<UINT_PTR>(edit), "Edit");
    file_ = DB_CreateDefault(Path("steps.gvx").c_str());
    for (std::uint32_t page = 0; page < 4; ++page) WritePage(file_, kPageAux, page, 1);
    DB_Commit(file_);
  }
  void TearDown() override {
    DestroyMenu(menu_);
    DB_Close(file_);
    String_Uninitialize();
    FamilyFileTest::TearDown();
  }
  MenuItem Item(int id) const {
    char text[512] = {};
    GetMenuString(menu_, static_cast<UINT>(id), text, sizeof text, MF_BYCOMMAND);
    return {text, (GetMenuState(menu_, static_cast<UINT>(id), MF_BYCOMMAND) & MF_GRAYED) == 0};
  }
  FamilyFile* file_ = nullptr;
  HMENU menu_ = nullptr;
};

TEST_F(UndoStepsTest, EachStepCommitsTheOneBefore) {
  EXPECT_EQ(Undo_Begin(file_, 12), 12);
  WritePage(file_, kPageAux, 0, 2);
  EXPECT_EQ(Undo_Begin(file_, 13), 13);  // commits the first step
  EXPECT_EQ(DB_GetMode(file_), kModeClean);
  WritePage(file_, kPageAux, 1, 3);
  Undo_Toggle(file_);
  EXPECT_EQ(ReadPage(file_, kPageAux, 0), 2);  // the first step stays
  EXPECT_EQ(ReadPage(file_, kPageAux, 1), 1);
  // A step begun while the last one is undone discards it for good.
  EXPECT_EQ(Undo_Begin(file_, 14), 14);
  EXPECT_EQ(DB_GetMode(file_), kModeClean);
  Undo_Toggle(file_);  // a clean file: nothing to switch
  EXPECT_EQ(ReadPage(file_, kPageAux, 1), 1);
  EXPECT_EQ(Undo_GetOp(file_), 14);
}

TEST_F(UndoStepsTest, ToggleSwitchesTheStepBackAndForth) {
  Undo_Begin(file_, 12);
  WritePage(file_, kPageAux, 2, 5);
  EXPECT_TRUE(Undo_CanUndo(file_));
  Undo_Toggle(file_);
  EXPECT_EQ(DB_GetMode(file_), kModeUndone);
  EXPECT_FALSE(Undo_CanUndo(file_));
  EXPECT_EQ(ReadPage(file_, kPageAux, 2), 1);
  Undo_Toggle(file_);
  EXPECT_EQ(DB_GetMode(file_), kModeRedone);
  EXPECT_EQ(ReadPage(file_, kPageAux, 2), 5);
  EXPECT_EQ(Undo_GetOp(file_), 12);
}

TEST_F(UndoStepsTest, OperationsThatSwitchOnceAreCommittedAtOnce) {
  for (int op : {kUndoOpSwitchOnceA, kUndoOpSwitchOnceB}) {
    Undo_Begin(file_, op);
    WritePage(file_, kPageAux, 3, static_cast<std::uint8_t>(op));
    Undo_Toggle(file_);  // undone and committed: the step is gone and cannot come back
    EXPECT_EQ(DB_GetMode(file_), kModeClean) << op;
    EXPECT_EQ(Undo_GetOp(file_), 0);
    EXPECT_EQ(ReadPage(file_, kPageAux, 3), 1);
    Undo_UpdateMenu(file_, menu_, 7);
    EXPECT_FALSE(Item(7).enabled);
  }
}

TEST_F(UndoStepsTest, HeldCommitsKeepTheStepAndItsOperation) {
  Undo_Begin(file_, 12);
  WritePage(file_, kPageAux, 0, 2);
  DB_SetNoUndo(file_, 1);
  EXPECT_EQ(Undo_Begin(file_, 30), -1);
  EXPECT_EQ(Undo_GetOp(file_), 12);
  EXPECT_EQ(DB_GetMode(file_), kModeChanged);
  DB_SetNoUndo(file_, 0);
}

TEST_F(UndoStepsTest, RollBackAbandonsTheStepBelowTheGivenErrorLevel) {
  Undo_Begin(file_, 12);
  WritePage(file_, kPageAux, 0, 2);
  ErrorSet(523);            // level 5 pending
  Undo_RollBack(file_, 5);  // at or above the level: the partial change stays
  EXPECT_EQ(DB_GetMode(file_), kModeChanged);
  Undo_RollBack(file_, 6);
  ErrorClear();
  EXPECT_EQ(DB_GetMode(file_), kModeClean);
  EXPECT_EQ(ReadPage(file_, kPageAux, 0), 1);
  EXPECT_EQ(Undo_GetOp(file_), 0);
  // An undone step that fails is simply committed away.
  Undo_Begin(file_, 12);
  WritePage(file_, kPageAux, 0, 3);
  Undo_Toggle(file_);
  Undo_RollBack(file_, 6);
  EXPECT_EQ(DB_GetMode(file_), kModeClean);
  EXPECT_EQ(ReadPage(file_, kPageAux, 0), 1);
}

TEST_F(UndoStepsTest, TheMenuItemNamesTheWordAndEnablesOnlyWithAStep) {
  const std::string undo = String_Load(kStringUndo);
  const std::string redo = String_Load(kStringRedo);
  ASSERT_FALSE(undo.empty());
  // The step's name follows the word as a word of its own ("&Undo Name Change").
  const std::string named = undo + " " + String_Load(kStringUndo + 53);
  ASSERT_GT(named.size(), undo.size() + 1);
  Undo_UpdateMenu(file_, menu_, 7);  // clean: nothing to undo
  EXPECT_EQ(Item(7).text, undo);
  EXPECT_FALSE(Item(7).enabled);
  Undo_Begin(file_, 53);
  WritePage(file_, kPageAux, 0, 2);
  Undo_UpdateMenu(file_, menu_, 7);
  EXPECT_EQ(Item(7).text, named);
  EXPECT_TRUE(Item(7).enabled);
  Undo_Toggle(file_);
  Undo_UpdateMenuShort(file_, menu_, 8);
  EXPECT_EQ(Item(8).text.rfind(redo, 0), 0u) << Item(8).text;
  EXPECT_EQ(Item(8).text.find('\t'), std::string::npos);
  EXPECT_TRUE(Item(8).enabled);
  EXPECT_EQ(Item(7).text, named) << "only the item asked for";
}

// A step begun with operation 0 has no name, yet Undo takes it back: the item offers it as the
// plain word through undo and redo, and greys once the step is committed.
TEST_F(UndoStepsTest, AStepWithoutANameIsOfferedAsThePlainWord) {
  const std::string undo = String_Load(kStringUndo);
  const std::string redo = String_Load(kStringRedo);
  Undo_Begin(file_, 0);
  Undo_UpdateMenu(file_, menu_, 7);
  EXPECT_FALSE(Item(7).enabled) << "a step that holds nothing yet";
  WritePage(file_, kPageAux, 0, 2);
  struct Step {
    const char* why;
    std::string text;
  };
  const Step steps[] = {{"changed", undo}, {"undone", redo}, {"redone", undo}};
  for (const Step& step : steps) {
    SCOPED_TRACE(step.why);
    Undo_UpdateMenu(file_, menu_, 7);
    EXPECT_EQ(Item(7).text, step.text);
    EXPECT_TRUE(Item(7).enabled);
    Undo_Toggle(file_);
  }
  EXPECT_EQ(ReadPage(file_, kPageAux, 0), 1) << "the last toggle undid it again";
  Undo_Begin(file_, 0);
  Undo_UpdateMenuShort(file_, menu_, 8);
  EXPECT_EQ(Item(8).text, undo);
  EXPECT_FALSE(Item(8).enabled);
}

TEST_F(UndoStepsTest, EachFileShowsItsOwnStep) {
  FamilyFile* other = DB_CreateDefault(Path("other.gvx").c_str());
  Undo_Begin(file_, 12);
  WritePage(file_, kPageAux, 0, 2);
  Undo_Begin(other, 13);
  WritePage(other, kPageAux, 0, 2);
  EXPECT_EQ(Undo_GetOp(file_), 12);
  EXPECT_EQ(Undo_GetOp(other), 13);
  DB_Close(other);
}

TEST_F(UndoStepsTest, WithoutAFileOnlyTheOperationIsStored) {
  EXPECT_EQ(Undo_Begin(nullptr, 21), 21);
  EXPECT_EQ(Undo_GetOp(nullptr), 21);
  Undo_Toggle(nullptr);
  Undo_RollBack(nullptr, 7);
  EXPECT_FALSE(Undo_CanUndo(nullptr));
}

}  // namespace
