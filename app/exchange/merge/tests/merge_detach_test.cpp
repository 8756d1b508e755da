// Unlinking an individual before its deletion: which families go with it, which stay, and which
// records are current afterwards.
#include "app/exchange/merge/merge_detach.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "app/exchange/merge/tests/record_merge_fixture.h"
#include "app/names/prefs.h"
#include "app/shell/frame/frame_state.h"

namespace {

class MergeDetachTest : public RecordMergeTest {};

TEST_F(MergeDetachTest, FamiliesLeftWithOneMemberGoWithTheIndividual) {
  // x is husband of m1 (wife w, no children: goes), of m2 (no wife, one child c2: goes, c2 is
  // unlinked), of m3 (wife w3 and child c3: stays), and child of p1 (father f alone: goes) and
  // of p2 (both parents: stays).
  const std::uint32_t x = Person("Tom Hill");
  const std::uint32_t w = Person("Ann Lee", kSexFemale);
  const std::uint32_t w3 = Person("Eve Lee", kSexFemale);
  const std::uint32_t c2 = Person("Bob Hill"), c3 = Person("Sam Hill");
  const std::uint32_t f = Person("Old Hill"), f2 = Person("Ned Hill");
  const std::uint32_t m2p = Person("Meg Hill", kSexFemale);
  const std::uint32_t m1 = Marry(x, w), m2 = Marry(x, 0), m3 = Marry(x, w3);
  Child(m2, c2);
  Child(m3, c3);
  const std::uint32_t p1 = Marry(f, 0), p2 = Marry(f2, m2p);
  Child(p1, x);
  Child(p2, x);

  std::vector<std::uint32_t> disposed;
  Merge_DetachIndividual(
      nullptr, file_, x,
      [](FamilyFile* file, std::uint32_t family, void* data) {
        static_cast<std::vector<std::uint32_t>*>(data)->push_back(family);
        Merge_DeleteMarriage(nullptr, file, family);
      },
      &disposed);

  std::sort(disposed.begin(), disposed.end());
  std::vector<std::uint32_t> expected{m1, m2, p1};
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(disposed, expected);
  EXPECT_FALSE(Ind_IsLive(file_, x));
  EXPECT_TRUE(Marriages(w).empty());
  EXPECT_TRUE(Parents(c2).empty());
  EXPECT_TRUE(Marriages(f).empty());
  EXPECT_EQ(Marriages(w3), std::vector<std::uint32_t>{m3});
  EXPECT_EQ(Mrg_GetHusband(file_, m3), 0u);
  EXPECT_EQ(Children(m3), std::vector<std::uint32_t>{c3});
  EXPECT_EQ(Children(p2), std::vector<std::uint32_t>{});
  EXPECT_EQ(Marriages(f2), std::vector<std::uint32_t>{p2});
  ExpectClean();
}

TEST_F(MergeDetachTest, OnlyParentWithOneChildLeavesNoFamily) {
  // Without a callback the family is deleted the merge's way.
  const std::uint32_t parent = Person("Ann Lee", kSexFemale);
  const std::uint32_t child = Person("Bob Lee");
  const std::uint32_t family = Marry(0, parent);
  Child(family, child);
  Merge_DetachIndividual(nullptr, file_, parent, nullptr, nullptr);
  EXPECT_TRUE(Parents(child).empty());
  EXPECT_FALSE(Rec_IsMarriage(file_, family));
  ExpectClean();
}

TEST_F(MergeDetachTest, CurrentRecordsMoveToOnesThatExist) {
  const std::uint32_t a = Person("Zed Young");
  const std::uint32_t b = Person("Abe Adams");
  const std::uint32_t wife = Person("Ann Young", kSexFemale);
  const std::uint32_t family = Marry(a, wife);
  Prefs_SetCurrentInd(file_, a);
  Prefs_SetCurrentMrg(file_, family);
  FrameDoc doc;
  doc.file = file_;
  doc.current_ind = a;
  doc.current_mrg = family;

  Merge_DetachIndividual(&doc, file_, a, Merge_DeleteMarriageCb, &doc);
  // The first individual in name order becomes current, in the file and in the file block.
  EXPECT_EQ(Prefs_GetCurrentInd(file_), b);
  EXPECT_EQ(doc.current_ind, b);
  EXPECT_EQ(Prefs_GetCurrentMrg(file_), 0u);
  EXPECT_EQ(doc.current_mrg, 0u);

  // The last individuals gone, the file has no current individual.
  Merge_DetachIndividual(&doc, file_, b, Merge_DeleteMarriageCb, &doc);
  Merge_DetachIndividual(&doc, file_, wife, Merge_DeleteMarriageCb, &doc);
  EXPECT_EQ(Prefs_GetCurrentInd(file_), 0u);
  EXPECT_EQ(doc.current_ind, 0u);
  ExpectClean();
}

}  // namespace
