#include "app/charts/timeline/timeline_view.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "app/charts/timeline/events.h"
#include "app/names/style_access.h"
#include "app/records/fact_display.h"
#include "app/records/field_codes.h"
#include "app/records/ind_flags.h"
#include "app/records/ind_record.h"
#include "app/shell/frame/frame_state.h"
#include "app/store/family_file.h"
#include "app/store/transaction.h"
#include "app/store/undo_steps.h"
#include "app/views/boxes/box_format.h"
#include "app/views/boxes/box_styles.h"
#include "app/views/boxes/chart_box.h"
#include "app/views/boxes/text_block.h"
#include "app/views/draw/draw_ctx.h"
#include "app/views/print/print_job.h"
#include "app/views/window/view_coords.h"
#include "app/views/window/view_kinds.h"
#include "app/views/window/view_messages.h"
#include "app/views/window/view_window.h"
#include "platform/win/gdi_objects.h"
#include "platform/win/message_queue.h"
#include "platform/win/messages.h"
#include "platform/win/paint.h"
#include "platform/win/pen_brush.h"
#include "platform/win/window.h"
#include "wrapper/date_compare.h"
#include "wrapper/error.h"
#include "wrapper/g32.h"
#include "wrapper/message_boxes.h"

namespace {

constexpr std::int32_t kTickStroke = 33;
constexpr COLORREF kTickBlack = RGB(0, 0, 0);
constexpr COLORREF kTickGrey = RGB(192, 192, 192);
constexpr int kNameFormatFull = 30;
// Rebuilds that make the timeline smaller stop after this many, whatever the pagination answers.
constexpr int kMostShrinks = 64;

// Set while the window paints itself: the selection is the screen's, a printed or exported page
// shows the chart alone.
bool g_painting = false;

bool tl_meets(const RECT& a, const RECT& b) {
  return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
}

HWND tl_window(const TimelineView* view) {
  return view->window != nullptr ? view->window : view->head.hwnd;
}

std::int32_t tl_first_top(const TimelineEntry& e) {
  return e.origin_y + e.year_label_height + kTimelineScaleBand;
}

std::int32_t tl_last_bottom(const TimelineView* view, const TimelineEntry& e) {
  if (e.first_row == 0) return tl_first_top(e);
  const TimelineRow& last = view->rows[e.last_row];
  return last.bar_y + last.bar_height;
}

void tl_fill(G32Device* dc, std::int32_t left, std::int32_t top, std::int32_t right,
             std::int32_t bottom, COLORREF color) {
  HBRUSH brush = CreateSolidBrush(color);
  const RECT r{left, top, right, bottom};
  G32_FillRect(dc, &r, brush);
  DeleteObject(brush);
}

RECT tl_bar_rect(const TimelineRow& row) {
  return RECT{row.bar_x, row.bar_y, row.bar_x + row.bar_width, row.bar_y + row.bar_height};
}

RECT tl_label_rect(const TimelineRow& row) {
  return RECT{row.label_x, row.label_y, row.label_x + row.label_width,
              row.label_y + row.label_height};
}

bool tl_inside(const RECT& r, std::int32_t x, std::int32_t y) {
  return x >= r.left && x < r.right && y >= r.top && y < r.bottom;
}

// A bar is the chart's content: a box style without a frame line still shows its bar, framed
// in the style's line colour at the view's line thickness.
void tl_frame_bar(const ViewState* v, BoxFormat* format) {
  if (format->ring[0].width != 0) return;
  format->ring[0].width = std::max<std::int32_t>(v->items.lineThickness, 24);
  format->ring[0].gap = kStyleRingGap;
}

void tl_clear_selection(TimelineView* view) {
  view->selected_row = 0;
  view->selected_item = nullptr;
  view->selected_line = 0;
  std::memset(view->selection, 0, sizeof view->selection);
}

// Tells once a build of the rows about the individuals it could not place, never off screen.
void tl_tell_undated(TimelineView* view, bool shrunk) {
  HWND window = tl_window(view);
  if (view->head.offscreen != 0 || window == nullptr) return;
  if (shrunk) MsgBox_StringId(window, kTimelineMsgShrunk, MB_OK | MB_ICONEXCLAMATION);
  const std::int32_t undated = view->undated_count;
  if (undated == 0 || undated == -1) return;
  view->undated_count = -1;
  FamilyFile* file = Timeline_File(view);
  if (undated == 1 && file != nullptr) {
    // The name is an argument of the message, never a format.
    const char* name = Ind_FormatName(file, view->first_undated, 0, kNameFormatFull, 1, 0);
    MsgBox_StringId(window, kTimelineMsgOneUndated, MB_OK | MB_ICONEXCLAMATION,
                    name != nullptr ? name : "");
  } else {
    const bool none = static_cast<std::uint32_t>(undated) == view->group_count;
    MsgBox_StringId(window, none ? kTimelineMsgNoneDated : kTimelineMsgSomeUndated,
                    MB_OK | MB_ICONEXCLAMATION);
  }
}

void tl_paint(TimelineView* view) {
  ViewState* v = &view->head;
  if (view->entries == nullptr || view->entry_count == 0) return;
  std::uint16_t n = view->current_entry;
  if (v->pageMode != 0 && v->page >= 1 && v->page <= view->entry_count) {
    n = static_cast<std::uint16_t>(v->page);
    view->current_entry = n;
  }
  if (n == 0 || n > view->entry_count) return;
  const TimelineEntry& e = view->entries[n];
  DrawCtx ctx{};
  DrawCtx_Begin(&ctx, v->printDC != nullptr ? v->printDC : v->dc, v->dc, 1, nullptr, 0);
  const RECT clip =
      v->pageRect.right > v->pageRect.left ? v->pageRect : RECT{0, 0, e.width, e.height};
  Timeline_DrawScale(view, &ctx, e);
  Timeline_DrawRows(view, &ctx, e, clip);
  if ((e.flags & kTimelineHasTitle) != 0) {
    BoxFormat title{};
    ChartTitle_InitStyle(v, &title);
    title.width = e.title_width;
    title.height = e.title_height - kTimelineTitleGap;
    BoxFmt_Init(&title);
    const POINT at{e.title_x, e.title_y + kTimelineTitleGap};
    const RECT box{at.x, at.y, at.x + title.width, at.y + title.height};
    if (tl_meets(box, clip)) ChartTitle_Draw(v, &ctx, &title, at);
  }
  if (g_painting && view->selected_entry == n && view->selected_row != 0 &&
      view->selected_item == nullptr) {
    const RECT r{view->selection[0], view->selection[1], view->selection[2], view->selection[3]};
    if (r.right > r.left) G32_InvertRect(v->dc, &r);
  }
  DrawCtx_End(&ctx);
}

void tl_mark_shown(TimelineView* view, unsigned field) {
  FamilyFile* file = Timeline_File(view);
  if (file == nullptr || view->rows == nullptr) return;
  for (std::uint16_t n = 1; n <= view->entry_count; ++n) {
    const TimelineEntry& e = view->entries[n];
    for (std::uint32_t r = e.first_row; r != 0 && r <= e.last_row; ++r) {
      if (view->rows[r].is_individual != 0) Ind_SetFlag(file, view->rows[r].record, field, 1);
    }
  }
}

// The frame's current individual becomes the selected one when the view is left.
void tl_suspend(TimelineView* view) {
  FamilyFile* file = Timeline_File(view);
  FrameDoc* doc = view->document;
  if (file == nullptr || doc == nullptr || view->selected_row == 0 ||
      view->selected_row > view->row_count) {
    return;
  }
  const TimelineRow& row = view->rows[view->selected_row];
  if (row.is_individual == 0 || Ind_GetFlag(file, row.record, IND_DELETED) != 0) return;
  doc->current_ind = row.record;
  doc->current_mrg = 0;
  doc->changed = true;
}

LRESULT tl_location(TimelineView* view, ViewLocation* location, bool selection) {
  if (location == nullptr || view->entries == nullptr) return 0;
  const std::uint16_t n = view->current_entry;
  if (n == 0 || n > view->entry_count) return 0;
  const TimelineEntry& e = view->entries[n];
  location->page = view->head.pageMode != 0 ? n : 1;
  if (selection) {
    if (view->selected_row == 0) return 0;
    location->rect =
        RECT{view->selection[0], view->selection[1], view->selection[2], view->selection[3]};
    return 1;
  }
  if (e.first_row == 0) return 0;
  location->rect = tl_bar_rect(view->rows[location->mode == 0 ? e.first_row : e.last_row]);
  return 1;
}

void tl_fill_record(ViewState* record, FrameDoc* owner, int) {
  Timeline_InitState(reinterpret_cast<TimelineView*>(record), owner);
}

HWND tl_create(ViewState* record, int, int) {
  return Timeline_Create(reinterpret_cast<TimelineView*>(record));
}

// A book item's index learns who each of its pages shows: every individual row of an entry is a
// reference of that entry's page (event rows name nobody).
void tl_add_book_refs(TimelineView* view) {
  const BookRefHooks& refs = Print_BookRefHooks();
  ViewState* v = &view->head;
  if (refs.is_active == nullptr || refs.add == nullptr || !refs.is_active(v)) return;
  if (refs.begin_item != nullptr) refs.begin_item(v);
  std::vector<std::uint32_t> shown;
  for (std::uint16_t n = 1; n <= view->entry_count && view->rows != nullptr; ++n) {
    const TimelineEntry& e = view->entries[n];
    shown.clear();
    for (std::uint32_t r = e.first_row; r != 0 && r <= e.last_row && r <= view->row_count; ++r) {
      if (view->rows[r].is_individual != 0) shown.push_back(view->rows[r].record);
    }
    if (!shown.empty()) {
      refs.add(v, n + view->book_page_base, shown.data(),
               static_cast<std::uint32_t>(shown.size()));
    }
  }
  if (refs.end_item != nullptr) refs.end_item(v);
}

bool tl_on_create(HWND window, TimelineView* view) {
  view->window = window;
  view->current_entry = 0;
  view->book_page_base = 0;
  view->selected_entry = 0;
  tl_clear_selection(view);
  view->quiet = 0;
  view->show_events = 0;
  view->events_in_body = 0;
  view->sort_ascending = 0;
  view->sort_field = kTimelineByBirth;
  view->group = 0;
  view->group_count = 0;
  view->married_names = 0;
  view->category_mask = 0xFFFFFFFFu;
  view->first_undated = 0;
  view->undated_count = 0;
  ErrorFrame frame;
  const ErrorCode code = frame.Run([&] {
    Timeline_AllocEntries(view);
    view->current_entry = Timeline_NewEntry(view);
  });
  if (code == 0) return true;
  Timeline_FreeAll(view);
  ErrorClear();
  return false;
}

}  // namespace

