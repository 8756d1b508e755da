// The hourglass fan: its halves share the ring widths and the centre, the ancestors lie above
// the centre line and the descendants below it over random families, and the centre disc is hit
// at any angle.
#include "app/charts/fans/fan_hourglass.h"

#include <gtest/gtest.h>

#include <cmath>

#include "app/charts/fans/tests/support/fan_fixture.h"
#include "app/records/ind_record.h"

namespace {

class FanHourglassTest : public FanTest {
 protected:
  std::unique_ptr<HrgFanShape> Shape(FanChartBase* chart, StyleSet set, double degrees) {
    FanLayout* layout = FanChart_Layout(chart);
    const double sweep = Fan_DegToRad(degrees);
    auto shape =
        std::make_unique<HrgFanShape>(0, sweep, layout->AncestorGenerations(), 0, sweep,
                                      layout->DescendantGenerations(), kFanRingGap, kFanItemGap);
    FixedFanBoxes boxes;
    shape->Build(file_, set, layout, &boxes, 0);
    return shape;
  }
};

constexpr double kSlack = kFanSweepTolerance / 2 + 1e-9;

// An angle moved into [0, 2 pi), a hair below 0 kept as it is.
double turned(double a) {
  if (a < 0 && a > -kSlack) return a;
  a = std::fmod(a, 2 * Fan_Pi);
  return a < 0 ? a + 2 * Fan_Pi : a;
}

TEST_F(FanHourglassTest, HalvesShareTheRingsAndOpenUpAndDown) {
  std::mt19937 random(49);
  RandomFamilies(random, 300);
  const std::uint32_t last = Ind_Limit(file_) - 1;
  for (int round = 0; round < 8; ++round) {
    const std::uint32_t root = round % 2 == 0 ? last - std::uint32_t(round) * 11 : 1 + round / 2;
    for (std::uint32_t density : {kFanGenerous, kFanCondensed, kFanSquished}) {
      for (double degrees : {90.0, 180.0}) {
        SCOPED_TRACE(testing::Message()
                     << "root " << root << " density " << density << " " << degrees);
        const StyleSet set = Settings({{kStyleKeyAncestors, 5},
                                       {kStyleKeyDescendants, 4},
                                       {kStyleKeyFanDensityAncestors, density},
                                       {kStyleKeyFanDensityDescendants, density},
                                       {kStyleKeyDirectLine, 1},
                                       {kStyleKeyIndA, root}});
        FanChartPtr chart = Run(kHrg, root, set);
        std::unique_ptr<HrgFanShape> shape = Shape(chart.get(), set, degrees);
        AncFanShape& up = shape->Ancestors();
        DescFanShape& down = shape->Descendants();
        // The first ancestor ring starts where the first descendant ring does, and the rings
        // beyond line up.
        EXPECT_EQ(up.Ring(0).width, 0);
        if (up.RingCount() > 2 && down.RingCount() > 1) {
          EXPECT_EQ(up.Ring(2).innerRadius, down.Ring(1).innerRadius);
        }
        const int n = std::min(down.RingCount(), up.RingCount() - 1);
        for (int i = 1; i < n; ++i) {
          EXPECT_EQ(up.Ring(i + 1).width, down.Ring(i).width) << i;
          EXPECT_EQ(up.Ring(i + 1).innerRadius, down.Ring(i).innerRadius) << i;
        }
        EXPECT_GE(down.Ring(0).width, kFanCentreRadius);
        // The starting person takes no angle; the other sectors lie in their half (a half may
        // need up to the tolerance more than its sweep, half of it on either side).
        for (ChartShape* half : {static_cast<ChartShape*>(&up), static_cast<ChartShape*>(&down)}) {
          const bool upper = half == &up;
          EXPECT_EQ(half->Sector(1, 1).size, 0);
          for (int g = 1; g < half->RingCount(); ++g) {
            for (int i = (g == 1 ? 2 : 1); i <= half->SectorCount(g); ++i) {
              const FanSector& s = half->Sector(g, i);
              const double a = turned(s.start);
              const double b = a + s.size;
              const double low = upper ? 0 : Fan_Pi;
              EXPECT_GE(a, low - kSlack) << g << ":" << i;
              EXPECT_LE(b, low + Fan_Pi + kSlack) << g << ":" << i;
            }
          }
        }
        const RECT bounds = shape->GetBounds();
        const RECT a = up.GetBounds();
        const RECT d = down.GetBounds();
        EXPECT_LE(bounds.left, std::min(a.left, d.left));
        EXPECT_GE(bounds.bottom, std::max(a.bottom, d.bottom));
        // Up is negative logical y: the ancestors lie above the centre, the descendants below.
        EXPECT_LE(a.bottom, LONG(shape->Descendants().CentreDiscRadius()) + 1);
        EXPECT_GE(d.top, -LONG(shape->Descendants().CentreDiscRadius()) - 1);
      }
    }
  }
}

TEST_F(FanHourglassTest, HitTestsOfThePair) {
  const StyleSet set = SmallHourglass();
  FanChartPtr chart = Run(kHrg, Id("R"), set);
  const FanLayout& layout = *FanChart_Layout(chart.get());
  std::unique_ptr<HrgFanShape> shape = Shape(chart.get(), set, 180);
  auto middle_of = [](ChartShape& half, int ring, int index, double* angle, double* radius) {
    *angle = half.Sector(ring, index).Centre();
    *radius = half.Ring(ring).innerRadius + half.Ring(ring).width / 2;
  };
  double angle = 0;
  double radius = 0;
  struct Case {
    const char* name;
    ChartShape* half;
    int ring, index;
    const char* who;
    unsigned flags;
  };
  const Case cases[] = {
      {"the father", &shape->Ancestors(), 2, 2, "F", 0},
      {"the mother", &shape->Ancestors(), 2, 1, "M", 0},
      {"the wife", &shape->Descendants(), 1, 2, "S", kFanHitDescendants},
      {"the child", &shape->Descendants(), 2, 1, "C", kFanHitDescendants},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    middle_of(*c.half, c.ring, c.index, &angle, &radius);
    unsigned flags = kFanHitCentre | kFanHitDescendants;
    const int node = shape->HitTest(angle, radius, nullptr, &flags);
    EXPECT_EQ(layout.Record(node), Id(c.who));
    EXPECT_EQ(flags, c.flags);
  }
  // The centre disc, at any angle.
  for (double a : {0.0, 1.0, 4.0, 6.2}) {
    unsigned flags = kFanHitDescendants;
    EXPECT_EQ(shape->HitTest(a, shape->Descendants().CentreDiscRadius() / 2, nullptr, &flags), 1);
    EXPECT_EQ(flags, kFanHitCentre | kFanHitDescendants);
  }
  unsigned flags = 0;
  EXPECT_EQ(shape->HitTest(1.0, 1e9, nullptr, &flags), 0);
  EXPECT_EQ(flags, 0u);
}

}  // namespace
