// The timeline's settings and rows: which individuals and events it shows, with what years, in
// what order.
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "app/charts/timeline/events.h"
#include "app/charts/timeline/timeline.h"
#include "app/familypage/estimate/date_estimate.h"
#include "app/names/couple_name.h"
#include "app/names/name_format.h"
#include "app/names/stored_name.h"
#include "app/names/style_access.h"
#include "app/records/family_links.h"
#include "app/records/field_codes.h"
#include "app/records/ind_fields.h"
#include "app/records/ind_group.h"
#include "app/records/ind_record.h"
#include "app/records/marriage.h"
#include "app/store/change_count.h"
#include "app/store/family_file.h"
#include "app/store/sort.h"
#include "platform/win/nls.h"
#include "wrapper/date_compare.h"
#include "wrapper/error.h"
#include "wrapper/locale.h"
#include "wrapper/memory.h"
#include "wrapper/wait_box.h"

namespace {

constexpr int kTimelineRulesResource = 1800;
constexpr std::uint16_t kTimelineSortNameLength = 257;
constexpr std::uint16_t kTimelineLeastYear = 100;
constexpr std::uint32_t kTimelineMostItems = 100;

std::uint32_t tl_get(TimelineView* view, StyleKey key) {
  FamilyFile* file = Timeline_File(view);
  if (file == nullptr || view->head.styleSet == 0) return 0;
  return Style_GetValue(file, view->head.styleSet, 0, 0, key);
}

// The married-name option of the first item that shows the name.
std::uint32_t tl_married_option(TimelineView* view) {
  for (std::uint32_t n = 1; n <= kTimelineMostItems; ++n) {
    const std::uint32_t code = tl_get(view, StyleKey_Make(0, n));
    if (code == 0) break;
    if (code == IND_NAME) return tl_get(view, kStyleKeyMarriedNames + n) != 0 ? 1 : 0;
  }
  return 0;
}

// The qualifiers that make a stated year an estimate: before, about, after, or a range.
bool tl_estimated(PackedDate date) {
  const std::uint16_t kind = DateGetQualifier(date);
  return DateIsRange(date) != 0 || kind == kDateBefore || kind == kDateAbout || kind == kDateAfter;
}

void tl_grow_rows(TimelineView* view) {
  if (view->row_count < view->row_capacity) return;
  const std::uint32_t capacity = view->row_capacity + kTimelineRowGrowth;
  const std::size_t bytes = (std::size_t{capacity} + 1) * sizeof(TimelineRow);
  view->rows = static_cast<TimelineRow*>(
      view->rows == nullptr ? Huge_Alloc(bytes, kErrHeapExhausted)
                            : Huge_ReAlloc(view->rows, bytes, kErrHeapExhausted + 1));
  std::memset(static_cast<void*>(view->rows + view->row_capacity + 1), 0,
              sizeof(TimelineRow) * kTimelineRowGrowth);
  view->row_capacity = capacity;
}

TimelineRow& tl_append(TimelineView* view) {
  tl_grow_rows(view);
  TimelineRow& row = view->rows[++view->row_count];
  row = TimelineRow{};
  return row;
}

// What rows are sorted by, worked out once a row so that the comparisons read nothing.
struct RowKey {
  PackedDate date;
  std::string name;
};

struct RowSort {
  TimelineView* view;
  std::uint32_t first;  // rows first ... first + n - 1 take part
  std::vector<RowKey> keys;
  LCID locale;
  bool by_birth;
  bool ascending;
};

int tl_compare_rows(void* items, std::uint32_t i, std::uint32_t j) {
  auto* s = static_cast<RowSort*>(items);
  const TimelineRow& a = s->view->rows[s->first + i];
  const TimelineRow& b = s->view->rows[s->first + j];
  int r = 0;
  if (s->by_birth) {
    if (a.first_estimated != 0 || b.first_estimated != 0) {
      r = (a.first_year > b.first_year) - (a.first_year < b.first_year);
    } else {
      r = DateCompare(s->keys[i].date, s->keys[j].date);
    }
  } else {
    const int c =
        CompareString(s->locale, 0, s->keys[i].name.c_str(), -1, s->keys[j].name.c_str(), -1);
    r = c == 0 ? std::strcmp(s->keys[i].name.c_str(), s->keys[j].name.c_str()) : c - CSTR_EQUAL;
  }
  return s->ascending ? r : -r;
}

void tl_swap_rows(void* items, std::uint32_t i, std::uint32_t j) {
  auto* s = static_cast<RowSort*>(items);
  std::swap(s->view->rows[s->first + i], s->view->rows[s->first + j]);
  std::swap(s->keys[i], s->keys[j]);
}

// Sorts rows first ... last.
void tl_sort_range(TimelineView* view, std::uint32_t first, std::uint32_t last) {
  if (view->sort_field == kTimelineUnsorted || last <= first) return;
  RowSort s{view,
            first,
            {},
            Locale_Id(),
            view->sort_field == kTimelineByBirth,
            view->sort_ascending != 0};
  FamilyFile* file = Timeline_File(view);
  s.keys.resize(last - first + 1);
  for (std::uint32_t r = first; r <= last; ++r) {
    const TimelineRow& row = view->rows[r];
    RowKey& key = s.keys[r - first];
    const HistEvent* event = row.is_individual ? nullptr : Events_Get(view, row.record);
    if (s.by_birth) {
      key.date = row.is_individual ? Ind_GetFactDate(file, row.record, IND_DATE_0)
                                   : (event != nullptr ? event->start : DateEmpty());
    } else if (row.is_individual) {
      char name[kTimelineSortNameLength];
      Timeline_SortName(view, row.record, name, sizeof name);
      key.name = name;
    } else if (event != nullptr && event->name != nullptr) {
      key.name = event->name;
    }
  }
  Sort_Run(&s, last - first + 1, tl_compare_rows, tl_swap_rows, 1);
}

}  // namespace

