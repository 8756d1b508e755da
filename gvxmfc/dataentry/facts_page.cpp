// The Facts page.
#include "gvxmfc/dataentry/facts_page.h"

#include <strings.h>

#include <cstring>

#include "gvxmfc/dataentry/fact_grid.h"
#include "gvxmfc/frame/gvxmfc_app.h"
#include "gvxmfc/grid/grid_cell.h"
#include "gvxmfc/grid/grid_ctrl.h"
#include "platform/mfc/app.h"
#include "platform/win/button.h"
#include "platform/win/combo_box.h"
#include "platform/win/edit.h"
#include "platform/win/focus.h"
#include "platform/win/gdi_objects.h"
#include "platform/win/input.h"
#include "platform/win/message_box.h"
#include "platform/win/message_queue.h"
#include "platform/win/sys_color.h"
#include "platform/win/window.h"

namespace {

constexpr std::int32_t kIndName = 1;         // IND_NAME
constexpr std::int32_t kIndBirthDate = 8;    // IND_DATE_0
constexpr std::int32_t kIndDeathDate = 9;    // IND_DATE_1
constexpr std::int32_t kIndBirthPlace = 23;  // IND_LINE_0
constexpr std::int32_t kIndDeathPlace = 24;  // IND_LINE_1
constexpr int kGridCellControl = 1004;       // the grid's cell editors and hosted controls
constexpr int kIndividualRows = 1;           // the fact services' flag for an individual's facts

constexpr UINT kStrNameNeeded = 1322;
constexpr UINT kStrNameFact = 1392;  // "Name": a fact without a date
// The position of a word here is the sex code itself: Load selects the item by the code it reads
// and OnSexChosen stores the chosen index, so reordering the words would change what is stored.
constexpr const char* kSexes[] = {"unknown", "male", "female"};

// OnCommit also copies a name by this count into a buffer of kMfcCellText characters, so the limit
// has to stay below that size to leave room for the terminator.
constexpr int kNameMax = 48;
constexpr int kDateMax = kDataEntryDateMax;
constexpr int kPlaceMax = kDataEntryPlaceMax;

// Each field's control, field code and typing limit, in the order of CFactPage::Field.
struct FactField {
  int id;
  std::int32_t field;
  int limit;
};
// The row number is also the index into m_values and m_loaded, so a field added here needs its
// place in CFactPage::Field as well, or a value would be written under another field's code.
constexpr FactField kFields[] = {
    {kIdFactsName, kIndName, kNameMax},
    {kIdFactsBirthDate, kIndBirthDate, kDateMax},
    {kIdFactsBirthPlace, kIndBirthPlace, kPlaceMax},
    {kIdFactsDeathDate, kIndDeathDate, kDateMax},
    {kIdFactsDeathPlace, kIndDeathPlace, kPlaceMax},
};

// A std::string cannot be built from a null pointer, so a missing text becomes an empty one.
std::string text_of(const char* text) { return text != nullptr ? text : ""; }

}  // namespace

