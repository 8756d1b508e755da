// The common view window driven headless in the real main frame, with the box-grid test kind
// registered for its own kind and in place of kinds whose owners are not in the program: creation
// through the view switch, the busy state, the status texts per kind, the tool-bar identifier,
// the error guard, painting with pixel probes at three zooms, zoom, scroll codes and the
// page-aware conversions.
#include "app/views/window/view_window.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "app/names/stored_name.h"
#include "app/names/style_access.h"
#include "app/names/style_set.h"
#include "app/program/frame/view_switch.h"
#include "app/records/field_codes.h"
#include "app/records/ind_fields.h"
#include "app/shell/bars/status_bar.h"
#include "app/shell/bars/tool_bar.h"
#include "app/shell/controls/scroll_pane.h"
#include "app/shell/frame/frame_messages.h"
#include "app/shell/frame/frame_state.h"
#include "app/shell/frame/shell_hooks.h"
#include "app/shell/view_kind_ids.h"
#include "app/store/family_file.h"
#include "app/store/style_keys.h"
#include "app/store/undo_steps.h"
#include "app/views/boxes/box_grid_view.h"
#include "app/views/boxes/text_block.h"
#include "app/views/boxes/view_items.h"
#include "app/views/draw/draw_ctx.h"
#include "app/views/draw/font_table.h"
#include "app/views/tests/support/view_frame_fixture.h"
#include "app/views/window/view_coords.h"
#include "app/views/window/view_frame.h"
#include "app/views/window/view_kinds.h"
#include "app/views/window/view_messages.h"
#include "platform/win/bitmap.h"
#include "platform/win/dc.h"
#include "platform/win/dialog.h"
#include "platform/win/display.h"
#include "platform/win/focus.h"
#include "platform/win/message_queue.h"
#include "platform/win/paint.h"
#include "platform/win/shapes.h"
#include "platform/win/tests/support/canvas.h"
#include "platform/win/window.h"
#include "wrapper/date_packed.h"
#include "wrapper/error.h"
#include "wrapper/string_res.h"

namespace {

constexpr COLORREF kBox = 0x00C06020;
constexpr COLORREF kWhite = 0x00FFFFFF;
constexpr COLORREF kBlack = 0x00000000;
// Kinds the box grid stands in for in these tests, beside its own.
constexpr int kStandIns[] = {3, 5, 8, 10, 53, 56};

// Letter paper with inch margins, no overlap: boxes of an inch by half an inch, a quarter inch
// apart.
BoxGridOptions letter_grid() {
  BoxGridOptions o;
  o.rows = 11;
  o.columns = 9;
  o.paperWidth = 20400;
  o.paperHeight = 26400;
  o.margins = {1200, 1200, 1200, 1200};
  o.color = kBox;
  return o;
}

class ViewWindowTest : public ViewFrameFixture {
 protected:
  void RegisterKinds() override {
    BoxGrid_Defaults() = letter_grid();
    BoxGrid_Register(kViewKindBoxGrid);
    for (int kind : kStandIns) BoxGrid_Register(kind);
  }

  void SetUp() override {
    ViewFrameFixture::SetUp();
    MakeFile(Path("Views.gvx"), 4, 1);
    OpenFile(Path("Views.gvx"));
  }

  void TearDown() override {
    FrameFixture::TearDown();
    BoxGrid_Unregister(kViewKindBoxGrid);
    for (int kind : kStandIns) BoxGrid_Unregister(kind);
    BoxGrid_Defaults() = BoxGridOptions{};
    Draw_Term();
    ErrorClear();
  }

  // The view of a kind, shown through the frame's view switch.
  HWND Show(int kind) {
    ShowView(kind);
    return State().view_window;
  }
  static ViewState* View(HWND window) { return View_GetState(window); }
  // The options of the box grid standing in for a kind, in the record the frame keeps for it.
  BoxGridOptions& Options(int kind) {
    auto* record = reinterpret_cast<BoxGridRecord*>(View_FrameRecord(State(), kind));
    EXPECT_NE(record, nullptr);
    return record->options;
  }
  static BoxGridRecord* Grid(HWND window) { return BoxGrid_Record(window); }

