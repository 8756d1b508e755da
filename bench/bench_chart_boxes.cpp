// Chart boxes on a generated family tree of 100,000 people (bench/family_gen.h): 10,000 boxes of
// individuals 1 to 10,000 with a name, birth and death item (dates with their labels), on a
// screen context at 100 % (2400 units an inch, 10-point Arial, boxes 2.5 inches wide).
//   Measure: the measuring pass: every box composed to its text, raising the items' line counts.
//   Draw/part:0  the drawing pass from the measured line counts: each box's frame, its
//                composition in the line-count pass and its lines, drawn into a 4000 x 3000
//                image; part:1 the compositions alone, part:2 the frames alone.
// The generated file is the benchmarks' shared one ($TMPDIR/gvx_bench_names).
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdlib>

#include "app/records/fact_display.h"
#include "app/records/field_codes.h"
#include "app/records/field_text.h"
#include "app/records/keywords.h"
#include "app/shell/frame/frame_state.h"
#include "app/shell/view_kind_ids.h"
#include "app/store/family_file.h"
#include "app/store/transaction.h"
#include "app/views/boxes/box_format.h"
#include "app/views/boxes/chart_box.h"
#include "app/views/boxes/view_items.h"
#include "app/views/draw/draw_ctx.h"
#include "app/views/draw/font_table.h"
#include "app/views/window/view_coords.h"
#include "app/views/window/view_kinds.h"
#include "bench/family_gen.h"
#include "platform/win/bitmap.h"
#include "platform/win/dc.h"
#include "platform/win/gdi_objects.h"
#include "wrapper/g32.h"
#include "wrapper/locale.h"
#include "wrapper/string_res.h"

namespace {

constexpr std::uint32_t kBoxes = 10000;
constexpr int kWidth = 4000;
constexpr int kHeight = 3000;
constexpr std::uint32_t kItems[] = {IND_NAME, IND_DATE_0, IND_DATE_1};

struct Chart {
  FrameDoc doc{};
  ViewState view{};
  HDC dc = nullptr;
  HBITMAP bitmap = nullptr;
  G32Device* device = nullptr;
  DrawCtx ctx{};
};

BoxFormat box_format() {
  BoxFormat f{};
  f.border_kind = kBorderPlain;
  f.fill = RGB(255, 255, 230);
  f.ring[0] = {24, 24, RGB(0, 0, 128)};
  BoxFmt_Init(&f);
  return f;
}

Chart& TheChart() {
  static Chart c;
  if (c.doc.file != nullptr) return c;
  FamilyGen_Init();
  FldValue_RegisterCallbacks();
  Fact_LoadNames();
  Fact_InitBuffers();
  FactText_InitBuffer();
  FieldText_InitModule();
  Draw_Init();
  c.doc.file = DB_OpenPath(FamilyGen_SharedFile(100000).c_str(), nullptr);
  // Closed at exit: a file left open reads as unclean to the next run, which then refuses it.
  std::atexit([] {
    Txn_RollBack(c.doc.file);
    DB_Close(c.doc.file);
  });
  View_InitState(&c.view, kViewKindAncestorTree, &c.doc);
  c.view.styleSetIndex = 1;
  c.view.styleSet = Style_GetSet(c.doc.file, 1);
  c.view.itemStyleSet = c.view.styleSet;
  View_UseItemList(&c.view, kItems, 3);
  for (std::uint32_t n = 2; n <= 3; ++n) {
    View_GetItem(&c.view, n)->Format = kDateItemDate | kDateItemLabel;
    View_GetItem(&c.view, n)->Flags |= kItemShowLabel;
  }
  c.view.items.maxBoxWidth = 6000;
  c.dc = CreateCompatibleDC(nullptr);
  c.bitmap = CreateCompatibleBitmap(nullptr, kWidth, kHeight);
  SelectObject(c.dc, c.bitmap);
  c.device = G32_AllocateDC(c.dc);
  View_SetMapMode(c.device, 10000);
  Font_ResetObjects();
  DrawCtx_Begin(&c.ctx, c.device, c.device, 1, nullptr, 0);
  return c;
}

void measure_all(Chart& c) {
  for (std::uint32_t ind = 1; ind <= kBoxes; ++ind) {
    BoxFormat f = box_format();
    ChartBoxArgs a;
    a.view = &c.view;
    a.ctx = &c.ctx;
    a.individual = ind;
    a.format = &f;
    a.lines = BoxText_GetWork();
    a.recordGiven = true;
    ChartBox_Measure(a, false);
  }
}

void BM_Measure(benchmark::State& state) {
  Chart& c = TheChart();
  for (auto _ : state) measure_all(c);
  state.counters["boxes/s"] =
      benchmark::Counter(double(kBoxes) * double(state.iterations()), benchmark::Counter::kIsRate);
  state.counters["name_lines"] = View_GetItem(&c.view, 1)->LineCounts[0];
}
BENCHMARK(BM_Measure)->Unit(benchmark::kMillisecond);

// Where box `i` of the drawing pass goes: fifteen across, twenty down, over and over the image.
POINT place(std::uint32_t i) {
  return {static_cast<LONG>((i % 15) * 6400), static_cast<LONG>((i / 15 % 20) * 1800)};
}
BoxFormat drawn_format() {
  BoxFormat f = box_format();
  f.width = 6000;
  f.height = 1500;
  BoxFmt_Init(&f);
  return f;
}

// part 0: the whole drawing pass; 1: the compositions alone; 2: the frames alone.
void BM_Draw(benchmark::State& state) {
  Chart& c = TheChart();
  measure_all(c);
  const int part = static_cast<int>(state.range(0));
  for (auto _ : state) {
    for (std::uint32_t ind = 1; ind <= kBoxes; ++ind) {
      BoxFormat f = drawn_format();
      const POINT at = place(ind - 1);
      if (part == 0) {
        ChartBox_DrawFramed(&c.view, &c.ctx, &f, at, ind, 0, 0, ChartBoxLook{});
      } else if (part == 1) {
        ChartBoxArgs a;
        a.view = &c.view;
        a.ctx = &c.ctx;
        a.individual = ind;
        a.format = &f;
        a.lines = BoxText_GetWork();
        a.fixed = true;
        a.lineCountPass = true;
        ChartBox_Compose(a);
      } else {
        Box_Draw(&c.ctx, &f, at);
      }
    }
  }
  state.counters["boxes/s"] =
      benchmark::Counter(double(kBoxes) * double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_Draw)->ArgName("part")->DenseRange(0, 2)->Unit(benchmark::kMillisecond);

}  // namespace
