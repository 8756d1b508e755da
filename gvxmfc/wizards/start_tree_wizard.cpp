// The start-tree wizard and its notice.
#include "gvxmfc/wizards/start_tree_wizard.h"

#include <strings.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "platform/mfc/app.h"
#include "platform/mfc/data_exchange.h"
#include "platform/win/button.h"
#include "platform/win/dc.h"
#include "platform/win/dialog.h"
#include "platform/win/edit.h"
#include "platform/win/focus.h"
#include "platform/win/gdi_objects.h"
#include "platform/win/hook.h"
#include "platform/win/input.h"
#include "platform/win/message_box.h"
#include "platform/win/nls.h"
#include "platform/win/process.h"
#include "platform/win/window.h"
#include "platform/win/window_class.h"

namespace {

// The four pages share one StartTreeWizardRec by pointer, and its `people` ids are laid out as a
// tree: the parents of place k sit at 2k+1 and 2k+2, so 0 is yourself, 1-2 the parents and 3-6 the
// grandparents. A field that loses the focus is compared with the file, written through a callback
// and read back. The handlers for Next and Back set `step` before the sheet turns, because help is
// looked up by it. The sheet's DoModal adds a message hook, without which the pages' own key
// handling would not be reached.
constexpr int kNameBox = 1114;  // the name boxes of persons 0-6: 1114-1120
constexpr int kFemale = 1140;
constexpr int kMale = 1141;
constexpr int kNameStatic = 1128;  // the names on the births and deaths pages: 1128-1134
constexpr int kNoSearch = 1107;
constexpr int kOnline = 1144;
constexpr int kOnCd = 1145;
constexpr int kSearchRule = 1186;

// Compares in the user's locale with no flags, so a change of case alone counts as a difference
// and gets stored. A failed CompareString returns 0 and also reads as different.
bool same_text(const std::string& a, const std::string& b) {
  return CompareString(GetUserDefaultLCID(), 0, a.c_str(), -1, b.c_str(), -1) == CSTR_EQUAL;
}

// An empty text passes too, so the caller tests for empty first. Only the space character counts
// as blank.
bool blank(const std::string& text) {
  return std::all_of(text.begin(), text.end(), [](char c) { return c == ' '; });
}

// The sheet whose modal loop runs now: its loop offers each message to the page objects under
// the message's window before the dialog keys see it.
COMQWizd*& running_sheet() {
  static COMQWizd* sheet = nullptr;
  return sheet;
}

LRESULT keys_filter(int code, WPARAM wparam, LPARAM lparam) {
  auto* msg = reinterpret_cast<MSG*>(lparam);
  COMQWizd* sheet = running_sheet();
  // IsChild leaves out the sheet's own window and message boxes above it. A nonzero result tells
  // the dialog loop that the message has been dealt with, so Enter does not go on to the default
  // button as well.
  if (code == MSGF_DIALOGBOX && msg != nullptr && sheet != nullptr && sheet->m_hWnd != nullptr &&
      IsChild(sheet->m_hWnd, msg->hwnd) && CWnd::WalkPreTranslateTree(sheet->m_hWnd, msg)) {
    return 1;
  }
  return CallNextHookEx(nullptr, code, wparam, lparam);
}

}  // namespace

LPARAM StartTree_HelpContext(std::uint16_t step) {
  switch (step) {
    case 1:
      return 20020000;
    case 2:
      return 20030000;
    case 3:
      return 20040000;
    case 4:
      return 20050000;
    default:
      return 0;
  }
}

// ---- What the pages share ----

BEGIN_MESSAGE_MAP(CStartTreePage, CPropertyPage)
ON_WM_CTLCOLOR()
ON_MESSAGE(WM_ERASEBKGND, &CStartTreePage::OnEraseBkgnd)
END_MESSAGE_MAP()

CStartTreePage::CStartTreePage(UINT template_id, int heading_id, int picture_id, UINT bitmap_id,
                               StartTreeWizardRec* rec)
    : CPropertyPage(template_id),
      m_rec(rec),
      heading_id_(heading_id),
      picture_id_(picture_id),
      bitmap_id_(bitmap_id) {
  // The sheet reads the flags when it creates the page, so the Help button has to be asked for
  // here in the constructor.
  m_psp.dwFlags |= PSP_HASHELP;
}

