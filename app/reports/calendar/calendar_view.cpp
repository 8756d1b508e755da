// The calendar view: the record, the window procedure, the settings, the rebuild under its two
// error frames, the book references of the pages and the marking of the people shown.
#include "app/reports/calendar/calendar_view.h"

#include <algorithm>
#include <cstring>

#include "app/names/style_access.h"
#include "app/records/family_links.h"
#include "app/records/ind_flags.h"
#include "app/records/ind_group.h"
#include "app/reports/table/report_device.h"
#include "app/shell/bars/tool_bar.h"
#include "app/shell/frame/frame_messages.h"
#include "app/shell/frame/frame_state.h"
#include "app/shell/history/history.h"
#include "app/shell/view_kind_ids.h"
#include "app/store/page_pool.h"
#include "app/store/style_keys.h"
#include "app/views/boxes/view_items.h"
#include "app/views/print/print_job.h"
#include "app/views/window/view_coords.h"
#include "app/views/window/view_kinds.h"
#include "app/views/window/view_messages.h"
#include "app/views/window/view_window.h"
#include "platform/win/message_queue.h"
#include "platform/win/messages.h"
#include "platform/win/window.h"
#include "wrapper/date_compare.h"
#include "wrapper/date_packed.h"
#include "wrapper/error.h"
#include "wrapper/wait_box.h"

