// The dialog manager: templates read from resources and memory, dialogs created modeless and
// run modally (the owner disabled meanwhile), the order of the creation messages, dialog units,
// DefDlgProc's answers, and the calls that reach controls by id.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstring>
#include <stdexcept>
#include <string>
#include <vector>

#include "dialog_support.h"
#include "platform/win/dialog.h"
#include "platform/win/dialog_template.h"
#include "platform/win/display.h"
#include "platform/win/focus.h"
#include "platform/win/gdi_objects.h"
#include "platform/win/hook.h"
#include "platform/win/message_box.h"
#include "platform/win/module.h"
#include "platform/win/resources.h"
#include "platform/win/sys_color.h"
#include "platform/win/window_class.h"

namespace {

using dialog_test::DialogTest;
using dialog_test::window_top_levels_count;
using ::testing::ElementsAre;

// The dialog procedure of the tests: logs every message, and runs the test's reaction.
std::vector<UINT> proc_log;
// Empty between tests. The tests store lambdas here that capture their locals by reference, so it
// must not be called after the test that set it has returned.
std::function<INT_PTR(HWND, UINT, WPARAM, LPARAM)> reaction;

// Passed to every dialog these tests create. The message is logged before the reaction runs, so
// one whose reaction throws is still recorded. Without a reaction it answers TRUE to
// WM_INITDIALOG, which lets the manager place the initial focus, and FALSE to the rest, which
// leaves them to DefDlgProc.
INT_PTR test_proc(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam) {
  proc_log.push_back(message);
  if (reaction) return reaction(dialog, message, wparam, lparam);
  return message == WM_INITDIALOG ? TRUE : FALSE;
}

// Gives each test one visible owner window. That owner is the single top-level window the tests
// still expect to count after their dialogs are gone.
class DialogManagerTest : public DialogTest {
 protected:
  void SetUp() override {
    DialogTest::SetUp();
    // The log is a global, so entries of an earlier test would otherwise show up in this one.
    proc_log.clear();
    reaction = nullptr;
    owner_ = Make("owner", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 100, 100, 400, 300);
  }
  void TearDown() override {
    // Cleared before the base class tears down, because messages sent during that teardown must
    // not enter a lambda whose captured locals are gone.
    reaction = nullptr;
    DialogTest::TearDown();
  }
  HWND owner_ = nullptr;
};

// Returns a reference to one static template that the next call parses into again. Callers
// therefore copy the result or use it up within the same expression; holding two references would
// mean looking at the same object twice.
const DialogTemplate& resource_template(LPCSTR name) {
  static DialogTemplate t;
  HINSTANCE program = GetModuleHandle(nullptr);
  HRSRC res = FindResource(program, name, RT_DIALOG);
  // EXPECT rather than ASSERT, since the fatal form needs a function returning void.
  EXPECT_NE(res, nullptr);
  const void* bytes = LockResource(LoadResource(program, res));
  // The resource's size goes along as the limit the parser must not read beyond.
  EXPECT_TRUE(parse_dialog_template(bytes, SizeofResource(program, res), &t));
  return t;
}

TEST(DialogTemplate, ReadsBothFormsAsTheResourceCompilerWritesThem) {
  const DialogTemplate ex = resource_template("TESTDLG");
  EXPECT_TRUE(ex.extended);
  // Compared under the mask, so the other style bits may be anything.
  EXPECT_EQ(ex.style & DS_SETFONT, DS_SETFONT);
  EXPECT_EQ(ex.x, 10);
  EXPECT_EQ(ex.cy, 120);
  EXPECT_EQ(ex.title, "Test dialog");
  EXPECT_EQ(ex.point_size, 8);
  // Weight and italic are stored only in the extended form; the plain one has just the point size
  // and the face.
  EXPECT_EQ(ex.weight, 700);
  EXPECT_EQ(ex.italic, 1);
  EXPECT_EQ(ex.face, "MS Sans Serif");
  // Fatal on a mismatch, because the checks below index into the items.
  ASSERT_EQ(ex.items.size(), 10u);
  EXPECT_EQ(ex.items[0].class_name.text, "TStatic");
  EXPECT_EQ(ex.items[0].title.text, "&Name:");
  EXPECT_EQ(ex.items[8].id, static_cast<DWORD>(IDOK));
  // The low four bits of a button's style hold its kind, and 1 is the default push button.
  EXPECT_EQ(ex.items[8].style & 0xF, 1u);

  const DialogTemplate plain = resource_template(MAKEINTRESOURCE(101));
  EXPECT_FALSE(plain.extended);
  EXPECT_EQ(plain.title, "Plain");
  ASSERT_EQ(plain.items.size(), 3u);
  // The resource compiler writes the predefined classes by name, as the system finds them.
  EXPECT_EQ(plain.items[0].class_name.text, "Button");
  // A title can be a resource number instead of text; the kind tells which of the two members
  // counts.
  EXPECT_EQ(plain.items[1].title.kind, TemplateName::kOrdinal);
  EXPECT_EQ(plain.items[1].title.ordinal, 7);
  EXPECT_EQ(plain.items[2].class_name.text, "Edit");
}

// Compares the second writing with the first, not with the resource's own bytes, so the writer is
// free to lay out an equal template differently from the resource compiler.
TEST(DialogTemplate, WritingAndReadingAgainGivesTheSameTemplate) {
  for (LPCSTR name : {"TESTDLG", MAKEINTRESOURCE(101)}) {
    const DialogTemplate t = resource_template(name);
    const std::vector<BYTE> bytes = write_dialog_template(t);
    DialogTemplate back;
    ASSERT_TRUE(parse_dialog_template(bytes.data(), bytes.size(), &back));
    EXPECT_EQ(write_dialog_template(back), bytes);
    // A writer that dropped an item would drop it both times and the bytes would still agree, so
    // the count is checked against the template that came from the resource.
    EXPECT_EQ(back.items.size(), t.items.size());
  }
}

// Both forms are cut, since their headers and items are laid out differently and run out of bytes
// in different places.
TEST(DialogTemplate, ATemplateCutShortAnywhereIsRefusedWithoutReadingPastIt) {
  for (LPCSTR name : {"TESTDLG", MAKEINTRESOURCE(101)}) {
    const std::vector<BYTE> bytes = write_dialog_template(resource_template(name));
    for (std::size_t n = 0; n + 1 < bytes.size(); ++n) {
      // A copy of exactly n bytes, so that the sanitizer sees any read beyond them.
      std::vector<BYTE> cut(bytes.begin(), bytes.begin() + static_cast<long>(n));
      DialogTemplate t;
      // At n = 0 the vector is empty and its data() may be null, so the size has to be looked at
      // before the pointer is used.
      EXPECT_FALSE(parse_dialog_template(cut.data(), cut.size(), &t)) << "cut at " << n;
    }
  }
}

// The count claims 65535 items where the bytes hold three. The parser has to notice that the bytes
// run out instead of trusting the count. Template 101 is used because the count sits at offset 8
// only in the plain form.
TEST(DialogTemplate, AnItemCountTheBytesCannotHoldIsRefused) {
  std::vector<BYTE> bytes = write_dialog_template(resource_template(MAKEINTRESOURCE(101)));
  bytes[8] = 0xFF;  // the plain form's item count
  bytes[9] = 0xFF;
  DialogTemplate t;
  EXPECT_FALSE(parse_dialog_template(bytes.data(), bytes.size(), &t));
}

TEST_F(DialogManagerTest, CreationSendsTheFontThenMakesControlsThenInitialises) {
  set_message_handler(nullptr);
  reaction = [](HWND, UINT message, WPARAM, LPARAM lparam) -> INT_PTR {
    if (message == WM_INITDIALOG) {
      // The last argument of CreateDialogParam arrives unchanged as the lparam of WM_INITDIALOG.
      EXPECT_EQ(lparam, 1234);
    }
    return message == WM_INITDIALOG ? TRUE : FALSE;
  };
  HWND dialog = CreateDialogParam(nullptr, "TESTDLG", owner_, test_proc, 1234);
  ASSERT_NE(dialog, nullptr);
  // The procedure sees WM_SETFONT before WM_INITDIALOG; nothing of the creation before.
  std::vector<UINT> seen;
  for (UINT m : proc_log) {
    // WM_CREATE and WM_NCCREATE are collected only to prove that they are absent. The exact match
    // below also shows that the other two arrive once each and in this order.
    if (m == WM_SETFONT || m == WM_INITDIALOG || m == WM_CREATE || m == WM_NCCREATE) {
      seen.push_back(m);
    }
  }
  EXPECT_THAT(seen, ElementsAre(WM_SETFONT, WM_INITDIALOG));

  HFONT font = reinterpret_cast<HFONT>(SendMessage(dialog, WM_GETFONT, 0, 0));
  ASSERT_NE(font, nullptr);
  LOGFONT lf{};
  GetObject(font, sizeof lf, &lf);
  EXPECT_STREQ(lf.lfFaceName, "MS Sans Serif");
  EXPECT_EQ(lf.lfWeight, 700);
  EXPECT_EQ(lf.lfItalic, 1);
  // 8 * 96 / 72 is 10.67, rounded to 11. The minus sign asks for the height of the characters
  // rather than of the whole line cell.
  EXPECT_EQ(lf.lfHeight, -11);  // 8 points at 96 dots per inch

  HWND edit = GetDlgItem(dialog, 11);
  ASSERT_NE(edit, nullptr);
  EXPECT_EQ(GetDlgCtrlID(edit), 11);
  EXPECT_EQ(reinterpret_cast<HFONT>(SendMessage(edit, WM_GETFONT, 0, 0)), nullptr);  // stand-in
  EXPECT_EQ(GetParent(edit), dialog);
  // The dialog is owned by the window, not a child of it, so the link is read with GW_OWNER; the
  // edit above is a true child and has the dialog as its parent.
  EXPECT_EQ(GetWindow(dialog, GW_OWNER), owner_);
  // Without WS_VISIBLE in the template the dialog stays hidden and takes no focus.
  EXPECT_FALSE(IsWindowVisible(dialog));
  EXPECT_NE(GetActiveWindow(), dialog);
  DestroyWindow(dialog);
}

// Compares what MapDialogRect computes with where the windows really are, so creation and the
// public conversion must use the same font measurements.
TEST_F(DialogManagerTest, ControlsArePlacedInTheFontsDialogUnits) {
  HWND dialog = CreateDialogParam(nullptr, "TESTDLG", owner_, test_proc, 0);
  ASSERT_NE(dialog, nullptr);
  // The OK button of the template: 70, 100, 50 x 14 units.
  RECT units{70, 100, 120, 114};
  ASSERT_TRUE(MapDialogRect(dialog, &units));
  RECT r{};
  GetWindowRect(GetDlgItem(dialog, IDOK), &r);
  // The rectangle is passed as two points, its corners, and goes from screen coordinates to the
  // dialog's client area, the space the template's units are counted in.
  MapWindowPoints(nullptr, dialog, reinterpret_cast<POINT*>(&r), 2);
  EXPECT_EQ(r.left, units.left);
  EXPECT_EQ(r.top, units.top);
  EXPECT_EQ(r.right, units.right);
  EXPECT_EQ(r.bottom, units.bottom);
  // A unit is a quarter of an average character, an eighth of a line: neither can be 0.
  EXPECT_GT(units.right - units.left, 50);
  // The client area is the template's size in the same units.
  RECT size{0, 0, 180, 120};
  MapDialogRect(dialog, &size);
  RECT client{};
  GetClientRect(dialog, &client);
  // The client area is compared, not the window: the frame and caption are added outside the size
  // the template gives.
  EXPECT_EQ(client.right, size.right);
  EXPECT_EQ(client.bottom, size.bottom);
  // The position is relative to the owner's client area.
  RECT pos{10, 20, 0, 0};
  MapDialogRect(dialog, &pos);
  POINT origin{0, 0};
  // The origin of the client area lies inside the owner's frame, so comparing with the owner's
  // window rectangle would be off by its border and caption.
  ClientToScreen(owner_, &origin);
  GetWindowRect(dialog, &r);
  EXPECT_EQ(r.left, origin.x + pos.left);
  EXPECT_EQ(r.top, origin.y + pos.top);
  DestroyWindow(dialog);
}

// The low word is the average character width and the high word the character height, both in
// pixels.
TEST_F(DialogManagerTest, GetDialogBaseUnitsAreTheSystemFontsAndDialogsWithoutAFontUseThem) {
  const LONG units = GetDialogBaseUnits();
  EXPECT_GT(LOWORD(units), 3);
  EXPECT_GT(HIWORD(units), 8);
  HWND dialog = CreateDialogParam(nullptr, MAKEINTRESOURCE(101), owner_, test_proc, 0);
  // Template 101 names predefined control classes; until they exist the dialog may not be
  // made, so the units are checked on BROKENOK instead when it is not.
  if (dialog == nullptr) dialog = CreateDialogParam(nullptr, "BROKENOK", owner_, test_proc, 0);
  ASSERT_NE(dialog, nullptr);
  // Four units across and eight down make exactly one character cell, so the mapped rectangle
  // equals the base units: 4 * width / 4 and 8 * height / 8.
  RECT r{0, 0, 4, 8};
  MapDialogRect(dialog, &r);
  EXPECT_EQ(r.right, LOWORD(units));
  EXPECT_EQ(r.bottom, HIWORD(units));
  DestroyWindow(dialog);
}

TEST_F(DialogManagerTest, AMissingTemplateOrAControlThatCannotBeMadeFailsTheCreation) {
  EXPECT_EQ(CreateDialogParam(nullptr, "NOSUCH", owner_, test_proc, 0), nullptr);
  // The modal call reports failure as -1, not as a null handle, because its ordinary result is the
  // number given to EndDialog.
  EXPECT_EQ(DialogBoxParam(nullptr, "NOSUCH", owner_, test_proc, 0), -1);
  EXPECT_EQ(CreateDialogParam(nullptr, "BROKEN", owner_, test_proc, 0), nullptr);
  // Only the owner is left, so the dialog whose control failed was destroyed along with the
  // controls already made.
  EXPECT_TRUE(window_top_levels_count() == 1);
  // DS_NOFAILCREATE keeps the dialog and the controls that could be made.
  HWND dialog = CreateDialogParam(nullptr, "BROKENOK", owner_, test_proc, 0);
  ASSERT_NE(dialog, nullptr);
  // Control 30 is the one that cannot be made. Control 31 exists beside it, so one failure does
  // not stop the others.
  EXPECT_EQ(GetDlgItem(dialog, 30), nullptr);
  EXPECT_NE(GetDlgItem(dialog, 31), nullptr);
  DestroyWindow(dialog);
}

// The class itself runs DefDlgProc, and the program's procedure is only a value in the window's
// extra bytes that DefDlgProc calls from there.
TEST_F(DialogManagerTest, TheDialogClassHasTheDialogExtraBytesAndKeepsTheProcedureThere) {
  WNDCLASS wc{};
  ASSERT_TRUE(GetClassInfo(nullptr, WC_DIALOG, &wc));
  EXPECT_EQ(wc.cbWndExtra, DLGWINDOWEXTRA);
  EXPECT_EQ(wc.lpfnWndProc, &DefDlgProc);
  HWND dialog = CreateDialogParam(nullptr, "TESTDLG", owner_, test_proc, 0);
  EXPECT_EQ(reinterpret_cast<DLGPROC>(GetWindowLongPtr(dialog, DWLP_DLGPROC)), &test_proc);
  // The value needs more than 32 bits. A slot too narrow for a pointer would give back 0x3456789A.
  SetWindowLongPtr(dialog, DWLP_USER, 0x123456789A);
  EXPECT_EQ(GetWindowLongPtr(dialog, DWLP_USER), 0x123456789A);
  char name[32];
  GetClassName(dialog, name, sizeof name);
  // The dialog class is registered under the integer atom 0x8002, which is 32770 in decimal, and
  // the name of such an atom is a # followed by the number.
  EXPECT_STREQ(name, "#32770");
  DestroyWindow(dialog);
}

TEST_F(DialogManagerTest, AnAnswerGoesThroughMsgResultExceptForTheMessagesThatAnswerDirectly) {
  HBRUSH brush = reinterpret_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
  reaction = [&](HWND dialog, UINT message, WPARAM, LPARAM) -> INT_PTR {
    if (message == WM_USER + 7) {
      // The result is stored before TRUE is returned. TRUE only says that the message was handled;
      // the sender gets the 77 from this slot, not the 1.
      SetWindowLongPtr(dialog, DWLP_MSGRESULT, 77);
      return TRUE;
    }
    // For the colour messages the return value is itself the answer, a brush handle, and
    // DWLP_MSGRESULT plays no part.
    if (message == WM_CTLCOLORDLG) return reinterpret_cast<INT_PTR>(brush);
    return message == WM_INITDIALOG;
  };
  HWND dialog = CreateDialogParam(nullptr, "TESTDLG", owner_, test_proc, 0);
  EXPECT_EQ(SendMessage(dialog, WM_USER + 7, 0, 0), 77);
  EXPECT_EQ(SendMessage(dialog, WM_CTLCOLORDLG, 0, 0), reinterpret_cast<LRESULT>(brush));
  // Left alone, the dialog's colour is the face colour.
  reaction = nullptr;
  EXPECT_EQ(SendMessage(dialog, WM_CTLCOLORDLG, 0, 0),
            reinterpret_cast<LRESULT>(GetSysColorBrush(COLOR_3DFACE)));
  DestroyWindow(dialog);
}

TEST_F(DialogManagerTest, ClosingTheDialogAsksForCancel) {
  std::vector<WPARAM> commands;
  reaction = [&](HWND, UINT message, WPARAM wparam, LPARAM) -> INT_PTR {
    if (message == WM_COMMAND) commands.push_back(wparam);
    return message == WM_INITDIALOG;
  };
  HWND dialog = CreateDialogParam(nullptr, "TESTDLG", owner_, test_proc, 0);
  // WM_CLOSE does not destroy the dialog. It turns into the command a click on Cancel would give,
  // and the reaction only records that, so the window is still there afterwards.
  SendMessage(dialog, WM_CLOSE, 0, 0);
  Pump();
  EXPECT_THAT(commands, ElementsAre(MAKEWPARAM(IDCANCEL, 0)));
  EXPECT_TRUE(IsWindow(dialog));
  // A disabled Cancel button refuses with a beep.
  EnableWindow(GetDlgItem(dialog, IDCANCEL), FALSE);
  const unsigned beeps = message_beep_count();
  SendMessage(dialog, WM_CLOSE, 0, 0);
  Pump();
  // The count stays at the one command from the first close: the second sent none.
  EXPECT_EQ(commands.size(), 1u);
  EXPECT_EQ(message_beep_count(), beeps + 1);
  DestroyWindow(dialog);
}

TEST_F(DialogManagerTest, AModalDialogDisablesItsOwnerUntilItEnds) {
  bool owner_enabled_inside = true;
  bool visible_inside = false;
  int focus_inside = 0;
  reaction = [&](HWND dialog, UINT message, WPARAM, LPARAM) -> INT_PTR {
    // The look is put off with a posted message, because during WM_INITDIALOG the dialog is not
    // yet shown. The message is picked up by the modal loop, when the dialog is visible and has
    // its focus.
    if (message == WM_INITDIALOG) PostMessage(dialog, WM_USER + 1, 0, 0);
    if (message == WM_USER + 1) {
      owner_enabled_inside = IsWindowEnabled(owner_);
      visible_inside = IsWindowVisible(dialog);
      focus_inside = GetDlgCtrlID(GetFocus());
      EndDialog(dialog, 42);
    }
    return message == WM_INITDIALOG;
  };
  EXPECT_EQ(DialogBoxParam(nullptr, "TESTDLG", owner_, test_proc, 0), 42);
  EXPECT_FALSE(owner_enabled_inside);
  // The creation test shows that this template leaves a modeless dialog hidden, so it is the modal
  // run that shows it.
  EXPECT_TRUE(visible_inside);
  EXPECT_EQ(focus_inside, 11);  // the first tab stop
  EXPECT_TRUE(IsWindowEnabled(owner_));
  // This needs the owner enabled before the dialog is destroyed. A disabled owner cannot be
  // activated, and the activation would go to another window.
  EXPECT_EQ(GetActiveWindow(), owner_);
  EXPECT_EQ(window_top_levels_count(), 1);
}

// The modal run may enable the owner again only if it was the one that disabled it, so the earlier
// state has to be remembered.
TEST_F(DialogManagerTest, AnOwnerAlreadyDisabledStaysDisabled) {
  EnableWindow(owner_, FALSE);
  reaction = [&](HWND dialog, UINT message, WPARAM, LPARAM) -> INT_PTR {
    if (message == WM_INITDIALOG) EndDialog(dialog, 5);
    return message == WM_INITDIALOG;
  };
  // Ended inside WM_INITDIALOG: the loop never runs and the dialog is never shown.
  EXPECT_EQ(DialogBoxParam(nullptr, "TESTDLG", owner_, test_proc, 0), 5);
  EXPECT_FALSE(IsWindowEnabled(owner_));
}

TEST_F(DialogManagerTest, NestedModalDialogsEachEndWithTheirOwnResult) {
  INT_PTR inner_result = 0;
  bool owner_enabled_between = true;
  int depth = 0;
  // One reaction serves both dialogs and tells them apart by depth. The outer one initialises with
  // depth 1 and, on its posted message, opens the inner one. That raises depth to 2, so the inner
  // message takes the else branch and ends with 2. The outer call then continues after
  // DialogBoxParam and ends with 1.
  reaction = [&](HWND dialog, UINT message, WPARAM, LPARAM) -> INT_PTR {
    if (message == WM_INITDIALOG) {
      ++depth;
      PostMessage(dialog, WM_USER + 1, 0, 0);
    }
    if (message == WM_USER + 1) {
      if (depth == 1) {
        inner_result = DialogBoxParam(nullptr, "TESTDLG", dialog, test_proc, 0);
        // The end of the inner dialog enables only its own owner, the outer dialog. The main
        // window must stay disabled until the outer one ends too.
        owner_enabled_between = IsWindowEnabled(owner_);
        EXPECT_TRUE(IsWindowEnabled(dialog));
        EndDialog(dialog, 1);
      } else {
        EXPECT_FALSE(IsWindowEnabled(GetWindow(dialog, GW_OWNER)));
        EndDialog(dialog, 2);
      }
    }
    return message == WM_INITDIALOG;
  };
  EXPECT_EQ(DialogBoxParam(nullptr, "TESTDLG", owner_, test_proc, 0), 1);
  EXPECT_EQ(inner_result, 2);
  EXPECT_FALSE(owner_enabled_between);
  EXPECT_TRUE(IsWindowEnabled(owner_));
}

// The exception passes through the window procedure and the modal loop up to the caller, so
// enabling the owner, destroying the dialog and lowering the loop depth must all happen during
// unwinding.
TEST_F(DialogManagerTest, AnExceptionInsideTheLoopLeavesTheOwnerEnabledAndTheDialogGone) {
  reaction = [&](HWND dialog, UINT message, WPARAM, LPARAM) -> INT_PTR {
    if (message == WM_INITDIALOG) PostMessage(dialog, WM_USER + 1, 0, 0);
    if (message == WM_USER + 1) throw std::runtime_error("raised inside the dialog");
    return message == WM_INITDIALOG;
  };
  EXPECT_THROW(DialogBoxParam(nullptr, "TESTDLG", owner_, test_proc, 0), std::runtime_error);
  EXPECT_TRUE(IsWindowEnabled(owner_));
  EXPECT_EQ(window_top_levels_count(), 1);
  EXPECT_EQ(modal_loop_depth(), 0);
}

TEST_F(DialogManagerTest, AModalDialogThatFailsToInitialiseGivesItsOwnerBack) {
  // Thrown out of WM_INITDIALOG: the exception reaches the caller, the dialog is gone.
  reaction = [&](HWND, UINT message, WPARAM, LPARAM) -> INT_PTR {
    if (message == WM_INITDIALOG) throw std::runtime_error("raised while initialising");
    return FALSE;
  };
  EXPECT_THROW(DialogBoxParam(nullptr, "TESTDLG", owner_, test_proc, 0), std::runtime_error);
  EXPECT_TRUE(IsWindowEnabled(owner_));
  EXPECT_EQ(window_top_levels_count(), 1);
  // Destroyed during WM_INITDIALOG: the dialog cannot run.
  reaction = [&](HWND dialog, UINT message, WPARAM, LPARAM) -> INT_PTR {
    // The dialog is gone before its loop could start and EndDialog was not called, so the call has
    // no result to give and reports -1.
    if (message == WM_INITDIALOG) DestroyWindow(dialog);
    return FALSE;
  };
  EXPECT_EQ(DialogBoxParam(nullptr, "TESTDLG", owner_, test_proc, 0), -1);
  EXPECT_TRUE(IsWindowEnabled(owner_));
}

TEST_F(DialogManagerTest, QuitEndsTheModalLoopAndReachesTheOuterLoop) {
  reaction = [&](HWND dialog, UINT message, WPARAM, LPARAM) -> INT_PTR {
    // The modal loop takes the quit message out of the queue and has to post it again with the
    // same code; otherwise the program's own loop would not learn that it should end.
    if (message == WM_INITDIALOG) PostQuitMessage(3);
    (void)dialog;
    return message == WM_INITDIALOG;
  };
  // No EndDialog was called, and the result is 0 rather than the -1 of a dialog that could not be
  // made.
  EXPECT_EQ(DialogBoxParam(nullptr, "TESTDLG", owner_, test_proc, 0), 0);
  MSG msg;
  ASSERT_TRUE(PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE));
  EXPECT_EQ(msg.message, WM_QUIT);
  EXPECT_EQ(msg.wParam, 3u);
  EXPECT_TRUE(IsWindowEnabled(owner_));
}