BOOL CStartTreePage::OnInitDialog() {
  CPropertyPage::OnInitDialog();
  fonts_.Apply(m_hWnd, heading_id_, true, false);
  picture_.Show(m_hWnd, picture_id_, bitmap_id_);
  return TRUE;
}

// The place in the tree is turned into the individual's id before the callback is asked. An id of
// 0 is handed on as it is, and without a callback the text is empty.
std::string CStartTreePage::PersonText(int index, int field, std::size_t limit) const {
  const std::uint32_t id = m_rec->people[index];
  if (m_rec->GetPersonText == nullptr) return {};
  return Wizard_Text(m_rec->GetPersonText(m_rec->fileContext, id, field), limit);
}

// Statics get a hollow brush so that the page's picture shows through. Read-only or disabled edits
// and trackbars also ask for the static colour, and are excepted by class name because they need a
// filled background to cover what they drew before.
HBRUSH CStartTreePage::OnCtlColor(HDC dc, CWnd* control, UINT ctl_type) {
  HWND window = control != nullptr ? control->m_hWnd : nullptr;
  char name[64] = {0};
  if (window != nullptr) GetClassName(window, name, sizeof name);
  if (ctl_type == CTLCOLOR_STATIC && strcasecmp(name, "Edit") != 0 &&
      strcasecmp(name, "msctls_trackbar32") != 0) {
    SetBkMode(dc, TRANSPARENT);
    return static_cast<HBRUSH>(GetStockObject(HOLLOW_BRUSH));
  }
  // The WM_CTLCOLOR messages are numbered in the order of the control types: CTLCOLOR_STATIC is 6,
  // and WM_CTLCOLORMSGBOX + 6 is WM_CTLCOLORSTATIC.
  return reinterpret_cast<HBRUSH>(DefWindowProc(WM_CTLCOLORMSGBOX + ctl_type,
                                                reinterpret_cast<WPARAM>(dc),
                                                reinterpret_cast<LPARAM>(window)));
}

LRESULT CStartTreePage::OnEraseBkgnd(WPARAM wparam, LPARAM lparam) {
  // The default erase fills the page first; painted the other way round, it would cover the
  // picture. The result is forced to nonzero so that Windows takes the background as erased.
  const LRESULT erased = DefWindowProc(WM_ERASEBKGND, wparam, lparam);
  picture_.PaintBehind(m_hWnd, reinterpret_cast<HDC>(wparam));
  return erased != 0 ? erased : 1;
}

BOOL CStartTreePage::PreTranslateMessage(MSG* msg) {
  if (m_hWnd == nullptr || msg->message != WM_KEYDOWN) return FALSE;
  if (msg->wParam != VK_RETURN && msg->wParam != VK_DOWN && msg->wParam != VK_UP) return FALSE;
  // The focus may be in a window nested inside a control, such as the edit of a combo box, so this
  // climbs to the direct child of the page. If the focus is outside the page the key is left to
  // the dialog.
  HWND from = ::GetFocus();
  while (from != nullptr && ::GetParent(from) != m_hWnd) from = ::GetParent(from);
  if (from == nullptr) return FALSE;
  if (HWND to = Wizard_NextFocus(m_hWnd, from, msg->wParam != VK_UP); to != nullptr) {
    ::SetFocus(to);
  }
  // The key is used up even when there is no control to move to, so Enter does not press Next by
  // surprise.
  return TRUE;
}

BOOL CStartTreePage::OnQueryCancel() {
  return Wizard_Message(m_hWnd, kStrWizQuitTree, kStrWizStartCaption, MB_YESNO) == IDYES;
}

// ---- Names ----

BEGIN_MESSAGE_MAP(COMQWizTree, CStartTreePage)
ON_CONTROL_RANGE(EN_UPDATE, kNameBox, kNameBox + 6, &COMQWizTree::OnNameUpdate)
ON_CONTROL_RANGE(EN_KILLFOCUS, kNameBox, kNameBox + 6, &COMQWizTree::OnNameKillFocus)
END_MESSAGE_MAP()

COMQWizTree::COMQWizTree(StartTreeWizardRec* rec) : CStartTreePage(167, 1153, 1165, 175, rec) {}