namespace {

// Shows a file's birthdays and anniversaries as calendar pages inside the common view framework.
// Registration hands the framework a fill and a create routine, and the window procedure then owns
// a CalendarRecord from WM_CREATE to WM_DESTROY. A rebuild message reads the settings, collects
// events if the record asks for it, lays them out into pages and reports the page count. Painting
// and the book references work from those finished pages, while marking walks the event list
// itself. Errors travel as codes through ErrorFrame and are raised again once the local state is
// put back.
constexpr int kCalendarToolbar = 6;
constexpr ErrorCode kErrWaitCancel = 162;
// The most line thickness steps the settings may ask for: wider lines would eat the cells.
constexpr std::uint32_t kCalMostLineSteps = 20;

FamilyFile* file_of(const CalendarView* c) {
  return c->head.owner != nullptr ? c->head.owner->file : nullptr;
}

// Gives 0 when the view has no file, so Calendar_ReadSettings must treat 0 as "not set" for each
// key and supply its own default.
std::uint32_t setting(const CalendarView* c, StyleKey key) {
  FamilyFile* file = file_of(c);
  return file != nullptr ? Style_GetValue(file, c->head.styleSet, 0, 0, key) : 0;
}

bool is_cancel(ErrorCode code) { return code == kErrCancelled || code == kErrWaitCancel; }

// The events are dropped so that the next rebuild collects them from the start.
void reset_events(CalendarRecord* cal) {
  Calendar_ResetEvents(cal);
  // Calendar_OnRebuild collects only while this flag is up; emptying the list without raising it
  // would lay out a calendar with no events.
  cal->rebuild = true;
}

void lay_out(CalendarView* c, bool progress_open) {
  ViewState* v = &c->head;
  CalendarRecord* cal = c->cal;
  if (!progress_open) WaitBox_Begin();
  WaitBox_SetLabel(static_cast<int>(kStrCalendarLayout));
  ReportDevice device(v);
  DrawCtx ctx{};
  DrawCtx_Begin(&ctx, device.get(), device.get(), 1, nullptr, 0);
  ErrorFrame frame;
  // This inner frame is here so that DrawCtx_End runs on failure too. The code is then raised
  // again for the frame in Calendar_OnRebuild, which decides between a quiet cancel and a real
  // error.
  const ErrorCode code = frame.Run([&] {
    Calendar_Layout(cal, &ctx, POINT{0, 0}, static_cast<std::int32_t>(v->bodyWidth),
                    static_cast<std::int32_t>(v->bodyHeight));
  });
  DrawCtx_End(&ctx);
  if (code != 0) ErrorLongJmp(code);
  WaitBox(100, 100, 1);
  // A box the caller opened is the caller's to end.
  if (!progress_open) WaitBox_End();
}

void add_book_refs(CalendarView* c) {
  const BookRefHooks& refs = Print_BookRefHooks();
  if (refs.is_active == nullptr || !refs.is_active(&c->head)) return;
  if (refs.begin_item != nullptr) refs.begin_item(&c->head);
  for (std::uint32_t p = 0; p < c->cal->pages.size(); ++p) {
    // Page indexes count from 0 here, but the references are added with p + 1, so index 0 is
    // reported as page 1. The people vector lives for one pass of the loop only.
    const std::vector<std::uint32_t> people = Calendar_PageIndividuals(c->cal, p);
    if (refs.add != nullptr) {
      refs.add(&c->head, p + 1, people.data(), static_cast<std::uint32_t>(people.size()));
    }
  }
  if (refs.end_item != nullptr) refs.end_item(&c->head);
}

void paint(CalendarView* c) {
  ViewState* v = &c->head;
  CalendarRecord* cal = c->cal;
  if (v->dc == nullptr || cal == nullptr || cal->pages.empty()) return;
  DrawCtx ctx{};
  DrawCtx_Begin(&ctx, v->dc, v->dc, 1, &v->pageRect, 0);
  // The view counts pages from 1 and may hold a number from before the last layout. With 4 pages,
  // 0 becomes 1 and 9 becomes 4. The early return on empty pages matters, because clamp needs an
  // upper bound of at least 1.
  cal->page = std::clamp<std::uint32_t>(v->page, 1, static_cast<std::uint32_t>(cal->pages.size()));
  ErrorFrame frame;
  const ErrorCode code = frame.Run([&] { Calendar_PaintPage(cal, &ctx); });
  DrawCtx_End(&ctx);
  if (code != 0) ErrorLongJmp(code);
}

// Accepts the creation parameter as a calendar only after the size and tag written by
// CalendarView_Init match. The record is made before the message is passed on, so that messages
// sent during creation can already find it.
LRESULT on_create(HWND window, WPARAM wparam, LPARAM lparam) {
  auto* v = static_cast<ViewState*>(reinterpret_cast<CREATESTRUCT*>(lparam)->lpCreateParams);
  CalendarView* c = nullptr;
  if (v != nullptr && View_IsState(v)) {
    auto* candidate = reinterpret_cast<CalendarView*>(v);
    if (candidate->size == kCalendarViewSize && candidate->tag[0] == 'C' &&
        candidate->tag[1] == 'A') {
      c = candidate;
    }
  }
  if (c != nullptr) {
    c->window = window;
    // CalendarView_Init zeroes this pointer, so the first creation deletes null, which does
    // nothing; a later creation frees the record left from before.
    delete c->cal;
    c->cal = new CalendarRecord();
    c->cal->view = &c->head;
    reset_events(c->cal);
  }
  const LRESULT result = View_SafeDispatch(window, WM_CREATE, wparam, lparam);
  // A result of -1 makes Windows destroy the window. With the record gone, CalendarView_Record
  // returns null and the remaining messages take the general path.
  if (result == -1 && c != nullptr) {
    delete c->cal;
    c->cal = nullptr;
  }
  return result;
}

LRESULT calendar_proc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  // WM_CREATE has to come before the lookup, since CalendarView_Record rejects a view whose record
  // does not exist yet.
  if (message == WM_CREATE) return on_create(window, wparam, lparam);
  CalendarView* c = CalendarView_Record(window);
  if (c == nullptr) return View_SafeDispatch(window, message, wparam, lparam);
  switch (message) {
    case kMsgViewRebuild:
      Calendar_OnRebuild(c);
      return 0;
    case kMsgViewDrawBody:
      paint(c);
      return 0;
    case kMsgViewMarkShown:
      Calendar_MarkIndividuals(c, static_cast<unsigned>(wparam));
      return 0;
    case WM_DESTROY: {
      // The general handling runs first, while the record still exists. The view's own memory must
      // outlive this call, because its fields are cleared afterwards.
      const LRESULT result = View_SafeDispatch(window, message, wparam, lparam);
      c->window = nullptr;
      delete c->cal;
      c->cal = nullptr;
      return result;
    }
    default:
      break;
  }
  return View_SafeDispatch(window, message, wparam, lparam);
}

void fill(ViewState* view, FrameDoc* owner, int) {
  CalendarView_Init(reinterpret_cast<CalendarView*>(view), owner);
}

HWND create(ViewState* view, int, int) {
  return CalendarView_Create(reinterpret_cast<CalendarView*>(view));
}

}  // namespace

void CalendarView_Init(CalendarView* c, FrameDoc* owner) {
  // Clears without freeing, so this is for fresh memory only: a live record's pointer would be
  // lost. It must also precede the size and tag, which it would otherwise wipe.
  std::memset(static_cast<void*>(c), 0, sizeof *c);
  c->size = kCalendarViewSize;
  c->tag[0] = 'C';
  c->tag[1] = 'A';
  c->owner = owner;
  View_InitState(&c->head, kViewKindCalendar, owner);
  c->head.styleSetIndex = kCalendarSet;
  c->head.pageMode = 1;
  // Generations (293), templates (308) and the custom sort (313) mean nothing to a calendar.
  c->head.cmdFlags[2] &= ~0x20000000u;
  c->head.cmdFlags[3] &= ~(0x1u | 0x8u);
}

