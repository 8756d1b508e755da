// The control classes: thin calls over the controls' messages.
#include "platform/mfc/controls.h"

#include "platform/mfc/image_list.h"
#include "platform/win/button.h"
#include "platform/win/combo_box.h"
#include "platform/win/edit.h"
#include "platform/win/list_box.h"
#include "platform/win/list_view.h"
#include "platform/win/message_queue.h"
#include "platform/win/rich_edit_min.h"
#include "platform/win/static_control.h"
#include "platform/win/tab_control.h"
#include "platform/win/up_down.h"
#include "platform/win/window.h"

namespace {

// The owner-draw requests a parent passes on to the control's own object.
template <typename Control>
BOOL owner_draw_notify(Control* control, UINT message, LPARAM lparam, LRESULT* result) {
  // The four calls are virtual, so an override in a derived list or combo box runs here. For any
  // other message the function answers FALSE and leaves *result untouched, which lets the caller
  // fall back on CWnd::OnChildNotify.
  switch (message) {
    case WM_DRAWITEM:
      control->DrawItem(reinterpret_cast<LPDRAWITEMSTRUCT>(lparam));
      break;
    case WM_MEASUREITEM:
      control->MeasureItem(reinterpret_cast<LPMEASUREITEMSTRUCT>(lparam));
      break;
    case WM_COMPAREITEM: {
      // The answer is a sort order (negative, zero or positive), not a success flag. This case
      // returns at once because the shared ending would overwrite it with TRUE; an order of 0, for
      // equal items, is a valid answer.
      const int order = control->CompareItem(reinterpret_cast<LPCOMPAREITEMSTRUCT>(lparam));
      if (result != nullptr) *result = order;
      return TRUE;
    }
    case WM_DELETEITEM:
      control->DeleteItem(reinterpret_cast<LPDELETEITEMSTRUCT>(lparam));
      break;
    default:
      return FALSE;
  }
  if (result != nullptr) *result = TRUE;
  return TRUE;
}

// Asks for the length first, then has the control write into a buffer of that size. For "Red" the
// length is 3, the buffer takes 4 bytes for the closing null, and the result is cut back to 3.
std::string text_of(HWND control, UINT length_message, UINT text_message, int index) {
  const LRESULT length = SendMessage(control, length_message, static_cast<WPARAM>(index), 0);
  // LB_ERR and CB_ERR are both -1, so a bad index gives an empty string, which looks the same as
  // an item with empty text.
  if (length < 0) return {};
  std::string text(static_cast<std::size_t>(length) + 1, '\0');
  SendMessage(control, text_message, static_cast<WPARAM>(index),
              reinterpret_cast<LPARAM>(text.data()));
  text.resize(static_cast<std::size_t>(length));
  return text;
}

}  // namespace

// ---- CButton ----

BOOL CButton::Create(LPCSTR text, DWORD style, const RECT& rect, CWnd* parent, UINT id) {
  // The style bits decide what kind of button this is: push button, check box, radio button or
  // owner-drawn.
  return CreateEx(0, "button", text, style, rect, parent, id);
}
// 0 is unchecked, 1 checked and 2 indeterminate.
int CButton::GetCheck() const { return static_cast<int>(SendMessage(BM_GETCHECK)); }
void CButton::SetCheck(int state) { SendMessage(BM_SETCHECK, static_cast<WPARAM>(state)); }
// A set of bits (check state, pushed, focus), so test it with a mask rather than comparing it
// whole.
UINT CButton::GetState() const { return static_cast<UINT>(SendMessage(BM_GETSTATE)); }
// Changes only the pressed look; no click notification is sent to the parent.
void CButton::SetState(BOOL highlight) { SendMessage(BM_SETSTATE, static_cast<WPARAM>(highlight)); }
void CButton::SetButtonStyle(UINT style, BOOL redraw) { SendMessage(BM_SETSTYLE, style, redraw); }
// Answers the bitmap set before, or null. Nothing here deletes either handle: the new one has to
// stay valid while the button shows it, and the old one is left to the caller.
HBITMAP CButton::SetBitmap(HBITMAP bitmap) {
  return reinterpret_cast<HBITMAP>(
      SendMessage(BM_SETIMAGE, IMAGE_BITMAP, reinterpret_cast<LPARAM>(bitmap)));
}
BOOL CButton::OnChildNotify(UINT message, WPARAM wparam, LPARAM lparam, LRESULT* result) {
  // A button has only DrawItem to offer, so it handles this one request itself rather than going
  // through owner_draw_notify, which needs all four calls.
  if (message == WM_DRAWITEM) {
    DrawItem(reinterpret_cast<LPDRAWITEMSTRUCT>(lparam));
    if (result != nullptr) *result = TRUE;
    return TRUE;
  }
  return CWnd::OnChildNotify(message, wparam, lparam, result);
}

