// The calendar: which birthdays, wedding anniversaries and date-file entries fall on which day of
// the year, how each is worded, and the month pages they are laid out and drawn on (one page or
// more per month, seven columns with Sunday first by up to six rows of day cells).
//
// Events. The record keeps a growable array of 8-byte events (element 0 is never used) and a
// day table of 12 rows (January to December) by 32 cells: cells 0-30 hold the first event of
// days 1-31, cell 31 the month index in its low four bits. A new event goes in front of its
// day's chain, so a chain runs from the newest event to the oldest.
//
// Pages. Each printed page is a record of 32 cells like a day-table row: cells 0-30 the first
// event shown on this page for days 1-31, cell 31 the month index (bits 0-3) and the page's
// number within its month from 0 (bits 4-19). A day whose events do not fit its cell continues
// on a further page of the month that carries only what did not fit.
//
// Invariants:
//   (1) events.size() >= 1; every index held by a day cell, a page cell or a next field is
//       below events.size().
//   (2) Every chain ends: following next fields from a day cell reaches 0 (the leap-day fold
//       appends 29 February once and cuts it again before it could be appended twice).
//   (3) A page cell of day i only points into the chain of day i (or of 29 February for day 28
//       of a folded February).
//   (4) Date-file entries are filed only on days 1 to the month's length.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "app/names/name_format.h"
#include "app/views/boxes/box_format.h"
#include "app/views/draw/draw_ctx.h"
#include "wrapper/date_packed.h"

struct FamilyFile;
struct ViewState;

// Outside strings (the string pack).
constexpr unsigned kStrCalendarBirthdays = 16000;
constexpr unsigned kStrCalendarAnniversaries = 16001;
constexpr unsigned kStrCalendarBoth = 16002;
constexpr unsigned kStrCalendarPageOfMonth = 16003;  // "(page %d of %d)"
constexpr unsigned kStrCalendarWedding = 16004;      // years married 0
constexpr unsigned kStrCalendarBorn = 16005;         // age 0
constexpr unsigned kStrCalendarLeapDay = 16006;      // a 29 February shown on the 28th
constexpr unsigned kStrCalendarNoDay = 16007;        // a date without its day, on the 1st
constexpr unsigned kStrCalendarApproximate = 16008;
constexpr unsigned kStrCalendarLayout = 16009;    // progress label of the layout
constexpr unsigned kStrCalendarUnion = 16010;     // years 0 of a marriage of kind 1, 3, 4, 5, 6
constexpr unsigned kStrCalendarTitle = 16011;     // "%s1 %s2": the month, the kind
constexpr unsigned kStrCalendarTooSmall = 16016;  // warning: the page is too small
constexpr unsigned kStrCalendarFinding = 4204;    // progress label of the event list

// Event kinds.
constexpr std::uint32_t kCalBirthday = 0;
constexpr std::uint32_t kCalAnniversary = 1;
constexpr std::uint32_t kCalDateFile = 2;

// Display flags.
constexpr std::uint32_t kCalShowBirthdays = 1u << 0;
constexpr std::uint32_t kCalShowAnniversaries = 1u << 1;
constexpr std::uint32_t kCalShowAges = 1u << 2;
constexpr std::uint32_t kCalLivingOnly = 1u << 3;
constexpr std::uint32_t kCalAlternateNames = 1u << 4;  // handed to the couple-name formatter
constexpr std::uint32_t kCalMarriedNames = 1u << 5;    // the same
constexpr std::uint32_t kCalFootnote = 1u << 6;        // set by the layout
constexpr std::uint32_t kCalTooSmall = 1u << 7;        // set by the layout

// The month setting that asks for all twelve months.
constexpr std::uint32_t kCalAllMonths = 13;

// Report items (the view's built-in item records) giving fonts and colours.
constexpr std::uint32_t kCalItemWeekdays = 2041;
constexpr std::uint32_t kCalItemDayNumbers = 2042;
constexpr std::uint32_t kCalItemCells = 2043;
constexpr std::uint32_t kCalItemSubtitle = 2044;
constexpr std::uint32_t kCalItemTitle = 2047;

