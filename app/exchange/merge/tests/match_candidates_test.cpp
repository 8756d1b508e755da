// Candidates among name-index neighbours on a generated 10,000-person tree appended to a copy of
// itself: every copy of an individual with a name and a complete birth date is found as an
// exact pair of its original, and no pair ever joins spouses or a person and an ancestor.
#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "app/exchange/merge/tests/merge_fixture.h"
#include "app/records/ind_record.h"
#include "app/records/name_index.h"
#include "app/store/transaction.h"
#include "bench/family_gen.h"

namespace {

using Pair = std::pair<std::uint32_t, std::uint32_t>;

class MatchCandidatesTest : public MergeFamilyTest {
 protected:
  void SetUp() override {
    MergeFamilyTest::SetUp();
    FamilyGenOptions options;
    options.individuals = 10000;
    options.seed = 81;
    options.commit_every = 2500;
    originals_ = FillFamilyFile(file_, options);
    copies_ = FillFamilyFile(file_, options);  // the same people drawn again: a copy
    DB_Commit(file_);
    ASSERT_EQ(originals_.size(), copies_.size());
    base_ = copies_.front().id;
    ASSERT_GT(base_, originals_.back().id);
  }
  void TearDown() override {
    MergeContext_Free(&merge_);
    MergeFamilyTest::TearDown();
  }

  // Every pair the candidate search finds for the individuals below `bound`, with its score.
  // read_first: everybody is read into the context before the search, in id order.
  std::map<Pair, MatchScore> FindAll(std::uint32_t append_base, std::uint32_t bound,
                                     bool read_first = false) {
    MergeContext_Free(&merge_);
    MergeContext_Init(&merge_, nullptr, nullptr, file_);
    merge_.appendBase = append_base;
    MergeContext_InitLists(&merge_);
    MatchContext* context = Context();
    if (read_first) Match_ReadIndividuals(context);
    std::map<Pair, MatchScore> found;
    std::uint32_t ids[kMatchCandidateCapacity];
    MatchScore scores[kMatchCandidateCapacity];
    std::uint32_t flags[kMatchCandidateCapacity];
    const std::uint32_t entries = NameIndex_GetCount(file_, 0);
    for (std::uint32_t j = 0; j < entries; ++j) {
      int kind = 0;
      const std::uint32_t a = NameIndex_GetAt(file_, j, 0, &kind);
      if (kind != 0 || a >= bound) continue;
      const std::uint32_t n =
          Match_FindCandidates(&merge_, a, j, ids, scores, flags, kMatchCandidateCapacity, context);
      EXPECT_LT(n, kMatchCandidateCapacity);
      EXPECT_EQ(ids[n], 0u);
      for (std::uint32_t k = 0; k < n; ++k) {
        EXPECT_TRUE(Match_IsCandidate(scores[k]));
        found[{a, ids[k]}] = scores[k];
      }
    }
    return found;
  }

  // Ancestors by a walk of our own up the parent families.
  std::set<std::uint32_t> Ancestors(std::uint32_t ind) {
    std::set<std::uint32_t> seen;
    std::vector<std::uint32_t> todo{ind};
    while (!todo.empty()) {
      const std::uint32_t x = todo.back();
      todo.pop_back();
      const std::uint32_t n = Ind_GetParentsCount(file_, x);
      for (std::uint32_t i = 1; i <= n; ++i) {
        const std::uint32_t family = Ind_GetParents(file_, x, i);
        for (std::uint32_t p : {Mrg_GetHusband(file_, family), Mrg_GetWife(file_, family)}) {
          if (p != 0 && seen.insert(p).second) todo.push_back(p);
        }
      }
    }
    return seen;
  }
  bool Spouses(std::uint32_t a, std::uint32_t b) {
    const std::uint32_t n = Ind_GetMarriageCount(file_, a);
    for (std::uint32_t i = 1; i <= n; ++i) {
      if (Mrg_GetSpouseOf(file_, a, Ind_GetMarriage(file_, a, i)) == b) return true;
    }
    return false;
  }

