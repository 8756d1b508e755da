// The Likely Matches dialog (template 233): keeps the caller's record and handles the pairs
// through its services; its grid joins here.
#pragma once

#include "gvxmfc/gvxmfc.h"
#include "platform/mfc/dialog.h"

class CLikelyMatchesDlg : public CDialog {
 public:
  CLikelyMatchesDlg(CWnd* parent, MergeServices* services)
      : CDialog(233, parent), m_services(services) {}
  MergeServices* m_services;
};
