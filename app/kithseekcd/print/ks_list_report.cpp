/*
 * Prints, copies or exports the marked entries of an archive viewer as a table. with_list_report
 * makes the report off screen, disables the viewer, sends the window one message and restores
 * everything. A rebuild message picks a layout, creates the table and installs callbacks through
 * which the table walks the marks, fetches cell texts and keeps measured row heights in a cache.
 * Rows hold just positions and line numbers, and texts are read from the CD on demand, so the
 * viewer and its marks must stay unchanged while the report exists. The label and value buffers
 * are shared by all line reads.
 */
#include "app/kithseekcd/print/ks_list_report.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "app/kithseekcd/engine/cd_open.h"
#include "app/kithseekcd/engine/ks_db.h"
#include "app/kithseekcd/engine/ks_id_set.h"
#include "app/kithseekcd/viewer/archcd_window.h"
#include "app/kithseekcd/viewer/ks_look.h"
#include "app/names/style_access.h"
#include "app/reports/table/report_table.h"
#include "app/reports/table/table_output.h"
#include "app/reports/table/table_view_msg.h"
#include "app/shell/frame/frame_messages.h"
#include "app/shell/frame/frame_state.h"
#include "app/shell/view_kind_ids.h"
#include "app/views/boxes/view_items.h"
#include "app/views/window/view_coords.h"
#include "app/views/window/view_kinds.h"
#include "app/views/window/view_messages.h"
#include "app/views/window/view_window.h"
#include "platform/win/focus.h"
#include "platform/win/message_queue.h"
#include "platform/win/messages.h"
#include "platform/win/window.h"
#include "wrapper/cursor_stack.h"
#include "wrapper/date_compare.h"
#include "wrapper/date_format.h"
#include "wrapper/error.h"
#include "wrapper/ini.h"
#include "wrapper/message_boxes.h"
#include "wrapper/osprintf.h"
#include "wrapper/string_res.h"
#include "wrapper/window_wrappers.h"

