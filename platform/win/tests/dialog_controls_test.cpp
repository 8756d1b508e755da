// A dialog of every standard control (label, edit, multi-line edit, check box, radio group, list
// box, combo box, scroll bar, push buttons), made from a template and filled by a scripted user
// with the keyboard alone: typing, Tab order, the arrows in a group, Enter and Escape. Run
// modally and modeless, it ends with the values the user gave.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <string>

#include "dialog_support.h"
#include "platform/win/button.h"
#include "platform/win/combo_box.h"
#include "platform/win/dialog.h"
#include "platform/win/display.h"
#include "platform/win/focus.h"
#include "platform/win/input.h"
#include "platform/win/list_box.h"
#include "platform/win/module.h"
#include "platform/win/paint.h"
#include "platform/win/scroll_bar_control.h"

namespace {

using dialog_test::tap;

// What the dialog holds when OK is pressed.
struct Person {
  std::string surname;
  std::string notes;
  bool living = false;
  int sex = 0;  // the id of the checked radio button
  std::string place;
  std::string relation;
  int slider = -1;
  bool ended_by_ok = false;
};
Person result;
std::string focus_trail;

std::string selected(HWND dialog, int id, UINT get_sel, UINT get_text) {
  const LRESULT i = SendDlgItemMessage(dialog, id, get_sel, 0, 0);
  if (i < 0) return {};
  char text[64];
  SendDlgItemMessage(dialog, id, get_text, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(text));
  return text;
}

INT_PTR person_proc(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam) {
  switch (message) {
    case WM_INITDIALOG:
      for (const char* p : {"Boston", "Chicago", "Denver"}) {
        SendDlgItemMessage(dialog, 110, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(p));
      }
      for (const char* r : {"Father", "Mother", "Spouse"}) {
        SendDlgItemMessage(dialog, 112, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(r));
      }
      SendDlgItemMessage(dialog, 113, SBM_SETRANGE, 0, 10);
      CheckRadioButton(dialog, 106, 108, 108);
      return TRUE;
    case WM_HSCROLL:
      if (reinterpret_cast<HWND>(lparam) == GetDlgItem(dialog, 113) &&
          LOWORD(wparam) == SB_LINERIGHT) {
        const LRESULT pos = SendDlgItemMessage(dialog, 113, SBM_GETPOS, 0, 0);
        SendDlgItemMessage(dialog, 113, SBM_SETPOS, static_cast<WPARAM>(pos + 1), TRUE);
      }
      return TRUE;
    case WM_COMMAND: {
      const int id = LOWORD(wparam);
      if (id != IDOK && id != IDCANCEL) return FALSE;
      if (id == IDOK) {
        char text[128];
        GetDlgItemText(dialog, 101, text, sizeof text);
        result.surname = text;
        GetDlgItemText(dialog, 103, text, sizeof text);
        result.notes = text;
        result.living = IsDlgButtonChecked(dialog, 104) == BST_CHECKED;
        for (int r = 106; r <= 108; ++r) {
          if (IsDlgButtonChecked(dialog, r) == BST_CHECKED) result.sex = r;
        }
        result.place = selected(dialog, 110, LB_GETCURSEL, LB_GETTEXT);
        result.relation = selected(dialog, 112, CB_GETCURSEL, CB_GETLBTEXT);
        result.slider = static_cast<int>(SendDlgItemMessage(dialog, 113, SBM_GETPOS, 0, 0));
        result.ended_by_ok = true;
      }
      // A modeless dialog (no DWLP_USER mark) closes itself; a modal one ends.
      if (GetWindowLongPtr(dialog, DWLP_USER) == 1) {
        EndDialog(dialog, id);
      } else {
        DestroyWindow(dialog);
      }
      return TRUE;
    }
    default:
      return FALSE;
  }
}

INT_PTR modal_person_proc(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == WM_INITDIALOG) SetWindowLongPtr(dialog, DWLP_USER, 1);
  return person_proc(dialog, message, wparam, lparam);
}

void note_focus() {
  if (!focus_trail.empty()) focus_trail += ",";
  focus_trail += std::to_string(GetDlgCtrlID(GetFocus()));
}

// The user's keys, step by step; each step runs when the dialog's loop has nothing left to do.
std::deque<std::function<void()>> fill_in() {
  return {
      [] {
        note_focus();
        input_type_text("Smith");
        tap(VK_TAB);
      },
      [] {
        note_focus();
        input_type_text("Born in");
        tap(VK_RETURN);  // a new line: the notes want Enter
        input_type_text("Ohio");
        tap(VK_TAB);
      },
      [] {
        note_focus();
        tap(VK_SPACE);  // Living
        tap(VK_TAB);
      },
      [] {
        note_focus();
        tap(VK_UP);  // Tab came to the checked button, Unknown: up to Female
        tap(VK_TAB);
      },
      [] {
        note_focus();
        tap(VK_DOWN);  // the first place
        tap(VK_DOWN);  // Chicago
        tap(VK_TAB);
      },
      [] {
        note_focus();
        tap(VK_DOWN);  // Father
        tap(VK_DOWN);  // Mother
        tap(VK_TAB);
      },
      [] {
        note_focus();
        tap(VK_RIGHT);  // the scroll bar moves one step
        tap(VK_TAB, VK_SHIFT);
      },
      [] {
        note_focus();  // back on the combo box
        tap(VK_RETURN);
      },
  };
}

