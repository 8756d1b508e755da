// Drawing the built pages: the view's current page on the screen, any page on a printer, into a
// recording or on a PDF page, with the page head band, the chart title on the last page, the
// column heads and the rows. The one difference between devices is the screen's allowance: on
// the screen every cell box is one eighth taller, so that descenders the screen's fonts set lower
// are not clipped.
#include <algorithm>
#include <cstring>
#include <vector>

#include "app/reports/table/report_table.h"
#include "app/reports/table/report_table_internal.h"
#include "app/views/boxes/box_styles.h"
#include "app/views/boxes/text_block.h"
#include "app/views/window/view_coords.h"
#include "app/views/window/view_state.h"
#include "wrapper/error.h"

namespace {

std::int32_t with_allowance(const DrawCtx* dc, std::int32_t height) {
  return dc->is_display != 0 ? height + height / 8 : height;
}

}  // namespace

void ReportTable_Paint(ReportTable* table) {
  ViewState* v = table->view;
  if (v == nullptr || v->dc == nullptr) return;
  DrawCtx ctx{};
  DrawCtx_Begin(&ctx, v->dc, v->dc, 1, &v->pageRect, 0);
  ErrorFrame frame;
  const ErrorCode code = frame.Run([&] {
    if (table->pagesBuilt != 0) {
      const auto page = static_cast<std::uint16_t>(std::max<std::uint32_t>(1, v->page));
      if (page <= table->pageCount) table->cb.DrawPage(table, page, &ctx);
      // The highlight is inverted again after every repaint of its page, on the screen only.
      if (table->selectedId != 0 && table->selectedField == nullptr && ctx.is_display != 0 &&
          ctx.is_metafile == 0 && table->selectedPage == page && table->selectionShown != 0) {
        View_InvertRect(v->dc, &table->selectionRect);
      }
    } else if (table->cb.DrawPageHead != nullptr) {
      table->cb.DrawPageHead(table, 1, &ctx);
    }
  });
  DrawCtx_End(&ctx);
  if (code != 0) ErrorLongJmp(code);
}

void ReportTable_DrawPage(ReportTable* table, std::uint16_t page, DrawCtx* dc) {
  ReportTableCallbacks& cb = table->cb;
  if (page == 0 || page >= table->pageCapacity) return;
  if (cb.DrawPageHead != nullptr) cb.DrawPageHead(table, page, dc);
  if (page == table->pageCount && table->chartTitleShown != 0 && table->view != nullptr) {
    ChartTitle_InitStyle(table->view, &table->chartTitleBox);
    table->chartTitleBox.width = table->chartTitleWidth;
    table->chartTitleBox.height = table->chartTitleHeight;
    BoxFmt_Init(&table->chartTitleBox);
    ChartTitle_Draw(table->view, dc, &table->chartTitleBox,
                    POINT{table->chartTitleX, table->chartTitleY});
  }
  ReportRow row = table->pages[page].firstRow;
  if (table->firstPageHook != 0 && page == 1 && cb.FirstPageHook != nullptr) {
    cb.FirstPageHook(table, &row, dc);
  }
  if (!cb.IsRow(table, &table->pages[page].firstRow)) return;
  ReportPos position{0, table->pages[page].top, 0};
  if (table->columnHeadsShown != 0) {
    if (cb.DrawColumnHeads != nullptr) cb.DrawColumnHeads(table, &row, page, dc);
    position.y += table->columns[0].headHeight + table->headsGap;
  }
  ReportRow previous{};
  cb.ResetRow(table, &previous);
  for (bool first = true;; first = false) {
    ReportPos next{};
    // The page's first row is always drawn, even when it is taller than the page.
    if (cb.PlaceRow(table, page, &previous, &row, &position, &next) == kReportPageFull && !first) {
      break;
    }
    if (table->lastDrawnPage != page) {
      table->lastDrawnPage = page;
      table->rowCut = 0;
    }
    cb.DrawRow(table, &row, &next, dc);
    previous = row;
    position = next;
    cb.NextRow(table, &row);
    if (!cb.IsRow(table, &row)) break;
  }
}

void ReportTable_DrawPageHead(ReportTable* table, std::uint16_t page, DrawCtx* dc) {
  // The painting and printing roads already clip each page to its own rectangle.
  POINT body{};
  std::int32_t left = 0;
  ReportTable_HeadBand(table, page, dc, std::max(table->tableWidth, table->pageWidth), &body, &left,
                       1);
}

