// The calendar's month pages: the grid's geometry on the printable page, each month split into
// pages where a day's events overflow its cell, and the text of one cell laid out (and drawn)
// from the page's first event of that day.
#include <algorithm>
#include <climits>
#include <cstring>
#include <new>
#include <string>
#include <utility>
#include <vector>

#include "app/records/record_view.h"
#include "app/reports/calendar/calendar.h"
#include "app/store/block.h"
#include "app/store/change_count.h"
#include "app/store/family_file.h"
#include "app/views/boxes/box_text.h"
#include "app/views/boxes/text_block.h"
#include "app/views/boxes/view_items.h"
#include "app/views/window/view_state.h"
#include "wrapper/date_compare.h"
#include "wrapper/date_format.h"
#include "wrapper/error.h"
#include "wrapper/locale.h"
#include "wrapper/message_boxes.h"
#include "wrapper/osprintf.h"
#include "wrapper/string_res.h"
#include "wrapper/wait_box.h"

namespace {

constexpr ErrorCode kErrFirstPage = 406;
constexpr ErrorCode kErrMorePages = 407;
constexpr std::int32_t kWeekdayRowGap = 288;
constexpr std::int32_t kFootnoteInset = 600;
// The cells' frame: no line drawn, but the text kept this far from the grid lines.
constexpr std::int32_t kCellFrame = 72;

void add_page(CalendarRecord* cal, std::uint32_t month) {
  try {
    CalendarDayRow row{};
    row[31] = month;
    cal->pages.push_back(row);
  } catch (const std::bad_alloc&) {
    Error(cal->pages.empty() ? kErrFirstPage : kErrMorePages, 0);
  }
}

void count_progress(CalendarRecord* cal) {
  ++cal->progress;
  WaitBox(cal->progress, std::max<std::uint32_t>(cal->progressTotal, cal->progress), 1);
}

// A cell shows no more of an event's text than a date-file line holds.
void cut_to_line(std::string* text) {
  if (text->size() > static_cast<std::size_t>(kCalLineMost)) text->resize(kCalLineMost);
}

std::string cell_text(CalendarRecord* cal, std::uint32_t event, bool leap_day_cell,
                      std::uint32_t day_index) {
  std::string text = Calendar_EventText(cal, event, leap_day_cell, day_index);
  cut_to_line(&text);
  return text;
}

// Adds one event's text to a cell's lines: the cell's first event is cut at the cell's end
// when it is too long for the whole cell, so that it shows as far as it goes instead of on no
// page at all. False when the text does not fit (for a first event: not even one line).
bool lay_text(DrawCtx* ctx, BoxFormat* format, BoxLineSet* set, const ViewItem* item,
              const char* text, std::size_t length, bool first) {
  TextRun run{text,       static_cast<std::uint16_t>(length),       item->TextColor, item->Align,
              item->Font, static_cast<std::uint16_t>(kCalItemCells)};
  const unsigned flags = kBoxOneLine | (first ? kBoxCut : 0u);
  const std::uint16_t lines_before = set->count;
  const int result =
      BoxText_Layout(ctx, format, set, &run, &kBoxTextBreaks, 0, kBoxLinesMax, flags, 0);
  return result == kBoxTextOk && !(first && set->count == lines_before && run.length != 0);
}

constexpr std::size_t kCalWordingRoom = 40;

// Words the events again when anything their wording is made of has changed since the last.
void begin_wordings(CalendarRecord* cal) {
  FamilyFile* file = cal->file;
  const CalendarWordingKey key{file != nullptr ? DB_ChangeCount(file) : 0,
                               file != nullptr ? DB_GetMode(file) : 0,
                               cal->eventsChanged,
                               cal->year,
                               cal->flags & ~(kCalFootnote | kCalTooSmall),
                               static_cast<std::uint32_t>(Locale_Id()),
                               cal->nameFormat,
                               cal->nameMode};
  if (key != cal->wordingKey || cal->wordings.size() != cal->events.size()) {
    cal->wordingKey = key;
    cal->wordings.assign(cal->events.size(), CalendarWording{});
    cal->wordingText.clear();
    cal->wordOrder.clear();
    for (CalendarRecord::KeptName& k : cal->names) k.person = 0;
    // Room for a name, a year and a note per event: the text is not copied over as it grows.
    cal->wordingText.reserve(cal->events.size() * kCalWordingRoom);
    cal->unworded = static_cast<std::uint32_t>(cal->events.empty() ? 0 : cal->events.size() - 1);
  }
}

bool leap_year(const CalendarRecord* cal) { return Calendar_MonthOf(1, cal->year).days == 29; }

// Whether the days' lists still hold: the year's leap day is known from the year they were last
// found good for, without working it out for every cell.
bool chains_current(CalendarRecord* cal) {
  if (!cal->chainsMade || cal->chainChanges != cal->eventsChanged ||
      cal->chainAt.size() != cal->events.size()) {
    return false;
  }
  if (cal->chainYear == cal->year) return true;
  if (cal->chainLeap != leap_year(cal)) return false;
  cal->chainYear = cal->year;
  return true;
}

// The events of every day in their chains' order (see chainEvents), after February's leap-day
// fold for the year; their fits with them.
void make_chains(CalendarRecord* cal) {
  const bool leap = leap_year(cal);
  Calendar_FoldLeapDay(cal, !leap);
  cal->chainsMade = false;
  cal->chainEvents.clear();
  cal->chainAt.assign(cal->events.size(), kCalNoPlace);
  for (std::uint32_t month = 0; month < 12; ++month) {
    const std::uint32_t days = Calendar_MonthOf(month, cal->year).days;
    std::array<std::uint32_t, 32>& starts = cal->chainDays[month];
    starts.fill(0);
    for (std::uint32_t i = 0; i < days; ++i) {
      starts[i] = static_cast<std::uint32_t>(cal->chainEvents.size());
      for (std::uint32_t e = cal->days[month][i]; e != 0 && e < cal->events.size();
           e = CalEvent_Next(cal->events[e])) {
        cal->chainAt[e] = static_cast<std::uint32_t>(cal->chainEvents.size());
        cal->chainEvents.push_back(e);
      }
    }
    starts[days] = static_cast<std::uint32_t>(cal->chainEvents.size());
  }
  cal->fits.assign(cal->chainEvents.size(), CalendarFit{});
  cal->chainChanges = cal->eventsChanged;
  cal->chainLeap = leap;
  cal->chainYear = cal->year;
  cal->chainsMade = true;
}

// A layout (or a month paginated alone) finds every event's fit afresh, and words the events
// again when their wording has changed.
void begin_fits(CalendarRecord* cal) {
  if (!chains_current(cal)) make_chains(cal);
  if (++cal->fitStamp == 0) {
    for (CalendarFit& fit : cal->fits) fit.stamp = 0;
    cal->fitStamp = 1;
  }
  begin_wordings(cal);
}

// An event's show test (kept in its shown bit) and text, worded on its first visit since they
// last changed.
const CalendarWording& word_event(CalendarRecord* cal, std::uint32_t event, bool leap_day_cell,
                                  std::uint32_t day_index) {
  CalendarWording& w = cal->wordings[event];
  CalendarEvent& e = cal->events[event];
  if (w.state == 0) {
    // Marked worded last: a wording cut short by an error is made again on the next visit.
    std::string& text = cal->wordScratch;
    cal->namesKept = true;
    const bool shown = Calendar_WordEvent(cal, event, leap_day_cell, day_index, &text);
    cal->namesKept = false;
    if (shown) {
      cut_to_line(&text);
      w.at = static_cast<std::uint32_t>(cal->wordingText.size());
      w.length = static_cast<std::uint16_t>(text.size());
      cal->wordingText += text;
      cal->wordOrder.push_back(CalendarMade{event, w.at, w.length});
    }
    w.state = shown ? 2 : 1;
    if (cal->unworded != 0) --cal->unworded;
  }
  e.word = (e.word & ~4u) | (w.state == 2 ? 4u : 0u);
  return w;
}

// The cells' format with no limit on the height: an event's text laid alone.
BoxFormat alone_format(const BoxFormat& format) {
  BoxFormat alone = format;
  BoxFmt_SetInnerHeight(&alone, INT32_MAX / 4);
  return alone;
}

// An event's first visit in a layout: when it is shown, its text laid alone with no limit on the
// height, by the layout's fitter when it has one (as lay_text would lay it).
void find_fit(CalendarRecord* cal, DrawCtx* ctx, const BoxFormat& format, const ViewItem* item,
              std::uint32_t event, const CalendarWording& w, BoxTextFitter* fitter) {
  CalendarFit fit{};
  if (w.state == 2 && w.length == 0) {
    fit.laid = true;
  } else if (w.state == 2 && fitter != nullptr) {
    std::uint16_t lines = 0;
    fit.laid = fitter->Fit(cal->wordingText.data() + w.at, w.length, &lines, &fit.height) ==
               kBoxTextOk;
    fit.lines = lines;
  } else if (w.state == 2) {
    BoxFormat alone = alone_format(format);
    BoxLineSet* set = BoxText_GetWork();
    BoxText_Reset(ctx, set);
    fit.laid = lay_text(ctx, &alone, set, item, cal->wordingText.data() + w.at, w.length, false);
    fit.lines = set->count;
    fit.height = set->column_height[0];
  }
  fit.shown = w.state == 2;
  fit.length = w.length;
  fit.stamp = cal->fitStamp;
  const std::uint32_t at = cal->chainAt[event];
  if (at != kCalNoPlace) cal->fits[at] = fit;
}

// Sorts the visits by their keys' kind and record (bits 29 up), keeping the order of equal ones,
// with `scratch` as room: digit by digit from the lowest, a pass over a digit every key shares
// left out.
void sort_visits(std::vector<CalendarVisit>& visits, std::vector<CalendarVisit>& scratch) {
  constexpr unsigned kDigitBits = 12;
  constexpr std::size_t kDigits = std::size_t{1} << kDigitBits;
  scratch.resize(visits.size());
  std::vector<std::size_t> count(kDigits);
  for (unsigned shift = 29; shift < 64; shift += kDigitBits) {
    std::fill(count.begin(), count.end(), 0);
    for (const CalendarVisit& v : visits) ++count[(v.key >> shift) & (kDigits - 1)];
    if (std::find(count.begin(), count.end(), visits.size()) != count.end()) continue;
    std::size_t at = 0;
    for (std::size_t& c : count) at += std::exchange(c, at);
    for (const CalendarVisit& v : visits) scratch[count[(v.key >> shift) & (kDigits - 1)]++] = v;
    visits.swap(scratch);
  }
}

// Keys the visits by the records they are worded from: an anniversary and the birthdays whose
// preferred marriage is that marriage name the same couple, so that worded one after another
// they read the couple's records and names once. The preferred marriages are read first, in the
// order of the individuals.
void group_visits(CalendarRecord* cal, std::vector<CalendarVisit>& visits) {
  constexpr std::uint32_t kNotAsked = 0xFFFFFFFFu, kAsked = 0xFFFFFFFEu;
  const bool birthdays = (cal->flags & kCalShowBirthdays) != 0;
  std::vector<std::uint32_t>& preferred = cal->visitMarriages;
  preferred.clear();
  std::uint32_t most = 0;
  for (const CalendarVisit& v : visits) {
    if ((v.key >> 61) == kCalBirthday) most = std::max(most, v.subject);
  }
  // A birthday never shown is worded alone, and so are all when their numbers lie far apart
  // (the table by individual would outgrow the visits many times over).
  if (birthdays && most <= 16 * visits.size() + 65536) {
    preferred.assign(std::size_t{most} + 1, kNotAsked);
    for (const CalendarVisit& v : visits) {
      if ((v.key >> 61) == kCalBirthday) preferred[v.subject] = kAsked;
    }
    IndRecordView person;
    for (std::uint32_t id = 1; id < preferred.size(); ++id) {
      if (preferred[id] != kAsked) continue;
      IndView_Read(cal->file, id, &person);
      preferred[id] = IndView_PreferredMarriageOf(person);
    }
  }
  for (CalendarVisit& v : visits) {
    const std::uint64_t kind = v.key >> 61;
    std::uint64_t group = kCalVisitDateLine, record = v.subject;
    if (kind == kCalAnniversary) {
      group = kCalVisitCouple;
    } else if (kind == kCalBirthday) {
      group = kCalVisitAlone;
      const std::uint32_t marriage = v.subject < preferred.size() ? preferred[v.subject] : 0;
      if (marriage != 0 && marriage < kAsked) {
        group = kCalVisitCouple;
        record = marriage;
      }
    }
    v.key = group << 61 | record << 29 | (v.key & kCalVisitEvent);
  }
}

// Asks for the records a visit's wording reads first: the marriage of its couple, and the
// individual of a birthday or the marriage of an anniversary.
void prefetch_records(CalendarRecord* cal, const CalendarVisit& v) {
  const std::uint64_t group = v.key >> 61;
  if (group == kCalVisitDateLine) return;
  const auto record = static_cast<std::uint32_t>(v.key >> 29);
  if (group == kCalVisitCouple) Block_Prefetch(cal->file, record);
  if (group == kCalVisitAlone || record != v.subject) Ind_PrefetchRecord(cal->file, v.subject);
}

// Words and fits the events of months first..last not yet worded (after February's leap-day
// fold) in the order of their records, before their pages are made. A day's chain runs in the
// group's order, which jumps about the family file; records read one after another are found in
// memory far sooner, and the texts just made are laid out while they are at hand. Each event is
// worded with the cell its month's pagination visits it in. With every event worded, a layout of
// the whole year lays the texts out in the order they were made, which is the order they lie in.
void prepare_events(CalendarRecord* cal, DrawCtx* ctx, std::uint32_t first, std::uint32_t last) {
  const ViewItem* item = View_GetItem(cal->view, kCalItemCells);
  const BoxFormat format =
      Calendar_CellFormat(cal->cellWidth, cal->cellHeight - cal->dayNumberHeight);
  if (cal->unworded == 0 && (first != 0 || last != 11)) return;
  // Every event's text is laid alone in the same empty cell: what those layouts share is found
  // once for them all.
  BoxTextFitter fitter(ctx, alone_format(format), item->Font, &kBoxTextBreaks, kBoxLinesMax,
                       kBoxOneLine);
  if (cal->unworded == 0) {
    cal->progressTotal += static_cast<std::uint32_t>(cal->wordOrder.size());
    // The texts' places come with them: the wordings, kept in the events' order, are not read.
    for (const CalendarMade& made : cal->wordOrder) {
      find_fit(cal, ctx, format, item, made.event, CalendarWording{made.at, made.length, 2},
               &fitter);
      count_progress(cal);
    }
    return;
  }
  std::vector<CalendarVisit>& visits = cal->visits;
  visits.clear();
  // The days' events in turn: those of a place a little ahead are asked for, as they lie about
  // the arrays.
  constexpr std::uint32_t kChainAhead = 16;
  const std::vector<std::uint32_t>& chain = cal->chainEvents;
  for (std::uint32_t month = first; month <= last; ++month) {
    const CalendarMonth m = Calendar_MonthOf(month, cal->year);
    for (std::uint32_t i = 0; i < m.days; ++i) {
      const std::uint32_t cell = i | (m.days == 28 && i == 27 ? kCalVisitLeapCell : 0u);
      for (std::uint32_t at = cal->chainDays[month][i]; at < cal->chainDays[month][i + 1]; ++at) {
        if (at + kChainAhead < chain.size()) {
          __builtin_prefetch(&cal->wordings[chain[at + kChainAhead]]);
          __builtin_prefetch(&cal->events[chain[at + kChainAhead]]);
        }
        const std::uint32_t e = chain[at];
        if (cal->wordings[e].state != 0) continue;
        const CalendarEvent& event = cal->events[e];
        visits.push_back(CalendarVisit{
            std::uint64_t{CalEvent_Kind(event)} << 61 | std::uint64_t{event.subject} << 29 | e,
            cell, event.subject});
      }
    }
  }
  group_visits(cal, visits);
  sort_visits(visits, cal->visitScratch);
  // The progress box moves (and may be cancelled) here too: this is most of a layout's work.
  cal->progressTotal += static_cast<std::uint32_t>(visits.size());
  // The events' entries lie about their arrays in the order of the group, not of the records:
  // those of a visit a few ahead are asked for while this one is worded, and the records of one
  // further ahead (its own, and its couple's marriage), which lie about the file.
  constexpr std::size_t kAhead = 4, kRecordsAhead = 8;
  for (std::size_t i = 0; i < visits.size(); ++i) {
    if (i + kAhead < visits.size()) {
      const auto ahead = static_cast<std::uint32_t>(visits[i + kAhead].key & kCalVisitEvent);
      __builtin_prefetch(&cal->wordings[ahead]);
      __builtin_prefetch(&cal->events[ahead]);
      __builtin_prefetch(&cal->chainAt[ahead]);
    }
    if (i + kRecordsAhead < visits.size()) prefetch_records(cal, visits[i + kRecordsAhead]);
    const CalendarVisit& v = visits[i];
    const auto e = static_cast<std::uint32_t>(v.key & kCalVisitEvent);
    const CalendarWording& w =
        word_event(cal, e, (v.cell & kCalVisitLeapCell) != 0, v.cell & ~kCalVisitLeapCell);
    find_fit(cal, ctx, format, item, e, w, &fitter);
    count_progress(cal);
  }
  visits.clear();
}

// The layout pass of a cell: every event visited counts progress and gets its show test; the
// shown ones are stacked from their fits until one does not fit under those above it.
std::uint32_t fit_cell(CalendarRecord* cal, DrawCtx* ctx, const CalendarDayRow& page,
                       std::uint32_t day_index, bool leap_day_cell, std::uint32_t* laid) {
  *laid = 0;
  if (day_index >= 31 || page[day_index] == 0) return 0;
  if (!chains_current(cal) || cal->wordings.size() != cal->events.size() || cal->fitStamp == 0) {
    begin_fits(cal);
  }
  // The day's events from the page's first, in their chain's order (see chainEvents).
  const std::uint32_t first = page[day_index];
  const std::uint32_t month = page[31] & 15u;
  if (first >= cal->chainAt.size() || month >= 12) return 0;
  const std::uint32_t end = cal->chainDays[month][day_index + 1];
  const ViewItem* item = View_GetItem(cal->view, kCalItemCells);
  BoxFormat format = Calendar_CellFormat(cal->cellWidth, cal->cellHeight - cal->dayNumberHeight);
  std::size_t used = 0;
  std::int32_t height = 0;
  std::uint32_t lines = 0;
  for (std::uint32_t at = cal->chainAt[first]; at < end; ++at) {
    const std::uint32_t e = cal->chainEvents[at];
    // A fit of this layout carries what the pages need of its wording; the event's shown bit
    // was set as it was worded.
    if (cal->fits[at].stamp != cal->fitStamp) {
      find_fit(cal, ctx, format, item, e, word_event(cal, e, leap_day_cell, day_index), nullptr);
    }
    const CalendarFit& fit = cal->fits[at];
    count_progress(cal);
    if (!fit.shown) continue;
    if (used + fit.length + 1 > kCalCellCap) return e;
    if (fit.length != 0) {
      if (*laid == 0 && !(fit.laid && fit.height <= format.inner_height)) {
        // Too long for the whole cell: laid out for real, cut at the cell's end.
        const CalendarWording& w = cal->wordings[e];
        BoxLineSet* set = BoxText_GetWork();
        BoxText_Reset(ctx, set);
        if (!lay_text(ctx, &format, set, item, cal->wordingText.data() + w.at, w.length, true))
          return e;
        lines = set->count;
        height = set->column_height[0];
      } else {
        if (!fit.laid || lines + fit.lines > kBoxLinesMax ||
            height + fit.height > format.inner_height)
          return e;
        lines += fit.lines;
        height += fit.height;
      }
    }
    ++*laid;
    used += fit.length + 1;
  }
  return 0;
}

// A month's pages, from the fits of the layout (or of the month alone) in hand.
void paginate_month(CalendarRecord* cal, DrawCtx* ctx, std::uint32_t month) {
  month %= 12;
  const CalendarMonth m = Calendar_MonthOf(month, cal->year);
  if (month == 1) Calendar_FoldLeapDay(cal, m.days == 28);
  add_page(cal, month);
  if (cal->printEmpty) return;
  std::size_t current = cal->pages.size() - 1;
  cal->pages[current] = cal->days[month];
  for (std::uint32_t k = 0;; ++k) {
    cal->pages[current][31] = month | (k & 0xFFFFu) << 4;
    std::size_t added = 0;
    for (std::uint32_t i = 0; i < m.days; ++i) {
      const bool leap_day_cell = m.days == 28 && i == 27;
      std::uint32_t laid = 0;
      std::uint32_t e = Calendar_CellText(cal, ctx, cal->pages[current], i, true, leap_day_cell,
                                          false, POINT{0, 0}, &laid);
      if (e == 0) continue;
      if (laid == 0) {
        // Not even the cell's first event could show a line: pass over it, or the pages would
        // never end.
        for (e = CalEvent_Next(cal->events[e]); e != 0; e = CalEvent_Next(cal->events[e])) {
          count_progress(cal);
          if (Calendar_IsShown(cal, e)) break;
        }
      }
      if (e == 0 || (cal->flags & kCalTooSmall) != 0) continue;
      if (added == 0) {
        add_page(cal, month);
        added = cal->pages.size() - 1;
      }
      cal->pages[added][i] = e;
    }
    if (added == 0) break;
    current = added;
  }
}

}  // namespace