std::int32_t Timeline_LabelEvery(std::int32_t label_width, std::int32_t step) {
  step = std::abs(step);
  if (step <= 0) return 1;
  return std::max<std::int32_t>(1, (label_width + step - 1) / step);
}

std::int32_t Timeline_LastTick(std::int32_t first_year, std::int32_t tick_years,
                               std::int32_t this_year) {
  if (tick_years <= 0) return this_year;
  return ((this_year + tick_years + (first_year % tick_years) - 1) / tick_years) * tick_years;
}

void Timeline_DrawScale(TimelineView* view, DrawCtx* ctx, const TimelineEntry& e) {
  if (e.first_year == 0 && e.last_year == 0) return;
  ViewState* v = &view->head;
  G32Device* dc = ctx->dc;
  const bool rtl = view->flow != 0;
  const std::int32_t upy = Timeline_UnitsPerYear(view);
  const std::int32_t tick_years = 10 * std::max<std::int32_t>(1, view->tick_decades);
  const std::int32_t step = upy * tick_years * (rtl ? -1 : 1);
  const std::int32_t every = Timeline_LabelEvery(e.year_label_width, step);
  const std::int32_t last_tick =
      Timeline_LastTick(e.first_year, tick_years, DateGetYear(DateSystem()));
  const std::int32_t axis = (e.last_year - e.first_year) * upy;
  const std::int32_t top = tl_first_top(e);
  const std::int32_t bottom = tl_last_bottom(view, e);
  std::int32_t right_limit = e.width - e.frame_offset_x;
  if (v->pageMode != 0) right_limit += e.origin_x;
  // The first tick stands at the entry's first year: the left end, or right to left the right.
  std::int32_t left = rtl ? e.origin_x + axis - kTickStroke - 1 : e.origin_x;
  for (std::int32_t year = e.first_year, tick = 0;; year += tick_years, ++tick) {
    const std::int32_t right = left + kTickStroke;
    if (tick % every == 0) {
      SIZE size{};
      ChartItemBlock_Measure(v, ctx, static_cast<std::uint32_t>(year), &size);
      const std::int32_t label_left = left + kTickStroke / 2 - size.cx / 2;
      if (!rtl && label_left > right_limit) break;
      BoxFormat hollow{};
      BoxFmt_InitHollow(v, &hollow);
      hollow.width = size.cx;
      hollow.height = size.cy;
      BoxFmt_Init(&hollow);
      ChartItemBlock_Draw(v, ctx, &hollow, POINT{label_left, bottom + kTimelineScaleBand},
                          static_cast<std::uint32_t>(year));
      ChartItemBlock_Draw(v, ctx, &hollow,
                          POINT{label_left, top - kTimelineScaleBand - e.year_label_height},
                          static_cast<std::uint32_t>(year));
    }
    tl_fill(dc, left, top - kTimelineScaleBand, right, top, kTickBlack);
    tl_fill(dc, left, top, right, bottom, kTickGrey);
    tl_fill(dc, left, bottom, right, bottom + kTimelineScaleBand, kTickBlack);
    if (year + tick_years > last_tick || year + tick_years > e.last_year) break;
    left += step;
    if (left + kTickStroke > right_limit || left < e.origin_x - kTickStroke - 1) break;
  }
}

