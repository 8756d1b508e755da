// Scroll bars of windows: 32-bit ranges, pages and positions, showing and hiding with the range,
// and the scroll messages that clicks and thumb drags send.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "platform/win/display.h"
#include "platform/win/input.h"
#include "platform/win/message_queue.h"
#include "platform/win/process.h"
#include "platform/win/scroll_bar.h"
#include "platform/win/system_metrics.h"
#include "platform/win/timer.h"
#include "platform/win/window.h"
#include "platform/win/window_class.h"
#include "platform/win/window_errors.h"
#include "support/window_fixture.h"

namespace {

using ::testing::ElementsAre;

class WindowScrollBarTest : public WindowTest {
 protected:
  // A window 200 x 200 with a vertical bar and the range 0 .. 1,000,000, page 100,000.
  HWND MakeScrolled() {
    HWND w = Make("w", WS_POPUP | WS_VISIBLE | WS_VSCROLL, 0, 0, 200, 200);
    SCROLLINFO si{sizeof si, SIF_RANGE | SIF_PAGE, 0, 1000000, 100000, 0, 0};
    SetScrollInfo(w, SB_VERT, &si, TRUE);
    Pump();
    return w;
  }
  // Scroll requests (low word) and, for thumb messages, the 32-bit tracking position.
  std::vector<std::string> Requests(HWND w) {
    std::vector<std::string> out;
    for (const LoggedMessage& m : message_log().entries()) {
      if (m.window != w || m.message != WM_VSCROLL) continue;
      static const char* const names[] = {"LINEUP",   "LINEDOWN",      "PAGEUP",
                                          "PAGEDOWN", "THUMBPOSITION", "THUMBTRACK",
                                          "TOP",      "BOTTOM",        "ENDSCROLL"};
      out.push_back(names[LOWORD(m.wparam)]);
    }
    return out;
  }
  void Click(HWND w, int y, int up_y = -1) {
    const int x = 200 - GetSystemMetrics(SM_CXVSCROLL) / 2;
    input_mouse_button(VK_LBUTTON, true, POINT{x, y});
    if (up_y >= 0) input_mouse_move(POINT{x, up_y});
    input_mouse_button(VK_LBUTTON, false, POINT{x, up_y >= 0 ? up_y : y});
    Pump();
    (void)w;
  }
};

TEST_F(WindowScrollBarTest, InfoKeepsThePositionInRangeWith32BitValues) {
  HWND w = MakeScrolled();
  const struct {
    UINT mask;
    int min, max;
    UINT page;
    int pos;
    int expect_pos;
  } cases[] = {
      {SIF_POS, 0, 0, 0, 500000, 500000},
      {SIF_POS, 0, 0, 0, 2000000, 900001},  // max - (page - 1)
      {SIF_POS, 0, 0, 0, -5, 0},
      {SIF_RANGE, 100, 200, 0, 0, 100},  // the range and the page shrank under the position
      {SIF_PAGE, 0, 0, 1000, 0, 100},    // a page larger than the range shrinks to it
  };
  for (const auto& c : cases) {
    SCROLLINFO si{sizeof si, c.mask, c.min, c.max, c.page, c.pos, 0};
    EXPECT_EQ(SetScrollInfo(w, SB_VERT, &si, TRUE), c.expect_pos) << c.mask << " " << c.pos;
    EXPECT_EQ(GetScrollPos(w, SB_VERT), c.expect_pos);
  }
  SCROLLINFO out{sizeof out, SIF_ALL, 0, 0, 0, 0, 0};
  ASSERT_TRUE(GetScrollInfo(w, SB_VERT, &out));
  EXPECT_EQ(out.nMin, 100);
  EXPECT_EQ(out.nMax, 200);
  EXPECT_EQ(out.nPage, 101u);
  // Setting only the position leaves range and page alone.
  SetScrollPos(w, SB_VERT, 100, TRUE);
  ASSERT_TRUE(GetScrollInfo(w, SB_VERT, &out));
  EXPECT_EQ(out.nPage, 101u);
  int min = 0, max = 0;
  EXPECT_TRUE(GetScrollRange(w, SB_VERT, &min, &max));
  EXPECT_EQ(max, 200);
  EXPECT_FALSE(GetScrollInfo(w, SB_HORZ, &out)) << "the window has no horizontal bar";
  EXPECT_EQ(GetLastError(), ERROR_NO_SCROLLBARS);
}

TEST_F(WindowScrollBarTest, NothingToScrollHidesTheBarAndTheClientGrows) {
  HWND w = MakeScrolled();
  RECT client;
  GetClientRect(w, &client);
  EXPECT_EQ(client.right, 200 - GetSystemMetrics(SM_CXVSCROLL));
  SetScrollRange(w, SB_VERT, 0, 0, TRUE);
  EXPECT_FALSE(GetWindowLong(w, GWL_STYLE) & WS_VSCROLL);
  GetClientRect(w, &client);
  EXPECT_EQ(client.right, 200);
  SCROLLINFO si{sizeof si, SIF_RANGE | SIF_PAGE, 0, 50, 10, 0, 0};
  SetScrollInfo(w, SB_VERT, &si, TRUE);
  EXPECT_TRUE(GetWindowLong(w, GWL_STYLE) & WS_VSCROLL);
  // With SIF_DISABLENOSCROLL the bar stays, disabled.
  si = SCROLLINFO{sizeof si, SIF_RANGE | SIF_DISABLENOSCROLL, 0, 0, 0, 0, 0};
  SetScrollInfo(w, SB_VERT, &si, TRUE);
  EXPECT_TRUE(GetWindowLong(w, GWL_STYLE) & WS_VSCROLL);
  EXPECT_TRUE(ShowScrollBar(w, SB_VERT, FALSE));
  EXPECT_FALSE(GetWindowLong(w, GWL_STYLE) & WS_VSCROLL);
  EXPECT_TRUE(message_log().Count(w, WM_SIZE) >= 3) << "each change of the client area";
}

TEST_F(WindowScrollBarTest, ClicksOnArrowsAndTrackSendRequests) {
  HWND w = MakeScrolled();
  const int arrow = GetSystemMetrics(SM_CYVSCROLL);
  message_log().Clear();
  Click(w, 200 - arrow / 2);  // the down arrow
  Click(w, 150);              // the track below the thumb
  EXPECT_THAT(Requests(w), ElementsAre("LINEDOWN", "ENDSCROLL", "PAGEDOWN", "ENDSCROLL"));
  // The window moves the position itself; arrows at the end of the range are disabled.
  EXPECT_TRUE(EnableScrollBar(w, SB_VERT, ESB_DISABLE_UP));
  EXPECT_FALSE(EnableScrollBar(w, SB_VERT, ESB_DISABLE_UP));
  message_log().Clear();
  Click(w, arrow / 2);
  EXPECT_TRUE(Requests(w).empty());
}

TEST_F(WindowScrollBarTest, HoldingAnArrowRepeatsUntilTheEndOfTheRange) {
  HWND w = MakeScrolled();
  SetScrollPos(w, SB_VERT, 899990, TRUE);
  set_message_handler([](HWND h, UINT m, WPARAM wp, LPARAM) -> std::optional<LRESULT> {
    if (m == WM_VSCROLL && LOWORD(wp) == SB_LINEDOWN) {
      SetScrollPos(h, SB_VERT, GetScrollPos(h, SB_VERT) + 5, TRUE);
    }
    return std::nullopt;
  });
  message_log().Clear();
  const int x = 200 - GetSystemMetrics(SM_CXVSCROLL) / 2;
  input_mouse_button(VK_LBUTTON, true, POINT{x, 195});
  // The button stays down: the loop runs on the repeat timer (the manual clock moves on as the
  // loop waits) and stops repeating at the end of the range. Then the user lets go.
  headless_set_idle_handler([&] { input_mouse_button(VK_LBUTTON, false, POINT{x, 195}); });
  Pump();
  EXPECT_EQ(GetScrollPos(w, SB_VERT), 900001);
  const auto requests = Requests(w);
  ASSERT_GE(requests.size(), 4u);
  EXPECT_EQ(requests.back(), "ENDSCROLL");
  EXPECT_EQ(std::count(requests.begin(), requests.end(), "LINEDOWN"), 3);
}

TEST_F(WindowScrollBarTest, DraggingTheThumbTracksWith32BitPositions) {
  HWND w = MakeScrolled();
  const int arrow = GetSystemMetrics(SM_CYVSCROLL);
  std::vector<int> tracked;
  set_message_handler([&](HWND h, UINT m, WPARAM wp, LPARAM) -> std::optional<LRESULT> {
    if (m == WM_VSCROLL && (LOWORD(wp) == SB_THUMBTRACK || LOWORD(wp) == SB_THUMBPOSITION)) {
      SCROLLINFO si{sizeof si, SIF_TRACKPOS, 0, 0, 0, 0, 0};
      GetScrollInfo(h, SB_VERT, &si);
      tracked.push_back(si.nTrackPos);
      if (LOWORD(wp) == SB_THUMBPOSITION) SetScrollPos(h, SB_VERT, si.nTrackPos, TRUE);
    }
    return std::nullopt;
  });
  message_log().Clear();
  // Grab the thumb at its top and drag it to the very bottom of the track.
  Click(w, arrow + 2, 200);
  EXPECT_THAT(Requests(w), ElementsAre("THUMBTRACK", "THUMBPOSITION", "ENDSCROLL"));
  ASSERT_EQ(tracked.size(), 2u);
  EXPECT_EQ(tracked[0], 900001);
  EXPECT_EQ(GetScrollPos(w, SB_VERT), 900001);
  SCROLLINFO si{sizeof si, SIF_TRACKPOS | SIF_POS, 0, 0, 0, 0, 0};
  GetScrollInfo(w, SB_VERT, &si);
  EXPECT_EQ(si.nTrackPos, si.nPos) << "outside a drag the tracking position is the position";
}

// A scroll-bar control in the small: its procedure hands clicks to the shared tracking.
LRESULT control_proc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == WM_LBUTTONDOWN) {
    POINT p = point_from_lparam(lparam);
    ClientToScreen(window, &p);
    scroll_bar_control_click(window, p);
    return 0;
  }
  return DefWindowProc(window, message, wparam, lparam);
}