BoxFormat Calendar_CellFormat(std::int32_t width, std::int32_t height) {
  BoxFormat f{};
  f.width = width;
  f.height = height;
  f.border_kind = kBorderPlain;
  f.fill = kNoBrushColor;
  f.ring[0] = BoxRing{kCellFrame, 0, kNoBrushColor};
  BoxFmt_Init(&f);
  return f;
}

CalendarMonth Calendar_MonthOf(std::uint32_t month, std::uint32_t year) {
  CalendarMonth m{};
  m.month = month % 12;
  const auto y = static_cast<std::uint16_t>(year);
  const auto mm = static_cast<std::uint16_t>(m.month + 1);
  m.days = DateLastDayOfMonth(mm, y);
  // DateDayOfWeek counts Monday as 1 and Sunday as 7; Sunday is the grid's column 0.
  m.firstColumn = static_cast<std::uint32_t>(DateDayOfWeek(DateSet(y, mm, 1, kDateExact)) % 7);
  return m;
}

std::uint32_t Calendar_RowsOf(const CalendarMonth& m) { return (m.firstColumn + m.days + 6) / 7; }

void Calendar_MeasureGrid(CalendarRecord* cal, DrawCtx* ctx, POINT origin, std::int32_t width,
                          std::int32_t height) {
  cal->pageOrigin = origin;
  cal->pageWidth = width;
  cal->pageHeight = height;
  POINT o = origin;
  std::int32_t h = height;
  Calendar_DrawHeader(cal, ctx, &o, width, &h, false);
  const ViewItem* weekdays = View_GetItem(cal->view, kCalItemWeekdays);
  const char* sunday = DateDayString(7, 1);
  TextRun run{
      sunday,         static_cast<std::uint16_t>(std::strlen(sunday)), weekdays->TextColor, 0,
      weekdays->Font, static_cast<std::uint16_t>(kCalItemWeekdays)};
  std::int32_t line_height = 0, line_width = 0;
  BoxText_LineExtent(ctx, &run, &line_height, &line_width);
  h -= line_height + kWeekdayRowGap;
  o.y += line_height + kWeekdayRowGap;
  const std::int32_t g = cal->gap;
  const std::int32_t c = (width - g) / 7;
  const std::int32_t r = (h - g) / 6;
  cal->cellWidth = c - g;
  cal->cellHeight = r - g;
  cal->origin.x = o.x + (width - 7 * c - g) / 2;
  cal->origin.y = (h - 6 * r - g) / 2 + o.y;
}

