#include "app/charts/timeline/timeline_fit.h"

#include <algorithm>
#include <cstdlib>

#include "app/names/style_access.h"
#include "app/store/family_file.h"
#include "app/views/window/view_coords.h"
#include "platform/win/gdi_types.h"
#include "wrapper/error.h"
#include "wrapper/wait_box.h"

namespace {

constexpr int kTimelineFontDefault = 10;

bool tl_holds(const TimelineEntry& e) { return e.first_row != 0; }

bool tl_one_page(const TimelineEntry& e) {
  return Timeline_PagesDown(&e, e.height) <= 1 && Timeline_PagesAcross(&e, e.width) <= 1;
}

// The entry cleared and laid out from start with the limit.
void tl_refill(TimelineView* view, std::uint32_t start, std::int32_t limit, std::uint16_t entry) {
  Timeline_ClearEntry(view, entry);
  Timeline_Layout(view, &start, limit, entry);
}

}  // namespace

void Timeline_ClearEntry(TimelineView* view, std::uint16_t entry) {
  if (entry == 0 || entry > view->entry_count) return;
  view->entries[entry].first_row = 0;
  view->entries[entry].last_row = 0;
}

bool Timeline_FitEntry(TimelineView* view, std::uint32_t* start_row, std::uint16_t entry,
                       int* done) {
  *done = 1;
  // Grow by five while the page holds them, then back one at a time until it does. Fewer rows
  // never take more room than more of them (a shorter list over a year range within theirs), so
  // the growth ends with every remaining row laid out exactly when they all fit one page: that
  // is the same entry as laying them all out first, without measuring every remaining row for
  // every page (which made a book's timeline of 10,000 people take minutes).
  // The rows are built by the first layout.
  const auto left = [&] {
    return view->row_count > *start_row ? view->row_count - *start_row : 0;
  };
  std::int32_t limit = 0;
  do {
    limit += 5;
    tl_refill(view, *start_row, limit, entry);
  } while (tl_holds(view->entries[entry]) && tl_one_page(view->entries[entry]) &&
           static_cast<std::uint32_t>(limit) < left());
  if (tl_holds(view->entries[entry]) && !tl_one_page(view->entries[entry])) {
    *done = 0;
    while (tl_holds(view->entries[entry]) && !tl_one_page(view->entries[entry])) {
      --limit;
      tl_refill(view, *start_row, limit, entry);
    }
  }
  const TimelineEntry& e = view->entries[entry];
  const std::uint32_t placed = tl_holds(e) ? e.last_row - e.first_row + 1 : 0;
  view->entry_pages[entry] = *start_row;
  *start_row += placed;
  return placed > 0;
}

int Timeline_Shrink(TimelineView* view) {
  FamilyFile* file = Timeline_File(view);
  const StyleSet set = view->head.styleSet;
  // The steps are settings: a file that takes no writes cannot be made to fit.
  if (file == nullptr || set == 0 || DB_IsReadOnly(file)) return kTimelineCannotFit;
  if (view->scale < 2) {
    Style_SetValue(file, set, 0, 0, kStyleKeyTimelineScale, view->scale + 1, 0);
    return kTimelineLayOutAgain;
  }
  if (view->head.items.count > 1) {
    Style_DeleteIndex(file, set, 0, 0, view->head.items.count);
    return kTimelineLayOutAgain;
  }
  LOGFONT font{};
  Style_GetFont(file, set, 0, 0, kTimelineBoxFontKey, &font);
  int points = std::abs(static_cast<int>(font.lfHeight));
  if (points == 0) points = kTimelineFontDefault;
  if (points < kTimelineSmallestFont) return kTimelineCannotFit;
  font.lfHeight = points - 1;
  if (font.lfFaceName[0] == '\0') std::snprintf(font.lfFaceName, sizeof font.lfFaceName, "Arial");
  if (font.lfWeight == 0) font.lfWeight = 400;
  Style_SetFont(file, set, 0, 0, kTimelineBoxFontKey, &font);
  return kTimelineLayOutAgain;
}

int Timeline_FitPages(TimelineView* view, std::uint32_t* start_row, std::uint16_t entry) {
  view->quiet = 1;
  if (entry <= view->entry_count) view->entry_pages[entry] = 0;
  bool progress = false;
  const auto close_progress = [&] {
    if (progress) WaitBox_End();
    progress = false;
  };
  int result = kTimelineFitted;
  ErrorFrame frame;
  const ErrorCode code = frame.Run([&] {
    std::uint16_t current = entry;
    for (;;) {
      int done = 0;
      if (!Timeline_FitEntry(view, start_row, current, &done)) {
        close_progress();
        view->quiet = 0;
        // Nothing to place is fitted already; a row that fits no page asks for a smaller
        // timeline.
        if (view->row_count == 0 || *start_row >= view->row_count) return;
        result = Timeline_Shrink(view);
        return;
      }
      if (!progress) {
        WaitBox_Begin();
        WaitBox_SetLabel(kTimelineProgressLabel);
        WaitBox_SetRange(0, 100);
        progress = true;
      }
      if (*start_row >= view->row_count) break;
      WaitBox(*start_row, std::max<std::uint32_t>(view->row_count, 1), 1);
      current = Timeline_NewEntry(view);
    }
    WaitBox(view->row_count, std::max<std::uint32_t>(view->row_count, 1), 1);
    close_progress();
    view->quiet = 0;
    HWND window = view->window != nullptr ? view->window : view->head.hwnd;
    if (window != nullptr) {
      const auto width = static_cast<std::uint32_t>(
          std::max<std::int64_t>(1, static_cast<std::int64_t>(view->head.bodyWidth) - 1));
      View_SetExtentPages(window, width, view->entry_count);
    }
  });
  if (code != 0) {
    view->quiet = 0;
    close_progress();
    if (code != kErrCancelled) ErrorLongJmp(code);
    ErrorClear();
    return kTimelineFitted;
  }
  return result;
}
