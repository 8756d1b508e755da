#include "app/charts/timeline/timeline_fit.h"

#include <algorithm>

#include "app/trees/ancestor/anc_build.h"
#include "wrapper/error.h"
#include "wrapper/wait_box.h"

namespace {

std::uint16_t Pages(std::int32_t length, std::int32_t page) {
  if (page <= 0 || length <= page) return 1;
  const std::int64_t pages = (std::int64_t{length} + page - 1) / page;
  return static_cast<std::uint16_t>(std::min<std::int64_t>(pages, 0xFFFF));
}

bool Holds(const TimelineEntry& e) { return e.first_event != 0; }

bool OnePage(const TimelineView* view, const TimelineEntry& e) {
  return Timeline_PagesDown(view, e.height) <= 1 && Timeline_PagesAcross(view, e.width) <= 1;
}

// The entry cleared and laid out from next_event with the limit.
void Refill(TimelineView* view, int next_event, int limit, std::uint16_t entry) {
  Timeline_ClearEntry(view, entry);
  view->services->Layout(view, &next_event, limit, entry);
}

}  // namespace

std::uint16_t Timeline_NewEntry(TimelineView* view) {
  ++view->entry_count;
  view->entries.resize(view->entry_count + 1u);
  view->start_words.resize(view->entry_count + 1u);
  view->entries[view->entry_count] = TimelineEntry{};
  view->start_words[view->entry_count] = 0;
  return view->entry_count;
}

void Timeline_RemoveEntry(TimelineView* view, std::uint16_t entry) {
  if (entry == 0 || entry > view->entry_count) return;
  view->entries.erase(view->entries.begin() + entry);
  view->start_words.erase(view->start_words.begin() + entry);
  --view->entry_count;
}

std::uint16_t Timeline_PagesAcross(const TimelineView* view, std::int32_t width) {
  return Pages(width, view->page_width);
}

std::uint16_t Timeline_PagesDown(const TimelineView* view, std::int32_t height) {
  return Pages(height, view->page_height);
}

void Timeline_ClearEntry(TimelineView* view, std::uint16_t entry) {
  if (entry == 0 || entry > view->entry_count) return;
  view->entries[entry].first_event = 0;
  view->entries[entry].last_event = 0;
}

bool Timeline_RemoveFrom(TimelineView* view, std::uint16_t n) {
  if (n == 0 || n > view->entry_count) return false;
  if ((view->entries[n].flags & kTimelineContinues) == 0) return false;
  for (std::uint16_t e = view->entry_count; e >= n; --e) Timeline_RemoveEntry(view, e);
  return true;
}

bool Timeline_FitEntry(TimelineView* view, int* next_event, std::uint16_t entry, int* done) {
  *done = 1;
  Refill(view, *next_event, kTimelineNoLimit, entry);
  if (Holds(view->entries[entry]) && !OnePage(view, view->entries[entry])) {
    *done = 0;
    // Grow by five while the page holds them, then back one at a time until it does.
    int limit = 0;
    do {
      limit += 5;
      Refill(view, *next_event, limit, entry);
    } while (Holds(view->entries[entry]) && OnePage(view, view->entries[entry]));
    while (Holds(view->entries[entry]) && !OnePage(view, view->entries[entry])) {
      --limit;
      Refill(view, *next_event, limit, entry);
    }
  }
  const TimelineEntry& e = view->entries[entry];
  const int placed = Holds(e) ? static_cast<int>(e.last_event - e.first_event + 1) : 0;
  *next_event += placed;
  return placed > 0;
}

int Timeline_Shrink(TimelineView* view) {
  TimelineServices* s = view->services;
  const std::uint32_t scale = s->Scale();
  if (scale < 2) {
    s->SetScale(scale + 1);
    return kTimelineLayOutAgain;
  }
  if (s->ItemCount() > 1) {
    s->DeleteLastItem();
    return kTimelineLayOutAgain;
  }
  const int points = s->FontPoints();
  if (points < kTimelineSmallestFont) return kTimelineCannotFit;
  s->SetFontPoints(points - 1);
  return kTimelineLayOutAgain;
}

int Timeline_FitPages(TimelineView* view, int* next_event, std::uint16_t entry) {
  view->nesting = true;
  if (entry < view->start_words.size()) view->start_words[entry] = 0;
  bool progress = false;
  const auto close_progress = [&] {
    if (progress) WaitBox_End();
    progress = false;
  };
  int result = kTimelineFitted;
  // 162 (nothing left to reduce) and a cancelled progress box end the fitting quietly.
  ErrorFrame frame(AncLayout_QuietNoReduction);
  const ErrorCode code = frame.Run([&] {
    std::uint16_t current = entry;
    for (;;) {
      int done = 0;
      if (!Timeline_FitEntry(view, next_event, current, &done)) {
        close_progress();
        view->nesting = false;
        result = Timeline_Shrink(view);
        return;
      }
      if (!progress) {
        WaitBox_Begin();
        WaitBox_SetLabel(kTimelineProgressLabel);
        WaitBox_SetRange(0, 100);
        progress = true;
      }
      if (*next_event >= view->total_events) break;
      WaitBox(static_cast<std::uint32_t>(*next_event),
              static_cast<std::uint32_t>(std::max(view->total_events, 1)), 1);
      current = Timeline_NewEntry(view);
    }
    WaitBox(static_cast<std::uint32_t>(view->total_events),
            static_cast<std::uint32_t>(std::max(view->total_events, 1)), 1);
    close_progress();
    view->nesting = false;
    view->services->SetExtentPages(view->entry_count);
  });
  if (code != 0) {
    view->nesting = false;
    close_progress();
    if (code != kErrAncNoReduction && code != kErrCancelled) ErrorLongJmp(code);
    ErrorClear();
    return kTimelineFitted;
  }
  return result;
}
