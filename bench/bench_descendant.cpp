// The descendant tree layout on a generated family tree of 100,000 people (bench/family_gen.h)
// born from 1600 on, from the individual with the most descendants (the most boxes: descendants and
// their spouses, an individual reached twice counted twice, as the count pass counts them).
//   Horizontal/R:  one build of a custom layout in the horizontal arrangement, from the count
//                  pass to the final positions: count, nodes, measuring (a chart-box double of
//                  set sizes), bands, placement, compaction, page breaks. R 1 is the individual
//                  with the most boxes, R 2 the one whose count is nearest half of that, so that
//                  the two figures show how the time grows with the boxes (us/box counter).
//   Automatic:     the automatic arrangement of the same individual (three builds).
//   Book:          the same individual's tree as a book of letter pages, one chart a page.
//   Relationship:  the relationship chain marked on the largest tree, between the leftmost and
//                  the rightmost box of its lowest generation (graph, search and marks).
//   Paint:         a screenful (1920 x 1080 pixels at 100 %, 96 pixels an inch) of the largest
//                  tree's chart painted through the view's drawing (lines, chart boxes with a name
//                  and two dates, continuation boxes) into an image, at a new scroll position each
//                  iteration, spread over the whole chart.
//   HitTest:       the box under a point of the largest chart, at points spread over it.
//   Outlines:      the outlines a subtree drag shows, for the box whose subtree holds nearest
//                  1,000 boxes: the walk and each box's rectangle.
// The generator's usual span of years (from 1700) gives no descendant tree of 10,000 boxes; from
// 1600 the largest has about 33,000. The largest tree within the count pass's 100,000 boxes is
// taken, since a larger one would be cut to four generations.
// The generated file is made once in $TMPDIR/gvx_bench_descendant and kept; each run reads a copy.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "app/names/style_access.h"
#include "app/records/fact_display.h"
#include "app/records/family_links.h"
#include "app/records/field_codes.h"
#include "app/records/field_text.h"
#include "app/records/ind_record.h"
#include "app/records/keywords.h"
#include "app/shell/frame/frame_state.h"
#include "app/shell/view_kind_ids.h"
#include "app/store/family_file.h"
#include "app/store/style_keys.h"
#include "app/store/transaction.h"
#include "app/trees/descendant/desc_build.h"
#include "app/trees/descendant/desc_draw.h"
#include "app/trees/descendant/desc_file_families.h"
#include "app/trees/descendant/desc_hit.h"
#include "app/trees/descendant/desc_move.h"
#include "app/trees/descendant/desc_relpath.h"
#include "app/trees/descendant/desc_view.h"
#include "app/trees/pages/desc_book.h"
#include "app/trees/relpath/relpath.h"
#include "app/views/boxes/box_text.h"
#include "app/views/boxes/view_items.h"
#include "app/views/draw/draw_ctx.h"
#include "app/views/draw/font_table.h"
#include "app/views/window/view_coords.h"
#include "app/views/window/view_kinds.h"
#include "bench/family_gen.h"
#include "bench/work_files.h"
#include "platform/win/bitmap.h"
#include "platform/win/dc.h"
#include "platform/win/gdi_objects.h"
#include "wrapper/g32.h"

