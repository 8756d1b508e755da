// The Likely Matches dialog. Each row keeps in its check-box cell the position of its pair in the
// caller's list; the pair's flags are always read again through the services, since a decision
// taken in the comparison (or a merge that touched another pair) changes them behind the grid.
#include "gvxmfc/merge/likely_matches_dlg.h"

#include <cstdio>
#include <string>

#include "gvxmfc/grid/grid_cell.h"
#include "gvxmfc/grid/grid_ctrl.h"
#include "platform/mfc/app.h"
#include "platform/win/cursor.h"
#include "platform/win/dialog.h"
#include "platform/win/focus.h"
#include "platform/win/gdi_types.h"
#include "platform/win/message_box.h"
#include "platform/win/message_queue.h"
#include "platform/win/sys_color.h"
#include "platform/win/window.h"

namespace {

// Shows the likely pairs in a grid, lets the user tick pairs or settle one through the comparison,
// and records the outcome in the caller's list. OnInitDialog has to create the grid and read both
// counts before FillGrid can build rows; after that the handlers work from the grid's check state
// and the stored pair flags. A click in the last column enters RunDetails, which can walk down
// through further rows in one go. UpdateOkText runs after changes to the checks, so that the
// button's wording agrees with them.
constexpr int kIdSelectAll = 3;
constexpr int kIdSelectNone = 4;
constexpr int kIdHelp = 9;
constexpr int kIdSentence = 1314;
constexpr int kIdGridPlace = 1315;
constexpr int kIdFirstHeading = 1316;
constexpr int kIdSecondHeading = 1317;
constexpr int kIdGrid = 1394;
constexpr LPARAM kHelpLikely = 20200000;

constexpr UINT kStrProduct = 134;
constexpr UINT kStrSentence = 1420;
constexpr UINT kStrToBeMerged = 1421;
constexpr UINT kStrInYourFile = 1422;
constexpr UINT kStrFirst = 1423;
constexpr UINT kStrSecond = 1424;
constexpr UINT kStrContinue = 1425;
constexpr UINT kStrMergeSelected = 1426;
constexpr UINT kStrDetails = 1427;
constexpr UINT kStrMerged = 1428;
constexpr UINT kStrStatusChanged = 1429;
constexpr UINT kStrPairText = 1430;
constexpr UINT kStrEmpty = 1431;
constexpr UINT kStrConflictMark = 1432;
// The main program's question before the review is cancelled.
constexpr std::uint32_t kStrCancelQuestion = 93291;

constexpr std::int32_t kIndBirthDate = 8;  // IND_DATE_0

constexpr int kColCheck = 0;
constexpr int kColDetails = 3;
// One width for each column; FillGrid loops over the same four columns, so the array and that
// count must change together.
constexpr int kColumnWidths[] = {35, 200, 200, 65};
constexpr UINT kNameFormat = DT_LEFT | DT_SINGLELINE | DT_VCENTER | DT_END_ELLIPSIS;
constexpr UINT kDetailsFormat = DT_CENTER | DT_SINGLELINE | DT_VCENTER;

const char* text_or_empty(const char* text) { return text != nullptr ? text : ""; }

// A library string with up to three %-fields filled in order.
template <typename... Args>
std::string format_string(UINT id, Args... args) {
  // The arguments must match the string's %-fields in type and order; the text comes from
  // resources, so the compiler cannot check them.
  const std::string form = AfxLoadString(id);
  const int length = std::snprintf(nullptr, 0, form.c_str(), args...);
  if (length <= 0) return {};
  // One byte more than measured, for the terminator snprintf writes; the resize below drops it
  // again.
  std::string text(static_cast<std::size_t>(length) + 1, '\0');
  std::snprintf(text.data(), text.size(), form.c_str(), args...);
  text.resize(static_cast<std::size_t>(length));
  return text;
}

}  // namespace

