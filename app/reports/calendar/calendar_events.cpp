// The calendar's event list: birthdays and wedding anniversaries of the chosen individuals and
// the date file's entries, chained per day, with the show test and the wording of each event.
#include <charconv>
#include <initializer_list>
#include <new>
#include <string>

#include "app/records/fact_display.h"
#include "app/records/family_links.h"
#include "app/records/field_codes.h"
#include "app/records/ind_fields.h"
#include "app/records/ind_flags.h"
#include "app/records/ind_group.h"
#include "app/records/marriage.h"
#include "app/records/record_view.h"
#include "app/reports/calendar/calendar.h"
#include "wrapper/error.h"
#include "wrapper/locale.h"
#include "wrapper/string_res.h"
#include "wrapper/wait_box.h"

namespace {

constexpr ErrorCode kErrGrow = 407;
// A marriage longer than this is taken as ended when only the living are shown.
constexpr int kCalMostYearsMarried = 121;
constexpr int kCalMostAge = 120;

bool empty(PackedDate d) { return date_low(d) == kDateEmptyLow; }

// An event's date with the fields its show test and wording read, each taken out once.
struct EventDate {
  bool empty;
  unsigned year, month, day;
  bool approximate;
};

EventDate date_of(PackedDate d) {
  return {empty(d), DateGetYear(d), DateGetMonth(d), DateGetDay(d),
          DateGetQualifier(d) != kDateExact};
}

// Whole years from a date to a day of the calendar year; false when the date has no year.
bool years_to(const EventDate& from, std::uint32_t year, unsigned month, unsigned day, int* years) {
  if (from.empty || from.year == 0) return false;
  int n = static_cast<int>(year) - static_cast<int>(from.year);
  if (from.month > month || (from.month == month && from.day > day)) --n;
  *years = n;
  return true;
}

// The records an event's show test and wording read, each read from the file once: a
// birthday's individual, an anniversary's marriage (or a birthday's preferred one) and, as they
// are needed, the marriage's husband and wife.
struct EventRecords {
  IndRecordView person;
  MrgRecordView marriage;
  IndRecordView husband, wife;
};

void read_event(CalendarRecord* cal, const CalendarEvent& e, EventRecords* r) {
  switch (CalEvent_Kind(e)) {
    case kCalBirthday:
      IndView_Read(cal->file, e.subject, &r->person);
      return;
    case kCalAnniversary:
      MrgView_Read(cal->file, e.subject, &r->marriage);
      return;
    default:
      return;
  }
}

PackedDate event_date(const CalendarEvent& e, const EventRecords& r) {
  switch (CalEvent_Kind(e)) {
    case kCalBirthday:
      return IndView_FactDate(r.person, IND_DATE_0);
    case kCalAnniversary:
      return MrgView_FactDate(r.marriage, MRG_DATE_0);
    default:
      return DateEmpty();
  }
}

// The view of one of the marriage's partners, read on first need.
const IndRecordView& partner(CalendarRecord* cal, IndRecordView* view, std::uint32_t id) {
  if (view->file != cal->file || view->id != id || id == 0) IndView_Read(cal->file, id, view);
  return *view;
}

bool in_calendar(const IndRecordView& person) { return IndView_Flag(person, IND_IN_CALENDAR) != 0; }

// A note of the wordings (strings 16004-16010), loaded once for the locale and string library in
// use: a layout words thousands of events, and many carry the same note.
const std::string& note(CalendarRecord* cal, unsigned id) {
  const auto locale = static_cast<std::uint32_t>(Locale_Id());
  const void* library = String_Library();
  if (!cal->notesLoaded || cal->notesLocale != locale || cal->notesLibrary != library) {
    for (std::size_t i = 0; i < cal->notes.size(); ++i) {
      cal->notes[i] = String_Load(kStrCalendarWedding + static_cast<unsigned>(i));
    }
    cal->notesLocale = locale;
    cal->notesLibrary = library;
    cal->notesLoaded = true;
  }
  return cal->notes[id - kStrCalendarWedding];
}

// Appends " - n", the zero phrase, or " - ?", and the approximate note.
void append_years(CalendarRecord* cal, const EventDate& d, unsigned zero_phrase, std::string* out) {
  int n = 0;
  if (!years_to(d, cal->year, 12, 31, &n)) {
    out->append(" - ?");
  } else if (n != 0) {
    char text[24] = {' ', '-', ' '};
    const auto end = std::to_chars(text + 3, text + sizeof text, n).ptr;
    out->append(text, end);
  } else {
    out->append(note(cal, zero_phrase));
  }
  if (d.approximate) out->append(note(cal, kStrCalendarApproximate));
}

// A person's names for a couple's text: kept among the names of the people worded last while
// the layout words the events (see namesKept), else read afresh into *scratch; from `view` when
// it is the person's. The name returned stays while no more than one other person's is asked for.
const StoredNameParsed* person_names(CalendarRecord* cal, std::uint32_t person,
                                     const CoupleNameRoles& roles, const IndRecordView* view,
                                     CoupleNamePerson* scratch) {
  const bool own = view != nullptr && view->id == person && view->file == cal->file;
  if (!cal->namesKept || person == 0 || roles.nickname) {
    if (own) {
      Mrg_ReadCoupleNamesOf(*view, roles, scratch);
    } else {
      Mrg_ReadCoupleNames(cal->file, person, roles, scratch);
    }
    return &scratch->name;
  }
  CalendarRecord::KeptName* oldest = &cal->names[0];
  for (CalendarRecord::KeptName& k : cal->names) {
    if (k.person == person) {
      k.used = ++cal->namesUsed;
      return &k.name;
    }
    if (k.used < oldest->used) oldest = &k;
  }
  // Read straight into the entry used longest ago.
  CalendarRecord::KeptName& kept = *oldest;
  kept.person = 0;
  if (own) {
    Mrg_ReadCoupleNameOf(*view, roles, &kept.name);
  } else {
    IndRecordView read;
    IndView_Read(cal->file, person, &read);
    Mrg_ReadCoupleNameOf(read, roles, &kept.name);
  }
  kept.person = person;
  kept.used = ++cal->namesUsed;
  return &kept.name;
}

// The view of the person the roles name in a place, where the caller has read it.
const IndRecordView* view_of(std::uint32_t person,
                             std::initializer_list<const IndRecordView*> views) {
  for (const IndRecordView* v : views) {
    if (v != nullptr && v->id == person) return v;
  }
  return nullptr;
}

// Appends the names of a couple (individual 0) or of one of them, from the marriage's view; their
// length. `self` is the individual's own view (its name and name style).
std::size_t append_couple_name(CalendarRecord* cal, const MrgRecordView& marriage,
                               std::uint32_t individual, const IndRecordView* self, EventRecords* r,
                               std::string* out) {
  const CoupleNameRoles roles = Mrg_CoupleNameRolesOf(
      marriage, individual, (cal->flags & kCalAlternateNames) != 0 ? 1 : 0, cal->nameMode);
  if (roles.form == kCoupleNameNone) return 0;
  const bool hers = roles.form == kCoupleNameBoth || roles.form == kCoupleNameWithHers;
  CoupleNamePerson scratch[2];
  const StoredNameParsed* first =
      person_names(cal, roles.first, roles, view_of(roles.first, {self, &r->husband}), &scratch[0]);
  const StoredNameParsed* second =
      hers ? person_names(cal, roles.second, roles, view_of(roles.second, {self, &r->wife}),
                          &scratch[1])
           : nullptr;
  const auto aka = [](const CoupleNamePerson& p) { return p.hasAka ? &p.aka : nullptr; };
  const int kind = hers ? MrgView_Kind(marriage) : 0;
  const std::uint32_t style =
      roles.form == kCoupleNameWithHers ? IndView_Number(*self, IND_NAME_FMT) : 0;
  const char* name =
      Mrg_FormatCoupleNameWith(roles, first, second, aka(scratch[0]), aka(scratch[1]), kind, style,
                               cal->nameFormat, (cal->flags & kCalMarriedNames) != 0 ? 1 : 0, 0);
  if (name == nullptr) return 0;
  const std::size_t before = out->size();
  out->append(name);
  return out->size() - before;
}

}  // namespace