// The five fields' focus losses go through PostCommit, which posts kMsgCommitControl; OnCommit
// then does the write and the reload. The sex, the fact name and Add have handlers of their own.
BEGIN_MESSAGE_MAP(CFactPage, CFactGridPage)
ON_BN_CLICKED(kIdFactsDateCalc, &CFactPage::OnDateCalc)
ON_EN_KILLFOCUS(kIdFactsName, &CFactPage::OnNameKillFocus)
ON_EN_KILLFOCUS(kIdFactsBirthDate, &CFactPage::OnBirthDateKillFocus)
ON_EN_KILLFOCUS(kIdFactsDeathDate, &CFactPage::OnDeathDateKillFocus)
ON_EN_KILLFOCUS(kIdFactsBirthPlace, &CFactPage::OnBirthPlaceKillFocus)
ON_EN_KILLFOCUS(kIdFactsDeathPlace, &CFactPage::OnDeathPlaceKillFocus)
ON_CBN_SELCHANGE(kIdFactsSex, &CFactPage::OnSexChosen)
ON_EN_CHANGE(kIdFactsName, &CFactPage::OnNameChanged)
ON_CBN_EDITCHANGE(kIdFactsFactName, &CFactPage::OnFactNameEdited)
ON_CBN_SELCHANGE(kIdFactsFactName, &CFactPage::OnFactNameChosen)
ON_CBN_KILLFOCUS(kIdFactsFactName, &CFactPage::OnFactNameKillFocus)
ON_BN_CLICKED(kIdFactsAdd, &CFactPage::OnAddFact)
ON_NOTIFY(GVN_CHANGED, kIdFactsGrid, &CFactPage::OnGridChanged)
ON_NOTIFY(GVN_FOCUSED, kIdFactsGrid, &CFactPage::OnGridFocused)
ON_EN_CHANGE(kIdFactsFactDate, &CFactPage::OnFactTextChanged)
ON_EN_CHANGE(kIdFactsFactComment, &CFactPage::OnFactTextChanged)
ON_MESSAGE(kMsgRefreshIndicators, &CFactPage::OnRefreshIndicators)
ON_MESSAGE(kMsgCommitControl, &CFactPage::OnCommit)
END_MESSAGE_MAP()

CFactPage::CFactPage()
    : CFactGridPage(219, {kIdFactsFactName, kIdFactsFactDate, kIdFactsFactComment, kIdFactsAdd,
                          kIdFactsDateCalc, kIdFactsGrid, kIdFactsGridPlace, kIndividualRows}) {}

// A virtual call made in a destructor does not reach a more derived class. CFactPage has no
// override, so this runs CFactGridPage::ReleasePage while the members of both classes still exist.
CFactPage::~CFactPage() { ReleasePage(); }

// UpdateData(FALSE) runs this to fill the controls from the members and UpdateData(TRUE) to read
// them back. A DDV check that fails makes UpdateData(TRUE) return FALSE, which OnKillActive uses
// to hold the page. A check has to follow the exchange of its own control, since it reports on the
// control last exchanged.
void CFactPage::DoDataExchange(CDataExchange* dx) {
  CDataPropPage::DoDataExchange(dx);
  DDX_Control(dx, kIdFactsFactName, m_factName);
  DDX_Control(dx, kIdFactsSex, m_sex);
  for (int f = 0; f < kFieldCount; ++f) {
    DataEntry_LimitedText(dx, kFields[f].id, m_values[f], m_loaded[f], kFields[f].limit);
  }
  DDX_Text(dx, kIdFactsFactDate, m_factDate);
  DDV_MaxChars(dx, m_factDate, kDateMax);
  DDX_Text(dx, kIdFactsFactComment, m_factComment);
  DDV_MaxChars(dx, m_factComment, kPlaceMax);
}

// Reads the control itself and leaves m_values alone, so handlers can see text that UpdateData has
// not taken yet. For "Ann" the length is 3, the buffer 4 with the terminator, and the result is
// cut back to 3.
std::string CFactPage::Typed(int id) const {
  HWND control = GetDlgItemHandle(id);
  const int length = ::GetWindowTextLength(control);
  std::string text(static_cast<std::size_t>(length) + 1, '\0');
  ::GetWindowText(control, text.data(), length + 1);
  // GetWindowTextLength may report more than the text really holds, so the string ends at the
  // first terminator and carries no trailing zeros into the comparisons.
  text.resize(std::strlen(text.c_str()));
  return text;
}

