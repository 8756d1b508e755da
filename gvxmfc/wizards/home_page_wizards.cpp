// The home-page creation and update wizards, and the connection and building pages the three
// home-page wizards share.
#include "gvxmfc/wizards/home_page_wizards.h"

#include <cstdio>
#include <initializer_list>
#include <string>

#include "platform/mfc/app.h"
#include "platform/win/button.h"
#include "platform/win/dialog.h"
#include "platform/win/focus.h"
#include "platform/win/message_queue.h"
#include "platform/win/window.h"

namespace {

// Runs wizard pages that share one record by pointer: dialog controls are loaded from it or from
// its callbacks, and choices go back the same way. On Next or Back a page writes a step code into
// the record and returns 0 for the neighbouring page, a dialog template number for a jump, or -1
// to stay. The individuals, pictures and private pages save their choices to the settings on Next,
// the connection page then builds, opens or posts, and the building page uploads as it is created.
// The sheets fix the page order and hold the record. A callback may be null, and each is tested
// before use.
constexpr int kPicture = 1223;
constexpr UINT kSidePicture = 192;
constexpr int kEveryone = 1199;
constexpr int kSelected = 1200;
constexpr int kPick = 1201;
constexpr int kWithPictures = 1249;
constexpr int kNoPictures = 1250;
constexpr int kHidePrivate = 1208;
constexpr int kSkip = 1224;
constexpr int kNextText = 1205;
constexpr int kMaxPublished = 2000;

// True for BST_CHECKED alone, so an indeterminate box counts as not checked.
bool checked(HWND page, int id) { return IsDlgButtonChecked(page, id) == BST_CHECKED; }

void check(HWND page, int id, bool on) {
  CheckDlgButton(page, id, on ? BST_CHECKED : BST_UNCHECKED);
}

}  // namespace

// ---- What the pages share ----

CHomePageWizPage::CHomePageWizPage(UINT template_id, UINT caption_id, int heading_id,
                                   HomePageWizardRec* rec)
    : CPropertyPage(template_id, caption_id), m_rec(rec), heading_id_(heading_id) {}

BOOL CHomePageWizPage::OnInitDialog() {
  CPropertyPage::OnInitDialog();
  fonts_.Apply(m_hWnd, heading_id_, false, true);
  picture_.Show(m_hWnd, kPicture, kSidePicture);
  return TRUE;
}

// Goes from view kind to settings set to the tree test. With either callback null the answer is
// false, so the report wizard treats the item as a report and passes over the upload form.
bool CHomePageWizPage::IsTree(int view_kind) const {
  if (m_rec->KindToSettingsSet == nullptr || m_rec->IsTreeSettingsSet == nullptr) return false;
  return m_rec->IsTreeSettingsSet(m_rec->KindToSettingsSet(view_kind)) != 0;
}

// ---- Introduction ----

CPbHPWizIntro::CPbHPWizIntro(UINT caption_id, HomePageWizardRec* rec)
    : CHomePageWizPage(194, caption_id, 1209, rec) {}

namespace {

// Next alone: Back is disabled, and a Finish that the connection page showed in Next's place
// (the update skipped, then Back) goes, so that this page's Next is Next again.
void first_page_buttons(const CPropertyPage& page) {
  Wizard_SetButtons(page, PSWIZB_NEXT);
  Wizard_CaptionButton(page, IDCANCEL, kStrWizCancel);
}

}  // namespace

BOOL CPbHPWizIntro::OnSetActive() {
  first_page_buttons(*this);
  return CHomePageWizPage::OnSetActive();
}

LRESULT CPbHPWizIntro::OnWizardNext() {
  m_rec->step = 2;
  return 0;
}

// ---- Update ----

CPbHPWizUpdate::CPbHPWizUpdate(UINT caption_id, HomePageWizardRec* rec)
    : CHomePageWizPage(199, caption_id, 1226, rec) {}

BOOL CPbHPWizUpdate::OnInitDialog() {
  CHomePageWizPage::OnInitDialog();
  check(m_hWnd, kSkip, false);
  // Cleared together with the box, so the record and the page agree from the moment the page is
  // created.
  m_rec->skipUpdate = 0;
  return TRUE;
}

BOOL CPbHPWizUpdate::OnSetActive() {
  first_page_buttons(*this);
  return CHomePageWizPage::OnSetActive();
}

LRESULT CPbHPWizUpdate::OnWizardNext() {
  // Read afresh on each Next, so a user who skipped, came back and cleared the box gets the full
  // path again.
  m_rec->skipUpdate = checked(m_hWnd, kSkip) ? 1 : 0;
  if (m_rec->skipUpdate != 0) {
    // Code 5 is the connection page, the same code the private information page writes when it
    // moves there. The individuals, pictures and private pages are passed over, so none of their
    // setters run.
    m_rec->step = 5;
    return 197;  // straight to the connection page
  }
  m_rec->step = 2;
  return 0;
}

