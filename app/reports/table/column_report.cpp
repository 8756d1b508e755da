// Mode 0, the column report: one row a line and one column a field, column widths grown to the
// texts or fixed by the owner, cells cut on one line or wrapped onto a few. A table of several
// lines a row with widths grown to the texts shows each cell's own lines (CR LF ends one), and
// takes each row's height from the owner's row sizes when it keeps them.
#include <algorithm>

#include "app/reports/table/report_table.h"
#include "app/reports/table/report_table_internal.h"
#include "app/views/boxes/placed_rect.h"
#include "app/views/window/view_state.h"

namespace {

// An owner's width or spacing from the family file: never below 0, never more than a page can
// hold.
std::int32_t page_bound(const ReportTable* t, std::int32_t length) {
  const std::int32_t page = std::max(t->pageWidth, 1);
  return std::clamp(length, 0, page);
}

// Lines a cell may take when it is not wrapped: a table of several lines a row keeps the lines
// its texts have.
std::uint16_t own_lines(const ReportTable* t) {
  return t->wrapCells != 0 ? std::max<std::uint16_t>(t->maximumLines, 1) : 1;
}

}  // namespace

void ColumnReport_MeasureHeads(ReportTable* table, DrawCtx* dc) {
  ReportRow empty{};
  table->cb.ResetRow(table, &empty);
  for (std::uint16_t c = 0; c < table->columnCount; ++c) {
    ReportColumn& column = table->columns[c];
    if (column.headText[0] == 0) continue;
    ReportColumn_ApplyStyle(&column, &empty, &column.cellRun);
    ReportTable_LayoutText(dc, &column.cellBox, &table->textLines, &column.cellRun,
                           column.headText);
    column.cellHeight = column.headHeight = column.cellBox.height;
    if (table->fixedWidths == 0) column.width = column.cellBox.width;
    table->columnHeadsShown = 1;
  }
}

std::uint16_t ColumnReport_MeasureRow(ReportTable* table, ReportRow* row, ReportSize* size,
                                      DrawCtx* dc) {
  std::uint16_t flags = 0;
  *size = ReportSize{};
  BoxFormat box = table->columns[0].cellBox;
  TextRun run{};
  run.color = static_cast<COLORREF>(table->columns[0].defaultStyleA);
  run.align = static_cast<std::uint32_t>(table->columns[0].defaultStyleB);
  run.font = table->columns[0].defaultFont;
  const BreakSet breaks = ReportTable_Breaks(table);
  const bool wrapped = table->fixedWidths != 0 && table->wrapCells != 0;
  std::int64_t width = 0;
  for (std::uint16_t c = 0; c < table->columnCount; ++c) {
    ReportColumn& column = table->columns[c];
    ReportColumn_ApplyStyle(&column, row, &column.cellRun);
    column.CellText(table, row, column.columnId, 0, table->rowText);
    if (wrapped) {
      run.color = column.cellRun.color;
      run.align = column.cellRun.align;
      run.font = column.cellRun.font;
      if (ReportTable_LayoutFitted(dc, &box, &table->textLines, &breaks, &run, table->rowText,
                                   page_bound(table, column.width), table->maximumLines) != 0) {
        flags |= kReportTextCut;
      }
      size->height = std::max(size->height, box.height);
    } else {
      ReportTable_LayoutText(dc, &column.cellBox, &table->textLines, &column.cellRun,
                             table->rowText, own_lines(table));
      size->height = std::max(size->height, column.cellBox.height);
      column.cellHeight = std::max(column.cellHeight, column.cellBox.height);
      if (table->fixedWidths == 0) column.width = std::max(column.width, column.cellBox.width);
    }
    width += std::int64_t{column.spaceBefore} + column.width + column.spaceAfter;
  }
  size->width = static_cast<std::int32_t>(std::min<std::int64_t>(width, 0x7FFFFFFF));
  return flags;
}

