// The fan shapes: cases as a table (one person, densities, rotations, ring widths, bad boxes),
// the centre radius and the item gap against their tolerance, the geometry against python3's
// math module, and the packing's rules over random families.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#include "app/charts/fans/tests/support/fan_fixture.h"
#include "app/records/ind_record.h"
#include "platform/win/child_process.h"

namespace {

// Every box the same size.
class SameBoxes : public FanBoxMeasure {
 public:
  // Measure ignores the node, so every sector has a known breadth and the expected angles and
  // radii can be worked out by hand.
  SameBoxes(int depth, int breadth) : size_{depth, breadth} {}
  FanBoxSize Measure(const FanLayout&, int, int) override { return size_; }

 private:
  FanBoxSize size_;
};

using ShapePtr = std::unique_ptr<ChartShape>;

// Tests go in two steps: Run lays the people out as nodes, then Shape packs that layout into rings
// and sectors. Both must get the same style set, because the generations are read in the first
// step and the density, rotation and ring widths in the second.
class FanShapeTest : public FanTest {
 protected:
  // The chart's shape as the view makes it: start 0, end the sweep, the view's gaps.
  ShapePtr Shape(int kind, FanChartBase* chart, StyleSet set, double degrees, FanBoxMeasure* boxes,
                 bool* met = nullptr) {
    // The layout belongs to the chart, so the caller has to hold its FanChartPtr while the shape
    // is built.
    FanLayout* layout = FanChart_Layout(chart);
    const double sweep = Fan_DegToRad(degrees);
    ShapePtr shape;
    if (kind == kAnc) {
      // The shape is sized by the generations the layout reached, which may be fewer than the
      // setting asks for. Ring 0 is the centre, so one generation gives two rings.
      shape =
          std::make_unique<AncFanShape>(0, sweep, layout->Generations(), kFanRingGap, kFanItemGap);
    } else {
      shape =
          std::make_unique<DescFanShape>(0, sweep, layout->Generations(), kFanRingGap, kFanItemGap);
    }
    // Build returns whether the needed sweep could be brought to the given one. The sectors are
    // filled in either way, so a test can look at a shape that did not fit.
    const bool fits =
        shape->Build(file_, set, layout, boxes, kind == kDesc ? kFanBuildDescendant : 0);
    if (met != nullptr) *met = fits;
    return shape;
  }

  // R married to n wives: ring 1 of a descendant fan holds n + 1 sectors.
  std::uint32_t ManyWives(int n) {
    // Spouses share the ring of the person they married, and each Couple call adds one. With n =
    // 12 the ring holds R and 12 wives, 13 sectors.
    const std::uint32_t r = Named("R");
    for (int i = 0; i < n; ++i) Couple(r, Person(kSexFemale));
    return r;
  }

  // A full pedigree of the given depth above R.
  std::uint32_t FullPedigree(int generations) {
    const std::uint32_t r = Named("R");
    // A row is one generation, and each pass replaces it with the parents of everyone in it,
    // father before mother. For 4 generations the rows hold 1, 2, 4 and 8 people, 15 in all; for 1
    // the loop does not run and R stands alone.
    std::vector<std::uint32_t> row = {r};
    for (int g = 1; g < generations; ++g) {
      std::vector<std::uint32_t> next;
      for (std::uint32_t child : row) {
        const std::uint32_t f = Person();
        const std::uint32_t m = Person(kSexFemale);
        Child(Couple(f, m), child);
        next.push_back(f);
        next.push_back(m);
      }
      row = next;
    }
    return r;
  }

