// The stepped progress layer over the program's progress box, on the headless display and the
// manual clock: steps on the linear and the logarithmic scale, a Cancel clicked by a scripted
// user that stops every later step, and a data CD taken out of its drive.
#include "app/shell/progress/stepped_progress.h"

#include <gtest/gtest.h>

#include <cstring>

#include "platform/win/dialog.h"
#include "platform/win/input.h"
#include "platform/win/message_box.h"
#include "platform/win/message_queue.h"
#include "platform/win/timer.h"
#include "platform/win/window.h"
#include "wrapper/tests/support/program_fixture.h"
#include "wrapper/wait_box.h"

namespace {

constexpr int kLabel = 256;

TEST(ProgressScale, TheLogarithmicScaleInHundredths) {
  struct Case {
    int steps, total;
    int value, shown_total;
  } cases[] = {
      {5, 500, 69, 269},
      {50, 500, 169, 269},
      {500, 500, 269, 269},
      {1, 500, 0, 269},
      {1, 1, 0, 0},
      // No total, or no steps: nothing done, and no logarithm of 0 taken.
      {0, 0, 0, 0},
      {0, 500, 0, 0},
  };
  for (const Case& c : cases) {
    int value = -1;
    int total = -1;
    Progress_LogValues(c.steps, c.total, &value, &total);
    EXPECT_EQ(value, c.value) << c.steps << " of " << c.total;
    EXPECT_EQ(total, c.shown_total) << c.steps << " of " << c.total;
  }
}

class SteppedProgressTest : public ProgramTest {
 protected:
  void SetUp() override {
    ProgramTest::SetUp();
    WaitBox_InitStruct(&info_, &main_);
    box_ = WaitBox_Create(&info_, main_);
    ASSERT_NE(box_, nullptr);
  }
  void TearDown() override {
    Progress_End();
    WaitBox_Reset();
    WaitBox_Forget(&info_);
    ProgramTest::TearDown();
  }
  // Runs `steps` steps and answers how many went on; `before` runs ahead of each.
  template <typename Before>
  int Steps(int steps, Before before) {
    int went_on = 0;
    for (int i = 0; i < steps; ++i) {
      before(i);
      went_on += Progress_Step();
      tick_count_advance(50);
    }
    return went_on;
  }
  int Steps(int steps) {
    return Steps(steps, [](int) {});
  }
  // A click on the box's Cancel button, waiting in the queue like a user's.
  void ClickCancel() {
    RECT r{};
    GetWindowRect(GetDlgItem(box_, IDCANCEL), &r);
    const POINT at{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
    input_mouse_move(at);
    input_mouse_button(VK_LBUTTON, true, at);
    input_mouse_button(VK_LBUTTON, false, at);
  }

  WaitBoxInfo info_{};
  HWND box_ = nullptr;
};

TEST_F(SteppedProgressTest, LinearStepsShowStepsOfTheTotal) {
  Progress_Begin(nullptr, kLabel, 1);
  EXPECT_EQ(info_.show_delay, 0u) << "shown at the first update";
  Progress_SetTotal(40);
  EXPECT_EQ(Steps(10), 10);
  EXPECT_EQ(info_.position, 10u);
  EXPECT_EQ(info_.total, 40u);
  EXPECT_TRUE(IsWindowVisible(box_));
  // Steps never pass the total.
  EXPECT_EQ(Steps(45), 45);
  EXPECT_EQ(Progress_State().steps, 40);
  Progress_Complete();
  EXPECT_EQ(info_.position, 100u);
  EXPECT_EQ(Progress_State().total, 0);
  EXPECT_EQ(Progress_IsActive(), 1);
  Progress_End();
  EXPECT_EQ(Progress_IsActive(), 0);
  EXPECT_EQ(Progress_State().total, -1);
  EXPECT_EQ(info_.show_delay, 500u) << "the usual timing is back";
}

TEST_F(SteppedProgressTest, LogarithmicStepsShowHundredthsOfTheLogarithms) {
  Progress_Begin(nullptr, kLabel, 1);
  Progress_SetLogScale();
  Progress_SetTotal(500);
  struct Case {
    int after_steps;
    std::uint32_t position, total;
  } cases[] = {{5, 69, 269}, {50, 169, 269}, {500, 269, 269}, {520, 269, 269}};
  int done = 0;
  for (const Case& c : cases) {
    EXPECT_EQ(Steps(c.after_steps - done), c.after_steps - done);
    done = c.after_steps;
    EXPECT_EQ(info_.position, c.position) << c.after_steps;
    EXPECT_EQ(info_.total, c.total) << c.after_steps;
  }
  // A total below 1 is 0: steps stay 0 and show nothing done.
  Progress_SetTotal(-5);
  EXPECT_EQ(Progress_State().total, 0);
  EXPECT_EQ(Steps(3), 3);
  EXPECT_EQ(Progress_State().steps, 0);
  Progress_SetLinearScale();
  EXPECT_EQ(Progress_State().log_scale, 0);
  Progress_End();
}

TEST_F(SteppedProgressTest, ACancelStopsEveryLaterStepOnBothScales) {
  for (bool logarithmic : {false, true}) {
    SCOPED_TRACE(logarithmic ? "logarithmic" : "linear");
    boxes_.clear();
    answers_ = {IDYES};
    Progress_Begin(nullptr, kLabel, 1);
    if (logarithmic) Progress_SetLogScale();
    Progress_SetTotal(100);
    // The pump starts after a second: the click waits until then.
    tick_count_advance(1100);
    int clicked_at = -1;
    const int went_on = Steps(30, [&](int i) {
      if (i == 10) {
        ClickCancel();
        clicked_at = i;
      }
    });
    EXPECT_EQ(clicked_at, 10);
    EXPECT_EQ(went_on, 10) << "the step that saw the Cancel and all after it answer 0";
    ASSERT_EQ(boxes_.size(), 1u) << "the question was asked once";
    EXPECT_EQ(Progress_State().stopped, 1);
    EXPECT_EQ(Progress_Aborted(), 1);
    EXPECT_EQ(Progress_Show(5, 10), 0);
    EXPECT_EQ(ErrorGet(), 0) << "the cancel is no error of the caller's";
    EXPECT_FALSE(IsWindowVisible(box_));
    Progress_End();
    EXPECT_EQ(Progress_State().stopped, 0);
    EXPECT_EQ(Progress_IsActive(), 0);
    Progress_SetLinearScale();
  }
}

// The data CD of the tests: the name its drive answers with, or none when it cannot be read.
const char* cd_in_drive = "FAMILY_1";
int identify_cd(const char*, char* name, int size) {
  if (cd_in_drive == nullptr) return 0;
  std::strncpy(name, cd_in_drive, static_cast<std::size_t>(size) - 1);
  return 1;
}

TEST_F(SteppedProgressTest, ADataCdTakenOutStopsTheStepsAndEndClosesTheBox) {
  KsCdContext context{};
  std::strcpy(context.drive, "/media/cdrom");
  std::strcpy(context.volume, "FAMILY_1");
  context.identify = identify_cd;
  struct Case {
    const char* what;
    const char* replaced_by;
  } cases[] = {{"another disc", "OTHER"}, {"no disc at all", nullptr}};
  for (const Case& c : cases) {
    cd_in_drive = "FAMILY_1";
    Progress_Begin(&context, kLabel, 1);
    Progress_SetTotal(10);
    EXPECT_EQ(Steps(3), 3) << c.what;
    cd_in_drive = c.replaced_by;
    EXPECT_EQ(Progress_Step(), 0) << c.what;
    EXPECT_EQ(Progress_State().cd_gone, 1) << c.what;
    EXPECT_EQ(Progress_Step(), 0) << c.what;
    Progress_End();
    EXPECT_EQ(Progress_IsActive(), 0) << c.what << ": the box is closed";
    EXPECT_EQ(Progress_State().cd_gone, 0) << c.what;
  }
  cd_in_drive = "FAMILY_1";
}

}  // namespace
