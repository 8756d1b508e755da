// The Marriage page and the Marriage Notes dialog.
#include "gvxmfc/dataentry/marriage_page.h"

#include <algorithm>
#include <cstring>

#include "gvxmfc/dataentry/fact_grid.h"
#include "gvxmfc/frame/gvxmfc_app.h"
#include "gvxmfc/grid/grid_cell.h"
#include "gvxmfc/grid/grid_ctrl.h"
#include "platform/mfc/app.h"
#include "platform/mfc/bitmap_button.h"
#include "platform/mfc/data_exchange.h"
#include "platform/win/button.h"
#include "platform/win/combo_box.h"
#include "platform/win/dc.h"
#include "platform/win/edit.h"
#include "platform/win/focus.h"
#include "platform/win/gdi_objects.h"
#include "platform/win/input.h"
#include "platform/win/message_box.h"
#include "platform/win/message_queue.h"
#include "platform/win/pen_brush.h"
#include "platform/win/sys_color.h"
#include "platform/win/window.h"

namespace {

// These are the field numbers passed to the main program's text, kind, status and store calls. The
// same number serves for reading and writing, as when kMrgDate loads m_date in Refresh and stores
// it from OnCommit.
constexpr std::int32_t kIndName = 1;     // IND_NAME
constexpr std::int32_t kMrgDate = 86;    // MRG_DATE_0
constexpr std::int32_t kMrgPlace = 89;   // MRG_LINE_0
constexpr std::int32_t kMrgStatus = 95;  // MRG_STATUS
constexpr std::int32_t kMrgKind = 96;    // MRG_KIND
constexpr std::int32_t kMrgRefNum = 97;  // MRG_REF_NUM
constexpr int kSexFemale = 2;
constexpr int kGridCellControl = 1004;  // the grid's cell editors and hosted controls

constexpr UINT kStrNameNeeded = 1322;
constexpr UINT kStrNotesCaption = 1353;  // "Marriage Notes - %s"
constexpr UINT kStrNoSpouse = 1384;
constexpr UINT kStrNoSpouseNumbered = 1385;
constexpr UINT kStrNotesHeading = 1396;  // "Notes about Marriage of %s:"
constexpr UINT kStrCoupleAnd = 1397;     // " and "
constexpr UINT kStrMarried = 1368;
constexpr UINT kStrNone = 1377;
// The items of the two status lists. Selections are found by text and not by position, so nothing
// here relies on the order. Each list must keep the fallback that Refresh names for it, 1368 for
// the beginning and 1377 for the ending, or an unknown status would leave the box with no
// selection.
constexpr UINT kBeginStatuses[] = {1369, 1368, 1372, 1370, 1373, 1371, 1367};
constexpr UINT kEndStatuses[] = {1374, 1375, 1376, 1377, 1378, 1379, 1382, 1380, 1381};

constexpr int kRefNumMax = 11;
constexpr int kDateMax = kDataEntryDateMax;
constexpr int kPlaceMax = kDataEntryPlaceMax;
constexpr int kFactNameMax = kDataEntryFactNameMax;
constexpr int kSpouseMax = 48;
// The reference number's buffer: its 11 characters and the zero.
constexpr std::uint32_t kRefNumBuffer = kRefNumMax + 1;

// The statuses last read from a marriage, kept for every page: a selection that shows the same
// text is no change.
std::string& last_begin_status() {
  static std::string text;
  return text;
}
std::string& last_end_status() {
  static std::string text;
  return text;
}

// A std::string must not be built from a null pointer, so a null answer from the main program
// becomes the empty string here. The result is also a copy that no longer depends on the pointer.
std::string text_of(const char* text) { return text != nullptr ? text : ""; }

// The item of the list whose text begins with `text`, or the fallback's.
int item_starting(const CComboBox& list, const std::string& text, const std::string& fallback) {
  // FindString matches a prefix, and a start of -1 searches from the top. An empty text would
  // match the first item, so it goes straight to the fallback. If the fallback is not in the list
  // either, the result is -1, which SetCurSel takes as no selection.
  const int at = text.empty() ? -1 : list.FindString(-1, text.c_str());
  return at >= 0 ? at : list.FindStringExact(-1, fallback.c_str());
}

}  // namespace

// ---- Marriage Notes ----

BEGIN_MESSAGE_MAP(CMarriageNotesDlg, CDialog)
ON_WM_CTLCOLOR()
ON_MESSAGE(kMsgFocusFirstField, &CMarriageNotesDlg::OnFocusNotes)
END_MESSAGE_MAP()

CMarriageNotesDlg::CMarriageNotesDlg(DataEntryContext* context)
    : CDialog(224, nullptr), m_context(context), m_brush(CreateSolidBrush(kDataPageColor)) {}

