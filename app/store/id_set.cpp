/*
 * Looks up, inserts and removes ids in a counted table whose slots come from a paged array. The
 * getters and setters by id go through find_entry to IdSet_Find, which tries the last entry and
 * then lower_bound; both ways of inserting end in open_entry, which shifts the tail and fills the
 * new entry. The halving search needs ascending ids, an order that IdSet_Add and IdSet_Remove keep
 * and IdSet_AddByCount does not. Slots above count_ may still hold old data and do not belong to
 * the set.
 */
#include "app/store/id_set.h"

#include <cstring>

#include "wrapper/error.h"
#include "wrapper/memory.h"

namespace {

constexpr ErrorCode kErrTooManyIds = 406;

IdSetHolderFlagSetter holder_flag_setter = nullptr;

// The first entry number whose id is not below `id`, count + 1 when there is none.
std::uint32_t lower_bound(IdSet* set, std::uint32_t id) {
  std::uint32_t lo = 1;
  // hi starts one past the last entry, so an id above all the others gives count_ + 1. With ids
  // 10, 20, 30 and id 25, mid 2 holds 20 and lo becomes 3, then mid 3 holds 30 and hi becomes 3:
  // the answer is 3.
  std::uint32_t hi = set->count_ + 1;
  while (lo < hi) {
    // Halving the difference avoids lo + hi, which could wrap in 32 bits.
    const std::uint32_t mid = lo + (hi - lo) / 2;
    if (id_set_entry(set, mid)->id < id) {
      lo = mid + 1;
    } else {
      hi = mid;
    }
  }
  return lo;
}

IdSetEntry* find_entry(IdSet* set, std::uint32_t id) {
  const std::uint32_t i = IdSet_Find(set, id);
  return i == 0 ? nullptr : id_set_entry(set, i);
}

// Opens a fresh entry at position `at` (1 to count + 1), moving the entries from there on one
// place up.
IdSetEntry* open_entry(IdSet* set, std::uint32_t at, std::uint32_t id, std::uint16_t counter) {
  // The limit keeps at + 1, which can reach count_ + 2, from wrapping to 0.
  if (set->count_ >= UINT32_MAX - 1) Error(kErrTooManyIds, 0);
  // Touch the new last slot before moving, so that a failed page allocation changes nothing.
  PagedArray_Slot(&set->array_, set->count_ + 1);
  // Moves entries at to count_; with five entries and at = 3, entries 3 to 5 go to 4 to 6. An
  // append moves none.
  paged_array_move(&set->array_, at + 1, at, set->count_ + 1 - at);
  ++set->count_;
  IdSetEntry* entry = id_set_entry(set, at);
  entry->id = id;
  entry->value = 0;
  entry->counter = counter;
  std::memset(entry->flags, 1, sizeof entry->flags);
  return entry;
}

}  // namespace

IdSetEntry* id_set_entry(IdSet* set, std::uint32_t i) {
  return static_cast<IdSetEntry*>(PagedArray_Slot(&set->array_, i));
}

void IdSet_Init(IdSet* set) {
  PagedArray_Init(&set->array_, sizeof(IdSetEntry));
  set->count_ = 0;
}

void IdSet_Free(IdSet* set) {
  PagedArray_Free(&set->array_);
  set->count_ = 0;
}

void IdSet_Clear(IdSet* set) { set->count_ = 0; }

std::uint32_t IdSet_Find(IdSet* set, std::uint32_t id) {
  if (set->count_ == 0) return 0;
  // Ids added in ascending order are found at once.
  if (id_set_entry(set, set->count_)->id == id) return set->count_;
  const std::uint32_t i = lower_bound(set, id);
  // lower_bound may answer count_ + 1, so the range is tested before the entry is read.
  return i <= set->count_ && id_set_entry(set, i)->id == id ? i : 0;
}

int IdSet_Add(IdSet* set, std::uint32_t id) {
  // An id above the last one is appended without a search or a move.
  if (set->count_ > 0 && id_set_entry(set, set->count_)->id < id) {
    open_entry(set, set->count_ + 1, id, 1);
    return 1;
  }
  const std::uint32_t at = lower_bound(set, id);
  if (at <= set->count_ && id_set_entry(set, at)->id == id) return 0;
  open_entry(set, at, id, 1);
  return 1;
}

int IdSet_Remove(IdSet* set, std::uint32_t id) {
  const std::uint32_t i = IdSet_Find(set, id);
  if (i == 0) return 0;
  // Closes the gap by sliding the tail down one place; for the last entry the length is 0.
  paged_array_move(&set->array_, i, i + 1, set->count_ - i);
  --set->count_;
  return 1;
}