void Calendar_MeasureDayNumber(CalendarRecord* cal, DrawCtx* ctx) {
  const ViewItem* numbers = View_GetItem(cal->view, kCalItemDayNumbers);
  TextRun run{
      "1", 1, numbers->TextColor, 0, numbers->Font, static_cast<std::uint16_t>(kCalItemDayNumbers)};
  std::int32_t width = 0;
  BoxText_LineExtent(ctx, &run, &cal->dayNumberHeight, &width);
}

void Calendar_MeasureFootnote(CalendarRecord* cal, DrawCtx* ctx) {
  cal->flags &= ~kCalFootnote;
  cal->footnote = SIZE{0, 0};
  SIZE size{};
  if (cal->view == nullptr || ChartTitle_Measure(cal->view, ctx, &size) == 0) return;
  cal->flags |= kCalFootnote;
  const std::int32_t g = cal->gap;
  cal->footnote.cx = std::min<std::int32_t>(size.cx, 5 * (cal->cellWidth + g) - kFootnoteInset);
  cal->footnote.cy = std::min<std::int32_t>(size.cy, cal->cellHeight + g - kFootnoteInset);
}

bool Calendar_CheckSize(CalendarRecord* cal) {
  cal->flags &= ~kCalTooSmall;
  if (cal->cellHeight - cal->dayNumberHeight < 1) {
    cal->flags |= kCalTooSmall;
    WaitBox_Hide();
    MsgBox_Warning(cal->view != nullptr ? cal->view->hwnd : nullptr, kStrCalendarTooSmall);
    WaitBox_Unhide();
  }
  return cal->cellWidth >= 1 && cal->cellHeight >= 1;
}