// Text buffer of a cell: reserved first, grown by a step while less than the step is free, and
// never past the cap (the cell's later events are then left for the next page).
constexpr std::size_t kCalCellReserve = 2048;
constexpr std::size_t kCalCellStep = 1024;
constexpr std::size_t kCalCellCap = 10240;

// Room the event array is first made with.
constexpr std::uint32_t kCalEventRoom = 128;

// The month and year of a page title: the full month name as it is written, first.
constexpr DateFormatWord kCalTitleDateFormat = 0;

// Lines of the date file: at most this many characters of a line are read.
constexpr int kCalLineMost = 1023;

struct CalendarEvent {
  std::uint32_t subject;  // individual, marriage, or line number of the date file (from 1)
  std::uint32_t word;     // bits 0-1 kind, bit 2 shown, bits 3-31 next event of the day
};

inline std::uint32_t CalEvent_Kind(const CalendarEvent& e) { return e.word & 3u; }
inline bool CalEvent_Shown(const CalendarEvent& e) { return (e.word & 4u) != 0; }
inline std::uint32_t CalEvent_Next(const CalendarEvent& e) { return e.word >> 3; }

using CalendarDayRow = std::array<std::uint32_t, 32>;

// An event's show test and its text laid alone in an empty cell of the page's width, with no
// limit on the height. A text's lines do not depend on what is above them in the cell, so a
// cell's layout pass adds up these lines and heights instead of laying the texts out again on
// every page: an event fits under lines already laid when its own layout succeeded, the lines
// stay within the set's 200 and the heights within the cell.
struct CalendarFit {
  std::uint32_t stamp = 0;
  std::int32_t height = 0;  // of its lines
  std::uint16_t lines = 0;
  std::uint16_t length = 0;  // of its text, and whether it is shown: its wording's, so that the
  bool shown = false;        // pages read no more than the fit of an event they visit
  bool laid = false;         // the layout succeeded
};

// An event's show test and its text in its cell (cut to a date-file line's most), kept from one
// layout to the next while nothing they are made of changes: the family file's records, the
// event list, the year, the display flags, the name options and the locale (CalendarWordingKey).
// A view that lays its pages out again for another page size or printer words nothing again.
struct CalendarWording {
  std::uint32_t at = 0;      // where the text starts in the record's wordingText
  std::uint16_t length = 0;  // of the text
  std::uint8_t state = 0;    // 0 not yet worded, 1 hidden, 2 shown
};
// A shown event's text in the order the texts were made: the event and where its text is.
struct CalendarMade {
  std::uint32_t event;
  std::uint32_t at;
  std::uint16_t length;
};
struct CalendarWordingKey {
  std::uint32_t changes = 0, mode = 0, events = 0, year = 0, flags = 0, locale = 0;
  std::int32_t nameFormat = 0, nameMode = 0;
  bool operator==(const CalendarWordingKey&) const = default;
};

// An event to word and fit before a layout's pages are made: the records it is worded from
// (bits 29-62: see kCalVisitCouple) and its index (bits 0-28) as one sort key, and the day cell
// it is visited in.
struct CalendarVisit {
  std::uint64_t key;
  std::uint32_t cell;
  std::uint32_t subject;  // the event's
};
constexpr std::uint64_t kCalVisitEvent = (std::uint64_t{1} << 29) - 1;
// Bits 61-62 of a key: the events worded with a marriage's couple (its anniversary and the
// birthdays of those whose preferred marriage it is), with bits 29-60 the marriage; a birthday
// of one without a marriage, with the individual; a date-file entry, with its line.
constexpr std::uint64_t kCalVisitCouple = 0, kCalVisitAlone = 1, kCalVisitDateLine = 2;
constexpr std::uint32_t kCalVisitLeapCell = 0x100;
constexpr std::uint32_t kCalNoPlace = 0xFFFFFFFFu;  // in cell: 28 February of a year without a 29th