// ---- Individuals ----

BEGIN_MESSAGE_MAP(CPbHPWizInds, CHomePageWizPage)
ON_BN_CLICKED(kEveryone, &CPbHPWizInds::OnEveryone)
ON_BN_CLICKED(kSelected, &CPbHPWizInds::OnSelected)
ON_BN_CLICKED(kPick, &CPbHPWizInds::OnPick)
END_MESSAGE_MAP()

CPbHPWizInds::CPbHPWizInds(UINT caption_id, HomePageWizardRec* rec)
    : CHomePageWizPage(195, caption_id, 1196, rec) {}

BOOL CPbHPWizInds::OnInitDialog() {
  CHomePageWizPage::OnInitDialog();
  char everyone[160] = {0};
  // The loaded string is the format and takes the limit as its argument. A longer result is cut to
  // 159 characters and still ends in a null.
  std::snprintf(everyone, sizeof everyone, AfxLoadString(kStrWizEveryone).c_str(), kMaxPublished);
  SetDlgItemText(m_hWnd, kEveryone, everyone);
  // Read once, when the page is created, so the record has to be filled before the page is first
  // shown.
  const bool all = m_rec->includeAll != 0;
  check(m_hWnd, all ? kEveryone : kSelected, true);
  ::EnableWindow(::GetDlgItem(m_hWnd, kPick), !all);
  return TRUE;
}

BOOL CPbHPWizInds::OnSetActive() {
  Wizard_SetButtons(*this, PSWIZB_BACK | PSWIZB_NEXT);
  Wizard_EnableButton(*this, ID_WIZBACK, true);
  return CHomePageWizPage::OnSetActive();
}

void CPbHPWizInds::OnEveryone() {
  check(m_hWnd, kEveryone, true);
  check(m_hWnd, kSelected, false);
  ::EnableWindow(::GetDlgItem(m_hWnd, kPick), FALSE);
  // Clicks change only the record; the settings get the value in OnWizardNext.
  m_rec->includeAll = 1;
}

void CPbHPWizInds::OnSelected() {
  ::EnableWindow(::GetDlgItem(m_hWnd, kPick), TRUE);
  m_rec->includeAll = 0;
}

// Picking people implies the "selected" choice, so both buttons and the record are brought into
// line before the picker opens.
void CPbHPWizInds::OnPick() {
  check(m_hWnd, kSelected, true);
  check(m_hWnd, kEveryone, false);
  m_rec->includeAll = 0;
  if (m_rec->PickIncluded != nullptr) m_rec->PickIncluded(m_hWnd, m_rec->viewRecord);
}

LRESULT CPbHPWizInds::OnWizardBack() {
  m_rec->step = 1;
  return 0;
}

LRESULT CPbHPWizInds::OnWizardNext() {
  m_rec->step = 3;
  // Must come before the check below, which is handed the same settings and has to find the new
  // choice in them.
  if (m_rec->SetIncludeAll != nullptr) {
    m_rec->SetIncludeAll(m_rec->fileContext, m_rec->settings, m_rec->includeAll);
  }
  // The check tells the user itself why it refuses.
  const bool may = m_rec->CheckIncluded == nullptr ||
                   m_rec->CheckIncluded(m_hWnd, m_rec->fileContext, m_rec->settings) != 0;
  // -1 keeps the wizard on this page. A missing check counts as consent.
  return may ? 0 : -1;
}

// ---- Pictures ----

CPbHPWizPic::CPbHPWizPic(UINT caption_id, HomePageWizardRec* rec)
    : CHomePageWizPage(211, caption_id, 1245, rec) {}

BOOL CPbHPWizPic::OnInitDialog() {
  CHomePageWizPage::OnInitDialog();
  // Without a getter the page starts at "no pictures".
  const bool with =
      m_rec->GetPictures != nullptr && m_rec->GetPictures(m_rec->fileContext, m_rec->settings) != 0;
  check(m_hWnd, with ? kWithPictures : kNoPictures, true);
  return TRUE;
}

BOOL CPbHPWizPic::OnSetActive() {
  Wizard_SetButtons(*this, PSWIZB_BACK | PSWIZB_NEXT);
  Wizard_EnableButton(*this, ID_WIZBACK, true);
  return CHomePageWizPage::OnSetActive();
}

LRESULT CPbHPWizPic::OnWizardBack() {
  m_rec->step = 2;
  return 0;
}

LRESULT CPbHPWizPic::OnWizardNext() {
  m_rec->step = 4;
  if (m_rec->SetPictures != nullptr) {
    // Saved on Next only; OnWizardBack leaves the settings as they were.
    m_rec->SetPictures(m_rec->fileContext, m_rec->settings, checked(m_hWnd, kWithPictures));
  }
  return 0;
}

