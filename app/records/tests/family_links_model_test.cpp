// Random family edits (new people and families, spouses attached and removed, children inserted,
// removed and moved, preferred parents, sorts, marriage dates changed, empty families deleted)
// against an in-memory graph, compared after every step and across commits, undos, redos and
// reopens. The graph keeps each list as a plain vector; marriages stay sorted by (date, id) and
// the preferred marriage is kept as an id, so the file's positions must agree with it. Each row
// of the table is one run; a failure names the row, the seed, the step and the operation.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "app/records/family_links.h"
#include "app/records/ind_fields.h"
#include "app/records/ind_links.h"
#include "app/records/marriage.h"
#include "app/records/tests/support/data_layer.h"
#include "app/records/tests/support/ind_fixture.h"
#include "app/store/transaction.h"
#include "wrapper/date_compare.h"

namespace {

using Ids = std::vector<std::uint32_t>;

// The model's view of one individual. parents keeps the order of the file's parent families, so
// its front is parent family 1, and marriages is kept sorted by Graph::SortMarriages. preferred is
// 0 exactly while marriages is empty.
struct Person {
  int sex = 0;
  PackedDate birth = DateEmpty();
  std::vector<ParentLink> parents;
  Ids marriages;
  std::uint32_t preferred = 0;  // a marriage id, 0 for none
};

// One family in the model. A spouse id of 0 means that the side is empty, and children stand in
// the order that the file must give them back.
struct Family {
  std::uint32_t husband = 0;
  std::uint32_t wife = 0;
  Ids children;
  PackedDate date = DateEmpty();
};

// Gives ids.size() when the id is absent, so callers test membership by comparing with the size.
// The callers that erase at the result need the id to be there, since erasing at end() is
// undefined.
std::size_t IndexOf(const Ids& ids, std::uint32_t id) {
  return std::size_t(std::find(ids.begin(), ids.end(), id) - ids.begin());
}

// The reference that the file is held against. Lookups go through at(), which throws on an unknown
// id, so the test passes in ids that the graph already holds. Positions here count from 0, while
// the file's count from 1.
struct Graph {
  std::map<std::uint32_t, Person> people;
  std::map<std::uint32_t, Family> families;

