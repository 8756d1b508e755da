// IdSet: a table of 32-bit ids on a PagedArray, kept in ascending unsigned order of id for a
// halving search, with a 32-bit value, a 16-bit counter and six flag bytes for each id. The same
// table also serves as a list ordered by counter (IdSet_AddByCount, IdSet_PopLast, IdSet_Last);
// the lookups by id assume id order, so one set is used one way or the other.
//
// Entries occupy slots 1 to count (slot 0 is never used); entry numbers are 1-based and valid
// until the next IdSet_Add, IdSet_Remove or IdSet_AddByCount. A set grows as far as memory
// allows. Lookups of an absent id answer 0, the same as a stored 0 where the result is a value.
// The owner frees the set; a freed set is empty and may be used again.
#pragma once

#include <cstdint>

#include "app/store/paged_array.h"

struct IdSetEntry {
  std::uint32_t id;
  std::uint32_t value;    // 0 on creation
  std::uint16_t counter;  // 1 on creation
  std::uint8_t flags[6];  // each 1 on creation
};
static_assert(sizeof(IdSetEntry) == 16);

constexpr int kIdSetFlagCount = 6;

struct IdSet {
  PagedArray array_;
  std::uint32_t count_ = 0;
};

void IdSet_Init(IdSet* set);
void IdSet_Free(IdSet* set);
// Count 0; the pages stay for reuse.
void IdSet_Clear(IdSet* set);
// Entry number of id, or 0.
std::uint32_t IdSet_Find(IdSet* set, std::uint32_t id);
// 1 when added, 0 when already present.
int IdSet_Add(IdSet* set, std::uint32_t id);
// 1 when removed, 0 when absent. Order is kept.
int IdSet_Remove(IdSet* set, std::uint32_t id);
std::uint16_t IdSet_GetCount(IdSet* set, std::uint32_t id);
int IdSet_SetCount(IdSet* set, std::uint32_t id, std::uint16_t counter);
// The new counter (wrapping at 16 bits); 0 when absent.
std::uint16_t IdSet_AddToCount(IdSet* set, std::uint32_t id, int delta);
std::uint32_t IdSet_GetValue(IdSet* set, std::uint32_t id);
// 1 with the value in *out; absent: 0 with *out = 0.
int IdSet_GetValueOut(IdSet* set, std::uint32_t id, std::uint32_t* out);
int IdSet_SetValue(IdSet* set, std::uint32_t id, std::uint32_t value);
int IdSet_SetValue2(IdSet* set, std::uint32_t id, std::uint32_t value);
// Flag byte k (0 to 5); a k outside that range reads 0 and sets nothing.
std::uint8_t IdSet_GetFlag(IdSet* set, std::uint32_t id, int k);
int IdSet_SetFlag(IdSet* set, std::uint32_t id, int k, std::uint8_t value);

// With a holder (a record that holds an open family file), the individual flag with field code
// k is set to value for every id through the holder-flag setter the record layer installs;
// without one, flag byte k of every entry is set.
using IdSetHolderFlagSetter = void (*)(void* holder, std::uint32_t id, int field_code, int value);
void id_set_install_holder_flag_setter(IdSetHolderFlagSetter setter);
void IdSet_SetFlagAll(IdSet* set, void* holder, int k, int value);

// Appends id with this counter (value 0, flags 1) and moves it towards the front past every
// entry whose counter is not larger: the table runs from the highest counter to the lowest, the
// most recent first among equals. Presence is not tested.
void IdSet_AddByCount(IdSet* set, std::uint32_t id, std::uint16_t counter);
// The id of the last entry, which is removed; 0 when empty.
std::uint32_t IdSet_PopLast(IdSet* set);
// The id of the last entry; 0 when empty.
std::uint32_t IdSet_Last(IdSet* set);
// The destination gets the source's count and a copy of its entries.
void IdSet_Copy(IdSet* source, IdSet* destination);
// Value 0 and counter 0 in every entry; ids and flags stay.
void IdSet_ResetCounts(IdSet* set);

// Entry i (1-based, at most the count).
IdSetEntry* id_set_entry(IdSet* set, std::uint32_t i);
inline std::uint32_t id_set_size(const IdSet* set) { return set->count_; }
