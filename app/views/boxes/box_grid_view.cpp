/*
 * Runs a view kind that computes the place of each box from its row and column instead of keeping
 * a list of boxes. Registration hands the framework a record size, fill and create; fill turns
 * view storage into a tagged BoxGridRecord, and the window procedure handles its messages only
 * when BoxGrid_Record finds that tag. A rebuild turns the record's options into extent, page
 * settings and items, and must come before the drawing that reads them. A press notes the chosen
 * box in the options, the drag starts from that note, and the drop stores an offset that later
 * paints and hit tests read from the view's copy of the position list.
 */
#include "app/views/boxes/box_grid_view.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <string>

#include "app/records/field_codes.h"
#include "app/records/ind_record.h"
#include "app/shell/frame/frame_state.h"
#include "app/views/boxes/box_positions.h"
#include "app/views/boxes/chart_box.h"
#include "app/views/boxes/view_items.h"
#include "app/views/draw/page_background.h"
#include "app/views/window/view_coords.h"
#include "app/views/window/view_input.h"
#include "app/views/window/view_kinds.h"
#include "app/views/window/view_messages.h"
#include "app/views/window/view_window.h"
#include "platform/win/dc.h"
#include "platform/win/gdi_objects.h"
#include "platform/win/paint.h"
#include "platform/win/pen_brush.h"
#include "platform/win/rect.h"
#include "wrapper/g32.h"
#include "wrapper/memory.h"

