// The grid's geometry and navigation: where cells are at the current scroll positions, the scroll
// messages, the focus cell and the selection, the mouse and the keyboard.
#include <algorithm>

#include "gvxmfc/grid/grid_ctrl.h"
#include "platform/win/cursor.h"
#include "platform/win/focus.h"
#include "platform/win/input.h"
#include "platform/win/message_queue.h"
#include "platform/win/paint.h"
#include "platform/win/scroll_bar.h"
#include "platform/win/timer.h"
#include "platform/win/window.h"

namespace {

// GetKeyState sets the top bit while a key is down, which makes the SHORT negative. It gives the
// key as it stood for the message being handled, so a late-handled click or key still sees the
// right modifiers.
bool CtrlHeld() { return GetKeyState(VK_CONTROL) < 0; }
bool ShiftHeld() { return GetKeyState(VK_SHIFT) < 0; }

}  // namespace

// ---- Geometry ----

int CGridCtrl::GetFixedRowHeight() const {
  int h = 0;
  for (int r = 0; r < fixed_rows_; ++r) h += row_heights_[r];
  return h;
}

int CGridCtrl::GetFixedColumnWidth() const {
  int w = 0;
  for (int c = 0; c < fixed_cols_; ++c) w += col_widths_[c];
  return w;
}

// Before the window exists, or when the bar can't be read, the position is 0, so the geometry
// methods work as if nothing were scrolled.
int CGridCtrl::ScrollPos(int bar) const {
  if (m_hWnd == nullptr) return 0;
  SCROLLINFO info{};
  info.cbSize = sizeof(info);
  info.fMask = SIF_POS;
  if (!GetScrollInfo(m_hWnd, bar, &info)) return 0;
  return info.nPos;
}

// The largest position the bar takes (its range less the page).
int CGridCtrl::ScrollMax(int bar) const {
  if (m_hWnd == nullptr) return 0;
  SCROLLINFO info{};
  info.cbSize = sizeof(info);
  info.fMask = SIF_RANGE | SIF_PAGE;
  if (!GetScrollInfo(m_hWnd, bar, &info)) return 0;
  // The last position still has a full page below it. With nMax 259 and a page of 100 the result
  // is 259 - 99 = 160. A page of 0 is treated like a page of 1.
  const int page = static_cast<int>(info.nPage);
  return std::max(0, info.nMax - std::max(page - 1, 0));
}

// SetScrollInfo clamps the position to the bar's range, so the position may end up other than
// `pos`. Callers that need the real result read it back through GetTopLeftNonFixedCell.
void CGridCtrl::SetScrollPos32(int bar, int pos) {
  SCROLLINFO info{};
  info.cbSize = sizeof(info);
  info.fMask = SIF_POS;
  info.nPos = pos;
  SetScrollInfo(m_hWnd, bar, &info, TRUE);
}

// Turns the pixel scroll positions into whole cells: a row or column that is scrolled even partly
// past counts as gone. With rows of 26 and a position of 30, the walk adds 26, then 52, and the
// view starts two rows below the first non-fixed one. The walk stops at the last row and column.
// Without non-fixed rows or columns the result is out of range, so check it before using it as an
// index.
CCellID CGridCtrl::GetTopLeftNonFixedCell() const {
  const int hpos = ScrollPos(SB_HORZ);
  const int vpos = ScrollPos(SB_VERT);
  CCellID cell{fixed_rows_, fixed_cols_};
  int x = 0;
  while (x < hpos && cell.col < cols_ - 1) x += col_widths_[cell.col++];
  int y = 0;
  while (y < vpos && cell.row < rows_ - 1) y += row_heights_[cell.row++];
  return cell;
}

// Adds up heights and widths from the first shown cell until the client edge is reached. With a
// client height of 100, a fixed height of 26 and rows of 26, the bottoms are 52, 78 and 104, so
// the third row is the last one, or the second with `fully`.
CCellRange CGridCtrl::GetVisibleNonFixedCellRange(bool fully) const {
  RECT client{};
  if (m_hWnd != nullptr) GetClientRect(&client);
  const CCellID top_left = GetTopLeftNonFixedCell();
  int bottom = GetFixedRowHeight();
  int max_row = top_left.row;
  for (int r = top_left.row; r < rows_; ++r) {
    bottom += row_heights_[r];
    max_row = r;
    if (bottom >= client.bottom) {
      // The first shown row stays in the range even when it is itself cut off, so maxRow can't
      // fall below minRow.
      if (fully && bottom > client.bottom && r > 0 && r > top_left.row) max_row = r - 1;
      break;
    }
  }
  int right = GetFixedColumnWidth();
  int max_col = top_left.col;
  for (int c = top_left.col; c < cols_; ++c) {
    right += col_widths_[c];
    max_col = c;
    if (right >= client.right) {
      if (fully && right > client.right && c > 0 && c > top_left.col) max_col = c - 1;
      break;
    }
  }
  // An invalid range means there are no non-fixed cells; SetScrollRangesFor relies on this.
  if (rows_ <= fixed_rows_ || cols_ <= fixed_cols_) return {};
  return {top_left.row, top_left.col, std::min(max_row, rows_ - 1), std::min(max_col, cols_ - 1)};
}