// OnCtlColor lends this brush to Windows for painting, so it has to live as long as the dialog's
// window and is freed only here.
CMarriageNotesDlg::~CMarriageNotesDlg() {
  if (m_brush != nullptr) DeleteObject(m_brush);
}

// Builds the couple's name for the caption and the heading, then loads the notes. A spouse that is
// absent or has no name leaves the individual's name alone, without the " and ".
BOOL CMarriageNotesDlg::OnInitDialog() {
  CDialog::OnInitDialog();
  const MfcServiceTable& svc = m_context->services;
  FamilyFile* file = m_context->file;
  const std::string name =
      text_of(mfcreq::Ind_GetFactText::Ask(svc, file, m_context->individual, kIndName));
  const std::uint32_t spouse =
      mfcreq::Mrg_GetSpouseOf::Ask(svc, file, m_context->individual, m_context->marriage);
  const std::string spouse_name =
      spouse != 0 ? text_of(mfcreq::Ind_GetFactText::Ask(svc, file, spouse, kIndName)) : "";
  const std::string couple =
      spouse_name.empty() ? name : name + AfxLoadString(kStrCoupleAnd) + spouse_name;
  SetWindowText(DataEntry_Format(AfxLoadString(kStrNotesCaption), {couple}).c_str());
  ::SetDlgItemText(m_hWnd, 1349,
                   DataEntry_Format(AfxLoadString(kStrNotesHeading), {couple}).c_str());
  // The buffer is filled with zeros first and its last byte is forced to zero after the call, so
  // m_loaded.data() can be used as a C string even when the notes fill all 64001 bytes.
  m_loaded.assign(kMrgNotesBuffer, '\0');
  m_cut = mfcreq::Notes_GetMrgText::Ask(svc, file, m_context->marriage, m_loaded.data(),
                                        kMrgNotesBuffer) == kMfcCopyCut;
  m_loaded.back() = '\0';
  HWND notes = GetDlgItemHandle(1348);
  ::SendMessage(notes, EM_LIMITTEXT, kMrgNotesBuffer - 1, 0);
  ::SetWindowText(notes, m_loaded.data());
  // Notes that were cut stay in an enabled box, so that they can still be scrolled and selected.
  // Only a read-only file disables the box as well.
  if (m_context->read_only != 0 || m_cut) {
    ::SendMessage(notes, EM_SETREADONLY, TRUE, 0);
    if (m_context->read_only != 0) ::EnableWindow(notes, FALSE);
  }
  // Posted and not called, because returning TRUE lets Windows set the initial focus after this
  // method. The message arrives later, so its focus and caret position are the ones that last.
  PostMessage(kMsgFocusFirstField);
  return TRUE;
}

// Puts the caret behind the last character with nothing selected. Both ends of the selection,
// 64001, lie past the longest text the box accepts, and the edit control brings them back to the
// end of the text.
LRESULT CMarriageNotesDlg::OnFocusNotes(WPARAM, LPARAM) {
  HWND notes = GetDlgItemHandle(1348);
  ::SetFocus(notes);
  ::SendMessage(notes, EM_SETSEL, kMrgNotesBuffer, kMrgNotesBuffer);
  return 0;
}

// Writes the notes only if they differ from what was loaded, and never when they were cut or the
// file is read-only. An emptied box counts as a change and is stored as empty text.
void CMarriageNotesDlg::OnOK() {
  if (m_context->read_only == 0 && !m_cut) {
    const int length = ::GetWindowTextLength(GetDlgItemHandle(1348));
    std::string text(static_cast<std::size_t>(length) + 1, '\0');
    ::GetWindowText(GetDlgItemHandle(1348), text.data(), length + 1);
    // Drops the terminating zero from the string's length, without which the comparison below
    // would always see a change. For "abc" the buffer has 4 bytes and the string ends with length
    // 3.
    text.resize(std::strlen(text.c_str()));
    if (text != m_loaded.data()) {
      mfcreq::Notes_SetMrgText::Ask(m_context->services, m_context->file, m_context->individual,
                                    m_context->marriage, text.c_str(), 1);
    }
  }
  CDialog::OnOK();
}

// An edit control that is disabled or read-only asks for its colour as a static, so the notes box
// gets the page's colour when it cannot be edited and the window colour otherwise. The system
// brush is shared and must not be deleted; m_brush belongs to the dialog.
HBRUSH CMarriageNotesDlg::OnCtlColor(HDC dc, CWnd*, UINT ctl_type) {
  if (ctl_type == CTLCOLOR_EDIT) return GetSysColorBrush(COLOR_WINDOW);
  if (ctl_type == CTLCOLOR_STATIC) SetBkMode(dc, TRANSPARENT);
  return m_brush;
}

// ---- The page ----