void ReportTable_DrawColumnHeads(ReportTable* table, ReportRow*, std::uint16_t page, DrawCtx* dc) {
  ReportRow empty{};
  table->cb.ResetRow(table, &empty);
  for (std::uint16_t c = 0; c < table->columnCount; ++c) {
    ReportColumn& column = table->columns[c];
    ReportPos at{column.x, table->pages[page].top, 0};
    ReportColumn_ApplyStyle(&column, &empty, &column.cellRun);
    column.cellBox.width = column.width;
    column.cellBox.height = table->rowHeight;
    ReportTable_DrawCell(dc, &at, &column.cellBox, &table->textLines, &column.cellRun,
                         column.headText, 0);
  }
}

namespace {

// One cell laid out and drawn at a position, on one line or wrapped; the box keeps its height.
void draw_cell(DrawCtx* dc, ReportPos* position, BoxFormat* box, BoxLineSet* lines,
               const BreakSet* breaks, TextRun* run, const char* text, int last,
               std::uint16_t maximum_lines, bool wrapped) {
  run->text = text;
  run->length = ReportText_Length(text);
  if (run->length == 0) return;
  BoxText_Reset(dc, lines);
  BoxFmt_Init(box);
  const std::int32_t height = box->height;
  const std::int32_t inner = box->inner_height;
  box->height = with_allowance(dc, height);
  BoxFmt_Init(box);
  unsigned flags = kBoxCut | 16;
  int most = 1;
  if (wrapped) {
    // The text area grows by an eighth of the grown box as well.
    if (dc->is_display != 0) BoxFmt_SetInnerHeight(box, inner + box->height / 8);
    flags |= kBoxOneLine;
    most = std::max<int>(1, maximum_lines);
  }
  BoxText_Layout(dc, box, lines, run, breaks, 0, most, flags, 0);
  BoxText_Draw(dc, lines, box, POINT{position->x, position->y}, 0, last);
  box->height = height;
  BoxFmt_Init(box);
}

}  // namespace

void ReportTable_DrawCell(DrawCtx* dc, ReportPos* position, BoxFormat* box, BoxLineSet* lines,
                          TextRun* run, const char* text, int last) {
  draw_cell(dc, position, box, lines, &kReportNoBreaks, run, text, last, 1, false);
}

void ReportTable_DrawWrappedCell(DrawCtx* dc, ReportPos* position, BoxFormat* box,
                                 BoxLineSet* lines, const BreakSet* breaks, TextRun* run,
                                 const char* text, int last, std::uint16_t maximum_lines) {
  draw_cell(dc, position, box, lines, breaks, run, text, last, maximum_lines, true);
}

void ReportTable_DrawCellGroup(DrawCtx* dc, ReportPos* position, BoxTextCell* cells, int count,
                               std::int32_t, int last) {
  if (count <= 0) return;
  std::vector<std::int32_t> heights(static_cast<std::size_t>(count), 0);
  ErrorFrame frame;
  const ErrorCode code = frame.Run([&] {
    for (int i = 0; i < count; ++i) {
      BoxTextCell& cell = cells[i];
      if (cell.run.text == nullptr || cell.run.text[0] == 0) continue;
      cell.run.length = ReportText_Length(cell.run.text);
      BoxText_Reset(dc, &cell.lines);
      BoxFmt_Init(&cell.format);
      heights[static_cast<std::size_t>(i)] = cell.format.height;
      cell.format.height = with_allowance(dc, cell.format.height);
      BoxFmt_Init(&cell.format);
    }
    BoxText_LayoutItems(dc, cells, count, &kReportNoBreaks, 0, 1, kBoxCut | 16);
    BoxText_DrawCellRow(dc, cells, count, kAlignLeft, POINT{position->x, position->y}, 0, last);
  });
  // The boxes get their own heights back whatever happened, and an error (a cancel too) goes
  // on to the caller.
  for (int i = 0; i < count; ++i) {
    cells[i].format.height = heights[static_cast<std::size_t>(i)];
    BoxFmt_Init(&cells[i].format);
  }
  if (code != 0) ErrorLongJmp(code);
}