  static COLORREF Pixel(HWND window, int x, int y) {
    HDC dc = GetDC(window);
    const COLORREF c = GetPixel(dc, x, y);
    ReleaseDC(window, dc);
    return c;
  }
  // Whether any pixel of a short run (along x or along y) is black: dotted lines leave gaps.
  static bool BlackNear(HWND window, int x, int y, bool along_x) {
    for (int i = 0; i < 8; ++i) {
      if (Pixel(window, along_x ? x + i : x, along_x ? y : y + i) == kBlack) return true;
    }
    return false;
  }
  static void Repaint(HWND window) {
    InvalidateRect(window, nullptr, TRUE);
    UpdateWindow(window);
  }
  std::string Pane(int pane) {
    const StatusBarRec* bar = StatusBar_Record(State().current.status_bar);
    return bar != nullptr && pane < bar->count ? bar->panes[pane].text : "<none>";
  }
  // The tool-bar identifiers the view posted to the frame, taken from the queue.
  std::vector<WPARAM> PostedToolbars() {
    std::vector<WPARAM> ids;
    MSG msg;
    while (PeekMessage(&msg, frame_, kMsgFrameViewToolbar, kMsgFrameViewToolbar, PM_REMOVE)) {
      ids.push_back(msg.wParam);
    }
    return ids;
  }
};

TEST_F(ViewWindowTest, TheSwitchCreatesTheViewOnTheFramesRecordAndBuildsItOnce) {
  FamilyFile* file = State().current.file;
  const StyleSet set = Style_GetSet(file, 16);
  Style_SetValue(file, set, 0, 0, kStyleKeyZoom, 200, 0);
  HWND view = Show(kViewKindBoxGrid);
  ASSERT_NE(view, nullptr);
  ViewState* v = View(view);
  ASSERT_NE(v, nullptr);
  EXPECT_EQ(State().view, kViewKindBoxGrid);
  EXPECT_EQ(v->hwnd, view);
  EXPECT_EQ(v->owner, &State().current);
  EXPECT_EQ(v->created, 1u);
  EXPECT_EQ(v->idle, 1u);
  EXPECT_EQ(v->styleSet, set);
  EXPECT_EQ(v->itemStyleSet, set);
  EXPECT_EQ(v->zoom, 200);
  EXPECT_EQ(v->scale, 20000);
  EXPECT_EQ(v->lastCommand, -1);
  EXPECT_NE(v->scroll, nullptr);
  EXPECT_NE(v->printDC, nullptr);
  EXPECT_EQ(Grid(view)->builds, 1u);
  EXPECT_EQ(GetFocus(), view);
  EXPECT_TRUE(IsWindowVisible(view));
  // The document: nine columns and eleven rows of boxes on one letter sheet.
  EXPECT_EQ(v->docWidth, 27600u);
  EXPECT_EQ(v->docHeight, 20400u);
  EXPECT_EQ(v->pagesAcross, 2u);
  EXPECT_EQ(v->extentWidth, 2u * 18000 + 2400);
  // The record stays with the frame: switching away and back finds it again, zoom and all.
  Frame_SwitchView(frame_, kViewKindFamilyPage, true, false, false, true, false);
  EXPECT_EQ(v->hwnd, nullptr);
  EXPECT_EQ(v->scroll, nullptr);
  HWND again = Show(kViewKindBoxGrid);
  EXPECT_EQ(View(again), v);
  EXPECT_EQ(v->zoom, 200);
}

TEST_F(ViewWindowTest, AKindNobodyRegisteredShowsNoView) {
  BoxGrid_Unregister(8);
  // The frame refuses to switch to it and keeps the view it showed, so the user is never left
  // without one.
  const int before = State().view;
  HWND shown = State().view_window;
  EXPECT_EQ(Show(8), shown);
  EXPECT_EQ(State().view, before);
  EXPECT_NE(State().view, 8);
  ViewRecordBuffer buffer;
  EXPECT_FALSE(View_InitByKind(frame_, 8, &buffer, true));
}

TEST_F(ViewWindowTest, ABuildThatGivesUpLeavesOneBlankSheetAndTheKindsMessage) {
  const struct {
    int kind;
    unsigned message;  // 0: none
  } cases[] = {{3, 2453}, {8, 0}, {kViewKindBoxGrid, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.kind);
    Options(c.kind).buildError = kErrCancelled;
    boxes_.clear();
    HWND view = Show(c.kind);
    ASSERT_NE(view, nullptr);
    ViewState* v = View(view);
    EXPECT_EQ(v->busy, 1u);
    EXPECT_EQ(ErrorGet(), 0);
    EXPECT_EQ(SendMessage(view, kMsgViewBusy, 0, 0), 1);
    EXPECT_EQ(v->pagesAcross, 1u);
    EXPECT_EQ(v->pagesDown, 1u);
    EXPECT_EQ(v->extentWidth, v->paperWidth);
    EXPECT_EQ(v->extentHeight, v->paperHeight);
    EXPECT_EQ(v->cmdFlags[0] & kViewCmdRefreshBit, 0u);
    EXPECT_EQ(v->currentItem, -1);
    EXPECT_EQ(Grid(view)->releases, 1u);
    if (c.message != 0) {
      ASSERT_EQ(boxes_.size(), 1u);
      EXPECT_EQ(boxes_[0], String_Load(c.message));
    } else {
      EXPECT_TRUE(boxes_.empty());
    }
    // A busy view draws no body and no longer asks for the selected individual.
    const std::uint32_t bodies = Grid(view)->bodies;
    Repaint(view);
    EXPECT_EQ(Grid(view)->bodies, bodies);
    // Leaving the busy state rebuilds.
    Grid(view)->options.buildError = 0;
    EXPECT_EQ(SendMessage(view, kMsgViewReload, 0, 0), 1);
    EXPECT_EQ(v->busy, 0u);
    EXPECT_NE(v->cmdFlags[0] & kViewCmdRefreshBit, 0u);
    EXPECT_EQ(v->pagesAcross, 2u);
    Frame_SwitchView(frame_, kViewKindFamilyPage, true, false, false, true, false);
  }
  // Entering the busy state without telling shows nothing.
  HWND view = Show(3);
  boxes_.clear();
  View_SetBusy(View(view), true, false);
  EXPECT_TRUE(boxes_.empty());
}

TEST_F(ViewWindowTest, EachKindWritesItsOwnStatusPanes) {
  FamilyFile* file = State().current.file;
  const std::string grid = "Pages: 2 x 1";
  // The trees count their boxes; the outline counts generations.
  const std::string count = "Individuals: 99";
  const std::string generations = "Generations: 99";
  const struct {
    int kind;
    int panes;
    const char* first;               // pane 0 with nothing selected: the kind's own text
    std::vector<std::string> texts;  // panes 1 on
  } cases[] = {
      {3, 3, "Ancestor tree of ", {count, "size"}},
      {5, 3, "Outline tree of ", {generations, grid}},
      {8, 2, "Family group sheet of ", {grid}},
      {10, 4, "Labels and cards: ", {"All individuals", "Labels", grid}},
      {53, 3, "Timeline of ", {"All individuals", "size"}},
      {56, 3, nullptr, {"All individuals", "Map labels off"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.kind);
    Show(c.kind);
    ASSERT_NE(State().view_window, nullptr);
    EXPECT_EQ(StatusBar_Record(State().current.status_bar)->count, c.panes);
    if (c.first != nullptr) EXPECT_EQ(Pane(0).rfind(c.first, 0), 0u) << Pane(0);
    for (std::size_t i = 0; i < c.texts.size(); ++i) {
      if (c.texts[i] == "size") {
        const std::string size = Pane(static_cast<int>(i + 1));
        EXPECT_NE(size.find("11.5"), std::string::npos) << size;
        EXPECT_NE(size.find("8.5"), std::string::npos) << size;
      } else {
        EXPECT_EQ(Pane(static_cast<int>(i + 1)), c.texts[i]);
      }
    }
  }
  // Only the selected individuals (the common group; 1 is everybody): the labels' selection pane
  // says so.
  Style_SetValue(file, Style_GetSet(file, 12), 0, 0, kStyleKeyGroup, 2, 0);
  Show(10);
  EXPECT_EQ(Pane(1), "Selected individuals");
  // A selected individual names itself in the first pane.
  Options(3).selected = 1;
  Show(3);
  EXPECT_EQ(Pane(0).rfind("Selected: ", 0), 0u) << Pane(0);
}

TEST_F(ViewWindowTest, TheToolBarIsReportedOnlyByVisibleViewsOfTheUsersOwnFile) {
  PostedToolbars();
  Show(3);
  EXPECT_EQ(PostedToolbars(), std::vector<WPARAM>{2});
  Show(kViewKindBoxGrid);
  EXPECT_TRUE(PostedToolbars().empty());  // a kind that reports none

  // Built off screen, as books and publishing build views: no bar, no status, no focus.
  Show(8);
  PostedToolbars();
  const std::string first_pane = Pane(1);
  HWND focus = GetFocus();
  ViewRecordBuffer buffer;
  ASSERT_TRUE(View_InitByKind(frame_, 3, &buffer, true));
  auto* record = reinterpret_cast<ViewState*>(buffer.bytes);
  HWND offscreen = View_CreateByKind(3, record, 0);
  ASSERT_NE(offscreen, nullptr);
  EXPECT_FALSE(IsWindowVisible(offscreen));
  EXPECT_EQ(record->busy, 0u);
  EXPECT_EQ(Grid(offscreen)->builds, 1u);
  EXPECT_TRUE(PostedToolbars().empty());
  EXPECT_EQ(GetFocus(), focus);
  EXPECT_EQ(Pane(1), first_pane);
  EXPECT_EQ(State().view_window, focus);
  DestroyWindow(offscreen);

  // A tree from a data CD is shown: its views report no bar either.
  State().current.cd_tree_mode = true;
  Show(3);
  EXPECT_TRUE(PostedToolbars().empty());
  State().current.cd_tree_mode = false;
}

// The switch enables both bars whole once the view is made; the tree's own command words then
// decide its buttons on the vertical bar again.
TEST_F(ViewWindowTest, TheVerticalBarShowsOnlyTheToolsTheNewViewOffers) {
  const auto button = [this](int command) -> HWND {
    const ToolbarRec* rec = Tbar_Record(State().current.vtool_bar);
    for (int i = 0; i < rec->count; ++i) {
      if (rec->buttons[i].command == command) {
        return GetDlgItem(State().current.vtool_bar, rec->first_id + i);
      }
    }
    return nullptr;
  };
  // The tree's record, which the frame keeps, does not offer command 309 (bit 1 of word 3).
  ViewState* record = View_FrameRecord(State(), 3);
  ASSERT_NE(record, nullptr);
  record->cmdFlags[3] &= ~0x2u;
  Show(3);
  ASSERT_NE(button(309), nullptr);
  ASSERT_NE(button(310), nullptr);
  EXPECT_FALSE(IsWindowEnabled(button(309)));
  EXPECT_TRUE(IsWindowEnabled(button(310)));
  // Offering it again, the tree made anew has the button back.
  record->cmdFlags[3] |= 0x2u;
  Show(5);
  Show(3);
  EXPECT_TRUE(IsWindowEnabled(button(309)));
}

TEST_F(ViewWindowTest, TheGuardClearsLowErrorsOfTheKindAndPassesHigherOnes) {
  HWND view = Show(kViewKindBoxGrid);
  BoxGridRecord* grid = Grid(view);
  grid->options.drawError = 205;
  Repaint(view);
  EXPECT_EQ(ErrorGet(), 0);
  EXPECT_EQ(grid->head.idle, 1u);
  EXPECT_EQ(grid->head.dc, nullptr);
  grid->options.drawError = 550;
  const std::uint32_t bodies = grid->bodies;
  Repaint(view);
  // The view's own frame keeps it for the main loop, which asks the frame what to do.
  EXPECT_EQ(ErrorGet(), 550);
  EXPECT_EQ(grid->bodies, bodies + 1);
  EXPECT_EQ(grid->head.idle, 1u);
  ErrorClear();
  grid->options.drawError = 0;
  Repaint(view);
  EXPECT_EQ(ErrorGet(), 0);
}

// The device position of a logical point at scroll position 0 with inch margins: one unit is
// 96 x scale / 10000 / 2400 pixels.
int at(std::int32_t logical, int zoom) { return (logical + 1200) * 96 * zoom / 100 / 2400; }

TEST_F(ViewWindowTest, BoxesAndGridLinesLandWhereTheGeometrySaysAtEachZoom) {
  Options(kViewKindBoxGrid).showPageLines = 1;
  HWND view = Show(kViewKindBoxGrid);
  ViewState* v = View(view);
  FamilyFile* file = State().current.file;
  for (int zoom : {25, 100, 200}) {
    SCOPED_TRACE(zoom);
    View_ApplyZoom(v, static_cast<std::uint16_t>(zoom));
    EXPECT_EQ(v->scale, zoom * 100);
    EXPECT_EQ(Style_GetValue(file, v->styleSet, 0, 0, kStyleKeyZoom),
              static_cast<std::uint32_t>(zoom));
    EXPECT_EQ(Undo_GetOp(file), 19);
    // The new zoom keeps the window's centre; the probes below are made from the origin.
    View_SetScrollPos(view, v, 0, 0);
    Repaint(view);
    // Inside the first box, the gap before it, and inside the box of row 1, column 1.
    EXPECT_EQ(Pixel(view, at(1800, zoom), at(1200, zoom)), kBox);
    EXPECT_EQ(Pixel(view, at(300, zoom), at(1200, zoom)), kWhite);
    EXPECT_EQ(Pixel(view, at(1200, zoom), at(300, zoom)), kWhite);
    EXPECT_EQ(Pixel(view, at(3000 + 1800, zoom), at(1800 + 1200, zoom)), kBox);
    // The margin lines of the sheet grid: the body's left and top edges.
    EXPECT_TRUE(BlackNear(view, at(0, zoom), at(300, zoom), false));
    EXPECT_TRUE(BlackNear(view, at(300, zoom), at(0, zoom), true));
    EXPECT_FALSE(BlackNear(view, at(0, zoom) + 3, at(300, zoom), false));
  }
  // At a quarter the document fits: the window ends with it and its edges are drawn.
  View_ApplyZoom(v, 25);
  Repaint(view);
  EXPECT_EQ(v->hScrollShown, 0u);
  RECT client{};
  GetClientRect(view, &client);
  EXPECT_EQ(client.right, (static_cast<int>(v->extentWidth) * 96 / 4 + 1200) / 2400);
  EXPECT_EQ(Pixel(view, 0, client.bottom / 2), kBlack);
  EXPECT_EQ(Pixel(view, client.right - 1, client.bottom / 2), kBlack);
}

// A dialog closed over the view has only a band painted again: the dotted page lines keep their
// dots where the whole window's painting put them, on the lines that run down and across it.
TEST_F(ViewWindowTest, APartlyRepaintedBandKeepsThePageLinesDotsInStep) {
  Options(kViewKindBoxGrid).showPageLines = 1;
  HWND view = Show(kViewKindBoxGrid);
  View_ApplyZoom(View(view), 100);
  View_SetScrollPos(view, View(view), 0, 0);
  Repaint(view);
  // Along the body's left edge (down) and top edge (across), which pixels are black.
  const int left = at(0, 100), top = at(0, 100);
  const auto dots = [&](bool down, int from, int to) {
    std::string seen;
    for (int i = from; i < to; ++i) {
      seen += Pixel(view, down ? left : i, down ? i : top) == kBlack ? '#' : '.';
    }
    return seen;
  };
  const std::string down = dots(true, 130, 190), across = dots(false, 130, 190);
  ASSERT_NE(down.find('#'), std::string::npos);
  ASSERT_NE(down.find('.'), std::string::npos);
  ASSERT_NE(across.find('#'), std::string::npos);
  // Bands whose edges fall at every offset of the pattern.
  for (int edge = 121; edge < 127; ++edge) {
    SCOPED_TRACE(edge);
    RECT band{0, edge, 2000, edge + 90};
    InvalidateRect(view, &band, TRUE);
    UpdateWindow(view);
    EXPECT_EQ(dots(true, 130, 190), down);
    band = RECT{edge, 0, edge + 90, 2000};
    InvalidateRect(view, &band, TRUE);
    UpdateWindow(view);
    EXPECT_EQ(dots(false, 130, 190), across);
  }
}

TEST_F(ViewWindowTest, ScrollCodesMoveByLinesHalfWindowsSheetsAndThumbs) {
  Options(kViewKindBoxGrid).rows = 60;
  HWND view = Show(kViewKindBoxGrid);
  ViewState* v = View(view);
  View_ApplyZoom(v, 100);
  ASSERT_GT(v->vScrollShown, 0u);
  const std::int32_t half = static_cast<std::int32_t>(v->clientHeight / 2);
  const struct {
    int code;
    std::int32_t from;
    std::int32_t position;  // for the thumb
    std::int32_t to;
  } cases[] = {
      {SB_LINEDOWN, 0, 0, 600},
      {SB_LINEUP, 600, 0, 0},
      {SB_LINEUP, 0, 0, 0},
      {SB_PAGEDOWN, 1000, 0, 1000 + half},
      {SB_PAGEUP, 1000 + half, 0, 1000},
      {SB_THUMBPOSITION, 0, 12345, 12345},
      {kViewScrollNextSheet, 100, 0, 100 + 24000},
      {kViewScrollPrevSheet, 24100, 0, 100},
      {SB_ENDSCROLL, 700, 0, 700},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.code << " from " << c.from);
    ScrollPane_SetPos(v->scroll, c.from, 1);
    const bool moved = View_Scroll(view, v, 1, c.code, c.position);
    EXPECT_EQ(ScrollPane_GetPos(v->scroll, 1), c.to);
    EXPECT_EQ(moved, c.to != c.from);
  }
  // Through the window message: a line is 600 units, 24 pixels at 100 % on a 96 dpi screen, and
  // the window's contents move by as much.
  ScrollPane_SetPos(v->scroll, 0, 1);
  Repaint(view);
  const int x = at(1800, 100);
  EXPECT_EQ(Pixel(view, x, at(3000, 100)), kBox);    // row 1
  EXPECT_EQ(Pixel(view, x, at(2100, 100)), kWhite);  // the gap above it
  SendMessage(view, WM_VSCROLL, SB_LINEDOWN, 0);
  EXPECT_EQ(ScrollPane_GetPos(v->scroll, 1), 600);
  EXPECT_EQ(Pixel(view, x, at(3000, 100) - 24), kBox);
  EXPECT_EQ(Pixel(view, x, at(2100, 100) - 24), kWhite);
  ViewPoint p{};
  View_DPtoLP(view, &p, 0, 0);
  EXPECT_EQ(p.x, -1200);
  EXPECT_EQ(p.y, -600);
  // Across, a sheet step is the body less the overlap.
  ScrollPane_SetPos(v->scroll, 0, 0);
  if (v->hScrollShown != 0) {
    View_Scroll(view, v, 0, kViewScrollNextSheet, 0);
    int low = 0;
    int high = 0;
    ScrollPane_GetRange(v->scroll, &low, &high, 0);
    EXPECT_EQ(ScrollPane_GetPos(v->scroll, 0), std::min(high, 18000));
  }
}

TEST_F(ViewWindowTest, OriginsStayOnWholeInchesWithTheRemainderOnTheDevice) {
  Options(kViewKindBoxGrid).rows = 60;
  HWND view = Show(kViewKindBoxGrid);
  ViewState* v = View(view);
  View_ApplyZoom(v, 100);
  // The logical top of the window is the position less the top margin (1200).
  const struct {
    std::int32_t vertical;
    std::int32_t window_y;  // the window origin
    std::int32_t device_y;  // the device origin: the remainder, negated, in pixels
  } cases[] = {
      {0, 0, 48}, {1200, 0, 0}, {1300, 0, -4}, {3600, 2400, 0}, {3700, 2400, -4}, {9000, 7200, -24},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.vertical);
    ScrollPane_SetPos(v->scroll, c.vertical, 1);
    HDC hdc = GetDC(view);
    G32Device* dc = G32_AllocateDC(hdc);
    View_SetOrigin(view, dc);
    POINT origin{};
    G32_GetWindowOrgEx(dc, &origin);
    POINT viewport{};
    G32_GetViewportOrgEx(dc, &viewport);
    EXPECT_EQ(origin.y, c.window_y);
    EXPECT_EQ(viewport.y, c.device_y);
    // Either way the window's top edge is the same logical point.
    POINT top{0, 0};
    G32_DPtoLP(dc, &top, 1);
    EXPECT_EQ(top.y, c.vertical - 1200);
    G32_FreeDC(dc);
    ReleaseDC(view, hdc);
  }
}

