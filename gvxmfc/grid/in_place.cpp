// The in-place edit, the cell check box and the bitmap button of a grid.
#include "gvxmfc/grid/in_place.h"

#include <algorithm>

#include "platform/win/bitmap.h"
#include "platform/win/button.h"
#include "platform/win/combo_box.h"
#include "platform/win/dc.h"
#include "platform/win/edit.h"
#include "platform/win/focus.h"
#include "platform/win/font.h"
#include "platform/win/gdi_objects.h"
#include "platform/win/input.h"
#include "platform/win/message_queue.h"
#include "platform/win/pen_brush.h"
#include "platform/win/shapes.h"
#include "platform/win/sys_color.h"
#include "platform/win/system_metrics.h"
#include "platform/win/window.h"

// Runs the small child windows a grid puts over its cells and carries their results back to it as
// WM_NOTIFY messages. The text edit and the drop-down list work through the focus: an ending key
// is stored in m_lastKey, the focus goes to the parent, and the kill-focus handler reports the
// window's text and posts a close. In both, a row and column of -1 mean that the report is done.
// The check box reports at each accepted click and stays open, while the bitmap button sends
// nothing itself and calls its subclass's OnClicked.
void Grid_ReportToParent(CWnd& control, UINT code, int row, int col, UINT last_key,
                         const std::string* text) {
  if (control.m_hWnd == nullptr) return;
  // A child window has no owner, so for the controls created here the parent is the target.
  HWND target = GetWindow(control.m_hWnd, GW_OWNER);
  if (target == nullptr) target = ::GetParent(control.m_hWnd);
  if (target == nullptr || !IsWindow(target)) return;
  // The record lives in this stack frame and SendMessage returns only after the receiver has
  // handled it, so the pointer is good only during that call.
  GridDispInfo info{};
  info.hdr.hwndFrom = control.m_hWnd;
  info.hdr.idFrom = static_cast<UINT>(control.GetDlgCtrlID());
  info.hdr.code = code;
  info.item.row = row;
  info.item.col = col;
  info.item.mask = GVIF_TEXT | GVIF_PARAM;
  // Without a given text the window is read at this moment, so a caller that wants to restore the
  // text must do so before reporting.
  info.item.text = text != nullptr ? *text : control.GetWindowText();
  info.item.data = last_key;
  ::SendMessage(target, WM_NOTIFY, info.hdr.idFrom, reinterpret_cast<LPARAM>(&info));
}

// ---- CInPlaceEdit ----

BEGIN_MESSAGE_MAP(CInPlaceEdit, CEdit)
ON_MESSAGE(WM_GETDLGCODE, &CInPlaceEdit::OnGetDlgCode)
ON_MESSAGE(WM_KEYDOWN, &CInPlaceEdit::OnKeyDown)
ON_MESSAGE(WM_CHAR, &CInPlaceEdit::OnChar)
ON_MESSAGE(WM_KILLFOCUS, &CInPlaceEdit::OnKillFocus)
END_MESSAGE_MAP()

CInPlaceEdit::CInPlaceEdit(CWnd* parent, const RECT& rect, DWORD style, UINT id, int text_limit,
                           int row, int col, const std::string& text, UINT first_char)
    : m_row(row),
      m_col(col),
      m_exitOnArrows(first_char != VK_LBUTTON),
      m_rect(rect),
      m_initialText(text) {
  if (!Create(style | WS_CHILD | WS_VISIBLE | WS_BORDER | ES_AUTOHSCROLL, rect, parent, id)) {
    return;
  }
  SendMessage(WM_SETFONT, static_cast<WPARAM>(parent->SendMessage(WM_GETFONT)), TRUE);
  SetWindowText(text.c_str());
  // The limit bounds only what the user enters; a cell text already longer than it stays whole.
  LimitText(text_limit);
  SetFocus();
  // The typed character that opened the editor is its first input. A press of the mouse (1),
  // Tab, Enter and space only open it. The navigation keys never arrive here as characters (they
  // make no WM_CHAR), so the codes 33 to 40 are the characters ! " # $ % & ' ( and are kept.
  switch (first_char) {
    case VK_LBUTTON:
    case VK_TAB:
    case VK_RETURN:
    case VK_SPACE:
      break;
    default:
      // Passes through OnChar like any typed character, so the field can grow at once, and an
      // opening Escape ends the edit before the constructor returns.
      SendMessage(WM_CHAR, first_char);
      break;
  }
}