  // Hands the lines to the Python script through a temporary file and returns its output, one
  // answer per line. The process id in the name keeps test processes running side by side from
  // sharing a file. Within one process the name repeats, which works because both files are
  // removed before returning.
  static std::vector<std::string> Oracle(const std::string& lines) {
    const std::filesystem::path folder = std::filesystem::temp_directory_path();
    const std::string in = (folder / ("fan_geometry_" + std::to_string(getpid()))).string();
    const std::string out = in + ".out";
    // The stream is a temporary, so it is closed at the end of this statement and the text is on
    // disk before the script starts to read it.
    std::ofstream(in) << lines;
    const std::string script =
        std::string(GVX_SOURCE_DIR) + "/app/charts/fans/tests/fan_geometry_oracle.py";
    // A bad exit status is recorded as a failure without stopping here. If the script wrote
    // nothing, the answers come back empty, and a loop over them alone would notice nothing.
    EXPECT_EQ(
        run_program_and_wait("/usr/bin/python3", {"/usr/bin/python3", script, in, out}, 120000), 0);
    std::vector<std::string> answers;
    std::ifstream read(out);
    for (std::string line; std::getline(read, line);) answers.push_back(line);
    std::filesystem::remove(in);
    std::filesystem::remove(out);
    return answers;
  }
};

TEST_F(FanShapeTest, OnePersonAlone) {
  const std::uint32_t r = Named("R");
  for (int density : {kFanGenerous, kFanCondensed, kFanSquished}) {
    SCOPED_TRACE(density);
    // Four generations are asked for, but R has no parents, so the layout reaches only one.
    const StyleSet set = Settings(
        {{kStyleKeyGenerations, 4}, {kStyleKeyFanDensityAncestors, std::uint32_t(density)}});
    FanChartPtr chart = Run(kAnc, r, set);
    SameBoxes boxes(1200, 1800);
    ShapePtr shape = Shape(kAnc, chart.get(), set, 180, &boxes);
    ASSERT_EQ(shape->SectorCount(1), 1);
    EXPECT_EQ(shape->RingCount(), 2);  // the generations reached, not those asked for
    const FanSector& s = shape->Sector(1, 1);
    EXPECT_EQ(s.start, 0);
    // A sector's angle is its box breadth divided by the ring's inner radius: 1800 / 2400 = 0.75
    // radians.
    EXPECT_DOUBLE_EQ(s.size, 1800 / kFanCentreRadius);
    EXPECT_EQ(shape->Ring(0).width, kFanCentreRadius);
    // The needed sweep is the sector and ring 1's gap; "Generous" grew the gap to fill the half
    // circle.
    const double needed = shape->NeededSweep(1);
    EXPECT_DOUBLE_EQ(needed, (1800 + shape->itemGap) / kFanCentreRadius);
    // To fill the half circle at radius 2400 the gap has to grow to about 2400 * 3.1416 - 1800 =
    // 5740.
    if (density == kFanGenerous) {
      EXPECT_NEAR(needed, Fan_Pi, kFanSweepTolerance);
    } else {
      // The other densities leave the fan narrower than the sweep: with a gap of 500 the need is
      // 2300 / 2400, about 0.96 radians. Nothing is crowded, so the centre radius stays as it was
      // too.
      EXPECT_EQ(shape->itemGap, density == kFanSquished ? 250 : 500);
    }
  }
}

TEST_F(FanShapeTest, DensitiesSetTheFlagsAndTheGaps) {
  struct Case {
    std::uint32_t density;
    int keepClear, spread, growGap;
    double ringGap;
  };
  const Case cases[] = {
      {1, 1, 1, 1, 1000}, {2, 1, 0, 0, 1000},  {3, 0, 0, 0, 500},
      {0, 1, 1, 1, 1000}, {99, 1, 1, 1, 1000},  // any other value is "Generous"
  };
  // The parents are needed for a second ring, whose inner radius is checked below.
  Child(Couple(Named("F"), Named("M", kSexFemale)), Named("R"));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.density);
    const StyleSet set =
        Settings({{kStyleKeyGenerations, 2}, {kStyleKeyFanDensityAncestors, c.density}});
    FanChartPtr chart = Run(kAnc, Id("R"), set);
    SameBoxes boxes(1200, 1800);
    ShapePtr shape = Shape(kAnc, chart.get(), set, 180, &boxes);
    EXPECT_EQ(shape->keepClear, c.keepClear);
    EXPECT_EQ(shape->spread, c.spread);
    EXPECT_EQ(shape->growGap, c.growGap);
    EXPECT_EQ(shape->ringGap, c.ringGap);
    // Ring widths: the deepest box plus the ring gap.
    EXPECT_EQ(shape->Ring(1).width, 1200 + c.ringGap);
    // Each ring starts where the one inside it ends: 2400 + 1200 + 1000 = 4600, or 4100 with the
    // halved gap of the third density.
    EXPECT_EQ(shape->Ring(2).innerRadius, kFanCentreRadius + 1200 + c.ringGap);
    // The descendant half of an hourglass fan reads its own item.
    DescFanShape half(0, Fan_Pi, 1, kFanRingGap, kFanItemGap);
    // The mark has to be set before the density is written, since it decides which item SetDensity
    // and GetDensity use.
    half.hourglassHalf = 1;
    half.SetDensity(file_, set, 3);
    EXPECT_EQ(half.GetDensity(file_, set), 3);
    // The ancestors' item still holds this case's value, so the write of 3 went elsewhere. The
    // stored number comes back as it is: 99 stays 99 although the shape is built as for 1.
    EXPECT_EQ(AncFanShape(0, Fan_Pi, 1, 0, 0).GetDensity(file_, set), int(c.density));
  }
}

