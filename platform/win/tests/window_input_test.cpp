// Input, focus and hooks: where keys and clicks go, the messages that move the focus and the
// activation, capture, enabling, double clicks, cursors, key state and the thread hooks (among
// them a message-filter hook that sees keys inside a modal loop).
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "platform/win/cursor.h"
#include "platform/win/focus.h"
#include "platform/win/hook.h"
#include "platform/win/input.h"
#include "platform/win/message_queue.h"
#include "platform/win/system_metrics.h"
#include "platform/win/timer.h"
#include "platform/win/window.h"
#include "platform/win/window_class.h"
#include "support/window_fixture.h"

namespace {

using ::testing::ElementsAre;

// Input calls put events in a queue, and windows see them when Pump or a PeekMessage takes them
// out. Many tests therefore pump once to get rid of the messages from creating windows, clear the
// log, and then send the input they are about.
class WindowInputTest : public WindowTest {};

// A filter for Trace, which reports messages in the order they arrived, not in the order of this
// list.
const std::vector<UINT> kFocusMessages = {WM_NCACTIVATE, WM_ACTIVATE, WM_SETFOCUS, WM_KILLFOCUS};

TEST_F(WindowInputTest, FocusAndActivationMoveInOrder) {
  HWND first = Make("first", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 200, 200);
  HWND second = Make("second", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 300, 0, 200, 200);
  HWND edit = Make("edit", WS_CHILD | WS_VISIBLE, 10, 10, 50, 20, first, 1);
  EXPECT_EQ(GetActiveWindow(), second);
  message_log().Clear();
  // Focusing a child of an inactive window activates that window first.
  EXPECT_EQ(SetFocus(edit), second);
  // The old window is deactivated before the new one is activated. Activation then gives the focus
  // to first itself, and SetFocus moves it on to edit, so first gains and loses the focus in
  // passing.
  EXPECT_THAT(message_log().Trace(kFocusMessages),
              ElementsAre("second:WM_NCACTIVATE", "second:WM_ACTIVATE", "first:WM_NCACTIVATE",
                          "first:WM_ACTIVATE", "second:WM_KILLFOCUS", "first:WM_SETFOCUS",
                          "first:WM_KILLFOCUS", "edit:WM_SETFOCUS"));
  EXPECT_EQ(GetFocus(), edit);
  EXPECT_EQ(GetActiveWindow(), first);
  EXPECT_EQ(GetForegroundWindow(), first);
  EXPECT_EQ(GetTopWindow(nullptr), first) << "activation brings the window to the front";

  // The focus window that goes hands the focus to its parent; the active window that goes hands
  // the activation on.
  DestroyWindow(edit);
  EXPECT_EQ(GetFocus(), first);
  DestroyWindow(first);
  EXPECT_EQ(GetActiveWindow(), second);
  EXPECT_EQ(GetFocus(), second);
  // Giving up the focus leaves the activation alone, a state in which keys have no focus window to
  // go to.
  SetFocus(nullptr);
  EXPECT_EQ(GetFocus(), nullptr);
  EXPECT_EQ(GetActiveWindow(), second);
}

TEST_F(WindowInputTest, OwnerTakesOverFromItsPopupAndRemembersIt) {
  HWND main = Make("main", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 300, 300);
  HWND other = Make("other", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 100, 100);
  // For a popup the last argument is its owner, not a parent: main owns the dialog but does not
  // contain it.
  HWND dialog = Make("dialog", WS_POPUP | WS_CAPTION | WS_VISIBLE, 50, 50, 100, 100, main);
  EXPECT_EQ(GetActiveWindow(), dialog);
  EXPECT_EQ(GetLastActivePopup(main), dialog);
  SetActiveWindow(other);
  EXPECT_EQ(GetLastActivePopup(main), dialog) << "remembered while another window is active";
  // The dialog has to be active when it is destroyed for the choice of a successor to be tested.
  // Since other was active just before, it is the next window in front, and picking by order would
  // choose it over main.
  SetActiveWindow(dialog);
  DestroyWindow(dialog);
  EXPECT_EQ(GetActiveWindow(), main) << "the owner, not the window in front, comes next";
  EXPECT_EQ(GetLastActivePopup(main), main);
}

TEST_F(WindowInputTest, KeysGoToTheFocusOrAsSystemKeysToTheActiveWindow) {
  HWND main = Make("main", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 300, 300);
  HWND edit = Make("edit", WS_CHILD | WS_VISIBLE, 10, 10, 50, 20, main, 1);
  SetFocus(edit);
  Pump();
  message_log().Clear();
  input_key('X', true);
  input_key('X', false);
  Pump();
  // Where a key goes is decided when it is taken from the queue.
  input_key('Y', true);
  // Y was queued while edit had the focus, but is taken when no window has it. It goes to the
  // active window as a system key, although Alt is not down.
  SetFocus(nullptr);
  Pump();
  // WM_CHAR comes between down and up although both keys were queued first: translating the key
  // posts the character, and posted messages are taken ahead of waiting input.
  EXPECT_THAT(
      message_log().Trace({WM_KEYDOWN, WM_KEYUP, WM_SYSKEYDOWN, WM_CHAR}),
      ElementsAre("edit:WM_KEYDOWN", "edit:WM_CHAR", "edit:WM_KEYUP", "main:WM_SYSKEYDOWN"));
}

TEST_F(WindowInputTest, KeyStateMovesAsKeyMessagesAreTaken) {
  HWND w = Make("w", WS_POPUP | WS_VISIBLE, 0, 0, 10, 10);
  Pump();
  // The low bit of the state is the toggle and the high bit means down, so a key that is down
  // makes the value negative.
  EXPECT_EQ(GetKeyState(VK_CAPITAL) & 1, 0);
  input_key(VK_SHIFT, true);
  input_key(VK_CAPITAL, true);
  input_key(VK_CAPITAL, false);
  EXPECT_LT(GetAsyncKeyState(VK_SHIFT), 0) << "the async state follows the events at once";
  EXPECT_GE(GetKeyState(VK_SHIFT), 0) << "the message state follows the messages taken";
  MSG msg;
  // Takes the Shift press alone; the two Caps Lock events stay queued until the Pump below.
  ASSERT_TRUE(PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE));
  EXPECT_LT(GetKeyState(VK_SHIFT), 0);
  Pump();
  EXPECT_EQ(GetKeyState(VK_CAPITAL) & 1, 1) << "Caps Lock toggled on";
  input_key(VK_CAPITAL, true);
  input_key(VK_CAPITAL, false);
  input_key(VK_SHIFT, false);
  Pump();
  EXPECT_EQ(GetKeyState(VK_CAPITAL) & 1, 0);
  EXPECT_GE(GetKeyState(VK_SHIFT), 0) << "up again";
  // The repeat flag of a held key.
  input_key('K', true);
  input_key('K', true);
  LPARAM data[2] = {0, 0};
  // The messages are taken without being translated, so no WM_CHAR comes between the two key
  // presses.
  for (LPARAM& d : data) {
    ASSERT_TRUE(PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE));
    d = msg.lParam;
  }
  // Bit 30 tells whether the key was already down before this message: clear for the first press,
  // set for the repeat.
  EXPECT_EQ(data[0] & (1 << 30), 0);
  EXPECT_NE(data[1] & (1 << 30), 0);
  (void)w;
}

