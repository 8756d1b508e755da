/*
 * Reads the events text into one process-wide table and picks from it the rows a timeline wants.
 * Events_ReadStream builds one record at a time, and Events_Commit hands it to the table, name
 * pointer included, when the next name line or the end of the stream arrives. Events_Get and
 * Events_Select load the table themselves on first use, and a selection is an array of indexes
 * into the table, not copies of events. Errors travel by long jump, so the functions holding a
 * half-built record or an open stream catch them, release what they hold and raise them again.
 */
#include "app/charts/timeline/events.h"

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <string>

#include "app/charts/timeline/timeline.h"
#include "app/store/sort.h"
#include "platform/win/folders.h"
#include "platform/win/nls.h"
#include "wrapper/date_parse.h"
#include "wrapper/error.h"
#include "wrapper/label_table.h"
#include "wrapper/locale.h"
#include "wrapper/memory.h"

namespace {

struct EventKey {
  const char* text;
  // Must equal the number of characters in text: it bounds the comparison and is also the offset
  // of the value, 11 for EVENT_NAME=.
  std::size_t length;
};

// In the order they are tested: the first match wins.
constexpr EventKey kEventKeys[] = {
    {"EVENT_NAME=", 11},    {"EVENT_DESCRIPTION=", 18},        {"EVENT_STARTDATE=", 16},
    {"EVENT_ENDDATE=", 14}, {"EVENT_STANDARDCATEGORIES=", 25}, {"EVENT_USERCATEGORIES=", 21},
};

HistEventTable g_events{};
// The array last returned by Events_Select, owned here; null when that call chose nothing.
std::uint32_t* g_selection = nullptr;

bool ev_blank(char c) {
  return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f';
}

// The value with leading and trailing blanks and line ends removed, in place.
char* ev_trim(char* value) {
  while (ev_blank(*value)) ++value;
  // Measured after the leading skip, so a value made only of blanks has length 0 and comes out
  // empty.
  std::size_t n = std::strlen(value);
  while (n > 0 && ev_blank(value[n - 1])) value[--n] = '\0';
  return value;
}

// The selection's order, with the view's sort settings at hand.
struct EventOrder {
  // Only these indexes are moved by the sort; the table's rows stay in file order.
  std::uint32_t* indexes;
  const HistEventTable* table;
  LCID locale;
  bool by_year;
  bool ascending;
};

// i and j are positions in the selection, so each event is reached through its index there.
int ev_compare(void* items, std::uint32_t i, std::uint32_t j) {
  auto* o = static_cast<EventOrder*>(items);
  const HistEvent& a = o->table->events[o->indexes[i]];
  const HistEvent& b = o->table->events[o->indexes[j]];
  int r = 0;
  if (o->by_year) {
    const std::uint16_t ya = DateGetYear(a.start), yb = DateGetYear(b.start);
    // Events of one year compare equal, whatever their months. An empty start has year 0 and sorts
    // before dated events when ascending.
    r = (ya > yb) - (ya < yb);
  } else {
    const char* na = a.name != nullptr ? a.name : "";
    const char* nb = b.name != nullptr ? b.name : "";
    const int c = CompareString(o->locale, 0, na, -1, nb, -1);
    // CompareString returns 1, 2 or 3 for less, equal or greater, so taking away CSTR_EQUAL gives
    // -1, 0 or 1. It returns 0 on failure, and then plain byte order decides.
    r = c == 0 ? std::strcmp(na, nb) : c - CSTR_EQUAL;
  }
  return o->ascending ? r : -r;
}

void ev_swap(void* items, std::uint32_t i, std::uint32_t j) {
  auto* o = static_cast<EventOrder*>(items);
  std::swap(o->indexes[i], o->indexes[j]);
}

}  // namespace

HistEventTable* Events_Table() { return &g_events; }