// The order matters: the grid and the fact array come first, then the sex list and the indicators,
// because Load fills, selects in or binds all of them.
BOOL CFactPage::OnInitDialog() {
  CDataPropPage::OnInitDialog();
  m_initialised = TRUE;
  m_committing = FALSE;
  // Without the grid the rest of the setup is skipped, so nothing is loaded into the page.
  if (!CreateGrid()) return FALSE;
  m_sex.ResetContent();
  for (const char* sex : kSexes) m_sex.AddString(sex);
  for (CSourceIndicator* sources : {&m_nameSources, &m_birthSources, &m_deathSources}) {
    sources->m_context = m_context;
  }
  m_nameSources.CreateBesideControl(CWnd::FromHandle(GetDlgItemHandle(kIdFactsName)),
                                    kIdFactsNameSources);
  m_birthSources.CreateBesideControl(CWnd::FromHandle(GetDlgItemHandle(kIdFactsBirthPlace)),
                                     kIdFactsBirthSources);
  m_deathSources.CreateBesideControl(CWnd::FromHandle(GetDlgItemHandle(kIdFactsDeathPlace)),
                                     kIdFactsDeathSources);
  EnableByReadOnly();
  // EnableByReadOnly has just opened the whole entry line of an editable file; this greys the
  // date, the comment and Add again as long as no fact name is typed.
  SetFactEntry(DataEntry_Trimmed(Typed(kIdFactsFactName)));
  Load();
  ::SetFocus(GetDlgItemHandle(kIdFactsName));
  // FALSE tells the dialog manager that the focus is already set; TRUE would let it move the focus
  // to its own choice.
  return FALSE;
}

// The name control is switched here and not in EnableFields, so a read-only file keeps it grey
// whatever Load does later.
void CFactPage::EnableByReadOnly() {
  const BOOL editable = m_context->read_only == 0 ? TRUE : FALSE;
  for (int id :
       {kIdFactsName, kIdFactsSex, kIdFactsBirthDate, kIdFactsDeathDate, kIdFactsBirthPlace,
        kIdFactsDeathPlace, kIdFactsFactName, kIdFactsFactDate, kIdFactsFactComment, kIdFactsAdd}) {
    ::EnableWindow(GetDlgItemHandle(id), editable);
  }
  if (m_grid != nullptr) m_grid->SetEditable(editable);
}

// Leaves out the name, which must stay open for an unnamed individual, and the fact's date,
// comment and Add, which SetFactEntry governs. A read-only file stays closed even when on is true.
void CFactPage::EnableFields(bool on) {
  const BOOL state = on && m_context->read_only == 0 ? TRUE : FALSE;
  for (int id : {kIdFactsSex, kIdFactsBirthDate, kIdFactsDeathDate, kIdFactsBirthPlace,
                 kIdFactsDeathPlace, kIdFactsFactName}) {
    ::EnableWindow(GetDlgItemHandle(id), state);
  }
  if (m_grid != nullptr) m_grid->SetEditable(state);
}