// Gives client coordinates for any valid cell, shown or not. Fixed cells ignore scrolling and are
// measured from 0.
BOOL CGridCtrl::GetCellTopLeft(int row, int col, POINT* point) const {
  if (!IsValidCell(row, col) || point == nullptr) return FALSE;
  const CCellID first = GetTopLeftNonFixedCell();
  int x = 0;
  if (col < fixed_cols_) {
    for (int c = 0; c < col; ++c) x += col_widths_[c];
  } else {
    x = GetFixedColumnWidth();
    // Only one of these two loops runs. A column scrolled off at the left gets a position before
    // the fixed edge: with a fixed width of 50, columns of 50, first.col 3 and col 1, x is 50 -
    // 100 = -50.
    for (int c = first.col; c < col; ++c) x += col_widths_[c];
    for (int c = col; c < first.col; ++c) x -= col_widths_[c];
  }
  int y = 0;
  if (row < fixed_rows_) {
    for (int r = 0; r < row; ++r) y += row_heights_[r];
  } else {
    y = GetFixedRowHeight();
    for (int r = first.row; r < row; ++r) y += row_heights_[r];
    for (int r = row; r < first.row; ++r) y -= row_heights_[r];
  }
  point->x = x;
  point->y = y;
  return TRUE;
}

BOOL CGridCtrl::GetCellRect(int row, int col, RECT* rect) const {
  POINT p{};
  if (rect == nullptr || !GetCellTopLeft(row, col, &p)) return FALSE;
  rect->left = p.x;
  rect->top = p.y;
  // The right and bottom edges are one short of the next cell's start. A cell at x 50 that is 50
  // wide gets left 50 and right 99, while its neighbour begins at 100.
  rect->right = p.x + col_widths_[col] - 1;
  rect->bottom = p.y + row_heights_[row] - 1;
  return TRUE;
}

// Row and column are looked up independently, so a point beyond the last column but beside a row
// gives a valid row with col -1. Test the result with IsValidCell before using either half.
CCellID CGridCtrl::CellFromPoint(POINT point) const {
  const CCellID first = GetTopLeftNonFixedCell();
  CCellID cell;
  const int fixed_w = GetFixedColumnWidth();
  if (point.x < 0) {
    cell.col = -1;
  } else if (point.x < fixed_w) {
    int x = 0;
    for (int c = 0; c < fixed_cols_; ++c) {
      x += col_widths_[c];
      if (x > point.x) {
        cell.col = c;
        break;
      }
    }
  } else {
    int x = fixed_w;
    for (int c = first.col; c < cols_; ++c) {
      x += col_widths_[c];
      // A cell's far edge belongs to the next cell: with widths of 50, x 49 is in the first column
      // and x 50 in the second.
      if (x > point.x) {
        cell.col = c;
        break;
      }
    }
  }
  const int fixed_h = GetFixedRowHeight();
  if (point.y < 0) {
    cell.row = -1;
  } else if (point.y < fixed_h) {
    int y = 0;
    for (int r = 0; r < fixed_rows_; ++r) {
      y += row_heights_[r];
      if (y > point.y) {
        cell.row = r;
        break;
      }
    }
  } else {
    int y = fixed_h;
    for (int r = first.row; r < rows_; ++r) {
      y += row_heights_[r];
      if (y > point.y) {
        cell.row = r;
        break;
      }
    }
  }
  return cell;
}

// Checks only the top-left corner against the client's far edges, so a cell that is partly cut off
// counts as visible. Non-fixed cells before the first shown one are ruled out first, as their
// computed position may lie under the fixed cells.
BOOL CGridCtrl::IsCellVisible(int row, int col) const {
  if (m_hWnd == nullptr || !IsValidCell(row, col)) return FALSE;
  const CCellID first = GetTopLeftNonFixedCell();
  if ((row >= fixed_rows_ && row < first.row) || (col >= fixed_cols_ && col < first.col)) {
    return FALSE;
  }
  POINT p{};
  GetCellTopLeft(row, col, &p);
  RECT client{};
  GetClientRect(&client);
  return p.x < client.right && p.y < client.bottom;
}

BOOL CGridCtrl::IsCellEditable(int row, int col) const {
  return editable_ && (GetCellState(row, col) & GVIS_READONLY) == 0;
}

// Scrolls by sending the grid its own line messages, so the pixels, the bars and the hosted
// controls move along through OnHScroll and OnVScroll. Those handlers also take the keyboard
// focus.
void CGridCtrl::ScrollCellIntoView(int row, int col) {
  if (!IsValidCell(row, col) || m_hWnd == nullptr) return;
  const CCellRange range = GetVisibleNonFixedCellRange();
  if (col >= fixed_cols_) {
    // The range is read once, and the distance counts columns, not pixels: with maxCol 4 and col
    // 6, two line messages go out.
    for (int n = col - range.maxCol; n > 0; --n) SendMessage(WM_HSCROLL, SB_LINERIGHT);
    for (int n = range.minCol - col; n > 0; --n) SendMessage(WM_HSCROLL, SB_LINELEFT);
  }
  if (row >= fixed_rows_) {
    for (int n = row - range.maxRow; n > 0; --n) SendMessage(WM_VSCROLL, SB_LINEDOWN);
    for (int n = range.minRow - row; n > 0; --n) SendMessage(WM_VSCROLL, SB_LINEUP);
  }
  RECT rect{};
  RECT client{};
  GetClientRect(&client);
  // SendMessage has finished the scrolling by now, so the rectangle is current. A cell that still
  // sticks out at the right or bottom gets one more line.
  if (GetCellRect(row, col, &rect)) {
    if (rect.right > client.right && col >= fixed_cols_) SendMessage(WM_HSCROLL, SB_LINERIGHT);
    if (rect.bottom > client.bottom && row >= fixed_rows_) SendMessage(WM_VSCROLL, SB_LINEDOWN);
  }
}

