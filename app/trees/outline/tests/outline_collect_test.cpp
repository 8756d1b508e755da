// The outline's rows as the view collects them in the real main frame: the cases of spouses,
// repeated rows, intermarriages, limits and the direct line as tables of (individual, depth,
// marker, number); random family trees against the rules every outline keeps and against a
// scan of every earlier row for the duplicate numbers; the direct-line choice kept out of clean
// and read-only files; bad stored values.
#include <algorithm>
#include <map>
#include <random>
#include <set>

#include "app/records/ind_flags.h"
#include "app/records/ind_record.h"
#include "app/store/change_count.h"
#include "app/store/transaction.h"
#include "app/trees/outline/tests/outline_fixture.h"

namespace {

using Rows = std::vector<OutlineRow>;

// Adam (1) married Beth (2): Carl (3), Dora (4); then Eve (5): Finn (6). Carl married Gina (7):
// Hugo (8).
class OutlineCasesTest : public OutlineTest {
 protected:
  // The names are added in the order of their numbers, so the literal ids in the tests depend on
  // this list; a new name belongs at its end.
  void SetUp() override {
    OutlineTest::SetUp();
    for (const char* name : {"Adam Ash", "Beth Birch", "Carl Ash", "Dora Ash", "Eve Elm",
                             "Finn Ash", "Gina Gorse", "Hugo Ash"}) {
      Person(name);
    }
  }
  // Beth's marriage is attached before Eve's, which makes them Adam's first and second. The spouse
  // markers 1 and 2 in the expected rows follow from this order.
  void Marriages(int first_kind = 0, int second_kind = 0) {
    Couple(1, 2, {3, 4}, first_kind);
    Couple(1, 5, {6}, second_kind);
  }
};

TEST_F(OutlineCasesTest, AManMarriedTwiceIsRepeatedBeforeHisSecondWife) {
  Marriages();
  // Each row reads individual, depth, marker, number. Adam's second row has marker 102, 100 plus
  // the 2 of Eve's marriage, and stays at his own depth 1.
  EXPECT_EQ(RowsOf(Show(1)), (Rows{{1, 1, 0, 0},
                                   {2, 1, 1, 0},
                                   {3, 2, 0, 0},
                                   {4, 2, 0, 0},
                                   {1, 1, 102, 0},
                                   {5, 1, 2, 0},
                                   {6, 2, 0, 0}}));
  // Numbering repeated spouses gives his two rows one number.
  Set(kStyleKeyMultipleSpouses, 1);
  // Adam's row with marker 102 is not a listed row, so it earns no number by itself. With the
  // option on, it and his first row share number 1, while everybody else keeps 0.
  EXPECT_EQ(RowsOf(Show(1)), (Rows{{1, 1, 0, 1},
                                   {2, 1, 1, 0},
                                   {3, 2, 0, 0},
                                   {4, 2, 0, 0},
                                   {1, 1, 102, 1},
                                   {5, 1, 2, 0},
                                   {6, 2, 0, 0}}));
}

TEST_F(OutlineCasesTest, MarriagesOfKindsThreeAndFourAreNotNumbered) {
  const struct {
    int first, second;
    // With kinds 0 and 4 the repeated row falls back to a plain 100, yet Eve keeps marker 2. With
    // 3 and 0, Beth's marriage is not counted, so Eve's becomes the first numbered one: the
    // repeated row is 101 and Eve has marker 1, the same as Beth.
    Rows rows;
  } cases[] = {
      {0,
       4,
       {{1, 1, 0, 0},
        {2, 1, 1, 0},
        {3, 2, 0, 0},
        {4, 2, 0, 0},
        {1, 1, 100, 0},
        {5, 1, 2, 0},
        {6, 2, 0, 0}}},
      {3,
       0,
       {{1, 1, 0, 0},
        {2, 1, 1, 0},
        {3, 2, 0, 0},
        {4, 2, 0, 0},
        {1, 1, 101, 0},
        {5, 1, 1, 0},
        {6, 2, 0, 0}}},
  };
  Marriages();
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.first << "," << c.second);
    // The kinds are changed on the same two marriages for each case, so both must be set each time
    // or a kind from the case before would remain.
    Mrg_SetKind(file_, Ind_GetMarriage(file_, 1, 1), MRG_KIND, c.first);
    Mrg_SetKind(file_, Ind_GetMarriage(file_, 1, 2), MRG_KIND, c.second);
    EXPECT_EQ(RowsOf(Show(1)), c.rows);
  }
}