namespace {

// The settings set of the kind under its own number: the set table's spare slot, which no
// kind the user sees reads.
constexpr std::uint16_t kBoxGridSet = 16;

// The cast holds only while head stays the first member of BoxGridRecord, so that both share one
// address.
BoxGridRecord* record_of(ViewState* view) { return reinterpret_cast<BoxGridRecord*>(view); }

// The distance from one box's left edge to the next one's: 2400 + 600 = 3000 with the default
// options. It is 64 bits wide so that the products with row and column numbers are formed without
// 32-bit overflow.
std::int64_t pitch_x(const BoxGridOptions& o) { return std::int64_t{o.boxWidth} + o.gap; }
std::int64_t pitch_y(const BoxGridOptions& o) { return std::int64_t{o.boxHeight} + o.gap; }

// A grid shorter than its page counts only its own rows: 10 rows with 25 to a page give 10.
std::uint32_t rows_on_page(const BoxGridOptions& o) {
  return o.rowsPerPage != 0 ? std::min(o.rowsPerPage, o.rows) : o.rows;
}

// Builds the record in the storage that view points to. The value-initialisation clears the whole
// record, ViewState included, so it has to come before View_InitState and the field assignments.
void fill(ViewState* view, FrameDoc* owner, int kind) {
  auto* record = new (view) BoxGridRecord{};
  record->size = sizeof(BoxGridRecord);
  record->tag[0] = 'B';
  record->tag[1] = 'G';
  record->owner = owner;
  View_InitState(view, static_cast<std::uint16_t>(kind), owner);
  // Registered in place of another kind, the grid reads that kind's settings set; only under its
  // own number does it take the spare one.
  view->styleSetIndex = kind == kViewKindBoxGrid ? kBoxGridSet : View_KindToStyleSet(kind);
  // A copy: changing the defaults later leaves the records already filled as they are.
  record->options = BoxGrid_Defaults();
  view->pageMode = record->options.rowsPerPage != 0 ? 1 : 0;
}

constexpr std::uint32_t kChartItems[] = {IND_NAME, IND_DATE_0, IND_DATE_1};
// The dates with their labels.
constexpr std::uint16_t kChartDateOptions = kDateItemDate | kDateItemLabel;

FamilyFile* file_of(const ViewState* v) { return v->owner != nullptr ? v->owner->file : nullptr; }

// The individual a box shows; 0 when there is none.
std::uint32_t individual_at(FamilyFile* file, std::uint64_t index) {
  // Box indexes count from 0 and individuals from 1, so index 0 asks for individual 1. The limit
  // itself is excluded, and the comparison is made in 64 bits before the id is narrowed.
  if (file == nullptr || index + 1 >= Ind_Limit(file)) return 0;
  const auto id = static_cast<std::uint32_t>(index + 1);
  return Ind_IsLive(file, id) ? id : 0;
}

BoxFormat chart_format(const BoxGridOptions& o) {
  BoxFormat f{};
  f.border_kind = kBorderPlain;
  f.fill = RGB(255, 255, 230);
  f.ring[0] = {24, 24, o.color};
  f.width = o.boxWidth;
  f.height = o.boxHeight;
  BoxFmt_Init(&f);
  return f;
}

// The measuring pass over every box of the grid: the items' line counts come out of it, so
// that every box the paint draws gives each item as many lines.
void measure_chart_boxes(BoxGridRecord* record) {
  ViewState* v = &record->head;
  const BoxGridOptions& o = record->options;
  FamilyFile* file = file_of(v);
  record->boxesMeasured = 0;
  View_UseItemList(v, kChartItems, 3);
  // Items are numbered from 1 here, so 2 and 3 are the two dates and 1 is the name.
  View_GetItem(v, 2)->Format = kChartDateOptions;
  View_GetItem(v, 3)->Format = kChartDateOptions;
  for (std::uint32_t n = 2; n <= 3; ++n) View_GetItem(v, n)->Flags |= kItemShowLabel;
  v->items.maxBoxWidth = o.boxWidth;
  // The items are set up even without a file; only the measuring needs individuals.
  if (file == nullptr) return;
  // Measuring happens outside a paint, so it borrows the screen's device context. The three
  // releases after the loop undo the set-up in reverse order.
  HDC screen = GetDC(nullptr);
  G32Device* device = G32_AllocateDC(screen);
  View_SetMapMode(device, 10000);
  DrawCtx ctx{};
  DrawCtx_Begin(&ctx, device, device, 1, nullptr, 0);
  const std::uint64_t boxes = std::uint64_t{o.rows} * o.columns;
  for (std::uint64_t i = 0; i < boxes; ++i) {
    const std::uint32_t ind = individual_at(file, i);
    if (ind == 0) break;
    BoxFormat f = chart_format(o);
    ChartBoxArgs a;
    a.view = v;
    a.ctx = &ctx;
    a.individual = ind;
    a.format = &f;
    a.lines = BoxText_GetWork();
    a.recordGiven = true;
    ChartBox_Measure(a, false);
    ++record->boxesMeasured;
  }
  DrawCtx_End(&ctx);
  G32_FreeDC(device);
  ReleaseDC(nullptr, screen);
}

// The contents: the sheet when the options give one, the document's size, and the layout.
void build(HWND window, BoxGridRecord* record) {
  ViewState* v = &record->head;
  const BoxGridOptions& o = record->options;
  ++record->builds;
  // An error asked for by the options leaves through the jump, so nothing below it runs; only the
  // builds counter has changed by then.
  if (o.buildError != 0) {
    ErrorSet(o.buildError);
    ErrorLongJmp(o.buildError);
  }
  // The sheet applies only when both sides are given; otherwise the page geometry the view already
  // has stays in force.
  if (o.paperWidth != 0 && o.paperHeight != 0) {
    v->paperWidth = o.paperWidth;
    v->paperHeight = o.paperHeight;
    v->margins = o.margins;
    // The body is what the margins leave of the sheet. A direction in page mode gets no overlap,
    // since its pages are not pieces of one continuous drawing.
    v->bodyWidth = o.paperWidth - static_cast<std::uint32_t>(o.margins.left + o.margins.right);
    v->bodyHeight = o.paperHeight - static_cast<std::uint32_t>(o.margins.top + o.margins.bottom);
    v->overlapX = v->pageModeAcross != 0 ? 0 : o.overlap;
    v->overlapY = v->pageMode != 0 ? 0 : o.overlap;
    v->setupWidth = v->bodyWidth;
    v->setupHeight = v->bodyHeight;
  }
  v->showPageLines = o.showPageLines;
  v->pageMode = o.rowsPerPage != 0 ? 1 : 0;
  // The count is 16 bits wide, so a larger grid is held at its maximum: 300 rows of 300 columns
  // are 90000 boxes and give 65535.
  v->statusCount = static_cast<std::uint16_t>(
      std::min<std::uint64_t>(0xFFFF, std::uint64_t{o.rows} * o.columns));
  if (v->pageMode != 0) {
    // The last row's page is the number of pages: with 10 rows and 4 to a page, row 9 lies on page
    // 9 / 4 + 1 = 3.
    View_SetExtentPages(window, BoxGrid_Width(o), BoxGrid_PageOf(o, o.rows - 1));
  } else {
    View_SetExtent(window, BoxGrid_Width(o), BoxGrid_Height(o));
  }
  // Stored offsets belong to the plain boxes only; chart boxes are drawn at their grid places.
  if (!o.chartBoxes && file_of(v) != nullptr && v->styleSet != 0)
    BoxPos_LoadForView(v, v->styleSet, 2);
  if (o.borderStyle != 0 || o.pageBottom) View_LoadItems(v, 0);
  if (o.chartBoxes) measure_chart_boxes(record);
  // The page as a chart shows it: border, background and page bottom, in the built-in items of
  // the view's settings.
  v->items.titleBorderStyle = o.borderStyle;
  // Set after the items are loaded, so that the options' values are the ones the layout and the
  // paint find.
  v->items.chartBorderColor = o.color;
  v->items.backgroundColor = o.background;
  v->items.showPageNumber = v->items.showPrintedDate = o.pageBottom ? 1 : 0;
  v->items.firstPageNumber = std::max<std::uint32_t>(1, v->items.firstPageNumber);
  v->showFootnote = o.pageBottom ? 1 : 0;
  v->blankChart = o.blankChart ? 1 : 0;
  v->paintBackground = o.borderStyle != 0 ? 1 : 0;
  // The layout comes last because the extent, page mode and items above have to be in place for
  // it.
  View_Layout(window, false, v->zoom);
}

// The rectangle of box `index` (row-major) with its stored offset.
RECT box_rect(const ViewState* v, const BoxGridOptions& o, std::uint32_t index) {
  // Positions are stored under index + 1, and sub 0 finds the first entry of that key. With 10
  // columns and default sizes, index 12 is row 1, column 2 at (6600, 2400), moved by the entry of
  // key 13 if there is one. The column count must not be 0.
  RECT box = BoxGrid_BoxRect(o, index / o.columns, index % o.columns);
  const std::int16_t at = BoxPos_FindEntry(v, index + 1, 0);
  if (at >= 0) {
    const BoxPosEntry& e = BoxPos_Entries(v->positions)[at];
    OffsetRect(&box, e.dx1, e.dy1);
  }
  return box;
}

// A moved box can lie far from its grid place, so the arithmetic in draw cannot find it; each
// stored entry is tested against the paint rectangle instead.
void draw_moved_boxes(BoxGridRecord* record, HBRUSH brush) {
  ViewState* v = &record->head;
  const BoxGridOptions& o = record->options;
  const std::uint16_t count = BoxPos_ReadHeader(v->positions).count;
  for (std::uint16_t i = 0; i < count; ++i) {
    const std::uint32_t key = BoxPos_Entries(v->positions)[i].key;
    // The stored list may hold keys beyond this grid; they are passed over, as is key 0, which
    // would make key - 1 wrap.
    if (key == 0 || key > std::uint64_t{o.rows} * o.columns) continue;
    const RECT box = box_rect(v, o, key - 1);
    RECT meet{};
    if (!IntersectRect(&meet, &box, &v->pageRect)) continue;
    G32_FillRect(v->dc, &box, brush);
  }
}

// A press selects the box under the point, or nothing.
void select_at(BoxGridRecord* record, const ViewPoint* p) {
  BoxGridOptions& o = record->options;
  // Cleared first, so that a press on a gap or outside the grid ends the selection.
  o.currentBox = -1;
  o.selected = 0;
  // Points before the first box are turned away here because division rounds towards zero and
  // would put them in column or row 0. Page mode has no selection by pointer.
  if (o.rows == 0 || o.columns == 0 || o.rowsPerPage != 0 || p->x < o.gap || p->y < o.gap) return;
  // With default sizes, x 7000 and y 2500 give column 6400 / 3000 = 2 and row 1900 / 1800 = 1,
  // hence index 12. The division counts the gap after a box as part of its cell, so x 6100 gives
  // column 1, whose box ends at 6000; PtInRect below rejects it.
  const auto column = static_cast<std::uint32_t>((p->x - o.gap) / pitch_x(o));
  const auto row = static_cast<std::uint32_t>((p->y - o.gap) / pitch_y(o));
  if (column >= o.columns || row >= o.rows) return;
  const POINT at{p->x, p->y};
  const std::uint32_t index = row * o.columns + column;
  const RECT box = box_rect(&record->head, o, index);
  if (!PtInRect(&box, at)) return;
  o.currentBox = static_cast<std::int32_t>(index);
  o.selected = index + 1;
}

// The selected box's outline, in device units, for the framework to drag.
void begin_drag(HWND window, BoxGridRecord* record, LPARAM point) {
  const BoxGridOptions& o = record->options;
  // Relies on select_at having run for the press: without a selected box there is nothing to drag.
  if (o.currentBox < 0 || o.selected == 0) return;
  const RECT logical = box_rect(&record->head, o, static_cast<std::uint32_t>(o.currentBox));
  if (View_BeginBoxDrag(window, GET_X_LPARAM(point), GET_Y_LPARAM(point), 1, logical.left,
                        logical.top, 0, 0, 24) == nullptr) {
    return;
  }
  // Added only once the framework has accepted the drag.
  View_AddDragOutline(&record->head, logical);
}

// Counts each drop, then stores the offset if a box is current and it really moved. BoxPos_Update
// adds to an offset already stored, so drops of 600 and then -200 leave 400.
void dropped(HWND window, BoxGridRecord* record, const RECT* offset) {
  ViewState* v = &record->head;
  ++record->drops;
  record->lastDrop = {offset->left, offset->top};
  if (record->options.currentBox < 0 || (offset->left == 0 && offset->top == 0)) return;
  // The check of 1 matters: for a box list BoxPos_Update refuses to create a list when the check
  // is 0.
  BoxPos_Add(v, v->styleSet, static_cast<std::uint32_t>(record->options.currentBox) + 1, 1, 1,
             kBoxPosModeFirst, offset->left, offset->top, 2);
  // BoxPos_Add changes the file's list only; the paint reads the view's copy, which has to be
  // loaded again before the window is redrawn.
  BoxPos_LoadForView(v, v->styleSet, 2);
  InvalidateRect(window, nullptr, TRUE);
}

// The boxes that meet the paint rectangle, found by arithmetic: the cost follows what is on the
// screen, not the size of the grid.
void draw(BoxGridRecord* record) {
  ViewState* v = &record->head;
  const BoxGridOptions& o = record->options;
  ++record->bodies;
  if (o.drawError != 0) {
    ErrorSet(o.drawError);
    ErrorLongJmp(o.drawError);
  }
  // Painted first, so that the boxes lie on top of the background.
  if (o.borderStyle != 0) {
    DrawCtx page{};
    DrawCtx_Begin(&page, v->dc, v->dc, 1, nullptr, 0);
    View_PaintBackgroundAndBorder(v, &page);
    DrawCtx_End(&page);
  }
  if (o.rows == 0 || o.columns == 0) return;
  const RECT& r = v->pageRect;
  // Finds the first and last cell that can meet low to high, clamped to the grid. With gap 600 and
  // pitch 3000, 7000 to 10000 gives 3401 / 3000 = 1 and 9400 / 3000 = 3. Column 1 already ends at
  // 6000: the range may hold a cell too many, which costs a little drawing but loses no box.
  const auto span = [](std::int64_t low, std::int64_t high, std::int64_t gap, std::int64_t pitch,
                       std::int64_t count, std::int64_t* first, std::int64_t* last) {
    *first = std::max<std::int64_t>(0, (low - gap - pitch + 1) / pitch);
    *last = std::min<std::int64_t>(count - 1, (high - gap) / pitch);
  };
  std::int64_t c0 = 0;
  std::int64_t c1 = 0;
  span(r.left, r.right, o.gap, pitch_x(o), o.columns, &c0, &c1);
  std::int64_t first_row = 0;
  std::int64_t row_count = o.rows;
  if (v->pageMode != 0) {
    // Pages count from 1, and the last one may be short: page 3 of 10 rows at 4 to a page starts
    // at row 8 and has 2 rows. A page past the end gets a count of 0 or less, which leaves the row
    // range empty.
    first_row = (std::int64_t{v->page} - 1) * o.rowsPerPage;
    row_count = std::min<std::int64_t>(o.rowsPerPage, std::int64_t{o.rows} - first_row);
  }
  std::int64_t r0 = 0;
  std::int64_t r1 = 0;
  span(r.top, r.bottom, o.gap, pitch_y(o), row_count, &r0, &r1);
  // Leaves before the brush and the drawing context exist, so there is nothing to release.
  if (c0 > c1 || r0 > r1) return;
  HBRUSH brush = CreateSolidBrush(o.color);
  DrawCtx ctx{};
  if (o.chartBoxes) DrawCtx_Begin(&ctx, v->dc, v->dc, 1, nullptr, 0);
  const bool moved = !o.chartBoxes && BoxPos_ReadHeader(v->positions).count != 0;
  if (moved) draw_moved_boxes(record, brush);
  for (std::int64_t row = r0; row <= r1; ++row) {
    for (std::int64_t column = c0; column <= c1; ++column) {
      // Already drawn at its moved place by draw_moved_boxes; drawing it here too would show it
      // twice.
      if (moved &&
          BoxPos_FindEntry(
              v, static_cast<std::uint32_t>((first_row + row) * o.columns + column + 1), 0) >= 0)
        continue;
      const RECT box = BoxGrid_BoxRect(o, static_cast<std::uint32_t>(first_row + row),
                                       static_cast<std::uint32_t>(column));
      if (o.chartBoxes) {
        const std::uint32_t ind =
            individual_at(file_of(v), std::uint64_t(first_row + row) * o.columns + column);
        // A box without a live individual stays empty, and the ones after it keep their places.
        if (ind == 0) continue;
        BoxFormat f = chart_format(o);
        ChartBox_DrawFramed(v, &ctx, &f, POINT{box.left, box.top}, ind, 0, 0, ChartBoxLook{});
      } else {
        G32_FillRect(v->dc, &box, brush);
      }
      ++record->boxesDrawn;
    }
  }
  if (o.chartBoxes) DrawCtx_End(&ctx);
  DeleteObject(brush);
}

// Answers 1 with the box's rectangle and page, or 0 with location untouched when no box of the
// grid is current. With 10 columns and 2 rows to a page, index 25 is row 2, column 5 on page 2.
LRESULT current_box(BoxGridRecord* record, ViewLocation* location) {
  const BoxGridOptions& o = record->options;
  if (o.currentBox < 0 || o.columns == 0 ||
      static_cast<std::uint64_t>(o.currentBox) >= std::uint64_t{o.rows} * o.columns) {
    return 0;
  }
  const auto row = static_cast<std::uint32_t>(o.currentBox) / o.columns;
  const auto column = static_cast<std::uint32_t>(o.currentBox) % o.columns;
  location->rect = BoxGrid_BoxRect(o, row, column);
  location->page = BoxGrid_PageOf(o, row);
  return 1;
}

// The contents as text: a line a row, the boxes' numbers from 1 separated by tabs.
void contents_text(const BoxGridRecord* record, HGLOBAL* out) {
  // Two rows of three columns give "1, 2, 3" and "4, 5, 6", with tabs between the numbers and a
  // line end after each row. The text goes into a global block with its closing zero, and the
  // handle is left to the caller.
  const BoxGridOptions& o = record->options;
  std::string text;
  for (std::uint32_t row = 0; row < o.rows; ++row) {
    for (std::uint32_t column = 0; column < o.columns; ++column) {
      if (column != 0) text += '\t';
      text += std::to_string(row * o.columns + column + 1);
    }
    text += "\r\n";
  }
  *out = Global_Alloc(text.size() + 1, kErrNoMemory);
  std::memcpy(Global_Lock(*out), text.c_str(), text.size() + 1);
  Global_Unlock(*out);
}

LRESULT box_grid_proc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  // Without a record of this kind, as when the window has no state, the message goes straight to
  // the framework's dispatch.
  if (BoxGridRecord* record = BoxGrid_Record(window)) {
    switch (message) {
      case kMsgViewRebuild:
        build(window, record);
        return 0;
      case kMsgViewDrawBody:
        draw(record);
        return 0;
      case kMsgViewCurrentBox:
        return current_box(record, reinterpret_cast<ViewLocation*>(lparam));
      case kMsgViewSelectedInd:
        return static_cast<LRESULT>(record->options.selected);
      case kMsgViewContentsText:
        contents_text(record, reinterpret_cast<HGLOBAL*>(lparam));
        return 0;
      case kMsgViewReleaseContents:
        ++record->releases;
        return 0;
      case kMsgViewMouseDown:
        select_at(record, reinterpret_cast<const ViewPoint*>(lparam));
        return 0;
      case kMsgViewDragStart:
        begin_drag(window, record, lparam);
        return 0;
      case kMsgViewDropped:
        dropped(window, record, reinterpret_cast<const RECT*>(lparam));
        return 0;
      default:
        break;
    }
  }
  return View_SafeDispatch(window, message, wparam, lparam);
}