namespace {

namespace fs = std::filesystem;

class SetSizes : public DescChartServices {
 public:
  DescBoxSize MeasureBox(std::uint32_t individual, std::uint32_t, std::uint32_t, int,
                         bool) override {
    // Names differ in length: boxes of a few widths.
    return {2400 + static_cast<std::int32_t>(individual % 4) * 300, 1200, {0, 0, 0}};
  }
  DescBoxSize MeasureContinuation(std::uint16_t, std::uint16_t, std::uint16_t) override {
    return {1800, 600, {0, 0, 0}};
  }
  bool MeasureTitle(std::int32_t*, std::int32_t*) override { return false; }
  // More than 10,000 boxes are asked about: go on.
  bool AcceptBoxCount(std::uint32_t) override { return true; }
};

struct Tree {
  FamilyFile* file = nullptr;
  std::uint32_t most = 0;  // the individual with the most boxes
  std::uint64_t most_boxes = 0;
  std::uint32_t half = 0;  // the one whose count is nearest half of that
  std::uint64_t half_boxes = 0;
};

// The boxes of an individual's descendant tree, memoised.
std::uint64_t Boxes(FamilyFile* file, std::uint32_t ind, std::vector<std::uint64_t>& memo) {
  if (memo[ind] != 0) return memo[ind];
  std::uint64_t boxes = 1;
  const std::uint32_t marriages = Ind_GetMarriageCount(file, ind);
  for (std::uint32_t m = 1; m <= marriages; ++m) {
    const std::uint32_t mrg = Ind_GetMarriage(file, ind, m);
    if (mrg == 0) continue;
    if (Mrg_GetSpouseOf(file, ind, mrg) != 0) ++boxes;
    const std::uint32_t children = Mrg_GetChildCount(file, mrg);
    for (std::uint32_t c = 1; c <= children; ++c) {
      const std::uint32_t child = Mrg_GetChild(file, mrg, c);
      if (child != 0 && child < memo.size()) boxes += Boxes(file, child, memo);
    }
  }
  return memo[ind] = boxes;
}

Tree& TheTree() {
  static Tree t = [] {
    FamilyGen_Init();
    const std::string dir = Bench_Folder("gvx_bench_descendant");
    const std::string kept = dir + "/tree.gvx";
    if (!fs::exists(kept)) {
      FamilyGenOptions options;
      options.individuals = 100000;
      options.first_year = 1600;
      MakeFamilyFile(kept + ".part", options);
      fs::rename(kept + ".part", kept);
    }
    const std::string work = dir + "/work.gvx";
    fs::copy_file(kept, work, fs::copy_options::overwrite_existing);
    Tree tree;
    tree.file = DB_OpenPath(work.c_str(), nullptr);
    std::vector<std::uint64_t> memo(Ind_Limit(tree.file), 0);
    for (std::uint32_t id = 1; id < memo.size(); ++id) {
      // The count pass stops past 100,000 boxes, so a larger tree would be cut to four
      // generations: the figures are for whole trees.
      const std::uint64_t boxes = Boxes(tree.file, id, memo);
      if (boxes > tree.most_boxes && boxes <= 100000) {
        tree.most_boxes = boxes;
        tree.most = id;
      }
    }
    for (std::uint32_t id = 1; id < memo.size(); ++id) {
      const auto gap = [&](std::uint64_t b) {
        return b > tree.most_boxes / 2 ? b - tree.most_boxes / 2 : tree.most_boxes / 2 - b;
      };
      if (tree.half == 0 || gap(memo[id]) < gap(tree.half_boxes)) {
        tree.half = id;
        tree.half_boxes = memo[id];
      }
    }
    return tree;
  }();
  return t;
}

struct Chart {
  SetSizes boxes;
  DescFileFamilies families;
  DescView view;
  explicit Chart(FamilyFile* file) : families(file) {
    view.services = &boxes;
    view.family = &families;
    view.page_width = 19200;
    view.page_height = 25200;
    view.page_overlap_x = 240;
    view.page_overlap_y = 240;
    view.page_margin = 240;
    DescLayoutRow_Add(&view);
  }
};

void Report(benchmark::State& state, const Chart& chart) {
  const DescLayoutRow& row = chart.view.rows[1];
  state.counters["boxes"] = row.nodeCount;
  state.counters["generations"] = row.generationsBuilt;
  state.counters["us/box"] = benchmark::Counter(
      double(row.nodeCount) * double(state.iterations()),
      benchmark::Counter::kIsRate | benchmark::Counter::kInvert, benchmark::Counter::kIs1000);
}

void BM_Horizontal(benchmark::State& state) {
  Tree& t = TheTree();
  Chart chart(t.file);
  const std::uint32_t root = state.range(0) == 1 ? t.most : t.half;
  DescBuildOptions options;
  options.avoid_page_breaks = true;
  for (auto _ : state) {
    if (DescLayout_Build(&chart.view, 1, root, options) != kDescLaidOut) {
      state.SkipWithError("not laid out");
      break;
    }
  }
  Report(state, chart);
}
BENCHMARK(BM_Horizontal)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

void BM_Automatic(benchmark::State& state) {
  Tree& t = TheTree();
  Chart chart(t.file);
  DescBuildOptions options;
  options.automatic = true;
  options.avoid_page_breaks = true;
  for (auto _ : state) {
    if (DescLayout_Build(&chart.view, 1, t.most, options) != kDescLaidOut) {
      state.SkipWithError("not laid out");
      break;
    }
  }
  Report(state, chart);
}
BENCHMARK(BM_Automatic)->Unit(benchmark::kMillisecond);

// The same tree laid out as a book of letter pages: one chart per page, each chart filled one
// family step a trial (app/trees/pages). Charts and trials as counters.
int g_trials = 0;
void CountTrial(DescView*, std::uint16_t) { ++g_trials; }

void BM_Book(benchmark::State& state) {
  Tree& t = TheTree();
  Chart chart(t.file);
  chart.view.page_overlap_x = chart.view.page_overlap_y = 0;
  DescBook_SetTrialObserver(CountTrial);
  std::uint32_t boxes = 0;
  for (auto _ : state) {
    g_trials = 0;
    DescBook book;
    if (DescChart_BuildBook(&chart.view, &book, 1, t.most, DescBuildOptions{}) != kDescLaidOut) {
      state.SkipWithError("not laid out");
      break;
    }
    boxes = 0;
    for (std::uint16_t r = 1; r <= chart.view.row_count; ++r) boxes += chart.view.rows[r].nodeCount;
  }
  DescBook_SetTrialObserver(nullptr);
  state.counters["boxes"] = boxes;
  state.counters["charts"] = chart.view.row_count;
  state.counters["trials"] = g_trials;
}
BENCHMARK(BM_Book)->Unit(benchmark::kMillisecond);

void BM_Relationship(benchmark::State& state) {
  Tree& t = TheTree();
  Chart chart(t.file);
  DescBuildOptions options;
  if (DescLayout_Build(&chart.view, 1, t.most, options) != kDescLaidOut) {
    state.SkipWithError("not laid out");
    return;
  }
  // The far corners: the leftmost and the rightmost individual box of the lowest generation.
  const DescLayoutRow& row = chart.view.rows[1];
  std::uint16_t lowest = 0;
  for (std::uint32_t n = 1; n <= row.nodeCount; ++n) {
    if (row.nodes[n].kind == 1) lowest = std::max(lowest, row.nodes[n].generation);
  }
  std::uint32_t left = 0;
  std::uint32_t right = 0;
  for (std::uint32_t n = 1; n <= row.nodeCount; ++n) {
    const DescNode& d = row.nodes[n];
    if (d.kind != 1 || d.generation != lowest) continue;
    if (left == 0 || d.x < row.nodes[left].x) left = n;
    if (right == 0 || d.x > row.nodes[right].x) right = n;
  }
  chart.view.file = t.file;
  chart.view.settings = Style_NewSet(t.file, 0);
  Style_SetValue(t.file, chart.view.settings, 0, 0, kStyleKeyHighlight, 1, 0);
  Style_SetValue(t.file, chart.view.settings, 0, 0, kStyleKeyHighlightFirst, row.nodes[left].word1,
                 0);
  Style_SetValue(t.file, chart.view.settings, 0, 0, kStyleKeyHighlightSecond,
                 row.nodes[right].word1, 0);
  bool marked = false;
  for (auto _ : state) marked = RelPath_MarkDescTree(&chart.view);
  if (!marked) state.SkipWithError("no chain");
  std::uint32_t chain = 0;
  for (std::uint32_t n = 1; n <= row.nodeCount; ++n) {
    chain += (row.nodes[n].nodeFlags & kDescNodeRelationship) != 0 ? 1 : 0;
  }
  state.counters["boxes"] = row.nodeCount;
  state.counters["chain"] = chain;
}
BENCHMARK(BM_Relationship)->Unit(benchmark::kMillisecond);

// ---- The view's painting, hit test and drag outlines over the largest chart ----

constexpr int kScreenWidth = 1920;
constexpr int kScreenHeight = 1080;
// 1/2400 inch at 96 pixels an inch.
constexpr std::int32_t kUnitsPerPixel = 25;

struct Screen {
  FrameDoc doc{};
  ViewState view{};
  HDC dc = nullptr;
  HBITMAP bitmap = nullptr;
  G32Device* device = nullptr;
  std::unique_ptr<Chart> chart;
};

Screen& TheScreen() {
  static Screen* made = [] {
    Tree& t = TheTree();
    auto* s = new Screen;
    FldValue_RegisterCallbacks();
    Fact_LoadNames();
    Fact_InitBuffers();
    FactText_InitBuffer();
    FieldText_InitModule();
    Draw_Init();
    s->doc.file = t.file;
    View_InitState(&s->view, kViewKindDescendantTree, &s->doc);
    s->view.styleSetIndex = 1;
    s->view.styleSet = Style_GetSet(t.file, 1);
    s->view.itemStyleSet = s->view.styleSet;
    constexpr std::uint32_t kItems[] = {IND_NAME, IND_DATE_0, IND_DATE_1};
    View_UseItemList(&s->view, kItems, 3);
    s->view.items.maxBoxWidth = 4800;
    s->dc = CreateCompatibleDC(nullptr);
    s->bitmap = CreateCompatibleBitmap(nullptr, kScreenWidth, kScreenHeight);
    SelectObject(s->dc, s->bitmap);
    s->device = G32_AllocateDC(s->dc);
    View_SetMapMode(s->device, 10000);
    Font_ResetObjects();
    s->view.dc = s->device;
    s->chart = std::make_unique<Chart>(t.file);
    DescBuildOptions options;
    options.avoid_page_breaks = true;
    if (DescLayout_Build(&s->chart->view, 1, t.most, options) != kDescLaidOut) return s;
    return s;
  }();
  return *made;
}

const DescLayoutRow& Largest() { return TheScreen().chart->view.rows[1]; }

// The chart's extent over its boxes.
RECT Extent(const DescLayoutRow& row) { return DescTree_RowBounds(row); }

void BM_Paint(benchmark::State& state) {
  Screen& s = TheScreen();
  const DescLayoutRow& row = Largest();
  const RECT all = Extent(row);
  const std::int32_t width = kScreenWidth * kUnitsPerPixel;
  const std::int32_t height = kScreenHeight * kUnitsPerPixel;
  std::uint32_t step = 0;
  for (auto _ : state) {
    // A scroll position walked over the chart in a fixed pseudo-random order.
    step = step * 1103515245u + 12345u;
    const std::int32_t span_x = std::max<std::int32_t>(1, all.right - all.left - width);
    const std::int32_t span_y = std::max<std::int32_t>(1, all.bottom - all.top - height);
    const std::int32_t left = all.left + static_cast<std::int32_t>((step >> 8) % span_x);
    const std::int32_t top = all.top + static_cast<std::int32_t>((step >> 4) % span_y);
    const RECT clip{left, top, left + width, top + height};
    G32_SetWindowOrgEx(s.device, left, top, nullptr);
    DrawCtx ctx{};
    DrawCtx_Begin(&ctx, s.device, s.device, 1, nullptr, 0);
    benchmark::DoNotOptimize(DescDraw_Paint(&s.view, &ctx, row, clip, 0));
    DrawCtx_End(&ctx);
  }
  state.counters["boxes"] = row.nodeCount;
}
BENCHMARK(BM_Paint)->Unit(benchmark::kMillisecond);

void BM_HitTest(benchmark::State& state) {
  const DescLayoutRow& row = Largest();
  const RECT all = Extent(row);
  std::uint32_t step = 0;
  std::uint32_t hits = 0;
  for (auto _ : state) {
    step = step * 1103515245u + 12345u;
    const std::int32_t x =
        all.left + static_cast<std::int32_t>((step >> 8) % std::max<LONG>(1, all.right - all.left));
    const std::int32_t y =
        all.top + static_cast<std::int32_t>((step >> 4) % std::max<LONG>(1, all.bottom - all.top));
    hits += DescHit_Test(row, x, y) != 0 ? 1 : 0;
  }
  state.counters["boxes"] = row.nodeCount;
  state.counters["hit%"] = 100.0 * hits / std::max<double>(1, double(state.iterations()));
}
BENCHMARK(BM_HitTest)->Unit(benchmark::kMicrosecond);

void BM_Outlines(benchmark::State& state) {
  const DescLayoutRow& row = Largest();
  // The box whose subtree comes nearest 1,000 boxes.
  std::uint32_t best = 0;
  std::size_t best_size = 0;
  const auto gap = [](std::size_t n) { return n > 1000 ? n - 1000 : 1000 - n; };
  for (std::uint32_t n = 1; n <= row.nodeCount; n += 7) {
    if (row.nodes[n].kind != 1) continue;
    const std::size_t size = DescMove_Subtree(row, n).size();
    if (best == 0 || gap(size) < gap(best_size)) {
      best = n;
      best_size = size;
    }
  }
  std::vector<RECT> rects;
  for (auto _ : state) {
    rects.clear();
    for (const std::uint32_t n : DescMove_Subtree(row, best))
      rects.push_back(DescHit_NodeRect(row, n));
    benchmark::DoNotOptimize(rects.data());
  }
  state.counters["outlines"] = double(best_size);
}
BENCHMARK(BM_Outlines)->Unit(benchmark::kMicrosecond);

}  // namespace
