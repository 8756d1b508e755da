// The calendar on the generated 100,000-person family file (bench/family_gen.h): every
// individual's birthday and every marriage's anniversary, on letter pages at 100 %.
//   BuildEvents      the event list of everybody (group 1): birthdays, anniversaries, the date
//                    file's entries (none here).
//   LayoutYear       the twelve months laid out: grid geometry, then every month's pages with
//                    the show test and the wording of each event, continuation pages for the
//                    crowded days (a file this size fills several pages a month).
//   LayoutYearAgain  the same laid out again with nothing changed: the wordings are kept.
//   DrawPage         one page drawn at random on a 100 % screen image.
// Counters: events, pages, a digest of the pages' first events and one of their laid lines.
// The generated files are the benchmarks' shared ones ($TMPDIR/gvx_bench_names).
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <random>

#include "app/records/fact_display.h"
#include "app/records/field_text.h"
#include "app/records/keywords.h"
#include "app/reports/calendar/calendar.h"
#include "app/shell/frame/frame_state.h"
#include "app/shell/view_kind_ids.h"
#include "app/store/family_file.h"
#include "app/store/transaction.h"
#include "app/views/boxes/box_text.h"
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

constexpr std::uint32_t kPeople = 100000;
constexpr std::int32_t kPageWidth = 19200, kPageHeight = 24000;

struct Calendar {
  FrameDoc doc{};
  ViewState view{};
  CalendarRecord cal;
};

// A screen image of a letter page at 100 %, measured and drawn on as the views are.
struct Canvas {
  Canvas() {
    dc = CreateCompatibleDC(nullptr);
    bitmap = CreateCompatibleBitmap(nullptr, 850, 1100);
    SelectObject(dc, bitmap);
    device = G32_AllocateDC(dc);
    View_SetMapMode(device, 10000);
    DrawCtx_Begin(&ctx, device, device, 1, nullptr, 0);
  }
  ~Canvas() {
    DrawCtx_End(&ctx);
    G32_FreeDC(device);
    DeleteDC(dc);
    DeleteObject(bitmap);
  }
  HDC dc;
  HBITMAP bitmap;
  G32Device* device;
  DrawCtx ctx{};
};

Calendar& TheCalendar() {
  static Calendar* c = [] {
    FamilyGen_Init();
    FldValue_RegisterCallbacks();
    Fact_LoadNames();
    Fact_InitBuffers();
    FactText_InitBuffer();
    FieldText_InitModule();
    Draw_Init();
    auto* made = new Calendar;
    made->doc.file = DB_OpenPath(FamilyGen_SharedFile(kPeople).c_str(), nullptr);
    // Closed at exit: a file left open reads as unclean to the next run, which then refuses it.
    std::atexit([] {
      Txn_RollBack(TheCalendar().doc.file);
      DB_Close(TheCalendar().doc.file);
    });
    View_InitState(&made->view, kViewKindCalendar, &made->doc);
    made->view.pageMode = 1;
    View_LoadItems(&made->view, 0);
    made->cal.view = &made->view;
    made->cal.file = made->doc.file;
    made->cal.year = 2026;
    made->cal.month = kCalAllMonths;
    made->cal.flags = kCalShowBirthdays | kCalShowAnniversaries | kCalShowAges;
    return made;
  }();
  return *c;
}

void Layout(Calendar& c, Canvas& canvas) {
  Calendar_Layout(&c.cal, &canvas.ctx, POINT{0, 0}, kPageWidth, kPageHeight);
}

void BM_BuildEvents(benchmark::State& state) {
  Calendar& c = TheCalendar();
  for (auto _ : state) Calendar_BuildEvents(&c.cal);
  state.counters["events"] = static_cast<double>(c.cal.events.size() - 1);
}
BENCHMARK(BM_BuildEvents)->Unit(benchmark::kMillisecond);

// A digest of every page's first event per day, so that a change to the layout's speed can be
// seen to leave the pages as they were.
double PagesDigest(const Calendar& c) {
  std::uint32_t h = 2166136261u;
  for (const CalendarDayRow& row : c.cal.pages) {
    for (const std::uint32_t cell : row) h = (h ^ cell) * 16777619u;
  }
  return static_cast<double>(h);
}

