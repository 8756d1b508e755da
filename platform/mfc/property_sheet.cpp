// Property sheets and pages of the class layer.
#include "platform/mfc/property_sheet.h"

#include "platform/mfc/app.h"
#include "platform/win/focus.h"
#include "platform/win/message_queue.h"
#include "platform/win/window.h"

namespace {

// Runs property sheets over the platform's PropertySheet call and turns its callbacks into virtual
// calls on page and sheet objects. DoModal and Create make handles for the pages, note the sheet
// in a static slot and call PropertySheet. AfxSheetCallback takes the object out of the slot and
// binds it to the new window, while AfxPageDlgProc binds a page on WM_INITDIALOG; after that
// CPropertyPage::OnNotify maps the PSN_ codes to the page's methods. The slot and the pending
// style are shared by all sheets, so they are set just before PropertySheet and cleared right
// after it.
CPropertySheet*& sheet_being_made() {
  static CPropertySheet* sheet = nullptr;
  return sheet;
}

// The style a modeless sheet is made with, given to its template before it is made.
struct PendingStyle {
  // Tells a wanted style of 0 from no style at all, so a modal sheet keeps the styles of its
  // template.
  bool set = false;
  DWORD style = 0;
  DWORD ex_style = 0;
};
PendingStyle& pending_style() {
  static PendingStyle pending;
  return pending;
}

// The handles of a sheet's pages; empty when one of them cannot be made.
std::vector<HPROPSHEETPAGE> page_handles(const std::vector<CPropertyPage*>& pages) {
  std::vector<HPROPSHEETPAGE> handles;
  for (CPropertyPage* page : pages) {
    HPROPSHEETPAGE handle = CreatePropertySheetPage(&page->m_psp);
    if (handle == nullptr) {
      // All or nothing: the handles made so far belong to no sheet yet and would leak. If the
      // third page fails, the first two are destroyed here.
      for (HPROPSHEETPAGE made : handles) DestroyPropertySheetPage(made);
      // A sheet without pages gives the same empty list, so DoModal and Create refuse both cases
      // alike.
      return {};
    }
    handles.push_back(handle);
  }
  return handles;
}

}  // namespace

// The lparam of WM_INITDIALOG is the page's PROPSHEETPAGE, and its lParam is the object the
// constructor stored there. The object is bound before OnInitDialog runs, so that method can
// already use m_hWnd.
INT_PTR AfxPageDlgProc(HWND window, UINT message, WPARAM, LPARAM lparam) {
  if (message != WM_INITDIALOG) return FALSE;
  const auto* psp = reinterpret_cast<const PROPSHEETPAGE*>(lparam);
  auto* page = reinterpret_cast<CPropertyPage*>(psp->lParam);
  if (page == nullptr) return TRUE;
  if (page->m_hWnd == nullptr) page->SubclassWindow(window);
  return page->OnInitDialog();
}

int AfxSheetCallback(HWND sheet, UINT message, LPARAM lparam) {
  if (message == PSCB_PRECREATE && pending_style().set && lparam != 0) {
    auto* templ = reinterpret_cast<DLGTEMPLATE*>(lparam);
    // Replaces the template's styles outright, so the caller of Create has to pass each style bit
    // the sheet needs.
    templ->style = pending_style().style;
    templ->dwExtendedStyle = pending_style().ex_style;
    return 0;
  }
  if (message == PSCB_INITIALIZED && sheet_being_made() != nullptr) {
    CPropertySheet* object = sheet_being_made();
    // Taken out before the object's own code runs: one DoModal or Create binds its object at most
    // once, and a sheet opened from OnInitDialog starts with an empty slot.
    sheet_being_made() = nullptr;
    object->SubclassWindow(sheet);
    // Noted before OnInitDialog, because afterwards a sheet that moved itself could not be told
    // from one left where it was.
    const AfxInitPlace before = AfxPlaceBeforeInit(object);
    object->OnInitDialog();
    // OnInitDialog may have destroyed the window or let go of it; then there is nothing to centre.
    if (IsWindow(sheet) && object->m_hWnd == sheet) AfxCenterAfterInit(object, before, true);
  }
  return 0;
}

