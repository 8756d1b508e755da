// The merge report view: the report's lines as a three-column report table inside the merge
// dialog's mini view, its own row walk over the lines, the opening line above the column heads
// of page 1, a click that shows the selected line's details in the dialog, and the report's
// text copied, saved and printed.
#include <algorithm>
#include <cstring>
#include <string>

#include "app/exchange/merge/merge_context.h"
#include "app/exchange/merge/merge_report.h"
#include "app/names/style_access.h"
#include "app/reports/table/report_table.h"
#include "app/reports/table/table_view_msg.h"
#include "app/shell/frame/frame_messages.h"
#include "app/shell/frame/frame_state.h"
#include "app/shell/view_kind_ids.h"
#include "app/store/style_keys.h"
#include "app/views/boxes/view_items.h"
#include "app/views/print/export_name.h"
#include "app/views/window/view_coords.h"
#include "app/views/window/view_kinds.h"
#include "app/views/window/view_messages.h"
#include "app/views/window/view_window.h"
#include "platform/win/clipboard.h"
#include "platform/win/files.h"
#include "platform/win/global_memory.h"
#include "platform/win/message_box.h"
#include "platform/win/message_queue.h"
#include "platform/win/messages.h"
#include "platform/win/paint.h"
#include "platform/win/window.h"
#include "wrapper/error.h"
#include "wrapper/files.h"
#include "wrapper/memory.h"
#include "wrapper/message_boxes.h"
#include "wrapper/string_res.h"
#include "wrapper/wait_box.h"

