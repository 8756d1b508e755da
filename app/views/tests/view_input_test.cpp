// View input driven headless in the real main frame through the box-grid test kind: mouse drags
// past the threshold at two zooms with the offset stored and the box drawn moved, the refusal of
// a fan chart, key drags ended by their timer, auto-scroll near an edge, the wheel, and the keys
// that only scroll.
#include "app/views/window/view_input.h"

#include <gtest/gtest.h>

#include "app/views/tests/support/box_grid_frame_fixture.h"
#include "platform/win/system_metrics.h"

namespace {

using ViewInputTest = BoxGridFrameTest;

// A box dragged by the mouse: nothing before the pointer passes 4 pixels, then the outline
// follows; the drop hands the kind the pointer's travel in logical units, which it stores and
// draws. Row 1 lies 2400..3600 down; column c lies 600 + 3000 c across.
TEST_F(ViewInputTest, AMouseDragPastTheThresholdMovesTheBoxByThePointersTravel) {
  const struct {
    int zoom;
    std::uint32_t column;
  } cases[] = {{100, 0}, {50, 1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.zoom);
    HWND view = Show(kTree, c.zoom, true);
    BoxGridRecord* grid = BoxGrid_Record(view);
    ViewState* v = View_GetState(view);
    const std::int32_t left = 600 + 3000 * static_cast<std::int32_t>(c.column);
    const int x = at(left + 1200, c.zoom);
    const int y = at(3000, c.zoom);
    ASSERT_EQ(Pixel(view, x, y), kBox);
    Press(view, x, y);
    EXPECT_EQ(grid->options.selected, 10 + c.column);
    EXPECT_EQ(GetCapture(), view);
    Move(view, x + 1, y);  // the kind hands its outline over
    ASSERT_NE(v->drag.rects, nullptr);
    Move(view, x + 4, y + 1);  // within the threshold of that point
    EXPECT_EQ(v->drag.dragging, 0u);
    Move(view, x + 41, y + 24);
    EXPECT_EQ(v->drag.dragging, 1u);
    Up(view, x + 41, y + 24);
    const int units = 2400 * 100 / 96 / c.zoom;  // per pixel
    EXPECT_EQ(grid->lastDrop.x, 40 * units);
    EXPECT_EQ(grid->lastDrop.y, 24 * units);
    EXPECT_EQ(v->drag.rects, nullptr);
    EXPECT_NE(GetCapture(), view);
    const auto stored = Stored(view);
    ASSERT_EQ(stored.size(), c.column + 1);
    EXPECT_EQ(stored[c.column].key, 10 + c.column);
    EXPECT_EQ(stored[c.column].dx1, 40 * units);
    EXPECT_EQ(stored[c.column].dy1, 24 * units);
    // The box is drawn where it was dropped and its old place is empty; a rebuild keeps it.
    View_Rebuild(v);
    Repaint(view);
    EXPECT_EQ(Pixel(view, at(left + 1200 + 40 * units, c.zoom), at(3000 + 24 * units, c.zoom)),
              kBox);
    EXPECT_EQ(Pixel(view, at(left + 100, c.zoom), at(2500, c.zoom)), kWhite);
  }
}

TEST_F(ViewInputTest, AFanChartRefusesTheDragOnceThePointerHasTravelled) {
  HWND view = Show(kViewKindBoxGrid, 100, true);
  BoxGridRecord* grid = BoxGrid_Record(view);
  const int x = at(1800, 100);
  const int y = at(1200, 100);
  Press(view, x, y);
  ASSERT_NE(grid->options.selected, 0u);
  Move(view, x + 1, y);
  Move(view, x + 3, y);
  Move(view, x + 20, y);
  EXPECT_TRUE(boxes_.empty());
  Move(view, x + 30, y);
  Move(view, x + 40, y);
  Up(view, x + 40, y);
  EXPECT_EQ(boxes_.size(), 1u);
  EXPECT_EQ(grid->drops, 0u);
  EXPECT_TRUE(Stored(view).empty());

  // A tree whose layout keeps boxes in place refuses the same way, with the tree's message.
  HWND tree = Show(kTree, 100, false);
  boxes_.clear();
  Press(tree, x, y);
  for (int dx : {1, 2, 10, 20}) Move(tree, x + dx, y);
  EXPECT_EQ(boxes_.size(), 1u);
  EXPECT_EQ(BoxGrid_Record(tree)->drops, 0u);
}

TEST_F(ViewInputTest, ArrowKeysDragTheSelectedBoxUntilTheirTimerEndsIt) {
  HWND view = Show(kTree, 100, true);
  BoxGridRecord* grid = BoxGrid_Record(view);
  ViewState* v = View_GetState(view);
  const int x = at(1800, 100);
  const int y = at(1200, 100);
  Press(view, x, y);
  Up(view, x, y);
  ASSERT_EQ(grid->options.selected, 1u);
  for (int i = 0; i < 3; ++i) Key(view, VK_RIGHT);
  Key(view, VK_DOWN);
  EXPECT_EQ(v->drag.dragging, 1u);  // the first key starts the drag
  EXPECT_EQ(grid->drops, 0u);
  SendMessage(view, WM_TIMER, kViewTimerKeyDragEnd, 0);
  EXPECT_EQ(grid->drops, 1u);
  EXPECT_EQ(grid->lastDrop.x, 75);
  EXPECT_EQ(grid->lastDrop.y, 25);
  // With Shift held the arrows do nothing.
  HoldShift(true);
  Key(view, VK_RIGHT);
  EXPECT_EQ(v->drag.rects, nullptr);
  EXPECT_EQ(ScrollPane_GetPos(v->scroll, 0), 0);
}

TEST_F(ViewInputTest, KeysWithoutASelectionScrollAndTheWheelOnlyOverTheParent) {
  HWND view = Show(kTree, 100, true);
  ViewState* v = View_GetState(view);
  ASSERT_GT(v->vScrollShown, 0u);
  const struct {
    UINT key;
    int axis;
    std::int32_t to;
  } cases[] = {{VK_DOWN, 1, 600}, {VK_DOWN, 1, 1200}, {VK_UP, 1, 600}, {VK_HOME, 0, 0}};
  for (const auto& c : cases) {
    Key(view, c.key);
    EXPECT_EQ(ScrollPane_GetPos(v->scroll, c.axis), c.to) << c.key;
  }
  ScrollPane_SetPos(v->scroll, 0, 1);
  RECT client{};
  GetClientRect(GetParent(view), &client);
  POINT inside{client.right / 2, client.bottom / 2};
  ClientToScreen(GetParent(view), &inside);
  SendMessage(view, WM_MOUSEWHEEL, MAKEWPARAM(0, static_cast<WORD>(-120)),
              MAKELPARAM(inside.x, inside.y));
  EXPECT_EQ(ScrollPane_GetPos(v->scroll, 1), 3600);
  POINT outside{client.right + 50, client.bottom + 50};
  ClientToScreen(GetParent(view), &outside);
  SendMessage(view, WM_MOUSEWHEEL, MAKEWPARAM(0, 120), MAKELPARAM(outside.x, outside.y));
  EXPECT_EQ(ScrollPane_GetPos(v->scroll, 1), 3600);
  SendMessage(view, WM_MOUSEWHEEL, MAKEWPARAM(0, 120), MAKELPARAM(inside.x, inside.y));
  EXPECT_EQ(ScrollPane_GetPos(v->scroll, 1), 0);
}

TEST_F(ViewInputTest, AutoScrollMovesTheWindowWhileThePointerIsNearTheBottom) {
  HWND view = Show(kTree, 100, true);
  ViewState* v = View_GetState(view);
  const int x = at(1800, 100);
  const int y = at(1200, 100);
  Press(view, x, y);
  Move(view, x + 1, y);
  Move(view, x + 10, y + 10);
  ASSERT_EQ(v->drag.dragging, 1u);
  RECT client{};
  GetClientRect(view, &client);
  const struct {
    POINT at;  // client coordinates
    int axis;
    bool scrolls;
  } cases[] = {{{client.right / 2, client.bottom / 2}, 1, false},
               {{client.right / 2, client.bottom - 4 - GetSystemMetrics(SM_CYHSCROLL)}, 1, true},
               {{client.right / 2, client.bottom + 40}, 1, true}};
  for (const auto& c : cases) {
    const std::int32_t before = ScrollPane_GetPos(v->scroll, c.axis);
    POINT screen = c.at;
    ClientToScreen(view, &screen);
    SetCursorPos(screen.x, screen.y);
    SendMessage(view, WM_TIMER, kViewTimerAutoScroll, 0);
    EXPECT_EQ(ScrollPane_GetPos(v->scroll, c.axis) > before, c.scrolls) << c.at.x << "," << c.at.y;
  }
  Up(view, x + 10, y + 10);
}

}  // namespace
