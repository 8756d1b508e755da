// The wizards (start-tree and the three home-page wizards) on their own copy of the caller's
// record, and the notice shown after the start-tree wizard. Their pages join here.
#pragma once

#include "gvxmfc/frame/pending_page.h"
#include "gvxmfc/gvxmfc.h"
#include "platform/mfc/dialog.h"

class COMQWizd : public CPropertySheet {
 public:
  explicit COMQWizd(CWnd* parent) : CPropertySheet("", parent) { AddPage(&names_); }
  StartTreeWizardRec m_rec{};

 private:
  CPendingPage names_{167};
};

class CSearchNoticeDlg : public CDialog {
 public:
  explicit CSearchNoticeDlg(CWnd* parent) : CDialog(186, parent) {}
};

class CPbHPCreateWizSheet : public CPropertySheet {
 public:
  CPbHPCreateWizSheet(UINT caption_id, CWnd* parent) : CPropertySheet(caption_id, parent) {
    AddPage(&intro_);
  }
  HomePageWizardRec m_rec{};

 private:
  CPendingPage intro_{194};
};

class CPbHPUpdateWizSheet : public CPropertySheet {
 public:
  CPbHPUpdateWizSheet(UINT caption_id, CWnd* parent) : CPropertySheet(caption_id, parent) {
    AddPage(&update_);
  }
  HomePageWizardRec m_rec{};

 private:
  CPendingPage update_{199};
};

class CPbHPRptWizSheet : public CPropertySheet {
 public:
  CPbHPRptWizSheet(UINT caption_id, CWnd* parent) : CPropertySheet(caption_id, parent) {
    AddPage(&intro_);
  }
  HomePageWizardRec m_rec{};

 private:
  CPendingPage intro_{200};
};
