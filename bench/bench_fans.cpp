// The fan charts' layouts and shapes on generated family files (bench/family_gen.h), the file
// made once in $TMPDIR/gvx_bench_fans and kept; each run reads a copy.
//   AncestorFan:    an ancestor fan of 8 full generations (255 boxes, a pedigree added to the
//                   copy) in a half circle, "Condensed": the layout's run, the shape's build
//                   (ring widths, centre radius, packing and both compactions), boxes measured by
//                   a double of set sizes.
//   DescendantFan:  the descendant fan of the individual with the most descendants in the
//                   100,000-person file, 10 generations, full circle, "Generous" (which also grows
//                   the item gap). Counter: boxes.
//   AncestorFanDraw: the 8-generation ancestor fan drawn on a headless 1920 x 1080 surface at
//                   100 %, its centre in the middle of the screen: boxes with two lines of text,
//                   the lines between them.
//   HitTest:        the box under a polar point of that fan, at points spread over it.
//   FitDescendantFan: the whole fit-to-page sequence of the 10-generation descendant fan, each
//                   attempt a new chart, layout and shape, its pages counted from the bounds on
//                   letter pages with half-inch margins, to the sequence's end. Counter: attempts.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <vector>

#include "app/charts/fans/fan_charts.h"
#include "app/charts/fans/fan_draw.h"
#include "app/charts/fans/fan_fit.h"
#include "app/charts/fans/fan_shape.h"
#include "app/names/style_access.h"
#include "app/records/family_links.h"
#include "app/records/ind_links.h"
#include "app/records/ind_record.h"
#include "app/views/draw/draw_ctx.h"
#include "app/views/window/view_coords.h"
#include "bench/family_gen.h"
#include "bench/work_files.h"
#include "platform/win/bitmap.h"
#include "platform/win/dc.h"
#include "platform/win/gdi_objects.h"
#include "platform/win/message_box.h"
#include "wrapper/g32.h"