std::int32_t Timeline_UnitsPerYear(const TimelineView* view) {
  switch (view->scale) {
    case 0:
      return 120;
    case 2:
      return 24;
    default:
      return 48;
  }
}

void Timeline_ReadSettings(TimelineView* view, bool* changed) {
  FamilyFile* file = Timeline_File(view);
  const StyleSet set = view->head.styleSet;
  const bool writable = file != nullptr && set != 0 && !DB_IsReadOnly(file);
  const auto force = [&](StyleKey key, std::uint32_t value) {
    // A book item shows events in the body, sorted by birth, earliest first: stored so that its
    // dialogs show what the book prints, but only where it differs.
    if (writable && Style_GetValue(file, set, 0, 0, key) != value) {
      Style_SetValue(file, set, 0, 0, key, value, 0);
    }
  };
  if (Timeline_IsBookItem(view)) {
    force(kStyleKeyEventsPlace, 0);
    force(kStyleKeySortDirection, 1);
    force(kStyleKeySortField, kTimelineByBirth);
  }
  const std::uint32_t show_events = tl_get(view, kStyleKeyShowEvents) != 0 ? 1 : 0;
  const std::uint32_t in_body = tl_get(view, kStyleKeyEventsPlace) == 0 ? 1 : 0;
  const std::uint32_t ascending = tl_get(view, kStyleKeySortDirection) != 0 ? 1 : 0;
  const std::uint32_t field = tl_get(view, kStyleKeySortField);
  const std::uint32_t group = tl_get(view, kStyleKeyGroup);
  const std::uint32_t group_count = file != nullptr ? Group_GetCount(file, group) : 0;
  const std::uint32_t married = tl_married_option(view);
  const std::uint32_t mask = tl_get(view, kStyleKeyEventMask);
  // Another group of the same size, an edit of the file and a cancelled build all show other
  // rows than the ones kept.
  const std::uint32_t change = file != nullptr ? DB_ChangeCount(file) + DB_GetMode(file) : 0;
  const bool same = view->rows != nullptr && view->rows_cancelled == 0 &&
                    view->rows_change == change && view->show_events == show_events &&
                    view->events_in_body == in_body && view->sort_ascending == ascending &&
                    view->sort_field == field && view->group == group &&
                    view->group_count == group_count && view->married_names == married &&
                    view->category_mask == mask;
  *changed = !same;
  if (same) return;
  view->show_events = show_events;
  view->events_in_body = in_body;
  view->sort_ascending = ascending;
  view->sort_field = field;
  view->group = group;
  view->group_count = group_count;
  view->married_names = married;
  view->category_mask = mask;
}

