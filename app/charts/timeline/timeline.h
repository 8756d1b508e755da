// The timeline (view kind 53): one horizontal life bar per individual of a chosen group against a
// year scale, with bars for historical events beside them (events.h). Its record is the view
// record of the kind; its rows (one per individual or event) are built from the group with
// estimated dates where the file has none, and its entries are blocks of consecutive rows laid
// out as one chart: on screen one entry holds every row, in a book each entry fills one page
// (timeline_fit.h).
//
// Rows: a row is built for each individual of the group with a usable birth year, stated or
// estimated; its end is the death year, else the latest likely year of death, else the
// reference year (this year plus its last digit). A bar with an estimated end is never longer
// than 120 years, a death before the birth gives a one-year bar, and an estimated end near the
// present is left open. Individuals without a usable year get no row and are counted.
//
// Lengths are logical units, 2400 to the inch at 100 % zoom; 120, 48 or 24 units a year at 20,
// 50 or 100 years to the inch.
//
// Invariants:
//   (1) rows[1 ... row_count] are in use, row_count <= row_capacity; element 0 is never used.
//   (2) entries[1 ... entry_count] are in use; an entry's rows lie within 1 ... row_count, or its
//       first row is 0 when it is empty.
//   (3) After a layout, every bar and label of an entry lies at its years: bar x is the origin
//       plus (row first year - entry first year) x units per year (mirrored right to left).
#pragma once

#include <cstdint>

#include "app/shell/view_kind_ids.h"
#include "app/store/style_keys.h"
#include "app/views/window/view_state.h"
#include "platform/win/types.h"

struct FrameDoc;
struct FamilyFile;

constexpr std::uint16_t kTimelineRecordSize = 897;
constexpr std::uint16_t kTimelineTag = 0x4C54;  // "TL"
constexpr std::uint16_t kTimelineStyleSet = 47;
constexpr std::uint16_t kTimelineToolbar = 19;

// Entry flags.
constexpr std::uint16_t kTimelineInUse = 1u << 0;
constexpr std::uint16_t kTimelinePrepared = 1u << 1;
constexpr std::uint16_t kTimelineHasTitle = 1u << 2;

// Sort fields: 0 unsorted, 8 by birth, anything else by name.
constexpr std::uint32_t kTimelineUnsorted = 0;
constexpr std::uint32_t kTimelineByBirth = 8;
constexpr std::uint32_t kTimelineByName = 1;

// Results of Timeline_Layout and the book pagination.
constexpr int kTimelineFitted = 0;
constexpr int kTimelineCannotFit = 1;
constexpr int kTimelineLayOutAgain = 2;

constexpr std::int32_t kTimelineNoLimit = 2147483647;
constexpr std::uint32_t kTimelineMaxSpan = 120;  // years of a bar with an estimated end
constexpr std::int32_t kTimelineRowGap = 240;    // [Options] TLBoxMinGap when absent
constexpr std::int32_t kTimelineScaleBand = 240;
constexpr std::int32_t kTimelineTitleGap = 480;
constexpr std::int32_t kTimelineTitleBelow = 960;
constexpr std::uint32_t kTimelineRowGrowth = 256;
constexpr std::uint16_t kTimelineEntryGrowth = 16;

// Strings: the progress labels of the layout and of the rows' build.
constexpr unsigned kTimelineLayoutLabel = 269;
constexpr unsigned kTimelineRowsLabel = 275;
// The built-in view items of the events' names and of the year labels.
constexpr std::uint32_t kTimelineEventItem = 2043;
constexpr std::uint32_t kTimelineYearItem = 2044;

struct TimelineView;

struct TimelineRow {
  std::uint32_t is_individual;  // 1 individual, 0 historical event
  std::uint32_t record;         // individual number, or zero-based index into the events table
  std::uint16_t first_year;     // birth or event start
  std::uint16_t last_year;      // death or event end
  std::uint32_t first_estimated;
  std::uint32_t last_estimated;
  std::uint32_t open_end;  // an estimate close to the present: the bar's end is left open
  std::int32_t bar_x, bar_y;
  std::int32_t bar_width, bar_height;
  std::int32_t label_x, label_y;
  std::int32_t label_width, label_height;
};

struct TimelineEntry {
  std::uint16_t number;  // 1-based
  TimelineView* view;
  std::uint32_t first_row, last_row;  // first row 0: the entry is empty
  std::int16_t first_year, last_year;
  std::int32_t origin_x, origin_y;
  std::int32_t width, height;
  std::int32_t frame_offset_x, frame_offset_y;
  std::int32_t row_gap;
  std::int32_t year_label_width, year_label_height;
  std::uint16_t flags;
  std::int32_t title_x, title_y;
  std::int32_t title_width, title_height;
};