BOOL CInPlaceEdit::PreTranslateMessage(MSG* msg) {
  // The dialog's Alt mnemonics stay quiet while a cell is edited.
  if (msg->message == WM_SYSCHAR) return TRUE;
  return CEdit::PreTranslateMessage(msg);
}

// Without this a dialog would use Tab, Enter, Escape and the arrows for itself, and OnKeyDown and
// OnChar would not see them.
LRESULT CInPlaceEdit::OnGetDlgCode(WPARAM, LPARAM) { return DLGC_WANTALLKEYS; }

// The key is stored first because moving the focus runs OnKillFocus and FinishEdit before SetFocus
// returns, and the report reads m_lastKey.
void CInPlaceEdit::EndWithKey(UINT key) {
  m_lastKey = key;
  if (CWnd* parent = GetParent()) parent->SetFocus();
}

LRESULT CInPlaceEdit::OnKeyDown(WPARAM wparam, LPARAM lparam) {
  const UINT key = static_cast<UINT>(wparam);
  // Home and End are left out, so they move the caret however the editor was opened.
  const bool leaving = key == VK_PRIOR || key == VK_NEXT || key == VK_LEFT || key == VK_UP ||
                       key == VK_RIGHT || key == VK_DOWN;
  // An editor opened by typing gives up the cell on a plain arrow; one opened with the mouse keeps
  // arrows for the caret and needs Ctrl. After a click, Left moves the caret and Ctrl+Left leaves
  // the cell.
  if (leaving && (m_exitOnArrows || GetKeyState(VK_CONTROL) < 0)) {
    EndWithKey(key);
    return 0;
  }
  return DefWindowProc(WM_KEYDOWN, wparam, lparam);
}

LRESULT CInPlaceEdit::OnChar(WPARAM wparam, LPARAM lparam) {
  const UINT ch = static_cast<UINT>(wparam);
  if (ch == VK_TAB || ch == VK_RETURN) {
    EndWithKey(ch);
    return 0;
  }
  if (ch == VK_ESCAPE) {
    // Escape does not suppress the report: the old text is put back before the focus moves, so the
    // parent receives it with Escape as the last key.
    SetWindowText(m_initialText.c_str());
    EndWithKey(VK_ESCAPE);
    return 0;
  }
  // The default handling comes first so that GrowToText measures the text with the new character
  // in it.
  const LRESULT result = DefWindowProc(WM_CHAR, wparam, lparam);
  GrowToText();
  return result;
}

// Widens the field to the right and never shrinks it. With left 100, right 180, a measured width
// of 130 and a parent 200 wide, the new right edge is min(230, 200) = 200.
void CInPlaceEdit::GrowToText() {
  if (m_hWnd == nullptr) return;
  const std::string text = GetWindowText() + "  ";
  HDC dc = GetDC(m_hWnd);
  if (dc == nullptr) return;
  // A fresh device context holds the system's default font, so the edit's own font has to be
  // selected or the width would be wrong.
  HGDIOBJ old = SelectObject(dc, reinterpret_cast<HFONT>(SendMessage(WM_GETFONT)));
  SIZE size{};
  GetTextExtentPoint32(dc, text.c_str(), static_cast<int>(text.size()), &size);
  SelectObject(dc, old);
  ReleaseDC(m_hWnd, dc);
  RECT now{};
  GetWindowRect(&now);
  if (now.right - now.left >= size.cx) return;
  RECT parent_client{};
  if (CWnd* parent = GetParent()) parent->GetClientRect(&parent_client);
  const int right = std::min<int>(m_rect.left + size.cx, parent_client.right);
  // Keeps the width when the field already reaches or passes the parent's right edge, where the
  // limit above would otherwise cut it back.
  if (right <= m_rect.right) return;
  m_rect.right = right;
  MoveWindow(m_rect.left, m_rect.top, m_rect.right - m_rect.left, m_rect.bottom - m_rect.top);
}

LRESULT CInPlaceEdit::OnKillFocus(WPARAM wparam, LPARAM lparam) {
  const LRESULT result = DefWindowProc(WM_KILLFOCUS, wparam, lparam);
  FinishEdit();
  return result;
}