BEGIN_MESSAGE_MAP(CMarriagePage, CFactGridPage)
ON_BN_CLICKED(kIdMrgDateCalc, &CMarriagePage::OnDateCalc)
ON_EN_KILLFOCUS(kIdMrgDate, &CMarriagePage::OnDateKillFocus)
ON_EN_KILLFOCUS(kIdMrgPlace, &CMarriagePage::OnPlaceKillFocus)
ON_EN_KILLFOCUS(kIdMrgRefNum, &CMarriagePage::OnRefNumKillFocus)
ON_CBN_SELCHANGE(kIdMrgSpouse, &CMarriagePage::OnSpouseChosen)
ON_CBN_KILLFOCUS(kIdMrgSpouse, &CMarriagePage::OnSpouseKillFocus)
ON_CBN_EDITUPDATE(kIdMrgSpouse, &CMarriagePage::OnSpouseEditUpdate)
ON_CBN_EDITCHANGE(kIdMrgFactName, &CMarriagePage::OnFactNameEdited)
ON_CBN_SELCHANGE(kIdMrgFactName, &CMarriagePage::OnFactNameChosen)
ON_CBN_KILLFOCUS(kIdMrgFactName, &CMarriagePage::OnFactNameKillFocus)
ON_CBN_SELCHANGE(kIdMrgBeginStatus, &CMarriagePage::OnBeginStatus)
ON_CBN_SELCHANGE(kIdMrgEndStatus, &CMarriagePage::OnEndStatus)
ON_EN_CHANGE(kIdMrgFactDate, &CMarriagePage::OnFactTextChanged)
ON_EN_CHANGE(kIdMrgFactComment, &CMarriagePage::OnFactTextChanged)
ON_BN_CLICKED(kIdMrgNotes, &CMarriagePage::OnNotesButton)
ON_BN_CLICKED(kIdMrgAddFact, &CMarriagePage::OnAddFact)
ON_NOTIFY(GVN_CHANGED, kIdMrgGrid, &CMarriagePage::OnGridChanged)
ON_NOTIFY(GVN_FOCUSED, kIdMrgGrid, &CMarriagePage::OnGridFocused)
ON_MESSAGE(kMsgRefreshIndicators, &CMarriagePage::OnRefreshIndicators)
ON_MESSAGE(kMsgCommitControl, &CMarriagePage::OnCommit)
END_MESSAGE_MAP()

CMarriagePage::CMarriagePage()
    : CFactGridPage(223, {kIdMrgFactName, kIdMrgFactDate, kIdMrgFactComment, kIdMrgAddFact,
                          kIdMrgDateCalc, kIdMrgGrid, kIdMrgGridPlace, 0}) {}

CMarriagePage::~CMarriagePage() { ReleasePage(); }

// Each DDV_MaxChars applies to the DDX_Text just before it, so the pairs must stay together.
// m_date, m_place and m_refNum are also the values OnCommit compares the boxes with. Calling
// UpdateData(TRUE) before a commit would therefore make an edited field look unchanged.
void CMarriagePage::DoDataExchange(CDataExchange* dx) {
  CDataPropPage::DoDataExchange(dx);
  DDX_Control(dx, kIdMrgEndStatus, m_endStatus);
  DDX_Control(dx, kIdMrgBeginStatus, m_beginStatus);
  DDX_Control(dx, kIdMrgFactName, m_factName);
  DDX_Control(dx, kIdMrgSpouse, m_spouse);
  DDX_Control(dx, kIdMrgNotes, m_notes);
  DDX_Text(dx, kIdMrgRefNum, m_refNum);
  DDV_MaxChars(dx, m_refNum, kRefNumMax);
  DDX_Text(dx, kIdMrgDate, m_date);
  DDV_MaxChars(dx, m_date, kDateMax);
  DDX_Text(dx, kIdMrgPlace, m_place);
  DDV_MaxChars(dx, m_place, kPlaceMax);
  DDX_Text(dx, kIdMrgFactDate, m_factDate);
  DDV_MaxChars(dx, m_factDate, kDateMax);
  DDX_Text(dx, kIdMrgFactComment, m_factComment);
  DDV_MaxChars(dx, m_factComment, kPlaceMax);
}

// The base call comes first because it attaches the combo members used below. The grid, the source
// indicators and the status items must all exist before LoadMarriages, which fills or selects in
// each of them.
BOOL CMarriagePage::OnInitDialog() {
  CDataPropPage::OnInitDialog();
  m_initialised = TRUE;
  m_suppress = FALSE;
  CreateGrid();
  m_spouseSources.CreateBesideControl(&m_spouse, kIdMrgSpouseSources);
  m_placeSources.CreateBesideControl(CWnd::FromHandle(GetDlgItemHandle(kIdMrgPlace)),
                                     kIdMrgPlaceSources);
  m_spouseSources.m_context = m_context;
  m_placeSources.m_context = m_context;
  m_beginStatus.ResetContent();
  for (UINT text : kBeginStatuses) m_beginStatus.AddString(AfxLoadString(text).c_str());
  m_endStatus.ResetContent();
  for (UINT text : kEndStatuses) m_endStatus.AddString(AfxLoadString(text).c_str());
  m_spouse.LimitText(kSpouseMax);
  LoadMarriages();
  return TRUE;
}

