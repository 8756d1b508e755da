// View input driven headless in the real main frame through the box-grid test kind: mouse drags
// past the threshold at two zooms with the offset stored and the box drawn moved, the refusal of
// a fan chart, key drags ended by their timer, auto-scroll near an edge, the wheel, and the keys
// that only scroll.
#include "app/views/view_input.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/names/style_access.h"
#include "app/shell/controls/scroll_pane.h"
#include "app/shell/frame/frame_state.h"
#include "app/shell/frame/shell_hooks.h"
#include "app/shell/tests/support/frame_fixture.h"
#include "app/views/box_grid_view.h"
#include "app/views/box_positions.h"
#include "app/views/draw_ctx.h"
#include "app/views/view_coords.h"
#include "app/views/view_frame.h"
#include "app/views/view_kinds.h"
#include "app/views/view_messages.h"
#include "app/views/view_window.h"
#include "platform/win/dc.h"
#include "platform/win/focus.h"
#include "platform/win/input.h"
#include "platform/win/message_box.h"
#include "platform/win/message_queue.h"
#include "platform/win/messages.h"
#include "platform/win/paint.h"
#include "platform/win/shapes.h"
#include "platform/win/system_metrics.h"
#include "platform/win/window.h"
#include "wrapper/error.h"

namespace {

constexpr COLORREF kBox = 0x00C06020;
constexpr COLORREF kWhite = 0x00FFFFFF;
// The tree kind the grid stands in for: its boxes move when the layout setting allows it.
constexpr int kTree = 3;

// The device pixel of a logical coordinate: the document starts an inch (1200 units of margin)
// in, 96 pixels to the inch at 100 %.
int at(std::int32_t logical, int zoom) { return (logical + 1200) * 96 * zoom / 100 / 2400; }

class ViewInputTest : public FrameFixture {
 protected:
  static void SetUpTestSuite() {
    FrameFixture::SetUpTestSuite();
    ScrollPane_Register();
  }
  static void TearDownTestSuite() { ScrollPane_Unregister(); }
  void AddHooks(ShellHooks& hooks) override { View_InstallShellHooks(hooks); }

  void SetUp() override {
    Draw_Init();
    BoxGridOptions o;
    o.rows = 30;
    o.columns = 9;
    o.paperWidth = 20400;
    o.paperHeight = 26400;
    o.margins = {1200, 1200, 1200, 1200};
    o.color = kBox;
    o.currentBox = -1;
    BoxGrid_Defaults() = o;
    BoxGrid_Register(kViewKindBoxGrid);
    BoxGrid_Register(kTree);
    FrameFixture::SetUp();
    MakeFile(Path("Input.gvx"), 4, 1);
    OpenFile(Path("Input.gvx"));
    set_message_box_answerer([this](HWND, LPCSTR text, LPCSTR, UINT) {
      boxes_.push_back(text);
      return IDOK;
    });
  }
  void TearDown() override {
    set_message_box_answerer(nullptr);
    if (shift_) HoldShift(false);
    FrameFixture::TearDown();
    BoxGrid_Unregister(kViewKindBoxGrid);
    BoxGrid_Unregister(kTree);
    BoxGrid_Defaults() = BoxGridOptions{};
    Draw_Term();
    ErrorClear();
  }

  HWND Show(int kind, int zoom, bool movable) {
    ShowView(kind);
    HWND view = State().view_window;
    ViewState* v = View_GetState(view);
    Style_SetValue(State().current.file, v->styleSet, 0, 0, kViewKeyBoxesMovable, movable ? 1 : 0,
                   0);
    View_ApplyZoom(v, static_cast<std::uint16_t>(zoom));
    Repaint(view);
    return view;
  }
  void HoldShift(bool down) {
    BYTE keys[256];
    GetKeyboardState(keys);
    keys[VK_SHIFT] = down ? 0x80 : 0;
    SetKeyboardState(keys);
    shift_ = down;
  }
  static void Repaint(HWND window) {
    InvalidateRect(window, nullptr, TRUE);
    UpdateWindow(window);
  }
  static COLORREF Pixel(HWND window, int x, int y) {
    HDC dc = GetDC(window);
    const COLORREF c = GetPixel(dc, x, y);
    ReleaseDC(window, dc);
    return c;
  }
  static void Press(HWND view, int x, int y) {
    SendMessage(view, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(x, y));
  }
  static void Move(HWND view, int x, int y) {
    SendMessage(view, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(x, y));
  }
  static void Up(HWND view, int x, int y) { SendMessage(view, WM_LBUTTONUP, 0, MAKELPARAM(x, y)); }
  static void Key(HWND view, UINT key) {
    SendMessage(view, WM_KEYDOWN, key, 0);
    SendMessage(view, WM_KEYUP, key, 0);
  }
  std::vector<BoxPosEntry> Stored(HWND view) {
    ViewState* v = View_GetState(view);
    ViewBoxList copy{};
    std::vector<BoxPosEntry> entries;
    if (BoxPos_Load(State().current.file, &copy, v->styleSet, 2, true, nullptr)) {
      const BoxPosEntry* e = BoxPos_Entries(copy);
      entries.assign(e, e + BoxPos_ReadHeader(copy).count);
    }
    BoxPos_FreeCopy(&copy);
    return entries;
  }

  std::vector<std::string> boxes_;
  bool shift_ = false;
};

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
