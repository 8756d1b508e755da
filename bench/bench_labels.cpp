// The labels and cards and the calendar in the running program: gvx starts on the headless
// display with a generated family file of 100,000 individuals.
//   LabelsFirstPage:  one label per household of everybody, from the view command to its first
//                     sheet painted: the household entries, the sheet's pages and the paint.
//   LabelEntries:     the household entries alone.
//   CalendarYear:     the calendar of all twelve months of everybody, from the view command to
//                     its first page painted: the event list, the months laid out, the paint.
// Counters: labels and sheets, events and calendar pages.
// The generated file is kept in $TMPDIR/gvx_bench_labels between runs.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "app/names/style_access.h"
#include "app/program/frame/view_switch.h"
#include "app/records/ind_group.h"
#include "app/records/ind_record.h"
#include "app/reports/calendar/calendar_view.h"
#include "app/reports/labels/label_entries.h"
#include "app/reports/labels/labels_view.h"
#include "app/shell/frame/frame_state.h"
#include "app/shell/view_kind_ids.h"
#include "app/store/style_keys.h"
#include "app/views/window/view_kinds.h"
#include "app/views/window/view_window.h"
#include "bench/family_gen.h"
#include "bench/gvx_session.h"
#include "platform/win/message_box.h"
#include "platform/win/paint.h"
#include "platform/win/window.h"

namespace {

constexpr std::uint32_t kPeople = 100000;
constexpr int kSamples = 5;

struct Samples {
  bool shown = false;
  const char* failed = "the file did not open";
  std::uint32_t labels = 0, sheets = 0, events = 0, months = 0;
  std::vector<double> labels_first, entries, calendar;
};

void paint(HWND view) {
  InvalidateRect(view, nullptr, TRUE);
  UpdateWindow(view);
}

void put(FamilyFile* file, std::uint16_t set, StyleKey key, std::uint32_t value) {
  Style_SetValue(file, Style_GetSet(file, set), 0, 0, key, value, 0);
}

double shown_in(HWND main, int kind) {
  Frame_SwitchView(main, kViewKindFamilyPage, true, false, false, true, false);
  BenchGvx_Pump();
  return Bench_Timed([&] {
    Frame_SwitchView(main, kind, true, false, false, true, false);
    paint(Frame_GetViewWnd(main));
  });
}

void measure(HWND main, Samples& s) {
  set_message_box_answerer([](HWND, LPCSTR, LPCSTR, UINT) { return IDOK; });
  FamilyFile* file = Frame_GetFile(main);
  if (file == nullptr) return;
  put(file, kLabelsSet, kStyleKeyLabelOption, kLabelHousehold);
  put(file, kCalendarSet, kStyleKeyCalendarMonth, 0);
  put(file, kCalendarSet, kStyleKeyItemField + 1, kCalItemBirthdays);
  put(file, kCalendarSet, kStyleKeyItemField + 2, kCalItemAnniversaries);
  put(file, kCalendarSet, kStyleKeyItemField + 3, 0);
  put(file, kCalendarSet, kStyleKeyCalendarLiving, 0);
  Frame_SetSelection(main, Ind_Limit(file) / 2, 0);
  for (int i = 0; i < kSamples; ++i)
    s.labels_first.push_back(shown_in(main, kViewKindLabelsAndCards));
  LabelsView* l = LabelsView_Record(Frame_GetViewWnd(main));
  s.failed = "the labels were not shown";
  if (l == nullptr || l->table == nullptr) return;
  s.labels = l->entryCount;
  s.sheets = l->table->pageCount;
  std::vector<LabelEntry> entries;
  for (int i = 0; i < kSamples; ++i) {
    s.entries.push_back(
        Bench_Timed([&] { LabelEntries_Build(file, &l->head, &entries, kGroupEverybody); }));
  }
  for (int i = 0; i < kSamples; ++i) s.calendar.push_back(shown_in(main, kViewKindCalendar));
  CalendarView* c = CalendarView_Record(Frame_GetViewWnd(main));
  s.failed = "the calendar was not shown";
  if (c == nullptr) return;
  s.events = static_cast<std::uint32_t>(c->cal->events.size() - 1);
  s.months = static_cast<std::uint32_t>(c->cal->pages.size());
  s.shown = true;
}

Samples RunProgram(const std::string& path) {
  Samples s;
  // What the program says while it opens the file is the reason a run fails.
  static std::string said;
  set_message_box_answerer([](HWND, LPCSTR text, LPCSTR, UINT) {
    said = text != nullptr ? text : "";
    return IDOK;
  });
  if (!BenchGvx_MeasureProgram(path, [&](HWND main) { measure(main, s); })) {
    s.failed = said.empty() ? "the file did not open" : said.c_str();
  }
  return s;
}

const Samples& Measured() {
  static const Samples samples = RunProgram(FamilyGen_ProgramFile("gvx_bench_labels", kPeople));
  return samples;
}

void Report(benchmark::State& state, const std::vector<double> Samples::*which) {
  const Samples& s = Measured();
  const std::vector<double>& times = s.*which;
  if (!s.shown || times.empty()) {
    state.SkipWithError(s.failed);
    return;
  }
  Bench_ReportTimes(state, times);
  state.counters["labels"] = static_cast<double>(s.labels);
  state.counters["sheets"] = static_cast<double>(s.sheets);
  state.counters["events"] = static_cast<double>(s.events);
  state.counters["calendar_pages"] = static_cast<double>(s.months);
}

void BM_LabelsFirstPage(benchmark::State& state) { Report(state, &Samples::labels_first); }
void BM_LabelEntries(benchmark::State& state) { Report(state, &Samples::entries); }
void BM_CalendarYear(benchmark::State& state) { Report(state, &Samples::calendar); }
BENCHMARK(BM_LabelsFirstPage)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(kSamples);
BENCHMARK(BM_LabelEntries)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(kSamples);
BENCHMARK(BM_CalendarYear)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(kSamples);

}  // namespace