// ---- CEdit ----

BOOL CEdit::Create(DWORD style, const RECT& rect, CWnd* parent, UINT id) {
  return CreateEx(0, "edit", "", style, rect, parent, id);
}
// Limits what the user can type; text already in the control is not cut. 0 sets the control's own
// largest limit.
void CEdit::LimitText(int max) { SendMessage(EM_LIMITTEXT, static_cast<WPARAM>(max)); }
void CEdit::SetSel(int start, int end, BOOL) {
  // Positions count from 0 and the end is exclusive: 0 and -1 select all the text, while a start
  // of -1 removes the selection.
  SendMessage(EM_SETSEL, static_cast<WPARAM>(start), end);
}
void CEdit::GetSel(int& start, int& end) const {
  DWORD s = 0;
  DWORD e = 0;
  // The message's return value packs both positions into 16 bits each, so the full values are
  // fetched through the two pointers. Equal positions mean that nothing is selected.
  SendMessage(EM_GETSEL, reinterpret_cast<WPARAM>(&s), reinterpret_cast<LPARAM>(&e));
  start = static_cast<int>(s);
  end = static_cast<int>(e);
}
// Without a selection the text goes in at the caret.
void CEdit::ReplaceSel(LPCSTR text, BOOL can_undo) {
  SendMessage(EM_REPLACESEL, static_cast<WPARAM>(can_undo), reinterpret_cast<LPARAM>(text));
}

// ---- CStatic ----

BOOL CStatic::Create(LPCSTR text, DWORD style, const RECT& rect, CWnd* parent, UINT id) {
  return CreateEx(0, "static", text, style, rect, parent, id);
}
// Answers the previous bitmap, with the same handle rules as CButton::SetBitmap. The control shows
// the image only if it has the SS_BITMAP style.
HBITMAP CStatic::SetBitmap(HBITMAP bitmap) {
  return reinterpret_cast<HBITMAP>(
      SendMessage(STM_SETIMAGE, IMAGE_BITMAP, reinterpret_cast<LPARAM>(bitmap)));
}

// ---- CListBox ----