namespace {

constexpr std::int32_t kMergeRowText = 3202;
// Least width of a column, applied by prepare when the heads are measured and again by
// finish_widths as the floor of a column's share.
constexpr std::int32_t kMinColumnWidth = 4100;
constexpr std::int32_t kColumnSpace = 240;
// Space kept under the opening line. measure_page_head takes it on page 1 even when the opening
// text is empty.
constexpr std::int32_t kIntroGap = 400;
// Line limit of the opening text. Measuring and drawing both pass it, and they must agree, or the
// text would not fit the height reserved for it.
constexpr std::uint16_t kIntroLines = 8;
constexpr std::uint32_t kExportStep = 1024;
constexpr int kCmdPrint = 106;

// Texts of the view.
constexpr unsigned kStrBuilding = 16296;
constexpr unsigned kStrExporting = 16630;
constexpr unsigned kStrSaveFilter = 16631;
constexpr unsigned kStrHeadingDuplicates = 16178;
constexpr unsigned kStrHeadingBefore = 16623;
constexpr unsigned kStrHeadingAfter = 16624;
constexpr unsigned kMsgSaved = 16633;
constexpr unsigned kMsgNotWritten = 16632;
constexpr unsigned kMsgCannotCreate = 16636;
// Heads: appending, then merging within one file.
constexpr unsigned kHeads[2][3] = {{16625, 16174, 16173}, {16634, 16635, 16173}};

// View items whose fonts the report uses.
constexpr std::uint32_t kItemHeader = 2042;
constexpr std::uint32_t kItemHeads = 2043;
constexpr std::uint32_t kItemCells = 2044;
constexpr std::uint32_t kItemHeading = 2047;

// Option bits of the common view part the report does not offer.
constexpr std::uint32_t kClearWord0 = 1u << 8;
constexpr std::uint32_t kClearWord2 = (1u << 4) | (1u << 27) | (1u << 29);
constexpr std::uint32_t kClearWord3 = (1u << 0) | (1u << 2) | (1u << 6);

// Works only once set_up_table has stored the record in the table's owner field, so that must
// happen before a callback of the table runs.
MergeReportView* record_of(ReportTable* t) { return static_cast<MergeReportView*>(t->owner); }

// The record behind a window, or null when the window has no state or its size and tag are not the
// ones ReportView_Init wrote. The cast relies on the common view part being the record's first
// member.
MergeReportView* record_of(HWND window) {
  auto* r = reinterpret_cast<MergeReportView*>(View_GetState(window));
  return r != nullptr && r->size == kMergeReportSize && r->tag == kMergeReportTag ? r : nullptr;
}

// The context's file comes first, and the owner's document is the fallback. The result can be
// null, which build tests before it touches the style.
FamilyFile* file_of(MergeReportView* r) {
  if (r->context != nullptr && r->context->file != nullptr) return r->context->file;
  return r->owner != nullptr ? r->owner->file : nullptr;
}

// ---- The row walk: value 2 is a line index, values 0 and 1 the individuals, 3 and 4 the
// sources of the first pair line at or after it.

void take_references(MergeReportView* r, ReportRow* row) {
  row->value[0] = row->value[1] = row->value[3] = row->value[4] = 0;
  std::uint32_t i = row->value[2];
  while (i < r->lineCount && r->lines[i].header != 0) ++i;
  if (i >= r->lineCount) return;
  const MergeReportLine& line = r->lines[i];
  const int c = line.category;
  if (c >= 1 && c <= 12) {
    // Category 3 leaves its first side at 0 and category 4 its second; 15 and 16 do the same for
    // sources below.
    if (c != 3) row->value[0] = MergeReport_LineIndividual(r, line, 0);
    if (c != 4) row->value[1] = MergeReport_LineIndividual(r, line, 1);
  } else if (c >= 13 && c <= 22) {
    if (c != 15) row->value[3] = MergeReport_LineSource(r, line, 0);
    if (c != 16) row->value[4] = MergeReport_LineSource(r, line, 1);
  }
}

// Emptiness is judged by the references alone, not by the line index. A deleted record is returned
// as a nonzero marker, so a pair whose records are both gone still counts as a row.
bool is_empty_row(const ReportRow* row) {
  return row->value[0] == 0 && row->value[1] == 0 && row->value[3] == 0 && row->value[4] == 0;
}

void reset_row(ReportTable* t, ReportRow* row) {
  *row = ReportRow{};
  row->value[2] = record_of(t)->lineCount + 1;
}

bool is_row(ReportTable* t, const ReportRow* row) {
  return row->value[2] < record_of(t)->lineCount;
}

void next_row(ReportTable* t, ReportRow* row) {
  MergeReportView* r = record_of(t);
  row->value[2] = is_empty_row(row) ? 1 : row->value[2] + 1;
  if (row->value[2] >= r->lineCount) {
    reset_row(t, row);
    return;
  }
  take_references(r, row);
}

void prev_row(ReportTable* t, ReportRow* row) {
  MergeReportView* r = record_of(t);
  if (is_empty_row(row)) {
    // With fewer than two lines there is at most the opening line, which the walk does not visit.
    if (r->lineCount < 2) {
      reset_row(t, row);
      return;
    }
    row->value[2] = r->lineCount - 1;
  } else if (row->value[2] <= 1) {
    reset_row(t, row);
    return;
  } else {
    --row->value[2];
  }
  take_references(r, row);
}

// Copies at most rowTextSize characters and cuts the rest. The terminator comes after them, so the
// buffer must hold rowTextSize + 1 bytes. The column number is the columnId from set_up_table, 1
// to 3.
int cell_text(ReportTable* t, ReportRow* row, std::uint16_t column, int, char* out) {
  const std::string text = MergeReport_CellText(record_of(t), row->value[2], column);
  const std::size_t n =
      std::min<std::size_t>(text.size(), std::size_t(std::max(0, t->rowTextSize)));
  std::memcpy(out, text.data(), n);
  out[n] = 0;
  return 1;
}

// ---- Layout and drawing.

void prepare(ReportTable* t, DrawCtx* dc) {
  // Measuring comes first, because the least width is a floor under the measured one.
  ColumnReport_MeasureHeads(t, dc);
  for (std::uint16_t c = 0; c < t->columnCount; ++c) {
    t->columns[c].width = std::max(t->columns[c].width, kMinColumnWidth);
  }
}

// Columns grown to their widest texts may pass the page: then each keeps at most a third of
// the page (never less than the least width) and longer cells are cut, so that the difference
// stays on the page beside the names.
void finish_widths(ReportTable* t, DrawCtx* dc) {
  // Summed in 64 bits, so that very wide columns cannot overflow the comparison with the page.
  std::int64_t total = 0;
  for (std::uint16_t c = 0; c < t->columnCount; ++c) {
    total += std::int64_t{t->columns[c].spaceBefore} + t->columns[c].width;
  }
  if (t->pageWidth > 0 && total > t->pageWidth) {
    // On a page 15480 wide the two gaps take 480 and each of the three columns may have 5000. On a
    // page 9480 wide the share would be 3000, so the floor of 4100 applies and the columns
    // together still pass the page.
    const std::int32_t share =
        std::max(kMinColumnWidth, (t->pageWidth - kColumnSpace * (t->columnCount - 1)) /
                                      std::max<std::int32_t>(1, t->columnCount));
    for (std::uint16_t c = 0; c < t->columnCount; ++c) {
      // Narrower columns keep their width; the space they leave is not handed to the others.
      t->columns[c].width = std::min(t->columns[c].width, share);
    }
  }
  ColumnReport_FinishWidths(t, dc);
}

// Spans from the left edge of the first column to the right edge of the last, so the column
// positions must be settled before it is called, and the table needs at least one column.
std::int32_t intro_width(const ReportTable* t) {
  const ReportColumn& last = t->columns[t->columnCount - 1];
  return last.x + last.width - t->columns[0].x;
}

const BreakSet kIntroBreaks{"-", " ", 0};

// The opening line lies between the heading and the column heads of page 1.
void measure_page_head(ReportTable* t, std::uint16_t page, DrawCtx* dc, POINT* head,
                       std::int32_t* remaining) {
  // The common measuring runs first and moves the position below the heading, which is where the
  // opening line is to start.
  ReportTable_MeasurePageHead(t, page, dc, head, remaining);
  if (page != 1) return;
  MergeReportView* r = record_of(t);
  const std::string intro = MergeReport_CellText(r, 0, 1);
  ReportColumn& first = t->columns[0];
  // A copy, so that the height found for the opening text does not end up in the first column's
  // own cell box.
  BoxFormat box = first.cellBox;
  // The opening text belongs to no pair, so the cell style is applied for an empty row.
  ReportRow empty{};
  ReportColumn_ApplyStyle(&first, &empty, &first.cellRun);
  ReportTable_LayoutFitted(dc, &box, &t->textLines, &kIntroBreaks, &first.cellRun, intro.c_str(),
                           intro_width(t), kIntroLines);
  // Kept for first_page_hook, and taken before the position moves on. If the heading ends at 1000
  // and the text is 500 high, the text stands at 1000, 900 is taken with the gap, and the column
  // heads start at 1900.
  r->introTop = head->y;
  r->introHeight = intro.empty() ? 0 : box.height;
  const std::int32_t taken = r->introHeight + kIntroGap;
  head->y += taken;
  *remaining = std::max(0, *remaining - taken);
}

// Draws at the place and height measure_page_head recorded, so page 1 must have been measured
// first. Text, width, breaks and line limit are the same as there, which keeps the wrapping the
// same.
void first_page_hook(ReportTable* t, ReportRow*, DrawCtx* dc) {
  MergeReportView* r = record_of(t);
  const std::string intro = MergeReport_CellText(r, 0, 1);
  if (intro.empty()) return;
  ReportColumn& first = t->columns[0];
  ReportRow empty{};
  ReportColumn_ApplyStyle(&first, &empty, &first.cellRun);
  BoxFormat box = first.cellBox;
  box.width = intro_width(t);
  box.height = r->introHeight;
  ReportPos at{first.x, r->introTop, 0};
  ReportTable_DrawWrappedCell(dc, &at, &box, &t->textLines, &kIntroBreaks, &first.cellRun,
                              intro.c_str(), 0, kIntroLines);
}

void continuation_row(ReportTable* t, ReportRow* row) { reset_row(t, row); }

std::uint16_t font_of(MergeReportView* r, std::uint32_t item) {
  return View_GetItem(&r->head, item)->Font;
}

// The heads are drawn in the columns' default font, so it is switched for the call and set back to
// the cell font afterwards; otherwise later cells would come out in the heads' font.
void draw_column_heads(ReportTable* t, ReportRow* row, std::uint16_t page, DrawCtx* dc) {
  MergeReportView* r = record_of(t);
  const std::uint16_t heads = font_of(r, kItemHeads);
  for (std::uint16_t c = 0; c < t->columnCount; ++c) t->columns[c].defaultFont = heads;
  ReportTable_DrawColumnHeads(t, row, page, dc);
  const std::uint16_t cells = font_of(r, kItemCells);
  for (std::uint16_t c = 0; c < t->columnCount; ++c) t->columns[c].defaultFont = cells;
}

void draw_row(ReportTable* t, ReportRow* row, ReportPos* position, DrawCtx* dc) {
  MergeReportView* r = record_of(t);
  const std::uint32_t i = row->value[2];
  // The range test guards the array, since an empty row carries an index past its end.
  const bool header = i < r->lineCount && r->lines[i].header != 0;
  const std::uint16_t font = font_of(r, header ? kItemHeader : kItemCells);
  const std::uint16_t cells = font_of(r, kItemCells);
  // The font is a property of the columns, not of the row, so a header row changes it for all
  // columns and the last loop restores the cell font.
  for (std::uint16_t c = 0; c < t->columnCount; ++c) t->columns[c].defaultFont = font;
  ColumnReport_DrawRow(t, row, position, dc);
  for (std::uint16_t c = 0; c < t->columnCount; ++c) t->columns[c].defaultFont = cells;
}

// Hands back a global memory block that the caller then owns, or null when the export, the
// allocation or the lock fails. A partly exported text is dropped.
void copy_text_slot(ReportTable* t, HGLOBAL* text) {
  *text = nullptr;
  std::string out;
  if (!MergeReport_ExportText(record_of(t), &out)) return;
  // The clipboard wants movable memory, and the extra byte holds the terminator that CF_TEXT
  // needs.
  HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE | GMEM_DDESHARE, out.size() + 1);
  if (block == nullptr) return;
  if (char* at = static_cast<char*>(GlobalLock(block))) {
    std::memcpy(at, out.c_str(), out.size() + 1);
    GlobalUnlock(block);
    *text = block;
  } else {
    GlobalFree(block);
  }
}

