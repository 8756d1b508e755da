// A scripted user for the wizards: each step runs when the wizard's loop runs dry and ends by
// acting (keys, a click, a button); message boxes are answered from a queue and recorded; the
// owner window records the help it is asked for.
#pragma once

#include <gtest/gtest.h>

#include <deque>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "gvxmfc/wizards/tests/wizard_user.h"
#include "platform/win/button.h"
#include "platform/win/dialog.h"
#include "platform/win/display.h"
#include "platform/win/edit.h"
#include "platform/win/focus.h"
#include "platform/win/input.h"
#include "platform/win/message_box.h"
#include "platform/win/message_queue.h"
#include "platform/win/paint.h"
#include "platform/win/property_sheet.h"
#include "platform/win/static_control.h"
#include "platform/win/tests/support/left_open.h"
#include "platform/win/tests/support/test_home.h"
#include "platform/win/tests/support/window_fixture.h"
#include "platform/win/window.h"

class WizardTest : public WindowTest, public WizardUser {
 protected:
  void SetUp() override {
    WindowTest::SetUp();
    use_test_home();
    main_ = Make("main", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 10, 10, 800, 600);
    SetActiveWindow(main_);
    set_message_box_answerer([this](HWND, LPCSTR text, LPCSTR caption, UINT type) {
      boxes_.push_back(std::string(caption != nullptr ? caption : "") + ": " + text);
      box_types_.push_back(type);
      if (answers_.empty()) return (type & 0xF) == MB_YESNO ? IDYES : IDOK;
      const int answer = answers_.front();
      answers_.pop_front();
      return answer;
    });
  }
  void TearDown() override {
    headless_set_idle_handler(nullptr);
    set_message_box_answerer(nullptr);
    WindowTest::TearDown();
  }

  void Script(std::vector<std::function<void()>> steps) { LeftOpen_Script(std::move(steps)); }

  // Help contexts the owner was asked for, in order.
  std::vector<LPARAM> HelpAsked() const {
    const UINT help = RegisterWindowMessage("HelpHookMessage");
    std::vector<LPARAM> out;
    for (const LoggedMessage& m : message_log().entries()) {
      if (m.window == main_ && m.message == help && m.wparam == 0) out.push_back(m.lparam);
    }
    return out;
  }

  // A picture of the active sheet, in the test's config folder, for looking at.
  void SavePicture(const std::string& folder, const std::string& name) {
    const auto dir = std::filesystem::path(std::getenv("GENVORA_HOME")) / folder;
    std::filesystem::create_directories(dir);
    const std::string path = (dir / (name + ".png")).string();
    UpdateWindow(Sheet());
    EXPECT_TRUE(window_save_png(Sheet(), path.c_str())) << name;
  }

  HWND main_ = nullptr;
  std::vector<std::string> boxes_;
  std::vector<UINT> box_types_;
  std::deque<int> answers_;
};