HWND CalendarView_Create(CalendarView* c) {
  // Must be cleared before the window is made, because on_create stores the new handle during
  // View_CreateWindow.
  c->window = nullptr;
  HWND window = View_CreateWindow(&c->head, calendar_proc);
  if (window != nullptr) View_PostToolbarId(&c->head, kCalendarToolbar);
  return window;
}

bool CalendarView_Register() {
  ViewKindRoutines routines;
  // The full size is needed here: fill receives a ViewState pointer but initialises a whole
  // CalendarView through it.
  routines.recordSize = sizeof(CalendarView);
  routines.fill = fill;
  routines.create = create;
  return View_RegisterKind(kViewKindCalendar, routines);
}

void CalendarView_Unregister() { View_UnregisterKind(kViewKindCalendar); }

CalendarView* CalendarView_Record(HWND window) {
  ViewState* view = View_GetState(window);
  if (view == nullptr) return nullptr;
  auto* c = reinterpret_cast<CalendarView*>(view);
  return c->size == kCalendarViewSize && c->tag[0] == 'C' && c->tag[1] == 'A' && c->cal != nullptr
             ? c
             : nullptr;
}

void Calendar_ReadSettings(CalendarView* c) {
  CalendarRecord* cal = c->cal;
  cal->file = file_of(c);
  const std::uint32_t month = setting(c, kStyleKeyCalendarMonth);
  // The setting counts months from 1 and the record from 0, so 3 is stored as 2. Anything outside
  // 1 to 12, including an unset 0, selects all months.
  cal->month = month >= 1 && month <= 12 ? month - 1 : kCalAllMonths;
  const std::uint32_t year = setting(c, kStyleKeyCalendarYear) & 0xFFFFu;
  // Only the low 16 bits count as the year; one outside the allowed range falls back to the
  // current system year.
  cal->year = year >= kCalFirstYear && year <= kCalLastYear ? year : DateGetYear(DateSystem());
  std::uint32_t flags = 0;
  for (std::uint32_t n = 1; n <= kViewItemsMax; ++n) {
    const std::uint32_t item = setting(c, kStyleKeyItemField + n);
    // The first empty slot ends the list, so an item stored after a gap is ignored.
    if (item == 0) break;
    if (item == kCalItemBirthdays) flags |= kCalShowBirthdays;
    if (item == kCalItemAnniversaries) flags |= kCalShowAnniversaries;
  }
  if (setting(c, kStyleKeyCalendarAges) & 1u) flags |= kCalShowAges;
  if (setting(c, kStyleKeyCalendarLiving) & 1u) flags |= kCalLivingOnly;
  if (setting(c, kStyleKeyCalendarAka) & 1u) flags |= kCalAlternateNames;
  if (setting(c, kStyleKeyCalendarMarried) & 1u) flags |= kCalMarriedNames;
  cal->flags = flags;
  cal->nameFormat = static_cast<std::int32_t>(setting(c, kStyleKeyCalendarNameFormat));
  cal->nameMode = static_cast<std::int32_t>(setting(c, kStyleKeyCalendarAkaPlace));
  const std::uint32_t steps = std::min(setting(c, kStyleKeyLineStyle), kCalMostLineSteps);
  // The gap grows by 24 for each step from a base of 24: 0 steps give 24, 3 give 96, and the cap
  // of 20 gives 504.
  cal->gap = static_cast<std::int32_t>(steps * 24 + 24);
  const std::uint32_t group = setting(c, kStyleKeyGroup);
  cal->group = group != 0 ? group : kGroupEverybody;
}

