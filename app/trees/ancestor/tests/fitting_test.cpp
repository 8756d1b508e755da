// The build driver: the size check with scripted answers, the reductions driven by a measuring
// double that never fits (in the order the choosers offer them, ending with nothing stored), a
// Custom chart that keeps failing (the loop ends, its items kept), one that fits with an item
// less (given up once, however often it is built again), and the reductions that made a chart
// fit stored in one step that one Undo takes back.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "app/records/family_links.h"
#include "app/records/field_codes.h"
#include "app/records/ind_flags.h"
#include "app/store/transaction.h"
#include "app/store/undo_steps.h"
#include "app/trees/ancestor/anc_build.h"
#include "app/trees/ancestor/anc_chart.h"
#include "app/trees/ancestor/anc_layout.h"
#include "app/trees/ancestor/tests/support/anc_fixture.h"
#include "platform/win/dialog.h"
#include "platform/win/message_box.h"

namespace {

// What a round looked like, seen from the double when it measures the title.
struct Round {
  std::uint16_t border;
  std::int32_t line_width;
  std::uint16_t box_style;
  std::int32_t connection;
  int font;
  int items;
  std::uint16_t generations;
  bool siblings;
  bool fit;
};

class FittingTest : public AncTest {
 protected:
  void SetUp() override {
    AncTest::SetUp();
    boxes_.title = false;
    boxes_.measure = [this](const AncBoxRequest& r) {
      if (r.last_pass && r.individual == root_ && on_round_) on_round_();
      return measure_ ? measure_(r) : AncBoxSize{2400, 1200, {0, 0, 0}};
    };
    on_round_ = [this] {
      const AncLayoutRow* row = AncView_Row(&view_, 1);
      rounds_.push_back({view_.border_style, view_.line_width, view_.box_styles[2],
                         row->connectionMode, FontStep(row), boxes_.items, row->generationLimit,
                         (row->flags & (kAncRowPrimarySiblings | kAncRowOtherSiblings)) != 0,
                         (row->flags & kAncRowFitToPage) != 0});
    };
  }

  // The font step of the last fonts loaded: the size for the generations less the size loaded.
  int FontStep(const AncLayoutRow* row) const {
    if (boxes_.fonts.empty()) return 0;
    const int g = row->generationCount;
    return (g <= 3 ? 11 : g == 4 ? 10 : g == 5 ? 9 : 8) - boxes_.fonts.back();
  }
  // The reductions between the rounds, as codes.
  std::vector<std::uint32_t> Reductions() const {
    std::vector<std::uint32_t> codes;
    for (std::size_t i = 1; i < rounds_.size(); ++i) {
      const Round& a = rounds_[i - 1];
      const Round& b = rounds_[i];
      if (a.border != b.border) codes.push_back(kAncReduceBorder);
      if (a.box_style != b.box_style) codes.push_back(kAncReducePlainBoxes);
      if (a.line_width != b.line_width) codes.push_back(kAncReduceThinLines);
      if (a.connection != b.connection) codes.push_back(kAncReduceFishtail);
      if (a.font != b.font) codes.push_back(kAncReduceFont);
      if (a.items != b.items) codes.push_back(kAncReduceItem);
      if (a.generations != b.generations) codes.push_back(kAncReduceGeneration);
      if (a.siblings != b.siblings) codes.push_back(kAncReduceSiblings);
      if (a.fit != b.fit) codes.push_back(kAncReduceToCustom);
    }
    return codes;
  }

  // Every look the Fit to page reductions can change, set away from its reduced value.
  void EverythingReducible() {
    Set(0xF000, kAncFitToPage);
    Set(0x7000, 4);
    Set(0x8000, 1);  // siblings of the primary individual
    Set(0x5800, 1);
    Set(0x6000, 1);
    view_.border_style = 1;
    view_.line_width = 48;
    for (std::uint16_t& s : view_.box_styles) s = 3;
    boxes_.items = 3;
  }

