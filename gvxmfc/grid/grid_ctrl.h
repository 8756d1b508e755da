// CGridCtrl: the dialog library's table control. A child window of text cells with one focus cell
// and a selection, in-place editing, hosted check boxes and bitmap buttons that follow scrolling,
// hot tracking of the cell under the pointer and clipboard exchange of cell text. Every change is
// reported to the owner (else the parent) as WM_NOTIFY with a GridNotify (codes in grid_cell.h).
//
// A dialog creates it over a placeholder, sets counts, widths and limits, calls
// StretchColumnsToWidth, fills cells (SetCellText, SetCellItem, SetCellState...) and adds hosted
// controls (AddCellCheckBox, AddCellBitmapButton). On -101 it reads the text back (GetCellText)
// or the check state (GetCellCheck). RemoveAllCells and delete when done.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_set>
#include <vector>

#include "gvxmfc/grid/grid_cell.h"
#include "gvxmfc/grid/in_place.h"
#include "platform/mfc/image_list.h"
#include "platform/mfc/wnd.h"
#include "platform/win/combo_box.h"
#include "platform/win/gdi_types.h"

struct CCellID {
  int row = -1;
  int col = -1;
  bool operator==(const CCellID&) const = default;
  bool IsValid() const { return row >= 0 && col >= 0; }
};

struct CCellRange {
  int minRow = -1;
  int minCol = -1;
  int maxRow = -1;
  int maxCol = -1;
  bool IsValid() const {
    return minRow >= 0 && minCol >= 0 && maxRow >= 0 && maxCol >= 0 && minRow <= maxRow &&
           minCol <= maxCol;
  }
};

constexpr UINT GRID_LINES_NONE = 0;
constexpr UINT GRID_LINES_HORZ = 1;
constexpr UINT GRID_LINES_VERT = 2;
constexpr UINT GRID_LINES_BOTH = 3;

// Standard edit commands the grid answers.
constexpr UINT ID_EDIT_COPY = 57634;
constexpr UINT ID_EDIT_CUT = 57635;
constexpr UINT ID_EDIT_PASTE = 57637;
constexpr UINT ID_EDIT_SELECT_ALL = 57642;

constexpr std::uintptr_t kGridAutoScrollTimer = 513;

class CGridCtrl : public CWnd {
 public:
  enum MouseMode {
    MOUSE_NOTHING,
    MOUSE_SELECT_ALL,
    MOUSE_SELECT_COL,
    MOUSE_SELECT_ROW,
    MOUSE_SELECT_CELLS,
    MOUSE_OVER_ROW_DIVIDE,
    MOUSE_SIZING_ROW,
    MOUSE_OVER_COL_DIVIDE,
    MOUSE_SIZING_COL,
    MOUSE_PREPARE_EDIT,
  };

  explicit CGridCtrl(int rows = 0, int cols = 0, int fixed_rows = 0, int fixed_cols = 0);
  ~CGridCtrl() override;

  BOOL Create(const RECT& rect, CWnd* parent, UINT id, DWORD style);

  // ---- Structure ----
  BOOL SetRowCount(int rows);
  BOOL SetColumnCount(int cols);
  BOOL SetFixedRowCount(int rows);
  BOOL SetFixedColumnCount(int cols);
  int GetRowCount() const { return rows_; }
  int GetColumnCount() const { return cols_; }
  int GetFixedRowCount() const { return fixed_rows_; }
  int GetFixedColumnCount() const { return fixed_cols_; }
  BOOL SetColumnWidth(int col, int width);
  BOOL SetRowHeight(int row, int height);
  int GetColumnWidth(int col) const;
  int GetRowHeight(int row) const;
  BOOL SetColumnTextLimit(int col, int limit);
  int GetColumnTextLimit(int col) const;
  void StretchColumnsToWidth();
  BOOL RemoveAllCells();
  // Sorts the non-fixed rows by a column's text (byte order), moving whole rows with heights.
  void SortByColumn(int col, BOOL ascending, int first_row = -1, int last_row = -1);

  // ---- Cells ----
  BOOL SetCellItem(const GridCellItem& item);
  BOOL GetCellItem(GridCellItem& item) const;
  virtual std::string GetCellText(int row, int col) const;
  BOOL SetCellText(int row, int col, const std::string& text, BOOL notify = FALSE);
  BOOL SetCellState(int row, int col, UINT state);
  UINT GetCellState(int row, int col) const;
  BOOL SetCellFormat(int row, int col, UINT format);
  UINT GetCellFormat(int row, int col) const;
  BOOL SetCellData(int row, int col, std::uint32_t data);
  std::uint32_t GetCellData(int row, int col) const;
  BOOL SetCellBkColour(int row, int col, COLORREF color);
  COLORREF GetCellBkColour(int row, int col) const;
  BOOL SetCellFont(int row, int col, const LOGFONT& font);
  LOGFONT GetCellFont(int row, int col) const;
  int GetCellImage(int row, int col) const;
  // The picture drawn at the cell's left, an index into the grid's image list (-1: none).
  BOOL SetCellImage(int row, int col, int image);
  // The pictures cells draw; the caller keeps the list and must outlive its use (null: none).
  CImageList* SetImageList(CImageList* list);
  CImageList* GetImageList() const { return image_list_; }

