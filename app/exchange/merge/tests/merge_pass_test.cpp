// The merge passes: exact pairs merged once, chosen likely pairs merged with the pairs that
// became exact around them, pairs that turned related refused with one message, and pairs that
// fell below the threshold dropped.
#include "app/exchange/merge/merge_pass.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "app/exchange/merge/direct_line.h"
#include "app/exchange/merge/match_score.h"
#include "app/exchange/merge/tests/record_merge_fixture.h"
#include "app/trees/pedigree/pedigree_walk.h"
#include "bench/family_gen.h"

namespace {

class MergePassTest : public MergeRunTest {
 protected:
  void TearDown() override {
    Match_FreeContext(&scoring_);
    MergeRunTest::TearDown();
  }
  MatchContext* Scoring() {
    Match_FreeContext(&scoring_);
    Match_InitContext(&scoring_, file_);
    return &scoring_;
  }
  void Add(MergeListIndex which, std::uint32_t first, std::uint32_t second,
           std::uint32_t flags = 0) {
    const MatchEntry entry{first, second, 0, flags};
    MatchList_Add(MergeContext_List(&merge_, which), &entry);
  }
  MatchEntry At(MergeListIndex which, std::uint32_t n) {
    MatchEntry entry;
    MatchList_Get(MergeContext_List(&merge_, which), n, &entry);
    return entry;
  }
  MatchScore Score(std::uint32_t a, std::uint32_t b) {
    std::uint32_t flags = 0;
    return Match_Score(file_, a, b, Scoring(), &flags, nullptr, nullptr);
  }