BEGIN_MESSAGE_MAP(CLikelyMatchesDlg, CDialog)
ON_BN_CLICKED(kIdSelectAll, &CLikelyMatchesDlg::OnSelectAll)
ON_BN_CLICKED(kIdSelectNone, &CLikelyMatchesDlg::OnSelectNone)
ON_BN_CLICKED(kIdHelp, &CLikelyMatchesDlg::OnHelp)
ON_WM_HELPINFO()
ON_MESSAGE(WM_SETCURSOR, &CLikelyMatchesDlg::OnSetCursorMsg)
ON_MESSAGE(WM_MOUSEMOVE, &CLikelyMatchesDlg::OnMouseMoveMsg)
ON_NOTIFY(GVN_CHANGED, kIdGrid, &CLikelyMatchesDlg::OnGridCell)
ON_NOTIFY(GVN_CLICKED, kIdGrid, &CLikelyMatchesDlg::OnGridCell)
ON_NOTIFY(GVN_HOTTRACK, kIdGrid, &CLikelyMatchesDlg::OnGridHotTrack)
END_MESSAGE_MAP()

CLikelyMatchesDlg::~CLikelyMatchesDlg() {
  // The dialog owns the grid. The pointer is null if OnInitDialog did not run or could not create
  // it.
  if (m_grid != nullptr) {
    m_grid->RemoveAllCells();
    delete m_grid;
    m_grid = nullptr;
  }
}

BOOL CLikelyMatchesDlg::OnInitDialog() {
  CDialog::OnInitDialog();
  RECT place{};
  if (HWND placeholder = ::GetDlgItem(m_hWnd, kIdGridPlace); placeholder != nullptr) {
    ::GetWindowRect(placeholder, &place);
    // GetWindowRect answers in screen coordinates while the grid is placed in the dialog's, so the
    // rectangle's two corners are mapped as two points.
    MapWindowPoints(nullptr, m_hWnd, reinterpret_cast<POINT*>(&place), 2);
  }
  m_grid = new CGridCtrl;
  if (!m_grid->Create(place, this, kIdGrid, WS_CHILD | WS_VISIBLE | WS_BORDER)) {
    delete m_grid;
    m_grid = nullptr;
    return FALSE;
  }
  MatchList* list = m_services->match_list;
  // Two counts, because the list may hold cleared entries: m_entries bounds the scan of the list,
  // m_rows the grid. Four entries with one cleared give 4 and 3.
  m_entries = mfcreq::MatchList_Count::Call(m_services->MfcSvc_Navigate, list);
  m_rows = static_cast<int>(mfcreq::MatchList_CountLive::Call(m_services->MfcSvc_Navigate, list));
  m_grid->SetEditable(FALSE);

  // The wording follows the number: 1 fills in "", "is a" and "", while 3 fills in "s", "are" and
  // "es".
  const bool one = m_rows == 1;
  SetDlgItemText(
      m_hWnd, kIdSentence,
      format_string(kStrSentence, m_rows, one ? "" : "s", one ? "is a" : "are", one ? "" : "es")
          .c_str());
  const bool two_files = m_services->two_files != 0;
  SetDlgItemText(m_hWnd, kIdFirstHeading,
                 AfxLoadString(two_files ? kStrToBeMerged : kStrFirst).c_str());
  SetDlgItemText(m_hWnd, kIdSecondHeading,
                 AfxLoadString(two_files ? kStrInYourFile : kStrSecond).c_str());
  FillGrid();
  ::SetFocus(::GetDlgItem(m_hWnd, IDOK));
  // FALSE tells the dialog manager that the focus is already set; TRUE would let it move the focus
  // itself.
  return FALSE;
}

std::string CLikelyMatchesDlg::PairText(std::uint32_t individual, bool conflicts) const {
  FamilyFile* file = m_services->file;
  std::string name = conflicts ? AfxLoadString(kStrConflictMark) : std::string();
  // The name is copied into a string before the date is asked for, so a service that answers both
  // from one buffer cannot overwrite it.
  name += text_or_empty(
      mfcreq::Ind_FormatName::Call(m_services->MfcSvc_Read, file, individual, 0, 1, 1));
  std::string birth = text_or_empty(
      mfcreq::Ind_GetFactText::Call(m_services->MfcSvc_Read, file, individual, kIndBirthDate));
  if (birth.empty()) birth = AfxLoadString(kStrEmpty);
  return format_string(kStrPairText, name.c_str(), birth.c_str());
}