// ---- Building.

void release(MergeReportView* r) {
  ReportTable_Free(r->table);
  r->table = nullptr;
  MergeReport_FreeLines(r);
}

std::string heading_of(MergeReportView* r) {
  // A nonzero appendBase marks a merge that appends. Without it the heading is the one for
  // duplicates, whatever the mode.
  const bool appending = r->context != nullptr && r->context->appendBase != 0;
  if (!appending) return String_Load(kStrHeadingDuplicates);
  return String_Load(r->mode == 0 ? kStrHeadingBefore : kStrHeadingAfter);
}

void set_up_table(MergeReportView* r) {
  ViewState* v = &r->head;
  ReportTable* t = r->table;
  // Set before anything else, since the callbacks installed below find the report through it.
  t->owner = r;
  t->file = file_of(r);
  const ViewItem* heading = View_GetItem(v, kItemHeading);
  t->headingStyleA = 0;
  t->headingStyleB = 1;
  t->headingFont = heading->Font;
  t->headingEveryPage = 0;
  t->headingGap = 400;
  t->headsGap = 600;
  t->chartTitleGap = 1200;
  t->bandRuleStyle = 0;
  // Switches on the hook that draws the opening line.
  t->firstPageHook = 1;
  t->companionFromRow = 1;
  t->fixedWidths = 0;
  t->rowGap = 0;
  t->cb.NextRow = next_row;
  t->cb.PrevRow = prev_row;
  t->cb.ResetRow = reset_row;
  t->cb.IsRow = is_row;
  t->cb.ContinuationRow = continuation_row;
  t->cb.Prepare = prepare;
  t->cb.FinishWidths = finish_widths;
  t->cb.MeasurePageHead = measure_page_head;
  t->cb.FirstPageHook = first_page_hook;
  t->cb.DrawColumnHeads = draw_column_heads;
  t->cb.DrawRow = draw_row;
  t->cb.CopyText = copy_text_slot;
  const bool appending = r->context != nullptr && r->context->appendBase != 0;
  const std::uint16_t cells = font_of(r, kItemCells);
  for (std::uint16_t c = 0; c < t->columnCount; ++c) {
    ReportColumn& column = t->columns[c];
    // Numbered from 1, as MergeReport_CellText counts its columns.
    column.columnId = std::uint16_t(c + 1);
    column.CellText = cell_text;
    column.defaultStyleA = 0;
    column.defaultStyleB = 0;
    column.defaultFont = cells;
    // Only a starting value: prepare raises it to at least 4100.
    column.width = 600;
    // No space before the first column, which is why finish_widths subtracts one gap fewer than
    // there are columns.
    column.spaceBefore = c == 0 ? 0 : kColumnSpace;
    ReportColumn_SetHead(&column, String_Load(kHeads[appending ? 0 : 1][c]));
  }
  // Copied from the record, so the lines must be built before the table is set up.
  t->rowCount = r->lineCount;
}