// Frees nothing: it suits a new record or one whose name the table has taken over. Events_Discard
// is for a record that still owns its name.
void Events_ClearRecord(HistEvent* event) {
  event->name = nullptr;
  event->start = DateEmpty();
  event->end = DateEmpty();
  event->standard = 0;
  event->user = 0;
}

void Events_Discard(HistEvent* event) {
  std::free(event->name);
  Events_ClearRecord(event);
}

void Events_SetName(HistEvent* event, const char* text) {
  std::free(event->name);
  // Nulled before the allocation, so that an error raised there does not leave a freed pointer for
  // Events_Discard to free again.
  event->name = nullptr;
  if (text == nullptr || text[0] == '\0') return;
  const std::size_t n = std::strlen(text);
  event->name = static_cast<char*>(std::malloc(n + 1));
  if (event->name == nullptr) Error(kErrHeapExhausted, 0);
  std::memcpy(event->name, text, n + 1);
}

void Events_Commit(HistEventTable* table, HistEvent* event) {
  const bool keep = event->name != nullptr && event->name[0] != '\0' &&
                    (event->standard != 0 || event->user != 0);
  if (!keep) {
    Events_Discard(event);
    return;
  }
  if (table->count == table->capacity) {
    // Capacity goes 0, 64, 128 and so on. Growing may move the array, so pointers to events do not
    // outlast a commit.
    const std::uint32_t capacity = table->capacity + kEventsGrowth;
    const std::size_t bytes = std::size_t{capacity} * sizeof(HistEvent);
    void* grown = table->events == nullptr
                      ? Huge_Alloc(bytes, kErrHeapExhausted)
                      : Huge_ReAlloc(table->events, bytes, kErrHeapExhausted + 1);
    table->events = static_cast<HistEvent*>(grown);
    table->capacity = capacity;
  }
  table->events[table->count++] = *event;
  // The table's copy now owns the name; without this the record would free it a second time.
  Events_ClearRecord(event);
}

PackedDate Events_ParseDate(FamilyFile* file, const char* text) {
  int code = 0;
  const PackedDate date = DateFromString(file, text, 0, 0, &code);
  return code == kDateOk || code == kDateTwoDigitYear ? date : DateEmpty();
}

bool Events_ParseHex(const char* text, std::uint32_t* bits) {
  *bits = 0;
  // Only a lower-case x is skipped, so 0X10 stops at the X and is refused.
  if (text[0] == '0' && text[1] == 'x') text += 2;
  std::uint32_t value = 0;
  for (const char* p = text; *p != '\0'; ++p) {
    // The cast matters because toupper is undefined for a negative char, which bytes above 127 can
    // be.
    const char c = static_cast<char>(std::toupper(static_cast<unsigned char>(*p)));
    unsigned digit = 0;
    if (c >= '0' && c <= '9') {
      digit = static_cast<unsigned>(c - '0');
    } else if (c >= 'A' && c <= 'F') {
      digit = static_cast<unsigned>(c - 'A' + 10);
    } else {
      // A value the format does not hold adds nothing rather than some bits of a guess.
      return false;
    }
    // Each digit moves the earlier ones up four bits: 110 passes through 0x1 and 0x11 to 0x110.
    // After eight digits the oldest fall off the top.
    value = value << 4 | digit;
  }
  *bits = value;
  return true;
}

EventKeyword Events_Keyword(const char* line, const char** value) {
  for (int k = 0; k < static_cast<int>(std::size(kEventKeys)); ++k) {
    if (std::strncmp(line, kEventKeys[k].text, kEventKeys[k].length) == 0) {
      *value = line + kEventKeys[k].length;
      // The position in kEventKeys is the code, so the array and EventKeyword must keep the same
      // order.
      return static_cast<EventKeyword>(k);
    }
  }
  *value = nullptr;
  return kEventKeyNone;
}

