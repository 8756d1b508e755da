// The grid's model, structure, geometry, notifications and hosted controls, and its message
// map. Painting and the clipboard are in grid_paint.cpp, scrolling, mouse and keys in
// grid_nav.cpp.
#include "gvxmfc/grid/grid_ctrl.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>

#include "platform/mfc/app.h"
#include "platform/win/button.h"
#include "platform/win/cursor.h"
#include "platform/win/dc.h"
#include "platform/win/edit.h"
#include "platform/win/focus.h"
#include "platform/win/font.h"
#include "platform/win/gdi_objects.h"
#include "platform/win/message_queue.h"
#include "platform/win/paint.h"
#include "platform/win/scroll_bar.h"
#include "platform/win/sys_color.h"
#include "platform/win/window.h"
#include "platform/win/window_class.h"

namespace {

// Keeps a table of cells with per-row heights and per-column widths, text limits and choices, and
// lets cells host check boxes, bitmap buttons, drop-down lists and an in-place edit. Structure
// calls resize these arrays together, and ClearCell takes a cell's control, selection and held key
// away before the cell goes. An edit runs from EditCell through BeginCellEdit to a child window,
// whose closing notification comes back to OnEditEnded and ends in SetCellText. Changes reach the
// owner or parent through SendNotify, which sends synchronously, so its handler may alter the grid
// before the call returns.
constexpr const char* kGridClass = "MFCGridCtrl";

// A class is registered once per module instance, so every grid after the first finds it and
// returns early. DefWindowProc is the class procedure; messages reach the map below only once the
// window has been subclassed.
void RegisterGridClass() {
  WNDCLASS wc{};
  HINSTANCE instance = AfxGetInstanceHandle();
  if (GetClassInfo(instance, kGridClass, &wc)) return;
  wc.style = CS_DBLCLKS | CS_HREDRAW | CS_VREDRAW;
  wc.lpfnWndProc = DefWindowProc;
  wc.hInstance = instance;
  wc.hCursor = LoadCursor(nullptr, IDC_ARROW);
  wc.hbrBackground = reinterpret_cast<HBRUSH>(static_cast<std::uintptr_t>(COLOR_3DFACE + 1));
  wc.lpszClassName = kGridClass;
  if (RegisterClass(&wc) == 0) throw std::runtime_error("grid window class not registered");
}

}  // namespace

// Edits, lists and bitmap buttons share kGridEditId, so the notification code tells them apart:
// GVN_ENDCHANGE is a closing editor with text to store, GVN_CHANGED a hosted control that has
// acted.
BEGIN_MESSAGE_MAP(CGridCtrl, CWnd)
ON_WM_PAINT()
ON_MESSAGE(WM_ERASEBKGND, &CGridCtrl::OnEraseBkgnd)
ON_MESSAGE(WM_SIZE, &CGridCtrl::OnSizeMsg)
ON_MESSAGE(WM_SHOWWINDOW, &CGridCtrl::OnShowWindowMsg)
ON_MESSAGE(WM_HSCROLL, &CGridCtrl::OnHScroll)
ON_MESSAGE(WM_VSCROLL, &CGridCtrl::OnVScroll)
ON_MESSAGE(WM_LBUTTONDOWN, &CGridCtrl::OnLButtonDown)
ON_MESSAGE(WM_LBUTTONUP, &CGridCtrl::OnLButtonUp)
ON_MESSAGE(WM_LBUTTONDBLCLK, &CGridCtrl::OnLButtonDblClk)
ON_MESSAGE(WM_MOUSEMOVE, &CGridCtrl::OnMouseMove)
ON_MESSAGE(WM_SETCURSOR, &CGridCtrl::OnSetCursor)
ON_MESSAGE(WM_CAPTURECHANGED, &CGridCtrl::OnCaptureChanged)
ON_MESSAGE(WM_TIMER, &CGridCtrl::OnTimerMsg)
ON_MESSAGE(WM_GETDLGCODE, &CGridCtrl::OnGetDlgCode)
ON_MESSAGE(WM_KEYDOWN, &CGridCtrl::OnKeyDown)
ON_MESSAGE(WM_CHAR, &CGridCtrl::OnChar)
ON_MESSAGE(WM_SETFONT, &CGridCtrl::OnSetFont)
ON_MESSAGE(WM_GETFONT, &CGridCtrl::OnGetFont)
ON_MESSAGE(WM_SYSCOLORCHANGE, &CGridCtrl::OnSysColorChange)
ON_COMMAND(ID_EDIT_COPY, &CGridCtrl::OnEditCopy)
ON_COMMAND(ID_EDIT_CUT, &CGridCtrl::OnEditCut)
ON_COMMAND(ID_EDIT_PASTE, &CGridCtrl::OnEditPaste)
ON_COMMAND(ID_EDIT_SELECT_ALL, &CGridCtrl::OnEditSelectAll)
ON_NOTIFY(GVN_ENDCHANGE, kGridEditId, &CGridCtrl::OnEditEnded)
ON_NOTIFY(GVN_CHANGED, kGridEditId, &CGridCtrl::OnControlChanged)
ON_NOTIFY(GVN_CHANGED, kGridCheckBoxId, &CGridCtrl::OnControlChanged)
END_MESSAGE_MAP()

