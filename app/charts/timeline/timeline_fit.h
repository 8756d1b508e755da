// The timeline printed as part of a book: split into entries that each fill exactly one page,
// every entry taking as many consecutive rows as fit on it. When not even one row fits a page the
// timeline is shrunk one step (its scale, then its items, then its font) and laid out again.
#pragma once

#include <cstdint>

#include "app/charts/timeline/timeline.h"

constexpr int kTimelineSmallestFont = 7;  // points: below this the shrink gives up
constexpr unsigned kTimelineProgressLabel = 276;
// The items' first font, which the shrink steps make smaller.
constexpr StyleKey kTimelineBoxFontKey = 0x2801;

// Fills entries from `entry` on, one page each, until every row is placed: kTimelineFitted
// (also when the user cancelled), kTimelineCannotFit or kTimelineLayOutAgain (a setting was
// shrunk). *start_row advances past the rows placed. The layout runs quiet meanwhile.
int Timeline_FitPages(TimelineView* view, std::uint32_t* start_row, std::uint16_t entry);
// Fills one entry with as many rows as fit one page; whether it placed any. *done is 1 when all
// remaining rows fitted.
bool Timeline_FitEntry(TimelineView* view, std::uint32_t* start_row, std::uint16_t entry,
                       int* done);
// One shrink step, stored in the view's settings: kTimelineCannotFit (nothing left, or a file
// that takes no writes) or kTimelineLayOutAgain.
int Timeline_Shrink(TimelineView* view);
// Empties an entry before it is laid out again.
void Timeline_ClearEntry(TimelineView* view, std::uint16_t entry);
