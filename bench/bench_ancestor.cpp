// The ancestor tree layout on a generated family tree of 100,000 people (bench/family_gen.h),
// from the individual with the deepest pedigree (by first parent families).
//   Layout/G:  one layout round of a Custom chart with G generations and empty branches
//              (2^G - 1 boxes): nodes, measuring (a chart-box double of set sizes), columns and
//              vertical placement; boxes and boxes/s as counters.
//   Count:     the ancestor count of the same individual over every generation it has.
//   Book:      ten generations of the same individual as a book of letter pages.
//   Relationship: the relationship chain marked on that book, from the root to the last
//              ancestor on the last chart (the graph of every chart's boxes, the search, the
//              marks).
// The generated tree is about ten generations deep, so the charts above that are mostly empty
// boxes; the box count is what the figures are about.
// The generated file is made once in $TMPDIR/gvx_bench_ancestor and kept; each run works on a
// copy, since the view's property set is written into it.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>
#include <vector>

#include "app/names/style_access.h"
#include "app/records/ind_record.h"
#include "app/store/family_file.h"
#include "app/store/style_keys.h"
#include "app/trees/ancestor/anc_build.h"
#include "app/trees/ancestor/anc_chart.h"
#include "app/trees/ancestor/anc_layout.h"
#include "app/trees/ancestor/anc_relpath.h"
#include "app/trees/ancestor/anc_view.h"
#include "app/trees/pages/pages_start.h"
#include "app/trees/relpath/relpath.h"
#include "bench/family_gen.h"
#include "platform/win/dialog.h"
#include "platform/win/message_box.h"

