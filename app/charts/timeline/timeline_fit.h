// The timeline printed as part of a book: split into entries that each fill exactly one page,
// every entry taking as many consecutive events as fit on it. When not even one event fits a
// page the timeline is shrunk one step (its scale, then its items, then its font) and laid out
// again.
//
// join (timeline): the timeline view is not built yet. What this needs of it is the least of its
// record (TimelineView) and the layout of one entry with the view's settings
// (TimelineServices); the timeline fills both once it is built, tests give a double.
#pragma once

#include <cstdint>
#include <vector>

#include "app/store/style_keys.h"
#include "platform/win/types.h"

// Entry flags.
constexpr std::uint16_t kTimelineContinues = 1u << 0;  // the entry continues the timeline
constexpr std::uint16_t kTimelineLoaded = 1u << 1;     // its settings are loaded

// No limit on the events an entry takes.
constexpr int kTimelineNoLimit = -1;
constexpr int kTimelineSmallestFont = 7;  // points: below this the shrink gives up
constexpr int kTimelineProgressLabel = 276;

// Results of Timeline_FitPages and Timeline_Shrink.
constexpr int kTimelineFitted = 0;
constexpr int kTimelineCannotFit = 1;
constexpr int kTimelineLayOutAgain = 2;

struct TimelineEntry {
  std::uint32_t first_event = 0;  // events numbered from 1; 0 when the entry is empty
  std::uint32_t last_event = 0;
  std::int32_t width = 0;
  std::int32_t height = 0;
  std::uint16_t flags = 0;
};

struct TimelineView;

class TimelineServices {
 public:
  virtual ~TimelineServices() = default;
  // Timeline_Layout: lays the events from *next_event (0-based) into the entry, at most `limit`
  // of them (kTimelineNoLimit: all), setting its first and last event, width and height.
  virtual void Layout(TimelineView* view, int* next_event, int limit, std::uint16_t entry) = 0;
  // The view's settings: the scale, the item list (key 1 and its sub-indexes) and the timeline
  // font (key 10241) in points.
  virtual std::uint32_t Scale() = 0;
  virtual void SetScale(std::uint32_t scale) = 0;
  virtual int ItemCount() = 0;
  virtual void DeleteLastItem() = 0;  // Style_DeleteIndex
  virtual int FontPoints() = 0;
  virtual void SetFontPoints(int points) = 0;
  // View_SetExtentPages: the view's extent becomes this many pages.
  virtual void SetExtentPages(std::uint16_t pages) = 0;
};

struct TimelineView {
  TimelineServices* services = nullptr;
  std::vector<TimelineEntry> entries{1};  // entries[1 ... entry_count]
  std::uint16_t entry_count = 0;
  std::vector<std::int32_t> start_words{1};  // per entry
  int total_events = 0;
  HWND window = nullptr;
  bool nesting = false;  // the layout opens no progress box of its own
  std::int32_t page_width = 0;
  std::int32_t page_height = 0;
};

// Timeline_NewEntry: appends an empty entry; its number.
std::uint16_t Timeline_NewEntry(TimelineView* view);
// Timeline_RemoveEntry.
void Timeline_RemoveEntry(TimelineView* view, std::uint16_t entry);
// Pages needed across a width and down a height, at least 1.
std::uint16_t Timeline_PagesAcross(const TimelineView* view, std::int32_t width);
std::uint16_t Timeline_PagesDown(const TimelineView* view, std::int32_t height);

// Fills entries from `entry` on, one page each, until every event is placed: kTimelineFitted
// (also when the user cancelled), kTimelineCannotFit or kTimelineLayOutAgain (a setting was
// shrunk). *next_event advances past the events placed.
int Timeline_FitPages(TimelineView* view, int* next_event, std::uint16_t entry);
// Fills one entry with as many events as fit one page; whether it placed any. *done is 1 when
// all remaining events fitted.
bool Timeline_FitEntry(TimelineView* view, int* next_event, std::uint16_t entry, int* done);
// One shrink step: kTimelineCannotFit (nothing left) or kTimelineLayOutAgain.
int Timeline_Shrink(TimelineView* view);
// Removes the entries from the last down to n when entry n continues the timeline; whether it did.
bool Timeline_RemoveFrom(TimelineView* view, std::uint16_t n);
void Timeline_ClearEntry(TimelineView* view, std::uint16_t entry);
