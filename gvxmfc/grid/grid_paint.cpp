// The grid's painting (double-buffered, cells, fixed cells, grid lines, direct repaints of single
// cells) and its clipboard exchange of cell text.
#include <algorithm>
#include <cstring>

#include "gvxmfc/grid/grid_ctrl.h"
#include "platform/win/bitmap.h"
#include "platform/win/chrome.h"
#include "platform/win/clipboard.h"
#include "platform/win/dc.h"
#include "platform/win/font.h"
#include "platform/win/gdi_objects.h"
#include "platform/win/global_memory.h"
#include "platform/win/image_list.h"
#include "platform/win/paint.h"
#include "platform/win/pen_brush.h"
#include "platform/win/rect.h"
#include "platform/win/region.h"
#include "platform/win/shapes.h"
#include "platform/win/sys_color.h"
#include "platform/win/system_metrics.h"
#include "platform/win/text.h"
#include "platform/win/window.h"

namespace {

// FillRect leaves out the right and bottom edges. Callers holding a cell rectangle, whose right
// and bottom name the cell's last pixels, must add one to each first.
void Fill(HDC dc, const RECT& rect, COLORREF color) {
  HBRUSH brush = CreateSolidBrush(color);
  FillRect(dc, &rect, brush);
  DeleteObject(brush);
}

// LineTo stops short of its end point, so callers pass one pixel beyond the last one they want
// drawn.
void Line(HDC dc, int x0, int y0, int x1, int y1) {
  MoveToEx(dc, x0, y0, nullptr);
  LineTo(dc, x1, y1);
}

}  // namespace

// Cells that keep the grid's font (all of them in this program) share one font object; a cell
// with a font of its own gets one made for the draw and deleted after it.
HFONT CGridCtrl::FontFor(const LOGFONT& font, bool* made) {
  // The whole structure is compared byte for byte, so a font that differs in any field counts as
  // the cell's own.
  if (std::memcmp(&font, &logfont_, sizeof(LOGFONT)) == 0) {
    // The shared font is built from logfont_ on first use and kept. Code that changes logfont_
    // must also drop draw_font_, or cells go on being drawn in the old font.
    if (draw_font_ == nullptr) draw_font_ = CreateFontIndirect(&logfont_);
    *made = false;
    return draw_font_;
  }
  *made = true;
  return CreateFontIndirect(&font);
}

// Gives the width a cell's picture takes from its text, or 0 when there is no image list or the
// index is outside it. A 16-pixel picture with a margin of 3 takes 16 + 1 + 3 = 20. Measuring and
// drawing both use this figure, so they must keep sharing it.
int CGridCtrl::ImageRoom(const CGridCell& cell) const {
  if (image_list_ == nullptr || cell.image < 0 ||
      cell.image >= ImageList_GetImageCount(image_list_->m_hImageList)) {
    return 0;
  }
  int cx = 0;
  int cy = 0;
  ImageList_GetIconSize(image_list_->m_hImageList, &cx, &cy);
  return cx + 1 + margin_;
}

// Draws the cell's picture at the rectangle's top-left corner and moves the text past it.
void CGridCtrl::DrawCellImage(HDC dc, const CGridCell& cell, RECT* rect) {
  const int room = ImageRoom(cell);
  if (room == 0) return;
  ImageList_Draw(image_list_->m_hImageList, cell.image, dc, rect->left, rect->top, ILD_NORMAL);
  rect->left += room;
}

