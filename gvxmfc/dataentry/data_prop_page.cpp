// The base of the data-entry pages: the page colour behind labels and buttons, the focus message
// on activation, and help asked of the frame's owner.
#include "gvxmfc/dataentry/data_prop_page.h"

#include "platform/win/dc.h"
#include "platform/win/gdi_objects.h"
#include "platform/win/input.h"
#include "platform/win/message_queue.h"
#include "platform/win/pen_brush.h"
#include "platform/win/sys_color.h"
#include "platform/win/window.h"

// The search resumes behind each placeholder it has used, so a "%s" inside an inserted text is
// copied as it stands. With the form "Lose all changes to %s?" and the text "Ann", the placeholder
// is found at 20, the search position moves to 22, and the tail "?" is appended. Surplus texts are
// dropped, and surplus placeholders stay in the result.
std::string DataEntry_Format(const std::string& form, std::initializer_list<std::string> texts) {
  std::string out;
  std::size_t from = 0;
  for (const std::string& text : texts) {
    const std::size_t at = form.find("%s", from);
    if (at == std::string::npos) break;
    out += form.substr(from, at - from) + text;
    from = at + 2;
  }
  return out + form.substr(from);
}

void DataEntry_LimitedText(CDataExchange* dx, int id, std::string& value, const std::string& loaded,
                           int max) {
  // The exchange has to come first: on saving it fills value from the control, so the test below
  // compares what was typed with what was loaded.
  DDX_Text(dx, id, value);
  if (!dx->m_bSaveAndValidate || value != loaded) DDV_MaxChars(dx, value, max);
}

void DataEntry_AskHelp(HWND window, bool post) {
  const UINT message = RegisterWindowMessage("HelpHookMessage");
  // The page's parent is the sheet, whose parent is the frame; the frame's owner answers.
  HWND frame = window != nullptr ? GetAncestor(window, GA_ROOT) : nullptr;
  HWND owner = frame != nullptr ? GetWindow(frame, GW_OWNER) : nullptr;
  // The owner is null if the window is null or the frame has no owner, and message is 0 if
  // registration failed; the request is then dropped silently.
  if (owner == nullptr || message == 0) return;
  if (post) {
    ::PostMessage(owner, message, 0, kHelpDataEntry);
  } else {
    ::SendMessage(owner, message, 0, kHelpDataEntry);
  }
}

BEGIN_MESSAGE_MAP(CDataPropPage, CPropertyPage)
ON_WM_CTLCOLOR()
ON_WM_HELPINFO()
ON_MESSAGE(kMsgFocusFirstField, &CDataPropPage::OnFocusFirstField)
END_MESSAGE_MAP()

CDataPropPage::CDataPropPage(UINT template_id)
    : CPropertyPage(template_id, 0), m_brush(CreateSolidBrush(kDataPageColor)) {}

// The brush lasts as long as the page object, not its window, so it survives a switch of
// individuals.
CDataPropPage::~CDataPropPage() {
  if (m_brush != nullptr) DeleteObject(m_brush);
}

BOOL CDataPropPage::OnSetActive() {
  // Posted, not sent, so that the focus moves once the activation now running has finished.
  PostMessage(kMsgFocusFirstField);
  return CPropertyPage::OnSetActive();
}

BOOL CDataPropPage::PreTranslateMessage(MSG* msg) {
  if (msg->message == WM_KEYDOWN && (msg->wParam == VK_RETURN || msg->wParam == VK_ESCAPE)) {
    return FALSE;
  }
  return CPropertyPage::PreTranslateMessage(msg);
}

HBRUSH CDataPropPage::OnCtlColor(HDC dc, CWnd*, UINT ctl_type) {
  switch (ctl_type) {
    case CTLCOLOR_EDIT:
    case CTLCOLOR_LISTBOX:
      return GetSysColorBrush(COLOR_WINDOW);
    // Windows also sends this type for read-only and disabled edit fields, so those show the page
    // colour too.
    case CTLCOLOR_STATIC:
      SetBkMode(dc, TRANSPARENT);
      return m_brush;
    default:
      return m_brush;
  }
}

BOOL CDataPropPage::OnHelpInfo(void*) {
  DataEntry_AskHelp(m_hWnd, true);
  return TRUE;
}

LRESULT CDataPropPage::OnFocusFirstField(WPARAM, LPARAM) {
  FocusFirstField();
  return 0;
}