void Calendar_Layout(CalendarRecord* cal, DrawCtx* ctx, POINT origin, std::int32_t width,
                     std::int32_t height) {
  cal->pages.clear();
  cal->page = 1;
  Calendar_MeasureGrid(cal, ctx, origin, width, height);
  Calendar_MeasureDayNumber(cal, ctx);
  Calendar_MeasureFootnote(cal, ctx);
  if (!Calendar_CheckSize(cal)) return;
  const bool all = cal->month >= 12;
  cal->progress = 0;
  cal->progressTotal =
      all ? static_cast<std::uint32_t>(cal->events.size() - 1) : cal->monthCounts[cal->month];
  WaitBox_Begin();
  WaitBox_SetRange(40, 100);
  WaitBox_SetLabel(static_cast<int>(kStrCalendarLayout));
  if (!cal->printEmpty) {
    begin_fits(cal);
    prepare_events(cal, ctx, all ? 0 : cal->month, all ? 11 : cal->month);
  }
  for (std::uint32_t m = all ? 0 : cal->month; m < (all ? 12 : cal->month + 1); ++m) {
    paginate_month(cal, ctx, m);
  }
  WaitBox_End();
}

void Calendar_PaginateMonth(CalendarRecord* cal, DrawCtx* ctx, std::uint32_t month) {
  if (!cal->printEmpty) begin_fits(cal);
  paginate_month(cal, ctx, month);
}