struct TimelineView {
  ViewState head;
  std::uint16_t size;  // kTimelineRecordSize
  std::uint16_t tag;   // kTimelineTag
  TimelineRow* rows;   // numbered from 1
  std::uint32_t row_count;
  std::uint32_t row_capacity;
  TimelineEntry* entries;      // numbered from 1
  std::uint32_t* entry_pages;  // per entry: the row it starts after, for the book pagination
  std::uint16_t current_entry;
  std::uint16_t entry_count;
  std::uint16_t entry_capacity;
  HWND window;
  FrameDoc* document;
  std::uint16_t book_page_base;
  std::uint16_t selected_entry;
  std::uint32_t selected_row;
  void* selected_item;
  std::uint16_t selected_line;
  std::int32_t selection[4];  // left, top, right, bottom
  std::uint32_t quiet;        // the book pagination runs: no progress boxes in layout
  std::uint32_t scale;        // 0 = 20, 1 = 50, 2 = 100 years per inch
  std::uint32_t flow;         // 0 left to right, 1 right to left
  std::uint16_t tick_decades;
  std::uint32_t show_events;
  std::uint32_t events_in_body;
  std::uint32_t sort_ascending;
  std::uint32_t sort_field;
  std::uint32_t group;
  std::uint32_t group_count;
  std::uint32_t married_names;
  std::uint32_t category_mask;
  std::uint32_t first_undated;
  std::int32_t undated_count;  // -1 once reported
  // Not in the record's first form: what tells another build of the rows is due. The file's
  // change count when the rows were built, and whether the last build was cancelled.
  std::uint32_t rows_change;
  std::uint32_t rows_cancelled;
};

// The record is filled in a frame's view block of kViewRecordBytes.
static_assert(sizeof(TimelineView) <= kViewRecordBytes);

// ---- The record ----

// Clears the record and fills the common head for kind 53 (style set 47, continuous display).
void Timeline_InitState(TimelineView* view, FrameDoc* document);
// The timeline's record, null for any other record.
TimelineView* Timeline_RecordOf(ViewState* view);
FamilyFile* Timeline_File(const TimelineView* view);
// True while the view lays out as a book item.
bool Timeline_IsBookItem(const TimelineView* view);

// ---- Entries ----

// Frees everything, then room for 16 entries, count 0.
void Timeline_AllocEntries(TimelineView* view);
// Appends a cleared entry, in use and not prepared; its number.
std::uint16_t Timeline_NewEntry(TimelineView* view);
// Nothing for 0 or a number above the count. Otherwise the count drops by one and entry n is no
// longer in use; when n was current, entry 1 becomes current (continuous mode: the extent
// becomes entry 1's size) and the selection moves there without a row.
void Timeline_RemoveEntry(TimelineView* view, std::uint16_t n);
// Removes the entries from the last down to n when entry n is in use; whether it did.
bool Timeline_RemoveFrom(TimelineView* view, std::uint16_t n);
// Removes every entry and frees rows and entries.
void Timeline_FreeAll(TimelineView* view);
std::uint16_t Timeline_PagesAcross(const TimelineEntry* entry, std::int32_t width);
std::uint16_t Timeline_PagesDown(const TimelineEntry* entry, std::int32_t height);

// ---- Settings and rows ----

// Reads the settings into the record; *changed when the rows must be built again.
void Timeline_ReadSettings(TimelineView* view, bool* changed);
// Builds the rows unless the settings are unchanged and rows exist.
void Timeline_BuildRows(TimelineView* view);
void Timeline_SortRows(TimelineView* view);
// The name a row sorts under (surname first; with the married-name option a wife under her
// husband's surname), into buffer of length bytes.
void Timeline_SortName(TimelineView* view, std::uint32_t individual, char* buffer,
                       std::uint16_t length);
// The preferred marriage of an individual row; *none is 1 when there is none.
void Timeline_RowMarriage(const TimelineEntry* entry, std::uint32_t row, std::uint32_t* marriage,
                          std::uint32_t* none);
std::int32_t Timeline_UnitsPerYear(const TimelineView* view);

// ---- Layout ----

// Lays out the next at most max_rows rows after *start_row as the entry and advances *start_row:
// kTimelineFitted, or in a book item the book pagination's result.
int Timeline_Layout(TimelineView* view, std::uint32_t* start_row, std::int32_t max_rows,
                    std::uint16_t entry);
// The span of a row in whole years: what its bar and label take along the axis.
std::int32_t Timeline_RowSpan(const TimelineView* view, const TimelineRow& row);
