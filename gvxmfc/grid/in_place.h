// The small windows that live inside a grid: the in-place text editor the grid opens over a cell,
// the check box a dialog places in a cell, and the owner-drawn bitmap button a dialog subclasses
// (it sits in a grid cell or beside a dialog control). Each reports to its parent, the grid, with
// WM_NOTIFY carrying a GridDispInfo.
#pragma once

#include <string>
#include <vector>

#include "gvxmfc/grid/grid_cell.h"
#include "platform/mfc/bitmap_button.h"
#include "platform/mfc/controls.h"

// Sends a GridDispInfo (code, row, column, the window's text or `text` when given, last key) from
// `control` to its owner, else its parent; nothing when neither is a window.
void Grid_ReportToParent(CWnd& control, UINT code, int row, int col, UINT last_key,
                         const std::string* text = nullptr);

// Opened by the grid over one cell; reports once (-106) when it loses the focus, then closes and
// deletes itself.
class CInPlaceEdit : public CEdit {
 public:
  CInPlaceEdit(CWnd* parent, const RECT& rect, DWORD style, UINT id, int text_limit, int row,
               int col, const std::string& text, UINT first_char);

  void FinishEdit();

  int m_row;
  int m_col;
  UINT m_lastKey = 0;
  BOOL m_exitOnArrows;
  RECT m_rect;
  std::string m_initialText;

 protected:
  BOOL PreTranslateMessage(MSG* msg) override;
  void PostNcDestroy() override { delete this; }
  LRESULT OnGetDlgCode(WPARAM, LPARAM);
  LRESULT OnKeyDown(WPARAM, LPARAM);
  LRESULT OnChar(WPARAM, LPARAM);
  LRESULT OnKillFocus(WPARAM, LPARAM);
  DECLARE_MESSAGE_MAP()

 private:
  void GrowToText();
  void EndWithKey(UINT key);
};

// A check box in a cell. Read-only ignores clicks; one-way can be checked but not unchecked by
// a click. The grid destroys and deletes it when its cell is cleared or removed.
class CInPlaceButton : public CButton {
 public:
  CInPlaceButton(CWnd* parent, const RECT& rect, DWORD style, UINT id, int row, int col,
                 const std::string& text, UINT first_char, COLORREF bk_color, BOOL read_only,
                 BOOL one_way, BOOL visible = TRUE);
  ~CInPlaceButton() override;

  void FitToCell(int left, int top, int right, int bottom);
  void NotifyToggle();

  std::string m_initialText;
  int m_row;
  int m_col;
  UINT m_lastKey = 0;
  BOOL m_exitOnArrows = FALSE;
  BOOL m_readOnly;
  BOOL m_oneWay;
  COLORREF m_bkColor;
  HBRUSH m_bkBrush = nullptr;

 protected:
  void OnClicked();
  HBRUSH CtlColor(HDC dc, UINT ctl_type);
  LRESULT OnKeyDown(WPARAM, LPARAM);
  LRESULT OnKeyUp(WPARAM, LPARAM);
  DECLARE_MESSAGE_MAP()
};

class CInPlaceList;

// The edit field (child 1001) of an editable in-place list. Keys that end the edit go on to the
// list; the dialog's Alt mnemonics and the beeps of Tab, Enter and Escape stay quiet.
class CComboEdit : public CEdit {
 protected:
  BOOL PreTranslateMessage(MSG* msg) override;
  LRESULT OnGetDlgCode(WPARAM, LPARAM);
  LRESULT OnKeyDown(WPARAM, LPARAM);
  LRESULT OnKeyUp(WPARAM, LPARAM);
  LRESULT OnChar(WPARAM, LPARAM);
  LRESULT OnKillFocus(WPARAM, LPARAM);
  DECLARE_MESSAGE_MAP()
};

// The drop-down list the grid opens over a cell that offers a list of choices (CBS_DROPDOWNLIST:
// one of the items; CBS_DROPDOWN: an item or typed text). Like the in-place edit it reports once
// (-106, with its text and the key that ended it) when the focus leaves it, then closes and
// deletes itself.
class CInPlaceList : public CComboBox {
 public:
  CInPlaceList(CWnd* parent, const RECT& rect, DWORD style, UINT id, int row, int col,
               const std::vector<std::string>& items, const std::string& text, UINT first_char,
               COLORREF bk_color);
  ~CInPlaceList() override;

  // Reports the choice to the grid (once) and closes the list.
  void EndEdit();
  // Leaves without reporting: the grid is clearing the cell under the list.
  void Abandon() { m_row = m_col = -1; }
  // Whether `window` is the list, its edit field or its dropped-down part.
  bool Owns(HWND window) const;
  // Ends the edit with `key` as the last key, giving the focus back to the grid.
  void EndWithKey(UINT key);
  void RestoreInitial();

  std::string m_initialText;
  int m_row;
  int m_col;
  UINT m_lastKey = 0;
  BOOL m_exitOnArrows = FALSE;
  COLORREF m_bkColor;
  HBRUSH m_bkBrush = nullptr;
  CComboEdit m_edit;

 protected:
  void PostNcDestroy() override { delete this; }
  LRESULT OnGetDlgCode(WPARAM, LPARAM);
  LRESULT OnKeyDown(WPARAM, LPARAM);
  LRESULT OnKeyUp(WPARAM, LPARAM);
  LRESULT OnKillFocus(WPARAM, LPARAM);
  HBRUSH OnCtlColor(HDC dc, CWnd* control, UINT ctl_type);
  HBRUSH CtlColor(HDC dc, UINT ctl_type);
  DECLARE_MESSAGE_MAP()
};

// The owner-drawn bitmap button of a cell or of a dialog field; subclasses give OnClicked.
class CInPlaceBitmapButton : public CBitmapButton {
 public:
  CInPlaceBitmapButton();
  ~CInPlaceBitmapButton() override;

  // Creates the button as a sibling of `control`, 4 pixels right of it, on its top edge, sized
  // to the normal bitmap.
  BOOL CreateBesideControl(CWnd* control, UINT id);
  // Moves the window onto the rectangle and shows it (not activated) when m_shown is set.
  void MoveToCell(const RECT& rect);
  void DrawItem(LPDRAWITEMSTRUCT item) override;
  // The subclass's action, after every left-button release on the button.
  virtual void OnClicked() = 0;

  int m_row = -1;
  int m_col = -1;
  BOOL m_shown = FALSE;
  COLORREF m_bkColor;
  HBRUSH m_bkBrush = nullptr;

 protected:
  LRESULT OnLButtonUp(WPARAM, LPARAM);
  DECLARE_MESSAGE_MAP()
};