void CInPlaceEdit::FinishEdit() {
  // Reports once: a second loss of focus before the close arrives changes nothing.
  if (m_row == -1 && m_col == -1) return;
  const int row = m_row;
  const int col = m_col;
  // Cleared before the report, not after it: if the parent's handler moves the focus again, the
  // nested call finds -1 and returns.
  m_row = m_col = -1;
  Grid_ReportToParent(*this, static_cast<UINT>(-106), row, col, m_lastKey);
  // Posted rather than sent, so that the handlers still on the stack can return before the window
  // is destroyed and PostNcDestroy deletes the object.
  if (m_hWnd != nullptr) PostMessage(WM_CLOSE);
}

// ---- CInPlaceButton ----

BEGIN_MESSAGE_MAP(CInPlaceButton, CButton)
ON_BN_CLICKED_REFLECT(&CInPlaceButton::OnClicked)
ON_WM_CTLCOLOR_REFLECT()
ON_MESSAGE(WM_KEYDOWN, &CInPlaceButton::OnKeyDown)
ON_MESSAGE(WM_KEYUP, &CInPlaceButton::OnKeyUp)
END_MESSAGE_MAP()

CInPlaceButton::CInPlaceButton(CWnd* parent, const RECT& rect, DWORD style, UINT id, int row,
                               int col, const std::string& text, UINT first_char, COLORREF bk_color,
                               BOOL read_only, BOOL one_way, BOOL visible)
    : m_initialText(text),
      m_row(row),
      m_col(col),
      m_readOnly(read_only),
      m_oneWay(one_way),
      m_bkColor(bk_color) {
  if (!Create(text.c_str(), style | WS_CHILD | (visible ? WS_VISIBLE : 0), rect, parent, id)) {
    return;
  }
  FitToCell(rect.left, rect.top, rect.right, rect.bottom);
  SendMessage(WM_SETFONT, static_cast<WPARAM>(parent->SendMessage(WM_GETFONT)), TRUE);
  SetWindowText(text.c_str());
  SendMessage(WM_CHAR, first_char);
  m_bkBrush = CreateSolidBrush(m_bkColor);
}

CInPlaceButton::~CInPlaceButton() {
  // The brush is made last in the constructor, so it is null when the window could not be created.
  if (m_bkBrush != nullptr) DeleteObject(m_bkBrush);
}

// Gives the box the width of a vertical scroll bar and the full cell height, centred across the
// cell. With a bar of 17 and a cell from 10 to 91, x is 10 + (81 - 17) / 2 = 42. A cell narrower
// than the bar gets the box at its left edge, reaching past its right one.
void CInPlaceButton::FitToCell(int left, int top, int right, int bottom) {
  const int w = GetSystemMetrics(SM_CXVSCROLL);
  const int cell_width = right - left;
  const int x = cell_width < w ? left : left + (cell_width - w) / 2;
  MoveWindow(x, top, w, bottom - top, TRUE);
}

// Sets the check mark itself, so the style given to the constructor must be one that does not
// toggle on its own; an automatic check box would already have changed before this runs.
void CInPlaceButton::OnClicked() {
  const int state = GetCheck();
  if (m_readOnly) return;
  if (m_oneWay && state != BST_UNCHECKED) return;
  // A one-way box gets here only when unchecked. Otherwise unchecked becomes checked, and both
  // checked and indeterminate become unchecked.
  SetCheck(m_oneWay ? BST_CHECKED : (state == BST_UNCHECKED ? BST_CHECKED : BST_UNCHECKED));
  NotifyToggle();
}

// The notice carries the caption as its text, not the check state, and keeps the row and column,
// so it can be sent any number of times.
void CInPlaceButton::NotifyToggle() {
  Grid_ReportToParent(*this, static_cast<UINT>(-101), m_row, m_col, m_lastKey);
}

HBRUSH CInPlaceButton::CtlColor(HDC dc, UINT ctl_type) {
  // A null brush leaves the colouring to the parent. The brush returned below still belongs to
  // this object.
  if (ctl_type != CTLCOLOR_STATIC && ctl_type != CTLCOLOR_BTN) return nullptr;
  SetBkMode(dc, TRANSPARENT);
  return m_bkBrush;
}

