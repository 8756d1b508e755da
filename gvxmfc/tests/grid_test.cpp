// The grid control on real windows: cells set and read, structure and column stretching, the
// notifications of presses, releases, keys and edits, keyboard moves and their wrapping, hot
// tracking, scrolling by keys and scroll messages, the in-place editor and hosted check boxes,
// clipboard copy and paste of blocks, pixel probes of the painting, and a model-based run of
// random presses, keys, scrolls and row-count changes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <memory>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "gvxmfc/frame/gvxmfc_app.h"
#include "gvxmfc/grid/grid_ctrl.h"
#include "platform/win/bitmap.h"
#include "platform/win/button.h"
#include "platform/win/clipboard.h"
#include "platform/win/dc.h"
#include "platform/win/focus.h"
#include "platform/win/font.h"
#include "platform/win/gdi_objects.h"
#include "platform/win/global_memory.h"
#include "platform/win/image_list.h"
#include "platform/win/input.h"
#include "platform/win/message_queue.h"
#include "platform/win/pen_brush.h"
#include "platform/win/scroll_bar.h"
#include "platform/win/shapes.h"
#include "platform/win/sys_color.h"
#include "platform/win/system_metrics.h"
#include "platform/win/tests/support/window_fixture.h"
#include "platform/win/text.h"
#include "platform/win/timer.h"
#include "platform/win/window.h"

namespace {

constexpr UINT kGridId = 1294;
// With the default cells of 50 by 26 pixels, the view holds seven columns and nine whole rows (9 *
// 26 = 234), plus 6 pixels of a tenth row. The tests choose their row counts by whether the grid
// has to scroll.
constexpr int kClientW = 350;
constexpr int kClientH = 240;

// The code is printed as a signed number because notification codes are negative: a begin of
// change on row 1, column 2 reads "-105:1,2". The paste test relies on this form when it compares
// prefixes.
std::string Note(UINT code, int row, int col) {
  return std::to_string(static_cast<int>(code)) + ":" + std::to_string(row) + "," +
         std::to_string(col);
}

// The grid sits in a host window whose handler writes what the grid reports into notes_, in order
// of arrival. The helpers feed mouse and keys through the input queue and pump, so a test acts,
// then compares notes_ with the expected list. notes_ keeps growing until it is cleared.
class GridTest : public WindowTest {
 protected:
  void SetUp() override {
    WindowTest::SetUp();
    input_reset();
    // The tests create the grid directly instead of through an export, so the library's module
    // state is made current here and stays so until TearDown.
    state_ = std::make_unique<AFX_MAINTAIN_STATE>(Gvxmfc_ModuleState());
    HWND window = Make("host", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 10, 10, 500, 400);
    ASSERT_TRUE(host_.SubclassWindow(window));
    set_message_handler(
        [this](HWND, UINT message, WPARAM, LPARAM lparam) -> std::optional<LRESULT> {
          if (message == WM_NOTIFY) {
            // Any WM_NOTIFY begins with the common header, so reading hdr is valid for every
            // sender. The row and column are read only after the sender is known to be the grid.
            const auto* n = reinterpret_cast<const GridNotify*>(lparam);
            if (grid_ != nullptr && n->hdr.hwndFrom == grid_->m_hWnd &&
                (record_hot_ || n->hdr.code != GVN_HOTTRACK)) {
              notes_.push_back(Note(n->hdr.code, n->row, n->col));
            }
            return 0;
          }
          if (message == WM_COMMAND && lparam != 0 && grid_ != nullptr &&
              reinterpret_cast<HWND>(lparam) == grid_->m_hWnd) {
            // Recorded in the same list as the notifications, so that the order of the two kinds
            // can be checked.
            notes_.push_back("command");
            return 0;
          }
          // An empty result leaves the message to its usual handling.
          return std::nullopt;
        });
  }
  void TearDown() override {
    // The grid goes first, while its parent window and the module state still exist. reset clears
    // the pointer before it deletes the grid, so the handler finds grid_ null and records nothing
    // the destruction may send.
    grid_.reset();
    host_.DestroyWindow();
    state_.reset();
    input_reset();
    WindowTest::TearDown();
  }
  // A grid without border, so its client area is exactly kClientW x kClientH.
  CGridCtrl& MakeGrid(int rows, int cols, int fixed_rows = 0, int fixed_cols = 0) {
    // Replaces the grid of an earlier call, so a reference obtained before is no longer valid.
    // Tests that loop over cases take a new reference each time round.
    grid_ = std::make_unique<CGridCtrl>(rows, cols, fixed_rows, fixed_cols);
    EXPECT_TRUE(grid_->Create(RECT{10, 10, 10 + kClientW, 10 + kClientH}, &host_, kGridId,
                              WS_CHILD | WS_VISIBLE));
    for (int r = 0; r < rows; ++r) {
      for (int c = 0; c < cols; ++c) {
        // Each cell is given its own address as text, such as "2/1", so that a moved, copied or
        // overwritten cell can be recognised by what it shows.
        grid_->SetCellText(r, c, std::to_string(r) + "/" + std::to_string(c));
      }
    }
    Pump();
    // Whatever was reported while the grid was created and filled is dropped, so a test sees only
    // the results of its own actions.
    notes_.clear();
    return *grid_;
  }
  // The input queue takes screen coordinates, while the tests think in the grid's client area.
  POINT ScreenPoint(int x, int y) {
    POINT p{x, y};
    ClientToScreen(grid_->m_hWnd, &p);
    return p;
  }
  // A press and release at a client point of the grid, through the input queue.
  void ClickAt(int x, int y) {
    // Presses a second apart: two at one spot are not taken for a double click.
    tick_count_advance(1000);
    const POINT p = ScreenPoint(x, y);
    input_mouse_move(p);
    input_mouse_button(VK_LBUTTON, true, p);
    input_mouse_button(VK_LBUTTON, false, p);
    Pump();
  }
  // Aims at the middle of the row but only dx pixels from the left edge. Check boxes are centred
  // in wide cells, so a press there meets the cell and not its box.
  void ClickCell(int row, int col, int dx = 3) {
    RECT r{};
    ASSERT_TRUE(grid_->GetCellRect(row, col, &r));
    ClickAt(r.left + dx, (r.top + r.bottom) / 2);
  }
  // The modifiers go down before the key and come up after it, as on a keyboard; all the messages
  // are pumped together at the end.
  void Key(UINT vk, bool shift = false, bool ctrl = false) {
    if (shift) input_key(VK_SHIFT, true);
    if (ctrl) input_key(VK_CONTROL, true);
    input_key(vk, true);
    input_key(vk, false);
    if (ctrl) input_key(VK_CONTROL, false);
    if (shift) input_key(VK_SHIFT, false);
    Pump();
  }
  // Brings the grid to a known start: keyboard focus on its window, the given cell as focus cell
  // and as the only selected one. The notifications this causes are cleared, so notes_ begins
  // empty for the action under test.
  void Focus(int row, int col) {
    ::SetFocus(grid_->m_hWnd);
    grid_->SetCurrentCell(row, col);
    grid_->SelectRange(row, col, row, col);
    Pump();
    notes_.clear();
  }
  COLORREF Pixel(int x, int y) {
    HDC dc = GetDC(grid_->m_hWnd);
    const COLORREF c = GetPixel(dc, x, y);
    ReleaseDC(grid_->m_hWnd, dc);
    return c;
  }
  static void PutClipboard(const std::string& text) {
    ASSERT_TRUE(OpenClipboard(nullptr));
    EmptyClipboard();
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, text.size() + 1);
    std::memcpy(GlobalLock(block), text.c_str(), text.size() + 1);
    GlobalUnlock(block);
    // The clipboard takes the block over here, so it is not freed afterwards.
    SetClipboardData(CF_TEXT, block);
    CloseClipboard();
  }
  static std::string ReadClipboard() {
    std::string text;
    if (!OpenClipboard(nullptr)) return text;
    if (auto* block = static_cast<HGLOBAL>(GetClipboardData(CF_TEXT))) {
      const char* bytes = static_cast<const char*>(GlobalLock(block));
      // Bounded by the block's size, in case the text has no closing zero.
      text.assign(bytes, strnlen(bytes, GlobalSize(block)));
      GlobalUnlock(block);
    }
    CloseClipboard();
    return text;
  }
  // An open editor holds the keyboard focus, so it is found from there. The answer is null when
  // the focus is on the grid itself or on any other control.
  CInPlaceEdit* OpenEdit() {
    CWnd* w = CWnd::FromHandlePermanent(::GetFocus());
    return dynamic_cast<CInPlaceEdit*>(w);
  }

  std::unique_ptr<AFX_MAINTAIN_STATE> state_;
  CWnd host_;
  std::unique_ptr<CGridCtrl> grid_;
  std::vector<std::string> notes_;
  // Off by default, because every click moves the pointer first and the tracking reports would mix
  // with the notifications a test compares.
  bool record_hot_ = false;
};

// ---- Cells and structure ----

TEST_F(GridTest, CellsAreSetAndReadAndOutOfRangeCallsFailQuietly) {
  CGridCtrl& g = MakeGrid(4, 3);
  GridCellItem item;
  item.row = 1;
  item.col = 2;
  // The mask names the fields that count. State is not among them here, yet it is asked for on
  // reading back, to show that it stayed 0.
  item.mask = GVIF_TEXT | GVIF_PARAM | GVIF_FORMAT | GVIF_BKCLR;
  item.text = "Springfield";
  item.data = 77;
  item.format = DT_RIGHT;
  item.bk_color = 0x00FF00;
  ASSERT_TRUE(g.SetCellItem(item));
  GridCellItem back;
  back.row = 1;
  back.col = 2;
  back.mask = GVIF_TEXT | GVIF_PARAM | GVIF_FORMAT | GVIF_BKCLR | GVIF_STATE;
  ASSERT_TRUE(g.GetCellItem(back));
  EXPECT_EQ(back.text, "Springfield");
  EXPECT_EQ(back.data, 77u);
  EXPECT_EQ(back.format, static_cast<UINT>(DT_RIGHT));
  EXPECT_EQ(back.bk_color, 0x00FF00u);
  EXPECT_EQ(back.state, 0u);

  struct Case {
    // For 4 rows and 3 columns, row 4 and column 3 are the first positions past the ends, so a
    // bound wrong by one shows here.
    int row, col;
  } outside[] = {{-1, 0}, {0, -1}, {4, 0}, {0, 3}, {100, 100}};
  for (const Case& c : outside) {
    SCOPED_TRACE(std::to_string(c.row) + "," + std::to_string(c.col));
    EXPECT_FALSE(g.SetCellText(c.row, c.col, "x", TRUE));
    EXPECT_EQ(g.GetCellText(c.row, c.col), "");
    EXPECT_EQ(g.GetCellImage(c.row, c.col), -1);
    EXPECT_FALSE(g.SetCellState(c.row, c.col, GVIS_SELECTED));
    EXPECT_EQ(g.GetCellControl(c.row, c.col), nullptr);
  }
  EXPECT_TRUE(notes_.empty()) << "nothing is sent for a cell that does not exist";
  EXPECT_FALSE(g.SetRowCount(-1));
  EXPECT_FALSE(g.SetColumnWidth(3, 10));
  EXPECT_FALSE(g.SetColumnWidth(0, -1));
  EXPECT_EQ(g.GetColumnWidth(3), -1);
  EXPECT_EQ(g.GetRowHeight(0), 26);
  EXPECT_EQ(g.GetColumnWidth(0), 50);
  EXPECT_EQ(g.GetColumnTextLimit(0), 256);

  // A new row's cell takes its format from the cell above in the same column.
  g.SetCellFormat(3, 1, DT_CENTER);
  // Row 4 takes its format from row 3 and row 5 from row 4, so the centring reaches both new rows
  // in column 1 while column 0 keeps 0.
  g.SetRowCount(6);
  EXPECT_EQ(g.GetCellFormat(4, 1), static_cast<UINT>(DT_CENTER));
  EXPECT_EQ(g.GetCellFormat(5, 1), static_cast<UINT>(DT_CENTER));
  EXPECT_EQ(g.GetCellFormat(4, 0), 0u);

  // Shrinking below the focus row ends the focus, with -100 for the old focus cell.
  Focus(5, 1);
  g.SetRowCount(3);
  // Only the leaving is reported: no cell takes the focus over, so no GVN_FOCUSED follows.
  EXPECT_EQ(notes_, std::vector<std::string>({Note(GVN_FOCUSLEAVING, 5, 1)}));
  EXPECT_FALSE(g.GetFocusCell().IsValid());
  EXPECT_EQ(g.GetSelectedCount(), 0);
  EXPECT_TRUE(g.RemoveAllCells());
  EXPECT_EQ(g.GetRowCount(), 0);
  EXPECT_EQ(g.GetColumnCount(), 0);
}