namespace {

class SetSizes : public FanBoxPainter {
 public:
  FanBoxSize Measure(const FanLayout& layout, int node, int) override {
    // Names differ in length: boxes of a few depths.
    return {1800 + int(layout.Record(node) % 4) * 300, 1200};
  }
  // A name and a line of dates.
  void Compose(const FanLayout& layout, int node, FanBoxLook* look) override {
    look->width = Measure(layout, node, 0).depth - 200;
    look->textWidth = look->width - 120;
    for (const char* text : {"Firstname Lastname", "1801-1877"}) {
      FanTextLine line;
      line.text = text;
      line.height = 240;
      line.font.lfHeight = -200;
      std::snprintf(line.font.lfFaceName, sizeof line.font.lfFaceName, "%s", "Arial");
      look->lines.push_back(line);
    }
  }
};

FamilyFile* TheFile() {
  static FamilyFile* file = [] {
    FamilyGen_Init();
    // A fan past 10,000 boxes asks first: the user who wants it answers OK.
    set_message_box_answerer([](HWND, LPCSTR, LPCSTR, UINT) { return IDOK; });
    return Bench_OpenWorkCopy(Bench_Folder("gvx_bench_fans"), 100000, 65);
  }();
  return file;
}

// A full pedigree of the given depth above a new individual.
std::uint32_t FullPedigree(FamilyFile* file, int generations) {
  const std::uint32_t root = Fam_NewIndividual(file, kSexMale);
  std::vector<std::uint32_t> row = {root};
  for (int g = 1; g < generations; ++g) {
    std::vector<std::uint32_t> next;
    for (std::uint32_t child : row) {
      const std::uint32_t f = Fam_NewIndividual(file, kSexMale);
      const std::uint32_t m = Fam_NewIndividual(file, kSexFemale);
      const std::uint32_t family = Fam_NewMarriage(file);
      Fam_AttachSpouse(file, f, family, 1, 1);
      Fam_AttachSpouse(file, m, family, 0, 1);
      Ind_AddToParents(file, child, family, kParentLinkNatural, 0, 0);
      next.push_back(f);
      next.push_back(m);
    }
    row = next;
  }
  return root;
}

StyleSet Settings(FamilyFile* file, std::uint32_t root, std::uint32_t density) {
  const StyleSet set = Style_NewSet(file, 0);
  for (auto [key, value] : {std::pair{kStyleKeyGenerations, 10u},
                            {kStyleKeyFanDensityAncestors, density},
                            {kStyleKeyDirectLine, 1u},
                            {kStyleKeyIndA, root},
                            {kStyleKeyIndB, root}}) {
    Style_SetValue(file, set, 0, 0, key, value, 0);
  }
  return set;
}

template <typename Chart, typename Shape>
int LayOut(FamilyFile* file, std::uint32_t root, StyleSet set, double sweep, std::uint32_t flags) {
  std::unique_ptr<FanChartBase> chart(new Chart(file));
  FanChart_Build(chart.get(), nullptr, root, set);
  FanLayout* layout = FanChart_Layout(chart.get());
  Shape shape(0, sweep, layout->Generations(), kFanRingGap, kFanItemGap);
  SetSizes boxes;
  shape.Build(file, set, layout, &boxes, flags);
  benchmark::DoNotOptimize(shape.GetBounds());
  return layout->NodeCount();
}

void BM_AncestorFan(benchmark::State& state) {
  FamilyFile* file = TheFile();
  static const std::uint32_t root = FullPedigree(file, 8);
  const StyleSet set = Settings(file, root, kFanCondensed);
  Style_SetValue(file, set, 0, 0, kStyleKeyGenerations, 8, 0);
  int boxes = 0;
  for (auto _ : state) {
    boxes = LayOut<AncFanChart, AncFanShape>(file, root, set, Fan_Pi, 0);
  }
  state.counters["boxes"] = boxes;
}
BENCHMARK(BM_AncestorFan)->Unit(benchmark::kMillisecond);

void BM_DescendantFan(benchmark::State& state) {
  FamilyFile* file = TheFile();
  static const std::uint32_t root = FamilyGen_MostDescendants(file);
  const StyleSet set = Settings(file, root, kFanGenerous);
  int boxes = 0;
  for (auto _ : state) {
    boxes = LayOut<DescFanChart, DescFanShape>(file, root, set, 2 * Fan_Pi, kFanBuildDescendant);
  }
  state.counters["boxes"] = boxes;
}
BENCHMARK(BM_DescendantFan)->Unit(benchmark::kMillisecond);

constexpr int kScreenWidth = 1920;
constexpr int kScreenHeight = 1080;

struct Screen {
  HDC dc = nullptr;
  HBITMAP bitmap = nullptr;
  G32Device* device = nullptr;
  std::unique_ptr<FanChartBase> chart;
  std::unique_ptr<AncFanShape> shape;
  SetSizes boxes;
};

// The 8-generation ancestor fan, laid out once, and the screen it is drawn on.
Screen& TheScreen() {
  static Screen* made = [] {
    FamilyFile* file = TheFile();
    auto* s = new Screen;
    Draw_Init();
    s->dc = CreateCompatibleDC(nullptr);
    s->bitmap = CreateCompatibleBitmap(nullptr, kScreenWidth, kScreenHeight);
    SelectObject(s->dc, s->bitmap);
    s->device = G32_AllocateDC(s->dc);
    View_SetMapMode(s->device, 10000);
    const std::uint32_t root = FullPedigree(file, 8);
    const StyleSet set = Settings(file, root, kFanCondensed);
    Style_SetValue(file, set, 0, 0, kStyleKeyGenerations, 8, 0);
    s->chart.reset(new AncFanChart(file));
    FanChart_Build(s->chart.get(), nullptr, root, set);
    FanLayout* layout = FanChart_Layout(s->chart.get());
    s->shape =
        std::make_unique<AncFanShape>(0, Fan_Pi, layout->Generations(), kFanRingGap, kFanItemGap);
    s->shape->Build(file, set, layout, &s->boxes, 0);
    return s;
  }();
  return *made;
}

void BM_AncestorFanDraw(benchmark::State& state) {
  Screen& s = TheScreen();
  // A screenful in logical units, at a new place over the fan each iteration.
  POINT corner{kScreenWidth, kScreenHeight};
  G32_DPtoLP(s.device, &corner, 1);
  const RECT screen{0, 0, corner.x, corner.y};
  G32_SetClipBox(s.device, &screen);
  const RECT all = s.shape->GetBounds();
  FanDrawSettings settings;
  settings.lineWidth = 12;  // a two-hundredth of an inch
  settings.lineColor = RGB(0, 0, 160);
  std::uint32_t step = 0;
  for (auto _ : state) {
    step = step * 1103515245u + 12345u;
    const std::int32_t span_x = std::max<std::int32_t>(1, all.right - all.left - corner.x);
    const std::int32_t span_y = std::max<std::int32_t>(1, all.bottom - all.top - corner.y);
    const std::int32_t left = all.left + std::int32_t((step >> 8) % std::uint32_t(span_x));
    const std::int32_t top = all.top + std::int32_t((step >> 4) % std::uint32_t(span_y));
    settings.centre = POINT{-left, -top};
    settings.paint = RECT{left, top, left + corner.x, top + corner.y};
    Fan_Draw(s.shape.get(), s.device, &s.boxes, settings, true);
  }
  state.counters["boxes"] =
      s.chart->Layout() != nullptr ? FanChart_Layout(s.chart.get())->NodeCount() : 0;
}
BENCHMARK(BM_AncestorFanDraw)->Unit(benchmark::kMillisecond);

void BM_HitTest(benchmark::State& state) {
  Screen& s = TheScreen();
  const double outer = s.shape->Ring(s.shape->RingCount() - 1).innerRadius +
                       s.shape->Ring(s.shape->RingCount() - 1).width;
  int i = 0;
  int hits = 0;
  for (auto _ : state) {
    const double angle = (i % 97) * Fan_Pi / 97;
    const double radius = (i % 89) * outer / 89;
    hits += s.shape->HitTest(angle, radius, nullptr) != 0 ? 1 : 0;
    ++i;
  }
  benchmark::DoNotOptimize(hits);
}
BENCHMARK(BM_HitTest);

void BM_FitDescendantFan(benchmark::State& state) {
  FamilyFile* file = TheFile();
  static const std::uint32_t root = FamilyGen_MostDescendants(file);
  // A letter page less half-inch margins.
  constexpr std::int32_t kPageWidth = 7 * 2400 + 1200;
  constexpr std::int32_t kPageHeight = 10 * 2400;
  set_message_box_answerer([](HWND, LPCSTR, LPCSTR, UINT) { return IDYES; });
  int attempts = 0;
  for (auto _ : state) {
    const StyleSet set = Settings(file, root, kFanGenerous);
    Style_SetValue(file, set, 0, 0, kStyleKeyFanAngle, 360, 0);
    FanFitView view;
    view.file = file;
    view.set = set;
    view.itemCount = 3;
    FitAttempt attempt;
    attempts = 0;
    for (int result = kFitLayOutAgain; result == kFitLayOutAgain; ++attempts) {
      std::unique_ptr<FanChartBase> chart(new DescFanChart(file));
      FanChart_Build(chart.get(), nullptr, root, set);
      FanLayout* layout = FanChart_Layout(chart.get());
      DescFanShape shape(0, FanShape_Sweep(file, set), layout->Generations(), kFanRingGap,
                         kFanItemGap);
      SetSizes boxes;
      shape.Build(file, set, layout, &boxes, kFanBuildDescendant);
      const RECT bounds = shape.GetBounds();
      view.pagesAcross = int((bounds.right - bounds.left) / kPageWidth) + 1;
      view.pagesDown = int((bounds.bottom - bounds.top) / kPageHeight) + 1;
      result = Fan_FitStep(&shape, &view, &attempt);
    }
  }
  set_message_box_answerer([](HWND, LPCSTR, LPCSTR, UINT) { return IDOK; });
  state.counters["attempts"] = attempts;
}
BENCHMARK(BM_FitDescendantFan)->Unit(benchmark::kMillisecond);

}  // namespace
