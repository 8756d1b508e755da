// MatchList: the growable list of pairs (two individuals, or two master sources) with which a
// file merge keeps every candidate pair, its score and the decisions taken about it. Passes walk
// one list by position while adding to another, so entries are never removed from the middle: a
// dropped pair is cleared in place (either record id 0) and every position stays valid.
//
// Storage is one block of fixed 16-byte entries that starts at 1024 entries and grows by 1024
// when only one free slot is left, so one slot is always free after an add.
//
// Invariants: (1) entries == null exactly when capacity == 0; (2) count < capacity whenever
// there is storage; (3) a live entry has both record ids non-zero.
//
// Positions come from other code (the likely-matches dialog of the dialog library chooses the
// positions it reads and writes through the merge's services), so every operation that takes a
// position checks it: a position at or past the count reads as a cleared, zeroed entry and
// writes nothing.
#pragma once

#include <cstdint>

#include "wrapper/error.h"

// MatchScore: the result of every comparison of the scoring and the fact pairing. 0x7FFFFFFF
// rules a pair out (a veto); otherwise bits 0-27 are points and the top four bits are all set
// when the comparison agrees exactly.
using MatchScore = std::uint32_t;
constexpr MatchScore kMatchVeto = 0x7FFFFFFF;
constexpr MatchScore kMatchExactBits = 0xF0000000;
constexpr MatchScore kMatchPointsMask = 0x0FFFFFFF;
// The score of a source pair.
constexpr MatchScore kMatchSourcePair = kMatchExactBits;

inline bool MatchScore_IsVeto(MatchScore s) { return s == kMatchVeto; }
inline bool MatchScore_IsExact(MatchScore s) {
  return s != kMatchVeto && (s & kMatchExactBits) == kMatchExactBits;
}
inline std::uint32_t MatchScore_Points(MatchScore s) { return s & kMatchPointsMask; }

struct MatchEntry {
  std::uint32_t first = 0;   // the record that stays (lower id, or the open file's)
  std::uint32_t second = 0;  // the record merged away when the pair is merged
  MatchScore score = 0;      // 0xF0000000 for source pairs
  std::uint32_t flags = 0;   // kMatch* bits for individual pairs; a whole value for sources
};
static_assert(sizeof(MatchEntry) == 16);

// Flags of individual pairs.
constexpr std::uint32_t kMatchMerged = 0x1;
constexpr std::uint32_t kMatchSkipped = 0x2;
constexpr std::uint32_t kMatchNotesCombined = 0x4;
constexpr std::uint32_t kMatchScrapbooksDiffered = 0x8;
constexpr std::uint32_t kMatchFixedFieldDiffers = 0x20;
constexpr std::uint32_t kMatchUserChoseMerge = 0x40;
constexpr std::uint32_t kMatchMemberDeleted = 0x80;
constexpr std::uint32_t kMatchRejected = 0x100;
// Flags of source pairs (a whole value).
constexpr std::uint32_t kSourcePairUndecided = 0;
constexpr std::uint32_t kSourcePairMerge = 1;
constexpr std::uint32_t kSourcePairKeepApart = 2;

constexpr std::uint32_t kMatchListStep = 1024;
constexpr ErrorCode kErrMatchListAlloc = 406;
constexpr ErrorCode kErrMatchListGrow = 407;

constexpr std::uint32_t kMatchListRewroteAll = 0xFFFFFFFF;
constexpr std::uint32_t kMatchListRecentRewrites = 16;

struct MatchList {
  std::uint32_t capacity = 0;
  std::uint32_t count = 0;  // cleared entries included
  MatchEntry* entries = nullptr;
  // Counts the changes other than appends and clears that may put a pair where another stood
  // (set, put over a cleared entry, truncate, a walk that may write), with the positions of the
  // latest ones (rewrite n at recent[n % 16]; kMatchListRewroteAll: any), so that an index kept
  // beside the list knows what to read again (rename_index.h).
  std::uint32_t rewrites = 0;
  std::uint32_t recent[kMatchListRecentRewrites] = {};
  // Every entry below this position is live: MatchList_Put looks for a cleared one from here on,
  // so that a list filled by puts is not read from its start for each one.
  std::uint32_t live_below = 0;
};

// Storage for 1024 entries (406 when memory is short); count 0. A list that owns storage is
// freed first.
void MatchList_Init(MatchList* list);
void MatchList_Free(MatchList* list);
// Forgets the storage without freeing it: only for a list record that has none yet.
void MatchList_Reset(MatchList* list);
// Appends a copy; makes storage on first use and grows (407) when one free slot is left. A
// failed growth leaves the list as it was.
void MatchList_Add(MatchList* list, const MatchEntry* entry);
// Copies entry n (cleared or not, flags included) and answers 1 when it is live; a position out
// of range copies a zeroed entry and answers 0.
int MatchList_Get(const MatchList* list, std::uint32_t n, MatchEntry* out);
// Overwrites entry n; nothing for a position out of range.
void MatchList_Set(MatchList* list, std::uint32_t n, const MatchEntry* entry);
inline int MatchEntry_IsCleared(const MatchEntry* entry) {
  return entry->first == 0 || entry->second == 0 ? 1 : 0;
}
// Sets both record ids to 0; score and flags stay.
void MatchEntry_Clear(MatchEntry* entry);
void MatchList_ClearAt(MatchList* list, std::uint32_t n);
// Count 0, storage kept.
void MatchList_Truncate(MatchList* list);
inline std::uint32_t MatchList_Count(const MatchList* list) { return list->count; }
std::uint32_t MatchList_CountLive(const MatchList* list);
// Calls callback(entry in place, data) for each live entry among those present when the walk
// starts; a callback answer of 0 stops the walk and the call answers 0, else 1.
using MatchListCallback = int (*)(MatchEntry* entry, void* data);
int MatchList_ForEach(MatchList* list, MatchListCallback callback, void* data);
// Appends a copy of every live entry of `from` to `to`.
void MatchList_AppendLive(const MatchList* from, MatchList* to);
// Overwrites the first cleared entry, or appends when there is none.
void MatchList_Put(MatchList* list, const MatchEntry* entry);