namespace ks_list_report {

// The view's item the list takes its font from: the cells', which the title and the column heads
// share (the archive viewer's settings set keeps no title font of its own for a printed list).
constexpr std::uint32_t kItemCells = 2044;
constexpr std::uint32_t kItemListTitle = kItemCells;
// The gap is taken out of the width of the column to its right, so the columns still end at the
// body's edge.
constexpr std::int32_t kColumnGap = 1200;
constexpr std::uint32_t kTextStart = 512;
constexpr int kCdItemTitle = 185;
constexpr std::size_t kCdItemMost = 256;
constexpr std::size_t kDateMost = 50;
constexpr std::size_t kKeyMost = 512;
constexpr int kItemCollection = 2;
constexpr int kItemYear = 16;
constexpr int kTagText = 1;
constexpr int kTagText2 = 18;
constexpr unsigned kStrNoneToPrint = 7040;
constexpr unsigned kStrNoneToCopy = 7041;
constexpr int kCmdPrint = 106;

// The row cursor: value 0 the set position + 1 (0: no row), value 1 the item (the entry's
// template line + 1, items layout), value 2 the set position, value 3 the state (1 the entry's
// first row, 2 a further one).
constexpr int kPos = 2;
constexpr int kItem = 1;
constexpr int kState = 3;

// Both values are shares of the body width. In each layout a column's left is the sum of the
// widths before it, as 0.38 + 0.52 = 0.90 for the third index column, and the widths add up to 1.
struct Column {
  double left;
  double width;
};
constexpr Column kRecordColumns[] = {{0.0, 1.0}};
constexpr Column kIndexColumns[] = {{0.0, 0.38}, {0.38, 0.52}, {0.90, 0.10}};
constexpr Column kItemColumns[] = {{0.0, 0.5}, {0.5, 0.5}};

struct Columns {
  const Column* columns;
  std::uint16_t count;
};
// The count is also the number of columns the table is created with, and set_geometry indexes the
// array by the table's columns, so the two must agree.
Columns columns_of(KsListLayout layout) {
  switch (layout) {
    case KsListLayout::kIndex:
      return {kIndexColumns, 3};
    case KsListLayout::kItems:
      return {kItemColumns, 2};
    default:
      return {kRecordColumns, 1};
  }
}

// Works only after set_up has stored the report as the table's owner, which it does before the
// pages are built.
KsListReport* report_of(ReportTable* t) { return static_cast<KsListReport*>(t->owner); }

KsListReport* report_of(HWND window) {
  ViewState* v = View_GetState(window);
  auto* r = reinterpret_cast<KsListReport*>(v);
  // The pointer is tested before the size and tag are read; a window with another kind of state
  // gives null.
  return v != nullptr && r->size == kKsListReportSize && r->tag == kKsListReportTag ? r : nullptr;
}

// This is the viewer's own set and not a copy, so a change of the marks would shift the rows under
// the table.
const KsIdSet* marks_of(const KsListReport* r) { return &r->viewer->markSets[r->markSet]; }
std::uint32_t mark_count(const KsListReport* r) { return KsIdSet_Count(marks_of(r)); }
std::int32_t entry_at(const KsListReport* r, std::uint32_t position) {
  return static_cast<std::int32_t>(KsIdSet_At(marks_of(r), position));
}

// ---- Texts of the CD ----

void copy_out(const std::string& text, char* out, std::int32_t most) {
  const std::size_t n = std::min<std::size_t>(text.size(), static_cast<std::size_t>(most));
  std::memcpy(out, text.data(), n);
  out[n] = 0;
}

std::string entry_slot_text(KsListReport* r, std::int32_t entry, int slot) {
  char text[kKeyMost] = {};
  // entry_item hands on the slot lookup's answer unchecked, so a negative slot has to end here as
  // an empty text.
  if (slot < 0) return "";
  KsDb_EntryText(r->viewer->hwnd, r->viewer->db, r->field, entry, slot, text,
                 static_cast<std::uint16_t>(sizeof text));
  return text;
}

std::string entry_key(KsListReport* r, std::int32_t entry) { return entry_slot_text(r, entry, 0); }

std::string entry_item(KsListReport* r, std::int32_t entry, int item) {
  return entry_slot_text(r, entry,
                         AdbIndex_SubFieldSlot(r->viewer->db, r->field, entry, item));
}

int line_count(KsListReport* r, std::int32_t entry) {
  const int n = KsDb_TemplateLineCount(r->viewer->hwnd, r->viewer->db, r->field, entry);
  // An entry without a template and a negative count both become 0 lines, which record_text takes
  // as the sign to use the key instead.
  return n == kKsNoTemplate ? 0 : std::max(n, 0);
}

int line_tag(KsListReport* r, std::int32_t entry, int line) {
  RECT rect{};
  int font = 0;
  int tag = 0;
  if (!KsDb_TemplateLine(r->viewer->hwnd, r->viewer->db, r->field, entry, line, kKsDbLookupWidth,
                         kKsDbLookupUnit, &rect, &font, &tag)) {
    // Tag 0 is not a text tag, so is_text_line makes the caller skip a line that could not be
    // read.
    return 0;
  }
  return tag;
}

// The line's value and label into the report's two texts; false when the entry has no such line.
bool line_texts(KsListReport* r, std::int32_t entry, int line) {
  int value_font = 0;
  int label_font = 0;
  // Both texts are emptied first so that nothing of the line read before remains. They belong to
  // the report, so a pointer taken from them holds only until the next call.
  AdbText_SetLength(&r->value, 0);
  AdbText_SetLength(&r->label, 0);
  return KsDb_FormatTemplateLine(r->viewer->hwnd, r->viewer->db, r->field, entry, line,
                                 kKsDbLookupWidth, kKsDbLookupUnit, &r->value, &value_font,
                                 &r->label, &label_font) != 0;
}

bool is_text_line(int tag) { return tag == kTagText || tag == kTagText2; }

// The whole record text: the values of the entry's lines, one line each, without control
// characters; the key when the entry has no template.
std::string record_text(KsListReport* r, std::int32_t entry) {
  const int lines = line_count(r, entry);
  std::string text;
  // Reading stops once the text has reached the cell's limit, which spares CD reads for text that
  // would be cut anyway. The last line added may overshoot, hence the resize at the end.
  for (int line = 0; line < lines && text.size() < kKsListReportCellMost; ++line) {
    if (!line_texts(r, entry, line)) break;
    char* value = AdbText_CStr(&r->value);
    // Empty lines add no space: the values "Smith", "" and "1850" give "Smith 1850".
    if (value == nullptr || value[0] == 0) continue;
    Text_StripControlChars(value);
    if (!text.empty()) text += ' ';
    text += value;
  }
  // The key stands in only for a missing template. An entry that has lines but no values keeps an
  // empty text.
  if (lines == 0) text = entry_key(r, entry);
  if (text.size() > kKsListReportCellMost) text.resize(kKsListReportCellMost);
  return text;
}

// The item row's text: "label : value", or the value alone.
std::string item_text(KsListReport* r, std::int32_t entry, int line) {
  if (!line_texts(r, entry, line)) return "";
  const char* label = AdbText_CStr(&r->label);
  const char* value = AdbText_CStr(&r->value);
  std::string text = value != nullptr ? value : "";
  if (label != nullptr && label[0] != 0) text = std::string(label) + " : " + text;
  return text;
}

// ---- Rows ----

bool items_layout(const KsListReport* r) { return r->layout == KsListLayout::kItems; }

void no_row(ReportRow* row) { *row = ReportRow{}; }

void at_position(ReportRow* row, std::uint32_t position, std::uint32_t item, std::uint32_t state) {
  // Stored as position + 1 so that a zeroed row can mean no row: the first entry gives value 0 = 1
  // and value 2 = 0.
  row->value[0] = position + 1;
  row->value[kItem] = item;
  row->value[kPos] = position;
  row->value[kState] = state;
  row->value[4] = 0;
}

// The first text line with a value of the entry at position from line `from` (0-based), as the
// row's item; false when the entry has none left.
bool item_row_from(KsListReport* r, std::uint32_t position, int from, ReportRow* row,
                   std::uint32_t state) {
  const std::int32_t entry = entry_at(r, position);
  const int lines = line_count(r, entry);
  for (int line = from; line < lines; ++line) {
    if (!is_text_line(line_tag(r, entry, line))) continue;
    // A line that can't be formatted ends the entry, while an empty value or a line of another tag
    // is just passed over.
    if (!line_texts(r, entry, line)) return false;
    const char* value = AdbText_CStr(&r->value);
    if (value == nullptr || value[0] == 0) continue;
    at_position(row, position, static_cast<std::uint32_t>(line + 1), state);
    return true;
  }
  return false;
}

void next_row(ReportTable* t, ReportRow* row) {
  KsListReport* r = report_of(t);
  const std::uint32_t count = mark_count(r);
  const bool first = row->value[0] == 0;
  if (!items_layout(r)) {
    // These layouts have one row per mark, so the item stays 0 and the state 1.
    const std::uint32_t position = first ? 0 : row->value[kPos] + 1;
    if (position >= count) return no_row(row);
    return at_position(row, position, 0, 1);
  }
  std::uint32_t position = first ? 0 : row->value[kPos];
  int from = first ? 0 : static_cast<int>(row->value[kItem]);
  std::uint32_t state = first ? 1 : 2;
  for (; position < count; ++position, from = 0, state = 1) {
    if (item_row_from(r, position, from, row, state)) return;
  }
  no_row(row);
}

// The rows backwards: in the one-row layouts from the set's last entry to its first; in the
// items layout the entry's earlier items, then the last item of the entry before, never past the
// set's first entry.
void prev_row(ReportTable* t, ReportRow* row) {
  KsListReport* r = report_of(t);
  const std::uint32_t count = mark_count(r);
  // Must come first, since count - 1 below would wrap round to a huge position.
  if (count == 0) return no_row(row);
  if (!items_layout(r)) {
    if (row->value[0] == 0) return at_position(row, count - 1, 0, 1);
    if (row->value[kPos] == 0) return no_row(row);
    return at_position(row, row->value[kPos] - 1, 0, 1);
  }
  std::uint32_t position = row->value[0] == 0 ? count - 1 : row->value[kPos];
  int before = row->value[0] == 0 ? -1 : static_cast<int>(row->value[kItem]) - 1;
  for (;;) {
    // The last row of the entry that lies before `before` (-1: any).
    ReportRow walk{};
    ReportRow found{};
    int from = 0;
    std::uint32_t state = 1;
    while (item_row_from(r, position, from, &walk, state)) {
      if (before >= 0 && static_cast<int>(walk.value[kItem]) - 1 >= before) break;
      found = walk;
      from = static_cast<int>(walk.value[kItem]);
      // The first row found in the entry has state 1 and later ones 2, the same as next_row gives
      // them, so the key shows in the same row in both directions.
      state = 2;
    }
    if (found.value[0] != 0) {
      *row = found;
      return;
    }
    if (position == 0) return no_row(row);
    --position;
    // In an earlier entry any line qualifies, so its last row is taken.
    before = -1;
  }
}

void reset_row(ReportTable*, ReportRow* row) { no_row(row); }
bool is_row(ReportTable*, const ReportRow* row) { return row->value[0] != 0; }

int cell_text(ReportTable* t, ReportRow* row, std::uint16_t column_id, int, char* out) {
  KsListReport* r = report_of(t);
  out[0] = 0;
  if (row->value[0] == 0) return 1;
  const std::int32_t entry = entry_at(r, row->value[kPos]);
  std::string text;
  switch (r->layout) {
    case KsListLayout::kRecordText:
      text = record_text(r, entry);
      break;
    case KsListLayout::kTitles:
      text = entry_key(r, entry);
      break;
    case KsListLayout::kIndex:
      text = column_id == 1   ? entry_key(r, entry)
             : column_id == 2 ? entry_item(r, entry, kItemCollection)
                              : entry_item(r, entry, kItemYear);
      break;
    case KsListLayout::kItems:
      if (column_id == 1) {
        // Further rows of an entry leave the first column blank, so the key stands once beside its
        // items.
        if (row->value[kState] == 1) text = entry_key(r, entry);
      } else {
        text = item_text(r, entry, static_cast<int>(row->value[kItem]) - 1);
      }
      break;
  }
  copy_out(text, out, t->rowTextSize);
  return 1;
}

// Each row is measured once: its height is kept in the row cache (under the row's item, 1 for the
// one-row layouts), where the page walk and the drawing find it again.
std::uint32_t cache_item(const ReportRow* row) { return std::max<std::uint32_t>(row->value[kItem], 1); }

std::int32_t row_height(ReportTable* t, ReportRow* row) {
  KsListReport* r = report_of(t);
  if (row->value[0] == 0) return 0;
  const std::uint64_t kept = KsRowCache_Fetch(&r->cache, row->value[kPos], cache_item(row));
  // Heights are kept plus 1 because the cache uses 0 for a missing value: a height of 360 is kept
  // as 361. A row not measured yet gets the table's standard height.
  if (kept != 0) return static_cast<std::int32_t>(kept - 1);
  return t->rowHeight;
}

void after_measure(ReportTable* t, ReportRow* row, ReportSize* size) {
  KsListReport* r = report_of(t);
  if (row->value[0] == 0 || size->height < 0) return;
  // Each item row keeps a third of a line below it.
  if (items_layout(r)) size->height += t->rowHeight / 3;
  KsRowCache_Store(&r->cache, row->value[kPos], cache_item(row),
                   static_cast<std::uint64_t>(size->height) + 1);
}

// The CD's title stands above the column heads of page 1, in the cells' style, wrapped to the
// table's width.
const BreakSet kTitleBreaks{"-", " ", 0};
constexpr std::uint16_t kTitleLines = 4;
constexpr std::int32_t kTitleGap = 400;

std::int32_t title_width(const ReportTable* t) {
  // Spans from the left of the first column to the right edge of the last, so the geometry must be
  // set before. The lower limit of 240 matches that of a column.
  const ReportColumn& last = t->columns[t->columnCount - 1];
  return std::max<std::int32_t>(last.x + last.width - t->columns[0].x, 240);
}

void measure_page_head(ReportTable* t, std::uint16_t page, DrawCtx* dc, POINT* head,
                       std::int32_t* remaining) {
  // The build heads the table with the view's count line, which this list has none of.
  t->headingText[0] = 0;
  // The standard head is measured first; the title then takes its place on page 1 and pushes it
  // down. Later pages keep the standard measure.
  ReportTable_MeasurePageHead(t, page, dc, head, remaining);
  if (page != 1) return;
  KsListReport* r = report_of(t);
  ReportColumn& first = t->columns[0];
  // A copy, since the layout writes the title's height into the box and the column's own cell box
  // must keep its values.
  BoxFormat box = first.cellBox;
  ReportRow empty{};
  ReportColumn_ApplyStyle(&first, &empty, &first.cellRun);
  ReportTable_LayoutFitted(dc, &box, &t->textLines, &kTitleBreaks, &first.cellRun,
                           r->title, title_width(t), kTitleLines);
  r->titleTop = head->y;
  r->titleHeight = r->title[0] == 0 ? 0 : box.height;
  // The gap is added even when the title is empty. A title 600 high moves the head down by 1000
  // and takes the same from the room left for rows, which is held at 0 or more.
  const std::int32_t taken = r->titleHeight + kTitleGap;
  head->y += taken;
  *remaining = std::max(0, *remaining - taken);
}

void draw_title(ReportTable* t, ReportRow*, DrawCtx* dc) {
  KsListReport* r = report_of(t);
  if (r->title[0] == 0) return;
  ReportColumn& first = t->columns[0];
  ReportRow empty{};
  ReportColumn_ApplyStyle(&first, &empty, &first.cellRun);
  // Uses the top and height kept by measure_page_head, so page 1 must have been measured. Width,
  // breaks and line limit are the same as there; otherwise the title could wrap differently from
  // the space reserved for it.
  BoxFormat box = first.cellBox;
  box.width = title_width(t);
  box.height = r->titleHeight;
  ReportPos at{first.x, r->titleTop, 0};
  ReportTable_DrawWrappedCell(dc, &at, &box, &t->textLines, &kTitleBreaks, &first.cellRun,
                              r->title, 0, kTitleLines);
}

void set_geometry(KsListReport* r) {
  ReportTable* t = r->table;
  const Columns layout = columns_of(r->layout);
  const double width = static_cast<double>(std::max<std::uint32_t>(r->head.bodyWidth, 2400));
  for (std::uint16_t c = 0; c < t->columnCount; ++c) {
    ReportColumn& column = t->columns[c];
    const std::int32_t gap = c == 0 ? 0 : kColumnGap;
    column.spaceBefore = gap;
    // With a body width of 24000 the index columns start at 0, 10320 and 22800 and are 9120, 11280
    // and 1200 wide. The limit of 240 keeps a narrow column from getting a negative width once the
    // gap is taken off.
    column.width = std::max<std::int32_t>(
        static_cast<std::int32_t>(layout.columns[c].width * width) - gap, 240);
    column.x = static_cast<std::int32_t>(layout.columns[c].left * width) + gap;
  }
}

void set_up(KsListReport* r) {
  ViewState* v = &r->head;
  ReportTable* t = r->table;
  // Comes first because the callbacks reach the report through this pointer.
  t->owner = r;
  t->file = r->owner != nullptr ? r->owner->file : nullptr;
  if (t->file != nullptr) View_LoadItems(v, 0);
  const ViewItem* title = View_GetItem(v, kItemListTitle);
  const ViewItem* cells = View_GetItem(v, kItemCells);
  t->headingFont = title->Font;
  t->headingStyleA = static_cast<std::int32_t>(title->TextColor);
  t->headingStyleB = 1;
  t->headingGap = 400;
  t->headsGap = 240;
  t->headingEveryPage = 0;
  t->fixedWidths = 1;
  t->wrapCells = 1;
  // Item rows may wrap up to the layout's own limit, while the other layouts hold a row to one
  // line.
  t->maximumLines = items_layout(r) ? kKsListItemLines : 1;
  t->cb.NextRow = next_row;
  t->cb.PrevRow = prev_row;
  t->cb.ResetRow = reset_row;
  t->cb.IsRow = is_row;
  t->cb.MeasurePageHead = measure_page_head;
  t->cb.FirstPageHook = draw_title;
  t->firstPageHook = 1;
  // Copy puts the rows on the clipboard as text, as every table's copy does.
  ReportTable_InstallOutput(t);
  // Set after ReportTable_InstallOutput, so that these two stand whatever that call puts into the
  // callbacks.
  t->cb.RowHeight = row_height;
  t->cb.AfterMeasureRow = after_measure;
  t->rowCount = 0;  // counted by the build
  for (std::uint16_t c = 0; c < t->columnCount; ++c) {
    ReportColumn& column = t->columns[c];
    // Column ids count from 1, and cell_text chooses its text by them.
    column.columnId = static_cast<std::uint16_t>(c + 1);
    column.CellText = cell_text;
    column.defaultFont = cells->Font;
    column.defaultStyleA = static_cast<std::int32_t>(cells->TextColor);
    column.defaultStyleB = 0;
    // Only the index layout has column heads; their strings are numbered in sequence from
    // kKsListReportHeads, one for each column.
    if (r->layout == KsListLayout::kIndex) {
      ReportColumn_SetHead(&column, String_Load(kKsListReportHeads + c));
    }
  }
  set_geometry(r);
}

void free_table(KsListReport* r) {
  ReportTable_Free(r->table);
  r->table = nullptr;
  // The kept heights belong to the old table's widths and layout, so they go with it; a new table
  // would otherwise place its rows by stale heights.
  KsRowCache_Free(&r->cache);
}

void rebuild(HWND window, KsListReport* r) {
  ViewState* v = &r->head;
  if (r->viewer == nullptr) return;
  View_SetRedrawPending(window, true);
  free_table(r);
  // The layout decides the number of columns, so it is settled before the new table is made.
  r->layout = KsListReport_LayoutOf(r);
  const Columns layout = columns_of(r->layout);
  r->table = ReportTable_New(v, kReportColumns, layout.count, kKsListReportCellMost);
  set_up(r);
  // Page size and title must both be in place before BuildPages, because the build measures the
  // title on page 1 and fills the pages by this height.
  r->table->pageHeight = static_cast<std::int32_t>(v->bodyHeight);
  r->table->pageWidth = static_cast<std::int32_t>(v->bodyWidth);
  std::snprintf(r->title, sizeof r->title, "%s", KsListReport_TitleText(r).c_str());
  r->table->cb.BuildPages(r->table);
  ReportTable_SetHeading(r->table, "");
  View_SetRedrawPending(window, false);
  View_Layout(window, false, v->zoom);
}

LRESULT on_create(HWND window, WPARAM wparam, LPARAM lparam) {
  auto* v = static_cast<ViewState*>(reinterpret_cast<CREATESTRUCT*>(lparam)->lpCreateParams);
  auto* r = reinterpret_cast<KsListReport*>(v);
  // Size and tag guard against a state of another kind; -1 makes Windows give up the window.
  if (v == nullptr || r->size != kKsListReportSize || r->tag != kKsListReportTag) return -1;
  r->window = window;
  // Every line read writes into these two texts, so they are ready before the framework sees the
  // message. WM_DESTROY frees them.
  if (AdbText_Init(&r->label, kTextStart) != 0 || AdbText_Init(&r->value, kTextStart) != 0) {
    ErrorSet(kErrNoMemory);
    return -1;
  }
  const LRESULT result = View_SafeDispatch(window, WM_CREATE, wparam, lparam);
  if (result == -1) {
    free_table(r);
    r->window = nullptr;
  }
  return result;
}

}  // namespace ks_list_report


