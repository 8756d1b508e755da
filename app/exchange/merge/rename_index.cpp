/*
 * Maps each individual to the list positions that may hold it, so a rename visits those entries
 * and not the whole list. RenameIndex_Take catches the map up with the list, then hands the
 * positions over; RenameIndex_Note files an entry's new holder. A changed entry's old position is
 * not removed, so positions can be stale or repeated.
 */
#include "app/exchange/merge/rename_index.h"

#include <unordered_map>
#include <utility>

#include "app/exchange/merge/match_list.h"
#include "app/exchange/merge/merge_context.h"

// One list's positions by individual; named apart (not file-local) because the index that
// holds these is declared in the header.
struct RenameListIndex {
  const MatchList* list = nullptr;
  bool either_member = false;
  std::uint32_t read = 0;      // positions below this were read
  std::uint32_t rewrites = 0;  // the list's rewrite count when last brought up to date
  std::unordered_map<std::uint32_t, std::vector<std::uint32_t>> positions;

  void Read(std::uint32_t n) {
    const MatchEntry& e = list->entries[n];
    if (MatchEntry_IsCleared(&e)) return;
    positions[e.first].push_back(n);
    if (either_member && e.second != e.first) positions[e.second].push_back(n);
  }
  void Update() {
    const std::uint32_t count = list->entries != nullptr ? list->count : 0;
    // The list remembers its latest rewrites in a ring; once more were made than it holds, the
    // oldest are lost and only a full read will do.
    if (list->rewrites - rewrites > kMatchListRecentRewrites) {
      positions.clear();
      read = 0;
      rewrites = list->rewrites;
    }
    // With 10 rewrites seen and 12 made, slots 10 and 11 modulo the ring size are replayed.
    // Positions at or past read are left to the last loop.
    for (; rewrites != list->rewrites; ++rewrites) {
      const std::uint32_t n = list->recent[rewrites % kMatchListRecentRewrites];
      if (n == kMatchListRewroteAll) {
        positions.clear();
        read = 0;
      } else if (n < read && n < count) {
        Read(n);
      }
    }
    if (read > count) {
      positions.clear();
      read = 0;
    }
    for (; read < count; ++read) Read(read);
  }
};

struct MergeRenameIndex {
  std::vector<RenameListIndex> lists;

  RenameListIndex& For(const MatchList* list, bool either_member) {
    for (RenameListIndex& index : lists) {
      if (index.list == list) return index;
    }
    RenameListIndex& index = lists.emplace_back();
    index.list = list;
    index.either_member = either_member;
    // Nothing is read yet, so the first Update sees the entries as they stand and earlier rewrites
    // need no replay.
    index.rewrites = list->rewrites;
    return index;
  }
};

std::vector<std::uint32_t> RenameIndex_Take(MergeContext* context, MatchList* list,
                                            bool either_member, std::uint32_t id) {
  if (context->renameIndex == nullptr) context->renameIndex = new MergeRenameIndex;
  RenameListIndex& index = context->renameIndex->For(list, either_member);
  index.Update();
  const auto found = index.positions.find(id);
  if (found == index.positions.end()) return {};
  std::vector<std::uint32_t> positions = std::move(found->second);
  index.positions.erase(found);
  return positions;
}

void RenameIndex_Note(MergeContext* context, const MatchList* list, std::uint32_t id,
                      std::uint32_t position) {
  if (context->renameIndex == nullptr) return;
  for (RenameListIndex& index : context->renameIndex->lists) {
    // A position not yet read is left to the next Update, which would otherwise file it twice.
    if (index.list == list && position < index.read) index.positions[id].push_back(position);
  }
}

void RenameIndex_Free(MergeRenameIndex* index) { delete index; }