void Calendar_ResetEvents(CalendarRecord* cal) {
  for (std::uint32_t m = 0; m < 12; ++m) {
    cal->days[m].fill(0);
    cal->days[m][31] = m;
  }
  cal->monthCounts.fill(0);
  cal->dateTexts.clear();
  ++cal->eventsChanged;
  try {
    cal->events.assign(1, CalendarEvent{0, 0});
    cal->events.reserve(kCalEventRoom);
  } catch (const std::bad_alloc&) {
    Error(kErrGrow, 0);
  }
}

std::uint32_t Calendar_AddEvent(CalendarRecord* cal, std::uint32_t subject, std::uint32_t kind,
                                PackedDate date) {
  if (empty(date)) return 0;
  const unsigned month = DateGetMonth(date);
  unsigned day = DateGetDay(date);
  // Month fields of 13 and above are ordinance statuses; a day field can hold up to 63, and
  // the row has 31 cells.
  if (month == 0 || month > 12 || day > 31) return 0;
  if (day == 0) day = 1;
  std::uint32_t& cell = cal->days[month - 1][day - 1];
  const auto index = static_cast<std::uint32_t>(cal->events.size());
  // The array grows by half again each time it is full: growing it by a fixed step would copy
  // it over and over in a large file.
  try {
    cal->events.push_back(CalendarEvent{subject, (kind & 3u) | cell << 3});
  } catch (const std::bad_alloc&) {
    Error(kErrGrow, 0);
  }
  cell = index;
  ++cal->eventsChanged;
  return ++cal->monthCounts[month - 1];
}