// ---- Private information ----

CPbHPWizPriv::CPbHPWizPriv(UINT caption_id, HomePageWizardRec* rec)
    : CHomePageWizPage(196, caption_id, 1206, rec) {}

BOOL CPbHPWizPriv::OnInitDialog() {
  CHomePageWizPage::OnInitDialog();
  // Without a getter the box starts cleared, meaning private information is not hidden.
  const bool hide = m_rec->GetHidePrivate != nullptr &&
                    m_rec->GetHidePrivate(m_rec->fileContext, m_rec->settings) != 0;
  check(m_hWnd, kHidePrivate, hide);
  return TRUE;
}

BOOL CPbHPWizPriv::OnSetActive() {
  Wizard_SetButtons(*this, PSWIZB_BACK | PSWIZB_NEXT);
  return CHomePageWizPage::OnSetActive();
}

LRESULT CPbHPWizPriv::OnWizardBack() {
  m_rec->step = 3;
  return 0;
}

LRESULT CPbHPWizPriv::OnWizardNext() {
  m_rec->step = 5;
  if (m_rec->SetHidePrivate != nullptr) {
    m_rec->SetHidePrivate(m_rec->fileContext, m_rec->settings, checked(m_hWnd, kHidePrivate));
  }
  return 0;
}

// ---- Connection ----

CPbHPWizConnect::CPbHPWizConnect(UINT caption_id, HomePageWizardRec* rec)
    : CHomePageWizPage(197, caption_id, 1202, rec) {}

BOOL CPbHPWizConnect::OnInitDialog() {
  CHomePageWizPage::OnInitDialog();
  // In the remaining case, where Next builds the pages, the template's own text stays.
  if (m_rec->mode == 1 && m_rec->skipUpdate != 0) {
    SetDlgItemText(m_hWnd, kNextText, AfxLoadString(kStrWizGoHome).c_str());
  } else if (m_rec->mode == 2) {
    SetDlgItemText(m_hWnd, kNextText, AfxLoadString(kStrWizAddFinish).c_str());
  }
  return TRUE;
}

BOOL CPbHPWizConnect::OnSetActive() {
  // The default, for the case where Next builds. The two branches below replace Next with Finish,
  // so that the click reaches OnWizardFinish and not OnWizardNext.
  Wizard_SetButtons(*this, PSWIZB_BACK | PSWIZB_NEXT);
  if (m_rec->mode == 1 && m_rec->skipUpdate != 0) {
    Wizard_SetButtons(*this, PSWIZB_BACK | PSWIZB_FINISH);
    // Finish is given the wording of Next here. The string has to outlive the call, which it does
    // because SendMessage returns only after the sheet has handled the text.
    const std::string next = AfxLoadString(kStrWizNext);
    ::SendMessage(::GetParent(m_hWnd), PSM_SETFINISHTEXT, 0,
                  reinterpret_cast<LPARAM>(next.c_str()));
  } else if (m_rec->mode == 2) {
    Wizard_SetButtons(*this, PSWIZB_BACK | PSWIZB_FINISH);
    Wizard_CaptionButton(*this, ID_WIZFINISH, kStrWizFinish);
  }
  // Comes last because PSM_SETFINISHTEXT hides Back along with Next, and the user must still be
  // able to return from here.
  Wizard_ShowButton(*this, ID_WIZBACK, true);
  return CHomePageWizPage::OnSetActive();
}

LRESULT CPbHPWizConnect::OnWizardBack() {
  // After a skip the page before this one in the sheet was never visited, so Back jumps by
  // template number to where the user came from.
  if (m_rec->skipUpdate != 0) {
    m_rec->step = 7;
    return 199;  // the update page
  }
  m_rec->step = 4;
  return 0;
}

LRESULT CPbHPWizConnect::OnWizardNext() {
  m_rec->step = 6;
  // Runs to its end before the wizard moves on, so the building page, which uploads when created,
  // comes after it.
  if (m_rec->BuildHomePage != nullptr) {
    m_rec->BuildHomePage(m_rec->ownerWindow, m_rec->fileContext, m_rec->settings);
  }
  return 0;
}

BOOL CPbHPWizConnect::OnWizardFinish() {
  // The result of Post decides whether the wizard closes: FALSE, when the user cancels the notice
  // about two files, keeps it open.
  if (m_rec->mode == 2) return Post();
  if (m_rec->mode == 1 && m_rec->skipUpdate != 0 && m_rec->ShowHomePage != nullptr) {
    m_rec->ShowHomePage(m_rec->ownerWindow);
  }
  return TRUE;
}

// ---- Building ----

CPbHPWizBuild::CPbHPWizBuild(UINT caption_id, HomePageWizardRec* rec)
    : CHomePageWizPage(198, caption_id, 1218, rec) {}

