// The scrolling pane: its scale conversions as tables for small and large ranges, both ways; the
// standard bar it drives; its bars shown, hidden and laid out with and without the corner square;
// and the messages its owner hears from the bar and the page buttons.
#include "app/shell/controls/scroll_pane.h"

#include <gtest/gtest.h>

#include <tuple>
#include <vector>

#include "app/shell/tests/support/controls_fixture.h"
#include "platform/win/focus.h"
#include "platform/win/message_queue.h"
#include "platform/win/scroll_bar.h"
#include "platform/win/system_metrics.h"
#include "platform/win/window.h"

namespace {

TEST(ScrollPaneScale, PositionsBecomeThumbsAndBackOnBothScales) {
  struct Case {
    int minimum, maximum, page;
    int position;
    int thumb;          // shown for the position
    int position_back;  // what that thumb stands for
  } cases[] = {
      // Small ranges go straight onto the bar, shrunk by the page: trunc(31767 / 32767 x p).
      {0, 32767, 1000, 0, 0, 0},
      {0, 32767, 1000, 16384, 15883, 16382},
      {0, 32767, 1000, 32767, 31767, 32767},
      {0, 100, 0, 37, 37, 37},
      // Large ranges in thousandths: trunc(0.9 x 50000) / 100 = 450, and 450 back is 50000.
      {0, 100000, 10000, 50000, 450, 50000},
      {0, 100000, 10000, 0, 0, 0},
      {0, 100000, 10000, 100000, 900, 100000},
      {0, 2000000000, 0, 2000000000, 1000, 2000000000},
      {0, 2000000000, 0, 1234567890, 617, 1234000000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.minimum << ".." << c.maximum << " page " << c.page
                                    << " position " << c.position);
    const int thumb = ScrollPane_ThumbFromPos(c.position, c.minimum, c.maximum, c.page);
    EXPECT_EQ(thumb, c.thumb);
    EXPECT_EQ(ScrollPane_PosFromThumbValue(thumb, c.minimum, c.maximum, c.page), c.position_back);
  }
}

TEST(ScrollPaneScale, ThumbsBeyondTheEndStandForTheEnd) {
  // The standard bar lets its thumb go one past max - page: the position stays within the range.
  EXPECT_EQ(ScrollPane_PosFromThumbValue(31768, 0, 32767, 1000), 32767);
  EXPECT_EQ(ScrollPane_PosFromThumbValue(901, 0, 100000, 10000), 100000);
  EXPECT_EQ(ScrollPane_PosFromThumbValue(1000, 0, 100000, 10000), 100000);
  EXPECT_EQ(ScrollPane_PosFromThumbValue(-5, 0, 100, 10), 0);
  // An empty range has only its one position.
  EXPECT_EQ(ScrollPane_PosFromThumbValue(3, 40000, 40000, 0), 40000);
}

TEST(ScrollPaneScale, TheStandardBarsRangeAndPage) {
  struct Case {
    int minimum, maximum, page;
    int bar_minimum, bar_maximum, bar_page;
  } cases[] = {
      {0, 32767, 1000, 0, 32767, 1000},
      {-50, 800, 30, -50, 800, 30},
      {0, 32768, 1000, 0, 1000, 30},
      {0, 100000, 10000, 0, 1000, 100},
      {0, 2000000000, 2000000000, 0, 1000, 1000},
      // An empty large range pages through nothing (it once divided by zero).
      {50000, 50000, 10000, 0, 1000, 0},
      {60000, 50000, 10000, 0, 1000, 0},
      {100, 100, 10, 100, 100, 10},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.minimum << ".." << c.maximum << " page " << c.page);
    int lo = -1;
    int hi = -1;
    ScrollPane_BarRange(c.minimum, c.maximum, &lo, &hi);
    EXPECT_EQ(lo, c.bar_minimum);
    EXPECT_EQ(hi, c.bar_maximum);
    EXPECT_EQ(ScrollPane_BarPage(c.page, c.minimum, c.maximum), c.bar_page);
  }
}