// Without a marriage everything here is disabled. In a read-only file the spouse list, the notes
// button and the date calculator stay enabled, so that another marriage can be picked and its
// notes opened. The methods behind them must check read_only themselves before storing.
void CMarriagePage::Enable() {
  const bool has_marriage = m_context->marriage != 0;
  const BOOL editable = m_context->read_only == 0 && has_marriage;
  for (int id : {kIdMrgEndStatus, kIdMrgBeginStatus, kIdMrgFactName, kIdMrgRefNum, kIdMrgDate,
                 kIdMrgPlace, kIdMrgFactDate, kIdMrgFactComment, kIdMrgAddFact}) {
    ::EnableWindow(GetDlgItemHandle(id), editable);
  }
  for (int id : {kIdMrgSpouse, kIdMrgNotes, kIdMrgDateCalc}) {
    ::EnableWindow(GetDlgItemHandle(id), has_marriage ? TRUE : FALSE);
  }
}

// Finds the item by the marriage kept in its item data. The result is empty if the marriage is not
// in the list.
std::string CMarriagePage::SpouseItemText(std::uint32_t marriage) const {
  for (int i = 0; i < m_spouse.GetCount(); ++i) {
    if (m_spouse.GetItemData(i) == marriage) return m_spouse.GetLBText(i);
  }
  return {};
}

// Rebuilds the spouse list and then has Refresh load the current marriage. Refresh calls back here
// when there is no marriage; that branch clears the page and returns before Refresh is reached, so
// the two do not call each other endlessly.
void CMarriagePage::LoadMarriages() {
  Enable();
  FamilyFile* file = m_context->file;
  const std::uint32_t me = m_context->individual;
  if (m_context->marriage == 0) {
    m_spouse.SetCurSel(-1);
    m_beginStatus.SetCurSel(-1);
    m_endStatus.SetCurSel(-1);
    m_date.clear();
    m_place.clear();
    m_refNum.clear();
    SetFactEntry("");
    m_spouseSources.Bind(m_context, kIndName, 0);
    m_spouseSources.m_individual = 0;
    m_spouseSources.Refresh();
    m_placeSources.Bind(m_context, kMrgPlace, 0);
    if (m_grid != nullptr) m_grid->RemoveAllCells();
    UpdateData(FALSE);
    return;
  }
  m_spouse.ResetContent();
  // Only the low 16 bits hold the count, so 0x10002 would mean 2 marriages. Marriages are asked
  // for by number starting at 1.
  const std::uint32_t marriages = mfcreq::Ind_GetMarriageCount::Ask(svc(), file, me) & 0xFFFF;
  int unnamed = 0;
  for (std::uint32_t i = 1; i <= marriages; ++i) {
    const std::uint32_t marriage = mfcreq::Ind_GetMarriage::Ask(svc(), file, me, i);
    const std::uint32_t spouse = mfcreq::Mrg_GetSpouseOf::Ask(svc(), file, me, marriage);
    std::string text;
    if (spouse != 0) {
      text = text_of(mfcreq::Ind_GetFactText::Ask(svc(), file, spouse, kIndName));
    } else if (++unnamed == 1) {
      text = AfxLoadString(kStrNoSpouse);
    } else {
      text = AfxLoadString(kStrNoSpouseNumbered);
      if (const auto at = text.find("%d"); at != std::string::npos) {
        text.replace(at, 2, std::to_string(unnamed));
      }
    }
    const int at = m_spouse.AddString(text.c_str());
    // The item data ties an item to its marriage, and every later lookup goes by it. It is set at
    // the index AddString returned, which in a sorted list need not be the last one.
    m_spouse.SetItemData(at, marriage);
  }
  char typed[kFactNameMax + 1] = {};
  ::GetWindowText(m_factName.m_hWnd, typed, sizeof typed);
  SetFactEntry(DataEntry_Trimmed(typed));
  Refresh();
  m_spouse.SetFocus();
}

