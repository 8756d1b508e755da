// The in-place edit, the cell check box and the bitmap button of a grid.
#include "gvxmfc/grid/in_place.h"

#include <algorithm>

#include "platform/win/bitmap.h"
#include "platform/win/button.h"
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

void Grid_ReportToParent(CWnd& control, UINT code, int row, int col, UINT last_key) {
  if (control.m_hWnd == nullptr) return;
  HWND target = GetWindow(control.m_hWnd, GW_OWNER);
  if (target == nullptr) target = ::GetParent(control.m_hWnd);
  if (target == nullptr || !IsWindow(target)) return;
  GridDispInfo info{};
  info.hdr.hwndFrom = control.m_hWnd;
  info.hdr.idFrom = static_cast<UINT>(control.GetDlgCtrlID());
  info.hdr.code = code;
  info.item.row = row;
  info.item.col = col;
  info.item.mask = GVIF_TEXT | GVIF_PARAM;
  info.item.text = control.GetWindowText();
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
      SendMessage(WM_CHAR, first_char);
      break;
  }
}

BOOL CInPlaceEdit::PreTranslateMessage(MSG* msg) {
  // The dialog's Alt mnemonics stay quiet while a cell is edited.
  if (msg->message == WM_SYSCHAR) return TRUE;
  return CEdit::PreTranslateMessage(msg);
}

LRESULT CInPlaceEdit::OnGetDlgCode(WPARAM, LPARAM) { return DLGC_WANTALLKEYS; }

void CInPlaceEdit::EndWithKey(UINT key) {
  m_lastKey = key;
  if (CWnd* parent = GetParent()) parent->SetFocus();
}

LRESULT CInPlaceEdit::OnKeyDown(WPARAM wparam, LPARAM lparam) {
  const UINT key = static_cast<UINT>(wparam);
  const bool leaving = key == VK_PRIOR || key == VK_NEXT || key == VK_LEFT || key == VK_UP ||
                       key == VK_RIGHT || key == VK_DOWN;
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
    SetWindowText(m_initialText.c_str());
    EndWithKey(VK_ESCAPE);
    return 0;
  }
  const LRESULT result = DefWindowProc(WM_CHAR, wparam, lparam);
  GrowToText();
  return result;
}

void CInPlaceEdit::GrowToText() {
  if (m_hWnd == nullptr) return;
  const std::string text = GetWindowText() + "  ";
  HDC dc = GetDC(m_hWnd);
  if (dc == nullptr) return;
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
  m_row = m_col = -1;
  Grid_ReportToParent(*this, static_cast<UINT>(-106), row, col, m_lastKey);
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
  if (m_bkBrush != nullptr) DeleteObject(m_bkBrush);
}

void CInPlaceButton::FitToCell(int left, int top, int right, int bottom) {
  const int w = GetSystemMetrics(SM_CXVSCROLL);
  const int cell_width = right - left;
  const int x = cell_width < w ? left : left + (cell_width - w) / 2;
  MoveWindow(x, top, w, bottom - top, TRUE);
}

void CInPlaceButton::OnClicked() {
  const int state = GetCheck();
  if (m_readOnly) return;
  if (m_oneWay && state != BST_UNCHECKED) return;
  SetCheck(m_oneWay ? BST_CHECKED : (state == BST_UNCHECKED ? BST_CHECKED : BST_UNCHECKED));
  NotifyToggle();
}

void CInPlaceButton::NotifyToggle() {
  Grid_ReportToParent(*this, static_cast<UINT>(-101), m_row, m_col, m_lastKey);
}

HBRUSH CInPlaceButton::CtlColor(HDC dc, UINT ctl_type) {
  if (ctl_type != CTLCOLOR_STATIC && ctl_type != CTLCOLOR_BTN) return nullptr;
  SetBkMode(dc, TRANSPARENT);
  return m_bkBrush;
}

LRESULT CInPlaceButton::OnKeyDown(WPARAM wparam, LPARAM lparam) {
  const UINT key = static_cast<UINT>(wparam);
  const bool leaving = key == VK_PRIOR || key == VK_NEXT || key == VK_LEFT || key == VK_UP ||
                       key == VK_RIGHT || key == VK_DOWN;
  if (leaving && GetKeyState(VK_CONTROL) < 0) {
    m_lastKey = key;
    if (CWnd* parent = GetParent()) parent->SetFocus();
    return 0;
  }
  return DefWindowProc(WM_KEYDOWN, wparam, lparam);
}

LRESULT CInPlaceButton::OnKeyUp(WPARAM wparam, LPARAM lparam) {
  const UINT key = static_cast<UINT>(wparam);
  if (key == VK_ESCAPE) SetWindowText(m_initialText.c_str());
  if (key == VK_ESCAPE || key == VK_TAB || key == VK_RETURN) {
    m_lastKey = key;
    if (CWnd* parent = GetParent()) parent->SetFocus();
    return 0;
  }
  return DefWindowProc(WM_KEYUP, wparam, lparam);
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
  MapWindowPoints(nullptr, parent->m_hWnd, reinterpret_cast<POINT*>(&rect), 2);
  const RECT at{rect.right + 4, rect.top, rect.right + 4 + 16, rect.top + 16};
  if (!Create("", WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_OWNERDRAW, at, parent, id)) {
    return FALSE;
  }
  SizeToContent();
  return TRUE;
}

void CInPlaceBitmapButton::MoveToCell(const RECT& rect) {
  if (m_hWnd == nullptr) return;
  MoveWindow(rect.left, rect.top, rect.right - rect.left + 1, rect.bottom - rect.top + 1, TRUE);
  if (m_shown) ShowWindow(SW_SHOWNOACTIVATE);
}

void CInPlaceBitmapButton::DrawItem(LPDRAWITEMSTRUCT item) {
  HBITMAP bitmap = m_bitmap;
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
  if (GetObject(bitmap, sizeof(info), &info) != 0) {
    x = r.left + (w - info.bmWidth) / 2;
    y = r.top + (h - info.bmHeight) / 2;
    w = info.bmWidth;
    h = info.bmHeight;
  }
  FillRect(item->hDC, &r, m_bkBrush);
  BitBlt(item->hDC, x, y, w, h, mem, 0, 0, SRCCOPY);
  SelectObject(mem, old);
  DeleteDC(mem);
}

LRESULT CInPlaceBitmapButton::OnLButtonUp(WPARAM wparam, LPARAM lparam) {
  const LRESULT result = DefWindowProc(WM_LBUTTONUP, wparam, lparam);
  OnClicked();
  return result;
}
