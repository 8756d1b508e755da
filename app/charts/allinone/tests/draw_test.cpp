// The drawing recorded on a metafile: the lines join the boxes they belong to, couples are
// joined by double lines 120 apart, the lines of the relationship chain take its colour, boxes
// get their looks; and the hit test as a table of points.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <vector>

#include "app/charts/allinone/tests/support/aio_fixture.h"
#include "app/names/style_access.h"
#include "app/trees/relpath/relpath.h"
#include "app/views/draw/draw_ctx.h"
#include "wrapper/dc_wrappers.h"
#include "wrapper/tests/support/drawing_support.h"

namespace {

struct Segment {
  std::int32_t x1, y1, x2, y2;
  COLORREF color;
};

constexpr COLORREF kLines = RGB(0, 0, 200);
constexpr COLORREF kChain = RGB(255, 0, 0);
constexpr WORD kRecCreatePen = 47;

class DrawTest : public AllInOneTest {
 protected:
  void SetUp() override {
    AllInOneTest::SetUp();
    Draw_Init();
    // F and M with their children A and B; A married to W.
    const std::uint32_t family = Couple(Named("F"), Named("M", kSexFemale));
    Child(family, Named("A"));
    Child(family, Named("B"));
    Couple(Id("A"), Named("W", kSexFemale));
  }
  void TearDown() override {
    Draw_Term();
    AllInOneTest::TearDown();
  }

  // Lays the chart of A out (the chain between `first` and `second` marked when given) and
  // records its drawing.
  void LayAndDraw(std::uint32_t first = 0, std::uint32_t second = 0,
                  RECT visible = RECT{0, 0, 30000, 30000}) {
    chart_ = Build(Id("A"), {});
    const StyleSet set = Settings({});
    auto put = [&](StyleKey key, std::uint32_t value) {
      Style_SetValue(file_, set, 0, 0, key, value, 0);
    };
    put(kStyleKeyHighlight, first != 0 ? 1 : 0);
    put(kStyleKeyHighlightFirst, first);
    put(kStyleKeyHighlightSecond, second);
    put(kStyleKeyHighlightColor, kChain);
    AioSettings settings = AllInOneLayout_ReadSettings(file_, set);
    settings.lineColor = kLines;
    settings.lineWidth = 1;
    settings.currentIndividual = Id("B");
    settings.thickCurrent = true;
    settings.colorCoded = true;
    layout_ = std::make_unique<AllInOneLayout>(chart_.get(), &boxes_, settings);
    layout_->Layout();
    G32Device* meta = MetaFile32_Create(nullptr);
    DrawCtx ctx{};
    DrawCtx_Begin(&ctx, meta, meta, 1, nullptr, 0);
    segments_.clear();
    layout_->Draw(&ctx, visible);
    DrawCtx_End(&ctx);
    HMETAFILE recorded = MetaFile32_Close(meta);
    COLORREF pen = 0;
    POINT at{0, 0};
    for (const Recorded& call : recorded_calls(recorded)) {
      if (call.function == kRecCreatePen && call.args.size() >= 4) pen = COLORREF(call.args[3]);
      if (call.function == kRecMoveTo) at = POINT{call.args[0], call.args[1]};
      if (call.function == kRecLineTo) {
        segments_.push_back({at.x, at.y, call.args[0], call.args[1], pen});
        at = POINT{call.args[0], call.args[1]};
      }
    }
    MetaFile_Delete(&recorded);
  }
  ChartElem* Box(const char* name) {
    for (ChartElem* n : Nodes(chart_->Tree(1))) {
      if (n->individual == std::int32_t(Id(name))) return n;
    }
    return nullptr;
  }
  // The segments with an end at the point.
  std::vector<Segment> EndingAt(std::int32_t x, std::int32_t y) const {
    std::vector<Segment> found;
    for (const Segment& s : segments_) {
      if ((s.x1 == x && s.y1 == y) || (s.x2 == x && s.y2 == y)) found.push_back(s);
    }
    return found;
  }