// Replaces everything shown with what the main program now holds, including the fact entry line.
// Anything typed must be stored before this is called, or it is lost.
void CMarriagePage::Refresh() {
  if (m_context->marriage == 0) {
    LoadMarriages();
    return;
  }
  FamilyFile* file = m_context->file;
  const std::uint32_t me = m_context->individual;
  const std::uint32_t marriage = m_context->marriage;
  // The kinds of the previous load are released before BuildRows hands over a new block through
  // m_kinds. The pointer and both counts are reset first, so that nothing of the last marriage
  // remains if the call fills in nothing.
  if (m_kinds != nullptr) {
    mfcreq::Huge_Free::Ask(svc(), m_kinds);
    m_kinds = nullptr;
  }
  m_kindCount = 0;
  m_rowCount = 0;
  mfcreq::FactSvc_BuildRows::Ask(svc(), file, me, marriage, &m_kinds, &m_kindCount, m_facts,
                                 &m_rowCount, 0);
  int selected = -1;
  for (int i = 0; i < m_spouse.GetCount(); ++i) {
    if (m_spouse.GetItemData(i) == marriage) selected = i;
  }
  m_spouse.SetCurSel(selected);
  m_spouseSources.Bind(m_context, kIndName, 0);
  m_spouseSources.m_individual = mfcreq::Mrg_GetSpouseOf::Ask(svc(), file, me, marriage);
  m_spouseSources.Refresh();

  const std::int32_t kind = mfcreq::Mrg_GetKind::Ask(svc(), file, marriage, kMrgKind);
  // The status is remembered as the main program's text, since StatusChosen compares the picked
  // item's text with it. The item shown is the one that begins with this text, or "married" when
  // there is none.
  last_begin_status() = text_of(mfcreq::FldValue_KindText::Ask(svc(), kind, 0));
  m_beginStatus.SetCurSel(
      item_starting(m_beginStatus, last_begin_status(), AfxLoadString(kStrMarried)));
  m_date = text_of(mfcreq::Mrg_GetFactText::Ask(svc(), file, marriage, kMrgDate));
  m_place = text_of(mfcreq::Mrg_GetFactText::Ask(svc(), file, marriage, kMrgPlace));
  m_placeSources.Bind(m_context, kMrgPlace, 0);
  const std::int32_t status = mfcreq::Mrg_GetStatus::Ask(svc(), file, marriage, kMrgStatus);
  last_end_status() = text_of(mfcreq::FldValue_StatusText::Ask(svc(), status, 0));
  m_endStatus.SetCurSel(item_starting(m_endStatus, last_end_status(), AfxLoadString(kStrNone)));
  m_refNum = text_of(mfcreq::Mrg_GetFactText::Ask(svc(), file, marriage, kMrgRefNum));

  m_factName.ResetContent();
  m_factDate.clear();
  m_factComment.clear();
  for (int id : {kIdMrgFactDate, kIdMrgFactComment, kIdMrgAddFact}) {
    ::EnableWindow(GetDlgItemHandle(id), FALSE);
  }
  for (std::uint32_t i = 0; i < m_kindCount; ++i) {
    char label[128] = {};
    // The call returns zero for a kind that is not to be offered, and the list skips it. The last
    // byte of the label is set to zero in case the text filled the buffer.
    if (mfcreq::FactSvc_OfferedTypeLabel::Ask(svc(), file, me, marriage, m_kinds, i, label) != 0) {
      label[sizeof label - 1] = '\0';
      m_factName.AddString(label);
    }
  }
  FillGrid();
  // Comes last because it copies the strings set above into the boxes.
  UpdateData(FALSE);
}

void CMarriagePage::FillGrid() {
  if (m_grid != nullptr) m_grid->SetEditable(m_context->read_only == 0);
  DataEntry_FillFactsGrid(m_grid, m_context, m_facts, m_rowCount, 0);
}

// Starts the fact entry over: any change of the fact's name empties the date and the comment. An
// empty name disables both boxes and the Add button. With a name the boxes open, but Add stays
// disabled until OnFactTextChanged finds text in one of them.
void CMarriagePage::SetFactEntry(const std::string& text) {
  m_factDate.clear();
  m_factComment.clear();
  ::SetDlgItemText(m_hWnd, kIdMrgFactDate, "");
  ::SetDlgItemText(m_hWnd, kIdMrgFactComment, "");
  const BOOL on = text.empty() ? FALSE : TRUE;
  ::EnableWindow(GetDlgItemHandle(kIdMrgFactDate), on);
  ::EnableWindow(GetDlgItemHandle(kIdMrgFactComment), on);
  if (on) {
    OnFactTextChanged();
  } else {
    ::EnableWindow(GetDlgItemHandle(kIdMrgAddFact), FALSE);
  }
}

// A fact needs a date or a comment before it can be added. Both are trimmed first, so a date of
// blanks with an empty comment leaves the button disabled, while a comment of "x" alone enables
// it.
void CMarriagePage::OnFactTextChanged() {
  char date[kDateMax + 1] = {};
  char comment[kPlaceMax + 1] = {};
  ::GetDlgItemText(m_hWnd, kIdMrgFactDate, date, sizeof date);
  ::GetDlgItemText(m_hWnd, kIdMrgFactComment, comment, sizeof comment);
  const bool any = !DataEntry_Trimmed(date).empty() || !DataEntry_Trimmed(comment).empty();
  ::EnableWindow(GetDlgItemHandle(kIdMrgAddFact), any ? TRUE : FALSE);
}

