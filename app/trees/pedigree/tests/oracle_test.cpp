// Relative marking against a model, over a few thousand small random families: half-siblings,
// step and adopted links, links left out of trees, sibling groups without parents, remarriages,
// cousin marriages and very deep lines. The model is a plain breadth-first search, written here,
// over the family as the record layer reads it back: it finds every relative of the root with
// every path (generations up, generations down, class). Each marking, under each option and
// with and without limits, must mark exactly those relatives, make only records that carry one
// of their paths, show a record for every relative that has a path within the limits, and with
// the best-path option show a shortest path of the smallest class. Each marking is also made
// again with a first phase that follows every path, as the walk does without pruning, and the
// two hashes must agree byte for byte.
//
// Everyone is born one generation below both parents, so every path to a person climbs and
// descends the same number of generations in all (up - down is the person's own); a file whose
// generations cross is not what these families model.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <deque>
#include <map>
#include <random>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "app/records/family_links.h"
#include "app/records/ind_fields.h"
#include "app/records/ind_flags.h"
#include "app/records/ind_links.h"
#include "app/records/ind_record.h"
#include "app/trees/pedigree/pedigree_walk.h"
#include "app/trees/pedigree/relatives.h"
#include "app/trees/pedigree/relatives_internal.h"
#include "app/trees/pedigree/tests/support/pedigree_fixture.h"

namespace {

// The same draws on every machine: the engine's output is fixed by the standard.
class Rng {
 public:
  explicit Rng(std::uint64_t seed) : engine_(seed) {}
  std::uint32_t Below(std::uint32_t n) { return n == 0 ? 0 : std::uint32_t(engine_() % n); }
  bool Chance(std::uint32_t percent) { return Below(100) < percent; }

 private:
  std::mt19937_64 engine_;
};

// A family as the record layer reads it back.
struct Edge {
  std::uint32_t parent;  // individual or marriage node
  std::uint32_t child;
  std::uint32_t family;
  bool usable;  // under the option in force (exclusion bit, natural relation)
};

struct Route {
  int up, down, visit_class;
  bool operator<(const Route& o) const {
    return std::tie(up, down, visit_class) < std::tie(o.up, o.down, o.visit_class);
  }
};

class Model {
 public:
  Model(FamilyFile* file, const std::vector<std::uint32_t>& people, bool natural_only)
      : file_(file), limit_(Ind_Limit(file)) {
    for (std::uint32_t child : people) {
      const std::uint32_t n = Ind_GetParentsCount(file, child);
      for (std::uint32_t q = 1; q <= n; ++q) {
        const ParentLink link = Ind_GetParentLink(file, child, q);
        const std::uint32_t husband = Mrg_GetHusband(file, link.mrg);
        const std::uint32_t wife = Mrg_GetWife(file, link.mrg);
        const auto usable = [&](int flag, int relation) {
          return flag == 0 && (!natural_only || relation == kRelationNatural);
        };
        if (husband != 0) {
          Add({husband, child, link.mrg,
               usable(ParentLink_FatherFlag(link.relation),
                      ParentLink_FatherRelation(link.relation))});
        }
        if (wife != 0) {
          Add({wife, child, link.mrg,
               usable(ParentLink_MotherFlag(link.relation),
                      ParentLink_MotherRelation(link.relation))});
        }
        if (husband == 0 && wife == 0 && Mrg_GetChildCount(file, link.mrg) > 1) {
          Add({limit_ + link.mrg, child, link.mrg, true});
        }
      }
    }
  }