  // A Custom chart three generations deep with `items` box items, whose columns overflow the
  // page in every round while it shows more than `fits` items (0: whatever it shows).
  void OverflowingCustomChart(int items, int fits) {
    root_ = FullPedigree(3);
    Set(0xF000, kAncCustom);
    Set(0x7000, 3);
    boxes_.items = items;
    measure_ = [this, fits](const AncBoxRequest&) {
      if (fits == 0 || boxes_.items > fits) view_.column_overflow = true;
      return AncBoxSize{2400, 1200, {0, 0, 0}};
    };
  }

  std::uint32_t root_ = 0;
  std::function<AncBoxSize(const AncBoxRequest&)> measure_;
  std::function<void()> on_round_;
  std::vector<Round> rounds_;
};

TEST_F(FittingTest, AChartThatNeverFitsUsesEveryReductionInOrderThenStoresNothing) {
  root_ = FullPedigree(4);
  EverythingReducible();
  measure_ = [](const AncBoxRequest&) { return AncBoxSize{2400, 30000, {0, 0, 0}}; };
  DB_Commit(file_);
  Answer({IDYES});  // remove the page border
  EXPECT_EQ(Build(root_), 0);
  const std::vector<std::uint32_t> expected = {
      kAncReduceBorder,     kAncReducePlainBoxes, kAncReduceThinLines,  kAncReduceFishtail,
      kAncReduceFont,       kAncReduceFont,       kAncReduceItem,       kAncReduceItem,
      kAncReduceGeneration, kAncReduceGeneration, kAncReduceGeneration, kAncReduceSiblings};
  EXPECT_EQ(Reductions(), expected);
  ASSERT_EQ(asked_.size(), 1u);
  EXPECT_EQ(asked_[0].type & MB_TYPEMASK, MB_YESNO);
  // 162 ended it: the last layout stays, nothing reached the settings.
  EXPECT_EQ(Row(1)->generationCount, 1);
  EXPECT_EQ(Get(0x5800), 1u);
  EXPECT_EQ(Get(0x6000), 1u);
  EXPECT_EQ(Get(0x7000), 4u);
  EXPECT_EQ(Get(0x8000), 1u);
  EXPECT_EQ(Get(0xE800), 0u);
  EXPECT_TRUE(boxes_.deleted_settings.empty());
  EXPECT_EQ(DB_GetMode(file_), kModeClean);
  EXPECT_EQ(AncLayout_BuildDepth(), 0);
}

TEST_F(FittingTest, NoToTheQuestionSwitchesToCustomAndStoresIt) {
  root_ = FullPedigree(3);
  EverythingReducible();
  measure_ = [](const AncBoxRequest&) { return AncBoxSize{2400, 30000, {0, 0, 0}}; };
  Answer({IDNO});
  EXPECT_EQ(Build(root_), 0);
  EXPECT_EQ(Reductions(), std::vector<std::uint32_t>{kAncReduceToCustom});
  EXPECT_EQ(Get(0xF000), kAncCustom);
  EXPECT_EQ(Get(0x5800), 1u);  // the border stays
}

TEST_F(FittingTest, ACustomChartThatKeepsFailingEndsWithoutStoring) {
  // The double reports a column left of the page in every round: the layout never fits.
  OverflowingCustomChart(3, 0);
  Set(0x8000, 1);
  // Something undoable, so that the does-not-fit message has a reason to show.
  Undo_Begin(file_, 5);
  Set(0x9800, 1);
  ASSERT_TRUE(Undo_CanUndo(file_));
  Answer({IDYES});
  EXPECT_EQ(Build(root_), 0);
  // Items until one is left (asked once), the does-not-fit message once, the siblings;
  // reduction 4 changes nothing outside page mode and is retired without a round.
  EXPECT_EQ(Reductions(),
            (std::vector<std::uint32_t>{kAncReduceItem, kAncReduceItem, kAncReduceSiblings}));
  ASSERT_EQ(asked_.size(), 2u);
  EXPECT_EQ(asked_[0].type & MB_TYPEMASK, MB_YESNO);
  EXPECT_EQ(asked_[1].type & MB_ICONMASK, MB_ICONEXCLAMATION);
  EXPECT_EQ(Get(0x8000), 1u);
  EXPECT_EQ(Row(1)->generationLimit, 3);
  // The items it gave up in its rounds stay in the settings.
  EXPECT_TRUE(boxes_.deleted_settings.empty());
}

// A Custom chart too tall with all its items fits with one fewer: that item's settings go once,
// in one undoable step, and building the chart again (a repaint, the same root again) takes no
// more.
TEST_F(FittingTest, ACustomChartGivesUpTheItemItNeedsOnceAndRebuildsKeepTheRest) {
  OverflowingCustomChart(4, 3);
  DB_Commit(file_);
  Answer({IDYES});
  EXPECT_EQ(Build(root_), 0);
  EXPECT_EQ(Reductions(), std::vector<std::uint32_t>{kAncReduceItem});
  EXPECT_EQ(boxes_.items, 3);
  EXPECT_EQ(boxes_.deleted_settings, std::vector<int>{4});
  for (int again = 0; again < 3; ++again) {
    SCOPED_TRACE(again);
    asked_.clear();
    EXPECT_EQ(Build(root_), 0);
    EXPECT_TRUE(asked_.empty());
    EXPECT_EQ(boxes_.items, 3);
    EXPECT_EQ(boxes_.deleted_settings, std::vector<int>{4});
  }
}

TEST_F(FittingTest, NoToTheCustomQuestionKeepsTheChartAsItIs) {
  OverflowingCustomChart(3, 0);
  Answer({IDNO});
  EXPECT_EQ(Build(root_), 0);
  EXPECT_TRUE(Reductions().empty());
  EXPECT_EQ(asked_.size(), 1u);
  EXPECT_EQ(boxes_.items, 3);
}

TEST_F(FittingTest, TheReductionsThatMadeAChartFitAreStoredAndOneUndoTakesThemBack) {
  root_ = FullPedigree(4);
  EverythingReducible();
  Set(0xE800, 0);
  Set(0x10000, 3);
  boxes_.kept = {3};
  // Too tall while the lines are thick or an item too many.
  measure_ = [this](const AncBoxRequest&) {
    const bool small = view_.line_width == 24 && boxes_.items < 3;
    return AncBoxSize{2400, small ? 1200 : 30000, {0, 0, 0}};
  };
  DB_Commit(file_);
  ASSERT_EQ(DB_GetMode(file_), kModeClean);
  Answer({IDYES});
  EXPECT_EQ(Build(root_), 0);
  EXPECT_EQ(Reductions(), (std::vector<std::uint32_t>{
                              kAncReduceBorder, kAncReducePlainBoxes, kAncReduceThinLines,
                              kAncReduceFishtail, kAncReduceFont, kAncReduceFont, kAncReduceItem}));
  EXPECT_EQ(view_.pages_down, 1);
  EXPECT_EQ(Get(0x5800), 0u);
  EXPECT_EQ(Get(0x6000), 0u);
  EXPECT_EQ(Get(0x10000), 1u);
  EXPECT_EQ(Get(0x77000), 1u);
  EXPECT_EQ(Get(0xE800), 2u);
  EXPECT_EQ(Get(0x8000), 1u);  // siblings were never reduced
  // The item count is the saved one again; one item's settings went, item 3 (kept) last.
  EXPECT_EQ(boxes_.items, 3);
  EXPECT_EQ(boxes_.deleted_settings, std::vector<int>{2});

  Undo_Toggle(file_);
  EXPECT_EQ(Get(0x5800), 1u);
  EXPECT_EQ(Get(0x6000), 1u);
  EXPECT_EQ(Get(0x10000), 3u);
  EXPECT_EQ(Get(0x77000), 0u);
  EXPECT_EQ(Get(0xE800), 0u);
}

TEST_F(FittingTest, TheSizeCheckAsksAboutLargeTreesAndRefusesHugeOnes) {
  // A pedigree that meets itself in every generation: each couple's two children are the
  // parents of the next couple down, so n generations hold 2^n - 1 boxes with duplicates shown.
  auto implex = [&](int generations) {
    std::uint32_t f = Person(kSexMale), m = Person(kSexFemale);
    for (int g = 1; g < generations; ++g) {
      const std::uint32_t family = Couple(f, m);
      f = NewChild(family, kSexMale);
      m = NewChild(family, kSexFemale);
    }
    return NewChild(Couple(f, m));
  };
  struct Case {
    const char* name;
    int generations;
    std::vector<int> answers;
    std::vector<std::string> shown;  // a word of each message, in order
    std::uint16_t limit;             // the generation limit laid out
    std::uint32_t stored;            // 0x7000 afterwards
  };
  const Case cases[] = {
      {"small: no question", 8, {}, {}, 8, 8},
      {"over 10000: OK goes on", 14, {IDOK}, {"16383"}, 14, 14},
      {"over 10000: Cancel takes 4 generations", 14, {IDCANCEL}, {"16383"}, 4, 4},
      {"over 100000: refused, 4 generations", 18, {}, {"100000"}, 4, 4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    asked_.clear();
    const std::uint32_t root = implex(c.generations);
    Set(0xF000, kAncCustom);
    Set(0x6800, kAncCollapsed);
    Set(0x23000, 1);
    Set(0x7000, std::uint32_t(c.generations));
    boxes_.height = 100;
    Row(1)->flags &= std::uint16_t(~kAncRowLoaded);
    Answer(c.answers);
    EXPECT_EQ(Build(root), 0);
    ASSERT_EQ(asked_.size(), c.shown.size());
    for (std::size_t i = 0; i < c.shown.size(); ++i) {
      EXPECT_NE(asked_[i].text.find(c.shown[i]), std::string::npos) << asked_[i].text;
    }
    EXPECT_EQ(Row(1)->generationCount, c.limit);
    EXPECT_EQ(Get(0x7000), c.stored);
  }
}

TEST_F(FittingTest, EmptyBoxesShowAtMostSixteenGenerations) {
  const std::uint32_t root = FullPedigree(2);
  Set(0xF000, kAncCustom);
  Set(0x8800, 1);
  Set(0x7000, 20);
  boxes_.height = 10;
  Answer({IDOK, IDOK});  // the cut to 16 generations; 65535 boxes: go on
  EXPECT_EQ(Build(root), 0);
  ASSERT_EQ(asked_.size(), 2u);
  EXPECT_NE(asked_[0].text.find("16"), std::string::npos);
  EXPECT_NE(asked_[1].text.find("65535"), std::string::npos);
  EXPECT_EQ(Row(1)->generationCount, 16);
  EXPECT_EQ(Row(1)->nodeCount, 65535u);
}

TEST_F(FittingTest, TheCountMarksRepeatsAndGivesTheGenerationsThatHoldAncestors) {
  std::mt19937 rng(7);
  for (int trial = 0; trial < 20; ++trial) {
    const std::uint32_t root = RandomPedigree(rng, 6, 70, 30, 10);
    std::uint16_t generations = 9;
    const std::uint32_t count = AncChart_CountAncestors(&view_, root, &generations);
    // The model: the same walk over the records, counted here.
    std::map<std::uint32_t, int> seen;
    std::uint32_t boxes = 0;
    int deepest = 0;
    std::function<void(std::uint32_t, int)> walk = [&](std::uint32_t ind, int depth) {
      ++boxes;
      deepest = std::max(deepest, depth);
      if (seen[ind]++ > 0) return;  // duplicates not shown: a repeat is not walked again
      const ParentLink link = Ind_GetFirstParentLink(file_, ind);
      if (link.mrg == 0 || depth == 8) return;
      if (!ParentLink_FatherFlag(link.relation) && Mrg_GetHusband(file_, link.mrg) != 0) {
        walk(Mrg_GetHusband(file_, link.mrg), depth + 1);
      }
      if (!ParentLink_MotherFlag(link.relation) && Mrg_GetWife(file_, link.mrg) != 0) {
        walk(Mrg_GetWife(file_, link.mrg), depth + 1);
      }
    };
    walk(root, 0);
    EXPECT_EQ(count, boxes);
    EXPECT_EQ(generations, deepest + 1);
    for (const auto& [ind, times] : seen) {
      EXPECT_EQ(Ind_GetFlag(file_, ind, IND_TEMP_1) != 0, times > 1) << ind;
      EXPECT_EQ(IdSet_Find(&view_.duplicates, ind) != 0, times > 1) << ind;
    }
  }
}

}  // namespace