// ---- Row cache ----

void KsRowCache_Store(KsRowCache* cache, std::uint32_t position, std::uint32_t item,
                      std::uint64_t value) {
  // The cache is one flat array with stride slots for each position, and a value lies at stride *
  // position + item - 1. With stride 3, position 2 and item 1 use index 6. The stride grows to the
  // largest item stored so far; items count from 1.
  const std::uint32_t old_stride = cache->stride;
  if (item > cache->stride) cache->stride = item;
  const std::uint64_t need = std::uint64_t{cache->stride} * position + item;
  if (need > cache->capacity) {
    // At least doubling keeps reallocations rare in a long list. The capacity field has 32 bits,
    // so a larger need is refused as lack of memory.
    std::uint64_t grown = std::max<std::uint64_t>(need, std::uint64_t{cache->capacity} * 2);
    grown = std::max<std::uint64_t>(grown, 64);
    if (grown > 0xFFFFFFFFu) ErrorLongJmp(kErrNoMemory);
    void* more = std::realloc(cache->values, static_cast<std::size_t>(grown) * sizeof(std::uint64_t));
    if (more == nullptr) {
      // The array still has its old arrangement when realloc fails, so the old stride is put back
      // to keep its values readable.
      cache->stride = old_stride;
      ErrorSet(kErrNoMemory);
      ErrorLongJmp(kErrNoMemory);
    }
    cache->values = static_cast<std::uint64_t*>(more);
    // The new slots must be zero, since KsRowCache_Fetch reports 0 as not stored.
    std::fill(cache->values + cache->capacity, cache->values + grown, 0);
    cache->capacity = static_cast<std::uint32_t>(grown);
  }
  // A changed stride equals item, so need is stride * (position + 1) and the slots of this entry
  // fit in the array completely.
  if (cache->stride != old_stride && old_stride != 0) {
    // Entries 1 to p move from old_stride × q to stride × q, the last first; entry 0 stays.
    for (std::uint32_t q = position; q >= 1; --q) {
      std::uint64_t* from = cache->values + std::uint64_t{old_stride} * q;
      std::uint64_t* to = cache->values + std::uint64_t{cache->stride} * q;
      std::memmove(to, from, old_stride * sizeof(std::uint64_t));
      std::fill(to + old_stride, to + cache->stride, 0);
    }
    // The slots added to entry 0 still hold what was entry 1's values and would be read as heights
    // of entry 0.
    std::fill(cache->values + old_stride, cache->values + cache->stride, 0);
  }
  cache->values[need - 1] = value;
}