// Brings every part of the page back to what is stored. Text typed but not committed is lost,
// because m_values is overwritten here and UpdateData(FALSE) copies it into the controls at the
// end.
void CFactPage::Load() {
  FamilyFile* file = m_context->file;
  const std::uint32_t me = m_context->individual;
  for (int f = 0; f < kFieldCount; ++f) {
    m_loaded[f] = text_of(mfcreq::Ind_GetFactText::Ask(svc(), file, me, kFields[f].field));
    m_values[f] = m_loaded[f];
  }
  // Until the individual has a name, only the name can be typed.
  EnableFields(!m_loaded[kName].empty());
  m_sexShown = mfcreq::Ind_GetSex::Ask(svc(), file, me);
  // A code outside 0 to 2 is shown as unknown while m_sexShown keeps the code as read. With a
  // stored 5, item 0 is shown, and picking item 0 still counts as a change and is stored.
  m_sex.SetCurSel(m_sexShown >= 0 && m_sexShown <= 2 ? m_sexShown : 0);
  // The kinds from the previous FactSvc_BuildRows go back through Huge_Free before the next call
  // gets the pointer; otherwise each reload would lose a block. The pointer and the counts are
  // cleared so that nothing refers to the freed list.
  if (m_kinds != nullptr) {
    mfcreq::Huge_Free::Ask(svc(), m_kinds);
    m_kinds = nullptr;
  }
  m_kindCount = 0;
  m_rowCount = 0;
  mfcreq::FactSvc_BuildRows::Ask(svc(), file, me, m_context->marriage, &m_kinds, &m_kindCount,
                                 m_facts, &m_rowCount, kIndividualRows);
  // The birth and death indicators are bound to the place fields, and Ctrl+S in a date field opens
  // the same sources as in its place field.
  m_nameSources.Bind(m_context, kIndName, 0);
  m_birthSources.Bind(m_context, kIndBirthPlace, 0);
  m_deathSources.Bind(m_context, kIndDeathPlace, 0);
  // An unnamed individual leaves the window's caption as it was. The caption belongs to the frame,
  // two levels up: the page's parent is the sheet and the sheet's parent is the frame.
  if (!m_loaded[kName].empty()) {
    char caption[kMfcCellText] = {};
    mfcreq::FactSvc_Title::Ask(svc(), file, 0, 0, me, caption, sizeof caption);
    caption[sizeof caption - 1] = '\0';
    HWND sheet = ::GetParent(m_hWnd);
    HWND frame = sheet != nullptr ? ::GetParent(sheet) : nullptr;
    if (frame != nullptr) ::SetWindowText(frame, caption);
  }
  // ResetContent empties the combo's edit as well, so the date, the comment and Add are cleared
  // and greyed to match.
  m_factName.ResetContent();
  SetFactEntry("");
  for (std::uint32_t i = 0; i < m_kindCount; ++i) {
    char label[128] = {};
    // A kind for which the service returns 0 is not offered, so an item's position in the combo
    // need not be its index in m_kinds. The handlers therefore work with the item's text.
    if (mfcreq::FactSvc_OfferedTypeLabel::Ask(svc(), file, me, m_context->marriage, m_kinds, i,
                                              label) != 0) {
      label[sizeof label - 1] = '\0';
      m_factName.AddString(label);
    }
  }
  FillGrid();
  UpdateData(FALSE);
}

void CFactPage::FillGrid() {
  DataEntry_FillFactsGrid(m_grid, m_context, m_facts, m_rowCount, kIndividualRows);
}

// Clears both the members and the controls, so a later UpdateData(FALSE) cannot bring old text
// back. An ordinary fact name opens date and comment, "Name" opens the comment alone, and an empty
// name opens neither.
void CFactPage::SetFactEntry(const std::string& text) {
  m_factDate.clear();
  m_factComment.clear();
  ::SetDlgItemText(m_hWnd, kIdFactsFactDate, "");
  ::SetDlgItemText(m_hWnd, kIdFactsFactComment, "");
  const bool on = !text.empty() && m_context->read_only == 0;
  // A name has no date of its own.
  const bool dated = on && strcasecmp(text.c_str(), AfxLoadString(kStrNameFact).c_str()) != 0;
  ::EnableWindow(GetDlgItemHandle(kIdFactsFactDate), dated ? TRUE : FALSE);
  ::EnableWindow(GetDlgItemHandle(kIdFactsFactComment), on ? TRUE : FALSE);
  if (on) {
    // The fields are blank at this point, so this leaves Add grey until a date or comment is
    // typed.
    OnFactTextChanged();
  } else {
    ::EnableWindow(GetDlgItemHandle(kIdFactsAdd), FALSE);
  }
}

// Add needs a date or a comment that is more than blanks. For the fact "Name" a date does not
// count, so "Name" with a date and no comment leaves Add grey.
void CFactPage::OnFactTextChanged() {
  const std::string name = DataEntry_Trimmed(Typed(kIdFactsFactName));
  const bool is_name = strcasecmp(name.c_str(), AfxLoadString(kStrNameFact).c_str()) == 0;
  const bool dated = !DataEntry_Trimmed(Typed(kIdFactsFactDate)).empty() && !is_name;
  const bool commented = !DataEntry_Trimmed(Typed(kIdFactsFactComment)).empty();
  ::EnableWindow(GetDlgItemHandle(kIdFactsAdd), dated || commented ? TRUE : FALSE);
}

