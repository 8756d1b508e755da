// The fan's drawing recorded on a metafile: a table of sectors (across the 2 pi seam, flipped and
// unflipped text, the 180-degree case) with the rotation and place of their text, text cut to its
// sector, and the relationship chain's lines in the highlight colour; pixel probes of the fills.
#include "app/charts/fans/fan_draw.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <map>
#include <memory>
#include <string>

#include "app/charts/fans/fan_hourglass.h"
#include "app/charts/fans/tests/support/fan_fixture.h"
#include "app/views/draw/draw_ctx.h"
#include "wrapper/dc_wrappers.h"
#include "wrapper/tests/support/drawing_support.h"

namespace {

constexpr WORD kRecCreateFont = 49;
constexpr WORD kRecCreatePenCall = 47;
constexpr WORD kRecSelectObject = 45;
constexpr COLORREF kChainColor = RGB(255, 0, 0);
// The metafile's coordinates are 16-bit: the fan is drawn around this point.
constexpr POINT kCentre{16000, 16000};

// Every box 3000 deep with one line of text 100 in from each side.
class OneLine : public FanBoxPainter {
 public:
  FanBoxSize Measure(const FanLayout&, int, int) override { return {3000, 2000}; }
  void Compose(const FanLayout&, int, FanBoxLook* look) override {
    look->width = 1000;
    look->textWidth = 800;
    FanTextLine line;
    line.text = text;
    line.height = 240;
    line.font.lfHeight = -200;
    std::snprintf(line.font.lfFaceName, sizeof line.font.lfFaceName, "%s", "Arial");
    look->lines.push_back(line);
  }
  std::string text = "Name";
};

class FanDrawTest : public FanTest {
 protected:
  void SetUp() override {
    FanTest::SetUp();
    Draw_Init();
  }
  void TearDown() override {
    Draw_Term();
    FanTest::TearDown();
  }

  std::vector<Recorded> Record(ChartShape* shape, const FanDrawSettings& settings) {
    G32Device* meta = MetaFile32_Create(nullptr);
    Fan_Draw(shape, meta, &painter_, settings, true);
    HMETAFILE recorded = MetaFile32_Close(meta);
    std::vector<Recorded> calls = recorded_calls(recorded);
    MetaFile_Delete(&recorded);
    return calls;
  }

  // The small hourglass of the fixture, laid out and shaped with this test's boxes.
  std::unique_ptr<HrgFanShape> Hourglass(FanChartPtr* chart) {
    const StyleSet set = SmallHourglass();
    *chart = Run(kHrg, Id("R"), set);
    FanLayout* layout = FanChart_Layout(chart->get());
    auto shape = std::make_unique<HrgFanShape>(0, Fan_Pi, layout->AncestorGenerations(), 0, Fan_Pi,
                                               layout->DescendantGenerations(), kFanRingGap,
                                               kFanItemGap);
    shape->Build(file_, set, layout, &painter_, 0);
    return shape;
  }
  std::vector<Recorded> RecordHourglass(HrgFanShape* shape, const FanDrawSettings& settings) {
    G32Device* meta = MetaFile32_Create(nullptr);
    Fan_DrawHourglass(shape, meta, &painter_, settings);
    HMETAFILE recorded = MetaFile32_Close(meta);
    std::vector<Recorded> calls = recorded_calls(recorded);
    MetaFile_Delete(&recorded);
    return calls;
  }

  OneLine painter_;
};

TEST(FanEscapementTest, TenthsOfADegreeWithinOneTurn) {
  struct Case {
    double angle;
    bool flipped;
    int tenths;
  };
  const Case cases[] = {
      {0, false, 0},
      {Fan_Pi / 2, false, 900},
      {Fan_Pi + 0.0005, false, 1801},
      {0.0005, true, 1801},
      {Fan_Pi / 2, true, 2700},
      {3 * Fan_Pi / 2, true, 900},
      {2 * Fan_Pi + 0.1, false, 57},
      {-0.1, false, 3542},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Fan_Escapement(c.angle, c.flipped), c.tenths) << c.angle << " " << c.flipped;
  }
}