std::uint16_t Timeline_EdgeMarks(const TimelineView* view, const TimelineRow& row) {
  const bool rtl = view->flow != 0;
  std::uint16_t marks = 0;
  if (row.first_estimated != 0) marks |= rtl ? kRightContinued : kLeftContinued;
  if (row.open_end != 0) {
    marks |= rtl ? kLeftOpen : kRightOpen;
  } else if (row.last_estimated != 0) {
    marks |= rtl ? kLeftContinued : kRightContinued;
  }
  return marks;
}

void Timeline_DrawRows(TimelineView* view, DrawCtx* ctx, const TimelineEntry& e, const RECT& clip) {
  ViewState* v = &view->head;
  FamilyFile* file = Timeline_File(view);
  const bool estimates = file != nullptr && v->styleSet != 0 &&
                         Style_GetValue(file, v->styleSet, 0, 0, kStyleKeyEstimated) != 0;
  for (std::uint32_t r = e.first_row; r != 0 && r <= e.last_row; ++r) {
    const TimelineRow& row = view->rows[r];
    const RECT bar = tl_bar_rect(row);
    const RECT label = tl_label_rect(row);
    const bool bar_shown = tl_meets(bar, clip);
    const bool label_shown = tl_meets(label, clip);
    if (!bar_shown && !label_shown) continue;
    BoxFormat bar_format{};
    BoxFormat label_format{};
    if (row.is_individual == 0) {
      const HistEvent* event = Events_Get(view, row.record);
      ChartBox_InitNeutralStyle(v, &bar_format);
      const ViewBoxStyle& colours = View_BoxStyleFor(v, 0);
      bar_format.fill = colours.fill;
      bar_format.shadow_color = colours.shadow;
      bar_format.ring[0].color = colours.line;
      bar_format.width = row.bar_width;
      bar_format.height = row.bar_height;
      tl_frame_bar(v, &bar_format);
      BoxFmt_Init(&bar_format);
      ChartBox_InitNeutralStyleB(v, &label_format);
      label_format.width = row.label_width;
      label_format.height = row.label_height;
      BoxFmt_Init(&label_format);
      ChartText_DrawPair(v, ctx, &bar_format, &label_format, row.bar_width,
                         POINT{row.bar_x, row.bar_y}, POINT{row.label_x, row.label_y},
                         event != nullptr && event->name != nullptr ? event->name : "");
      continue;
    }
    std::uint32_t marriage = 0, none = 0;
    Timeline_RowMarriage(&e, r, &marriage, &none);
    ChartBox_InitStyle(v, &bar_format, row.record);
    bar_format.width = row.bar_width;
    bar_format.height = row.bar_height;
    tl_frame_bar(v, &bar_format);
    BoxFmt_Init(&bar_format);
    // After the format's set-up, which clears the edge marks.
    if (estimates) BoxFmt_SetOpenSides(&bar_format, Timeline_EdgeMarks(view, row));
    ChartBoxLook look;
    if (view->selected_entry == e.number && view->selected_row == r && g_painting) {
      look.markedLine = view->selected_line;
    }
    if (bar_shown) {
      ChartBox_DrawParts(v, ctx, &bar_format, POINT{row.bar_x, row.bar_y}, row.record, 0, marriage,
                         look, true, false);
    }
    if (label_shown) {
      ChartBox_InitStyle(v, &label_format, row.record);
      label_format.width = row.label_width;
      label_format.height = row.label_height;
      BoxFmt_Init(&label_format);
      ChartBox_DrawParts(v, ctx, &label_format, POINT{row.label_x, row.label_y}, row.record, 0,
                         marriage, look, false, true);
    }
  }
}

