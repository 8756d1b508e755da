// The timeline's record and its entries.
#include "app/charts/timeline/timeline.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "app/names/style_set.h"
#include "app/shell/frame/frame_state.h"
#include "app/views/window/view_coords.h"
#include "app/views/window/view_kinds.h"
#include "wrapper/error.h"
#include "wrapper/memory.h"

namespace {

// The pointer arrives by value, so the caller's own field still holds the old address afterwards
// and must be overwritten or nulled by the caller.
void tl_free(void* pointer) {
  if (pointer != nullptr) Huge_Free(&pointer);
}

// Room for `capacity` entries after element 0, with the book pagination's word per entry.
void tl_grow_entries(TimelineView* view, std::uint16_t capacity) {
  // Widening before the addition keeps a capacity of 65535 from wrapping to 0. A capacity of 16
  // gives 17 elements, because element 0 exists but is not used.
  const std::size_t n = std::size_t{capacity} + 1;
  auto* entries =
      static_cast<TimelineEntry*>(Huge_Alloc(n * sizeof(TimelineEntry), kErrHeapExhausted));
  auto* pages =
      static_cast<std::uint32_t*>(Huge_Alloc(n * sizeof(std::uint32_t), kErrHeapExhausted));
  std::memset(static_cast<void*>(entries), 0, n * sizeof(TimelineEntry));
  std::memset(pages, 0, n * sizeof(std::uint32_t));
  if (view->entries != nullptr) {
    // The whole old block is copied, not just the entries in use, so the new capacity must not be
    // smaller than the old one.
    const std::size_t kept = std::size_t{view->entry_capacity} + 1;
    std::memcpy(static_cast<void*>(entries), view->entries, kept * sizeof(TimelineEntry));
    std::memcpy(pages, view->entry_pages, kept * sizeof(std::uint32_t));
  }
  // Growth moves the entries, so a TimelineEntry pointer or reference taken earlier dangles from
  // here on. Keep entry numbers across Timeline_NewEntry instead.
  tl_free(view->entries);
  tl_free(view->entry_pages);
  view->entries = entries;
  view->entry_pages = pages;
  view->entry_capacity = capacity;
}

}  // namespace

FamilyFile* Timeline_File(const TimelineView* view) {
  const FrameDoc* doc = view->document != nullptr ? view->document : view->head.owner;
  return doc != nullptr ? doc->file : nullptr;
}

bool Timeline_IsBookItem(const TimelineView* view) { return view->head.bookItem != 0; }

TimelineView* Timeline_RecordOf(ViewState* view) {
  // The kind is tested before the cast, since the tag lies beyond the common ViewState head.
  if (view == nullptr || !View_IsState(view) || view->kind != kViewKindTimeline) return nullptr;
  auto* record = reinterpret_cast<TimelineView*>(view);
  return record->tag == kTimelineTag ? record : nullptr;
}

void Timeline_InitState(TimelineView* view, FrameDoc* document) {
  // Resets every field without freeing anything, so arrays still held by the record would be lost.
  // It must come before View_InitState, whose head it would otherwise wipe.
  new (view) TimelineView{};
  View_InitState(&view->head, kViewKindTimeline, document);
  view->size = kTimelineRecordSize;
  view->tag = kTimelineTag;
  view->document = document;
  ViewState& head = view->head;
  head.pageMode = 0;
  head.pageModeAcross = 0;
  head.styleSetIndex = kTimelineStyleSet;
  FamilyFile* file = Timeline_File(view);
  head.styleSet = file != nullptr ? Style_GetSet(file, kTimelineStyleSet) : 0;
  head.itemStyleSet = head.styleSet;
  // These masks change only the named bits; the others stay as View_InitState left them.
  head.cmdFlags[0] = (head.cmdFlags[0] | 1u << 12) & ~(1u << 8 | 1u << 10);
  constexpr std::uint32_t kThirdOff = 1u << 5 | 1u << 6 | 1u << 11 | 1u << 12 | 1u << 13 |
                                      1u << 15 | 1u << 16 | 1u << 17 | 1u << 29 | 1u << 30;
  head.cmdFlags[2] = (head.cmdFlags[2] | 1u << 27) & ~kThirdOff;
  head.cmdFlags[3] = (head.cmdFlags[3] | 1u << 3) & ~(1u << 0 | 1u << 2 | 1u << 6);
  // What the first build replaces from the settings.
  view->sort_field = kTimelineByBirth;
  view->category_mask = 0xFFFFFFFFu;
}

