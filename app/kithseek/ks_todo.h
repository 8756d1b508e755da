// The research journal: the family file's to-do list. Each task is a 32-byte record; all records
// lie in one chain of the family file (field code TODO_LIST, its head in the general record),
// record n at byte (n - 1) x 32, and each record's texts in a multi-part text chain of its own
// (TODO_NOTE1, TODO_CATEGORY, TODO_NOTE2). Every change is written at once.
//
// Record (little-endian):
//   0  u32  bits 0-15 type (0: a free slot), 16-19 stars (0-5), 20 done, 21 new, 22-31 zero
//   4  u32  zero
//   8  u32  the text chain, 0 for none
//  12  u32  zero
//  16  8    the date (PackedDate, low half first); type 6 keeps a CD number in its first u16
//  24  u32  zero
//  28  u32  zero
// Types 1-8 and 22 are valid: 22 is a task the search added for a very good match, 6 one about a
// data CD, 3 one with a note and a category; a new journal holds the tasks 5, 1, 7 and 8.
//
// Invariant: a record in use has a text chain (made when its slot is taken, kept through every
// text change), so that the checker's "no text chain" is a true finding.
//
// Default tasks: the custom text resource 3208 of the string library, entries from type 0 on:
// u16 default stars (not 0: a zero byte where an entry would start ends the list), u16 unused,
// then five 0-ended texts: part 2 the default note, parts 3-5, and part 6, whose texts separated
// by bytes of value 1 are parts 6, 7, 8 and on. In default notes "%ps" stands for "%".
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "app/store/huge_buf.h"
#include "wrapper/date_packed.h"

struct FamilyFile;
struct CheckContext;

constexpr std::uint32_t kTodoRecordSize = 32;
constexpr std::uint32_t kTodoOffWord = 0;
constexpr std::uint32_t kTodoOffZero4 = 4;
constexpr std::uint32_t kTodoOffText = 8;
constexpr std::uint32_t kTodoOffZero12 = 12;
constexpr std::uint32_t kTodoOffDate = 16;
constexpr std::uint32_t kTodoOffZero24 = 24;
constexpr std::uint32_t kTodoOffZero28 = 28;

constexpr std::uint32_t kTodoTypeMask = 0xFFFF;
constexpr std::uint32_t kTodoStarsShift = 16;
constexpr std::uint32_t kTodoDoneBit = 1u << 20;
constexpr std::uint32_t kTodoNewBit = 1u << 21;
constexpr std::uint32_t kTodoWordMax = 0x3FFFFF;

constexpr std::uint16_t kTodoTypeNoted = 3;
constexpr std::uint16_t kTodoTypeCd = 6;
constexpr std::uint16_t kTodoTypeRefresh = 8;
constexpr std::uint16_t kTodoTypeLastOrdinary = 8;
constexpr std::uint16_t kTodoTypeAutomatic = 22;

constexpr std::uint32_t kTodoMaxSlots = 1899;
constexpr std::uint32_t kTodoMaxOrdinary = 999;
constexpr std::uint32_t kTodoMaxAutomatic = 900;
constexpr std::uint16_t kTodoMaxCdNumber = 999;

constexpr unsigned kTodoResource = 3208;
// A slot past the last one the journal can hold.
constexpr std::int32_t kErrTodoFull = 523;

struct TodoList {
  HugeBuf records{};
  HugeBuf defaults{};  // the default-task resource, then a zero byte
  HugeBuf offsets{};   // u32 offset of each resource entry
  FamilyFile* file = nullptr;
  HugeBuf wide{};
  HugeBuf text{};
};

void TodoList_Construct(TodoList* list);
void TodoList_Destroy(TodoList* list);
// Frees every buffer; the list can be loaded again.
void TodoList_Free(TodoList* list);

// Binds the file, loads the default tasks and reads the journal; a file without one gets the
// default tasks (written, unless the file is read-only). A journal chain that is not a whole
// number of records is read as far as its whole records go.
void TodoList_Load(TodoList* list, FamilyFile* file);
void TodoList_SaveRecord(TodoList* list, std::uint32_t n);
// Copies source's journal with its texts into target, replacing target's.
void TodoList_CopyTo(TodoList* list, FamilyFile* source, FamilyFile* target);

std::uint32_t TodoList_SlotCount(const TodoList* list);
// The number of a cleared slot, its text chain made and the slot written; 0 at the limit. 523
// when every one of the 1,899 slots is taken.
std::uint32_t TodoList_Add(TodoList* list, bool automatic);
void TodoList_Delete(TodoList* list, std::uint32_t n);
bool TodoList_CanAdd(const TodoList* list);
std::uint32_t TodoList_CountAutomatic(const TodoList* list);
std::uint32_t TodoList_CountOrdinary(const TodoList* list);
void TodoList_DropKind22(TodoList* list);

// Fields of record n (from 1). REQUIRES: n <= the slot count.
std::uint16_t TodoList_Type(const TodoList* list, std::uint32_t n);
void TodoList_SetType(TodoList* list, std::uint32_t n, std::uint16_t type);
int TodoList_Stars(const TodoList* list, std::uint32_t n);
void TodoList_SetStars(TodoList* list, std::uint32_t n, int stars);
// TODO_DONE selects the done bit, any other item the new bit.
bool TodoList_Flag(const TodoList* list, std::uint32_t n, unsigned item);
void TodoList_SetFlag(TodoList* list, std::uint32_t n, unsigned item, bool on);
// The empty date for a CD task.
PackedDate TodoList_Date(const TodoList* list, std::uint32_t n);
void TodoList_SetDate(TodoList* list, std::uint32_t n, PackedDate date);
std::uint16_t TodoList_CdNumber(const TodoList* list, std::uint32_t n);
void TodoList_SetCdNumber(TodoList* list, std::uint32_t n, std::uint16_t cd);
// Part item (TODO_NOTE1, TODO_CATEGORY, TODO_NOTE2) of the record's texts, 8-bit.
std::string TodoList_GetText(TodoList* list, std::uint32_t n, unsigned item);
void TodoList_SetText(TodoList* list, std::uint32_t n, unsigned item, const char* text);

int TodoList_DefaultStars(const TodoList* list, unsigned type);
std::string TodoList_DefaultText(const TodoList* list, unsigned type);
// Part n (2 on) of the resource's entry for type; empty when it is missing.
std::string TodoList_EntryPart(const TodoList* list, unsigned type, unsigned n);
std::string TodoList_ResolvePercent(const std::string& text);
// Makes the default note of type 8 the journal's own text of its type-8 task, when it has one.
void TodoList_RefreshDefaultText(TodoList* list, FamilyFile* file);

// For the find and replace passes: each loads the file's journal for the one call.
std::uint32_t TodoList_Count(FamilyFile* file);
// Record n of type 3: its note and category, each cut to its buffer (size bytes with the
// terminator), and 1; else 0 and the buffers untouched.
int TodoList_GetTexts(FamilyFile* file, std::uint32_t n, char* note, std::size_t note_size,
                      char* category, std::size_t category_size);
void TodoList_SetText203(FamilyFile* file, std::uint32_t n, const char* text);
void TodoList_SetText204(FamilyFile* file, std::uint32_t n, const char* text);

// The file checker's examination of the journal (codes 51010-51180), read-only.
void TodoList_Check(TodoList* list, CheckContext* check);