std::uint64_t KsRowCache_Fetch(const KsRowCache* cache, std::uint32_t position,
                               std::uint32_t item) {
  // An item beyond the stride would fall into the slots of the next position, so it counts as not
  // stored.
  if (item == 0 || item > cache->stride) return 0;
  const std::uint64_t slot = std::uint64_t{cache->stride} * position + item;
  return slot <= cache->capacity ? cache->values[slot - 1] : 0;
}

void KsRowCache_Free(KsRowCache* cache) {
  using namespace ks_list_report;
  // free accepts null, and the reset that follows leaves an empty cache ready for use, so this may
  // be called repeatedly.
  std::free(cache->values);
  *cache = KsRowCache{};
}

// ---- The view ----

void KsListReport_Init(KsListReport* r, FrameDoc* owner) {
  using namespace ks_list_report;
  // Also empties the table pointer, the row cache and the title. Callers must therefore set
  // viewer, markSet and field after this call.
  std::memset(static_cast<void*>(r), 0, sizeof *r);
  r->size = kKsListReportSize;
  r->tag = kKsListReportTag;
  r->owner = owner;
  ViewState* v = &r->head;
  View_InitState(v, kViewKindCustomListReport, owner);
  v->styleSetIndex = kKsListReportStyleSet;
  // The setting is stored the other way round: with AlwaysCopyMetafile absent or 0 the flag is 1.
  v->noPictureCopy = Ini_GetBool("Options", "AlwaysCopyMetafile", 0) != 0 ? 0 : 1;
  // A plain report page, counted in printed pages and shown from the top.
  v->pageMode = 1;
  v->printWord2 = 0;
  v->showPageLines = 0;
  if (owner != nullptr && owner->file != nullptr) {
    v->styleSet = Style_GetSet(owner->file, kKsListReportStyleSet);
    v->itemStyleSet = v->styleSet;
  }
}