struct CalendarRecord {
  // The view the pages draw for (fonts, colours, text buffer, style set); may be null for the
  // event list alone.
  ViewState* view = nullptr;
  FamilyFile* file = nullptr;

  // Settings (read from the report's style set by the view).
  std::uint32_t year = 2000;  // 100-4095
  std::uint32_t month = 0;    // 0-11, or kCalAllMonths
  std::uint32_t flags = kCalShowBirthdays | kCalShowAnniversaries;
  std::int32_t nameFormat = 1;  // the two name values of the "Items to Include" page
  std::int32_t nameMode = 0;
  std::uint32_t group = 1;  // individual group; 1 everybody
  std::int32_t gap = 24;    // between cells: key 0x6000's value x 24 + 24
  bool printEmpty = false;  // every month on one page with empty cells

  // The event list.
  std::vector<CalendarEvent> events;
  std::array<CalendarDayRow, 12> days{};
  std::array<std::uint32_t, 12> monthCounts{};
  // The texts of the date file's entries by line number, kept from the reading so that a cell
  // shows what was filed even when the file changes meanwhile.
  std::map<std::uint32_t, std::string> dateTexts;
  bool rebuild = true;

  // The pages.
  std::vector<CalendarDayRow> pages;
  std::uint32_t page = 1;  // the current page, from 1

  // Geometry of the last layout, logical units: the printable page, then the grid's origin.
  POINT pageOrigin{};
  POINT origin{};
  std::int32_t pageWidth = 0, pageHeight = 0;
  std::int32_t cellWidth = 0, cellHeight = 0;
  std::int32_t dayNumberHeight = 0;
  SIZE footnote{};  // the footnote block's size, limited to its corner of the grid

  // The texts of the cell being laid out; the laid lines point into it.
  std::vector<char> cellText;
  // The events of every month's days in their chains' order, after the leap-day fold of the
  // year laid out: the pagination walks a day's events through them rather than through the
  // chains, and reads their fits in the same order, so that it reads memory in turn rather than
  // about the event array. chainAt gives an event's place (kCalNoPlace: on no day of its month),
  // chainDays the place of each day's first event, cell i of month m for day i + 1 and cell
  // days the month's end. Made again when the event list or the fold changes.
  std::vector<std::uint32_t> chainEvents;
  std::vector<std::uint32_t> chainAt;
  std::array<std::array<std::uint32_t, 32>, 12> chainDays{};
  std::uint32_t chainChanges = 0;
  std::uint32_t chainYear = 0;  // a year of the fold's kind (leap or not) they were made for
  bool chainLeap = false;
  bool chainsMade = false;
  // While a month is paginated: per place in chainEvents, what the event's first visit found
  // (see CalendarFit), used again on every later page that visits it. An entry counts while its
  // stamp is fitStamp; each month's pagination takes a new stamp.
  std::vector<CalendarFit> fits;
  std::uint32_t fitStamp = 0;
  // The events' wordings and what they were made with; eventsChanged counts the changes of the
  // event list.
  std::vector<CalendarWording> wordings;
  std::string wordingText;
  std::string wordScratch;  // the text of the event being worded
  CalendarWordingKey wordingKey{};
  std::uint32_t eventsChanged = 0;
  std::uint32_t unworded = 0;               // events whose wording is still to be made
  std::vector<CalendarMade> wordOrder;      // the shown events in the order of their texts
  std::vector<CalendarVisit> visits;        // the layout's events in the order of their records
  std::vector<CalendarVisit> visitScratch;  // room for sorting them
  std::vector<std::uint32_t> visitMarriages;  // by individual: the preferred marriage of a birthday

  // The names of the people worded last, read and split into their parts once for the events
  // worded together (a couple's anniversary and the birthdays worded with the couple's names):
  // the least recently used entry makes room. Emptied with the wordings; read only while an
  // event is worded for them.
  struct KeptName {
    std::uint32_t person = 0;  // 0: empty
    std::uint64_t used = 0;
    StoredNameParsed name;
  };
  std::array<KeptName, 4> names{};
  std::uint64_t namesUsed = 0;
  bool namesKept = false;

