// Property sheets and pages of the class layer, over the platform's sheets: each page is a
// dialog object whose template comes from the resources in force when the page was made; the
// sheet is a window object bound to the sheet's window once its pages are in. Wizard mode shows
// the pages one after another with Back, Next and Finish.
//
// The pages hear the sheet's notifications as virtual calls: OnSetActive, OnKillActive (saves
// the data exchange; FALSE keeps the page), OnApply on OK (calls OnOK), OnReset on Cancel (calls
// OnCancel), OnQueryCancel, OnWizardBack, OnWizardNext and OnWizardFinish.
#pragma once

#include <string>
#include <vector>

#include "platform/mfc/dialog.h"
#include "platform/win/property_sheet.h"

class CPropertySheet;

class CPropertyPage : public CDialog {
 public:
  // The page of that template; caption_id (a string of the resources in force) names its tab in
  // place of the template's caption.
  explicit CPropertyPage(UINT template_id, UINT caption_id = 0);

  PROPSHEETPAGE m_psp{};

  virtual BOOL OnSetActive();
  virtual BOOL OnKillActive();
  virtual BOOL OnApply();
  virtual void OnReset();
  virtual BOOL OnQueryCancel();
  // 0 moves on, -1 stays, a template id goes to that page.
  virtual LRESULT OnWizardBack();
  virtual LRESULT OnWizardNext();
  // FALSE keeps the wizard open.
  virtual BOOL OnWizardFinish();
  // Pages neither end a dialog nor save anything by themselves on OK and Cancel.
  void OnOK() override {}
  void OnCancel() override {}
  BOOL OnNotify(WPARAM wparam, LPARAM lparam, LRESULT* result) override;
  // The sheet the page is in (null before it is shown).
  CPropertySheet* GetSheet() const;

 private:
  friend INT_PTR AfxPageDlgProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam);
  std::string caption_;
};

class CPropertySheet : public CWnd {
 public:
  // The caption is a string of the resources in force, or a text.
  explicit CPropertySheet(UINT caption_id, CWnd* parent = nullptr, UINT select_page = 0);
  explicit CPropertySheet(LPCSTR caption, CWnd* parent = nullptr, UINT select_page = 0);

  // The sheet's flags (PSH_NOAPPLYNOW, PSH_HASHELP, PSH_WIZARD...) and start page, read by
  // DoModal.
  PROPSHEETHEADER m_psh{};

  void AddPage(CPropertyPage* page);
  void RemovePage(int index);
  int GetPageCount() const { return static_cast<int>(pages_.size()); }
  CPropertyPage* GetPage(int index) const;
  // While the sheet runs.
  CPropertyPage* GetActivePage() const;
  int GetActiveIndex() const;
  BOOL SetActivePage(int index);
  HWND GetTabControl() const;
  void SetWizardMode() { m_psh.dwFlags |= PSH_WIZARD; }
  BOOL IsWizard() const { return (m_psh.dwFlags & PSH_WIZARD) != 0; }
  void SetWizardButtons(DWORD flags);
  void SetFinishText(LPCSTR text);
  void SetTitle(LPCSTR text);
  BOOL PressButton(int button);
  const std::string& Caption() const { return caption_; }

  // Runs the sheet modally: IDOK or IDCANCEL, ID_WIZFINISH or IDCANCEL for a wizard; -1 when it
  // cannot be made (a page's template is missing).
  virtual INT_PTR DoModal();
  // Makes the sheet modeless with that style (WS_CHILD: a sheet inside a dialog), its pages in;
  // a modeless sheet has no OK, Cancel or Help of its own, so it ends under its tabs. FALSE when
  // it cannot be made.
  BOOL Create(CWnd* parent, DWORD style, DWORD ex_style = 0);
  // Once the pages are in and the window is bound.
  virtual BOOL OnInitDialog() { return TRUE; }

 private:
  friend int AfxSheetCallback(HWND sheet, UINT message, LPARAM lparam);
  std::vector<CPropertyPage*> pages_;
  std::string caption_;
  CWnd* parent_;
};

INT_PTR AfxPageDlgProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam);
int AfxSheetCallback(HWND sheet, UINT message, LPARAM lparam);