void Timeline_HitTest(TimelineView* view, UINT mouse, std::int32_t x, std::int32_t y,
                      std::uint32_t page) {
  if (view->entries == nullptr || view->entry_count == 0) return;
  std::uint16_t n = view->current_entry;
  if (view->head.pageMode != 0 && page >= 1 && page <= view->entry_count) {
    n = static_cast<std::uint16_t>(page);
    view->current_entry = n;
  }
  if (n == 0 || n > view->entry_count) return;
  const TimelineEntry& e = view->entries[n];
  std::uint32_t hit = 0;
  RECT rect{};
  for (std::uint32_t r = e.first_row; r != 0 && r <= e.last_row; ++r) {
    const TimelineRow& row = view->rows[r];
    if (row.is_individual == 0) continue;
    const RECT bar = tl_bar_rect(row);
    if (!tl_inside(bar, x, y) && !tl_inside(tl_label_rect(row), x, y)) continue;
    // A right-button press away from a text field selects nothing.
    if (mouse != WM_RBUTTONDOWN) {
      hit = r;
      const std::int32_t span = Timeline_RowSpan(view, row) * Timeline_UnitsPerYear(view);
      rect = RECT{row.bar_x, row.bar_y, row.bar_x + std::max(span, row.bar_width),
                  row.bar_y + row.bar_height};
    }
    break;
  }
  if (n == view->selected_entry && hit == view->selected_row) return;
  HWND window = tl_window(view);
  const bool had = view->selected_row != 0;
  view->selected_entry = n;
  view->selected_row = hit;
  view->selected_item = nullptr;
  view->selected_line = 0;
  view->selection[0] = rect.left;
  view->selection[1] = rect.top;
  view->selection[2] = rect.right;
  view->selection[3] = rect.bottom;
  if (hit == 0 && !had) return;
  if (window != nullptr) InvalidateRect(window, nullptr, TRUE);
}