TEST_F(FanShapeTest, RotationsAndTurns) {
  struct Case {
    const char* name;
    int kind;
    double degrees;
    std::uint32_t rotate;  // item 202
    // The rotation as a function of the used sweep.
    double (*expected)(double used);
  };
  // A centred fan is turned by half the sweep it leaves unused. With a used sweep of 1.0 in the
  // upper half the rotation is (3.14 - 1.0) / 2 = 1.07, which puts the middle at 1.57, straight
  // up. A fan using more than the half circle gets a negative rotation by the same rule.
  // Descendant fans add their own start, pi for a half circle and 3 pi / 2 for a quarter.
  const Case cases[] = {
      {"ancestors, no rotation", kAnc, 360, 0, [](double) { return 0.0; }},
      {"ancestors, full circle to the upper half", kAnc, 360, 1,
       [](double used) { return (Fan_Pi - used) / 2; }},
      {"ancestors, quarter", kAnc, 90, 1, [](double used) { return (Fan_Pi / 2 - used) / 2; }},
      {"descendants open downward", kDesc, 180, 0, [](double) { return Fan_Pi; }},
      {"descendants, quarter", kDesc, 90, 0, [](double) { return 3 * Fan_Pi / 2; }},
      {"descendants, centred", kDesc, 180, 1,
       [](double used) { return Fan_Pi + (Fan_Pi - used) / 2; }},
  };
  // R has both parents and a child, so the same people give an ancestor fan and a descendant fan
  // of two rings each.
  Child(Couple(Named("F"), Named("M", kSexFemale)), Named("R"));
  Child(Couple(Id("R"), Named("S", kSexFemale)), Named("C"));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const StyleSet set = Settings({{kStyleKeyGenerations, 2},
                                   {kStyleKeyFanDensityAncestors, kFanCondensed},
                                   {kStyleKeyFanRotate, c.rotate},
                                   {kStyleKeyDirectLine, 1},
                                   {kStyleKeyIndA, Id("R")}});
    FanChartPtr chart = Run(c.kind, Id("R"), set);
    SameBoxes boxes(1200, 1800);
    ShapePtr shape = Shape(c.kind, chart.get(), set, c.degrees, &boxes);
    // The expected rotation is worked out from the used sweep, so that value must itself be real
    // before the comparison means anything.
    EXPECT_GT(shape->usedSweep, 0);
    EXPECT_NEAR(shape->rotation, c.expected(shape->usedSweep), 1e-12);
    EXPECT_GE(shape->Sector(2, 1).start, shape->rotation - 1e-12);  // every sector is turned
  }
}