TEST_F(WindowInputTest, ClicksAreHitTestedActivateAndSetTheCursor) {
  HWND back = Make("back", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 300, 300);
  HWND front = Make("front", WS_POPUP | WS_VISIBLE, 400, 0, 100, 100);
  Pump();
  ASSERT_EQ(GetActiveWindow(), front);
  SetClassLongPtr(back, GCLP_HCURSOR,
                  reinterpret_cast<std::intptr_t>(LoadCursor(nullptr, IDC_IBEAM)));
  message_log().Clear();
  POINT client{0, 0};
  // Clicks are given in screen coordinates. Starting from the client origin makes (20, 30) arrive
  // as client coordinates whatever the size of the frame and caption.
  ClientToScreen(back, &client);
  input_mouse_button(VK_LBUTTON, true, POINT{client.x + 20, client.y + 30});
  input_mouse_button(VK_LBUTTON, false, POINT{client.x + 20, client.y + 30});
  Pump();
  // The press is hit tested, activates the window and sets the cursor before the button message
  // comes. The release skips the activation steps because back is active by then.
  EXPECT_THAT(message_log().Of(back, {WM_NCHITTEST, WM_MOUSEACTIVATE, WM_ACTIVATE, WM_SETCURSOR,
                                      WM_LBUTTONDOWN, WM_LBUTTONUP}),
              ElementsAre("WM_NCHITTEST", "WM_MOUSEACTIVATE", "WM_ACTIVATE", "WM_SETCURSOR",
                          "WM_LBUTTONDOWN", "WM_NCHITTEST", "WM_SETCURSOR", "WM_LBUTTONUP"));
  EXPECT_EQ(GetActiveWindow(), back);
  EXPECT_EQ(GetCursor(), LoadCursor(nullptr, IDC_IBEAM)) << "the class cursor over the client";
  for (const LoggedMessage& m : message_log().entries()) {
    if (m.message == WM_LBUTTONDOWN) {
      EXPECT_EQ(GET_X_LPARAM(m.lparam), 20);
      EXPECT_EQ(GET_Y_LPARAM(m.lparam), 30);
      EXPECT_EQ(m.wparam, MK_LBUTTON);
    }
  }
  // Over the sizing border the cursor shows the direction.
  input_mouse_move(POINT{1, 150});
  Pump();
  EXPECT_EQ(GetCursor(), LoadCursor(nullptr, IDC_SIZEWE));

  // A window may take the activation without the click.
  SetActiveWindow(front);
  set_message_handler([](HWND, UINT m, WPARAM, LPARAM) -> std::optional<LRESULT> {
    // This answer activates the window and drops the press. The release is a message of its own
    // and still arrives, as the last check shows.
    if (m == WM_MOUSEACTIVATE) return MA_ACTIVATEANDEAT;
    return std::nullopt;
  });
  message_log().Clear();
  input_mouse_button(VK_LBUTTON, true, POINT{client.x + 5, client.y + 5});
  input_mouse_button(VK_LBUTTON, false, POINT{client.x + 5, client.y + 5});
  Pump();
  EXPECT_EQ(GetActiveWindow(), back);
  EXPECT_EQ(message_log().Count(back, WM_LBUTTONDOWN), 0);
  EXPECT_EQ(message_log().Count(back, WM_LBUTTONUP), 1);
}

