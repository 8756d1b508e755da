// The home-page wizards: creation (introduction, individuals, pictures, private information,
// connection, building), update (the same with an update page first, from which the user may
// skip to the home page), and adding one tree or report (introduction, choice, upload form,
// private information, connection). The options live in the calling view's property set and
// every building, uploading, showing and posting is done through the callbacks of the sheet's
// copy of the caller's record. Each page writes into `step` the code of the page it moves to.
// Cancel ends any of them at once.
#pragma once

#include <cstdint>

#include "gvxmfc/gvxmfc.h"
#include "gvxmfc/wizards/wizard_pages.h"
#include "platform/mfc/controls.h"
#include "platform/mfc/property_sheet.h"

// What the pages share: the title (the sheet's caption), the side picture, the fonts.
class CHomePageWizPage : public CPropertyPage {
 public:
  CHomePageWizPage(UINT template_id, UINT caption_id, int heading_id, HomePageWizardRec* rec);
  BOOL OnInitDialog() override;
  BOOL OnQueryCancel() override { return TRUE; }

 protected:
  // Whether the item of a view kind is a tree (its settings set is a tree's).
  bool IsTree(int view_kind) const;
  HomePageWizardRec* m_rec;

 private:
  int heading_id_;
  WizardFonts fonts_;
  WizardPicture picture_;
};

class CPbHPWizIntro : public CHomePageWizPage {
 public:
  CPbHPWizIntro(UINT caption_id, HomePageWizardRec* rec);
  BOOL OnSetActive() override;
  LRESULT OnWizardNext() override;
};

class CPbHPWizUpdate : public CHomePageWizPage {
 public:
  CPbHPWizUpdate(UINT caption_id, HomePageWizardRec* rec);
  BOOL OnInitDialog() override;
  BOOL OnSetActive() override;
  LRESULT OnWizardNext() override;
};

class CPbHPWizInds : public CHomePageWizPage {
 public:
  CPbHPWizInds(UINT caption_id, HomePageWizardRec* rec);
  BOOL OnInitDialog() override;
  BOOL OnSetActive() override;
  LRESULT OnWizardBack() override;
  LRESULT OnWizardNext() override;

 private:
  void OnEveryone();
  void OnSelected();
  void OnPick();
  DECLARE_MESSAGE_MAP()
};

class CPbHPWizPic : public CHomePageWizPage {
 public:
  CPbHPWizPic(UINT caption_id, HomePageWizardRec* rec);
  BOOL OnInitDialog() override;
  BOOL OnSetActive() override;
  LRESULT OnWizardBack() override;
  LRESULT OnWizardNext() override;
};

class CPbHPWizPriv : public CHomePageWizPage {
 public:
  CPbHPWizPriv(UINT caption_id, HomePageWizardRec* rec);
  BOOL OnInitDialog() override;
  BOOL OnSetActive() override;
  LRESULT OnWizardBack() override;
  LRESULT OnWizardNext() override;
};

// The last page but one of the creation and update wizards and the last of the third: Next
// builds, or Finish opens the home page (update skipped) or posts the tree or report.
class CPbHPWizConnect : public CHomePageWizPage {
 public:
  CPbHPWizConnect(UINT caption_id, HomePageWizardRec* rec);
  BOOL OnInitDialog() override;
  BOOL OnSetActive() override;
  LRESULT OnWizardBack() override;
  LRESULT OnWizardNext() override;
  BOOL OnWizardFinish() override;

 private:
  // The posting of the tree or report; FALSE keeps the wizard on this page.
  BOOL Post();
};

class CPbHPWizBuild : public CHomePageWizPage {
 public:
  CPbHPWizBuild(UINT caption_id, HomePageWizardRec* rec);
  BOOL OnInitDialog() override;
  BOOL OnSetActive() override;
  BOOL OnWizardFinish() override;
};

class CPbHPRptWizIntro : public CHomePageWizPage {
 public:
  CPbHPRptWizIntro(UINT caption_id, HomePageWizardRec* rec);
  BOOL OnInitDialog() override;
  BOOL OnSetActive() override;
  LRESULT OnWizardNext() override;
};

class CPbHPRptWizSelect : public CHomePageWizPage {
 public:
  CPbHPRptWizSelect(UINT caption_id, HomePageWizardRec* rec);
  BOOL OnInitDialog() override;
  BOOL OnSetActive() override;
  LRESULT OnWizardBack() override;
  LRESULT OnWizardNext() override;

 private:
  void Fill();
};

class CPbHPWizPdfTree : public CHomePageWizPage {
 public:
  CPbHPWizPdfTree(UINT caption_id, HomePageWizardRec* rec);
  BOOL OnInitDialog() override;
  BOOL OnSetActive() override;
  LRESULT OnWizardBack() override;
  LRESULT OnWizardNext() override;
};

class CPbHPRptWizPriv : public CHomePageWizPage {
 public:
  CPbHPRptWizPriv(UINT caption_id, HomePageWizardRec* rec);
  BOOL OnSetActive() override;
  LRESULT OnWizardBack() override;
};

// What the three sheets share: a caption bar with a system menu, and the hidden OK as the
// default button.
class CHomePageWizSheet : public CPropertySheet {
 public:
  CHomePageWizSheet(UINT caption_id, CWnd* parent) : CPropertySheet(caption_id, parent) {}
  BOOL OnInitDialog() override;
  HomePageWizardRec m_rec{};

 private:
  LRESULT OnSetDefId(WPARAM wparam, LPARAM lparam);
  LRESULT OnHelpMessage(WPARAM, LPARAM) { return 1; }
  DECLARE_MESSAGE_MAP()
};

class CPbHPCreateWizSheet : public CHomePageWizSheet {
 public:
  CPbHPCreateWizSheet(UINT caption_id, CWnd* parent);

 private:
  CPbHPWizIntro intro_;
  CPbHPWizInds individuals_;
  CPbHPWizPic pictures_;
  CPbHPWizPriv private_;
  CPbHPWizConnect connect_;
  CPbHPWizBuild build_;
};

class CPbHPUpdateWizSheet : public CHomePageWizSheet {
 public:
  CPbHPUpdateWizSheet(UINT caption_id, CWnd* parent);

 private:
  CPbHPWizUpdate update_;
  CPbHPWizInds individuals_;
  CPbHPWizPic pictures_;
  CPbHPWizPriv private_;
  CPbHPWizConnect connect_;
  CPbHPWizBuild build_;
};

class CPbHPRptWizSheet : public CHomePageWizSheet {
 public:
  CPbHPRptWizSheet(UINT caption_id, CWnd* parent);

 private:
  CPbHPRptWizIntro intro_;
  CPbHPRptWizSelect select_;
  CPbHPWizPdfTree form_;
  CPbHPRptWizPriv private_;
  CPbHPWizConnect connect_;
};