TEST_F(ViewWindowTest, PageModeScrollsWholePagesAtFitZoomAndConvertsPointsPerPage) {
  Options(kViewKindBoxGrid).rows = 50;
  Options(kViewKindBoxGrid).rowsPerPage = 10;
  HWND view = Show(kViewKindBoxGrid);
  ViewState* v = View(view);
  ASSERT_EQ(v->pageMode, 1u);
  EXPECT_EQ(v->pagesDown, 5u);
  EXPECT_EQ(v->extentHeight, 5u * 26400);

  // Fit to window: the window is never taller than a page and a page-down moves a page.
  View_ApplyZoom(v, 0);
  EXPECT_GE(v->scale, kViewFitMinScale);
  EXPECT_LE(v->scale, 10000);
  RECT client{};
  GetClientRect(view, &client);
  EXPECT_LE(client.bottom, std::int64_t{26400} * 96 * v->scale / 10000 / 2400 + 1);
  ScrollPane_SetPos(v->scroll, 0, 1);
  EXPECT_TRUE(View_Scroll(view, v, 1, SB_PAGEDOWN, 0));
  EXPECT_EQ(ScrollPane_GetPos(v->scroll, 1), 26400);
  EXPECT_EQ(View_FirstVisiblePage(view), 2u);
  EXPECT_TRUE(View_Scroll(view, v, 1, SB_LINEDOWN, 0));
  EXPECT_EQ(ScrollPane_GetPos(v->scroll, 1), 2 * 26400);
  EXPECT_TRUE(View_Scroll(view, v, 1, kViewScrollPrevSheet, 0));
  EXPECT_EQ(ScrollPane_GetPos(v->scroll, 1), 26400);

  // At a quarter several pages show: a point goes to the device and back on its own page.
  View_ApplyZoom(v, 25);
  ScrollPane_SetPos(v->scroll, 13200, 1);
  const std::uint32_t first = View_FirstVisiblePage(view);
  const std::uint32_t last = std::min(View_LastVisiblePage(view), v->pagesDown);
  ASSERT_EQ(first, 1u);
  ASSERT_GE(last, 2u);
  for (std::uint32_t page = first; page <= last; ++page) {
    // (y = 0 of a page is also the bottom of the page above: the earlier page answers it.)
    for (std::int32_t y : {1200, 6000, 12000}) {
      SCOPED_TRACE(testing::Message() << "page " << page << " y " << y);
      POINT device{};
      View_LPtoDP(view, {600, y, 0, page}, &device);
      if (device.y < 0 || device.y >= client.bottom + 2000) continue;
      ViewPoint back{};
      View_DPtoLP(view, &back, device.x, device.y);
      EXPECT_EQ(back.page, page);
      EXPECT_EQ(back.x, 600);
      EXPECT_EQ(back.y, y);
    }
  }
  // Below every visible page: the last page tried.
  ViewPoint below{};
  View_DPtoLP(view, &below, 10, 100000);
  EXPECT_EQ(below.page, last);
  EXPECT_EQ(v->idle, 1u);
  EXPECT_EQ(v->dc, nullptr);

  // Painting draws each visible page's own rows: page 2 begins with row 10.
  Repaint(view);
  POINT row10{};
  const RECT box = BoxGrid_BoxRect(Grid(view)->options, 10, 0);
  View_LPtoDP(view, {(box.left + box.right) / 2, (box.top + box.bottom) / 2, 0, 2}, &row10);
  EXPECT_EQ(Pixel(view, row10.x, row10.y), kBox);
}