// Each edit of the name starts the entry over: a date or comment typed for the earlier name is
// cleared.
void CFactPage::OnFactNameEdited() { SetFactEntry(DataEntry_Trimmed(Typed(kIdFactsFactName))); }

void CFactPage::OnFactNameChosen() {
  // GetCurSel gives -1 when nothing is chosen, which ends as an empty entry line. The text has to
  // be in the combo before SetFactEntry runs, because OnFactTextChanged reads the name from there.
  const int at = m_factName.GetCurSel();
  const std::string text = at >= 0 ? m_factName.GetLBText(at) : std::string();
  // The combo's edit takes the item's text only after this notification.
  ::SetWindowText(m_factName.m_hWnd, text.c_str());
  SetFactEntry(text);
}

void CFactPage::OnFactNameKillFocus() {
  const std::string name = DataEntry_Trimmed(Typed(kIdFactsFactName));
  if (name.empty() || m_context->read_only != 0) return;
  if (mfcreq::FactName_CheckKind::Ask(svc(), m_hWnd, m_context->file, m_context->individual,
                                      m_context->marriage, name.c_str(), kIndividualRows,
                                      m_kindCount) == 0) {
    // Posted, because the focus is still moving during this notification and should not be set
    // from inside it. OnCommit then clears the name and takes the focus back.
    PostMessage(kMsgCommitControl, kIdFactsFactName);
  }
}

// This matters only for an individual with no stored name: the first character opens the other
// fields and emptying the name greys them again. With a stored name, emptying the field for a
// moment changes nothing.
void CFactPage::OnNameChanged() {
  if (!m_loaded[kName].empty()) return;
  EnableFields(!DataEntry_Trimmed(Typed(kIdFactsName)).empty());
}

// The spouse order is put right after the sex is stored, so that it works from the new value. No
// Load follows, so m_sexShown is updated by hand for the next comparison.
void CFactPage::OnSexChosen() {
  const int at = m_sex.GetCurSel();
  if (at < 0 || at == m_sexShown || m_context->read_only != 0) return;
  mfcreq::Ind_SetSex::Ask(svc(), m_context->file, m_context->individual, at);
  mfcreq::Ind_FixSpouseOrderAll::Ask(svc(), m_context->file, m_context->individual);
  m_sexShown = at;
}

// Posting lets the focus change finish before OnCommit writes and reloads. While OnKillActive is
// committing, it sends the message itself, and a focus lost meanwhile, say to a message box, must
// not start a second commit.
void CFactPage::PostCommit(int id) {
  if (m_committing) return;
  // Focus going to another program commits nothing.
  HWND frame = GetAncestor(m_hWnd, GA_ROOT);
  if (GetForegroundWindow() != frame) return;
  PostMessage(kMsgCommitControl, static_cast<WPARAM>(id));
}

