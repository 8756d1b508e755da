/*
 * Carries the work shared by pages built around a facts grid: creating the grid, adding facts,
 * passing edits to the fact services and freeing it all again. CreateGrid has to succeed before
 * the grid can report anything. An edit arrives as a grid notification, is written through a
 * service at once, and Reload then follows. The control ids and the row kind come from m_controls,
 * so the code here serves differing templates.
 */
#include "gvxmfc/dataentry/fact_grid_page.h"

#include <cstring>

#include "gvxmfc/dataentry/fact_grid.h"
#include "gvxmfc/dataentry/source_indicator.h"
#include "gvxmfc/frame/gvxmfc_app.h"
#include "gvxmfc/grid/grid_cell.h"
#include "gvxmfc/grid/grid_ctrl.h"
#include "platform/mfc/app.h"
#include "platform/win/button.h"
#include "platform/win/gdi_objects.h"
#include "platform/win/input.h"
#include "platform/win/message_queue.h"
#include "platform/win/window.h"

namespace {

constexpr int kFactGridRowSize = 306;
constexpr UINT kBmpFactGridDateCalc = 227;

}  // namespace

CFactGridPage::CFactGridPage(UINT template_id, const FactGridControls& controls)
    : CDataPropPage(template_id), m_controls(controls) {}

bool CFactGridPage::CreateGrid() {
  m_facts = mfcreq::PagedArray_Init::Ask(svc(), kFactGridRowSize);
  RECT place{};
  if (HWND placeholder = GetDlgItemHandle(m_controls.gridPlace); placeholder != nullptr) {
    ::GetWindowRect(placeholder, &place);
    // The placeholder's rectangle is in screen coordinates, while a child window is placed in its
    // parent's client coordinates. Both corners are mapped as two points; without a placeholder
    // the rectangle stays empty.
    MapWindowPoints(nullptr, m_hWnd, reinterpret_cast<POINT*>(&place), 2);
  }
  m_grid = new CGridCtrl;
  if (!m_grid->Create(place, this, m_controls.grid,
                      WS_CHILD | WS_VISIBLE | WS_BORDER | WS_TABSTOP)) {
    delete m_grid;
    // Nulled because the other methods test m_grid to find out whether there is a grid.
    m_grid = nullptr;
    return false;
  }
  // Places keep their commas: a pasted text splits at Tabs and line feeds only.
  m_grid->SetPasteSplitsAtCommas(FALSE);
  m_factName.LimitText(kDataEntryFactNameMax);
  return true;
}

void CFactGridPage::ShowCalcBitmap() {
  // Loaded on the first call only; later calls hand the same bitmap to the button again.
  if (m_calcBitmap == nullptr) m_calcBitmap = AfxLoadBitmap(kBmpFactGridDateCalc);
  ::SendDlgItemMessage(m_hWnd, m_controls.dateCalc, BM_SETIMAGE, IMAGE_BITMAP,
                       reinterpret_cast<LPARAM>(m_calcBitmap));
}

void CFactGridPage::DropCalcBitmap() {
  if (m_calcBitmap == nullptr) return;
  ::SendDlgItemMessage(m_hWnd, m_controls.dateCalc, BM_SETIMAGE, IMAGE_BITMAP, 0);
  // The button was told to let go of the bitmap just before, as it would otherwise keep a handle
  // to a deleted object.
  DeleteObject(m_calcBitmap);
  m_calcBitmap = nullptr;
}

void CFactGridPage::AddFact(const std::string& fact, const std::string& when,
                            const std::string& where) {
  mfcreq::FactSvc_AddFact::Ask(svc(), m_hWnd, m_context->file, m_context->individual,
                               m_context->marriage, fact.c_str(), when.c_str(), where.c_str(),
                               m_controls.rowKind, m_context->name_keys);
  ::SetWindowText(m_factName.m_hWnd, "");
  SetFactEntry("");
  Reload();
  // The entry fields are emptied and the focus returns to the fact name, ready for the next fact
  // to be typed.
  m_factName.SetFocus();
}

bool CFactGridPage::ClickFocusedSources() {
  // The remembered row can be out of date, since a reload may leave fewer rows, so it is checked
  // again here. False tells the caller that no indicator was clicked.
  if (m_grid == nullptr || m_focusRow < 0 || m_focusRow >= m_grid->GetRowCount()) return false;
  auto* sources = dynamic_cast<CSourceIndicator*>(m_grid->GetCellControl(m_focusRow, 4));
  if (sources == nullptr || sources->m_hWnd == nullptr) return false;
  sources->OnClicked();
  return true;
}