int CListBox::AddString(LPCSTR text) {
  return static_cast<int>(SendMessage(LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text)));
}
// Inserts at the given index even in a sorted list; -1 appends. The cast to WPARAM keeps -1 intact
// by sign extension.
int CListBox::InsertString(int index, LPCSTR text) {
  return static_cast<int>(
      SendMessage(LB_INSERTSTRING, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(text)));
}
// Answers the number of items left. Later items move down by one, so to delete items 1 and 3,
// delete 3 first.
int CListBox::DeleteString(int index) {
  return static_cast<int>(SendMessage(LB_DELETESTRING, static_cast<WPARAM>(index)));
}
void CListBox::ResetContent() { SendMessage(LB_RESETCONTENT); }
int CListBox::GetCount() const { return static_cast<int>(SendMessage(LB_GETCOUNT)); }
// -1 when nothing is selected.
int CListBox::GetCurSel() const { return static_cast<int>(SendMessage(LB_GETCURSEL)); }
// For single-selection lists. An index of -1 clears the selection and also answers -1, so that
// answer is not a failure then. The parent gets no selection-change notification.
int CListBox::SetCurSel(int index) {
  return static_cast<int>(SendMessage(LB_SETCURSEL, static_cast<WPARAM>(index)));
}
// Answers -1 for a single-selection list.
int CListBox::GetSelCount() const { return static_cast<int>(SendMessage(LB_GETSELCOUNT)); }
// The array must have room for max entries.
int CListBox::GetSelItems(int max, int* items) const {
  return static_cast<int>(
      SendMessage(LB_GETSELITEMS, static_cast<WPARAM>(max), reinterpret_cast<LPARAM>(items)));
}
int CListBox::SetSel(int index, BOOL select) {
  // For multiple-selection lists; an index of -1 selects or clears all items. Here the index
  // travels in lparam and the flag in wparam, the reverse of most list messages.
  return static_cast<int>(SendMessage(LB_SETSEL, static_cast<WPARAM>(select), index));
}
std::string CListBox::GetText(int index) const {
  return text_of(m_hWnd, LB_GETTEXTLEN, LB_GETTEXT, index);
}
// An error also comes back as -1, so stored data of that value cannot be told from a bad index.
ULONG_PTR CListBox::GetItemData(int index) const {
  return static_cast<ULONG_PTR>(SendMessage(LB_GETITEMDATA, static_cast<WPARAM>(index)));
}
int CListBox::SetItemData(int index, ULONG_PTR data) {
  return static_cast<int>(
      SendMessage(LB_SETITEMDATA, static_cast<WPARAM>(index), static_cast<LPARAM>(data)));
}
// The search begins after start and wraps round to it: with start 2 it looks at item 3 first and
// item 2 last. -1 searches from the top. The whole text must match, but case is ignored.
int CListBox::FindStringExact(int start, LPCSTR text) const {
  return static_cast<int>(
      SendMessage(LB_FINDSTRINGEXACT, static_cast<WPARAM>(start), reinterpret_cast<LPARAM>(text)));
}
BOOL CListBox::OnChildNotify(UINT message, WPARAM wparam, LPARAM lparam, LRESULT* result) {
  if (owner_draw_notify(this, message, lparam, result)) return TRUE;
  return CWnd::OnChildNotify(message, wparam, lparam, result);
}

// ---- CComboBox ----

BOOL CComboBox::Create(DWORD style, const RECT& rect, CWnd* parent, UINT id) {
  return CreateEx(0, "combobox", "", style, rect, parent, id);
}
int CComboBox::AddString(LPCSTR text) {
  return static_cast<int>(SendMessage(CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text)));
}
int CComboBox::InsertString(int index, LPCSTR text) {
  return static_cast<int>(
      SendMessage(CB_INSERTSTRING, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(text)));
}
int CComboBox::DeleteString(int index) {
  return static_cast<int>(SendMessage(CB_DELETESTRING, static_cast<WPARAM>(index)));
}
void CComboBox::ResetContent() { SendMessage(CB_RESETCONTENT); }
int CComboBox::GetCount() const { return static_cast<int>(SendMessage(CB_GETCOUNT)); }
int CComboBox::GetCurSel() const { return static_cast<int>(SendMessage(CB_GETCURSEL)); }
// Also updates the text shown in the edit field, without a selection-change notification to the
// parent; -1 clears both.
int CComboBox::SetCurSel(int index) {
  return static_cast<int>(SendMessage(CB_SETCURSEL, static_cast<WPARAM>(index)));
}
ULONG_PTR CComboBox::GetItemData(int index) const {
  return static_cast<ULONG_PTR>(SendMessage(CB_GETITEMDATA, static_cast<WPARAM>(index)));
}
int CComboBox::SetItemData(int index, ULONG_PTR data) {
  return static_cast<int>(
      SendMessage(CB_SETITEMDATA, static_cast<WPARAM>(index), static_cast<LPARAM>(data)));
}
// Reads an entry of the list, not what is typed in the edit field.
std::string CComboBox::GetLBText(int index) const {
  return text_of(m_hWnd, CB_GETLBTEXTLEN, CB_GETLBTEXT, index);
}
// Matches on the beginning of an item, ignoring case, so "Re" finds "Red"; FindStringExact needs
// the whole text.
int CComboBox::FindString(int start, LPCSTR text) const {
  return static_cast<int>(
      SendMessage(CB_FINDSTRING, static_cast<WPARAM>(start), reinterpret_cast<LPARAM>(text)));
}
int CComboBox::FindStringExact(int start, LPCSTR text) const {
  return static_cast<int>(
      SendMessage(CB_FINDSTRINGEXACT, static_cast<WPARAM>(start), reinterpret_cast<LPARAM>(text)));
}
// Finds by beginning as FindString does and also selects the match; without a match it answers -1
// and the selection stays.
int CComboBox::SelectString(int start, LPCSTR text) {
  return static_cast<int>(
      SendMessage(CB_SELECTSTRING, static_cast<WPARAM>(start), reinterpret_cast<LPARAM>(text)));
}
DWORD CComboBox::GetEditSel() const { return static_cast<DWORD>(SendMessage(CB_GETEDITSEL)); }
BOOL CComboBox::SetEditSel(int start, int end) {
  // Start goes in the low word and end in the high word: 2 and 5 give 0x00050002. An end of -1
  // selects to the end of the text.
  return static_cast<BOOL>(SendMessage(CB_SETEDITSEL, 0, MAKELPARAM(start, end)));
}
BOOL CComboBox::LimitText(int max) {
  return static_cast<BOOL>(SendMessage(CB_LIMITTEXT, static_cast<WPARAM>(max)));
}
void CComboBox::ShowDropDown(BOOL show) { SendMessage(CB_SHOWDROPDOWN, static_cast<WPARAM>(show)); }
BOOL CComboBox::GetDroppedState() const {
  return static_cast<BOOL>(SendMessage(CB_GETDROPPEDSTATE));
}
BOOL CComboBox::OnChildNotify(UINT message, WPARAM wparam, LPARAM lparam, LRESULT* result) {
  if (owner_draw_notify(this, message, lparam, result)) return TRUE;
  return CWnd::OnChildNotify(message, wparam, lparam, result);
}

