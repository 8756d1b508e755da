// What a scripted user does when its steps have run out while a modal loop still waits for it:
// the test fails naming the window that was left (its caption, class and texts), and the loop
// ends, so that a stuck test stops at once instead of spinning until the test runner's timeout.
//
// A dialog (a message box, a property sheet, the program's own boxes) is first cancelled as the
// user would (Cancel, Escape); one that is still there the next time the loop waits is destroyed,
// which ends any dialog's modal loop. Where no dialog is active (a menu, a drag, a loop of the
// program's own), WM_QUIT ends every modal loop; the closer takes a quit it posted back when it
// goes, so that the next test's loops do not meet it.
#pragma once

#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/win/dialog.h"
#include "platform/win/display.h"
#include "platform/win/focus.h"
#include "platform/win/message_queue.h"
#include "platform/win/messages.h"
#include "platform/win/window.h"
#include "platform/win/window_class.h"

// "caption" (class): the texts of its visible controls.
inline std::string LeftOpen_Describe(HWND window) {
  if (window == nullptr || !IsWindow(window)) return "no window (a loop of the program's own)";
  char text[256] = {};
  char kind[64] = {};
  GetWindowText(window, text, sizeof text);
  GetClassName(window, kind, sizeof kind);
  std::string out = "\"" + std::string(text) + "\" (" + kind + ")";
  std::string inside;
  EnumChildWindows(
      window,
      [](HWND child, LPARAM p) {
        auto* texts = reinterpret_cast<std::string*>(p);
        char t[256] = {};
        if (IsWindowVisible(child) && GetWindowText(child, t, sizeof t) > 0 &&
            texts->size() < 400) {
          *texts += (texts->empty() ? "" : " | ") + std::string(t);
        }
        return TRUE;
      },
      reinterpret_cast<LPARAM>(&inside));
  return inside.empty() ? out : out + ": " + inside;
}

class LeftOpenCloser {
 public:
  LeftOpenCloser() = default;
  ~LeftOpenCloser() {
    if (!quit_posted_) return;
    MSG msg;
    while (PeekMessage(&msg, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE)) {
    }
  }
  LeftOpenCloser(const LeftOpenCloser&) = delete;
  LeftOpenCloser& operator=(const LeftOpenCloser&) = delete;

  // Called each time a loop waits after the steps have run out; `what` says whose script it was.
  void operator()(const char* what = "the script") {
    HWND window = GetActiveWindow();
    if (waits_ == 0 || window != left_ || !IsWindow(window)) {
      ADD_FAILURE() << what << " has run out with " << LeftOpen_Describe(window) << " still open";
      left_ = window;
      tries_ = 0;
    }
    ++waits_;
    if (window != nullptr && IsWindow(window) && IsDialog(window) && waits_ < kMaxWaits) {
      if (tries_++ == 0) {
        PostMessage(window, WM_COMMAND, IDCANCEL, 0);
      } else {
        // Gone, the dialog gives its owner back the input, and the owner takes the activation.
        const HWND owner = GetWindow(window, GW_OWNER);
        DestroyWindow(window);
        if (owner != nullptr && IsWindow(owner)) SetActiveWindow(owner);
        // The loop sees that its dialog is gone when it next takes a message.
        PostMessage(nullptr, WM_NULL, 0, 0);
      }
      return;
    }
    PostQuitMessage(0);
    quit_posted_ = true;
  }

 private:
  // Loops that wait again and again after every window was dealt with end with WM_QUIT.
  static constexpr int kMaxWaits = 20;

  static bool IsDialog(HWND window) {
    char kind[64] = {};
    GetClassName(window, kind, sizeof kind);
    return std::string(kind) == WC_DIALOG;
  }

  HWND left_ = nullptr;
  int tries_ = 0;
  int waits_ = 0;
  bool quit_posted_ = false;
};

// A scripted user: each step runs when a loop waits (from the display's idle handler), one step
// a wait; a loop still waiting once they have run out is dealt with as above, `what` naming the
// script in the failure. The handler stays until the test sets another or clears it.
inline void LeftOpen_Script(std::vector<std::function<void()>> steps,
                            const char* what = "the script") {
  auto queue = std::make_shared<std::deque<std::function<void()>>>(
      std::make_move_iterator(steps.begin()), std::make_move_iterator(steps.end()));
  auto left_open = std::make_shared<LeftOpenCloser>();
  headless_set_idle_handler([queue, left_open, what] {
    if (queue->empty()) {
      (*left_open)(what);
      return;
    }
    auto next = std::move(queue->front());
    queue->pop_front();
    next();
  });
}
