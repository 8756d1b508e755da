// The candidates of one individual among its neighbours in the name index, and the test for
// related individuals.
#include "app/exchange/merge/match_internal.h"
#include "app/exchange/merge/match_score.h"
#include "app/exchange/merge/merge_context.h"
#include "app/records/family_links.h"
#include "app/records/name_index.h"
#include "app/trees/pedigree/pedigree_walk.h"

namespace {

constexpr int kViewAllIndividuals = 0;

// The name index as the context holds it, read again when it no longer matches the file.
const MatchPeople* IndexCopy(FamilyFile* file, MatchContext* context, std::uint32_t a,
                             std::uint32_t position, std::uint32_t entries) {
  if (context == nullptr || context->people == nullptr || context->file != file) return nullptr;
  MatchPeople& people = *context->people;
  if (people.index_read && (people.index_ids.size() != entries || position >= entries ||
                            people.index_ids[position] != a)) {
    people.index_read = false;
  }
  if (!people.index_read) {
    people.index_ids.resize(entries);
    people.index_kinds.resize(entries);
    for (std::uint32_t q = 0; q < entries; ++q) {
      int kind = 0;
      people.index_ids[q] = NameIndex_GetAt(file, q, kViewAllIndividuals, &kind);
      people.index_kinds[q] = std::uint8_t(kind);
    }
    people.index_read = true;
  }
  return &people;
}

}  // namespace

int Match_NotRelated(MergeContext* merge, std::uint32_t a, std::uint32_t b) {
  FamilyFile* file = merge->file;
  const std::uint32_t n = Ind_GetMarriageCount(file, a);
  for (std::uint32_t i = 1; i <= n; ++i) {
    const std::uint32_t mrg = Ind_GetMarriage(file, a, i);
    if (mrg != 0 && Mrg_GetSpouseOf(file, a, mrg) == b) return 0;
  }
  return PedWalk_IsDirectLine(file, a, b) ? 0 : 1;
}

std::uint32_t Match_FindCandidates(MergeContext* merge, std::uint32_t a, std::uint32_t position,
                                   std::uint32_t* candidates, MatchScore* scores,
                                   std::uint32_t* flags, std::uint32_t capacity,
                                   MatchContext* context) {
  if (capacity == 0) return 0;
  FamilyFile* file = merge->file;
  const std::uint32_t entries = NameIndex_GetCount(file, kViewAllIndividuals);
  std::uint32_t found = 0;
  bool full = capacity <= 1;  // room for the terminator only

  // The index is sorted by surname: each walk ends at the first scored neighbour whose surname
  // no longer shares A's prefix.
  const MatchPeople* index = IndexCopy(file, context, a, position, entries);
  auto visit = [&](std::uint32_t q) -> bool {
    int kind = 0;
    std::uint32_t b;
    if (index != nullptr) {
      b = index->index_ids[q];
      kind = index->index_kinds[q];
    } else {
      b = NameIndex_GetAt(file, q, kViewAllIndividuals, &kind);
    }
    if (kind != 0 || b <= a || b < merge->appendBase) return true;
    std::uint32_t pair_flags = 0;
    int prefix = 0, relatives_veto = 0;
    const MatchScore score =
        Match_Score(file, a, b, context, &pair_flags, &prefix, &relatives_veto);
    if (score == kMatchVeto && !relatives_veto) return prefix != 0;
    if (merge->appendBase == 0 && !Match_NotRelated(merge, a, b)) return prefix != 0;
    if (Match_IsCandidate(score)) {
      candidates[found] = b;
      scores[found] = score;
      flags[found] = pair_flags;
      ++found;
      if (found >= capacity - 1) full = true;
    } else {
      const MatchEntry entry{a, b, score, 0};
      if (relatives_veto) {
        MatchList_Add(merge->lists[kMergeRelativesConflict], &entry);
      } else if (score != kMatchVeto) {
        MatchList_Add(merge->lists[kMergeWeak], &entry);
      }
    }
    return prefix != 0;
  };

  for (std::uint32_t q = position; q > 0 && !full;) {
    if (!visit(--q)) break;
  }
  for (std::uint32_t q = position + 1; q < entries && !full; ++q) {
    if (!visit(q)) break;
  }
  candidates[found] = 0;
  return found;
}