void Timeline_ShowEntry(TimelineView* view, std::uint16_t n) {
  if (view->entries == nullptr || n == 0 || n > view->entry_count) return;
  view->current_entry = n;
  HWND window = tl_window(view);
  if (view->head.pageMode != 0) {
    if (window != nullptr && view->head.page != n) {
      ViewLocation location{};
      location.mode = 1;
      location.page = n;
      View_ScrollToRect(window, &view->head, &location);
    }
    return;
  }
  const TimelineEntry& e = view->entries[n];
  if (window != nullptr) {
    View_SetExtent(window, static_cast<std::uint32_t>(std::max(1, e.width)),
                   static_cast<std::uint32_t>(std::max(1, e.height)));
  }
  view->selected_entry = n;
  tl_clear_selection(view);
}

void Timeline_Rebuild(TimelineView* view) {
  ViewState* v = &view->head;
  if (view->entries == nullptr) {
    Timeline_AllocEntries(view);
    view->current_entry = Timeline_NewEntry(view);
  }
  FamilyFile* file = Timeline_File(view);
  HWND window = tl_window(view);
  // Only a book item's pagination stores settings: its own step takes them back when the rows
  // cannot be fitted. Anywhere else the user's last edit stays at the top of the undo list.
  const bool book = Timeline_IsBookItem(view);
  bool own_step = false;
  if (book && file != nullptr && !DB_IsReadOnly(file)) own_step = Undo_Begin(file, 0) != -1;
  bool shrunk = false;
  for (int attempt = 0; attempt <= kMostShrinks; ++attempt) {
    if (view->current_entry >= 1 && view->current_entry <= view->entry_count) {
      view->entries[view->current_entry].flags &= static_cast<std::uint16_t>(~kTimelinePrepared);
    }
    if (window != nullptr) View_SetRedrawPending(window, true);
    if (book || v->pageMode != 0) {
      Timeline_RemoveFrom(view, 1);
      view->current_entry = Timeline_NewEntry(view);
    }
    std::uint32_t start = 0;
    const int result = Timeline_Layout(view, &start, kTimelineNoLimit, 1);
    view->current_entry = 1;
    if (window != nullptr) View_SetRedrawPending(window, false);
    if (result == kTimelineFitted) break;
    view->entries[1].flags &= static_cast<std::uint16_t>(~kTimelinePrepared);
    if (result == kTimelineCannotFit) {
      // Only the step this rebuild began is taken back, never one the user made.
      if (own_step && Undo_GetOp(file) == 0 && DB_IsChanged(file)) Undo_Toggle(file);
      if (own_step) DB_Commit(file);
      View_SetBusy(v, true, true);
      return;
    }
    shrunk = true;
  }
  Timeline_ShowEntry(view, 1);
  tl_add_book_refs(view);
  if (window != nullptr) SendMessage(window, kMsgViewLayout, 0, 0);
  tl_tell_undated(view, shrunk);
}