// Rebuilds everything from the merge context: fonts, table, lines, then pages. The order matters,
// since set_up_table needs the loaded items, the new table and the line count, and page building
// needs all of these and the page size.
void build(HWND window, MergeReportView* r) {
  ViewState* v = &r->head;
  FamilyFile* file = file_of(r);
  if (file != nullptr && v->styleSet != 0) {
    // Page numbering goes back to 1 at each build.
    Style_SetValue(file, v->styleSet, 0, 0, kStyleKeyPageNumber, 1, 0);
  }
  View_SetRedrawPending(window, true);
  WaitBox_Begin();
  // Closes the wait box when the function is left, after the resize message has been posted.
  struct End {
    ~End() { WaitBox_End(); }
  } end;
  WaitBox_SetLabel(int(kStrBuilding));
  WaitBox_SetRange(0, 50);
  View_LoadItems(v, 0);
  // The old table and lines go before new ones are made, or their memory would be lost when the
  // pointers are replaced.
  release(r);
  r->table = ReportTable_New(v, kReportColumns, 3, kMergeRowText);
  // Must come before the lines are built, so that they are read from pairs already carrying the
  // not-merged bit.
  if (r->mode == 1) MergeReport_MarkUnmerged(r);
  MergeReport_BuildLines(r);
  set_up_table(r);
  // The lines had the first half of the progress range; the pages get the second.
  WaitBox_SetRange(50, 100);
  r->table->pageHeight = std::int32_t(v->bodyHeight);
  // Needed before the pages are built, because finish_widths limits the columns only when the page
  // width is above 0.
  r->table->pageWidth = std::int32_t(v->bodyWidth);
  r->table->cb.BuildPages(r->table);
  // Building pages sets the view's own title as the heading, whose line the report's heading
  // takes.
  ReportTable_SetHeading(r->table, heading_of(r).c_str());
  View_SetRedrawPending(window, false);
  View_Layout(window, false, v->zoom);
  PostMessage(window, kMsgViewResized, 0, 0);
}

