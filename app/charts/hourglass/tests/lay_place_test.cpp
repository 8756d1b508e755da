// The layout stages over a fixed-size renderer (boxes 1000 x 600, gaps 240): the x of every box
// of small families in each ancestor and descendant style, worked out by hand; the small stages
// on boxes placed by hand; the one-column stack that reaches the last row; and random families,
// whose rows never overlap, whose children stand between their parents and whose lines all end
// on the boxes they join.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <random>
#include <set>

#include "app/charts/hourglass/tests/hourglass_fixture.h"
#include "app/records/ind_fields.h"

namespace {

using Row = std::map<std::string, std::int32_t>;

class LayPlaceTest : public HourglassTest {
 protected:
  // Every box shown (blank boxes left out) by name, with its rectangle.
  std::map<std::string, NodeRect> Boxes() {
    std::map<std::string, NodeRect> out;
    ListStage list([&](TreeNode* node) {
      if (node->IsBlank() && !tree_->fEmptyBranches) return;
      NodeRect r;
      node->GetRect(tree_, &r);
      out[Name(node)] = r;
    });
    Root()->Walk(tree_, &list, iNode::dirAncestors);
    Root()->Walk(tree_, &list, iNode::dirDescendants);
    return out;
  }
  // The x of every box, counted from the leftmost.
  Row Xs() {
    const auto boxes = Boxes();
    std::int32_t left = INT32_MAX;
    for (const auto& [name, r] : boxes) left = std::min(left, r.left);
    Row out;
    for (const auto& [name, r] : boxes) out[name] = r.left - left;
    return out;
  }
  void Lay(const std::string& root, int anc, int dsc, int ancStyle, int dscStyle) {
    tree_->ancStyle = ancStyle;
    tree_->dscStyle = dscStyle;
    ASSERT_EQ(Build(root, anc, dsc), 1);
    tree_->Layout();
    ASSERT_FALSE(tree_->fCanceled);
  }
};

// The pedigree of R: the father's parents known, the mother's not. Perfect keeps room for the
// mother's missing parents; condensed pushes the mother clear of the father's pedigree only;
// squished moves her to her place beside the child without looking at the pedigree above.
TEST_F(LayPlaceTest, AncestorStylesPlaceEachChildBetweenItsParents) {
  for (const char* n : {"R", "F", "FF"}) Named(n);
  for (const char* n : {"M", "FM"}) Named(n, kSexFemale);
  Family("FF", "FM", {"F"});
  Family("F", "M", {"R"});
  struct Case {
    const char* name;
    int style;
    Row xs;
  };
  const Case cases[] = {
      {"perfect", 0, {{"FF", 0}, {"FM", 1240}, {"F", 620}, {"M", 3100}, {"R", 1860}}},
      {"condensed", 1, {{"FF", 0}, {"FM", 1240}, {"F", 620}, {"M", 2480}, {"R", 1550}}},
      {"squished", 2, {{"FF", 0}, {"FM", 1240}, {"F", 620}, {"M", 1860}, {"R", 1240}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Lay("R", -2, 0, c.style, 1);
    EXPECT_EQ(Xs(), c.xs);
  }
  // Rows: the grandparents above the parents above the root, a row pitch apart.
  const auto boxes = Boxes();
  EXPECT_EQ(boxes.at("F").top - boxes.at("FF").top, 600 + 240);
  EXPECT_EQ(boxes.at("R").top - boxes.at("M").top, 600 + 240);
}

TEST_F(LayPlaceTest, AFullPedigreeIsThePerfectFan) {
  for (const char* n : {"R", "F", "FF", "MF"}) Named(n);
  for (const char* n : {"M", "FM", "MM"}) Named(n, kSexFemale);
  Family("FF", "FM", {"F"});
  Family("MF", "MM", {"M"});
  Family("F", "M", {"R"});
  for (int style : {0, 1}) {
    SCOPED_TRACE(style);
    Lay("R", -2, 0, style, 1);
    EXPECT_EQ(Xs(), (Row{{"FF", 0},
                         {"FM", 1240},
                         {"MF", 2480},
                         {"MM", 3720},
                         {"F", 620},
                         {"M", 3100},
                         {"R", 1860}}));
  }
}

// R and S with three childless children: horizontally the couple is one span centred over the
// children; in one column the children stand on three rows, indented 1.5 gaps from their
// family's box.
TEST_F(LayPlaceTest, DescendantStylesCentreTheCoupleOrStackTheLeafFamily) {
  for (const char* n : {"R", "C1", "C2", "C3"}) Named(n);
  Named("S", kSexFemale);
  Family("R", "S", {"C1", "C2", "C3"});

  Lay("R", 0, 1, 1, 1);
  EXPECT_EQ(Xs(), (Row{{"C1", 0}, {"C2", 1240}, {"C3", 2480}, {"R", 620}, {"S", 1860}}));
  auto boxes = Boxes();
  EXPECT_EQ(boxes.at("C1").top, boxes.at("C3").top);

  Lay("R", 0, 1, 1, 2);
  EXPECT_EQ(Xs(), (Row{{"R", 0}, {"S", 1240}, {"C1", 1600}, {"C2", 1600}, {"C3", 1600}}));
  boxes = Boxes();
  const std::int32_t pitch = 600 + 240;
  EXPECT_EQ(boxes.at("C1").top, boxes.at("S").top + pitch);
  EXPECT_EQ(boxes.at("C2").top, boxes.at("C1").top + pitch);
  EXPECT_EQ(boxes.at("C3").top, boxes.at("C2").top + pitch);
  // The bus drops from 240 inside the family's box and runs across into each child.
  renderer_.segments.clear();
  tree_->DrawPage(0);
  int into_children = 0;
  for (const auto& s : renderer_.segments) {
    if (s.y1 == s.y2 && s.x2 == boxes.at("C2").left && s.y2 == boxes.at("C2").top + 300) {
      EXPECT_EQ(s.x1, boxes.at("S").left + 240);
      ++into_children;
    }
  }
  EXPECT_EQ(into_children, 1);
}

// A spouse whose partner stands just left of it, the partner without children of its own: the
// two are centred over their children as one span, at every generation.
TEST_F(LayPlaceTest, CouplesAreCentredAsOneSpanAtEveryGeneration) {
  for (const char* n : {"R", "A", "B", "C", "G"}) Named(n);
  for (const char* n : {"S", "W"}) Named(n, kSexFemale);
  Family("R", "S", {"A", "B", "C"});
  Family("C", "W", {"G"});
  Lay("R", 0, 2, 1, 1);
  EXPECT_EQ(
      Xs(),
      (Row{
          {"R", 1240}, {"S", 2480}, {"A", 0}, {"B", 1240}, {"C", 2480}, {"W", 3720}, {"G", 3100}}));
}

// A stack that would reach past the last row of the level lists stops there: the children that
// do not fit are cut off behind one continuation box, and the warning is given once.
TEST_F(LayPlaceTest, AOneColumnStackStopsAtTheLastRowWithOneWarning) {
  std::string parent = "P0";
  Named(parent);
  for (int g = 1; g <= 97; ++g) {
    const std::string child = "P" + std::to_string(g);
    Named(child);
    Family(parent, "", {child});
    parent = child;
  }
  // P97 (generation 97) with four childless children: row 98 holds the first, row 99 the box
  // that says the rest were cut (a child there would leave no row for the others).
  for (const char* n : {"K1", "K2", "K3", "K4"}) Named(n);
  Family(parent, "", {"K1", "K2", "K3", "K4"});
  Lay("P0", 0, 99, 1, 2);
  const Row xs = Xs();
  EXPECT_TRUE(xs.count("K1"));
  EXPECT_FALSE(xs.count("K2") || xs.count("K3") || xs.count("K4"));
  EXPECT_TRUE(xs.count(">0")) << "the cut is marked";
  EXPECT_EQ(renderer_.warnings, 1);
  EXPECT_LE(tree_->dscLevels.bound, Tree::MaxGenerations);
  // A second layout of the same tree warns no more.
  tree_->Layout();
  EXPECT_EQ(renderer_.warnings, 1);
}

class LaySmallStagesTest : public LayPlaceTest {
 protected:
  void SetUp() override {
    LayPlaceTest::SetUp();
    for (const char* n : {"R", "F"}) Named(n);
    Named("M", kSexFemale);
    Family("F", "M", {"R"});
    ASSERT_EQ(Build("R", -1, 0), 1);
  }
  void Place(TreeNode* node, std::int32_t x, std::int32_t y, std::int32_t h) {
    node->SetPosition(x, y);
    node->SetSize(1000, h);
  }
};

TEST_F(LaySmallStagesTest, FlipZeroAndCanonMoveTheBoxesAsTheyShould) {
  TreeNode* f = Root()->GetFather();
  TreeNode* m = Root()->GetMother();
  Place(Root(), 0, 0, 40);
  Place(f, -500, 100, 40);
  Place(m, 700, 100, 60);
  ASSERT_EQ(tree_->Stage(kStageLayFlipV)->Run(tree_, 0), 1);
  EXPECT_EQ(Root()->GetY(), -40);
  EXPECT_EQ(f->GetY(), -140);
  EXPECT_EQ(m->GetY(), -160);

  Place(Root(), 300, 200, 40);
  tree_->Stage(kStageLayZeroly)->Run(tree_, -1);
  EXPECT_EQ(Root()->GetX(), 0);
  EXPECT_EQ(Root()->GetY(), 0);
  EXPECT_EQ(f->GetX(), -800);
  EXPECT_EQ(m->GetY(), -360);

  // Both halves: the root, in both, moves once; the chart narrower than its least width is
  // centred in it.
  tree_->fGenLabels = 0;
  tree_->fPaged = 0;
  tree_->minWidth = 10000;
  Place(Root(), 0, 0, 600);
  Place(f, -620, -840, 600);
  Place(m, 620, -840, 600);
  tree_->Stage(kStageLayCanon)->Run(tree_, 0);
  const std::int32_t width = 620 + 620 + 1000;
  EXPECT_EQ(f->GetX(), 1200 + (10000 - width) / 2);
  EXPECT_EQ(Root()->GetX(), f->GetX() + 620);
  EXPECT_EQ(Root()->GetY(), 1200 + 840);
  EXPECT_EQ(tree_->chartWidth, 10000 + 1200);
  EXPECT_EQ(tree_->chartHeight, 840 + 600 + 1200);

  // The root centred on a 10 x 10 page: across its middle, its top at half the height.
  tree_->Stage(kStageCenterRoot)->Run(tree_, 0);
  EXPECT_EQ(Root()->GetX(), (10 - 1000) / 2);
  EXPECT_EQ(Root()->GetY(), 5);
  EXPECT_EQ(f->GetX() - Root()->GetX(), -620);
}

// With row labels: none on the root's row, one on every other row at the left margin, beside the
// row's first box drawn.
TEST_F(LayPlaceTest, EachRowButTheRootsHasOneLabelAtTheMargin) {
  for (const char* n : {"R", "F", "C1", "C2"}) Named(n);
  for (const char* n : {"M", "S"}) Named(n, kSexFemale);
  Family("F", "M", {"R"});
  Family("R", "S", {"C1", "C2"});
  tree_->fGenLabels = 1;
  Lay("R", -1, 1, 1, 1);
  renderer_.labels.clear();
  renderer_.label_spots.clear();
  tree_->DrawPage(0);
  EXPECT_EQ(renderer_.labels, (std::vector<int>{-1, 1}));
  const auto boxes = Boxes();
  ASSERT_EQ(renderer_.label_spots.size(), 2u);
  EXPECT_EQ(renderer_.label_spots[0].x, tree_->pageMargin);
  EXPECT_EQ(renderer_.label_spots[0].y, boxes.at("F").top);
  EXPECT_EQ(renderer_.label_spots[1].y, boxes.at("C1").top);
}

// Random families in every style: within a row the boxes keep at least a gap; a child with both
// parents shown stands midway between them (perfect and condensed); every line runs straight
// across or down and each of its ends lies on the edge of a box or on another line.
TEST_F(LayPlaceTest, RandomFamiliesKeepRowsApartParentsCentredAndLinesOnTheirBoxes) {
  std::mt19937 random(108);
  const std::vector<std::uint32_t> people = RandomFamilies(random, 14, 140);
  for (int trial = 0; trial < 24; ++trial) {
    const std::uint32_t root = people[random() % people.size()];
    const int anc_style = int(random() % 3), dsc_style = 1 + int(random() % 2);
    const int anc = -int(random() % 4), dsc = int(random() % 4);
    SCOPED_TRACE(testing::Message() << "root " << root << " styles " << anc_style << "/"
                                    << dsc_style << " limits " << anc << "/" << dsc);
    tree_->ancStyle = anc_style;
    tree_->dscStyle = dsc_style;
    tree_->fEmptyBranches = int(random() % 2);
    tree_->SetGenerationLimits(anc, dsc);
    ASSERT_EQ(tree_->NewRoot(root), 1);
    tree_->Layout();
    ASSERT_FALSE(tree_->fCanceled);

    // Rows of each half from the level lists, every node in them once.
    std::vector<NodeRect> shown;
    for (TreeLevels* levels : {&tree_->ancLevels, &tree_->dscLevels}) {
      for (int row = 0; row < levels->bound; ++row) {
        for (TreeNode* n = levels->_pleft[row]; n != nullptr; n = n->GetRightNeighbour()) {
          TreeNode* right = n->GetRightNeighbour();
          if (right == nullptr) continue;
          // Squished pedigrees and column stacks may reach under another branch; a row never
          // runs into itself.
          if (levels == &tree_->dscLevels || anc_style != 2) {
            EXPECT_GE(right->GetX(), n->GetX() + n->GetWidth() + tree_->boxGapX)
                << Name(n) << " and " << Name(right) << " in row " << row;
          }
        }
      }
    }
    ListStage parents([&](TreeNode* node) {
      TreeNode* f = node->GetFather();
      TreeNode* m = node->GetMother();
      if (anc_style == 2 || f == nullptr || m == nullptr) return;
      const std::int32_t mid = (f->GetX() + f->GetWidth() / 2 + m->GetX() + m->GetWidth() / 2) / 2;
      EXPECT_NEAR(node->GetX() + node->GetWidth() / 2, mid, 1) << Name(node);
    });
    Root()->Walk(tree_, &parents, iNode::dirAncestors);

    renderer_.boxes.clear();
    renderer_.segments.clear();
    tree_->DrawPage(0);
    const auto on_box_edge = [&](std::int32_t x, std::int32_t y) {
      for (const auto& b : renderer_.boxes) {
        const bool across = x >= b.x && x <= b.x + b.w;
        const bool down = y >= b.y && y <= b.y + b.h;
        if ((across && (y == b.y || y == b.y + b.h)) || (down && (x == b.x || x == b.x + b.w))) {
          return true;
        }
      }
      return false;
    };
    const auto on_line = [&](std::size_t self, std::int32_t x, std::int32_t y) {
      for (std::size_t i = 0; i < renderer_.segments.size(); ++i) {
        const auto& s = renderer_.segments[i];
        if (i == self) continue;
        if (x >= std::min(s.x1, s.x2) && x <= std::max(s.x1, s.x2) && y >= std::min(s.y1, s.y2) &&
            y <= std::max(s.y1, s.y2)) {
          return true;
        }
      }
      return false;
    };
    for (std::size_t i = 0; i < renderer_.segments.size(); ++i) {
      const auto& s = renderer_.segments[i];
      EXPECT_TRUE(s.x1 == s.x2 || s.y1 == s.y2) << "a slanted line";
      for (auto [x, y] : {std::pair{s.x1, s.y1}, std::pair{s.x2, s.y2}}) {
        EXPECT_TRUE(on_box_edge(x, y) || on_line(i, x, y)) << "a line ends at " << x << "," << y;
      }
    }
  }
}

}  // namespace