void Timeline_SortName(TimelineView* view, std::uint32_t individual, char* buffer,
                       std::uint16_t length) {
  if (length == 0) return;
  buffer[0] = '\0';
  FamilyFile* file = Timeline_File(view);
  if (file == nullptr || individual == 0) return;
  StoredName hers{};
  Ind_GetName(file, individual, IND_NAME, hers.bytes);
  if (view->married_names != 0 && Ind_GetSex(file, individual, IND_SEX) == kSexFemale) {
    const std::uint32_t marriage = Ind_GetPreferredMarriage(file, individual);
    if (marriage != 0 && Mrg_GetLink(file, marriage, MRG_WIFE, 0) == individual &&
        Mrg_GetKind(file, marriage, MRG_KIND) == 2) {
      const std::uint32_t husband = Mrg_GetLink(file, marriage, MRG_HUSBAND, 0);
      if (husband != 0 && Ind_GetSex(file, husband, IND_SEX) == kSexMale) {
        StoredName his{};
        Ind_GetName(file, husband, IND_NAME, his.bytes);
        Name_FormatWithAltNameLocale(&his, &hers, nullptr, buffer, length, kNameFormatSurnameFirst,
                                     1, 0, Ind_GetNumber(file, individual, IND_NAME_FMT));
        return;
      }
    }
  }
  Name_Format(&hers, nullptr, buffer, length, kNameFormatSurnameFirst, 0);
}

void Timeline_SortRows(TimelineView* view) { tl_sort_range(view, 1, view->row_count); }

