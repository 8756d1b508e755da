// The Kithseek report view in the running program: gvx starts on the headless display with a
// generated family file of 100,000 individuals whose report holds 1,000,000 matches (ten an
// individual over twenty data collections, all of five stars).
//   FirstSwitch: View > Kithseek Report from the Family Page until the view has painted (the
//     report opened, its lines built and its pages laid out).
//   SecondSwitch: back to the Family Page and to the report again (the lines the view left are
//     restored).
//   Repaint: the shown screenful painted again.
//   PdfExport: a report of the first 6,000 individuals' matches (about 1,000 pages) printed to a
//     PDF file (its pages in the "pages" counter).
// The generated file is kept in $TMPDIR/gvx_bench_ks_view* between runs.
#include <benchmark/benchmark.h>

#include <chrono>
#include <string>
#include <vector>

#include "app/kithseek/ks_file.h"
#include "app/kithseek/ks_file_hooks.h"
#include "app/kithseek/ks_match.h"
#include "app/kithseek/ks_stars_hooks.h"
#include "app/kithseek/tests/support/volume_fixture.h"
#include "app/kithseek/view/ks_report_view.h"
#include "app/program/frame/view_switch.h"
#include "app/shell/frame/frame_state.h"
#include "app/shell/view_kind_ids.h"
#include "app/store/family_file.h"
#include "app/store/transaction.h"
#include "app/store/undo_steps.h"
#include "app/views/print/pdf_export.h"
#include "app/views/window/view_kinds.h"
#include "bench/family_gen.h"
#include "bench/gvx_session.h"
#include "bench/work_files.h"
#include "platform/win/message_box.h"
#include "platform/win/paint.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr std::uint32_t kPeople = 100000;
constexpr std::uint32_t kPerPerson = 10;
constexpr std::uint32_t kVolumes = 20;
constexpr int kRuns = 5;
constexpr int kPdfRuns = 3;
// The printed report: the matches of this many individuals fill about 1,000 pages.
constexpr std::uint32_t kPdfPeople = 6000;

struct Samples {
  bool shown = false;
  const char* failed = "the file did not open";
  std::vector<double> first, second, repaint, pdf;
  std::uint32_t pages = 0;
};

double Since(Clock::time_point t0) {
  return std::chrono::duration<double>(Clock::now() - t0).count();
}

// The report a search of every individual would leave, written into the open file.
void write_report(FamilyFile* file, std::uint32_t people) {
  TestTable volumes;
  std::vector<TestVolume> v = TestVolumes(kVolumes);
  for (std::uint32_t k = 0; k < kVolumes; ++k) v[k].flags = k < 10 ? "12" : "1";
  TestVolumeTable(&volumes.t, v);
  KsFile ks;
  KsFile_Construct(&ks);
  KsFile_Open(&ks, file, &volumes.t, 1, kKsOpenAll);
  for (std::uint32_t p = 1; p <= people; ++p) {
    for (std::uint32_t m = 0; m < kPerPerson; ++m) {
      const std::uint32_t volume = 1 + (p * 7 + m * 3) % kVolumes;
      const std::uint32_t record = volume <= 10 ? 1 + (p * 31 + m * 977) % 250000 : 0;
      KsFile_AddMatch(&ks, p, volume, 0, 0, record, "Anna", "Berg");
    }
  }
  for (std::uint32_t n = KsFile_NextMatch(&ks, kKsNoMatch); n != kKsNoMatch;
       n = KsFile_NextMatch(&ks, n)) {
    *KsFile_MatchWord(&ks, n) |= 14u << kKsWordScoreShift;
  }
  KsFile_SetHeader32(&ks, kKsHdrMethodSearchSize, people);
  Undo_Begin(file, 0);
  KsFile_Rewrite(&ks);
  KsFile_Close(&ks);
  DB_Commit(file);
}

double switch_to(HWND main, int kind) {
  const Clock::time_point t0 = Clock::now();
  Frame_SwitchView(main, kind, true, true, true, true, true);
  BenchGvx_Pump();
  if (FrameState* state = Frame_GetState(main); state != nullptr && state->view_window) {
    UpdateWindow(state->view_window);
  }
  return Since(t0);
}