CGridCtrl::CGridCtrl(int rows, int cols, int fixed_rows, int fixed_cols) {
  // The class must exist before any window of it can be made, so this comes first; a failed
  // registration throws out of the constructor.
  RegisterGridClass();
  sys_text_ = GetSysColor(COLOR_WINDOWTEXT);
  sys_window_ = GetSysColor(COLOR_WINDOW);
  sys_face_ = GetSysColor(COLOR_BTNFACE);
  sys_grid_bk_ = sys_window_;
  text_color_ = sys_text_;
  bk_color_ = sys_window_;
  fixed_text_color_ = sys_text_;
  fixed_bk_color_ = sys_face_;
  grid_bk_color_ = sys_window_;
  // The system's message font: the font dialogs and controls show their text in.
  GetObject(GetStockObject(DEFAULT_GUI_FONT), sizeof(LOGFONT), &logfont_);
  // The totals are set before the fixed counts because a fixed count larger than its total
  // enlarges the grid: 2 rows with 3 fixed rows ends up as 3 rows. Negative counts are refused by
  // the setters and change nothing.
  SetRowCount(rows);
  SetColumnCount(cols);
  SetFixedRowCount(fixed_rows);
  SetFixedColumnCount(fixed_cols);
  selected_.clear();
  held_.clear();
}

CGridCtrl::~CGridCtrl() {
  // The cells go first, while the grid's window still exists, because ClearCell destroys and
  // deletes the hosted controls, which are children of that window. The grid's own fonts are
  // released last.
  RemoveAllCells();
  DestroyWindow();
  if (font_ != nullptr) DeleteObject(font_);
  if (draw_font_ != nullptr) DeleteObject(draw_font_);
}

BOOL CGridCtrl::Create(const RECT& rect, CWnd* parent, UINT id, DWORD style) {
  // The class belongs to the module's instance, so the window is made for that instance.
  HWND window = CreateWindowEx(
      0, kGridClass, "", style, rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top,
      parent != nullptr ? parent->m_hWnd : nullptr,
      reinterpret_cast<HMENU>(static_cast<std::uintptr_t>(id)), AfxGetInstanceHandle(), nullptr);
  // The window starts out on the class's DefWindowProc; subclassing routes its messages through
  // this object's map.
  if (window == nullptr || !SubclassWindow(window)) return FALSE;
  // Heights, widths and text limits set before Create are replaced by the defaults here. Column
  // choices are only resized, so those given earlier survive.
  row_heights_.assign(static_cast<size_t>(rows_), default_row_height_);
  col_widths_.assign(static_cast<size_t>(cols_), default_col_width_);
  col_limits_.assign(static_cast<size_t>(cols_), default_text_limit_);
  col_options_.resize(static_cast<size_t>(cols_));
  UpdateScrollRanges();
  return TRUE;
}

// ---- Structure ----

BOOL CGridCtrl::SetRowCount(int rows) {
  // A negative count is refused and the present count is a successful no-op. Zero is allowed and
  // leaves a grid without rows.
  if (rows < 0) return FALSE;
  if (rows == rows_) return TRUE;
  if (rows < fixed_rows_) fixed_rows_ = rows;
  // The focus is taken off a row about to go while that row still exists.
  if (focus_.row >= rows) SetCurrentCell(-1, -1);
  // Freeing the cells alone would leave their controls behind, since a cell holds its control as a
  // plain pointer. ClearCell destroys the control and drops the cell's keys from selected_ and
  // held_; no change is reported for these cells.
  for (int r = rows; r < rows_; ++r) {
    for (int c = 0; c < cols_; ++c) ClearCell(cells_[r][c].get(), r, c, FALSE);
  }
  const int old = rows_;
  cells_.resize(static_cast<size_t>(rows));
  row_heights_.resize(static_cast<size_t>(rows), default_row_height_);
  rows_ = rows;
  // Rows are built from the top down because CreateCell copies the format of the cell above.
  // Growing from 2 rows to 4, row 2 takes its formats from row 1, and row 3 then takes them from
  // the finished row 2.
  for (int r = old; r < rows; ++r) {
    cells_[r].resize(static_cast<size_t>(cols_));
    for (int c = 0; c < cols_; ++c) cells_[r][c].reset(CreateCell(r, c));
  }
  // While drawing is off the scroll ranges stay as they were too, not just the picture.
  if (m_hWnd != nullptr && allow_draw_) {
    UpdateScrollRanges();
    Invalidate();
  }
  return TRUE;
}

BOOL CGridCtrl::SetColumnCount(int cols) {
  if (cols < 0) return FALSE;
  if (cols == cols_) return TRUE;
  if (cols < fixed_cols_) fixed_cols_ = cols;
  if (focus_.col >= cols) SetCurrentCell(-1, -1);
  for (int r = 0; r < rows_; ++r) {
    // As with rows, each removed cell is cleared before its storage goes, so that no control
    // window or selection key outlives it.
    for (int c = cols; c < cols_; ++c) ClearCell(cells_[r][c].get(), r, c, FALSE);
  }
  const int old = cols_;
  // The three per-column arrays must keep the length of cols_, since the getters and setters check
  // an index against cols_ and then use it directly on widths and limits.
  col_widths_.resize(static_cast<size_t>(cols), default_col_width_);
  col_limits_.resize(static_cast<size_t>(cols), default_text_limit_);
  col_options_.resize(static_cast<size_t>(cols));
  cols_ = cols;
  for (int r = 0; r < rows_; ++r) {
    cells_[r].resize(static_cast<size_t>(cols));
    // The new cells of row 0 have no cell above and start with format 0, which each row below then
    // copies, so a new column begins with format 0 throughout.
    for (int c = old; c < cols; ++c) cells_[r][c].reset(CreateCell(r, c));
  }
  if (m_hWnd != nullptr && allow_draw_) {
    UpdateScrollRanges();
    Invalidate();
  }
  return TRUE;
}