// Returns the size at which DrawCell shows the whole content. Text 40 wide with a margin of 3
// gives 40 + 6 + 3 = 49. In a column that wide, drawing starts from a span of 48, loses 2 to the
// focus frame and 6 to the margins, and has exactly 40 left.
SIZE CGridCtrl::MeasureCell(HDC dc, int row, int col) {
  const CGridCell* cell = GetCell(row, col);
  if (dc == nullptr || cell == nullptr) return SIZE{0, 0};
  // What drawing takes from the cell: the focus frame (or a fixed cell's edge) on each side and
  // the grid line at its right and bottom, the margins, and the picture's room.
  constexpr int kFrame = 3;
  const int image_room = ImageRoom(*cell);
  bool made = false;
  HFONT font = FontFor(cell->font, &made);
  // The saved state puts the previous font back before the delete below; a font must not be
  // deleted while it is selected into a context.
  const int saved = SaveDC(dc);
  if (font != nullptr) SelectObject(dc, font);
  RECT text{0, 0, 0, 0};
  UINT format = cell->format | DT_CALCRECT;
  if ((format & DT_WORDBREAK) != 0 && !(format & DT_SINGLELINE)) {
    // Wrapped text fits the column as it is: it is measured at the width drawing gives it.
    text.right = std::max(1, GetColumnWidth(col) - kFrame - 2 * margin_ - image_room);
  } else {
    // The rectangle starts with no width, so with word breaking left on the text would be folded
    // at its spaces instead of measured on one line.
    format &= ~static_cast<UINT>(DT_WORDBREAK);
  }
  // An empty cell still needs one line's height.
  const std::string shown = cell->text.empty() ? std::string(" ") : cell->text;
  DrawText(dc, shown.c_str(), -1, &text, format);
  RestoreDC(dc, saved);
  if (made) DeleteObject(font);
  int width = cell->text.empty() ? 0 : static_cast<int>(text.right - text.left);
  int height = static_cast<int>(text.bottom - text.top);
  if (image_room > 0) {
    int cx = 0;
    int cy = 0;
    ImageList_GetIconSize(image_list_->m_hImageList, &cx, &cy);
    width += image_room;
    height = std::max(height, cy);
  }
  // A check box cell is made at least as wide as a vertical scroll bar, even when it has no text.
  if (cell->control_kind == GVCK_CHECKBOX) width = std::max(width, GetSystemMetrics(SM_CXVSCROLL));
  return SIZE{width + 2 * margin_ + kFrame, height + kFrame};
}

// Sets the column to its widest cell, fixed rows included. It stores the width only; the caller
// runs AfterResize once all its fitting is done.
void CGridCtrl::FitColumn(HDC dc, int col) {
  int widest = 0;
  for (int r = 0; r < rows_; ++r) widest = std::max<int>(widest, MeasureCell(dc, r, col).cx);
  col_widths_[col] = widest;
}

// Wrapped cells are measured at the current column widths, so columns have to reach their final
// width before rows are fitted.
void CGridCtrl::FitRow(HDC dc, int row) {
  int tallest = 0;
  for (int c = 0; c < cols_; ++c) tallest = std::max<int>(tallest, MeasureCell(dc, row, c).cy);
  row_heights_[row] = tallest;
}

// Brings scroll ranges, hosted controls and the window into line with sizes already stored. While
// drawing is off it does nothing, so the new sizes stay in the arrays without any of these
// following them.
void CGridCtrl::AfterResize() {
  if (!allow_draw_) return;
  UpdateScrollRanges();
  MoveCellControls();
  Invalidate();
}

BOOL CGridCtrl::AutoSizeColumn(int col) {
  if (col < 0 || col >= cols_ || m_hWnd == nullptr) return FALSE;
  HDC dc = GetDC(m_hWnd);
  if (dc == nullptr) return FALSE;
  FitColumn(dc, col);
  // The context serves for measuring only and goes back before AfterResize starts moving controls
  // and invalidating.
  ReleaseDC(m_hWnd, dc);
  AfterResize();
  return TRUE;
}

BOOL CGridCtrl::AutoSizeRow(int row) {
  if (row < 0 || row >= rows_ || m_hWnd == nullptr) return FALSE;
  HDC dc = GetDC(m_hWnd);
  if (dc == nullptr) return FALSE;
  FitRow(dc, row);
  ReleaseDC(m_hWnd, dc);
  AfterResize();
  return TRUE;
}

void CGridCtrl::AutoSizeColumns() {
  if (m_hWnd == nullptr) return;
  HDC dc = GetDC(m_hWnd);
  if (dc == nullptr) return;
  for (int c = 0; c < cols_; ++c) FitColumn(dc, c);
  ReleaseDC(m_hWnd, dc);
  AfterResize();
}

void CGridCtrl::AutoSizeRows() {
  if (m_hWnd == nullptr) return;
  HDC dc = GetDC(m_hWnd);
  if (dc == nullptr) return;
  for (int r = 0; r < rows_; ++r) FitRow(dc, r);
  ReleaseDC(m_hWnd, dc);
  AfterResize();
}

void CGridCtrl::AutoSize() {
  if (m_hWnd == nullptr) return;
  HDC dc = GetDC(m_hWnd);
  if (dc == nullptr) return;
  // Columns go first: a wrapped cell's height depends on its column's width, so rows fitted
  // earlier would keep heights for the old widths.
  for (int c = 0; c < cols_; ++c) FitColumn(dc, c);
  for (int r = 0; r < rows_; ++r) FitRow(dc, r);
  ReleaseDC(m_hWnd, dc);
  AfterResize();
}