TEST_F(FanShapeTest, SameWidthRingsAndBadBoxes) {
  Child(Couple(Named("F"), Named("M", kSexFemale)), Named("R"));
  // Node 1 is the starting person, alone in ring 1, so only that ring has a deep box and the two
  // width rules give different results for ring 2.
  struct Deep : FanBoxMeasure {
    FanBoxSize Measure(const FanLayout&, int node, int) override {
      return node == 1 ? FanBoxSize{3000, 1800} : FanBoxSize{600, 1800};
    }
  } deep;
  // Item 150 stored inverted: 0 gives every ring the deepest box's width.
  for (std::uint32_t variable : {0u, 1u}) {
    const StyleSet set = Settings({{kStyleKeyGenerations, 2}, {kStyleKeyVariableSize, variable}});
    FanChartPtr chart = Run(kAnc, Id("R"), set);
    ShapePtr shape = Shape(kAnc, chart.get(), set, 180, &deep);
    EXPECT_EQ(shape->Ring(1).width, 4000);
    // Ring 1 needs 3000 + 1000 = 4000. With item 150 at 0 ring 2 takes that width as well; at 1 it
    // gets only its own 600 + 1000 = 1600.
    EXPECT_EQ(shape->Ring(2).width, variable == 0 ? 4000 : 1600);
    EXPECT_EQ(shape->Ring(2).widthCopy, shape->Ring(2).width);
  }
  // Boxes measured as nothing, or as nonsense, take the smallest box: every angle stays finite.
  struct Bad : FanBoxMeasure {
    // Neighbouring node numbers get different bad sizes, so zero and negative boxes are met in the
    // same fan. A negative breadth taken as it is would give a sector of negative angle.
    FanBoxSize Measure(const FanLayout&, int node, int) override {
      return node % 2 == 0 ? FanBoxSize{0, 0} : FanBoxSize{-5, -100000};
    }
  } bad;
  const StyleSet set = Settings({{kStyleKeyGenerations, 2}, {kStyleKeyVariableSize, 1}});
  FanChartPtr chart = Run(kAnc, Id("R"), set);
  ShapePtr shape = Shape(kAnc, chart.get(), set, 180, &bad);
  // Ring 0 is the centre and holds no boxes, so the check starts at ring 1.
  for (int g = 1; g < shape->RingCount(); ++g) {
    EXPECT_EQ(shape->Ring(g).width, kFanMinBox + kFanRingGap);
    for (int i = 1; i <= shape->SectorCount(g); ++i) {
      const FanSector& s = shape->Sector(g, i);
      // The sector keeps the corrected breadth, not the measured one.
      EXPECT_EQ(s.boxBreadth, kFanMinBox);
      EXPECT_TRUE(std::isfinite(s.start) && std::isfinite(s.size) && s.size > 0);
    }
  }
}

