// The frame's private messages driven through the real frame: the main loop's error query as a
// table (error level against the view shown) through the program's own message loop with a
// view that raises; the menu prompts shown and cleared as the real menu loop opens and closes a
// menu; blocks forwarded to the view and freed; the queries that stay in the program; the session
// ending while a new file's start wizard is up.
#include "app/shell/frame/frame_messages.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "app/program/frame/file_commands.h"
#include "app/program/tests/support/frame_fixture.h"
#include "app/program/winmain.h"
#include "app/shell/bars/status_bar.h"
#include "app/shell/controls/gvx_window.h"
#include "app/shell/frame/frame_state.h"
#include "app/shell/frame/shell_hooks.h"
#include "app/shell/view_kind_ids.h"
#include "app/views/tests/support/dialog_script.h"
#include "platform/win/display.h"
#include "platform/win/focus.h"
#include "platform/win/input.h"
#include "platform/win/menu.h"
#include "platform/win/message_queue.h"
#include "platform/win/property_sheet.h"
#include "platform/win/window.h"
#include "wrapper/error.h"
#include "wrapper/ini.h"
#include "wrapper/memory.h"
#include "wrapper/string_res.h"

namespace {

constexpr UINT kMsgRaise = WM_APP + 7;

void tap(int key) {
  input_key(key, true);
  input_key(key, false);
}

class FrameMessagesTest : public FrameFixture {};

// A view that raises the error in wParam when it hears kMsgRaise; the frame's window procedure
// catches it in its error frame, and the main loop then asks the frame.
LRESULT raising_view(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == kMsgRaise) {
    ErrorSet(static_cast<ErrorCode>(wparam));
    ErrorLongJmp(static_cast<ErrorCode>(wparam));
  }
  return DefWindowProc(window, message, wparam, lparam);
}