LRESULT CFactPage::OnCommit(WPARAM id, LPARAM) {
  if (static_cast<int>(id) == kIdFactsFactName) {
    // A fact name the main program refused: typed again from nothing.
    ::SetWindowText(m_factName.m_hWnd, "");
    m_factName.SetFocus();
    SetFactEntry("");
    return 0;
  }
  if (m_context->read_only != 0) return 0;
  FamilyFile* file = m_context->file;
  const std::uint32_t me = m_context->individual;
  for (int f = 0; f < kFieldCount; ++f) {
    // OnKillActive sends the id of whatever control has the focus, so an id that is not one of the
    // five fields, such as the grid's, passes through the loop and writes nothing.
    if (kFields[f].id != static_cast<int>(id)) continue;
    const std::string typed = Typed(kFields[f].id);
    if (f == kName) {
      const std::string stored = text_of(mfcreq::Ind_GetFactText::Ask(svc(), file, me, kIndName));
      // An emptied name is not stored: the page is not left until a name is typed, and the
      // individual keeps the name it had.
      if (typed == stored || DataEntry_Trimmed(typed).empty()) return 0;
      // The zeroed buffer supplies the terminator that strncpy leaves out when it copies the full
      // count: of a 60-character name the first 48 are kept, followed by a zero.
      char name[kMfcCellText] = {};
      std::strncpy(name, typed.c_str(), kNameMax);
      mfcreq::FactSvc_SetName::Ask(svc(), m_hWnd, file, me, m_context->marriage, kIndName, 0, name,
                                   m_context->name_keys);
      m_context->relatives_changed = 1;
    } else {
      // A stored value longer than the field takes is no change until it is typed over.
      if (typed == m_loaded[f]) return 0;
      mfcreq::Ind_SetFieldFromText::Ask(svc(), file, me, kFields[f].field, typed.c_str(), m_hWnd,
                                        1);
      // The check follows the store, so it sees the new date; a changed place does not need it.
      if (f == kBirthDate || f == kDeathDate) {
        mfcreq::FactSvc_CheckIndividual::Ask(svc(), m_hWnd, file, me);
      }
    }
    // Load makes the stored text the new m_loaded, so a second commit message for the same field
    // finds no change and writes nothing.
    Load();
    return 0;
  }
  return 0;
}

void CFactPage::OnAddFact() {
  if (m_context->read_only != 0) return;
  AddFact(DataEntry_Trimmed(Typed(kIdFactsFactName)), DataEntry_Trimmed(Typed(kIdFactsFactDate)),
          DataEntry_Trimmed(Typed(kIdFactsFactComment)));
}

void CFactPage::RefreshIndicators() {
  m_nameSources.Refresh();
  m_birthSources.Refresh();
  m_deathSources.Refresh();
  DataEntry_RefreshGridSources(m_grid);
}

// Picks the two dates the calculator starts with, from the control used before its button. The
// birth and death fields give 8 and 9. A grid row for a second death value (index 1) gives 8, 9
// and value 1, while a second birth value or a name gives zeros.
void CFactPage::OnDateCalc() {
  std::int32_t first = 0;
  std::int32_t second = 0;
  std::uint32_t value = 0;
  HWND before = m_beforeCalc;
  // While a cell is being edited the focus is in a child of the grid, so the parent is compared as
  // well.
  const bool in_grid = before != nullptr && m_grid != nullptr &&
                       (before == m_grid->m_hWnd || ::GetParent(before) == m_grid->m_hWnd);
  if (before != nullptr && (before == GetDlgItemHandle(kIdFactsBirthDate) ||
                            before == GetDlgItemHandle(kIdFactsDeathDate))) {
    first = kIndBirthDate;
    second = kIndDeathDate;
  } else if (in_grid && m_focusCol == 1 && m_focusRow >= 0 &&
             static_cast<std::uint32_t>(m_focusRow) < m_rowCount) {
    // The range test before this keeps the services off a row that m_facts does not hold, as when
    // no cell has had the focus and m_focusRow is still -1.
    const auto r = static_cast<std::uint32_t>(m_focusRow);
    const std::int32_t field = mfcreq::FactSvc_RowType::Ask(svc(), m_facts, r);
    const auto index = static_cast<std::uint32_t>(mfcreq::FactSvc_RowValue::Ask(svc(), m_facts, r));
    if (field == kIndBirthDate) {
      // The first birth is the calculator's own pair; another birth value has no pair.
      if (index == 0) {
        first = kIndBirthDate;
        second = kIndDeathDate;
      }
    } else if (field != kIndName) {
      first = kIndBirthDate;
      second = field;
      value = index;
    }
  }
  // The earlier control may be gone when the calculator closes, as a cell editor can be, so it is
  // tested with IsWindow before it gets the focus back.
  mfcreq::DateCalc_Run::Ask(svc(), m_hWnd, m_context->individual, 0, first, second, 0, value);
  ::SetFocus(before != nullptr && IsWindow(before) ? before : GetDlgItemHandle(kIdFactsDateCalc));
}