LRESULT CInPlaceButton::OnKeyDown(WPARAM wparam, LPARAM lparam) {
  const UINT key = static_cast<UINT>(wparam);
  const bool leaving = key == VK_PRIOR || key == VK_NEXT || key == VK_LEFT || key == VK_UP ||
                       key == VK_RIGHT || key == VK_DOWN;
  // Plain arrows stay with the button. This class has no kill-focus handler, so leaving it neither
  // reports nor closes it.
  if (leaving && GetKeyState(VK_CONTROL) < 0) {
    m_lastKey = key;
    if (CWnd* parent = GetParent()) parent->SetFocus();
    return 0;
  }
  return DefWindowProc(WM_KEYDOWN, wparam, lparam);
}

LRESULT CInPlaceButton::OnKeyUp(WPARAM wparam, LPARAM lparam) {
  const UINT key = static_cast<UINT>(wparam);
  // Restores the caption only; a check mark changed since then stays and has already been
  // reported.
  if (key == VK_ESCAPE) SetWindowText(m_initialText.c_str());
  if (key == VK_ESCAPE || key == VK_TAB || key == VK_RETURN) {
    m_lastKey = key;
    if (CWnd* parent = GetParent()) parent->SetFocus();
    return 0;
  }
  return DefWindowProc(WM_KEYUP, wparam, lparam);
}

// ---- CComboEdit ----

BEGIN_MESSAGE_MAP(CComboEdit, CEdit)
ON_MESSAGE(WM_GETDLGCODE, &CComboEdit::OnGetDlgCode)
ON_MESSAGE(WM_KEYDOWN, &CComboEdit::OnKeyDown)
ON_MESSAGE(WM_KEYUP, &CComboEdit::OnKeyUp)
ON_MESSAGE(WM_CHAR, &CComboEdit::OnChar)
ON_MESSAGE(WM_KILLFOCUS, &CComboEdit::OnKillFocus)
END_MESSAGE_MAP()

namespace {

// Shared by the list and its edit field, which both also require Ctrl, so plain arrows still move
// the caret or the selection.
bool IsLeavingKey(UINT key) {
  return key == VK_PRIOR || key == VK_NEXT || key == VK_LEFT || key == VK_UP || key == VK_RIGHT ||
         key == VK_DOWN;
}

// Looks only among windows attached to a C++ object, so the result is null when the parent is not
// a CInPlaceList.
CInPlaceList* ListOf(CWnd& edit) {
  return dynamic_cast<CInPlaceList*>(CWnd::FromHandlePermanent(::GetParent(edit.m_hWnd)));
}

}  // namespace

BOOL CComboEdit::PreTranslateMessage(MSG* msg) {
  // The dialog's Alt mnemonics stay quiet while a cell is edited.
  if (msg->message == WM_SYSCHAR) return TRUE;
  return CEdit::PreTranslateMessage(msg);
}

// Inside a dialog, Tab, Enter and Escape end the cell's edit rather than move the dialog on or
// close it.
LRESULT CComboEdit::OnGetDlgCode(WPARAM, LPARAM) { return DLGC_WANTALLKEYS; }

LRESULT CComboEdit::OnKeyDown(WPARAM wparam, LPARAM lparam) {
  const UINT key = static_cast<UINT>(wparam);
  if (IsLeavingKey(key) && GetKeyState(VK_CONTROL) < 0) {
    // The list's own handler ends the edit, which keeps the last key and the focus change in one
    // place.
    if (CWnd* list = GetParent()) return list->SendMessage(WM_KEYDOWN, wparam, lparam);
  }
  return DefWindowProc(WM_KEYDOWN, wparam, lparam);
}

LRESULT CComboEdit::OnKeyUp(WPARAM wparam, LPARAM lparam) {
  const UINT key = static_cast<UINT>(wparam);
  if (key == VK_TAB || key == VK_RETURN || key == VK_ESCAPE) {
    if (CWnd* list = GetParent()) return list->SendMessage(WM_KEYUP, wparam, lparam);
  }
  return DefWindowProc(WM_KEYUP, wparam, lparam);
}