void measure(HWND main, Samples& s) {
  set_message_box_answerer([](HWND, LPCSTR, LPCSTR, UINT) { return IDOK; });
  FamilyFile* file = Frame_GetFile(main);
  FrameState* state = Frame_GetState(main);
  s.failed = "the frame has no file";
  if (file == nullptr || state == nullptr) return;
  write_report(file, kPeople);
  s.failed = "the report view did not open";
  for (int run = 0; run < kRuns; ++run) {
    switch_to(main, kViewKindFamilyPage);
    // A first switch: no lines kept from before.
    if (std::vector<std::uint8_t>* saved =
            KsReportView_SavedLines(&state->current, kViewKindKithseekReport)) {
      saved->clear();
    }
    s.first.push_back(switch_to(main, kViewKindKithseekReport));
    if (state->view != kViewKindKithseekReport) return;
    switch_to(main, kViewKindFamilyPage);
    s.second.push_back(switch_to(main, kViewKindKithseekReport));
    HWND view = state->view_window;
    const Clock::time_point t0 = Clock::now();
    InvalidateRect(view, nullptr, TRUE);
    UpdateWindow(view);
    s.repaint.push_back(Since(t0));
  }
  // The report of fewer individuals, about 1,000 pages, printed.
  switch_to(main, kViewKindFamilyPage);
  Undo_Begin(file, 0);
  KsReport_Delete(file);
  DB_Commit(file);
  write_report(file, kPdfPeople);
  if (std::vector<std::uint8_t>* saved =
          KsReportView_SavedLines(&state->current, kViewKindKithseekReport)) {
    saved->clear();
  }
  switch_to(main, kViewKindKithseekReport);
  KsReportViewState* record = KsReportView_Record(state->view_window);
  if (record == nullptr || record->session == nullptr || record->session->table == nullptr) return;
  s.pages = record->session->table->pageCount;
  const std::string pdf = Bench_Folder("gvx_bench_ks_view") + "/report.pdf";
  for (int run = 0; run < kPdfRuns; ++run) {
    const Clock::time_point t0 = Clock::now();
    if (Pdf_ExportFile(&record->head, pdf.c_str()) == 0) {
      s.failed = "the PDF was not written";
      return;
    }
    s.pdf.push_back(Since(t0));
  }
  // The kept file goes back to having no report, so that the next run opens it without the
  // report's update reminder.
  switch_to(main, kViewKindFamilyPage);
  Undo_Begin(file, 0);
  KsReport_Delete(file);
  DB_Commit(file);
  set_message_box_answerer(nullptr);
  s.failed = nullptr;
  s.shown = true;
}

const Samples& Measured() {
  static const Samples samples = [] {
    Samples s;
    const std::string path = FamilyGen_ProgramFile("gvx_bench_ks_view", kPeople);
    if (!BenchGvx_MeasureWithFamilyPage(path, [&](HWND main) { measure(main, s); })) {
      s.failed = "the file did not open";
    }
    return s;
  }();
  return samples;
}

void Report(benchmark::State& state, const std::vector<double> Samples::*which,
            bool pages = false) {
  const Samples& s = Measured();
  const std::vector<double>& times = s.*which;
  if (!s.shown || times.empty()) {
    state.SkipWithError(s.failed != nullptr ? s.failed : "nothing was measured");
    return;
  }
  Bench_ReportTimes(state, times);
  if (pages) state.counters["pages"] = s.pages;
}

void BM_FirstSwitch(benchmark::State& state) { Report(state, &Samples::first); }
void BM_SecondSwitch(benchmark::State& state) { Report(state, &Samples::second); }
void BM_Repaint(benchmark::State& state) { Report(state, &Samples::repaint); }
void BM_PdfExport(benchmark::State& state) { Report(state, &Samples::pdf, true); }
BENCHMARK(BM_FirstSwitch)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(kRuns);
BENCHMARK(BM_SecondSwitch)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(kRuns);
BENCHMARK(BM_Repaint)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(kRuns);
BENCHMARK(BM_PdfExport)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(kPdfRuns);

}  // namespace