void CGridCtrl::UpdateScrollRanges() {
  // While drawing is off the ranges are left as they are. SetAllowDraw only sets the flag, so this
  // has to run again after drawing is turned back on.
  if (!allow_draw_ || m_hWnd == nullptr) return;
  // A bar that appears or goes changes the client area, and with it the other bar's page:
  // settle both against the client area they leave.
  for (int pass = 0; pass < 3; ++pass) {
    RECT before{};
    GetClientRect(&before);
    SetScrollRangesFor(before);
    RECT after{};
    GetClientRect(&after);
    // The ranges have settled once a pass leaves the client area unchanged. The limit of three
    // passes ends the loop if a bar keeps appearing and going.
    if (after.right == before.right && after.bottom == before.bottom) return;
  }
}

// The bars count pixels of the non-fixed area only: the page is what the client shows beyond the
// fixed cells, and the range is what all non-fixed cells take up.
void CGridCtrl::SetScrollRangesFor(const RECT& client) {
  const int fixed_w = GetFixedColumnWidth();
  const int fixed_h = GetFixedRowHeight();
  const int width = client.right - fixed_w;
  const int height = client.bottom - fixed_h;
  int total_w = 0;
  for (int w : col_widths_) total_w += w;
  int total_h = 0;
  for (int h : row_heights_) total_h += h;
  if (width <= 0 || height <= 0 || !GetVisibleNonFixedCellRange(true).IsValid()) {
    // Nothing left to scroll (no non-fixed cells): the bars go and the view returns to the top.
    SCROLLINFO none{};
    none.cbSize = sizeof(none);
    none.fMask = SIF_RANGE | SIF_PAGE | SIF_POS;
    // Each bar is reset only if its own direction has no non-fixed cells. A window that is merely
    // too small to show any leaves both bars untouched, and so keeps the scroll position.
    if (rows_ <= fixed_rows_) SetScrollInfo(m_hWnd, SB_VERT, &none, TRUE);
    if (cols_ <= fixed_cols_) SetScrollInfo(m_hWnd, SB_HORZ, &none, TRUE);
    return;
  }
  SCROLLINFO info{};
  info.cbSize = sizeof(info);
  info.fMask = SIF_PAGE;
  info.nPage = static_cast<UINT>(width);
  SetScrollInfo(m_hWnd, SB_HORZ, &info, FALSE);
  info.nPage = static_cast<UINT>(height);
  SetScrollInfo(m_hWnd, SB_VERT, &info, FALSE);
  info.fMask = SIF_RANGE;
  info.nMin = 0;
  // nMax is inclusive, hence the -1. With a client height of 126, a fixed height of 26 and a total
  // of 286, height is 100 and nMax is 259; with a page of 100, ScrollMax is then 160. Content that
  // fits gets nMax 0, so there is nothing to scroll.
  info.nMax = height < total_h - fixed_h ? total_h - fixed_h - 1 : 0;
  SetScrollInfo(m_hWnd, SB_VERT, &info, TRUE);
  info.nMax = width < total_w - fixed_w ? total_w - fixed_w - 1 : 0;
  SetScrollInfo(m_hWnd, SB_HORZ, &info, TRUE);
}

// A negative margin is refused and both old values stay. Setting both to 0 turns off the margin
// test in OnMouseMove.
BOOL CGridCtrl::SetHotTrackMargins(int horizontal, int vertical) {
  if (horizontal < 0 || vertical < 0) return FALSE;
  hot_margin_x_ = horizontal;
  hot_margin_y_ = vertical;
  return TRUE;
}

// ---- Scrolling ----

LRESULT CGridCtrl::OnVScroll(WPARAM wparam, LPARAM) {
  // Taking the focus moves it away from a child window that has it, such as an in-place editor,
  // before the cells move under it.
  if (::GetFocus() != m_hWnd) SetFocus();
  if (fixed_cols_ > 0) RepaintColumn(0);
  RECT client{};
  GetClientRect(&client);
  const int fixed_h = GetFixedRowHeight();
  // The fixed rows lie outside the scrolled area and stay put. The fixed columns lie inside it,
  // because row headings move with their rows.
  RECT area{0, fixed_h, client.right, client.bottom};
  const int pos = ScrollPos(SB_VERT);
  const int max = ScrollMax(SB_VERT);
  const CCellID first = GetTopLeftNonFixedCell();
  // Line scrolls move the pixels by the distance the first shown row really moved, which stays
  // right when the bar clamps the position at its end.
  auto row_top = [&](int row) {
    int y = 0;
    for (int r = fixed_rows_; r < row; ++r) y += row_heights_[r];
    return y;
  };
  switch (LOWORD(wparam)) {
    case SB_LINEUP:
      // The position need not lie on a row boundary. With rows of 26 and position 160, seven rows
      // count as scrolled off; going back 26 gives 134, where six do, so the pixels still move by
      // exactly one row.
      if (pos > 0 && first.row > fixed_rows_) {
        SetScrollPos32(SB_VERT, std::max(0, pos - row_heights_[first.row - 1]));
        const int moved = row_top(first.row) - row_top(GetTopLeftNonFixedCell().row);
        if (moved != 0) ScrollWindow(m_hWnd, 0, moved, &area, &area);
      }
      break;
    case SB_LINEDOWN:
      if (pos < max) {
        // Near the end the position and the pixels move by different amounts. With rows of 26,
        // position 156 and max 160, the bar stops at 160, only 4 further, but the first shown row
        // goes from the seventh to the eighth. `moved` is 182 - 156 = 26, the distance the pixels
        // need.
        SetScrollPos32(SB_VERT, pos + row_heights_[first.row]);
        const int moved = row_top(GetTopLeftNonFixedCell().row) - row_top(first.row);
        if (moved != 0) ScrollWindow(m_hWnd, 0, -moved, &area, &area);
      }
      break;
    case SB_PAGEUP:
      if (pos > 0) {
        SetScrollPos32(SB_VERT, std::max(0, pos - (client.bottom - fixed_h)));
        InvalidateRect(m_hWnd, &area, FALSE);
      }
      break;
    case SB_PAGEDOWN:
      if (pos < max) {
        SetScrollPos32(SB_VERT, std::min(max, pos + (client.bottom - fixed_h)));
        InvalidateRect(m_hWnd, &area, FALSE);
      }
      break;
    case SB_THUMBPOSITION:
    case SB_THUMBTRACK: {
      // The message itself carries only 16 bits of thumb position, so the full value is asked for
      // here. A long grid would otherwise jump back beyond 65535 pixels.
      SCROLLINFO info{};
      info.cbSize = sizeof(info);
      info.fMask = SIF_TRACKPOS;
      GetScrollInfo(m_hWnd, SB_VERT, &info);
      SetScrollPos32(SB_VERT, info.nTrackPos);
      // The view starts on whole cells, so a small drag often leaves the first cell unchanged and
      // needs no repaint.
      if (!(GetTopLeftNonFixedCell() == first)) InvalidateRect(m_hWnd, &area, FALSE);
      break;
    }
    case SB_TOP:
      if (pos > 0) {
        SetScrollPos32(SB_VERT, 0);
        Invalidate();
      }
      break;
    case SB_BOTTOM:
      if (pos < max) {
        SetScrollPos32(SB_VERT, max);
        Invalidate();
      }
      break;
    default:
      break;
  }
  // Runs after every scroll code, once the position is final: ScrollWindow with a scroll rectangle
  // leaves child windows where they are.
  MoveCellControls();
  return 0;
}