LRESULT CComboEdit::OnChar(WPARAM wparam, LPARAM lparam) {
  const UINT ch = static_cast<UINT>(wparam);
  // These keys act on release, in OnKeyUp; their characters are dropped here so that the edit
  // field does not beep at them.
  if (ch == VK_TAB || ch == VK_RETURN || ch == VK_ESCAPE) return 0;
  return DefWindowProc(WM_CHAR, wparam, lparam);
}

LRESULT CComboEdit::OnKillFocus(WPARAM wparam, LPARAM lparam) {
  const LRESULT result = DefWindowProc(WM_KILLFOCUS, wparam, lparam);
  CInPlaceList* list = ListOf(*this);
  // wparam is the window gaining the focus. A move to the list or its dropped-down part stays
  // within the edit; null, when no window is named, counts as leaving.
  if (list != nullptr && !list->Owns(reinterpret_cast<HWND>(wparam))) list->EndEdit();
  return result;
}

// ---- CInPlaceList ----

BEGIN_MESSAGE_MAP(CInPlaceList, CComboBox)
ON_MESSAGE(WM_GETDLGCODE, &CInPlaceList::OnGetDlgCode)
ON_MESSAGE(WM_KEYDOWN, &CInPlaceList::OnKeyDown)
ON_MESSAGE(WM_KEYUP, &CInPlaceList::OnKeyUp)
ON_MESSAGE(WM_KILLFOCUS, &CInPlaceList::OnKillFocus)
ON_WM_CTLCOLOR()
ON_WM_CTLCOLOR_REFLECT()
END_MESSAGE_MAP()

CInPlaceList::CInPlaceList(CWnd* parent, const RECT& rect, DWORD style, UINT id, int row, int col,
                           const std::vector<std::string>& items, const std::string& text,
                           UINT first_char, COLORREF bk_color)
    : m_initialText(text), m_row(row), m_col(col), m_bkColor(bk_color) {
  // Room for the field and four cells' worth of dropped-down items.
  const int cell_height = rect.bottom - rect.top;
  // A combo box's creation height includes its dropped-down part. For a cell 20 high and a scroll
  // bar of 17, the window reaches 17 + 80 = 97 pixels below the cell.
  const RECT at{rect.left, rect.top, rect.right + 3,
                rect.bottom + GetSystemMetrics(SM_CYHSCROLL) + 4 * cell_height};
  if (!Create(style | WS_CHILD | WS_VISIBLE | WS_VSCROLL | CBS_AUTOHSCROLL, at, parent, id)) {
    return;
  }
  for (const std::string& item : items) AddString(item.c_str());
  MoveWindow(at);
  SendMessage(WM_SETFONT, static_cast<WPARAM>(parent->SendMessage(WM_GETFONT)), TRUE);
  SendMessage(CB_SETHORIZONTALEXTENT, 0);
  // The search covers all items and ignores case, so a cell text that differs from an item only in
  // case selects it and shows the item's spelling.
  const int found = FindStringExact(-1, text.c_str());
  if (found >= 0) {
    SetCurSel(found);
  } else {
    // A drop-down list has no edit field to take this text, so it stays without a selection;
    // EndEdit allows for that.
    SetWindowText(text.c_str());
  }
  m_bkBrush = CreateSolidBrush(m_bkColor);
  // The low two bits of the style hold the combo box kind. This kind has no edit field, so the
  // opening character is not passed on.
  if ((style & 3) == CBS_DROPDOWNLIST) {
    SetFocus();
    return;
  }
  // Subclassed before the focus is set, so that CComboEdit already handles the field's first keys
  // and its loss of focus.
  if (HWND edit = GetDlgItemHandle(1001)) m_edit.SubclassWindow(edit);
  SetFocus();
  // As with the in-place edit: a mouse press, Tab and Enter only open the list; a typed
  // character is the edit field's first input.
  switch (first_char) {
    case VK_LBUTTON:
    case VK_TAB:
    case VK_RETURN:
      break;
    default:
      // Space is not among the cases above, so unlike in the in-place edit it is typed into the
      // field.
      if (m_edit.m_hWnd != nullptr) m_edit.SendMessage(WM_CHAR, first_char);
      break;
  }
}

CInPlaceList::~CInPlaceList() {
  if (m_bkBrush != nullptr) DeleteObject(m_bkBrush);
}

