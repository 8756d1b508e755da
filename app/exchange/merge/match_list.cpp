/*
 * Stores pairs in one block indexed by position and keeps two hints beside it: a ring of recently
 * rewritten positions and a bound below which every entry is live. Operations that change entries
 * in place report through Rewrote, Cleared or both, so the hints stay true. A plain append needs
 * neither, as it replaces no pair and lands at or above the bound.
 */
#include "app/exchange/merge/match_list.h"

#include <algorithm>

#include "wrapper/memory.h"

namespace {

bool InRange(const MatchList* list, std::uint32_t n) {
  return list != nullptr && list->entries != nullptr && n < list->count;
}

// The ring keeps the latest 16 positions: the 17th rewrite, made when rewrites is 16, overwrites
// recent[0]. After a whole-list rewrite any entry may be cleared, so the bound drops to 0.
void Rewrote(MatchList* list, std::uint32_t n) {
  list->recent[list->rewrites % kMatchListRecentRewrites] = n;
  ++list->rewrites;
  if (n == kMatchListRewroteAll) list->live_below = 0;
}

// Only lowers the bound; a clear above it leaves the entries below live.
void Cleared(MatchList* list, std::uint32_t n) { list->live_below = std::min(list->live_below, n); }

}  // namespace

void MatchList_Init(MatchList* list) {
  if (list->entries != nullptr) MatchList_Free(list);
  list->entries =
      static_cast<MatchEntry*>(Huge_Alloc(kMatchListStep * sizeof(MatchEntry), kErrMatchListAlloc));
  list->capacity = kMatchListStep;
  list->count = 0;
  Rewrote(list, kMatchListRewroteAll);
}

void MatchList_Free(MatchList* list) {
  void* block = list->entries;
  if (block != nullptr) Huge_Free(&block);
  list->entries = nullptr;
  list->capacity = 0;
  list->count = 0;
  Rewrote(list, kMatchListRewroteAll);
}

void MatchList_Reset(MatchList* list) {
  list->entries = nullptr;
  list->capacity = 0;
  list->count = 0;
  Rewrote(list, kMatchListRewroteAll);
}

void MatchList_Add(MatchList* list, const MatchEntry* entry) {
  if (list->entries == nullptr) MatchList_Init(list);
  // With capacity 1024, the add at count 1022 fits and leaves one slot free; the add at count 1023
  // grows to 2048 first.
  if (list->count + 1 >= list->capacity) {
    const std::uint32_t grown = list->capacity + kMatchListStep;
    // Huge_ReAlloc raises before anything changes, so a failed growth keeps the old block.
    list->entries = static_cast<MatchEntry*>(
        Huge_ReAlloc(list->entries, std::size_t{grown} * sizeof(MatchEntry), kErrMatchListGrow));
    list->capacity = grown;
  }
  // Growth may have moved the block by now, so entry must not point into this list's own storage.
  list->entries[list->count++] = *entry;
}

int MatchList_Get(const MatchList* list, std::uint32_t n, MatchEntry* out) {
  if (!InRange(list, n)) {
    *out = MatchEntry{};
    return 0;
  }
  *out = list->entries[n];
  // A cleared entry is still copied out with its score and flags; only the answer is 0.
  return MatchEntry_IsCleared(out) ? 0 : 1;
}

void MatchList_Set(MatchList* list, std::uint32_t n, const MatchEntry* entry) {
  if (!InRange(list, n)) return;
  list->entries[n] = *entry;
  Rewrote(list, n);
  if (MatchEntry_IsCleared(entry)) Cleared(list, n);
}

void MatchEntry_Clear(MatchEntry* entry) {
  entry->first = 0;
  entry->second = 0;
}

void MatchList_ClearAt(MatchList* list, std::uint32_t n) {
  if (!InRange(list, n)) return;
  MatchEntry_Clear(&list->entries[n]);
  Cleared(list, n);
}

void MatchList_Truncate(MatchList* list) {
  list->count = 0;
  Rewrote(list, kMatchListRewroteAll);
}

std::uint32_t MatchList_CountLive(const MatchList* list) {
  std::uint32_t live = 0;
  for (std::uint32_t i = 0; list->entries != nullptr && i < list->count; ++i) {
    if (!MatchEntry_IsCleared(&list->entries[i])) ++live;
  }
  return live;
}

int MatchList_ForEach(MatchList* list, MatchListCallback callback, void* data) {
  // The count is read once: entries the callback appends are not visited. The block is indexed
  // afresh each time, since an append may move it.
  const std::uint32_t count = list->entries != nullptr ? list->count : 0;
  // The callback may write the entries it is given.
  Rewrote(list, kMatchListRewroteAll);
  for (std::uint32_t i = 0; i < count; ++i) {
    if (MatchEntry_IsCleared(&list->entries[i])) continue;
    if (callback(&list->entries[i], data) == 0) return 0;
  }
  return 1;
}

void MatchList_AppendLive(const MatchList* from, MatchList* to) {
  if (from->entries == nullptr) return;
  const std::uint32_t count = from->count;  // `to` may be `from`
  for (std::uint32_t i = 0; i < count; ++i) {
    // Copied out first because MatchList_Add may move the block when both lists are the same.
    const MatchEntry entry = from->entries[i];
    if (!MatchEntry_IsCleared(&entry)) MatchList_Add(to, &entry);
  }
}

void MatchList_Put(MatchList* list, const MatchEntry* entry) {
  for (std::uint32_t i = list->live_below; list->entries != nullptr && i < list->count; ++i) {
    if (MatchEntry_IsCleared(&list->entries[i])) {
      list->entries[i] = *entry;
      Rewrote(list, i);
      // With entry 1 cleared between live ones and the bound at 1, a live put fills 1 and the
      // bound becomes 2.
      list->live_below = MatchEntry_IsCleared(entry) ? i : i + 1;
      return;
    }
  }
  const bool all_live = !MatchEntry_IsCleared(entry);
  MatchList_Add(list, entry);
  // The scan found no cleared entry, so after a live append the whole list is live.
  if (all_live) list->live_below = list->count;
}