KsListLayout KsListReport_LayoutOf(const KsListReport* r) {
  using namespace ks_list_report;
  const KsViewRecord* viewer = r->viewer;
  // The order of the tests matters. Archive records come first, unless their style is 3; then the
  // name-index mode, which gives the index layout even when indexStyle is set. The viewer must not
  // be null, which rebuild checks beforehand.
  if (r->field == viewer->idxRecord && viewer->windowMode == kKsModeArchive &&
      viewer->recordStyle != 3) {
    return KsListLayout::kRecordText;
  }
  if (viewer->windowMode == kKsModeNameIndex) return KsListLayout::kIndex;
  if (r->indexStyle != 0) return KsListLayout::kTitles;
  return KsListLayout::kItems;
}

std::string KsListReport_TitleText(KsListReport* r) {
  using namespace ks_list_report;
  KsViewRecord* viewer = r->viewer;
  char item[kCdItemMost + 1] = {};
  KsDb_Retry(viewer->hwnd, [&] {
    // One byte less than the buffer is offered, so the zero at its end remains. A CD without this
    // item is treated as a success, and the title is made without it.
    const int code = Adb_GetFieldString(viewer->db, kCdItemTitle, item, sizeof item - 1);
    return code == kAdbNoItem ? kAdbOk : code;
  });
  char date[kDateMost] = {};
  FamilyFile* file = r->owner != nullptr ? r->owner->file : nullptr;
  DateToString(file, DateSystem(), date, sizeof date);
  char number[16] = {};
  std::snprintf(number, sizeof number, "%u", viewer->cdNumber);
  return osprintf_string(String_Load(kKsListReportTitle), number, viewer->windowTitleText, item,
                         date);
}