void CLikelyMatchesDlg::FillGrid() {
  m_grid->SetRowCount(m_rows);
  m_grid->SetColumnCount(4);
  for (int c = 0; c < 4; ++c) m_grid->SetColumnWidth(c, kColumnWidths[c]);
  m_grid->StretchColumnsToWidth();
  m_grid->SetColumnResize(FALSE);
  m_grid->SetHotTrackMargins(10, 7);
  int r = 0;
  // Two counters: j walks the list and r moves on only for a live entry, so with entry 1 of three
  // cleared, rows 0 and 1 hold positions 0 and 2. The bound on r keeps the loop inside the rows
  // already set.
  for (std::uint32_t j = 0; j < m_entries && r < m_rows; ++j) {
    LikelyPair pair{};
    if (mfcreq::MatchList_Get::Call(m_services->MfcSvc_Write, m_services->match_list, j, &pair) ==
        0) {
      continue;
    }
    m_grid->SetCellBkColour(r, kColCheck, GetSysColor(COLOR_WINDOW));
    m_grid->AddCellCheckBox(r, kColCheck, FALSE, FALSE);
    m_grid->SetCellCheck(r, kColCheck, 1, TRUE);
    m_grid->SetCellData(r, kColCheck, j);
    m_grid->SetCellFormat(r, 1, kNameFormat);
    m_grid->SetCellText(r, 1, PairText(pair.to_merge, (pair.flags & kLikelyConflicts) != 0));
    m_grid->SetCellFormat(r, 2, kNameFormat);
    m_grid->SetCellText(r, 2, PairText(pair.in_file, false));
    m_grid->SetCellFormat(r, kColDetails, kDetailsFormat);
    SetDetails(r, false);
    ++r;
  }
  UpdateOkText();
}

void CLikelyMatchesDlg::SetDetails(int row, bool merged) {
  m_grid->SetCellText(row, kColDetails, AfxLoadString(merged ? kStrMerged : kStrDetails));
  // The cell's own font is read, altered and set back, so everything but the underline stays as it
  // was.
  LOGFONT font = m_grid->GetCellFont(row, kColDetails);
  font.lfUnderline = merged ? 0 : 1;
  m_grid->SetCellFont(row, kColDetails, font);
}

void CLikelyMatchesDlg::UpdateOkText() {
  bool any = false;
  for (int r = 0; m_grid != nullptr && r < m_rows && !any; ++r) {
    BOOL enabled = FALSE;
    // Checked alone is not enough: a merged row stays checked but disabled, and must not make the
    // button offer a merge.
    any = m_grid->GetCellCheck(r, kColCheck, &enabled) && enabled;
  }
  SetDlgItemText(m_hWnd, IDOK, AfxLoadString(any ? kStrMergeSelected : kStrContinue).c_str());
}

// True means only that the row exists; the service's own answer is not passed on. On false the
// pair is all zero.
bool CLikelyMatchesDlg::ReadPair(int row, LikelyPair* pair) const {
  *pair = LikelyPair{};
  if (m_grid == nullptr || row < 0 || row >= m_rows) return false;
  const std::uint32_t index = m_grid->GetCellData(row, kColCheck);
  mfcreq::MatchList_Get::Call(m_services->MfcSvc_Write, m_services->match_list, index, pair);
  return true;
}

bool CLikelyMatchesDlg::Available(int row) const {
  LikelyPair pair{};
  return ReadPair(row, &pair) && (pair.flags & (kLikelyDone | kLikelyStatusChanged)) == 0;
}

// Looks only below the given row and does not wrap round, so pairs passed over earlier are not
// offered again. The check boxes play no part. Gives -1 when nothing is left.
int CLikelyMatchesDlg::NextAvailable(int row) const {
  for (int r = row + 1; r < m_rows; ++r) {
    if (Available(r)) return r;
  }
  return -1;
}