void CMarriagePage::OnFactNameEdited() {
  char typed[kFactNameMax + 1] = {};
  ::GetWindowText(m_factName.m_hWnd, typed, sizeof typed);
  SetFactEntry(DataEntry_Trimmed(typed));
}

void CMarriagePage::OnFactNameChosen() {
  const int at = m_factName.GetCurSel();
  SetFactEntry(at >= 0 ? m_factName.GetLBText(at) : std::string());
}

// Has the main program check the typed name. On a refusal, the clearing and the return of the
// focus are posted to OnCommit, because the focus is still moving while this notification runs.
// The message is posted directly, so the tests in PostCommit do not apply.
void CMarriagePage::OnFactNameKillFocus() {
  char typed[kFactNameMax + 1] = {};
  ::GetWindowText(m_factName.m_hWnd, typed, sizeof typed);
  const std::string name = DataEntry_Trimmed(typed);
  if (name.empty() || m_context->marriage == 0) return;
  if (mfcreq::FactName_CheckKind::Ask(svc(), m_hWnd, m_context->file, m_context->individual,
                                      m_context->marriage, name.c_str(), 0, m_kindCount) == 0) {
    PostMessage(kMsgCommitControl, kIdMrgFactName);
  }
}

// The commit is posted so that it runs after the focus change is complete; it may refresh the page
// or open a message box, which would disturb a focus change under way. While OnKillActive holds
// m_suppress, nothing is posted, since it commits the focused field itself.
void CMarriagePage::PostCommit(int id) {
  if (m_suppress) return;
  // Focus going to another program commits nothing.
  HWND frame = GetAncestor(m_hWnd, GA_ROOT);
  if (GetForegroundWindow() != frame) return;
  PostMessage(kMsgCommitControl, static_cast<WPARAM>(id));
}

// Copies the text into a writable buffer of at least buffer_size bytes and cuts it to buffer_size
// - 1 characters. A reference number of 11 characters with a size of 12 fills bytes 0 to 10 and
// has its zero at byte 11. buffer_size must be at least 1.
void CMarriagePage::StoreMarriageField(std::int32_t field, const std::string& text,
                                       std::uint32_t buffer_size) {
  std::vector<char> buffer(std::max<std::size_t>(buffer_size, text.size() + 1), '\0');
  std::memcpy(buffer.data(), text.c_str(), std::min<std::size_t>(text.size(), buffer_size - 1));
  buffer[buffer_size - 1] = '\0';
  mfcreq::Mrg_SetFieldFromText::Ask(svc(), m_context->file, m_context->marriage, field,
                                    buffer.data(), m_hWnd, 1);
}

// Stores one field, named by its control. The marriage is checked again because a posted message
// can arrive after it is gone. The text is compared with the value last loaded, so leaving a field
// unchanged writes nothing; after a store, Refresh loads the value as the main program kept it.
LRESULT CMarriagePage::OnCommit(WPARAM id, LPARAM) {
  if (m_context->marriage == 0) return 0;
  char text[kPlaceMax + 1] = {};
  switch (static_cast<int>(id)) {
    case kIdMrgSpouse:
      CommitSpouse();
      break;
    case kIdMrgDate:
      ::GetDlgItemText(m_hWnd, kIdMrgDate, text, sizeof text);
      if (m_context->read_only != 0 || text == m_date) break;
      StoreMarriageField(kMrgDate, text, kMfcCellText);
      mfcreq::FactSvc_CheckCouple::Ask(svc(), m_hWnd, m_context->file, m_context->marriage);
      Refresh();
      break;
    case kIdMrgPlace:
      ::GetDlgItemText(m_hWnd, kIdMrgPlace, text, sizeof text);
      if (m_context->read_only != 0 || text == m_place) break;
      StoreMarriageField(kMrgPlace, text, kMfcCellText);
      Refresh();
      break;
    case kIdMrgRefNum:
      ::GetDlgItemText(m_hWnd, kIdMrgRefNum, text, sizeof text);
      if (m_context->read_only != 0 || text == m_refNum) break;
      // The whole number and its zero: 11 characters fit.
      StoreMarriageField(kMrgRefNum, text, kRefNumBuffer);
      Refresh();
      break;
    case kIdMrgFactName:
      // A fact name the main program refused: typed again from nothing.
      ::SetWindowText(m_factName.m_hWnd, "");
      m_factName.SetFocus();
      SetFactEntry("");
      break;
    default:
      break;
  }
  return 0;
}