// ---- Clicks.

bool selectable(MergeReportView* r, std::uint32_t i) {
  return i >= 2 && i < r->lineCount && r->lines[i].header == 0;
}

void clear_selection(ReportTable* t) {
  // A point on no page selects nothing, which takes the selection and its highlight away.
  const ViewPoint nowhere{0, 0, 0, 0};
  ReportTable_SelectAt(t, &nowhere, WM_LBUTTONDOWN);
}

void on_click(MergeReportView* r, UINT mouse, const ViewPoint* point) {
  ReportTable* t = r->table;
  if (t == nullptr || point == nullptr) return;
  // The state before the click is noted first, because both branches below change the selection.
  const std::uint32_t before = t->selectedRow.value[2];
  const bool had = t->selectedId != 0 || t->selectedExtra != 0 || t->selectedCompanion != 0;
  RECT rect{};
  POINT offset{};
  const ReportRow row = ReportTable_RowAtPoint(nullptr, t, point, &rect, &offset);
  // Testing for an empty row is not enough: a header row carries the references of the pair below
  // it, so the line itself must be checked too.
  if (is_empty_row(&row) || !selectable(r, row.value[2])) {
    clear_selection(t);
  } else {
    ReportTable_SelectAt(t, point, mouse);
  }
  const bool has = t->selectedId != 0 || t->selectedExtra != 0 || t->selectedCompanion != 0;
  // Without a selection the index is one past the line count, a value that names no line.
  const std::uint32_t now = has ? t->selectedRow.value[2] : r->lineCount + 1;
  // The dialog is told on the first click and then only when the selection changes, so a second
  // click on the same line sends nothing.
  if (r->selectionSeen == 0 || has != had || now != before) MergeReport_ShowDifferences(r, now);
  r->selectionSeen = 1;
}