std::uint32_t Calendar_CellText(CalendarRecord* cal, DrawCtx* ctx, const CalendarDayRow& page,
                                std::uint32_t day_index, bool layout_pass, bool leap_day_cell,
                                bool draw, POINT origin, std::uint32_t* laid) {
  if (layout_pass) return fit_cell(cal, ctx, page, day_index, leap_day_cell, laid);
  *laid = 0;
  const ViewItem* item = View_GetItem(cal->view, kCalItemCells);
  BoxFormat format = Calendar_CellFormat(cal->cellWidth, cal->cellHeight - cal->dayNumberHeight);
  BoxLineSet* set = BoxText_GetWork();
  BoxText_Reset(ctx, set);
  // The laid lines point into this buffer until the cell is drawn: it is made once at its
  // full size, so that it never moves.
  cal->cellText.resize(kCalCellCap);
  std::size_t used = 0;
  std::uint32_t stopped = 0;
  for (std::uint32_t e = day_index < 31 ? page[day_index] : 0; e != 0 && e < cal->events.size();
       e = CalEvent_Next(cal->events[e])) {
    if (!CalEvent_Shown(cal->events[e])) continue;
    const std::string text = cell_text(cal, e, leap_day_cell, day_index);
    if (used + text.size() + 1 > kCalCellCap) {
      stopped = e;
      break;
    }
    std::memcpy(cal->cellText.data() + used, text.data(), text.size());
    if (!lay_text(ctx, &format, set, item, cal->cellText.data() + used, text.size(), *laid == 0)) {
      stopped = e;
      break;
    }
    ++*laid;
    used += text.size() + 1;
  }
  if (draw && set->count != 0) BoxText_Draw(ctx, set, &format, origin, 0, 1);
  return stopped;
}