// Mirrors OnVScroll for columns, including the way line scrolls derive their pixel distance from
// the first shown column.
LRESULT CGridCtrl::OnHScroll(WPARAM wparam, LPARAM) {
  if (::GetFocus() != m_hWnd) SetFocus();
  RECT client{};
  GetClientRect(&client);
  const int fixed_w = GetFixedColumnWidth();
  // The area starts right of the fixed columns but at the very top, so the column headings scroll
  // with their columns.
  RECT area{fixed_w, 0, client.right, client.bottom};
  const int pos = ScrollPos(SB_HORZ);
  const int max = ScrollMax(SB_HORZ);
  const CCellID first = GetTopLeftNonFixedCell();
  auto col_left = [&](int col) {
    int x = 0;
    for (int c = fixed_cols_; c < col; ++c) x += col_widths_[c];
    return x;
  };
  switch (LOWORD(wparam)) {
    case SB_LINELEFT:
      if (pos > 0 && first.col > fixed_cols_) {
        SetScrollPos32(SB_HORZ, std::max(0, pos - col_widths_[first.col - 1]));
        const int moved = col_left(first.col) - col_left(GetTopLeftNonFixedCell().col);
        if (moved != 0) ScrollWindow(m_hWnd, moved, 0, &area, &area);
      }
      break;
    case SB_LINERIGHT:
      if (pos < max) {
        SetScrollPos32(SB_HORZ, pos + col_widths_[first.col]);
        const int moved = col_left(GetTopLeftNonFixedCell().col) - col_left(first.col);
        if (moved != 0) ScrollWindow(m_hWnd, -moved, 0, &area, &area);
      }
      break;
    case SB_PAGELEFT:
      if (pos > 0) {
        SetScrollPos32(SB_HORZ, std::max(0, pos - (client.right - fixed_w)));
        InvalidateRect(m_hWnd, &area, FALSE);
      }
      break;
    case SB_PAGERIGHT:
      if (pos < max) {
        SetScrollPos32(SB_HORZ, std::min(max, pos + (client.right - fixed_w)));
        InvalidateRect(m_hWnd, &area, FALSE);
      }
      break;
    case SB_THUMBPOSITION:
    case SB_THUMBTRACK: {
      SCROLLINFO info{};
      info.cbSize = sizeof(info);
      info.fMask = SIF_TRACKPOS;
      GetScrollInfo(m_hWnd, SB_HORZ, &info);
      SetScrollPos32(SB_HORZ, info.nTrackPos);
      if (!(GetTopLeftNonFixedCell() == first)) InvalidateRect(m_hWnd, &area, FALSE);
      break;
    }
    case SB_LEFT:
      if (pos > 0) {
        SetScrollPos32(SB_HORZ, 0);
        Invalidate();
      }
      break;
    case SB_RIGHT:
      if (pos < max) {
        SetScrollPos32(SB_HORZ, max);
        Invalidate();
      }
      break;
    default:
      break;
  }
  if (fixed_rows_ > 0) RepaintRow(0);
  if (fixed_cols_ > 0) RepaintColumn(0);
  MoveCellControls();
  return 0;
}

// ---- Focus and selection ----

CCellID CGridCtrl::SetCurrentCell(int row, int col) {
  const CCellID cell{row, col};
  if (cell == focus_) return focus_;
  const CCellID old = focus_;
  // The new focus is stored before any notification goes out. An owner that handles
  // GVN_FOCUSLEAVING is told the old cell, but GetFocusCell already returns the new one.
  focus_ = cell;
  if (IsValidCell(old.row, old.col)) {
    SendNotify(GVN_FOCUSLEAVING, old.row, old.col);
    if (CGridCell* c = GetCell(old.row, old.col)) c->state &= ~GVIS_FOCUSED;
    RepaintCell(old.row, old.col);
    // Headings are repainted only in the direction that changed: moving within a column leaves the
    // fixed rows alone.
    if (old.col != col) {
      for (int r = 0; r < fixed_rows_; ++r) RepaintCell(r, old.col);
    }
    if (old.row != row) {
      for (int c = 0; c < fixed_cols_; ++c) RepaintCell(old.row, c);
    }
  }
  if (IsValidCell(row, col)) {
    if (CGridCell* c = GetCell(row, col)) c->state |= GVIS_FOCUSED;
    RepaintCell(row, col);
    if (old.col != col) {
      for (int r = 0; r < fixed_rows_; ++r) RepaintCell(r, col);
    }
    if (old.row != row) {
      for (int c = 0; c < fixed_cols_; ++c) RepaintCell(row, c);
    }
    SendNotify(GVN_FOCUSED, row, col);
  }
  return old;
}

