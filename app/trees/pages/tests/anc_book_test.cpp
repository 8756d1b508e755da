// The ancestor tree as a book over generated pedigrees: every chart on one page, every ancestor
// on some chart, every continuation answered by the chart it names, trials that leave no trace,
// and the choices when a chart cannot fit.
#include "app/trees/pages/anc_book.h"

#include <gtest/gtest.h>

#include <map>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "app/records/family_links.h"
#include "app/store/style_keys.h"
#include "app/store/undo_steps.h"
#include "app/trees/ancestor/anc_build.h"
#include "app/trees/ancestor/anc_chart.h"
#include "app/trees/ancestor/anc_layout.h"
#include "app/trees/ancestor/tests/support/anc_fixture.h"
#include "app/trees/pages/book_dialogs.h"
#include "app/trees/pages/pages_start.h"
#include "app/views/window/view_coords.h"

namespace {

// What a trial may not change: the occurrence counter of every repeated individual and the
// charts that exist, as they were before the chart's first trial.
struct Snapshot {
  std::map<std::uint32_t, std::uint16_t> counts;
  std::uint16_t rows = 0;
  bool operator==(const Snapshot&) const = default;
};

// Entry numbers in the set start at 1. Copying the counts into a map keyed by id makes two
// snapshots compare equal whatever order the entries stand in.
Snapshot Take(AncView* view) {
  Snapshot s;
  for (std::uint32_t e = 1; e <= id_set_size(&view->duplicates); ++e) {
    const std::uint32_t id = id_set_entry(&view->duplicates, e)->id;
    s.counts[id] = IdSet_GetCount(&view->duplicates, id);
  }
  s.rows = view->row_count;
  return s;
}

// Per chart, the state before its first trial; every later clearing must restore it.
std::map<std::uint16_t, Snapshot>* g_before = nullptr;
int g_trials = 0;
// The observer is a plain function pointer without a context argument, so the fixture lends it its
// members through these globals.
std::vector<std::string>* g_trial_faults = nullptr;

// The first clearing of a chart stores the snapshot; emplace leaves an existing entry alone and
// returns false, so later clearings compare against it. If chart 2 was first cleared with 2 charts
// present and a later clearing finds 3, a continuation chart was left over. Faults are collected
// here and reported by CheckBook.
void CheckTrial(AncView* view, std::uint16_t chart) {
  ++g_trials;
  const Snapshot now = Take(view);
  const auto [it, first] = g_before->emplace(chart, now);
  if (!first && !(it->second == now)) {
    std::ostringstream out;
    out << "chart " << chart << ": a trial left " << now.rows << " charts (before "
        << it->second.rows << ") or changed an occurrence count";
    g_trial_faults->push_back(out.str());
  }
}

// Runs the ancestor fixture with the book hooks installed and each trial watched. CheckTrial uses
// its pointers unchecked, so SetUp fills them before it installs the observer, and TearDown
// removes the observer first.
class AncBookTest : public AncTest {
 protected:
  void SetUp() override {
    AncTest::SetUp();
    TreePages_Start();
    before_.clear();
    trial_faults_.clear();
    g_before = &before_;
    g_trial_faults = &trial_faults_;
    g_trials = 0;
    AncBook_SetTrialObserver(CheckTrial);
    Set(kStyleKeyTreeType, kAncBookLayout);
  }
  void TearDown() override {
    AncBook_SetTrialObserver(nullptr);
    // An empty table drops the lambdas of the finished test, which would otherwise answer the
    // dialogs of the next one.
    Book_SetDialogHooks(BookDialogHooks{});
    TreePages_Stop();
    AncTest::TearDown();
  }

  // The ancestors the tree shows, `generations` deep, by the count's rules.
  std::set<std::uint32_t> Ancestors(std::uint32_t root, int generations) {
    std::set<std::uint32_t> out;
    // The root is generation 1, so a depth of 3 collects the root, parents and grandparents. There
    // is no visited check on purpose: somebody reached at generations 3 and 5 has to be followed
    // from both, because the nearer path leads further up. The depth limit ends the walk.
    std::vector<std::pair<std::uint32_t, int>> todo{{root, 1}};
    while (!todo.empty()) {
      const auto [ind, depth] = todo.back();
      todo.pop_back();
      out.insert(ind);
      if (depth >= generations) continue;
      const ParentLink link = Ind_GetFirstParentLink(file_, ind);
      if (link.mrg == 0) continue;
      // A parent whose relation flag is set counts as absent, just like an unknown one with id 0,
      // and the branch ends there.
      const std::uint32_t f =
          ParentLink_FatherFlag(link.relation) != 0 ? 0 : Mrg_GetHusband(file_, link.mrg);
      const std::uint32_t m =
          ParentLink_MotherFlag(link.relation) != 0 ? 0 : Mrg_GetWife(file_, link.mrg);
      if (f != 0) todo.push_back({f, depth + 1});
      if (m != 0) todo.push_back({m, depth + 1});
    }
    return out;
  }