TEST_F(FanDrawTest, SectorsTextTurnsWithItsAngle) {
  const double k = 100.0 / 4800;  // the text's margin as an angle at the inner radius
  struct Case {
    const char* name;
    double start, size;
    int descendant;
    bool flip_text;
    int escapement;
    bool flipped;
  };
  const Case cases[] = {
      {"across the seam", 6.083, 0.5, 0, false, 159, false},
      {"the half turn", Fan_Pi + 0.0005 + k - 0.5, 0.5, 0, false, 1801, false},
      {"descendants read inward", 0.5 - k, 0.5, 1, false, 2086, true},
      {"left half flipped", 2.5 - k, 0.5, 0, true, 3232, true},
      {"right half kept", 0.2, 0.5 + k, 1, true, 401, false},
  };
  const std::uint32_t r = Named("R");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const StyleSet set = Settings({{kStyleKeyGenerations, 1}});
    FanChartPtr chart = Run(kAnc, r, set);
    AncFanShape shape(0, Fan_Pi, 1, kFanRingGap, kFanItemGap);
    shape.Build(file_, set, FanChart_Layout(chart.get()), &painter_, 0);
    shape.SetCentreRadius(4800);
    shape.descendant = c.descendant;
    FanSector& sector = shape.Sector(1, 1);
    sector.start = c.start;
    sector.size = c.size;
    FanDrawSettings settings;
    settings.flipText = c.flip_text;
    settings.paint = RECT{-16000, -16000, 16000, 16000};
    settings.centre = kCentre;
    const std::vector<Recorded> calls = Record(&shape, settings);
    int escapement = -1;
    int texts = 0;
    for (const Recorded& call : calls) {
      if (call.function == kRecCreateFont && call.args.size() > 3) escapement = call.args[3];
      if (call.function != kRecExtTextOut) continue;
      ++texts;
      EXPECT_EQ(recorded_text(call), "Name");
      EXPECT_EQ(escapement, c.escapement);
      // The text starts 100 in from the inner (outer, when flipped) edge, on the ray of its
      // line, inside the sector.
      double angle = 0;
      double radius = 0;
      Fan_PolarOf(POINT{call.args[0] - kCentre.x, call.args[1] - kCentre.y}, &angle, &radius);
      const double inner = 4800;
      const double outer = inner + 3000;
      EXPECT_NEAR(radius, c.flipped ? outer - 100 : inner + 100, 1.5);
      const double first = c.flipped ? c.start + k : c.start + c.size - k;
      EXPECT_NEAR(Fan_WithinTurn(angle), Fan_WithinTurn(first), 1e-4);
    }
    EXPECT_EQ(texts, 1);
  }
}