class ScrollPaneTest : public ControlsTest {
 protected:
  void SetUp() override {
    ControlsTest::SetUp();
    pane_ = ScrollPane_Create(parent_, parent_);
    ASSERT_NE(pane_, nullptr);
    message_log().Clear();
  }
  void TearDown() override {
    ScrollPane_Destroy(&pane_);
    ControlsTest::TearDown();
  }
  static const ScrollBarRecord* Record(HWND bar) {
    return reinterpret_cast<const ScrollBarRecord*>(GetWindowLongPtr(bar, 0));
  }
  static SCROLLINFO Info(HWND bar) {
    SCROLLINFO info{};
    info.cbSize = sizeof info;
    info.fMask = SIF_ALL;
    GetScrollInfo(Record(bar)->bar, SB_CTL, &info);
    return info;
  }
  static RECT Placed(HWND window) {
    RECT r{};
    GetWindowRect(window, &r);
    POINT p{r.left, r.top};
    ScreenToClient(GetParent(window), &p);
    return {p.x, p.y, p.x + r.right - r.left, p.y + r.bottom - r.top};
  }
  // The scroll messages the owner heard, as (message, wParam, lParam).
  std::vector<std::tuple<UINT, WPARAM, LPARAM>> Scrolls() const {
    std::vector<std::tuple<UINT, WPARAM, LPARAM>> out;
    for (const LoggedMessage& m : message_log().entries()) {
      if (m.window == parent_ && (m.message == WM_VSCROLL || m.message == WM_HSCROLL)) {
        out.emplace_back(m.message, m.wparam, m.lparam);
      }
    }
    return out;
  }

  ScrollPane* pane_ = nullptr;
};

TEST_F(ScrollPaneTest, TheBarsStartHiddenAndEmptyWithTheirChildren) {
  for (HWND bar : {pane_->verticalBar, pane_->horizontalBar}) {
    ASSERT_NE(bar, nullptr);
    EXPECT_FALSE(IsWindowVisible(bar));
    const ScrollBarRecord* rec = Record(bar);
    ASSERT_NE(rec, nullptr);
    EXPECT_EQ(rec->tag, kScrollBarTag);
    EXPECT_EQ(rec->owner, parent_);
    EXPECT_EQ(rec->vertical, bar == pane_->verticalBar ? 1 : 0);
    EXPECT_EQ(rec->position, 0);
    EXPECT_EQ(rec->needed, 0);
    EXPECT_EQ(GetDlgCtrlID(rec->prevButton), kScrollPrevPage);
    EXPECT_EQ(GetDlgCtrlID(rec->nextButton), kScrollNextPage);
  }
}

TEST_F(ScrollPaneTest, RangePageAndPositionDriveTheStandardBarOnItsScale) {
  ScrollPane_SetPos(pane_, 70000, 1);
  ScrollPane_SetRange(pane_, 0, 100000, 1);
  ScrollPane_SetPage(pane_, 10000, 1);
  ScrollPane_SetPos(pane_, 50000, 1);
  SCROLLINFO info = Info(pane_->verticalBar);
  EXPECT_EQ(info.nMin, 0);
  EXPECT_EQ(info.nMax, 1000);
  EXPECT_EQ(info.nPage, 100u);
  EXPECT_EQ(info.nPos, 450);
  EXPECT_EQ(ScrollPane_GetPos(pane_, 1), 50000);
  EXPECT_EQ(ScrollPane_PosFromThumb(pane_, 450, 1), 50000);
  EXPECT_EQ(ScrollPane_IsNeeded(pane_, 1), 1);

  // Positions are clamped to the range, and a narrower range brings the position in.
  ScrollPane_SetPos(pane_, 250000, 1);
  EXPECT_EQ(ScrollPane_GetPos(pane_, 1), 100000);
  ScrollPane_SetRange(pane_, 0, 30000, 1);
  EXPECT_EQ(ScrollPane_GetPos(pane_, 1), 30000);
  info = Info(pane_->verticalBar);
  EXPECT_EQ(info.nMax, 30000);
  int lo = -1;
  int hi = -1;
  ScrollPane_GetRange(pane_, &lo, &hi, 1);
  EXPECT_EQ(lo, 0);
  EXPECT_EQ(hi, 30000);
  ScrollPane_SetPage(pane_, -4, 1);
  EXPECT_EQ(ScrollPane_GetPage(pane_, 1), 0);

  // The horizontal bar is another one.
  EXPECT_EQ(ScrollPane_GetPos(pane_, 0), 0);
  EXPECT_EQ(ScrollPane_IsNeeded(pane_, 0), 0);

  // An empty large range: no page, no bar needed.
  ScrollPane_SetRange(pane_, 40000, 40000, 1);
  ScrollPane_SetPage(pane_, 5000, 1);
  EXPECT_EQ(Info(pane_->verticalBar).nPage, 0u);
  EXPECT_EQ(ScrollPane_IsNeeded(pane_, 1), 0);
  EXPECT_EQ(ScrollPane_GetPos(pane_, 1), 40000);
}

