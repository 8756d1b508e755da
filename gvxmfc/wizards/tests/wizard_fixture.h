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
#include "platform/win/tests/support/test_home.h"
#include "platform/win/tests/support/window_fixture.h"
#include "platform/win/window.h"

class WizardTest : public WindowTest {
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

  void Script(std::vector<std::function<void()>> steps) {
    auto queue = std::make_shared<std::deque<std::function<void()>>>(steps.begin(), steps.end());
    headless_set_idle_handler([queue] {
      if (queue->empty()) {
        ADD_FAILURE() << "the wizard is still open when the script has run out";
        PostMessage(GetActiveWindow(), WM_COMMAND, IDCANCEL, 0);
        return;
      }
      auto next = std::move(queue->front());
      queue->pop_front();
      next();
    });
  }

  static HWND Sheet() { return GetActiveWindow(); }
  static HWND Page() {
    return reinterpret_cast<HWND>(SendMessage(Sheet(), PSM_GETCURRENTPAGEHWND, 0, 0));
  }
  static HWND Item(int id) { return ::GetDlgItem(Page(), id); }
  static bool Checked(int id) { return IsDlgButtonChecked(Page(), id) == BST_CHECKED; }
  static bool Enabled(int id) { return IsWindowEnabled(Item(id)) != FALSE; }
  static bool Visible(int id) { return IsWindowVisible(Item(id)) != FALSE; }
  static std::string Text(int id) { return TextOf(Item(id)); }
  static std::string TextOf(HWND window) {
    char buffer[300] = {0};
    GetWindowText(window, buffer, sizeof buffer);
    return buffer;
  }
  // The sheet's own buttons: Back 12323, Next 12324, Finish 12325, Cancel, Help.
  static HWND SheetButton(int id) { return ::GetDlgItem(Sheet(), id); }
  static bool Shows(int id) {
    return IsWindowVisible(SheetButton(id)) != FALSE && IsWindowEnabled(SheetButton(id)) != FALSE;
  }

  static POINT Centre(HWND control) {
    RECT r{};
    GetWindowRect(control, &r);
    return POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
  }
  static void Click(HWND control) {
    const POINT p = Centre(control);
    input_mouse_move(p);
    input_mouse_button(VK_LBUTTON, true, p);
    input_mouse_button(VK_LBUTTON, false, p);
  }
  static void ClickItem(int id) { Click(Item(id)); }
  static void Button(int id) { Click(SheetButton(id)); }
  static void Key(UINT key) {
    input_key(key, true);
    input_key(key, false);
  }
  // Types into the focused control, key by key.
  static void Type(const std::string& text) {
    for (char c : text) {
      const UINT key = c >= 'a' && c <= 'z' ? static_cast<UINT>(c - 'a' + 'A')
                                            : static_cast<UINT>(static_cast<unsigned char>(c));
      input_key(key, true, c);
      input_key(key, false, c);
    }
  }
  // Clicks into a box and types over what it holds.
  static void TypeInto(int id, const std::string& text) {
    SetFocus(Item(id));
    SendMessage(Item(id), EM_SETSEL, 0, -1);
    if (text.empty()) {
      Key(VK_DELETE);
    } else {
      Type(text);
    }
  }
  static void Next() { PostMessage(Sheet(), WM_NULL, 0, 0); }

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
