// The wizard that adds one tree or report to the home page: from the view that is open, or
// picked from a list of saved items and standard views of the current individual; a tree also
// asks for its upload form. Its connection page posts the item.
#include <cstdio>
#include <initializer_list>
#include <string>

#include "gvxmfc/wizards/home_page_wizards.h"
#include "platform/mfc/app.h"
#include "platform/win/button.h"
#include "platform/win/dialog.h"
#include "platform/win/list_box.h"
#include "platform/win/message_box.h"
#include "platform/win/message_queue.h"
#include "platform/win/window.h"

namespace {

constexpr int kCurrentIndividual = 1231;
constexpr int kItems = 1099;
constexpr int kInteractive = 1309;
constexpr int kGraphical = 1310;
constexpr int kBothForms = 1311;
// A standard view's line carries its kind past this; a saved item's line carries its index, so
// an index must stay at or below it to be read back as one.
constexpr std::uintptr_t kStandardViewBase = 10000;
constexpr int kFirstViewKind = 2;
constexpr int kLastViewKind = 61;
// More kinds than there are: a kind counter that never says it is done still ends.
constexpr int kMostViewKinds = 64;

bool listable_kind(int kind) { return kind >= kFirstViewKind && kind <= kLastViewKind; }

bool form_checked(HWND page, int id) { return IsDlgButtonChecked(page, id) == BST_CHECKED; }

}  // namespace

// ---- Introduction ----

CPbHPRptWizIntro::CPbHPRptWizIntro(UINT caption_id, HomePageWizardRec* rec)
    : CHomePageWizPage(200, caption_id, 1228, rec) {}

BOOL CPbHPRptWizIntro::OnInitDialog() {
  CHomePageWizPage::OnInitDialog();
  const std::string name =
      m_rec->GetIndName != nullptr
          ? Wizard_Text(m_rec->GetIndName(m_rec->fileContext, m_rec->individual), kWizNameChars)
          : std::string();
  char text[kWizLineChars + kWizNameChars + 1] = {0};
  std::snprintf(text, sizeof text, AfxLoadString(kStrWizCurrentIndividual).c_str(), name.c_str());
  SetDlgItemText(m_hWnd, kCurrentIndividual, text);
  return TRUE;
}

BOOL CPbHPRptWizIntro::OnSetActive() {
  Wizard_SetButtons(*this, PSWIZB_BACK | PSWIZB_NEXT);
  Wizard_ShowButton(*this, ID_WIZBACK, false);
  Wizard_CaptionButton(*this, IDCANCEL, kStrWizCancel);
  return CHomePageWizPage::OnSetActive();
}

LRESULT CPbHPRptWizIntro::OnWizardNext() {
  m_rec->step = 9;
  if (m_rec->fromView == 0) return 0;  // on to the choice
  if (IsTree(m_rec->viewKind)) {
    m_rec->step = 10;
    return 225;
  }
  m_rec->step = 12;
  return 202;
}

// ---- Choice ----

CPbHPRptWizSelect::CPbHPRptWizSelect(UINT caption_id, HomePageWizardRec* rec)
    : CHomePageWizPage(201, caption_id, 1233, rec) {}

void CPbHPRptWizSelect::Fill() {
  HWND list = ::GetDlgItem(m_hWnd, kItems);
  void* file = m_rec->fileContext;
  const auto add = [&](const char* text, std::uintptr_t value) {
    const std::string line = Wizard_Text(text, kWizLineChars);
    const LRESULT at = ::SendMessage(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(line.c_str()));
    if (at >= 0) ::SendMessage(list, LB_SETITEMDATA, static_cast<WPARAM>(at), value);
  };
  const auto publishable = [&](int kind) {
    return listable_kind(kind) && m_rec->IsPublishableKind != nullptr &&
           m_rec->IsPublishableKind(kind) != 0;
  };
  const int saved = m_rec->CountSavedItems != nullptr ? m_rec->CountSavedItems(file) : 0;
  if (m_rec->GetSavedItemKind != nullptr && m_rec->GetSavedItemName != nullptr) {
    for (int i = 0; i < saved && static_cast<std::uintptr_t>(i) < kStandardViewBase; ++i) {
      if (publishable(m_rec->GetSavedItemKind(file, i))) {
        add(m_rec->GetSavedItemName(file, i), static_cast<std::uintptr_t>(i));
      }
    }
  }
  if (m_rec->NextViewKind == nullptr || m_rec->GetViewTitle == nullptr) return;
  std::uint16_t kind = 0;
  int first = 1;
  for (int calls = 0; calls < kMostViewKinds && m_rec->NextViewKind(file, first, &kind) != 0;
       ++calls) {
    first = 0;
    if (publishable(kind)) {
      add(m_rec->GetViewTitle(file, m_rec->individual, kind), kStandardViewBase + kind);
    }
  }
}

BOOL CPbHPRptWizSelect::OnInitDialog() {
  CHomePageWizPage::OnInitDialog();
  Fill();
  Wizard_SetButtons(*this, PSWIZB_BACK | PSWIZB_NEXT);
  return TRUE;
}

BOOL CPbHPRptWizSelect::OnSetActive() {
  Wizard_ShowButton(*this, ID_WIZBACK, true);
  return CHomePageWizPage::OnSetActive();
}