bool Calendar_MarriageInGroup(CalendarRecord* cal, std::uint32_t group, std::uint32_t husband,
                              std::uint32_t marriage) {
  if (group == kGroupEverybody) return true;
  const std::uint32_t partner = Mrg_GetSpouseOf(cal->file, husband, marriage);
  return partner != 0 && Group_Contains(cal->file, partner, group);
}

void Calendar_BuildEvents(CalendarRecord* cal) {
  Calendar_ResetEvents(cal);
  WaitBox_Begin();
  WaitBox_SetRange(0, 40);
  WaitBox_SetLabel(static_cast<int>(kStrCalendarFinding));
  FamilyFile* file = cal->file;
  const std::uint32_t group = cal->group;
  if (file != nullptr && group != kGroupNone) {
    if (group != kGroupEverybody) Group_SetSort(file, group, kGroupByName);
    const std::uint32_t size = Group_GetCount(file, group);
    for (std::uint32_t i = 0; i < size; ++i) {
      WaitBox(i, size, 1);
      int alias = 0;
      const std::uint32_t ind = Group_GetAt(file, group, i, &alias);
      if (ind == 0) break;
      // The name index lists an individual again under each other name.
      if (alias != 0) continue;
      Calendar_AddEvent(cal, ind, kCalBirthday, Ind_GetFactDate(file, ind, IND_DATE_0));
      const std::uint32_t marriages = Ind_GetMarriageCount(file, ind);
      for (std::uint32_t k = 1; k <= marriages; ++k) {
        const std::uint32_t mrg = Ind_GetMarriage(file, ind, k);
        if (mrg == 0 || Mrg_GetHusband(file, mrg) != ind) continue;
        if (!Calendar_MarriageInGroup(cal, group, ind, mrg)) continue;
        Calendar_AddEvent(cal, mrg, kCalAnniversary, Mrg_GetFactDate(file, mrg, MRG_DATE_0));
      }
    }
  }
  Calendar_ReadDateFile(cal);
  WaitBox(1, 1, 1);
  WaitBox_End();
  cal->rebuild = false;
}