// A digest of what the pages show: every event's shown bit, then each cell's laid lines (their
// texts, widths and heights) page by page, laid out as the drawing lays them.
double LinesDigest(Calendar& c, Canvas& canvas) {
  std::uint32_t h = 2166136261u;
  auto mix = [&h](std::uint32_t v) { h = (h ^ v) * 16777619u; };
  for (const CalendarEvent& e : c.cal.events) mix(e.word & 7u);
  const std::uint32_t current = c.cal.page;
  for (std::uint32_t p = 1; p <= c.cal.pages.size(); ++p) {
    c.cal.page = p;
    const CalendarMonth m = Calendar_PageMonth(&c.cal);
    for (std::uint32_t i = 0; i < m.days; ++i) {
      std::uint32_t laid = 0;
      mix(Calendar_CellText(&c.cal, &canvas.ctx, c.cal.pages[p - 1], i, false,
                            m.days == 28 && i == 27, false, POINT{0, 0}, &laid));
      const BoxLineSet* set = BoxText_GetWork();
      mix(set->count);
      mix(static_cast<std::uint32_t>(set->cut));
      for (std::uint16_t k = 0; k < set->count; ++k) {
        const BoxLine& l = set->lines[k];
        for (std::uint16_t j = 0; j < l.length; ++j) mix(static_cast<unsigned char>(l.text[j]));
        mix(static_cast<std::uint32_t>(l.width));
        mix(static_cast<std::uint32_t>(l.height));
      }
    }
  }
  c.cal.page = current;
  return static_cast<double>(h);
}

void BM_LayoutYear(benchmark::State& state) {
  Calendar& c = TheCalendar();
  if (c.cal.events.size() <= 1) Calendar_BuildEvents(&c.cal);
  Canvas canvas;
  for (auto _ : state) {
    // Every event worded afresh, as after an edit of the file.
    c.cal.wordings.clear();
    Layout(c, canvas);
  }
  state.counters["events"] = static_cast<double>(c.cal.events.size() - 1);
  state.counters["pages"] = static_cast<double>(c.cal.pages.size());
  const double pages = PagesDigest(c), lines = LinesDigest(c, canvas);
  state.counters["digest"] = pages;
  state.counters["lines"] = lines;
  // The counters round to six figures: the label gives both digests whole.
  char label[64];
  std::snprintf(label, sizeof label, "pages %08x lines %08x", static_cast<unsigned>(pages),
                static_cast<unsigned>(lines));
  state.SetLabel(label);
}
BENCHMARK(BM_LayoutYear)->Unit(benchmark::kMillisecond);

// The twelve months laid out again with nothing changed (another page size, a printer): the
// events' wordings are those of the layout before.
void BM_LayoutYearAgain(benchmark::State& state) {
  Calendar& c = TheCalendar();
  if (c.cal.events.size() <= 1) Calendar_BuildEvents(&c.cal);
  Canvas canvas;
  Layout(c, canvas);
  for (auto _ : state) Layout(c, canvas);
  state.counters["pages"] = static_cast<double>(c.cal.pages.size());
  state.counters["digest"] = PagesDigest(c);
}
BENCHMARK(BM_LayoutYearAgain)->Unit(benchmark::kMillisecond);

void BM_DrawPage(benchmark::State& state) {
  Calendar& c = TheCalendar();
  if (c.cal.events.size() <= 1) Calendar_BuildEvents(&c.cal);
  Canvas canvas;
  Layout(c, canvas);
  Font_ResetObjects();
  std::mt19937 random(7);
  for (auto _ : state) {
    c.cal.page = 1 + static_cast<std::uint32_t>(random() % c.cal.pages.size());
    Calendar_PaintPage(&c.cal, &canvas.ctx);
  }
  state.counters["pages"] = static_cast<double>(c.cal.pages.size());
}
BENCHMARK(BM_DrawPage)->Unit(benchmark::kMillisecond);

}  // namespace