TEST_F(ViewWindowTest, APaintWhileALayoutIsPendingDrawsOnlyTheEdgesAndPaintsOnceMore) {
  HWND view = Show(kViewKindBoxGrid);
  ViewState* v = View(view);
  View_ApplyZoom(v, 25);
  const std::uint32_t bodies = Grid(view)->bodies;
  View_SetRedrawPending(view, true);
  EXPECT_EQ(v->layoutDone, 0u);
  Repaint(view);
  EXPECT_EQ(Grid(view)->bodies, bodies);
  EXPECT_EQ(v->repaintPending, 0u);
  EXPECT_EQ(Pixel(view, 0, 5), kBlack);
  View_SetRedrawPending(view, false);
  Repaint(view);
  EXPECT_EQ(Grid(view)->bodies, bodies + 1);
}

TEST_F(ViewWindowTest, TheViewAnswersTheFramesQuestions) {
  HWND view = Show(kViewKindBoxGrid);
  EXPECT_EQ(SendMessage(view, kMsgViewMayAct, 0, 0), 1);
  EXPECT_EQ(SendMessage(view, kMsgViewTakesCommand, 120, 0), 1);
  EXPECT_EQ(SendMessage(view, kMsgViewTakesCommand, 122, 0), 1);
  EXPECT_EQ(SendMessage(view, kMsgViewTakesCommand, 122, 1), 0);
  EXPECT_EQ(SendMessage(view, kMsgViewTakesCommand, 121, 0), 0);
  EXPECT_EQ(SendMessage(view, kMsgViewBusy, 0, 0), 0);
  // The frame's current view of the same kind refreshes itself when asked again.
  const std::uint32_t builds = Grid(view)->builds;
  SendMessage(view, kMsgViewReload, 0, 0);
  EXPECT_EQ(Grid(view)->builds, builds + 1);
}

