// The relationship marks on the ancestor and descendant trees, laid out as one chart and as
// books: the chain between the chosen boxes against networkx on random families, and the cases
// that matter on small families made for them.
#include "app/trees/relpath/relpath.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "app/names/style_access.h"
#include "app/records/ind_record.h"
#include "app/store/style_keys.h"
#include "app/trees/ancestor/anc_relpath.h"
#include "app/trees/ancestor/tests/support/anc_fixture.h"
#include "app/trees/pages/pages_start.h"
#include "app/trees/pages/desc_book.h"
#include "app/trees/descendant/desc_build.h"
#include "app/trees/descendant/desc_file_families.h"
#include "app/trees/descendant/desc_relpath.h"
#include "app/trees/descendant/tests/support/desc_fixture.h"
#include "platform/win/child_process.h"
#include "wrapper/error.h"

namespace {

// Sends child k of the listed marriages of chart 1 to a chart of its own.
class ScriptedBook : public DescBookQueries {
 public:
  std::set<std::uint32_t> elsewhere;  // marriages whose first child starts elsewhere
  bool ChildStartsElsewhere(const DescLayoutRow& row, std::uint32_t marriage,
                            std::uint16_t k) override {
    return row.number == 1 && k == 1 && elsewhere.count(marriage) != 0;
  }
};

class RelPathTrees : public AncTest {
 protected:
  void SetUp() override {
    AncTest::SetUp();
    TreePages_Start();
    families_ = std::make_unique<DescFileFamilies>(file_);
    desc_set_ = Style_NewSet(file_, 0);
    FreshDesc();
  }
  void TearDown() override {
    desc_.reset();
    TreePages_Stop();
    AncTest::TearDown();
  }

  void FreshDesc() {
    desc_ = std::make_unique<DescView>();
    desc_->file = file_;
    desc_->settings = desc_set_;
    desc_->services = &sizes_;
    desc_->family = families_.get();
    desc_->page_width = 18000;
    desc_->page_height = 24000;
  }
  void FreshAnc(bool book, std::uint32_t generations) {
    while (view_.row_count > 0) AncLayout_FreeRow(&view_, view_.row_count);
    view_.paged = false;
    Set(kStyleKeyTreeType, book ? kAncBookLayout : kAncCustom);
    Set(kStyleKeyGenerations, generations);
  }
  void Choose(StyleSet set, std::uint32_t first, std::uint32_t second) {
    Style_SetValue(file_, set, 0, 0, kStyleKeyHighlight, 1, 0);
    Style_SetValue(file_, set, 0, 0, kStyleKeyHighlightFirst, first, 0);
    Style_SetValue(file_, set, 0, 0, kStyleKeyHighlightSecond, second, 0);
  }

  std::uint16_t BuildDesc(std::uint32_t root, bool book) {
    FreshDesc();
    DescLayoutRow_Add(desc_.get());
    if (book) {
      book_ = DescBook{};
      return DescChart_BuildBook(desc_.get(), &book_, 1, root, DescBuildOptions{});
    }
    return DescLayout_Build(desc_.get(), 1, root, DescBuildOptions{});
  }

  // A random family of about `people` descendants of a new root in the file: one or two
  // marriages each (one spouse in five unknown, one in `loop_percent` an individual already in
  // the family, so that links loop and individuals show twice) and up to three children (the first
  // few two more, so the family grows).
  std::uint32_t RandomDescendants(std::mt19937& rng, int people, int loop_percent) {
    const std::uint32_t root = Person();
    std::vector<std::uint32_t> all{root};
    std::vector<std::uint32_t> waiting{root};
    int made = 1;
    for (std::size_t w = 0; w < waiting.size() && made < people; ++w) {
      const std::uint32_t person = waiting[w];
      const int marriages = 1 + static_cast<int>(rng() % 2);
      for (int m = 0; m < marriages; ++m) {
        std::uint32_t spouse = 0;
        if (static_cast<int>(rng() % 100) < loop_percent && all.size() > 2) {
          spouse = all[rng() % all.size()];
          if (spouse == person) spouse = 0;
        } else if (rng() % 5 != 0) {
          spouse = Person(kSexFemale);
        }
        const std::uint32_t family = Couple(person, spouse);
        const int children = static_cast<int>(rng() % 4) + (w < 3 ? 2 : 0);
        for (int c = 0; c < children && made < people; ++c) {
          const std::uint32_t child = NewChild(family);
          all.push_back(child);
          waiting.push_back(child);
          ++made;
        }
      }
    }
    return root;
  }