// ---- CTabCtrl ----

int CTabCtrl::GetItemCount() const { return static_cast<int>(SendMessage(TCM_GETITEMCOUNT)); }
int CTabCtrl::GetCurSel() const { return static_cast<int>(SendMessage(TCM_GETCURSEL)); }
// Answers the previously selected tab, or -1. The parent gets no TCN_SELCHANGE for this, so the
// caller has to switch the page itself.
int CTabCtrl::SetCurSel(int index) {
  return static_cast<int>(SendMessage(TCM_SETCURSEL, static_cast<WPARAM>(index)));
}
// The rectangle is in the tab control's client coordinates.
BOOL CTabCtrl::GetItemRect(int index, RECT* rect) const {
  return static_cast<BOOL>(
      SendMessage(TCM_GETITEMRECT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(rect)));
}

// ---- CSpinButtonCtrl ----

void CSpinButtonCtrl::SetRange(short lower, short upper) {
  // The message wants the upper limit in the low word, hence the swapped order: 0 to 100 becomes
  // 0x00000064. Exchanging the two would reverse the direction of the arrows.
  SendMessage(UDM_SETRANGE, 0, MAKELPARAM(upper, lower));
}
int CSpinButtonCtrl::GetPos() const {
  // The high word of the answer is an error flag, not part of the position.
  return static_cast<int>(LOWORD(static_cast<std::uintptr_t>(SendMessage(UDM_GETPOS))));
}
// Answers the position before the change.
int CSpinButtonCtrl::SetPos(int position) {
  return static_cast<int>(SendMessage(UDM_SETPOS, 0, MAKELPARAM(position, 0)));
}
// Answers the window object of the previous buddy, not of the new one.
CWnd* CSpinButtonCtrl::SetBuddy(CWnd* buddy) {
  return CWnd::FromHandle(reinterpret_cast<HWND>(SendMessage(
      UDM_SETBUDDY, reinterpret_cast<WPARAM>(buddy != nullptr ? buddy->m_hWnd : nullptr))));
}

// ---- CListCtrl ----