TEST_F(FanShapeTest, CentreRadiusAndItemGapMeetTheirTolerance) {
  struct Case {
    const char* name;
    int wives;
    std::uint32_t density;
    double degrees;
  };
  // The boxes alone decide which way each case goes. A quarter circle at radius 2400 is 3770 long,
  // but 13 boxes of 1800 take 23400; a half circle is 7540 long against 55800 for 31 boxes. In the
  // roomy cases 4 boxes take 7200 of 15080, and 2 boxes take 3600 of 7540, which leaves room for a
  // wider gap.
  const Case cases[] = {
      // Too many for the quarter at 2400: the centre grows.
      {"crowded quarter", 12, kFanCondensed, 90},
      {"crowded half, squished", 30, kFanSquished, 180},
      // Few in a wide fan: "Generous" widens the gap instead.
      {"roomy circle", 3, kFanGenerous, 360},
      {"roomy half", 1, kFanGenerous, 180},
  };
  std::ostringstream oracle;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ids_.clear();
    names_.clear();
    const std::uint32_t r = ManyWives(c.wives);
    // One generation still takes in R's spouses but adds no further ring, so ring 1 alone decides
    // the needed sweep.
    const StyleSet set = Settings({{kStyleKeyGenerations, 1},
                                   {kStyleKeyFanDensityAncestors, c.density},
                                   {kStyleKeyDirectLine, 1},
                                   {kStyleKeyIndA, r}});
    FanChartPtr chart = Run(kDesc, r, set);
    SameBoxes boxes(1200, 1800);
    bool met = false;
    ShapePtr shape = Shape(kDesc, chart.get(), set, c.degrees, &boxes, &met);
    EXPECT_TRUE(met);
    const double sweep = Fan_DegToRad(c.degrees);
    const double needed = shape->NeededSweep(1);
    // Whether the radius or the gap was changed, the search ends with the needed sweep on the
    // given one, within the tolerance.
    EXPECT_NEAR(needed, sweep, kFanSweepTolerance);
    const int n = shape->SectorCount(1);
    EXPECT_EQ(n, c.wives + 1);
    // Only one of the two values moves: a fan with room to spare keeps its centre and widens the
    // gap, a crowded one grows its centre.
    if (c.density == kFanGenerous) {
      EXPECT_EQ(shape->Ring(0).width, kFanCentreRadius);
      EXPECT_GT(shape->itemGap, kFanItemGap);
    } else {
      EXPECT_GT(shape->Ring(0).width, kFanCentreRadius);
    }
    // python3 works the needed sweep of one ring of n equal boxes out anew from the radius and
    // the gap the shape settled on.
    oracle << "centre " << n << " 1800 " << shape->itemGap << " " << sweep << " "
           << shape->Ring(0).width << "\n";
  }
  // The lines of all cases are gathered first, so the interpreter is started once.
  for (const std::string& answer : Oracle(oracle.str())) EXPECT_EQ(answer, "ok");
}

TEST_F(FanShapeTest, ASweepThatCannotBeMetIsReported) {
  const std::uint32_t r = ManyWives(4);
  const StyleSet set = Settings({{kStyleKeyGenerations, 1},
                                 {kStyleKeyFanDensityAncestors, kFanCondensed},
                                 {kStyleKeyDirectLine, 1},
                                 {kStyleKeyIndA, r}});
  FanChartPtr chart = Run(kDesc, r, set);
  SameBoxes boxes(1200, 1800);
  // Starts as the opposite of the expected answer, so only a value written by Shape can pass the
  // check.
  bool met = true;
  // No angle at all: no centre radius can make the fan fit.
  ShapePtr shape = Shape(kDesc, chart.get(), set, 0, &boxes, &met);
  EXPECT_FALSE(met);
  // A fan that does not fit must still hold finite angles and ordered bounds.
  for (int i = 1; i <= shape->SectorCount(1); ++i) {
    EXPECT_TRUE(std::isfinite(shape->Sector(1, i).start));
  }
  const RECT bounds = shape->GetBounds();
  EXPECT_LE(bounds.left, bounds.right);
  EXPECT_LE(bounds.top, bounds.bottom);
}

