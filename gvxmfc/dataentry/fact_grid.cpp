/*
 * Rebuilds the facts grid row by row from the fact services and later redraws the source
 * indicators placed in it. The fill clears the grid, sets up five columns, then asks the services
 * for each row's texts, whether its date applies, its preferred mark and its sources. A row's
 * number in the grid is also its index in the facts array, so the two must stay in the same order.
 * The refresh finds the indicators again through column 4, where the fill put them.
 */
#include "gvxmfc/dataentry/fact_grid.h"

#include "gvxmfc/dataentry/source_indicator.h"
#include "gvxmfc/grid/grid_cell.h"
#include "gvxmfc/grid/grid_ctrl.h"
#include "gvxmfc/gvxmfc.h"
#include "platform/win/sys_color.h"

void DataEntry_FillFactsGrid(CGridCtrl* grid, DataEntryContext* context, PagedArray* facts,
                             std::uint32_t rows, int row_kind) {
  if (grid == nullptr) return;
  const MfcServiceTable& svc = context->services;
  FamilyFile* file = context->file;
  const std::uint32_t me = context->individual;
  const std::uint32_t marriage = context->marriage;
  grid->RemoveAllCells();
  grid->SetRowCount(static_cast<int>(rows));
  grid->SetColumnCount(5);
  const int widths[] = {90, 110, 125, 35, 40};
  // The widths add up to 400 before the stretch, which therefore has to follow this loop.
  for (int c = 0; c < 5; ++c) grid->SetColumnWidth(c, widths[c]);
  grid->StretchColumnsToWidth();
  grid->SetColumnTextLimit(0, kDataEntryFactNameMax);
  grid->SetColumnTextLimit(1, kDataEntryDateMax);
  grid->SetColumnTextLimit(2, kDataEntryPlaceMax);
  const UINT shared = DT_VCENTER | DT_SINGLELINE | DT_END_ELLIPSIS;
  for (std::uint32_t r = 0; r < rows; ++r) {
    const int row = static_cast<int>(r);
    const auto cell = [&](int column) {
      char text[kMfcCellText] = {};
      // The buffer starts zeroed for each cell, and its last byte is set to zero again after the
      // call, so a text that fills it still ends.
      mfcreq::FactSvc_RowText::Ask(svc, text, sizeof text, file, facts, r, column);
      text[sizeof text - 1] = '\0';
      return std::string(text);
    };
    GridCellItem name;
    name.row = row;
    name.col = 0;
    name.mask = GVIF_TEXT | GVIF_FORMAT;
    name.text = cell(0);
    name.format = DT_CENTER | shared;
    grid->SetCellItem(name);
    // RowInfo is asked about column 1: a nonzero answer gives the row a date text, zero leaves the
    // cell without one and read-only.
    if (mfcreq::FactSvc_RowInfo::Ask(svc, file, me, marriage, facts, r, 1, row_kind) != 0) {
      grid->SetCellText(row, 1, cell(1));
      grid->SetCellFormat(row, 1, DT_LEFT | shared);
    } else {
      grid->SetCellState(row, 1, GVIS_READONLY);
    }
    grid->SetCellText(row, 2, cell(2));
    grid->SetCellFormat(row, 2, DT_LEFT | shared);
    grid->SetCellBkColour(row, 3, GetSysColor(COLOR_WINDOW));
    grid->AddCellCheckBox(row, 3, context->read_only != 0, TRUE);
    grid->SetCellCheck(
        row, 3, mfcreq::FactSvc_RowPreferred::Ask(svc, facts, r) != 0,
        mfcreq::FactSvc_RowInfo::Ask(svc, file, me, marriage, facts, r, 4, row_kind) != 0);
    auto* sources = new CSourceIndicator;
    grid->AddCellBitmapButton(row, 4, sources);
    // Binding is done only if the indicator got a window. It ties the indicator to this row's fact
    // type and value, so a later Refresh needs no arguments.
    if (sources->m_hWnd != nullptr) {
      sources->m_row = row;
      sources->m_col = 4;
      sources->Bind(context,
                    static_cast<std::uint32_t>(mfcreq::FactSvc_RowType::Ask(svc, facts, r)),
                    static_cast<std::uint32_t>(mfcreq::FactSvc_RowValue::Ask(svc, facts, r)));
    }
  }
}

void DataEntry_RefreshGridSources(CGridCtrl* grid) {
  if (grid == nullptr) return;
  for (int r = 0; r < grid->GetRowCount(); ++r) {
    // The cast gives null for a cell with no control or one of another kind, and such rows are
    // skipped.
    if (auto* sources = dynamic_cast<CSourceIndicator*>(grid->GetCellControl(r, 4))) {
      sources->Refresh();
    }
  }
}

// For " 1 May " first is 1 and last is 5, so five characters, "1 May", are kept; blanks inside the
// text stay. A text of blanks alone returns empty before the second search, which can then rely on
// finding something.
std::string DataEntry_Trimmed(const std::string& text) {
  const auto first = text.find_first_not_of(" \t\r\n");
  if (first == std::string::npos) return {};
  const auto last = text.find_last_not_of(" \t\r\n");
  return text.substr(first, last - first + 1);
}