  MatchContext scoring_;
};

TEST_F(MergePassTest, AMergedPairMakesItsSpousesExactInTheSamePass) {
  // Two copies of a couple; the second husband's surname is spelt differently, so neither the
  // husbands nor, through them, the wives are exact at first.
  const std::uint32_t h1 = Person("John Smith", kSexMale, 1850);
  const std::uint32_t w1 = Person("Mary Jones", kSexFemale, 1852);
  const std::uint32_t h2 = Person("John Smyth", kSexMale, 1850);
  const std::uint32_t w2 = Person("Mary Jones", kSexFemale, 1852);
  const std::uint32_t m1 = Marry(h1, w1);
  Marry(h2, w2);
  // Someone who has nothing in common with w1: the pair is dropped when w1's pairs are scored
  // again.
  const std::uint32_t stranger = Person("Zed Quill", kSexFemale, 1700);
  ASSERT_FALSE(MatchScore_IsExact(Score(h1, h2)));
  ASSERT_FALSE(MatchScore_IsExact(Score(w1, w2))) << std::hex << Score(w1, w2);

  Add(kMergeLikely, h1, h2, kMatchUserChoseMerge);
  Add(kMergeLikely, w1, w2);
  Add(kMergeLikely, w1, stranger);
  EXPECT_EQ(Merge_LikelyPass(&merge_, Scoring(), 0, 0), 1);

  EXPECT_FALSE(Ind_IsLive(file_, h2));
  EXPECT_FALSE(Ind_IsLive(file_, w2));
  EXPECT_TRUE(Ind_IsLive(file_, stranger));
  EXPECT_EQ(Marriages(h1), std::vector<std::uint32_t>{m1});
  EXPECT_EQ(Marriages(w1), std::vector<std::uint32_t>{m1});
  EXPECT_EQ(At(kMergeLikely, 0).flags & kMatchMerged, kMatchMerged);
  // The wives' pair went to the exact list and was merged there; the stranger's pair was
  // dropped.
  EXPECT_TRUE(MatchEntry_IsCleared(&merge_.lists[kMergeLikely]->entries[1]));
  EXPECT_TRUE(MatchEntry_IsCleared(&merge_.lists[kMergeLikely]->entries[2]));
  EXPECT_EQ(At(kMergeExact, 0).first, w1);
  EXPECT_EQ(At(kMergeExact, 0).flags & kMatchMerged, kMatchMerged);
  EXPECT_TRUE(messages_.empty());
  ExpectClean();
}

TEST_F(MergePassTest, ChosenPairsThatBecameRelatedAreRefusedWithOneMessage) {
  const std::uint32_t father = Person("John Smith", kSexMale, 1850);
  const std::uint32_t son = Person("John Smith", kSexMale, 1880);
  const std::uint32_t wife = Person("Mary Jones", kSexFemale, 1852);
  const std::uint32_t m = Marry(father, wife);
  Child(m, son);
  Add(kMergeLikely, father, son, kMatchUserChoseMerge);
  Add(kMergeLikely, father, wife, kMatchUserChoseMerge);
  Add(kMergeLikely, son, wife, kMatchRejected);
  Merge_LikelyPass(&merge_, Scoring(), 0, 0);
  for (std::uint32_t ind : {father, son, wife}) EXPECT_TRUE(Ind_IsLive(file_, ind));
  EXPECT_EQ(MatchList_CountLive(MergeContext_List(&merge_, kMergeLikely)), 0u);
  EXPECT_EQ(MatchList_CountLive(MergeContext_List(&merge_, kMergeRelativesConflict)), 3u);
  EXPECT_EQ(messages_.size(), 1u);
}

TEST_F(MergePassTest, ThePassesDirectLineAnswersAsThePedigreeWalkDoes) {
  // Three generations, a stranger, a family of unknown parents, and a line that meets itself: X
  // is Y's father and Y is X's, and Z is Y's child.
  const std::uint32_t g = Person("George Kerr", kSexMale, 1800);
  const std::uint32_t gm = Person("Grace Lyle", kSexFemale, 1802);
  const std::uint32_t p = Person("Peter Kerr", kSexMale, 1830);
  const std::uint32_t m = Person("Mary Moss", kSexFemale, 1832);
  const std::uint32_t c1 = Person("Carl Kerr", kSexMale, 1860);
  const std::uint32_t c2 = Person("Cora Kerr", kSexFemale, 1862);
  const std::uint32_t u = Person("Uriah Vane", kSexMale, 1830);
  const std::uint32_t s1 = Person("Sam Orr", kSexMale, 1870);
  const std::uint32_t s2 = Person("Sue Orr", kSexFemale, 1872);
  const std::uint32_t x = Person("Xan Roe", kSexMale, 1700);
  const std::uint32_t y = Person("Yan Roe", kSexMale, 1730);
  const std::uint32_t z = Person("Zoe Roe", kSexFemale, 1760);
  Child(Marry(g, gm), p);
  const std::uint32_t family = Marry(p, m);
  Child(family, c1);
  Child(family, c2);
  const std::uint32_t orphans = Marry(0, 0);
  Child(orphans, s1);
  Child(orphans, s2);
  const std::uint32_t of_x = Marry(x, 0);
  const std::uint32_t of_y = Marry(y, 0);
  Child(of_x, y);
  Child(of_y, x);
  Child(of_y, z);
  const std::vector<std::uint32_t> people = {g, gm, p, m, c1, c2, u, s1, s2, x, y, z};
  MergeLinesScope lines(&merge_);
  for (int round = 0; round < 2; ++round) {  // the second round reads the links kept
    for (std::uint32_t a : people) {
      for (std::uint32_t b : people) {
        EXPECT_EQ(MergeLines_IsDirectLine(merge_.lines, file_, a, b),
                  PedWalk_IsDirectLine(file_, a, b))
            << a << " " << b;
      }
    }
  }
  EXPECT_TRUE(MergeLines_IsDirectLine(merge_.lines, file_, c2, g));
  EXPECT_FALSE(MergeLines_IsDirectLine(merge_.lines, file_, c1, c2));
  EXPECT_FALSE(MergeLines_IsDirectLine(merge_.lines, file_, s1, s2));
  // Z's line goes up through Y, whom the walk from X reaches first.
  EXPECT_TRUE(MergeLines_IsDirectLine(merge_.lines, file_, x, z));
}

TEST_F(MergePassTest, APairThatAnEarlierMergeOfThePassPutInOneLineIsNotMerged) {
  // W is X's father; X's copy X2 has no parents but a daughter Z2. Once X2 is merged into X,
  // W is Z2's grandfather.
  const std::uint32_t w = Person("Walter Hale", kSexMale, 1800);
  const std::uint32_t x = Person("Xavier Hale", kSexMale, 1830);
  const std::uint32_t x2 = Person("Xavier Hale", kSexMale, 1830);
  const std::uint32_t z2 = Person("Zena Hale", kSexFemale, 1860);
  Child(Marry(w, 0), x);
  Child(Marry(x2, 0), z2);
  // The first pair is a father and his daughter: refused, after its test has gone up Z2's line.
  Add(kMergeExact, x2, z2);
  Add(kMergeExact, x, x2);
  Add(kMergeExact, w, z2);
  Merge_ExactPass(&merge_, Scoring(), 0, 0);
  EXPECT_EQ(At(kMergeExact, 0).flags & kMatchMerged, 0u);
  EXPECT_EQ(At(kMergeExact, 1).flags & kMatchMerged, kMatchMerged);
  EXPECT_FALSE(Ind_IsLive(file_, x2));
  EXPECT_EQ(At(kMergeExact, 2).flags & kMatchMerged, 0u);
  EXPECT_TRUE(Ind_IsLive(file_, w));
  EXPECT_TRUE(Ind_IsLive(file_, z2));
  ExpectClean();
}

TEST_F(MergePassTest, ASecondExactPassTakesOnlyTheNewPairs) {
  const std::uint32_t a1 = Person("Ann Lee", kSexFemale, 1900);
  const std::uint32_t a2 = Person("Ann Lee", kSexFemale, 1900);
  const std::uint32_t b1 = Person("Bob Lee", kSexMale, 1901);
  const std::uint32_t b2 = Person("Bob Lee", kSexMale, 1901);
  Add(kMergeExact, a1, a2);
  Merge_ExactPass(&merge_, Scoring(), 0, 0);
  EXPECT_FALSE(Ind_IsLive(file_, a2));
  EXPECT_EQ(merge_.exactResume, 1u);
  // A pair naming the merged-away individual again, and a new pair.
  Add(kMergeExact, a2, b1);
  Add(kMergeExact, b1, b2);
  Merge_ExactPass(&merge_, Scoring(), 0, 0);
  EXPECT_FALSE(Ind_IsLive(file_, b2));
  EXPECT_TRUE(Ind_IsLive(file_, b1));
  EXPECT_EQ(At(kMergeExact, 1).flags, kMatchMemberDeleted);
  EXPECT_EQ(At(kMergeExact, 2).flags & kMatchMerged, kMatchMerged);
  EXPECT_EQ(merge_.exactResume, 3u);
  ExpectClean();
}

TEST_F(MergePassTest, RenamingKeepsLaterDecisionsOnTheSurvivor) {
  Add(kMergeWeak, 7, 9);
  Add(kMergeRelativesConflict, 9, 12);
  Add(kMergeParentChoices, 9, 3);
  Add(kMergeParentChoices, 4, 9);
  Merge_RenameInLists(&merge_, 9, 5);
  EXPECT_EQ(At(kMergeWeak, 0).second, 5u);
  EXPECT_EQ(At(kMergeRelativesConflict, 0).first, 5u);
  EXPECT_TRUE(MatchEntry_IsCleared(&merge_.lists[kMergeParentChoices]->entries[0]));
  EXPECT_EQ(At(kMergeParentChoices, 1).second, 9u);
}

// The rename finds entries through an index kept beside the lists; whatever else writes the
// lists meanwhile (appends, sets, puts into cleared entries, clears, truncation), the lists come
// out as a plain scan of every entry after each rename would leave them.
TEST_F(MergePassTest, RenamingAgreesWithAScanOfEveryEntry) {
  using Model = std::vector<MatchEntry>;
  auto scan_rename = [](Model(&model)[3], std::uint32_t away, std::uint32_t kept) {
    for (int l : {0, 1}) {
      for (MatchEntry& e : model[l]) {
        if (MatchEntry_IsCleared(&e)) continue;
        if (e.first == away) e.first = kept;
        if (e.second == away) e.second = kept;
      }
    }
    for (MatchEntry& e : model[2]) {
      if (!MatchEntry_IsCleared(&e) && e.first == away) MatchEntry_Clear(&e);
    }
  };
  const MergeListIndex which[3] = {kMergeWeak, kMergeRelativesConflict, kMergeParentChoices};
  for (std::uint64_t seed : {1u, 2u, 3u}) {
    SCOPED_TRACE(seed);
    MergeContext_Free(&merge_);
    MergeContext_Init(&merge_, nullptr, nullptr, file_);
    MergeContext_InitLists(&merge_);
    Model model[3];
    FamilyRng rng(seed);
    auto id = [&] { return rng.Chance(5) ? 0u : 1 + rng.Below(12); };
    for (int step = 0; step < 3000; ++step) {
      const int l = int(rng.Below(3));
      MatchList* list = MergeContext_List(&merge_, which[l]);
      const MatchEntry entry{id(), id(), rng.Below(50), 0};
      const std::uint32_t at = rng.Below(std::uint32_t(model[l].size()) + 1);
      switch (rng.Below(20)) {
        case 0:
        case 1:
          MatchList_Set(list, at, &entry);
          if (at < model[l].size()) model[l][at] = entry;
          break;
        case 2: {
          MatchList_Put(list, &entry);
          auto cleared = std::find_if(model[l].begin(), model[l].end(),
                                      [](const MatchEntry& e) { return MatchEntry_IsCleared(&e); });
          if (cleared != model[l].end()) {
            *cleared = entry;
          } else {
            model[l].push_back(entry);
          }
          break;
        }
        case 3:
          MatchList_ClearAt(list, at);
          if (at < model[l].size()) MatchEntry_Clear(&model[l][at]);
          break;
        case 4:
          if (rng.Chance(10)) {
            MatchList_Truncate(list);
            model[l].clear();
          }
          break;
        case 5:
        case 6:
        case 7:
        case 8:
        case 9: {
          const std::uint32_t away = id(), kept = id();
          Merge_RenameInLists(&merge_, away, kept);
          scan_rename(model, away, kept);
          break;
        }
        default:
          MatchList_Add(list, &entry);
          model[l].push_back(entry);
      }
      for (int k = 0; k < 3; ++k) {
        MatchList* got = MergeContext_List(&merge_, which[k]);
        ASSERT_EQ(MatchList_Count(got), model[k].size()) << "list " << which[k] << " step " << step;
        for (std::uint32_t i = 0; i < model[k].size(); ++i) {
          const MatchEntry& e = got->entries[i];
          ASSERT_TRUE(e.first == model[k][i].first && e.second == model[k][i].second)
              << "list " << which[k] << " entry " << i << " step " << step;
        }
      }
    }
  }
}

}  // namespace