HWND KsListReport_Create(KsListReport* r) {
  using namespace ks_list_report;
  r->window = nullptr;
  KsRowCache_Free(&r->cache);
  return View_CreateWindow(&r->head, KsListReport_WndProc);
}

LRESULT KsListReport_WndProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  using namespace ks_list_report;
  if (message == WM_CREATE) return on_create(window, wparam, lparam);
  KsListReport* r = report_of(window);
  if (r == nullptr) return View_SafeDispatch(window, message, wparam, lparam);
  switch (message) {
    case WM_DESTROY: {
      // The framework finishes first, while the texts and table still exist. The report itself is
      // not freed here, as its creator owns it.
      const LRESULT result = View_SafeDispatch(window, message, wparam, lparam);
      AdbText_Free(&r->label);
      AdbText_Free(&r->value);
      free_table(r);
      r->window = nullptr;
      return result;
    }
    case kMsgViewRebuild:
    case kMsgViewIndChanged:
      rebuild(window, r);
      return 0;
    case kMsgViewDrawBody:
      if (r->table != nullptr) r->table->cb.Paint(r->table);
      return 0;
    case kMsgViewCurrentBox: {
      auto* where = reinterpret_cast<ViewLocation*>(lparam);
      // For the modes 0 and 1 the answer is the whole body of page 1; other modes get 0 and leave
      // the location untouched.
      if (where == nullptr || where->mode > 1) return 0;
      where->page = 1;
      where->rect = RECT{0, 0, static_cast<LONG>(r->head.bodyWidth),
                         static_cast<LONG>(r->head.bodyHeight)};
      return 1;
    }
    case kMsgViewContentsText:
      if (r->table != nullptr && r->table->cb.CopyText != nullptr) {
        r->table->cb.CopyText(r->table, reinterpret_cast<HGLOBAL*>(lparam));
      }
      return 0;
    default:
      break;
  }
  // Once a table exists it gets the remaining messages. Before the first rebuild they go to the
  // framework.
  if (r->table != nullptr) {
    return ReportTable_ViewMessage(r->table, window, message, wparam, lparam);
  }
  return View_SafeDispatch(window, message, wparam, lparam);
}