void CLikelyMatchesDlg::RunDetails(int row) {
  MatchList* list = m_services->match_list;
  for (;;) {
    LikelyPair pair{};
    ReadPair(row, &pair);
    const std::uint32_t index = m_grid->GetCellData(row, kColCheck);
    // Chosen before the comparison opens: with three undecided pairs, rows 0 and 1 pass 7 and row
    // 2 passes 1.
    const int mode = NextAvailable(row) < 0 ? 1 : 7;
    std::uint32_t result = 0;
    // Only the low 16 bits carry the decision: 0x70002 becomes 2.
    const auto decision = static_cast<std::int16_t>(mfcreq::MergeDlg_CompareIndividuals::Call(
        m_services->MfcSvc_MergeCall, m_hWnd, m_services->merge_state, m_services->file,
        pair.to_merge, pair.in_file, mode, &result, m_services->two_files));
    const bool go_on = decision == kLikelyMergedNext || decision == kLikelyNotMerged;
    // Tested before the decision, so a changed pair is never shown as merged, whatever the
    // decision says. The decision still settles whether the loop goes on.
    if ((result & kLikelyStatusChanged) != 0) {
      m_grid->SetCellCheck(row, kColCheck, 0, FALSE);
      UpdateOkText();
      pair.flags |= result;
      mfcreq::MatchList_Set::Call(m_services->MfcSvc_Edit, list, index, &pair);
      ::MessageBox(m_hWnd, AfxLoadString(kStrStatusChanged).c_str(),
                   AfxLoadString(kStrProduct).c_str(), MB_OK | MB_ICONINFORMATION);
      const int next = NextAvailable(row);
      if (next < 0 || !go_on) return;
      row = next;
      continue;
    }
    if (decision <= 0) return;
    if (decision == kLikelyMergedStop || decision == kLikelyMergedNext) {
      // The new flags are stored before NextAvailable reads the list again, and added to the old
      // ones so that bits such as kLikelyConflicts survive.
      pair.flags |= result;
      mfcreq::MatchList_Set::Call(m_services->MfcSvc_Edit, list, index, &pair);
      mfcreq::Merge_ServiceDropIndividual::Call(m_services->MfcSvc_Edit, m_services->merge_context,
                                                pair.in_file, m_services->merge_buffer);
      mfcreq::Merge_ServiceDropPair::Call(m_services->MfcSvc_Edit, m_services->merge_context,
                                          pair.to_merge, pair.in_file);
      m_grid->SetCellCheck(row, kColCheck, 1, FALSE);
      SetDetails(row, true);
      m_grid->RepaintCell(row, kColDetails);
      UpdateOkText();
    } else if (decision == kLikelyNotMerged) {
      // Nothing is written to the list here: the box is cleared but stays enabled, so the user can
      // still tick the pair for OK.
      m_grid->SetCellCheck(row, kColCheck, 0, TRUE);
      UpdateOkText();
    } else {
      return;
    }
    // Looked up afresh, since the comparison may have changed the flags of later pairs since the
    // mode was chosen.
    const int next = NextAvailable(row);
    if (next < 0 || !go_on) return;
    row = next;
  }
}

void CLikelyMatchesDlg::OnGridCell(NMHDR* header, LRESULT* result) {
  *result = 0;
  const auto* note = reinterpret_cast<const GridNotify*>(header);
  if (m_grid == nullptr || note == nullptr) return;
  // Done before the cell is examined, so a click on a name column also leaves no selection and
  // returns the focus to OK.
  m_grid->ClearSelection();
  ::SetFocus(::GetDlgItem(m_hWnd, IDOK));
  const int row = note->row;
  const int col = note->col;
  if (!m_grid->IsValidCell(row, col) || row >= m_rows || col == 1 || col == 2) return;
  LikelyPair pair{};
  if (!ReadPair(row, &pair) || (pair.flags & kLikelyDone) != 0) return;
  if (col == kColCheck) {
    // A click on the box can arrive as GVN_CLICKED too; only the change notice means the check
    // state is new.
    if (note->hdr.code == GVN_CHANGED) UpdateOkText();
    return;
  }
  if (col == kColDetails) RunDetails(row);
}