TEST_F(WindowScrollBarTest, ControlsTellTheirParentAndNameThemselves) {
  WNDCLASS wc{};
  wc.lpfnWndProc = control_proc;
  wc.lpszClassName = "TestScrollControl";
  RegisterClass(&wc);
  HWND parent = Make("parent", WS_POPUP | WS_VISIBLE, 0, 0, 200, 200);
  HWND bar = CreateWindowEx(0, "TestScrollControl", "", WS_CHILD | WS_VISIBLE | SBS_VERT, 100, 0,
                            16, 200, parent, nullptr, nullptr, nullptr);
  SCROLLINFO si{sizeof si, SIF_RANGE | SIF_PAGE, 0, 99, 10, 0, 0};
  SetScrollInfo(bar, SB_CTL, &si, TRUE);
  EXPECT_TRUE(IsWindowVisible(bar)) << "a control is not hidden by its range";
  Pump();
  message_log().Clear();
  input_mouse_button(VK_LBUTTON, true, POINT{108, 195});
  input_mouse_button(VK_LBUTTON, false, POINT{108, 195});
  Pump();
  EXPECT_THAT(Requests(parent), ElementsAre("LINEDOWN", "ENDSCROLL"));
  for (const LoggedMessage& m : message_log().entries()) {
    if (m.message == WM_VSCROLL) {
      EXPECT_EQ(reinterpret_cast<HWND>(m.lparam), bar);
    }
  }
  DestroyWindow(bar);
  UnregisterClass("TestScrollControl", nullptr);
}

}  // namespace