// A repaint of part of the window (where a message box or a dialog lay) redraws every box that
// reaches into it: a box wider in angle than the part repainted too, or its text is lost there.
TEST_F(FanDrawTest, APartlyRepaintedWindowRedrawsEveryBoxThatReachesIntoIt) {
  const std::uint32_t r = Named("R");
  const StyleSet set = Settings({{kStyleKeyGenerations, 1}});
  FanChartPtr chart = Run(kAnc, r, set);
  AncFanShape shape(0, Fan_Pi, 1, kFanRingGap, kFanItemGap);
  shape.Build(file_, set, FanChart_Layout(chart.get()), &painter_, 0);
  shape.SetCentreRadius(4800);
  FanSector& sector = shape.Sector(1, 1);
  sector.start = 0.2;  // one radian wide, from 4800 to 7800 out
  sector.size = 1.0;
  // A square of 200 around the point at an angle and a radius.
  auto around = [](double angle, double radius) {
    const POINT p = Fan_PointAt(angle, radius);
    return RECT{p.x - 100, p.y - 100, p.x + 100, p.y + 100};
  };
  const struct {
    const char* name;
    RECT paint;
    int texts;
  } cases[] = {
      {"the whole chart", RECT{-16000, -16000, 16000, 16000}, 1},
      {"inside the box", around(0.7, 6300), 1},
      {"over its edge", around(0.2, 6300), 1},
      {"beside it", around(2.0, 6300), 0},
      {"beyond it", around(0.7, 9000), 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    FanDrawSettings settings;
    settings.paint = c.paint;
    settings.centre = kCentre;
    int texts = 0;
    for (const Recorded& call : Record(&shape, settings)) texts += call.function == kRecExtTextOut;
    EXPECT_EQ(texts, c.texts);
  }
}

TEST_F(FanDrawTest, LongTextIsCutToItsSector) {
  const std::uint32_t r = Named("R");
  const StyleSet set = Settings({{kStyleKeyGenerations, 1}});
  FanChartPtr chart = Run(kAnc, r, set);
  AncFanShape shape(0, Fan_Pi, 1, kFanRingGap, kFanItemGap);
  painter_.text = std::string(400, 'W');
  shape.Build(file_, set, FanChart_Layout(chart.get()), &painter_, 0);
  FanDrawSettings settings;
  settings.paint = RECT{-16000, -16000, 16000, 16000};
  settings.centre = kCentre;
  int drawn = 0;
  for (const Recorded& call : Record(&shape, settings)) {
    if (call.function == kRecExtTextOut) drawn = int(recorded_text(call).size());
  }
  // 3000 deep less 100 each side: far fewer than 400 wide letters.
  EXPECT_GT(drawn, 0);
  EXPECT_LT(drawn, 400);
}

TEST_F(FanDrawTest, TheChainsLinesTakeTheHighlightColour) {
  Child(Couple(Named("F"), Named("M", kSexFemale)), Named("R"));
  Child(Couple(Named("GF"), Named("GM", kSexFemale)), Id("F"));
  struct Case {
    const char* second;
    int radial;  // lit radial lines: a connector and its parent's child line per link
  };
  const Case cases[] = {{"R", 0}, {"F", 2}, {"GF", 4}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.second);
    const StyleSet set = Settings({{kStyleKeyGenerations, 3},
                                   {kStyleKeyHighlight, 1},
                                   {kStyleKeyHighlightFirst, Id("R")},
                                   {kStyleKeyHighlightSecond, Id(c.second)}});
    FanChartPtr chart = Run(kAnc, Id("R"), set);
    AncFanShape shape(0, Fan_Pi, FanChart_Layout(chart.get())->Generations(), kFanRingGap,
                      kFanItemGap);
    shape.Build(file_, set, FanChart_Layout(chart.get()), &painter_, 0);
    FanDrawSettings settings;
    settings.lineColor = RGB(0, 0, 200);
    settings.highlightColor = kChainColor;
    settings.paint = RECT{-16000, -16000, 16000, 16000};
    settings.centre = kCentre;
    // Which pen each segment is drawn with, by the recorded objects' numbers; a segment whose
    // ends lie on one ray is a radial line, one whose ends lie at one radius part of an arc.
    std::map<std::int32_t, COLORREF> pens;
    COLORREF selected = 0;
    POINT at{0, 0};
    int radial = 0;
    int arc = 0;
    for (const Recorded& call : Record(&shape, settings)) {
      if (call.function == kRecCreatePenCall && call.args.size() >= 4) {
        pens[call.args[0]] = COLORREF(call.args[3]);
      }
      if (call.function == kRecSelectObject && !call.args.empty() && pens.count(call.args[0])) {
        selected = pens[call.args[0]];
      }
      if (call.function == kRecMoveTo) at = POINT{call.args[0], call.args[1]};
      if (call.function != kRecLineTo) continue;
      const POINT to{call.args[0], call.args[1]};
      double a1 = 0, r1 = 0, a2 = 0, r2 = 0;
      Fan_PolarOf(POINT{at.x - kCentre.x, at.y - kCentre.y}, &a1, &r1);
      Fan_PolarOf(POINT{to.x - kCentre.x, to.y - kCentre.y}, &a2, &r2);
      at = to;
      if (selected != kChainColor) continue;
      if (std::fabs(a1 - a2) < 0.01 && std::fabs(r1 - r2) > 100) ++radial;
      if (std::fabs(r1 - r2) < 2) ++arc;
    }
    EXPECT_EQ(radial, c.radial);
    EXPECT_EQ(arc > 0, c.radial > 0);
  }
}