void CFactGridPage::ClickFocusedCell(bool post) {
  RECT cell{};
  if (m_grid == nullptr || m_focusRow < 0 || m_focusRow >= m_grid->GetRowCount() ||
      !m_grid->GetCellRect(m_focusRow, m_focusCol, &cell)) {
    return;
  }
  // One pixel inside the cell's corner, so the click lands in this cell and not on its edge: a
  // cell at 90, 20 is clicked at 91, 21. Posted clicks are handled after the current message, sent
  // ones before this method returns.
  const LPARAM at = MAKELPARAM(cell.left + 1, cell.top + 1);
  if (post) {
    ::PostMessage(m_grid->m_hWnd, WM_LBUTTONDOWN, MK_LBUTTON, at);
    ::PostMessage(m_grid->m_hWnd, WM_LBUTTONUP, 0, at);
  } else {
    ::SendMessage(m_grid->m_hWnd, WM_LBUTTONDOWN, MK_LBUTTON, at);
    ::SendMessage(m_grid->m_hWnd, WM_LBUTTONUP, 0, at);
  }
}

// Columns 0 to 2 are typed texts, 3 is the preferred mark, and the rest means sources.
// Notifications without an open grid or with a row outside m_rowCount are ignored, because the row
// is used directly as an index into m_facts.
void CFactGridPage::OnGridChanged(NMHDR* header, LRESULT* result) {
  *result = 0;
  const auto* note = reinterpret_cast<const GridNotify*>(header);
  if (note == nullptr || m_grid == nullptr || !GridOpen()) return;
  const int row = note->row;
  const int col = note->col;
  if (row < 0 || static_cast<std::uint32_t>(row) >= m_rowCount) return;
  FamilyFile* file = m_context->file;
  const std::uint32_t me = m_context->individual;
  const std::uint32_t marriage = m_context->marriage;
  const int kind = m_controls.rowKind;
  const auto r = static_cast<std::uint32_t>(row);
  if (col <= 2) {
    char text[kMfcCellText] = {};
    std::strncpy(text, DataEntry_Trimmed(m_grid->GetCellText(row, col)).c_str(), sizeof text - 1);
    // The buffer goes both ways: the service takes the trimmed text from it and may leave another
    // there. A nonzero answer means the cell is to show what the buffer now holds.
    if (mfcreq::FactSvc_EditCell::Ask(svc(), text, file, me, marriage, m_hWnd, m_facts, r, col,
                                      kind, m_kindCount, m_context->name_keys) != 0) {
      text[sizeof text - 1] = '\0';
      m_grid->SetCellText(row, col, text);
    }
  } else if (col == 3) {
    mfcreq::FactSvc_MakePreferred::Ask(svc(), m_hWnd, file, me, marriage, m_facts, r, kind);
  } else {
    RefreshIndicators();
    mfcreq::FactSvc_DropEmptyRow::Ask(svc(), file, me, marriage, m_facts, r, kind);
  }
  // Runs after each kind of change, whatever the service answered, so the grid shows what is
  // stored.
  Reload();
}

void CFactGridPage::OnGridFocused(NMHDR* header, LRESULT* result) {
  *result = 0;
  const auto* note = reinterpret_cast<const GridNotify*>(header);
  // Stored without a range check; the methods that click the focused cell check it when they use
  // it.
  m_focusRow = note->row;
  m_focusCol = note->col;
}

LRESULT CFactGridPage::OnRefreshIndicators(WPARAM, LPARAM) {
  RefreshIndicators();
  return 0;
}

void CFactGridPage::ReleasePage() {
  // A second call, or one on a page that was not initialised, does nothing.
  if (!m_initialised) return;
  if (m_facts != nullptr) mfcreq::PagedArray_Free::Ask(svc(), m_facts);
  m_facts = nullptr;
  if (m_kinds != nullptr) mfcreq::Huge_Free::Ask(svc(), m_kinds);
  m_kinds = nullptr;
  if (m_grid != nullptr) {
    // The cells are removed while the grid object and its window both still exist, hence before
    // the delete.
    if (m_grid->m_hWnd != nullptr) m_grid->RemoveAllCells();
    delete m_grid;
    m_grid = nullptr;
  }
  if (m_calcBitmap != nullptr) {
    DeleteObject(m_calcBitmap);
    m_calcBitmap = nullptr;
  }
  // Cleared last, with the pointers above already null, so nothing is freed twice.
  m_initialised = FALSE;
}