  std::vector<GeneratedPerson> originals_, copies_;
  std::uint32_t base_ = 0;
  MergeContext merge_;
};

TEST_F(MatchCandidatesTest, EveryCopyIsFoundAsAnExactPairAndNoPairIsRelated) {
  // The appended file: each individual of the open file against the copies.
  const std::map<Pair, MatchScore> found = FindAll(base_, base_);
  std::uint32_t checked = 0;
  for (std::size_t i = 0; i < originals_.size(); ++i) {
    const std::uint32_t a = originals_[i].id, b = copies_[i].id;
    std::optional<MatchPerson> scratch;
    const MatchPerson& p = Match_Person(file_, nullptr, a, &scratch);
    if (p.name_empty || !DateIsComplete(p.birth)) continue;
    ++checked;
    auto it = found.find({a, b});
    ASSERT_NE(it, found.end()) << "copy " << b << " of " << a << " not found";
    EXPECT_TRUE(MatchScore_IsExact(it->second)) << a << " " << b << " " << std::hex << it->second;
  }
  EXPECT_GT(checked, originals_.size() / 2);
  for (const auto& [pair, score] : found) {
    EXPECT_LT(pair.first, base_);
    EXPECT_GE(pair.second, base_);
  }
  // Pairs below the threshold went to the weak list; none to the relatives list, since no
  // original is related to a copy and every copy's family is an exact copy.
  EXPECT_GT(MatchList_CountLive(merge_.lists[kMergeWeak]), 0u);

  // Duplicates inside the whole file (no append base), for the oldest quarter of the open
  // file's people (their walks pass the rest too): a person and an ancestor, or two spouses,
  // are never offered, however alike.
  const std::uint32_t bound = originals_[originals_.size() / 4].id;
  const std::map<Pair, MatchScore> duplicates = FindAll(0, bound, true);
  EXPECT_GT(duplicates.size(), found.size() / 8);
  // Every original of that quarter still finds its copy, read ahead or not.
  for (const auto& [pair, score] : found) {
    if (pair.first >= bound) continue;
    auto same = duplicates.find(pair);
    ASSERT_NE(same, duplicates.end()) << pair.first;
    EXPECT_EQ(same->second, score) << pair.first;
  }
  for (const auto& [pair, score] : duplicates) {
    const auto [a, b] = pair;
    EXPECT_LT(a, b);
    EXPECT_FALSE(Spouses(a, b)) << a << " " << b;
    EXPECT_FALSE(Spouses(b, a)) << a << " " << b;
    EXPECT_EQ(Ancestors(a).count(b), 0u) << a << " " << b;
    EXPECT_EQ(Ancestors(b).count(a), 0u) << a << " " << b;
  }
}

}  // namespace

// The walk passes over neighbours whose names cannot agree without scoring them; every
// neighbour whose name may agree (the same name in other capitals, the given names crossed, an
// initial, an equivalent, a close surname) must still be scored and land in the
// candidates or the weak list, exactly as scoring every neighbour would place it. In a small
// file and in one large enough for the three-letter surname prefix.
class CandidateWalkTest : public MergeFamilyTest {
 protected:
  void TearDown() override {
    MergeContext_Free(&merge_);
    MergeFamilyTest::TearDown();
  }
  MergeContext merge_;
};

TEST_F(CandidateWalkTest, NeighboursWhoseNamesMayAgreeAreAllScored) {
  const PackedDate born = DateSet(1850, 3, 4, 0);
  const std::uint32_t a = Person("Abraham Henry Smith", kSexMale, born);
  const std::vector<const char*> may_agree = {
      "Abraham Henry Smith", "ABRAHAM HENRY SMITH", "Henry Abraham Smith", "A. Smith",
      "Abe Smith",           "Abraham Smithe",      "Abraham Smith"};
  std::set<std::uint32_t> agreeing;
  for (const char* name : may_agree) agreeing.insert(Person(name, kSexMale, born));
  static const char* const kOthers[] = {"Zachary", "Walter", "Henry", "Hugh", "Bernard", "Amos"};
  static const char* const kSurnames[] = {"Smith", "Smithson", "Smits", "Jones"};
  for (const bool large : {false, true}) {
    SCOPED_TRACE(large ? "large file" : "small file");
    const std::uint32_t people = large ? kMatchLargeFile + 50 : 60;
    for (std::uint32_t i = Ind_InUseCount(file_); i < people; ++i) {
      const std::string name = std::string(kOthers[i % 6]) + " " + kSurnames[(i / 6) % 4];
      Person(name.c_str(), kSexMale, born);
    }
    DB_Commit(file_);
    MatchContext* context = Context();
    Match_ReadIndividuals(context);

    // What scoring every neighbour of A's surname prefix gives.
    std::set<std::uint32_t> expected;
    for (std::uint32_t b = a + 1; b < Ind_Limit(file_); ++b) {
      std::optional<MatchPerson> scratch;
      if (Match_Person(file_, context, b, &scratch).surname[0] != 'S') continue;
      if (Match_Score(file_, a, b, context, nullptr, nullptr, nullptr) != kMatchVeto) {
        expected.insert(b);
      }
    }
    for (std::uint32_t b : agreeing) EXPECT_EQ(expected.count(b), 1u) << b;

    std::uint32_t position = 0;
    for (std::uint32_t j = 0, n = NameIndex_GetCount(file_, 0); j < n; ++j) {
      int kind = 0;
      if (NameIndex_GetAt(file_, j, 0, &kind) == a && kind == 0) position = j;
    }
    // The duplicates of one file, and an append in which everyone after A came in: there the
    // walk looks only at the entries of A's stretch whose names may agree.
    for (const std::uint32_t append_base : {0u, a + 1}) {
      SCOPED_TRACE(append_base != 0 ? "append" : "duplicates");
      MergeContext_Free(&merge_);
      MergeContext_Init(&merge_, nullptr, nullptr, file_);
      merge_.appendBase = append_base;
      MergeContext_InitLists(&merge_);
      std::uint32_t ids[kMatchCandidateCapacity];
      MatchScore scores[kMatchCandidateCapacity];
      std::uint32_t flags[kMatchCandidateCapacity];
      const std::uint32_t n = Match_FindCandidates(&merge_, a, position, ids, scores, flags,
                                                   kMatchCandidateCapacity, context);
      std::set<std::uint32_t> walked(ids, ids + n);
      for (MergeListIndex which : {kMergeWeak, kMergeRelativesConflict}) {
        MatchList* list = merge_.lists[which];
        for (std::uint32_t i = 0; i < MatchList_Count(list); ++i)
          walked.insert(list->entries[i].second);
      }
      EXPECT_EQ(walked, expected);
    }
  }
}