TEST_F(OutlineCasesTest, SpousesNotPrintedLeaveChildrenDirectlyUnderTheirParent) {
  Marriages();
  Set(kStyleKeyPrintSpouses, 0);
  // Adam's repeated row goes as well, because it exists only to introduce a spouse. Finn follows
  // Dora directly although he has another mother.
  EXPECT_EQ(RowsOf(Show(1)), (Rows{{1, 1, 0, 0}, {3, 2, 0, 0}, {4, 2, 0, 0}, {6, 2, 0, 0}}));
}

TEST_F(OutlineCasesTest, AGenerationLimitOfOneListsTheRootWithHisSpousesOnly) {
  Marriages();
  // Hugo gives the tree a third generation, so that a limit of 2 has something to cut off.
  Couple(3, 7, {8});
  Set(kStyleKeyGenerations, 1);
  EXPECT_EQ(RowsOf(Show(1)), (Rows{{1, 1, 0, 0}, {2, 1, 1, 0}, {1, 1, 102, 0}, {5, 1, 2, 0}}));
  // Four rows are listed but the status counts 1: neither the spouses nor Adam's repeated row add
  // to it.
  EXPECT_EQ(Show(1)->head.statusCount, 1);
  Set(kStyleKeyGenerations, 2);
  const Rows two = RowsOf(Show(1));
  EXPECT_EQ(std::count_if(two.begin(), two.end(), [](const OutlineRow& r) { return r.depth > 2; }),
            0);
  // The eight are Adam, Beth, Carl, Gina, Dora, Adam repeated, Eve and Finn.
  EXPECT_EQ(two.size(), 8u) << "Carl's wife at depth 2, not his son";
}

TEST_F(OutlineCasesTest, TheDirectLineListsOnlyTheWayToItsTargetUnlessEveryoneIsAsked) {
  Marriages();
  Couple(3, 7, {8});
  Set(kStyleKeyIndA, 1);
  Set(kStyleKeyIndB, 8);
  // The stored value is inverted: 0 chooses the direct line and 1 all descendants, as the checks
  // after the change of root show.
  Set(kStyleKeyDirectLine, 0);
  const OutlineViewState* r = Show(1);
  // Dora and the whole of Eve's marriage are off the way from Adam to Hugo. Beth and Gina stay, as
  // the spouses through whom the line runs.
  EXPECT_EQ(RowsOf(r),
            (Rows{{1, 1, 0, 0}, {2, 1, 1, 0}, {3, 2, 0, 0}, {7, 2, 1, 0}, {8, 3, 0, 0}}));
  EXPECT_NE(r->options & kOutlineDirectLine, 0u);
  EXPECT_EQ(r->generationsLimit, kOutlineMaxDepth);
  Set(kStyleKeyLineEveryone, 1);
  // The line itself comes first and the others after it. Eve's row follows without a repeated row
  // for Adam, unlike in the list of all descendants.
  EXPECT_EQ(RowsOf(Show(1)), (Rows{{1, 1, 0, 0},
                                   {2, 1, 1, 0},
                                   {3, 2, 0, 0},
                                   {7, 2, 1, 0},
                                   {8, 3, 0, 0},
                                   {4, 2, 0, 0},
                                   {5, 1, 2, 0},
                                   {6, 2, 0, 0}}));
  // Another root ends the choice: all descendants, and the choice stored as such.
  const Rows carl = RowsOf(Show(3));
  EXPECT_EQ(carl, (Rows{{3, 1, 0, 0}, {7, 1, 1, 0}, {8, 2, 0, 0}}));
  EXPECT_EQ(Get(kStyleKeyDirectLine), 1u);
  EXPECT_EQ(Get(kStyleKeyIndA), 3u);
  EXPECT_EQ(Get(kStyleKeyLineEveryone), 0u);
}

