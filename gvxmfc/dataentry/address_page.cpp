// The Address page.
#include "gvxmfc/dataentry/address_page.h"

#include "platform/win/focus.h"
#include "platform/win/window.h"

// Shows eight texts of one individual and writes back those the user changed. OnInitDialog reads
// each text into m_loaded and m_values; OnKillActive pulls the controls into m_values and sends
// what differs from m_loaded. A field's index in kAddressFields is also its index in both arrays,
// so their order must agree.
void CAddressPage::DoDataExchange(CDataExchange* dx) {
  CDataPropPage::DoDataExchange(dx);
  for (std::size_t i = 0; i < kAddressFields.size(); ++i) {
    DataEntry_LimitedText(dx, kAddressFields[i].id, m_values[i], m_loaded[i],
                          kAddressFields[i].limit);
  }
}

BOOL CAddressPage::OnInitDialog() {
  CDataPropPage::OnInitDialog();
  const BOOL editable = m_context->read_only == 0 ? TRUE : FALSE;
  for (std::size_t i = 0; i < kAddressFields.size(); ++i) {
    ::EnableWindow(GetDlgItemHandle(kAddressFields[i].id), editable);
    const char* text = mfcreq::Ind_GetFactText::Ask(m_context->services, m_context->file,
                                                    m_context->individual, kAddressFields[i].field);
    // A null answer is taken as an empty text.
    m_loaded[i] = text != nullptr ? text : "";
    m_values[i] = m_loaded[i];
  }
  UpdateData(FALSE);
  return TRUE;
}

void CAddressPage::FocusFirstField() { ::SetFocus(GetDlgItemHandle(kAddressFields[0].id)); }

BOOL CAddressPage::OnKillActive() {
  // A changed text longer than its limit keeps the page; the data exchange has said why.
  if (!UpdateData(TRUE)) return FALSE;
  if (m_context->read_only == 0) {
    for (std::size_t i = 0; i < kAddressFields.size(); ++i) {
      if (m_values[i] == m_loaded[i]) continue;
      mfcreq::Ind_SetFieldFromText::Ask(m_context->services, m_context->file, m_context->individual,
                                        kAddressFields[i].field, m_values[i].c_str(), m_hWnd, 1);
      // The written text becomes the new baseline, so leaving the page again does not write it
      // twice.
      m_loaded[i] = m_values[i];
    }
  }
  return CPropertyPage::OnKillActive();
}
