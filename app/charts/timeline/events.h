// The historical events the timeline can show beside its life bars: one table for the whole run,
// read once from the events file of the data folder (identifier 362, "EVENTS\EVENTS.BIN"), and
// the selection of one timeline's events by category.
//
// The file is text, read a line at a time into 1024 bytes, so a line holds at most 1023
// characters and the rest of a longer one is read as a further line. A line counts only when it
// begins in its first column, case and equals sign as written, with one of the keywords below;
// every other line is skipped. The value is what follows, trimmed of blanks and line ends.
//
//   EVENT_NAME=                starts an event (the one being built is committed first)
//   EVENT_DESCRIPTION=         not read
//   EVENT_STARTDATE=           the start date, parsed as typed dates are
//   EVENT_ENDDATE=             the end date
//   EVENT_STANDARDCATEGORIES=  hexadecimal bits OR-ed into the standard categories
//   EVENT_USERCATEGORIES=      hexadecimal bits OR-ed into the user categories
//
// An event is kept when it has a name and some category bit. The file is outside input: nothing
// of it is used as a format, a value that is not wholly hexadecimal adds no bits, and a missing or
// unreadable file leaves the table empty without a word to the user.
#pragma once

#include <cstdint>
#include <cstdio>

#include "wrapper/date_packed.h"

struct FamilyFile;
struct TimelineView;

// The standard categories the timeline's "Choose Historical Events" dialog names.
constexpr std::uint32_t kEventArts = 0x001;
constexpr std::uint32_t kEventAsia = 0x002;
constexpr std::uint32_t kEventEconomics = 0x004;
constexpr std::uint32_t kEventEurope = 0x008;
constexpr std::uint32_t kEventMilitary = 0x010;
constexpr std::uint32_t kEventPolitics = 0x020;
constexpr std::uint32_t kEventReligion = 0x040;
constexpr std::uint32_t kEventTechnology = 0x080;
constexpr std::uint32_t kEventUnitedStates = 0x100;
constexpr std::uint32_t kEventWorld = 0x200;

constexpr int kEventsFileLabel = 362;
constexpr int kEventsLineBytes = 1024;
constexpr std::uint32_t kEventsGrowth = 64;

// Keyword codes, in the order lines are tested.
enum EventKeyword : int {
  kEventKeyName = 0,
  kEventKeyDescription = 1,
  kEventKeyStartDate = 2,
  kEventKeyEndDate = 3,
  kEventKeyStandard = 4,
  kEventKeyUser = 5,
  kEventKeyNone = -1,
};

struct HistEvent {
  char* name;  // owned, null for none
  PackedDate start;
  PackedDate end;
  std::uint32_t standard;
  std::uint32_t user;
};

struct HistEventTable {
  HistEvent* events;
  std::uint32_t count;
  std::uint32_t capacity;
  bool loaded;
};

// The run's table (for the tests and the benchmark; the timeline goes through Events_Get).
HistEventTable* Events_Table();

// Reads the file into the table on the first call of the run; later calls return at once.
void Events_Load(TimelineView* view);
// The event at a zero-based index, null when the index is not below the count.
const HistEvent* Events_Get(TimelineView* view, std::uint32_t index);
// The indexes of the events whose standard categories share a bit with the view's category
// mask, in the view's sort order (sort field 8: start year; otherwise name; reversed when the
// view sorts descending). The array stays valid until the next selection; null with count 0
// when nothing qualifies.
const std::uint32_t* Events_Select(TimelineView* view, std::uint32_t* count);
// Frees the table and the selection at shutdown; the next use reads the file again.
void Events_Free();

// The reader's parts.
void Events_ClearRecord(HistEvent* event);
// Replaces the owned name by a copy of text; an empty or null text leaves none.
void Events_SetName(HistEvent* event, const char* text);
// Appends the record to the table when it has a name and a category bit, else frees its name;
// the record is cleared either way.
void Events_Commit(HistEventTable* table, HistEvent* event);
void Events_Discard(HistEvent* event);
PackedDate Events_ParseDate(FamilyFile* file, const char* text);
// The bits of a hexadecimal value ("0x" prefix allowed, digits of either case, the last eight
// counting); false, with *bits 0, when a character is not a hexadecimal digit.
bool Events_ParseHex(const char* text, std::uint32_t* bits);
// The keyword a line begins with, and where its value starts.
EventKeyword Events_Keyword(const char* line, const char** value);
// Reads every line of a stream into the table (dates in the family file's conventions; file may
// be null). The table keeps what it held.
void Events_ReadStream(HistEventTable* table, std::FILE* stream, FamilyFile* file);
void Events_FreeTable(HistEventTable* table);
