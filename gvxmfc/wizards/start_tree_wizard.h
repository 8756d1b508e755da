// The start-tree wizard: names of three generations (yourself, your parents, your four
// grandparents), then their births and deaths, then the choice of a name-index search. Every
// name, date and place is written into the family file as it is typed, through the callbacks of
// the sheet's copy of the caller's record; the pages hold no family data of their own. The
// notice shown after the wizard when no search was chosen is here too.
//
// The pages lie over a picture: their texts are drawn transparently, Enter, Up and Down walk the
// focus, and Cancel asks first. Help goes to the owner by the page the record's `step` names.
#pragma once

#include <cstdint>

#include "gvxmfc/gvxmfc.h"
#include "gvxmfc/wizards/wizard_pages.h"
#include "platform/mfc/controls.h"
#include "platform/mfc/dialog.h"
#include "platform/mfc/property_sheet.h"

// The field codes the pages hand the callbacks.
constexpr int kWizIndName = 1;
constexpr int kWizIndBirthDate = 8;
constexpr int kWizIndDeathDate = 9;
constexpr int kWizIndBirthPlace = 23;
constexpr int kWizIndDeathPlace = 24;

// The help context of a `step` (1 names ... 4 search); 0 for any other.
LPARAM StartTree_HelpContext(std::uint16_t step);

// What the four pages share.
class CStartTreePage : public CPropertyPage {
 public:
  CStartTreePage(UINT template_id, int heading_id, int picture_id, UINT bitmap_id,
                 StartTreeWizardRec* rec);
  BOOL OnInitDialog() override;
  // Enter and Down move the focus on, Up back.
  BOOL PreTranslateMessage(MSG* msg) override;
  BOOL OnQueryCancel() override;

 protected:
  // The name of person `index` as the file holds it (empty for one not entered).
  std::string PersonText(int index, int field, std::size_t limit) const;
  StartTreeWizardRec* m_rec;
  WizardFonts fonts_;

 private:
  HBRUSH OnCtlColor(HDC dc, CWnd* control, UINT ctl_type);
  LRESULT OnEraseBkgnd(WPARAM wparam, LPARAM lparam);
  int heading_id_;
  int picture_id_;
  UINT bitmap_id_;
  WizardPicture picture_;
  DECLARE_MESSAGE_MAP()
};

class COMQWizTree : public CStartTreePage {
 public:
  explicit COMQWizTree(StartTreeWizardRec* rec);
  void DoDataExchange(CDataExchange* dx) override;
  BOOL OnInitDialog() override;
  BOOL OnSetActive() override;
  BOOL OnKillActive() override;
  BOOL OnQueryCancel() override;
  LRESULT OnWizardNext() override;

 private:
  void EnableByRecord();
  void OnNameUpdate(UINT id);
  void OnNameKillFocus(UINT id);
  // The sex of yourself from the radio buttons, written for yourself when entered.
  void StoreSex();
  CEdit names_[7];
  DECLARE_MESSAGE_MAP()
};

// The births and deaths pages: one design, with the people, fields and steps of each.
class CStartTreeFactsPage : public CStartTreePage {
 public:
  struct Design {
    UINT template_id;
    int heading_id;
    int picture_id;
    UINT bitmap_id;
    int first_person;  // the people with boxes run from here to 6
    int date_field;
    int place_field;
    std::uint16_t back_step;
    std::uint16_t next_step;
  };
  CStartTreeFactsPage(const Design& design, StartTreeWizardRec* rec);
  BOOL OnInitDialog() override;
  BOOL OnSetActive() override;
  LRESULT OnWizardBack() override;
  LRESULT OnWizardNext() override;

 private:
  void OnFieldKillFocus(UINT id);
  Design design_;
  DECLARE_MESSAGE_MAP()
};

class COMQWizBorn : public CStartTreeFactsPage {
 public:
  explicit COMQWizBorn(StartTreeWizardRec* rec);
  BOOL OnSetActive() override;
};

class COMQWizDied : public CStartTreeFactsPage {
 public:
  explicit COMQWizDied(StartTreeWizardRec* rec);
  BOOL OnSetActive() override;
};

class COMQWizSearch : public CStartTreePage {
 public:
  explicit COMQWizSearch(StartTreeWizardRec* rec);
  void DoDataExchange(CDataExchange* dx) override;
  BOOL OnInitDialog() override;
  BOOL OnSetActive() override;
  LRESULT OnWizardBack() override;
  BOOL OnWizardFinish() override;

  int m_noSearch = 0;
  int m_method = 0;  // 0 online, 1 the CDs
};

class COMQWizd : public CPropertySheet {
 public:
  explicit COMQWizd(CWnd* parent);
  // The pages' keys reach them through the sheet's modal loop for as long as it runs.
  INT_PTR DoModal() override;
  BOOL OnInitDialog() override;
  StartTreeWizardRec m_rec{};

 private:
  LRESULT OnSetDefId(WPARAM wparam, LPARAM lparam);
  LRESULT OnHelpMessage(WPARAM wparam, LPARAM lparam);
  void OnHelpButton();
  COMQWizTree names_{&m_rec};
  COMQWizBorn births_{&m_rec};
  COMQWizDied deaths_{&m_rec};
  COMQWizSearch search_{&m_rec};
  DECLARE_MESSAGE_MAP()
};

class CSearchNoticeDlg : public CDialog {
 public:
  explicit CSearchNoticeDlg(CWnd* parent) : CDialog(186, parent) {}
  BOOL OnInitDialog() override;

 private:
  WizardPicture icon_;
};