void COMQWizTree::DoDataExchange(CDataExchange* dx) {
  for (int i = 0; i < 7; ++i) DDX_Control(dx, kNameBox + i, names_[i]);
}

BOOL COMQWizTree::OnInitDialog() {
  // The base call comes first because it runs DoDataExchange, which attaches names_ to the boxes
  // used below.
  CStartTreePage::OnInitDialog();
  for (CEdit& box : names_) box.LimitText(static_cast<int>(kWizNameChars));
  if (m_rec->sex == 2) CheckDlgButton(m_hWnd, kFemale, BST_CHECKED);
  EnableByRecord();
  return TRUE;
}

void COMQWizTree::EnableByRecord() {
  names_[0].EnableWindow(TRUE);
  // (i - 1) / 2 is the child of person i: boxes 3 and 4 depend on person 1, boxes 5 and 6 on
  // person 2. A box opens only once that child has an id in the record.
  for (int i = 1; i < 7; ++i) names_[i].EnableWindow(m_rec->people[(i - 1) / 2] != 0);
}

BOOL COMQWizTree::OnSetActive() {
  Wizard_ShowButton(*this, ID_WIZBACK, false);
  Wizard_CaptionButton(*this, IDCANCEL, kStrWizCancel);
  Wizard_CaptionButton(*this, IDHELP, kStrWizHelp);
  return CStartTreePage::OnSetActive();
}

// Typing opens the boxes of the parents of the person typed; emptying a box closes them (and,
// for yourself, all the others).
void COMQWizTree::OnNameUpdate(UINT id) {
  // This goes by the text in the boxes and not by the record, since a name is not stored until its
  // box loses the focus. For example, id 1115 gives k = 1, whose parents are boxes 3 and 4.
  const int k = static_cast<int>(id) - kNameBox;
  const bool typed = names_[k].GetWindowTextLength() > 0;
  const auto open_parents = [&](int person, bool open) {
    names_[2 * person + 1].EnableWindow(open);
    names_[2 * person + 2].EnableWindow(open);
  };
  if (k == 0) {
    if (!typed) {
      for (int i = 1; i < 7; ++i) names_[i].EnableWindow(FALSE);
      return;
    }
    open_parents(0, true);
    // Clearing your own name closed the grandparents' boxes too, so they reopen here for each
    // parent whose box still holds text.
    for (int parent = 1; parent <= 2; ++parent) {
      if (names_[parent].GetWindowTextLength() > 0) open_parents(parent, true);
    }
  } else if (k <= 2) {
    open_parents(k, typed);
  }
}

void COMQWizTree::OnNameKillFocus(UINT id) {
  const int k = static_cast<int>(id) - kNameBox;
  const std::string typed = Wizard_ItemText(m_hWnd, static_cast<int>(id), kWizNameChars);
  const std::string stored = PersonText(k, kWizIndName, kWizNameChars);
  // Leaving a box unchanged writes nothing.
  if (same_text(typed, stored)) return;
  // The test k <= 2 must come first: for a grandparent, 2 * k + 1 would be 7 or more, past the
  // last person.
  const bool has_parents =
      k <= 2 && (m_rec->people[2 * k + 1] != 0 || m_rec->people[2 * k + 2] != 0);
  if (typed.empty() && has_parents) {
    Wizard_Message(m_hWnd, kStrWizAncestorsFirst, kStrWizStartCaption, MB_OK);
    names_[k].SetWindowText(stored.c_str());
    // Emptying the box had closed the boxes of the parents while the user typed; they are set
    // again from the record.
    EnableByRecord();
    return;
  }
  if (!typed.empty() && blank(typed)) {
    Wizard_Message(m_hWnd, kStrWizBlankName, kStrWizStartCaption, MB_OK);
    names_[k].SetWindowText(stored.c_str());
    EnableByRecord();
    return;
  }
  if (m_rec->SetPersonName == nullptr) return;
  // The sex passed follows the place: 1 for the odd places, 2 for the even ones. Yourself is place
  // 0 and so gets 2 here, until StoreSex writes the sex chosen by the radio buttons when the page
  // is left.
  m_rec->SetPersonName(m_hWnd, m_rec->fileContext, m_rec->frameContext, typed.c_str(),
                       m_rec->people, k, k % 2 == 1 ? 1 : 2, m_rec->nameKeys);
  // The box then shows the name as the file returns it, which may differ from what was typed.
  if (!typed.empty()) names_[k].SetWindowText(PersonText(k, kWizIndName, kWizNameChars).c_str());
}