  // Equal dates fall back to the smaller id. Ids are distinct within a list, so the order is total
  // and a sorted list has just one possible form, which is what lets it be compared with the file
  // entry by entry.
  bool Before(std::uint32_t a, std::uint32_t b) const {
    const int order = DateCompare(families.at(a).date, families.at(b).date);
    return order != 0 ? order < 0 : a < b;
  }
  // The preferred marriage needs no care here because it is held as an id. In the file it is a
  // position, which has to be changed whenever the order changes.
  void SortMarriages(Person& p) {
    std::sort(p.marriages.begin(), p.marriages.end(),
              [&](std::uint32_t a, std::uint32_t b) { return Before(a, b); });
  }
  std::uint32_t Spouse(std::uint32_t mrg, bool father) const {
    return father ? families.at(mrg).husband : families.at(mrg).wife;
  }
  // Writes one side of link i of ind into every other family that has the same parent.
  void CopyRelation(std::uint32_t ind, std::size_t i, bool father) {
    // Reads the father or mother half of link i, then looks for the same person among the spouses
    // of the child's other families. Only links of ind change.
    Person& p = people.at(ind);
    const std::uint32_t parent = Spouse(p.parents[i].mrg, father);
    // An empty side has id 0, which would otherwise match the empty side of other families and
    // overwrite their relations.
    if (parent == 0) return;
    const int relation = father ? ParentLink_FatherRelation(p.parents[i].relation)
                                : ParentLink_MotherRelation(p.parents[i].relation);
    const int flag = father ? ParentLink_FatherFlag(p.parents[i].relation)
                            : ParentLink_MotherFlag(p.parents[i].relation);
    for (std::size_t j = 0; j < p.parents.size(); ++j) {
      if (j == i) continue;
      SetSideIfParent(p.parents[j], parent, relation, flag);
    }
  }
  // The parent may stand on the other side here: a relation read from the father half goes into
  // the mother half when this family has that person as wife. The half belonging to the other
  // spouse is put back unchanged.
  void SetSideIfParent(ParentLink& link, std::uint32_t parent, int relation, int flag) {
    const std::uint8_t r = link.relation;
    if (families.at(link.mrg).husband == parent) {
      link.relation =
          ParentLink_Make(relation, ParentLink_MotherRelation(r), flag, ParentLink_MotherFlag(r));
    } else if (families.at(link.mrg).wife == parent) {
      link.relation =
          ParentLink_Make(ParentLink_FatherRelation(r), relation, ParentLink_FatherFlag(r), flag);
    }
  }
  // The opposite direction of CopyRelation: link i is the one written, and its value comes from
  // the first other link, in list order, whose family has the same parent. When there is none,
  // link i stays as it is.
  void AdoptRelation(std::uint32_t ind, std::size_t i, bool father) {
    Person& p = people.at(ind);
    const std::uint32_t parent = Spouse(p.parents[i].mrg, father);
    if (parent == 0) return;
    for (std::size_t j = 0; j < p.parents.size(); ++j) {
      if (j == i) continue;
      const Family& f = families.at(p.parents[j].mrg);
      const std::uint8_t r = p.parents[j].relation;
      if (f.husband != parent && f.wife != parent) continue;
      // The side read and the side written are chosen apart. as_father says where the parent
      // stands in the other family, and father says which half of link i receives the value.
      const bool as_father = f.husband == parent;
      const int relation = as_father ? ParentLink_FatherRelation(r) : ParentLink_MotherRelation(r);
      const int flag = as_father ? ParentLink_FatherFlag(r) : ParentLink_MotherFlag(r);
      ParentLink& target = p.parents[i];
      const std::uint8_t t = target.relation;
      target.relation = father ? ParentLink_Make(relation, ParentLink_MotherRelation(t), flag,
                                                 ParentLink_MotherFlag(t))
                               : ParentLink_Make(ParentLink_FatherRelation(t), relation,
                                                 ParentLink_FatherFlag(t), flag);
      // Later families with the same parent are not looked at, so the order of the parent list
      // decides which relation wins.
      return;
    }
  }

