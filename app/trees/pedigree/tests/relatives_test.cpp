// Relative marking on small families whose records can be worked out by hand: which records a
// marking makes, their classes, paths and flags, what the lookups give, the limits and options,
// and how the hash is released.
#include "app/trees/pedigree/relatives.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "app/records/ind_flags.h"
#include "app/records/ind_links.h"
#include "app/records/marriage.h"
#include "app/store/module_hooks.h"
#include "app/trees/pedigree/pedigree_walk.h"
#include "app/trees/pedigree/relatives_internal.h"
#include "app/trees/pedigree/tests/support/pedigree_fixture.h"

namespace {

// What a record is expected to say: its path, class, and whether lookups see it.
struct Want {
  int up, down, visit_class;
  bool visible = true;
};

std::string Text(const std::vector<PedVisit>& records) {
  std::string text;
  for (const PedVisit& v : records) text += Describe(v) + "; ";
  return text;
}

class RelativesTest : public PedigreeTest {
 protected:
  // Every record of id, in chain order, against the wanted ones.
  void Expect(const char* who, std::uint32_t id, const std::vector<Want>& wanted) {
    const std::vector<PedVisit> all = All(id);
    ASSERT_EQ(all.size(), wanted.size()) << who << ": " << Text(all);
    for (std::size_t i = 0; i < all.size(); ++i) {
      const PedVisit& v = all[i];
      const Want& w = wanted[i];
      EXPECT_EQ(v.up, w.up) << who << ": " << Text(all);
      EXPECT_EQ(v.down, w.down) << who << ": " << Text(all);
      EXPECT_EQ(Visit_Class(v), w.visit_class) << who << ": " << Text(all);
      EXPECT_EQ((v.flags & kVisitHidden) == 0, w.visible) << who << ": " << Text(all);
    }
  }
};

// The root R with its parents F and M and sibling S, F's parents GF and GM, their daughter A
// married to H with a son C, R's wife W with their son K, and W's parents WF and WM with W's
// sister WS.
class RelativesFamilyTest : public RelativesTest {
 protected:
  void SetUp() override {
    RelativesTest::SetUp();
    GF = Person(kSexMale), GM = Person(kSexFemale);
    const std::uint32_t g = Couple(GF, GM);
    F = NewChild(g);
    A = NewChild(g, kSexFemale);
    M = Person(kSexFemale);
    const std::uint32_t p = Couple(F, M);
    R = NewChild(p);
    S = NewChild(p);
    H = Person(kSexMale);
    AH = Couple(H, A);
    C = NewChild(AH);
    WF = Person(kSexMale), WM = Person(kSexFemale);
    const std::uint32_t wp = Couple(WF, WM);
    W = NewChild(wp, kSexFemale);
    WS = NewChild(wp, kSexFemale);
    RW = Couple(R, W);
    K = NewChild(RW);
    stranger = Person();
  }
  std::uint32_t GF, GM, F, A, M, R, S, H, AH, C, WF, WM, W, WS, RW, K, stranger;
};

TEST_F(RelativesFamilyTest, EveryRelativeGetsItsPathAndClass) {
  EXPECT_EQ(PedWalk_Mark(file_, R, 0, 0, 0, false, false), 14u);
  Expect("R", R, {{0, 0, 0}});
  Expect("F", F, {{1, 0, 0}});  // F as M's husband (an in-law) gives way to F the father
  Expect("M", M, {{1, 0, 0}});
  Expect("GF", GF, {{2, 0, 0}});
  Expect("GM", GM, {{2, 0, 0}});
  Expect("S", S, {{1, 1, 0}});
  Expect("A", A, {{2, 1, 0}});
  Expect("C", C, {{2, 2, 0}});
  Expect("H", H, {{2, 1, 1}});
  Expect("K", K, {{0, 1, 0}});  // the root's own child, not the wife's side
  Expect("W", W, {{0, 0, 2}});
  Expect("WF", WF, {{1, 0, 2}});
  Expect("WM", WM, {{1, 0, 2}});
  Expect("WS", WS, {{1, 1, 2}});
  EXPECT_TRUE(All(stranger).empty());
  std::vector<std::uint32_t> everyone = {GF, GM, F, A, M, R, S, H, C, WF, WM, W, WS, K};
  std::sort(everyone.begin(), everyone.end());
  EXPECT_EQ(Marked(), everyone);

  // Vias: the child an ancestor was reached through.
  EXPECT_EQ(Visible(GF)[0].via, F);
  EXPECT_EQ(Visible(F)[0].via, R);
  EXPECT_EQ(Visible(WM)[0].via, W);
  EXPECT_EQ(Visible(S)[0].via, 0u);
  // The marriage each path passes through.
  EXPECT_EQ(PedWalk_LinkTarget(file_, R, &Visible(H)[0]), AH);
  EXPECT_EQ(PedWalk_LinkTarget(file_, R, &Visible(WS)[0]), RW);
  EXPECT_EQ(PedWalk_LinkTarget(file_, R, &Visible(A)[0]), 0u);
  EXPECT_EQ(PedWalk_LinkTarget(file_, R, nullptr), 0u);
}

TEST_F(RelativesFamilyTest, LimitsHideRecordsButEveryRelativeIsStillMarked) {
  struct Case {
    std::uint8_t ancestors, descendants, cousins;
    std::vector<std::uint32_t> hidden;
  };
  const Case cases[] = {
      {0, 0, 2, {C}},  // first cousins (2/2) hidden, siblings (1/1) not
      {0, 0, 1, {S, A, C, H, WS}},
      {1, 0, 0, {F, M, GF, GM, A, H, WF, WM}},  // up - down > 0
      {2, 0, 0, {GF, GM}},
      {0, 1, 0, {K}},  // down - up > 0
      {0, 2, 0, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message()
                 << int(c.ancestors) << "/" << int(c.descendants) << "/" << int(c.cousins));
    PedWalk_FreeHash(file_);
    PedWalk_Mark(file_, R, c.ancestors, c.descendants, c.cousins, false, false);
    EXPECT_EQ(Marked().size(), 14u);
    for (std::uint32_t id : {GF, GM, F, A, M, R, S, H, C, WF, WM, W, WS, K}) {
      const bool hidden = std::find(c.hidden.begin(), c.hidden.end(), id) != c.hidden.end();
      EXPECT_EQ(Visible(id).empty(), hidden) << id;
      EXPECT_EQ(All(id).size(), 1u) << id;
    }
  }
}

TEST_F(RelativesTest, AnAncestorReachedThroughTwoChildrenKeepsBothPathsUnlessTheBestIsAsked) {
  // F and M are brother and sister, children of G and GW, and the parents of R.
  const std::uint32_t g = Person(kSexMale), gw = Person(kSexFemale);
  const std::uint32_t top = Couple(g, gw);
  const std::uint32_t f = NewChild(top), m = NewChild(top, kSexFemale);
  const std::uint32_t r = NewChild(Couple(f, m));

  PedWalk_Mark(file_, r, 0, 0, 0, false, false);
  Expect("G", g, {{2, 0, 0}, {2, 0, 0, false}});
  ASSERT_EQ(Visible(g).size(), 1u);
  EXPECT_EQ(Visible(g)[0].via, f);
  EXPECT_EQ(All(g)[1].via, m);
  // F and M are also R's uncle and aunt (and so each other's spouse as an in-law), and R its
  // own first cousin.
  Expect("F", f, {{1, 0, 0}, {2, 1, 0}, {2, 1, 1}});
  Expect("M", m, {{1, 0, 0}, {2, 1, 0}, {2, 1, 1}});
  Expect("R", r, {{0, 0, 0}, {2, 2, 0}});

  PedWalk_FreeHash(file_);
  PedWalk_Mark(file_, r, 0, 0, 0, false, true);
  Expect("G best", g, {{2, 0, 0}});
  EXPECT_EQ(Visible(g)[0].via, f);
  Expect("F best", f, {{1, 0, 0}});
  Expect("R best", r, {{0, 0, 0}});
}

TEST_F(RelativesTest, HalfSiblingsStepChildrenAndLeftOutLinks) {
  // F and M have R, S, an adopted child AD, and EX whose links to both are left out of trees;
  // F and his second wife M2 have HS.
  const std::uint32_t f = Person(kSexMale), m = Person(kSexFemale), m2 = Person(kSexFemale);
  const std::uint32_t p = Couple(f, m);
  const std::uint32_t r = NewChild(p), s = NewChild(p);
  const std::uint32_t ad = NewChild(p, kSexMale, ParentLink_Make(2, 2, 0, 0));
  const std::uint32_t ex = NewChild(p);
  Exclude(ex, p, true);
  Exclude(ex, p, false);
  const std::uint32_t hs = NewChild(Couple(f, m2));

  for (const bool natural : {false, true}) {
    SCOPED_TRACE(natural ? "natural links only" : "all links");
    PedWalk_FreeHash(file_);
    PedWalk_Mark(file_, r, 0, 0, 0, natural, false);
    ASSERT_EQ(Visible(s).size(), 1u);
    EXPECT_EQ(Visible(s)[0].flags & (kVisitHalf | kVisitStep), 0);
    ASSERT_EQ(Visible(hs).size(), 1u);
    EXPECT_EQ(Visible(hs)[0].flags & (kVisitHalf | kVisitStep), kVisitHalf);
    EXPECT_TRUE(Visible(ex).empty());
    EXPECT_FALSE(Ind_GetFlag(file_, ex, IND_TEMP_1));
    if (natural) {
      EXPECT_TRUE(Visible(ad).empty());
    } else {
      ASSERT_EQ(Visible(ad).size(), 1u);
      EXPECT_EQ(Visible(ad)[0].flags & (kVisitHalf | kVisitStep), kVisitStep);
    }
  }
}

TEST_F(RelativesTest, ChildrenOfAFamilyWithoutParentsAreSiblingsThroughItsNode) {
  const std::uint32_t orphans = Couple(0, 0);
  const std::uint32_t a = NewChild(orphans), b = NewChild(orphans), c = NewChild(orphans);
  PedWalk_Mark(file_, a, 0, 0, 0, false, false);
  Expect("node", Node(orphans), {{1, 0, 0}});
  Expect("b", b, {{1, 1, 0}});
  Expect("c", c, {{1, 1, 0}});
  EXPECT_EQ(Visible(b)[0].flags & kVisitHalf, 0);
  EXPECT_EQ(Marked(), (std::vector<std::uint32_t>{a, b, c}));
}

TEST_F(RelativesTest, TheRootsSpousesAreNumberedByMarriageAndAStepChildIsTheSpousesSide) {
  // R married W1 and then W2; W2 brought her son T from an earlier marriage to X, and R and W2
  // have a son K.
  const std::uint32_t r = Person(kSexMale), w1 = Person(kSexFemale), w2 = Person(kSexFemale);
  const std::uint32_t x = Person(kSexMale);
  const std::uint32_t t = NewChild(Couple(x, w2));
  const std::uint32_t rw1 = Couple(r, w1);
  const std::uint32_t rw2 = Couple(r, w2);
  const std::uint32_t k = NewChild(rw2);
  const std::uint32_t index1 = Ind_FindMarriage(file_, rw1, r);
  const std::uint32_t index2 = Ind_FindMarriage(file_, rw2, r);
  ASSERT_NE(index1, index2);

  PedWalk_Mark(file_, r, 0, 0, 0, false, false);
  Expect("W1", w1, {{0, 0, 2}});
  Expect("W2", w2, {{0, 0, 2}});
  EXPECT_EQ(Visit_MarriageIndex(Visible(w1)[0]), int(index1));
  EXPECT_EQ(PedWalk_LinkTarget(file_, r, &Visible(w2)[0]), rw2);
  Expect("K", k, {{0, 1, 0}});
  Expect("T", t, {{0, 1, 2}});
  EXPECT_FALSE(Ind_GetFlag(file_, x, IND_TEMP_1));  // the spouse's former husband is no relative
}

TEST_F(RelativesTest, ALoopEndsWith427AndLeavesNoHash) {
  const std::uint32_t c = Person(), p = Person();
  Child(Couple(p, 0), c);
  Child(Couple(c, 0), p);
  PedWalk_Mark(file_, Person(), 0, 0, 0, false, false);
  ASSERT_NE(PedWalk_Hash(file_), nullptr);
  EXPECT_EQ(Raised([&] { PedWalk_Mark(file_, c, 0, 0, 0, false, false); }), kErrPedWalkTooDeep);
  EXPECT_EQ(PedWalk_Hash(file_), nullptr);
  EXPECT_EQ(PedWalk_FindVisit(file_, c, nullptr), nullptr);
  // The marks made before the error stay.
  EXPECT_TRUE(Ind_GetFlag(file_, c, IND_TEMP_1));
}

TEST_F(RelativesTest, NoRootOrAnEmptyFileMakesNoRecordsAndTheCloseFreesTheHash) {
  EXPECT_EQ(PedWalk_Mark(file_, 0, 0, 0, 0, false, false), 0u);
  ASSERT_NE(PedWalk_Hash(file_), nullptr);
  EXPECT_EQ(PedWalk_FindVisit(file_, 1, nullptr), nullptr);
  // A second marking without freeing the first frees it itself.
  EXPECT_EQ(PedWalk_Mark(file_, 0, 0, 0, 0, true, true), 0u);
  // The close releases the hash through the store's hook (the leak check would see it if not).
  EXPECT_EQ(Store_Hooks().PedWalk_FreeHash, &PedWalk_FreeHash);
  PedWalk_Mark(file_, Person(), 0, 0, 0, false, false);
  Reopen();
  EXPECT_EQ(PedWalk_Hash(file_), nullptr);
  PedWalk_FreeHash(file_);  // harmless without a hash
}

TEST_F(RelativesTest, AMarriageHasEndedWithStatusZeroOrTwo) {
  const std::uint32_t m = Couple(Person(kSexMale), Person(kSexFemale));
  for (int status = 0; status < 16; ++status) {
    Mrg_SetStatus(file_, m, MRG_STATUS, status);
    const bool ended = status == 0 || status == 2;
    EXPECT_EQ(PedWalk_HasParentsField(file_, m), ended) << status;
    EXPECT_EQ(PedWalk_MarriageEnded(file_, m), ended) << status;
  }
}

}  // namespace