void CGridCtrl::OnPaint() {
  PAINTSTRUCT ps{};
  HDC dc = BeginPaint(m_hWnd, &ps);
  if (dc == nullptr) return;
  RECT clip{};
  const bool has_clip =
      GetClipBox(dc, &clip) != NULLREGION && clip.right > clip.left && clip.bottom > clip.top;
  // The bitmap covers just the clip box, which keeps small repaints cheap. If the memory context
  // or the bitmap cannot be made, the grid is drawn straight to the window instead.
  if (double_buffer_ && has_clip) {
    HDC mem = CreateCompatibleDC(dc);
    HBITMAP bitmap = CreateCompatibleBitmap(dc, clip.right - clip.left, clip.bottom - clip.top);
    if (mem != nullptr && bitmap != nullptr) {
      HGDIOBJ old = SelectObject(mem, bitmap);
      // Shifts the origin so that drawing code can go on using client coordinates. With a clip box
      // starting at (200, 100), client pixel (200, 100) lands on bitmap pixel (0, 0). It must
      // precede OnDraw, which reads its clip box from this context, and it is why the blit below
      // uses clip.left and clip.top as source too.
      SetWindowOrgEx(mem, clip.left, clip.top, nullptr);
      Fill(mem, clip, GetBkColor(dc));
      // Tells DrawCell not to redraw hosted controls: they paint to the screen, not into this
      // bitmap, and the blit is still to come.
      buffering_ = true;
      OnDraw(mem);
      buffering_ = false;
      BitBlt(dc, clip.left, clip.top, clip.right - clip.left, clip.bottom - clip.top, mem,
             clip.left, clip.top, SRCCOPY);
      // The bitmap has to be out of the context before it can be deleted.
      SelectObject(mem, old);
    } else {
      OnDraw(dc);
    }
    if (bitmap != nullptr) DeleteObject(bitmap);
    if (mem != nullptr) DeleteDC(mem);
  } else {
    OnDraw(dc);
  }
  EndPaint(m_hWnd, &ps);
  // The buffered pass drew no hosted control: each visible one redraws itself over its cell now.
  const CCellRange visible = GetVisibleNonFixedCellRange();
  if (!visible.IsValid()) return;
  for (int r = visible.minRow; r <= visible.maxRow; ++r) {
    for (int c = visible.minCol; c <= visible.maxCol; ++c) {
      const CGridCell* cell = cells_[r][c].get();
      if (cell->control_kind != GVCK_NONE && cell->control != nullptr &&
          cell->control->m_hWnd != nullptr && cell->control->IsWindowVisible()) {
        RedrawWindow(cell->control->m_hWnd, nullptr, nullptr,
                     RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
      }
    }
  }
}

// Paints in layers: background, fixed cells, scrolling cells, then grid lines. The lines come last
// because each cell's fill also covers the pixel row and column they occupy.
void CGridCtrl::OnDraw(HDC dc) {
  RECT clip{};
  if (GetClipBox(dc, &clip) == ERROR) return;
  EraseBackground(dc);
  if (fixed_rows_ > 0 || fixed_cols_ > 0) {
    // Fixed cells are drawn into the same context, so the buffered pass holds them too.
    for (int r = 0; r < rows_; ++r) {
      for (int c = 0; c < cols_; ++c) {
        // Only cells in a fixed row or a fixed column belong to this pass.
        if (r >= fixed_rows_ && c >= fixed_cols_) continue;
        if (!IsCellVisible(r, c)) continue;
        RECT rect{};
        if (GetCellRect(r, c, &rect)) DrawFixedCell(dc, r, c, rect, FALSE);
      }
    }
  }
  const CCellRange visible = GetVisibleNonFixedCellRange();
  if (!visible.IsValid()) return;
  const int fixed_w = GetFixedColumnWidth();
  const int fixed_h = GetFixedRowHeight();
  // Holds the last pixel row used so far, so it starts one above the first scrolling row. With a
  // fixed height of 20 and a row of 16, the cell spans 20 to 35 inclusive and the next row begins
  // at 36.
  int bottom = fixed_h - 1;
  for (int r = visible.minRow; r <= visible.maxRow; ++r) {
    RECT rect{0, bottom + 1, 0, bottom + row_heights_[r]};
    // Advanced before the clip tests, so a skipped row still pushes the following ones down. The
    // column loop does the same with right.
    bottom = rect.bottom;
    if (rect.top > clip.bottom) break;
    if (rect.bottom < clip.top) continue;
    int right = fixed_w - 1;
    for (int c = visible.minCol; c <= visible.maxCol; ++c) {
      rect.left = right + 1;
      rect.right = right + col_widths_[c];
      right = rect.right;
      if (rect.left > clip.right) break;
      if (rect.right < clip.left) continue;
      DrawCell(dc, r, c, rect, FALSE);
    }
  }
  // Width 0 gives a line one pixel wide whatever the context's mapping.
  HPEN pen = CreatePen(PS_SOLID, 0, kGridLineColor);
  if (pen == nullptr) return;
  HGDIOBJ old = SelectObject(dc, pen);
  // These sums end on the last pixel of the visible block, so the lines stop there instead of
  // running on into the empty area.
  int vis_right = fixed_w - 1;
  for (int c = visible.minCol; c <= visible.maxCol; ++c) vis_right += col_widths_[c];
  int vis_bottom = fixed_h - 1;
  for (int r = visible.minRow; r <= visible.maxRow; ++r) vis_bottom += row_heights_[r];
  if (grid_lines_ == GRID_LINES_VERT || grid_lines_ == GRID_LINES_BOTH) {
    int x = fixed_w - 1;
    for (int c = visible.minCol; c <= visible.maxCol; ++c) {
      // The line lies on the column's own last pixel: a fixed width of 50 and a column of 80 put
      // it at 129, and the next cell starts at 130.
      x += col_widths_[c];
      Line(dc, x, fixed_h, x, vis_bottom + 1);
    }
  }
  if (grid_lines_ == GRID_LINES_HORZ || grid_lines_ == GRID_LINES_BOTH) {
    int y = fixed_h - 1;
    for (int r = visible.minRow; r <= visible.maxRow; ++r) {
      y += row_heights_[r];
      Line(dc, fixed_w, y, vis_right + 1, y);
    }
  }
  SelectObject(dc, old);
  DeleteObject(pen);
}

// Divides the clip box into fixed columns, fixed rows, cell area and the empty space right of and
// below the cells, and fills each in its own colour. Here vis_right and vis_bottom lie one past
// the last cell pixel, unlike the sums in OnDraw. Fixed width 50 and two columns of 80 give 210,
// so in a client area 400 wide the empty part runs from 210 to 400.
void CGridCtrl::EraseBackground(HDC dc) {
  RECT clip{};
  if (GetClipBox(dc, &clip) == ERROR) return;
  RECT client{};
  GetClientRect(&client);
  const int fixed_w = GetFixedColumnWidth();
  const int fixed_h = GetFixedRowHeight();
  int vis_right = fixed_w;
  int vis_bottom = fixed_h;
  const CCellRange visible = GetVisibleNonFixedCellRange();
  if (visible.IsValid()) {
    for (int c = visible.minCol; c <= visible.maxCol; ++c) vis_right += col_widths_[c];
    for (int r = visible.minRow; r <= visible.maxRow; ++r) vis_bottom += row_heights_[r];
  }
  // The last visible column or row may be cut off by the window edge, so the block is limited to
  // the client area.
  vis_right = std::min<int>(vis_right, client.right);
  vis_bottom = std::min<int>(vis_bottom, client.bottom);
  if (clip.left < fixed_w && clip.top < vis_bottom) {
    Fill(dc, RECT{clip.left, clip.top, fixed_w, vis_bottom}, fixed_bk_color_);
  }
  if (clip.top < fixed_h && fixed_w < clip.right && clip.left < vis_right) {
    Fill(dc, RECT{fixed_w - 1, clip.top, vis_right, fixed_h}, fixed_bk_color_);
  }
  // The intersection of clip box and cell area can come out empty or inverted, hence the test
  // before filling.
  const RECT cells{std::max<int>(clip.left, fixed_w), std::max<int>(clip.top, fixed_h),
                   std::min<int>(clip.right, vis_right), std::min<int>(clip.bottom, vis_bottom)};
  if (cells.right > cells.left && cells.bottom > cells.top) Fill(dc, cells, bk_color_);
  if (clip.right > vis_right) {
    Fill(dc, RECT{std::max<int>(clip.left, vis_right), clip.top, clip.right, clip.bottom},
         grid_bk_color_);
  }
  // The strip on the right already reaches down to the clip's bottom, so this one stops at
  // vis_right.
  if (clip.bottom > vis_bottom && clip.left < vis_right) {
    Fill(dc,
         RECT{clip.left, std::max<int>(clip.top, vis_bottom), std::min<int>(clip.right, vis_right),
              clip.bottom},
         grid_bk_color_);
  }
}

// Draws one scrolling cell without its grid lines. The rectangle's right and bottom are the cell's
// last pixels, as OnDraw computes them. It is passed by value and shrinks step by step to the
// space left for the text.
BOOL CGridCtrl::DrawCell(HDC dc, int row, int col, RECT rect, BOOL) {
  CGridCell* cell = GetCell(row, col);
  if (!allow_draw_ || cell == nullptr) return FALSE;
  // kGridDefaultColor marks a colour the cell does not set itself; the grid's own colour is then
  // looked up at draw time.
  const COLORREF bk = cell->bk_color == kGridDefaultColor ? bk_color_ : cell->bk_color;
  const COLORREF fg = cell->fg_color == kGridDefaultColor ? text_color_ : cell->fg_color;
  const int saved = SaveDC(dc);
  SetBkMode(dc, TRANSPARENT);
  // One pixel more each way makes the fill reach the cell's last row and column, where the grid
  // line goes. Whoever calls this has to draw the lines afterwards.
  const RECT widened{rect.left, rect.top, rect.right + 1, rect.bottom + 1};
  // Focus is tested before selection, so a cell with both states shows its normal colours inside a
  // black frame, not the highlight.
  if (cell->state & GVIS_FOCUSED) {
    Fill(dc, widened, bk);
    SelectObject(dc, GetStockObject(BLACK_PEN));
    SelectObject(dc, GetStockObject(NULL_BRUSH));
    // The null brush keeps the fill just made. Rectangle excludes its right and bottom edges, so
    // the frame stays clear of the grid line's pixels.
    Rectangle(dc, rect.left, rect.top, rect.right, rect.bottom);
    ::SetTextColor(dc, fg);
    InflateRect(&rect, -1, -1);
  } else if (cell->state & GVIS_SELECTED) {
    Fill(dc, widened, GetSysColor(COLOR_HIGHLIGHT));
    ::SetTextColor(dc, GetSysColor(COLOR_HIGHLIGHTTEXT));
  } else {
    Fill(dc, widened, bk);
    ::SetTextColor(dc, fg);
  }
  if (cell->state & GVIS_FRAMED) {
    SelectObject(dc, GetStockObject(BLACK_PEN));
    SelectObject(dc, GetStockObject(NULL_BRUSH));
    Rectangle(dc, rect.left, rect.top, rect.right, rect.bottom);
  }
  bool made = false;
  HFONT font = FontFor(cell->font, &made);
  if (font != nullptr) SelectObject(dc, font);
  rect.left += margin_;
  rect.right -= margin_;
  DrawCellImage(dc, *cell, &rect);
  // Outside the buffered pass the fill may have gone over the hosted control on screen, so the
  // control is told to repaint at once.
  if (!buffering_ && cell->control_kind != GVCK_NONE && cell->control != nullptr &&
      cell->control->m_hWnd != nullptr && cell->control->IsWindowVisible()) {
    RedrawWindow(cell->control->m_hWnd, nullptr, nullptr,
                 RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
  }
  if (!cell->text.empty()) {
    DrawText(dc, cell->text.c_str(), -1, &rect, cell->format);
  }
  // Restores pen, brush, font and colours together, and releases the font so that it can be
  // deleted.
  RestoreDC(dc, saved);
  if (made) DeleteObject(font);
  return TRUE;
}

// Draws a header cell raised, or sunken when it shares the focus cell's row or column. With focus
// at (5, 3), headers (0, 3) and (5, 0) are sunken. Without a valid focus cell all of them are
// raised.
BOOL CGridCtrl::DrawFixedCell(HDC dc, int row, int col, RECT rect, BOOL) {
  CGridCell* cell = GetCell(row, col);
  if (!allow_draw_ || cell == nullptr) return FALSE;
  const COLORREF bk = cell->bk_color == kGridDefaultColor ? fixed_bk_color_ : cell->bk_color;
  const COLORREF fg = cell->fg_color == kGridDefaultColor ? fixed_text_color_ : cell->fg_color;
  Fill(dc, RECT{rect.left, rect.top, rect.right + 1, rect.bottom + 1}, bk);
  const int saved = SaveDC(dc);
  ::SetTextColor(dc, fg);
  bool made = false;
  HFONT font = FontFor(cell->font, &made);
  if (font != nullptr) SelectObject(dc, font);
  const bool in_focus_line =
      IsValidCell(focus_.row, focus_.col) && (row == focus_.row || col == focus_.col);
  if (!in_focus_line) {
    HPEN light = CreatePen(PS_SOLID, 1, GetSysColor(COLOR_BTNHIGHLIGHT));
    HPEN dark = CreatePen(PS_SOLID, 1, GetSysColor(COLOR_3DDKSHADOW));
    SelectObject(dc, light);
    // The light pen traces the top and left edges, then the dark pen the right and bottom ones.
    // The second pass starts at the top-right corner and so takes over that pixel.
    MoveToEx(dc, rect.right, rect.top, nullptr);
    LineTo(dc, rect.left, rect.top);
    LineTo(dc, rect.left, rect.bottom);
    SelectObject(dc, dark);
    MoveToEx(dc, rect.right, rect.top, nullptr);
    LineTo(dc, rect.right, rect.bottom);
    LineTo(dc, rect.left, rect.bottom);
    // Selecting a stock pen frees the dark one, since a pen still in use by the context cannot be
    // deleted.
    SelectObject(dc, GetStockObject(BLACK_PEN));
    DeleteObject(light);
    DeleteObject(dark);
    InflateRect(&rect, -1, -1);
  } else {
    // DrawEdge treats right and bottom as exclusive, so the rectangle grows by one to put the edge
    // on the cell's last pixels.
    RECT edge{rect.left, rect.top, rect.right + 1, rect.bottom + 1};
    DrawEdge(dc, &edge, BDR_SUNKENINNER, BF_RECT);
    InflateRect(&rect, -1, -1);
  }
  SetBkMode(dc, TRANSPARENT);
  rect.left += margin_;
  rect.right -= margin_;
  DrawCellImage(dc, *cell, &rect);
  if (!cell->text.empty()) DrawText(dc, cell->text.c_str(), -1, &rect, cell->format);
  RestoreDC(dc, saved);
  if (made) DeleteObject(font);
  return TRUE;
}

// Repaints one visible cell immediately, without waiting for a paint message. A context passed in
// stays the caller's; with null it borrows one and returns it. FALSE means nothing was drawn, for
// instance because drawing is off or the cell is scrolled out of view.
BOOL CGridCtrl::RepaintCell(int row, int col, HDC dc) {
  RECT rect{};
  if (!allow_draw_ || m_hWnd == nullptr || !IsCellVisible(row, col) ||
      !GetCellRect(row, col, &rect)) {
    return FALSE;
  }
  HDC own = nullptr;
  if (dc == nullptr) {
    own = GetDC(m_hWnd);
    if (own == nullptr) {
      // With no context to draw on, the cell is left to the next paint message, and that counts as
      // success.
      InvalidateCell(row, col);
      return TRUE;
    }
    dc = own;
  }
  BOOL drawn = FALSE;
  if (row < fixed_rows_ || col < fixed_cols_) {
    drawn = DrawFixedCell(dc, row, col, rect, TRUE);
  } else {
    drawn = DrawCell(dc, row, col, rect, TRUE);
    // DrawCell's fill has wiped the lines on the cell's right and bottom pixels, so they are put
    // back here.
    HPEN pen = CreatePen(PS_SOLID, 0, kGridLineColor);
    if (pen != nullptr) {
      HGDIOBJ old = SelectObject(dc, pen);
      if (grid_lines_ == GRID_LINES_HORZ || grid_lines_ == GRID_LINES_BOTH) {
        Line(dc, rect.left, rect.bottom, rect.right + 1, rect.bottom);
      }
      if (grid_lines_ == GRID_LINES_VERT || grid_lines_ == GRID_LINES_BOTH) {
        Line(dc, rect.right, rect.top, rect.right, rect.bottom + 1);
      }
      SelectObject(dc, old);
      DeleteObject(pen);
    }
  }
  if (own != nullptr) ReleaseDC(m_hWnd, own);
  return drawn;
}

BOOL CGridCtrl::RepaintRow(int row) {
  if (m_hWnd == nullptr) return FALSE;
  HDC dc = GetDC(m_hWnd);
  BOOL all = TRUE;
  // The call stands before && so that one failed cell does not keep the rest from being repainted.
  // The result is TRUE only if every cell succeeded, so a column scrolled out of view makes it
  // FALSE.
  for (int c = 0; c < cols_; ++c) all = RepaintCell(row, c, dc) && all;
  if (dc != nullptr) ReleaseDC(m_hWnd, dc);
  return all;
}

BOOL CGridCtrl::RepaintColumn(int col) {
  if (m_hWnd == nullptr) return FALSE;
  HDC dc = GetDC(m_hWnd);
  BOOL all = TRUE;
  for (int r = 0; r < rows_; ++r) all = RepaintCell(r, col, dc) && all;
  if (dc != nullptr) ReleaseDC(m_hWnd, dc);
  return all;
}

BOOL CGridCtrl::InvalidateCell(int row, int col) {
  RECT rect{};
  if (m_hWnd == nullptr || !IsCellVisible(row, col) || !GetCellRect(row, col, &rect)) {
    return FALSE;
  }
  // InvalidateRect excludes right and bottom, so without the extra pixel the grid line at the
  // cell's edge would not be refreshed.
  rect.right += 1;
  rect.bottom += 1;
  InvalidateRect(m_hWnd, &rect, TRUE);
  return TRUE;
}

// ---- Clipboard ----

BOOL CGridCtrl::CopySelection(std::string* text) {
  const CCellRange bounds = GetSelectionBounds();
  if (!bounds.IsValid() || text == nullptr) return FALSE;
  text->clear();
  for (int r = bounds.minRow; r <= bounds.maxRow; ++r) {
    for (int c = bounds.minCol; c <= bounds.maxCol; ++c) {
      const CGridCell* cell = GetCell(r, c);
      if (cell != nullptr && (cell->state & GVIS_SELECTED) != 0) {
        *text += cell->text.empty() ? std::string(" ") : cell->text;
      }
      if (c != bounds.maxCol) *text += '\t';
    }
    if (r != bounds.maxRow) *text += '\n';
  }
  return TRUE;
}

namespace {

// Hands a copy of the text to the clipboard. Once SetClipboardData succeeds the system owns the
// memory and it must not be freed here; on every failing path it is still ours and is released.
BOOL PutClipboardText(HWND owner, const std::string& text) {
  // Clipboard data has to be in moveable memory, and CF_TEXT ends with a zero byte, hence the
  // extra one.
  HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE | GMEM_SHARE | GMEM_ZEROINIT, text.size() + 1);
  if (memory == nullptr) return FALSE;
  auto* bytes = static_cast<char*>(GlobalLock(memory));
  if (bytes == nullptr) {
    GlobalFree(memory);
    return FALSE;
  }
  std::memcpy(bytes, text.c_str(), text.size() + 1);
  GlobalUnlock(memory);
  if (!OpenClipboard(owner)) {
    GlobalFree(memory);
    return FALSE;
  }
  EmptyClipboard();
  const bool put = SetClipboardData(CF_TEXT, memory) != nullptr;
  CloseClipboard();
  if (!put) GlobalFree(memory);
  return put ? TRUE : FALSE;
}

// Copies the text out while the clipboard is open, because the handle belongs to the clipboard: it
// is unlocked but never freed here. On failure the output string is left as it was.
bool GetClipboardText(HWND owner, std::string* text) {
  if (!IsClipboardFormatAvailable(CF_TEXT) || !OpenClipboard(owner)) return false;
  bool got = false;
  auto* data = static_cast<HGLOBAL>(GetClipboardData(CF_TEXT));
  if (data != nullptr) {
    const auto* bytes = static_cast<const char*>(GlobalLock(data));
    if (bytes != nullptr) {
      // The block's size bounds the search, so data without a closing zero byte is not read past
      // its end.
      text->assign(bytes, strnlen(bytes, GlobalSize(data)));
      GlobalUnlock(data);
      got = true;
    }
  }
  CloseClipboard();
  return got;
}

// Besides blanks this removes the carriage return that stays at the end of a line when PasteText
// splits CR LF text at the line feed. A string of nothing but white space becomes empty.
std::string Trim(const std::string& s) {
  const char* space = " \t\r\n\v\f";
  const size_t first = s.find_first_not_of(space);
  if (first == std::string::npos) return {};
  return s.substr(first, s.find_last_not_of(space) - first + 1);
}

}  // namespace

BOOL CGridCtrl::IsEditCommandEnabled(UINT id) const {
  const bool selection = !selected_.empty() && GetSelectionBounds().IsValid();
  switch (id) {
    case ID_EDIT_COPY:
      return selection;
    case ID_EDIT_CUT:
      return selection && editable_;
    case ID_EDIT_PASTE:
      // This looks at the focus cell only, while OnEditPaste can also fall back to the first
      // scrolling cell.
      return IsValidCell(focus_.row, focus_.col) && IsCellEditable(focus_.row, focus_.col) &&
             IsClipboardFormatAvailable(CF_TEXT);
    case ID_EDIT_SELECT_ALL:
      return multi_cell_selection_;
    default:
      return FALSE;
  }
}

void CGridCtrl::OnEditCopy() {
  std::string text;
  if (CopySelection(&text)) PutClipboardText(m_hWnd, text);
}

void CGridCtrl::OnEditCut() {
  if (!editable_) return;
  std::string text;
  // Cells are cleared only after the clipboard has taken the text, so a failed copy loses nothing.
  if (!CopySelection(&text) || !PutClipboardText(m_hWnd, text)) return;
  CutSelection();
}

void CGridCtrl::CutSelection() {
  if (!editable_) return;
  // Works on a copy, because clearing cells or a handler of the notifications could change
  // selected_ during the loop.
  const std::vector<std::uint64_t> cells(selected_.begin(), selected_.end());
  for (std::uint64_t key : cells) {
    // A key holds the row in its upper 32 bits and the column in the lower 32, so
    // 0x0000000200000005 is row 2, column 5.
    const int r = static_cast<int>(key >> 32);
    const int c = static_cast<int>(key & 0xFFFFFFFF);
    if (!IsCellEditable(r, c)) continue;
    SendNotify(GVN_BEGINCHANGE, r, c);
    ClearCell(GetCell(r, c), r, c, TRUE);
    SendNotify(GVN_ENDCHANGE, r, c);
  }
  if (m_hWnd != nullptr) Invalidate();
}

void CGridCtrl::OnEditPaste() {
  if (!editable_) return;
  CCellID start = focus_;
  if (!IsValidCell(start.row, start.col)) start = GetTopLeftNonFixedCell();
  if (!IsValidCell(start.row, start.col)) return;
  std::string text;
  if (GetClipboardText(m_hWnd, &text)) PasteText(start.row, start.col, text);
}

// Writes lines to successive rows and fields to successive columns from the given cell. Pasting
// "a\tb\n\nc" at (2, 1) puts a in (2, 1), b in (2, 2), blanks (3, 1) and puts c in (4, 1), where
// those cells accept text. Empty text changes nothing yet returns TRUE; FALSE means the starting
// cell is invalid or not editable.
BOOL CGridCtrl::PasteText(int row, int col, const std::string& text) {
  if (!IsValidCell(row, col) || !IsCellEditable(row, col)) return FALSE;
  const std::string separators = paste_commas_ ? std::string("\t,\n") : std::string("\t\n");
  size_t line_start = 0;
  for (int n = 0; line_start <= text.size(); ++n) {
    const size_t line_end = text.find('\n', line_start);
    const bool last = line_end == std::string::npos;
    std::string line = text.substr(line_start, last ? std::string::npos : line_end - line_start);
    // A text ending in a line feed has no further line.
    if (last && line.empty() && n > 0) break;
    // A blank line in the middle gets one space so that it yields a field, which Trim turns into
    // empty text for the row's first cell.
    if (line.empty() && !last) line.assign(1, ' ');
    size_t pos = 0;
    for (int k = 0;; ++k) {
      // A run of separators counts as one, so "a\t\tb" fills two neighbouring columns. The space
      // that CopySelection writes for a selected empty cell is what makes it a field of its own
      // here.
      pos = line.find_first_not_of(separators, pos);
      if (pos == std::string::npos) break;
      size_t end = line.find_first_of(separators, pos);
      if (end == std::string::npos) end = line.size();
      const std::string token = Trim(line.substr(pos, end - pos));
      pos = end;
      const int r = row + n;
      const int c = col + k;
      // Cells the user may not edit, and cells holding a control (a check box, a source
      // button), keep what they show: pasting only writes where typing could.
      if (!IsValidCell(r, c) || !IsCellEditable(r, c) || GetCellControlKind(r, c) != GVCK_NONE) {
        // Both n and k still advance past a skipped cell, so the remaining fields keep their
        // places.
        continue;
      }
      SendNotify(GVN_BEGINCHANGE, r, c);
      SetCellText(r, c, token, TRUE);
      SendNotify(GVN_ENDCHANGE, r, c);
      // A cell that has received text leaves the selection; its other state bits stay.
      SetCellState(r, c, GetCellState(r, c) & ~GVIS_SELECTED);
    }
    if (last) break;
    line_start = line_end + 1;
  }
  if (m_hWnd != nullptr) Invalidate();
  return TRUE;
}

void CGridCtrl::OnEditSelectAll() {
  // Starts after the fixed rows and columns, so headers are not part of the selection.
  if (multi_cell_selection_) SelectRange(fixed_rows_, fixed_cols_, rows_ - 1, cols_ - 1);
}
