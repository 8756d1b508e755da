// MatchList against a plain vector of entries: random adds, clears, puts, sets and walks, with
// the growth points and the positions that come from outside checked on the way.
#include "app/exchange/merge/match_list.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "app/exchange/merge/merge_context.h"
#include "wrapper/memory.h"

namespace {

bool Cleared(const MatchEntry& e) { return e.first == 0 || e.second == 0; }

// The model: the entries in order, cleared ones included.
void ExpectSame(const MatchList& list, const std::vector<MatchEntry>& model) {
  ASSERT_EQ(MatchList_Count(&list), model.size());
  std::uint32_t live = 0;
  for (std::uint32_t i = 0; i < model.size(); ++i) {
    MatchEntry out{9, 9, 9, 9};
    const int got = MatchList_Get(&list, i, &out);
    EXPECT_EQ(got, Cleared(model[i]) ? 0 : 1) << i;
    EXPECT_EQ(out.first, model[i].first) << i;
    EXPECT_EQ(out.second, model[i].second) << i;
    EXPECT_EQ(out.score, model[i].score) << i;
    EXPECT_EQ(out.flags, model[i].flags) << i;  // flags of cleared entries are read too
    if (!Cleared(model[i])) ++live;
  }
  EXPECT_EQ(MatchList_CountLive(&list), live);
  // One slot is always free after an add.
  if (list.entries != nullptr) {
    EXPECT_LT(list.count, list.capacity);
  }
}

TEST(MatchListTest, GrowsByBlocksKeepingOneSlotFree) {
  MatchList list;
  MatchList_Init(&list);
  EXPECT_EQ(list.capacity, 1024u);
  const MatchEntry e{1, 2, 3, 4};
  MatchEntry* first_block = list.entries;
  for (int i = 0; i < 1023; ++i) MatchList_Add(&list, &e);
  EXPECT_EQ(list.capacity, 1024u) << "the first 1023 adds fit";
  EXPECT_EQ(list.entries, first_block);
  MatchList_Add(&list, &e);
  EXPECT_EQ(list.capacity, 2048u) << "the 1024th add finds one free slot and grows first";
  EXPECT_EQ(list.count, 1024u);
  MatchList_Free(&list);
  EXPECT_EQ(list.entries, nullptr);
  EXPECT_EQ(list.capacity, 0u);
  EXPECT_EQ(list.count, 0u);
}

TEST(MatchListTest, PositionsOutOfRangeReadClearedAndWriteNothing) {
  MatchList list;
  MatchList_Reset(&list);
  MatchEntry out{7, 7, 7, 7};
  EXPECT_EQ(MatchList_Get(&list, 0, &out), 0) << "no storage yet";
  EXPECT_EQ(out.first, 0u);
  EXPECT_EQ(out.flags, 0u);

  const MatchEntry e{5, 6, 0xF000000C, kMatchUserChoseMerge};
  MatchList_Add(&list, &e);
  MatchList_Add(&list, &e);
  const MatchEntry other{8, 9, 1, 1};
  for (std::uint32_t n : {2u, 3u, 1023u, 1024u, 0xFFFFFFFFu}) {
    out = MatchEntry{7, 7, 7, 7};
    EXPECT_EQ(MatchList_Get(&list, n, &out), 0) << n;
    EXPECT_EQ(out.first, 0u) << n;
    EXPECT_EQ(out.second, 0u) << n;
    EXPECT_EQ(out.score, 0u) << n;
    MatchList_Set(&list, n, &other);
    MatchList_ClearAt(&list, n);
  }
  EXPECT_EQ(list.count, 2u);
  EXPECT_EQ(MatchList_CountLive(&list), 2u);
  // The slots past the count were never written.
  EXPECT_EQ(list.entries[2].first, 0u);
  EXPECT_EQ(list.entries[3].first, 0u);
  MatchList_Free(&list);
}

TEST(MatchListTest, WalksVisitLiveEntriesPresentAtTheStart) {
  MatchList list;
  MatchList_Reset(&list);
  EXPECT_EQ(MatchList_ForEach(
                &list, [](MatchEntry*, void*) { return 0; }, nullptr),
            1)
      << "no storage: nothing to visit";
  for (std::uint32_t i = 1; i <= 5; ++i) {
    const MatchEntry e{i, i + 100, i, 0};
    MatchList_Add(&list, &e);
  }
  MatchList_ClearAt(&list, 1);
  MatchList_ClearAt(&list, 3);

  // A callback that appends to the list it walks: the new entries are not visited, and the walk
  // survives the block moving when the list grows.
  struct Walk {
    MatchList* list;
    std::vector<std::uint32_t> seen;
  } walk{&list, {}};
  EXPECT_EQ(MatchList_ForEach(
                &list,
                [](MatchEntry* e, void* data) {
                  auto* w = static_cast<Walk*>(data);
                  w->seen.push_back(e->first);
                  e->flags |= kMatchMerged;
                  const MatchEntry more{e->first + 10, 1, 0, 0};
                  for (int k = 0; k < 600; ++k) MatchList_Add(w->list, &more);
                  return 1;
                },
                &walk),
            1);
  EXPECT_EQ(walk.seen, (std::vector<std::uint32_t>{1, 3, 5}));
  EXPECT_EQ(list.entries[0].flags, kMatchMerged) << "the callback changes entries in place";
  EXPECT_EQ(list.entries[1].flags, 0u) << "cleared entries are not visited";

  int calls = 0;
  EXPECT_EQ(MatchList_ForEach(
                &list,
                [](MatchEntry*, void* data) {
                  ++*static_cast<int*>(data);
                  return 0;
                },
                &calls),
            0);
  EXPECT_EQ(calls, 1) << "an answer of 0 stops the walk";

  // Appending a list's live entries to itself takes those present at the start.
  MatchList copy;
  MatchList_Reset(&copy);
  MatchList_AppendLive(&list, &copy);
  EXPECT_EQ(copy.count, MatchList_CountLive(&list));
  MatchList_Free(&copy);
  MatchList_Free(&list);
}

// Random operations on the list and on a vector, compared after every step.
TEST(MatchListTest, AgreesWithAVectorModel) {
  for (std::uint32_t seed : {1u, 2u, 3u}) {
    SCOPED_TRACE(seed);
    std::mt19937 rng(seed);
    MatchList list;
    MatchList_Reset(&list);
    MatchList other;
    MatchList_Reset(&other);
    std::vector<MatchEntry> model, other_model;
    for (int step = 0; step < 6000; ++step) {
      auto pick = [&](std::uint32_t n) {
        return std::uniform_int_distribution<std::uint32_t>(0, n)(rng);
      };
      // Some entries have one id 0: they count as cleared.
      MatchEntry e{pick(4) == 0 ? 0 : pick(1000) + 1, pick(9) == 0 ? 0 : pick(1000) + 1, pick(50),
                   pick(0x1FF)};
      const std::uint32_t n = model.empty() ? 0 : pick(std::uint32_t(model.size()) - 1);
      switch (pick(6)) {
        case 0:
        case 1:
        case 2:
          MatchList_Add(&list, &e);
          model.push_back(e);
          break;
        case 3:
          if (model.empty()) break;
          MatchList_ClearAt(&list, n);
          model[n].first = model[n].second = 0;
          break;
        case 4: {
          MatchList_Put(&list, &e);
          auto slot = std::find_if(model.begin(), model.end(), Cleared);
          if (slot != model.end()) {
            *slot = e;
          } else {
            model.push_back(e);
          }
          break;
        }
        case 5:
          if (model.empty()) break;
          MatchList_Set(&list, n, &e);
          model[n] = e;
          break;
        case 6:
          if (pick(20) != 0) break;  // now and then: each append copies the whole list
          MatchList_AppendLive(&list, &other);
          for (const MatchEntry& m : model) {
            if (!Cleared(m)) other_model.push_back(m);
          }
          break;
      }
      if (step % 500 == 0) {
        ExpectSame(list, model);
        if (HasFailure()) break;
      }
      if (step == 3000) {
        MatchList_Truncate(&list);
        model.clear();
      }
    }
    ExpectSame(list, model);
    ExpectSame(other, other_model);
    MatchList_Free(&list);
    MatchList_Free(&other);
  }
}

// A merge context frees every list once, also lists two pointers share (as the context of a
// single pair does), and its arrays, however often it is freed.
TEST(MergeContextTest, FreesSharedListsOnce) {
  MergeContext context;
  MergeContext_Init(&context, nullptr, nullptr, nullptr);
  for (int i = 0; i < kMergeListCount; ++i) {
    EXPECT_EQ(context.lists[i], &context.own[i]);
    EXPECT_EQ(context.lists[i]->entries, nullptr);
  }
  context.lists[kMergeWeak] = context.lists[kMergeRelativesConflict];
  MergeContext_InitLists(&context);
  const MatchEntry e{1, 2, 3, 0};
  MatchList_Add(MergeContext_List(&context, kMergeWeak), &e);
  EXPECT_EQ(MatchList_Count(context.lists[kMergeRelativesConflict]), 1u);
  context.sourcesBefore = static_cast<std::uint32_t*>(Huge_Alloc(16, 406));
  context.indFactTypes = static_cast<std::uint32_t*>(Huge_Alloc(16, 406));
  MergeContext_Free(&context);  // ASan reports a second free of the shared list
  for (int i = 0; i < kMergeListCount; ++i) EXPECT_EQ(context.lists[i]->entries, nullptr);
  EXPECT_EQ(context.sourcesBefore, nullptr);
  EXPECT_EQ(context.indFactTypes, nullptr);
  MergeContext_Free(&context);
}

}  // namespace