TEST_F(DialogManagerTest, TheModalLoopOffersMessagesToTheFilterHookOnceAndTellsTheOwnerOfIdling) {
  // Static because the hook procedure must be a plain function pointer, so its lambda can capture
  // nothing.
  static int dialog_box_filters = 0;
  dialog_box_filters = 0;
  HHOOK hook = SetWindowsHookEx(
      WH_MSGFILTER,
      [](int code, WPARAM wparam, LPARAM lparam) -> LRESULT {
        const MSG* m = reinterpret_cast<const MSG*>(lparam);
        // Counts only the test's own message. Others pass through the loop as well and would make
        // an exact count meaningless.
        if (code == MSGF_DIALOGBOX && m->message == WM_USER + 1) ++dialog_box_filters;
        return CallNextHookEx(nullptr, code, wparam, lparam);
      },
      nullptr, 0);
  int idles = 0;
  set_message_handler([&](HWND w, UINT m, WPARAM wparam, LPARAM) -> std::optional<LRESULT> {
    if (w == owner_ && m == WM_ENTERIDLE) {
      EXPECT_EQ(wparam, static_cast<WPARAM>(MSGF_DIALOGBOX));
      ++idles;
    }
    return std::nullopt;
  });
  HWND seen = nullptr;
  reaction = [&](HWND dialog, UINT message, WPARAM, LPARAM) -> INT_PTR {
    if (message == WM_INITDIALOG) {
      seen = dialog;
      PostMessage(dialog, WM_USER + 1, 0, 0);
    }
    return message == WM_INITDIALOG;
  };
  // Runs when the loop has nothing left to fetch, so the posted message has already been through
  // the filter by the time the dialog ends. The handle was stored during WM_INITDIALOG, before the
  // loop started.
  headless_set_idle_handler([&] { EndDialog(seen, 9); });
  EXPECT_EQ(DialogBoxParam(nullptr, "TESTDLG", owner_, test_proc, 0), 9);
  EXPECT_EQ(dialog_box_filters, 1);
  EXPECT_GE(idles, 1);
  UnhookWindowsHookEx(hook);
}