  // ---- Lists of choices ----
  // A cell that offers choices is edited with a drop-down list (CInPlaceList) instead of the
  // text editor: CBS_DROPDOWNLIST takes one of the items, CBS_DROPDOWN an item or typed text.
  // A cell's own choices come before its column's; no items take the choices away. FALSE for a
  // cell or column out of range.
  BOOL SetCellOptions(int row, int col, std::vector<std::string> items,
                      DWORD style = CBS_DROPDOWNLIST);
  BOOL SetColumnOptions(int col, std::vector<std::string> items, DWORD style = CBS_DROPDOWNLIST);
  // The choices the cell offers (its own, else its column's), or null.
  const GridCellOptions* GetCellOptions(int row, int col) const;

  // ---- Fitting to contents ----
  // The size a cell's content needs: its text in its font (every line unless the format is
  // DT_SINGLELINE), its picture and hosted check box, the margins and the focus frame. {0, 0}
  // for no cell or when nothing can be measured.
  virtual SIZE MeasureCell(HDC dc, int row, int col);
  // Widen or narrow a column to its widest cell (fixed rows included), or a row to its tallest;
  // FALSE out of range or without a window. The view, scroll ranges and hosted controls follow.
  BOOL AutoSizeColumn(int col);
  BOOL AutoSizeRow(int row);
  void AutoSizeColumns();
  void AutoSizeRows();
  // Columns first, then rows (a row's height may depend on its cells' new widths).
  void AutoSize();

  // ---- Hosted controls ----
  void AddCellCheckBox(int row, int col, BOOL read_only, BOOL one_way);
  // The grid owns `button` from here on (also when its window cannot be made).
  void AddCellBitmapButton(int row, int col, CInPlaceBitmapButton* button);
  void SetCellCheck(int row, int col, int check, BOOL enable);
  BOOL GetCellCheck(int row, int col, BOOL* enabled) const;
  CWnd* GetCellControl(int row, int col) const;
  UINT GetCellControlKind(int row, int col) const;
  BOOL SetCellControl(int row, int col, CWnd* control);
  BOOL SetCellControlKind(int row, int col, UINT kind);

  // ---- Geometry and view ----
  BOOL IsValidCell(int row, int col) const {
    return row >= 0 && row < rows_ && col >= 0 && col < cols_;
  }
  BOOL GetCellTopLeft(int row, int col, POINT* point) const;
  BOOL GetCellRect(int row, int col, RECT* rect) const;
  CCellID CellFromPoint(POINT point) const;
  BOOL IsCellVisible(int row, int col) const;
  BOOL IsCellEditable(int row, int col) const;
  void ScrollCellIntoView(int row, int col);
  void UpdateScrollRanges();
  CCellID GetTopLeftNonFixedCell() const;
  // The visible non-fixed cells; `fully` leaves out a last row or column that is cut off.
  CCellRange GetVisibleNonFixedCellRange(bool fully = false) const;
  int GetFixedRowHeight() const;
  int GetFixedColumnWidth() const;
  BOOL SetHotTrackMargins(int horizontal, int vertical);

  // ---- Focus and selection ----
  CCellID SetCurrentCell(int row, int col);
  CCellID GetFocusCell() const { return focus_; }
  void SelectRange(int min_row, int min_col, int max_row, int max_col, BOOL repaint_now = FALSE);
  void ExtendSelection(CCellID cell);
  void ClearSelection();
  CCellRange GetSelectionBounds() const;
  int GetSelectedCount() const { return static_cast<int>(selected_.size()); }

  // ---- Painting ----
  BOOL RepaintCell(int row, int col, HDC dc = nullptr);
  BOOL RepaintRow(int row);
  BOOL RepaintColumn(int col);
  BOOL InvalidateCell(int row, int col);
  void EraseBackground(HDC dc);