TEST_F(GridTest, StretchColumnsSpreadsTheClientWidth) {
  // The difference between the client width and the sum of the widths is divided evenly, and the
  // remainder goes pixel by pixel to the first columns. For 483 the sum is 400, leaving 83 = 5 *
  // 16 + 3: every column gains 16 and the first three one more. For 398 only a remainder of -2 is
  // left, so the first two lose a pixel each.
  struct Case {
    int client;
    std::vector<int> widths;
    std::vector<int> expected;
  } cases[] = {
      {483, {90, 110, 125, 35, 40}, {107, 127, 142, 51, 56}},
      {398, {90, 110, 125, 35, 40}, {89, 109, 125, 35, 40}},
      {400, {90, 110, 125, 35, 40}, {90, 110, 125, 35, 40}},
      {500, {35, 200, 200, 65}, {35, 200, 200, 65}},
      {450, {35, 200, 200, 65}, {22, 187, 188, 53}},  // shrinks by 50 = 4 * 12 + 2
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.client);
    // A grid local to the loop, made without a border so that its client width is the case's
    // number. grid_ stays null in this test, so the handler records nothing.
    CGridCtrl g(1, static_cast<int>(c.widths.size()));
    ASSERT_TRUE(g.Create(RECT{0, 0, c.client, 100}, &host_, 7, WS_CHILD | WS_VISIBLE));
    for (size_t i = 0; i < c.widths.size(); ++i) g.SetColumnWidth(static_cast<int>(i), c.widths[i]);
    g.StretchColumnsToWidth();
    std::vector<int> got;
    for (size_t i = 0; i < c.widths.size(); ++i)
      got.push_back(g.GetColumnWidth(static_cast<int>(i)));
    EXPECT_EQ(got, c.expected);
  }
}

// ---- Mouse ----

TEST_F(GridTest, PressesAndReleasesSendTheirNotificationsInOrder) {
  CGridCtrl& g = MakeGrid(5, 4);
  ClickCell(1, 2);
  // There was no focus cell before, so the list starts with GVN_FOCUSED; later presses report the
  // old cell's leaving first.
  EXPECT_EQ(notes_, std::vector<std::string>(
                        {Note(GVN_FOCUSED, 1, 2), Note(GVN_CLICKED, 1, 2), "command"}));
  EXPECT_EQ(g.GetFocusCell(), (CCellID{1, 2}));
  EXPECT_EQ(g.GetSelectionBounds().minRow, 1);
  EXPECT_EQ(g.GetSelectedCount(), 1);

  notes_.clear();
  ClickCell(3, 0);
  EXPECT_EQ(notes_, std::vector<std::string>({Note(GVN_FOCUSLEAVING, 1, 2), Note(GVN_FOCUSED, 3, 0),
                                              Note(GVN_CLICKED, 3, 0), "command"}));
  // The old cell must lose both flags, or two cells would be drawn as current.
  EXPECT_EQ(g.GetCellState(1, 2) & (GVIS_SELECTED | GVIS_FOCUSED), 0u);
  EXPECT_EQ(g.GetCellState(3, 0), GVIS_FOCUSED | GVIS_SELECTED);

  // Outside every cell: nothing changes, the release still sends -108 but posts no command.
  notes_.clear();
  ClickAt(kClientW - 5, kClientH - 5);
  // Five rows of 26 and four columns of 50 end at 200 by 130, so this point is off the cells. The
  // click report carries the focus cell, which is still row 3, column 0.
  EXPECT_EQ(notes_, std::vector<std::string>({Note(GVN_CLICKED, 3, 0)}));
  EXPECT_EQ(g.GetFocusCell(), (CCellID{3, 0}));

  // A double click on another cell moves the focus there and opens its editor.
  notes_.clear();
  {
    RECT r{};
    g.GetCellRect(4, 3, &r);
    const POINT p = ScreenPoint(r.left + 3, r.top + 3);
    // Time moves on once before the pair and not between the two presses, so they count as one
    // double click and not as a third click after the earlier ones.
    tick_count_advance(1000);
    input_mouse_move(p);
    for (int i = 0; i < 2; ++i) {
      input_mouse_button(VK_LBUTTON, true, p);
      input_mouse_button(VK_LBUTTON, false, p);
    }
    Pump();
  }
  ASSERT_NE(OpenEdit(), nullptr);
  EXPECT_EQ(OpenEdit()->m_row, 4);
  EXPECT_EQ(notes_, std::vector<std::string>({Note(GVN_FOCUSLEAVING, 3, 0), Note(GVN_FOCUSED, 4, 3),
                                              Note(GVN_CLICKED, 4, 3), "command",
                                              Note(GVN_BEGINCHANGE, 4, 3)}))
      << "the second release falls on the open editor";
  ::SetFocus(g.m_hWnd);
  Pump();

  // A press on the focus cell opens its editor on release, with nothing typed into it.
  notes_.clear();
  ClickCell(4, 3);
  CInPlaceEdit* edit = OpenEdit();
  ASSERT_NE(edit, nullptr);
  EXPECT_EQ(edit->GetWindowText(), "4/3");
  // An editor opened with the mouse keeps the arrow keys for its caret; one opened by typing gives
  // them up and closes, as the editor tests below show.
  EXPECT_FALSE(edit->m_exitOnArrows);
  // The editor opens before the click is reported, so GVN_BEGINCHANGE comes first. The focus does
  // not move, so no focus reports appear.
  EXPECT_EQ(notes_, std::vector<std::string>(
                        {Note(GVN_BEGINCHANGE, 4, 3), Note(GVN_CLICKED, 4, 3), "command"}));
}

TEST_F(GridTest, HotTrackingHonoursItsMargins) {
  CGridCtrl& g = MakeGrid(3, 4);
  // This test is about the reports the others leave out.
  record_hot_ = true;
  // Cells are 50 by 26. With margins of 10 and 7, column 1 answers only between 10 pixels from its
  // left and from its right edge, and row 1 only from 7 pixels below its top. So x = 75 counts,
  // while 55 and 95 are within 5 pixels of an edge, and y = 28 is 2 below the top.
  struct Case {
    int margin_x, margin_y;
    int x, y;  // client point
    std::string expected;
  } cases[] = {
      {0, 0, 5, 5, Note(GVN_HOTTRACK, 0, 0)},       {0, 0, 60, 30, Note(GVN_HOTTRACK, 1, 1)},
      {0, 0, 330, 200, Note(GVN_HOTTRACK, -1, -1)},  // beyond the last column and row
      {10, 7, 55, 39, Note(GVN_HOTTRACK, -1, -1)},   // 5 pixels inside the left edge
      {10, 7, 75, 39, Note(GVN_HOTTRACK, 1, 1)},     // well inside
      {10, 7, 75, 28, Note(GVN_HOTTRACK, -1, -1)},   // 2 pixels below the top edge
      {10, 7, 95, 39, Note(GVN_HOTTRACK, -1, -1)},   // 5 pixels inside the right edge
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.expected + " at " + std::to_string(c.x) + "," + std::to_string(c.y));
    ASSERT_TRUE(g.SetHotTrackMargins(c.margin_x, c.margin_y));
    notes_.clear();
    // Sent straight to the grid, so neither the input queue nor the pointer's real position plays
    // a part.
    g.SendMessage(WM_MOUSEMOVE, 0, MAKELPARAM(c.x, c.y));
    EXPECT_EQ(notes_, std::vector<std::string>({c.expected}));
  }
  // With margins a point off every cell sends nothing; a negative margin is refused.
  notes_.clear();
  // The margins of 10 and 7 are still set from the last case; with zero margins the same point
  // reported -1,-1.
  g.SendMessage(WM_MOUSEMOVE, 0, MAKELPARAM(330, 200));
  EXPECT_TRUE(notes_.empty());
  EXPECT_FALSE(g.SetHotTrackMargins(-1, 0));
}

// ---- Keyboard ----