TEST_F(OutlineCasesTest, ADeletedTargetCountsAsNone) {
  Marriages();
  Couple(3, 7, {8});
  Set(kStyleKeyIndA, 1);
  Set(kStyleKeyIndB, 8);
  Set(kStyleKeyDirectLine, 0);
  // The deletion comes after the choice is stored, so the setting still holds 8 when the view
  // reads it.
  Ind_Delete(file_, 8);
  const OutlineViewState* r = Show(1);
  EXPECT_EQ(r->options & kOutlineDirectLine, 0u);
  // Without Hugo the full list is Adam, Beth, Carl, Gina, Dora, Adam repeated, Eve and Finn.
  EXPECT_EQ(RowsOf(r).size(), 8u) << "all descendants";
  EXPECT_EQ(Get(kStyleKeyDirectLine), 1u);
}

TEST_F(OutlineCasesTest, AParentLoopEndsItsBranch) {
  // Carl is, through a damaged link, the father of his own father.
  Marriages();
  const std::uint32_t loop = Couple(3, 7, {1});
  (void)loop;
  const Rows rows = RowsOf(Show(1));
  ASSERT_FALSE(rows.empty());
  // Adam shows again under Carl, once, without his families a second time.
  EXPECT_EQ(std::count_if(rows.begin(), rows.end(),
                          [](const OutlineRow& r) { return r.ind == 1 && r.marker == 0; }),
            2);
  // A loose bound is enough: a branch that went round the loop down to the depth limit of 250
  // would give far more than 20 rows.
  EXPECT_LT(rows.size(), 20u);
}

// Rachel (1) and Sam (2): Anna (3), Ben (4). Anna and Xavier (5): Cleo (7). Ben and Yara (6):
// Dan (8). The cousins Cleo and Dan married: Emil (9).
class IntermarriageTest : public OutlineTest {
 protected:
  void SetUp() override {
    OutlineTest::SetUp();
    for (const char* name : {"Rachel Reed", "Sam Reed", "Anna Reed", "Ben Reed", "Xavier Ox",
                             "Yara Yew", "Cleo Ox", "Dan Reed", "Emil Reed"}) {
      Person(name);
    }
    // Ben and Anna are children of the same couple, and each has one child. The last marriage
    // joins those two children, so Emil can be reached from the root by two ways.
    Couple(2, 1, {3, 4});
    Couple(5, 3, {7});
    Couple(4, 6, {8});
    Couple(8, 7, {9});
  }
};

TEST_F(IntermarriageTest, BothCousinsShareANumberAndTheirChildIsRepeatedOnlyWhenAsked) {
  // Numbers are given out when a second row turns up, not when the first is listed. Dan's second
  // row comes before Cleo's, so he gets 1 and she 2, though Cleo is listed first; Emil, repeated
  // last, gets 3. Each number is also written back to the earlier row.
  const Rows shared = {{1, 1, 0, 0}, {2, 1, 1, 0}, {3, 2, 0, 0}, {5, 2, 1, 0},
                       {7, 3, 0, 2}, {8, 3, 1, 1}, {9, 4, 0, 3}, {4, 2, 0, 0},
                       {6, 2, 1, 0}, {8, 3, 0, 1}, {7, 3, 1, 2}};
  Set(kStyleKeyDuplicates, 1);
  Rows with = shared;
  with.push_back({9, 4, 0, 3});
  EXPECT_EQ(RowsOf(Show(1)), with);
  Set(kStyleKeyDuplicates, 0);
  Rows without = shared;
  // Index 6 is Emil's row. When he is not repeated under Dan he has only this one row, so he needs
  // no number.
  without[6].number = 0;
  EXPECT_EQ(RowsOf(Show(1)), without);
}

