// The dialog manager on the program's own templates (resources/gvx), with a main window, on the
// headless display: dialogs run modally and modelessly, errors inside them, the registry of open
// dialogs, message boxes, help requests, placing, the Family Page's item fonts and 3-D frames.
#include "wrapper/dialog_manager.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "platform/win/cursor.h"
#include "platform/win/dc.h"
#include "platform/win/display.h"
#include "platform/win/focus.h"
#include "platform/win/font.h"
#include "platform/win/gdi_objects.h"
#include "platform/win/input.h"
#include "platform/win/message_box.h"
#include "platform/win/message_queue.h"
#include "platform/win/module.h"
#include "platform/win/paint.h"
#include "platform/win/shapes.h"
#include "platform/win/system_metrics.h"
#include "platform/win/tests/support/window_fixture.h"
#include "platform/win/timer.h"
#include "platform/win/window.h"
#include "platform/win/window_class.h"
#include "wrapper/browser.h"
#include "wrapper/color_table.h"
#include "wrapper/cursor_stack.h"
#include "wrapper/flex_text.h"
#include "wrapper/help.h"
#include "wrapper/ini.h"
#include "wrapper/instance.h"
#include "wrapper/label_table.h"
#include "wrapper/memory.h"
#include "wrapper/mercury.h"
#include "wrapper/message_boxes.h"
#include "wrapper/no_browser_dialog.h"
#include "wrapper/string_res.h"
#include "wrapper/superclass.h"
#include "wrapper/tests/support/drawing_support.h"
#include "wrapper/tests/support/program_fixture.h"
#include "wrapper/window_wrappers.h"

