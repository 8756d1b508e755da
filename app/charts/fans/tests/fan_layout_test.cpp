// The fan layouts: node tables of small families as text for the three runs, the settings that
// decide who is in, the direct line and what a run may write, bad data, the relationship marks a
// run ends with, and the boxes' size rules.
#include <gtest/gtest.h>

#include <set>

#include "app/charts/fans/fan_measure.h"
#include "app/charts/fans/tests/support/fan_fixture.h"
#include "app/names/style_access.h"
#include "app/records/ind_record.h"
#include "app/store/family_file.h"
#include "app/store/family_file_internal.h"

namespace {

class FanLayoutTest : public FanTest {
 public:
  // R, child of F and M; F child of FF and FM; M child of MF and MM.
  void Pedigree() {
    const std::uint32_t top_f = Couple(Named("FF"), Named("FM", kSexFemale));
    const std::uint32_t top_m = Couple(Named("MF"), Named("MM", kSexFemale));
    Child(top_f, Named("F"));
    Child(top_m, Named("M", kSexFemale));
    Child(Couple(Id("F"), Id("M")), Named("R"));
  }
  // F and M are half-siblings through G (a son of GG); R is their child.
  void Collapse() {
    Child(Couple(Named("GG"), 0), Named("G"));
    Child(Couple(Id("G"), Named("W1", kSexFemale)), Named("F"));
    Child(Couple(Id("G"), Named("W2", kSexFemale)), Named("M", kSexFemale));
    Child(Couple(Id("F"), Id("M")), Named("R"));
  }
  // R's father is his own son: a loop in the parent links.
  void Loop() {
    Named("R");
    Child(Couple(Named("F"), Named("M", kSexFemale)), Id("R"));
    Child(Couple(Id("R"), Named("W", kSexFemale)), Id("F"));
  }
  // R's parents' family lists the father as left out of trees (bit 0), or both parents.
  void NoFather() {
    Child(Couple(Named("F"), Named("M", kSexFemale)), Named("R"), ParentLink_Make(1, 1, 1, 0));
  }
  void NoParents() {
    Child(Couple(Named("F"), Named("M", kSexFemale)), Named("R"), ParentLink_Make(1, 1, 1, 1));
  }