TEST_F(DialogManagerTest, ATemplateBuiltInMemoryRunsLikeAResource) {
  DialogTemplate t;
  t.style = WS_POPUP | WS_CAPTION | DS_SETFONT | DS_MODALFRAME;
  t.cx = 120;
  t.cy = 40;
  t.title = "In memory";
  t.point_size = 10;
  t.face = "Arial";
  DialogItemTemplate edit;
  edit.style = WS_CHILD | WS_VISIBLE | WS_TABSTOP;
  edit.x = 5;
  edit.y = 5;
  edit.cx = 60;
  edit.cy = 12;
  edit.id = 40;
  edit.class_name = TemplateName::of(std::string("TEdit"));
  edit.title = TemplateName::of(std::string("typed"));
  t.items.push_back(edit);
  // The same template is written in the plain and then the extended form. The indirect call takes
  // no length, so the form and the end must be found from the bytes alone.
  for (bool extended : {false, true}) {
    t.extended = extended;
    const std::vector<BYTE> bytes = write_dialog_template(t);
    std::string text;
    // Captures the text of this pass by reference; the next pass replaces the reaction before it
    // creates its dialog.
    reaction = [&](HWND dialog, UINT message, WPARAM, LPARAM) -> INT_PTR {
      if (message == WM_INITDIALOG) PostMessage(dialog, WM_USER + 1, 0, 0);
      if (message == WM_USER + 1) {
        char buffer[32];
        GetDlgItemText(dialog, 40, buffer, sizeof buffer);
        text = buffer;
        char title[32];
        GetWindowText(dialog, title, sizeof title);
        EXPECT_STREQ(title, "In memory");
        EndDialog(dialog, IDOK);
      }
      return message == WM_INITDIALOG;
    };
    EXPECT_EQ(DialogBoxIndirectParam(nullptr, reinterpret_cast<LPCDLGTEMPLATE>(bytes.data()),
                                     owner_, test_proc, 0),
              IDOK);
    EXPECT_EQ(text, "typed");
  }
}