  FixedBoxes boxes_;
  ChartPtr chart_;
  std::unique_ptr<AllInOneLayout> layout_;
  std::vector<Segment> segments_;
};

TEST_F(DrawTest, EveryLineEndsOnTheBoxItJoins) {
  LayAndDraw();
  ASSERT_FALSE(segments_.empty());
  // Each child's line comes down to the middle of its top edge.
  for (const char* child : {"A", "B"}) {
    ChartElem* c = Box(child);
    ASSERT_NE(c, nullptr) << child;
    const auto ends = EndingAt(c->x + c->width / 2, c->y);
    ASSERT_EQ(ends.size(), 1u) << child;
    EXPECT_EQ(ends[0].x1, ends[0].x2) << "vertical";
    EXPECT_LT(std::min(ends[0].y1, ends[0].y2), c->y);
  }
  // The couples: two lines from the husband's right edge to the wife's left, 120 apart.
  for (auto [husband, wife] : {std::pair{"F", "M"}, std::pair{"A", "W"}}) {
    ChartElem* h = Box(husband);
    ChartElem* w = Box(wife);
    const std::int32_t middle = w->y + w->height / 2;
    for (std::int32_t y : {middle - 60, middle + 60}) {
      const auto ends = EndingAt(w->x, y);
      ASSERT_EQ(ends.size(), 1u) << wife << " " << y;
      EXPECT_EQ(std::min(ends[0].x1, ends[0].x2), h->x + h->width) << husband;
    }
  }
  // The mother's drop reaches the bar that spans both children.
  ChartElem* m = Box("M");
  const auto drop = EndingAt(m->x + m->width / 2, m->y + m->height);
  ASSERT_EQ(drop.size(), 1u);
  const std::int32_t bar = std::max(drop[0].y1, drop[0].y2);
  bool spans = false;
  for (const Segment& s : segments_) {
    if (s.y1 == bar && s.y2 == bar && std::min(s.x1, s.x2) <= Box("A")->x + Box("A")->width / 2 &&
        std::max(s.x1, s.x2) >= Box("B")->x + Box("B")->width / 2) {
      spans = true;
    }
  }
  EXPECT_TRUE(spans);
  for (const Segment& s : segments_) EXPECT_EQ(s.color, kLines) << "nothing is marked";
}

// A paint of part of the chart draws exactly the pieces of the whole drawing that fall in it,
// cut at its edges, though it walks only the rows near it.
TEST_F(DrawTest, APartOfTheChartDrawsWhatTheWholeDrawsThere) {
  Child(Couple(Id("A"), Id("W")), Named("G"));
  Child(Couple(Id("B"), Named("V", kSexFemale)), Named("H"));
  LayAndDraw();
  const std::vector<Segment> whole = segments_;
  std::int32_t bottom = 0;
  for (ChartElem* n : Nodes(chart_->Tree(1))) {
    bottom = std::max(bottom, n->y + n->height);
    // Every node stands within its row, which the row test of the drawing relies on.
    EXPECT_GE(n->y, n->row->y);
    EXPECT_LE(n->y + n->height, n->row->y + n->row->height);
  }
  ASSERT_GT(bottom, 0);
  for (std::int32_t top = -500; top < bottom + 500; top += 250) {
    SCOPED_TRACE(top);
    const RECT band{0, top, 30000, top + 400};
    const RECT grown{band.left - kAioLineMargin, band.top - kAioLineMargin,
                     band.right + kAioLineMargin, band.bottom + kAioLineMargin};
    // Vertical lines are cut at the band's edges; horizontal ones within its margin are drawn
    // where they are. A line of no length shows nothing and is left out of both.
    std::vector<std::array<std::int32_t, 4>> expected;
    for (const Segment& s : whole) {
      if (s.x1 == s.x2 && s.y1 == s.y2) continue;
      const std::int32_t lo = std::min(s.y1, s.y2), hi = std::max(s.y1, s.y2);
      if (hi < grown.top || lo > grown.bottom) continue;
      if (s.x1 == s.x2) {
        const std::int32_t y1 = std::clamp(s.y1, band.top, band.bottom);
        const std::int32_t y2 = std::clamp(s.y2, band.top, band.bottom);
        if (y1 != y2) expected.push_back({s.x1, y1, s.x2, y2});
      } else {
        expected.push_back({s.x1, s.y1, s.x2, s.y2});
      }
    }
    LayAndDraw(0, 0, band);
    std::vector<std::array<std::int32_t, 4>> drawn;
    for (const Segment& s : segments_) {
      if (s.x1 != s.x2 || s.y1 != s.y2) drawn.push_back({s.x1, s.y1, s.x2, s.y2});
    }
    std::sort(expected.begin(), expected.end());
    std::sort(drawn.begin(), drawn.end());
    EXPECT_EQ(drawn, expected);
  }
}

TEST_F(DrawTest, TheChainIsDrawnInItsColour) {
  LayAndDraw(Id("B"), Id("W"));
  // B - (bar) - A's line - A = W: the chain passes the parents' family node to A, then W.
  for (const char* name : {"B", "A", "W"}) EXPECT_NE(Box(name)->highlight, 0) << name;
  EXPECT_EQ(Box("F")->highlight, 0);
  std::size_t marked = 0;
  for (const Segment& s : segments_) marked += s.color == kChain ? 1 : 0;
  EXPECT_GT(marked, 0u);
  // The couple A and W is joined in the chain's colour, the couple F and M is not.
  ChartElem* w = Box("W");
  for (const Segment& s : EndingAt(w->x, w->y + w->height / 2 - 60)) EXPECT_EQ(s.color, kChain);
  ChartElem* m = Box("M");
  for (const Segment& s : EndingAt(m->x, m->y + m->height / 2 - 60)) EXPECT_EQ(s.color, kLines);
}

TEST_F(DrawTest, BoxesGetTheirLooks) {
  LayAndDraw();
  std::map<std::int32_t, AioBoxLook> looks;
  for (const auto& [individual, look] : boxes_.drawn) looks[individual] = look;
  ASSERT_EQ(looks.size(), 5u);
  EXPECT_TRUE(looks[std::int32_t(Id("B"))].current);
  EXPECT_FALSE(looks[std::int32_t(Id("A"))].current);
  // Colour-coded boxes take a colour a generation.
  EXPECT_EQ(looks[std::int32_t(Id("F"))].rowColor, looks[std::int32_t(Id("M"))].rowColor);
  EXPECT_NE(looks[std::int32_t(Id("F"))].rowColor, looks[std::int32_t(Id("A"))].rowColor);
}

TEST_F(DrawTest, HitTestsFromATableOfPoints) {
  LayAndDraw();
  ChartElem* a = Box("A");
  ChartElem* w = Box("W");
  ChartElem* f = Box("F");
  struct Probe {
    const char* what;
    std::int32_t x, y;
    const char* hit;  // null: nothing
  };
  const Probe probes[] = {
      {"inside A", a->x + 10, a->y + 10, "A"},
      {"A's far corner", a->x + a->width, a->y + a->height, "A"},
      {"W's middle", w->x + w->width / 2, w->y + w->height / 2, "W"},
      {"between A and W", a->x + a->width + 1, a->y + 5, nullptr},
      {"below F, in the gap", f->x + 5, f->y + f->height + 10, nullptr},
      {"right of everything", 29000, a->y + 5, nullptr},
  };
  for (const Probe& p : probes) {
    EXPECT_EQ(layout_->Select(p.x, p.y), p.hit != nullptr) << p.what;
    if (p.hit == nullptr) {
      EXPECT_EQ(layout_->SelectedNode(), nullptr) << p.what;
      EXPECT_EQ(layout_->SelectionRect().right, 0) << p.what;
      continue;
    }
    ASSERT_NE(layout_->SelectedNode(), nullptr) << p.what;
    EXPECT_EQ(layout_->SelectedNode()->individual, std::int32_t(Id(p.hit))) << p.what;
    EXPECT_EQ(layout_->SelectionRect().left, layout_->SelectedNode()->x) << p.what;
  }
}

}  // namespace