  // The individuals the charts show, in chart order, each once.
  std::vector<std::uint32_t> ShownAnc() {
    std::vector<std::uint32_t> out;
    for (std::uint16_t c = 1; c <= view_.row_count; ++c) {
      const AncLayoutRow* row = AncView_Row(&view_, c);
      for (std::uint32_t s = 1; s <= row->nodeCount; ++s) {
        const std::uint32_t ind = AncNode_Individual(row, s);
        if (ind != 0 && std::find(out.begin(), out.end(), ind) == out.end()) out.push_back(ind);
      }
    }
    return out;
  }
  std::vector<std::uint32_t> ShownDesc() {
    std::vector<std::uint32_t> out;
    for (std::uint16_t c = 1; c <= desc_->row_count; ++c) {
      const DescLayoutRow& row = desc_->rows[c];
      for (std::uint32_t n = 1; n <= row.nodeCount; ++n) {
        const std::uint32_t ind = DscTree_GetNodeIndividual(row, n);
        if (ind != 0 && std::find(out.begin(), out.end(), ind) == out.end()) out.push_back(ind);
      }
    }
    return out;
  }

  // The boxes of a chart family as the oracle reads them.
  void DumpAnc(std::ostream& out, const std::string& name, std::uint32_t first,
               std::uint32_t second) {
    out << "case " << name << " " << first << " " << second << "\n";
    for (std::uint16_t c = 1; c <= view_.row_count; ++c) {
      const AncLayoutRow* row = AncView_Row(&view_, c);
      for (std::uint32_t s = 1; s <= row->nodeCount; ++s) {
        const bool link = row->boxes[s].link != 0;
        out << "anc " << c << " " << s << " " << AncNode_Individual(row, s) << " "
            << ((row->boxes[s].flags & kAncBoxRelationshipMark) != 0) << " "
            << AncNode_UpperParent(row, s) << " " << AncNode_LowerParent(row, s) << " "
            << (link ? row->nodes[s].target_chart : 0) << "\n";
      }
    }
  }
  void DumpDesc(std::ostream& out, const std::string& name, std::uint32_t first,
                std::uint32_t second) {
    out << "case " << name << " " << first << " " << second << "\n";
    for (std::uint16_t c = 1; c <= desc_->row_count; ++c) {
      const DescLayoutRow& row = desc_->rows[c];
      for (std::uint32_t n = 1; n <= row.nodeCount; ++n) {
        const DescNode& d = row.nodes[n];
        out << "desc " << c << " " << n << " " << ((d.nodeFlags & kDescNodeRelationship) != 0)
            << " " << d.kind << " " << d.word1 << " " << d.word2 << " "
            << DscTree_GetContTarget(row, n) << "\n";
      }
    }
  }

  // The oracle's answer per case.
  static std::vector<std::string> Oracle(const std::string& cases) {
    const std::filesystem::path folder = std::filesystem::temp_directory_path();
    const std::string in = (folder / ("relpath_cases_" + std::to_string(getpid()))).string();
    const std::string out = in + ".out";
    std::ofstream(in) << cases;
    const std::string script =
        std::string(GVX_SOURCE_DIR) + "/app/trees/pages/tests/relpath_oracle.py";
    EXPECT_EQ(
        run_program_and_wait("/usr/bin/python3", {"/usr/bin/python3", script, in, out}, 120000), 0);
    std::vector<std::string> lines;
    std::ifstream answers(out);
    for (std::string line; std::getline(answers, line);) lines.push_back(line);
    std::filesystem::remove(in);
    std::filesystem::remove(out);
    return lines;
  }