BOOL CFactPage::OnSetActive() {
  // DropCalcBitmap in OnKillActive is the counterpart; it runs only when the page is really left,
  // so a refused leave keeps the picture.
  ShowCalcBitmap();
  // The focus message puts the focus on the name once the sheet has shown the page.
  return CDataPropPage::OnSetActive();
}

void CFactPage::FocusFirstField() { ::SetFocus(GetDlgItemHandle(kIdFactsName)); }

// Commits the focused field, then validates, then insists on a name. Returning FALSE at either
// test keeps the sheet on this page.
BOOL CFactPage::OnKillActive() {
  m_committing = TRUE;
  HWND focus = ::GetFocus();
  int id = focus != nullptr ? ::GetDlgCtrlID(focus) : 0;
  // The edit field inside the fact combo answers for the combo.
  if (focus != nullptr && ::GetParent(focus) == m_factName.m_hWnd) id = kIdFactsFactName;
  // Sent, not posted, so the write and reload are over before UpdateData(TRUE) reads the controls.
  // The fact name's id is left out because to OnCommit it means a refused name and would clear the
  // entry line.
  if (id != 0 && id != kIdFactsFactName) SendMessage(kMsgCommitControl, static_cast<WPARAM>(id));
  const BOOL taken = UpdateData(TRUE);
  m_committing = FALSE;
  if (!taken) return FALSE;
  if (DataEntry_Trimmed(m_values[kName]).empty()) {
    ::MessageBox(m_hWnd, AfxLoadString(kStrNameNeeded).c_str(),
                 AfxLoadString(kStrProductName).c_str(), MB_OK | MB_ICONEXCLAMATION);
    ::SetFocus(GetDlgItemHandle(kIdFactsName));
    return FALSE;
  }
  DropCalcBitmap();
  return CPropertyPage::OnKillActive();
}

// This sees a message before its control does, so GetFocus still names the control being left.
BOOL CFactPage::PreTranslateMessage(MSG* msg) {
  if (m_hWnd == nullptr) return CDataPropPage::PreTranslateMessage(msg);
  // The control that had the focus before the date calculator's button took it.
  // (a click on it comes while that control still has the focus; a key leaving a control for it
  // comes from that control).
  HWND calc = GetDlgItemHandle(kIdFactsDateCalc);
  // Keys pressed on the calculator's button are left out: Space pressing it would otherwise record
  // the button itself as the earlier control.
  if ((msg->message == WM_LBUTTONDOWN && msg->hwnd == calc) ||
      (msg->message == WM_KEYDOWN && msg->hwnd != calc)) {
    m_beforeCalc = ::GetFocus();
  }
  // Ctrl+S arrives as character 19, S being the 19th letter. Returning TRUE ends the message here,
  // so it does not reach the edit control as typed input.
  if (msg->message == WM_CHAR && msg->wParam == 19) {  // Ctrl+S
    HWND target = msg->hwnd;
    if (m_grid != nullptr &&
        (target == m_grid->m_hWnd || ::GetDlgCtrlID(target) == kGridCellControl)) {
      // A row without an indicator has no sources to open, so the key goes on to the ordinary
      // handling.
      if (!ClickFocusedSources()) return CDataPropPage::PreTranslateMessage(msg);
      // The click puts the focus back on the same cell.
      ClickFocusedCell(true);
      return TRUE;
    }
    if (target == GetDlgItemHandle(kIdFactsName)) {
      m_nameSources.OnClicked();
      return TRUE;
    }
    if (target == GetDlgItemHandle(kIdFactsBirthDate) ||
        target == GetDlgItemHandle(kIdFactsBirthPlace)) {
      m_birthSources.OnClicked();
      return TRUE;
    }
    if (target == GetDlgItemHandle(kIdFactsDeathDate) ||
        target == GetDlgItemHandle(kIdFactsDeathPlace)) {
      m_deathSources.OnClicked();
      return TRUE;
    }
  }
  return CDataPropPage::PreTranslateMessage(msg);
}