// The sex reaches the file only as an argument of SetPersonName, so your name is written again
// along with it. Anything but a checked female button counts as 1.
void COMQWizTree::StoreSex() {
  m_rec->sex = IsDlgButtonChecked(m_hWnd, kFemale) == BST_CHECKED ? 2 : 1;
  const std::string yours = Wizard_ItemText(m_hWnd, kNameBox, kWizNameChars);
  if (m_rec->people[0] != 0 && !yours.empty() && m_rec->SetPersonName != nullptr) {
    m_rec->SetPersonName(m_hWnd, m_rec->fileContext, m_rec->frameContext, yours.c_str(),
                         m_rec->people, 0, static_cast<int>(m_rec->sex), m_rec->nameKeys);
  }
}

BOOL COMQWizTree::OnKillActive() {
  StoreSex();
  return CStartTreePage::OnKillActive();
}

BOOL COMQWizTree::OnQueryCancel() {
  // The question comes first, so refusing to quit changes nothing. Once quitting is confirmed the
  // sex is still stored, as the names already were.
  if (!CStartTreePage::OnQueryCancel()) return FALSE;
  StoreSex();
  return TRUE;
}

LRESULT COMQWizTree::OnWizardNext() {
  // The count covers the whole family file, not just the boxes of this page. With no callback it
  // is 0 and Next is refused.
  const std::uint32_t count =
      m_rec->CountPeople != nullptr ? m_rec->CountPeople(m_rec->fileContext) : 0;
  if (count >= 3) {
    m_rec->step = 2;
    return 0;
  }
  Wizard_Message(m_hWnd, kStrWizThreeNames, kStrWizStartCaption, MB_OK | MB_ICONEXCLAMATION);
  // -1 keeps the sheet on this page, while 0 above lets it turn to the next one.
  return -1;
}

// ---- Births and deaths ----

BEGIN_MESSAGE_MAP(CStartTreeFactsPage, CStartTreePage)
ON_CONTROL_RANGE(EN_KILLFOCUS, 1114, 1127, &CStartTreeFactsPage::OnFieldKillFocus)
END_MESSAGE_MAP()

CStartTreeFactsPage::CStartTreeFactsPage(const Design& design, StartTreeWizardRec* rec)
    : CStartTreePage(design.template_id, design.heading_id, design.picture_id, design.bitmap_id,
                     rec),
      design_(design) {}

BOOL CStartTreeFactsPage::OnInitDialog() {
  CStartTreePage::OnInitDialog();
  for (int i = design_.first_person; i < 7; ++i) {
    // Each person has a date box followed by a place box, so person 6 has 1126 and 1127.
    SendDlgItemMessage(m_hWnd, 1114 + 2 * i, EM_LIMITTEXT, kWizDateChars, 0);
    SendDlgItemMessage(m_hWnd, 1115 + 2 * i, EM_LIMITTEXT, kWizPlaceChars, 0);
  }
  return TRUE;
}

// Refilled from the file each time: the names may have changed on the names page.
BOOL CStartTreeFactsPage::OnSetActive() {
  const std::string empty = AfxLoadString(kStrWizEmpty);
  // The names are filled for all seven, also on the deaths page, where yourself has no boxes.
  for (int i = 0; i < 7; ++i) {
    const std::string name =
        m_rec->people[i] != 0 ? PersonText(i, kWizIndName, kWizNameChars) : empty;
    SetDlgItemText(m_hWnd, kNameStatic + i, name.c_str());
  }
  for (int i = design_.first_person; i < 7; ++i) {
    const bool entered = m_rec->people[i] != 0;
    const int date_box = 1114 + 2 * i;
    const int place_box = 1115 + 2 * i;
    ::EnableWindow(::GetDlgItem(m_hWnd, date_box), entered);
    ::EnableWindow(::GetDlgItem(m_hWnd, place_box), entered);
    if (!entered) continue;
    SetDlgItemText(m_hWnd, date_box, PersonText(i, design_.date_field, kWizDateChars).c_str());
    SetDlgItemText(m_hWnd, place_box, PersonText(i, design_.place_field, kWizPlaceChars).c_str());
  }
  return CStartTreePage::OnSetActive();
}

