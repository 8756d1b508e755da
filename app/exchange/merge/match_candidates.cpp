// The candidates of one individual among its neighbours in the name index, and the test for
// related individuals.
#include <algorithm>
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
    people.stretches.built = false;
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
  // Whether a given name may agree with the first given name: MayAgree needs this of the other's
  // first or middle name.
  bool FirstMayAgree(std::uint32_t id) { return Matches(first_, a_.first, id); }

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

enum StretchKeyKind { kKeyFirst = 0, kKeyMiddle = 1, kKeyText = 2, kKeyForm = 3 };

bool SamePrefix(const char* a, const char* b, bool large) {
  return a[0] == b[0] && (!large || (a[1] == b[1] && a[2] == b[2]));
}

const MatchStretches& Stretches(MatchPeople& people, bool large, std::uint32_t base) {
  MatchStretches& s = people.stretches;
  if (s.built && s.large == large && s.base == base) return s;
  s = MatchStretches{};
  s.large = large;
  s.base = base;
  const std::vector<MatchIndexEntry>& entries = people.index_entries;
  s.of.assign(entries.size(), 0);
  s.stretches.emplace_back();
  auto close = [&](std::uint32_t last) {
    MatchStretch& stretch = s.stretches.back();
    stretch.last = last;
    for (int kind = 0; kind < 4; ++kind) {
      stretch.end[kind] = std::uint32_t(s.keys[kind].size());
      // Pushed in position order: a stable sort keeps each name's positions ascending.
      std::stable_sort(
          s.keys[kind].begin() + stretch.begin[kind], s.keys[kind].end(),
          [](const MatchStretchKey& x, const MatchStretchKey& y) { return x.value < y.value; });
    }
    for (int kind : {kKeyFirst, kKeyMiddle}) {
      std::vector<MatchStretchName>& names = s.names[kind];
      stretch.names_begin[kind] = std::uint32_t(names.size());
      for (std::uint32_t k = stretch.begin[kind]; k < stretch.end[kind]; ++k) {
        const std::uint32_t id = std::uint32_t(s.keys[kind][k].value);
        if (names.size() == stretch.names_begin[kind] || names.back().id != id) {
          names.push_back({id, k, k});
        }
        names.back().end = k + 1;
      }
      stretch.names_end[kind] = std::uint32_t(names.size());
    }
  };
  for (std::uint32_t q = 0; q < entries.size(); ++q) {
    const MatchIndexEntry& e = entries[q];
    if (e.kind == 0 && e.id != 0 && e.id >= base) {
      if (s.stretches.back().has_prefix &&
          !SamePrefix(s.stretches.back().prefix, e.prefix, large)) {
        close(q - 1);
        MatchStretch next;
        next.first = q;
        for (int kind = 0; kind < 4; ++kind) next.begin[kind] = std::uint32_t(s.keys[kind].size());
        s.stretches.push_back(next);
      }
      MatchStretch& stretch = s.stretches.back();
      if (!stretch.has_prefix) {
        stretch.has_prefix = true;
        std::copy(e.prefix, e.prefix + 3, stretch.prefix);
      }
      if (e.first != 0) s.keys[kKeyFirst].push_back({e.first, q});
      if (e.middle != 0) s.keys[kKeyMiddle].push_back({e.middle, q});
      s.keys[kKeyText].push_back({e.name.text, q});
      s.keys[kKeyForm].push_back({e.name.form, q});
    }
    s.of[q] = std::uint32_t(s.stretches.size() - 1);
  }
  close(entries.empty() ? 0 : std::uint32_t(entries.size() - 1));
  s.built = true;
  return s;
}

// The positions from..to (ascending) of the stretch whose entries the walk of `own` must look
// at: every other one has a name that surely differs and given names that cannot agree (a name
// that may be the same has the same text or the same surname-first key; given names that may
// agree have one whose first name may agree with own's first).
std::vector<std::uint32_t> MayAgreeIn(const MatchStretches& s, const MatchStretch& stretch,
                                      const MatchIndexEntry& own, GivenNames& given,
                                      std::uint32_t from, std::uint32_t to) {
  std::vector<std::uint32_t> out;
  if (from > to) return out;
  auto slice = [&](int kind) {
    const MatchStretchKey* keys = s.keys[kind].data();
    return std::pair{keys + stretch.begin[kind], keys + stretch.end[kind]};
  };
  auto by_value = [](const MatchStretchKey& k, std::uint64_t v) { return k.value < v; };
  // The positions from..to of keys [at, stop), which hold one value with positions ascending.
  auto take = [&](const MatchStretchKey* at, const MatchStretchKey* stop) {
    at = std::lower_bound(at, stop, from, [](const MatchStretchKey& k, std::uint32_t position) {
      return k.position < position;
    });
    for (; at != stop && at->position <= to; ++at) out.push_back(at->position);
  };
  for (int kind : {kKeyText, kKeyForm}) {
    const std::uint64_t value = kind == kKeyText ? own.name.text : own.name.form;
    const auto [begin, end] = slice(kind);
    const MatchStretchKey* at = std::lower_bound(begin, end, value, by_value);
    const MatchStretchKey* stop = std::upper_bound(
        at, end, value, [](std::uint64_t v, const MatchStretchKey& k) { return v < k.value; });
    take(at, stop);
  }
  for (int kind : {kKeyFirst, kKeyMiddle}) {
    const MatchStretchKey* keys = s.keys[kind].data();
    for (std::uint32_t n = stretch.names_begin[kind]; n < stretch.names_end[kind]; ++n) {
      const MatchStretchName& name = s.names[kind][n];
      if (given.FirstMayAgree(name.id)) take(keys + name.begin, keys + name.end);
    }
  }
  std::sort(out.begin(), out.end());
  out.erase(std::unique(out.begin(), out.end()), out.end());
  return out;
}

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

  // In an append, the stretch of the index around A whose newcomers share A's surname prefix is
  // walked through the entries that may agree with A alone: the rest would be passed over one by
  // one, and a stretch grows with the file. The walk goes on past the stretch as before.
  const MatchStretches* stretches = nullptr;
  const MatchStretch* stretch = nullptr;
  if (given && merge->appendBase > a) {
    stretches = &Stretches(*context->people, large, merge->appendBase);
    stretch = &stretches->stretches[stretches->of[position]];
    if (stretch->has_prefix && !SamePrefix(stretch->prefix, own->prefix, large)) stretch = nullptr;
  }
  auto may_agree = [&](std::uint32_t from, std::uint32_t to) {
    if (!stretch->has_prefix) return std::vector<std::uint32_t>{};
    return MayAgreeIn(*stretches, *stretch, *own, *given, from, to);
  };

  bool stopped = false;
  std::uint32_t q = position;
  if (stretch != nullptr) {
    const std::vector<std::uint32_t> below = position > stretch->first
                                                 ? may_agree(stretch->first, position - 1)
                                                 : std::vector<std::uint32_t>{};
    for (auto at = below.rbegin(); at != below.rend() && !full && !stopped; ++at) {
      stopped = !visit(*at);
    }
    q = stretch->first;
  }
  for (; !stopped && q > 0 && !full;) {
    if (!visit(--q)) break;
  }
  stopped = false;
  q = position + 1;
  if (stretch != nullptr) {
    const std::vector<std::uint32_t> above = may_agree(position + 1, stretch->last);
    for (auto at = above.begin(); at != above.end() && !full && !stopped; ++at) {
      stopped = !visit(*at);
    }
    q = stretch->last + 1;
  }
  for (; !stopped && q < entries && !full; ++q) {
    if (!visit(q)) break;
  }
  candidates[found] = 0;
  return found;
}
