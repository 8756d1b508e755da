// Scroll-bar controls: their range, page and position through the SBM_ messages and
// SetScrollInfo, and what the mouse and keys tell the parent.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <vector>

#include "platform/win/focus.h"
#include "platform/win/input.h"
#include "platform/win/message_queue.h"
#include "platform/win/scroll_bar_control.h"
#include "platform/win/sys_color.h"
#include "platform/win/system_metrics.h"
#include "platform/win/window.h"
#include "support/control_fixture.h"

namespace {

using ::testing::ElementsAre;

class ScrollBarControlTest : public ControlTest {
 protected:
  // What the parent heard: (message, code, position), with the control in lParam.
  struct Heard {
    UINT message;
    int code;
    int pos;
    bool operator==(const Heard& o) const {
      return message == o.message && code == o.code && pos == o.pos;
    }
  };
  std::vector<Heard> HeardFrom(HWND bar) const {
    std::vector<Heard> out;
    for (const LoggedMessage& m : message_log().entries()) {
      if ((m.message == WM_HSCROLL || m.message == WM_VSCROLL) &&
          reinterpret_cast<HWND>(m.lparam) == bar) {
        out.push_back(Heard{m.message, LOWORD(m.wparam), static_cast<SHORT>(HIWORD(m.wparam))});
      }
    }
    return out;
  }
  // The whole press: the button goes down, the mouse moves through `path`, the button goes up
  // at its end (queued together: the bar follows the mouse in a loop of its own).
  void Drag(HWND window, POINT from, std::vector<POINT> path) {
    auto screen = [&](POINT p) {
      ClientToScreen(window, &p);
      return p;
    };
    input_mouse_move(screen(from));
    input_mouse_button(VK_LBUTTON, true, screen(from));
    POINT last = from;
    for (POINT p : path) {
      input_mouse_move(screen(p));
      last = p;
    }
    input_mouse_button(VK_LBUTTON, false, screen(last));
    Pump();
  }
};

TEST_F(ScrollBarControlTest, RangePageAndPositionByMessageAndByScrollInfo) {
  HWND bar = Control("scrollbar", "", SBS_HORZ, 10, 10, 200, 17, 1);
  int low = -1, high = -1;
  SendMessage(bar, SBM_GETRANGE, reinterpret_cast<WPARAM>(&low), reinterpret_cast<LPARAM>(&high));
  EXPECT_EQ(low, 0);
  EXPECT_EQ(high, 100);
  EXPECT_EQ(SendMessage(bar, SBM_SETPOS, 40, TRUE), 0);
  EXPECT_EQ(SendMessage(bar, SBM_GETPOS, 0, 0), 40);
  EXPECT_EQ(SendMessage(bar, SBM_SETRANGE, 0, 20), 40);  // the old position
  EXPECT_EQ(SendMessage(bar, SBM_GETPOS, 0, 0), 20);     // kept inside
  SCROLLINFO si{sizeof si, SIF_RANGE | SIF_PAGE | SIF_POS, 0, 1000, 100, 950, 0};
  EXPECT_EQ(SetScrollInfo(bar, SB_CTL, &si, TRUE), 901);  // max - (page - 1)
  SCROLLINFO back{sizeof back, SIF_ALL, 0, 0, 0, 0, 0};
  EXPECT_TRUE(SendMessage(bar, SBM_GETSCROLLINFO, 0, reinterpret_cast<LPARAM>(&back)));
  EXPECT_EQ(back.nMax, 1000);
  EXPECT_EQ(back.nPage, 100u);
  EXPECT_EQ(back.nPos, 901);
  SCROLLINFO by_message{sizeof by_message, SIF_POS, 0, 0, 0, 10, 0};
  SendMessage(bar, SBM_SETSCROLLINFO, TRUE, reinterpret_cast<LPARAM>(&by_message));
  EXPECT_EQ(GetScrollPos(bar, SB_CTL), 10);
  EXPECT_EQ(SendMessage(bar, WM_GETDLGCODE, 0, 0), DLGC_WANTARROWS);
}

TEST_F(ScrollBarControlTest, ArrowsAndTrackTellTheParentWhichWay) {
  HWND bar = Control("scrollbar", "", SBS_VERT, 10, 10, 17, 200, 2);
  SendMessage(bar, SBM_SETRANGE, 0, 10);
  SendMessage(bar, SBM_SETPOS, 5, TRUE);
  const int arrow = GetSystemMetrics(SM_CYVSCROLL);
  Drag(bar, POINT{8, 200 - arrow / 2}, {});
  Drag(bar, POINT{8, arrow / 2}, {});
  Drag(bar, POINT{8, arrow + 2}, {});  // the track above the thumb
  EXPECT_THAT(HeardFrom(bar),
              ElementsAre(Heard{WM_VSCROLL, SB_LINEDOWN, 0}, Heard{WM_VSCROLL, SB_ENDSCROLL, 0},
                          Heard{WM_VSCROLL, SB_LINEUP, 0}, Heard{WM_VSCROLL, SB_ENDSCROLL, 0},
                          Heard{WM_VSCROLL, SB_PAGEUP, 0}, Heard{WM_VSCROLL, SB_ENDSCROLL, 0}));
  EXPECT_EQ(GetScrollPos(bar, SB_CTL), 5);  // the parent moves it, not the bar
  EXPECT_EQ(GetCapture(), nullptr);
}

TEST_F(ScrollBarControlTest, DraggingTheThumbTracksThenSettles) {
  HWND bar = Control("scrollbar", "", SBS_HORZ, 10, 10, 200, 17, 3);
  SendMessage(bar, SBM_SETRANGE, 0, 100);
  const int arrow = GetSystemMetrics(SM_CXHSCROLL);
  // At position 0 the thumb starts right after the left arrow.
  Drag(bar, POINT{arrow + 3, 8}, {POINT{100, 8}, POINT{200 - arrow, 8}});
  const std::vector<Heard> heard = HeardFrom(bar);
  ASSERT_GE(heard.size(), 3u);
  EXPECT_EQ(heard.front().code, SB_THUMBTRACK);
  EXPECT_GT(heard.front().pos, 0);
  EXPECT_EQ(heard[heard.size() - 2], (Heard{WM_HSCROLL, SB_THUMBPOSITION, 100}));
  EXPECT_EQ(heard.back().code, SB_ENDSCROLL);
}

TEST_F(ScrollBarControlTest, KeysScrollWhenFocused) {
  HWND bar = Control("scrollbar", "", SBS_HORZ | WS_TABSTOP, 10, 10, 200, 17, 4);
  SetFocus(bar);
  Key(VK_RIGHT);
  Key(VK_HOME);
  EXPECT_THAT(HeardFrom(bar),
              ElementsAre(Heard{WM_HSCROLL, SB_LINEDOWN, 0}, Heard{WM_HSCROLL, SB_ENDSCROLL, 0},
                          Heard{WM_HSCROLL, SB_TOP, 0}, Heard{WM_HSCROLL, SB_ENDSCROLL, 0}));
}

TEST_F(ScrollBarControlTest, ThumbIsDrawnWhereThePositionIs) {
  HWND bar = Control("scrollbar", "", SBS_HORZ, 10, 10, 200, 17, 5);
  message_log().Clear();
  auto at = [&](int pos) {
    SendMessage(bar, SBM_SETPOS, pos, TRUE);
    auto c = Render(bar);
    // The thumb's raised edge: the leftmost highlight column of the track.
    const int arrow = GetSystemMetrics(SM_CXHSCROLL);
    for (int x = arrow; x < 200 - arrow; ++x) {
      if (c->At(x, 8) == GetSysColor(COLOR_3DHIGHLIGHT)) return x;
    }
    return -1;
  };
  const int start = at(0);
  const int middle = at(50);
  const int end = at(100);
  EXPECT_LT(start, middle);
  EXPECT_LT(middle, end);
  EXPECT_GE(message_log().Count(parent_, WM_CTLCOLORSCROLLBAR), 3);
  SavePng(parent_, "scroll_bar");
}

}  // namespace
