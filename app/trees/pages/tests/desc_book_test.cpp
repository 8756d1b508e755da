// The descendant tree as a book over random families: every chart on one page, everyone the
// count reached on some chart, every continued-on box answered by a continued-from box on the
// chart it names, trials that leave no trace, and the choices when a chart cannot fit.
#include "app/trees/pages/desc_book.h"

#include <gtest/gtest.h>

#include <map>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "app/trees/descendant/desc_geometry.h"
#include "app/trees/descendant/tests/support/desc_fixture.h"
#include "app/trees/pages/book_dialogs.h"
#include "app/views/window/view_coords.h"

namespace {

// What a trial may not change: the shown bits, the duplicate numbers and the rows.
struct Snapshot {
  std::unordered_set<std::uint32_t> shown;
  std::unordered_map<std::uint32_t, std::uint32_t> numbers;
  std::uint16_t rows = 0;
  bool operator==(const Snapshot&) const = default;
};

std::map<std::uint16_t, Snapshot>* g_before = nullptr;
std::vector<std::string>* g_faults = nullptr;
int g_trials = 0;

void CheckTrial(DescView* view, std::uint16_t row) {
  ++g_trials;
  Snapshot now{view->shown, view->duplicate_numbers, view->row_count};
  const auto [it, first] = g_before->emplace(row, now);
  if (!first && !(it->second == now)) {
    std::ostringstream out;
    out << "row " << row << ": a trial left " << now.shown.size() << " shown (before "
        << it->second.shown.size() << "), " << now.rows << " rows (before " << it->second.rows
        << ")";
    g_faults->push_back(out.str());
  }
}

// A family that keeps growing until it has `people` descendants: everyone has one or two
// marriages (the second now and then with no known spouse) and one to three children.
std::uint32_t GrowingFamily(MemoryFamilies& families, std::mt19937& random, int people) {
  const std::uint32_t root = families.NewIndividual();
  std::vector<std::uint32_t> waiting{root};
  int made = 1;
  for (std::size_t next = 0; next < waiting.size() && made < people; ++next) {
    const int marriages = 1 + static_cast<int>(random() % 2);
    for (int m = 0; m < marriages && made < people; ++m) {
      const bool unknown = m == 1 && random() % 3 == 0;
      const std::uint32_t marriage =
          families.Marry(waiting[next], unknown ? 0 : families.NewIndividual());
      const int children = 1 + static_cast<int>(random() % 3);
      for (int c = 0; c < children && made < people; ++c, ++made) {
        const std::uint32_t child = families.NewIndividual();
        const bool excluded = random() % 13 == 0;
        families.AddChild(marriage, child, excluded);
        if (!excluded) waiting.push_back(child);
      }
    }
  }
  return root;
}

class DescBookTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fx_ = std::make_unique<DescFixture>();
    fx_->view.page_width = 18000;
    fx_->view.page_height = 24000;
    g_before = &before_;
    g_faults = &faults_;
    g_trials = 0;
    DescBook_SetTrialObserver(CheckTrial);
  }
  void TearDown() override {
    DescBook_SetTrialObserver(nullptr);
    Book_SetDialogHooks(BookDialogHooks{});
  }
  std::uint16_t Build(std::uint32_t root, DescBuildOptions options = {}) {
    return DescChart_BuildBook(&fx_->view, &book_, 1, root, options);
  }

  // The first broken rule of the book, "" when all hold.
  std::string CheckBook() {
    DescView& view = fx_->view;
    std::ostringstream out;
    std::set<std::uint32_t> placed;
    for (std::uint16_t r = 1; r <= view.row_count; ++r) {
      const DescLayoutRow& row = view.rows[r];
      if (row.totalWidth > view.page_width || DescLayout_PagesDown(row, view.page_height) != 1) {
        out << "row " << r << " is " << row.totalWidth << " x " << row.totalHeight;
        return out.str();
      }
      for (std::uint32_t i = 1; i < row.nodes.size(); ++i) {
        const DescNode& n = row.nodes[i];
        if (n.kind == 1) {
          placed.insert(n.word1);
          continue;
        }
        if ((n.word4 & kDescContOn) == 0) continue;
        const std::uint16_t target = DscTree_GetContTarget(row, i);
        if (target <= r || target > view.row_count || view.slots[target].parentRow != r) {
          out << "row " << r << " continues on row " << target;
          return out.str();
        }
        const DescLayoutRow& next = view.rows[target];
        bool back = false;
        for (std::uint32_t k = 1; k < next.nodes.size(); ++k) {
          back = back || (next.nodes[k].kind == 0 && DscTree_IsContFrom(next, k) &&
                          DscTree_GetContTarget(next, k) == r);
        }
        if (!back) {
          out << "row " << target << " does not lead back to row " << r;
          return out.str();
        }
      }
    }
    for (const auto& [individual, reached] : view.reach) {
      if (placed.count(individual) == 0) {
        return "individual " + std::to_string(individual) + " is on no chart";
      }
    }
    if (!faults_.empty()) return faults_.front();
    return "";
  }

  std::unique_ptr<DescFixture> fx_;
  DescBook book_;
  std::map<std::uint16_t, Snapshot> before_;
  std::vector<std::string> faults_;
};