BOOL CGridCtrl::SetFixedRowCount(int rows) {
  if (rows < 0) return FALSE;
  // Asking for more fixed rows than there are adds rows rather than failing, which keeps
  // fixed_rows_ at or below rows_.
  if (rows_ < rows && !SetRowCount(rows)) return FALSE;
  // A fixed cell may not hold the focus. With the focus in row 2, raising the fixed rows from 1 to
  // 3 clears it; raising them to 2 leaves it alone.
  if (focus_.row >= 0 && focus_.row < rows) SetCurrentCell(-1, -1);
  fixed_rows_ = rows;
  if (m_hWnd != nullptr && allow_draw_) Invalidate();
  return TRUE;
}

BOOL CGridCtrl::SetFixedColumnCount(int cols) {
  if (cols < 0) return FALSE;
  // As with rows, the grid grows when it has fewer columns than are to be fixed.
  if (cols_ < cols && !SetColumnCount(cols)) return FALSE;
  if (focus_.col >= 0 && focus_.col < cols) SetCurrentCell(-1, -1);
  fixed_cols_ = cols;
  if (m_hWnd != nullptr && allow_draw_) Invalidate();
  return TRUE;
}

BOOL CGridCtrl::SetColumnWidth(int col, int width) {
  if (col < 0 || col >= cols_ || width < 0) return FALSE;
  // Only the stored width changes, and 0 is accepted. Scroll ranges, hosted controls and the
  // picture are not touched here, so a caller has to refresh them after its last change.
  col_widths_[col] = width;
  return TRUE;
}

BOOL CGridCtrl::SetRowHeight(int row, int height) {
  if (row < 0 || row >= rows_ || height < 0) return FALSE;
  row_heights_[row] = height;
  return TRUE;
}

int CGridCtrl::GetColumnWidth(int col) const {
  // -1 means there is no such column, which keeps it apart from a real column of width 0.
  return col < 0 || col >= cols_ ? -1 : col_widths_[col];
}

int CGridCtrl::GetRowHeight(int row) const {
  return row < 0 || row >= rows_ ? -1 : row_heights_[row];
}

BOOL CGridCtrl::SetColumnTextLimit(int col, int limit) {
  if (col < 0 || col >= cols_ || limit < 0) return FALSE;
  col_limits_[col] = limit;
  return TRUE;
}

int CGridCtrl::GetColumnTextLimit(int col) const {
  return col < 0 || col >= cols_ ? -1 : col_limits_[col];
}

// Widens or narrows the columns by equal shares until their widths add up to the client width; the
// pixels left over by the division go one each to the leftmost columns.
void CGridCtrl::StretchColumnsToWidth() {
  if (cols_ == 0) return;
  RECT client{};
  GetClientRect(&client);
  int total = 0;
  for (int w : col_widths_) total += w;
  const int d = (client.right - client.left) - total;
  // Division truncates toward zero, so the remainder is handled by sign. Three columns of 50 in a
  // client width of 200 give d = 50 and q = 16, and the first two take one more: 67, 67, 66. In a
  // width of 140, d = -10 and q = -3, and the first column gives up one more: 46, 47, 47.
  const int q = d / cols_;
  for (int& w : col_widths_) w += q;
  if (d > 0) {
    for (int c = 0; c < d % cols_; ++c) ++col_widths_[c];
  } else {
    for (int c = 0; c < (-d) % cols_; ++c) --col_widths_[c];
  }
  if (allow_draw_ && m_hWnd != nullptr) Invalidate();
}

BOOL CGridCtrl::RemoveAllCells() {
  // This runs while the cells still exist, before the arrays are emptied.
  ClearSelection();
  col_widths_.clear();
  col_limits_.clear();
  col_options_.clear();
  row_heights_.clear();
  for (int r = 0; r < rows_; ++r) {
    for (int c = 0; c < cols_; ++c) ClearCell(cells_[r][c].get(), r, c, FALSE);
  }
  cells_.clear();
  // The focus is reset directly instead of through SetCurrentCell, as there is no cell left for it
  // to leave. Later calls to SetRowCount and SetColumnCount refill the emptied arrays with
  // defaults.
  focus_ = {};
  rows_ = cols_ = fixed_rows_ = fixed_cols_ = 0;
  UpdateScrollRanges();
  return TRUE;
}

void CGridCtrl::SortByColumn(int col, BOOL ascending, int first_row, int last_row) {
  if (col < 0 || col >= cols_) return;
  // A negative bound stands for the first non-fixed row or the last row, so -1, -1 sorts
  // everything below the fixed rows. Bounds that are given are used as indexes as they stand, so
  // last_row must be below rows_.
  if (first_row < 0) first_row = fixed_rows_;
  if (last_row < 0) last_row = rows_ - 1;
  if (first_row >= last_row) return;
  std::vector<int> order;
  for (int r = first_row; r <= last_row; ++r) order.push_back(r);
  // Texts compare byte by byte, so "10" comes before "9" and "Z" before "a". Rows with equal texts
  // keep their order in both directions, because descending uses a strict > rather than reversing
  // the ascending result.
  std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
    const int cmp = std::strcmp(cells_[a][col]->text.c_str(), cells_[b][col]->text.c_str());
    return ascending ? cmp < 0 : cmp > 0;
  });
  // order lists old row numbers in their new sequence: texts c, a, b in rows 1 to 3 give 2, 3, 1.
  // The rows are all moved out before any is put back, since writing in place would overwrite rows
  // not yet read. Heights travel with their rows.
  std::vector<CGridRow> moved;
  std::vector<int> heights;
  for (int r : order) {
    moved.push_back(std::move(cells_[r]));
    heights.push_back(row_heights_[r]);
  }
  for (size_t i = 0; i < order.size(); ++i) {
    cells_[first_row + i] = std::move(moved[i]);
    row_heights_[first_row + i] = heights[i];
  }
  // Selection, focus and hosted controls are keyed by position: start afresh.
  ClearSelection();
  // The moved rows took their controls along, but the control windows still stand at the old
  // places until this call.
  MoveCellControls();
  if (m_hWnd != nullptr) Invalidate();
}