TEST_F(IntermarriageTest, WithoutSpousesTheSecondParentRepeatsTheChildren) {
  Set(kStyleKeyPrintSpouses, 0);
  // Cleo and Dan now have one row each and no number. Emil, listed under both, is the first to be
  // repeated and gets 1.
  EXPECT_EQ(RowsOf(Show(1)), (Rows{{1, 1, 0, 0},
                                   {3, 2, 0, 0},
                                   {7, 3, 0, 0},
                                   {9, 4, 0, 1},
                                   {4, 2, 0, 0},
                                   {8, 3, 0, 0},
                                   {9, 4, 0, 1}}));
}

// The numbers a scan of every earlier row gives, as a reference for the indexed numbering.
std::vector<std::uint32_t> scanned_numbers(const OutlineViewState* r) {
  // One slot more than there are rows, because the rows count from 1 and slot 0 stays unused.
  std::vector<std::uint32_t> numbers(r->entryCount + 1, 0);
  std::uint32_t last = 0;
  const bool spouses = (r->options & kOutlineNumberSpouses) != 0;
  for (std::uint32_t n = 1; n <= r->entryCount; ++n) {
    const OutlineEntry& e = r->entries[n];
    for (std::uint32_t k = 1; k < n; ++k) {
      const OutlineEntry& o = r->entries[k];
      if (o.record != e.record) continue;
      // An earlier row of the same individual counts when both rows are listed ones, when it
      // already has a number, or when repeated spouses are numbered. Adam's row with marker 102
      // fails all three unless that option is on.
      if (!((o.listed != 0 && e.listed != 0) || numbers[k] != 0 || spouses)) continue;
      const std::uint32_t number = numbers[k] != 0 ? numbers[k] : ++last;
      // The number goes to all rows of the individual so far, including any that did not qualify
      // when they were compared. Later rows pick it up through the earlier row that now has one.
      for (std::uint32_t j = 1; j <= n; ++j) {
        if (r->entries[j].record == e.record) numbers[j] = number;
      }
      break;
    }
  }
  return numbers;
}

class RandomOutlineTest : public OutlineTest {
 protected:
  // Generations of couples: each individual of a generation marries up to two spouses, a
  // spouse now and then taken from the same generation (an intermarriage), and each couple has
  // up to three children in the next.
  std::uint32_t MakeTree(unsigned seed, int generations) {
    // The standard fixes the output of mt19937 for a given seed, and plain remainders are used
    // instead of library distributions, so a seed gives the same tree with every standard library.
    std::mt19937 random(seed);
    const std::uint32_t root = Person("Root Person");
    std::vector<std::uint32_t> generation{root};
    for (int g = 0; g < generations; ++g) {
      std::vector<std::uint32_t> next;
      for (std::uint32_t p : generation) {
        const int marriages = static_cast<int>(random() % 3);
        for (int m = 0; m < marriages; ++m) {
          std::uint32_t spouse = 0;
          // The root's generation has one member, so its spouses are new people. A draw that hits
          // the individual himself is dropped and also ends in a new person.
          if (generation.size() > 2 && random() % 4 == 0) {
            spouse = generation[random() % generation.size()];
            if (spouse == p) spouse = 0;
          }
          if (spouse == 0) spouse = Person("Spouse Person", 2);
          std::vector<std::uint32_t> children;
          const int count = static_cast<int>(random() % 4);
          for (int c = 0; c < count; ++c) children.push_back(Person("Child Person"));
          const std::uint32_t family = Fam_NewMarriage(file_);
          Fam_AttachSpouse(file_, p, family, 1, 0);
          Fam_AttachSpouse(file_, spouse, family, 0, 0);
          for (std::uint32_t child : children) {
            Ind_AddToParents(file_, child, family, kParentLinkNatural, 0, 0);
            next.push_back(child);
          }
        }
      }
      // A generation without children leaves this list empty, and the remaining rounds then add
      // nothing; a tree may be shallower than asked for.
      generation = next;
    }
    return root;
  }
};