void Timeline_BuildRows(TimelineView* view) {
  bool changed = false;
  Timeline_ReadSettings(view, &changed);
  if (!changed && view->rows != nullptr) return;
  FamilyFile* file = Timeline_File(view);
  view->row_count = 0;
  tl_grow_rows(view);
  view->first_undated = 0;
  view->undated_count = 0;
  view->rows_cancelled = 1;
  if (file == nullptr) return;
  const std::uint16_t this_year = DateGetYear(DateSystem());
  const std::uint16_t reference = static_cast<std::uint16_t>(this_year + this_year % 10);
  DateEstRules* rules = nullptr;
  const auto load_rules = [&] {
    if (rules == nullptr) rules = DateEst_LoadRules(kTimelineRulesResource);
  };
  WaitBox_Begin();
  ErrorFrame frame;
  const ErrorCode code = frame.Run([&] {
    WaitBox_SetLabel(kTimelineRowsLabel);
    WaitBox_SetRange(0, 100);
    const std::uint32_t group = view->group;
    const std::uint32_t count = Group_GetCount(file, group);
    Group_SetSort(file, group, kGroupByName);
    std::uint16_t least = 0xFFFF, most = 0;
    for (std::uint32_t i = 0; i < count; ++i) {
      if ((i & 255) == 0) WaitBox(i, count, 1);
      int alias = 0;
      const std::uint32_t id = Group_GetAt(file, group, i, &alias);
      // An alias entry of the name index names someone already listed.
      if (id == 0 || alias != 0 || id >= Ind_Limit(file) || !Ind_IsLive(file, id)) continue;
      const PackedDate birth = Ind_GetFactDate(file, id, IND_DATE_0);
      std::uint16_t first = DateGetMidYear(birth);
      std::uint32_t first_estimated = 0;
      if (first < kTimelineLeastYear) {
        load_rules();
        const auto estimate = static_cast<std::int16_t>(DateEst_Individual(rules, file, id));
        first = estimate >= static_cast<std::int16_t>(kTimelineLeastYear)
                    ? static_cast<std::uint16_t>(estimate)
                    : 0;
        first_estimated = 1;
      } else {
        first_estimated = tl_estimated(birth) ? 1 : 0;
      }
      if (first == 0) {
        if (view->undated_count++ == 0) view->first_undated = id;
        continue;
      }
      const PackedDate death = Ind_GetFactDate(file, id, IND_DATE_1);
      std::uint32_t last = DateGetMidYear(death);
      std::uint32_t last_estimated = 0;
      std::uint32_t open_end = 0;
      if (last != 0) {
        last_estimated = tl_estimated(death) ? 1 : 0;
      } else {
        load_rules();
        last_estimated = 1;
        const std::uint32_t latest = DateEst_DeathYearRange(rules, file, id) >> 16;
        last = latest != 0 ? latest : reference;
        open_end = DateIsUnknown(death) == 0 && last + 10 > reference ? 1 : 0;
      }
      if (last < first) {
        last = first + 1u;
        last_estimated = 1;
      }
      if ((first_estimated != 0 || last_estimated != 0) && last > first + kTimelineMaxSpan) {
        last = first + kTimelineMaxSpan;
        last_estimated = 1;
        // A bar cut back to 120 years ends far from the present: its end is no longer open.
        if (last + 10 <= reference) open_end = 0;
      }
      TimelineRow& row = tl_append(view);
      row.is_individual = 1;
      row.record = id;
      row.first_year = first;
      row.last_year = static_cast<std::uint16_t>(last);
      row.first_estimated = first_estimated;
      row.last_estimated = last_estimated;
      row.open_end = open_end;
      least = std::min(least, first);
      most = std::max(most, static_cast<std::uint16_t>(last));
    }
    DateEst_FreeRules(&rules);
    const std::uint32_t individuals = view->row_count;
    if (view->show_events == 0 || view->events_in_body == 0) Timeline_SortRows(view);
    if (view->show_events != 0 && individuals > 0) {
      std::uint32_t selected = 0;
      const std::uint32_t* chosen = Events_Select(view, &selected);
      for (std::uint32_t k = 0; k < selected; ++k) {
        const HistEvent* event = Events_Get(view, chosen[k]);
        if (event == nullptr) continue;
        const std::uint16_t start = DateGetYear(event->start);
        // An event without a year has no place on the scale; one without an end (or ending
        // before it starts) spans its start year.
        if (start < kTimelineLeastYear || start > kDateMaxYear) continue;
        std::uint16_t end = DateGetYear(event->end);
        if (end < start || end > kDateMaxYear) end = start;
        if (end < least || start > most) continue;
        TimelineRow& row = tl_append(view);
        row.is_individual = 0;
        row.record = chosen[k];
        row.first_year = start;
        row.last_year = end;
      }
      if (view->events_in_body != 0) Timeline_SortRows(view);
    }
  });
  DateEst_FreeRules(&rules);
  WaitBox_End();
  if (code != 0) {
    // A cancelled build keeps the rows it made; the next layout builds them again.
    if (code != kErrCancelled) ErrorLongJmp(code);
    ErrorClear();
    return;
  }
  view->rows_cancelled = 0;
  view->rows_change = DB_ChangeCount(file) + DB_GetMode(file);
}

void Timeline_RowMarriage(const TimelineEntry* entry, std::uint32_t row, std::uint32_t* marriage,
                          std::uint32_t* none) {
  *marriage = 0;
  *none = 1;
  TimelineView* view = entry->view;
  if (view == nullptr || row == 0 || row > view->row_count) return;
  const TimelineRow& r = view->rows[row];
  FamilyFile* file = Timeline_File(view);
  if (r.is_individual == 0 || file == nullptr) return;
  *marriage = Ind_GetPreferredMarriage(file, r.record);
  *none = *marriage == 0 ? 1 : 0;
}