// ---- Cells ----

CGridCell* CGridCtrl::GetCell(int row, int col) const {
  // The pointer is lent: the grid owns the cell, and a change of structure may free it. Code that
  // sends a notification and needs the cell afterwards must fetch it again.
  if (!IsValidCell(row, col)) return nullptr;
  return cells_[row][col].get();
}

// The caller takes ownership of the new cell, and stores it in the row. It starts with the grid's
// font and the format of the cell above, if there is one.
CGridCell* CGridCtrl::CreateCell(int row, int col) {
  auto* cell = new CGridCell;
  cell->font = logfont_;
  if (row > 0 && row - 1 < static_cast<int>(cells_.size()) &&
      col < static_cast<int>(cells_[row - 1].size()) && cells_[row - 1][col] != nullptr) {
    cell->format = cells_[row - 1][col]->format;
  }
  return cell;
}

// Empties a cell and removes its hosted control, but keeps its format, colours, font, image, data
// and choices. The cell object itself stays.
void CGridCtrl::ClearCell(CGridCell* cell, int row, int col, BOOL notify) {
  if (cell == nullptr) return;
  if ((cell->state & GVIS_SELECTED) != 0) selected_.erase(Key(row, col));
  held_.erase(Key(row, col));
  cell->state = 0;
  cell->text.clear();
  if (cell->control_kind == GVCK_LIST && cell->control != nullptr) {
    // An open drop-down list deletes itself with its window; it leaves without reporting, or its
    // choice would be written back into the cell being cleared.
    auto* list = static_cast<CInPlaceList*>(cell->control);
    list->Abandon();
    list->DestroyWindow();
  } else if (cell->control_kind != GVCK_NONE && cell->control != nullptr) {
    // Check boxes and bitmap buttons belong to the grid, so both the window and the object go
    // here.
    cell->control->DestroyWindow();
    delete cell->control;
  }
  // A control recorded with kind none is an open in-place edit, which the grid does not own; its
  // pointer is left for OnEditEnded to clear.
  if (cell->control_kind != GVCK_NONE) {
    cell->control = nullptr;
    cell->control_kind = GVCK_NONE;
  }
  if (notify) SendNotify(GVN_CHANGED, row, col);
}

BOOL CGridCtrl::SetCellItem(const GridCellItem& item) {
  CGridCell* cell = GetCell(item.row, item.col);
  if (cell == nullptr) return FALSE;
  // Only the parts named in the mask are written, and neither a repaint nor a notification follows
  // from here.
  if (item.mask & GVIF_TEXT) cell->text = item.text;
  if (item.mask & GVIF_IMAGE) cell->image = item.image;
  if (item.mask & GVIF_PARAM) cell->data = item.data;
  if (item.mask & GVIF_STATE) cell->state = item.state;
  if (item.mask & GVIF_BKCLR) cell->bk_color = item.bk_color;
  if (item.mask & GVIF_FGCLR) cell->fg_color = item.fg_color;
  if (item.mask & GVIF_FORMAT) cell->format = item.format;
  if (item.mask & GVIF_FONT) cell->font = item.font;
  return TRUE;
}

BOOL CGridCtrl::GetCellItem(GridCellItem& item) const {
  const CGridCell* cell = GetCell(item.row, item.col);
  if (cell == nullptr) return FALSE;
  // Fields outside the mask keep what the caller had in them, and a cell that does not exist
  // leaves the whole record untouched.
  if (item.mask & GVIF_TEXT) item.text = cell->text;
  if (item.mask & GVIF_IMAGE) item.image = cell->image;
  if (item.mask & GVIF_PARAM) item.data = cell->data;
  if (item.mask & GVIF_STATE) item.state = cell->state;
  if (item.mask & GVIF_BKCLR) item.bk_color = cell->bk_color;
  if (item.mask & GVIF_FGCLR) item.fg_color = cell->fg_color;
  if (item.mask & GVIF_FORMAT) item.format = cell->format;
  if (item.mask & GVIF_FONT) item.font = cell->font;
  return TRUE;
}

std::string CGridCtrl::GetCellText(int row, int col) const {
  const CGridCell* cell = GetCell(row, col);
  return cell == nullptr ? std::string() : cell->text;
}

BOOL CGridCtrl::SetCellText(int row, int col, const std::string& text, BOOL notify) {
  CGridCell* cell = GetCell(row, col);
  if (cell == nullptr) return FALSE;
  cell->text = text;
  if (IsCellVisible(row, col)) InvalidateCell(row, col);
  // The text is stored before the notification, so a handler that reads the cell gets the new
  // text. The cell pointer is not used afterwards, since the handler may have changed the grid.
  if (notify) SendNotify(GVN_CHANGED, row, col);
  return TRUE;
}

BOOL CGridCtrl::SetCellState(int row, int col, UINT state) {
  CGridCell* cell = GetCell(row, col);
  if (cell == nullptr) return FALSE;
  // The state bit and the key in selected_ change together, because ClearCell looks at the bit to
  // decide whether there is a key to remove. The new state replaces all the old bits, so a caller
  // adding one must pass the others too.
  if (state & GVIS_SELECTED) {
    selected_.insert(Key(row, col));
  } else {
    selected_.erase(Key(row, col));
  }
  cell->state = state;
  return TRUE;
}

UINT CGridCtrl::GetCellState(int row, int col) const {
  const CGridCell* cell = GetCell(row, col);
  return cell == nullptr ? 0 : cell->state;
}

BOOL CGridCtrl::SetCellFormat(int row, int col, UINT format) {
  CGridCell* cell = GetCell(row, col);
  if (cell == nullptr) return FALSE;
  cell->format = format;
  return TRUE;
}