// Dates are compared with the stored one before they are written (the parse may reword them);
// places are written whatever they hold.
void CStartTreeFactsPage::OnFieldKillFocus(UINT id) {
  const int box = static_cast<int>(id);
  // Even offsets from 1114 are dates and odd ones places. Box 1119 has offset 5, so it is a place,
  // and (1119 - 1115) / 2 makes it that of person 2.
  const bool date = (box - 1114) % 2 == 0;
  const int person = (box - (date ? 1114 : 1115)) / 2;
  if (person < design_.first_person || person > 6) return;
  const std::uint32_t individual = m_rec->people[person];
  if (individual == 0 || m_rec->SetPersonFact == nullptr) return;
  const int field = date ? design_.date_field : design_.place_field;
  const std::size_t limit = date ? kWizDateChars : kWizPlaceChars;
  // The extra character is for the terminating null, so a text of full length is not cut.
  std::vector<char> text(limit + 1, '\0');
  GetDlgItemText(m_hWnd, box, text.data(), static_cast<int>(text.size()));
  if (date && same_text(text.data(), PersonText(person, field, limit))) return;
  m_rec->SetPersonFact(m_hWnd, m_rec->fileContext, text.data(), individual, field, m_rec->nameKeys);
  // The box is refilled with the file's wording, except after an emptied place, which is left
  // empty.
  if (date || text[0] != '\0') {
    SetDlgItemText(m_hWnd, box, PersonText(person, field, limit).c_str());
  }
}

LRESULT CStartTreeFactsPage::OnWizardBack() {
  m_rec->step = design_.back_step;
  return 0;
}

LRESULT CStartTreeFactsPage::OnWizardNext() {
  m_rec->step = design_.next_step;
  return 0;
}

COMQWizBorn::COMQWizBorn(StartTreeWizardRec* rec)
    : CStartTreeFactsPage(
          Design{183, 1170, 1175, 178, 0, kWizIndBirthDate, kWizIndBirthPlace, 1, 3}, rec) {}

BOOL COMQWizBorn::OnSetActive() {
  // The names page hid the Back button, and the sheet shares its buttons among the pages, so it is
  // shown again here.
  Wizard_ShowButton(*this, ID_WIZBACK, true);
  return CStartTreeFactsPage::OnSetActive();
}

// The boxes start at person 1, so no death can be entered for yourself.
COMQWizDied::COMQWizDied(StartTreeWizardRec* rec)
    : CStartTreeFactsPage(
          Design{184, 1142, 1176, 180, 1, kWizIndDeathDate, kWizIndDeathPlace, 2, 4}, rec) {}

BOOL COMQWizDied::OnSetActive() {
  Wizard_SetButtons(*this, PSWIZB_BACK | PSWIZB_NEXT);
  return CStartTreeFactsPage::OnSetActive();
}

// ---- Search ----

COMQWizSearch::COMQWizSearch(StartTreeWizardRec* rec) : CStartTreePage(172, 1166, 1169, 179, rec) {}

void COMQWizSearch::DoDataExchange(CDataExchange* dx) {
  DDX_Check(dx, kNoSearch, m_noSearch);
  DDX_Radio(dx, kOnline, m_method);
}

BOOL COMQWizSearch::OnInitDialog() {
  CStartTreePage::OnInitDialog();
  const bool methods =
      m_rec->ShowSearchMethods != nullptr && m_rec->ShowSearchMethods(m_rec->fileContext) != 0;
  // The hidden radio buttons still exist and are still read by UpdateData at Finish.
  if (!methods) {
    for (int id : {kOnCd, kOnline, kSearchRule}) ::ShowWindow(::GetDlgItem(m_hWnd, id), SW_HIDE);
  }
  return TRUE;
}

BOOL COMQWizSearch::OnSetActive() {
  Wizard_SetButtons(*this, PSWIZB_BACK | PSWIZB_FINISH);
  Wizard_CaptionButton(*this, ID_WIZFINISH, kStrWizFinish);
  return CStartTreePage::OnSetActive();
}