namespace {

bool presumed_dead(CalendarRecord* cal, const IndRecordView& person) {
  if (!empty(IndView_FactDate(person, IND_DATE_1))) return true;
  const PackedDate birth = IndView_FactDate(person, IND_DATE_0);
  if (empty(birth) || DateGetYear(birth) == 0) return false;
  return static_cast<int>(cal->year) - static_cast<int>(DateGetYear(birth)) > kCalMostAge;
}

}  // namespace

bool Calendar_PresumedDead(CalendarRecord* cal, std::uint32_t individual) {
  IndRecordView person;
  IndView_Read(cal->file, individual, &person);
  return presumed_dead(cal, person);
}

namespace {

// The show test of an event whose records are read and whose date (of the birth or the
// marriage) is in hand; an anniversary's partners are read into *r as the test reaches them.
bool is_shown(CalendarRecord* cal, const CalendarEvent& e, EventRecords* r, const EventDate& date) {
  const bool living_only = (cal->flags & kCalLivingOnly) != 0;
  int years = 0;
  switch (CalEvent_Kind(e)) {
    case kCalBirthday: {
      if (years_to(date, cal->year, 1, 1, &years) && years < 0) return false;
      if ((cal->flags & kCalShowBirthdays) == 0) return false;
      if (living_only && presumed_dead(cal, r->person)) return false;
      return in_calendar(r->person);
    }
    case kCalAnniversary: {
      const bool known = years_to(date, cal->year, 1, 1, &years);
      if (known && years < 0) return false;
      const std::uint32_t husband = MrgView_Husband(r->marriage);
      const std::uint32_t wife = MrgView_Wife(r->marriage);
      if (husband == 0 || wife == 0 || (cal->flags & kCalShowAnniversaries) == 0) return false;
      if (living_only && (presumed_dead(cal, partner(cal, &r->husband, husband)) ||
                          presumed_dead(cal, partner(cal, &r->wife, wife)))) {
        return false;
      }
      return in_calendar(partner(cal, &r->husband, husband)) &&
             in_calendar(partner(cal, &r->wife, wife)) && !MrgView_HasEnded(r->marriage) &&
             (!living_only || !known || years < kCalMostYearsMarried);
    }
    default:
      return true;
  }
}

}  // namespace

bool Calendar_IsShown(CalendarRecord* cal, std::uint32_t event) {
  if (event == 0 || event >= cal->events.size()) return false;
  const CalendarEvent& e = cal->events[event];
  EventRecords r;
  read_event(cal, e, &r);
  return is_shown(cal, e, &r, date_of(event_date(e, r)));
}

namespace {

// The wording of an event from its records and date, read once for the prefix and the years.
void append_birthday(CalendarRecord* cal, EventRecords* r, const EventDate& birth,
                     std::string* out) {
  const std::uint32_t individual = r->person.id;
  MrgRecordView& marriage = r->marriage;
  MrgView_Read(cal->file, IndView_PreferredMarriage(&r->person), &marriage);
  const std::size_t name = append_couple_name(cal, marriage, individual, &r->person, r, out);
  if (name == 0 || (cal->flags & kCalShowAges) == 0) return;
  append_years(cal, birth, kStrCalendarBorn, out);
}

void append_anniversary(CalendarRecord* cal, EventRecords* r, const EventDate& date,
                        std::string* out) {
  append_couple_name(cal, r->marriage, 0, nullptr, r, out);
  if ((cal->flags & kCalShowAges) == 0) return;
  const int kind = MrgView_Kind(r->marriage);
  const bool union_kind = kind == 1 || kind == 3 || kind == 4 || kind == 5 || kind == 6;
  append_years(cal, date, union_kind ? kStrCalendarUnion : kStrCalendarWedding, out);
}

void append_day_prefix(CalendarRecord* cal, const EventDate& d, bool leap_day_cell,
                       std::uint32_t day_index, std::string* out) {
  if (leap_day_cell && d.month == 2 && d.day == 29) {
    out->append(note(cal, kStrCalendarLeapDay));
  } else if (day_index == 0 && d.day == 0) {
    out->append(note(cal, kStrCalendarNoDay));
  }
}

// An event's whole text into *out: its day's note, then its names and years.
void event_text(CalendarRecord* cal, const CalendarEvent& e, EventRecords* r, const EventDate& date,
                bool leap_day_cell, std::uint32_t day_index, std::string* out) {
  switch (CalEvent_Kind(e)) {
    case kCalBirthday:
      append_day_prefix(cal, date, leap_day_cell, day_index, out);
      append_birthday(cal, r, date, out);
      return;
    case kCalAnniversary:
      append_day_prefix(cal, date, leap_day_cell, day_index, out);
      append_anniversary(cal, r, date, out);
      return;
    default:
      *out = Calendar_DateFileText(cal, e.subject);
  }
}

}  // namespace

