// The pages of the individual data-entry sheet: the base every page derives from (the frame's
// context, the page colour, the private messages, help), and the six pages.
#pragma once

#include <initializer_list>
#include <string>

#include "gvxmfc/gvxmfc.h"
#include "platform/mfc/data_exchange.h"
#include "platform/mfc/property_sheet.h"
#include "platform/win/gdi_types.h"

// The private messages of the pages.
constexpr UINT kMsgRefreshIndicators = 1025;  // the citations of a field changed
constexpr UINT kMsgCommitControl = 1026;      // wParam: the control whose value to store
constexpr UINT kMsgFocusFirstField = 1027;    // posted on activation

// The page colour, behind everything but the edit fields and lists.
constexpr COLORREF kDataPageColor = RGB(255, 245, 203);

// The help context every data-entry window asks its owner for.
constexpr LPARAM kHelpDataEntry = 20150000;

// The form with each "%s" replaced by the next text, in order; the texts are never read as a
// format.
std::string DataEntry_Format(const std::string& form, std::initializer_list<std::string> texts);

// An edit's text, limited to `max` characters as it is typed. Taking it in refuses a longer text
// only when it differs from `loaded`: a value stored longer by other means (an import) is shown
// whole and can be left as it is.
void DataEntry_LimitedText(CDataExchange* dx, int id, std::string& value, const std::string& loaded,
                           int max);

// Asks the owner of the frame dialog that holds `window` for the data-entry help.
void DataEntry_AskHelp(HWND window, bool post);

class CDataPropPage : public CPropertyPage {
 public:
  explicit CDataPropPage(UINT template_id);
  ~CDataPropPage() override;

  // Set by the frame before the dialog is made; every page reads and writes through it.
  DataEntryContext* m_context = nullptr;
  HBRUSH m_brush = nullptr;

  BOOL OnSetActive() override;
  // Enter and Escape go on to the sheet and the frame, which give them their meaning: the
  // page's own dialog keys would take them wherever a field has the focus.
  BOOL PreTranslateMessage(MSG* msg) override;
  // Frees what OnInitDialog built; the frame calls it on every page after taking the pages out
  // of the sheet to switch individuals.
  virtual void ReleasePage() {}

 protected:
  HBRUSH OnCtlColor(HDC dc, CWnd* control, UINT ctl_type);
  BOOL OnHelpInfo(void* info);
  LRESULT OnFocusFirstField(WPARAM, LPARAM);
  // Focuses the page's first field (message 1027); pages with fields override it.
  virtual void FocusFirstField() {}
  DECLARE_MESSAGE_MAP()
};