LRESULT on_create(HWND window, WPARAM wparam, LPARAM lparam) {
  auto* v = static_cast<ViewState*>(reinterpret_cast<CREATESTRUCT*>(lparam)->lpCreateParams);
  auto* r = reinterpret_cast<MergeReportView*>(v);
  // The creation parameter must be a record prepared by ReportView_Init. Returning -1 makes the
  // window creation fail.
  if (v == nullptr || !View_IsState(v) || r->size != kMergeReportSize ||
      r->tag != kMergeReportTag) {
    return -1;
  }
  r->window = window;
  r->selectionSeen = 0;
  const LRESULT result = View_SafeDispatch(window, WM_CREATE, wparam, lparam);
  // Creation failed, so whatever was built during the dispatch is freed here.
  if (result == -1) release(r);
  return result;
}

void show_saved_message(HWND window, unsigned id, UINT icon) {
  MsgBox_StringId(window, id, MB_OK | icon);
}

}  // namespace

// Clears the whole record, so the caller must fill in context, options, host and mode after this
// call, not before.
void ReportView_Init(MergeReportView* r, FrameDoc* owner) {
  std::memset(static_cast<void*>(r), 0, sizeof *r);
  // Comes after the clearing, which would wipe the common part, and before the flags below are
  // adjusted.
  View_InitState(&r->head, kViewKindCustomListReport, owner);
  r->size = kMergeReportSize;
  r->tag = kMergeReportTag;
  r->owner = owner;
  ViewState* v = &r->head;
  v->styleSetIndex = kMergeReportStyleSet;
  v->cmdFlags[0] &= ~kClearWord0;
  v->cmdFlags[2] &= ~kClearWord2;
  v->cmdFlags[3] &= ~kClearWord3;
  // A plain report page: counted in printed pages, shown from the top, with its footer.
  v->pageMode = 1;
  v->printWord2 = 0;
  v->showPageLines = 0;
}

LRESULT ReportView_WndProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  // Handled before the lookup, because at creation the record arrives in the message's parameters.
  if (message == WM_CREATE) return on_create(window, wparam, lparam);
  MergeReportView* r = record_of(window);
  if (r == nullptr) return View_SafeDispatch(window, message, wparam, lparam);
  switch (message) {
    case WM_DESTROY: {
      // The common handling runs while the table and the window are still in the record; only then
      // are they let go.
      const LRESULT result = View_SafeDispatch(window, message, wparam, lparam);
      r->host = nullptr;
      r->window = nullptr;
      release(r);
      return result;
    }
    // These skip the common view and table handling and go straight to the system.
    case WM_LBUTTONDBLCLK:
    case WM_RBUTTONDOWN:
      return DefWindowProc(window, message, wparam, lparam);
    case kMsgViewRebuild:
    case kMsgViewIndChanged:
      build(window, r);
      return 0;
    case kMsgViewDrawBody:
      if (r->table != nullptr) r->table->cb.Paint(r->table);
      if (r->warnOnce != 0) {
        // Cleared before the message box opens: the box runs its own message loop, and a repaint
        // arriving then would show the warning a second time.
        r->warnOnce = 0;
        if (r->unmerged != 0) MsgBox_StringId(window, kMsgMergeUnmerged, MB_OK | MB_ICONWARNING);
      }
      return 0;
    case kMsgViewCurrentBox: {
      auto* where = reinterpret_cast<ViewLocation*>(lparam);
      // Modes 0 and 1 get the whole body of page 1 as the current box; others are left unanswered.
      if (where == nullptr || where->mode > 1) return 0;
      where->page = 1;
      where->rect = RECT{0, 0, LONG(r->head.bodyWidth), LONG(r->head.bodyHeight)};
      return 1;
    }
    case kMsgViewMouseDown:
      on_click(r, UINT(wparam), reinterpret_cast<const ViewPoint*>(lparam));
      return 0;
    // Inside the merge dialog the report has no individual to hand to the frame.
    case kMsgViewSelectedInd:
    case kMsgViewSelectionToFrame:
      return 0;
    default:
      break;
  }
  // Once a table exists it takes the remaining messages; before the first build the common view
  // does.
  if (r->table != nullptr)
    return ReportTable_ViewMessage(r->table, window, message, wparam, lparam);
  return View_SafeDispatch(window, message, wparam, lparam);
}