// The hourglass fan: the centre disc's text level and centred on the centre, and each spouse
// joined to the disc by a double line along its centre angle.
TEST_F(FanDrawTest, HourglassCentre) {
  FanChartPtr chart;
  std::unique_ptr<HrgFanShape> hourglass = Hourglass(&chart);
  HrgFanShape& shape = *hourglass;
  FanDrawSettings settings;
  settings.paint = RECT{-16000, -16000, 16000, 16000};
  settings.centre = kCentre;
  const std::vector<Recorded> calls = RecordHourglass(&shape, settings);
  int escapement = -1;
  int level = 0;
  int radial_at_spouse = 0;
  const FanSector& spouse = shape.Descendants().Sector(1, 2);
  const double c = shape.Descendants().CentreDiscRadius();
  POINT at{0, 0};
  for (const Recorded& call : calls) {
    if (call.function == kRecCreateFont && call.args.size() > 3) escapement = call.args[3];
    if (call.function == kRecExtTextOut && escapement == 0) {
      ++level;
      // Centred: the text starts left of the centre and above it by half the block.
      EXPECT_LT(call.args[0], kCentre.x);
      EXPECT_EQ(call.args[1], kCentre.y - 120);
    }
    if (call.function == kRecMoveTo) at = POINT{call.args[0], call.args[1]};
    if (call.function == kRecLineTo) {
      double a1 = 0, r1 = 0, a2 = 0, r2 = 0;
      Fan_PolarOf(POINT{at.x - kCentre.x, at.y - kCentre.y}, &a1, &r1);
      Fan_PolarOf(POINT{call.args[0] - kCentre.x, call.args[1] - kCentre.y}, &a2, &r2);
      const double ray = Fan_WithinTurn(spouse.Centre());
      if (std::fabs(a1 - ray) < 0.05 && std::fabs(a2 - ray) < 0.05 && std::fabs(r2 - r1) > 100 &&
          std::min(r1, r2) < c + 2) {
        ++radial_at_spouse;
      }
    }
  }
  EXPECT_EQ(level, 1);
  EXPECT_EQ(radial_at_spouse, 2);
}

// The current box is shown inverted with its text on it: the centre disc's level text, drawn
// after the disc, comes before the inversion (inverted first, it was black on a black disc), as
// a sector's text does.
TEST_F(FanDrawTest, TheCurrentBoxIsInvertedAfterItsText) {
  constexpr WORD kRecPolygon = 23;
  constexpr WORD kRecPolyPolygon = 24;
  constexpr WORD kRecEllipse = 27;
  constexpr WORD kRecPie = 29;
  constexpr WORD kRecInvertRegion = 55;
  FanChartPtr chart;
  std::unique_ptr<HrgFanShape> shape = Hourglass(&chart);
  const FanSector& father = shape->Ancestors().Sector(2, 1);
  for (const int current : {FanChart_Layout(chart.get())->Root(), father.node}) {
    SCOPED_TRACE(testing::Message() << "current node " << current);
    FanDrawSettings settings;
    settings.paint = RECT{-16000, -16000, 16000, 16000};
    settings.centre = kCentre;
    settings.showCurrent = true;
    settings.currentNode = current;
    const std::vector<Recorded> calls = RecordHourglass(shape.get(), settings);
    // Each box draws its text right after its shape (its fill and outline): between the last of
    // those before the inversion and the inversion stands the current box's text.
    std::size_t inverted = calls.size();
    std::size_t inversions = 0;
    for (std::size_t i = 0; i < calls.size(); ++i) {
      if (calls[i].function == kRecInvertRegion) {
        inverted = i;
        ++inversions;
      }
    }
    ASSERT_EQ(inversions, 1u);

    std::size_t texts_before = 0;
    for (std::size_t i = inverted; i-- > 0;) {
      const WORD f = calls[i].function;
      if (f == kRecPolygon || f == kRecPolyPolygon || f == kRecEllipse || f == kRecPie ||
          f == kRecMoveTo || f == kRecLineTo) {
        break;
      }
      if (f == kRecExtTextOut) ++texts_before;
    }
    EXPECT_GE(texts_before, 1u);
  }
}

