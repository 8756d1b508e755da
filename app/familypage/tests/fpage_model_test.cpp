// The People menu's structure edits against a model: random Attach, Detach, Insert, Move, Sort and
// Delete commands run on the Family Page as the user runs them (the questions answered by
// script), while a plain in-memory family graph is changed the way each command promises. After
// every command the file's families equal the model; Undo brings back exactly what was there
// before; after every batch the closed file passes the file checker.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "app/familypage/fpage_people.h"
#include "app/familypage/tests/people_fixture.h"
#include "app/records/ind_flags.h"
#include "app/records/marriage.h"
#include "wrapper/date_compare.h"
#include "wrapper/date_packed.h"

namespace {

using fpage_test::Expect;
using fpage_test::FamilyPagePeopleTest;
using fpage_test::Pick;

// The graph as the user sees it: each couple's children in order, the year each person was born
// (0 for none), and who was deleted.
struct Model {
  std::map<std::uint32_t, std::vector<std::uint32_t>> children;
  std::map<std::uint32_t, int> born;
  std::set<std::uint32_t> deleted;
  std::map<std::uint32_t, std::string> names;

  std::vector<std::uint32_t> Free() const {
    std::vector<std::uint32_t> free;
    for (const auto& [id, year] : born) {
      if (deleted.count(id) != 0 || names.at(id).empty()) continue;
      bool child = false;
      for (const auto& [m, kids] : children) {
        child = child || std::find(kids.begin(), kids.end(), id) != kids.end();
      }
      if (!child && year > 1910) free.push_back(id);
    }
    return free;
  }
};

// Everything of the file that the commands may touch, for the people and couples the model knows:
// two snapshots are equal when the file is the same for every reader.
struct Snapshot {
  std::map<std::uint32_t, std::vector<std::pair<std::uint32_t, std::uint8_t>>> children;
  std::map<std::uint32_t, std::vector<std::uint32_t>> parents;
  std::map<std::uint32_t, std::vector<std::uint32_t>> marriages;
  std::set<std::uint32_t> deleted;
  bool operator==(const Snapshot&) const = default;
};

class FamilyPageModelTest : public FamilyPagePeopleTest {
 protected:
  Snapshot Take(const Model& model) {
    Snapshot s;
    FamilyFile* file = File();
    for (const auto& [m, kids] : model.children) {
      auto& list = s.children[m];
      for (std::uint32_t i = 1; i <= Mrg_GetChildCount(file, m); ++i) {
        const std::uint32_t c = Mrg_GetChild(file, m, i);
        list.emplace_back(c, Ind_GetParentLink(file, c, Ind_FindParents(file, m, c)).relation);
      }
    }
    for (const auto& [id, year] : model.born) {
      if (Ind_GetFlag(file, id, IND_DELETED)) {
        s.deleted.insert(id);
        continue;
      }
      for (std::uint32_t i = 1; i <= Ind_GetParentsCount(file, id); ++i) {
        s.parents[id].push_back(Ind_GetParents(file, id, i));
      }
      for (std::uint32_t i = 1; i <= Ind_GetMarriageCount(file, id); ++i) {
        s.marriages[id].push_back(Ind_GetMarriage(file, id, i));
      }
    }
    return s;
  }

  // The file holds what the model holds: the children in order, each linked back to its couple
  // by a natural relation and to no other family, the deleted gone from everything.
  void ExpectModel(const Model& model, const std::string& what) {
    FamilyFile* file = File();
    for (const auto& [m, kids] : model.children) {
      std::vector<std::uint32_t> got;
      for (std::uint32_t i = 1; i <= Mrg_GetChildCount(file, m); ++i) {
        got.push_back(Mrg_GetChild(file, m, i));
      }
      ASSERT_EQ(got, kids) << what << " in couple " << m;
      for (std::uint32_t c : kids) {
        ASSERT_EQ(Ind_GetParentsCount(file, c), 1u) << what << ": child " << c;
        EXPECT_EQ(Ind_GetParents(file, c, 1), m) << what;
        EXPECT_EQ(Ind_GetParentLink(file, c, 1).relation, kParentLinkNatural) << what;
      }
    }
    for (const auto& [id, year] : model.born) {
      EXPECT_EQ(Ind_GetFlag(file, id, IND_DELETED) != 0, model.deleted.count(id) != 0)
          << what << ": person " << id;
    }
    for (std::uint32_t id : model.Free()) {
      EXPECT_EQ(Ind_GetParentsCount(file, id), 0u) << what << ": free person " << id;
    }
  }