bool CInPlaceList::Owns(HWND window) const {
  // Without the second test, a list with no window would match any window that has no parent,
  // since both handles would be null.
  if (window == nullptr || m_hWnd == nullptr) return false;
  if (window == m_hWnd || ::GetParent(window) == m_hWnd) return true;
  // The dropped-down part is a pop-up owned by the combo box.
  return GetWindow(window, GW_OWNER) == m_hWnd;
}

LRESULT CInPlaceList::OnGetDlgCode(WPARAM, LPARAM) { return DLGC_WANTALLKEYS; }

void CInPlaceList::EndWithKey(UINT key) {
  m_lastKey = key;
  if (CWnd* parent = GetParent()) parent->SetFocus();
}

void CInPlaceList::RestoreInitial() {
  const int found = FindStringExact(-1, m_initialText.c_str());
  // For a drop-down list without a matching item, found is -1 and SetCurSel clears the selection,
  // returning it to its opening state.
  if (found >= 0 || GetStyle() % 4 == CBS_DROPDOWNLIST) {
    SetCurSel(found);
  } else {
    SetWindowText(m_initialText.c_str());
  }
}

LRESULT CInPlaceList::OnKeyDown(WPARAM wparam, LPARAM lparam) {
  if (IsLeavingKey(static_cast<UINT>(wparam)) && GetKeyState(VK_CONTROL) < 0) {
    EndWithKey(static_cast<UINT>(wparam));
    return 0;
  }
  return DefWindowProc(WM_KEYDOWN, wparam, lparam);
}

LRESULT CInPlaceList::OnKeyUp(WPARAM wparam, LPARAM lparam) {
  const UINT key = static_cast<UINT>(wparam);
  // Must come before EndWithKey, whose focus change sends the report with whatever the list then
  // shows.
  if (key == VK_ESCAPE) RestoreInitial();
  if (key == VK_ESCAPE || key == VK_TAB || key == VK_RETURN) {
    EndWithKey(key);
    return 0;
  }
  return DefWindowProc(WM_KEYUP, wparam, lparam);
}

LRESULT CInPlaceList::OnKillFocus(WPARAM wparam, LPARAM lparam) {
  const LRESULT result = DefWindowProc(WM_KILLFOCUS, wparam, lparam);
  if (!Owns(reinterpret_cast<HWND>(wparam))) EndEdit();
  return result;
}

void CInPlaceList::EndEdit() {
  // Reports once, as the in-place edit does.
  if (m_row == -1 && m_col == -1) return;
  if (m_hWnd == nullptr) return;
  const int row = m_row;
  const int col = m_col;
  // Abandon sets the same pair of values; EndEdit then neither reports nor posts the close, so
  // destroying the window falls to Abandon's caller.
  m_row = m_col = -1;
  // A drop-down list over a cell whose text is none of its items shows no choice until the user
  // makes one: leaving it then keeps the cell's text rather than emptying it.
  const bool no_choice = GetStyle() % 4 == CBS_DROPDOWNLIST && GetCurSel() < 0;
  Grid_ReportToParent(*this, GVN_ENDCHANGE, row, col, m_lastKey,
                      no_choice ? &m_initialText : nullptr);
  if (m_hWnd != nullptr) PostMessage(WM_CLOSE);
}

HBRUSH CInPlaceList::OnCtlColor(HDC dc, CWnd* control, UINT ctl_type) {
  // The colour messages are numbered in the order of the control types, so type CTLCOLOR_EDIT (1)
  // gives WM_CTLCOLOREDIT. The default handling may set colours in the device context; its brush
  // is dropped for the list's own.
  DefWindowProc(WM_CTLCOLORMSGBOX + ctl_type, reinterpret_cast<WPARAM>(dc),
                reinterpret_cast<LPARAM>(control != nullptr ? control->m_hWnd : nullptr));
  SetBkMode(dc, TRANSPARENT);
  return m_bkBrush;
}

HBRUSH CInPlaceList::CtlColor(HDC dc, UINT) {
  SetBkMode(dc, TRANSPARENT);
  return m_bkBrush;
}

// ---- CInPlaceBitmapButton ----

BEGIN_MESSAGE_MAP(CInPlaceBitmapButton, CBitmapButton)
ON_MESSAGE(WM_LBUTTONUP, &CInPlaceBitmapButton::OnLButtonUp)
END_MESSAGE_MAP()