TEST_F(WindowInputTest, DoubleClicksOnlyForClassesThatAskWithinTimeAndPlace) {
  // Windows from Make get double clicks; the class registered here leaves its style at zero,
  // without CS_DBLCLKS. It uses logging_proc so that its messages reach the same log.
  HWND with = Make("with", WS_POPUP | WS_VISIBLE, 0, 0, 100, 100);
  WNDCLASS wc{};
  wc.lpfnWndProc = logging_proc;
  wc.lpszClassName = "NoDoubleClicks";
  RegisterClass(&wc);
  HWND without = CreateWindowEx(0, "NoDoubleClicks", "", WS_POPUP | WS_VISIBLE, 200, 0, 100, 100,
                                nullptr, nullptr, nullptr, nullptr);
  Pump();
  auto click = [](POINT p) {
    input_mouse_button(VK_LBUTTON, true, p);
    input_mouse_button(VK_LBUTTON, false, p);
  };
  // The first click is at x 10, or 210 for the second window. The cases are: 1 pixel away and in
  // time, one millisecond too late, 10 pixels away, and a near, quick click on the class that did
  // not ask.
  const struct {
    HWND window;
    POINT second;
    DWORD gap;
    bool double_click;
  } cases[] = {
      {with, {11, 10}, 100, true},
      {with, {10, 10}, GetDoubleClickTime() + 1, false},
      {with, {20, 10}, 100, false},
      {without, {211, 10}, 100, false},
  };
  for (const auto& c : cases) {
    tick_count_advance(2000);  // far from the case before
    const POINT first{c.window == with ? 10 : 210, 10};
    click(first);
    Pump();
    // Drops the first click from the log, so the counts below are of the second one.
    message_log().Clear();
    tick_count_advance(c.gap);
    click(c.second);
    Pump();
    // A double click replaces the second WM_LBUTTONDOWN and does not follow it, so one count is 1
    // where the other is 0.
    EXPECT_EQ(message_log().Count(c.window, WM_LBUTTONDBLCLK), c.double_click ? 1 : 0)
        << c.second.x << " after " << c.gap;
    EXPECT_EQ(message_log().Count(c.window, WM_LBUTTONDOWN), c.double_click ? 0 : 1);
  }
  // The window goes first because a class cannot be unregistered while a window of it exists.
  DestroyWindow(without);
  UnregisterClass("NoDoubleClicks", nullptr);
}

