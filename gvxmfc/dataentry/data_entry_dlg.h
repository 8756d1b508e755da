// The individual data-entry frame dialog (template 218), on its private copy of the caller's
// context. Its pages, switch lists and buttons join here.
#pragma once

#include "gvxmfc/gvxmfc.h"
#include "platform/mfc/dialog.h"

// The Family Page button: ends the dialog with its own id.
constexpr int kIdFamilyPage = 1115;

class CDataEntryDlg : public CDialog {
 public:
  explicit CDataEntryDlg(CWnd* parent) : CDialog(218, parent) {}
  // Copies the caller's context into the dialog.
  void SetContext(const DataEntryContext& context) { m_context = context; }
  DataEntryContext m_context{};

 protected:
  void OnFamilyPage() { EndDialog(kIdFamilyPage); }
  DECLARE_MESSAGE_MAP()
};
