// A change made straight after an undo, without Undo_Begin: the store ends the undone step
// itself before the change, so the step never comes back and no commit stores what the user
// undid; a debug build says which code forgot.
#include <gtest/gtest.h>

#include <string>

#include "app/store/family_file_internal.h"
#include "app/store/page_pool.h"
#include "app/store/tests/support/family_file_fixture.h"
#include "app/store/transaction.h"
#include "app/store/undo_steps.h"
#include "platform/win/debug_output.h"

namespace {

class UndoGuardTest : public FamilyFileTest {
 protected:
  void SetUp() override {
    FamilyFileTest::SetUp();
    UsePool(64);
    set_debug_output_listener(
        [](const char* text, void* self) { static_cast<UndoGuardTest*>(self)->debug_ += text; },
        this);
  }
  void TearDown() override {
    set_debug_output_listener(nullptr, nullptr);
    FamilyFileTest::TearDown();
  }
  std::string debug_;
};

TEST_F(UndoGuardTest, AChangeAfterAnUndoWithoutUndoBeginLeavesTheUndoneStepUndone) {
  struct Case {
    const char* name;
    std::uint32_t step_pages;  // above the pool's 64 frames the step spills
    bool held;                 // commits are held when the change comes
  };
  for (const Case c : {Case{"a small step", 3, false}, Case{"a step that spilled", 100, false},
                       Case{"commits held", 3, true}}) {
    SCOPED_TRACE(c.name);
    const std::string path = Path(std::string("guard-") + std::to_string(c.step_pages) +
                                  (c.held ? "-held" : "") + ".gvx");
    FamilyFile* file = DB_CreateDefault(path.c_str());
    for (std::uint32_t page = 0; page <= c.step_pages; ++page) WritePage(file, kPageAux, page, 1);
    DB_Commit(file);
    // The step the user undoes.
    Undo_Begin(file, 1);
    for (std::uint32_t page = 0; page < c.step_pages; ++page) WritePage(file, kPageAux, page, 2);
    Undo_Toggle(file);
    ASSERT_EQ(DB_GetMode(file), kModeUndone);
    ASSERT_EQ(ReadPage(file, kPageAux, 0), 1);
    if (c.held) DB_SetNoUndo(file, 1);
    // A change with no Undo_Begin, to the page after the step.
    debug_.clear();
    WritePage(file, kPageAux, c.step_pages, 3);
    for (std::uint32_t page = 0; page < c.step_pages; ++page) {
      ASSERT_EQ(ReadPage(file, kPageAux, page), 1) << "the undone step came back, page " << page;
    }
    EXPECT_EQ(ReadPage(file, kPageAux, c.step_pages), 3);
    EXPECT_EQ(DB_GetNoUndo(file), c.held ? -1 : 0) << "the hold was the caller's";
#ifndef NDEBUG
    EXPECT_NE(debug_.find("without Undo_Begin"), std::string::npos) << debug_;
#endif
    if (c.held) DB_SetNoUndo(file, 0);
    DB_Commit(file);
    EXPECT_EQ(PoolProblems(), "");
    DB_Close(file);
    // Reopen: the undone step is not in the file, the change is.
    file = DB_OpenPath(path.c_str(), nullptr);
    for (std::uint32_t page = 0; page < c.step_pages; ++page) {
      ASSERT_EQ(ReadPage(file, kPageAux, page), 1) << "page " << page;
    }
    EXPECT_EQ(ReadPage(file, kPageAux, c.step_pages), 3);
    DB_Close(file);
  }
}

TEST_F(UndoGuardTest, AChangeWithUndoBeginSaysNothing) {
  FamilyFile* file = DB_CreateDefault(Path("quiet.gvx").c_str());
  Undo_Begin(file, 1);
  WritePage(file, kPageAux, 0, 2);
  Undo_Toggle(file);
  debug_.clear();
  Undo_Begin(file, 1);
  WritePage(file, kPageAux, 1, 3);
  EXPECT_EQ(debug_, "");
  EXPECT_EQ(ReadPage(file, kPageAux, 0), 0);
  DB_Close(file);
}

}  // namespace