// Works in two stages, collecting and then laying out, each under its own frame because they undo
// different things on failure. The window may be null; the pages and book references are still
// produced then.
void Calendar_OnRebuild(CalendarView* c) {
  ViewState* v = &c->head;
  CalendarRecord* cal = c->cal;
  HWND window = c->window;
  // A progress box the caller has open (a book's, a print's) reports the layout too.
  const bool progress_open = WaitBox_ActiveRanges() > 0;
  {
    ErrorFrame frame;
    const ErrorCode code = frame.Run([&] {
      if (v->owner != nullptr && v->owner->file != nullptr) View_LoadItems(v, 0);
      Calendar_ReadSettings(c);
      if (v->lastCommand == kCalCmdIndividuals) {
        // The command is used up here, so that later rebuilds do not throw the events away again.
        v->lastCommand = 0;
        reset_events(cal);
      }
      if (window != nullptr) View_SetRedrawPending(window, true);
      if (cal->rebuild) Calendar_BuildEvents(cal);
    });
    if (code != 0) {
      // A collection that did not finish leaves nothing behind: the next rebuild starts clean.
      reset_events(cal);
      // With no pages left, paint returns at once instead of drawing from the dropped events.
      cal->pages.clear();
      if (window != nullptr) {
        View_SetRedrawPending(window, false);
        View_SetExtentPages(window, v->bodyWidth, 1);
      }
      // The user's Cancel of the progress box is no failure: the view stays empty, quietly.
      if (is_cancel(code)) {
        ErrorClear();
        return;
      }
      ErrorLongJmp(code);
    }
  }
  {
    ErrorFrame frame;
    const ErrorCode code = frame.Run([&] { lay_out(c, progress_open); });
    // Released before the code is checked, so that success, cancel and failure all let the window
    // redraw again.
    if (window != nullptr) View_SetRedrawPending(window, false);
    if (code != 0) {
      // Only the pages are dropped here. The collected events stay, since it was the layout that
      // did not finish.
      cal->pages.clear();
      if (window != nullptr) View_SetExtentPages(window, v->bodyWidth, 1);
      if (is_cancel(code)) {
        ErrorClear();
        return;
      }
      ErrorLongJmp(code);
    }
  }
  if (window != nullptr) {
    View_SetExtentPages(window, v->bodyWidth,
                        static_cast<std::uint32_t>(std::max<std::size_t>(1, cal->pages.size())));
  }
  add_book_refs(c);
  // The tool bar answers again once the pages stand: every button, the calendar's own, and Back
  // and Forward as far as the history goes.
  if (FrameDoc* doc = v->owner; doc != nullptr && doc->tool_bar != nullptr) {
    Tbar_EnableAll(doc->tool_bar, 1);
    Tbar_EnableButton(doc->tool_bar, kCalCmdCalendar, 1);
    History_UpdateButtons(doc);
  }
  if (window != nullptr) {
    View_Layout(window, false, v->zoom);
    SendMessage(window, kMsgViewLayout, 0, 0);
  }
}

// Takes a page index from 0 and returns the people on that page day by day; an index past the end
// gives an empty list. Someone with several shown events appears once for each.
std::vector<std::uint32_t> Calendar_PageIndividuals(const CalendarRecord* cal, std::uint32_t page) {
  std::vector<std::uint32_t> out;
  if (page >= cal->pages.size()) return out;
  const CalendarDayRow& row = cal->pages[page];
  const CalendarDayRow* next = page + 1 < cal->pages.size() ? &cal->pages[page + 1] : nullptr;
  // The low four bits of slot 31 identify the month. When the next page continues the same month,
  // its first event for a day is where this page stops: with a chain 7, 9, 12 and a next page
  // starting at 12, this page holds 7 and 9.
  const bool same_month = next != nullptr && ((*next)[31] & 0xFu) == (row[31] & 0xFu);
  for (std::uint32_t day = 0; day < 31; ++day) {
    const std::uint32_t stop = same_month ? (*next)[day] : 0;
    std::uint32_t guard = 0;
    for (std::uint32_t e = row[day];
         e != 0 && e != stop && e < cal->events.size() && guard <= cal->events.size();
         e = CalEvent_Next(cal->events[e]), ++guard) {
      const CalendarEvent& event = cal->events[e];
      if (!CalEvent_Shown(event)) continue;
      if (CalEvent_Kind(event) == kCalBirthday) {
        out.push_back(event.subject);
      } else if (CalEvent_Kind(event) == kCalAnniversary && cal->file != nullptr) {
        // An anniversary's subject is a family, not a person, so both partners are looked up and a
        // missing one, returned as 0, is left out.
        if (const std::uint32_t h = Mrg_GetHusband(cal->file, event.subject)) out.push_back(h);
        if (const std::uint32_t w = Mrg_GetWife(cal->file, event.subject)) out.push_back(w);
      }
    }
  }
  return out;
}

// Goes through the whole event list rather than the pages, so it needs collected events but no
// finished layout. Only shown birthdays set the flag, their subject being an individual.
void Calendar_MarkIndividuals(CalendarView* c, unsigned field) {
  FamilyFile* file = file_of(c);
  if (file == nullptr || c->cal == nullptr) return;
  Cache_ResetKind9(file, 0);
  const std::vector<CalendarEvent>& events = c->cal->events;
  // Starts at 1 because index 0 serves as the end of a chain and stands for no event.
  for (std::size_t e = 1; e < events.size(); ++e) {
    if (CalEvent_Kind(events[e]) == kCalBirthday && CalEvent_Shown(events[e]))
      Ind_SetFlag(file, events[e].subject, field, 1);
  }
}
