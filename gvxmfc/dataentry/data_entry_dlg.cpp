// The individual data-entry frame: its sheet, its switch lists and what each entry makes, the
// undo steps around a switch, and how OK, Cancel, Family Page, Enter, Escape and Help end or
// answer.
#include "gvxmfc/dataentry/data_entry_dlg.h"

#include <strings.h>

#include <algorithm>
#include <string>

#include "gvxmfc/frame/gvxmfc_app.h"
#include "platform/mfc/app.h"
#include "platform/mfc/data_exchange.h"
#include "platform/win/dc.h"
#include "platform/win/edit.h"
#include "platform/win/focus.h"
#include "platform/win/gdi_objects.h"
#include "platform/win/input.h"
#include "platform/win/message_box.h"
#include "platform/win/message_queue.h"
#include "platform/win/owner_draw.h"
#include "platform/win/pen_brush.h"
#include "platform/win/rect.h"
#include "platform/win/shapes.h"
#include "platform/win/sys_color.h"
#include "platform/win/tab_control.h"
#include "platform/win/text.h"
#include "platform/win/window.h"
#include "platform/win/window_class.h"

namespace {

// Lets the user edit one individual on six pages and move to a relative, existing or newly made,
// without closing the dialog. A choice in one of the four lists goes through SwitchFrom:
// PrepareSwitch has the active page store its texts, begins a new undo step and removes the pages,
// and SwitchToIndividual changes m_context, refills the lists and puts the pages back. The pages
// all point to the frame's m_context, so SetContext must be called before the dialog is shown. OK
// and Family Page store the active page first; Cancel does not.
constexpr std::uint32_t kIndName = 1;  // IND_NAME
constexpr int kSexFemale = 2;
constexpr int kSexMale = 1;
// A list offers its "Add a ..." entry below these counts.
constexpr std::uint32_t kMaxRelatives = 99;
// Compared with the child count of the parents' family, which includes the individual shown.
constexpr std::uint32_t kMaxSiblingsToAdd = 98;

// Enter and Escape in the frame or its sheet: Enter stays in a multi-line edit that wants it,
// otherwise both reach the frame as OK and Cancel. TRUE when the key was taken.
BOOL route_key(HWND frame, const MSG* msg) {
  if (msg->message != WM_KEYDOWN || frame == nullptr) return FALSE;
  if (msg->wParam == VK_RETURN) {
    HWND focus = GetFocus();
    char class_name[16] = {};
    // IsChild also finds edits deeper down, on a page inside the sheet. Both style bits must be
    // set: a multi-line edit without ES_WANTRETURN lets Enter through as OK.
    if (focus != nullptr && IsChild(frame, focus) &&
        GetClassName(focus, class_name, sizeof class_name) > 0 &&
        strcasecmp(class_name, "edit") == 0 &&
        (GetWindowLong(focus, GWL_STYLE) & (ES_MULTILINE | ES_WANTRETURN)) ==
            (ES_MULTILINE | ES_WANTRETURN)) {
      ::SendMessage(focus, WM_CHAR, '\r', 0);
      // The key press is used up here and never reaches TranslateMessage, which is why the edit
      // was sent its character directly.
      return TRUE;
    }
    ::SendMessage(frame, WM_COMMAND, IDOK, 0);
    return TRUE;
  }
  if (msg->wParam == VK_ESCAPE) {
    ::SendMessage(frame, WM_COMMAND, IDCANCEL, 0);
    return TRUE;
  }
  return FALSE;
}

}  // namespace

// ---- The tabs ----

BOOL CDataTabCtrl::OnChildNotify(UINT message, WPARAM wparam, LPARAM lparam, LRESULT* result) {
  // The parent gets the owner-draw message and MFC reflects it to the control here; the result
  // pointer may be null.
  if (message == WM_DRAWITEM) {
    DrawItem(reinterpret_cast<LPDRAWITEMSTRUCT>(lparam));
    if (result != nullptr) *result = TRUE;
    return TRUE;
  }
  return CTabCtrl::OnChildNotify(message, wparam, lparam, result);
}

