// The pages of the individual data-entry sheet: the base every page derives from (the frame's
// context, the page colour, the private messages, help), and the six pages.
#pragma once

#include <initializer_list>
#include <string>

#include "gvxmfc/gvxmfc.h"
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

// The pages, in tab order (the Marriage page: marriage_page.h, the Lineage page: lineage_page.h).
// Those below get their fields with their own work; each shows its template until then.
class CFactPage : public CDataPropPage {
 public:
  CFactPage() : CDataPropPage(219) {}
  // The Facts page activates without the base's focus message.
  BOOL OnSetActive() override { return CPropertyPage::OnSetActive(); }
};
class CAddressPage : public CDataPropPage {
 public:
  CAddressPage() : CDataPropPage(213) {}
};
class CMedicalPage : public CDataPropPage {
 public:
  CMedicalPage() : CDataPropPage(214) {}
};
class CNotesPage : public CDataPropPage {
 public:
  CNotesPage() : CDataPropPage(221) {}
};