std::uint16_t IdSet_GetCount(IdSet* set, std::uint32_t id) {
  const IdSetEntry* entry = find_entry(set, id);
  return entry ? entry->counter : 0;
}

int IdSet_SetCount(IdSet* set, std::uint32_t id, std::uint16_t counter) {
  IdSetEntry* entry = find_entry(set, id);
  if (entry == nullptr) return 0;
  entry->counter = counter;
  return 1;
}

std::uint16_t IdSet_AddToCount(IdSet* set, std::uint32_t id, int delta) {
  IdSetEntry* entry = find_entry(set, id);
  if (entry == nullptr) return 0;
  // The sum is cut to 16 bits: counter 0 with delta -1 becomes 65535, and 65535 with delta 1
  // becomes 0, which reads like an absent id.
  entry->counter = static_cast<std::uint16_t>(entry->counter + delta);
  return entry->counter;
}

std::uint32_t IdSet_GetValue(IdSet* set, std::uint32_t id) {
  const IdSetEntry* entry = find_entry(set, id);
  return entry ? entry->value : 0;
}

int IdSet_GetValueOut(IdSet* set, std::uint32_t id, std::uint32_t* out) {
  const IdSetEntry* entry = find_entry(set, id);
  *out = entry ? entry->value : 0;
  return entry ? 1 : 0;
}

int IdSet_SetValue(IdSet* set, std::uint32_t id, std::uint32_t value) {
  IdSetEntry* entry = find_entry(set, id);
  if (entry == nullptr) return 0;
  entry->value = value;
  return 1;
}

int IdSet_SetValue2(IdSet* set, std::uint32_t id, std::uint32_t value) {
  return IdSet_SetValue(set, id, value);
}

std::uint8_t IdSet_GetFlag(IdSet* set, std::uint32_t id, int k) {
  if (k < 0 || k >= kIdSetFlagCount) return 0;
  const IdSetEntry* entry = find_entry(set, id);
  return entry ? entry->flags[k] : 0;
}

int IdSet_SetFlag(IdSet* set, std::uint32_t id, int k, std::uint8_t value) {
  if (k < 0 || k >= kIdSetFlagCount) return 0;
  IdSetEntry* entry = find_entry(set, id);
  if (entry == nullptr) return 0;
  entry->flags[k] = value;
  return 1;
}

void id_set_install_holder_flag_setter(IdSetHolderFlagSetter setter) {
  holder_flag_setter = setter;
}

void IdSet_SetFlagAll(IdSet* set, void* holder, int k, int value) {
  for (std::uint32_t i = 1; i <= set->count_; ++i) {
    // With a holder the set only supplies the ids: its own flag bytes stay as they are, and k is
    // passed on without a range test. If no setter is installed, nothing changes.
    if (holder != nullptr) {
      if (holder_flag_setter) holder_flag_setter(holder, id_set_entry(set, i)->id, k, value);
    } else if (k >= 0 && k < kIdSetFlagCount) {
      id_set_entry(set, i)->flags[k] = static_cast<std::uint8_t>(value);
    }
  }
}

void IdSet_AddByCount(IdSet* set, std::uint32_t id, std::uint16_t counter) {
  // Walks from the back, so the cost grows with the entries passed. Counters 9, 5, 5, 2 and a new
  // 5: the walk passes 2, 5 and 5, stops at 9, and the new entry becomes number 2.
  std::uint32_t at = set->count_ + 1;
  while (at > 1 && id_set_entry(set, at - 1)->counter <= counter) --at;
  open_entry(set, at, id, counter);
}

std::uint32_t IdSet_PopLast(IdSet* set) {
  if (set->count_ == 0) return 0;
  // The old count_ selects the entry and count_ drops before the slot is read, which works because
  // id_set_entry does not compare i with count_.
  return id_set_entry(set, set->count_--)->id;
}

std::uint32_t IdSet_Last(IdSet* set) {
  return set->count_ == 0 ? 0 : id_set_entry(set, set->count_)->id;
}

void IdSet_Copy(IdSet* source, IdSet* destination) {
  if (source == destination) return;
  paged_array_copy(&destination->array_, &source->array_, 1, source->count_);
  destination->count_ = source->count_;
}

void IdSet_ResetCounts(IdSet* set) {
  for (std::uint32_t i = 1; i <= set->count_; ++i) {
    IdSetEntry* entry = id_set_entry(set, i);
    entry->value = 0;
    entry->counter = 0;
  }
}
