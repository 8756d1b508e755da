// The keyboard interface of dialogs: Tab through the tab stops, the arrows through a group, Enter
// on the default button (which follows the focus), Escape, and mnemonics, each fed as key input
// through IsDialogMessage as a dialog's message loop does.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "dialog_support.h"
#include "platform/win/dialog.h"
#include "platform/win/display.h"
#include "platform/win/focus.h"
#include "platform/win/input.h"
#include "platform/win/message_box.h"
#include "platform/win/module.h"

namespace {

using dialog_test::control_log;
using dialog_test::DialogTest;
using dialog_test::tap;
using ::testing::Contains;
using ::testing::ElementsAre;

std::vector<int> commands;

INT_PTR nav_proc(HWND dialog, UINT message, WPARAM wparam, LPARAM) {
  if (message == WM_COMMAND && HIWORD(wparam) == 0) {
    commands.push_back(LOWORD(wparam));
    if (GetWindowLongPtr(dialog, DWLP_USER) == 1 &&
        (LOWORD(wparam) == IDOK || LOWORD(wparam) == IDCANCEL)) {
      EndDialog(dialog, LOWORD(wparam));
    }
    return TRUE;
  }
  return message == WM_INITDIALOG;
}

class DialogNavTest : public DialogTest {
 protected:
  void SetUp() override {
    DialogTest::SetUp();
    commands.clear();
    owner_ = Make("owner", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 50, 50, 500, 400);
    dialog_ = CreateDialogParam(GetModuleHandle(nullptr), "TESTDLG", owner_, nav_proc, 0);
    ASSERT_NE(dialog_, nullptr);
    ShowWindow(dialog_, SW_SHOW);
    control_log().clear();
  }
  int Focus() const { return GetDlgCtrlID(GetFocus()); }
  UINT Checked(int id) const { return IsDlgButtonChecked(dialog_, id); }

