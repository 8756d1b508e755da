// The progress box on the program's templates, with a main window, on the headless display and
// the manual clock: when it shows and hides, the percentages of nested ranges, labels, Cancel
// (clicked by a scripted user) and the unwinding it starts.
#include "wrapper/wait_box.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "platform/win/display.h"
#include "platform/win/focus.h"
#include "platform/win/input.h"
#include "platform/win/message_box.h"
#include "platform/win/message_queue.h"
#include "platform/win/module.h"
#include "platform/win/tests/support/window_fixture.h"
#include "platform/win/timer.h"
#include "platform/win/window.h"
#include "wrapper/color_table.h"
#include "wrapper/cursor_stack.h"
#include "wrapper/dialog_manager.h"
#include "wrapper/flex_text.h"
#include "wrapper/ini.h"
#include "wrapper/instance.h"
#include "wrapper/label_table.h"
#include "wrapper/mercury.h"
#include "wrapper/message_boxes.h"
#include "wrapper/string_res.h"
#include "wrapper/tests/support/program_fixture.h"

namespace {

class WaitBoxTest : public ProgramTest {
 protected:
  void SetUp() override {
    ProgramTest::SetUp();
    WaitBox_HoldOnHeadlessDisplay(true);
    on_box_ = [this] { box_visible_.push_back(box_ != nullptr && IsWindowVisible(box_)); };
    WaitBox_InitStruct(&info_, &main_);
    box_ = WaitBox_Create(&info_, main_);
    ASSERT_NE(box_, nullptr);
    message_log().Clear();
  }
  void TearDown() override {
    WaitBox_HoldOnHeadlessDisplay(false);
    // The record goes with the test: no later frame or window may read it.
    WaitBox_Forget(&info_);
    box_ = nullptr;
    ProgramTest::TearDown();
  }
  // Lets time pass.
  static void After(DWORD ms) { tick_count_advance(ms); }
  bool Shown() const { return IsWindowVisible(box_) != FALSE; }
  std::string Title() const {
    char text[32];
    GetWindowText(box_, text, sizeof text);
    return text;
  }
  std::string Label100() const {
    char text[256];
    GetDlgItemText(box_, kWaitBoxLabel, text, sizeof text);
    return text;
  }
  // A scripted click on the box's Cancel button: it waits in the queue like a user's.
  void ClickCancel() {
    RECT r{};
    GetWindowRect(GetDlgItem(box_, IDCANCEL), &r);
    const POINT at{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
    input_mouse_move(at);
    input_mouse_button(VK_LBUTTON, true, at);
    input_mouse_button(VK_LBUTTON, false, at);
  }

  HWND box_ = nullptr;
  WaitBoxInfo info_{};
  // Whether the progress box was on screen as each message box showed.
  std::vector<bool> box_visible_;
};

TEST_F(WaitBoxTest, TheRecordIsSetUpByItsOperations) {
  EXPECT_EQ(info_.size, sizeof(WaitBoxInfo));
  EXPECT_EQ(info_.magic, kWaitBoxMagic);
  EXPECT_EQ(info_.watched, &main_);
  EXPECT_EQ(info_.dialog, box_);
  EXPECT_EQ(info_.parent, main_);
  EXPECT_EQ(info_.template_id, kWaitBoxPlain);
  EXPECT_EQ(info_.level, -1);
  EXPECT_EQ(info_.show_delay, 500u);
  EXPECT_EQ(info_.pump_start, 1000u);
  EXPECT_EQ(info_.minimum_on_screen, 1000u);
  EXPECT_EQ(info_.allowed, 1);
  EXPECT_FALSE(Shown());
  EXPECT_EQ(WaitBox_Current(), &info_);
  int modal = -1;
  EXPECT_TRUE(Dialog_IsRegistered(box_, &modal));
  EXPECT_EQ(modal, 0);
  EXPECT_EQ(WaitBox_SetTimes(100, 200, 300), 300);
  EXPECT_EQ(info_.pump_start, 200u);
  EXPECT_EQ(WaitBox_ResetTimes(), 1000);
  EXPECT_EQ(info_.show_delay, 500u);
}

TEST_F(WaitBoxTest, AShortOperationNeverShowsTheBox) {
  WaitBox_Begin();
  WaitBox(1, 10, TRUE);
  After(499);
  WaitBox(5, 10, TRUE);
  EXPECT_FALSE(Shown());
  WaitBox_End();
  EXPECT_FALSE(Shown());
  EXPECT_TRUE(WaitBox_IsHidden());
  EXPECT_TRUE(IsWindowEnabled(main_));
}

TEST_F(WaitBoxTest, ABoxShownLateStaysUpItsMinimumTime) {
  const DWORD start = GetTickCount();
  WaitBox_Begin();
  After(600);
  WaitBox(3, 10, TRUE);
  EXPECT_TRUE(Shown());
  EXPECT_FALSE(WaitBox_IsHidden());
  EXPECT_FALSE(IsWindowEnabled(main_));  // the user waits for the box
  After(100);
  WaitBox_End();
  EXPECT_EQ(GetTickCount() - start, 1000u);
  EXPECT_FALSE(Shown());
  EXPECT_TRUE(IsWindowEnabled(main_));
  // An operation past its minimum time closes at once.
  WaitBox_Begin();
  After(1500);
  WaitBox(3, 10, TRUE);
  const DWORD before_end = GetTickCount();
  WaitBox_End();
  EXPECT_EQ(GetTickCount(), before_end);
  // Nobody watches the headless display: there the box closes at once.
  WaitBox_HoldOnHeadlessDisplay(false);
  WaitBox_Begin();
  After(600);
  WaitBox(3, 10, TRUE);
  EXPECT_TRUE(Shown());
  const DWORD unwatched_end = GetTickCount();
  WaitBox_End();
  EXPECT_EQ(GetTickCount(), unwatched_end);
  EXPECT_FALSE(Shown());
}

TEST_F(WaitBoxTest, NestedRangesMapOntoTheirEnclosingSpan) {
  WaitBox_Begin();
  WaitBox_SetRange(0, 100);
  After(600);
  WaitBox(0, 1, TRUE);
  EXPECT_EQ(Title(), "0%");
  WaitBox_Begin();
  WaitBox_SetRange(50, 100);
  WaitBox(1, 2, TRUE);
  EXPECT_EQ(Title(), "75%");
  EXPECT_EQ(Mercury_Percent(GetDlgItem(box_, kWaitBoxBar)), 75);
  WaitBox_Begin();  // spans its enclosing range until set
  WaitBox(1, 2, TRUE);
  EXPECT_EQ(Title(), "75%");
  WaitBox(2, 2, TRUE);
  EXPECT_EQ(Title(), "100%");
  EXPECT_EQ(WaitBox_ActiveRanges(), 3);
  WaitBox_End();
  WaitBox_End();
  WaitBox_End();
  EXPECT_EQ(WaitBox_ActiveRanges(), 0);
}

TEST_F(WaitBoxTest, ThePercentageNeverGoesBackAndLargeTotalsFit) {
  WaitBox_Begin();
  After(600);
  WaitBox(40, 100, TRUE);
  WaitBox(30, 100, TRUE);
  EXPECT_EQ(Title(), "40%");
  WaitBox(2147483500u, 4294967000u, TRUE);
  EXPECT_EQ(Title(), "50%");
  WaitBox(7, 0, TRUE);  // no total: done
  EXPECT_EQ(Title(), "100%");
  WaitBox_End();
  // A new operation starts from nothing again.
  WaitBox_Begin();
  After(600);
  WaitBox(1, 10, TRUE);
  EXPECT_EQ(Title(), "10%");
  WaitBox_End();
}

TEST_F(WaitBoxTest, ZeroRangesTakeOnePercentAtThePercentageShown) {
  const struct {
    int shown;  // -1: nothing shown yet
    int start, end;
  } cases[] = {{-1, 0, 1}, {0, 0, 1}, {40, 39, 40}, {99, 98, 99}, {100, 99, 100}};
  for (const auto& c : cases) {
    WaitBox_Begin();
    After(600);
    if (c.shown >= 0) WaitBox(static_cast<std::uint32_t>(c.shown), 100, TRUE);
    WaitBox_Begin();
    WaitBox_SetZeroRange();
    EXPECT_EQ(info_.ranges[1].start, c.start) << c.shown;
    EXPECT_EQ(info_.ranges[1].end, c.end) << c.shown;
    WaitBox_End();
    WaitBox_End();
  }
}

TEST_F(WaitBoxTest, LabelsFollowTheInnermostRangeAndSwapWithTheirAlternate) {
  WaitBox_Begin();
  WaitBox_SetLabel(kStringTaskComplete);
  EXPECT_EQ(Label100(), String_Load(kStringTaskComplete));
  WaitBox_Begin();
  WaitBox_SetLabelText("Reading individuals");
  EXPECT_EQ(Label100(), "Reading individuals");
  WaitBox_SetLabel(kStringCancelQuestion);
  WaitBox_SetLabelAlternate(kStringTaskComplete);
  After(9000);
  WaitBox(1, 2, FALSE);
  EXPECT_EQ(Label100(), String_Load(kStringCancelQuestion));
  After(1000);
  WaitBox(1, 2, FALSE);
  EXPECT_EQ(Label100(), String_Load(kStringTaskComplete));
  After(10000);
  WaitBox(1, 2, FALSE);
  EXPECT_EQ(Label100(), String_Load(kStringCancelQuestion));
  WaitBox_End();  // the enclosing range's label comes back
  EXPECT_EQ(Label100(), String_Load(kStringTaskComplete));
  WaitBox_End();
}

TEST_F(WaitBoxTest, CancelWaitsForAStepThatAllowsIt) {
  WaitBox_Begin();
  After(1100);
  WaitBox(1, 10, FALSE);
  EXPECT_FALSE(IsWindowVisible(GetDlgItem(box_, IDCANCEL)));
  SendMessage(box_, WM_COMMAND, IDCANCEL, 0);  // pressed while forbidden
  WaitBox(2, 10, FALSE);
  EXPECT_TRUE(boxes_.empty());
  answers_ = {IDNO};
  WaitBox(3, 10, TRUE);  // allowed again: asked, and No goes on
  ASSERT_EQ(boxes_.size(), 1u);
  EXPECT_EQ(boxes_[0].text, String_Load(kStringCancelQuestion));
  EXPECT_EQ(boxes_[0].type, MB_YESNO | MB_ICONQUESTION | MB_TASKMODAL);
  EXPECT_TRUE(IsWindowVisible(GetDlgItem(box_, IDCANCEL)));
  WaitBox(4, 10, TRUE);
  EXPECT_EQ(boxes_.size(), 1u);
  WaitBox_End();
}

// An operation two levels deep, each with its own frame that closes its range and passes the
// error on, as the program's operations do.
ErrorCode run_operation(int steps, const std::function<void(int)>& at_step) {
  ErrorFrame outer;
  return outer.Run([&] {
    WaitBox_Begin();
    WaitBox_SetRange(0, 100);
    ErrorFrame inner;
    const ErrorCode code = inner.Run([&] {
      WaitBox_Begin();
      WaitBox_SetRange(20, 80);
      for (int i = 0; i < steps; ++i) {
        at_step(i);
        WaitBox(static_cast<std::uint32_t>(i), static_cast<std::uint32_t>(steps), TRUE);
        tick_count_advance(100);
      }
      WaitBox_End();
    });
    if (code != 0) {
      WaitBox_End();
      ErrorLongJmp(code);
    }
    WaitBox_End();
  });
}

TEST_F(WaitBoxTest, AClickOnCancelUnwindsTheOperationWithTheSilentError) {
  answers_ = {IDYES};
  int clicked_at = -1;
  BOOL main_enabled = TRUE;
  const ErrorCode code = run_operation(40, [&](int i) {
    if (i == 15) {
      main_enabled = IsWindowEnabled(main_);
      ClickCancel();
      clicked_at = i;
    }
  });
  EXPECT_EQ(code, kErrCancelled);
  EXPECT_EQ(ErrorGet(), kErrCancelled);
  EXPECT_EQ(clicked_at, 15);
  EXPECT_FALSE(main_enabled);
  // Only the question was shown: 101 itself never is.
  ASSERT_EQ(boxes_.size(), 1u);
  EXPECT_EQ(boxes_[0].text, String_Load(kStringCancelQuestion));
  EXPECT_EQ(WaitBox_ActiveRanges(), 0);
  EXPECT_FALSE(Shown());
  EXPECT_TRUE(IsWindowEnabled(main_));
  EXPECT_EQ(Cursor_NumInStack(), 0);
  ErrorClear();

  // The box works for the next operation.
  boxes_.clear();
  EXPECT_EQ(run_operation(10, [](int) {}), 0);
  EXPECT_TRUE(boxes_.empty());
  EXPECT_EQ(WaitBox_ActiveRanges(), 0);
  EXPECT_FALSE(Shown());
}

TEST_F(WaitBoxTest, MessagesArePumpedOnlyAfterThePumpTimeWhileCancelIsAllowed) {
  constexpr UINT kPing = WM_USER + 7;
  WaitBox_Begin();
  PostMessage(main_, kPing, 0, 0);
  After(900);
  WaitBox(1, 10, TRUE);
  EXPECT_EQ(message_log().Count(main_, kPing), 0);
  After(200);
  WaitBox(2, 10, FALSE);
  EXPECT_EQ(message_log().Count(main_, kPing), 0);
  WaitBox(3, 10, TRUE);
  EXPECT_EQ(message_log().Count(main_, kPing), 1);
  WaitBox_End();
}

TEST_F(WaitBoxTest, ErrorsHideTheBoxWhileTheyAreShownAndCloseEveryRange) {
  WaitBox_Begin();
  WaitBox_Begin();
  After(600);
  WaitBox(1, 2, FALSE);
  ASSERT_TRUE(Shown());
  answers_ = {IDRETRY};
  EXPECT_EQ(Error(512, 1), 1);  // retried: the box comes back
  ASSERT_EQ(boxes_.size(), 1u);
  ASSERT_EQ(box_visible_.size(), 1u);
  EXPECT_FALSE(box_visible_[0]);
  EXPECT_TRUE(Shown());
  EXPECT_FALSE(IsWindowEnabled(main_));
  EXPECT_EQ(Raised([] { Error(512, 0); }), 512);
  EXPECT_FALSE(Shown());
  EXPECT_EQ(WaitBox_ActiveRanges(), 0);
  EXPECT_TRUE(IsWindowEnabled(main_));
  ErrorClear();
  WaitBox_End();  // the caller's own End after the reset does nothing
  EXPECT_EQ(WaitBox_ActiveRanges(), 0);
}

// Each road by which an unwind reaches a frame past ranges its work opened and had no guard to
// close: the frame closes them as it is popped, and keeps the ones opened before it. Error
// closes them all itself; an error raised while another is pending, and an ErrorLongJmp of the
// caller's own code, passed the box by before, and the program then took every later command
// for one given during a long operation.
TEST_F(WaitBoxTest, AnUnwindClosesTheRangesTheUnwoundWorkOpened) {
  struct Road {
    const char* name;
    std::function<void()> raise;
    int open_after;  // ranges open once the frame has caught the unwind
  } const roads[] = {
      {"an error shown", [] { Error(512, 0); }, 0},
      {"an error while another is pending",
       [] {
         ErrorSet(530);
         Error(512, 0);
       },
       1},
      {"a code of the caller's own", [] { ErrorLongJmp(493); }, 1},
  };
  for (const Road& road : roads) {
    WaitBox_Begin();  // the command's own range, opened before its frame
    After(600);
    WaitBox(1, 2, FALSE);
    ErrorFrame frame;
    const ErrorCode code = frame.Run([&] {
      WaitBox_Begin();
      WaitBox_Begin();
      road.raise();
    });
    EXPECT_NE(code, 0) << road.name;
    ErrorClear();
    EXPECT_EQ(WaitBox_ActiveRanges(), road.open_after) << road.name;
    EXPECT_EQ(Shown(), road.open_after != 0) << road.name;
    WaitBox_End();
    EXPECT_EQ(WaitBox_ActiveRanges(), 0) << road.name;
    EXPECT_FALSE(Shown()) << road.name;
    EXPECT_TRUE(IsWindowEnabled(main_)) << road.name;
  }
  // A frame whose work ends normally leaves alone what the work left open for its caller.
  ErrorFrame frame;
  EXPECT_EQ(frame.Run([] { WaitBox_Begin(); }), 0);
  EXPECT_EQ(WaitBox_ActiveRanges(), 1);
  WaitBox_End();
}

TEST_F(WaitBoxTest, HideAndUnhideOnlyWhileAnOperationShowsTheBox) {
  WaitBox_Hide();
  EXPECT_EQ(WaitBox_Unhide(), 0);  // no operation
  WaitBox_Begin();
  After(600);
  WaitBox(1, 2, FALSE);
  WaitBox_Hide();
  EXPECT_FALSE(Shown());
  EXPECT_TRUE(WaitBox_IsHidden());
  EXPECT_TRUE(IsWindowEnabled(main_));
  EXPECT_EQ(WaitBox_Unhide(), 1);
  EXPECT_TRUE(Shown());
  EXPECT_FALSE(IsWindowEnabled(main_));
  EXPECT_EQ(WaitBox_Unhide(), 0);
  WaitBox_End();
  EXPECT_TRUE(IsWindowEnabled(main_));
}

TEST_F(WaitBoxTest, TheEleventhLevelIsRefused) {
  for (int i = 0; i < kWaitBoxLevels; ++i) WaitBox_Begin();
  EXPECT_EQ(WaitBox_ActiveRanges(), kWaitBoxLevels);
  EXPECT_EQ(Raised([] { WaitBox_Begin(); }), kErrWaitBoxLevels);
  // The error closed every range on its way.
  EXPECT_EQ(WaitBox_ActiveRanges(), 0);
  ErrorClear();
}

TEST_F(WaitBoxTest, ADisallowedBoxStaysAway) {
  WaitBox_Disallow();
  WaitBox_Begin();
  After(2000);
  WaitBox(1, 2, TRUE);
  EXPECT_EQ(WaitBox_ActiveRanges(), 0);
  EXPECT_FALSE(Shown());
  WaitBox_Allow();
  WaitBox_Begin();
  EXPECT_EQ(WaitBox_ActiveRanges(), 1);
  WaitBox_End();

  Ini_PutBool(Label(401), "WaitBox", 0);
  WaitBoxInfo other{};
  WaitBox_InitStruct(&other, &main_);
  HWND second = WaitBox_Create(&other, main_);
  EXPECT_EQ(WaitBox_Current(), &other);
  EXPECT_EQ(other.allowed, 0);
  WaitBox_Begin();
  EXPECT_EQ(WaitBox_ActiveRanges(), 0);
  Ini_PutString(Label(401), "WaitBox", nullptr);
  DestroyWindow(second);
  // Without a box nothing happens at all.
  WaitBox_Begin();
  WaitBox(1, 2, TRUE);
  EXPECT_EQ(WaitBox_ActiveRanges(), 0);
  EXPECT_TRUE(WaitBox_IsHidden());
  WaitBox_Forget(&other);
}

// A job with its own progress display keeps the box away; a commit inside it (a scope of its
// own) must not bring the box back, and the settings' permission returns after both.
TEST_F(WaitBoxTest, AnOffScopeKeepsTheBoxAwayAndNestedScopesGiveBackWhatTheyFound) {
  {
    WaitBoxOffScope job;
    { WaitBoxOffScope commit; }
    const DWORD start = GetTickCount();
    WaitBox_Begin();
    WaitBox_Unhide();
    After(2000);
    WaitBox(1, 2, TRUE);
    EXPECT_EQ(WaitBox_ActiveRanges(), 0);
    EXPECT_FALSE(Shown());
    WaitBox_End();
    EXPECT_EQ(GetTickCount() - start, 2000u);  // no minimum time on screen was waited
  }
  WaitBox_Begin();
  EXPECT_EQ(WaitBox_ActiveRanges(), 1);
  WaitBox_End();
  // A scope begun while the settings keep the box away leaves it away.
  WaitBox_Disallow();
  { WaitBoxOffScope job; }
  WaitBox_Begin();
  EXPECT_EQ(WaitBox_ActiveRanges(), 0);
  WaitBox_Allow();
}

TEST_F(WaitBoxTest, AnimatedAndBillboardBoxesReplaceThePlainOne) {
  WaitBox_Begin();
  WaitBox_SetLabelText("Copying");
  After(600);
  WaitBox(1, 4, TRUE);
  WaitBox_SetText("not on the plain box");
  WaitBox_Animate(TRUE, 55, 58);
  EXPECT_EQ(info_.template_id, kWaitBoxAnimated);
  EXPECT_NE(info_.dialog, nullptr);
  EXPECT_FALSE(IsWindow(box_));
  box_ = info_.dialog;
  EXPECT_TRUE(Shown());
  EXPECT_EQ(Title(), "25%");
  EXPECT_NE(GetDlgItem(box_, kWaitBoxIcon), nullptr);
  WaitBox_SetText("second line");
  char text[64];
  GetDlgItemText(box_, kWaitBoxText, text, sizeof text);
  EXPECT_STREQ(text, "second line");

  WaitBox_Billboard(TRUE, 1, 0);
  EXPECT_EQ(info_.template_id, kWaitBoxBillboardTemplate);
  box_ = info_.dialog;
  EXPECT_NE(GetDlgItem(box_, kWaitBoxBillboard), nullptr);
  EXPECT_EQ(info_.current_bitmap, 0);

  WaitBox_Animate(FALSE, 0, 0);
  EXPECT_EQ(info_.template_id, kWaitBoxPlain);
  box_ = info_.dialog;
  int modal = -1;
  EXPECT_TRUE(Dialog_IsRegistered(box_, &modal));
  WaitBox(2, 4, TRUE);
  EXPECT_EQ(Title(), "50%");

  const char* home = std::getenv("GENVORA_HOME");
  const std::filesystem::path folder =
      std::filesystem::path(home != nullptr ? home : "/tmp") / "dialog_png";
  std::filesystem::create_directories(folder);
  EXPECT_TRUE(window_save_png(box_, (folder / "progress_box_50.png").c_str()));
  WaitBox_End();
}

}  // namespace