UINT CGridCtrl::GetCellFormat(int row, int col) const {
  const CGridCell* cell = GetCell(row, col);
  return cell == nullptr ? 0 : cell->format;
}

BOOL CGridCtrl::SetCellData(int row, int col, std::uint32_t data) {
  CGridCell* cell = GetCell(row, col);
  if (cell == nullptr) return FALSE;
  cell->data = data;
  return TRUE;
}

std::uint32_t CGridCtrl::GetCellData(int row, int col) const {
  const CGridCell* cell = GetCell(row, col);
  return cell == nullptr ? 0 : cell->data;
}

BOOL CGridCtrl::SetCellBkColour(int row, int col, COLORREF color) {
  CGridCell* cell = GetCell(row, col);
  if (cell == nullptr) return FALSE;
  cell->bk_color = color;
  return TRUE;
}

COLORREF CGridCtrl::GetCellBkColour(int row, int col) const {
  const CGridCell* cell = GetCell(row, col);
  // A cell without a colour of its own gives the marker kGridDefaultColor, not the grid's colour;
  // 0, which is also black, is returned when there is no such cell.
  return cell == nullptr ? 0 : cell->bk_color;
}

BOOL CGridCtrl::SetCellFont(int row, int col, const LOGFONT& font) {
  CGridCell* cell = GetCell(row, col);
  if (cell == nullptr) return FALSE;
  cell->font = font;
  return TRUE;
}

LOGFONT CGridCtrl::GetCellFont(int row, int col) const {
  const CGridCell* cell = GetCell(row, col);
  return cell == nullptr ? logfont_ : cell->font;
}

int CGridCtrl::GetCellImage(int row, int col) const {
  const CGridCell* cell = GetCell(row, col);
  return cell == nullptr ? -1 : cell->image;
}

BOOL CGridCtrl::SetCellImage(int row, int col, int image) {
  CGridCell* cell = GetCell(row, col);
  if (cell == nullptr) return FALSE;
  cell->image = image;
  return TRUE;
}

CImageList* CGridCtrl::SetImageList(CImageList* list) {
  // The grid only borrows the list: the old one is handed back and neither is deleted here.
  CImageList* old = image_list_;
  image_list_ = list;
  return old;
}

BOOL CGridCtrl::SetCellOptions(int row, int col, std::vector<std::string> items, DWORD style) {
  CGridCell* cell = GetCell(row, col);
  if (cell == nullptr) return FALSE;
  // An empty item list removes the cell's own choices, after which GetCellOptions falls back to
  // those of the column.
  cell->options =
      items.empty()
          ? nullptr
          : std::make_shared<const GridCellOptions>(GridCellOptions{std::move(items), style});
  return TRUE;
}

BOOL CGridCtrl::SetColumnOptions(int col, std::vector<std::string> items, DWORD style) {
  if (col < 0 || col >= cols_ || col >= static_cast<int>(col_options_.size())) return FALSE;
  col_options_[col] =
      items.empty()
          ? nullptr
          : std::make_shared<const GridCellOptions>(GridCellOptions{std::move(items), style});
  return TRUE;
}

const GridCellOptions* CGridCtrl::GetCellOptions(int row, int col) const {
  const CGridCell* cell = GetCell(row, col);
  if (cell == nullptr) return nullptr;
  // A cell's own choices win over its column's. The pointer is lent and holds only until those
  // choices are replaced or removed.
  if (cell->options != nullptr) return cell->options.get();
  return col < static_cast<int>(col_options_.size()) ? col_options_[col].get() : nullptr;
}

// ---- Hosted controls ----

void CGridCtrl::AddCellCheckBox(int row, int col, BOOL read_only, BOOL one_way) {
  CGridCell* cell = GetCell(row, col);
  if (cell == nullptr) return;
  RECT rect{};
  GetCellRect(row, col, &rect);
  SendNotify(GVN_FOCUSLEAVING, row, col);
  // A control already in the cell would be lost otherwise.
  if (cell->control_kind != GVCK_NONE) ClearCell(cell, row, col, FALSE);
  CInPlaceButton* box =
      CreateInPlaceButton(rect, BS_CHECKBOX, kGridCheckBoxId, row, col, "", 9, read_only, one_way);
  cell->control = box;
  // A kind other than none makes the grid responsible for the control: ClearCell will later
  // destroy and delete it.
  cell->control_kind = box != nullptr ? GVCK_CHECKBOX : GVCK_NONE;
  if (box != nullptr && !IsCellVisible(row, col)) box->ShowWindow(SW_HIDE);
}

// Takes ownership of the button in every case, so it is deleted when there is no cell to put it in
// and the caller must not use it after that.
void CGridCtrl::AddCellBitmapButton(int row, int col, CInPlaceBitmapButton* button) {
  CGridCell* cell = GetCell(row, col);
  if (cell == nullptr || button == nullptr) {
    delete button;
    return;
  }
  button->m_row = row;
  button->m_col = col;
  RECT rect{};
  GetCellRect(row, col, &rect);
  SendNotify(GVN_FOCUSLEAVING, row, col);
  if (cell->control_kind != GVCK_NONE) ClearCell(cell, row, col, FALSE);
  // The button is created without WS_VISIBLE and shown only at the end, if it is meant to be shown
  // and its cell is in view.
  button->Create("", WS_CHILD | BS_OWNERDRAW,
                 RECT{rect.left, rect.top, rect.right + 1, rect.bottom + 1}, this, kGridEditId);
  cell->control = button;
  cell->control_kind = GVCK_BITMAPBUTTON;
  if (button->m_shown && IsCellVisible(row, col)) button->ShowWindow(SW_SHOWNOACTIVATE);
}