TimelineView* Timeline_Record(HWND window) { return Timeline_RecordOf(View_GetState(window)); }

LRESULT Timeline_ViewProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  TimelineView* view = Timeline_Record(window);
  if (view != nullptr) {
    switch (message) {
      case WM_CREATE: {
        if (!tl_on_create(window, view)) return -1;
        return View_SafeDispatch(window, message, wparam, lparam);
      }
      case WM_DESTROY: {
        const LRESULT result = View_SafeDispatch(window, message, wparam, lparam);
        view->window = nullptr;
        Timeline_FreeAll(view);
        return result;
      }
      case kMsgViewRebuild:
      case kMsgViewIndChanged:
        Timeline_Rebuild(view);
        return 0;
      case kMsgViewSuspend:
        tl_suspend(view);
        break;
      case kMsgViewDrawBody:
        tl_paint(view);
        return 0;
      case WM_PAINT: {
        g_painting = true;
        const LRESULT result = View_SafeDispatch(window, message, wparam, lparam);
        g_painting = false;
        return result;
      }
      case kMsgViewCurrentBox:
        return tl_location(view, reinterpret_cast<ViewLocation*>(lparam), false);
      case kMsgViewSelectedRect:
        return tl_location(view, reinterpret_cast<ViewLocation*>(lparam), true);
      case kMsgViewMouseDown: {
        const auto* p = reinterpret_cast<const ViewPoint*>(lparam);
        if (p != nullptr) Timeline_HitTest(view, static_cast<UINT>(wparam), p->x, p->y, p->page);
        return 0;
      }
      case kMsgViewHasObject:
        return reinterpret_cast<LRESULT>(view->selected_item);
      case kMsgViewSelectedInd: {
        if (view->selected_row == 0 || view->selected_row > view->row_count) return 0;
        const TimelineRow& row = view->rows[view->selected_row];
        return row.is_individual != 0 ? static_cast<LRESULT>(row.record) : 0;
      }
      case kMsgViewMarkShown:
        tl_mark_shown(view, static_cast<unsigned>(wparam));
        return 0;
      case kMsgViewReleaseContents:
        return 0;
      default:
        break;
    }
  }
  return View_SafeDispatch(window, message, wparam, lparam);
}

HWND Timeline_Create(TimelineView* record) {
  record->window = nullptr;
  HWND window = View_CreateWindow(&record->head, Timeline_ViewProc);
  View_PostToolbarId(&record->head, kTimelineToolbar);
  return record->window != nullptr ? record->window : window;
}

bool Timeline_Register() {
  ViewKindRoutines routines;
  routines.recordSize = sizeof(TimelineView);
  routines.fill = tl_fill_record;
  routines.create = tl_create;
  return View_RegisterKind(kViewKindTimeline, routines);
}

void Timeline_Unregister() { View_UnregisterKind(kViewKindTimeline); }
