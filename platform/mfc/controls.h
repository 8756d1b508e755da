// The control classes of the class layer: window objects for the standard and common controls,
// each a thin set of calls over the control's messages. Owner-drawn buttons, list boxes and combo
// boxes get their parent's drawing requests as the virtual calls DrawItem, MeasureItem,
// CompareItem and DeleteItem of their own object (reflected by the parent's window object).
#pragma once

#include <string>

#include "platform/mfc/wnd.h"
#include "platform/win/owner_draw.h"
#include "platform/win/types.h"

struct CHARRANGE;
struct _IMAGELIST;

class CButton : public CWnd {
 public:
  BOOL Create(LPCSTR text, DWORD style, const RECT& rect, CWnd* parent, UINT id);
  int GetCheck() const;
  void SetCheck(int state);
  UINT GetState() const;
  void SetState(BOOL highlight);
  void SetButtonStyle(UINT style, BOOL redraw = TRUE);
  HBITMAP SetBitmap(HBITMAP bitmap);
  virtual void DrawItem(LPDRAWITEMSTRUCT) {}
  BOOL OnChildNotify(UINT message, WPARAM wparam, LPARAM lparam, LRESULT* result) override;
};

class CEdit : public CWnd {
 public:
  BOOL Create(DWORD style, const RECT& rect, CWnd* parent, UINT id);
  void LimitText(int max = 0);
  void SetSel(int start, int end, BOOL no_scroll = FALSE);
  void GetSel(int& start, int& end) const;
  void ReplaceSel(LPCSTR text, BOOL can_undo = FALSE);
};

class CStatic : public CWnd {
 public:
  BOOL Create(LPCSTR text, DWORD style, const RECT& rect, CWnd* parent, UINT id);
  HBITMAP SetBitmap(HBITMAP bitmap);
};

class CListBox : public CWnd {
 public:
  int AddString(LPCSTR text);
  int InsertString(int index, LPCSTR text);
  int DeleteString(int index);
  void ResetContent();
  int GetCount() const;
  int GetCurSel() const;
  int SetCurSel(int index);
  int GetSelCount() const;
  // Up to max selected indices into items; the count copied.
  int GetSelItems(int max, int* items) const;
  int SetSel(int index, BOOL select = TRUE);
  std::string GetText(int index) const;
  ULONG_PTR GetItemData(int index) const;
  int SetItemData(int index, ULONG_PTR data);
  int FindStringExact(int start, LPCSTR text) const;
  virtual void DrawItem(LPDRAWITEMSTRUCT) {}
  virtual void MeasureItem(LPMEASUREITEMSTRUCT) {}
  virtual int CompareItem(LPCOMPAREITEMSTRUCT) { return 0; }
  virtual void DeleteItem(LPDELETEITEMSTRUCT) {}
  BOOL OnChildNotify(UINT message, WPARAM wparam, LPARAM lparam, LRESULT* result) override;
};

class CComboBox : public CWnd {
 public:
  BOOL Create(DWORD style, const RECT& rect, CWnd* parent, UINT id);
  int AddString(LPCSTR text);
  int InsertString(int index, LPCSTR text);
  int DeleteString(int index);
  void ResetContent();
  int GetCount() const;
  int GetCurSel() const;
  int SetCurSel(int index);
  ULONG_PTR GetItemData(int index) const;
  int SetItemData(int index, ULONG_PTR data);
  std::string GetLBText(int index) const;
  int FindString(int start, LPCSTR text) const;
  int FindStringExact(int start, LPCSTR text) const;
  int SelectString(int start, LPCSTR text);
  // The edit field's selection: start in the low word, end in the high word.
  DWORD GetEditSel() const;
  BOOL SetEditSel(int start, int end);
  BOOL LimitText(int max);
  void ShowDropDown(BOOL show = TRUE);
  BOOL GetDroppedState() const;
  virtual void DrawItem(LPDRAWITEMSTRUCT) {}
  virtual void MeasureItem(LPMEASUREITEMSTRUCT) {}
  virtual int CompareItem(LPCOMPAREITEMSTRUCT) { return 0; }
  virtual void DeleteItem(LPDELETEITEMSTRUCT) {}
  BOOL OnChildNotify(UINT message, WPARAM wparam, LPARAM lparam, LRESULT* result) override;
};

class CTabCtrl : public CWnd {
 public:
  int GetItemCount() const;
  int GetCurSel() const;
  int SetCurSel(int index);
  BOOL GetItemRect(int index, RECT* rect) const;
};

class CSpinButtonCtrl : public CWnd {
 public:
  void SetRange(short lower, short upper);
  // The position (the low word of the control's answer).
  int GetPos() const;
  int SetPos(int position);
  CWnd* SetBuddy(CWnd* buddy);
};

class CImageList;

class CListCtrl : public CWnd {
 public:
  void SetImageList(CImageList* list, int which);
  int GetItemCount() const;
  int InsertItem(int index, LPCSTR text, int image);
  BOOL DeleteItem(int index);
  BOOL DeleteAllItems();
  UINT GetItemState(int index, UINT mask) const;
  BOOL SetItemState(int index, UINT state, UINT mask);
  BOOL EnsureVisible(int index, BOOL partial_ok);
  int GetNextItem(int start, UINT flags) const;
  ULONG_PTR GetItemData(int index) const;
  BOOL SetItemData(int index, ULONG_PTR data);
  std::string GetItemText(int index) const;
};

// The rich-edit control (class "RICHEDIT").
class CRichEditCtrl : public CWnd {
 public:
  BOOL Create(DWORD style, const RECT& rect, CWnd* parent, UINT id);
  void SetSel(const CHARRANGE& range);
  void Paste();
  void Copy();
};