  // Every path of every relative of root.
  std::map<std::uint32_t, std::set<Route>> Relatives(std::uint32_t root) {
    std::map<std::uint32_t, std::set<Route>> found;
    struct State {
      std::uint32_t node;
      int up, down, visit_class;
      std::uint32_t below;  // climbing: the node below; descending: 0
      bool climbing;
      std::uint32_t spouse_of;  // the root, for the start of a spouse's walk
      bool operator<(const State& o) const {
        return std::tie(node, up, down, visit_class, below, climbing, spouse_of) <
               std::tie(o.node, o.up, o.down, o.visit_class, o.below, o.climbing, o.spouse_of);
      }
    };
    std::set<State> seen;
    std::deque<State> queue;
    const auto push = [&](const State& s) {
      if (seen.insert(s).second) queue.push_back(s);
    };
    push({root, 0, 0, kVisitClassBlood, 0, true, 0});
    for (std::uint32_t m = 1; m <= Ind_GetMarriageCount(file_, root); ++m) {
      const std::uint32_t spouse = Mrg_GetSpouseOf(file_, root, Ind_GetMarriage(file_, root, m));
      if (spouse != 0) push({spouse, 0, 0, kVisitClassSpouse, 0, true, root});
    }
    while (!queue.empty()) {
      const State s = queue.front();
      queue.pop_front();
      found[s.node].insert({s.up, s.down, s.visit_class});
      if (s.climbing) {
        for (const Edge& e : up_[s.node]) {
          if (e.usable) push({e.parent, s.up + 1, 0, s.visit_class, s.node, true, 0});
        }
      }
      for (const Edge& e : down_[s.node]) {
        if (!e.usable || (s.climbing && e.child == s.below)) continue;
        // The root's own children by a spouse are the root's side.
        if (s.spouse_of != 0 && Mrg_GetSpouseOf(file_, s.node, e.family) == s.spouse_of &&
            RootLinkUsable(e.child, e.family, s.spouse_of)) {
          continue;
        }
        push({e.child, s.up, s.down + 1, s.visit_class, 0, false, 0});
      }
      // The spouses of blood relatives other than the root are in-laws, at the same place.
      if (s.visit_class == kVisitClassBlood && s.node < limit_ && s.node != root) {
        for (std::uint32_t m = 1; m <= Ind_GetMarriageCount(file_, s.node); ++m) {
          const std::uint32_t partner =
              Mrg_GetSpouseOf(file_, s.node, Ind_GetMarriage(file_, s.node, m));
          if (partner != 0) found[partner].insert({s.up, s.down, kVisitClassInLaw});
        }
      }
    }
    return found;
  }

 private:
  void Add(const Edge& e) {
    up_[e.child].push_back(e);
    down_[e.parent].push_back(e);
  }
  bool RootLinkUsable(std::uint32_t child, std::uint32_t family, std::uint32_t root) {
    for (const Edge& e : up_[child]) {
      if (e.family == family && e.parent == root) return e.usable;
    }
    return false;
  }

  FamilyFile* file_;
  std::uint32_t limit_;
  std::map<std::uint32_t, std::vector<Edge>> up_;
  std::map<std::uint32_t, std::vector<Edge>> down_;
};

struct Limits {
  std::uint8_t ancestors, descendants, cousins;
  bool Hides(int up, int down) const {
    return (ancestors != 0 && up - down > ancestors - 1) ||
           (descendants != 0 && up - down < 1 - descendants) ||
           (cousins != 0 && std::min(up, down) > cousins - 1);
  }
};

int FirstPhaseEnter(FamilyFile*, std::uint32_t node, std::uint16_t depth, std::uint32_t below,
                    int flag, void* data) {
  static_cast<pedigree::MarkRun*>(data)->EnterNode(node, depth, below, flag);
  return kWalkContinue;
}

// The marking with a first phase that follows every path; its hash, byte for byte.
std::string UnprunedHash(FamilyFile* file, std::uint32_t root, const Limits& l, bool natural,
                         bool best) {
  PedWalk_FreeHash(file);
  {
    pedigree::MarkRun run(file, root, l.ancestors, l.descendants, l.cousins, natural, best);
    run.Marks().Clear();
    run.BeginWalk(kVisitClassBlood, 0);
    PedWalk_Run(file, root, run.Mode(), FirstPhaseEnter, &run);
    for (std::uint32_t m = Ind_CountMarriages(file, root); m >= 1; --m) {
      const std::uint32_t marriage = Ind_GetLink(file, root, IND_MARRIAGES, m);
      std::uint32_t spouse = Mrg_GetLink(file, marriage, MRG_HUSBAND, 1);
      if (spouse == root) spouse = Mrg_GetLink(file, marriage, MRG_WIFE, 1);
      if (spouse == 0) continue;
      run.BeginWalk(kVisitClassSpouse, int(m));
      PedWalk_Run(file, spouse, run.Mode(), FirstPhaseEnter, &run);
    }
    run.Spread();
    run.Finish();
  }
  std::string bytes = HashBytes(file);
  PedWalk_FreeHash(file);
  return bytes;
}

class OracleTest : public PedigreeTest {
 protected:
  // A random family of `generations` generations of at most `width` people each; its people.
  std::vector<std::uint32_t> MakeFamily(Rng& rng, int generations, int width) {
    std::vector<std::uint32_t> everyone;
    std::vector<std::uint32_t> generation;
    const auto person = [&](std::vector<std::uint32_t>& into) {
      const std::uint32_t p = Person(rng.Chance(50) ? kSexMale : kSexFemale);
      into.push_back(p);
      everyone.push_back(p);
      return p;
    };
    const int first = 2 + int(rng.Below(std::uint32_t(width - 1)));
    for (int i = 0; i < first; ++i) person(generation);
    for (int g = 1; g < generations && !generation.empty(); ++g) {
      // Families of this generation: couples (some remarry, some marry a cousin, since all
      // are drawn from the same few people), a parent alone, or no parent at all.
      std::vector<std::uint32_t> families;
      const int count = 1 + int(rng.Below(3));
      for (int f = 0; f < count; ++f) {
        const std::uint32_t a = generation[rng.Below(std::uint32_t(generation.size()))];
        std::uint32_t b = generation[rng.Below(std::uint32_t(generation.size()))];
        if (b == a || rng.Chance(15)) b = 0;
        const std::uint32_t roll = rng.Below(100);
        if (roll < 8) {
          families.push_back(Couple(0, 0));
        } else {
          const bool a_male = Ind_GetSex(file_, a, IND_SEX) == kSexMale;
          families.push_back(a_male ? Couple(a, b) : Couple(b, a));
        }
      }
      std::vector<std::uint32_t> next;
      const int children = 1 + int(rng.Below(std::uint32_t(width)));
      for (int c = 0; c < children; ++c) {
        const std::uint32_t child = person(next);
        const auto relation = [&] {
          const std::uint32_t r = rng.Below(100);
          if (r < 80) return kParentLinkNatural;
          if (r < 90) return ParentLink_Make(2, 2, 0, 0);  // adopted
          return ParentLink_Make(1, 3, 0, 0);              // a step-mother
        };
        const std::uint32_t family = families[rng.Below(std::uint32_t(families.size()))];
        Child(family, child, relation());
        if (rng.Chance(10)) {
          const std::uint32_t other = families[rng.Below(std::uint32_t(families.size()))];
          if (other != family) Child(other, child, relation());
        }
        if (rng.Chance(6)) Exclude(child, family, rng.Chance(50));
      }
      // Now and then someone from outside marries in.
      if (rng.Chance(30)) person(next);
      generation = next;
    }
    return everyone;
  }