// Pixel probes on a small surface: each box's fill stays inside its sector, off the ring gap.
TEST_F(FanDrawTest, FillsStayInsideTheirSectors) {
  struct RedBoxes : OneLine {
    FanBoxSize Measure(const FanLayout&, int, int) override { return {40, 30}; }
    void Compose(const FanLayout& layout, int node, FanBoxLook* look) override {
      OneLine::Compose(layout, node, look);
      look->fill = RGB(255, 0, 0);
      look->lines.clear();
    }
  } red;
  Child(Couple(Named("F"), Named("M", kSexFemale)), Named("R"));
  Child(Couple(Named("GF"), Named("GM", kSexFemale)), Id("F"));
  Child(Couple(Named("HF"), Named("HM", kSexFemale)), Id("M"));
  const StyleSet set =
      Settings({{kStyleKeyGenerations, 3}, {kStyleKeyFanDensityAncestors, kFanCondensed}});
  FanChartPtr chart = Run(kAnc, Id("R"), set);
  AncFanShape shape(0, Fan_Pi, 3, 10, 5);
  shape.Build(file_, set, FanChart_Layout(chart.get()), &red, 0);
  // A centre of 40 pixels, packed again at that size.
  shape.SetCentreRadius(40);
  shape.NeededSweep(1);
  Surface surface(400, 400);
  G32Device* dc = G32_AllocateDC(surface.dc());
  const RECT all{0, 0, 400, 400};
  G32_SetClipBox(dc, &all);
  FanDrawSettings settings;
  settings.centre = POINT{200, 300};
  settings.paint = RECT{-200, -300, 200, 100};
  Fan_Draw(&shape, dc, &red, settings, true);
  G32_FreeDC(dc);
  auto probe = [&](double angle, double radius) {
    const POINT p = Fan_PointAt(angle, radius);
    return surface.At(settings.centre.x + p.x, settings.centre.y + p.y);
  };
  int probed = 0;
  for (int g = 1; g < shape.RingCount(); ++g) {
    const FanRing& ring = shape.Ring(g);
    const double box_outer = ring.innerRadius + ring.width - shape.ringGap;
    for (int i = 1; i <= shape.SectorCount(g); ++i) {
      SCOPED_TRACE(testing::Message() << "ring " << g << " sector " << i);
      const FanSector& s = shape.Sector(g, i);
      const double middle = (ring.innerRadius + box_outer) / 2;
      EXPECT_EQ(probe(s.Centre(), middle), RGB(255, 0, 0));
      // Beyond the box, in the ring gap, and beyond either edge of the sector.
      EXPECT_NE(probe(s.Centre(), box_outer + shape.ringGap / 2), RGB(255, 0, 0));
      const double beyond = 4 / middle;  // four pixels at the middle radius
      if (i == 1 || shape.Sector(g, i - 1).End() < s.start - 2 * beyond) {
        EXPECT_NE(probe(s.start - beyond, middle), RGB(255, 0, 0));
      }
      if (i == shape.SectorCount(g) || shape.Sector(g, i + 1).start > s.End() + 2 * beyond) {
        EXPECT_NE(probe(s.End() + beyond, middle), RGB(255, 0, 0));
      }
      ++probed;
    }
  }
  EXPECT_EQ(probed, 7);
  if (HasFailure()) surface.SavePng("fan_fills");
}

}  // namespace