  // ---- Clipboard ----
  // The selection as clipboard text (rows joined by a line feed, cells by a Tab, an empty
  // selected cell as one space); FALSE when there is no selection.
  virtual BOOL CopySelection(std::string* text);
  virtual void CutSelection();
  // Writes text into cells from the start cell on; FALSE unless the start cell is editable.
  virtual BOOL PasteText(int row, int col, const std::string& text);
  // The command-update answer for ID_EDIT_COPY, ID_EDIT_CUT, ID_EDIT_PASTE and
  // ID_EDIT_SELECT_ALL (FALSE for any other id).
  BOOL IsEditCommandEnabled(UINT id) const;
  virtual void OnEditCut();
  virtual void OnEditCopy();
  virtual void OnEditPaste();
  virtual void OnEditSelectAll();
  virtual void ClickFixedColumnCell(CCellID cell);
  virtual void ClickFixedRowCell(CCellID cell);

  // ---- Editing and factories ----
  virtual void EditCell(int row, int col, UINT first_char);
  virtual void CommitCellEdit(int row, int col, const std::string& text);
  virtual CInPlaceEdit* CreateInPlaceEdit(const RECT& rect, DWORD style, UINT id, int row, int col,
                                          const std::string& text, UINT first_char);
  // Opens the drop-down list over a cell; `rect` is the cell's rectangle.
  virtual CInPlaceList* CreateInPlaceList(const RECT& rect, DWORD style, UINT id, int row, int col,
                                          const std::string& text, UINT first_char,
                                          const std::vector<std::string>& items);
  virtual CInPlaceButton* CreateInPlaceButton(const RECT& rect, DWORD style, UINT id, int row,
                                              int col, const std::string& text, UINT first_char,
                                              BOOL read_only, BOOL one_way);
  virtual void OnDraw(HDC dc);
  virtual BOOL DrawFixedCell(HDC dc, int row, int col, RECT rect, BOOL erase);
  virtual BOOL DrawCell(HDC dc, int row, int col, RECT rect, BOOL erase);
  virtual CGridCell* CreateCell(int row, int col);
  virtual void ClearCell(CGridCell* cell, int row, int col, BOOL notify);

  // ---- Settings ----
  void SetEditable(BOOL on) { editable_ = on; }
  BOOL IsEditable() const { return editable_; }
  void SetGridLines(UINT lines) { grid_lines_ = lines; }
  void SetAllowDraw(BOOL on) { allow_draw_ = on; }
  void SetListMode(BOOL on) { list_mode_ = on; }
  void SetSingleRowSelection(BOOL on) { single_row_selection_ = on; }
  void SetMultiCellSelection(BOOL on) { multi_cell_selection_ = on; }
  void SetSingleCellSelection(BOOL on) { single_cell_selection_ = on; }
  void SetExtendWithKeys(BOOL on) { extend_with_keys_ = on; }
  void SetSortOnHeaderClick(BOOL on) { sort_on_click_ = on; }
  void SetHandleTabKey(BOOL on) { handle_tab_ = on; }
  void SetDoubleBuffering(BOOL on) { double_buffer_ = on; }
  void SetKeyboardNavigation(BOOL on) { keyboard_nav_ = on; }
  void SetColumnResize(BOOL on) { allow_col_resize_ = on; }
  void SetRowResize(BOOL on) { allow_row_resize_ = on; }
  // Pasted text is cut into cells at Tab and line feed, and by default also at commas; grids of
  // free text (places, comments) turn commas off so "Springfield, Illinois" stays in one cell.
  void SetPasteSplitsAtCommas(BOOL on) { paste_commas_ = on; }
  MouseMode GetMouseMode() const { return mouse_mode_; }
  int GetDefaultRowHeight() const { return default_row_height_; }
  int GetDefaultColumnWidth() const { return default_col_width_; }

  // ---- Colours ----
  void SetTextColor(COLORREF c) { text_color_ = c; }
  void SetTextBkColor(COLORREF c) { bk_color_ = c; }
  void SetFixedTextColor(COLORREF c) { fixed_text_color_ = c; }
  void SetFixedBkColor(COLORREF c) { fixed_bk_color_ = c; }
  void SetGridBkColor(COLORREF c) { grid_bk_color_ = c; }
  COLORREF GetTextBkColor() const { return bk_color_; }
  COLORREF GetFixedBkColor() const { return fixed_bk_color_; }
  COLORREF GetGridBkColor() const { return grid_bk_color_; }
  static constexpr COLORREF kGridLineColor = 0xC0C0C0;

 protected:
  BOOL SendNotify(UINT code, int row, int col);
  CGridCell* GetCell(int row, int col) const;
  void MoveCellControls();
  BOOL BeginCellEdit(int row, int col, UINT first_char);
  void ResetSelectedRange();
  void SetScrollRangesFor(const RECT& client);
  int ScrollPos(int bar) const;
  int ScrollMax(int bar) const;
  void SetScrollPos32(int bar, int pos);
  void ResetHeld();