namespace {

class SetSizes : public AncChartServices {
 public:
  AncBoxSize MeasureBox(const AncBoxRequest&) override { return {2400, 1200, {1200, 600, 0}}; }
  AncBoxSize MeasureLink(std::uint16_t, std::uint16_t) override { return {1800, 600, {}}; }
  bool MeasureTitle(std::int32_t*, std::int32_t*) override { return false; }
  AncBoxSize MeasureCaption(int, int) override { return {900, 300, {}}; }
};

struct Tree {
  FamilyFile* file = nullptr;
  std::uint32_t deepest = 0;
  int depth = 0;
};

Tree& TheTree() {
  static Tree t;
  if (t.file != nullptr) return t;
  FamilyGen_Init();
  const std::string kept = FamilyGen_ProgramFile("gvx_bench_ancestor", 100000);
  const std::string work = std::filesystem::path(kept).parent_path() / "work.gvx";
  std::filesystem::copy_file(kept, work, std::filesystem::copy_options::overwrite_existing);
  t.file = DB_OpenPath(work.c_str(), nullptr);
  t.deepest = FamilyGen_DeepestPedigree(t.file, &t.depth);
  return t;
}

struct Chart {
  AncView view;
  SetSizes boxes;
};

void Prepare(Chart& chart, Tree& t, int generations) {
  chart.view.file = t.file;
  chart.view.settings = Style_NewSet(t.file, 0);
  chart.view.services = &chart.boxes;
  chart.view.page_width = 18000;
  chart.view.page_height = 24000;
  Style_SetValue(t.file, chart.view.settings, 0, 0, kStyleKeyTreeType, kAncCustom, 0);
  Style_SetValue(t.file, chart.view.settings, 0, 0, kStyleKeyEmptyBranches, 1, 0);
  Style_SetValue(t.file, chart.view.settings, 0, 0, kStyleKeyGenerations,
                 std::uint32_t(generations), 0);
  AncLayout_AddRow(&chart.view);
  // More than 10,000 boxes are asked about: go on.
  set_message_box_answerer([](HWND, LPCSTR, LPCSTR, UINT) { return IDOK; });
  AncLayout_Build(&chart.view, 1, t.deepest);  // settings and size check, once
}

void BM_Layout(benchmark::State& state) {
  Tree& t = TheTree();
  Chart chart;
  Prepare(chart, t, int(state.range(0)));
  for (auto _ : state) AncLayout_Build(&chart.view, 1, t.deepest);
  const std::uint32_t boxes = AncView_Row(&chart.view, 1)->nodeCount;
  state.counters["boxes"] = boxes;
  state.counters["boxes/s"] =
      benchmark::Counter(double(boxes) * double(state.iterations()), benchmark::Counter::kIsRate);
  state.counters["depth"] = t.depth;
}
BENCHMARK(BM_Layout)->DenseRange(10, 14)->Unit(benchmark::kMillisecond);

void BM_Count(benchmark::State& state) {
  Tree& t = TheTree();
  Chart chart;
  chart.view.file = t.file;
  std::uint32_t boxes = 0;
  std::uint16_t generations = 0;
  for (auto _ : state) {
    generations = kAncMaxGenerations;
    boxes = AncChart_CountAncestors(&chart.view, t.deepest, &generations);
  }
  state.counters["boxes"] = boxes;
  state.counters["generations"] = generations;
}
BENCHMARK(BM_Count)->Unit(benchmark::kMicrosecond);

// The same individual's ten generations as a book of letter pages, one chart a page
// (app/trees/pages): every trial a layout of one chart. Charts and boxes as counters.
// A view of ten generations as a book of letter pages.
void PrepareBook(Chart& chart, Tree& t) {
  chart.view.file = t.file;
  chart.view.settings = Style_NewSet(t.file, 0);
  chart.view.services = &chart.boxes;
  chart.view.page_width = 18000;
  chart.view.page_height = 24000;
  Style_SetValue(t.file, chart.view.settings, 0, 0, kStyleKeyTreeType, kAncBookLayout, 0);
  Style_SetValue(t.file, chart.view.settings, 0, 0, kStyleKeyGenerations, 10, 0);
  set_message_box_answerer([](HWND, LPCSTR, LPCSTR, UINT) { return IDOK; });
}

void BM_Book(benchmark::State& state) {
  Tree& t = TheTree();
  TreePages_Start();
  Chart chart;
  PrepareBook(chart, t);
  std::uint32_t boxes = 0;
  for (auto _ : state) {
    while (chart.view.row_count > 0) AncLayout_FreeRow(&chart.view, chart.view.row_count);
    AncLayout_AddRow(&chart.view);
    if (AncLayout_Build(&chart.view, 1, t.deepest) != kAncBookDone) {
      state.SkipWithError("not laid out");
      break;
    }
    boxes = 0;
    for (std::uint16_t c = 1; c <= chart.view.row_count; ++c) {
      boxes += AncView_Row(&chart.view, c)->nodeCount;
    }
  }
  TreePages_Stop();
  state.counters["boxes"] = boxes;
  state.counters["charts"] = chart.view.row_count;
  state.counters["depth"] = t.depth;
}
BENCHMARK(BM_Book)->Unit(benchmark::kMillisecond);

void BM_Relationship(benchmark::State& state) {
  Tree& t = TheTree();
  TreePages_Start();
  Chart chart;
  PrepareBook(chart, t);
  AncLayout_AddRow(&chart.view);
  if (AncLayout_Build(&chart.view, 1, t.deepest) != kAncBookDone) {
    state.SkipWithError("not laid out");
    TreePages_Stop();
    return;
  }
  // The far end: the last box showing an individual on the last chart.
  std::uint32_t far = 0;
  std::uint32_t boxes = 0;
  for (std::uint16_t c = 1; c <= chart.view.row_count; ++c) {
    const AncLayoutRow* row = AncView_Row(&chart.view, c);
    boxes += row->nodeCount;
    for (std::uint32_t n = 1; n <= row->nodeCount; ++n) {
      if (AncNode_Individual(row, n) != 0) far = AncNode_Individual(row, n);
    }
  }
  const StyleSet set = chart.view.settings;
  Style_SetValue(t.file, set, 0, 0, kStyleKeyHighlight, 1, 0);
  Style_SetValue(t.file, set, 0, 0, kStyleKeyHighlightFirst, t.deepest, 0);
  Style_SetValue(t.file, set, 0, 0, kStyleKeyHighlightSecond, far, 0);
  bool marked = false;
  for (auto _ : state) marked = RelPath_MarkAncTree(&chart.view);
  if (!marked) state.SkipWithError("no chain");
  std::uint32_t chain = 0;
  for (std::uint16_t c = 1; c <= chart.view.row_count; ++c) {
    const AncLayoutRow* row = AncView_Row(&chart.view, c);
    for (std::uint32_t n = 1; n <= row->nodeCount; ++n) {
      chain += (row->boxes[n].flags & kAncBoxRelationshipMark) != 0 ? 1 : 0;
    }
  }
  TreePages_Stop();
  state.counters["boxes"] = boxes;
  state.counters["charts"] = chart.view.row_count;
  state.counters["chain"] = chain;
}
BENCHMARK(BM_Relationship)->Unit(benchmark::kMillisecond);

}  // namespace
