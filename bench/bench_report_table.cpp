// The report table on generated family files (bench/family_gen.h) of 100,000 and 1,000,000
// individuals: a four-column report over the name index (name, birth date, birth place, death
// date) on letter pages at 100 %, its cells read with the default cell text.
//   Build/N/grown:0  the whole build with fixed column widths (the column reports' usual case,
//                    where only the first row is measured): the rows counted, then placed on
//                    pages and fitted to the view.
//   Build/N/grown:1  the same with widths grown to the texts: every row's four cells read and
//                    measured as well.
//   DrawPage/N       one page drawn at random on a 100 % screen image, cell texts read as drawn.
// Counters: rows, pages, and the bytes of the page records (the table's memory that grows with
// the report: page records, not rows).
// The generated files are the benchmarks' shared ones ($TMPDIR/gvx_bench_names).
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <random>

#include "app/records/fact_display.h"
#include "app/records/field_codes.h"
#include "app/records/field_text.h"
#include "app/records/keywords.h"
#include "app/reports/table/report_table.h"
#include "app/shell/frame/frame_state.h"
#include "app/shell/view_kind_ids.h"
#include "app/store/family_file.h"
#include "app/store/transaction.h"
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

namespace {

constexpr std::uint16_t kColumns[] = {IND_NAME, IND_DATE_0, IND_LINE_0, IND_DATE_1};
constexpr std::int32_t kWidths[] = {7200, 3600, 7200, 3600};

struct Report {
  FrameDoc doc{};
  ViewState view{};
  ReportTable* table = nullptr;
};

void start_modules() {
  static bool started = false;
  if (started) return;
  started = true;
  FamilyGen_Init();
  FldValue_RegisterCallbacks();
  Fact_LoadNames();
  Fact_InitBuffers();
  FactText_InitBuffer();
  FieldText_InitModule();
  Draw_Init();
}

int arial(int height) {
  LOGFONT lf{};
  lf.lfHeight = -height;
  lf.lfWeight = 400;
  std::snprintf(lf.lfFaceName, sizeof lf.lfFaceName, "Arial");
  return Font_Register(&lf);
}

std::map<std::pair<std::uint32_t, bool>, Report>& Reports() {
  static std::map<std::pair<std::uint32_t, bool>, Report> reports;
  return reports;
}

// The report of a file, made once per size and grown flag.
Report& TheReport(std::uint32_t people, bool grown) {
  Report& r = Reports()[{people, grown}];
  if (r.table != nullptr) return r;
  start_modules();
  // One open file a size: a family file opens once.
  static std::map<std::uint32_t, FamilyFile*> files;
  FamilyFile*& shared = files[people];
  if (shared == nullptr) shared = DB_OpenPath(FamilyGen_SharedFile(people).c_str(), nullptr);
  r.doc.file = shared;
  FamilyFile* file = r.doc.file;
  // Closed at exit: a file left open reads as unclean to the next run, which then refuses it.
  static const bool closing = [] {
    std::atexit([] {
      std::map<FamilyFile*, bool> closed;
      for (auto& [key, report] : Reports()) {
        ReportTable_Free(report.table);
        if (closed[report.doc.file]) continue;
        closed[report.doc.file] = true;
        Txn_RollBack(report.doc.file);
        DB_Close(report.doc.file);
      }
    });
    return true;
  }();
  (void)closing;
  View_InitState(&r.view, kViewKindCustomListReport, &r.doc);
  r.view.pageMode = 1;
  r.view.bodyWidth = r.view.setupWidth = 19200;
  r.view.bodyHeight = r.view.setupHeight = 24000;
  r.view.paperWidth = 20400;
  r.view.paperHeight = 26400;
  r.view.margins = {600, 1200, 600, 1200};
  ReportTable* t = ReportTable_New(&r.view, kReportColumns, 4, 255);
  t->file = file;
  t->fixedWidths = grown ? 0 : 1;
  t->headingGap = 1200;
  t->headsGap = 480;
  t->bandRuleStyle = 1;
  t->bandPen[0] = 12;
  const int font = arial(240);  // 10 points
  t->headingFont = static_cast<std::uint16_t>(arial(336));
  for (int c = 0; c < 4; ++c) {
    ReportColumn& column = t->columns[c];
    column.columnId = kColumns[c];
    column.width = grown ? 0 : kWidths[c];
    column.spaceBefore = c == 0 ? 0 : 1200;
    column.defaultFont = static_cast<std::uint16_t>(font);
    ReportColumn_SetHead(&column, c == 0 ? "Name" : c == 2 ? "Place" : "Date");
  }
  r.table = t;
  return r;
}

void BM_Build(benchmark::State& state) {
  const auto people = static_cast<std::uint32_t>(state.range(0));
  Report& r = TheReport(people, state.range(1) != 0);
  for (auto _ : state) {
    r.table->rowCount = 0;  // counted again, as a first build does
    benchmark::DoNotOptimize(r.table->cb.BuildPages(r.table));
  }
  state.counters["rows"] = r.table->rowCount;
  state.counters["pages"] = r.table->pageCount;
  state.counters["page_bytes"] = static_cast<double>(r.table->pageCapacity) * sizeof(ReportPage);
}
BENCHMARK(BM_Build)
    ->ArgNames({"people", "grown"})
    ->Args({100000, 0})
    ->Args({100000, 1})
    ->Args({1000000, 0})
    ->Args({1000000, 1})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

void BM_DrawPage(benchmark::State& state) {
  const auto people = static_cast<std::uint32_t>(state.range(0));
  Report& r = TheReport(people, false);
  if (r.table->pagesBuilt == 0) r.table->cb.BuildPages(r.table);
  HDC dc = CreateCompatibleDC(nullptr);
  HBITMAP bitmap = CreateCompatibleBitmap(nullptr, 850, 1100);
  SelectObject(dc, bitmap);
  G32Device* device = G32_AllocateDC(dc);
  View_SetMapMode(device, 10000);
  Font_ResetObjects();
  r.view.dc = device;
  r.view.pageRect = {0, 0, 20400, 26400};
  DrawCtx ctx{};
  DrawCtx_Begin(&ctx, device, device, 1, nullptr, 0);
  std::mt19937 random(5);
  for (auto _ : state) {
    const auto page = static_cast<std::uint16_t>(1 + random() % r.table->pageCount);
    r.table->cb.DrawPage(r.table, page, &ctx);
  }
  DrawCtx_End(&ctx);
  r.view.dc = nullptr;
  G32_FreeDC(device);
  DeleteDC(dc);
  DeleteObject(bitmap);
  state.counters["pages"] = r.table->pageCount;
}
BENCHMARK(BM_DrawPage)->ArgName("people")->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);

}  // namespace