void CGridCtrl::SetCellCheck(int row, int col, int check, BOOL enable) {
  CGridCell* cell = GetCell(row, col);
  if (cell == nullptr || cell->control_kind == GVCK_NONE || cell->control == nullptr) return;
  cell->control->SendMessage(BM_SETCHECK, static_cast<WPARAM>(check));
  // FALSE disables the control, but TRUE does not enable one that was disabled before.
  if (!enable) cell->control->EnableWindow(FALSE);
}

BOOL CGridCtrl::GetCellCheck(int row, int col, BOOL* enabled) const {
  const CGridCell* cell = GetCell(row, col);
  if (cell == nullptr || cell->control_kind == GVCK_NONE || cell->control == nullptr ||
      cell->control->m_hWnd == nullptr) {
    if (enabled != nullptr) *enabled = FALSE;
    return FALSE;
  }
  if (enabled != nullptr) *enabled = cell->control->IsWindowEnabled();
  // Any state but unchecked counts as checked, including the indeterminate one.
  return cell->control->SendMessage(BM_GETCHECK) != BST_UNCHECKED;
}

CWnd* CGridCtrl::GetCellControl(int row, int col) const {
  const CGridCell* cell = GetCell(row, col);
  // This may be an open in-place edit, for which GetCellControlKind still answers GVCK_NONE.
  return cell == nullptr ? nullptr : cell->control;
}

UINT CGridCtrl::GetCellControlKind(int row, int col) const {
  const CGridCell* cell = GetCell(row, col);
  return cell == nullptr ? GVCK_NONE : cell->control_kind;
}

BOOL CGridCtrl::SetCellControl(int row, int col, CWnd* control) {
  CGridCell* cell = GetCell(row, col);
  if (cell == nullptr) return FALSE;
  // Only the pointer is recorded; a control already there is not destroyed. The kind set by
  // SetCellControlKind decides whether ClearCell will later delete this one.
  cell->control = control;
  return TRUE;
}

BOOL CGridCtrl::SetCellControlKind(int row, int col, UINT kind) {
  CGridCell* cell = GetCell(row, col);
  if (cell == nullptr) return FALSE;
  cell->control_kind = kind;
  return TRUE;
}

// Brings the hosted controls back in line with their cells after these have moved: those in view
// are placed and shown, the others hidden. Fixed cells are not visited, and an open in-place edit
// is skipped because its kind is none.
void CGridCtrl::MoveCellControls() {
  // The visible range is taken once: a grid holds a control in every row of a long list, and
  // only those in view (or just leaving it) have anything to do.
  const CCellRange visible = GetVisibleNonFixedCellRange();
  for (int c = fixed_cols_; c < cols_; ++c) {
    for (int r = fixed_rows_; r < rows_; ++r) {
      CGridCell* cell = cells_[r][c].get();
      if (cell->control_kind == GVCK_NONE || cell->control == nullptr ||
          cell->control->m_hWnd == nullptr) {
        continue;
      }
      const bool in_view = visible.IsValid() && r >= visible.minRow && r <= visible.maxRow &&
                           c >= visible.minCol && c <= visible.maxCol;
      RECT rect{};
      if (in_view && GetCellRect(r, c, &rect)) {
        // The old place is read before the move, because it must be repainted as well as the new
        // one. GetWindowRect gives screen coordinates, and mapping the rectangle as two points
        // turns them into the grid's client coordinates.
        RECT former{};
        cell->control->GetWindowRect(&former);
        MapWindowPoints(nullptr, m_hWnd, reinterpret_cast<POINT*>(&former), 2);
        if (cell->control_kind == GVCK_CHECKBOX) {
          static_cast<CInPlaceButton*>(cell->control)
              ->FitToCell(rect.left, rect.top, rect.right, rect.bottom);
          cell->control->ShowWindow(SW_SHOW);
        } else if (cell->control_kind == GVCK_BITMAPBUTTON) {
          // The button does its own placing, and the loop goes on without ShowWindow, so a button
          // meant to stay hidden is not forced into view here.
          static_cast<CInPlaceBitmapButton*>(cell->control)->MoveToCell(rect);
          continue;
        } else {
          cell->control->MoveWindow(rect);
          cell->control->ShowWindow(SW_SHOW);
        }
        InvalidateRect(m_hWnd, &rect, TRUE);
        InvalidateRect(m_hWnd, &former, TRUE);
      } else if (cell->control->IsWindowVisible()) {
        // A control already hidden has left nothing on the grid to mend.
        cell->control->ShowWindow(SW_HIDE);
        RepaintCell(r, c);
        InvalidateCell(r, c);
      }
    }
  }
}

// ---- Notifications ----

BOOL CGridCtrl::SendNotify(UINT code, int row, int col) {
  // Without a window nothing is sent, so structure changes made before Create stay silent.
  if (m_hWnd == nullptr || !IsWindow(m_hWnd)) return FALSE;
  GridNotify notify{};
  notify.hdr.hwndFrom = m_hWnd;
  notify.hdr.idFrom = static_cast<UINT>(GetDlgCtrlID());
  notify.hdr.code = code;
  notify.row = row;
  notify.col = col;
  // The owner is preferred, and the parent gets the notification when there is no owner. The
  // record lives on this stack frame, so a receiver that wants to keep it has to copy it.
  HWND target = GetWindow(m_hWnd, GW_OWNER);
  if (target == nullptr) target = ::GetParent(m_hWnd);
  if (target == nullptr) return FALSE;
  return static_cast<BOOL>(
      ::SendMessage(target, WM_NOTIFY, notify.hdr.idFrom, reinterpret_cast<LPARAM>(&notify)));
}