CPropertyPage::CPropertyPage(UINT template_id, UINT caption_id) : CDialog(template_id, nullptr) {
  m_psp.dwSize = sizeof m_psp;
  m_psp.dwFlags = PSP_DEFAULT;
  m_psp.hInstance = AfxGetResourceHandle();
  m_psp.pszTemplate = MAKEINTRESOURCE(template_id);
  m_psp.pfnDlgProc = AfxPageDlgProc;
  // The platform's way back to this object, so the page has to stay at the same address for as
  // long as the sheet runs.
  m_psp.lParam = reinterpret_cast<LPARAM>(this);
  if (caption_id != 0) {
    // Kept in a member because m_psp holds a bare pointer to the text. The title is ignored unless
    // PSP_USETITLE is set.
    caption_ = AfxLoadString(caption_id);
    m_psp.dwFlags |= PSP_USETITLE;
    m_psp.pszTitle = caption_.c_str();
  }
}

BOOL CPropertyPage::OnSetActive() { return TRUE; }
// Saves the fields through DoDataExchange. A refused field gives FALSE, and OnNotify turns that
// into the answer that keeps the page in front.
BOOL CPropertyPage::OnKillActive() { return UpdateData(TRUE); }
BOOL CPropertyPage::OnApply() {
  OnOK();
  return TRUE;
}
void CPropertyPage::OnReset() { OnCancel(); }
BOOL CPropertyPage::OnQueryCancel() { return TRUE; }
LRESULT CPropertyPage::OnWizardBack() { return 0; }
LRESULT CPropertyPage::OnWizardNext() { return 0; }
BOOL CPropertyPage::OnWizardFinish() { return TRUE; }

// Looks the parent window up in the permanent handle map, so the result is null until
// AfxSheetCallback has bound the sheet object to that window.
CPropertySheet* CPropertyPage::GetSheet() const {
  return dynamic_cast<CPropertySheet*>(FromHandlePermanent(::GetParent(m_hWnd)));
}

BOOL CPropertyPage::OnNotify(WPARAM wparam, LPARAM lparam, LRESULT* result) {
  const auto* header = reinterpret_cast<const NMHDR*>(lparam);
  LRESULT answer = 0;
  switch (header->code) {
    case PSN_SETACTIVE:
      answer = OnSetActive() ? 0 : -1;
      break;
    case PSN_KILLACTIVE:
      // The sense turns over here: TRUE as the message's result means the page refuses to go, so a
      // FALSE from OnKillActive has to become TRUE. PSN_QUERYCANCEL and PSN_WIZFINISH work the
      // same way.
      answer = OnKillActive() ? FALSE : TRUE;
      break;
    case PSN_APPLY:
      answer = OnApply() ? PSNRET_NOERROR : PSNRET_INVALID_NOCHANGEPAGE;
      break;
    case PSN_RESET:
      OnReset();
      break;
    case PSN_QUERYCANCEL:
      answer = OnQueryCancel() ? FALSE : TRUE;
      break;
    case PSN_WIZBACK:
      // Passed on unchanged, since the answer may be a template id and not just yes or no.
      answer = OnWizardBack();
      break;
    case PSN_WIZNEXT:
      answer = OnWizardNext();
      break;
    case PSN_WIZFINISH:
      answer = OnWizardFinish() ? FALSE : TRUE;
      break;
    default:
      return CDialog::OnNotify(wparam, lparam, result);
  }
  // The sheet reads the answer as the message's result; DWLP_MSGRESULT holds it as a dialog
  // procedure would have left it.
  SetWindowLongPtr(m_hWnd, DWLP_MSGRESULT, answer);
  *result = answer;
  return TRUE;
}

CPropertySheet::CPropertySheet(UINT caption_id, CWnd* parent, UINT select_page)
    : caption_(AfxLoadString(caption_id)), parent_(parent) {
  m_psh.dwSize = sizeof m_psh;
  m_psh.nStartPage = select_page;
}