TEST_F(ScrollPaneTest, BarsShowWhenNeededAndLeaveTheCornerFreeOnlyWhenBothAre) {
  const int cx = GetSystemMetrics(SM_CXVSCROLL);
  const int cy = GetSystemMetrics(SM_CYHSCROLL);
  ScrollPane_SetRange(pane_, 0, 500, 1);
  ScrollPane_SetRange(pane_, 0, 900, 0);
  ScrollPane_Update(pane_);
  EXPECT_TRUE(IsWindowVisible(pane_->verticalBar));
  EXPECT_TRUE(IsWindowVisible(pane_->horizontalBar));
  ScrollPane_Layout(pane_, 10, 20, 410, 320);

  const ScrollBarRecord* v = Record(pane_->verticalBar);
  const ScrollBarRecord* h = Record(pane_->horizontalBar);
  struct Expected {
    const char* what;
    HWND window;
    RECT rect;
  };
  const int height = 300;
  const int width = 400;
  const Expected both[] = {
      {"vertical bar", pane_->verticalBar, {410 - cx, 20, 410, 320}},
      {"its scroll bar", v->bar, {0, 0, cx, height - 2 * cy - cy}},
      {"its previous page", v->prevButton, {0, height - 3 * cy, cx, height - 2 * cy}},
      {"its next page", v->nextButton, {0, height - 2 * cy, cx, height - cy}},
      {"horizontal bar", pane_->horizontalBar, {10, 320 - cy, 410, 320}},
      {"its scroll bar", h->bar, {0, 0, width - 3 * cx, cy}},
      {"its previous page", h->prevButton, {width - 3 * cx, 0, width - 2 * cx, cy}},
      {"its next page", h->nextButton, {width - 2 * cx, 0, width - cx, cy}},
  };
  for (const Expected& e : both) {
    const RECT r = Placed(e.window);
    EXPECT_EQ(r.left, e.rect.left) << e.what;
    EXPECT_EQ(r.top, e.rect.top) << e.what;
    EXPECT_EQ(r.right, e.rect.right) << e.what;
    EXPECT_EQ(r.bottom, e.rect.bottom) << e.what;
  }
  EXPECT_EQ(v->reserveEnd, cy);
  EXPECT_EQ(h->reserveSide, cx);

  // The horizontal range collapses: that bar goes, the other reaches the corner.
  ScrollPane_SetRange(pane_, 0, 0, 0);
  ScrollPane_Update(pane_);
  EXPECT_TRUE(IsWindowVisible(pane_->verticalBar));
  EXPECT_FALSE(IsWindowVisible(pane_->horizontalBar));
  ScrollPane_Layout(pane_, 10, 20, 410, 320);
  EXPECT_EQ(v->reserveEnd, 0);
  EXPECT_EQ(h->reserveSide, 0);
  EXPECT_EQ(Placed(v->bar).bottom, height - 2 * cy);
  EXPECT_EQ(Placed(v->nextButton).bottom, height);
}

TEST_F(ScrollPaneTest, TheOwnerHearsTheBarAndThePageButtonsWithLParamZero) {
  ScrollPane_SetRange(pane_, 0, 500, 1);
  ScrollPane_SetRange(pane_, 0, 500, 0);
  ScrollPane_Update(pane_);
  ScrollPane_Layout(pane_, 0, 0, 300, 200);
  Pump();
  message_log().Clear();
  const ScrollBarRecord* v = Record(pane_->verticalBar);
  const ScrollBarRecord* h = Record(pane_->horizontalBar);

  Click(v->prevButton, 3, 3);
  Click(h->nextButton, 3, 3);
  // The standard bar's own message reaches the owner as from the owner's own bar.
  SendMessage(pane_->verticalBar, WM_VSCROLL, SB_LINEDOWN, reinterpret_cast<LPARAM>(v->bar));
  using S = std::tuple<UINT, WPARAM, LPARAM>;
  const std::vector<S> expected = {
      S{WM_VSCROLL, kScrollPrevPage, 0}, S{WM_VSCROLL, SB_ENDSCROLL, 0},
      S{WM_HSCROLL, kScrollNextPage, 0}, S{WM_HSCROLL, SB_ENDSCROLL, 0},
      S{WM_VSCROLL, SB_LINEDOWN, 0},
  };
  EXPECT_EQ(Scrolls(), expected);
  // The page buttons never keep the focus.
  EXPECT_NE(GetFocus(), v->prevButton);
  EXPECT_NE(GetFocus(), h->nextButton);
}

TEST_F(ScrollPaneTest, DestroyingThePaneClearsTheVariableAndTheBars) {
  HWND vertical = pane_->verticalBar;
  HWND horizontal = pane_->horizontalBar;
  ScrollPane_Destroy(&pane_);
  EXPECT_EQ(pane_, nullptr);
  EXPECT_FALSE(IsWindow(vertical));
  EXPECT_FALSE(IsWindow(horizontal));
  ScrollPane_Destroy(&pane_);  // nothing the second time
}

}  // namespace