void CListCtrl::SetImageList(CImageList* list, int which) {
  SendMessage(LVM_SETIMAGELIST, static_cast<WPARAM>(which),
              reinterpret_cast<LPARAM>(list != nullptr ? list->m_hImageList : nullptr));
}
int CListCtrl::GetItemCount() const { return static_cast<int>(SendMessage(LVM_GETITEMCOUNT)); }
int CListCtrl::InsertItem(int index, LPCSTR text, int image) {
  LVITEM item{};
  // The mask tells the control which fields are filled in. The const_cast below is needed because
  // LVITEM also serves for reading text, but an insertion only reads through the pointer.
  item.mask = LVIF_TEXT | LVIF_IMAGE;
  item.iItem = index;
  item.pszText = const_cast<LPSTR>(text);
  item.iImage = image;
  return static_cast<int>(SendMessage(LVM_INSERTITEM, 0, reinterpret_cast<LPARAM>(&item)));
}
BOOL CListCtrl::DeleteItem(int index) {
  return static_cast<BOOL>(SendMessage(LVM_DELETEITEM, static_cast<WPARAM>(index)));
}
BOOL CListCtrl::DeleteAllItems() { return static_cast<BOOL>(SendMessage(LVM_DELETEALLITEMS)); }
// Only the bits named in mask are meaningful in the answer.
UINT CListCtrl::GetItemState(int index, UINT mask) const {
  return static_cast<UINT>(SendMessage(LVM_GETITEMSTATE, static_cast<WPARAM>(index), mask));
}
// Changes only the bits in mask: with LVIS_SELECTED as mask and a state of 0 the item is
// deselected and its focus bit stays. item.mask can stay 0 because this message looks only at
// state and stateMask. An index of -1 applies to all items.
BOOL CListCtrl::SetItemState(int index, UINT state, UINT mask) {
  LVITEM item{};
  item.stateMask = mask;
  item.state = state;
  return static_cast<BOOL>(
      SendMessage(LVM_SETITEMSTATE, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&item)));
}
// With partial_ok TRUE the list does not scroll if part of the item already shows.
BOOL CListCtrl::EnsureVisible(int index, BOOL partial_ok) {
  return static_cast<BOOL>(SendMessage(LVM_ENSUREVISIBLE, static_cast<WPARAM>(index), partial_ok));
}
// The search excludes start, so begin with -1 and pass each answer back in until -1 returns, for
// example with LVNI_SELECTED to walk the selection.
int CListCtrl::GetNextItem(int start, UINT flags) const {
  return static_cast<int>(SendMessage(LVM_GETNEXTITEM, static_cast<WPARAM>(start), flags));
}
ULONG_PTR CListCtrl::GetItemData(int index) const {
  // Zeroed first, so that an index the control refuses yields 0 rather than leftover memory.
  LVITEM item{};
  item.mask = LVIF_PARAM;
  item.iItem = index;
  SendMessage(LVM_GETITEM, 0, reinterpret_cast<LPARAM>(&item));
  return static_cast<ULONG_PTR>(item.lParam);
}
BOOL CListCtrl::SetItemData(int index, ULONG_PTR data) {
  LVITEM item{};
  item.mask = LVIF_PARAM;
  item.iItem = index;
  item.lParam = static_cast<LPARAM>(data);
  return static_cast<BOOL>(SendMessage(LVM_SETITEM, 0, reinterpret_cast<LPARAM>(&item)));
}
std::string CListCtrl::GetItemText(int index) const {
  // Holds up to 259 characters and the closing null; longer text is cut. iSubItem stays 0, so this
  // is the item's own label and not a further column.
  char text[260] = {};
  LVITEM item{};
  item.mask = LVIF_TEXT;
  item.iItem = index;
  item.pszText = text;
  item.cchTextMax = sizeof text;
  SendMessage(LVM_GETITEMTEXT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&item));
  return text;
}

// ---- CRichEditCtrl ----

BOOL CRichEditCtrl::Create(DWORD style, const RECT& rect, CWnd* parent, UINT id) {
  // The library that registers this window class must be loaded beforehand, or the creation fails.
  return CreateEx(0, RICHEDIT_CLASS10A, "", style, rect, parent, id);
}
// Takes 32-bit positions; a range from 0 to -1 selects everything.
void CRichEditCtrl::SetSel(const CHARRANGE& range) {
  SendMessage(EM_EXSETSEL, 0, reinterpret_cast<LPARAM>(&range));
}
void CRichEditCtrl::Paste() { SendMessage(WM_PASTE); }
void CRichEditCtrl::Copy() { SendMessage(WM_COPY); }