TEST_F(FanShapeTest, GeometryAgreesWithPythonMath) {
  std::ostringstream oracle;
  // Bounds: sectors of ancestor and descendant fans turned every way, sampled densely.
  FullPedigree(4);
  // Two more families below R give the descendant fan three rings: R and S, C and D, then G. The
  // ancestor fan of the same R has four.
  Child(Couple(Id("R"), Named("S", kSexFemale)), Named("C"));
  Child(Couple(Id("C"), Named("D", kSexFemale)), Named("G"));
  for (int kind : {kAnc, kDesc}) {
    for (double degrees : {90.0, 180.0, 360.0}) {
      for (std::uint32_t rotate : {0u, 1u}) {
        const StyleSet set = Settings({{kStyleKeyGenerations, 4},
                                       {kStyleKeyFanRotate, rotate},
                                       {kStyleKeyDirectLine, 1},
                                       {kStyleKeyIndA, Id("R")}});
        FanChartPtr chart = Run(kind, Id("R"), set);
        FixedFanBoxes boxes;
        ShapePtr shape = Shape(kind, chart.get(), set, degrees, &boxes);
        // One line per fan, 12 in all: start angle, end angle, inner radius and outer radius for
        // each sector, then a colon and the four stored bounds.
        oracle << "bounds";
        for (int g = 1; g < shape->RingCount(); ++g) {
          const double r = shape->Ring(g).innerRadius;
          for (int i = 1; i <= shape->SectorCount(g); ++i) {
            const FanSector& s = shape->Sector(g, i);
            // Seventeen digits carry a double through text unchanged. The default of six would
            // have Python work from slightly different sectors.
            oracle.precision(17);
            oracle << " " << s.start << " " << s.End() << " " << r << " "
                   << r + shape->Ring(g).width;
          }
        }
        // The stored order is left, bottom, right, top, which is why top is compared with the last
        // entry and bottom with the second.
        const std::int32_t* b = shape->StoredBounds();
        oracle << " : " << b[0] << " " << b[1] << " " << b[2] << " " << b[3] << "\n";
        const RECT n = shape->GetBounds();
        EXPECT_EQ(n.left, b[0]);
        EXPECT_EQ(n.top, b[3]);
        EXPECT_EQ(n.right, b[2]);
        EXPECT_EQ(n.bottom, b[1]);
      }
    }
  }
  // Polar and cartesian both ways, across the quadrants and the 2 pi seam.
  for (double a :
       {0.0, 0.3, Fan_Pi / 2, 2.0, Fan_Pi, 4.0, 3 * Fan_Pi / 2, 6.0, 2 * Fan_Pi - 1e-9, 7.5}) {
    // Radius 0 has no angle to recover, and a POINT holds whole numbers, so small radii come back
    // only roughly. Angle 7.5 lies past a full turn and names the same direction as about 1.22.
    for (double radius : {0.0, 1.0, 2400.5, 123456.75}) {
      const POINT p = Fan_PointAt(a, radius);
      double angle = 0;
      double back = 0;
      Fan_PolarOf(p, &angle, &back);
      oracle.precision(17);
      // The line holds the input, the rounded point and the way back, so the script can judge both
      // conversions from it.
      oracle << "polar " << a << " " << radius << " " << p.x << " " << p.y << " " << angle << " "
             << back << "\n";
    }
  }
  const std::string lines = oracle.str();
  const std::vector<std::string> answers = Oracle(lines);
  // The loop below would pass on answers cut short, so their number is checked first: 12 lines of
  // bounds and 40 polar lines make 52.
  EXPECT_EQ(answers.size(), std::size_t(std::count(lines.begin(), lines.end(), '\n')));
  for (const std::string& answer : answers) EXPECT_EQ(answer, "ok");
}

