// A scripted user whose steps have run out while a loop still waits for it: the test fails once
// for each window left, naming it, and the loop ends, whatever kind of loop it is (a message box
// whose buttons ignore Cancel, a property sheet whose page keeps it open, a dialog that ignores
// Cancel, a loop of no dialog).
#include "platform/win/tests/support/left_open.h"

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "dialog_support.h"
#include "platform/win/dialog.h"
#include "platform/win/display.h"
#include "platform/win/message_box.h"
#include "platform/win/message_queue.h"
#include "platform/win/module.h"
#include "platform/win/property_sheet.h"
#include "platform/win/window.h"

namespace {

using dialog_test::DialogTest;

// A page that keeps its sheet open when Cancel is asked for.
INT_PTR stubborn_page(HWND page, UINT message, WPARAM, LPARAM lparam) {
  if (message == WM_INITDIALOG) return TRUE;
  if (message == WM_NOTIFY && reinterpret_cast<const NMHDR*>(lparam)->code == PSN_QUERYCANCEL) {
    SetWindowLongPtr(page, DWLP_MSGRESULT, TRUE);
    return TRUE;
  }
  return FALSE;
}

// A dialog whose Cancel does nothing.
INT_PTR deaf_dialog(HWND, UINT message, WPARAM, LPARAM) { return message == WM_INITDIALOG; }

class LeftOpenTest : public DialogTest {
 protected:
  void SetUp() override {
    DialogTest::SetUp();
    set_message_box_answerer(nullptr);
    set_message_box_real_when_headless(true);
    owner_ = Make("owner", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 40, 40, 400, 300);
  }
  void TearDown() override {
    headless_set_idle_handler(nullptr);
    set_message_box_real_when_headless(false);
    DialogTest::TearDown();
  }

  // The failures reported while `open` runs with a script that has no steps left.
  static std::vector<std::string> Left(const std::function<void()>& open) {
    ::testing::TestPartResultArray failures;
    {
      ::testing::ScopedFakeTestPartResultReporter reporter(
          ::testing::ScopedFakeTestPartResultReporter::INTERCEPT_ONLY_CURRENT_THREAD, &failures);
      LeftOpenCloser closer;
      headless_set_idle_handler([&] { closer("the script"); });
      open();
      headless_set_idle_handler(nullptr);
    }
    std::vector<std::string> messages;
    for (int i = 0; i < failures.size(); ++i) {
      messages.push_back(failures.GetTestPartResult(i).message());
    }
    return messages;
  }

  HWND owner_ = nullptr;
};

TEST_F(LeftOpenTest, EachKindOfModalLoopEndsAndIsNamed) {
  struct Case {
    const char* kind;
    std::function<INT_PTR(HWND owner)> open;
    const char* named;
    INT_PTR ended;
  } const cases[] = {
      {"a message box whose buttons ignore Cancel",
       [](HWND owner) { return MessageBox(owner, "Keep it?", "Question", MB_YESNO); },
       "\"Question\" (#32770): Keep it? | &Yes | &No", 0},
      {"a property sheet whose page keeps it open",
       [](HWND owner) {
         PROPSHEETPAGE psp{};
         psp.dwSize = sizeof psp;
         psp.hInstance = GetModuleHandle(nullptr);
         psp.pszTemplate = MAKEINTRESOURCE(300);
         psp.pfnDlgProc = stubborn_page;
         HPROPSHEETPAGE page = CreatePropertySheetPage(&psp);
         PROPSHEETHEADER h{};
         h.dwSize = sizeof h;
         h.dwFlags = PSH_NOAPPLYNOW;
         h.hwndParent = owner;
         h.hInstance = GetModuleHandle(nullptr);
         h.pszCaption = "Person";
         h.nPages = 1;
         h.phpage = &page;
         return PropertySheet(&h);
       },
       "\"Person\" (#32770)", 0},
      {"a dialog that ignores Cancel",
       [](HWND owner) {
         return DialogBoxParam(GetModuleHandle(nullptr), "TESTDLG", owner, deaf_dialog, 0);
       },
       "\"Test dialog\" (#32770): &Name: | ", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.kind);
    INT_PTR ended = -99;
    const std::vector<std::string> left = Left([&] { ended = c.open(owner_); });
    EXPECT_EQ(ended, c.ended) << "the loop ended";
    ASSERT_EQ(left.size(), 1u) << "one failure for the one window left";
    EXPECT_NE(left[0].find("the script has run out with " + std::string(c.named)),
              std::string::npos)
        << left[0];
    EXPECT_TRUE(IsWindowEnabled(owner_)) << "the owner takes the input again";
    EXPECT_EQ(GetActiveWindow(), owner_);
  }
}

TEST_F(LeftOpenTest, ALoopOfNoDialogEndsWithAQuitThatDoesNotOutliveTheScript) {
  bool done_normally = true;
  ModalLoopOptions loop;
  loop.done = [] { return false; };
  const std::vector<std::string> left = Left([&] { done_normally = run_modal_loop(loop); });
  EXPECT_FALSE(done_normally);
  ASSERT_EQ(left.size(), 1u);
  EXPECT_NE(left[0].find("\"owner\""), std::string::npos) << left[0];
  MSG msg;
  EXPECT_FALSE(PeekMessage(&msg, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE)) << "no quit is left over";
}

}  // namespace