TEST_F(DescBookTest, RandomFamiliesBecomeBooksOfOnePageCharts) {
  struct Case {
    const char* what;
    unsigned seed;
    int people;
    bool varied;
    bool one_column;
  } cases[] = {
      {"a small family", 1, 12, true, false},
      {"a few hundred, boxes of every size", 2, 300, true, false},
      {"a few hundred, boxes of one size", 3, 300, false, false},
      {"stacked leaf families", 4, 400, true, true},
      {"two thousand", 5, 2000, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fx_ = std::make_unique<DescFixture>();
    fx_->view.page_width = 18000;
    fx_->view.page_height = 24000;
    fx_->sizes.varied = c.varied;
    before_.clear();
    std::mt19937 random(c.seed);
    const std::uint32_t root = GrowingFamily(fx_->families, random, c.people);
    DescBuildOptions options;
    options.variable = c.varied;
    options.one_column = c.one_column;
    ASSERT_EQ(Build(root, options), kDescLaidOut);
    EXPECT_GE(fx_->view.reach.size(), std::size_t(c.people));
    EXPECT_EQ(CheckBook(), "");
    EXPECT_GE(g_trials, fx_->view.row_count);
    if (c.people >= 300) {
      EXPECT_GT(fx_->view.row_count, 1);
    }
  }
}

TEST_F(DescBookTest, ASingleIndividualIsOneChart) {
  const std::uint32_t root = fx_->families.NewIndividual();
  ASSERT_EQ(Build(root), kDescLaidOut);
  EXPECT_EQ(fx_->view.row_count, 1);
  EXPECT_EQ(CheckBook(), "");
}

struct Answers {
  int answer = 0;
  bool confirmed = false;
  int remedies = 0;
};
Answers* g_answers = nullptr;

TEST_F(DescBookTest, ARootFamilyWiderThanAPageAsksAndEachAnswerGivesItsResult) {
  // Twelve spouses side by side: wider than any page from the first trial.
  const std::uint32_t root = fx_->families.NewIndividual();
  for (int i = 0; i < 12; ++i) fx_->families.Marry(root, fx_->families.NewIndividual());
  // Every marriage after the first waits for its turn; make the first family too wide instead.
  for (int i = 0; i < 12; ++i) {
    fx_->families.AddChild(1, fx_->families.NewIndividual());
  }
  fx_->view.page_width = 1500;
  fx_->view.paged = true;
  BookDialogHooks hooks;
  hooks.too_big = [](HWND, int remedies, int kind) {
    EXPECT_EQ(kind, 4);
    g_answers->remedies = remedies;
    return g_answers->answer;
  };
  hooks.field_selection = [](const BookDialogView&) { return g_answers->confirmed; };
  hooks.text_format = [](const BookDialogView&) { return g_answers->confirmed; };
  Book_SetDialogHooks(hooks);
  struct Case {
    const char* what;
    int answer;
    bool confirmed;
    bool can_undo;
    std::uint16_t result;
  } cases[] = {
      {"reduce items, confirmed", kTooBigReduceItems, true, true, kDescBuildAgain},
      // A cancelled dialog stops the layout; only the user's own Undo is reported as Undo.
      {"reduce items, cancelled", kTooBigReduceItems, false, true, kDescCannotFit},
      {"change font, cancelled", kTooBigChangeFont, false, true, kDescCannotFit},
      {"undo", kTooBigUndo, false, true, kDescUndoChosen},
      {"undo when the file cannot undo", kTooBigUndo, false, false, kDescCannotFit},
  };
  for (const Case& c : cases) {
    Answers answers{c.answer, c.confirmed};
    g_answers = &answers;
    DescBuildOptions options;
    options.can_undo = c.can_undo;
    EXPECT_EQ(Build(root, options), c.result) << c.what;
    EXPECT_EQ((answers.remedies & kTooBigUndo) != 0, c.can_undo) << c.what;
  }
  // Custom tree: one fresh row, out of book layout.
  Answers answers{kTooBigCustomTree};
  g_answers = &answers;
  EXPECT_EQ(Build(root), kDescBuildAgain);
  EXPECT_EQ(fx_->view.row_count, 1);
  EXPECT_FALSE(fx_->view.book_layout);
  // An item of a book keeps its book layout: the dialog offers no Custom tree there.
  fx_->view.book_item = true;
  answers = Answers{kTooBigOk};
  EXPECT_EQ(Build(root), kDescCannotFit);
  EXPECT_EQ(answers.remedies & kTooBigCustomTree, 0);
  EXPECT_NE(answers.remedies & kTooBigReduceItems, 0);
  EXPECT_TRUE(fx_->view.book_layout);
  g_answers = nullptr;
}

}  // namespace