  // The notes of the wordings, strings 16004-16010, as loaded for notesLocale from the string
  // library notesLibrary.
  std::array<std::string, 7> notes;
  std::uint32_t notesLocale = 0;
  const void* notesLibrary = nullptr;
  bool notesLoaded = false;

  // Progress of the layout.
  std::uint32_t progress = 0, progressTotal = 0;
};

// The month a page or the day table row shows.
struct CalendarMonth {
  std::uint32_t month;        // 0-11
  std::uint32_t days;         // 28-31
  std::uint32_t firstColumn;  // of the 1st: 0 Sunday .. 6 Saturday
};

// ---- The event list ----

// Empties the list: the day table with its month indexes, counts 0, room for 128 events.
void Calendar_ResetEvents(CalendarRecord* cal);
// Rebuilds the event list of the group (progress 0 to 40 of an open progress box) and reads the
// date file. Raises 407 when memory is short.
void Calendar_BuildEvents(CalendarRecord* cal);
// Files one event under the date's month and day (a missing day counts as the 1st). Returns the
// month's new count, or 0 when nothing was filed: an ordinance status, no month, or a day
// beyond the month's 31 cells.
std::uint32_t Calendar_AddEvent(CalendarRecord* cal, std::uint32_t subject, std::uint32_t kind,
                                PackedDate date);
// Whether a husband's marriage is filed for the group.
bool Calendar_MarriageInGroup(CalendarRecord* cal, std::uint32_t group, std::uint32_t husband,
                              std::uint32_t marriage);
// The show test of an event (see the display flags and IND_IN_CALENDAR).
bool Calendar_IsShown(CalendarRecord* cal, std::uint32_t event);
// A death date, or born more than 120 years before the calendar year.
bool Calendar_PresumedDead(CalendarRecord* cal, std::uint32_t individual);
// The wording of an event, without its prefix.
std::string Calendar_BirthdayText(CalendarRecord* cal, std::uint32_t individual);
std::string Calendar_AnniversaryText(CalendarRecord* cal, std::uint32_t marriage);
// The prefix of an event in a cell: the leap-day note on 28 February of a year without a 29th,
// the no-day note on the 1st for a date without its day.
std::string Calendar_DayPrefix(CalendarRecord* cal, std::uint32_t event, bool leap_day_cell,
                               std::uint32_t day_index);
// The whole text of an event in a cell: prefix and wording.
std::string Calendar_EventText(CalendarRecord* cal, std::uint32_t event, bool leap_day_cell,
                               std::uint32_t day_index);
// Both at once, the event's date read once: false when the event is not shown, else true with
// its whole text (as Calendar_EventText gives it) in *text.
bool Calendar_WordEvent(CalendarRecord* cal, std::uint32_t event, bool leap_day_cell,
                        std::uint32_t day_index, std::string* text);
// Moves 29 February's chain onto the end of the 28th's (not_leap_year) or cuts it off again.
void Calendar_FoldLeapDay(CalendarRecord* cal, bool not_leap_year);

// ---- The date file ----

// One line of the date file read for the calendar year: 1 with the date when it files an entry,
// 0 when the line is skipped (a comment, a keyword other than DATE or DAY..., a line without
// two ":" separators, a DAY date field without two "-", an n other than 1-5 or "last", a
// weekday matching no name, a month the parser does not read, a day the month does not have).
int Calendar_ParseDateLine(FamilyFile* file, const char* line, std::uint32_t year,
                           PackedDate* date);
// Reads the file named by [Calendar] FILENAME and files each entry as a date-file event; a
// missing or unreadable file files nothing.
void Calendar_ReadDateFile(CalendarRecord* cal);
// The text of line `line` (from 1) of the date file: what follows its second ":".
std::string Calendar_DateFileText(CalendarRecord* cal, std::uint32_t line);

// ---- The month pages ----

