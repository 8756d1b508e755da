// The Title and Description dialog with a scripted user: OK gives the edited texts back, Cancel
// leaves the caller's untouched, and typing past the limits never writes past the caller's
// buffers (the address sanitizer watches them at their exact sizes).
#include "app/shell/help/picture_title.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <string>

#include "app/program/tests/support/frame_fixture.h"
#include "app/shell/help/user_info.h"
#include "platform/win/dialog.h"
#include "platform/win/display.h"
#include "platform/win/focus.h"
#include "platform/win/input.h"
#include "platform/win/message_queue.h"
#include "platform/win/window.h"

namespace {

class PictureTitleTest : public FrameFixture {
 protected:
  void SetUp() override {
    FrameFixture::SetUp();
    title_ = std::make_unique<char[]>(kUpPicTitleChars + 1);
    description_ = std::make_unique<char[]>(kUpPicDescriptionChars + 1);
    std::strcpy(title_.get(), "Grandmother");
    std::strcpy(description_.get(), "At the farm, 1921");
  }
  // Runs the dialog; the user does `act` to it once it waits, then presses `button`.
  int Run(const std::function<void(HWND)>& act, int button) {
    bool done = false;
    headless_set_idle_handler([&] {
      HWND dialog = GetActiveWindow();
      if (done || dialog == nullptr || dialog == frame_) {
        PostQuitMessage(1);
        return;
      }
      char title[64] = {};
      GetDlgItemText(dialog, kUpPicTitle, title, sizeof title);
      shown_title_ = title;
      act(dialog);
      done = true;
      PostMessage(dialog, WM_COMMAND, static_cast<WPARAM>(button), 0);
    });
    const int result = UpPic_Box(frame_, title_.get(), description_.get(), 7);
    headless_set_idle_handler(nullptr);
    // Typed input the dialog did not take stays out of later tests.
    MSG msg;
    while (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) {
    }
    return result;
  }
  std::unique_ptr<char[]> title_;
  std::unique_ptr<char[]> description_;
  std::string shown_title_;
};

TEST_F(PictureTitleTest, OkGivesTheEditedTextsBack) {
  const int result = Run(
      [](HWND dialog) {
        SetDlgItemText(dialog, kUpPicTitle, "Grandmother Ada");
        SetDlgItemText(dialog, kUpPicDescription, "");
      },
      IDOK);
  EXPECT_EQ(result, 1);
  EXPECT_EQ(shown_title_, "Grandmother");
  EXPECT_STREQ(title_.get(), "Grandmother Ada");
  EXPECT_STREQ(description_.get(), "");
}

TEST_F(PictureTitleTest, CancelLeavesTheCallersTextsAlone) {
  const int result =
      Run([](HWND dialog) { SetDlgItemText(dialog, kUpPicTitle, "Someone else"); }, IDCANCEL);
  EXPECT_EQ(result, 0);
  EXPECT_STREQ(title_.get(), "Grandmother");
  EXPECT_STREQ(description_.get(), "At the farm, 1921");
}

TEST_F(PictureTitleTest, TypingPastTheLimitsStaysInsideTheBuffers) {
  const std::string long_title(80, 't');
  const std::string long_description(300, 'd');
  const int result = Run(
      [&](HWND dialog) {
        SetDlgItemText(dialog, kUpPicTitle, "");
        SetFocus(GetDlgItem(dialog, kUpPicTitle));
        input_type_text(long_title.c_str());
        // The description's text set whole, past its limit, as a program might.
        SetDlgItemText(dialog, kUpPicDescription, long_description.c_str());
        MSG msg;
        while (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) {
          if (!IsDialogMessage(dialog, &msg)) {
            TranslateMessage(&msg);
            DispatchMessage(&msg);
          }
        }
      },
      IDOK);
  EXPECT_EQ(result, 1);
  EXPECT_EQ(std::string(title_.get()), std::string(kUpPicTitleChars, 't'));
  EXPECT_EQ(std::strlen(description_.get()), static_cast<std::size_t>(kUpPicDescriptionChars));
}

TEST(TextSetNoneTest, WritesNone) {
  char buffer[8] = "x";
  Text_SetNone(buffer);
  EXPECT_STREQ(buffer, "<none>");
}

}  // namespace