HWND create(ViewState* view, int, int) {
  HWND window = View_CreateWindow(view, box_grid_proc);
  const int toolbar = View_KindToolbarId(view);
  // A negative id means that the kind has no toolbar to post.
  if (toolbar >= 0) View_PostToolbarId(view, toolbar);
  return window;
}

}  // namespace

// One object shared by the whole program and handed out by reference, so a caller changes the
// defaults by assigning to it before a view is filled.
BoxGridOptions& BoxGrid_Defaults() {
  static BoxGridOptions defaults;
  return defaults;
}

bool BoxGrid_Register(int kind) {
  // The record size has to be that of the whole BoxGridRecord, because fill builds one in the
  // storage it receives.
  ViewKindRoutines routines;
  routines.recordSize = sizeof(BoxGridRecord);
  routines.fill = fill;
  routines.create = create;
  return View_RegisterKind(kind, routines);
}

void BoxGrid_Unregister(int kind) { View_UnregisterKind(kind); }

BoxGridRecord* BoxGrid_Record(HWND window) {
  ViewState* view = View_GetState(window);
  if (view == nullptr) return nullptr;
  BoxGridRecord* record = record_of(view);
  // The tag written by fill tells this kind's state from that of another kind.
  return record->tag[0] == 'B' && record->tag[1] == 'G' ? record : nullptr;
}