TEST_F(ViewWindowTest, TheTooBigDialogsOfferOnlyTheRemediesGiven) {
  HWND view = Show(kViewKindBoxGrid);
  // Answers that need no dialog.
  const struct {
    int remedies;
    int kind;
    int answer;
  } quiet[] = {{3, 50, 2}, {4, 50, 4}, {5, 3, 4},    {12, 50, 4}, {13, 50, 4},
               {0, 50, 0}, {7, 50, 7}, {96, 50, 96}, {8, 4, 4},   {2, 9, 2}};
  for (const auto& c : quiet) {
    SCOPED_TRACE(testing::Message() << c.remedies << " kind " << c.kind);
    EXPECT_EQ(ViewTooBig_Dialog(view, c.remedies, c.kind), c.answer);
  }
  const struct {
    int remedies;
    const char* caption;
    int press;  // the button pressed
    int answer;
    std::vector<int> enabled;
    std::vector<int> disabled;
  } shown[] = {
      {2, "Report Truncated", 101, 2, {101}, {}},
      {8, "Ancestor Tree", 103, 8, {103}, {100, 104}},
      {65, "Ancestor Tree", 100, 1, {100, 104}, {103}},
      {89, "Genvora", 105, 16, {100, 103, 105, 104}, {}},
      {24, "Genvora", 103, 8, {103, 105}, {100, 104}},
  };
  for (const auto& c : shown) {
    SCOPED_TRACE(c.remedies);
    std::string caption;
    std::vector<int> enabled;
    std::vector<int> disabled;
    headless_set_idle_handler([&] {
      HWND dialog = GetActiveWindow();
      char text[64] = {};
      GetWindowText(dialog, text, sizeof text);
      caption = text;
      for (int id : {100, 101, 103, 104, 105}) {
        if (HWND item = GetDlgItem(dialog, id)) {
          (IsWindowEnabled(item) ? enabled : disabled).push_back(id);
        }
      }
      PostMessage(dialog, WM_COMMAND, static_cast<WPARAM>(c.press), 0);
    });
    EXPECT_EQ(ViewTooBig_Dialog(view, c.remedies, 50), c.answer);
    headless_set_idle_handler(nullptr);
    EXPECT_EQ(caption, c.caption);
    std::sort(enabled.begin(), enabled.end());
    std::vector<int> want = c.enabled;
    std::sort(want.begin(), want.end());
    EXPECT_EQ(enabled, want);
    EXPECT_EQ(disabled, c.disabled);
  }
  // Cancel abandons what asked: error 101, without a message.
  headless_set_idle_handler(
      [] { PostMessage(GetActiveWindow(), WM_COMMAND, static_cast<WPARAM>(IDCANCEL), 0); });
  boxes_.clear();
  ErrorFrame frame;
  const ErrorCode code = frame.Run([&] { ViewTooBig_Dialog(view, 88, 50); });
  headless_set_idle_handler(nullptr);
  EXPECT_EQ(code, kErrCancelled);
  EXPECT_TRUE(boxes_.empty());
  ErrorClear();
}

}  // namespace