// Returns false without a message when there is no table yet. An error raised during the walk ends
// up in the frame's code, so the text may hold only the first rows; both callers in this file
// discard it then.
bool MergeReport_ExportText(MergeReportView* r, std::string* text) {
  text->clear();
  ReportTable* t = r->table;
  if (t == nullptr) return false;
  ErrorFrame frame;
  const ErrorCode code = frame.Run([&] {
    WaitBox_Begin();
    struct End {
      ~End() { WaitBox_End(); }
    } end;
    WaitBox_SetLabel(int(kStrExporting));
    WaitBox_SetRange(0, 50);
    text->reserve(std::strlen(t->headingText) + 1024);
    *text += t->headingText;
    *text += "\r\n\r\n";
    *text += String_Load(kStrMergeIntro);
    *text += "\r\n\r\n";
    for (std::uint16_t c = 0; c < t->columnCount; ++c) {
      *text += t->columns[c].headText;
      *text += c + 1 < t->columnCount ? "\t" : "\r\n";
    }
    ReportRow row{};
    t->cb.ResetRow(t, &row);
    std::uint32_t n = 0;
    for (t->cb.NextRow(t, &row); t->cb.IsRow(t, &row); t->cb.NextRow(t, &row)) {
      for (std::uint16_t c = 0; c < t->columnCount; ++c) {
        *text += MergeReport_CellText(r, row.value[2], t->columns[c].columnId);
        *text += c + 1 < t->columnCount ? "\t" : "\r\n";
      }
      // Progress is reported at rows 1024, 2048 and so on, not at each row.
      if (++n % kExportStep == 0 && r->lineCount != 0) WaitBox(n, r->lineCount, 1);
    }
  });
  if (code == 0) return true;
  // The error was shown where it was raised; a cancel says nothing.
  ErrorClear();
  if (code != kErrCancelled && r->window != nullptr) {
    show_saved_message(r->window, kMsgNotWritten, MB_ICONWARNING);
  }
  return false;
}

void ReportView_CopyText(HWND window, MergeReportView* r) {
  HGLOBAL block = nullptr;
  if (r->table != nullptr && r->table->cb.CopyText != nullptr)
    r->table->cb.CopyText(r->table, &block);
  // The clipboard is opened and emptied only when there is a text to put in, so a failed export
  // leaves its contents alone.
  if (block == nullptr) return;
  if (!OpenClipboard(window)) {
    GlobalFree(block);
    return;
  }
  EmptyClipboard();
  // On success the system owns the block and it must not be freed here; on failure it is still
  // ours.
  if (SetClipboardData(CF_TEXT, block) == nullptr) GlobalFree(block);
  CloseClipboard();
}

bool ReportView_WriteText(MergeReportView* r, const char* path) {
  std::string text;
  // The text is complete before the file is created, so a failed or cancelled export does not
  // touch a file already there.
  if (!MergeReport_ExportText(r, &text)) return false;
  FileOpenInfo info{};
  const int file = File_Open(path, &info, kFileCreate);
  if (file < 0) {
    ErrorClear();
    show_saved_message(r->window, kMsgCannotCreate, MB_ICONWARNING);
    return false;
  }
  const bool written = _lwrite(file, text.data(), UINT(text.size())) == UINT(text.size());
  // Closed even when the write fell short, since an open file could not be deleted below. A
  // failing close counts as a failed save.
  const bool closed = _lclose(file) == 0;
  if (!written || !closed) {
    // Half a report is no report: the file goes.
    DeleteFile(path);
    show_saved_message(r->window, kMsgCannotCreate, MB_ICONWARNING);
    return false;
  }
  show_saved_message(r->window, kMsgSaved, MB_ICONINFORMATION);
  return true;
}

bool ReportView_SaveText(HWND window, MergeReportView* r) {
  char path[kMaxPath] = {};
  // No name chosen means nothing is written, and the result is false.
  if (ExportView_GetFileName(window, r->head.kind, path, int(sizeof path),
                             String_Load(kStrSaveFilter)) == 0) {
    return false;
  }
  return ReportView_WriteText(r, path);
}

void ReportView_Print(MergeReportView* r) {
  if (r->window == nullptr) return;
  ErrorFrame frame;
  // Sent, not posted, so the print command has returned before the report is rebuilt.
  const ErrorCode code = frame.Run([&] { SendMessage(r->window, WM_COMMAND, kCmdPrint, 0); });
  // An error does not end the function: it is cleared, and the rebuild follows either way.
  if (code != 0) ErrorClear();
  View_Rebuild(&r->head);
  InvalidateRect(r->window, nullptr, TRUE);
}