  // The individuals of the marked boxes, chart by chart, as "chart:individual" (0 for a
  // continuation box).
  std::multiset<std::string> MarkedAnc() {
    std::multiset<std::string> out;
    for (std::uint16_t c = 1; c <= view_.row_count; ++c) {
      const AncLayoutRow* row = AncView_Row(&view_, c);
      for (std::uint32_t s = 1; s <= row->nodeCount; ++s) {
        if ((row->boxes[s].flags & kAncBoxRelationshipMark) == 0) continue;
        out.insert(std::to_string(c) + ":" + std::to_string(AncNode_Individual(row, s)));
      }
    }
    return out;
  }
  std::multiset<std::string> MarkedDesc() {
    std::multiset<std::string> out;
    for (std::uint16_t c = 1; c <= desc_->row_count; ++c) {
      const DescLayoutRow& row = desc_->rows[c];
      for (std::uint32_t n = 1; n <= row.nodeCount; ++n) {
        if ((row.nodes[n].nodeFlags & kDescNodeRelationship) == 0) continue;
        out.insert(std::to_string(c) + ":" + std::to_string(DscTree_GetNodeIndividual(row, n)));
      }
    }
    return out;
  }
  static std::string Key(int chart, std::uint32_t individual) {
    return std::to_string(chart) + ":" + std::to_string(individual);
  }