// Replaces the selection by the range, plus the cells in held_ unless single_row_selection_ is on.
// An invalid range, such as the -1s from ClearSelection, adds no cells of its own. With both
// selection modes off the call changes nothing, not even an existing selection. The GVIS_SELECTED
// bits and selected_ have to change together.
void CGridCtrl::SelectRange(int min_row, int min_col, int max_row, int max_col, BOOL repaint_now) {
  if (!multi_cell_selection_ && !single_cell_selection_) return;
  const CCellRange range{min_row, min_col, max_row, max_col};
  const bool valid = range.IsValid() && max_row < rows_ && max_col < cols_;
  auto show = [&](int r, int c) {
    if (repaint_now && m_hWnd != nullptr) {
      RepaintCell(r, c);
    } else {
      InvalidateCell(r, c);
    }
  };
  auto inside = [&](int r, int c) {
    return valid && r >= min_row && r <= max_row && c >= min_col && c <= max_col;
  };
  // Works on a copy because selected_ is emptied and refilled below.
  const std::vector<std::uint64_t> was(selected_.begin(), selected_.end());
  selected_.clear();
  for (std::uint64_t key : was) {
    // Undoes Key(): the upper 32 bits are the row and the lower 32 the column, so 0x200000005 is
    // row 2, column 5.
    const int r = static_cast<int>(key >> 32);
    const int c = static_cast<int>(key & 0xFFFFFFFF);
    if (CGridCell* cell = GetCell(r, c)) cell->state &= ~GVIS_SELECTED;
    // A cell that stays in the range isn't shown here. Its bit has just been cleared, so a loop
    // below selects and shows it again.
    if (!inside(r, c)) show(r, c);
  }
  if (!single_row_selection_) {
    for (std::uint64_t key : held_) {
      const int r = static_cast<int>(key >> 32);
      const int c = static_cast<int>(key & 0xFFFFFFFF);
      if (CGridCell* cell = GetCell(r, c)) {
        cell->state |= GVIS_SELECTED;
        selected_.insert(key);
        show(r, c);
      }
    }
  }
  if (!valid) return;
  for (int r = min_row; r <= max_row; ++r) {
    for (int c = min_col; c <= max_col; ++c) {
      CGridCell* cell = GetCell(r, c);
      // Cells already taken from held_ are skipped, which avoids a second repaint.
      if (cell == nullptr || (cell->state & GVIS_SELECTED) != 0) continue;
      cell->state |= GVIS_SELECTED;
      selected_.insert(Key(r, c));
      show(r, c);
    }
  }
}

// mouse_mode_ picks the shape and selection_start_ is the anchor, so both must be set before the
// call. With only single-cell selection on, every mode but MOUSE_SELECT_CELLS does nothing.
void CGridCtrl::ExtendSelection(CCellID cell) {
  if (!IsValidCell(cell.row, cell.col)) return;
  switch (mouse_mode_) {
    case MOUSE_SELECT_ALL:
      if (multi_cell_selection_) SelectRange(fixed_rows_, fixed_cols_, rows_ - 1, cols_ - 1);
      break;
    case MOUSE_SELECT_COL:
      if (multi_cell_selection_ && cell.col >= fixed_cols_) {
        SelectRange(fixed_rows_, std::min(selection_start_.col, cell.col), rows_ - 1,
                    std::max(selection_start_.col, cell.col));
      }
      break;
    case MOUSE_SELECT_ROW:
      if (multi_cell_selection_ && cell.row >= fixed_rows_) {
        // Here the anchor is ignored: only the row of `cell` is selected, however far the drag or
        // Shift movement went.
        if (list_mode_ && single_row_selection_) {
          SelectRange(cell.row, fixed_cols_, cell.row, cols_ - 1);
        } else {
          SelectRange(std::min(selection_start_.row, cell.row), fixed_cols_,
                      std::max(selection_start_.row, cell.row), cols_ - 1);
        }
      }
      break;
    case MOUSE_SELECT_CELLS:
      if (cell.row >= fixed_rows_ && cell.col >= fixed_cols_) {
        if (multi_cell_selection_) {
          // Taking the smaller and larger of each pair lets the selection grow in any direction:
          // anchor (4,2) and cell (2,3) select rows 2 to 4 in columns 2 to 3.
          SelectRange(
              std::min(selection_start_.row, cell.row), std::min(selection_start_.col, cell.col),
              std::max(selection_start_.row, cell.row), std::max(selection_start_.col, cell.col));
        } else if (single_cell_selection_) {
          SelectRange(cell.row, cell.col, cell.row, cell.col);
        }
      }
      break;
    default:
      break;
  }
}

void CGridCtrl::ClearSelection() {
  SelectRange(-1, -1, -1, -1);
  SetCurrentCell(-1, -1);
}