// Names the spouse of the current marriage, making the individual first if there is none. The
// typed text is compared with the list item, so the "no spouse" text left as it stands does not
// become a name.
void CMarriagePage::CommitSpouse() {
  char typed[kSpouseMax + 1] = {};
  ::GetWindowText(m_spouse.m_hWnd, typed, sizeof typed);
  const std::string shown = SpouseItemText(m_context->marriage);
  // An emptied name is not stored: the page refuses to be left until a name is typed, and the
  // spouse keeps the name it had.
  if (typed == shown || m_context->read_only != 0 || DataEntry_Trimmed(typed).empty()) return;
  FamilyFile* file = m_context->file;
  const std::uint32_t me = m_context->individual;
  const std::uint32_t marriage = m_context->marriage;
  std::uint32_t spouse = mfcreq::Mrg_GetSpouseOf::Ask(svc(), file, me, marriage);
  if (spouse == 0) {
    // The new spouse gets the other sex: if the individual is female (2), a person of sex 1 is
    // made and attached with 1, otherwise one of sex 2 attached with 0. An individual of any sex
    // other than 2 is treated as the husband.
    const bool i_am_wife = mfcreq::Ind_GetSex::Ask(svc(), file, me) == kSexFemale;
    spouse = mfcreq::Fam_NewIndividual::Ask(svc(), file, i_am_wife ? 1 : 2);
    mfcreq::Fam_AttachSpouse::Ask(svc(), file, spouse, marriage, i_am_wife ? 1 : 0, 1);
  }
  char name[kMfcCellText] = {};
  std::strncpy(name, typed, sizeof name - 1);
  mfcreq::FactSvc_SetName::Ask(svc(), m_hWnd, file, spouse, marriage, kIndName, 0, name,
                               m_context->name_keys);
  // The name is read back because the main program may store it differently from what was typed.
  const std::string stored = text_of(mfcreq::Ind_GetFactText::Ask(svc(), file, spouse, kIndName));
  for (int i = 0; i < m_spouse.GetCount(); ++i) {
    if (m_spouse.GetItemData(i) != marriage) continue;
    // The text of a combo item cannot be changed in place, so the item is deleted and inserted
    // again at the same index. Its item data goes with the deletion and must be set again, or
    // Refresh would no longer find the marriage.
    m_spouse.DeleteString(i);
    const int at = m_spouse.InsertString(i, stored.c_str());
    m_spouse.SetItemData(at, marriage);
    break;
  }
  Refresh();
  m_context->relatives_changed = 1;
}

// Picking an item switches the whole dialog's context to that marriage; it does not change who the
// spouse is. Only typing a name does that, through CommitSpouse.
void CMarriagePage::OnSpouseChosen() {
  const int at = m_spouse.GetCurSel();
  if (at < 0) return;
  m_context->marriage = static_cast<std::uint32_t>(m_spouse.GetItemData(at));
  Refresh();
  m_context->relatives_changed = 1;
}

// The list stays enabled in a read-only file so that marriages can be picked, which also leaves
// its edit field open to typing. Each edit is undone here by selecting the current item again.
void CMarriagePage::OnSpouseEditUpdate() {
  if (m_context->read_only == 0) return;
  // Nothing may be typed: the current marriage's item comes back.
  for (int i = 0; i < m_spouse.GetCount(); ++i) {
    if (m_spouse.GetItemData(i) == m_context->marriage) m_spouse.SetCurSel(i);
  }
}

// Stores the picked status if its text differs from the one last read. Refresh runs in either
// case, so in a read-only file the list returns to the stored status.
void CMarriagePage::StatusChosen(bool beginning) {
  CComboBox& list = beginning ? m_beginStatus : m_endStatus;
  const int at = list.GetCurSel();
  if (at < 0 || m_context->marriage == 0) return;
  const std::string text = list.GetLBText(at);
  if (text != (beginning ? last_begin_status() : last_end_status()) && m_context->read_only == 0) {
    StoreMarriageField(beginning ? kMrgKind : kMrgStatus, text, kMfcCellText);
  }
  Refresh();
}

void CMarriagePage::OnNotesButton() {
  CMarriageNotesDlg notes(m_context);
  notes.DoModal();
}

void CMarriagePage::OnAddFact() {
  if (m_context->marriage == 0 || m_context->read_only != 0) return;
  char name[kMfcCellText] = {};
  char date[kMfcCellText] = {};
  char comment[kMfcCellText] = {};
  ::GetWindowText(m_factName.m_hWnd, name, kFactNameMax + 1);
  ::GetDlgItemText(m_hWnd, kIdMrgFactDate, date, sizeof date);
  ::GetDlgItemText(m_hWnd, kIdMrgFactComment, comment, sizeof comment);
  AddFact(DataEntry_Trimmed(name), DataEntry_Trimmed(date), DataEntry_Trimmed(comment));
}

