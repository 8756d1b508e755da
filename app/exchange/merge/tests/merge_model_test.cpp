// The record merge against a model: a generated tree and a copy of it in one file, the pairs of
// each person and their copy waiting in the likely list, merged one chosen pair at a time with
// the pairs around each merge scored again (so that relatives that became exact merge in the
// same pass). After every pass the checker finds nothing, the individuals alive are exactly
// those never merged away, and the family links are those of a model graph in which every
// merged pair became one person.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <numeric>
#include <set>
#include <tuple>
#include <vector>

#include "app/exchange/merge/match_score.h"
#include "app/exchange/merge/merge_pass.h"
#include "app/exchange/merge/tests/record_merge_fixture.h"
#include "app/store/block.h"
#include "bench/family_gen.h"

namespace {

// (kind, first, second): kind 0 spouses (lower id first), 1 parent and child.
using Link = std::tuple<int, std::uint32_t, std::uint32_t>;

std::set<Link> Links(FamilyFile* file, const std::vector<std::uint32_t>& map) {
  std::set<Link> links;
  auto id = [&](std::uint32_t ind) { return ind < map.size() ? map[ind] : ind; };
  for (std::uint32_t mrg = 1; mrg < Block_GetCount(file); ++mrg) {
    if (!Rec_IsMarriage(file, mrg)) continue;
    const std::uint32_t h = id(Mrg_GetHusband(file, mrg)), w = id(Mrg_GetWife(file, mrg));
    if (h != 0 && w != 0 && h != w) links.insert({0, std::min(h, w), std::max(h, w)});
    for (std::uint32_t c = 1; c <= Mrg_GetChildCount(file, mrg); ++c) {
      const std::uint32_t child = id(Mrg_GetChild(file, mrg, c));
      for (std::uint32_t parent : {h, w}) {
        if (parent != 0 && parent != child) links.insert({1, parent, child});
      }
    }
  }
  return links;
}

class MergeModelTest : public MergeRunTest {
 protected:
  void TearDown() override {
    Match_FreeContext(&scoring_);
    MergeRunTest::TearDown();
  }
  std::uint32_t Find(std::uint32_t ind) {
    while (parent_[ind] != ind) ind = parent_[ind];
    return ind;
  }

  MatchContext scoring_;
  std::vector<std::uint32_t> parent_;
};

TEST_F(MergeModelTest, MergedTreeMatchesTheModelAfterEveryPass) {
  FamilyGenOptions options;
  options.individuals = 120;
  options.seed = 23;
  options.commit_every = 0;
  const std::vector<GeneratedPerson> originals = FillFamilyFile(file_, options);
  const std::vector<GeneratedPerson> copies = FillFamilyFile(file_, options);
  DB_Commit(file_);
  ASSERT_EQ(originals.size(), copies.size());

  const std::uint32_t limit = Ind_Limit(file_);
  parent_.resize(limit);
  std::iota(parent_.begin(), parent_.end(), 0u);
  std::vector<std::uint32_t> identity(parent_);
  const std::set<Link> before = Links(file_, identity);
  std::set<std::uint32_t> alive;
  for (std::uint32_t ind = 1; ind < limit; ++ind) {
    if (Ind_IsLive(file_, ind)) alive.insert(ind);
  }

  MatchList* likely = MergeContext_List(&merge_, kMergeLikely);
  MatchList* exact = MergeContext_List(&merge_, kMergeExact);
  for (std::size_t i = 0; i < originals.size(); ++i) {
    const MatchEntry entry{originals[i].id, copies[i].id, 0, 0};
    MatchList_Add(likely, &entry);
  }
  Match_InitContext(&scoring_, file_);

  FamilyRng rng(5);
  std::vector<std::uint32_t> order(MatchList_Count(likely));
  std::iota(order.begin(), order.end(), 0u);
  for (std::size_t i = order.size(); i > 1; --i)
    std::swap(order[i - 1], order[rng.Below(std::uint32_t(i))]);

  constexpr int kPasses = 30;
  std::uint32_t exact_seen = 0;
  int passes = 0;
  for (std::uint32_t n : order) {
    if (passes == kPasses) break;
    MatchEntry* chosen = &likely->entries[n];
    if (MatchEntry_IsCleared(chosen) || (chosen->flags & kMatchMerged) != 0) continue;
    chosen->flags |= kMatchUserChoseMerge;
    ++passes;
    SCOPED_TRACE("pass " + std::to_string(passes));
    Merge_LikelyPass(&merge_, &scoring_, 0, 0);

    // The model: the chosen pair first, then the exact pairs in the order merged.
    std::vector<MatchEntry> merged;
    if ((likely->entries[n].flags & kMatchMerged) != 0) merged.push_back(likely->entries[n]);
    for (; exact_seen < MatchList_Count(exact); ++exact_seen) {
      const MatchEntry& e = exact->entries[exact_seen];
      if ((e.flags & kMatchMerged) != 0) merged.push_back(e);
    }
    for (const MatchEntry& e : merged) {
      ASSERT_EQ(Find(e.first), e.first);
      ASSERT_EQ(Find(e.second), e.second);
      parent_[e.second] = e.first;
      alive.erase(e.second);
    }

    std::set<std::uint32_t> live;
    for (std::uint32_t ind = 1; ind < limit; ++ind) {
      if (Ind_IsLive(file_, ind)) live.insert(ind);
    }
    EXPECT_EQ(live, alive);
    std::vector<std::uint32_t> model(limit);
    for (std::uint32_t ind = 0; ind < limit; ++ind) model[ind] = Find(ind);
    std::set<Link> expected;
    for (const auto& [kind, a, b] : before) {
      const std::uint32_t x = model[a], y = model[b];
      if (x == y) continue;
      expected.insert(kind == 0 ? Link{0, std::min(x, y), std::max(x, y)} : Link{1, x, y});
    }
    EXPECT_EQ(Links(file_, identity), expected);
    ExpectClean();
    if (HasFailure()) break;
  }
  EXPECT_EQ(passes, kPasses);
  // The relatives of the chosen pairs turned exact and merged without being chosen.
  EXPECT_GT(exact_seen, 0u);
}

}  // namespace