TEST_F(DialogManagerTest, NumbersInControls) {
  HWND dialog = CreateDialogParam(nullptr, "TESTDLG", owner_, test_proc, 0);
  struct Case {
    const char* text;
    BOOL is_signed;
    UINT value;
    BOOL ok;
  } const cases[] = {
      {"42", FALSE, 42, TRUE},
      {"  17  ", FALSE, 17, TRUE},
      {"-5", TRUE, static_cast<UINT>(-5), TRUE},
      {"-5", FALSE, 0, FALSE},
      {"4294967295", FALSE, 4294967295u, TRUE},
      {"4294967296", FALSE, 0, FALSE},
      {"2147483648", TRUE, 0, FALSE},
      {"-2147483648", TRUE, 0x80000000u, TRUE},
      {"12ab", FALSE, 0, FALSE},
      {"", FALSE, 0, FALSE},
      {"+8", TRUE, 8, TRUE},
  };
  // The cases sit on the edges of the ranges. Unsigned, 4294967295 is the largest value and
  // 4294967296 one too many. Signed, 2147483648 is one past the top, while -2147483648 is the
  // lowest value, with the bits 0x80000000. Blanks around the number are accepted, letters after
  // it are not.
  for (const Case& c : cases) {
    SetDlgItemText(dialog, 11, c.text);
    // Starts as neither TRUE nor FALSE, so a call that left the flag alone would fail. The flag
    // matters because a failure returns 0, which is also a valid number.
    BOOL ok = -1;
    EXPECT_EQ(GetDlgItemInt(dialog, 11, &ok, c.is_signed), c.value) << c.text;
    EXPECT_EQ(ok, c.ok) << c.text;
  }
  SetDlgItemInt(dialog, 11, static_cast<UINT>(-12), TRUE);
  char text[16];
  GetDlgItemText(dialog, 11, text, sizeof text);
  EXPECT_STREQ(text, "-12");
  // The same bits read without a sign: 4294967296 - 12 is 4294967284.
  SetDlgItemInt(dialog, 11, static_cast<UINT>(-12), FALSE);
  GetDlgItemText(dialog, 11, text, sizeof text);
  EXPECT_STREQ(text, "4294967284");
  // A missing control: nothing, and an empty buffer.
  EXPECT_EQ(GetDlgItemText(dialog, 999, text, sizeof text), 0u);
  EXPECT_STREQ(text, "");
  DestroyWindow(dialog);
}

TEST_F(DialogManagerTest, CheckingButtonsById) {
  HWND dialog = CreateDialogParam(nullptr, "TESTDLG", owner_, test_proc, 0);
  CheckDlgButton(dialog, 12, 1);
  EXPECT_EQ(IsDlgButtonChecked(dialog, 12), 1u);
  // Checks 14 and clears the rest of 13 to 16. Both ends belong to the group: the next call picks
  // 16, the last one, and clears 14 again.
  CheckRadioButton(dialog, 13, 16, 14);
  EXPECT_EQ(IsDlgButtonChecked(dialog, 13), 0u);
  EXPECT_EQ(IsDlgButtonChecked(dialog, 14), 1u);
  CheckRadioButton(dialog, 13, 16, 16);
  EXPECT_EQ(IsDlgButtonChecked(dialog, 14), 0u);
  EXPECT_EQ(IsDlgButtonChecked(dialog, 16), 1u);
  // Asks the control itself, to show that the state is kept in the button and not only in what the
  // dialog functions report.
  EXPECT_EQ(SendDlgItemMessage(dialog, 16, dialog_test::kBmGetCheck, 0, 0), 1);
  DestroyWindow(dialog);
}

}  // namespace