TEST_F(WindowInputTest, CaptureTakesTheMouseWhereverItIs) {
  HWND a = Make("a", WS_POPUP | WS_VISIBLE, 0, 0, 100, 100);
  HWND b = Make("b", WS_POPUP | WS_VISIBLE, 200, 0, 100, 100);
  Pump();
  EXPECT_EQ(SetCapture(a), nullptr);
  EXPECT_EQ(GetCapture(), a);
  message_log().Clear();
  // The point lies inside b, yet a gets the move in its own client coordinates: x is 250 although
  // a is just 100 wide.
  input_mouse_move(POINT{250, 50});
  Pump();
  ASSERT_EQ(message_log().Count(a, WM_MOUSEMOVE), 1);
  EXPECT_EQ(message_log().Count(b, WM_MOUSEMOVE), 0);
  for (const LoggedMessage& m : message_log().entries()) {
    if (m.message == WM_MOUSEMOVE) {
      EXPECT_EQ(GET_X_LPARAM(m.lparam), 250);
    }
  }
  EXPECT_EQ(SetCapture(b), a);
  EXPECT_EQ(message_log().Count(a, WM_CAPTURECHANGED), 1);
  // Destroying the window that holds the capture gives it up; it does not go back to a, which had
  // it before.
  DestroyWindow(b);
  EXPECT_EQ(GetCapture(), nullptr);
  SetCapture(a);
  ReleaseCapture();
  EXPECT_EQ(GetCapture(), nullptr);
  // One for losing the capture to b and one for ReleaseCapture; the log has not been cleared in
  // between.
  EXPECT_EQ(message_log().Count(a, WM_CAPTURECHANGED), 2);
}

TEST_F(WindowInputTest, DisablingTakesFocusAndRefusesClicks) {
  HWND main = Make("main", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 300, 300);
  HWND edit = Make("edit", WS_CHILD | WS_VISIBLE, 10, 10, 50, 20, main, 1);
  HWND dialog = Make("dialog", WS_POPUP | WS_CAPTION | WS_VISIBLE, 400, 0, 100, 100, main);
  SetFocus(edit);
  message_log().Clear();
  // The result tells whether the window was disabled before the call, not whether the call worked,
  // so the first call returns FALSE.
  EXPECT_FALSE(EnableWindow(main, FALSE));
  EXPECT_TRUE(EnableWindow(main, FALSE)) << "it was disabled already";
  EXPECT_FALSE(IsWindowEnabled(main));
  EXPECT_EQ(GetFocus(), nullptr);
  // The focus goes because edit is a child of the window being disabled. The second call changed
  // nothing, so WM_ENABLE appears once.
  EXPECT_THAT(message_log().Trace({WM_CANCELMODE, WM_KILLFOCUS, WM_ENABLE}),
              ElementsAre("main:WM_CANCELMODE", "edit:WM_KILLFOCUS", "main:WM_ENABLE"));
  // A click on the disabled owner is refused and brings its dialog forward.
  SetActiveWindow(dialog);
  // The new window takes the activation from the dialog. Without it the dialog would be active
  // already and the check after the click would prove nothing.
  Make("other", WS_POPUP | WS_VISIBLE, 600, 0, 50, 50);
  Pump();
  message_log().Clear();
  input_mouse_button(VK_LBUTTON, true, POINT{100, 100});
  input_mouse_button(VK_LBUTTON, false, POINT{100, 100});
  Pump();
  EXPECT_EQ(message_log().Count(main, WM_LBUTTONDOWN), 0);
  EXPECT_EQ(message_log().Count(main, WM_SETCURSOR), 1);
  EXPECT_EQ(GetActiveWindow(), dialog);
  // Focusing a control of the disabled owner (a handler catching up after an earlier box) fails:
  // the owner is neither activated nor raised over its dialog.
  EXPECT_EQ(SetFocus(edit), nullptr);
  EXPECT_EQ(GetActiveWindow(), dialog);
  EXPECT_NE(GetFocus(), edit);
  EXPECT_NE(GetTopWindow(nullptr), main);
  EXPECT_TRUE(EnableWindow(main, TRUE));
  EXPECT_EQ(message_log().Count(main, WM_ENABLE), 1);
}