  // The side of the family is filled in before the children are visited, because CopyRelation and
  // AdoptRelation find the parent through it. With the side still 0 both would return at once.
  void Attach(std::uint32_t ind, std::uint32_t mrg, bool as_husband, bool keep) {
    Person& p = people.at(ind);
    p.marriages.push_back(mrg);
    SortMarriages(p);
    // preferred is 0 only when the list was empty before, so the front is the marriage just added.
    // With other marriages present the preferred one stays, wherever the new one is sorted in.
    if (p.preferred == 0) p.preferred = p.marriages.front();
    (as_husband ? families.at(mrg).husband : families.at(mrg).wife) = ind;
    const Ids children = families.at(mrg).children;
    // Each pass touches the links of its own child alone, so the direction of this loop does not
    // change the result.
    for (std::size_t k = children.size(); k-- > 0;) {
      Person& child = people.at(children[k]);
      for (std::size_t i = 0; i < child.parents.size(); ++i) {
        if (child.parents[i].mrg != mrg) continue;
        if (keep) {
          CopyRelation(children[k], i, as_husband);
        } else {
          AdoptRelation(children[k], i, as_husband);
        }
        // A child lists a family once at most, since insertions and moves that would repeat it are
        // skipped by the test.
        break;
      }
    }
  }
  // The marriage must be in the person's list. If it was the preferred one, the earliest of those
  // left takes its place, and 0 is stored when none are left; this is looked up after the erase so
  // that it cannot find the marriage being removed.
  void RemoveMarriage(std::uint32_t ind, std::uint32_t mrg) {
    Person& p = people.at(ind);
    p.marriages.erase(p.marriages.begin() + std::ptrdiff_t(IndexOf(p.marriages, mrg)));
    if (p.preferred == mrg) p.preferred = p.marriages.empty() ? 0 : p.marriages.front();
    Family& f = families.at(mrg);
    (f.husband == ind ? f.husband : f.wife) = 0;
  }
  // Positions are indexes from 0 here, and larger ones are cut to the end. The new link's relation
  // wins: it is copied to the child's other families with the same husband or wife, overwriting
  // what they held.
  void InsertChild(std::uint32_t mrg, std::uint8_t relation, std::uint32_t child,
                   std::size_t child_pos, std::size_t parent_pos) {
    Ids& kids = families.at(mrg).children;
    kids.insert(kids.begin() + std::ptrdiff_t(std::min(child_pos, kids.size())), child);
    std::vector<ParentLink>& links = people.at(child).parents;
    // The index after cutting is kept because CopyRelation needs the place where the link really
    // landed.
    const std::size_t at = std::min(parent_pos, links.size());
    links.insert(links.begin() + std::ptrdiff_t(at), ParentLink{mrg, relation});
    CopyRelation(child, at, true);
    CopyRelation(child, at, false);
  }
  // Both directions of the link go together: the child leaves the family's list, and the family
  // leaves the child's parent links. The remaining links keep their order and their relation
  // bytes.
  void RemoveChild(std::uint32_t mrg, std::uint32_t child) {
    Ids& kids = families.at(mrg).children;
    kids.erase(kids.begin() + std::ptrdiff_t(IndexOf(kids, child)));
    std::vector<ParentLink>& links = people.at(child).parents;
    for (std::size_t i = 0; i < links.size(); ++i) {
      if (links[i].mrg == mrg) {
        links.erase(links.begin() + std::ptrdiff_t(i));
        break;
      }
    }
  }
  // Has to be asked before RemoveChild, which erases the link together with its byte. A child
  // without a link to the family gives 0.
  std::uint8_t RelationOf(std::uint32_t child, std::uint32_t mrg) const {
    for (const ParentLink& link : people.at(child).parents) {
      if (link.mrg == mrg) return link.relation;
    }
    return 0;
  }
};

// Where the file stands against its last commit. Undo is tried from kChanged and kRedone, redo
// from kUndone alone, and in kClean neither is called.
enum class Mode { kClean, kChanged, kUndone, kRedone };

// Holds whole copies of the graph in place of a log of edits. now is what the file should show,
// committed is what an undo returns to, and redo has a meaning only in kUndone.
struct Model {
  Graph committed, now, redo;
  Mode mode = Mode::kClean;
  void Changed() { mode = Mode::kChanged; }
  void Commit() {
    committed = now;
    mode = Mode::kClean;
  }
  // One undo takes back all edits since the last commit, however many steps they took. The state
  // left behind is saved first so that Redo can bring it back.
  void Undo() {
    redo = now;
    now = committed;
    mode = Mode::kUndone;
  }
  void Redo() {
    now = redo;
    mode = Mode::kRedone;
  }
};

// The two weights are shares of a roll from 0 to 99. A further 8 go to commits and the rest to
// edits: 8 and 2 give undo below 8, reopen below 10, commit below 18, and edits for the remaining
// 82.
struct RunCase {
  const char* name;
  unsigned seed;
  int steps;
  int pool_frames;
  int undo_weight;    // of 100
  int reopen_weight;  // of 100
};

// googletest finds this by argument lookup, so it must stay in the namespace of RunCase. Without
// it a failing parameter would be printed as raw bytes.
void PrintTo(const RunCase& run, std::ostream* out) { *out << run.name; }

// The seeds are fixed and the draws use plain remainders of std::mt19937, whose output the
// standard lays down, so a failing run can be repeated.
constexpr RunCase kRuns[] = {
    {"family edits", 11, 500, 128, 8, 2},
    {"large families in a pool that spills", 12, 500, 64, 10, 3},
    {"mostly undo and redo", 13, 800, 128, 30, 0},
};

class FamilyLinksModelTest : public IndRecordTest, public ::testing::WithParamInterface<RunCase> {
 protected:
  void SetUp() override {
    IndRecordTest::SetUp();
    StartDataLayer();
  }