  SetSizes sizes_;
  std::unique_ptr<DescFileFamilies> families_;
  std::unique_ptr<DescView> desc_;
  StyleSet desc_set_ = 0;
  DescBook book_;
};

TEST_F(RelPathTrees, EveryChainIsAsShortAsNetworkxFindsOnRandomFamiliesAndBooks) {
  struct Layout {
    const char* what;
    bool ancestor;
    bool book;
    unsigned seed;
    int size;  // generations of a pedigree, people of a descendant family
  };
  const Layout layouts[] = {
      {"ancestor-tree", true, false, 11, 9},      {"ancestor-book", true, true, 12, 9},
      {"descendant-tree", false, false, 13, 160}, {"descendant-book", false, true, 14, 200},
      {"ancestor-book-2", true, true, 15, 10},    {"descendant-book-2", false, true, 16, 300},
  };
  std::ostringstream cases;
  int with_several_charts = 0;
  for (const Layout& l : layouts) {
    SCOPED_TRACE(l.what);
    std::mt19937 rng(l.seed);
    std::uint32_t root = 0;
    if (l.ancestor) {
      root = RandomPedigree(rng, l.size, 90, 10, 5);
      FreshAnc(l.book, static_cast<std::uint32_t>(l.size));
      Set(kStyleKeyDuplicates, 1);
    } else {
      root = RandomDescendants(rng, l.size, 8);
    }
    // The first pair is chosen before the build: the layout marks it itself.
    const StyleSet set = l.ancestor ? view_.settings : desc_set_;
    Choose(set, root, root);
    const std::vector<std::uint32_t> shown = [&] {
      if (l.ancestor) {
        EXPECT_EQ(Build(root), 0);
        return ShownAnc();
      }
      EXPECT_EQ(BuildDesc(root, l.book), kDescLaidOut);
      return ShownDesc();
    }();
    ASSERT_GT(shown.size(), 20u);
    const int charts = l.ancestor ? view_.row_count : desc_->row_count;
    if (charts > 2) ++with_several_charts;
    const std::uint32_t far = shown.back();
    for (int pair = 0; pair < 12; ++pair) {
      std::uint32_t first = shown[rng() % shown.size()];
      std::uint32_t second = shown[rng() % shown.size()];
      if (pair == 0) std::tie(first, second) = std::make_pair(root, far);
      if (pair == 1) second = first;  // one individual twice
      Choose(set, first, second);
      if (pair == 0) {
        // Built again with the pair chosen: the build's own marks.
        if (l.ancestor) {
          FreshAnc(l.book, static_cast<std::uint32_t>(l.size));
          ASSERT_EQ(Build(root), 0);
        } else {
          ASSERT_EQ(BuildDesc(root, l.book), kDescLaidOut);
        }
      } else if (l.ancestor) {
        RelPath_MarkAncTree(&view_);
      } else {
        RelPath_MarkDescTree(desc_.get());
      }
      const std::string name = std::string(l.what) + "/" + std::to_string(pair);
      if (l.ancestor) {
        DumpAnc(cases, name, first, second);
      } else {
        DumpDesc(cases, name, first, second);
      }
    }
  }
  EXPECT_GE(with_several_charts, 3);
  const std::vector<std::string> answers = Oracle(cases.str());
  ASSERT_EQ(answers.size(), std::size(layouts) * 12);
  int chains = 0;
  int across_charts = 0;
  for (const std::string& a : answers) {
    EXPECT_EQ(a.rfind("ok ", 0), 0u) << a;
    std::istringstream words(a);
    std::string ok, name;
    int length = -1;
    words >> ok >> name >> length;
    if (length > 0) ++chains;
    if (length > 6) ++across_charts;
  }
  // Most pairs are joined, and many chains are long.
  EXPECT_GE(chains, static_cast<int>(answers.size()) / 2);
  EXPECT_GE(across_charts, 10);
}

class RelPathCases : public RelPathTrees {
 protected:
  // Grandparents gf and gm with children p1 and p2; p1 with s1 has c1, p2 with s2 has c2.
  void SetUp() override {
    RelPathTrees::SetUp();
    gf_ = Person(kSexMale);
    gm_ = Person(kSexFemale);
    const std::uint32_t g = Couple(gf_, gm_);
    p1_ = NewChild(g, kSexMale);
    p2_ = NewChild(g, kSexMale);
    s1_ = Person(kSexFemale);
    s2_ = Person(kSexFemale);
    f1_ = Couple(p1_, s1_);
    c1_ = NewChild(f1_, kSexMale);
    c2_ = NewChild(Couple(p2_, s2_), kSexFemale);
  }
  std::uint32_t gf_, gm_, p1_, p2_, s1_, s2_, f1_, c1_, c2_;
};

TEST_F(RelPathCases, TheAncestorTreeMarksTheChainOrNothing) {
  const std::uint32_t gone = Person();
  Ind_Delete(file_, gone);
  FreshAnc(false, 4);
  struct Case {
    const char* what;
    std::uint32_t first, second;
    std::multiset<std::string> marked;
  };
  const Case cases[] = {
      {"parent and child", c1_, p1_, {Key(1, c1_), Key(1, p1_)}},
      {"grandparents through their child", gf_, gm_, {Key(1, gf_), Key(1, p1_), Key(1, gm_)}},
      {"one individual twice", c1_, c1_, {}},
      {"a first individual of 0", 0, p1_, {}},
      {"a deleted second individual", c1_, gone, {}},
      {"an individual the tree does not show", c1_, c2_, {}},
  };
  ASSERT_EQ(Build(c1_), 0);
  for (const Case& c : cases) {
    // Whatever the last marking left is cleared first.
    Choose(view_.settings, c1_, gf_);
    ASSERT_TRUE(RelPath_MarkAncTree(&view_));
    Choose(view_.settings, c.first, c.second);
    EXPECT_EQ(RelPath_MarkAncTree(&view_), !c.marked.empty()) << c.what;
    EXPECT_EQ(MarkedAnc(), c.marked) << c.what;
  }
}

TEST_F(RelPathCases, OnTheDescendantTreeCousinsJoinThroughTheirParentsFamilies) {
  // Children hang from the spouse box of their parents' marriage.
  Choose(desc_set_, c1_, c2_);
  ASSERT_EQ(BuildDesc(gf_, false), kDescLaidOut);
  EXPECT_EQ(MarkedDesc(),
            (std::multiset<std::string>{Key(1, c1_), Key(1, s1_), Key(1, p1_), Key(1, gm_),
                                        Key(1, p2_), Key(1, s2_), Key(1, c2_)}));
  // A parent and the child hanging from its box: two boxes.
  Choose(desc_set_, s1_, c1_);
  EXPECT_TRUE(RelPath_MarkDescTree(desc_.get()));
  EXPECT_EQ(MarkedDesc(), (std::multiset<std::string>{Key(1, s1_), Key(1, c1_)}));
}

TEST_F(RelPathCases, AnIndividualShownTwiceEndsTheChainWhereTheScanStopped) {
  // c1 marries his cousin c2: each shows beside the other as a spouse as well. The scan meets
  // p1 first, then c2 beside c1 before c2's own box, and stops there.
  Couple(c1_, c2_);
  Choose(desc_set_, p1_, c2_);
  ASSERT_EQ(BuildDesc(gf_, false), kDescLaidOut);
  EXPECT_EQ(MarkedDesc(),
            (std::multiset<std::string>{Key(1, p1_), Key(1, s1_), Key(1, c1_), Key(1, c2_)}));
  const DescLayoutRow& row = desc_->rows[1];
  for (std::uint32_t n = 1; n <= row.nodeCount; ++n) {
    const DescNode& d = row.nodes[n];
    if (d.kind == 1 && d.word1 == c2_ && (d.nodeFlags & kDescNodeRelationship) != 0) {
      EXPECT_EQ(d.nodeFlags & kDescNodeDescendant, 0) << "the spouse box beside c1";
    }
  }
}

TEST_F(RelPathCases, HalfCousinsOnTwoChartsJoinThroughTheBoxesLeadingToTheirCharts) {
  // gf has three marriages; chart 1 sends the children of each to a chart of its own, so it
  // continues onto three. The half-cousins stand on charts 3 and 4.
  std::vector<std::uint32_t> wives, kids, grandchildren;
  ScriptedBook script;
  const std::uint32_t root = Person(kSexMale);
  for (int m = 0; m < 3; ++m) {
    wives.push_back(Person(kSexFemale));
    const std::uint32_t family = Couple(root, wives.back());
    script.elsewhere.insert(family);
    kids.push_back(NewChild(family));
    grandchildren.push_back(NewChild(Couple(kids.back(), 0)));
  }
  FreshDesc();
  desc_->book = &script;
  DescLayoutRow_Add(desc_.get());
  ASSERT_EQ(DescLayout_Build(desc_.get(), 1, root, DescBuildOptions{}), kDescLaidOut);
  ASSERT_EQ(desc_->row_count, 4);
  for (std::uint16_t r = 2; r <= 4; ++r) {
    ASSERT_EQ(DescLayout_Build(desc_.get(), r, 0, DescBuildOptions{}), kDescLaidOut);
  }
  Choose(desc_set_, grandchildren[2], grandchildren[1]);
  ASSERT_TRUE(RelPath_MarkDescTree(desc_.get()));
  EXPECT_EQ(MarkedDesc(),
            (std::multiset<std::string>{Key(4, grandchildren[2]), Key(4, kids[2]), Key(4, wives[2]),
                                        Key(4, 0), Key(1, 0), Key(1, wives[2]), Key(1, root),
                                        Key(1, wives[1]), Key(1, 0), Key(3, 0), Key(3, wives[1]),
                                        Key(3, kids[1]), Key(3, grandchildren[1])}));
  // On chart 1 exactly the boxes leading to charts 3 and 4 are marked.
  const DescLayoutRow& main = desc_->rows[1];
  std::set<int> leading;
  for (std::uint32_t n = 1; n <= main.nodeCount; ++n) {
    if (main.nodes[n].kind == 0 && (main.nodes[n].nodeFlags & kDescNodeRelationship) != 0) {
      leading.insert(DscTree_GetContTarget(main, n));
    }
  }
  EXPECT_EQ(leading, (std::set<int>{3, 4}));
}

TEST_F(RelPathCases, AShortageRaises406AndLeavesTheChartUnmarked) {
  FreshAnc(false, 4);
  Choose(view_.settings, c1_, gf_);
  ASSERT_EQ(Build(c1_), 0);
  ASSERT_FALSE(MarkedAnc().empty());
  Choose(view_.settings, gm_, gf_);
  bool passed = false;
  for (int n = 1; n < 500 && !passed; ++n) {
    RelPath_FailAllocation(n);
    ErrorFrame frame;
    const ErrorCode code = frame.Run([&] { passed = RelPath_MarkAncTree(&view_); });
    ErrorClear();
    RelPath_FailAllocation(0);
    if (code == 0) break;
    EXPECT_EQ(code, 406);
    EXPECT_TRUE(MarkedAnc().empty()) << "failure " << n;
  }
  EXPECT_TRUE(passed);
  EXPECT_EQ(MarkedAnc(), (std::multiset<std::string>{Key(1, gf_), Key(1, p1_), Key(1, gm_)}));
}

}  // namespace