  void OnPaint();
  LRESULT OnEraseBkgnd(WPARAM, LPARAM);
  LRESULT OnSizeMsg(WPARAM, LPARAM);
  LRESULT OnShowWindowMsg(WPARAM, LPARAM);
  LRESULT OnHScroll(WPARAM, LPARAM);
  LRESULT OnVScroll(WPARAM, LPARAM);
  LRESULT OnLButtonDown(WPARAM, LPARAM);
  LRESULT OnLButtonUp(WPARAM, LPARAM);
  LRESULT OnLButtonDblClk(WPARAM, LPARAM);
  LRESULT OnMouseMove(WPARAM, LPARAM);
  LRESULT OnSetCursor(WPARAM, LPARAM);
  LRESULT OnCaptureChanged(WPARAM, LPARAM);
  LRESULT OnTimerMsg(WPARAM, LPARAM);
  LRESULT OnGetDlgCode(WPARAM, LPARAM);
  LRESULT OnKeyDown(WPARAM, LPARAM);
  LRESULT OnChar(WPARAM, LPARAM);
  LRESULT OnSetFont(WPARAM, LPARAM);
  LRESULT OnGetFont(WPARAM, LPARAM);
  LRESULT OnSysColorChange(WPARAM, LPARAM);
  void OnEditEnded(NMHDR* header, LRESULT* result);
  void OnControlChanged(NMHDR* header, LRESULT* result);
  DECLARE_MESSAGE_MAP()

 private:
  using CGridRow = std::vector<std::unique_ptr<CGridCell>>;
  static std::uint64_t Key(int row, int col) {
    return (static_cast<std::uint64_t>(static_cast<std::uint32_t>(row)) << 32) |
           static_cast<std::uint32_t>(col);
  }
  HFONT FontFor(const LOGFONT& font, bool* made);
  // The room a cell's picture takes at its left (picture, one pixel and the margin), 0 without.
  int ImageRoom(const CGridCell& cell) const;
  void DrawCellImage(HDC dc, const CGridCell& cell, RECT* rect);
  // Sizes a column or row from its cells' measures through `dc`.
  void FitColumn(HDC dc, int col);
  void FitRow(HDC dc, int row);
  void AfterResize();

  int rows_ = 0;
  int cols_ = 0;
  int fixed_rows_ = 0;
  int fixed_cols_ = 0;
  std::vector<int> row_heights_;
  std::vector<int> col_widths_;
  std::vector<int> col_limits_;
  std::vector<std::shared_ptr<const GridCellOptions>> col_options_;
  CImageList* image_list_ = nullptr;
  std::vector<CGridRow> cells_;

  BOOL editable_ = TRUE;
  UINT grid_lines_ = GRID_LINES_BOTH;
  BOOL allow_draw_ = TRUE;
  BOOL list_mode_ = FALSE;
  BOOL single_row_selection_ = FALSE;
  BOOL multi_cell_selection_ = FALSE;
  BOOL single_cell_selection_ = TRUE;
  BOOL extend_with_keys_ = FALSE;
  BOOL sort_on_click_ = FALSE;
  BOOL handle_tab_ = TRUE;
  BOOL double_buffer_ = TRUE;
  BOOL keyboard_nav_ = TRUE;
  BOOL allow_row_resize_ = FALSE;
  BOOL allow_col_resize_ = FALSE;
  BOOL paste_commas_ = TRUE;
  UINT auto_scroll_period_ = 25;
  int hot_margin_x_ = 0;
  int hot_margin_y_ = 0;
  int default_row_height_ = 26;
  int default_col_width_ = 50;
  int default_text_limit_ = 256;
  int margin_ = 0;

  COLORREF text_color_;
  COLORREF bk_color_;
  COLORREF fixed_text_color_;
  COLORREF fixed_bk_color_;
  COLORREF grid_bk_color_;
  COLORREF sys_text_;
  COLORREF sys_window_;
  COLORREF sys_face_;
  COLORREF sys_grid_bk_;

  LOGFONT logfont_{};
  HFONT font_ = nullptr;       // after WM_SETFONT only
  HFONT draw_font_ = nullptr;  // made from logfont_, shared by cells that use the grid's font
  bool buffering_ = false;     // inside the double-buffered pass: hosted controls wait

  CCellID focus_;
  CCellID press_cell_;
  POINT press_point_{};
  CCellID selection_start_;
  POINT last_mouse_{};
  MouseMode mouse_mode_ = MOUSE_NOTHING;
  std::uintptr_t timer_ = 0;
  std::unordered_set<std::uint64_t> selected_;
  std::unordered_set<std::uint64_t> held_;
  int sort_column_ = -1;
  BOOL sort_ascending_ = TRUE;
};