TEST_F(GridTest, KeysMoveTheFocusCellAndWrapAtTheEnds) {
  // Six rows take 156 of the 240 pixels, so all are in view and the paging keys have nothing to
  // scroll; they move the focus to the first or last row instead.
  struct Case {
    const char* what;
    int row, col;  // focus before
    UINT key;
    bool shift;
    int to_row, to_col;
  } cases[] = {
      {"Tab to the next column", 0, 0, VK_TAB, false, 0, 1},
      {"Tab wraps to the next row", 0, 3, VK_TAB, false, 1, 0},
      {"Tab on the last cell goes to the first", 5, 3, VK_TAB, false, 0, 0},
      {"Shift+Tab to the previous column", 2, 2, VK_TAB, true, 2, 1},
      {"Shift+Tab wraps to the previous row", 2, 0, VK_TAB, true, 1, 3},
      {"Shift+Tab on the first cell goes to the last", 0, 0, VK_TAB, true, 5, 3},
      {"Left in the first column stays", 2, 0, VK_LEFT, false, 2, 0},
      {"Up in the first row stays", 0, 2, VK_UP, false, 0, 2},
      {"Right at the last column stays", 1, 3, VK_RIGHT, false, 1, 3},
      {"Down", 1, 1, VK_DOWN, false, 2, 1},
      {"End goes to the last row", 1, 2, VK_END, false, 5, 2},
      {"Home goes to the first row", 4, 2, VK_HOME, false, 0, 2},
      {"Page Down that cannot scroll goes to the last row", 1, 1, VK_NEXT, false, 5, 1},
      {"Page Up that cannot scroll goes to the first row", 3, 1, VK_PRIOR, false, 0, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A fresh grid for each case, so that no selection or focus is left from the one before.
    CGridCtrl& g = MakeGrid(6, 4);
    Focus(c.row, c.col);
    Key(c.key, c.shift);
    EXPECT_EQ(g.GetFocusCell(), (CCellID{c.to_row, c.to_col}));
    // A key that cannot move the focus must be silent, not leave and enter the same cell again.
    if (c.row == c.to_row && c.col == c.to_col) {
      EXPECT_TRUE(notes_.empty());
    } else {
      EXPECT_EQ(notes_, std::vector<std::string>({Note(GVN_FOCUSLEAVING, c.row, c.col),
                                                  Note(GVN_FOCUSED, c.to_row, c.to_col)}));
      EXPECT_EQ(g.GetSelectedCount(), 1);
      EXPECT_EQ(g.GetCellState(c.to_row, c.to_col), GVIS_FOCUSED | GVIS_SELECTED);
    }
  }
}

TEST_F(GridTest, DeleteClearsAnEditableCellOnly) {
  CGridCtrl& g = MakeGrid(3, 3);
  Focus(1, 1);
  Key(VK_DELETE);
  // Clearing a cell reports the same begin, change and end as a pasted cell, without an editor
  // being opened.
  EXPECT_EQ(notes_, std::vector<std::string>({Note(GVN_BEGINCHANGE, 1, 1), Note(GVN_CHANGED, 1, 1),
                                              Note(GVN_ENDCHANGE, 1, 1)}));
  EXPECT_EQ(g.GetCellText(1, 1), "");
  EXPECT_EQ(g.GetFocusCell(), (CCellID{1, 1}));

  // Two separate locks are tried: the read-only flag of one cell, then the switch for the whole
  // grid. Either one must stop the key before any notification.
  g.SetCellState(2, 2, GVIS_READONLY);
  Focus(2, 2);
  Key(VK_DELETE);
  EXPECT_TRUE(notes_.empty());
  EXPECT_EQ(g.GetCellText(2, 2), "2/2");

  g.SetEditable(FALSE);
  Focus(0, 0);
  Key(VK_DELETE);
  EXPECT_TRUE(notes_.empty());
  EXPECT_EQ(g.GetCellText(0, 0), "0/0");
}

TEST_F(GridTest, GridAsksForTabOnlyWithoutCtrl) {
  CGridCtrl& g = MakeGrid(2, 2);
  // This answer tells the dialog's keyboard handling which keys the grid wants for itself. With
  // Ctrl down, or with Tab handling switched off, Tab is left to the dialog.
  EXPECT_EQ(g.SendMessage(WM_GETDLGCODE), DLGC_WANTARROWS | DLGC_WANTCHARS | DLGC_WANTTAB);
  input_key(VK_CONTROL, true);
  // The key has to be pumped through before the grid is asked, since its answer depends on the
  // state of Ctrl.
  Pump();
  EXPECT_EQ(g.SendMessage(WM_GETDLGCODE), DLGC_WANTARROWS | DLGC_WANTCHARS);
  input_key(VK_CONTROL, false);
  Pump();
  g.SetHandleTabKey(FALSE);
  EXPECT_EQ(g.SendMessage(WM_GETDLGCODE), DLGC_WANTARROWS | DLGC_WANTCHARS);
}

// ---- Scrolling ----

TEST_F(GridTest, ScrollingByKeysAndMessagesKeepsTheFocusCellAndControlsInPlace) {
  // Forty rows take 1040 pixels against a view of 240, so the grid must scroll. Each row has a
  // check box in column 3 whose window has to travel with its cell.
  CGridCtrl& g = MakeGrid(40, 4);
  for (int r = 0; r < 40; ++r) {
    g.SetCellBkColour(r, 3, GetSysColor(COLOR_WINDOW));
    g.AddCellCheckBox(r, 3, FALSE, TRUE);
  }
  Pump();
  SCROLLINFO info{};
  info.cbSize = sizeof(info);
  info.fMask = SIF_ALL;
  ASSERT_TRUE(GetScrollInfo(g.m_hWnd, SB_VERT, &info));
  RECT client{};
  g.GetClientRect(&client);
  // The bar counts pixels, not rows: its range ends at 1039 and its page is the client height.
  EXPECT_EQ(info.nMax, 40 * 26 - 1);
  EXPECT_EQ(static_cast<int>(info.nPage), client.bottom);

  auto first_row = [&] { return g.GetTopLeftNonFixedCell().row; };
  // Checks every hosted box against its cell: hidden when the cell is out of view, otherwise
  // visible, level with the cell's top and within its sides.
  auto boxes_follow = [&] {
    for (int r = 0; r < 40; ++r) {
      CWnd* box = g.GetCellControl(r, 3);
      ASSERT_NE(box, nullptr);
      if (!g.IsCellVisible(r, 3)) {
        EXPECT_FALSE(box->IsWindowVisible()) << "row " << r;
        continue;
      }
      RECT cell{};
      RECT at{};
      g.GetCellRect(r, 3, &cell);
      box->GetWindowRect(&at);
      // A null source window means screen coordinates, and the count of 2 converts both corners of
      // the rectangle.
      MapWindowPoints(nullptr, g.m_hWnd, reinterpret_cast<POINT*>(&at), 2);
      EXPECT_TRUE(box->IsWindowVisible()) << "row " << r;
      EXPECT_EQ(at.top, cell.top) << "row " << r;
      EXPECT_GE(at.left, cell.left) << "row " << r;
      // A cell rectangle's right edge is its last pixel, while a window rectangle ends one past
      // it; hence the added 1.
      EXPECT_LE(at.right, cell.right + 1) << "row " << r;
    }
  };

  g.SendMessage(WM_VSCROLL, SB_LINEDOWN);
  EXPECT_EQ(first_row(), 1);
  g.SendMessage(WM_VSCROLL, SB_LINEUP);
  EXPECT_EQ(first_row(), 0);
  g.SendMessage(WM_VSCROLL, SB_LINEUP);
  EXPECT_EQ(first_row(), 0) << "nothing above the first row";
  g.SendMessage(WM_VSCROLL, SB_PAGEDOWN);
  // Nine whole rows fit in the view, so a page moves by about that many; the exact step is left
  // open.
  EXPECT_GT(first_row(), 7);
  g.SendMessage(WM_VSCROLL, SB_BOTTOM);
  EXPECT_TRUE(g.IsCellVisible(39, 0));
  boxes_follow();
  g.SendMessage(WM_VSCROLL, SB_TOP);
  EXPECT_EQ(first_row(), 0);
  boxes_follow();

  // Down past the bottom scrolls the new focus cell into view.
  Focus(0, 0);
  // Twelve steps from row 0 end on row 12, past the rows that fit in the first view, so the grid
  // has to scroll by itself on the way.
  for (int i = 0; i < 12; ++i) Key(VK_DOWN);
  EXPECT_EQ(g.GetFocusCell(), (CCellID{12, 0}));
  EXPECT_TRUE(g.IsCellVisible(12, 0));
  EXPECT_GT(first_row(), 0);
  boxes_follow();
  // Tab on the last cell wraps to the first, which ends in view again.
  Key(VK_END);
  // The starting cell is set outright, so the wrap is tested from the very last column, which End
  // alone does not reach.
  Focus(39, 3);
  Key(VK_TAB);
  EXPECT_EQ(g.GetFocusCell(), (CCellID{0, 0}));
  EXPECT_TRUE(g.IsCellVisible(0, 0));
  // Shift+Tab from the first cell back to the last.
  Key(VK_TAB, true);
  EXPECT_EQ(g.GetFocusCell(), (CCellID{39, 3}));
  EXPECT_TRUE(g.IsCellVisible(39, 3));
  boxes_follow();
  // Page Up from the bottom moves the focus up by as many rows as the view moved.
  const int before = first_row();
  Key(VK_PRIOR);
  EXPECT_EQ(g.GetFocusCell().row, 39 - (before - first_row()));
  // The thumb: the track position is taken.
  g.SendMessage(WM_VSCROLL, SB_TOP);
  // The message below carries no position, so the grid has to take it from the bar: 5 * 26 = 130
  // pixels is the top of row 5.
  SetScrollPos(g.m_hWnd, SB_VERT, 26 * 5, FALSE);
  g.SendMessage(WM_VSCROLL, SB_THUMBPOSITION);
  EXPECT_EQ(first_row(), 5);
  boxes_follow();
}

TEST_F(GridTest, ScrollBarClicksScrollTheGrid) {
  CGridCtrl& g = MakeGrid(40, 4);
  RECT window{};
  g.GetWindowRect(&window);
  // The down arrow of the vertical bar, at the bottom right above the corner.
  const int arrow = GetSystemMetrics(SM_CYVSCROLL);
  // Half an arrow's height above the lower edge and 3 pixels in from the right falls on the arrow.
  // One press and release scrolls one row.
  const POINT p{window.right - 3, window.bottom - arrow / 2 - 1};
  input_mouse_move(p);
  input_mouse_button(VK_LBUTTON, true, p);
  input_mouse_button(VK_LBUTTON, false, p);
  Pump();
  EXPECT_EQ(g.GetTopLeftNonFixedCell().row, 1);
}

// ---- The in-place editor ----

TEST_F(GridTest, TheFirstCharacterDecidesWhatReachesTheEditor) {
  struct Case {
    const char* what;
    // As character codes, 40 is the opening bracket and 39 the quote; as key codes, the same
    // numbers are Down and Right. The grid must not take one for the other when it passes on the
    // first input.
    UINT ch;
    std::string text;  // the editor's text after opening
  } cases[] = {
      // The editor puts the caret where a new text leaves it, at the start.
      {"a letter is the first input", 'x', "x1/1"},
      {"a space only opens", ' ', "1/1"},
      {"Enter only opens", VK_RETURN, "1/1"},
      // Characters whose codes equal the navigation keys' codes are typed text all the same.
      {"an opening bracket is the first input", '(', "(1/1"},
      {"a quote is the first input", '\'', "'1/1"},
      {"Escape ends the editor at once", VK_ESCAPE, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CGridCtrl& g = MakeGrid(3, 3);
    Focus(1, 1);
    // Sent directly as a character, with no key press before it, so only the grid's handling of
    // the character is tested.
    g.SendMessage(WM_CHAR, c.ch);
    CInPlaceEdit* edit = OpenEdit();
    // Escape opens an editor that ends within the same call, so its absence is checked at once,
    // and the text again after any messages still waiting have been handled.
    if (c.ch == VK_ESCAPE) {
      EXPECT_EQ(edit, nullptr);
      EXPECT_EQ(g.GetCellControl(1, 1), nullptr) << "an editor that ended is not the cell's";
      Pump();
      EXPECT_EQ(g.GetCellText(1, 1), "1/1");
      continue;
    }
    ASSERT_NE(edit, nullptr);
    EXPECT_EQ(edit->GetWindowText(), c.text);
    // Opened from the keyboard, so the arrow keys will end the edit instead of moving the caret.
    EXPECT_TRUE(edit->m_exitOnArrows);
    EXPECT_EQ(notes_, std::vector<std::string>({Note(GVN_BEGINCHANGE, 1, 1)}));
    Key(VK_ESCAPE);
    EXPECT_EQ(g.GetCellText(1, 1), "1/1") << "Escape keeps the text";
    EXPECT_EQ(::GetFocus(), g.m_hWnd);
  }
}

TEST_F(GridTest, EditsCommitOnceAndOnlyWhenChanged) {
  CGridCtrl& g = MakeGrid(3, 3);
  Focus(0, 1);
  // Typing opens the editor; Tab ends it, the new text lands and -101 follows -105.
  input_type_text("abc");
  Pump();
  ASSERT_NE(OpenEdit(), nullptr);
  Key(VK_TAB);
  EXPECT_EQ(g.GetCellText(0, 1), "abc0/1");
  EXPECT_EQ(notes_,
            std::vector<std::string>({Note(GVN_BEGINCHANGE, 0, 1), Note(GVN_CHANGED, 0, 1)}));
  EXPECT_EQ(g.GetFocusCell(), (CCellID{0, 1})) << "the key that ended the edit moves nothing";
  EXPECT_EQ(g.GetCellControl(0, 1), nullptr) << "the closed editor is no longer the cell's";

  // An editor opened by typing ends on Left; the cell's text is unchanged, so no -101.
  notes_.clear();
  // Enter opens the editor without putting a character in, so leaving it again has no change to
  // report.
  g.SendMessage(WM_CHAR, VK_RETURN);
  ASSERT_NE(OpenEdit(), nullptr);
  Key(VK_LEFT);
  EXPECT_EQ(OpenEdit(), nullptr);
  EXPECT_EQ(notes_, std::vector<std::string>({Note(GVN_BEGINCHANGE, 0, 1)}));

  // One opened by the mouse moves its caret on Left; Ctrl+Left ends it.
  ClickCell(0, 1);
  ASSERT_NE(OpenEdit(), nullptr);
  Key(VK_LEFT);
  ASSERT_NE(OpenEdit(), nullptr);
  // Ctrl makes the arrow end the edit even in an editor that otherwise keeps the arrows for its
  // caret.
  Key(VK_LEFT, false, true);
  EXPECT_EQ(OpenEdit(), nullptr);

  // A read-only cell, or a grid that is not editable, opens no editor.
  g.SetCellState(2, 2, GVIS_READONLY);
  Focus(2, 2);
  g.SendMessage(WM_CHAR, 'q');
  EXPECT_EQ(OpenEdit(), nullptr);
  EXPECT_TRUE(notes_.empty());
  // A character typed with Ctrl held opens none either.
  Focus(1, 1);
  input_key(VK_CONTROL, true);
  // Lets Ctrl take effect before the character arrives; otherwise the grid would treat it as plain
  // typing.
  Pump();
  g.SendMessage(WM_CHAR, 'q');
  input_key(VK_CONTROL, false);
  Pump();
  EXPECT_EQ(OpenEdit(), nullptr);
}

TEST_F(GridTest, TheEditorGrowsWithItsTextUpToTheGridsRightEdge) {
  CGridCtrl& g = MakeGrid(2, 3);
  // Three columns of 100 in a view of 350: the edited cell starts at 100, which leaves the editor
  // room to grow to 250 pixels.
  for (int c = 0; c < 3; ++c) g.SetColumnWidth(c, 100);
  // Emptied, so that the editor's width depends only on what is typed.
  g.SetCellText(0, 1, "");
  Focus(0, 1);
  g.SendMessage(WM_CHAR, 'a');
  CInPlaceEdit* edit = OpenEdit();
  ASSERT_NE(edit, nullptr);
  RECT start{};
  edit->GetWindowRect(&start);
  EXPECT_EQ(start.right - start.left, 100);
  input_type_text("bcdefghijklmnopqrstuvwxyz");
  Pump();
  RECT grown{};
  edit->GetWindowRect(&grown);
  EXPECT_GT(grown.right - grown.left, 100);
  input_type_text(" and a good deal more text than the grid is wide at all");
  Pump();
  RECT wide{};
  edit->GetWindowRect(&wide);
  MapWindowPoints(nullptr, g.m_hWnd, reinterpret_cast<POINT*>(&wide), 2);
  // The left edge stays on the cell while the right one moves, until it stops at the client width
  // of 350.
  EXPECT_EQ(wide.left, 100);
  EXPECT_EQ(wide.right, kClientW) << "never past the grid's right edge";
}

TEST_F(GridTest, HostedCheckBoxesFollowTheirFlags) {
  CGridCtrl& g = MakeGrid(4, 4);
  // Ten pixels is less than a check box's width, which sets up the narrow case of the placement
  // checks below.
  g.SetColumnWidth(0, 10);
  for (int r = 0; r < 4; ++r) g.SetCellBkColour(r, 3, GetSysColor(COLOR_WINDOW));
  g.AddCellCheckBox(0, 3, FALSE, TRUE);   // one-way
  g.AddCellCheckBox(1, 3, FALSE, FALSE);  // two-way
  g.AddCellCheckBox(2, 3, TRUE, FALSE);   // read-only
  g.AddCellCheckBox(3, 0, FALSE, FALSE);  // in a cell narrower than a check box
  // Adding a check box sends GVN_FOCUSLEAVING for its cell, even though no cell has the focus yet.
  // The random test has to allow for this when it adds rows.
  EXPECT_EQ(notes_,
            std::vector<std::string>({Note(GVN_FOCUSLEAVING, 0, 3), Note(GVN_FOCUSLEAVING, 1, 3),
                                      Note(GVN_FOCUSLEAVING, 2, 3), Note(GVN_FOCUSLEAVING, 3, 0)}));
  Pump();
  // Presses the middle of the box's own window, so the box gets the click and not the cell behind
  // it.
  auto click_box = [&](int row, int col) {
    CWnd* box = g.GetCellControl(row, col);
    RECT r{};
    box->GetWindowRect(&r);
    const POINT p{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
    input_mouse_move(p);
    input_mouse_button(VK_LBUTTON, true, p);
    input_mouse_button(VK_LBUTTON, false, p);
    Pump();
  };
  struct Case {
    const char* what;
    int row;
    // One-way reports once, since the second and third clicks change nothing; two-way reports each
    // of its three changes; read-only reports none.
    std::vector<bool> checks;  // after each of three clicks
    int reports;
  } cases[] = {
      {"one-way stays checked", 0, {true, true, true}, 1},
      {"two-way toggles", 1, {true, false, true}, 3},
      {"read-only never changes", 2, {false, false, false}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    notes_.clear();
    for (bool expected : c.checks) {
      click_box(c.row, 3);
      BOOL enabled = FALSE;
      EXPECT_EQ(g.GetCellCheck(c.row, 3, &enabled) != FALSE, expected);
      // Read-only is not the same as disabled: such a box refuses the click but still answers that
      // it is enabled.
      EXPECT_TRUE(enabled);
    }
    EXPECT_EQ(static_cast<int>(notes_.size()), c.reports);
    for (const std::string& n : notes_) EXPECT_EQ(n, Note(GVN_CHANGED, c.row, 3));
  }
  // Placement: centred in a wide cell, at the left edge of a narrow one.
  const int w = GetSystemMetrics(SM_CXVSCROLL);
  RECT cell{};
  RECT box{};
  g.GetCellRect(1, 3, &cell);
  g.GetCellControl(1, 3)->GetWindowRect(&box);
  MapWindowPoints(nullptr, g.m_hWnd, reinterpret_cast<POINT*>(&box), 2);
  // The cell's right edge is its last pixel, so a 50-pixel column spans 49 here. A box 17 wide
  // would start (49 - 17) / 2 = 16 pixels in.
  EXPECT_EQ(box.left, cell.left + (cell.right - cell.left - w) / 2);
  EXPECT_EQ(box.right - box.left, w);
  g.GetCellRect(3, 0, &cell);
  g.GetCellControl(3, 0)->GetWindowRect(&box);
  MapWindowPoints(nullptr, g.m_hWnd, reinterpret_cast<POINT*>(&box), 2);
  EXPECT_EQ(box.left, cell.left);

  // SetCellCheck sets and disables; a cell without a control is left alone.
  g.SetCellCheck(1, 3, BST_UNCHECKED, FALSE);
  BOOL enabled = TRUE;
  // The out parameter starts as TRUE, so that the FALSE below is known to come from the call.
  EXPECT_FALSE(g.GetCellCheck(1, 3, &enabled));
  EXPECT_FALSE(enabled);
  g.SetCellCheck(1, 1, BST_CHECKED, FALSE);
  EXPECT_FALSE(g.GetCellCheck(1, 1, &enabled));
  EXPECT_FALSE(enabled);
  // A typed character on a cell with a control opens no editor.
  Focus(1, 3);
  g.SendMessage(WM_CHAR, 'z');
  EXPECT_EQ(OpenEdit(), nullptr);
  // Cutting the cell removes its check box.
  Focus(1, 3);
  // Ctrl+X on a cell with a control takes the control away, after which the cell answers as one
  // that never had a box.
  Key('X', false, true);
  EXPECT_EQ(g.GetCellControl(1, 3), nullptr);
  EXPECT_FALSE(g.GetCellCheck(1, 3, &enabled));
  EXPECT_FALSE(enabled);
}

// Counts the clicks that reach OnClicked, so a test can see that a press arrived at the button and
// not at the grid.
class CountingIndicator : public CInPlaceBitmapButton {
 public:
  void OnClicked() override { ++clicks; }
  int clicks = 0;
};

TEST_F(GridTest, BitmapButtonsSitBesideAFieldOrInACell) {
  // Twelve rows take 312 pixels, so row 11 starts at 286, below the view of 240, and has to be
  // scrolled to.
  CGridCtrl& g = MakeGrid(12, 5);
  CStatic field;
  ASSERT_TRUE(field.Create("", WS_CHILD | WS_VISIBLE, RECT{100, 300, 200, 320}, &host_, 50));
  CountingIndicator beside;
  ASSERT_TRUE(beside.CreateBesideControl(&field, 51));
  RECT r{};
  beside.GetWindowRect(&r);
  MapWindowPoints(nullptr, host_.m_hWnd, reinterpret_cast<POINT*>(&r), 2);
  // The field ends at 200, and the button stands 4 pixels to its right, level with its top.
  EXPECT_EQ(r.left, 204);
  EXPECT_EQ(r.top, 300);

  // Made with new because the grid takes it over and deletes it with the cell. The button beside
  // the field is not the grid's and lives on the stack.
  auto* in_cell = new CountingIndicator;
  in_cell->m_shown = TRUE;
  g.AddCellBitmapButton(11, 4, in_cell);
  EXPECT_EQ(g.GetCellControlKind(11, 4), GVCK_BITMAPBUTTON);
  EXPECT_EQ(in_cell->m_row, 11);
  EXPECT_EQ(in_cell->m_col, 4);
  EXPECT_FALSE(in_cell->IsWindowVisible()) << "row 11 starts below the view";
  g.SendMessage(WM_VSCROLL, SB_BOTTOM);
  // The control was added while its cell was out of view, so the scroll both places and shows it.
  EXPECT_TRUE(in_cell->IsWindowVisible());
  RECT cell{};
  g.GetCellRect(11, 4, &cell);
  in_cell->GetWindowRect(&r);
  MapWindowPoints(nullptr, g.m_hWnd, reinterpret_cast<POINT*>(&r), 2);
  EXPECT_EQ(r.left, cell.left);
  EXPECT_EQ(r.top, cell.top);
  const POINT p{(cell.left + cell.right) / 2, (cell.top + cell.bottom) / 2};
  POINT s = p;
  ClientToScreen(g.m_hWnd, &s);
  input_mouse_move(s);
  input_mouse_button(VK_LBUTTON, true, s);
  input_mouse_button(VK_LBUTTON, false, s);
  Pump();
  EXPECT_EQ(in_cell->clicks, 1);
  // The grid owns it: clearing the cells deletes it (ASan would see a leak or a double free).
  g.RemoveAllCells();
}

// ---- Clipboard ----

TEST_F(GridTest, CopyPutsTheSelectedBlockOnTheClipboard) {
  CGridCtrl& g = MakeGrid(4, 4);
  g.SetCellText(1, 1, "");
  // The copied block is the bounding rectangle of the selection. Cells (0,0) and (2,2) span three
  // rows and three columns, so each line has two Tabs and the middle one nothing else. A selected
  // empty cell gives a space, an unselected cell gives no text at all.
  struct Case {
    const char* what;
    std::vector<std::pair<int, int>> selected;
    std::string text;
  } cases[] = {
      {"an empty cell is one space", {{1, 1}}, " "},
      {"two rows of two", {{2, 2}, {2, 3}, {3, 2}, {3, 3}}, "2/2\t2/3\n3/2\t3/3"},
      {"unselected cells keep their Tabs", {{0, 0}, {2, 2}}, "0/0\t\t\n\t\t\n\t\t2/2"},
      {"one row", {{0, 1}, {0, 2}}, "0/1\t0/2"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A range of -1 clears the selection left by the case before.
    g.SelectRange(-1, -1, -1, -1);
    // Flags are set cell by cell, which allows a selection with gaps; SelectRange would give a
    // full rectangle.
    for (auto [r, col] : c.selected) g.SetCellState(r, col, GVIS_SELECTED);
    g.SetCurrentCell(c.selected[0].first, c.selected[0].second);
    ::SetFocus(g.m_hWnd);
    Key('C', false, true);
    EXPECT_EQ(ReadClipboard(), c.text);
  }
}

TEST_F(GridTest, PasteWritesTokensIntoEditableCellsOnly) {
  // Tokens fill the cells to the right of the focus cell and lines the rows below it. What runs
  // past the last column is dropped: from column 3, "x", Tab, "y" writes only x.
  struct Case {
    const char* what;
    std::string text;
    bool commas;
    int row, col;                       // the focus cell
    std::vector<std::string> expected;  // rows 0..2 joined by '|'
  } cases[] = {
      {"two Tabs make one separator", "a\t\tb", true, 0, 0, {"a|b|0/2|0/3", "1/0|1/1|1/2|1/3"}},
      {"a comma separates by default",
       "Springfield, Illinois",
       true,
       0,
       0,
       {"Springfield|Illinois|0/2|0/3", "1/0|1/1|1/2|1/3"}},
      {"without commas a place stays whole",
       "Springfield, Illinois",
       false,
       0,
       1,
       {"0/0|Springfield, Illinois|0/2|0/3", "1/0|1/1|1/2|1/3"}},
      {"at the last column only the first token",
       "x\ty\nz\tw",
       true,
       0,
       3,
       {"0/0|0/1|0/2|x", "1/0|1/1|1/2|z"}},
      {"a final line feed adds no line", "p\n", true, 0, 0, {"p|0/1|0/2|0/3", "1/0|1/1|1/2|1/3"}},
      {"an empty line is one space", "p\n\nq", true, 0, 0, {"p|0/1|0/2|0/3", "|1/1|1/2|1/3"}},
      {"tokens are trimmed", "  p \r\n q\t r ", true, 0, 0, {"p|0/1|0/2|0/3", "q|r|1/2|1/3"}},
      // A read-only cell and a cell with a check box keep what they show.
      {"read-only and hosted cells are skipped",
       "a\tb\tc\td\ne\tf\tg\th",
       true,
       0,
       0,
       {"a|0/1|c|0/3", "e|f|g|1/3"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CGridCtrl& g = MakeGrid(3, 4);
    // With commas splitting, a place such as "Springfield, Illinois" lands in two cells; without,
    // it stays in one.
    g.SetPasteSplitsAtCommas(c.commas ? TRUE : FALSE);
    // The extra set-up is tied to the start of the case's name, so renaming that case would run it
    // on a plain grid.
    if (std::string(c.what).starts_with("read-only")) {
      g.SetCellState(0, 1, GVIS_READONLY);
      g.SetCellBkColour(0, 3, GetSysColor(COLOR_WINDOW));
      g.AddCellCheckBox(0, 3, FALSE, TRUE);
      // Skipped cells still use up their token: with b refused at column 1, c lands in column 2
      // and does not move up.
      g.AddCellCheckBox(1, 3, FALSE, TRUE);
    }
    PutClipboard(c.text);
    Focus(c.row, c.col);
    Key('V', false, true);
    for (int r = 0; r < 2; ++r) {
      std::string line;
      for (int col = 0; col < 4; ++col) {
        if (col > 0) line += "|";
        line += g.GetCellText(r, col);
      }
      EXPECT_EQ(line, c.expected[r]) << "row " << r;
    }
    // Each written cell: -105, -101, -106.
    ASSERT_GE(notes_.size(), 3u);
    // The first cell written is the focus cell, so the list must open with one full round of
    // begin, change and end.
    EXPECT_EQ(notes_[0].substr(0, 5), "-105:");
    EXPECT_EQ(notes_[1].substr(0, 5), "-101:");
    EXPECT_EQ(notes_[2].substr(0, 5), "-106:");
  }
}

TEST_F(GridTest, PasteIntoAReadOnlyStartCellDoesNothing) {
  // A locked focus cell refuses the whole paste: the editable neighbour at (0,1) stays as it is
  // too. Inside a larger block such a cell is only skipped.
  CGridCtrl& g = MakeGrid(2, 2);
  g.SetCellState(0, 0, GVIS_READONLY);
  PutClipboard("x\ty");
  Focus(0, 0);
  Key('V', false, true);
  EXPECT_EQ(g.GetCellText(0, 0), "0/0");
  EXPECT_EQ(g.GetCellText(0, 1), "0/1");
  EXPECT_TRUE(notes_.empty());
  struct Case {
    UINT id;
    BOOL enabled;
  } commands[] = {{ID_EDIT_COPY, TRUE},
                  {ID_EDIT_CUT, TRUE},
                  {ID_EDIT_PASTE, FALSE},  // the focus cell is read-only
                  {ID_EDIT_SELECT_ALL, FALSE}};
  for (const Case& c : commands) EXPECT_EQ(g.IsEditCommandEnabled(c.id), c.enabled) << c.id;
  Focus(1, 1);
  EXPECT_TRUE(g.IsEditCommandEnabled(ID_EDIT_PASTE));
  // With the whole grid locked, Cut is refused as well as Paste; the read-only flag of the focus
  // cell stopped only Paste.
  g.SetEditable(FALSE);
  EXPECT_FALSE(g.IsEditCommandEnabled(ID_EDIT_CUT));
  EXPECT_FALSE(g.IsEditCommandEnabled(ID_EDIT_PASTE));
  g.SetEditable(TRUE);
  // Select All with single-cell selection changes nothing.
  Key('A', false, true);
  EXPECT_EQ(g.GetSelectedCount(), 1);
}

// ---- Painting ----

TEST_F(GridTest, PaintingShowsFocusSelectionLinesAndFixedCells) {
  CGridCtrl& g = MakeGrid(6, 4, 1, 1);
  // Needed for the block selected below, which covers more than one cell.
  g.SetMultiCellSelection(TRUE);
  const COLORREF window = GetSysColor(COLOR_WINDOW);
  const COLORREF highlight = GetSysColor(COLOR_HIGHLIGHT);
  const COLORREF face = GetSysColor(COLOR_BTNFACE);
  for (int r = 0; r < 6; ++r) {
    // Texts are emptied so that the probes meet backgrounds and not letters.
    for (int c = 0; c < 4; ++c) g.SetCellText(r, c, "");
  }
  g.SelectRange(2, 2, 3, 3);
  ::SetFocus(g.m_hWnd);
  g.SetCurrentCell(2, 2);
  g.Invalidate();
  Pump();
  RECT focus{};
  RECT selected{};
  RECT plain{};
  g.GetCellRect(2, 2, &focus);
  g.GetCellRect(3, 3, &selected);
  g.GetCellRect(4, 1, &plain);
  const int mid = (focus.top + focus.bottom) / 2;
  // Each probe is one client pixel. Rows are 26 high and columns 50 wide, so (25, 119) lies in row
  // 4 of the fixed column, (75, 0) on the top edge of column 1, and (49, 130) on the last pixel of
  // column 0 in row 5.
  struct Probe {
    const char* what;
    int x, y;
    COLORREF colour;
  } probes[] = {
      {"the focus cell's frame", focus.left, mid, RGB(0, 0, 0)},
      {"inside the focus cell: its own background", focus.left + 5, mid, window},
      {"a selected cell", selected.left + 5, selected.top + 5, highlight},
      {"an unselected cell", plain.left + 5, plain.top + 5, window},
      {"the grid line at a cell's right edge", plain.right, plain.top + 5, RGB(192, 192, 192)},
      {"the grid line at a cell's bottom", plain.left + 5, plain.bottom, RGB(192, 192, 192)},
      {"a fixed cell's face", 25, 80 + 13 + 26, face},
      {"a raised fixed cell: light top edge", 75, 0, GetSysColor(COLOR_BTNHIGHLIGHT)},
      {"a raised fixed cell: dark right edge", 49, 130, GetSysColor(COLOR_3DDKSHADOW)},
      {"beyond the last column: grid background", kClientW - 5, 10, window},
  };
  for (const Probe& p : probes) {
    EXPECT_EQ(Pixel(p.x, p.y), p.colour) << p.what;
  }
  // The fixed cells of the focus row and column are drawn sunken: no light top edge, a shadow.
  RECT fixed_col{};
  // The header above the focus cell at (2, 2). It is drawn the other way round from the raised
  // headers, so its top edge is dark and its bottom edge light.
  g.GetCellRect(0, 2, &fixed_col);
  EXPECT_NE(Pixel(fixed_col.left + 5, fixed_col.top), GetSysColor(COLOR_BTNHIGHLIGHT));
  EXPECT_EQ(Pixel(fixed_col.left + 5, fixed_col.top), GetSysColor(COLOR_3DDKSHADOW))
      << "a sunken edge is dark at the top";
  EXPECT_EQ(Pixel(fixed_col.left + 5, fixed_col.bottom), GetSysColor(COLOR_3DLIGHT))
      << "and light at the bottom";
  // Text is drawn in the cell.
  g.SetCellText(4, 1, "WWWW");
  Pump();
  // Counts dark pixels over the cell. More than ten shows that letters were drawn, without
  // depending on the shape of a particular font.
  int dark = 0;
  for (int x = plain.left; x < plain.right; ++x) {
    for (int y = plain.top; y < plain.bottom; ++y)
      dark += (Pixel(x, y) & 0xFFFFFF) < 0x404040 ? 1 : 0;
  }
  EXPECT_GT(dark, 10);
}

TEST_F(GridTest, ASystemColourChangeMovesTheDefaultBackgroundToShadow) {
  CGridCtrl& g = MakeGrid(2, 2);
  g.SendMessage(WM_SYSCOLORCHANGE);
  EXPECT_EQ(g.GetGridBkColor(), GetSysColor(COLOR_BTNSHADOW));
  g.Invalidate();
  Pump();
  // Two columns and two rows cover 100 by 52, so this corner is past the last cell and shows the
  // grid's own background. The cells' background stays the window colour.
  EXPECT_EQ(Pixel(kClientW - 5, kClientH - 5), GetSysColor(COLOR_BTNSHADOW));
  EXPECT_EQ(g.GetTextBkColor(), GetSysColor(COLOR_WINDOW));
}

// ---- What no dialog reaches: fixed cells, multi-cell selection, sorting, fonts ----

TEST_F(GridTest, MultiCellSelectionExtendsWithShiftAndTheAutoScrollTimer) {
  CGridCtrl& g = MakeGrid(40, 4, 1, 1);
  g.SetMultiCellSelection(TRUE);
  // Extending with Shift needs several things at once: multi-cell selection on, single-cell
  // selection off and extension by keys on.
  g.SetSingleCellSelection(FALSE);
  g.SetExtendWithKeys(TRUE);
  ClickCell(2, 1);
  Key(VK_DOWN, true);
  Key(VK_RIGHT, true);
  // The click starts the block at (2,1); Shift+Down and Shift+Right move its far corner to (3,2),
  // which makes four cells.
  const CCellRange bounds = g.GetSelectionBounds();
  EXPECT_EQ(bounds.minRow, 2);
  EXPECT_EQ(bounds.minCol, 1);
  EXPECT_EQ(bounds.maxRow, 3);
  EXPECT_EQ(bounds.maxCol, 2);
  EXPECT_EQ(g.GetSelectedCount(), 4);
  Key('C', false, true);
  EXPECT_EQ(ReadClipboard(), "2/1\t2/2\n3/1\t3/2");

  // A press held while the pointer leaves the bottom of the grid: the timer scrolls and selects.
  RECT r{};
  g.GetCellRect(4, 1, &r);
  const POINT press = ScreenPoint(r.left + 3, r.top + 3);
  tick_count_advance(1000);
  input_mouse_move(press);
  input_mouse_button(VK_LBUTTON, true, press);
  Pump();
  EXPECT_EQ(g.GetMouseMode(), CGridCtrl::MOUSE_SELECT_CELLS);
  // Forty pixels below the client area, with the button still down. No further move is sent, so
  // any later scrolling comes from the timer.
  input_mouse_move(ScreenPoint(r.left + 3, kClientH + 40));
  Pump();
  for (int i = 0; i < 12; ++i) {
    // Time moves only when told to: twelve steps of 30 are 360 milliseconds, and each is pumped so
    // that a timer that has come due gets handled.
    tick_count_advance(30);
    Pump();
  }
  // Row 1 is the first row below the fixed one when nothing is scrolled, so anything above 1 means
  // the view has moved.
  EXPECT_GT(g.GetTopLeftNonFixedCell().row, 1) << "the view followed the pointer down";
  EXPECT_GT(g.GetSelectionBounds().maxRow, 4);
  input_mouse_button(VK_LBUTTON, false, ScreenPoint(r.left + 3, kClientH + 40));
  Pump();
  EXPECT_EQ(g.GetMouseMode(), CGridCtrl::MOUSE_NOTHING);
  // The position after the release is the yardstick: 200 milliseconds more must not move the view.
  const int first = g.GetTopLeftNonFixedCell().row;
  tick_count_advance(200);
  Pump();
  EXPECT_EQ(g.GetTopLeftNonFixedCell().row, first) << "the timer ends with the press";

  // A press in a fixed cell changes nothing.
  notes_.clear();
  const CCellID focus = g.GetFocusCell();
  // The point (5, 5) is in the fixed corner. The release is still reported, with the unchanged
  // focus cell, but the focus does not move.
  ClickAt(5, 5);
  EXPECT_EQ(g.GetFocusCell(), focus);
  EXPECT_EQ(notes_, std::vector<std::string>({Note(GVN_CLICKED, focus.row, focus.col), "command"}));
}

TEST_F(GridTest, ListModeSortsByAClickedHeader) {
  CGridCtrl& g = MakeGrid(5, 2, 1, 0);
  const char* names[] = {"Name", "Miller", "Adams", "Young", "Baker"};
  for (int r = 0; r < 5; ++r) {
    g.SetCellText(r, 0, names[r]);
    // Every row gets its own height, so that it can be followed through the sort: Adams in row 2
    // has 22 and takes it along to row 1.
    g.SetRowHeight(r, 20 + r);
  }
  g.SetListMode(TRUE);
  g.SetSortOnHeaderClick(TRUE);
  // Calls the header's click handler directly, without mouse input.
  g.ClickFixedRowCell(CCellID{0, 0});
  std::string order;
  for (int r = 1; r < 5; ++r) order += g.GetCellText(r, 0) + " ";
  EXPECT_EQ(order, "Adams Baker Miller Young ");
  EXPECT_EQ(g.GetRowHeight(1), 22) << "heights move with their rows";
  // The second column's text still names the old row, which shows that whole rows move and not
  // just the sorted column.
  EXPECT_EQ(g.GetCellText(1, 1), "2/1");
  g.ClickFixedRowCell(CCellID{0, 0});
  order.clear();
  for (int r = 1; r < 5; ++r) order += g.GetCellText(r, 0) + " ";
  EXPECT_EQ(order, "Young Miller Baker Adams ") << "the same column again sorts descending";
  EXPECT_EQ(g.GetCellText(0, 0), "Name") << "the fixed row stays";
}

TEST_F(GridTest, AFontSetsTheMarginAndTheDefaultSizes) {
  CGridCtrl& g = MakeGrid(2, 2);
  EXPECT_EQ(g.SendMessage(WM_GETFONT), 0) << "no font object before WM_SETFONT";
  LOGFONT lf{};
  // A negative height asks for the height of the characters themselves, without the leading above
  // them.
  lf.lfHeight = -20;
  std::strcpy(lf.lfFaceName, "Sans");
  HFONT font = CreateFontIndirect(&lf);
  g.SendMessage(WM_SETFONT, reinterpret_cast<WPARAM>(font), TRUE);
  EXPECT_NE(g.SendMessage(WM_GETFONT), 0);
  EXPECT_EQ(g.GetCellFont(1, 1).lfHeight, -20) << "every cell takes the font";
  EXPECT_GT(g.GetDefaultRowHeight(), 20);
  EXPECT_EQ(g.GetRowHeight(0), 26) << "existing rows keep their height";
  // The new default applies to rows made afterwards; the rows already there keep their 26 pixels.
  g.SetRowCount(3);
  EXPECT_EQ(g.GetRowHeight(2), g.GetDefaultRowHeight());
  DeleteObject(font);
}

// ---- Random presses, keys, scrolls and row counts against a small model ----

TEST_F(GridTest, RandomUseKeepsFocusSelectionViewAndControlsConsistent) {
  // Keeps a small model, the focus cell and the row count, and after each random action compares
  // the grid's notifications, focus, selection and check boxes with what the model predicts.
  constexpr int kCols = 5;
  CGridCtrl& g = MakeGrid(30, kCols);
  // Five columns of 70 fill the 350 pixels exactly, so once many rows bring up the vertical bar,
  // the last column no longer fits entirely and sideways scrolling comes into play.
  for (int c = 0; c < kCols; ++c) g.SetColumnWidth(c, 70);
  int rows = 30;
  // Starts at a given row, so that growing the grid adds boxes only to new rows and never a second
  // one to an old row.
  auto add_boxes = [&](int from) {
    for (int r = from; r < rows; ++r) {
      g.SetCellBkColour(r, 3, GetSysColor(COLOR_WINDOW));
      g.AddCellCheckBox(r, 3, FALSE, TRUE);
    }
  };
  add_boxes(0);
  Pump();
  notes_.clear();
  // A fixed seed, so that a failing step comes up again under the same number.
  std::mt19937 random(20261217);
  CCellID focus;  // the model's focus cell
  auto pick = [&](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };
  // The reports expected when the focus goes to another cell: the old one's leaving, if there was
  // one, then the new one's arrival.
  auto moved = [&](CCellID to) {
    std::vector<std::string> expected;
    if (focus.IsValid()) expected.push_back(Note(GVN_FOCUSLEAVING, focus.row, focus.col));
    expected.push_back(Note(GVN_FOCUSED, to.row, to.col));
    return expected;
  };
  for (int step = 0; step < 300; ++step) {
    SCOPED_TRACE("step " + std::to_string(step));
    notes_.clear();
    // Out of ten, 0 to 2 press a cell, 3 to 6 send a key, 7 and 8 scroll, and 9 changes the number
    // of rows.
    const int action = pick(10);
    if (action < 3) {
      // A press on a visible cell other than the focus cell, clear of any check box.
      const CCellRange visible = g.GetVisibleNonFixedCellRange(true);
      ASSERT_TRUE(visible.IsValid());
      const CCellID to{visible.minRow + pick(visible.maxRow - visible.minRow + 1),
                       visible.minCol + pick(visible.maxCol - visible.minCol + 1)};
      // A press on the focus cell would open its editor, which the model does not follow, so the
      // step is passed over.
      if (to == focus) continue;
      ClickCell(to.row, to.col, 3);
      std::vector<std::string> expected = moved(to);
      expected.push_back(Note(GVN_CLICKED, to.row, to.col));
      expected.push_back("command");
      EXPECT_EQ(notes_, expected);
      focus = to;
    } else if (action < 7) {
      // Tab stands twice in the list because it is sent with and without Shift; each of the two
      // thus comes up about as often as any other key.
      static const UINT keys[] = {VK_UP,  VK_DOWN, VK_LEFT, VK_RIGHT, VK_TAB,
                                  VK_TAB, VK_HOME, VK_END,  VK_NEXT,  VK_PRIOR};
      const UINT key = keys[pick(10)];
      const bool shift = key == VK_TAB && pick(2) == 0;
      if (!focus.IsValid()) continue;
      ::SetFocus(g.m_hWnd);
      Pump();
      CCellID to = focus;
      // The model's own rules for each key: arrows stop at the edges, Home and End change only the
      // row, and Tab wraps. With 30 rows, Tab on (4, 4) goes to (5, 0) and on (29, 4) to (0, 0).
      switch (key) {
        case VK_UP:
          to.row = std::max(0, to.row - 1);
          break;
        case VK_DOWN:
          to.row = std::min(rows - 1, to.row + 1);
          break;
        case VK_LEFT:
          to.col = std::max(0, to.col - 1);
          break;
        case VK_RIGHT:
          to.col = std::min(kCols - 1, to.col + 1);
          break;
        case VK_HOME:
          to.row = 0;
          break;
        case VK_END:
          to.row = rows - 1;
          break;
        case VK_TAB:
          if (!shift) {
            if (to.col < kCols - 1) {
              ++to.col;
            } else {
              to = {to.row < rows - 1 ? to.row + 1 : 0, 0};
            }
          } else if (to.col > 0) {
            --to.col;
          } else {
            to = {to.row > 0 ? to.row - 1 : rows - 1, kCols - 1};
          }
          break;
        default:
          // A mark that no real row can have, telling the check below to accept the row the grid
          // chose.
          to.row = -2;
          break;  // pages: the grid decides the row
      }
      Key(key, shift);
      const CCellID now = g.GetFocusCell();
      if (to.row == -2) {
        // For the paging keys only the column is predicted; the row is taken from the grid, and
        // the reports must then agree with it.
        to = {now.row, focus.col};
        EXPECT_EQ(now.col, focus.col);
      }
      EXPECT_EQ(now, to);
      EXPECT_EQ(notes_, to == focus ? std::vector<std::string>{} : moved(to));
      EXPECT_TRUE(g.IsCellVisible(now.row, now.col)) << "a focus cell moved by a key is shown";
      focus = to;
    } else if (action < 9) {
      static const UINT codes[] = {SB_LINEUP,   SB_LINEDOWN, SB_PAGEUP,
                                   SB_PAGEDOWN, SB_TOP,      SB_BOTTOM};
      const UINT code = codes[pick(6)];
      const int before = g.GetTopLeftNonFixedCell().row;
      g.SendMessage(WM_VSCROLL, code);
      Pump();
      const int after = g.GetTopLeftNonFixedCell().row;
      if (code == SB_LINEDOWN) {
        // At the bottom the view cannot move, so a step of 0 is allowed as well as 1.
        EXPECT_LE(after - before, 1);
      }
      if (code == SB_LINEUP) {
        EXPECT_EQ(after, std::max(0, before - 1));
      }
      if (code == SB_TOP) {
        EXPECT_EQ(after, 0);
      }
      if (code == SB_BOTTOM) {
        EXPECT_TRUE(g.IsCellVisible(rows - 1, g.GetTopLeftNonFixedCell().col));
      }
      // Scrolling moves the view only; the focus stays on its cell, even out of sight, and nothing
      // is reported.
      EXPECT_TRUE(notes_.empty());
    } else {
      // Between 3 and 42 rows, so the grid passes back and forth between fitting in the view and
      // needing to scroll.
      const int n = 3 + pick(40);
      const int old_rows = rows;
      g.SetRowCount(n);
      rows = n;
      if (n > old_rows) add_boxes(old_rows);
      Pump();
      // True only when the grid shrank, so no check boxes were added in this step and their own
      // leaving reports cannot be in the list.
      if (focus.IsValid() && focus.row >= n) {
        EXPECT_EQ(notes_, std::vector<std::string>({Note(GVN_FOCUSLEAVING, focus.row, focus.col)}));
        focus = {};
      }
      g.SendMessage(WM_VSCROLL, SB_ENDSCROLL);  // controls are placed after every scroll message
    }
    // After every step: the grid agrees with the model.
    EXPECT_EQ(g.GetFocusCell(), focus);
    if (focus.IsValid()) {
      EXPECT_EQ(g.GetCellState(focus.row, focus.col) & GVIS_FOCUSED, GVIS_FOCUSED);
      // Only presses and keys promise that exactly the focus cell is selected, so the selection is
      // not checked after scrolls and changes of the row count.
      if (action < 7) {
        EXPECT_EQ(g.GetSelectedCount(), 1);
        EXPECT_EQ(g.GetCellState(focus.row, focus.col) & GVIS_SELECTED, GVIS_SELECTED);
      }
    }
    for (int r = 0; r < rows; ++r) {
      CWnd* box = g.GetCellControl(r, 3);
      ASSERT_NE(box, nullptr) << "row " << r;
      if (!g.IsCellVisible(r, 3)) {
        EXPECT_FALSE(box->IsWindowVisible()) << "row " << r;
        continue;
      }
      RECT cell{};
      RECT at{};
      g.GetCellRect(r, 3, &cell);
      box->GetWindowRect(&at);
      MapWindowPoints(nullptr, g.m_hWnd, reinterpret_cast<POINT*>(&at), 2);
      EXPECT_TRUE(box->IsWindowVisible()) << "row " << r;
      EXPECT_EQ(at.top, cell.top) << "row " << r;
    }
    // After a first mismatch, model and grid no longer agree, and further steps would only repeat
    // the failure.
    if (HasFailure()) break;
  }
}

// ---- Drop-down lists ----

class GridListTest : public GridTest {
 protected:
  // In a list that can be typed into, the focus is on a field inside it, so the search climbs from
  // the focus window through its parents and stops at the grid. With the grid deleted it runs to
  // the top and finds nothing.
  CInPlaceList* OpenList() {
    HWND focus = ::GetFocus();
    const HWND grid = grid_ != nullptr ? grid_->m_hWnd : nullptr;
    for (HWND w = focus; w != nullptr && w != grid; w = ::GetParent(w)) {
      if (auto* list = dynamic_cast<CInPlaceList*>(CWnd::FromHandlePermanent(w))) return list;
    }
    return nullptr;
  }
  // A grid whose column 1 offers three choices.
  CGridCtrl& MakeChoiceGrid(DWORD style) {
    CGridCtrl& g = MakeGrid(4, 3);
    // The order gives the item numbers the tests use: unknown is 0, male 1 and female 2.
    EXPECT_TRUE(g.SetColumnOptions(1, {"unknown", "male", "female"}, style));
    g.SetCellText(1, 1, "male");
    return g;
  }
};

TEST_F(GridListTest, AListOpensOnTheCellAndCommitsTheChoice) {
  CGridCtrl& g = MakeChoiceGrid(CBS_DROPDOWNLIST);
  Focus(1, 1);
  ClickCell(1, 1);  // a press and release on the focus cell opens its editor
  // The commands are taken out, and only the order of the notifications is compared.
  notes_.erase(std::remove(notes_.begin(), notes_.end(), "command"), notes_.end());
  EXPECT_EQ(notes_,
            std::vector<std::string>({Note(GVN_BEGINCHANGE, 1, 1), Note(GVN_CLICKED, 1, 1)}));
  notes_.clear();
  CInPlaceList* list = OpenList();
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(g.GetCellControlKind(1, 1), GVCK_LIST);
  EXPECT_EQ(g.GetCellControl(1, 1), list);
  EXPECT_EQ(list->GetCount(), 3);
  EXPECT_EQ(list->GetCurSel(), 1) << "the cell's text is the selected item";
  EXPECT_EQ(OpenEdit(), nullptr) << "no text editor besides";
  // Placed on the cell, 3 pixels wider, with room for four cells below when dropped.
  RECT cell{};
  RECT window{};
  RECT dropped{};
  g.GetCellRect(1, 1, &cell);
  list->GetWindowRect(&window);
  MapWindowPoints(nullptr, g.m_hWnd, reinterpret_cast<POINT*>(&window), 2);
  EXPECT_EQ(window.left, cell.left);
  EXPECT_EQ(window.top, cell.top);
  // One pixel because the cell's right edge is its last pixel, and three for the extra width.
  EXPECT_EQ(window.right, cell.right + 1 + 3);
  list->SendMessage(CB_GETDROPPEDCONTROLRECT, 0, reinterpret_cast<LPARAM>(&dropped));
  const int cell_height = cell.bottom - cell.top + 1;
  // For a cell 26 high and a scroll bar 17 high, this is 26 + 17 + 104 = 147 pixels.
  EXPECT_EQ(dropped.bottom - dropped.top,
            cell_height + GetSystemMetrics(SM_CYHSCROLL) + 4 * cell_height);
  // A typed character on the cell while it is open opens nothing more.
  g.SendMessage(WM_CHAR, 'x');
  EXPECT_EQ(OpenList(), list);

  // Moves the choice from male to female in the list only; the cell is written when the list ends.
  Key(VK_DOWN);
  EXPECT_EQ(list->GetCurSel(), 2);
  EXPECT_EQ(g.GetCellText(1, 1), "male") << "nothing lands before the list ends";
  Key(VK_RETURN);
  Pump();
  EXPECT_EQ(g.GetCellText(1, 1), "female");
  // The opening was reported before notes_ was cleared, so the commit adds just the one change.
  EXPECT_EQ(notes_, std::vector<std::string>({Note(GVN_CHANGED, 1, 1)}));
  EXPECT_EQ(OpenList(), nullptr);
  EXPECT_EQ(::GetFocus(), g.m_hWnd);
  EXPECT_EQ(g.GetCellControl(1, 1), nullptr);
  EXPECT_EQ(g.GetCellControlKind(1, 1), GVCK_NONE) << "the closed list is no longer the cell's";
  EXPECT_EQ(g.GetFocusCell(), (CCellID{1, 1}));
}

TEST_F(GridListTest, HowAListEndsDecidesWhatLands) {
  // Each case opens the list on a starting text, acts on it and names the text the cell must end
  // with. From "other" nothing is selected, so Down picks the first item, unknown.
  struct Case {
    const char* what;
    std::string start;          // the cell's text before
    std::function<void()> act;  // with the list open
    std::string after;          // the cell's text after
  };
  std::vector<Case> cases = {
      {"Escape puts the first choice back", "male",
       [&] {
         Key(VK_DOWN);
         Key(VK_ESCAPE);
       },
       "male"},
      {"Tab takes the choice", "male",
       [&] {
         Key(VK_UP);
         Key(VK_TAB);
       },
       "unknown"},
      {"Ctrl+Down leaves with the choice", "male", [&] { Key(VK_DOWN, false, true); }, "male"},
      {"a press on another cell takes the choice", "male",
       [&] {
         Key(VK_DOWN);
         ClickCell(3, 2);
       },
       "female"},
      // The cell's text is none of the items: leaving without a choice keeps it.
      {"no choice keeps a text that is not an item", "other", [&] { Key(VK_TAB); }, "other"},
      {"a choice replaces a text that is not an item", "other",
       [&] {
         Key(VK_DOWN);
         Key(VK_TAB);
       },
       "unknown"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CGridCtrl& g = MakeChoiceGrid(CBS_DROPDOWNLIST);
    g.SetCellText(1, 1, c.start);
    Focus(1, 1);
    // Enter opens the list without handing it a character that could change the choice.
    g.SendMessage(WM_CHAR, VK_RETURN);
    ASSERT_NE(OpenList(), nullptr);
    c.act();
    Pump();
    EXPECT_EQ(OpenList(), nullptr);
    EXPECT_EQ(g.GetCellText(1, 1), c.after);
    const bool changed = c.after != c.start;
    // A change is reported once when the text differs and not at all when it is the same, however
    // the list was closed.
    EXPECT_EQ(std::count(notes_.begin(), notes_.end(), Note(GVN_CHANGED, 1, 1)), changed ? 1 : 0);
    EXPECT_EQ(g.GetCellControl(1, 1), nullptr);
  }
}

TEST_F(GridListTest, AnEditableListTakesTypedTextAndACellsOwnChoices) {
  CGridCtrl& g = MakeChoiceGrid(CBS_DROPDOWN);
  // A cell's own choices come before its column's.
  ASSERT_TRUE(g.SetCellOptions(2, 1, {"Springfield", "Shelbyville"}, CBS_DROPDOWN));
  // Two items for the cell with choices of its own, three for its neighbour that falls back on the
  // column, and null where neither has any.
  EXPECT_EQ(g.GetCellOptions(2, 1)->items.size(), 2U);
  EXPECT_EQ(g.GetCellOptions(1, 1)->items.size(), 3U);
  EXPECT_EQ(g.GetCellOptions(1, 0), nullptr);
  EXPECT_FALSE(g.SetCellOptions(9, 1, {"x"}));
  EXPECT_FALSE(g.SetColumnOptions(3, {"x"}));

  g.SetCellText(2, 1, "");
  Focus(2, 1);
  // The letter that opens the list must not get lost: C, then "apital City", has to read "Capital
  // City", a text that is not among the items.
  g.SendMessage(WM_CHAR, 'C');  // the typed letter is the field's first input
  CInPlaceList* list = OpenList();
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(list->GetCount(), 2);
  input_type_text("apital City");
  Pump();
  EXPECT_EQ(list->GetWindowText(), "Capital City");
  Key(VK_TAB);
  Pump();
  EXPECT_EQ(g.GetCellText(2, 1), "Capital City");
  EXPECT_EQ(OpenList(), nullptr);

  // Escape in the field puts the cell's text back.
  Focus(1, 1);
  // The z reaches the field, so Escape has something to undo.
  g.SendMessage(WM_CHAR, 'z');
  ASSERT_NE(OpenList(), nullptr);
  Key(VK_ESCAPE);
  Pump();
  EXPECT_EQ(g.GetCellText(1, 1), "male");

  // No items take the choices away: the text editor opens again.
  ASSERT_TRUE(g.SetColumnOptions(1, {}));
  // With the column's choices gone, typing must lead to the plain text editor again.
  Focus(1, 1);
  g.SendMessage(WM_CHAR, 'q');
  EXPECT_EQ(OpenList(), nullptr);
  EXPECT_NE(OpenEdit(), nullptr);
  Key(VK_ESCAPE);
}

TEST_F(GridListTest, AMouseChoiceFromTheDroppedListLands) {
  CGridCtrl& g = MakeChoiceGrid(CBS_DROPDOWNLIST);
  Focus(1, 1);
  g.SendMessage(WM_CHAR, VK_RETURN);
  CInPlaceList* list = OpenList();
  ASSERT_NE(list, nullptr);
  // Dropped by a call, so the test needs to aim only at an item and not at the drop button.
  list->ShowDropDown(TRUE);
  Pump();
  ASSERT_TRUE(list->GetDroppedState());
  RECT field{};
  list->GetWindowRect(&field);
  const int item = static_cast<int>(list->SendMessage(CB_GETITEMHEIGHT, 0));
  // One pixel below the field for the list's frame, then half an item down, which is the middle of
  // the first item.
  const POINT p{field.left + 10, field.bottom + 1 + item / 2};  // the first item
  input_mouse_move(p);
  input_mouse_button(VK_LBUTTON, true, p);
  input_mouse_button(VK_LBUTTON, false, p);
  Pump();
  EXPECT_FALSE(list->GetDroppedState());
  ASSERT_EQ(OpenList(), list) << "a choice leaves the list open until the focus goes";
  EXPECT_EQ(list->GetCurSel(), 0);
  ::SetFocus(g.m_hWnd);
  Pump();
  // Losing the focus is what commits the choice; until then the click changed only the list.
  EXPECT_EQ(g.GetCellText(1, 1), "unknown");
}

TEST_F(GridListTest, ClearingTheCellUnderAnOpenListClosesItWithoutAReport) {
  // Three ways to take the cell away while its list is still open. The last also deletes the grid,
  // so g must not be used after clear has run.
  struct Case {
    const char* what;
    std::function<void(CGridCtrl&)> clear;
  };
  const Case cases[] = {
      {"fewer rows", [](CGridCtrl& g) { g.SetRowCount(1); }},
      {"all cells removed", [](CGridCtrl& g) { g.RemoveAllCells(); }},
      {"the grid deleted", [this](CGridCtrl&) { grid_.reset(); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CGridCtrl& g = MakeChoiceGrid(CBS_DROPDOWNLIST);
    Focus(1, 1);
    g.SendMessage(WM_CHAR, VK_RETURN);
    ASSERT_NE(OpenList(), nullptr);
    // Leaves a changed choice pending, so a list that committed while being closed would report
    // it.
    Key(VK_DOWN);
    notes_.clear();
    c.clear(g);
    Pump();
    // The list deleted itself with its window (ASan sees a leak or a double delete).
    EXPECT_EQ(OpenList(), nullptr);
    EXPECT_EQ(std::count(notes_.begin(), notes_.end(), Note(GVN_CHANGED, 1, 1)), 0);
  }
}

// ---- Pictures and fitting to contents ----

// A one-picture image list of a solid colour.
void FillImageList(CImageList& list, int cx, int cy, COLORREF colour) {
  ASSERT_TRUE(list.Create(cx, cy, ILC_COLOR24 | ILC_MASK, 1, 1));
  HDC screen = GetDC(nullptr);
  HDC mem = CreateCompatibleDC(screen);
  HBITMAP bitmap = CreateCompatibleBitmap(screen, cx, cy);
  HGDIOBJ old = SelectObject(mem, bitmap);
  HBRUSH brush = CreateSolidBrush(colour);
  const RECT all{0, 0, cx, cy};
  FillRect(mem, &all, brush);
  DeleteObject(brush);
  // The bitmap has to be out of the memory DC before the image list can use it.
  SelectObject(mem, old);
  DeleteDC(mem);
  ReleaseDC(nullptr, screen);
  // A mask colour no pixel has: the picture is opaque.
  ASSERT_EQ(list.Add(bitmap, colour ^ 0x00FFFFFF), 0);
  // The image list keeps its own copy of the picture, so the bitmap can go.
  DeleteObject(bitmap);
}

TEST_F(GridTest, ACellDrawsItsPictureAndMovesItsTextPastIt) {
  // Compares two cells with the same text, one with a picture and one whose picture number does
  // not exist, and measures how far the picture pushes the letters.
  CGridCtrl& g = MakeGrid(4, 3, 1, 0);
  for (int r = 0; r < 4; ++r) {
    for (int c = 0; c < 3; ++c) g.SetCellText(r, c, "");
  }
  g.SetColumnWidth(1, 120);
  CImageList pictures;
  FillImageList(pictures, 16, 16, RGB(255, 0, 0));
  // The call hands back the list set before, and there was none.
  EXPECT_EQ(g.SetImageList(&pictures), nullptr);
  EXPECT_EQ(g.GetImageList(), &pictures);
  EXPECT_TRUE(g.SetCellImage(2, 1, 0));
  EXPECT_TRUE(g.SetCellImage(0, 1, 0));  // a fixed cell draws one too
  EXPECT_TRUE(g.SetCellImage(3, 1, 5));  // no such picture: nothing drawn, no room kept
  EXPECT_FALSE(g.SetCellImage(9, 1, 0));
  EXPECT_EQ(g.GetCellImage(2, 1), 0);
  for (int r : {2, 3}) g.SetCellText(r, 1, "WWWW");
  g.Invalidate();
  Pump();
  // The leftmost dark text pixel of a cell's rectangle.
  auto first_ink = [&](int row) {
    RECT r{};
    g.GetCellRect(row, 1, &r);
    // Goes column by column, so the first hit is the leftmost one. The answer is counted from the
    // cell's left edge, or is -1 when there is no dark pixel.
    for (int x = r.left; x < r.right; ++x) {
      for (int y = r.top + 1; y < r.bottom; ++y) {
        const COLORREF p = Pixel(x, y);
        // All three colour parts must be low, so the red picture is not taken for text.
        if (GetRValue(p) < 0x40 && GetGValue(p) < 0x40 && GetBValue(p) < 0x40) {
          return x - static_cast<int>(r.left);
        }
      }
    }
    return -1;
  };
  RECT cell{};
  g.GetCellRect(2, 1, &cell);
  EXPECT_EQ(Pixel(cell.left + 1, cell.top + 1), RGB(255, 0, 0)) << "at the top-left corner";
  // The picture covers offsets 0 to 15 from the cell's corner, so 15 is its last pixel and 17 is
  // clear of it.
  EXPECT_EQ(Pixel(cell.left + 15, cell.top + 15), RGB(255, 0, 0));
  EXPECT_NE(Pixel(cell.left + 17, cell.top + 1), RGB(255, 0, 0));
  g.GetCellRect(0, 1, &cell);
  EXPECT_EQ(Pixel(cell.left + 5, cell.top + 5), RGB(255, 0, 0)) << "in a fixed cell";
  g.GetCellRect(3, 1, &cell);
  EXPECT_NE(Pixel(cell.left + 1, cell.top + 1), RGB(255, 0, 0));
  const int plain = first_ink(3);
  const int pictured = first_ink(2);
  ASSERT_GE(plain, 0);
  EXPECT_EQ(pictured, plain + 16 + 1) << "the text starts past the picture and one pixel";
  // Without the list no cell draws a picture.
  g.SetImageList(nullptr);
  g.Invalidate();
  Pump();
  g.GetCellRect(2, 1, &cell);
  EXPECT_NE(Pixel(cell.left + 1, cell.top + 1), RGB(255, 0, 0));
}

TEST_F(GridTest, AutoSizingFitsColumnsAndRowsToWhatTheirCellsHold) {
  CGridCtrl& g = MakeGrid(4, 4, 1, 0);
  for (int r = 0; r < 4; ++r) {
    for (int c = 0; c < 4; ++c) {
      // Everything is emptied first, so that each column and row is measured by the few texts set
      // below.
      g.SetCellText(r, c, "");
      g.SetCellFormat(r, c, DT_LEFT | DT_VCENTER | DT_SINGLELINE);
    }
  }
  // What the grid's font makes of a text.
  HDC dc = GetDC(g.m_hWnd);
  // The expected sizes are measured with a font made from the grid's own description, so the test
  // holds for any installed font.
  const LOGFONT lf = g.GetCellFont(0, 0);
  HFONT font = CreateFontIndirect(&lf);
  HGDIOBJ old = SelectObject(dc, font);
  auto extent = [&](const std::string& text) {
    SIZE s{};
    GetTextExtentPoint32(dc, text.c_str(), static_cast<int>(text.size()), &s);
    return s;
  };
  const SIZE wide = extent("A rather long place name");
  const SIZE heading = extent("Heading wider than any");
  const int line = static_cast<int>(extent("X").cy);
  // The old font is put back first, since a font still selected into a DC must not be deleted.
  SelectObject(dc, old);
  DeleteObject(font);
  ReleaseDC(g.m_hWnd, dc);
  CImageList pictures;
  FillImageList(pictures, 20, 40, RGB(0, 0, 255));
  g.SetImageList(&pictures);

  g.SetCellText(2, 0, "A rather long place name");
  g.SetCellText(1, 0, "short");
  g.SetCellText(0, 1, "Heading wider than any");  // a fixed row counts as well
  g.SetCellText(2, 1, "x");
  g.SetCellText(1, 2, "ab");
  ASSERT_TRUE(g.AutoSizeColumn(2));
  // Measured before the picture is added, so it holds text and frame only; the picture must later
  // add exactly 20 + 1 pixels to it.
  const int ab = g.GetColumnWidth(2);
  g.SetCellImage(1, 2, 0);  // a tall picture
  g.SetCellFormat(3, 3, DT_LEFT);
  g.SetCellText(3, 3, "one\ntwo\nthree");  // three lines: not single-line
  g.SetCellBkColour(2, 3, GetSysColor(COLOR_WINDOW));
  g.AddCellCheckBox(2, 3, FALSE, FALSE);

  // The expected numbers are fixed here, before any of the fits below runs. The 3 in them is the
  // room for the cell's frame, in width as in height.
  struct Case {
    const char* what;
    std::function<BOOL()> fit;
    std::function<int()> size;
    int expected;
  } cases[] = {
      {"the longest text and the frame", [&] { return g.AutoSizeColumn(0); },
       [&] { return g.GetColumnWidth(0); }, static_cast<int>(wide.cx) + 3},
      {"a fixed row's text", [&] { return g.AutoSizeColumn(1); },
       [&] { return g.GetColumnWidth(1); }, static_cast<int>(heading.cx) + 3},
      {"a picture, one pixel, then the text", [&] { return g.AutoSizeColumn(2); },
       [&] { return g.GetColumnWidth(2); }, 20 + 1 + ab},
      {"a picture taller than the text", [&] { return g.AutoSizeRow(1); },
       [&] { return g.GetRowHeight(1); }, 40 + 3},
      {"three lines", [&] { return g.AutoSizeRow(3); }, [&] { return g.GetRowHeight(3); },
       3 * line + 3},
      {"one line of text", [&] { return g.AutoSizeRow(2); }, [&] { return g.GetRowHeight(2); },
       line + 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_TRUE(c.fit());
    EXPECT_EQ(c.size(), c.expected);
  }
  EXPECT_FALSE(g.AutoSizeColumn(4));
  EXPECT_FALSE(g.AutoSizeRow(-1));
  // An empty column shrinks to the frame, and to a check box's width where one sits.
  EXPECT_TRUE(g.AutoSizeColumn(3));
  // Kept to compare with, after the text is gone and only the check box needs room.
  const int three_lines_wide = g.GetColumnWidth(3);
  g.SetCellText(3, 3, "");
  EXPECT_TRUE(g.AutoSizeColumn(3));
  // The check box is the widest thing left in the column, so its width and the frame decide.
  EXPECT_EQ(g.GetColumnWidth(3), GetSystemMetrics(SM_CXVSCROLL) + 3);
  EXPECT_LT(g.GetColumnWidth(3), three_lines_wide);
  // The check box follows its narrowed column.
  RECT cell{};
  RECT box{};
  g.GetCellRect(2, 3, &cell);
  g.GetCellControl(2, 3)->GetWindowRect(&box);
  MapWindowPoints(nullptr, g.m_hWnd, reinterpret_cast<POINT*>(&box), 2);
  // Narrowing the column must move the box too, or it would stay at its old centre.
  EXPECT_EQ(box.left, cell.left + (cell.right - cell.left - GetSystemMetrics(SM_CXVSCROLL)) / 2);

  // The whole grid: every column and row at its own measure.
  g.SetCellText(3, 3, "one\ntwo\nthree");
  // Fits everything in one call. Row 1 must keep room for the 40-pixel picture and row 3 for its
  // three lines, the same results as the single calls gave.
  g.AutoSize();
  EXPECT_EQ(g.GetColumnWidth(0), static_cast<int>(wide.cx) + 3);
  EXPECT_EQ(g.GetRowHeight(3), 3 * line + 3);
  EXPECT_EQ(g.GetRowHeight(1), 40 + 3);
}

}  // namespace