TEST_F(RandomOutlineTest, EveryDescendantIsListedUnderItsParentAndNumbersNameOnePerson) {
  for (const unsigned seed : {1u, 2u, 3u, 4u}) {
    SCOPED_TRACE(seed);
    // The trees of all seeds stand in one file but share no people, so each check sees only the
    // tree under its own root.
    const std::uint32_t root = MakeTree(seed, 4);
    for (const std::uint32_t limit : {3u, 10u}) {
      for (const std::uint32_t spouse_numbers : {0u, 1u}) {
        SCOPED_TRACE(testing::Message() << "limit " << limit << " numbers " << spouse_numbers);
        Set(kStyleKeyGenerations, limit);
        Set(kStyleKeyMultipleSpouses, spouse_numbers);
        const OutlineViewState* r = Show(root);
        ASSERT_NE(r, nullptr);
        const Rows rows = RowsOf(r);
        ASSERT_FALSE(rows.empty());
        std::map<std::uint32_t, std::uint32_t> owner;  // number -> individual
        std::map<std::uint32_t, int> listed;           // individual -> listed rows
        for (std::size_t i = 0; i < rows.size(); ++i) {
          const OutlineRow& row = rows[i];
          EXPECT_LE(row.depth, limit);
          if (row.marker < kOutlineRepeated) ++listed[row.ind];
          if (row.number != 0) {
            // When the number is already known, emplace leaves the entry alone and answers it, so
            // the comparison catches a number used for two individuals.
            const auto [at, fresh] = owner.emplace(row.number, row.ind);
            EXPECT_EQ(at->second, row.ind) << "number " << row.number;
          }
          // Only a descendant's own row opens a block of children, and at the limit the children
          // are cut off on purpose.
          if (row.marker != 0 || row.depth >= limit) continue;
          // The children under a descendant's row: every child of each of his marriages.
          std::multiset<std::uint32_t> under, expected;
          for (std::size_t k = i + 1; k < rows.size(); ++k) {
            // The block ends at a shallower row or at the next descendant of the same depth.
            // Spouse rows and repeated rows of that depth belong to it: under Adam, the row with
            // marker 102 does not stop the scan, and Finn is counted with Carl and Dora.
            if (rows[k].depth < row.depth || (rows[k].depth == row.depth && rows[k].marker == 0))
              break;
            if (rows[k].depth == row.depth + 1 && rows[k].marker == 0) under.insert(rows[k].ind);
          }
          for (std::uint32_t m = 1; m <= Ind_GetMarriageCount(file_, row.ind); ++m) {
            const std::uint32_t family = Ind_GetMarriage(file_, row.ind, m);
            for (std::uint32_t c = 1; c <= Mrg_GetChildCount(file_, family); ++c) {
              expected.insert(Mrg_GetChild(file_, family, c));
            }
          }
          EXPECT_EQ(under, expected) << "under row " << i;
        }
        for (const auto& [ind, count] : listed) {
          if (count < 2) continue;
          // In C++17 a lambda may not capture a structured binding, so the id is copied into a
          // variable first.
          const std::uint32_t person = ind;
          const auto it = std::find_if(rows.begin(), rows.end(),
                                       [person](const OutlineRow& x) { return x.ind == person; });
          EXPECT_NE(it->number, 0u) << "individual " << ind << " listed " << count << " times";
        }
        const std::vector<std::uint32_t> scanned = scanned_numbers(r);
        for (std::uint32_t n = 1; n <= r->entryCount; ++n) {
          // The values must agree exactly, so the order in which the numbers are given out is
          // checked too, not only which rows share one.
          ASSERT_EQ(r->entries[n].duplicate, scanned[n]) << "row " << n;
        }
      }
    }
  }
}

TEST_F(OutlineCasesTest, StoredValuesBeyondTheirBoundsAreReadAtTheNearestBound) {
  Marriages();
  Set(kStyleKeyIndentChar, 0);
  SetFloat(kStyleKeyIndentInches, 500.0f);
  Set(kStyleKeyRowsPerPerson, 0);
  Set(kStyleKeyBlankLines, 1000);
  Set(kStyleKeyFirstGeneration, 123456);
  Set(kStyleKeyGenerations, 100000);
  const OutlineViewState* r = Show(1);
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(r->indentChar[0], ' ');
  // At 2400 units to the inch the bound of 99.99 inches is about 239976, where 500 inches would
  // give 1200000. The extra 1 allows for float rounding.
  EXPECT_LE(r->indent, static_cast<std::int32_t>(99.99f * 2400) + 1);
  EXPECT_EQ(r->rowsPerPerson, 1);
  EXPECT_EQ(r->blankLines, 99);
  // The starting number is cut to 9999, and the record keeps it less 1.
  EXPECT_EQ(r->generationBase, 9998);
  EXPECT_EQ(r->generationsLimit, kOutlineMaxDepth);
  SetFloat(kStyleKeyIndentInches, -3.0f);
  EXPECT_EQ(Show(1)->indent, 0);
}

