// Where each individual stands in the lists a merge renames (lists 3, 4 and 5): after every
// merged pair the merged-away individual becomes the kept one in those lists, and a scan of
// lists that hold a pair for most people in the file after every pair made a large merge grow
// with the square of its size.
//
// The index is a hint kept beside the lists: for each individual, the positions whose entry
// held it when they were read. Positions appended since the last look are read then; the
// positions a list rewrote in place since (MatchList::rewrites and recent) are read again, or the
// whole list when it was truncated or more changed than it remembers. Whoever uses a position
// checks the entry still holds the individual, so a stale position costs a look and nothing else.
#pragma once

#include <cstdint>
#include <vector>

struct MatchList;
struct MergeContext;
struct MergeRenameIndex;

// The positions of `list` whose entry may hold `id` (as first member only, or as either, as
// the list was first asked with), taken out of the index; the index is brought up to date with
// the list first.
std::vector<std::uint32_t> RenameIndex_Take(MergeContext* context, MatchList* list,
                                            bool either_member, std::uint32_t id);
// Records that the entry at `position` of `list` now holds `id`.
void RenameIndex_Note(MergeContext* context, const MatchList* list, std::uint32_t id,
                      std::uint32_t position);
void RenameIndex_Free(MergeRenameIndex* index);