CPropertySheet::CPropertySheet(LPCSTR caption, CWnd* parent, UINT select_page)
    : caption_(caption != nullptr ? caption : ""), parent_(parent) {
  m_psh.dwSize = sizeof m_psh;
  m_psh.nStartPage = select_page;
}

// Stores the pointer without owning the page, so the page has to outlive its use by the sheet. A
// sheet that already has a window also gets the page at once; otherwise DoModal or Create makes
// its handle later.
void CPropertySheet::AddPage(CPropertyPage* page) {
  pages_.push_back(page);
  if (m_hWnd != nullptr) {
    HPROPSHEETPAGE handle = CreatePropertySheetPage(&page->m_psp);
    if (handle != nullptr) ::SendMessage(m_hWnd, PSM_ADDPAGE, 0, reinterpret_cast<LPARAM>(handle));
  }
}

void CPropertySheet::RemovePage(int index) {
  if (index < 0 || index >= GetPageCount()) return;
  // Sent before the erase, while the index still names the same page in the platform's list and in
  // pages_.
  if (m_hWnd != nullptr) ::SendMessage(m_hWnd, PSM_REMOVEPAGE, static_cast<WPARAM>(index), 0);
  pages_.erase(pages_.begin() + index);
}

CPropertyPage* CPropertySheet::GetPage(int index) const {
  return index >= 0 && index < GetPageCount() ? pages_[static_cast<std::size_t>(index)] : nullptr;
}

CPropertyPage* CPropertySheet::GetActivePage() const {
  if (m_hWnd == nullptr) return GetPage(static_cast<int>(m_psh.nStartPage));
  HWND page = reinterpret_cast<HWND>(::SendMessage(m_hWnd, PSM_GETCURRENTPAGEHWND, 0, 0));
  return dynamic_cast<CPropertyPage*>(FromHandlePermanent(page));
}

int CPropertySheet::GetActiveIndex() const {
  CPropertyPage* active = GetActivePage();
  for (int i = 0; i < GetPageCount(); ++i) {
    if (pages_[static_cast<std::size_t>(i)] == active) return i;
  }
  return -1;
}

BOOL CPropertySheet::SetActivePage(int index) {
  if (m_hWnd == nullptr) {
    m_psh.nStartPage = static_cast<UINT>(index);
    return TRUE;
  }
  return static_cast<BOOL>(::SendMessage(m_hWnd, PSM_SETCURSEL, static_cast<WPARAM>(index), 0));
}

HWND CPropertySheet::GetTabControl() const {
  return reinterpret_cast<HWND>(::SendMessage(m_hWnd, PSM_GETTABCONTROL, 0, 0));
}

void CPropertySheet::SetWizardButtons(DWORD flags) {
  ::SendMessage(m_hWnd, PSM_SETWIZBUTTONS, 0, static_cast<LPARAM>(flags));
}

void CPropertySheet::SetFinishText(LPCSTR text) {
  ::SendMessage(m_hWnd, PSM_SETFINISHTEXT, 0, reinterpret_cast<LPARAM>(text));
}

void CPropertySheet::SetTitle(LPCSTR text) {
  caption_ = text != nullptr ? text : "";
  if (m_hWnd != nullptr) {
    ::SendMessage(m_hWnd, PSM_SETTITLE, 0, reinterpret_cast<LPARAM>(caption_.c_str()));
  }
}

BOOL CPropertySheet::PressButton(int button) {
  return static_cast<BOOL>(::SendMessage(m_hWnd, PSM_PRESSBUTTON, static_cast<WPARAM>(button), 0));
}