RECT BoxGrid_BoxRect(const BoxGridOptions& o, std::uint32_t row, std::uint32_t column) {
  // In page mode the top starts again on each page: with 4 rows to a page, row 9 is the second row
  // of its page and its top is 600 + 1 * 1800 = 2400.
  const std::uint32_t on_page = o.rowsPerPage != 0 ? row % o.rowsPerPage : row;
  const auto left = static_cast<std::int32_t>(o.gap + column * pitch_x(o));
  const auto top = static_cast<std::int32_t>(o.gap + on_page * pitch_y(o));
  return {left, top, left + o.boxWidth, top + o.boxHeight};
}

std::uint32_t BoxGrid_PageOf(const BoxGridOptions& o, std::uint32_t row) {
  return o.rowsPerPage != 0 ? row / o.rowsPerPage + 1 : 1;
}

std::uint32_t BoxGrid_Width(const BoxGridOptions& o) {
  // Each pitch brings the gap after its box, and the extra gap is the one before the first: 600 +
  // 10 * 3000 = 30600 by default.
  return static_cast<std::uint32_t>(o.gap + o.columns * pitch_x(o));
}

std::uint32_t BoxGrid_Height(const BoxGridOptions& o) {
  return static_cast<std::uint32_t>(o.gap + rows_on_page(o) * pitch_y(o));
}