LRESULT CPbHPRptWizSelect::OnWizardBack() {
  m_rec->step = 8;
  return 0;
}

LRESULT CPbHPRptWizSelect::OnWizardNext() {
  m_rec->viewKind = 0;
  m_rec->savedIndex = 0;
  m_rec->savedChosen = 0;
  HWND list = ::GetDlgItem(m_hWnd, kItems);
  const LRESULT at = ::SendMessage(list, LB_GETCURSEL, 0, 0);
  if (at < 0) {
    Wizard_Message(m_hWnd, kStrWizNothingSelected, kStrWizCaption, MB_OK);
    return -1;
  }
  const auto value =
      static_cast<std::uintptr_t>(::SendMessage(list, LB_GETITEMDATA, static_cast<WPARAM>(at), 0));
  if (value > kStandardViewBase) {
    m_rec->viewKind = static_cast<std::uint16_t>(value - kStandardViewBase);
  } else {
    m_rec->savedIndex = static_cast<std::uint16_t>(value);
    m_rec->viewKind = m_rec->GetSavedItemKind != nullptr
                          ? m_rec->GetSavedItemKind(m_rec->fileContext, static_cast<int>(value))
                          : 0;
    m_rec->savedChosen = 1;
  }
  if (IsTree(m_rec->viewKind)) {
    m_rec->step = 10;
    return 0;  // the upload form follows
  }
  m_rec->step = 12;
  return 202;
}

// ---- Upload form ----

CPbHPWizPdfTree::CPbHPWizPdfTree(UINT caption_id, HomePageWizardRec* rec)
    : CHomePageWizPage(225, caption_id, 1209, rec) {}

BOOL CPbHPWizPdfTree::OnInitDialog() {
  CHomePageWizPage::OnInitDialog();
  for (int id : {kInteractive, kGraphical, kBothForms}) {
    CheckDlgButton(m_hWnd, id, id == kBothForms ? BST_CHECKED : BST_UNCHECKED);
  }
  return TRUE;
}

BOOL CPbHPWizPdfTree::OnSetActive() {
  Wizard_SetButtons(*this, PSWIZB_BACK | PSWIZB_NEXT);
  Wizard_ShowButton(*this, ID_WIZBACK, true);
  return CHomePageWizPage::OnSetActive();
}

// Only Next takes the form: Back leaves what was chosen before.
LRESULT CPbHPWizPdfTree::OnWizardNext() {
  m_rec->uploadForm = form_checked(m_hWnd, kInteractive) ? 0
                      : form_checked(m_hWnd, kGraphical) ? 1
                                                         : 2;
  m_rec->step = 12;
  return 0;
}

LRESULT CPbHPWizPdfTree::OnWizardBack() {
  if (m_rec->fromView != 0) {
    m_rec->step = 8;
    return 200;
  }
  m_rec->step = 9;
  return 201;
}

// ---- Private information ----

CPbHPRptWizPriv::CPbHPRptWizPriv(UINT caption_id, HomePageWizardRec* rec)
    : CHomePageWizPage(202, caption_id, 1236, rec) {}

BOOL CPbHPRptWizPriv::OnSetActive() {
  Wizard_SetButtons(*this, PSWIZB_BACK | PSWIZB_NEXT);
  Wizard_ShowButton(*this, ID_WIZBACK, true);
  return CHomePageWizPage::OnSetActive();
}

LRESULT CPbHPRptWizPriv::OnWizardBack() {
  if (IsTree(m_rec->viewKind)) {
    m_rec->step = 10;
    return 225;
  }
  if (m_rec->fromView != 0) {
    m_rec->step = 8;
    return 200;
  }
  m_rec->step = 9;
  return 201;
}

// ---- Posting, from the connection page ----

// Two files mean two confirmations later, so the user is told first; Cancel there keeps the
// wizard on this page with nothing posted, so that the user may post or leave.
BOOL CPbHPWizConnect::Post() {
  if (m_rec->uploadForm != 0 && Wizard_Message(m_hWnd, kStrWizTwoFiles, kStrWizProduct,
                                               MB_ICONINFORMATION | MB_OKCANCEL) == IDCANCEL) {
    return FALSE;
  }
  const int form = static_cast<int>(m_rec->uploadForm);
  if (m_rec->fromView != 0) {
    if (m_rec->PostCurrentView != nullptr) {
      m_rec->PostCurrentView(m_rec->ownerWindow, m_rec->fileContext, m_rec->viewRecord,
                             m_rec->viewKind, form);
    }
  } else if (m_rec->PostListedView != nullptr) {
    m_rec->PostListedView(m_rec->ownerWindow, m_rec->fileContext, m_rec->savedIndex,
                          m_rec->viewKind, static_cast<int>(m_rec->savedChosen), form);
  }
  return TRUE;
}

// ---- The sheet ----

CPbHPRptWizSheet::CPbHPRptWizSheet(UINT caption_id, CWnd* parent)
    : CHomePageWizSheet(caption_id, parent),
      intro_(caption_id, &m_rec),
      select_(caption_id, &m_rec),
      form_(caption_id, &m_rec),
      private_(caption_id, &m_rec),
      connect_(caption_id, &m_rec) {
  for (CPropertyPage* page :
       std::initializer_list<CPropertyPage*>{&intro_, &select_, &form_, &private_, &connect_}) {
    AddPage(page);
  }
}