namespace {

// Posted from WM_INITDIALOG so that a test's work runs from the dialog's message loop and not
// while the dialog is still being made. The wParam tells the uses apart: end_when_started acts on
// 0 only.
constexpr UINT kStep = WM_USER + 50;

// What the dialogs' window procedure does with a message: the test's handler first, then the
// default processing.
std::function<std::optional<LRESULT>(HWND, UINT, WPARAM, LPARAM)> g_handler;
// The messages in order of arrival, noted before the handler can answer them. The list is emptied
// in SetUp only, so several dialogs in one test share it.
std::vector<UINT> g_seen;

// An empty optional from the handler means "not handled" and goes on to GvxDlg_DefWndProc. A
// filled one is the answer, even when it holds 0.
LRESULT test_proc(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam) {
  g_seen.push_back(message);
  if (g_handler) {
    // The call goes through a copy because the handler may open another dialog and so come back
    // here before it returns. The copy stays whole even if g_handler is assigned meanwhile. What
    // the lambda captured by reference is still shared between the copies.
    auto handler = g_handler;
    if (std::optional<LRESULT> answer = handler(dialog, message, wparam, lparam)) return *answer;
  }
  return GvxDlg_DefWndProc(dialog, message, wparam, lparam);
}

// The id SuperClass_Register answers. edit3_proc hands it on with each message, so it must be set
// before a window of that class is made.
int g_edit3_class = 0;
LRESULT edit3_proc(HWND w, UINT m, WPARAM wp, LPARAM lp) {
  return SuperClass_WndProc(g_edit3_class, w, m, wp, lp);
}

class DialogManagerTest : public ProgramTest {
 protected:
  void SetUp() override {
    ProgramTest::SetUp();
    g_handler = nullptr;
    g_seen.clear();
  }
  void TearDown() override {
    // The handlers capture locals of the test body, which are gone by now. Dropping the handler
    // before the base class tears down keeps late messages from reaching them.
    g_handler = nullptr;
    ProgramTest::TearDown();
  }
  // A modal dialog whose window procedure is the test's handler.
  INT_PTR Box(const char* name, LPARAM init = 0) {
    return GvxDlg_Box(name, main_, test_proc, nullptr, init);
  }
  // SW_SHOWNA shows the dialog without activating it, so a test that cares about the focus sets it
  // itself. A null window is passed back without being shown.
  HWND Modeless(const char* name) {
    HWND d = GvxDlg_Create(name, main_, test_proc, nullptr, 0);
    if (d != nullptr) ShowWindow(d, SW_SHOWNA);
    return d;
  }
  // The help requests the main window received (modal loops hand them on as they come) or
  // still has waiting: their lParams.
  std::vector<LPARAM> HelpRequests() {
    // Requests still in the queue are delivered first, since only the message log is searched.
    Pump();
    std::vector<LPARAM> out;
    for (const LoggedMessage& m : message_log().entries()) {
      if (m.window == main_ && m.message == HelpMessage()) out.push_back(m.lparam);
    }
    return out;
  }
  static RECT Rect(HWND w) {
    RECT r{};
    GetWindowRect(w, &r);
    return r;
  }
};

// Ends the dialog with `result` once it has started (through the queue, as a user's click).
std::optional<LRESULT> end_when_started(HWND d, UINT m, WPARAM wp, INT_PTR result) {
  // Posted, not sent: the dialog is ended by a later message, after WM_INITDIALOG has been fully
  // handled.
  if (m == WM_INITDIALOG) PostMessage(d, kStep, 0, 0);
  // A kStep with another wParam is left to the test's own handler.
  if (m == kStep && wp == 0) {
    Dialog_End(d, result);
    return 0;
  }
  return std::nullopt;
}

TEST_F(DialogManagerTest, AModalDialogRunsCentredRegisteredAndAnswersItsResult) {
  HWND seen = nullptr;
  // Neither 0 nor 1, so the check below fails if Dialog_IsRegistered leaves the flag unwritten.
  int modal = -1;
  LPARAM init = 0;
  g_handler = [&](HWND d, UINT m, WPARAM wp, LPARAM lp) {
    if (m == WM_INITDIALOG) {
      seen = d;
      init = lp;
      Dialog_IsRegistered(d, &modal);
    }
    return end_when_started(d, m, wp, 42);
  };
  EXPECT_EQ(Box("DBOpen", 1234), 42);
  EXPECT_EQ(init, 1234);
  EXPECT_EQ(modal, 1);

  // A dialog of the class made without the dialog manager's calls is a modeless one.
  HWND plain = CreateDialogParam(Instance(), "DBOpen", main_, nullptr, 0);
  // This dialog has no test_proc, so its messages do not enter g_seen and the check on the first
  // message still speaks of the modal one.
  ASSERT_NE(plain, nullptr);
  EXPECT_TRUE(Dialog_IsRegistered(plain, &modal));
  EXPECT_EQ(modal, 0);
  DestroyWindow(plain);
  EXPECT_FALSE(IsWindow(seen));
  EXPECT_TRUE(IsWindowEnabled(main_));
  // The window procedure saw the creation before the start.
  ASSERT_FALSE(g_seen.empty());
  EXPECT_EQ(g_seen.front(), static_cast<UINT>(WM_NCCREATE));
}

TEST_F(DialogManagerTest, TheDialogIsCentredOnItsParentWhenItStarts) {
  RECT at{};
  g_handler = [&](HWND d, UINT m, WPARAM wp, LPARAM) {
    // The place is read at the step, not in WM_INITDIALOG, so that whatever moves the dialog
    // during its start has been done.
    if (m == kStep) GetWindowRect(d, &at);
    return end_when_started(d, m, wp, 1);
  };
  Box("GVXDlgCheck");
  const RECT main = Rect(main_);
  // Centres are compared with a tolerance of one pixel, since halving an odd sum drops half a
  // pixel: edges 10 and 21 give 15, not 15.5.
  EXPECT_NEAR((at.left + at.right) / 2, (main.left + main.right) / 2, 1);
  EXPECT_NEAR((at.top + at.bottom) / 2, (main.top + main.bottom) / 2, 1);
}

TEST_F(DialogManagerTest, AnErrorInsideAModalDialogEndsItAndReachesTheCallersFrame) {
  // Raised and unwinding inside the window procedure, or raised and absorbed by a frame inside
  // it: either way the dialog ends with 0 and the caller unwinds once it is gone.
  for (bool absorbed : {false, true}) {
    HWND dialog = nullptr;
    g_handler = [&](HWND d, UINT m, WPARAM, LPARAM) -> std::optional<LRESULT> {
      if (m == WM_INITDIALOG) {
        dialog = d;
        PostMessage(d, kStep, 0, 0);
      }
      if (m == kStep) {
        if (absorbed) {
          // The inner frame takes the error, so the handler carries on and returns 0 like one that
          // met no trouble. The dialog must end all the same, and the caller must still get 515.
          ErrorFrame inner;
          inner.Run([] { Error(515, 0); });
        } else {
          // This one unwinds out of the handler, so the return below is reached only in the
          // absorbed case.
          Error(514, 0);
        }
        return 0;
      }
      return std::nullopt;
    };
    // A marker that no dialog here answers. It survives because the error leaves Box before the
    // assignment takes place.
    INT_PTR result = -5;
    EXPECT_EQ(Raised([&] { result = Box("DBOpen"); }), absorbed ? 515 : 514);
    EXPECT_EQ(result, -5);  // never returned
    EXPECT_FALSE(IsWindow(dialog));
    EXPECT_TRUE(IsWindowEnabled(main_));
    EXPECT_EQ(Dialog_RegisteredCount(), 0);
    // The second round must start with no error pending from the first.
    ErrorClear();
  }
}

TEST_F(DialogManagerTest, AnErrorInsideAModelessDialogStaysPendingForTheMainLoop) {
  g_handler = [](HWND, UINT m, WPARAM, LPARAM) -> std::optional<LRESULT> {
    if (m == kStep) Error(514, 0);
    return std::nullopt;
  };
  HWND d = Modeless("DBOpen");
  ASSERT_NE(d, nullptr);
  // The error does not unwind through SendMessage: the sender gets 0 and finds the code with
  // ErrorGet. Unlike a modal dialog, this one stays open and visible.
  EXPECT_EQ(SendMessage(d, kStep, 0, 0), 0);
  EXPECT_EQ(ErrorGet(), 514);
  EXPECT_TRUE(IsWindow(d));
  EXPECT_TRUE(IsWindowVisible(d));
  ErrorClear();
  DestroyWindow(d);
  EXPECT_EQ(Dialog_RegisteredCount(), 0);
}

TEST_F(DialogManagerTest, ModelessDialogsAreDisabledWhileModalOnesRunAndGetTheFocusBack) {
  HWND tool = Modeless("DBOpen");
  ASSERT_NE(tool, nullptr);
  HWND edit = GetDlgItem(tool, 201);
  SetFocus(edit);
  ASSERT_EQ(GetFocus(), edit);

  std::vector<BOOL> enabled;
  // Counts the steps over both modal dialogs, which share this handler. The outer step notes FALSE
  // and makes it 1, which opens the inner dialog. The inner step notes FALSE, makes it 2 and ends.
  // Back in the outer step a third FALSE is noted before that dialog ends too.
  int depth = 0;
  g_handler = [&](HWND d, UINT m, WPARAM wp, LPARAM) -> std::optional<LRESULT> {
    // The wParam 1 marks this test's own step; both dialogs post it to themselves.
    if (m == WM_INITDIALOG) PostMessage(d, kStep, 1, 0);
    if (m == kStep && wp == 1) {
      enabled.push_back(IsWindowEnabled(tool));
      if (++depth == 1) {
        // A second modal dialog over the first: when it closes, the first still holds them.
        Box("GVXDlgSexError");
        enabled.push_back(IsWindowEnabled(tool));
      }
      Dialog_End(d, 1);
      return 0;
    }
    return std::nullopt;
  };
  Box("GVXDlgCheck");
  EXPECT_EQ(enabled, (std::vector<BOOL>{FALSE, FALSE, FALSE}));
  // Only after the outermost modal dialog has closed is the modeless one enabled again, and the
  // focus returns to the very control that had it, not just to its dialog.
  EXPECT_TRUE(IsWindowEnabled(tool));
  EXPECT_EQ(GetFocus(), edit);
  DestroyWindow(tool);
}

TEST_F(DialogManagerTest, MessagesReachTheRegisteredDialogs) {
  HWND tool = Modeless("DBOpen");
  HWND edit = GetDlgItem(tool, 201);
  SetFocus(edit);
  input_key(VK_TAB, true);
  input_key(VK_TAB, false);
  MSG msg;
  int taken = 0;
  while (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) {
    // The registered dialogs get each message first. One they take must not be translated and
    // dispatched as well, or the key would be handled twice.
    if (Message_IsDialog(&msg)) {
      ++taken;
    } else {
      TranslateMessage(&msg);
      DispatchMessage(&msg);
    }
  }
  // At least one and not an exact number, because other messages of the dialog may be waiting
  // beside the two key events.
  EXPECT_GE(taken, 1);
  EXPECT_EQ(GetFocus(), GetDlgItem(tool, IDOK));
  DestroyWindow(tool);
}

TEST_F(DialogManagerTest, TheRegistryRefusesAnEleventhDialog) {
  std::vector<HWND> open;
  for (int i = 0; i < kMaxOpenDialogs; ++i) open.push_back(Modeless("DBOpen"));
  EXPECT_EQ(Dialog_RegisteredCount(), kMaxOpenDialogs);
  HWND extra = nullptr;
  // The error unwinds before the assignment, so extra keeps its null and no handle is lost to the
  // test.
  EXPECT_EQ(Raised([&] { extra = Modeless("DBOpen"); }), kErrTooManyDialogs);
  EXPECT_EQ(extra, nullptr);
  EXPECT_EQ(Dialog_RegisteredCount(), kMaxOpenDialogs);
  ErrorClear();
  // Modal dialogs count against the same limit as modeless ones.
  EXPECT_EQ(Raised([&] { Box("DBOpen"); }), kErrTooManyDialogs);
  ErrorClear();
  for (HWND d : open) DestroyWindow(d);
  EXPECT_EQ(Dialog_RegisteredCount(), 0);
  // Only the top-level main window is left: nothing half-made stayed behind.
  int top_levels = 0;
  // The count travels through the LPARAM as a pointer. The callback answers TRUE to go on to the
  // next window; FALSE would stop the enumeration.
  EnumWindows(
      [](HWND, LPARAM p) {
        ++*reinterpret_cast<int*>(p);
        return TRUE;
      },
      reinterpret_cast<LPARAM>(&top_levels));
  EXPECT_EQ(top_levels, 1);
}

TEST_F(DialogManagerTest, DialogsThatCannotBeMadeAskToRetry) {
  EXPECT_EQ(Raised([&] { Modeless("NoSuchDialog"); }), kErrModelessDialog);
  EXPECT_EQ(boxes_.size(), 1u);  // the first failure only compacts memory
  ErrorClear();
  boxes_.clear();
  // Retry is answered once. The second attempt fails as well and asks again, which makes two boxes
  // before the error is raised.
  answers_ = {IDRETRY};
  EXPECT_EQ(Raised([&] { Modeless("NoSuchDialog"); }), kErrModelessDialog);
  EXPECT_EQ(boxes_.size(), 2u);
  ErrorClear();
  boxes_.clear();
  EXPECT_EQ(Raised([&] { Box("NoSuchDialog"); }), kErrModalDialog);
  EXPECT_EQ(boxes_.size(), 1u);
}

TEST_F(DialogManagerTest, HelpFromADialogReachesTheMainWindowWithItsHelpId) {
  // F1 typed into the dialog, then the Help button: both ask for help id 16100000.
  g_handler = [](HWND d, UINT m, WPARAM wp, LPARAM) -> std::optional<LRESULT> {
    if (m == WM_INITDIALOG) {
      // The keys are only queued here. They are handled when the modal loop fetches them, after
      // the dialog has started.
      input_key(VK_F1, true);
      input_key(VK_F1, false);
      SetTimer(d, 1, 50, nullptr);  // after the keys
    }
    if (m == WM_TIMER) {
      // The timer would fire every 50 ms, so it is stopped before anything else, and the Help
      // command is sent just once.
      KillTimer(d, 1);
      SendMessage(d, WM_COMMAND, kHelpCommand, 0);
      Dialog_End(d, 1);
      return 0;
    }
    (void)wp;
    return std::nullopt;
  };
  Box("GVXDlgSexError");
  EXPECT_EQ(HelpRequests(), (std::vector<LPARAM>{16100000, 16100000}));
  // The F1 key was the hook's: the dialog never saw it.
  EXPECT_EQ(std::count(g_seen.begin(), g_seen.end(), static_cast<UINT>(WM_KEYDOWN)), 0);
}

TEST_F(DialogManagerTest, MessageBoxesAreCaptionedTaskModalAndKeepTheModelessDialogsOff) {
  HWND tool = Modeless("DBOpen");
  HWND edit = GetDlgItem(tool, 201);
  SetFocus(edit);
  BOOL tool_enabled = TRUE;
  int cursors = 0;
  // Runs while the message box is up. It is the only moment at which the disabled dialog and the
  // pushed cursor can be seen, as both are put back before MsgBox_String returns.
  on_box_ = [&] {
    tool_enabled = IsWindowEnabled(tool);
    cursors = Cursor_NumInStack();
  };
  answers_ = {IDYES};
  // The digit after the letter picks the argument, counted from 1: %s2 is "two", %s1 is "one" and
  // %d3 is 3. A translated text can thus change their order.
  EXPECT_EQ(MsgBox_String(main_, "%s2 and %s1 (%d3)", MB_YESNO, "one", "two", 3), IDYES);
  ASSERT_EQ(boxes_.size(), 1u);
  EXPECT_EQ(boxes_[0].text, "two and one (3)");
  EXPECT_STREQ(boxes_[0].caption.c_str(), Gvx_GetAppName());
  // The task modal flag is added to the type the caller passed.
  EXPECT_EQ(boxes_[0].type, MB_YESNO | MB_TASKMODAL);
  EXPECT_FALSE(tool_enabled);
  EXPECT_EQ(cursors, 1);
  EXPECT_TRUE(IsWindowEnabled(tool));
  EXPECT_EQ(GetFocus(), edit);
  EXPECT_EQ(Cursor_NumInStack(), 0);

  boxes_.clear();
  MsgBox_StringExt(main_, "100%", 0, MB_OK);                   // not a format: as it stands
  // 65536 is 0x10000, so its low 16 bits are zero and only kStringTaskComplete remains as the id.
  MsgBox_StringId(main_, 65536 + kStringTaskComplete, MB_OK);  // ids are 16 bits
  MsgBox_StringIdExt(main_, 256, 0, MB_YESNO);
  MsgBox_NotImplemented(main_);
  ASSERT_EQ(boxes_.size(), 4u);
  EXPECT_EQ(boxes_[0].text, "100%");
  EXPECT_EQ(boxes_[1].text, String_Load(kStringTaskComplete));
  EXPECT_FALSE(boxes_[1].text.empty());
  EXPECT_EQ(boxes_[2].text, String_Load(256));
  EXPECT_EQ(boxes_[3].text, "Not implemented yet!");
  // An exact comparison: this box does not carry the task modal flag that MsgBox_String adds.
  EXPECT_EQ(boxes_[3].type, MB_OK | MB_ICONINFORMATION);
  DestroyWindow(tool);
}

TEST_F(DialogManagerTest, WarningsAndTaskCompleteShowOnlyWhenTheyShould) {
  MsgBox_Warning(main_, kStringTaskComplete);
  ASSERT_EQ(boxes_.size(), 1u);
  EXPECT_EQ(boxes_[0].type, MB_ICONEXCLAMATION | MB_TASKMODAL);
  Ini_PutBool(Label(401), "Warnings", 0);
  // The setting is taken up here, so a change in the settings file has to be followed by this
  // call. It answers the new state, 0 for off.
  EXPECT_EQ(MsgBox_Initialize(), 0);
  MsgBox_Warning(main_, kStringTaskComplete);
  EXPECT_EQ(boxes_.size(), 1u);
  // The setting is taken back and read again, so that warnings are not left off for whatever runs
  // next.
  Ini_PutString(Label(401), "Warnings", nullptr);
  MsgBox_Initialize();

  // The program is the active one: the user sees the end for themselves.
  ASSERT_TRUE(Task_IsActive());
  EXPECT_EQ(MsgBox_TaskComplete(main_), 0);
  EXPECT_EQ(boxes_.size(), 1u);
  SetActiveWindow(nullptr);
  // The rest is checked only if dropping the active window really made the program inactive;
  // otherwise a box would not be due.
  if (!Task_IsActive()) {
    MsgBox_TaskComplete(main_);
    ASSERT_EQ(boxes_.size(), 2u);
    EXPECT_EQ(boxes_[1].type, MB_OK | MB_ICONINFORMATION | MB_TASKMODAL);
  }
}

TEST_F(DialogManagerTest, CentringKeepsTheWindowOnTheScreen) {
  // The expected positions below are worked out for a screen 1024 wide.
  ASSERT_EQ(GetSystemMetrics(SM_CXSCREEN), 1024);
  HWND parent = Make("parent", WS_POPUP | WS_VISIBLE, 900, 100, 400, 300);
  HWND w = Make("w", WS_POPUP, 0, 0, 300, 200, parent);
  // The parent spans 900 to 1300, so a centred window 300 wide would start at 950 and end at 1250,
  // past the screen. It is moved back to 1024 - 300 = 724. Vertically it fits: 100 + (300 - 200) /
  // 2 = 150.
  Dialog_Center(w, FALSE, FALSE);
  EXPECT_EQ(Rect(w).left, 724);
  EXPECT_EQ(Rect(w).top, 150);

  // Inside the client area of a parent with a frame.
  HWND framed = Make("framed", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 50, 60, 500, 400);
  HWND v = Make("v", WS_POPUP, 0, 0, 100, 80, framed);
  Dialog_Center(v, TRUE, FALSE);
  RECT client{};
  GetClientRect(framed, &client);
  // Treats the rectangle as two points and turns client coordinates into screen coordinates, the
  // ones Rect answers in.
  MapWindowPoints(framed, nullptr, reinterpret_cast<POINT*>(&client), 2);
  EXPECT_EQ(Rect(v).left, (client.left + client.right - 100) / 2);
  EXPECT_EQ(Rect(v).top, (client.top + client.bottom - 80) / 2);

  // No visible parent: the screen, or with the client flag nothing at all.
  ShowWindow(framed, SW_HIDE);
  MoveWindow(v, 3, 4, 100, 80, FALSE);
  // FALSE reports that nothing was done. The window was put at 3, 4 just before, a place no
  // centring would give, so a move would show.
  EXPECT_FALSE(Dialog_Center(v, TRUE, FALSE));
  EXPECT_EQ(Rect(v).left, 3);
  Dialog_Center(v, FALSE, FALSE);
  EXPECT_EQ(Rect(v).left, (1024 - 100) / 2);
  EXPECT_EQ(Rect(v).top, (GetSystemMetrics(SM_CYSCREEN) - 80) / 2);

  // Off the top left: kept at 0.
  MoveWindow(parent, -500, -400, 100, 100, FALSE);
  // The parent's centre is now at -450, -350, which would put the 300 by 200 window at -600, -450.
  // Both coordinates are raised to 0.
  Dialog_Center(w, FALSE, FALSE);
  EXPECT_EQ(Rect(w).left, 0);
  EXPECT_EQ(Rect(w).top, 0);
}

TEST_F(DialogManagerTest, StaggeringPlacesTheWindowByItsParentsCorner) {
  HWND w = Make("w", WS_POPUP, 0, 0, 120, 90, main_);
  // The offsets count from the top left corner of the parent's whole window, not of its client
  // area. The size is left alone.
  Dialog_Stagger(w, 20, 30);
  const RECT main = Rect(main_);
  EXPECT_EQ(Rect(w).left, main.left + 20);
  EXPECT_EQ(Rect(w).top, main.top + 30);
  EXPECT_EQ(Rect(w).right - Rect(w).left, 120);
}

TEST_F(DialogManagerTest, TheItemRecordHoldsEveryChildAndTheBounds) {
  HWND page = Make("page", WS_POPUP | WS_VISIBLE, 10, 10, 400, 300);
  HWND a = Make("a", WS_CHILD | WS_VISIBLE, 10, 20, 100, 20, page);
  HWND b = Make("b", WS_CHILD | WS_VISIBLE, 200, 150, 80, 40, page);
  // The record holds the page as well as its children, with places relative to the page's client
  // area.
  DlgItem* items = DlgItems_Allocate(page);
  RECT r{};
  ASSERT_TRUE(DlgItems_FindRect(items, page, &r));
  EXPECT_EQ(r.left, 0);
  // The page's own entry is not its size of 400 by 300 but the extent of its children. The right
  // edge is the larger of 10 + 100 and 200 + 80, the bottom the larger of 20 + 20 and 150 + 40.
  EXPECT_EQ(r.right, 280);
  EXPECT_EQ(r.bottom, 190);
  ASSERT_TRUE(DlgItems_FindRect(items, b, &r));
  EXPECT_EQ(r.left, 200);
  EXPECT_EQ(r.top, 150);
  ASSERT_TRUE(DlgItems_FindRect(items, a, &r));
  EXPECT_EQ(r.bottom, 40);
  EXPECT_FALSE(DlgItems_FindRect(items, main_, &r));
  // The page and its two children fill entries 0 to 2. The null window after them marks the end.
  EXPECT_EQ(items[3].window, nullptr);
  // Far_Free takes the address of a void pointer, so the typed pointer is copied into one first.
  void* p = items;
  Far_Free(&p);
}

TEST(DlgItemsTest, CoordinatesRoundToTheNearest) {
  // Halves go up, not to the even neighbour: 1.5 * 3 = 4.5 gives 5, and 0.5 * 5 = 2.5 gives 3.
  const struct {
    float scale;
    int value;
    int result;
  } cases[] = {{1.5f, 3, 5}, {1.0f, 20, 20}, {0.5f, 3, 2}, {0.5f, 5, 3}, {2.0f, 0, 0}};
  for (const auto& c : cases) EXPECT_EQ(DlgItems_Coordinate(c.scale, c.value), c.result);
}

TEST_F(DialogManagerTest, ItemFontsFitTheControlsHeight) {
  // The font height is the scaled control height, held at the maximum, less this value. For the
  // field 20 - 6 = 14, and at scale 0.8 it is 16 - 6 = 10. For the tiny control 3 - 6 would be
  // negative, so the height is 1.
  Ini_PutInt(Label(401), "FamPagSubFontSize", 6);
  Ini_PutInt(Label(401), "FamPagMaxFontSize", 20);
  HWND page = Make("page", WS_POPUP | WS_VISIBLE, 10, 10, 400, 300);
  HWND field = Make("field", WS_CHILD | WS_VISIBLE, 10, 20, 100, 20, page);
  HWND tiny = Make("tiny", WS_CHILD | WS_VISIBLE, 10, 60, 100, 3, page);
  DlgItem* items = DlgItems_Allocate(page);
  const struct {
    HWND control;
    float scale;
    BOOL collection;
    LONG height;
    LONG weight;
    float scale_after;
    const char* face;
  } cases[] = {
      {field, 1.0f, FALSE, 14, 700, 1.0f, "Arial"},
      {field, 2.0f, FALSE, 14, 700, 20.99f / 20, "Arial"},    // 40 is held at the maximum
      {field, 0.8f, TRUE, 10, 700, 0.8f, "Times New Roman"},  // 16 fits: the scale stays
      {tiny, 1.0f, FALSE, 1, 700, 1.0f, "Arial"},
  };
  for (const auto& c : cases) {
    LOGFONT description{};
    description.lfCharSet = ANSI_CHARSET;
    // The scale goes in and comes out. When the maximum cuts the height, it is lowered to what was
    // really used: 20.99 / 20 = 1.0495, which keeps the 20 high field just under 21.
    float scale = c.scale;
    HFONT font = DlgItems_CreateFont(items, c.control, description, &scale, c.collection);
    LOGFONT lf{};
    ASSERT_GT(GetObject(font, sizeof lf, &lf), 0);
    EXPECT_EQ(lf.lfHeight, c.height) << c.scale;
    EXPECT_EQ(lf.lfWeight, c.weight);
    EXPECT_FLOAT_EQ(scale, c.scale_after);
    EXPECT_STREQ(lf.lfFaceName, c.face);
    DeleteObject(font);
  }
  // Taller text is no longer bold.
  Ini_PutInt(Label(401), "FamPagMaxFontSize", 40);
  // The new values count from the next font on, with the record allocated earlier: 20 - 2 = 18.
  // Height 14 was still bold, 18 is not.
  Ini_PutInt(Label(401), "FamPagSubFontSize", 2);
  LOGFONT description{};
  float scale = 1.0f;
  HFONT font = DlgItems_CreateFont(items, field, description, &scale, FALSE);
  LOGFONT lf{};
  GetObject(font, sizeof lf, &lf);
  EXPECT_EQ(lf.lfHeight, 18);
  EXPECT_EQ(lf.lfWeight, 400);
  DeleteObject(font);
  void* p = items;
  Far_Free(&p);
  Ini_PutString(Label(401), "FamPagSubFontSize", nullptr);
  Ini_PutString(Label(401), "FamPagMaxFontSize", nullptr);
}

TEST_F(DialogManagerTest, TheDialogFontSizeFollowsTheScreenUnlessSet) {
  const int w = GetSystemMetrics(SM_CXFULLSCREEN) / 80;
  const int h = (GetSystemMetrics(SM_CYFULLSCREEN) - GetSystemMetrics(SM_CYMENU)) / 60;
  // The tighter of the two directions decides. A width of 1024 would give 1024 / 80 = 12 and so at
  // most size 13.
  EXPECT_EQ(GvxDlg_Initialize(), std::min(w, h) + 1);
  Ini_PutInt(Label(401), Label(434), 11);
  EXPECT_EQ(GvxDlg_Initialize(), 11);
  HDC dc = GetDC(nullptr);
  HFONT font = GvxDlg_Font(dc);
  ReleaseDC(nullptr, dc);
  LOGFONT lf{};
  ASSERT_GT(GetObject(font, sizeof lf, &lf), 0);
  // Points to pixels at 96 dots per inch, in whole numbers: 11 * 96 / 72 = 14. The minus sign asks
  // for a character height rather than a cell height.
  EXPECT_EQ(lf.lfHeight, -(11 * 96 / 72));
  EXPECT_EQ(lf.lfWeight, 700);
  EXPECT_STREQ(lf.lfFaceName, "Arial");
  DeleteObject(font);
  Ini_PutString(Label(401), Label(434), nullptr);
  // The size is kept from call to call, so it is worked out anew once the setting is gone.
  GvxDlg_Initialize();
}

TEST_F(DialogManagerTest, ControlFramesAreSunkenInThreeDAndFlatOtherwise) {
  Surface s(40, 30);
  GvxDlg_3DInit();
  // Right and bottom are exclusive: a frame from 5, 5 to 35, 25 has its last column at 34 and its
  // last row at 24. It is two pixels thick, with the inner ring at 6 and 33.
  GvxDlg_DrawControl3D(s.dc(), 5, 5, 35, 25);
  EXPECT_EQ(s.At(5, 10), Color(16));   // left: shadow
  EXPECT_EQ(s.At(20, 5), Color(16));   // top: shadow
  EXPECT_EQ(s.At(34, 10), Color(20));  // right: highlight
  EXPECT_EQ(s.At(20, 24), Color(20));  // bottom: highlight
  EXPECT_EQ(s.At(6, 10), Color(6));    // inner left: frame
  EXPECT_EQ(s.At(33, 10), Color(15));  // inner right: face
  EXPECT_EQ(s.At(20, 15), 0xFFFFFFu);  // inside untouched

  Ini_PutBool(Label(401), Label(406), 0);
  // The 3-D setting is read here and not at each drawing, so both the change above and its removal
  // below need this call.
  GvxDlg_Initialize();
  EXPECT_EQ(GvxDlg_Is3DOn(), 0);
  Surface flat(40, 30);
  GvxDlg_DrawControl3D(flat.dc(), 5, 5, 35, 25);
  EXPECT_EQ(flat.At(5, 10), Color(29998));
  EXPECT_EQ(flat.At(20, 15), 0xFFFFFFu);
  GvxDlg_3DDestroy();
  Ini_PutString(Label(401), Label(406), nullptr);
  GvxDlg_Initialize();
}

TEST_F(DialogManagerTest, TheBackgroundIsTheDialogColour) {
  HWND w = Make("w", WS_POPUP, 0, 0, 30, 20);
  // Filled with another colour beforehand, so the count of 600 pixels proves that the whole area
  // was painted.
  Surface s(30, 20, 0x123456);
  EXPECT_EQ(GvxDlg_EraseBkgnd(w, s.dc()), 1);
  EXPECT_EQ(s.Count(Color(32535)), 30 * 20);
}

// What the timer callback measured. The dialog and its fonts are gone by the time
// Online_ReportError returns, so the figures are taken while it runs and checked afterwards.
struct NoBrowserSeen {
  HWND dialog = nullptr;
  LONG title_height = 0;
  LONG subtitle_height = 0;
  int text_height = 0;
};
// Global because a timer callback has no parameter for the test's own data.
NoBrowserSeen g_no_browser;

// Looks at the dialog while it runs, then closes it with Cancel.
void inspect_no_browser(HWND, UINT, std::uintptr_t id, DWORD) {
  // Stopped first, so that the callback looks at the dialog only once. The id was chosen by the
  // system, as the timer belongs to no window.
  KillTimer(nullptr, id);
  HWND d = FindWindow(nullptr, "Online");
  g_no_browser.dialog = d;
  if (d == nullptr) return;
  LOGFONT lf{};
  GetObject(FlexText_GetFont(GetDlgItem(d, kNoBrowserTitle)), sizeof lf, &lf);
  g_no_browser.title_height = lf.lfHeight;
  GetObject(FlexText_GetFont(GetDlgItem(d, kNoBrowserSubtitle)), sizeof lf, &lf);
  g_no_browser.subtitle_height = lf.lfHeight;
  g_no_browser.text_height = FlexText_FitHeight(GetDlgItem(d, kNoBrowserText));
  // Posted, so that the callback returns before the dialog closes. The caller gets IDOK even
  // though the dialog is left with Cancel.
  PostMessage(d, WM_COMMAND, IDCANCEL, 0);
}

TEST_F(DialogManagerTest, TheNoBrowserDialogSetsItsTextsAndEndsWithOk) {
  Online_SetNoBrowserDialog(Online_NoBrowserDialog);
  g_no_browser = {};
  // Set before the call below, which returns only after the dialog has closed. The dialog's own
  // message loop then runs the callback.
  SetTimer(nullptr, 0, 10, inspect_no_browser);
  EXPECT_EQ(Online_ReportError(main_, kOnlineNoBrowser), IDOK);
  Online_SetNoBrowserDialog(nullptr);
  ASSERT_NE(g_no_browser.dialog, nullptr);
  EXPECT_FALSE(IsWindow(g_no_browser.dialog));
  EXPECT_EQ(g_no_browser.title_height, -24);
  EXPECT_EQ(g_no_browser.subtitle_height, -19);
  EXPECT_GT(g_no_browser.text_height, 20);  // several lines of the joined strings
  EXPECT_TRUE(boxes_.empty());
}

// Every template of the program that the wrapper runs, made, shown and saved as a PNG in the
// test's home (dialog_png/) to be looked at.
TEST_F(DialogManagerTest, EveryTemplateIsMadeAndDrawn) {
  // The date dialog's edit control belongs to the program's own classes; a plain edit stands
  // in for it here.
  g_edit3_class = SuperClass_Register("GVXClassEdit3", "edit", 0, 0, 0, edit3_proc);
  ASSERT_GT(g_edit3_class, 0);
  const char* home = std::getenv("GENVORA_HOME");
  const std::filesystem::path folder =
      std::filesystem::path(home != nullptr ? home : "/tmp") / "dialog_png";
  std::filesystem::create_directories(folder);
  const struct {
    const char* name;
    std::vector<int> ids;
  } templates[] = {
      {"GVXDlgWaitBox", {100, 101, IDCANCEL}},
      {"GVXDlgWaitBoxAnimated", {100, 101, 102, 103, IDCANCEL}},
      {"GVXDlgWaitBoxBillboard", {100, 101, 103, 104, IDCANCEL}},
      {"GVXDlgDateError", {101, IDOK, IDCANCEL}},
      {"GVXDlgDateErrorNew", {110, 111, 112, IDOK, IDCANCEL, 7500, 115, 7501}},
      {"GVXDlgSexError", {100, IDOK, IDCANCEL, 7501}},
      {"GVXDlgCheck", {100, 101, 102, IDOK, IDCANCEL}},
      {"GVXDlgCheckAFF", {100, 101, 102, IDOK, IDCANCEL}},
      {"DBOpen", {201, IDOK, IDCANCEL}},
  };
  for (const auto& t : templates) {
    HWND d = GvxDlg_Create(t.name, main_, nullptr, nullptr, 0);
    ASSERT_NE(d, nullptr) << t.name;
    for (int id : t.ids) EXPECT_NE(GetDlgItem(d, id), nullptr) << t.name << " " << id;
    // The wait boxes get a text, colours and 40 percent, so that the picture shows the progress
    // bar partly filled. The other templates are drawn as they are.
    if (std::string(t.name).find("WaitBox") != std::string::npos) {
      SetDlgItemText(d, 100, "Checking the family file...");
      Mercury_SetColors(GetDlgItem(d, 101), RGB(0, 0, 255), RGB(255, 255, 255));
      Mercury_SetPercent(GetDlgItem(d, 101), 40, 1);
      SetWindowText(d, "40%");
    }
    ShowWindow(d, SW_SHOWNA);
    // Paints at once. This loop fetches no messages, so the picture would otherwise be taken
    // before the window was drawn.
    UpdateWindow(d);
    const std::string path = (folder / (std::string(t.name) + ".png")).string();
    EXPECT_TRUE(window_save_png(d, path.c_str())) << t.name;
    EXPECT_GT(std::filesystem::file_size(path), 500u) << t.name;
    DestroyWindow(d);
  }
  // The help ids of the hidden fields.
  HWND d = GvxDlg_Create("GVXDlgDateErrorNew", main_, nullptr, nullptr, 0);
  char text[16];
  // The help id is the text of a hidden control, so it travels with the template.
  GetDlgItemText(d, 7501, text, sizeof text);
  EXPECT_STREQ(text, "17070000");
  EXPECT_FALSE(IsWindowVisible(GetDlgItem(d, 7501)));
  DestroyWindow(d);
}

}  // namespace