  HWND owner_ = nullptr;
  HWND dialog_ = nullptr;
};

TEST_F(DialogNavTest, ShowingTheDialogPutsTheFocusOnTheFirstTabStopWithItsTextSelected) {
  ShowWindow(dialog_, SW_HIDE);
  control_log().clear();
  ShowWindow(dialog_, SW_SHOW);
  EXPECT_EQ(GetActiveWindow(), dialog_);
  EXPECT_EQ(Focus(), 11);
  EXPECT_THAT(control_log(), Contains("11:EM_SETSEL"));
}

TEST_F(DialogNavTest, TabVisitsTheVisibleEnabledTabStopsInTemplateOrderAndWraps) {
  // 17 is a hidden tab stop; the radio group has its tab stop on its first button.
  std::vector<int> forward;
  for (int i = 0; i < 6; ++i) {
    Key(dialog_, VK_TAB);
    forward.push_back(Focus());
  }
  EXPECT_THAT(forward, ElementsAre(12, 13, IDOK, IDCANCEL, 11, 12));
  std::vector<int> back;
  for (int i = 0; i < 3; ++i) {
    Key(dialog_, VK_TAB, VK_SHIFT);
    back.push_back(Focus());
  }
  EXPECT_THAT(back, ElementsAre(11, IDCANCEL, IDOK));
  // Disabling a tab stop takes it out of the round.
  EnableWindow(GetDlgItem(dialog_, 12), FALSE);
  SetFocus(GetDlgItem(dialog_, 11));
  Key(dialog_, VK_TAB);
  EXPECT_EQ(Focus(), 13);
  EXPECT_TRUE(commands.empty());
}

TEST_F(DialogNavTest, ArrowsMoveWithinTheGroupSkippingDisabledButtonsAndClickRadioButtons) {
  SetFocus(GetDlgItem(dialog_, 13));
  std::vector<int> down;
  for (int i = 0; i < 3; ++i) {
    Key(dialog_, VK_DOWN);
    down.push_back(Focus());
  }
  EXPECT_THAT(down, ElementsAre(14, 16, 13));  // 15 is disabled; the group wraps
  EXPECT_EQ(Checked(13), 1u);
  EXPECT_EQ(Checked(14), 0u);
  Key(dialog_, VK_UP);
  EXPECT_EQ(Focus(), 16);
  EXPECT_EQ(Checked(16), 1u);
  EXPECT_EQ(Checked(13), 0u);
  // Each arrival clicked the button, which told the dialog.
  EXPECT_THAT(commands, ElementsAre(14, 16, 13, 16));
  // In an edit the arrows belong to the edit.
  SetFocus(GetDlgItem(dialog_, 11));
  Key(dialog_, VK_DOWN);
  EXPECT_EQ(Focus(), 11);
}

TEST_F(DialogNavTest, EnterPressesTheDefaultButtonWhichFollowsTheFocus) {
  Key(dialog_, VK_RETURN);  // in the edit: the template's default, OK
  EXPECT_THAT(commands, ElementsAre(IDOK));
  // A push button with the focus becomes the default, and Enter presses it.
  SendMessage(dialog_, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(GetDlgItem(dialog_, IDCANCEL)),
              TRUE);
  EXPECT_THAT(control_log(), ElementsAre("1:BM_SETSTYLE=0", "2:BM_SETSTYLE=1"));
  Key(dialog_, VK_RETURN);
  EXPECT_THAT(commands, ElementsAre(IDOK, IDCANCEL));
  // Leaving the push buttons gives the role back to OK.
  control_log().clear();
  Key(dialog_, VK_TAB);
  EXPECT_EQ(Focus(), 11);
  EXPECT_THAT(control_log(), ElementsAre("11:EM_SETSEL", "2:BM_SETSTYLE=0", "1:BM_SETSTYLE=1"));
}

TEST_F(DialogNavTest, SettingTheDefaultIdAndDisablingTheDefaultButton) {
  EXPECT_EQ(SendMessage(dialog_, DM_GETDEFID, 0, 0), MAKELRESULT(IDOK, DC_HASDEFID));
  SendMessage(dialog_, DM_SETDEFID, IDCANCEL, 0);
  EXPECT_EQ(SendMessage(dialog_, DM_GETDEFID, 0, 0), MAKELRESULT(IDCANCEL, DC_HASDEFID));
  EXPECT_THAT(control_log(), ElementsAre("1:BM_SETSTYLE=0", "2:BM_SETSTYLE=1"));
  Key(dialog_, VK_RETURN);
  EXPECT_THAT(commands, ElementsAre(IDCANCEL));
  // A disabled default refuses Enter with a beep.
  EnableWindow(GetDlgItem(dialog_, IDCANCEL), FALSE);
  const unsigned beeps = message_beep_count();
  Key(dialog_, VK_RETURN);
  EXPECT_EQ(commands.size(), 1u);
  EXPECT_EQ(message_beep_count(), beeps + 1);
}

TEST_F(DialogNavTest, EscapePressesCancel) {
  Key(dialog_, VK_ESCAPE);
  SetFocus(GetDlgItem(dialog_, 12));
  Key(dialog_, VK_ESCAPE);
  EXPECT_THAT(commands, ElementsAre(IDCANCEL, IDCANCEL));
}

TEST_F(DialogNavTest, MnemonicsWithAltFocusOrPressTheirControl) {
  SetFocus(GetDlgItem(dialog_, IDOK));
  Key(dialog_, 'N', VK_MENU);  // "&Name:" labels the edit after it
  EXPECT_EQ(Focus(), 11);
  Key(dialog_, 'T', VK_MENU);  // "Op&tion": focused and toggled
  EXPECT_EQ(Focus(), 12);
  EXPECT_EQ(Checked(12), 1u);
  Key(dialog_, 'G', VK_MENU);  // "&Green"
  EXPECT_EQ(Focus(), 14);
  EXPECT_EQ(Checked(14), 1u);
  Key(dialog_, 'L', VK_MENU);  // "B&lue" is disabled: nothing happens
  EXPECT_EQ(Focus(), 14);
  EXPECT_THAT(commands, ElementsAre(12, 14));
}

TEST_F(DialogNavTest, APlainLetterIsAMnemonicOnlyWhereTheFocusTakesNoCharacters) {
  Type(dialog_, "ry");  // in the edit: typed
  char text[32];
  GetDlgItemText(dialog_, 11, text, sizeof text);
  EXPECT_STREQ(text, "ry");
  EXPECT_EQ(Focus(), 11);
  SetFocus(GetDlgItem(dialog_, IDCANCEL));
  Type(dialog_, "y");  // on a button: "&Yellow"
  EXPECT_EQ(Focus(), 16);
  EXPECT_EQ(Checked(16), 1u);
}

TEST_F(DialogNavTest, NextDialogControlMovesForwardBackwardOrToAGivenControl) {
  SendMessage(dialog_, WM_NEXTDLGCTL, 0, FALSE);
  EXPECT_EQ(Focus(), 12);
  SendMessage(dialog_, WM_NEXTDLGCTL, 1, FALSE);
  EXPECT_EQ(Focus(), 11);
  SendMessage(dialog_, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(GetDlgItem(dialog_, 16)), TRUE);
  EXPECT_EQ(Focus(), 16);
  EXPECT_EQ(GetNextDlgTabItem(dialog_, nullptr, FALSE), GetDlgItem(dialog_, 11));
  EXPECT_EQ(GetNextDlgTabItem(dialog_, nullptr, TRUE), GetDlgItem(dialog_, IDCANCEL));
  EXPECT_EQ(GetNextDlgGroupItem(dialog_, GetDlgItem(dialog_, 16), FALSE), GetDlgItem(dialog_, 13));
}

TEST_F(DialogNavTest, MessagesOfOtherWindowsAreNotTheDialogs) {
  MSG msg{};
  msg.hwnd = owner_;
  msg.message = WM_KEYDOWN;
  msg.wParam = VK_RETURN;
  EXPECT_FALSE(IsDialogMessage(dialog_, &msg));
  EXPECT_TRUE(commands.empty());
}

// A scripted user drives a modal dialog: each time the loop runs dry, the next step runs.
TEST_F(DialogNavTest, AModalDialogDrivenByKeysEndsWithTheTypedValues) {
  std::deque<std::function<void()>> script = {
      [] { input_type_text("Smith"); },
      [] {
        input_key(VK_TAB, true);
        input_key(VK_TAB, false);
      },
      [] {
        input_key(VK_SPACE, true);  // the stand-in check box takes no keys: nothing happens
        input_key(VK_SPACE, false);
        input_key(VK_MENU, true);
        input_key('G', true);
        input_key('G', false);
        input_key(VK_MENU, false);
      },
      [] {
        input_key(VK_RETURN, true);
        input_key(VK_RETURN, false);
      },
  };
  headless_set_idle_handler([&] {
    if (script.empty()) {
      ADD_FAILURE() << "the dialog did not end";
      PostQuitMessage(1);
      return;
    }
    auto step = script.front();
    script.pop_front();
    step();
  });
  std::string name;
  UINT green = 0;
  auto proc = [](HWND dialog, UINT message, WPARAM wparam, LPARAM lparam) -> INT_PTR {
    if (message == WM_INITDIALOG) SetWindowLongPtr(dialog, DWLP_USER, 1);
    if (message == WM_COMMAND && LOWORD(wparam) == IDOK) {
      auto* out = reinterpret_cast<std::pair<std::string*, UINT*>*>(
          GetWindowLongPtr(GetWindow(dialog, GW_OWNER), GWLP_USERDATA));
      char text[32];
      GetDlgItemText(dialog, 11, text, sizeof text);
      *out->first = text;
      *out->second = IsDlgButtonChecked(dialog, 14);
    }
    return nav_proc(dialog, message, wparam, lparam);
  };
  std::pair<std::string*, UINT*> out{&name, &green};
  SetWindowLongPtr(owner_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(&out));
  DestroyWindow(dialog_);
  EXPECT_EQ(DialogBoxParam(GetModuleHandle(nullptr), "TESTDLG", owner_, proc, 0), IDOK);
  EXPECT_EQ(name, "Smith");
  EXPECT_EQ(green, 1u);
  EXPECT_TRUE(script.empty());
}

}  // namespace