void Timeline_AllocEntries(TimelineView* view) {
  // Also brings the capacity to 0, so the growth below copies no old entries. The rows go too and
  // have to be built again.
  Timeline_FreeAll(view);
  tl_grow_entries(view, kTimelineEntryGrowth);
  view->entry_count = 0;
}

std::uint16_t Timeline_NewEntry(TimelineView* view) {
  if (view->entries == nullptr || view->entry_count >= view->entry_capacity) {
    // Keeps the 16-bit capacity from wrapping: 65504 may still grow to 65520, but the next growth
    // raises the error.
    if (view->entry_capacity > 0xFFFF - kTimelineEntryGrowth) Error(kErrHeapExhausted + 1, 0);
    tl_grow_entries(view, static_cast<std::uint16_t>(view->entry_capacity + kTimelineEntryGrowth));
  }
  const std::uint16_t n = ++view->entry_count;
  TimelineEntry& e = view->entries[n];
  // The slot may hold data of a removed entry, as removal only clears its in-use flag.
  e = TimelineEntry{};
  e.number = n;
  e.view = view;
  e.flags = kTimelineInUse;
  view->entry_pages[n] = 0;
  return n;
}

void Timeline_RemoveEntry(TimelineView* view, std::uint16_t n) {
  // A number past the count names no entry: nothing to take away.
  if (n == 0 || n > view->entry_count) return;
  // Later entries are not moved down, so entries must be removed from the last backwards to keep 1
  // to entry_count in use.
  --view->entry_count;
  view->entries[n].flags &= static_cast<std::uint16_t>(~kTimelineInUse);
  // Entry 1 has no other entry to fall back to, so its removal leaves the current entry and
  // selection alone.
  if (n == view->current_entry && n != 1 && view->window != nullptr) {
    view->current_entry = 1;
    const TimelineEntry& first = view->entries[1];
    if (view->head.pageMode == 0) {
      View_SetExtent(view->window, static_cast<std::uint32_t>(std::max(0, first.width)),
                     static_cast<std::uint32_t>(std::max(0, first.height)));
    }
    view->selected_entry = 1;
    view->selected_row = 0;
    view->selected_item = nullptr;
    view->selected_line = 0;
  }
}

bool Timeline_RemoveFrom(TimelineView* view, std::uint16_t n) {
  if (n == 0 || n > view->entry_count || (view->entries[n].flags & kTimelineInUse) == 0) {
    return false;
  }
  // With 5 entries and n = 3 this removes 5, 4 and 3. Since n is at least 1, the unsigned counter
  // stops before it could wrap below 0.
  for (std::uint16_t e = view->entry_count; e >= n; --e) Timeline_RemoveEntry(view, e);
  return true;
}

void Timeline_FreeAll(TimelineView* view) {
  if (view->entries != nullptr) {
    while (view->entry_count > 0) Timeline_RemoveEntry(view, view->entry_count);
  }
  tl_free(view->rows);
  tl_free(view->entries);
  tl_free(view->entry_pages);
  // Nulling the pointers and zeroing the counts lets a later call or growth start from an empty
  // record.
  view->rows = nullptr;
  view->entries = nullptr;
  view->entry_pages = nullptr;
  view->row_count = view->row_capacity = 0;
  view->entry_count = view->entry_capacity = 0;
  view->current_entry = 0;
}

std::uint16_t Timeline_PagesAcross(const TimelineEntry* entry, std::int32_t width) {
  const std::int32_t page = static_cast<std::int32_t>(entry->view->head.bodyWidth);
  if (page <= 0 || width <= page) return 1;
  // Rounds up: width 2500 on a page of 1000 gives 3499 / 1000 = 3. The 64-bit sum cannot overflow
  // for widths near the limit.
  const std::int64_t pages = (std::int64_t{width} + page - 1) / page;
  return static_cast<std::uint16_t>(std::min<std::int64_t>(pages, 0xFFFF));
}

std::uint16_t Timeline_PagesDown(const TimelineEntry* entry, std::int32_t height) {
  const ViewState& head = entry->view->head;
  const std::int32_t page = static_cast<std::int32_t>(head.bodyHeight);
  const std::int32_t overlap = static_cast<std::int32_t>(head.overlapY);
  // Each page after the first adds only the step. With page 1000 and overlap 100, height 2500
  // gives (2400 + 899) / 900 = 3 pages, which reach 1000, 1900 and 2800. An overlap as large as
  // the page would leave nothing to divide by, hence the early return of 1.
  const std::int32_t step = page - overlap;
  if (step <= 0 || height <= page) return 1;
  const std::int64_t pages = (std::int64_t{height} - overlap + step - 1) / step;
  return static_cast<std::uint16_t>(std::clamp<std::int64_t>(pages, 1, 0xFFFF));
}