CCellRange CGridCtrl::GetSelectionBounds() const {
  // The minimums start beyond the grid and the maximums at -1, so an empty selection gives a range
  // whose IsValid is false. The bounds may enclose unselected cells: (1,1) and (3,4) alone give
  // rows 1 to 3 and columns 1 to 4.
  CCellRange bounds{rows_, cols_, -1, -1};
  for (std::uint64_t key : selected_) {
    const int r = static_cast<int>(key >> 32);
    const int c = static_cast<int>(key & 0xFFFFFFFF);
    bounds.minRow = std::min(bounds.minRow, r);
    bounds.minCol = std::min(bounds.minCol, c);
    bounds.maxRow = std::max(bounds.maxRow, r);
    bounds.maxCol = std::max(bounds.maxCol, c);
  }
  return bounds;
}

// Remembers the present selection when Ctrl is to add to it. This must come before
// ExtendSelection, which rewrites selected_.
void CGridCtrl::ResetHeld() {
  held_.clear();
  if (extend_with_keys_ && CtrlHeld()) held_ = selected_;
}

// ---- Mouse ----

LRESULT CGridCtrl::OnLButtonDown(WPARAM, LPARAM lparam) {
  press_point_ = POINT{GET_X_LPARAM(lparam), GET_Y_LPARAM(lparam)};
  // press_cell_ is stored even when the press is then ignored, because OnLButtonUp and
  // OnLButtonDblClk decide by it.
  press_cell_ = CellFromPoint(press_point_);
  if (!IsValidCell(press_cell_.row, press_cell_.col)) return 0;
  if (press_cell_.row < fixed_rows_ || press_cell_.col < fixed_cols_) return 0;
  // The old focus cell becomes the anchor for a Shift click, so it must be read before
  // SetCurrentCell changes it.
  selection_start_ = extend_with_keys_ && ShiftHeld() ? focus_ : press_cell_;
  SetFocus();
  // A press on the cell that already has the focus only prepares editing; the editor opens when
  // the button is released in OnLButtonUp.
  if (press_cell_ == focus_) {
    mouse_mode_ = MOUSE_PREPARE_EDIT;
    return 0;
  }
  // Clearing the focus first makes the second call see no old cell, so it repaints the headings in
  // both directions even when the row or column stays the same.
  SetCurrentCell(-1, -1);
  SetCurrentCell(press_cell_.row, press_cell_.col);
  SetCapture(m_hWnd);
  ResetHeld();
  mouse_mode_ = list_mode_ ? MOUSE_SELECT_ROW : MOUSE_SELECT_CELLS;
  ExtendSelection(press_cell_);
  // Only a multi-cell selection can grow by dragging, so only then does the timer run that scrolls
  // at the edges.
  if (multi_cell_selection_) {
    timer_ = SetTimer(m_hWnd, kGridAutoScrollTimer, auto_scroll_period_, nullptr);
  }
  last_mouse_ = press_point_;
  return 0;
}

LRESULT CGridCtrl::OnLButtonUp(WPARAM wparam, LPARAM lparam) {
  DefWindowProc(WM_LBUTTONUP, wparam, lparam);
  if (GetCapture() == m_hWnd) {
    ReleaseCapture();
    // ReleaseCapture sends WM_CAPTURECHANGED at once, and OnCaptureChanged may already have ended
    // the timer, so timer_ is tested again after it.
    if (timer_ != 0) KillTimer(m_hWnd, timer_);
    timer_ = 0;
  }
  if (mouse_mode_ == MOUSE_PREPARE_EDIT) {
    mouse_mode_ = MOUSE_NOTHING;
    EditCell(focus_.row, focus_.col, VK_LBUTTON);
  }
  SendNotify(GVN_CLICKED, focus_.row, focus_.col);
  mouse_mode_ = MOUSE_NOTHING;
  SetCursor(LoadCursor(nullptr, IDC_ARROW));
  if (IsValidCell(press_cell_.row, press_cell_.col)) {
    // A child window has no owner, so the parent is used for it. The command is posted, not sent,
    // and is therefore handled after this method has finished.
    HWND target = GetWindow(m_hWnd, GW_OWNER);
    if (target == nullptr) target = ::GetParent(m_hWnd);
    if (target != nullptr) {
      ::PostMessage(target, WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(), 0),
                    reinterpret_cast<LPARAM>(m_hWnd));
    }
  }
  return 0;
}

LRESULT CGridCtrl::OnLButtonDblClk(WPARAM wparam, LPARAM lparam) {
  // The second press of a double click arrives as this message instead of WM_LBUTTONDOWN, so
  // press_cell_ still comes from the first click. In list mode a double click on a fixed column
  // cell edits that cell rather than the focus cell.
  if (mouse_mode_ == MOUSE_NOTHING) {
    if (IsValidCell(press_cell_.row, press_cell_.col) && press_cell_.row >= fixed_rows_ &&
        press_cell_.col >= fixed_cols_) {
      EditCell(focus_.row, focus_.col, VK_LBUTTON);
    } else if (list_mode_ && IsValidCell(press_cell_.row, press_cell_.col) &&
               press_cell_.col < fixed_cols_ && press_cell_.row >= fixed_rows_) {
      EditCell(press_cell_.row, press_cell_.col, VK_LBUTTON);
    }
  }
  return DefWindowProc(WM_LBUTTONDBLCLK, wparam, lparam);
}

LRESULT CGridCtrl::OnMouseMove(WPARAM, LPARAM lparam) {
  if (mouse_mode_ != MOUSE_NOTHING) return 0;
  const POINT point{GET_X_LPARAM(lparam), GET_Y_LPARAM(lparam)};
  CCellID cell = CellFromPoint(point);
  if (hot_margin_x_ > 0 || hot_margin_y_ > 0) {
    POINT tl{};
    // Also guards the indexing below: off the cells it fails and no notification goes out. With
    // both margins 0, the owner is told of such a point with a -1 instead.
    if (!GetCellTopLeft(cell.row, cell.col, &tl)) return 0;
    const int w = col_widths_[cell.col];
    const int h = row_heights_[cell.row];
    // With a cell at x 50, a width of 100 and a margin of 10, x from 60 to 140 is hot; x 55 is
    // reported as no cell.
    if (point.x < tl.x + hot_margin_x_ || point.x > tl.x + w - hot_margin_x_ ||
        point.y < tl.y + hot_margin_y_ || point.y > tl.y + h - hot_margin_y_) {
      cell = {};
    }
  }
  // Sent for every move, also within the same cell, so a receiver that wants changes only has to
  // compare.
  SendNotify(GVN_HOTTRACK, cell.row, cell.col);
  return 0;
}

