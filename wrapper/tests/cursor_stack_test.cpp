/*
 * Checks the saved-cursor stack through its return values, its depth and the cursor the platform
 * reports as current. Stack and cursor outlive a single test, so the fixture empties the one and
 * sets the other to the arrow first. The tests cover the limit of ten entries, cutting back to a
 * given depth, and the display count.
 */
#include "wrapper/cursor_stack.h"

#include <gtest/gtest.h>

#include "platform/win/cursor.h"

namespace {

class CursorStackTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Cursor_FlushStack();
    SetCursor(LoadCursor(nullptr, IDC_ARROW));
  }
};

TEST_F(CursorStackTest, ElevenSetsAndElevenRestores) {
  HCURSOR first = GetCursor();
  HCURSOR wait = LoadCursor(nullptr, IDC_WAIT);
  for (int i = 0; i < 10; ++i) EXPECT_NE(Cursor_Set(wait), nullptr) << i;
  EXPECT_EQ(Cursor_Set(wait), nullptr);  // the eleventh does nothing
  EXPECT_EQ(Cursor_NumInStack(), 10);
  for (int i = 0; i < 10; ++i) EXPECT_NE(Cursor_Restore(), nullptr) << i;
  EXPECT_EQ(Cursor_Restore(), nullptr);
  EXPECT_EQ(GetCursor(), first);
}

TEST_F(CursorStackTest, SetStackPtrCutsBack) {
  HCURSOR cursors[5] = {LoadCursor(nullptr, IDC_ARROW), LoadCursor(nullptr, IDC_IBEAM),
                        LoadCursor(nullptr, IDC_WAIT), LoadCursor(nullptr, IDC_CROSS),
                        LoadCursor(nullptr, IDC_NO)};
  for (HCURSOR c : cursors) Cursor_Set(c);  // slot k holds cursors[k - 1] (slot 0: the arrow)
  HCURSOR top = GetCursor();

  Cursor_SetStackPtr(7);  // beyond the depth: counts as 0, cursor unchanged
  EXPECT_EQ(Cursor_GetStackPtr(), 0);
  EXPECT_EQ(GetCursor(), top);

  for (HCURSOR c : cursors) Cursor_Set(c);
  // In this second round slot 0 saved cursors[4], still current after the cut to 0. Slot 2 again
  // holds cursors[1], so a depth of 2 brings back the I-beam.
  Cursor_SetStackPtr(2);
  EXPECT_EQ(Cursor_GetStackPtr(), 2);
  EXPECT_EQ(GetCursor(), cursors[1]);

  Cursor_SetStackPtr(-1);
  EXPECT_EQ(Cursor_GetStackPtr(), 0);
  EXPECT_EQ(GetCursor(), cursors[1]);
}

TEST_F(CursorStackTest, HideAndShowDriveTheDisplayCount) {
  EXPECT_EQ(Cursor_Hide(), -1);
  EXPECT_EQ(Cursor_Hide(), -2);  // already hidden: one more step below
  EXPECT_EQ(Cursor_Show(), 0);
  EXPECT_EQ(ShowCursor(FALSE), -1);
  EXPECT_EQ(Cursor_Show(), 0);
}

}  // namespace