class DialogControlsTest : public dialog_test::DialogTest {
 protected:
  void SetUp() override {
    DialogTest::SetUp();
    result = Person{};
    focus_trail.clear();
    owner_ = Make("owner", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 10, 10, 600, 450);
  }
  void ExpectFilledIn() {
    EXPECT_TRUE(result.ended_by_ok);
    EXPECT_EQ(result.surname, "Smith");
    EXPECT_EQ(result.notes, "Born in\r\nOhio");
    EXPECT_TRUE(result.living);
    EXPECT_EQ(result.sex, 107);
    EXPECT_EQ(result.place, "Chicago");
    EXPECT_EQ(result.relation, "Mother");
    EXPECT_EQ(result.slider, 1);
    EXPECT_EQ(focus_trail, "101,103,104,108,110,112,113,112");
  }
  HWND owner_ = nullptr;
};

TEST_F(DialogControlsTest, AModalDialogFilledInWithTheKeyboard) {
  std::deque<std::function<void()>> steps = fill_in();
  // Before the last step: a picture of the filled-in dialog.
  steps.back() = [last = steps.back()] {
    UpdateWindow(GetActiveWindow());
    const std::string png = dialog_test::png_path("all_controls");
    EXPECT_TRUE(window_save_png(GetActiveWindow(), png.c_str()));
    last();
  };
  Script(std::move(steps));
  EXPECT_EQ(DialogBoxParam(GetModuleHandle(nullptr), "ALLCONTROLS", owner_, modal_person_proc, 0),
            IDOK);
  ExpectFilledIn();
  EXPECT_TRUE(IsWindowEnabled(owner_));
}

TEST_F(DialogControlsTest, EscapeCancelsAModalDialog) {
  Script({[] {
    input_type_text("Jones");
    tap(VK_ESCAPE);
  }});
  EXPECT_EQ(DialogBoxParam(GetModuleHandle(nullptr), "ALLCONTROLS", owner_, modal_person_proc, 0),
            IDCANCEL);
  EXPECT_FALSE(result.ended_by_ok);
}

TEST_F(DialogControlsTest, AModelessDialogFilledInThroughItsMessageLoop) {
  HWND dialog = CreateDialogParam(GetModuleHandle(nullptr), "ALLCONTROLS", owner_, person_proc, 0);
  ASSERT_NE(dialog, nullptr);
  ShowWindow(dialog, SW_SHOW);
  // The program's main loop: each message offered to the dialog first.
  std::deque<std::function<void()>> steps = fill_in();
  for (int n = 0; n < 50 && !steps.empty() && IsWindow(dialog); ++n) {
    steps.front()();
    steps.pop_front();
    PumpDialog(dialog);
  }
  EXPECT_FALSE(IsWindow(dialog));
  ExpectFilledIn();
}

TEST_F(DialogControlsTest, AModelessDialogDrivenWithMessages) {
  HWND dialog = CreateDialogParam(GetModuleHandle(nullptr), "ALLCONTROLS", owner_, person_proc, 0);
  ASSERT_NE(dialog, nullptr);
  SetDlgItemText(dialog, 101, "Brown");
  SendDlgItemMessage(dialog, 104, BM_CLICK, 0, 0);
  SendDlgItemMessage(dialog, 106, BM_CLICK, 0, 0);
  SendDlgItemMessage(dialog, 110, LB_SETCURSEL, 2, 0);
  SendDlgItemMessage(dialog, 112, CB_SETCURSEL, 2, 0);
  SendMessage(dialog, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(GetDlgItem(dialog, 113)), TRUE);
  EXPECT_EQ(GetFocus(), GetDlgItem(dialog, 113));
  SendMessage(dialog, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED),
              reinterpret_cast<LPARAM>(GetDlgItem(dialog, IDOK)));
  EXPECT_FALSE(IsWindow(dialog));
  EXPECT_EQ(result.surname, "Brown");
  EXPECT_TRUE(result.living);
  EXPECT_EQ(result.sex, 106);
  EXPECT_EQ(result.place, "Denver");
  EXPECT_EQ(result.relation, "Spouse");
  EXPECT_EQ(result.slider, 0);
}

}  // namespace