  // Shows child number p of the couple with the focus in its row, the rows scrolled as needed.
  void ShowChild(std::uint32_t m, std::size_t p) {
    const int first = p <= 4 ? 1 : static_cast<int>(p) - 3;
    Show(m, kFpChildName + 10 * (static_cast<int>(p) - first), first);
  }
};

// The couples' children sorted as Sort Children promises: by birth date, a child without one
// where the date order puts an empty date, children of the same date in the order they had.
void SortByBirth(std::vector<std::uint32_t>& kids, const Model& model, PackedDate known) {
  const bool empty_first = DateCompare(DateEmpty(), known) < 0;
  std::stable_sort(kids.begin(), kids.end(), [&](std::uint32_t a, std::uint32_t b) {
    const int ya = model.born.at(a);
    const int yb = model.born.at(b);
    if ((ya == 0) != (yb == 0)) return (ya == 0) == empty_first;
    return ya < yb;
  });
}

TEST_F(FamilyPageModelTest, RandomCommandsKeepTheFileEqualToTheModelAndUndoExact) {
  FamilyFile* file = Build("Model.gvx");
  Model model;
  std::mt19937 random(4049);
  int year = 1920;
  const auto person = [&](int sex, const std::string& name, int born) {
    const std::string text = std::to_string(born);
    const std::uint32_t id = Person(file, sex, name, born != 0 ? text.c_str() : nullptr);
    model.born[id] = born;
    model.names[id] = name;
    return id;
  };
  std::vector<std::uint32_t> couples;
  for (int c = 0; c < 3; ++c) {
    const std::string family = "Fam" + std::string(1, static_cast<char>('A' + c));
    const std::uint32_t m =
        Couple(file, person(1, "Dad " + family, 1890 + c), person(2, "Mum " + family, 1895 + c));
    couples.push_back(m);
    model.children[m];
    for (int k = 0; k < 3 + c; ++k) {
      // Each born in a year of its own, entered out of order.
      const int born = 1990 - (year++ - 1920) * 2 - (k % 2) * 37;
      const std::uint32_t kid = person(k % 2 + 1, "Kid" + std::to_string(k) + " " + family, born);
      Child(file, m, kid);
      model.children[m].push_back(kid);
    }
  }
  for (int k = 0; k < 8; ++k) {
    person(k % 2 + 1, "Stray Pool" + std::string(1, static_cast<char>('a' + k)), year++);
  }
  Open(file);

  enum { kInsert, kMove, kMoveToEnd, kSort, kAttach, kDetach, kDelete, kKinds };
  const auto below = [&](std::size_t n) {
    return std::uniform_int_distribution<std::size_t>(0, n - 1)(random);
  };
  int step = 0;
  for (int batch = 0; batch < 3; ++batch) {
    for (int command = 0; command < 12; ++command, ++step) {
      const std::uint32_t m = couples[below(couples.size())];
      std::vector<std::uint32_t>& kids = model.children[m];
      const int kind = static_cast<int>(below(kKinds));
      const std::string what = "step " + std::to_string(step) + " kind " + std::to_string(kind);
      const Snapshot before = Take(model);
      std::vector<std::uint32_t> expected = kids;
      Model after = model;
      std::uint32_t before_deleted = 0;
      // Runs the command as the user does; returns false when it does not apply here.
      std::function<void()> run;
      if (kind == kInsert && !kids.empty()) {
        const std::size_t p = 1 + below(kids.size());
        run = [&, p] {
          ShowChild(m, p);
          Run(251);
        };
      } else if ((kind == kMove || kind == kMoveToEnd) && kids.size() >= 2) {
        const std::size_t from = 1 + below(kids.size());
        // Dropped on a child's row it goes before that child; on the empty row after the last
        // child, to the end.
        const std::size_t to = kind == kMoveToEnd ? kids.size() + 1 : 1 + below(kids.size());
        const std::uint32_t moving = kids[from - 1];
        expected.erase(expected.begin() + static_cast<std::ptrdiff_t>(from - 1));
        const std::size_t at = to > from ? to - 1 : to;
        expected.insert(expected.begin() + static_cast<std::ptrdiff_t>(at - 1), moving);
        run = [&, from, to] {
          ShowChild(m, from);
          Run(252, {IDOK});
          ShowChild(m, to);
          Run(252);
        };
      } else if (kind == kSort) {
        SortByBirth(expected, model,
                    Ind_GetFactDate(File(), model.born.begin()->first, IND_DATE_0));
        run = [&] {
          Show(m, kFpHusbandName);
          Run(255, {IDOK});
        };
      } else if (kind == kAttach && !model.Free().empty() && kids.size() < 8) {
        const std::vector<std::uint32_t> free = model.Free();
        const std::uint32_t picked = free[below(free.size())];
        expected.push_back(picked);
        const std::string name = model.names.at(picked);
        run = [&, name] {
          Show(m, kFpHusbandName);
          Expect({Pick(name.substr(name.find(' ') + 1))});
          Run(262, {IDYES, IDOK});
        };
      } else if ((kind == kDetach || kind == kDelete) && !kids.empty()) {
        const std::size_t p = 1 + below(kids.size());
        const std::uint32_t leaving = kids[p - 1];
        expected.erase(expected.begin() + static_cast<std::ptrdiff_t>(p - 1));
        if (kind == kDelete) {
          after.deleted.insert(leaving);
          before_deleted = leaving;
        }
        // Each child here has only this family: with brothers and sisters the siblings
        // question comes first, answered No.
        std::vector<int> answers = {IDYES, IDOK};
        if (kids.size() > 1) answers.insert(answers.begin(), IDNO);
        if (kind == kDelete) answers = {IDYES};
        run = [&, p, answers, kind] {
          ShowChild(m, p);
          Run(kind == kDelete ? 253 : 260, answers);
        };
      } else {
        continue;
      }
      after.children[m] = expected;

      // The model after the command; an inserted child is a new individual each time it runs,
      // the one the model does not know, at the row in focus.
      const auto settle = [&] {
        if (kind != kInsert) return;
        std::vector<std::uint32_t> with = kids;
        for (std::uint32_t i = 1; i <= Mrg_GetChildCount(File(), m); ++i) {
          const std::uint32_t c = Mrg_GetChild(File(), m, i);
          // A deleted individual's number may be given to the new one.
          if (std::find(kids.begin(), kids.end(), c) == kids.end() &&
              with.size() < kids.size() + 1) {
            with.insert(with.begin() + (i - 1), c);
            after.born[c] = 0;
            after.names[c] = "";
            after.deleted.erase(c);
          }
        }
        after.children[m] = with;
      };
      run();
      settle();
      ExpectModel(after, what);
      if (HasFatalFailure()) return;
      ASSERT_EQ(Record()->moveChildPending, 0) << what;

      UndoStep();
      EXPECT_EQ(Take(model) == before, true) << what << ": Undo brings back the file exactly";
      EXPECT_EQ(Record()->marriage, m) << what << ": Undo shows the couple again";

      // Again, to go on from the changed file.
      after = model;
      after.children[m] = expected;
      if (kind == kDelete) after.deleted.insert(before_deleted);
      run();
      settle();
      ExpectModel(after, what + " again");
      if (HasFatalFailure()) return;
      model = after;
    }
    CloseAndCheck();
    OpenFile(path_);
    ASSERT_NE(Record(), nullptr);
    Pump();
  }
}

}  // namespace