TEST_F(FrameMessagesTest, TheMainLoopsErrorQueryClosesRollsBackOrSwitchesByLevelAndView) {
  const std::string path = Path("Errors.gvx");
  struct Case {
    const char* name;
    int view;  // shown when the error is raised
    ErrorCode code;
    bool program_closes;  // the main window is closed
    bool file_open;       // afterwards
    int view_after;       // when the program goes on
  };
  const Case cases[] = {
      {"161 on the Family Page is cleared", kViewKindFamilyPage, kErrSilent, false, true, 2},
      {"161 in another view is cleared", 3, kErrSilent, false, true, 3},
      {"level 4 on the Family Page closes the program", kViewKindFamilyPage, 450, true, true, 0},
      {"level 4 without a view closes the program", kViewKindNone, 450, true, true, 0},
      {"level 4 in another view goes back to the Family Page", 3, 450, false, true, 2},
      {"level 5 closes the file and shows no view", 3, 520, false, false, kViewKindNone},
      {"level 5 on the Family Page does the same", kViewKindFamilyPage, 520, false, false,
       kViewKindNone},
      {"level 6 closes the program", 3, 650, true, true, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TearDown();
    SetUp();
    MakeFile(path, 3);
    OpenFile(path);
    if (c.view != kViewKindFamilyPage) ShowView(c.view);
    ASSERT_EQ(State().view, c.view);
    // The raise comes from a window of the view area, as a view's own raise would.
    HWND source =
        c.view == kViewKindNone
            ? Wnd_Create(0, "", WS_CHILD, 0, 0, 10, 10, frame_, nullptr, raising_view, nullptr)
            : Wnd_Create(0, "", WS_CHILD, 0, 0, 10, 10, Frame_GetViewWnd(frame_), nullptr,
                         raising_view, nullptr);
    heard_.clear();
    PostMessage(source, kMsgRaise, static_cast<WPARAM>(c.code), 0);
    headless_set_idle_handler([] {
      // Once the queue is empty the loop has answered: it ends.
      PostQuitMessage(0);
    });
    App_RunMessageLoop(frame_);
    headless_set_idle_handler(nullptr);
    EXPECT_EQ(!IsWindow(frame_), c.program_closes);
    if (c.program_closes) {
      frame_ = nullptr;
      continue;
    }
    EXPECT_EQ(ErrorGet(), 0);
    EXPECT_EQ(State().current.file != nullptr, c.file_open);
    if (c.view_after == kViewKindNone) {
      // The frame starts afresh without a view.
      EXPECT_LE(State().view, kViewKindNone);
      EXPECT_EQ(Frame_GetViewWnd(frame_), nullptr);
    } else {
      EXPECT_EQ(State().view, c.view_after);
    }
    if (c.code == kErrSilent) {
      bool told = false;
      for (const HeardMessage& h : heard_) told = told || h.message == kMsgViewErrorShown;
      EXPECT_TRUE(told);
    }
  }
  ErrorClear();
}

TEST_F(FrameMessagesTest, MenuPromptsShowWhileTheMenuIsOpenAndClearWhenItCloses) {
  HWND bar = State().current.status_bar;
  ASSERT_NE(bar, nullptr);
  SetFocus(frame_);
  std::vector<std::string> seen;
  int step = 0;
  headless_set_idle_handler([&] {
    const StatusBarRec* rec = StatusBar_Record(bar);
    seen.push_back(rec != nullptr && rec->prompting ? rec->prompt : "(none)");
    switch (step++) {
      case 0:
        tap(VK_DOWN);  // from New to Open
        break;
      case 1:
        tap(VK_DOWN);  // Close
        break;
      case 2:
        tap(VK_ESCAPE);
        tap(VK_ESCAPE);
        break;
      default:
        PostQuitMessage(0);
        break;
    }
  });
  input_key(VK_MENU, true);
  tap('F');
  input_key(VK_MENU, false);
  MSG msg;
  while (GetMessage(&msg, nullptr, 0, 0) > 0) {
    TranslateMessage(&msg);
    DispatchMessage(&msg);
  }
  headless_set_idle_handler(nullptr);
  // The popup opens with its first item selected; the prompt follows the selection down and goes
  // when the menu closes.
  ASSERT_GE(seen.size(), 4u);
  EXPECT_EQ(seen[0], String_Load(3420 + 100));
  EXPECT_EQ(seen[1], String_Load(3420 + 101));
  EXPECT_EQ(seen[2], String_Load(3420 + 670));
  EXPECT_EQ(seen[3], "(none)");
  // The Internet menu's prompts come from the online layer's INI keys.
  Ini_PutString("InternetStatusBar", "5", "Find people online");
  SendMessage(frame_, WM_MENUSELECT, MAKEWPARAM(470, 0), reinterpret_cast<LPARAM>(GetMenu(frame_)));
  EXPECT_STREQ(StatusBar_Record(bar)->prompt, "Find people online");
  SendMessage(frame_, WM_MENUSELECT, MAKEWPARAM(0, 0xFFFF), 0);
  EXPECT_EQ(StatusBar_Record(bar)->prompting, 0);
}

TEST_F(FrameMessagesTest, ForwardedBlocksReachTheViewAndAreFreedWithOrWithoutOne) {
  // Without a view: freed all the same (the sanitizer sees a leak otherwise).
  SendMessage(frame_, kMsgViewBlock, 0, reinterpret_cast<LPARAM>(Far_Alloc(32, 201)));
  SendMessage(frame_, kMsgViewBlock2, 0, reinterpret_cast<LPARAM>(Far_Alloc(32, 201)));
  const std::string path = Path("Blocks.gvx");
  MakeFile(path, 2);
  OpenFile(path);
  heard_.clear();
  void* block = Far_Alloc(32, 201);
  std::memcpy(block, "block", 6);
  SendMessage(frame_, kMsgViewBlock, 0, reinterpret_cast<LPARAM>(block));
  ASSERT_EQ(heard_.size(), 1u);
  EXPECT_EQ(heard_[0].message, kMsgViewBlock);
  EXPECT_EQ(heard_[0].lparam, reinterpret_cast<LPARAM>(block));
  // The view area lies between the tool bar and the status bar.
  RECT area{};
  SendMessage(frame_, kMsgFrameViewArea, 0, reinterpret_cast<LPARAM>(&area));
  RECT client{};
  GetClientRect(frame_, &client);
  EXPECT_GE(area.top, client.top);
  EXPECT_LT(area.bottom, client.bottom);
}

TEST_F(FrameMessagesTest, TheOutsideQueriesAnswerWithinTheProgram) {
  EXPECT_EQ(SendMessage(frame_, kMsgFrameOutsideQuery, 0, 0), 1);
  EXPECT_EQ(SendMessage(frame_, kMsgFrameOutsideCheck, 2, 0), 0);  // no file: to the view (none)
  const std::string path = Path("Query.gvx");
  MakeFile(path, 2);
  OpenFile(path);
  EXPECT_EQ(SendMessage(frame_, kMsgFrameOutsideQuery, 1, 0), kViewKindFamilyPage);
  EXPECT_EQ(SendMessage(frame_, kMsgFrameOutsideQuery, 7, 0), 0);
  // A clean file passes the check.
  EXPECT_EQ(SendMessage(frame_, kMsgFrameOutsideCheck, 2, 0), 1);
  // Anything else goes to the view.
  view_answers_[kMsgFrameOutsideQuery] = 42;
  EXPECT_EQ(SendMessage(frame_, kMsgFrameOutsideQuery, 9, 0), 42);
  // 3025 and 3026 with values they do not know.
  EXPECT_EQ(SendMessage(frame_, kMsgFrameWindowOf, 3, 0), 0);
  HWND focus_before = State().focus_window;
  SendMessage(frame_, kMsgFrameFocusReport, 1, reinterpret_cast<LPARAM>(frame_));
  EXPECT_EQ(State().focus_window, focus_before);
}

}  // namespace

namespace {

// The session ends while a new file's start-tree wizard is up (the frame closes the file and
// itself from inside the wizard's loop), on both roads to the wizard: a file named to the frame,
// and File > New through its file dialog. The program ends cleanly, and nothing after the wizard
// touches the frame's state or the file once they are gone.
TEST_F(FrameMessagesTest, TheSessionEndingDuringTheStartWizardClosesEverythingCleanly) {
  for (const bool by_new : {false, true}) {
    SCOPED_TRACE(by_new ? "File > New" : "a named file");
    // Each road on a program of its own: the first ended with its frame.
    if (by_new) SetUp();
    const std::string path = Path(by_new ? "New.gvx" : "Empty.gvx");
    if (!by_new) MakeFile(path, 0);
    HWND frame = frame_;
    int endings = 0;
    headless_set_idle_handler([&] {
      HWND active = GetActiveWindow();
      if (!IsWindow(frame) || active == nullptr || active == frame) {
        PostQuitMessage(0);
      } else if (SendMessage(active, PSM_GETCURRENTPAGEHWND, 0, 0) != 0) {
        ++endings;
        SendMessage(frame, WM_ENDSESSION, TRUE, 0);
      } else {
        DialogScript::EnterName(path);
      }
    });
    if (by_new) {
      SendMessage(frame, WM_COMMAND, 100, 0);
    } else {
      Frame_OpenNamed(frame, path.c_str());
    }
    headless_set_idle_handler(nullptr);
    EXPECT_EQ(endings, 1);
    EXPECT_FALSE(IsWindow(frame));
    EXPECT_FALSE(File_IsInUse(path.c_str())) << "the file was closed";
    MSG msg;
    while (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) {
    }
    if (!by_new) TearDown();
  }
}

}  // namespace