CInPlaceBitmapButton::CInPlaceBitmapButton()
    : m_bkColor(GetSysColor(COLOR_WINDOW)), m_bkBrush(CreateSolidBrush(m_bkColor)) {}

CInPlaceBitmapButton::~CInPlaceBitmapButton() {
  if (m_bkBrush != nullptr) DeleteObject(m_bkBrush);
}

BOOL CInPlaceBitmapButton::CreateBesideControl(CWnd* control, UINT id) {
  if (control == nullptr || control->m_hWnd == nullptr) return FALSE;
  CWnd* parent = control->GetParent();
  if (parent == nullptr) return FALSE;
  RECT rect{};
  control->GetWindowRect(&rect);
  // Turns the two corners from screen coordinates into the parent's client coordinates, which a
  // child window's position needs.
  MapWindowPoints(nullptr, parent->m_hWnd, reinterpret_cast<POINT*>(&rect), 2);
  // The 16 by 16 size holds only until SizeToContent fits the window to the bitmap. A control
  // ending at x 200 gets its button at 204.
  const RECT at{rect.right + 4, rect.top, rect.right + 4 + 16, rect.top + 16};
  if (!Create("", WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_OWNERDRAW, at, parent, id)) {
    return FALSE;
  }
  SizeToContent();
  return TRUE;
}

void CInPlaceBitmapButton::MoveToCell(const RECT& rect) {
  if (m_hWnd == nullptr) return;
  // The rectangle's right and bottom edges count as part of the cell, hence the added 1: from 10
  // to 59 the width is 50.
  MoveWindow(rect.left, rect.top, rect.right - rect.left + 1, rect.bottom - rect.top + 1, TRUE);
  if (m_shown) ShowWindow(SW_SHOWNOACTIVATE);
}

void CInPlaceBitmapButton::DrawItem(LPDRAWITEMSTRUCT item) {
  HBITMAP bitmap = m_bitmap;
  // Pressed goes before focused, and focused before disabled. A state without its own bitmap falls
  // through to the next test, so a pressed, focused button with no pressed bitmap shows the focus
  // one.
  if ((item->itemState & ODS_SELECTED) && m_bitmapSel != nullptr) {
    bitmap = m_bitmapSel;
  } else if ((item->itemState & ODS_FOCUS) && m_bitmapFocus != nullptr) {
    bitmap = m_bitmapFocus;
  } else if ((item->itemState & ODS_DISABLED) && m_bitmapDisabled != nullptr) {
    bitmap = m_bitmapDisabled;
  }
  HDC mem = CreateCompatibleDC(item->hDC);
  if (mem == nullptr) return;
  HGDIOBJ old = bitmap != nullptr ? SelectObject(mem, bitmap) : nullptr;
  // With no bitmap, or one that cannot be selected, nothing is painted, not even the background.
  if (old == nullptr) {
    DeleteDC(mem);
    return;
  }
  const RECT& r = item->rcItem;
  int x = r.left;
  int y = r.top;
  int w = r.right - r.left;
  int h = r.bottom - r.top;
  BITMAP info{};
  // Centres the bitmap at its own size: 16 wide in an item of 20 starts 2 pixels in. If the size
  // cannot be read, the item's whole rectangle is used.
  if (GetObject(bitmap, sizeof(info), &info) != 0) {
    x = r.left + (w - info.bmWidth) / 2;
    y = r.top + (h - info.bmHeight) / 2;
    w = info.bmWidth;
    h = info.bmHeight;
  }
  FillRect(item->hDC, &r, m_bkBrush);
  BitBlt(item->hDC, x, y, w, h, mem, 0, 0, SRCCOPY);
  // The bitmap has to leave the memory context before that is deleted, as it belongs to the button
  // and is selected again at the next drawing.
  SelectObject(mem, old);
  DeleteDC(mem);
}

LRESULT CInPlaceBitmapButton::OnLButtonUp(WPARAM wparam, LPARAM lparam) {
  const LRESULT result = DefWindowProc(WM_LBUTTONUP, wparam, lparam);
  // Runs after the default handling has finished the button's own release work. The pointer's
  // position is not tested, and a press by keyboard does not come through here.
  OnClicked();
  return result;
}