void Events_ReadStream(HistEventTable* table, std::FILE* stream, FamilyFile* file) {
  HistEvent building{};
  Events_ClearRecord(&building);
  char line[kEventsLineBytes];
  ErrorFrame frame;
  const ErrorCode code = frame.Run([&] {
    while (std::fgets(line, sizeof line, stream) != nullptr) {
      const char* at = nullptr;
      const EventKeyword key = Events_Keyword(line, &at);
      if (key == kEventKeyNone) continue;
      // The offset turns the read-only pointer into a writable one into line, which ev_trim edits
      // in place.
      char* value = ev_trim(line + (at - line));
      std::uint32_t bits = 0;
      switch (key) {
        case kEventKeyName:
          // On the first name line the record has no name yet, so this commit drops it along with
          // any values read before that line.
          Events_Commit(table, &building);
          Events_SetName(&building, value);
          break;
        case kEventKeyStartDate:
          building.start = Events_ParseDate(file, value);
          break;
        case kEventKeyEndDate:
          building.end = Events_ParseDate(file, value);
          break;
        case kEventKeyStandard:
          if (Events_ParseHex(value, &bits)) building.standard |= bits;
          break;
        case kEventKeyUser:
          if (Events_ParseHex(value, &bits)) building.user |= bits;
          break;
        default:
          break;
      }
    }
    // No name line follows the last event, so it is committed here.
    Events_Commit(table, &building);
  });
  // Events already committed stay in the table; only the unfinished record is released.
  if (code != 0) {
    Events_Discard(&building);
    ErrorLongJmp(code);
  }
}

void Events_FreeTable(HistEventTable* table) {
  for (std::uint32_t i = 0; i < table->count; ++i) std::free(table->events[i].name);
  void* events = table->events;
  if (events != nullptr) Huge_Free(&events);
  *table = HistEventTable{};
}

void Events_Load(TimelineView* view) {
  if (g_events.loaded) return;
  // Set before the file is looked for, so a missing or failing file is tried once and not on every
  // call.
  g_events.loaded = true;
  const std::string path = find_data_file(Label(kEventsFileLabel));
  if (path.empty()) return;
  std::FILE* stream = std::fopen(path.c_str(), "r");
  if (stream == nullptr) return;
  ErrorFrame frame;
  const ErrorCode code =
      frame.Run([&] { Events_ReadStream(&g_events, stream, Timeline_File(view)); });
  std::fclose(stream);
  if (code != 0) ErrorLongJmp(code);
}

const HistEvent* Events_Get(TimelineView* view, std::uint32_t index) {
  Events_Load(view);
  return index < g_events.count ? &g_events.events[index] : nullptr;
}

const std::uint32_t* Events_Select(TimelineView* view, std::uint32_t* count) {
  Events_Load(view);
  *count = 0;
  void* old = g_selection;
  if (old != nullptr) Huge_Free(&old);
  // Nulled at once, because the allocation below can raise an error and the next call would free
  // the old array again.
  g_selection = nullptr;
  if (g_events.count == 0) return nullptr;
  // Room for every event, since the number that match is not known until the loop has run.
  auto* chosen = static_cast<std::uint32_t*>(
      Huge_Alloc(std::size_t{g_events.count} * sizeof(std::uint32_t), kErrHeapExhausted));
  std::uint32_t n = 0;
  for (std::uint32_t i = 0; i < g_events.count; ++i) {
    if ((g_events.events[i].standard & view->category_mask) != 0) chosen[n++] = i;
  }
  if (n == 0) {
    void* none = chosen;
    Huge_Free(&none);
    return nullptr;
  }
  g_selection = chosen;
  if (n > 1) {
    EventOrder order{chosen, &g_events, Locale_Id(), view->sort_field == kTimelineByBirth,
                     view->sort_ascending != 0};
    Sort_Run(&order, n, ev_compare, ev_swap, 1);
  }
  *count = n;
  return g_selection;
}

void Events_Free() {
  Events_FreeTable(&g_events);
  void* selection = g_selection;
  if (selection != nullptr) Huge_Free(&selection);
  g_selection = nullptr;
}
