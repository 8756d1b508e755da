// The Preferences sheet: it keeps the caller's services record and stores nothing itself; its
// seven pages join here.
#pragma once

#include "gvxmfc/frame/pending_page.h"
#include "gvxmfc/gvxmfc.h"

class CPreference : public CPropertySheet {
 public:
  CPreference(UINT caption_id, CWnd* parent, DialogServices* services)
      : CPropertySheet(caption_id, parent), m_services(services) {
    m_psh.dwFlags |= PSH_NOAPPLYNOW;
    AddPage(&editing_);
  }
  DialogServices* m_services;

 private:
  CPendingPage editing_{226};
};