void CLikelyMatchesDlg::OnGridHotTrack(NMHDR* header, LRESULT* result) {
  *result = 0;
  const auto* note = reinterpret_cast<const GridNotify*>(header);
  if (m_grid == nullptr || note == nullptr) return;
  LikelyPair pair{};
  const bool link =
      note->col == kColDetails && ReadPair(note->row, &pair) && (pair.flags & kLikelyDone) == 0;
  // The pointing hand over a link that still opens the comparison.
  m_cursor = LoadCursor(nullptr, link ? IDC_HAND : IDC_ARROW);
  // Sent directly so that OnSetCursorMsg shows the new cursor at once, without waiting for the
  // next mouse move.
  SendMessage(WM_SETCURSOR, reinterpret_cast<WPARAM>(m_hWnd), MAKELPARAM(HTCLIENT, WM_MOUSEMOVE));
}

LRESULT CLikelyMatchesDlg::OnSetCursorMsg(WPARAM wparam, LPARAM lparam) {
  // Null until a hover or a mouse move has chosen a cursor; until then the default handling
  // applies.
  if (m_cursor != nullptr) {
    SetCursor(m_cursor);
    return TRUE;
  }
  return DefWindowProc(WM_SETCURSOR, wparam, lparam);
}

LRESULT CLikelyMatchesDlg::OnMouseMoveMsg(WPARAM, LPARAM) {
  m_cursor = LoadCursor(nullptr, IDC_ARROW);
  return 0;
}

void CLikelyMatchesDlg::SetAll(int check) {
  for (int r = 0; m_grid != nullptr && r < m_rows; ++r) {
    BOOL enabled = FALSE;
    m_grid->GetCellCheck(r, kColCheck, &enabled);
    // Disabled boxes belong to pairs already settled through Details, so their state is left
    // alone.
    if (enabled) m_grid->SetCellCheck(r, kColCheck, check, TRUE);
  }
  UpdateOkText();
}

void CLikelyMatchesDlg::OnSelectAll() { SetAll(1); }

void CLikelyMatchesDlg::OnSelectNone() { SetAll(0); }

void CLikelyMatchesDlg::OnOK() {
  for (int r = 0; m_grid != nullptr && r < m_rows; ++r) {
    if (!m_grid->GetCellCheck(r, kColCheck, nullptr)) continue;
    LikelyPair pair{};
    // A merged row is still checked, so the check alone would mark it again; the stored flag keeps
    // it out.
    if (!ReadPair(r, &pair) || (pair.flags & kLikelyDone) != 0) continue;
    pair.flags |= kLikelyChoseMerge;
    mfcreq::MatchList_Set::Call(m_services->MfcSvc_Edit, m_services->match_list,
                                m_grid->GetCellData(r, kColCheck), &pair);
  }
  // Comes last: the base class closes the dialog, and the marks are read from its grid.
  CDialog::OnOK();
}

void CLikelyMatchesDlg::OnCancel() {
  const char* question =
      text_or_empty(mfcreq::String_Load::Call(m_services->MfcSvc_Read, kStrCancelQuestion));
  // Any answer but Yes keeps the dialog open. Yes undoes nothing: merges made through Details are
  // already in the list.
  if (::MessageBox(m_hWnd, question, AfxLoadString(kStrProduct).c_str(),
                   MB_YESNO | MB_ICONQUESTION) == IDYES) {
    CDialog::OnCancel();
  }
}

void CLikelyMatchesDlg::OnHelp() {
  // The caller's window answers help: the dialog's owner, the window the merge runs over.
  HWND owner = GetWindow(m_hWnd, GW_OWNER);
  if (owner == nullptr) owner = ::GetParent(m_hWnd);
  if (owner != nullptr)
    ::SendMessage(owner, RegisterWindowMessage("HelpHookMessage"), 0, kHelpLikely);
}

BOOL CLikelyMatchesDlg::OnHelpInfo(void*) {
  OnHelp();
  return TRUE;
}