INT_PTR CPropertySheet::DoModal() {
  std::vector<HPROPSHEETPAGE> handles = page_handles(pages_);
  if (handles.empty()) return -1;
  // A copy, so m_psh keeps what the caller set and the handles below do not linger in it.
  PROPSHEETHEADER header = m_psh;
  header.dwSize = sizeof header;
  // PSH_PROPSHEETPAGE would make the platform read an array of structures in place of the handles,
  // and PSH_MODELESS would make the call return at once. Without PSH_USECALLBACK the callback is
  // not called and the object stays unbound.
  header.dwFlags = (m_psh.dwFlags & ~(PSH_PROPSHEETPAGE | PSH_MODELESS)) | PSH_USECALLBACK;
  header.hwndParent = AfxGetSafeOwner(parent_);
  header.hInstance = AfxGetResourceHandle();
  header.pszCaption = caption_.c_str();
  header.nPages = static_cast<UINT>(handles.size());
  header.phpage = handles.data();
  header.pfnCallback = AfxSheetCallback;
  sheet_being_made() = this;
  const std::intptr_t answer = PropertySheet(&header);
  // Still set if PropertySheet failed before the callback ran; left there, it would be bound to
  // the next sheet's window.
  sheet_being_made() = nullptr;
  // The platform destroyed the sheet and its pages; objects it did not reach let go here.
  for (CPropertyPage* page : pages_) {
    // A CWnd destroys the window it still holds, and by then a dead handle's number might belong
    // to another window.
    if (page->m_hWnd != nullptr && !IsWindow(page->m_hWnd)) page->Detach();
  }
  if (m_hWnd != nullptr && !IsWindow(m_hWnd)) Detach();
  // PropertySheet gives a negative value on failure, 0 for Cancel and a positive one for OK or
  // Finish.
  if (answer < 0) return -1;
  if (answer == 0) return IDCANCEL;
  return IsWizard() ? ID_WIZFINISH : IDOK;
}

BOOL CPropertySheet::Create(CWnd* parent, DWORD style, DWORD ex_style) {
  if (m_hWnd != nullptr) return FALSE;
  std::vector<HPROPSHEETPAGE> handles = page_handles(pages_);
  if (handles.empty()) return FALSE;
  PROPSHEETHEADER header = m_psh;
  header.dwSize = sizeof header;
  header.dwFlags = (m_psh.dwFlags & ~PSH_PROPSHEETPAGE) | PSH_MODELESS | PSH_USECALLBACK;
  header.hwndParent = parent != nullptr ? parent->m_hWnd : nullptr;
  header.hInstance = AfxGetResourceHandle();
  header.pszCaption = caption_.c_str();
  header.nPages = static_cast<UINT>(handles.size());
  header.phpage = handles.data();
  header.pfnCallback = AfxSheetCallback;
  sheet_being_made() = this;
  // Read by AfxSheetCallback at PSCB_PRECREATE, before the window exists; a style applied later
  // would come after the sheet was laid out.
  pending_style() = PendingStyle{true, style, ex_style};
  const std::intptr_t answer = PropertySheet(&header);
  pending_style() = PendingStyle{};
  sheet_being_made() = nullptr;
  // A modeless call answers with the window's handle; the second test makes sure the callback
  // bound it to this object.
  if (answer <= 0 || m_hWnd == nullptr) return FALSE;
  // No buttons of its own: the sheet ends a margin below its tabs.
  for (int id : {IDOK, IDCANCEL, IDHELP, ID_APPLY_NOW}) {
    if (HWND button = ::GetDlgItem(m_hWnd, id); button != nullptr) {
      ::ShowWindow(button, SW_HIDE);
      ::EnableWindow(button, FALSE);
    }
  }
  if (HWND tabs = GetTabControl(); tabs != nullptr) {
    RECT tab{};
    ::GetWindowRect(tabs, &tab);
    MapWindowPoints(nullptr, m_hWnd, reinterpret_cast<POINT*>(&tab), 2);
    // Repeats the left margin on the right and the top one at the bottom: tabs from 7 to 207 give
    // a client width of 214.
    RECT client{0, 0, tab.right + tab.left, tab.bottom + tab.top};
    // Adds the frame for the sheet's styles. The left and top may turn negative, so the size below
    // is taken from differences.
    AdjustWindowRectEx(&client, GetStyle(), FALSE, GetExStyle());
    ::SetWindowPos(m_hWnd, nullptr, 0, 0, client.right - client.left, client.bottom - client.top,
                   SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  }
  return TRUE;
}