// Brings the source marks of the spouse, the place and the grid rows up to date without loading
// the marriage again.
void CMarriagePage::RefreshIndicators() {
  m_spouseSources.Refresh();
  m_placeSources.Refresh();
  DataEntry_RefreshGridSources(m_grid);
}

// Tells the calculator which date it was opened from. From the marriage date it passes field 86
// and value 0; from column 1 of a grid row it passes that row's type and value; from anywhere else
// both stay 0. A cell editor counts as the grid because its parent is the grid's window.
void CMarriagePage::OnDateCalc() {
  std::int32_t field = 0;
  std::uint32_t value = 0;
  HWND before = m_beforeCalc;
  if (before != nullptr && m_grid != nullptr &&
      (before == m_grid->m_hWnd || ::GetParent(before) == m_grid->m_hWnd) && m_focusCol == 1 &&
      m_focusRow >= 0) {
    const auto r = static_cast<std::uint32_t>(m_focusRow);
    field = mfcreq::FactSvc_RowType::Ask(svc(), m_facts, r);
    value = static_cast<std::uint32_t>(mfcreq::FactSvc_RowValue::Ask(svc(), m_facts, r));
  } else if (before == GetDlgItemHandle(kIdMrgDate)) {
    field = kMrgDate;
  }
  mfcreq::DateCalc_Run::Ask(svc(), m_hWnd, m_context->marriage, 1, 0, field, 0, value);
  ::SetFocus(before != nullptr && IsWindow(before) ? before : GetDlgItemHandle(kIdMrgDateCalc));
}

BOOL CMarriagePage::OnSetActive() {
  ShowCalcBitmap();
  return CPropertyPage::OnSetActive();
}

// Commits the focused field before the page is left, and refuses to leave while the spouse's name
// is empty. With no marriage there is nothing to commit or to name, so both steps are skipped.
BOOL CMarriagePage::OnKillActive() {
  if (m_context->marriage != 0) {
    m_suppress = TRUE;
    HWND focus = ::GetFocus();
    int id = focus != nullptr ? ::GetDlgCtrlID(focus) : 0;
    // The edit field inside a combo answers for the combo.
    if (focus != nullptr && ::GetParent(focus) == m_spouse.m_hWnd) id = kIdMrgSpouse;
    if (focus != nullptr && ::GetParent(focus) == m_factName.m_hWnd) id = kIdMrgFactName;
    // Sent and not posted, so that the store is finished before the name is checked and the page
    // goes. The fact name is left out because its commit only clears the entry and takes the focus
    // back.
    if (id != 0 && id != kIdMrgFactName) SendMessage(kMsgCommitControl, static_cast<WPARAM>(id));
    m_suppress = FALSE;
    char typed[kSpouseMax + 1] = {};
    ::GetWindowText(m_spouse.m_hWnd, typed, sizeof typed);
    if (DataEntry_Trimmed(typed).empty()) {
      ::MessageBox(m_hWnd, AfxLoadString(kStrNameNeeded).c_str(),
                   AfxLoadString(kStrProductName).c_str(), MB_OK | MB_ICONEXCLAMATION);
      m_spouse.SetFocus();
      return FALSE;
    }
  }
  // Reached only when the page may be left; a refusal above keeps the bitmap that OnSetActive put
  // up.
  DropCalcBitmap();
  return CPropertyPage::OnKillActive();
}

// Sees messages before the controls do. The focus must be noted here, since by the time the button
// reports its click it has the focus itself. Ctrl+S opens the sources of the focused field, and
// returning TRUE keeps the character from reaching the edit control.
BOOL CMarriagePage::PreTranslateMessage(MSG* msg) {
  if (m_hWnd == nullptr) return CDataPropPage::PreTranslateMessage(msg);
  // The control that had the focus before the date calculator's button took it.
  if (msg->message == WM_LBUTTONDOWN && msg->hwnd == GetDlgItemHandle(kIdMrgDateCalc)) {
    m_beforeCalc = ::GetFocus();
  }
  if (msg->message == WM_CHAR && msg->wParam == 19) {  // Ctrl+S
    HWND target = msg->hwnd;
    if (::GetParent(target) == m_spouse.m_hWnd) {
      m_spouseSources.OnClicked();
      return TRUE;
    }
    // The key is consumed for the grid even when no row has the focus, in which case nothing is
    // opened.
    if (m_grid != nullptr &&
        (target == m_grid->m_hWnd || ::GetDlgCtrlID(target) == kGridCellControl)) {
      if (m_focusRow >= 0) {
        ClickFocusedSources();
        ClickFocusedCell(false);
      }
      return TRUE;
    }
    if (target == GetDlgItemHandle(kIdMrgDate) || target == GetDlgItemHandle(kIdMrgPlace)) {
      m_placeSources.OnClicked();
      return TRUE;
    }
  }
  return CDataPropPage::PreTranslateMessage(msg);
}