// ---- Print and Copy of the viewer ----

namespace ks_list_report {

// The list report of the viewer's marks made off screen for work (given its window), the viewer
// disabled meanwhile and everything restored after, also on an error (passed on). False when no
// entry is marked (the warning shown).
template <typename Work>
bool with_list_report(HWND window, unsigned warning, Work&& work) {
  KsViewRecord* viewer = ArchCD_RecordOf(window);
  if (viewer == nullptr) return false;
  const int set = ArchCD_MarkSetOfTab(viewer);
  // Checked before anything is changed, so the warning path has nothing to restore.
  if (KsIdSet_Count(&viewer->markSets[set]) == 0) {
    MsgBox_Warning(window, warning);
    return false;
  }
  const std::int32_t pane = KsLook_CurrentPane(viewer);
  auto report = std::make_unique<KsListReport>();
  KsListReport_Init(report.get(), viewer->owner);
  report->viewer = viewer;
  report->markSet = set;
  // The entries come from the index behind the current pane; panes other than entry and record use
  // the name index.
  report->field = pane == kKsPaneEntry    ? viewer->idxIndirect
                  : pane == kKsPaneRecord ? viewer->idxRecord
                                          : viewer->idxName;
  report->head.offscreen = 1;
  // Entries of the name index are listed by key alone, unless the layout choice settles on another
  // form first.
  report->indexStyle = report->field == viewer->idxName ? 1 : ArchCD_IsMode3(window);
  HWND frame = GetParent(window);
  HWND list = nullptr;
  ErrorFrame guard;
  const ErrorCode code = guard.Run([&] {
    WaitCursorScope wait;
    viewer->flags |= kKsFlagPrinting;
    // Keeps the user from changing the marks that the table reads while the report is at work.
    EnableWindow(window, FALSE);
    list = KsListReport_Create(report.get());
    if (list == nullptr) ErrorLongJmp(ErrorGet() != 0 ? ErrorGet() : kErrNoMemory);
    work(list);
  });
  // The window goes before the report it points to, which is freed on leaving the function.
  if (list != nullptr && IsWindow(list)) Window_Destroy(&list);
  if (frame != nullptr) SendMessage(frame, kMsgViewNotice, 0, 0);
  EnableWindow(window, TRUE);
  viewer->flags &= ~kKsFlagPrinting;
  // Passed on only now, when the window is enabled and the flag cleared, so a failed print does
  // not leave the viewer locked. The focus goes to the list just on success.
  if (code != 0) ErrorLongJmp(code);
  if (HWND entries = GetDlgItem(window, kKsIndexList)) SetFocus(entries);
  return true;
}

}  // namespace ks_list_report

void ArchCD_PrintMarked(HWND window, int command) {
  using namespace ks_list_report;
  // The command chooses the warning for an empty mark set and is then sent on unchanged to the
  // report's window.
  with_list_report(window, command == kCmdPrint ? kStrNoneToPrint : kStrNoneToCopy,
                   [&](HWND list) { SendMessage(list, WM_COMMAND, static_cast<WPARAM>(command), 0); });
}

int ArchCD_ExportMarked(HWND window, const char* path) {
  using namespace ks_list_report;
  // Stays 0 when nothing is marked and no window is made, so the caller gets 0 for that as well as
  // for an export that wrote nothing.
  LRESULT written = 0;
  with_list_report(window, kStrNoneToPrint, [&](HWND list) {
    written = SendMessage(list, kMsgViewExportFile, 0, reinterpret_cast<LPARAM>(path));
  });
  return written != 0 ? 1 : 0;
}
