// The candidates of one individual among its neighbours in the name index, and the test for
// related individuals.
#include <optional>
#include <vector>

#include "app/exchange/merge/direct_line.h"
#include "app/exchange/merge/match_internal.h"
#include "app/exchange/merge/match_score.h"
#include "app/exchange/merge/merge_context.h"
#include "app/records/family_links.h"
#include "app/records/name_index.h"
#include "app/trees/pedigree/pedigree_walk.h"
#include "wrapper/locale.h"

namespace {

constexpr int kViewAllIndividuals = 0;

// The number of an upper-cased given name (0 for none).
std::uint32_t GivenId(MatchPeople& people, const char* name) {
  if (name[0] == 0) return 0;
  const auto [at, added] =
      people.given_ids.try_emplace(name, std::uint32_t(people.given_texts.size()));
  if (added) people.given_texts.emplace_back(name);
  return at->second;
}

// The name index as the context holds it, read again when it no longer matches the file.
const MatchPeople* IndexCopy(FamilyFile* file, MatchContext* context, std::uint32_t a,
                             std::uint32_t position, std::uint32_t entries) {
  if (context == nullptr || context->people == nullptr || context->file != file) return nullptr;
  MatchPeople& people = *context->people;
  if (people.index_read && (people.index_entries.size() != entries || position >= entries ||
                            people.index_entries[position].id != a)) {
    people.index_read = false;
  }
  if (!people.index_read) {
    people.index_entries.assign(entries, MatchIndexEntry{});
    for (std::uint32_t q = 0; q < entries; ++q) {
      MatchIndexEntry& entry = people.index_entries[q];
      int kind = 0;
      entry.id = NameIndex_GetAt(file, q, kViewAllIndividuals, &kind);
      entry.kind = std::uint8_t(kind);
      if (kind != 0 || entry.id == 0) continue;
      std::optional<MatchPerson> unused;
      const MatchPerson& person = Match_Person(file, context, entry.id, &unused);
      const char* surname = person.surname;
      entry.prefix[0] = surname[0];
      entry.prefix[1] = surname[0] != 0 ? surname[1] : 0;
      entry.prefix[2] = entry.prefix[1] != 0 ? surname[2] : 0;
      entry.first = GivenId(people, person.first);
      entry.middle = GivenId(people, person.middle);
      entry.name = Match_NameClass(context, person);
    }
    people.index_read = true;
  }
  return &people;
}

// Whether the given names of one individual can agree with another's as the name comparison
// tries them (first with first and middle with middle, or the two crossed), answered once per
// given name met during one walk.
class GivenNames {
 public:
  GivenNames(MatchContext* context, const MatchPerson& a) : context_(context), a_(a) {
    const std::size_t n = context->people->given_texts.size();
    first_.assign(n, kUnknown);
    middle_.assign(n, kUnknown);
  }
  bool MayAgree(const MatchIndexEntry& b) {
    const bool a_middle = a_.middle[0] != 0;
    if (Matches(first_, a_.first, b.first) &&
        (!a_middle || b.middle == 0 || Matches(middle_, a_.middle, b.middle))) {
      return true;
    }
    return a_middle && b.middle != 0 && Matches(first_, a_.first, b.middle) &&
           Matches(middle_, a_.middle, b.first);
  }

 private:
  static constexpr std::int8_t kUnknown = -1;
  bool Matches(std::vector<std::int8_t>& known, const char* name, std::uint32_t id) {
    if (id == 0) return false;
    if (id >= known.size()) known.resize(id + 1, kUnknown);
    if (known[id] == kUnknown) {
      known[id] =
          Match_GivenNamesMatch(context_, name, context_->people->given_texts[id].c_str(), a_.sex)
              ? 1
              : 0;
    }
    return known[id] == 1;
  }
  MatchContext* context_;
  const MatchPerson& a_;
  std::vector<std::int8_t> first_, middle_;
};

}  // namespace

int Match_NotRelated(MergeContext* merge, std::uint32_t a, std::uint32_t b) {
  FamilyFile* file = merge->file;
  const std::uint32_t n = Ind_GetMarriageCount(file, a);
  for (std::uint32_t i = 1; i <= n; ++i) {
    const std::uint32_t mrg = Ind_GetMarriage(file, a, i);
    if (mrg != 0 && Mrg_GetSpouseOf(file, a, mrg) == b) return 0;
  }
  const bool direct = merge->lines != nullptr ? MergeLines_IsDirectLine(merge->lines, file, a, b)
                                              : PedWalk_IsDirectLine(file, a, b);
  return direct ? 0 : 1;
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
  // A neighbour that shares A's surname prefix (so the walk goes on past it), whose name is
  // surely not A's and whose given names cannot agree with A's, scores a veto on the names and
  // adds nothing: it is passed over without scoring. Without the program locale the names
  // compare otherwise, and every neighbour is scored.
  const MatchIndexEntry* own = index != nullptr ? &index->index_entries[position] : nullptr;
  const bool large = index != nullptr && index->in_use >= kMatchLargeFile;
  std::optional<GivenNames> given;
  if (own != nullptr && Locale_Id() != 0) {
    std::optional<MatchPerson> unused;
    given.emplace(context, Match_Person(file, context, a, &unused));
  }
  auto passed_over = [&](const MatchIndexEntry& b) {
    if (b.prefix[0] != own->prefix[0]) return false;
    if (large && (b.prefix[1] != own->prefix[1] || b.prefix[2] != own->prefix[2])) return false;
    return Match_NamesSurelyDiffer(own->name, b.name) && !given->MayAgree(b);
  };
  auto visit = [&](std::uint32_t q) -> bool {
    int kind = 0;
    std::uint32_t b;
    if (index != nullptr) {
      const MatchIndexEntry& entry = index->index_entries[q];
      b = entry.id;
      kind = entry.kind;
      if (kind == 0 && b > a && b >= merge->appendBase && given && passed_over(entry)) return true;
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