// Made when first shown, right after the building: the upload follows at once, and a refused
// upload ends the wizard as if cancelled.
BOOL CPbHPWizBuild::OnInitDialog() {
  CHomePageWizPage::OnInitDialog();
  // A missing upload callback counts as a refusal and ends the wizard too.
  const bool uploaded =
      m_rec->UploadHomePage != nullptr && m_rec->UploadHomePage(m_rec->ownerWindow) != 0;
  // Posted, not sent, so that the sheet handles the cancel after this page has finished being
  // created.
  if (!uploaded) ::PostMessage(::GetParent(m_hWnd), WM_COMMAND, IDCANCEL, 0);
  return TRUE;
}

BOOL CPbHPWizBuild::OnSetActive() {
  // No Back: by now the pages have been built and the upload attempted.
  Wizard_SetButtons(*this, PSWIZB_FINISH);
  Wizard_CaptionButton(*this, ID_WIZFINISH, kStrWizNext);
  return CHomePageWizPage::OnSetActive();
}

BOOL CPbHPWizBuild::OnWizardFinish() {
  if (m_rec->ShowHomePage != nullptr) m_rec->ShowHomePage(m_rec->ownerWindow);
  return TRUE;
}

// ---- The sheets ----

BEGIN_MESSAGE_MAP(CHomePageWizSheet, CPropertySheet)
ON_MESSAGE(DM_SETDEFID, &CHomePageWizSheet::OnSetDefId)
ON_MESSAGE(WM_HELP, &CHomePageWizSheet::OnHelpMessage)
END_MESSAGE_MAP()

BOOL CHomePageWizSheet::OnInitDialog() {
  // The frame change takes effect only with the SWP_FRAMECHANGED call that follows, since Windows
  // caches frame data; the other flags leave size, place and order alone.
  ModifyStyle(WS_POPUP | DS_MODALFRAME, WS_CAPTION | WS_SYSMENU);
  ::SetWindowPos(m_hWnd, nullptr, 0, 0, 0, 0,
                 SWP_FRAMECHANGED | SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  const BOOL result = CPropertySheet::OnInitDialog();
  // The first page's default was set before this object heard the sheet's messages.
  SendMessage(DM_SETDEFID, IDOK);
  return result;
}

// Whatever default a page asks for, the hidden OK (Next or Finish, as they show) stays it.
LRESULT CHomePageWizSheet::OnSetDefId(WPARAM wparam, LPARAM lparam) {
  // The page's request goes through first, then the outcome is read back and corrected. If a page
  // asks for 1201, the query returns 1201 in the low word, which is not IDOK, so IDOK is set
  // again. DefWindowProc is called directly because sending DM_SETDEFID would enter this handler
  // again.
  const LRESULT answer = DefWindowProc(DM_SETDEFID, wparam, lparam);
  const LRESULT current = DefWindowProc(DM_GETDEFID, 0, 0);
  if (HIWORD(current) != DC_HASDEFID || LOWORD(current) != IDOK) {
    DefWindowProc(DM_SETDEFID, IDOK, 0);
  }
  return answer;
}

// The record belongs to the base class and so exists before the pages that take its address. They
// only store the pointer, which lets the caller fill the record after construction, before the
// sheet is shown.
CPbHPCreateWizSheet::CPbHPCreateWizSheet(UINT caption_id, CWnd* parent)
    : CHomePageWizSheet(caption_id, parent),
      intro_(caption_id, &m_rec),
      individuals_(caption_id, &m_rec),
      pictures_(caption_id, &m_rec),
      private_(caption_id, &m_rec),
      connect_(caption_id, &m_rec),
      build_(caption_id, &m_rec) {
  // This order is what a return of 0 from Next or Back follows, so moving a page also means
  // revising the step codes its neighbours write.
  for (CPropertyPage* page : std::initializer_list<CPropertyPage*>{
           &intro_, &individuals_, &pictures_, &private_, &connect_, &build_}) {
    AddPage(page);
  }
}

// Differs from the creation sheet in its first page alone. That page and the connection page jump
// to each other by the numbers 197 and 199, so both must be in this sheet.
CPbHPUpdateWizSheet::CPbHPUpdateWizSheet(UINT caption_id, CWnd* parent)
    : CHomePageWizSheet(caption_id, parent),
      update_(caption_id, &m_rec),
      individuals_(caption_id, &m_rec),
      pictures_(caption_id, &m_rec),
      private_(caption_id, &m_rec),
      connect_(caption_id, &m_rec),
      build_(caption_id, &m_rec) {
  for (CPropertyPage* page : std::initializer_list<CPropertyPage*>{
           &update_, &individuals_, &pictures_, &private_, &connect_, &build_}) {
    AddPage(page);
  }
}