// The rules the packing keeps, over random families, both fans, every density and shape.
TEST_F(FanShapeTest, PackingRulesHoldOverRandomFamilies) {
  // With a fixed seed the generator gives the same sequence on each run, so a failing round can be
  // repeated.
  std::mt19937 random(20261219);
  RandomFamilies(random, 400);
  const std::uint32_t last = Ind_Limit(file_) - 1;
  for (int round = 0; round < 12; ++round) {
    // Even rounds start ancestor fans at last, last - 14, down to last - 70. Odd rounds start
    // descendant fans at 1, 2, 3, 4, 1, 2; the two repeated roots are met once with duplicates on
    // and once with them off, as duplicates are on in rounds 0, 3, 6 and 9.
    const int kind = round % 2 == 0 ? kAnc : kDesc;
    // Ancestor fans from late (deep) people, descendant fans from the founders.
    const std::uint32_t root =
        kind == kAnc ? last - std::uint32_t(round) * 7 : std::uint32_t(1 + round / 2 % 4);
    for (std::uint32_t density : {kFanGenerous, kFanCondensed, kFanSquished}) {
      for (double degrees : {90.0, 180.0, 360.0}) {
        SCOPED_TRACE(testing::Message() << "kind " << kind << " root " << root << " density "
                                        << density << " degrees " << degrees);
        const StyleSet set = Settings({{kStyleKeyGenerations, 7},
                                       {kStyleKeyFanDensityAncestors, density},
                                       {kStyleKeyDuplicates, round % 3 == 0 ? 1u : 0u},
                                       {kStyleKeyDirectLine, 1},
                                       {kStyleKeyIndA, root}});
        FanChartPtr chart = Run(kind, root, set);
        const FanLayout& layout = *FanChart_Layout(chart.get());
        FixedFanBoxes boxes;
        ShapePtr shape = Shape(kind, chart.get(), set, degrees, &boxes);
        // The generation of every node from the layout's links.
        std::map<int, int> generation = {{1, 1}};
        // This single pass works only if a node has a higher number than the one it hangs on. A
        // node not yet reached would read as generation 0, which is no ring with sectors, and the
        // check against its ring would fail.
        for (int n = 1; n <= layout.NodeCount(); ++n) {
          const int g = generation[n];
          if (const int p = layout.Parents(n); p != 0) {
            generation[p] = g + 1;
            // Parents gives one parent's node and Spouse leads from it to the other, if there is
            // one; both stand one ring further out.
            if (const int q = layout.Spouse(p); q != 0) generation[q] = g + 1;
          }
          if (kind == kDesc) {
            // A spouse stays in the ring of the person married. The generation is set here because
            // children can hang on the spouse's node, which the pass visits later.
            for (int s = layout.Spouse(n); s != 0; s = layout.NextSpouse(s)) generation[s] = g;
            for (int c = layout.FirstChild(n); c != 0; c = layout.NextSibling(c)) {
              generation[c] = g + 1;
            }
          }
        }
        int sectors = 0;
        for (int g = 1; g < shape->RingCount(); ++g) {
          for (int i = 1; i <= shape->SectorCount(g); ++i) {
            const FanSector& s = shape->Sector(g, i);
            ++sectors;
            ASSERT_TRUE(std::isfinite(s.start) && std::isfinite(s.size));
            EXPECT_EQ(generation[s.node], g) << "node " << s.node;
            // Sectors in a ring are stored in order of angle and may touch but not overlap. The
            // small allowance is for rounding in the added angles.
            if (i > 1) {
              EXPECT_GE(s.start, shape->Sector(g, i - 1).End() - 1e-9) << g << ":" << i;
            }
            // Without spreading, a sector's centre lies between the centres of its first and last
            // anchor, which are sector indexes in the next ring. The Generous density is left out
            // because it sets the spread flag. A firstChild of 0 means there is nothing further
            // out to compare with.
            if (density != kFanGenerous && s.firstChild != 0) {
              const double fa = shape->Sector(g + 1, s.firstAnchor).Centre();
              const double la = shape->Sector(g + 1, s.lastAnchor).Centre();
              EXPECT_GE(s.Centre(), fa - 1e-9) << g << ":" << i;
              EXPECT_LE(s.Centre(), la + 1e-9) << g << ":" << i;
            }
          }
        }
        // The totals must agree, as a node left out or a sector too many would change the count.
        EXPECT_EQ(sectors, layout.NodeCount());
      }
    }
  }
}

}  // namespace