LRESULT CGridCtrl::OnSetCursor(WPARAM wparam, LPARAM lparam) {
  if (LOWORD(lparam) == HTCLIENT) {
    // Returning TRUE after setting the arrow keeps Windows from replacing it. Other hit codes,
    // such as the scroll bars, go to the default handling.
    SetCursor(LoadCursor(nullptr, IDC_ARROW));
    return TRUE;
  }
  return DefWindowProc(WM_SETCURSOR, wparam, lparam);
}

LRESULT CGridCtrl::OnCaptureChanged(WPARAM wparam, LPARAM lparam) {
  // lparam is the window that gains the capture. If another one takes it during a drag, the button
  // release may not arrive here, so the auto-scroll has to stop now.
  if (reinterpret_cast<HWND>(lparam) != m_hWnd && timer_ != 0) {
    KillTimer(m_hWnd, timer_);
    timer_ = 0;
  }
  return DefWindowProc(WM_CAPTURECHANGED, wparam, lparam);
}

LRESULT CGridCtrl::OnTimerMsg(WPARAM wparam, LPARAM) {
  if (wparam != kGridAutoScrollTimer) return 0;
  POINT pt{};
  GetCursorPos(&pt);
  ScreenToClient(m_hWnd, &pt);
  RECT client{};
  GetClientRect(&client);
  const int fixed_h = GetFixedRowHeight();
  const int fixed_w = GetFixedColumnWidth();
  // The pointer may be outside the window in both directions. The clamped values keep the cross
  // coordinate inside, so CellFromPoint can still find a row or column there.
  const int cx = std::clamp(pt.x, client.left, std::max(client.left, client.right - 1));
  const int cy = std::clamp(pt.y, client.top, std::max(client.top, client.bottom - 1));
  if (pt.y > client.bottom) {
    // The simulated arrow key moves the focus cell and scrolls. During a drag mouse_mode_ is not
    // MOUSE_NOTHING, so OnKeyDown leaves the selection alone and the next call extends it to the
    // cell at the edge.
    SendMessage(WM_KEYDOWN, VK_DOWN);
    ExtendSelection(CellFromPoint(POINT{cx, client.bottom - 1}));
  } else if (pt.y < fixed_h) {
    SendMessage(WM_KEYDOWN, VK_UP);
    ExtendSelection(CellFromPoint(POINT{cx, fixed_h + 1}));
  }
  if (pt.x > client.right) {
    SendMessage(WM_KEYDOWN, VK_RIGHT);
    ExtendSelection(CellFromPoint(POINT{client.right - 1, cy}));
  } else if (pt.x < fixed_w) {
    SendMessage(WM_KEYDOWN, VK_LEFT);
    ExtendSelection(CellFromPoint(POINT{fixed_w + 1, cy}));
  }
  return 0;
}

void CGridCtrl::ClickFixedColumnCell(CCellID cell) {
  // The corner, fixed in both directions, selects all cells; below it the whole row is taken.
  mouse_mode_ = cell.row < fixed_rows_ ? MOUSE_SELECT_ALL : MOUSE_SELECT_ROW;
  ExtendSelection(cell);
}

void CGridCtrl::ClickFixedRowCell(CCellID cell) {
  if (!list_mode_) {
    mouse_mode_ = cell.col < fixed_cols_ ? MOUSE_SELECT_ALL : MOUSE_SELECT_COL;
    ExtendSelection(cell);
    return;
  }
  if (!sort_on_click_) return;
  // The first click on a heading sorts ascending and another on the same one reverses it: column
  // 2, 2, 3 gives ascending, descending, ascending.
  sort_ascending_ = cell.col == sort_column_ ? !sort_ascending_ : TRUE;
  sort_column_ = cell.col;
  SortByColumn(cell.col, sort_ascending_);
}

// ---- Keyboard ----

LRESULT CGridCtrl::OnGetDlgCode(WPARAM, LPARAM) {
  // Without these codes a dialog would use the arrow keys and Tab to move between its controls.
  // Ctrl+Tab is still left to the dialog.
  LRESULT code = DLGC_WANTARROWS | DLGC_WANTCHARS;
  if (handle_tab_ && !CtrlHeld()) code |= DLGC_WANTTAB;
  return code;
}

LRESULT CGridCtrl::OnChar(WPARAM wparam, LPARAM lparam) {
  const UINT ch = static_cast<UINT>(wparam);
  // Ctrl combinations are kept out because they also produce characters, which would open the
  // editor after a copy or paste. Tab is kept out when OnKeyDown uses it to move.
  if (!CtrlHeld() && mouse_mode_ == MOUSE_NOTHING && !(ch == VK_TAB && handle_tab_)) {
    EditCell(focus_.row, focus_.col, ch);
  }
  return DefWindowProc(WM_CHAR, wparam, lparam);
}