  void Check(const std::vector<std::uint32_t>& people, std::uint32_t root, bool natural, bool best,
             const Limits& limits, bool compare_unpruned, const std::string& what) {
    SCOPED_TRACE(what);
    Model model(file_, people, natural);
    const auto relatives = model.Relatives(root);
    PedWalk_FreeHash(file_);
    ASSERT_EQ(Raised([&] {
                PedWalk_Mark(file_, root, limits.ancestors, limits.descendants, limits.cousins,
                             natural, best);
              }),
              0);
    if (compare_unpruned) {
      const std::string pruned = HashBytes(file_);
      ASSERT_EQ(UnprunedHash(file_, root, limits, natural, best), pruned) << "pruned differs";
      PedWalk_Mark(file_, root, limits.ancestors, limits.descendants, limits.cousins, natural,
                   best);
    }
    std::set<std::uint32_t> ids;  // the people and the marriage nodes of the family
    for (std::uint32_t p : people) {
      ids.insert(p);
      for (std::uint32_t q = 1; q <= Ind_GetParentsCount(file_, p); ++q) {
        ids.insert(Node(Ind_GetParents(file_, p, q)));
      }
    }
    for (std::uint32_t id : ids) {
      const auto found = relatives.find(id);
      const std::set<Route> none;
      const std::set<Route>& paths = found != relatives.end() ? found->second : none;
      if (id < Ind_Limit(file_)) {
        ASSERT_EQ(Ind_GetFlag(file_, id, IND_TEMP_1) != 0, !paths.empty()) << "mark of " << id;
      }
      const std::vector<PedVisit> records = All(id);
      bool within = false;
      for (const Route& p : paths) within |= !limits.Hides(p.up, p.down);
      bool shown = false;
      for (const PedVisit& v : records) {
        ASSERT_TRUE(paths.count({v.up, v.down, Visit_Class(v)})) << "no such path: " << Describe(v);
        const bool hidden = (v.flags & kVisitHidden) != 0;
        if (limits.Hides(v.up, v.down)) {
          ASSERT_TRUE(hidden) << Describe(v);
        }
        shown |= !hidden;
      }
      if (!best) {
        ASSERT_EQ(shown, within) << "visibility of " << id;
        continue;
      }
      ASSERT_EQ(records.size(), paths.empty() ? 0u : 1u) << id;
      if (paths.empty()) continue;
      // The one record: the smallest class, then the fewest generations within that class.
      const PedVisit& v = records[0];
      Route best_path = *paths.begin();
      for (const Route& p : paths) {
        if (std::tie(p.visit_class, p.up) < std::tie(best_path.visit_class, best_path.up)) {
          best_path = p;
        }
      }
      EXPECT_EQ(Visit_Class(v), best_path.visit_class) << Describe(v);
      EXPECT_EQ(v.up + v.down, best_path.up + best_path.down) << Describe(v);
      ASSERT_EQ((v.flags & kVisitHidden) != 0, limits.Hides(v.up, v.down)) << Describe(v);
    }
  }
};

// Four runs of 500 families each, side by side.
class OracleRunTest : public OracleTest, public ::testing::WithParamInterface<int> {};

TEST_P(OracleRunTest, MarkingFindsEveryRelativeWithItsPathsUnderEachOptionAndLimit) {
  Rng rng(20240611 + std::uint64_t(GetParam()));
  constexpr int kFamilies = 500;
  constexpr int kFamiliesPerFile = 100;
  for (int n = 0; n < kFamilies; ++n) {
    if (n > 0 && n % kFamiliesPerFile == 0) {
      // A new file now and then keeps the ids, and the hash's index by id, small.
      DB_Close(file_);
      file_ = nullptr;
      path_ = Path("oracle" + std::to_string(n) + ".gvx");
      file_ = DB_CreateDefault(path_.c_str());
      ASSERT_NE(file_, nullptr);
    }
    // A very deep line: one child in each generation, and now and then a spouse.
    const bool deep = rng.Chance(4);
    const int generations = deep ? 40 + int(rng.Below(80)) : 2 + int(rng.Below(5));
    const int width = deep ? 1 : 3 + int(rng.Below(3));
    const std::vector<std::uint32_t> people = MakeFamily(rng, generations, width);
    const std::uint32_t root = people[rng.Below(std::uint32_t(people.size()))];
    const Limits limits = {std::uint8_t(rng.Below(4)), std::uint8_t(rng.Below(4)),
                           std::uint8_t(rng.Below(4))};
    for (int option = 0; option < 4; ++option) {
      const bool natural = (option & 1) != 0;
      const bool best = (option & 2) != 0;
      for (const Limits& l : {Limits{0, 0, 0}, limits}) {
        const std::string what = "family " + std::to_string(n) + " root " + std::to_string(root) +
                                 " natural " + std::to_string(natural) + " best " +
                                 std::to_string(best) + " limits " + std::to_string(l.ancestors) +
                                 "/" + std::to_string(l.descendants) + "/" +
                                 std::to_string(l.cousins);
        ASSERT_NO_FATAL_FAILURE(Check(people, root, natural, best, l, true, what));
      }
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Seeds, OracleRunTest, ::testing::Values(0, 1, 2, 3));

// The records of 300 markings, byte for byte, folded into one number: the order in which the
// second phase meets relatives decides which of two equal paths a record keeps, so however the
// marking reads the family links, every record, its place and its flags must stay what the
// marking made when it read each link from the record layer one at a time. The number was
// taken from that marking.
TEST_F(OracleTest, EveryMarkingMakesTheRecordsThatReadingLinkByLinkMade) {
  Rng rng(20261220);
  std::uint64_t digest = 14695981039346656037ull;  // FNV-1a
  for (int n = 0; n < 75; ++n) {
    const std::vector<std::uint32_t> people = MakeFamily(rng, 2 + int(rng.Below(6)), 5);
    const std::uint32_t root = people[rng.Below(std::uint32_t(people.size()))];
    for (int option = 0; option < 4; ++option) {
      ASSERT_EQ(
          Raised([&] { PedWalk_Mark(file_, root, 0, 0, 0, (option & 1) != 0, (option & 2) != 0); }),
          0);
      for (const unsigned char c : HashBytes(file_)) digest = (digest ^ c) * 1099511628211ull;
    }
  }
  EXPECT_EQ(digest, 8601851311986014197ull);
}

TEST_F(OracleTest, APedigreeThatMeetsItselfInEveryGenerationGivesTheSameHashPrunedOrNot) {
  // Two couples in each of 14 generations; each child's parents are one of the two couples
  // above, so every ancestor is reached along thousands of paths.
  std::vector<std::uint32_t> men = {Person(kSexMale), Person(kSexMale)};
  std::vector<std::uint32_t> women = {Person(kSexFemale), Person(kSexFemale)};
  std::vector<std::uint32_t> people = {men[0], men[1], women[0], women[1]};
  for (int g = 1; g < 14; ++g) {
    const std::uint32_t a = Couple(men[0], women[0]);
    const std::uint32_t b = Couple(men[1], women[1]);
    men = {NewChild(a, kSexMale), NewChild(b, kSexMale)};
    women = {NewChild(b, kSexFemale), NewChild(a, kSexFemale, ParentLink_Make(1, 2, 0, 0))};
    people.insert(people.end(), {men[0], men[1], women[0], women[1]});
  }
  const std::uint32_t root = NewChild(Couple(men[0], women[0]));
  people.push_back(root);
  for (int option = 0; option < 4; ++option) {
    for (const Limits& l : {Limits{0, 0, 0}, Limits{5, 3, 2}}) {
      ASSERT_NO_FATAL_FAILURE(Check(people, root, (option & 1) != 0, (option & 2) != 0, l, true,
                                    "option " + std::to_string(option)));
    }
  }
}

}  // namespace