void CDataTabCtrl::DrawItem(LPDRAWITEMSTRUCT item) {
  char text[129] = {};
  TCITEM tab{};
  tab.mask = TCIF_TEXT;
  tab.pszText = text;
  tab.cchTextMax = sizeof text;
  ::SendMessage(m_hWnd, TCM_GETITEM, item->itemID, reinterpret_cast<LPARAM>(&tab));
  HDC dc = item->hDC;
  RECT rect = item->rcItem;
  FillRect(dc, &rect, GetSysColorBrush(COLOR_3DFACE));
  // The page colour reaches down into the page, so that the chosen tab runs into it.
  RECT fill = rect;
  fill.bottom += 2;
  // The first tab, when chosen, keeps 4 pixels of the face colour at its left.
  if ((item->itemState & ODS_SELECTED) != 0 && item->itemID == 0) fill.left += 4;
  HBRUSH page = CreateSolidBrush(kDataPageColor);
  FillRect(dc, &fill, page);
  DeleteObject(page);
  // Moves only the text, 1 pixel right and 3 down; both fills are already done.
  OffsetRect(&rect, 1, 3);
  const int mode = SetBkMode(dc, TRANSPARENT);
  const COLORREF color = SetTextColor(dc, GetSysColor(COLOR_BTNTEXT));
  DrawText(dc, text, -1, &rect, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
  SetTextColor(dc, color);
  SetBkMode(dc, mode);
}

// ---- The sheet ----

BOOL CDataPropSheet::OnInitDialog() {
  HWND tabs = GetTabControl();
  // The handle test keeps the tab control from being subclassed twice. The style added after it is
  // what makes Windows send the messages that end in DrawItem.
  if (tabs != nullptr && m_tabs.m_hWnd == nullptr) {
    m_tabs.SubclassWindow(tabs);
    m_tabs.ModifyStyle(0, TCS_OWNERDRAWFIXED);
  }
  return TRUE;
}

BOOL CDataPropSheet::PreTranslateMessage(MSG* msg) {
  // With the focus on a page the sheet sees the key, so it passes its parent, the frame, as the
  // receiver of OK or Cancel.
  if (route_key(::GetParent(m_hWnd), msg)) return TRUE;
  return CPropertySheet::PreTranslateMessage(msg);
}

// ---- The frame ----

BEGIN_MESSAGE_MAP(CDataEntryDlg, CDialog)
ON_CBN_SELCHANGE(kIdParentList, &CDataEntryDlg::OnParentChosen)
ON_CBN_SELCHANGE(kIdSpouseList, &CDataEntryDlg::OnSpouseChosen)
ON_CBN_SELCHANGE(kIdChildList, &CDataEntryDlg::OnChildChosen)
ON_CBN_SELCHANGE(kIdSiblingList, &CDataEntryDlg::OnSiblingChosen)
ON_CBN_DROPDOWN(kIdParentList, &CDataEntryDlg::OnDropDown)
ON_CBN_DROPDOWN(kIdSpouseList, &CDataEntryDlg::OnDropDown)
ON_CBN_DROPDOWN(kIdChildList, &CDataEntryDlg::OnDropDown)
ON_CBN_DROPDOWN(kIdSiblingList, &CDataEntryDlg::OnDropDown)
ON_BN_CLICKED(kIdFamilyPage, &CDataEntryDlg::OnFamilyPage)
ON_BN_CLICKED(IDHELP, &CDataEntryDlg::OnHelpButton)
ON_WM_HELPINFO()
END_MESSAGE_MAP()

CDataEntryDlg::CDataEntryDlg(CWnd* parent) : CDialog(218, parent) {}

// Keeps a copy and gives each page a pointer to it, so a later change of individual in m_context
// reaches the pages without another call.
void CDataEntryDlg::SetContext(const DataEntryContext& context) {
  m_context = context;
  for (int i = 0; i < 6; ++i) PageAt(i)->m_context = &m_context;
}

// The index is also the tab's position, since AddPages adds them in this order. Anything outside 0
// to 4 gives the notes page.
CDataPropPage* CDataEntryDlg::PageAt(int index) {
  switch (index) {
    case 0:
      return &m_factPage;
    case 1:
      return &m_marriagePage;
    case 2:
      return &m_addressPage;
    case 3:
      return &m_medicalPage;
    case 4:
      return &m_lineagePage;
    default:
      return &m_notesPage;
  }
}

void CDataEntryDlg::DoDataExchange(CDataExchange* dx) {
  CDialog::DoDataExchange(dx);
  DDX_Control(dx, kIdSpouseList, m_spouses);
  DDX_Control(dx, kIdSiblingList, m_siblings);
  DDX_Control(dx, kIdChildList, m_children);
  DDX_Control(dx, kIdParentList, m_parents);
}

void CDataEntryDlg::SetCaption(int created, int relation, std::uint32_t individual) {
  char caption[256] = {};
  mfcreq::FactSvc_Title::Ask(svc(), m_context.file, created, relation, individual, caption,
                             sizeof caption);
  // Guarantees an end to the text even if the answer filled the whole buffer.
  caption[sizeof caption - 1] = '\0';
  SetWindowText(caption);
}

void CDataEntryDlg::AddPages() {
  for (int i = 0; i < 6; ++i) m_sheet.AddPage(PageAt(i));
}

BOOL CDataEntryDlg::OnInitDialog() {
  // Comes first because its data exchange binds the four combo members that FillSwitchCombos uses.
  CDialog::OnInitDialog();
  SetCaption(0, 0, m_context.individual);
  FillSwitchCombos();
  // The sheet needs its pages before Create builds the tabs from them.
  AddPages();
  if (m_sheet.Create(this, WS_CHILD | WS_VISIBLE | WS_TABSTOP, WS_EX_CONTROLPARENT)) {
    // The sheet's own margin lies inside the placeholder: its corner 7 pixels up and left.
    RECT place{};
    if (HWND placeholder = GetDlgItemHandle(kIdSheetPlace); placeholder != nullptr) {
      ::GetWindowRect(placeholder, &place);
      // Converts both corners from screen to frame coordinates. A placeholder at (20, 50) in the
      // frame puts the sheet at (13, 43).
      MapWindowPoints(nullptr, m_hWnd, reinterpret_cast<POINT*>(&place), 2);
    }
    ::SetWindowPos(m_sheet.m_hWnd, nullptr, place.left - 7, place.top - 7, 0, 0,
                   SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  }
  return TRUE;
}

// ---- The switch lists ----

void CDataEntryDlg::AddSwitchEntry(CComboBox& list, std::uint32_t individual) {
  // 0 stands for no such relative, for example an unknown father.
  if (individual == 0) return;
  for (int i = 0; i < list.GetCount(); ++i) {
    // Each person is listed once, so a mother who appears in two parent families gets one entry.
    if (list.GetItemData(i) == individual) return;
  }
  const char* name = mfcreq::Ind_GetFactText::Ask(svc(), m_context.file, individual, kIndName);
  const int at = list.AddString(name != nullptr ? name : "");
  if (at >= 0) list.SetItemData(at, individual);
}

// Rebuilds all four lists from the file: a heading, the relatives, then the "Add a ..." entry
// where it is allowed. It reads only m_context, which must already describe the individual to
// show.
void CDataEntryDlg::FillSwitchCombos() {
  FamilyFile* file = m_context.file;
  const std::uint32_t me = m_context.individual;
  // Only the low 16 bits of an answer are used as the count.
  const auto u16 = [](std::uint32_t n) { return n & 0xFFFF; };
  const std::uint32_t parent_families = u16(mfcreq::Ind_GetParentsCount::Ask(svc(), file, me));
  const std::uint32_t marriages = u16(mfcreq::Ind_GetMarriageCount::Ask(svc(), file, me));
  const std::uint32_t children =
      m_context.marriage != 0 ? u16(mfcreq::Mrg_GetChildCount::Ask(svc(), file, m_context.marriage))
                              : 0;
  const std::uint32_t siblings =
      m_context.parents_family != 0
          ? u16(mfcreq::Mrg_GetChildCount::Ask(svc(), file, m_context.parents_family))
          : 0;

  const std::pair<CComboBox*, UINT> headings[] = {{&m_parents, kStrParentHeading},
                                                  {&m_spouses, kStrSpouseHeading},
                                                  {&m_children, kStrChildHeading},
                                                  {&m_siblings, kStrSiblingHeading}};
  for (const auto& [list, heading] : headings) {
    list->ResetContent();
    const int at = list->AddString(AfxLoadString(heading).c_str());
    // PrepareSwitch relies on the heading being item 0 and refuses that position.
    list->SetItemData(at, kSwitchHeading);
  }
  // Families and marriages are numbered from 1 (0 would be the last).
  for (std::uint32_t i = 1; i <= parent_families; ++i) {
    AddSwitchEntry(m_parents, mfcreq::Ind_GetFatherIn::Ask(svc(), file, me, 0, i));
    AddSwitchEntry(m_parents, mfcreq::Ind_GetMotherIn::Ask(svc(), file, me, 0, i));
  }
  for (std::uint32_t i = 1; i <= marriages; ++i) {
    const std::uint32_t marriage = mfcreq::Ind_GetMarriage::Ask(svc(), file, me, i);
    if (marriage != 0) {
      AddSwitchEntry(m_spouses, mfcreq::Mrg_GetSpouseOf::Ask(svc(), file, me, marriage));
    }
  }
  for (std::uint32_t i = 1; i <= children; ++i) {
    AddSwitchEntry(m_children, mfcreq::Mrg_GetChild::Ask(svc(), file, m_context.marriage, i));
  }
  for (std::uint32_t i = 1; i <= siblings; ++i) {
    const std::uint32_t child = mfcreq::Mrg_GetChild::Ask(svc(), file, m_context.parents_family, i);
    // The parents' family lists the individual among its children, who is no sibling of their own.
    if (child != me) AddSwitchEntry(m_siblings, child);
  }
  // A read-only file still allows moving between relatives, but not making new ones.
  if (m_context.read_only == 0) {
    const auto add = [](CComboBox& list, UINT text) {
      const int at = list.AddString(AfxLoadString(text).c_str());
      list.SetItemData(at, kSwitchAdd);
    };
    if (parent_families < kMaxRelatives) add(m_parents, kStrAddParent);
    if (marriages < kMaxRelatives) add(m_spouses, kStrAddSpouse);
    if (children < kMaxRelatives) add(m_children, kStrAddChild);
    if (siblings < kMaxSiblingsToAdd) add(m_siblings, kStrAddSibling);
  }
  for (const auto& [list, heading] : headings) list->SetCurSel(0);
}

void CDataEntryDlg::OnDropDown() {
  // The lists are refilled only when one is opened after a change, and all four together, so one
  // flag serves them all.
  if (m_context.relatives_changed == 0) return;
  FillSwitchCombos();
  m_context.relatives_changed = 0;
}

// ---- Switching ----

bool CDataEntryDlg::ActivePageLets() {
  CPropertyPage* page = m_sheet.GetActivePage();
  // A page that was never opened has no window and so nothing to store. For the others
  // OnKillActive both stores the texts and may refuse, which keeps the user on the page.
  return page == nullptr || page->m_hWnd == nullptr || page->OnKillActive();
}

bool CDataEntryDlg::PrepareSwitch(int selected) {
  // 0 is the heading and -1 means no selection; neither names a person.
  if (selected <= 0) return false;
  // Must come before Undo_Begin, so that the page's last texts still belong to the step of the
  // individual being left.
  if (!ActivePageLets()) return false;
  // What was changed so far becomes a step of its own; the next individual's changes go into
  // a new one, so that Cancel takes back only those.
  FamilyFile* file = m_context.file;
  mfcreq::DB_SetNoUndo::Ask(svc(), file, 0);
  mfcreq::Undo_Begin::Ask(svc(), file, kOpDataEntry);
  // The setting is 0 only around Undo_Begin and goes back to 1 before the next individual is
  // edited.
  mfcreq::DB_SetNoUndo::Ask(svc(), file, 1);
  // Runs from the last page to the first, since each removal would shift the indexes after it.
  for (int i = m_sheet.GetPageCount() - 1; i >= 0; --i) m_sheet.RemovePage(i);
  return true;
}

void CDataEntryDlg::SwitchFrom(CComboBox& list, int relation) {
  const int selected = list.GetCurSel();
  // Read before PrepareSwitch removes the pages, after which the sheet could no longer tell. No
  // active page counts as the first.
  const int page_index = std::max(0, m_sheet.GetActiveIndex());
  if (!PrepareSwitch(selected)) {
    // The list goes back to its heading: the dialog stays on the individual it shows.
    list.SetCurSel(0);
    return;
  }
  FamilyFile* file = m_context.file;
  const std::uint32_t me = m_context.individual;
  const ULONG_PTR data = list.GetItemData(selected);
  // An existing relative needs no change to the file, only the preferred marriage to show with
  // them.
  if (data != kSwitchAdd) {
    const auto individual = static_cast<std::uint32_t>(data);
    SwitchToIndividual(false, relation, individual,
                       mfcreq::Ind_GetPreferredMarriage::Ask(svc(), file, individual), page_index);
    return;
  }

  const int my_sex = mfcreq::Ind_GetSex::Ask(svc(), file, me);
  // The individual's side in a marriage: wife when female, else husband.
  const int i_am_husband = my_sex == kSexFemale ? 0 : 1;
  const auto new_person = [&](int sex) { return mfcreq::Fam_NewIndividual::Ask(svc(), file, sex); };
  const auto new_marriage = [&] { return mfcreq::Fam_NewMarriage::Ask(svc(), file); };
  const auto attach = [&](std::uint32_t who, std::uint32_t marriage, int as_husband) {
    mfcreq::Fam_AttachSpouse::Ask(svc(), file, who, marriage, as_husband, 1);
  };
  const auto add_child = [&](std::uint32_t marriage, std::uint32_t relation_byte,
                             std::uint32_t child) {
    mfcreq::Mrg_InsertChild::Ask(svc(), file, marriage, relation_byte, child, 0, 0);
  };

  std::uint32_t individual = 0;
  // Stays 0 for a new child or sibling, who has no marriage yet; a new parent or spouse gets the
  // one they were attached to.
  std::uint32_t marriage = 0;
  switch (relation) {
    case 1: {  // a parent
      const std::uint32_t families = mfcreq::Ind_GetParentsCount::Ask(svc(), file, me) & 0xFFFF;
      const std::uint32_t father =
          families == 1 ? mfcreq::Ind_GetFatherIn::Ask(svc(), file, me, 0, 1) : 0;
      const std::uint32_t mother =
          families == 1 ? mfcreq::Ind_GetMotherIn::Ask(svc(), file, me, 0, 1) : 0;
      // With exactly one parent family that lacks someone, the new person fills the gap, the
      // father's side first. If only the mother is known, a man is made and attached to that same
      // marriage as husband.
      if (families == 1 && (father == 0 || mother == 0)) {
        marriage = mfcreq::Ind_GetParents::Ask(svc(), file, me, 0);
        individual = new_person(father == 0 ? kSexMale : kSexFemale);
        attach(individual, marriage, father == 0 ? 1 : 0);
      } else {
        // Otherwise a new family starts with a mother alone. The individual is its natural child
        // if it is the first family, and its adopted child if others exist.
        individual = new_person(kSexFemale);
        marriage = new_marriage();
        attach(individual, marriage, 0);
        add_child(marriage, families == 0 ? kRelationNatural : kRelationAdopted, me);
      }
      break;
    }
    case 2: {  // a spouse
      const std::uint32_t marriages = mfcreq::Ind_GetMarriageCount::Ask(svc(), file, me) & 0xFFFF;
      const std::uint32_t preferred =
          marriages == 1 ? mfcreq::Ind_GetPreferredMarriage::Ask(svc(), file, me) : 0;
      individual = new_person(my_sex == kSexFemale ? kSexMale : kSexFemale);
      // A sole marriage without a partner is completed instead of adding a second one, and the
      // individual, being in it already, is not attached again.
      if (preferred != 0 && mfcreq::Mrg_GetSpouseOf::Ask(svc(), file, me, preferred) == 0) {
        marriage = preferred;
      } else {
        marriage = new_marriage();
        attach(me, marriage, i_am_husband);
      }
      // The new spouse takes the opposite side: for a woman i_am_husband is 0, so the man just
      // made is attached with 1.
      attach(individual, marriage, 1 - i_am_husband);
      break;
    }
    case 3: {  // a child
      // Without a current marriage one is made with the individual as its only partner, because a
      // child is always inserted into a marriage.
      if (m_context.marriage == 0) {
        m_context.marriage = new_marriage();
        attach(me, m_context.marriage, i_am_husband);
      }
      individual = new_person(kSexFemale);
      add_child(m_context.marriage, kRelationNatural, individual);
      break;
    }
    default: {  // a sibling
      individual = new_person(kSexFemale);
      // Remembered before parents_family is overwritten. A family made here has no children yet,
      // so the individual must be added to it as well as the sibling.
      const bool made = m_context.parents_family == 0;
      if (made) m_context.parents_family = new_marriage();
      add_child(m_context.parents_family, kRelationNatural, individual);
      if (made) add_child(m_context.parents_family, kRelationNatural, me);
      break;
    }
  }
  SwitchToIndividual(true, relation, individual, marriage, page_index);
}

void CDataEntryDlg::SwitchToIndividual(bool created, int relation, std::uint32_t individual,
                                       std::uint32_t marriage, int page_index) {
  // Comes before m_context changes: for a new relative the title is built from the relation and
  // the individual being left, otherwise from the one chosen.
  SetCaption(created ? 1 : 0, relation, created ? m_context.individual : individual);
  m_context.individual = individual;
  m_context.marriage = marriage;
  m_context.parents_family =
      mfcreq::Ind_GetPreferredParents::Ask(svc(), m_context.file, individual);
  // Needs the three context fields set above, or it would list the relatives of the previous
  // individual.
  FillSwitchCombos();
  // PrepareSwitch has already taken the pages out of the sheet; each is released before AddPages
  // puts it back for the new individual.
  for (int i = 0; i < 6; ++i) PageAt(i)->ReleasePage();
  AddPages();
  // A new relative starts on its Facts page.
  m_sheet.SetActivePage(created ? 0 : page_index);
}

// ---- Ending ----

void CDataEntryDlg::OnOK() {
  // If the page refuses, the dialog stays open and nothing ends.
  if (!ActivePageLets()) return;
  CDialog::OnOK();
}

void CDataEntryDlg::OnFamilyPage() {
  if (!ActivePageLets()) return;
  // Ends with the button's own id, which lets the caller tell this apart from OK and Cancel.
  EndDialog(kIdFamilyPage);
}

void CDataEntryDlg::OnCancel() {
  // Asks only when the file has changes and the individual has a name to put in the question;
  // otherwise the dialog closes at once.
  if (m_context.read_only == 0 && mfcreq::DB_IsChanged::Ask(svc(), m_context.file) != 0) {
    const char* name =
        mfcreq::Ind_GetFactText::Ask(svc(), m_context.file, m_context.individual, kIndName);
    if (name != nullptr && name[0] != '\0') {
      const std::string question = DataEntry_Format(AfxLoadString(kStrLoseChanges), {name});
      if (::MessageBox(m_hWnd, question.c_str(), AfxLoadString(kStrProductName).c_str(),
                       MB_YESNO | MB_ICONQUESTION) != IDYES) {
        // Any answer but Yes keeps the dialog open with everything as it was.
        return;
      }
    }
  }
  EndDialog(IDCANCEL);
}

BOOL CDataEntryDlg::PreTranslateMessage(MSG* msg) {
  // Tried before the dialog's own handling, which would otherwise act on Enter even inside a
  // multi-line edit.
  if (route_key(m_hWnd, msg)) return TRUE;
  return CDialog::PreTranslateMessage(msg);
}

void CDataEntryDlg::OnHelpButton() { DataEntry_AskHelp(m_hWnd, false); }

BOOL CDataEntryDlg::OnHelpInfo(void*) {
  // The flag tells this request, sent by F1, from the Help button, which passes false.
  DataEntry_AskHelp(m_hWnd, true);
  return TRUE;
}