void ColumnReport_FinishWidths(ReportTable* table, DrawCtx*) {
  std::int32_t tallest = 0;
  std::int64_t x = 0;
  for (std::uint16_t c = 0; c < table->columnCount; ++c) {
    ReportColumn& column = table->columns[c];
    if (table->fixedWidths != 0) column.width = page_bound(table, column.width);
    column.spaceBefore = page_bound(table, column.spaceBefore);
    column.spaceAfter = page_bound(table, column.spaceAfter);
    tallest = std::max(tallest, column.cellHeight);
    x += column.spaceBefore;
    column.x = static_cast<std::int32_t>(x);
    x += column.width;
    if (c + 1 < table->columnCount) x += column.spaceAfter;
  }
  table->rowHeight = tallest;
  table->tableWidth = std::max<std::int64_t>(table->tableWidth, x);
}

std::int32_t ColumnReport_RowHeight(ReportTable* table, ReportRow* row) {
  if (!table->cb.IsRow(table, row)) return 0;
  if (table->wrapCells != 0 && table->cb.RowSize != nullptr) {
    ReportSize size{};
    table->cb.RowSize(table, row, &size);
    return size.height;
  }
  return table->rowHeight;
}

int ColumnReport_PlaceRow(ReportTable* table, std::uint16_t page, ReportRow* previous,
                          ReportRow* row, ReportPos* previous_position, ReportPos* position) {
  std::int64_t y = previous_position->y;
  if (table->cb.IsRow(table, previous)) {
    y += std::int64_t{ReportTable_HeightOf(table, previous)} + ReportTable_GapOf(table, previous);
  }
  position->x = previous_position->x;
  position->y = static_cast<std::int32_t>(std::min<std::int64_t>(y, 0x7FFFFFFF));
  position->z = 0;
  const std::int64_t bottom = std::int64_t{table->pageHeight} - table->pages[page].bottomReserve;
  return y + ReportTable_HeightOf(table, row) <= bottom ? kReportRowFits : kReportPageFull;
}

void ColumnReport_DrawRow(ReportTable* table, ReportRow* row, ReportPos* position, DrawCtx* dc) {
  const std::int32_t height = ReportTable_HeightOf(table, row);
  const BreakSet breaks = ReportTable_Breaks(table);
  const bool wrapped = table->fixedWidths != 0 && table->wrapCells != 0;
  const RECT paint = table->view != nullptr ? table->view->pageRect : RECT{};
  for (std::uint16_t c = 0; c < table->columnCount; ++c) {
    ReportColumn& column = table->columns[c];
    const RECT cell{column.x, position->y, column.x + column.width, position->y + height};
    if (table->view != nullptr && !Rect_Intersects(cell, paint)) continue;
    column.CellText(table, row, column.columnId, 0, table->rowText);
    ReportColumn_ApplyStyle(&column, row, &column.cellRun);
    column.cellBox.width = column.width;
    column.cellBox.height = height;
    if (table->pageHeight - position->y < height) {
      // The row runs past the page bottom: it is cut there.
      column.cellBox.height = std::max(0, table->pageHeight - position->y);
      table->rowCut = 1;
    }
    ReportPos at{column.x, position->y, 0};
    if (wrapped) {
      ReportTable_DrawWrappedCell(dc, &at, &column.cellBox, &table->textLines, &breaks,
                                  &column.cellRun, table->rowText, 0, table->maximumLines);
    } else if (own_lines(table) > 1) {
      // The column is as wide as the cell's widest line: only its CR LF pairs end lines.
      ReportTable_DrawWrappedCell(dc, &at, &column.cellBox, &table->textLines, &kReportNoBreaks,
                                  &column.cellRun, table->rowText, 0, table->maximumLines);
    } else {
      ReportTable_DrawCell(dc, &at, &column.cellBox, &table->textLines, &column.cellRun,
                           table->rowText, 0);
    }
  }
}