  // R married S1 (children C1, C2) and S2 (child C3); a family of R without a spouse has C4;
  // C1 married D (children G1, G2); G1 has a child X. C5 of R and S1 is left out of trees.
  void Descent() {
    const std::uint32_t r = Named("R");
    const std::uint32_t one = Couple(r, Named("S1", kSexFemale));
    Child(one, Named("C1"));
    Child(one, Named("C2"));
    Child(one, Named("C5"), ParentLink_Make(1, 1, 1, 0));
    Child(Couple(r, Named("S2", kSexFemale)), Named("C3"));
    Child(Couple(r, 0), Named("C4"));
    const std::uint32_t next = Couple(Id("C1"), Named("D", kSexFemale));
    Child(next, Named("G1"));
    Child(next, Named("G2"));
    Child(Couple(Id("G1"), 0), Named("X"));
  }
};

TEST_F(FanLayoutTest, AncestorTablesOfSmallFamilies) {
  struct Case {
    const char* name;
    void (FanLayoutTest::*make)();
    FanSettings settings;
    const char* table;
    int reached;
  };
  const Case cases[] = {
      {"three generations",
       &FanLayoutTest::Pedigree,
       {{kStyleKeyGenerations, 3}},
       "R(F(FF FM) M(MF MM))",
       3},
      {"two generations", &FanLayoutTest::Pedigree, {{kStyleKeyGenerations, 2}}, "R(F M)", 2},
      {"more asked than there are",
       &FanLayoutTest::Pedigree,
       {{kStyleKeyGenerations, 7}},
       "R(F(FF FM) M(MF MM))",
       3},
      // Stored counts outside 1-99 are clamped.
      {"no generations stored", &FanLayoutTest::Pedigree, {}, "R", 1},
      {"too many stored",
       &FanLayoutTest::Pedigree,
       {{kStyleKeyGenerations, 5000}},
       "R(F(FF FM) M(MF MM))",
       3},
      // G is met twice: without item 70 his second node has no parents; both show number 1.
      {"duplicates off",
       &FanLayoutTest::Collapse,
       {{kStyleKeyGenerations, 9}},
       "R(F(G#1(GG) W1) M(G#1 W2))",
       4},
      {"duplicates on",
       &FanLayoutTest::Collapse,
       {{kStyleKeyGenerations, 9}, {kStyleKeyDuplicates, 1}},
       "R(F(G#1(GG#2) W1) M(G#1(GG#2) W2))",
       4},
      // Even with item 70 a loop ends its branch the second time R is met.
      {"own ancestor",
       &FanLayoutTest::Loop,
       {{kStyleKeyGenerations, 99}, {kStyleKeyDuplicates, 1}},
       "R#1(F(R#1 W) M)",
       3},
      {"father left out", &FanLayoutTest::NoFather, {{kStyleKeyGenerations, 3}}, "R(M)", 2},
      {"both left out", &FanLayoutTest::NoParents, {{kStyleKeyGenerations, 3}}, "R", 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ids_.clear();
    names_.clear();
    (this->*c.make)();
    FanChartPtr chart = Run(kAnc, Id("R"), c.settings);
    const FanLayout& layout = *FanChart_Layout(chart.get());
    EXPECT_EQ(Ancestors(layout), c.table);
    EXPECT_EQ(layout.AncestorGenerations(), c.reached);
    EXPECT_EQ(layout.Generations(), c.reached);
  }
}

TEST_F(FanLayoutTest, AncestorNodesKeepTheFamilyAndTheSiblingOptions) {
  Pedigree();
  const std::uint32_t own = Couple(Id("R"), Named("S", kSexFemale));
  FanChartPtr chart =
      Run(kAnc, Id("R"),
          {{kStyleKeyGenerations, 3}, {kStyleKeySiblings, 1}, {kStyleKeyOtherSiblings, 0}});
  const FanLayout& layout = *FanChart_Layout(chart.get());
  EXPECT_EQ(layout.OptionA(), 1);
  EXPECT_EQ(layout.OptionB(), 0);
  EXPECT_EQ(layout.Family(1), own);  // the starting person's preferred marriage
  const int father = layout.Parents(1);
  EXPECT_EQ(layout.Record(father), Id("F"));
  EXPECT_EQ(layout.Family(father), Ind_GetParents(file_, Id("R"), 1));
  EXPECT_EQ(layout.Record(layout.Spouse(father)), Id("M"));
  EXPECT_TRUE(layout.IsNodeOf(father, Id("F")));
  EXPECT_FALSE(layout.IsNodeOf(layout.NodeCount() + 1, 0));
}

TEST_F(FanLayoutTest, DescendantAndHourglassTables) {
  struct Case {
    const char* name;
    int kind;
    FanSettings settings;
    const char* table;
    int reached;
  };
  const auto all = [](FanSettings more) {
    more.insert(more.begin(), {{kStyleKeyDirectLine, 1}});
    return more;
  };
  const Case cases[] = {
      // The family without a spouse hangs its child on R; C5 is left out of trees.
      {"all", kDesc, all({{kStyleKeyGenerations, 9}}), "R{C4} +S1{C1 +D{G1{X} G2} C2} +S2{C3}", 4},
      {"two generations", kDesc, all({{kStyleKeyGenerations, 2}}), "R{C4} +S1{C1 +D C2} +S2{C3}",
       2},
      // The hourglass keeps a blank spouse node for the family without a spouse.
      {"hourglass", kHrg, all({{kStyleKeyAncestors, 2}, {kStyleKeyDescendants, 2}}),
       "R +S1{C1 +D C2} +S2{C3} +?{C4}", 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ids_.clear();
    names_.clear();
    Descent();
    FanSettings settings = c.settings;
    settings.push_back({kStyleKeyIndA, Id("R")});
    FanChartPtr chart = Run(c.kind, Id("R"), settings);
    const FanLayout& layout = *FanChart_Layout(chart.get());
    EXPECT_EQ(Descendants(layout), c.table);
    EXPECT_EQ(layout.DescendantGenerations(), c.reached);
  }
}

TEST_F(FanLayoutTest, HourglassHasBothParts) {
  Pedigree();
  Child(Couple(Id("R"), Named("S", kSexFemale)), Named("C"));
  FanChartPtr chart = Run(kHrg, Id("R"),
                          {{kStyleKeyAncestors, 3},
                           {kStyleKeyDescendants, 2},
                           {kStyleKeyDirectLine, 1},
                           {kStyleKeyIndA, Id("R")}});
  const FanLayout& layout = *FanChart_Layout(chart.get());
  EXPECT_EQ(Ancestors(layout), "R(F(FF FM) M(MF MM))");
  EXPECT_EQ(Descendants(layout), "R +S{C}");
  EXPECT_EQ(layout.AncestorGenerations(), 3);
  EXPECT_EQ(layout.DescendantGenerations(), 2);
  EXPECT_EQ(layout.Generations(), 4);
}

TEST_F(FanLayoutTest, DirectLineFollowsOnlyTheLine) {
  struct Case {
    const char* name;
    int kind;
    std::uint32_t others;  // item 168
    const char* table;
  };
  // The line end G1 is not expanded; S2 and C4's family are off the line.
  const Case cases[] = {
      {"line only", kDesc, 0, "R +S1{C1 +D{G1}}"},
      // C4's family has no spouse to be off the line: item 168 lets its child in.
      {"children off the line too", kDesc, 1, "R{C4} +S1{C1 +D{G1 G2} C2}"},
      // The hourglass keeps a blank spouse for that family, without its child.
      {"hourglass", kHrg, 0, "R +S1{C1 +D{G1}} +?"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ids_.clear();
    names_.clear();
    Descent();
    const StyleSet set = Settings({{kStyleKeyGenerations, 2},
                                   {kStyleKeyAncestors, 1},
                                   {kStyleKeyDescendants, 2},
                                   {kStyleKeyIndA, Id("R")},
                                   {kStyleKeyIndB, Id("G1")},
                                   {kStyleKeyDirectLine, 0},
                                   {kStyleKeyLineOthers, c.others}});
    FanChartPtr chart = Run(c.kind, Id("R"), set);
    const FanLayout& layout = *FanChart_Layout(chart.get());
    EXPECT_EQ(Descendants(layout), c.table);
    EXPECT_EQ(layout.directLine, 1);
    // The line's depth is not the generation setting.
    EXPECT_EQ(layout.DescendantGenerations(), 3);
    EXPECT_EQ(Style_GetValue(file_, set, 0, 0, kStyleKeyDirectLine), 0u);
  }
}

// A reset stores only values that differ, never in a read-only file or while undo replays.
TEST_F(FanLayoutTest, DirectLineResetWritesOnlyWhatDiffers) {
  struct Case {
    const char* name;
    const char* start;   // item 165
    const char* end;     // item 166 (a name, "deleted" or "none")
    std::uint32_t all;   // item 167
    std::uint32_t mode;  // the file's transaction mode while laying out
    bool read_only;
    bool reset;    // the run shows all descendants
    bool written;  // the reset values were stored (and the file marked changed)
  };
  const Case cases[] = {
      {"settings hold", "R", "R", 1, kModeClean, false, false, false},
      {"line end descends", "R", "G1", 0, kModeClean, false, false, false},
      {"another start", "C1", "C1", 1, kModeClean, false, true, true},
      {"line end deleted", "R", "deleted", 0, kModeClean, false, true, true},
      {"no line end", "R", "none", 0, kModeClean, false, true, true},
      {"line end no descendant", "R", "S2", 0, kModeClean, false, true, true},
      // Undo and redo replay what was stored; a read-only file is never written.
      {"undo", "C1", "G1", 0, kModeUndone, false, false, false},
      {"redo", "C1", "G1", 0, kModeRedone, false, false, false},
      {"read-only", "C1", "C1", 1, kModeClean, true, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ids_.clear();
    names_.clear();
    Descent();
    const std::uint32_t gone = Named("Gone");
    Ind_Delete(file_, gone);
    const std::string end = c.end;
    const std::uint32_t end_id = end == "deleted" ? gone : end == "none" ? 0 : Id(end);
    const std::uint32_t start_id = Id(c.start);
    const StyleSet set = Settings({{kStyleKeyGenerations, 9},
                                   {kStyleKeyIndA, start_id},
                                   {kStyleKeyIndB, end_id},
                                   {kStyleKeyDirectLine, c.all},
                                   {kStyleKeyLineOthers, 0}});
    Reopen();  // clean
    ASSERT_FALSE(DB_IsChanged(file_));
    // Undo and redo are replays, and a read-only open refuses writes: both stand in here by
    // their marks alone, since nothing may be written under them.
    if (c.mode != kModeClean) Runtime(file_)->mode = c.mode;
    const std::uint16_t flags = Runtime(file_)->flags;
    if (c.read_only) Runtime(file_)->flags |= kFlagReadOnly;
    FanChartPtr chart = Run(kDesc, Id("R"), set);
    Runtime(file_)->flags = flags;
    const bool changed = DB_IsChanged(file_);
    if (c.mode != kModeClean) Runtime(file_)->mode = kModeClean;
    const FanLayout& layout = *FanChart_Layout(chart.get());
    EXPECT_EQ(layout.directLine, c.reset || c.all != 0 ? 0 : 1);
    EXPECT_EQ(changed, c.written);
    const std::uint32_t r = Id("R");
    const std::uint32_t stored[] = {Style_GetValue(file_, set, 0, 0, kStyleKeyIndA),
                                    Style_GetValue(file_, set, 0, 0, kStyleKeyIndB),
                                    Style_GetValue(file_, set, 0, 0, kStyleKeyDirectLine)};
    if (c.written) {
      EXPECT_EQ(stored[0], r);
      EXPECT_EQ(stored[1], r);
      EXPECT_EQ(stored[2], 1u);
    } else {
      EXPECT_EQ(stored[0], start_id);
      EXPECT_EQ(stored[1], end_id);
      EXPECT_EQ(stored[2], c.all);
    }
  }
}

TEST_F(FanLayoutTest, ParentsOfHonoursTheTreesAndReportsBits) {
  struct Case {
    std::uint8_t relation;
    bool husband;
    bool wife;
    const char* father;
    const char* mother;
    int answer;  // 0 no parents, 1 mother left out, 2 the mother's id
  };
  const Case cases[] = {
      {kParentLinkNatural, true, true, "F", "M", 2},
      {ParentLink_Make(1, 1, 1, 0), true, true, "", "M", 2},
      {ParentLink_Make(1, 1, 0, 1), true, true, "F", "", 1},
      {ParentLink_Make(1, 1, 1, 1), true, true, "", "", 1},
      {kParentLinkNatural, true, false, "F", "", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(int(c.relation));
    ids_.clear();
    names_.clear();
    const std::uint32_t family =
        Couple(c.husband ? Named("F") : 0, c.wife ? Named("M", kSexFemale) : 0);
    Child(family, Named("R"), c.relation);
    std::uint32_t father = 9, mother = 9, fam = 9;
    const int answer = FanLayout_ParentsOf(file_, Id("R"), &father, &mother, &fam);
    EXPECT_EQ(fam, family);
    EXPECT_EQ(father, *c.father != 0 ? Id(c.father) : 0u);
    EXPECT_EQ(mother, *c.mother != 0 ? Id(c.mother) : 0u);
    EXPECT_EQ(answer, c.answer == 2 ? int(Id("M")) : c.answer);
  }
  std::uint32_t father = 9, mother = 9, fam = 9;
  EXPECT_EQ(FanLayout_ParentsOf(file_, Named("Alone"), &father, &mother, &fam), 0);
  EXPECT_EQ(father + mother + fam, 0u);
}

TEST_F(FanLayoutTest, RelationshipMarksTheChainAndTheRunAnswersIt) {
  Pedigree();
  struct Case {
    const char* first;
    const char* second;
    int answer;
    const char* marked;
  };
  // The mother is a parent of the box below her: her chain to R leaves the father out.
  const Case cases[] = {
      {"R", "MF", 1, "M MF R"},
      {"R", "M", 1, "M R"},
      {"FF", "MM", 1, "F FF M MM"},  // F and M are spouses
      {"R", "R", 0, ""},
      {"R", "Stranger", 0, ""},
  };
  Named("Stranger");
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.first) + " " + c.second);
    int answer = -1;
    FanChartPtr chart = Run(kAnc, Id("R"),
                            Settings({{kStyleKeyGenerations, 3},
                                      {kStyleKeyHighlight, 1},
                                      {kStyleKeyHighlightFirst, Id(c.first)},
                                      {kStyleKeyHighlightSecond, Id(c.second)}}),
                            &answer);
    const FanLayout& layout = *FanChart_Layout(chart.get());
    std::set<std::string> marked;
    for (int n = 1; n <= layout.NodeCount(); ++n) {
      if (layout.SelectionMark(n) != 0) marked.insert(Name(layout, n));
    }
    std::string text;
    for (const std::string& name : marked) text += (text.empty() ? "" : " ") + name;
    EXPECT_EQ(answer, c.answer);
    EXPECT_EQ(text, c.marked);
  }
}

TEST_F(FanLayoutTest, ALineOfNinetyNineGenerations) {
  std::uint32_t child = Named("R");
  for (int i = 0; i < 98; ++i) {
    const std::uint32_t family = Couple(Person(), Person(kSexFemale));
    Child(family, child);
    child = Mrg_GetHusband(file_, family);
  }
  FanChartPtr chart = Run(kAnc, Id("R"), {{kStyleKeyGenerations, 99}});
  const FanLayout& layout = *FanChart_Layout(chart.get());
  EXPECT_EQ(layout.NodeCount(), 1 + 2 * 98);
  EXPECT_EQ(layout.AncestorGenerations(), 99);
}

}  // namespace

namespace {

TEST(FanBoxSizeTest, ComposedBoxesBecomeSectorSizes) {
  struct Case {
    const char* name;
    FanComposedBox box;
    int depth;
    int breadth;
  };
  const Case cases[] = {
      // A twentieth off a plain box's height, a fortieth off a family box's.
      {"plain", {1000, 400, 800}, 1200, 380 + 100},
      {"family", {1000, 400, 800, true}, 1200, 390 + 100},
      {"heights cut by integer division", {1000, 39, 1000}, 1200, 38},
      {"double frame", {1000, 400, 800, false, true, 30, 6}, 1242, 480 + 42},
  };
  for (const Case& c : cases) {
    const FanBoxSize size = Fan_BoxSizeOf(c.box);
    EXPECT_EQ(size.depth, c.depth) << c.name;
    EXPECT_EQ(size.breadth, c.breadth) << c.name;
  }
}

TEST_F(FanLayoutTest, FamilyBoxesOnlyWhereTheOptionsAndTheParentsAllowThem) {
  Pedigree();
  struct Case {
    std::uint32_t siblings;  // item 16
    std::uint32_t others;    // item 315
    bool ancestor_fan;
    bool root, father, grandfather;  // FF has no parents
  };
  const Case cases[] = {
      {0, 0, true, false, false, false},  {1, 0, true, true, false, false},
      {0, 1, true, false, true, false},   {1, 1, true, true, true, false},
      {1, 1, false, false, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.siblings << c.others << c.ancestor_fan);
    FanChartPtr chart = Run(kAnc, Id("R"),
                            {{kStyleKeyGenerations, 3},
                             {kStyleKeySiblings, c.siblings},
                             {kStyleKeyOtherSiblings, c.others}});
    const FanLayout& layout = *FanChart_Layout(chart.get());
    const int father = layout.Parents(1);
    const int grandfather = layout.Parents(father);
    EXPECT_EQ(Fan_UsesFamilyBox(file_, layout, 1, c.ancestor_fan), c.root);
    EXPECT_EQ(Fan_UsesFamilyBox(file_, layout, father, c.ancestor_fan), c.father);
    EXPECT_EQ(Fan_UsesFamilyBox(file_, layout, grandfather, c.ancestor_fan), c.grandfather);
  }
}

}  // namespace