namespace {

TEST_F(FanShapeTest, HitTestsFromPolarPoints) {
  const std::uint32_t r = ManyWives(2);
  const StyleSet set = Settings({{kStyleKeyGenerations, 1},
                                 {kStyleKeyFanDensityAncestors, kFanCondensed},
                                 {kStyleKeyDirectLine, 1},
                                 {kStyleKeyIndA, r}});
  FanChartPtr chart = Run(kDesc, r, set);
  SameBoxes boxes(1200, 1800);
  ShapePtr shape = Shape(kDesc, chart.get(), set, 360, &boxes);
  // The loop below writes to sectors 1 to 3, so the test must stop here if there are not that
  // many.
  ASSERT_EQ(shape->SectorCount(1), 3);
  // Three sectors placed by hand: the third runs across the 2 pi seam, as a turned fan's may.
  const double placed[3][2] = {{0.5, 0.5}, {1.2, 0.8}, {6.0, 0.8}};
  // The sectors now cover 0.5 to 1.0, 1.2 to 2.0 and 6.0 to 6.8. The last passes 2 pi and ends at
  // about 0.52 of the next turn, so both 6.2 and 0.1 fall inside it, while 1.1 falls between the
  // first two.
  for (int i = 0; i < 3; ++i) {
    shape->Sector(1, i + 1).start = placed[i][0];
    shape->Sector(1, i + 1).size = placed[i][1];
  }
  const FanRing& ring = shape->Ring(1);
  const double inner = ring.innerRadius;
  const double middle = inner + ring.width / 2;
  // The ring is 1200 + 1000 = 2200 wide, so this point lies 1700 out from the inner radius. The
  // gap counts as part of the sector, and a hit there still finds the node.
  const double gap_band = inner + ring.width - shape->ringGap / 2;
  struct Case {
    const char* name;
    double angle;
    double radius;
    int node;  // the sector's index, which is its node here
  };
  // A miss is answered with 0. The radius 1e12 is larger than a 32-bit coordinate can hold, and a
  // NaN angle compares false with every bound, so both must end as plain misses.
  const Case cases[] = {
      {"inside the first", 0.75, middle, 1},
      {"inside the second", 1.9, middle, 2},
      {"in the gap band", 0.75, gap_band, 1},
      {"past the seam", 0.1, middle, 3},
      {"before the seam", 6.2, middle, 3},
      {"an angle given past a turn", 0.75 + 2 * Fan_Pi, middle, 1},
      {"between two sectors", 1.1, middle, 0},
      {"in the centre hole", 0.75, inner / 2, 0},
      {"beyond the last ring", 0.75, inner + ring.width + 1, 0},
      {"far outside", 0.75, 1e12, 0},
      {"not a number", std::nan(""), middle, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Filled with -1 so that an entry HitTest leaves unwritten fails the checks on the radii and
    // the angle.
    double sector[4] = {-1, -1, -1, -1};
    const int hit = shape->HitTest(c.angle, c.radius, sector);
    // HitTest returns the node, not the index of the sector, so the expected value is read from
    // the sector itself.
    EXPECT_EQ(hit, c.node == 0 ? 0 : shape->Sector(1, c.node).node);
    if (c.node == 0) continue;
    EXPECT_DOUBLE_EQ(sector[2], inner);
    EXPECT_DOUBLE_EQ(sector[3], inner + ring.width);
    // The first entry comes back within one turn, even when the angle asked for was past 2 pi.
    EXPECT_GE(sector[0], 0);
    EXPECT_LT(sector[0], 2 * Fan_Pi);
  }
  // The box rectangle of the seam's sector reaches the outer radius toward +x.
  const RECT box = shape->SectorRect(1, 3);
  // The sector spans angle 0, so its rightmost point is the outer radius itself on the x axis,
  // beyond all four corners. The conversion to LONG drops any fraction.
  EXPECT_EQ(box.right, LONG(inner + ring.width));
  // The sector reaches about 0.28 radians to one side of the x axis and 0.52 to the other, so its
  // rectangle has to lie on both sides of zero.
  EXPECT_LT(box.top, 0);
  EXPECT_GT(box.bottom, 0);
  EXPECT_EQ(shape->SectorRect(1, 9).right, 0);  // no such sector: empty
}

}  // namespace