LRESULT COMQWizSearch::OnWizardBack() {
  m_rec->step = 3;
  return 0;
}

// No search sends request 0 and leaves the search method alone. Otherwise the method is stored
// first, 1 for online and 0 for the CDs, and then request 2 is made.
BOOL COMQWizSearch::OnWizardFinish() {
  UpdateData(TRUE);
  if (m_noSearch != 0) {
    if (m_rec->SetSearchRequest != nullptr) m_rec->SetSearchRequest(m_rec->fileContext, 0);
    return TRUE;
  }
  if (m_rec->SetSearchOnline != nullptr) {
    m_rec->SetSearchOnline(m_rec->fileContext, m_method == 0 ? 1 : 0);
  }
  if (m_rec->SetSearchRequest != nullptr) m_rec->SetSearchRequest(m_rec->fileContext, 2);
  return TRUE;
}

// ---- The sheet ----

BEGIN_MESSAGE_MAP(COMQWizd, CPropertySheet)
ON_MESSAGE(DM_SETDEFID, &COMQWizd::OnSetDefId)
ON_MESSAGE(WM_HELP, &COMQWizd::OnHelpMessage)
ON_COMMAND(IDHELP, &COMQWizd::OnHelpButton)
END_MESSAGE_MAP()

COMQWizd::COMQWizd(CWnd* parent) : CPropertySheet("", parent) {
  // The order added is the order shown, and it has to match the steps 1 to 4 that the pages write
  // into the record.
  AddPage(&names_);
  AddPage(&births_);
  AddPage(&deaths_);
  AddPage(&search_);
}

INT_PTR COMQWizd::DoModal() {
  // The previous sheet is kept and put back afterwards, so a wizard run from inside another does
  // not cut off the outer one's keys. The hook covers this thread only; if it cannot be set the
  // wizard still runs, without the pages' key handling.
  COMQWizd* outer = running_sheet();
  running_sheet() = this;
  HHOOK hook = SetWindowsHookEx(WH_MSGFILTER, keys_filter, nullptr, GetCurrentThreadId());
  const INT_PTR result = CPropertySheet::DoModal();
  if (hook != nullptr) UnhookWindowsHookEx(hook);
  running_sheet() = outer;
  return result;
}

BOOL COMQWizd::OnInitDialog() {
  // Windows keeps drawing the old frame after a style change until SetWindowPos is called with
  // SWP_FRAMECHANGED.
  ModifyStyle(WS_CAPTION | DS_MODALFRAME | WS_POPUP, 0);
  ::SetWindowPos(m_hWnd, nullptr, 0, 0, 0, 0,
                 SWP_FRAMECHANGED | SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  const BOOL result = CPropertySheet::OnInitDialog();
  // The first page's default was set before this object heard the sheet's messages.
  SendMessage(DM_SETDEFID, IDOK);
  return result;
}

// The default stays the wizard's hidden OK, which presses Next or Finish.
LRESULT COMQWizd::OnSetDefId(WPARAM, LPARAM) {
  // The id asked for is ignored. DM_GETDEFID returns the default id in the low word and
  // DC_HASDEFID in the high word, and when that is already IDOK nothing is set again.
  const LRESULT current = DefWindowProc(DM_GETDEFID, 0, 0);
  if (HIWORD(current) == DC_HASDEFID && LOWORD(current) == IDOK) return TRUE;
  return DefWindowProc(DM_SETDEFID, IDOK, 0);
}

LRESULT COMQWizd::OnHelpMessage(WPARAM, LPARAM) {
  if (const LPARAM context = StartTree_HelpContext(m_rec.step); context != 0) {
    Wizard_AskHelp(m_hWnd, context, true);
  }
  // The message counts as handled even when the step has no help context.
  return 1;
}

void COMQWizd::OnHelpButton() {
  if (const LPARAM context = StartTree_HelpContext(m_rec.step); context != 0) {
    Wizard_AskHelp(m_hWnd, context, false);
  }
}

// ---- The notice ----

BOOL CSearchNoticeDlg::OnInitDialog() {
  CDialog::OnInitDialog();
  icon_.Show(m_hWnd, 1182, 188);
  return TRUE;
}