CalendarMonth Calendar_PageMonth(CalendarRecord* cal) {
  std::uint32_t month = 0;
  if (cal->page >= 1 && cal->page <= cal->pages.size()) month = cal->pages[cal->page - 1][31] & 15u;
  return Calendar_MonthOf(month, cal->year);
}

std::string Calendar_PageOfMonth(CalendarRecord* cal, std::uint32_t* count) {
  *count = 0;
  if (cal->page < 1 || cal->page > cal->pages.size()) return "";
  const std::size_t at = cal->page - 1;
  const std::uint32_t month = cal->pages[at][31] & 15u;
  std::size_t first = at, last = at;
  while (first > 0 && (cal->pages[first - 1][31] & 15u) == month) --first;
  while (last + 1 < cal->pages.size() && (cal->pages[last + 1][31] & 15u) == month) ++last;
  *count = static_cast<std::uint32_t>(last - first + 1);
  if (*count < 2) return "";
  const std::uint32_t number = ((cal->pages[at][31] >> 4) & 0xFFFFu) + 1;
  return osprintf_string(String_Load(kStrCalendarPageOfMonth), number, *count);
}

std::string Calendar_PageTitle(CalendarRecord* cal) {
  const CalendarMonth m = Calendar_PageMonth(cal);
  char date[64];
  DateToStringFormat(cal->file,
                     date_low(DateSet(static_cast<std::uint16_t>(cal->year),
                                      static_cast<std::uint16_t>(m.month + 1), 0, kDateExact)),
                     0, date, sizeof date, kCalTitleDateFormat);
  const bool births = (cal->flags & kCalShowBirthdays) != 0;
  const bool weddings = (cal->flags & kCalShowAnniversaries) != 0;
  const unsigned kind = births && weddings ? kStrCalendarBoth
                        : births           ? kStrCalendarBirthdays
                                           : kStrCalendarAnniversaries;
  const std::string kind_text = String_Load(kind);
  std::string title = osprintf_string(String_Load(kStrCalendarTitle), date, kind_text);
  std::uint32_t count = 0;
  title += Calendar_PageOfMonth(cal, &count);
  return title;
}