void CGridCtrl::OnEditEnded(NMHDR* header, LRESULT* result) {
  *result = 0;
  if (m_hWnd == nullptr) return;
  // The header is the first member of GridDispInfo, so its address is that of the whole record.
  // This relies on senders with these ids and codes passing the full GridDispInfo.
  const auto* info = reinterpret_cast<const GridDispInfo*>(header);
  CGridCell* cell = GetCell(info->item.row, info->item.col);
  // The closing edit or list no longer stands for the cell (it deletes itself once closed).
  if (cell != nullptr && (cell->control_kind == GVCK_NONE || cell->control_kind == GVCK_LIST) &&
      cell->control != nullptr && cell->control->m_hWnd == header->hwndFrom) {
    // The pointer is dropped before the text is committed, because the commit may notify the
    // dialog, whose handler could clear this cell or start another edit. The window handle was
    // compared so that a newer control in the cell is left alone.
    cell->control = nullptr;
    cell->control_kind = GVCK_NONE;
  }
  CommitCellEdit(info->item.row, info->item.col, info->item.text);
}

void CGridCtrl::OnControlChanged(NMHDR* header, LRESULT* result) {
  *result = 0;
  if (m_hWnd == nullptr) return;
  const auto* info = reinterpret_cast<const GridDispInfo*>(header);
  // The control's own record stops here; the dialog gets a GridNotify from the grid with the same
  // row and column.
  SendNotify(GVN_CHANGED, info->item.row, info->item.col);
}

// ---- Editing ----

void CGridCtrl::EditCell(int row, int col, UINT first_char) {
  // Scrolling comes first because BeginCellEdit refuses a cell that is not visible. A cell that
  // hosts a control, an open list included, gets no editor.
  ScrollCellIntoView(row, col);
  const CGridCell* cell = GetCell(row, col);
  if (cell != nullptr && cell->control_kind != GVCK_NONE) return;
  BeginCellEdit(row, col, first_char);
}

BOOL CGridCtrl::BeginCellEdit(int row, int col, UINT first_char) {
  RECT rect{};
  if (!IsValidCell(row, col) || !IsCellEditable(row, col) || !IsCellVisible(row, col) ||
      !GetCellRect(row, col, &rect)) {
    return FALSE;
  }
  // The dialog hears of the edit before it opens and can still prepare the cell, its text or its
  // choices; that is why the cell and the options are read only after this call.
  SendNotify(GVN_BEGINCHANGE, row, col);
  CGridCell* cell = GetCell(row, col);
  if (cell == nullptr) return FALSE;  // the dialog changed the grid in its answer
  if (const GridCellOptions* options = GetCellOptions(row, col)) {
    CInPlaceList* list = CreateInPlaceList(rect, options->style, kGridEditId, row, col, cell->text,
                                           first_char, options->items);
    // The first keystroke may already have closed the list, so the cell is fetched again and only
    // a list with a live window is recorded. Its kind is GVCK_LIST, which ClearCell uses to let it
    // go without deleting it.
    cell = GetCell(row, col);
    if (cell != nullptr && list != nullptr && list->m_hWnd != nullptr && list->m_row == row) {
      cell->control = list;
      cell->control_kind = GVCK_LIST;
    }
    // TRUE says that an editor was started, not that it is still open.
    return TRUE;
  }
  DWORD style = 0;
  // Right alignment is tested first and wins if both bits are set; with neither bit, style 0 gives
  // a left-aligned edit.
  if (cell->format & DT_RIGHT) {
    style = ES_RIGHT;
  } else if (cell->format & DT_CENTER) {
    style = ES_CENTER;
  }
  CInPlaceEdit* edit =
      CreateInPlaceEdit(rect, style, kGridEditId, row, col, cell->text, first_char);
  // The edit's first keystroke may already have ended it (Escape): it has reported and closes
  // itself, so only an edit still open is recorded for the cell.
  cell = GetCell(row, col);
  if (cell != nullptr && edit != nullptr && edit->m_hWnd != nullptr && edit->m_row == row) {
    cell->control = edit;
    cell->control_kind = GVCK_NONE;
  }
  return TRUE;
}

void CGridCtrl::CommitCellEdit(int row, int col, const std::string& text) {
  // The row or column may have been removed while the editor was open; its text is then dropped.
  if (!IsValidCell(row, col)) return;
  // Closing an editor without changing the text causes no repaint and no GVN_CHANGED from here.
  if (text != GetCellText(row, col)) SetCellText(row, col, text, TRUE);
}

CInPlaceEdit* CGridCtrl::CreateInPlaceEdit(const RECT& rect, DWORD style, UINT id, int row, int col,
                                           const std::string& text, UINT first_char) {
  const RECT window{rect.left, rect.top, rect.right + 1, rect.bottom + 1};
  return new CInPlaceEdit(this, window, style, id, GetColumnTextLimit(col), row, col, text,
                          first_char);
}

CInPlaceList* CGridCtrl::CreateInPlaceList(const RECT& rect, DWORD style, UINT id, int row, int col,
                                           const std::string& text, UINT first_char,
                                           const std::vector<std::string>& items) {
  const CGridCell* cell = GetCell(row, col);
  COLORREF bk = cell != nullptr ? cell->bk_color : bk_color_;
  // The marker is not a colour to paint with, so it is resolved to the grid's background before
  // the list gets it.
  if (bk == kGridDefaultColor) bk = bk_color_;
  const RECT window{rect.left, rect.top, rect.right + 1, rect.bottom + 1};
  return new CInPlaceList(this, window, style, id, row, col, items, text, first_char, bk);
}