std::string Calendar_BirthdayText(CalendarRecord* cal, std::uint32_t individual) {
  std::string text;
  EventRecords r;
  IndView_Read(cal->file, individual, &r.person);
  append_birthday(cal, &r, date_of(IndView_FactDate(r.person, IND_DATE_0)), &text);
  return text;
}

std::string Calendar_AnniversaryText(CalendarRecord* cal, std::uint32_t marriage) {
  std::string text;
  EventRecords r;
  MrgView_Read(cal->file, marriage, &r.marriage);
  append_anniversary(cal, &r, date_of(MrgView_FactDate(r.marriage, MRG_DATE_0)), &text);
  return text;
}

std::string Calendar_DayPrefix(CalendarRecord* cal, std::uint32_t event, bool leap_day_cell,
                               std::uint32_t day_index) {
  std::string text;
  if (event == 0 || event >= cal->events.size()) return text;
  const CalendarEvent& e = cal->events[event];
  if (CalEvent_Kind(e) == kCalDateFile) return text;
  EventRecords r;
  read_event(cal, e, &r);
  append_day_prefix(cal, date_of(event_date(e, r)), leap_day_cell, day_index, &text);
  return text;
}

std::string Calendar_EventText(CalendarRecord* cal, std::uint32_t event, bool leap_day_cell,
                               std::uint32_t day_index) {
  std::string text;
  if (event == 0 || event >= cal->events.size()) return text;
  const CalendarEvent& e = cal->events[event];
  EventRecords r;
  read_event(cal, e, &r);
  event_text(cal, e, &r, date_of(event_date(e, r)), leap_day_cell, day_index, &text);
  return text;
}

bool Calendar_WordEvent(CalendarRecord* cal, std::uint32_t event, bool leap_day_cell,
                        std::uint32_t day_index, std::string* text) {
  text->clear();
  if (event == 0 || event >= cal->events.size()) return false;
  const CalendarEvent& e = cal->events[event];
  EventRecords r;
  read_event(cal, e, &r);
  const EventDate date = date_of(event_date(e, r));
  if (!is_shown(cal, e, &r, date)) return false;
  event_text(cal, e, &r, date, leap_day_cell, day_index, text);
  return true;
}

void Calendar_FoldLeapDay(CalendarRecord* cal, bool not_leap_year) {
  CalendarDayRow& feb = cal->days[1];
  const std::uint32_t leap = feb[28];
  if (leap == 0) return;
  std::uint32_t& first = feb[27];
  if (not_leap_year) {
    if (first == 0) {
      first = leap;
      return;
    }
    std::uint32_t at = first;
    for (;;) {
      if (at == leap) return;  // appended by an earlier layout
      const std::uint32_t next = CalEvent_Next(cal->events[at]);
      if (next == 0) break;
      at = next;
    }
    cal->events[at].word = (cal->events[at].word & 7u) | leap << 3;
    return;
  }
  if (first == leap) {
    first = 0;
    return;
  }
  for (std::uint32_t at = first; at != 0; at = CalEvent_Next(cal->events[at])) {
    if (CalEvent_Next(cal->events[at]) == leap) {
      cal->events[at].word &= 7u;
      return;
    }
  }
}
