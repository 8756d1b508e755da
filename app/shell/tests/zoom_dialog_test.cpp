// The zoom dialog opened on a choice and closed by OK and Cancel, and the small shared helpers:
// fonts from point sizes and removing a dialog item.
#include "app/shell/controls/zoom_dialog.h"

#include <gtest/gtest.h>

#include <cstring>

#include "app/shell/controls/small_utilities.h"
#include "platform/win/button.h"
#include "platform/win/dialog.h"
#include "platform/win/display.h"
#include "platform/win/focus.h"
#include "platform/win/message_queue.h"
#include "platform/win/window.h"
#include "wrapper/dc_wrappers.h"
#include "wrapper/tests/support/program_fixture.h"

namespace {

using ZoomDialogTest = ProgramTest;

// Zoom_Box returns only once the dialog has ended, so the test looks at the dialog and presses its
// buttons from the idle handler, and checks the gathered values after the call.
TEST_F(ZoomDialogTest, OpensOnTheChoiceAndClosesByOkOrCancel) {
  struct Case {
    const char* what;
    int given;
    int clicked;  // radio button to press first; 0 for none
    int ending;   // IDOK or IDCANCEL
    int answer;
  } cases[] = {
      {"OK keeps the choice it opened with", 4, 0, IDOK, 4},
      {"OK takes a new choice", 4, 103, IDOK, 2},
      {"Cancel gives the choice it was given", 1, 106, IDCANCEL, 1},
  };
  for (const Case& c : cases) {
    int checked_at_start = -1;
    char caption[32] = {};
    char actual[32] = {};
    bool ran = false;
    headless_set_idle_handler([&] {
      // A second idle call means the posted command left the dialog open. The quit message then
      // ends the wait, so the test fails instead of hanging.
      if (ran) {
        ADD_FAILURE() << c.what << ": the dialog did not end";
        PostQuitMessage(99);
        return;
      }
      ran = true;
      HWND dialog = GetActiveWindow();
      GetWindowText(dialog, caption, sizeof caption);
      GetDlgItemText(dialog, 105, actual, sizeof actual);
      // Read before any click, so this is the choice the dialog opened with.
      for (int id = kZoomFirstChoice; id < kZoomFirstChoice + kZoomChoices; ++id) {
        if (IsDlgButtonChecked(dialog, id) == BST_CHECKED) checked_at_start = id;
      }
      if (c.clicked != 0) SendDlgItemMessage(dialog, c.clicked, BM_CLICK, 0, 0);
      // Posted, not sent, so the dialog handles the ending after this handler has returned and the
      // click before it is complete.
      PostMessage(dialog, WM_COMMAND, static_cast<WPARAM>(c.ending), 0);
    });
    EXPECT_EQ(Zoom_Box(main_, c.given), c.answer) << c.what;
    // The handler holds references to locals of this pass, so it must be gone before they are.
    headless_set_idle_handler(nullptr);
    EXPECT_TRUE(ran) << c.what;
    EXPECT_EQ(checked_at_start, kZoomFirstChoice + c.given) << c.what;
    EXPECT_STREQ(caption, "Zoom");
    EXPECT_STREQ(actual, "&Actual size");
  }
}

// The height is points * 96 / 72, rounded and negated: 8 points give 10.67, so -11, and 10 points
// give 13.33, so -13. In a LOGFONT a negative height means character height, not cell height.
TEST(FontPoints, HeightsAreThePointSizeAt96PixelsAnInch) {
  const struct {
    int points;
    int height;
  } cases[] = {{8, -11}, {10, -13}, {12, -16}, {9, -12}, {72, -96}};
  for (const auto& c : cases) EXPECT_EQ(Font_PointsToHeight(c.points), c.height) << c.points;
}

TEST_F(ZoomDialogTest, AFontOfAPointSizeAndAnItemRemoved) {
  FontPoints description{};
  std::strcpy(description.face, "Arial");
  description.points = 10;
  description.weight = 700;
  description.pitch_and_family = 0x22;
  HFONT font = Font_CreatePoints(nullptr, &description);
  ASSERT_NE(font, nullptr);
  LOGFONT made{};
  ASSERT_NE(Font_Object(font, &made), 0);
  EXPECT_EQ(made.lfHeight, -13);
  EXPECT_EQ(made.lfWeight, 700);
  EXPECT_EQ(made.lfItalic, 0);
  EXPECT_EQ(made.lfPitchAndFamily, 0x22);
  EXPECT_STREQ(made.lfFaceName, "Arial");
  Font_Delete(&font);

  // For a child window the menu argument carries the control id, here 77, which Dialog_DestroyItem
  // looks up below.
  HWND child = CreateWindowEx(0, "button", "x", WS_CHILD, 0, 0, 10, 10, main_,
                              reinterpret_cast<HMENU>(static_cast<INT_PTR>(77)), nullptr, nullptr);
  ASSERT_NE(child, nullptr);
  Dialog_DestroyItem(main_, 78);  // no such item: nothing happens
  EXPECT_TRUE(IsWindow(child));
  Dialog_DestroyItem(main_, 77);
  EXPECT_FALSE(IsWindow(child));
}

}  // namespace