  // The first broken rule of the book, "" when all hold: each chart one page, each box inside
  // it, each forward link answered by the chart it names, each ancestor on some chart.
  std::string CheckBook(std::uint32_t root, int generations) {
    std::ostringstream out;
    std::set<std::uint32_t> shown;
    for (std::uint16_t c = 1; c <= view_.row_count; ++c) {
      AncLayoutRow* row = AncView_Row(&view_, c);
      if (row->nodeCount == 0) return "chart " + std::to_string(c) + " is empty";
      if (AncView_PageCount(row->documentWidth, view_.page_width, 0) != 1 ||
          AncLayout_PagesDown(row, row->documentHeight) != 1) {
        out << "chart " << c << " is " << row->documentWidth << " x " << row->documentHeight;
        return out.str();
      }
      for (std::uint32_t n = 1; n <= row->nodeCount; ++n) {
        const AncBox& box = row->boxes[n];
        // The document size checked above would not reveal a single box at a negative position, so
        // each box is held against the page as well.
        if (box.x < 0 || box.x + AncLayout_BoxWidth(row, n) > view_.page_width || box.y < 0 ||
            box.y + box.height > AncView_UsablePageHeight(&view_)) {
          out << "chart " << c << " box " << n << " is off its page";
          return out.str();
        }
        // A box with link 0 stands for a person and counts towards the ancestors shown; for other
        // boxes the node of the same number holds the link's flags and target.
        if (box.link == 0) {
          if (AncNode_Individual(row, n) != 0) shown.insert(AncNode_Individual(row, n));
          continue;
        }
        const AncNode& link = row->nodes[n];
        if ((link.link_flags & kAncLinkContinuation) == 0 || link.target_chart == 0) continue;
        AncLayoutRow* target = AncView_Row(&view_, link.target_chart);
        // Continuations have to point to a higher chart number: chart 3 may continue on chart 4,
        // but not on itself or on chart 2.
        if (target == nullptr || link.target_chart <= c) {
          out << "chart " << c << " names chart " << link.target_chart;
          return out.str();
        }
        // A continuation chart has its link back in node 1 and its first person in node 2. If box
        // 9 of chart 1 continues on chart 2, node 1 there must name chart 1, and node 2 must be
        // the same individual as box 9.
        const AncNode& back = target->nodes[1];
        if (target->boxes[1].link == 0 || (back.link_flags & kAncLinkChartTop) == 0 ||
            back.target_chart != c ||
            AncNode_Individual(target, 2) != AncNode_Individual(row, link.reference)) {
          out << "chart " << link.target_chart << " does not lead back to chart " << c;
          return out.str();
        }
      }
    }
    // This has to wait until all charts are gathered, since an ancestor missing from chart 1 may
    // stand on a later one.
    for (std::uint32_t ind : Ancestors(root, generations)) {
      if (shown.count(ind) == 0) return "individual " + std::to_string(ind) + " is on no chart";
    }
    if (!trial_faults_.empty()) return trial_faults_.front();
    return "";
  }