namespace {

TEST_F(ViewWindowTest, AFrameDestroyedWithAViewStillOpenClosesTheViewBeforeItsRecord) {
  HWND view = Show(kViewKindBoxGrid);
  FamilyFile* file = State().current.file;
  DestroyWindow(frame_);
  EXPECT_FALSE(IsWindow(view));
  DB_Close(file);
}

TEST_F(ViewWindowTest, TheBoxGridShowsTheChartBoxOfEachIndividual) {
  FamilyFile* file = State().current.file;
  const char* names[] = {"Ann Lee", "Bob Lee", "Cy Lee", "Di Lee"};
  for (std::uint32_t id = 1; id <= 4; ++id) {
    StoredName name;
    Name_Parse(&name, names[id - 1]);
    Ind_SetName(file, id, IND_NAME, name.bytes);
    Ind_SetFactDate(file, id, IND_DATE_0, date_low(DateSet(1900 + id, 1, 2, kDateExact)), 0);
  }
  BoxGridOptions& o = Options(kViewKindBoxGrid);
  o.chartBoxes = true;
  o.rows = 2;
  o.columns = 3;
  o.boxWidth = 6000;
  o.boxHeight = 1800;
  o.gap = 600;
  HWND view = Show(kViewKindBoxGrid);
  ViewState* v = View(view);
  BoxGridRecord* grid = Grid(view);
  ASSERT_NE(grid, nullptr);
  // Four individuals: four boxes measured, the last two cells empty.
  EXPECT_EQ(grid->boxesMeasured, 4u);
  // Asked to, the view makes its item fonts again: at the size an override gives.
  v->items.fontSizeOverride = 30;
  SendMessage(view, kMsgViewRecreateFonts, 0, 0);
  LOGFONT font{};
  ASSERT_EQ(Font_GetEntry(View_GetItem(v, 1)->Font, &font), 1);
  EXPECT_EQ(font.lfHeight, -1000);  // 30 points in 1/2400 inch
  v->items.fontSizeOverride = 0;
  SendMessage(view, kMsgViewRecreateFonts, 0, 0);
  View_ApplyZoom(v, 100);
  View_SetScrollPos(view, v, 0, 0);
  Repaint(view);
  HDC dc = GetDC(view);
  const auto dark_pixels = [&](const RECT& box) {
    int dark = 0;
    for (int y = at(box.top, 100) + 2; y < at(box.bottom, 100) - 2; ++y) {
      for (int x = at(box.left, 100) + 2; x < at(box.right, 100) - 2; ++x) {
        const COLORREF c = GetPixel(dc, x, y);
        if (GetRValue(c) + GetGValue(c) + GetBValue(c) < 200) ++dark;
      }
    }
    return dark;
  };
  for (std::uint32_t cell = 0; cell < 6; ++cell) {
    SCOPED_TRACE(cell);
    const RECT box = BoxGrid_BoxRect(o, cell / 3, cell % 3);
    if (cell < 4) {
      EXPECT_GT(dark_pixels(box), 40);  // the name and the birth date
      // The frame in the grid's colour on the box's left edge, the box's fill inside.
      EXPECT_EQ(GetPixel(dc, at(box.left, 100), at(box.top + 600, 100)), kBox);
    } else {
      EXPECT_EQ(dark_pixels(box), 0);
      EXPECT_EQ(GetPixel(dc, at(box.left, 100), at(box.top + 600, 100)), kWhite);
    }
  }
  ReleaseDC(view, dc);
  if (const char* home = std::getenv("GENVORA_HOME")) {
    window_save_png(view, (std::string(home) + "/box_grid_chart_boxes.png").c_str());
  }
}

// Pixels darker than the page's paper (text, smoothed edges included, and lines) in a rectangle
// of the window.
int DarkPixels(HWND window, const RECT& r) {
  HDC dc = GetDC(window);
  int n = 0;
  for (int y = r.top; y < r.bottom; ++y) {
    for (int x = r.left; x < r.right; ++x) {
      const COLORREF c = GetPixel(dc, x, y);
      if (GetRValue(c) + GetGValue(c) + GetBValue(c) < 600) ++n;
    }
  }
  ReleaseDC(window, dc);
  return n;
}

TEST_F(ViewWindowTest, AChartOnThreePagesNamesItsPagesInItsBorderAndNumbersThemBelow) {
  const COLORREF paper = RGB(255, 250, 225);
  BoxGridOptions& o = Options(3);
  o.rows = 30;
  o.columns = 5;
  o.rowsPerPage = 10;
  o.borderStyle = 1;
  o.background = paper;
  o.pageBottom = true;
  HWND view = Show(3);
  ViewState* v = View(view);
  ASSERT_EQ(v->pagesDown, 3u);
  View_ApplyZoom(v, 0);
  ScrollPane_SetPos(v->scroll, 0, 1);
  Repaint(view);
  v->page = 2;
  const std::string line = ChartBox_CountText(v);
  EXPECT_NE(line.find(" (2 of 3)"), std::string::npos) << line;

  const auto at = [&](std::int32_t x, std::int32_t y) {
    POINT p{};
    View_LPtoDP(view, {x, y, 0, 1}, &p);
    return p;
  };
  {
    RECT client{};
    GetClientRect(view, &client);
    Canvas shot(client.right, client.bottom);
    HDC dc = GetDC(view);
    BitBlt(shot.dc(), 0, 0, client.right, client.bottom, dc, 0, 0, SRCCOPY);
    ReleaseDC(view, dc);
    SCOPED_TRACE(shot.SavePng("chart_three_pages"));
  }
  // The paper between the border and the first boxes; the border's line on the frame.
  const POINT inside = at(400, 3000);
  EXPECT_EQ(Pixel(view, inside.x, inside.y), paper);
  const POINT edge = at(20, 12000);
  EXPECT_TRUE(Pixel(view, edge.x, edge.y) == kBox || Pixel(view, edge.x + 1, edge.y) == kBox);
  // The name line centred at the top of the frame.
  const POINT title_left = at(6000, 336), title_right = at(12000, 580);
  const RECT title{title_left.x, title_left.y, title_right.x, title_right.y};
  EXPECT_GT(DarkPixels(view, title), 10);
  // Below the body: the page number (aligned as the settings say) and the printed time at the
  // right.
  const std::int32_t below = static_cast<std::int32_t>(v->setupHeight) + 240;
  const POINT band_a = at(0, below),
              band_b = at(static_cast<std::int32_t>(v->setupWidth) / 2 + 1200, below + 500);
  EXPECT_GT(DarkPixels(view, {band_a.x, band_a.y, band_b.x, band_b.y}), 0);
  const POINT date_a = at(14000, below), date_b = at(18000, below + 500);
  EXPECT_GT(DarkPixels(view, {date_a.x, date_a.y, date_b.x, date_b.y}), 3);

  // Printed empty, the chart keeps its border and the title's room, without the title.
  const std::uint32_t height = v->docHeight;
  o.blankChart = true;
  View_Rebuild(v);
  ScrollPane_SetPos(v->scroll, 0, 1);
  Repaint(view);
  EXPECT_EQ(v->docHeight, height);
  EXPECT_EQ(DarkPixels(view, title), 0);
  EXPECT_TRUE(Pixel(view, edge.x, edge.y) == kBox || Pixel(view, edge.x + 1, edge.y) == kBox);
}

}  // namespace
