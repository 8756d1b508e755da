// The tooltip control: tools and their texts, the delays on the window system's timers, the
// mouse seen through TTM_RELAYEVENT and through subclassed tool windows, the notifications the
// tool's window hears, and the note's look.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/win/button.h"
#include "platform/win/focus.h"
#include "platform/win/input.h"
#include "platform/win/message_queue.h"
#include "platform/win/paint.h"
#include "platform/win/sys_color.h"
#include "platform/win/timer.h"
#include "platform/win/tooltip.h"
#include "platform/win/window.h"
#include "support/control_fixture.h"

namespace {

using ::testing::ElementsAre;

// Each test gets a tooltip owned by parent_ and a handler that logs the WM_NOTIFY messages. A test
// adds tools, feeds mouse positions through Relay, moves the clock with Wait, then reads the note
// back with Shown.
class TooltipTest : public ControlTest {
 protected:
  void SetUp() override {
    ControlTest::SetUp();
    tip_ = CreateWindowEx(0, TOOLTIPS_CLASS, nullptr, WS_POPUP | TTS_ALWAYSTIP, 0, 0, 0, 0, parent_,
                          nullptr, nullptr, nullptr);
    ASSERT_NE(tip_, nullptr);
    // answer_ is read when the request arrives, so a test can change it between two notes. Code
    // and id are pushed together, which keeps notified_[i] and ids_[i] about the same
    // notification.
    set_message_handler([this](HWND, UINT m, WPARAM, LPARAM l) -> std::optional<LRESULT> {
      if (m != WM_NOTIFY) return std::nullopt;
      auto* header = reinterpret_cast<NMHDR*>(l);
      notified_.push_back(header->code);
      ids_.push_back(header->idFrom);
      if (header->code == TTN_GETDISPINFO) {
        auto* info = reinterpret_cast<NMTTDISPINFO*>(l);
        std::strcpy(info->szText, answer_.c_str());
      }
      return 0;
    });
  }
  // A failed ASSERT_TRUE leaves this helper but not the test that called it, so later checks still
  // run.
  void AddRectTool(std::uintptr_t id, RECT r, LPSTR text, UINT flags = 0) {
    TOOLINFO ti{sizeof ti, flags, parent_, id, r, nullptr, text, 0};
    ASSERT_TRUE(SendMessage(tip_, TTM_ADDTOOL, 0, reinterpret_cast<LPARAM>(&ti)));
  }
  // The mouse rests at a point of the parent, as its owner would relay it.
  void Relay(UINT message, int x, int y) {
    // x and y are client coordinates, while the pointer and MSG.pt are in screen coordinates. The
    // pointer is moved and pumped first, so that GetCursorPos agrees with the message relayed
    // afterwards; that input is a move even when a click is relayed.
    POINT screen{x, y};
    ClientToScreen(parent_, &screen);
    input_mouse_move(screen);
    Pump();
    MSG msg{parent_, message, 0, MAKELPARAM(x, y), GetTickCount(), screen};
    SendMessage(tip_, TTM_RELAYEVENT, 0, reinterpret_cast<LPARAM>(&msg));
  }
  // The clock is advanced by hand, with no sleep, so a test can stop one millisecond short of a
  // delay. The pump then delivers the timers that came due.
  void Wait(DWORD ms) {
    tick_count_advance(ms);
    Pump();
  }
  std::string Shown() {
    if (!IsWindowVisible(tip_)) return "";
    // TTM_GETCURRENTTOOL fills in the window and id by which TTM_GETTEXT then finds the tool, so
    // the order matters. A hidden note and a missing current tool both read as an empty string.
    TOOLINFO ti{sizeof ti, 0, nullptr, 0, {}, nullptr, nullptr, 0};
    if (!SendMessage(tip_, TTM_GETCURRENTTOOL, 0, reinterpret_cast<LPARAM>(&ti))) return "";
    char buffer[128] = {};
    ti.lpszText = buffer;
    SendMessage(tip_, TTM_GETTEXT, 0, reinterpret_cast<LPARAM>(&ti));
    return buffer;
  }
  HWND tip_ = nullptr;
  std::vector<UINT> notified_;
  std::vector<std::uintptr_t> ids_;
  std::string answer_ = "asked";
};

TEST_F(TooltipTest, NoteShowsAfterTheInitialDelayAndGoesAfterTheAutoPop) {
  char text[] = "Rectangle tool";
  AddRectTool(7, RECT{10, 10, 110, 60}, text);
  SendMessage(tip_, TTM_SETDELAYTIME, TTDT_INITIAL, 400);
  SendMessage(tip_, TTM_SETDELAYTIME, TTDT_AUTOPOP, 3000);
  Relay(WM_MOUSEMOVE, 30, 30);
  // 399 + 1 straddles the 400 ms delay: still hidden one tick early, shown on the tick itself.
  Wait(399);
  EXPECT_FALSE(IsWindowVisible(tip_));
  Wait(1);
  EXPECT_TRUE(IsWindowVisible(tip_));
  EXPECT_EQ(Shown(), "Rectangle tool");
  EXPECT_EQ(GetActiveWindow(), parent_);  // the note takes no activation
  // Below the pointer.
  RECT r;
  GetWindowRect(tip_, &r);
  POINT cursor;
  GetCursorPos(&cursor);
  EXPECT_EQ(r.left, cursor.x);
  EXPECT_GT(r.top, cursor.y);
  EXPECT_THAT(notified_, ElementsAre(TTN_SHOW));
  Wait(3000);
  EXPECT_FALSE(IsWindowVisible(tip_));
  EXPECT_THAT(notified_, ElementsAre(TTN_SHOW, TTN_POP));
  // Not again while the mouse stays on the tool.
  Relay(WM_MOUSEMOVE, 31, 30);
  Wait(1000);
  EXPECT_FALSE(IsWindowVisible(tip_));
}

TEST_F(TooltipTest, TextOnRequestIsAskedOfTheToolsWindowEachTime) {
  AddRectTool(12, RECT{0, 0, 50, 50}, LPSTR_TEXTCALLBACK);
  SendMessage(tip_, TTM_SETDELAYTIME, TTDT_AUTOMATIC, 100);
  Relay(WM_MOUSEMOVE, 5, 5);
  Wait(100);
  EXPECT_EQ(Shown(), "asked");
  // At least the request and TTN_SHOW. TTN_NEEDTEXT is another name for the TTN_GETDISPINFO the
  // handler answers.
  ASSERT_GE(notified_.size(), 2u);
  EXPECT_EQ(notified_[0], TTN_NEEDTEXT);
  EXPECT_EQ(ids_[0], 12u);
  // A click puts it away; an empty answer shows nothing.
  Relay(WM_LBUTTONDOWN, 5, 5);
  EXPECT_FALSE(IsWindowVisible(tip_));
  answer_ = "";
  // Leaving the tool first makes the return a fresh entry, which starts the delay again and asks
  // for the now empty text.
  Relay(WM_MOUSEMOVE, 100, 100);
  Relay(WM_MOUSEMOVE, 5, 5);
  Wait(100);
  EXPECT_FALSE(IsWindowVisible(tip_));
}

TEST_F(TooltipTest, MovingToAnotherToolChangesTheNoteAfterTheReshowDelay) {
  char a[] = "first";
  char b[] = "second";
  AddRectTool(1, RECT{0, 0, 50, 50}, a);
  AddRectTool(2, RECT{60, 0, 110, 50}, b);
  SendMessage(tip_, TTM_SETDELAYTIME, TTDT_INITIAL, 500);
  SendMessage(tip_, TTM_SETDELAYTIME, TTDT_RESHOW, 0);
  EXPECT_EQ(SendMessage(tip_, TTM_GETDELAYTIME, TTDT_RESHOW, 0), 0);
  Relay(WM_MOUSEMOVE, 10, 10);
  Wait(500);
  EXPECT_EQ(Shown(), "first");
  Relay(WM_MOUSEMOVE, 70, 10);
  // Nothing is pumped and no time passes after the relayed move, so with a zero reshow delay the
  // text has to change inside TTM_RELAYEVENT itself.
  EXPECT_EQ(Shown(), "second");   // at once
  Relay(WM_MOUSEMOVE, 200, 200);  // off every tool
  EXPECT_FALSE(IsWindowVisible(tip_));
  // TTDT_AUTOMATIC sets all three.
  SendMessage(tip_, TTM_SETDELAYTIME, TTDT_AUTOMATIC, 300);
  // From 300: auto-pop is ten times as long, 3000, and reshow a fifth, 60.
  EXPECT_EQ(SendMessage(tip_, TTM_GETDELAYTIME, TTDT_AUTOPOP, 0), 3000);
  EXPECT_EQ(SendMessage(tip_, TTM_GETDELAYTIME, TTDT_RESHOW, 0), 60);
}

TEST_F(TooltipTest, InactiveTooltipsAndInactiveWindowsShowNothing) {
  char text[] = "x";
  AddRectTool(1, RECT{0, 0, 50, 50}, text);
  SendMessage(tip_, TTM_ACTIVATE, FALSE, 0);
  Relay(WM_MOUSEMOVE, 10, 10);
  Wait(1000);
  EXPECT_FALSE(IsWindowVisible(tip_));
  SendMessage(tip_, TTM_ACTIVATE, TRUE, 0);
  // Without TTS_ALWAYSTIP a note needs the tool's window to be active.
  HWND picky = CreateWindowEx(0, TOOLTIPS_CLASS, nullptr, WS_POPUP, 0, 0, 0, 0, parent_, nullptr,
                              nullptr, nullptr);
  TOOLINFO ti{sizeof ti, 0, parent_, 3, RECT{0, 0, 50, 50}, nullptr, text, 0};
  SendMessage(picky, TTM_ADDTOOL, 0, reinterpret_cast<LPARAM>(&ti));
  HWND other = Make("other", WS_POPUP | WS_VISIBLE, 400, 400, 50, 50);
  SetActiveWindow(other);
  // Built by hand because Relay sends to tip_, and this event is for picky. The point lies on tool
  // 3, so the inactive parent_ is what keeps the note away.
  MSG msg{parent_, WM_MOUSEMOVE, 0, MAKELPARAM(10, 10), 0, {0, 0}};
  SendMessage(picky, TTM_RELAYEVENT, 0, reinterpret_cast<LPARAM>(&msg));
  Wait(1000);
  EXPECT_FALSE(IsWindowVisible(picky));
}

TEST_F(TooltipTest, SubclassedToolWindowFeedsTheTooltipItsMouse) {
  HWND button = Control("button", "Go", BS_PUSHBUTTON, 20, 20, 80, 24, 55);
  // Read before TTM_ADDTOOL, since TTF_SUBCLASS replaces the procedure there.
  const LONG_PTR own_proc = GetWindowLongPtr(button, GWLP_WNDPROC);
  answer_ = "Go there";
  // With TTF_IDISHWND the id is the button's handle and the whole window is the tool, so the
  // rectangle stays empty. Notifications still go to parent_.
  TOOLINFO ti{
      sizeof ti, TTF_IDISHWND | TTF_SUBCLASS, parent_, reinterpret_cast<std::uintptr_t>(button), {},
      nullptr,   LPSTR_TEXTCALLBACK,          0};
  SendMessage(tip_, TTM_ADDTOOL, 0, reinterpret_cast<LPARAM>(&ti));
  SendMessage(tip_, TTM_SETDELAYTIME, TTDT_INITIAL, 500);
  // No TTM_RELAYEVENT is sent in this test; the tooltip learns of the move through the button's
  // replaced procedure.
  MouseMove(button, 10, 10);
  Wait(500);
  EXPECT_EQ(Shown(), "Go there");
  EXPECT_EQ(ids_[0], reinterpret_cast<std::uintptr_t>(button));
  // The button still works, and the click puts the note away.
  Click(button, 10, 10);
  EXPECT_FALSE(IsWindowVisible(tip_));
  EXPECT_THAT(Codes(button), ElementsAre(BN_CLICKED));
  // Removing the tool gives the button its own procedure back.
  SendMessage(tip_, TTM_DELTOOL, 0, reinterpret_cast<LPARAM>(&ti));
  EXPECT_EQ(GetWindowLongPtr(button, GWLP_WNDPROC), own_proc);
  EXPECT_EQ(SendMessage(tip_, TTM_GETTOOLCOUNT, 0, 0), 0);
  // A watched window may go first.
  SendMessage(tip_, TTM_ADDTOOL, 0, reinterpret_cast<LPARAM>(&ti));
  // No expectation follows: the test passes if neither the later mouse move nor destroying the
  // tooltip trips over the window that is gone.
  DestroyWindow(button);
  MouseMove(parent_, 200, 200);
  DestroyWindow(tip_);
}

TEST_F(TooltipTest, ToolsCanBeReadChangedFoundAndRemoved) {
  char a[] = "alpha";
  AddRectTool(4, RECT{0, 0, 50, 50}, a);
  AddRectTool(5, RECT{50, 0, 100, 50}, LPSTR_TEXTCALLBACK);
  EXPECT_EQ(SendMessage(tip_, TTM_GETTOOLCOUNT, 0, 0), 2);
  char buffer[64] = {};
  TOOLINFO ti{sizeof ti, 0, parent_, 4, {}, nullptr, buffer, 0};
  EXPECT_TRUE(SendMessage(tip_, TTM_GETTOOLINFO, 0, reinterpret_cast<LPARAM>(&ti)));
  EXPECT_STREQ(buffer, "alpha");
  EXPECT_EQ(ti.rect.right, 50);
  TTHITTESTINFO hit{parent_, POINT{60, 10}, TOOLINFO{}};
  hit.ti.cbSize = sizeof(TOOLINFO);
  EXPECT_TRUE(SendMessage(tip_, TTM_HITTEST, 0, reinterpret_cast<LPARAM>(&hit)));
  EXPECT_EQ(hit.ti.uId, 5u);
  EXPECT_EQ(hit.ti.lpszText, LPSTR_TEXTCALLBACK);
  // New text shows at once on a note that is up.
  Relay(WM_MOUSEMOVE, 10, 10);
  Wait(1000);
  EXPECT_EQ(Shown(), "alpha");
  char b[] = "beta";
  TOOLINFO change{sizeof change, 0, parent_, 4, {}, nullptr, b, 0};
  SendMessage(tip_, TTM_UPDATETIPTEXT, 0, reinterpret_cast<LPARAM>(&change));
  EXPECT_EQ(Shown(), "beta");
  // TTM_POP hides the note but keeps the tool; it is TTM_DELTOOL that takes the count from 2 to 1.
  SendMessage(tip_, TTM_POP, 0, 0);
  EXPECT_FALSE(IsWindowVisible(tip_));
  SendMessage(tip_, TTM_DELTOOL, 0, reinterpret_cast<LPARAM>(&change));
  EXPECT_EQ(SendMessage(tip_, TTM_GETTOOLCOUNT, 0, 0), 1);
  EXPECT_FALSE(SendMessage(tip_, TTM_GETTOOLINFO, 0, reinterpret_cast<LPARAM>(&change)));
}

TEST_F(TooltipTest, NoteIsDrawnOnTheInfoColours) {
  char text[] = "A note";
  AddRectTool(1, RECT{0, 0, 50, 50}, text);
  Relay(WM_MOUSEMOVE, 10, 10);
  Wait(1000);
  ASSERT_TRUE(IsWindowVisible(tip_));
  auto c = Render(tip_);
  // The corner belongs to the frame; (2, 2) is past it but clear of the text. The text count is a
  // loose lower bound, since exact pixels depend on the font.
  EXPECT_EQ(c->At(0, 0), GetSysColor(COLOR_WINDOWFRAME));
  EXPECT_EQ(c->At(2, 2), GetSysColor(COLOR_INFOBK));
  EXPECT_GT(c->Count(GetSysColor(COLOR_INFOTEXT)), 20);
  EXPECT_FALSE(SavePng(tip_, "tooltip").empty());
}

}  // namespace
