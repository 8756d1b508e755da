// The pedigree walk and the small tests built on it, on small families made with the record
// layer: the order nodes are reached in, the walk modes and path flags, marriage nodes, loops
// and over-deep lines, and the marks the tests leave.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "app/records/ind_flags.h"
#include "app/records/ind_links.h"
#include "app/records/ind_record.h"
#include "app/store/general_db.h"
#include "app/store/page_pool.h"
#include "app/trees/pedigree/pedigree_walk.h"
#include "app/trees/pedigree/tests/support/pedigree_fixture.h"
#include "platform/le_bytes.h"

namespace {

struct Reached {
  std::uint32_t node;
  std::uint16_t depth;
  std::uint32_t below;
  int flag;
  bool operator==(const Reached&) const = default;
};

void PrintTo(const Reached& r, std::ostream* os) {
  *os << "{" << r.node << " d" << r.depth << " below " << r.below << " f" << r.flag << "}";
}

// Records every node; answers `answer` for the nodes listed in `special`, else 2.
struct Recorder {
  std::vector<Reached> reached;
  std::vector<std::uint32_t> special;
  int answer = kWalkContinue;
};

int Record(FamilyFile*, std::uint32_t node, std::uint16_t depth, std::uint32_t below, int flag,
           void* data) {
  auto* r = static_cast<Recorder*>(data);
  r->reached.push_back({node, depth, below, flag});
  for (std::uint32_t s : r->special) {
    if (s == node) return r->answer;
  }
  return kWalkContinue;
}

class WalkTest : public PedigreeTest {
 protected:
  std::vector<Reached> Walk(std::uint32_t start, int mode, std::vector<std::uint32_t> special = {},
                            int answer = kWalkContinue) {
    Recorder r;
    r.special = std::move(special);
    r.answer = answer;
    PedWalk_Run(file_, start, mode, Record, &r);
    return r.reached;
  }
  // A line of n people, each the only child of the next; the first (the youngest) and the last.
  std::pair<std::uint32_t, std::uint32_t> Line(int n) {
    const std::uint32_t youngest = Person();
    std::uint32_t at = youngest;
    for (int i = 1; i < n; ++i) {
      const std::uint32_t parent = Person();
      Child(Couple(parent, 0), at);
      at = parent;
    }
    return {youngest, at};
  }
};

TEST_F(WalkTest, TheLastParentFamilyComesFirstThenTheOthersInOrder) {
  // c has parent families F1 (f1, m1), F2 (f2, m2) and F3 (f3, m3), in that order; f2's own
  // parents are gf and gm.
  const std::uint32_t c = Person();
  std::uint32_t f[4], m[4], fam[4];
  for (int i = 1; i <= 3; ++i) {
    f[i] = Person(kSexMale);
    m[i] = Person(kSexFemale);
    fam[i] = Couple(f[i], m[i]);
    Child(fam[i], c);
  }
  const std::uint32_t gf = Person(kSexMale);
  const std::uint32_t gm = Person(kSexFemale);
  Child(Couple(gf, gm), f[2]);

  EXPECT_TRUE(Walk(0, kWalkAllLinks).empty());
  const std::vector<Reached> expected = {
      {c, 0, 0, 0},    {f[3], 1, c, 0},  {m[3], 1, c, 0},  {f[1], 1, c, 0}, {m[1], 1, c, 0},
      {f[2], 1, c, 0}, {gf, 2, f[2], 0}, {gm, 2, f[2], 0}, {m[2], 1, c, 0},
  };
  EXPECT_EQ(Walk(c, kWalkAllLinks), expected);

  // Pruning f2 leaves out its parents; stopping at m1 ends the walk there.
  std::vector<Reached> pruned = expected;
  pruned.erase(pruned.begin() + 6, pruned.begin() + 8);
  EXPECT_EQ(Walk(c, kWalkAllLinks, {f[2]}, kWalkPrune), pruned);
  EXPECT_EQ(Walk(c, kWalkAllLinks, {m[1]}, kWalkStop),
            std::vector<Reached>(expected.begin(), expected.begin() + 5));
}

TEST_F(WalkTest, ModesLeaveOutExcludedAndNotNaturalLinksAndThePathFlagMarksThem) {
  // c's first family has its father link excluded; the second adopted c (relation 2 to both);
  // the adoptive father's own father is natural.
  const std::uint32_t c = Person();
  const std::uint32_t f1 = Person(kSexMale), m1 = Person(kSexFemale);
  const std::uint32_t f2 = Person(kSexMale), m2 = Person(kSexFemale);
  const std::uint32_t fam1 = Couple(f1, m1);
  const std::uint32_t fam2 = Couple(f2, m2);
  Child(fam1, c);
  Child(fam2, c, ParentLink_Make(2, 2, 0, 0));
  Exclude(c, fam1, true);
  const std::uint32_t g = Person(kSexMale);
  Child(Couple(g, 0), f2);

  struct Case {
    int mode;
    std::vector<Reached> expected;
  };
  const Case cases[] = {
      {kWalkAllLinks,
       {{c, 0, 0, 0}, {f2, 1, c, 1}, {g, 2, f2, 1}, {m2, 1, c, 1}, {f1, 1, c, 0}, {m1, 1, c, 0}}},
      {kWalkIncludedLinks,
       {{c, 0, 0, 0}, {f2, 1, c, 1}, {g, 2, f2, 1}, {m2, 1, c, 1}, {m1, 1, c, 0}}},
      {kWalkNaturalLinks, {{c, 0, 0, 0}, {m1, 1, c, 0}}},
      {7, {{c, 0, 0, 0}, {m1, 1, c, 0}}},  // any other non-zero mode is the natural one
  };
  for (const Case& k : cases) {
    EXPECT_EQ(Walk(c, k.mode), k.expected) << "mode " << k.mode;
  }
}

TEST_F(WalkTest, ChildrenOfAFamilyWithoutParentsMeetAtItsMarriageNode) {
  const std::uint32_t orphans = Couple(0, 0);
  const std::uint32_t a = NewChild(orphans), b = NewChild(orphans), d = NewChild(orphans);
  const std::uint32_t lone = Couple(0, 0);
  const std::uint32_t only = NewChild(lone);
  const std::uint32_t widow = Person(kSexFemale);
  const std::uint32_t with_mother = Couple(0, widow);
  const std::uint32_t e = NewChild(with_mother);
  NewChild(with_mother);

  for (std::uint32_t child : {a, b, d}) {
    const std::vector<Reached> expected = {{child, 0, 0, 0}, {Node(orphans), 1, child, 0}};
    EXPECT_EQ(Walk(child, kWalkNaturalLinks), expected);
  }
  EXPECT_TRUE(PedWalk_IsMarriageNode(file_, Node(orphans)));
  EXPECT_FALSE(PedWalk_IsMarriageNode(file_, a));
  // One child alone has no one to meet; a family with a mother is an ordinary one.
  EXPECT_EQ(Walk(only, kWalkAllLinks), (std::vector<Reached>{{only, 0, 0, 0}}));
  EXPECT_EQ(Walk(e, kWalkAllLinks), (std::vector<Reached>{{e, 0, 0, 0}, {widow, 1, e, 0}}));
  EXPECT_TRUE(PedWalk_HaveCommonAncestor(file_, a, d));
  EXPECT_FALSE(PedWalk_HaveCommonAncestor(file_, a, only));
}

TEST_F(WalkTest, ALoopOrALineTooDeepEndsWith427) {
  // p is c's father and c is p's father.
  const std::uint32_t c = Person(), p = Person();
  Child(Couple(p, 0), c);
  Child(Couple(c, 0), p);
  EXPECT_EQ(Raised([&] { Walk(c, kWalkAllLinks); }), kErrPedWalkTooDeep);
  // The tests that expand each node once answer without going round.
  EXPECT_TRUE(PedWalk_IsAncestor(file_, c, p));
  EXPECT_FALSE(PedWalk_IsAncestor(file_, c, Person()));
  // The other side of the common-ancestor test looks at every path: a loop there is 427.
  EXPECT_EQ(Raised([&] { PedWalk_HaveCommonAncestor(file_, Person(), c); }), kErrPedWalkTooDeep);

  // 254 generations: the line from the youngest is one level too deep for the walk's stack.
  const auto [youngest, eldest] = Line(kPedWalkLevels + 1);
  EXPECT_EQ(Raised([&, young = youngest, old = eldest] { PedWalk_Count(file_, young, old); }),
            kErrPedWalkTooDeep);
  const std::uint32_t second = Ind_GetFather(file_, youngest, 0);
  EXPECT_TRUE(PedWalk_IsAncestor(file_, second, eldest));  // 253 generations up: still fine
}

TEST_F(WalkTest, TheSmallTestsAnswerAsTheirTablesSay) {
  // Two grandparents, their children s1 and s2 (s2 through an excluded link), a grandchild of
  // each, a spouse from outside, and a stranger.
  const std::uint32_t gf = Person(kSexMale), gm = Person(kSexFemale);
  const std::uint32_t top = Couple(gf, gm);
  const std::uint32_t s1 = NewChild(top), s2 = NewChild(top, kSexFemale);
  Exclude(s2, top, true);
  const std::uint32_t w1 = Person(kSexFemale);
  const std::uint32_t k1 = NewChild(Couple(s1, w1));
  const std::uint32_t h2 = Person(kSexMale);
  const std::uint32_t k2 = NewChild(Couple(h2, s2));
  const std::uint32_t stranger = Person();

  struct Case {
    const char* what;
    std::uint32_t a, b;
    bool ancestor, common,
        direct;  // b ancestor of a; a and b share one; one is in the other's line
  };
  const Case cases[] = {
      {"self", k1, k1, true, true, true},
      {"grandfather", k1, gf, true, true, true},
      {"through an excluded link", k2, gf, true, true, true},
      {"grandchild", gf, k1, false, true, true},
      {"cousins", k1, k2, false, true, false},
      {"aunt", k1, s2, false, true, false},
      {"in-law", k1, h2, false, false, false},
      {"mother", k1, w1, true, true, true},
      {"stranger", k1, stranger, false, false, false},
      {"no one", 0, k1, false, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(PedWalk_IsAncestor(file_, c.a, c.b), c.ancestor);
    EXPECT_EQ(PedWalk_Count(file_, c.a, c.b), c.ancestor);
    EXPECT_EQ(PedWalk_HaveCommonAncestor(file_, c.a, c.b), c.common);
    EXPECT_EQ(PedWalk_IsDirectLine(file_, c.a, c.b), c.direct);
    EXPECT_EQ(PedWalk_IsDirectLine(file_, c.b, c.a), c.direct);
  }
}

TEST_F(WalkTest, MarkingAncestorsReplacesTheMarksAndLeavesMarriageNodesOutOfTheBitmap) {
  const std::uint32_t orphans = Couple(0, 0);
  const std::uint32_t a = NewChild(orphans);
  NewChild(orphans);
  const std::uint32_t wife = Person(kSexFemale);
  const std::uint32_t child = NewChild(Couple(a, wife));
  const std::uint32_t other = Person();
  Ind_SetFlag(file_, other, IND_TEMP_1, 1);

  PedWalk_MarkAncestors(file_, child);
  EXPECT_EQ(Marked(), (std::vector<std::uint32_t>{a, wife, child}));
  // The count of marked individuals counts individuals only: the marriage node reached on the
  // way is no individual.
  EXPECT_EQ(DB_GetSlotValue(file_), 3u);
}

TEST_F(WalkTest, MarriageNodesBeyondTheMarkBitmapOfALargeFileAreMarkedAsWell) {
  // A large file: so many individual records that every marriage node's id lies past the last
  // id the mark bitmap holds. Only the header's count changes; the people are the few made here.
  const std::uint32_t orphans = Couple(0, 0);
  const std::uint32_t a = NewChild(orphans), b = NewChild(orphans);
  const std::uint32_t wife = Person(kSexFemale);
  const std::uint32_t grandchild = NewChild(Couple(b, wife));
  const std::uint32_t real_limit = Ind_Limit(file_);
  Le_Put32(DB_Image(file_), kGdIndLimit.offset, kMarkHighestId + 1);
  ASSERT_GT(Node(orphans), kMarkHighestId);

  EXPECT_EQ(Raised([&] { PedWalk_MarkAncestors(file_, grandchild); }), 0);
  EXPECT_EQ(Marked(real_limit), (std::vector<std::uint32_t>{b, wife, grandchild}));
  EXPECT_TRUE(PedWalk_HaveCommonAncestor(file_, a, grandchild));
  EXPECT_TRUE(PedWalk_IsDirectLine(file_, grandchild, b));
  std::uint32_t made = 0;
  EXPECT_EQ(Raised([&] { made = PedWalk_Mark(file_, grandchild, 0, 0, 0, false, false); }), 0);
  EXPECT_GT(made, 0u);
  ASSERT_EQ(Visible(a).size(), 1u);
  EXPECT_EQ(Visible(a)[0].up, 2);  // the node is a grandparent of the grandchild
  EXPECT_EQ(Visible(a)[0].down, 1);
  EXPECT_EQ(Visible(Node(orphans)).size(), 1u);
  PedWalk_FreeHash(file_);
  Le_Put32(DB_Image(file_), kGdIndLimit.offset, real_limit);
}

}  // namespace