// Days of a month (0-11) of a year and the column of its 1st.
CalendarMonth Calendar_MonthOf(std::uint32_t month, std::uint32_t year);
// Grid geometry for a printable page of width by height at the origin: title, subtitle and
// weekday row above, the cells below.
void Calendar_MeasureGrid(CalendarRecord* cal, DrawCtx* ctx, POINT origin, std::int32_t width,
                          std::int32_t height);
void Calendar_MeasureDayNumber(CalendarRecord* cal, DrawCtx* ctx);
void Calendar_MeasureFootnote(CalendarRecord* cal, DrawCtx* ctx);
// After the geometry: sets kCalTooSmall (with warning 16016, the progress box hidden) when the
// cells leave no room under the day numbers. False when no page can be made at all.
bool Calendar_CheckSize(CalendarRecord* cal);
// Geometry, the size check and the pages of the chosen month or of all twelve (progress 40 to
// 100 of an open progress box). The page table is emptied first.
void Calendar_Layout(CalendarRecord* cal, DrawCtx* ctx, POINT origin, std::int32_t width,
                     std::int32_t height);
// Appends the pages of month m (0-11) to the page table. Raises 406 or 407 when memory is short.
void Calendar_PaginateMonth(CalendarRecord* cal, DrawCtx* ctx, std::uint32_t month);
// Lays out (and with draw, draws) the cell of day index i of a page record from its first
// event: 0 when every shown event fitted, else the first event that did not.
// *laid counts the events laid; 0 with an event returned means not even a line of the first
// shown event had room. The layout pass computes the show tests and answers from the events'
// fits of the month being paginated (its line set is left to the drawing); only a first event
// too long for the cell is laid out there, cut at the cell's end.
std::uint32_t Calendar_CellText(CalendarRecord* cal, DrawCtx* ctx, const CalendarDayRow& page,
                                std::uint32_t day_index, bool layout_pass, bool leap_day_cell,
                                bool draw, POINT origin, std::uint32_t* laid);
// The text area of a cell (or a day number) of width by height: no line drawn, the text kept
// off the grid's lines.
BoxFormat Calendar_CellFormat(std::int32_t width, std::int32_t height);
// Rows of the grid a month fills (4 to 6).
std::uint32_t Calendar_RowsOf(const CalendarMonth& m);

// ---- Drawing a page ----

CalendarMonth Calendar_PageMonth(CalendarRecord* cal);
// The title of the current page, with the page-in-month text when the month has more pages.
std::string Calendar_PageTitle(CalendarRecord* cal);
// The page-in-month text and the month's page count ("" for a month of one page).
std::string Calendar_PageOfMonth(CalendarRecord* cal, std::uint32_t* count);
// Title, subtitle and (drawing) the weekday names: moves origin down and shrinks height.
void Calendar_DrawHeader(CalendarRecord* cal, DrawCtx* ctx, POINT* origin, std::int32_t width,
                         std::int32_t* height, bool draw);
// The grid of a month: the fills and the lines (as wide as the gap) of its day cells only.
struct CalendarSegment {
  std::int32_t x1, y1, x2, y2;
};
struct CalendarGridShapes {
  std::vector<RECT> fills;  // one per day, row by row
  std::vector<CalendarSegment> lines;
};
CalendarGridShapes Calendar_GridShapes(const CalendarMonth& m, POINT origin,
                                       std::int32_t cell_width, std::int32_t cell_height,
                                       std::int32_t gap);
void Calendar_DrawGrid(CalendarRecord* cal, DrawCtx* ctx, const CalendarMonth& m);
void Calendar_DrawDayNumbers(CalendarRecord* cal, DrawCtx* ctx, const CalendarMonth& m);
void Calendar_DrawCells(CalendarRecord* cal, DrawCtx* ctx, const CalendarMonth& m);
void Calendar_DrawFootnote(CalendarRecord* cal, DrawCtx* ctx);
// The current page, drawn in the order the view paints: month data, header, grid, day numbers,
// cells, footnote.
void Calendar_PaintPage(CalendarRecord* cal, DrawCtx* ctx);