  std::map<std::uint16_t, Snapshot> before_;
  std::vector<std::string> trial_faults_;
};

TEST_F(AncBookTest, PedigreesOfEveryShapeBecomeBooksOfOnePageCharts) {
  struct Case {
    const char* what;
    int generations, known, shared, excluded;
    std::int32_t box_width, box_height;
    bool several;  // more than one chart
  } cases[] = {
      {"a single individual", 1, 0, 0, 0, 2400, 1200, false},
      {"a full pedigree of ten generations", 10, 100, 0, 0, 2400, 1200, true},
      {"tall boxes split branches down the page", 8, 100, 0, 0, 2400, 4000, true},
      {"repeated ancestors", 9, 90, 25, 0, 2400, 1200, true},
      {"sparse and excluded parents", 12, 70, 10, 15, 3000, 1500, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Seeding anew in each case keeps its random sequence independent of the cases before it.
    std::mt19937 rng(7);
    const std::uint32_t root =
        c.known == 0 ? Person(kSexMale)
                     : RandomPedigree(rng, c.generations, c.known, c.shared, c.excluded);
    boxes_.width = c.box_width;
    boxes_.height = c.box_height;
    Set(kStyleKeyGenerations, std::max(c.generations, 1));
    while (view_.row_count > 0) AncLayout_FreeRow(&view_, view_.row_count);
    // Chart numbers start over with each pedigree, so the old snapshots must go, or chart 1 would
    // be compared with the previous tree's counts.
    before_.clear();
    EXPECT_EQ(Build(root), kAncBookDone);
    EXPECT_EQ(CheckBook(root, c.generations), "");
    EXPECT_EQ(view_.extent_pages, view_.row_count);
    EXPECT_GE(g_trials, view_.row_count);
    if (c.several) {
      EXPECT_GT(view_.row_count, 1);
    } else if (c.generations == 1) {
      // Only the lone individual must give exactly one chart; for the sparse pedigree the number
      // is left open.
      EXPECT_EQ(view_.row_count, 1);
    }
  }
}

TEST_F(AncBookTest, TheWidthSearchStopsAtFifteenGenerations) {
  // Narrow boxes on a very wide page: more than fifteen generations would fit across.
  boxes_.width = 200;
  boxes_.height = 100;
  // Eighteen boxes of 200 take 3600 of the 240000 across, so the limit on generations ends the
  // search and not the page width.
  view_.page_width = 2400 * 100;
  view_.page_height = 2400 * 1000;
  // A line of fathers: one box a generation.
  const std::uint32_t root = Person(kSexMale);
  std::uint32_t child = root;
  // Generations 2 to 18 add 17 fathers, which with the root makes a line of 18 people.
  for (int g = 2; g <= 18; ++g) {
    const std::uint32_t father = Person(kSexMale);
    Child(Couple(father, 0), child);
    child = father;
  }
  Set(kStyleKeyGenerations, 18);
  ASSERT_EQ(Build(root), kAncBookDone);
  EXPECT_EQ(AncView_Slot(&view_, 1)->generations, kAncBookMostGenerations);
  // The main chart holds 15 generations, so this also proves that generations 16 to 18 arrived on
  // continuation charts.
  EXPECT_EQ(CheckBook(root, 18), "");
}

TEST_F(AncBookTest, ACentredBookHasEachChartInTheMiddleOfItsPage) {
  Set(0x4B800, 1);
  const std::uint32_t root = FullPedigree(9);
  Set(kStyleKeyGenerations, 9);
  ASSERT_EQ(Build(root), kAncBookDone);
  // With a single chart the loop below would say nothing about the centring of continuation
  // charts.
  ASSERT_GT(view_.row_count, 1);
  EXPECT_EQ(CheckBook(root, 9), "");
  for (std::uint16_t c = 1; c <= view_.row_count; ++c) {
    const AncLayoutRow* row = AncView_Row(&view_, c);
    // The extremes start at the opposite edges, so the first box replaces them. On a page 20000
    // wide with boxes from 3000 to 17000, both margins come to 3000 and the difference is 0.
    std::int32_t left = view_.page_width, right = 0, top = view_.page_height, bottom = 0;
    for (std::uint32_t n = 1; n <= row->nodeCount; ++n) {
      left = std::min(left, row->boxes[n].x);
      right = std::max(right, row->boxes[n].x + AncLayout_BoxWidth(row, n));
      top = std::min(top, row->boxes[n].y);
      bottom = std::max(bottom, row->boxes[n].y + row->boxes[n].height);
    }
    // As much room on the left as on the right, and above as below (within a box's rounding).
    EXPECT_LE(std::abs(left - (view_.page_width - right)), 2400) << "chart " << c;
    // Moving a chart by 1200 changes the difference of its margins by 2400, so that is the largest
    // shift accepted. The height is measured against the usable page, not page_height.
    EXPECT_LE(std::abs(top - (AncView_UsablePageHeight(&view_) - bottom)), 2400) << "chart " << c;
  }
}

// A box wider than any page: no chart can fit.
class TooBigTest : public AncBookTest {
 protected:
  void SetUp() override {
    AncBookTest::SetUp();
    // Not even the root's box fits across the page, so the first chart fails and the build reaches
    // the too-big dialog.
    boxes_.width = view_.page_width * 2;
    root_ = FullPedigree(4);
    Set(kStyleKeyGenerations, 4);
  }
  std::uint32_t root_ = 0;
};

// Carries the prepared answers into the dialog hooks and brings back what they were asked. The
// hooks are lambdas without captures, as function pointers require, so they reach it through
// g_script.
struct Script {
  int answer = 0;
  bool confirmed = false;
  int remedies = 0;
  int asked_fields = 0;
  int asked_fonts = 0;
};
// Points to a local of the running test; it must be set before Build and is cleared before that
// local goes away.
Script* g_script = nullptr;

TEST_F(TooBigTest, EachAnswerOfTheTooBigDialogGivesItsResult) {
  BookDialogHooks hooks;
  hooks.too_big = [](HWND, int remedies, int) {
    g_script->remedies = remedies;
    return g_script->answer;
  };
  hooks.field_selection = [](const BookDialogView&) {
    ++g_script->asked_fields;
    return g_script->confirmed;
  };
  hooks.text_format = [](const BookDialogView&) {
    ++g_script->asked_fonts;
    return g_script->confirmed;
  };
  Book_SetDialogHooks(hooks);
  struct Case {
    const char* what;
    int answer;
    bool confirmed;
    int result;
    int fields, fonts;
  } cases[] = {
      {"reduce items, confirmed", kTooBigReduceItems, true, kAncBookBuildAgain, 1, 0},
      // A cancelled dialog is a stop, never the user's Undo.
      {"reduce items, cancelled", kTooBigReduceItems, false, kAncBookStop, 1, 0},
      {"change font, confirmed", kTooBigChangeFont, true, kAncBookBuildAgain, 0, 1},
      {"change font, cancelled", kTooBigChangeFont, false, kAncBookStop, 0, 1},
      {"OK", kTooBigOk, false, kAncBookStop, 0, 0},
  };
  for (const Case& c : cases) {
    // A fresh script for each case starts the call counters at 0, so the exact counts below also
    // show that the other dialog stayed closed.
    Script script{c.answer, c.confirmed};
    g_script = &script;
    while (view_.row_count > 0) AncLayout_FreeRow(&view_, view_.row_count);
    EXPECT_EQ(Build(root_), c.result) << c.what;
    EXPECT_EQ(script.asked_fields, c.fields) << c.what;
    EXPECT_EQ(script.asked_fonts, c.fonts) << c.what;
    EXPECT_NE(script.remedies & kTooBigReduceItems, 0) << c.what;
    EXPECT_NE(script.remedies & kTooBigChangeFont, 0) << c.what;
    EXPECT_NE(script.remedies & kTooBigCustomTree, 0) << c.what;
    EXPECT_EQ((script.remedies & kTooBigUndo) != 0, Undo_CanUndo(file_)) << c.what;
  }
  g_script = nullptr;
}

TEST_F(TooBigTest, UndoIsReportedOnlyWhenTheFileCanUndoAndCustomTreeSwitchesTheView) {
  BookDialogHooks hooks;
  hooks.too_big = [](HWND, int remedies, int) {
    g_script->remedies = remedies;
    return g_script->answer;
  };
  Book_SetDialogHooks(hooks);
  Script script{kTooBigUndo};
  g_script = &script;
  // A change the user could take back.
  Undo_Begin(file_, 24);
  Set(kStyleKeyGenerations, 4);
  // Read before Build, so that the expected result rests on the file's state at the time the
  // choice is offered.
  const bool can_undo = Undo_CanUndo(file_);
  // The script answers Undo either way; when Undo was not on offer, that answer has to come back
  // as a stop.
  EXPECT_EQ(Build(root_), can_undo ? kAncBookUndo : kAncBookStop);

  script = Script{kTooBigCustomTree};
  while (view_.row_count > 0) AncLayout_FreeRow(&view_, view_.row_count);
  // Choosing the custom tree asks the caller to build again: the setting is switched, and one
  // chart is left as the current one.
  EXPECT_EQ(Build(root_), kAncBookBuildAgain);
  EXPECT_EQ(Get(kStyleKeyTreeType), kAncCustom);
  EXPECT_EQ(view_.row_count, 1);
  EXPECT_EQ(view_.current_chart, 1);
  g_script = nullptr;
}

TEST_F(TooBigTest, AnItemOfABookKeepsItsBookLayout) {
  BookDialogHooks hooks;
  hooks.too_big = [](HWND, int remedies, int) {
    g_script->remedies = remedies;
    return g_script->answer;
  };
  Book_SetDialogHooks(hooks);
  // A book item is not offered the custom tree, and its tree type setting must come out of the
  // failed build unchanged.
  view_.book_item = true;
  Script script{kTooBigOk};
  g_script = &script;
  const std::uint32_t before = Get(kStyleKeyTreeType);
  EXPECT_EQ(Build(root_), kAncBookStop);
  EXPECT_EQ(script.remedies & kTooBigCustomTree, 0);
  EXPECT_NE(script.remedies & kTooBigReduceItems, 0);
  EXPECT_EQ(Get(kStyleKeyTreeType), before);
  g_script = nullptr;
}

}  // namespace