CInPlaceButton* CGridCtrl::CreateInPlaceButton(const RECT& rect, DWORD style, UINT id, int row,
                                               int col, const std::string& text, UINT first_char,
                                               BOOL read_only, BOOL one_way) {
  const CGridCell* cell = GetCell(row, col);
  COLORREF bk = cell != nullptr ? cell->bk_color : bk_color_;
  if (bk == kGridDefaultColor) bk = bk_color_;
  // A check box of a cell out of view is made hidden: scrolling shows it when its cell comes in.
  return new CInPlaceButton(this, rect, style, id, row, col, text, first_char, bk, read_only,
                            one_way, IsCellVisible(row, col));
}

// ---- Fonts and colours ----

LRESULT CGridCtrl::OnSetFont(WPARAM wparam, LPARAM lparam) {
  const LRESULT result = DefWindowProc(WM_SETFONT, wparam, lparam);
  LOGFONT lf{};
  HFONT given = reinterpret_cast<HFONT>(wparam);
  // A null handle, or one that yields no LOGFONT, leaves the grid's fonts and measures as they
  // were.
  if (given == nullptr || GetObject(given, sizeof(LOGFONT), &lf) == 0) return result;
  logfont_ = lf;
  // Every cell takes the new font, so fonts set through SetCellFont before this message are lost.
  for (auto& row : cells_) {
    for (auto& cell : row) cell->font = lf;
  }
  if (font_ != nullptr) DeleteObject(font_);
  // The grid makes a font of its own from the description, so it does not depend on how long the
  // sender keeps the given handle.
  font_ = CreateFontIndirect(&logfont_);
  if (draw_font_ != nullptr) DeleteObject(draw_font_);
  draw_font_ = nullptr;
  HDC dc = GetDC(m_hWnd);
  if (dc != nullptr) {
    HGDIOBJ old = SelectObject(dc, font_);
    SIZE space{};
    GetTextExtentPoint32(dc, " ", 1, &space);
    TEXTMETRIC tm{};
    GetTextMetrics(dc, &tm);
    // Take a space 3 wide, a height of 13, no external leading and an average character width of
    // 6: the default row height is 0 + 2 * 3 + 13 = 19 and the default column width 2 * (3 + 6 *
    // 6) = 78. Only rows and columns added later use these; existing sizes stay.
    margin_ = space.cx;
    default_row_height_ = static_cast<int>(tm.tmExternalLeading + 2 * margin_ + tm.tmHeight);
    default_col_width_ = 2 * (margin_ + 6 * static_cast<int>(tm.tmAveCharWidth));
    // The former font goes back before the DC is released, so that font_ is no longer selected
    // when a later WM_SETFONT or the destructor deletes it.
    SelectObject(dc, old);
    ReleaseDC(m_hWnd, dc);
  }
  Invalidate();
  return result;
}

// The handle stays the grid's property: the caller must not delete it, and the next font change
// frees it.
LRESULT CGridCtrl::OnGetFont(WPARAM, LPARAM) { return reinterpret_cast<LRESULT>(font_); }

LRESULT CGridCtrl::OnSysColorChange(WPARAM wparam, LPARAM lparam) {
  DefWindowProc(WM_SYSCOLORCHANGE, wparam, lparam);
  const COLORREF text = GetSysColor(COLOR_WINDOWTEXT);
  const COLORREF window = GetSysColor(COLOR_WINDOW);
  const COLORREF face = GetSysColor(COLOR_BTNFACE);
  const COLORREF shadow = GetSysColor(COLOR_BTNSHADOW);
  // A colour still equal to the remembered system colour counts as not customised and follows the
  // new scheme, while a background set to yellow, say, stays yellow. The remembered values are
  // updated only after all the comparisons, since sys_text_ serves two of them.
  if (text_color_ == sys_text_) text_color_ = text;
  if (bk_color_ == sys_window_) bk_color_ = window;
  if (grid_bk_color_ == sys_grid_bk_) grid_bk_color_ = shadow;
  if (fixed_text_color_ == sys_text_) fixed_text_color_ = text;
  if (fixed_bk_color_ == sys_face_) fixed_bk_color_ = face;
  sys_text_ = text;
  sys_window_ = window;
  sys_face_ = face;
  sys_grid_bk_ = shadow;
  return 0;
}

// TRUE tells Windows that the background is done, which avoids flicker. Painting therefore has to
// cover the whole client area, the part beyond the last cell included.
LRESULT CGridCtrl::OnEraseBkgnd(WPARAM, LPARAM) { return TRUE; }

LRESULT CGridCtrl::OnSizeMsg(WPARAM wparam, LPARAM lparam) {
  // One flag for every grid: sizing one grid must not start on another's half-done resize.
  static bool in_resize = false;
  // Setting the scroll ranges can show or hide a scroll bar, which changes the client area and
  // sends another WM_SIZE before the first is finished. The nested one gets only the default
  // handling, which stops the recursion.
  if (in_resize) return DefWindowProc(WM_SIZE, wparam, lparam);
  in_resize = true;
  // An open in-place edit ends before the cells move under it. The focus is taken only from the
  // grid's own children: a scroll bar appearing while a dialog fills the grid must not pull the
  // focus away from the control the user is in.
  HWND focus = ::GetFocus();
  if (focus != nullptr && focus != m_hWnd && IsChild(m_hWnd, focus)) SetFocus();
  const LRESULT result = DefWindowProc(WM_SIZE, wparam, lparam);
  // The ranges are worked out after the default handling and while the flag is still set, so a
  // resize they cause takes the short way out above.
  UpdateScrollRanges();
  in_resize = false;
  return result;
}

LRESULT CGridCtrl::OnShowWindowMsg(WPARAM wparam, LPARAM lparam) {
  const LRESULT result = DefWindowProc(WM_SHOWWINDOW, wparam, lparam);
  // Only showing the grid needs a repaint; wparam is 0 when it is being hidden.
  if (wparam != 0) Invalidate();
  return result;
}
