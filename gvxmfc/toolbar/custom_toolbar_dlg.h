// The Customize Toolbar dialog (template 164): edits the caller's record in place.
#pragma once

#include "gvxmfc/gvxmfc.h"
#include "platform/mfc/dialog.h"

class CCustomTlbrDlg : public CDialog {
 public:
  explicit CCustomTlbrDlg(CWnd* parent) : CDialog(164, parent) {}
  ToolbarCustomizeRec* m_rec = nullptr;
};