// ---- Hooks ----

std::vector<std::pair<int, WPARAM>> filter_seen;
bool filter_eats_f1 = true;

// The message is passed by pointer in lparam. A result other than zero tells the loop that the
// message has been dealt with and must not be dispatched.
LRESULT message_filter(int code, WPARAM, LPARAM lparam) {
  const MSG* msg = reinterpret_cast<const MSG*>(lparam);
  if (msg->message == WM_KEYDOWN) filter_seen.emplace_back(code, msg->wParam);
  if (filter_eats_f1 && msg->message == WM_KEYDOWN && msg->wParam == VK_F1) return 1;
  return 0;
}

TEST_F(WindowInputTest, MessageFilterHookSeesKeysInsideAModalLoop) {
  HWND dialog = Make("dialog", WS_POPUP | WS_VISIBLE, 0, 0, 100, 100);
  Pump();
  filter_seen.clear();
  HHOOK hook = SetWindowsHookEx(WH_MSGFILTER, message_filter, nullptr, 0);
  ASSERT_NE(hook, nullptr);
  // Keys typed in the main loop are not filtered: only modal loops offer their messages.
  input_key(VK_F2, true);
  Pump();
  EXPECT_TRUE(filter_seen.empty());
  message_log().Clear();
  // Both keys are queued before the loop starts. The hook lets Escape through to the handler,
  // which sets the flag that ends the loop; if the hook ate that key too, the flag would stay
  // false.
  input_key(VK_F1, true);
  input_key(VK_ESCAPE, true);
  bool done = false;
  set_message_handler([&](HWND, UINT m, WPARAM w, LPARAM) -> std::optional<LRESULT> {
    if (m == WM_KEYDOWN && w == VK_ESCAPE) done = true;
    return std::nullopt;
  });
  ModalLoopOptions loop;
  loop.filter_code = MSGF_DIALOGBOX;
  loop.done = [&] { return done; };
  run_modal_loop(loop);
  EXPECT_THAT(filter_seen, ElementsAre(std::pair<int, WPARAM>{MSGF_DIALOGBOX, VK_F1},
                                       std::pair<int, WPARAM>{MSGF_DIALOGBOX, VK_ESCAPE}));
  // The hook ate F1: the dialog never saw it.
  EXPECT_EQ(message_log().Count(dialog, WM_KEYDOWN), 1);
  EXPECT_TRUE(UnhookWindowsHookEx(hook));
  EXPECT_FALSE(UnhookWindowsHookEx(hook));
}

std::vector<std::pair<int, WPARAM>> keyboard_seen;
LRESULT keyboard_hook(int code, WPARAM key, LPARAM) {
  keyboard_seen.emplace_back(code, key);
  return key == VK_INSERT ? 1 : 0;  // the program's own use of Insert never reaches windows
}

