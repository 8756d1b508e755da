/*
 * Registers a view kind that runs the calendar engine inside a view window. The registered
 * routines set up the record in the view's own storage and create the window; the window procedure
 * then finds the record through the window and turns a rebuild message into events, layout and
 * page extent, and a draw message into the painting of one page. The options live in a single
 * static object that each build copies into the engine's record, so a change to them shows only
 * after the next rebuild.
 */
#include "app/reports/calendar/tests/support/calendar_owner.h"

#include <new>

#include "app/reports/table/report_device.h"
#include "app/shell/frame/frame_state.h"
#include "app/views/boxes/view_items.h"
#include "app/views/window/view_coords.h"
#include "app/views/window/view_kinds.h"
#include "app/views/window/view_messages.h"
#include "app/views/window/view_window.h"
#include "platform/win/messages.h"

namespace {

constexpr std::uint16_t kCalendarSet = 3;

// The cast holds only while head stays the first member of CalendarOwnerRecord.
CalendarOwnerRecord* record_of(ViewState* v) { return reinterpret_cast<CalendarOwnerRecord*>(v); }

void fill(ViewState* view, FrameDoc* owner, int kind) {
  // Construction resets the whole record, head included, so it must run before View_InitState,
  // whose settings it would otherwise wipe.
  auto* record = new (view) CalendarOwnerRecord{};
  record->tag[0] = 'C';
  record->tag[1] = 'A';
  View_InitState(view, static_cast<std::uint16_t>(kind), owner);
  view->styleSetIndex = kCalendarSet;
  view->pageMode = 1;
  record->cal = std::make_unique<CalendarRecord>();
}

void build(HWND window, CalendarOwnerRecord* record) {
  ViewState* v = &record->head;
  CalendarRecord* cal = record->cal.get();
  ++record->builds;
  const CalendarOwnerOptions& o = CalendarOwner_Defaults();
  cal->view = v;
  cal->file = v->owner != nullptr ? v->owner->file : nullptr;
  cal->year = o.year;
  cal->month = o.month;
  cal->flags = o.flags;
  cal->group = o.group;
  cal->gap = o.gap;
  cal->printEmpty = o.printEmpty;
  if (v->owner != nullptr) View_LoadItems(v, 0);
  // Set on each build, so that changed options or file contents reach the event list and not just
  // the layout.
  cal->rebuild = true;
  Calendar_BuildEvents(cal);
  {
    // The braces end the device's life once the layout is done, before the window's extent is set.
    ReportDevice device(v);
    DrawCtx ctx{};
    DrawCtx_Begin(&ctx, device.get(), device.get(), 1, nullptr, 0);
    Calendar_Layout(cal, &ctx, POINT{0, 0}, static_cast<std::int32_t>(v->bodyWidth),
                    static_cast<std::int32_t>(v->bodyHeight));
    DrawCtx_End(&ctx);
  }
  // A layout with no pages still gives the view an extent of one page.
  View_SetExtentPages(window, v->bodyWidth,
                      static_cast<std::uint32_t>(std::max<std::size_t>(1, cal->pages.size())));
  View_Layout(window, false, v->zoom);
}

void paint(CalendarOwnerRecord* record) {
  ViewState* v = &record->head;
  CalendarRecord* cal = record->cal.get();
  if (v->dc == nullptr || cal->pages.empty()) return;
  DrawCtx ctx{};
  DrawCtx_Begin(&ctx, v->dc, v->dc, 1, &v->pageRect, 0);
  // The view's page may still be 0, while calendar pages count from 1.
  cal->page = std::max<std::uint32_t>(1, v->page);
  Calendar_PaintPage(cal, &ctx);
  DrawCtx_End(&ctx);
}

LRESULT owner_proc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  if (CalendarOwnerRecord* record = CalendarOwner_Record(window)) {
    switch (message) {
      case kMsgViewRebuild:
        build(window, record);
        return 0;
      case kMsgViewDrawBody:
        paint(record);
        return 0;
      // Once the engine's record is gone, CalendarOwner_Record answers null, and later messages go
      // straight to the common dispatcher.
      case WM_DESTROY:
        record->cal.reset();
        break;
      default:
        break;
    }
  }
  return View_SafeDispatch(window, message, wparam, lparam);
}

HWND create(ViewState* view, int, int) { return View_CreateWindow(view, owner_proc); }

}  // namespace

CalendarOwnerOptions& CalendarOwner_Defaults() {
  static CalendarOwnerOptions defaults;
  return defaults;
}

bool CalendarOwner_Register(int kind) {
  ViewKindRoutines routines;
  // fill constructs a whole CalendarOwnerRecord in the storage it is given, so the size must be
  // the record's and not that of ViewState.
  routines.recordSize = sizeof(CalendarOwnerRecord);
  routines.fill = fill;
  routines.create = create;
  return View_RegisterKind(kind, routines);
}

void CalendarOwner_Unregister(int kind) { View_UnregisterKind(kind); }

CalendarOwnerRecord* CalendarOwner_Record(HWND window) {
  ViewState* view = View_GetState(window);
  if (view == nullptr) return nullptr;
  CalendarOwnerRecord* record = record_of(view);
  return record->tag[0] == 'C' && record->tag[1] == 'A' && record->cal ? record : nullptr;
}