class OutlineStoreTest : public OutlineTest {
 protected:
  // GoogleTest constructs the fixture before it calls SetUp, so the flag is already in place when
  // the setup runs.
  OutlineStoreTest() { open_new_file_ = false; }
  // A file whose outline settings say: the direct line from Adam (1) to Carl (3), who is no
  // longer his descendant.
  void MakeChoice(const std::string& path) {
    FamilyFile* file = DB_CreateDefault(path.c_str());
    ASSERT_NE(file, nullptr);
    file_ = file;
    Person("Adam Ash");
    Person("Beth Birch", 2);
    Person("Carl Ash");
    // The couple gets no children, so Carl is nobody's descendant and the stored line from 1 to 3
    // has lapsed from the start.
    Couple(1, 2, {});
    Set(kStyleKeyIndA, 1);
    Set(kStyleKeyIndB, 3);
    Set(kStyleKeyDirectLine, 0);
    // The file is committed and closed so that each test meets the choice as a stored one and can
    // open the file in its own way.
    DB_Commit(file);
    DB_Close(file);
    file_ = nullptr;
  }
};

TEST_F(OutlineStoreTest, AReadOnlyFileKeepsItsDirectLineChoiceUntouched) {
  MakeChoice(Path("ReadOnly.gvx"));
  OpenFile(Path("ReadOnly.gvx"), true);
  file_ = State().current.file;
  // The count is taken after the file is opened and before the view is shown, so only changes made
  // by the view would move it.
  const std::uint32_t changes = DB_ChangeCount(file_);
  const OutlineViewState* r = Show(1);
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(RowsOf(r), (Rows{{1, 1, 0, 0}, {2, 1, 1, 0}})) << "all descendants";
  EXPECT_EQ(Get(kStyleKeyDirectLine), 0u);
  EXPECT_EQ(Get(kStyleKeyIndB), 3u);
  EXPECT_EQ(DB_ChangeCount(file_), changes);
}

TEST_F(OutlineStoreTest, OpeningTheViewLeavesACleanFileClean) {
  FamilyFile* file = DB_CreateDefault(Path("Clean.gvx").c_str());
  ASSERT_NE(file, nullptr);
  file_ = file;
  Person("Adam Ash");
  Person("Beth Birch", 2);
  Person("Carl Ash");
  Couple(1, 2, {3});
  DB_Commit(file);
  DB_Close(file);
  OpenFile(Path("Clean.gvx"));
  file_ = State().current.file;
  const std::uint32_t changes = DB_ChangeCount(file_);
  EXPECT_EQ(RowsOf(Show(1)).size(), 3u);
  // Carl alone has one row. Showing another root writes nothing here, since no direct-line choice
  // has to be ended.
  EXPECT_EQ(RowsOf(Show(3)).size(), 1u);
  EXPECT_EQ(DB_ChangeCount(file_), changes);
  // A lapsed direct-line choice in a writable file is reset once, to all descendants.
  MakeChoice(Path("Lapsed.gvx"));
  OpenFile(Path("Lapsed.gvx"));
  file_ = State().current.file;
  Show(1);
  EXPECT_EQ(Get(kStyleKeyDirectLine), 1u);
  // The target is moved to the root that is shown, Adam, so the stored pair no longer names Carl.
  EXPECT_EQ(Get(kStyleKeyIndB), 1u);
  const std::uint32_t after = DB_ChangeCount(file_);
  // The second showing finds the choice already reset; a write made whether or not the value
  // changes would raise the count here.
  Show(1);
  EXPECT_EQ(DB_ChangeCount(file_), after);
}

}  // namespace