LRESULT CGridCtrl::OnKeyDown(WPARAM wparam, LPARAM lparam) {
  const UINT key = static_cast<UINT>(wparam);
  if (!keyboard_nav_ || !IsValidCell(focus_.row, focus_.col)) {
    return DefWindowProc(WM_KEYDOWN, wparam, lparam);
  }
  if (CtrlHeld()) {
    bool done = true;
    switch (key) {
      case 'A':
        OnEditSelectAll();
        break;
      case 'C':
        OnEditCopy();
        break;
      case 'V':
        OnEditPaste();
        break;
      case 'X':
        OnEditCut();
        break;
      default:
        done = false;
        break;
    }
    if (done) return 0;
    if (focus_.row >= rows_) return 0;
  }
  CCellID next = focus_;
  bool wrap = false;
  const int last_row = rows_ - 1;
  const int last_col = cols_ - 1;
  switch (key) {
    case VK_TAB:
      if (ShiftHeld()) {
        if (next.col > fixed_cols_) {
          --next.col;
        } else {
          // At the first column Shift+Tab goes to the end of the previous row, and from the first
          // row to the last. Tab mirrors this: with five columns, one of them fixed, it goes from
          // (3,4) to (4,1).
          next.col = last_col;
          next.row = next.row > fixed_rows_ ? next.row - 1 : last_row;
          wrap = true;
        }
      } else {
        if (next.col < last_col) {
          ++next.col;
        } else {
          next.col = fixed_cols_;
          next.row = next.row < last_row ? next.row + 1 : fixed_rows_;
          wrap = true;
        }
      }
      break;
    case VK_PRIOR: {
      const int before = GetTopLeftNonFixedCell().row;
      SendMessage(WM_VSCROLL, SB_PAGEUP);
      const int after = GetTopLeftNonFixedCell().row;
      // The focus moves by as many rows as the view did and so keeps its place on screen: if the
      // first row goes from 20 to 12, focus row 22 becomes 14. If the view can't move, the focus
      // goes to the first non-fixed row.
      next.row = before == after ? fixed_rows_ : std::max(fixed_rows_, next.row + after - before);
      break;
    }
    case VK_NEXT: {
      const int before = GetTopLeftNonFixedCell().row;
      SendMessage(WM_VSCROLL, SB_PAGEDOWN);
      const int after = GetTopLeftNonFixedCell().row;
      next.row = before == after ? last_row : std::min(last_row, next.row + after - before);
      break;
    }
    case VK_END:
      SendMessage(WM_VSCROLL, SB_BOTTOM);
      next.row = last_row;
      break;
    case VK_HOME:
      SendMessage(WM_VSCROLL, SB_TOP);
      next.row = fixed_rows_;
      break;
    case VK_LEFT:
      if (next.col > fixed_cols_) --next.col;
      break;
    case VK_RIGHT:
      if (next.col < last_col) ++next.col;
      break;
    case VK_UP:
      if (next.row > fixed_rows_) --next.row;
      break;
    case VK_DOWN:
      if (next.row < last_row) ++next.row;
      break;
    case VK_DELETE:
      if (IsCellEditable(focus_.row, focus_.col)) {
        // The copy keeps all steps on the same cell even if a notification handler moves the
        // focus.
        const CCellID cell = focus_;
        SendNotify(GVN_BEGINCHANGE, cell.row, cell.col);
        SetCellText(cell.row, cell.col, "", TRUE);
        SendNotify(GVN_ENDCHANGE, cell.row, cell.col);
        RepaintCell(cell.row, cell.col);
      }
      break;
    default:
      return DefWindowProc(WM_KEYDOWN, wparam, lparam);
  }
  if (next == focus_ || !IsValidCell(next.row, next.col)) return 0;
  if (mouse_mode_ == MOUSE_NOTHING) {
    held_.clear();
    // ExtendSelection works by mouse_mode_, so the mode is set just for this call and then put
    // back.
    mouse_mode_ = list_mode_ ? MOUSE_SELECT_ROW : MOUSE_SELECT_CELLS;
    // Without Shift the anchor moves along and only the new cell or row is selected. With Shift it
    // stays: anchor (2,1) and next (4,1) select rows 2 to 4 when several cells may be selected.
    if (!ShiftHeld() || (single_cell_selection_ && !multi_cell_selection_) || key == VK_TAB) {
      selection_start_ = next;
    }
    ExtendSelection(next);
    mouse_mode_ = MOUSE_NOTHING;
  }
  // The selection is updated first, so a handler of GVN_FOCUSED already finds the new one.
  SetCurrentCell(next.row, next.col);
  if (IsCellVisible(next.row, next.col)) return 0;
  ScrollCellIntoView(next.row, next.col);
  const bool back = key == VK_TAB && ShiftHeld();
  if (key == VK_TAB && !wrap) {
    SendMessage(WM_HSCROLL, back ? SB_LINELEFT : SB_LINERIGHT);
  } else if (key == VK_TAB) {
    // After a wrap the view also goes to the end of the row where the focus landed: the left for
    // Tab, the right for Shift+Tab.
    SendMessage(WM_VSCROLL, back ? SB_LINEUP : SB_LINEDOWN);
    SendMessage(WM_HSCROLL, back ? SB_RIGHT : SB_LEFT);
  } else if (key == VK_LEFT) {
    SendMessage(WM_HSCROLL, SB_LINELEFT);
  } else if (key == VK_RIGHT) {
    SendMessage(WM_HSCROLL, SB_LINERIGHT);
  } else if (key == VK_UP) {
    SendMessage(WM_VSCROLL, SB_LINEUP);
  } else if (key == VK_DOWN) {
    SendMessage(WM_VSCROLL, SB_LINEDOWN);
  }
  // The extra line leads the way in the key's direction; a wrap to the grid's other end must
  // still leave the new focus cell in view.
  if (!IsCellVisible(next.row, next.col)) ScrollCellIntoView(next.row, next.col);
  Invalidate();
  return 0;
}