  // The first difference between the file and the graph, empty when there is none.
  std::string Difference(const Graph& g) {
    // Counts are compared before entries, so that parents[i - 1] stays in range. The search stops
    // at the first mismatch, and its text becomes the failure message.
    std::ostringstream out;
    for (const auto& [id, p] : g.people) {
      const std::uint32_t count = Ind_GetParentsCount(file_, id);
      if (count != p.parents.size()) {
        out << "individual " << id << ": " << count << " parent families";
        return out.str();
      }
      for (std::uint32_t i = 1; i <= count; ++i) {
        const ParentLink link = Ind_GetParentLink(file_, id, i);
        if (link.mrg != p.parents[i - 1].mrg || link.relation != p.parents[i - 1].relation) {
          out << "individual " << id << ": parent link " << i << " is " << link.mrg << "/"
              << int(link.relation) << ", not " << p.parents[i - 1].mrg << "/"
              << int(p.parents[i - 1].relation);
          return out.str();
        }
      }
      Ids marriages;
      for (std::uint32_t i = 1; i <= Ind_GetMarriageCount(file_, id); ++i) {
        marriages.push_back(Ind_GetMarriage(file_, id, i));
      }
      if (marriages != p.marriages) {
        out << "individual " << id << ": marriages differ";
        return out.str();
      }
      // Turns the preferred id into the position that the file stores. With marriages 7, 3, 9 and
      // 3 preferred, the index is 1 and the number is 2; no preferred marriage stays 0.
      const std::uint32_t preferred =
          p.preferred == 0 ? 0 : std::uint32_t(IndexOf(p.marriages, p.preferred) + 1);
      if (Ind_GetNumber(file_, id, IND_PREF_MRG) != preferred) {
        out << "individual " << id << ": preferred " << Ind_GetNumber(file_, id, IND_PREF_MRG)
            << ", not " << preferred;
        return out.str();
      }
      if (Ind_GetPreferredMarriage(file_, id) != p.preferred) {
        out << "individual " << id << ": preferred marriage";
        return out.str();
      }
      // A person without parent families must get 0 for both parents. The last argument 0 asks for
      // the spouses of parent family 1 whatever the relations are.
      const std::uint32_t first = p.parents.empty() ? 0 : p.parents.front().mrg;
      if (Ind_GetFather(file_, id, 0) != (first ? g.families.at(first).husband : 0) ||
          Ind_GetMother(file_, id, 0) != (first ? g.families.at(first).wife : 0)) {
        out << "individual " << id << ": parents of family 1";
        return out.str();
      }
    }
    for (const auto& [id, f] : g.families) {
      if (!Rec_IsMarriage(file_, id) || Mrg_GetHusband(file_, id) != f.husband ||
          Mrg_GetWife(file_, id) != f.wife || Mrg_GetFactDate(file_, id, MRG_DATE_0) != f.date) {
        out << "marriage " << id << ": spouses or date";
        return out.str();
      }
      Ids children;
      for (std::uint32_t i = 1; i <= Mrg_GetChildCount(file_, id); ++i) {
        children.push_back(Mrg_GetChild(file_, id, i));
      }
      if (children != f.children) {
        out << "marriage " << id << ": children differ";
        return out.str();
      }
      // Checks the link from both ends: the child must find this family among its parents, and
      // from there the next sibling must be the next entry of the family's list, or 0 after the
      // last child.
      for (std::size_t k = 0; k < children.size(); ++k) {
        const std::uint32_t next = k + 1 < children.size() ? children[k + 1] : 0;
        const std::uint32_t i = Ind_FindParents(file_, id, children[k]);
        if (i == 0 || Ind_GetSibling(file_, children[k], i, 1) != next) {
          out << "marriage " << id << ": sibling after child " << k + 1;
          return out.str();
        }
      }
    }
    return "";
  }
};

template <typename Map>
std::uint32_t Pick(const Map& map, std::mt19937& random) {
  // The map must not be empty, or the remainder would divide by zero. The edits that use it run
  // only with at least six people and two families present. Going by map order ties the pick to
  // the ids and the seed.
  auto it = map.begin();
  std::advance(it, random() % map.size());
  return it->first;
}

// Half the time the entry that scores highest, so that some lists grow past their four inline
// places; else any entry. 0 when no entry qualifies (a score below 0).
template <typename Map, typename Score>
std::uint32_t PickBiased(const Map& map, std::mt19937& random, Score score) {
  std::vector<std::uint32_t> ids;
  std::uint32_t best = 0;
  // Starts below 0 so that an entry scoring 0 can be the best. Equal scores leave the earlier
  // entry in place, which is the one with the smallest id.
  long best_score = -1;
  for (const auto& [id, entry] : map) {
    const long s = score(entry);
    if (s < 0) continue;
    ids.push_back(id);
    if (s > best_score) {
      best_score = s;
      best = id;
    }
  }
  if (ids.empty()) return 0;
  return random() % 2 == 0 ? best : ids[random() % ids.size()];
}

TEST_P(FamilyLinksModelTest, FamilyEditsFollowTheGraph) {
  const RunCase& run = GetParam();
  // SetUp has already opened the file, so another pool can only be put in after closing it, and
  // the same path is then opened again.
  if (run.pool_frames != 128) {
    DB_Close(file_);
    UsePool(run.pool_frames);
    file_ = DB_OpenPath(path_.c_str(), nullptr);
    ASSERT_NE(file_, nullptr);
  }
  std::mt19937 random(run.seed);
  auto roll = [&](int n) { return int(random() % unsigned(n)); };
  // One date in five is empty and the others fall in the eight years 1900 to 1907, so equal dates
  // come up often and the tie by id gets exercised.
  auto some_date = [&] {
    return roll(5) == 0 ? DateEmpty() : DateSet(std::uint16_t(1900 + roll(8)), 0, 0, kDateExact);
  };
  Model model;
  std::size_t most_children = 0, most_marriages = 0;
  for (int step = 0; step < run.steps; ++step) {
    std::ostringstream op;
    Graph& g = model.now;
    const int dice = roll(100);
    const bool undone = model.mode == Mode::kUndone;
    if (dice < run.undo_weight) {
      // While undone this share of the rolls means redo, otherwise undo. A clean file has nothing
      // to take back, so the step then does nothing but compare.
      if (undone) {
        op << "redo";
        Txn_Redo(file_);
        model.Redo();
      } else if (model.mode != Mode::kClean) {
        op << "undo";
        Txn_Undo(file_);
        model.Undo();
      }
    } else if (dice < run.undo_weight + run.reopen_weight) {
      // A reopen counts as a commit in the model: edits made before it must still be there. After
      // an undo, now already equals committed, and only the chance to redo is lost.
      op << "reopen";
      Reopen();
      model.Commit();
    } else if (dice < run.undo_weight + run.reopen_weight + 8 || undone) {
      // An undone state is always left by redo, reopen or commit before the next edit, so no edit
      // is made while a redo is still open.
      op << "commit";
      DB_Commit(file_);
      model.Commit();
    } else {
      // The first edits build up six people and then two families whatever the roll says, so the
      // later branches have something to pick from. An undo can drop below these counts, which is
      // why they are tested on each edit.
      const int kind = roll(100);
      if (kind < 7 || g.people.size() < 6) {
        Person p;
        p.sex = roll(3);
        p.birth = some_date();
        const std::uint32_t id = Fam_NewIndividual(file_, p.sex);
        Ind_SetFactDate(file_, id, IND_DATE_0, date_low(p.birth), 0);
        op << "new individual " << id;
        g.people[id] = p;
      } else if (kind < 12 || g.families.size() < 2) {
        Family f;
        f.date = some_date();
        const std::uint32_t id = Fam_NewMarriage(file_);
        Mrg_SetFactDate(file_, id, MRG_DATE_0, date_low(f.date), 0);
        op << "new marriage " << id;
        g.families[id] = f;
      } else if (kind < 40) {
        // Families with both spouses score -1 and are left out. The others score by their number
        // of children, so that attaching often meets children whose relations must be copied or
        // adopted.
        const std::uint32_t mrg = PickBiased(g.families, random, [](const Family& f) {
          return f.husband != 0 && f.wife != 0 ? -1L : long(f.children.size());
        });
        const std::uint32_t ind =
            PickBiased(g.people, random, [](const Person& p) { return long(p.marriages.size()); });
        // A skipped edit leaves by continue, which uses up the step but passes over both Changed
        // and the comparison.
        if (mrg == 0) continue;
        Family& f = g.families[mrg];
        // Takes the side that is free. With both free the coin decides, and it is rolled only
        // then.
        const bool as_husband = f.husband == 0 && (f.wife != 0 || roll(2) == 0);
        if ((f.husband != 0 && f.wife != 0) || f.husband == ind || f.wife == ind ||
            IndexOf(f.children, ind) < f.children.size()) {
          continue;
        }
        const bool keep = roll(2) == 0;
        op << "attach " << ind << " to " << mrg << (as_husband ? " as husband" : " as wife")
           << (keep ? " keeping" : " adopting");
        Fam_AttachSpouse(file_, ind, mrg, as_husband, keep);
        g.Attach(ind, mrg, as_husband, keep);
      } else if (kind < 50) {
        const std::uint32_t ind = Pick(g.people, random);
        const Ids& marriages = g.people[ind].marriages;
        if (marriages.empty()) continue;
        const std::uint32_t mrg = marriages[std::size_t(roll(int(marriages.size())))];
        op << "remove " << ind << " from " << mrg;
        Ind_RemoveMarriage(file_, ind, mrg);
        g.RemoveMarriage(ind, mrg);
      } else if (kind < 70) {
        const std::uint32_t mrg =
            PickBiased(g.families, random, [](const Family& f) { return long(f.children.size()); });
        const std::uint32_t child =
            PickBiased(g.people, random, [](const Person& p) { return long(p.parents.size()); });
        const Family& f = g.families[mrg];
        if (f.husband == child || f.wife == child ||
            IndexOf(f.children, child) < f.children.size()) {
          continue;
        }
        // Any of the 256 byte values may come up, so the whole byte has to survive storing,
        // shifting and moving, and not just the usual relation codes.
        const std::uint8_t relation = std::uint8_t(random());
        // With 3 children the roll gives 0 to 5, which covers appending by 0, each real position,
        // the place just after the last child, and one position past that.
        const std::size_t child_pos = std::size_t(roll(int(f.children.size()) + 3));
        const std::size_t parent_pos = std::size_t(roll(int(g.people[child].parents.size()) + 3));
        op << "insert " << child << " into " << mrg << " at " << child_pos << "/" << parent_pos
           << " relation " << int(relation);
        Mrg_InsertChild(file_, mrg, relation, child, std::uint32_t(child_pos),
                        std::uint32_t(parent_pos));
        // Position 0 and positions past the end append.
        const auto to_index = [](std::size_t pos, std::size_t count) {
          // For a count of 3, position 1 gives index 0 and position 4 gives index 3, while 0 and 5
          // both give 3, the end.
          return pos == 0 || pos > count + 1 ? count : pos - 1;
        };
        g.InsertChild(mrg, relation, child, to_index(child_pos, f.children.size()),
                      to_index(parent_pos, g.people[child].parents.size()));
      } else if (kind < 78) {
        const std::uint32_t mrg = Pick(g.families, random);
        const Ids& kids = g.families[mrg].children;
        if (kids.empty()) continue;
        const std::uint32_t child = kids[std::size_t(roll(int(kids.size())))];
        op << "remove child " << child << " from " << mrg;
        Mrg_RemoveChild(file_, mrg, child);
        g.RemoveChild(mrg, child);
      } else if (kind < 82) {
        const std::uint32_t ind = Pick(g.people, random);
        std::vector<ParentLink>& links = g.people[ind].parents;
        if (links.size() < 2) continue;
        // Picks an index from 1 on, because making the first family preferred would change
        // nothing. The file gets the same place counted from 1.
        const std::size_t i = 1 + std::size_t(roll(int(links.size()) - 1));
        op << "preferred parents " << ind << " " << i + 1;
        Ind_MakePreferredParents(file_, ind, std::uint32_t(i + 1));
        // The two links change places and the ones between stay put; this is no rotation. Each
        // relation byte travels with its link.
        std::swap(links[0], links[i]);
      } else if (kind < 86) {
        const std::uint32_t mrg = Pick(g.families, random);
        op << "sort children of " << mrg;
        Mrg_SortChildrenByBirth(file_, mrg);
        Ids& kids = g.families[mrg].children;
        // Has to be stable: children with equal birth dates must keep the order they had in the
        // family.
        std::stable_sort(kids.begin(), kids.end(), [&](std::uint32_t a, std::uint32_t b) {
          return DateCompare(g.people[a].birth, g.people[b].birth) < 0;
        });
      } else if (kind < 93) {
        // The marriage date changes as typed on the Family Page: stored, then re-sorted in
        // both spouses' lists.
        const std::uint32_t mrg = Pick(g.families, random);
        Family& f = g.families[mrg];
        f.date = some_date();
        op << "date of " << mrg;
        Mrg_SetFactDate(file_, mrg, MRG_DATE_0, date_low(f.date), 0);
        Mrg_ResortInSpouse(file_, mrg, MRG_HUSBAND);
        Mrg_ResortInSpouse(file_, mrg, MRG_WIFE);
        // Both spouses' lists depend on this date. The order by date and id is total, so sorting
        // the whole list gives the one order that the file must also reach.
        for (std::uint32_t spouse : {f.husband, f.wife}) {
          if (spouse != 0) g.SortMarriages(g.people[spouse]);
        }
      } else if (kind < 96) {
        const std::uint32_t from = Pick(g.families, random);
        const std::uint32_t to = Pick(g.families, random);
        const Family& target = g.families[to];
        // A copy, because RemoveChild shortens the family's own list while the loop below goes
        // through it.
        const Ids moving = g.families[from].children;
        // A child that is already a spouse or a child of the target would end up linked twice, so
        // the whole move is skipped.
        bool clash = from == to;
        for (std::uint32_t child : moving) {
          clash = clash || child == target.husband || child == target.wife ||
                  IndexOf(target.children, child) < target.children.size();
        }
        if (clash) continue;
        op << "move children of " << from << " to " << to;
        Mrg_MoveChildrenTo(file_, from, to);
        for (std::uint32_t child : moving) {
          // The byte is read before the link is erased. The child is then appended to the target's
          // list, and the target to the child's parent links.
          const std::uint8_t relation = g.RelationOf(child, from);
          g.RemoveChild(from, child);
          g.InsertChild(to, relation, child, g.families[to].children.size(),
                        g.people[child].parents.size());
        }
      } else {
        const std::uint32_t mrg = Pick(g.families, random);
        const Family& f = g.families[mrg];
        // Only a family without spouses and children is deleted, so no person's list still names
        // the id.
        if (f.husband != 0 || f.wife != 0 || !f.children.empty()) continue;
        op << "delete marriage " << mrg;
        Mrg_Delete(file_, mrg);
        g.families.erase(mrg);
      }
      model.Changed();
    }
    // The largest sizes are taken after each compared step, since an undo or a removal may shrink
    // the lists again before the run ends.
    for (const auto& [id, f] : model.now.families) {
      most_children = std::max(most_children, f.children.size());
    }
    for (const auto& [id, p] : model.now.people) {
      most_marriages = std::max(most_marriages, p.marriages.size());
    }
    const std::string difference = Difference(model.now);
    ASSERT_EQ(difference, "") << run.name << " (seed " << run.seed << ") step " << step << ": "
                              << op.str();
  }
  // The last edits may not have been committed yet, so the file is closed and read once more
  // before the final comparison.
  Reopen();
  model.Commit();
  EXPECT_EQ(Difference(model.now), "");
  // The run reached the overflow chains of both kinds of list.
  EXPECT_GT(most_children, 4u);
  EXPECT_GT(most_marriages, 4u);
}

// Each row of kRuns becomes a test of its own, with its own fixture and file state.
INSTANTIATE_TEST_SUITE_P(Runs, FamilyLinksModelTest, ::testing::ValuesIn(kRuns));

}  // namespace