TEST_F(WindowInputTest, KeyboardHookSeesPeeksAndTakesAndMayEatKeys) {
  HWND w = Make("w", WS_POPUP | WS_VISIBLE, 0, 0, 10, 10);
  Pump();
  keyboard_seen.clear();
  HHOOK hook = SetWindowsHookEx(WH_KEYBOARD, keyboard_hook, nullptr, 0);
  input_key('A', true);
  input_key(VK_INSERT, true);
  MSG msg;
  // Looking without removing calls the hook too, with HC_NOREMOVE. The same A is therefore seen
  // twice, and a hook that acts on keys has to check the code.
  ASSERT_TRUE(PeekMessage(&msg, nullptr, 0, 0, PM_NOREMOVE));
  ASSERT_TRUE(PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE));
  EXPECT_EQ(msg.wParam, static_cast<WPARAM>('A'));
  // The Insert press was the one message left, so once the hook has discarded it there is nothing
  // to return.
  EXPECT_FALSE(PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) << "Insert was eaten";
  EXPECT_THAT(keyboard_seen, ElementsAre(std::pair<int, WPARAM>{HC_NOREMOVE, 'A'},
                                         std::pair<int, WPARAM>{HC_ACTION, 'A'},
                                         std::pair<int, WPARAM>{HC_ACTION, VK_INSERT}));
  EXPECT_LT(GetKeyState(VK_INSERT), 0) << "an eaten key still counts as down";
  UnhookWindowsHookEx(hook);
  (void)w;
}

int mouse_hook_calls = 0;
LRESULT mouse_hook(int code, WPARAM message, LPARAM lparam) {
  const auto* info = reinterpret_cast<const MOUSEHOOKSTRUCT*>(lparam);
  // A click brings a press and a release, and a mouse message may also be seen without being
  // removed. These conditions make one click count once.
  if (code == HC_ACTION && message == WM_LBUTTONDOWN && info->wHitTestCode == HTCLIENT) {
    ++mouse_hook_calls;
  }
  return 0;
}

// Each hook function needs its own handle to pass the call on, so the handles are kept where the
// functions can reach them.
HHOOK first_hook = nullptr;
HHOOK second_hook = nullptr;
std::vector<int> chain;
LRESULT get_message_first(int code, WPARAM w, LPARAM l) {
  chain.push_back(1);
  return CallNextHookEx(first_hook, code, w, l);
}
// Installed last and so called first. The change to wParam is made in the caller's own MSG, which
// is why GetMessage returns 99 for a message posted with 1.
LRESULT get_message_second(int code, WPARAM w, LPARAM l) {
  chain.push_back(2);
  auto* msg = reinterpret_cast<MSG*>(l);
  if (msg->message == WM_USER + 5) msg->wParam = 99;  // may change the message
  UnhookWindowsHookEx(second_hook);                   // and may remove itself while running
  // The handle has just been removed, yet the call must still find the older hook behind it: the
  // first message records 2 and then 1.
  return CallNextHookEx(second_hook, code, w, l);
}

TEST_F(WindowInputTest, MouseAndGetMessageHooksChainNewestFirst) {
  HWND w = Make("w", WS_POPUP | WS_VISIBLE, 0, 0, 50, 50);
  Pump();
  HHOOK mouse = SetWindowsHookEx(WH_MOUSE, mouse_hook, nullptr, 0);
  input_mouse_button(VK_LBUTTON, true, POINT{5, 5});
  input_mouse_button(VK_LBUTTON, false, POINT{5, 5});
  Pump();
  EXPECT_EQ(mouse_hook_calls, 1);
  UnhookWindowsHookEx(mouse);

  first_hook = SetWindowsHookEx(WH_GETMESSAGE, get_message_first, nullptr, 0);
  second_hook = SetWindowsHookEx(WH_GETMESSAGE, get_message_second, nullptr, 0);
  PostMessage(w, WM_USER + 5, 1, 0);
  MSG msg;
  ASSERT_TRUE(GetMessage(&msg, nullptr, 0, 0));
  EXPECT_EQ(msg.wParam, 99u);
  EXPECT_THAT(chain, ElementsAre(2, 1));
  PostMessage(w, WM_USER + 6, 1, 0);
  GetMessage(&msg, nullptr, 0, 0);
  // The record is not cleared: the second message adds a single 1, because the newer hook has
  // removed itself.
  EXPECT_THAT(chain, ElementsAre(2, 1, 1));
  UnhookWindowsHookEx(first_hook);
  // WH_CBT is refused with a null handle, so there is nothing to unhook.
  EXPECT_EQ(SetWindowsHookEx(WH_CBT, get_message_first, nullptr, 0), nullptr);
}

}  // namespace
