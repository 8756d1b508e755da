// The Kithseek report's items-to-display dialog in the running program: gvx starts on the
// headless display with a generated family file of 100,000 individuals, on the real Family Page.
//   VolumeChooserOpen: "Choose Collections..." pressed in the dialog over a report's volume table
//     of 4,095 listed volumes, to the data-collection chooser's first paint (its lists built and
//     sorted, the online volume first).
//   IncludeChooserOpen: "Choose Individuals..." pressed in the dialog, to the include dialog's
//     first paint over the 100,000 (its chosen group made from the common group first).
// The generated file is kept in $TMPDIR/gvx_bench_ks_dialogs* between runs.
#include <benchmark/benchmark.h>

#include <chrono>
#include <string>
#include <vector>

#include "app/kithseek/dialogs/ks_dialogs.h"
#include "app/kithseek/ks_volume.h"
#include "app/kithseek/model/ks_model.h"
#include "app/kithseek/tests/support/volume_fixture.h"
#include "app/names/style_set.h"
#include "app/shell/frame/frame_state.h"
#include "app/store/family_file.h"
#include "bench/family_gen.h"
#include "bench/gvx_session.h"
#include "platform/win/button.h"
#include "platform/win/dialog.h"
#include "platform/win/focus.h"
#include "platform/win/message_box.h"
#include "platform/win/message_queue.h"
#include "platform/win/paint.h"
#include "platform/win/window.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr std::uint32_t kPeople = 100000;
constexpr int kOpens = 5;

struct Samples {
  bool shown = false;
  const char* failed = "the file did not open";
  std::vector<double> volumes, individuals;
};

double Since(Clock::time_point t0) {
  return std::chrono::duration<double>(Clock::now() - t0).count();
}

void Press(HWND dialog, int id) {
  PostMessage(dialog, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED),
              reinterpret_cast<LPARAM>(GetDlgItem(dialog, id)));
}

// Opens the items-to-display dialog, presses `button` in it and times until the dialog that
// opens has painted; that one is cancelled, then the items dialog.
bool time_chooser(HWND main, FamilyFile* file, KsVolumeTable* volumes, KsModel* model, int button,
                  std::vector<double>* times) {
  bool opened = true;
  for (int open = 0; open < kOpens; ++open) {
    Clock::time_point t0;
    HWND items = nullptr;
    // Each step is posted before the one ahead of it runs: the empty steps let a press that a
    // step posts be handled before the next step.
    BenchGvx_Script({[&] {
                       items = GetActiveWindow();
                       t0 = Clock::now();
                       Press(items, button);
                     },
                     [] {},
                     [&] {
                       HWND chooser = GetActiveWindow();
                       UpdateWindow(chooser);
                       times->push_back(Since(t0));
                       // A chooser that did not open leaves the items dialog in front.
                       if (chooser == items) opened = false;
                       Press(chooser, IDCANCEL);
                     },
                     [] {}, [&] { Press(GetActiveWindow(), IDCANCEL); }});
    KsDlg_DisplayOptions(main, Style_GetSet(file, kKsSetReport), kKsSetReport, file, volumes,
                         model, Frame_GetDoc(main));
  }
  return opened;
}

void measure(HWND main, Samples& s) {
  set_message_box_answerer([](HWND, LPCSTR, LPCSTR, UINT) { return IDOK; });
  FamilyFile* file = Frame_GetFile(main);
  s.failed = "the frame has no file";
  if (file == nullptr) return;
  TestTable table;
  TestVolumeTable(&table.t, TestVolumes(kKsVolMaxCount));
  KsModel model;
  KsModel_Construct(&model);
  KsModel_Attach(&model, nullptr, &table.t, file);
  const bool opened =
      time_chooser(main, file, &table.t, &model, kKsChooseVolumes, &s.volumes) &&
      time_chooser(main, file, &table.t, &model, kKsChooseIndividuals, &s.individuals);
  KsModel_Destruct(&model);
  set_message_box_answerer(nullptr);
  s.failed = opened ? nullptr : "a chooser did not open";
  s.shown = opened;
}

const Samples& Measured() {
  static const Samples samples = [] {
    Samples s;
    const std::string path = FamilyGen_ProgramFile("gvx_bench_ks_dialogs", kPeople);
    if (!BenchGvx_MeasureWithFamilyPage(path, [&](HWND main) { measure(main, s); })) {
      s.failed = "the file did not open";
    }
    return s;
  }();
  return samples;
}

void Report(benchmark::State& state, const std::vector<double> Samples::*which) {
  const Samples& s = Measured();
  const std::vector<double>& times = s.*which;
  if (!s.shown || times.empty()) {
    state.SkipWithError(s.failed != nullptr ? s.failed : "nothing was measured");
    return;
  }
  Bench_ReportTimes(state, times);
}

void BM_VolumeChooserOpen(benchmark::State& state) { Report(state, &Samples::volumes); }
void BM_IncludeChooserOpen(benchmark::State& state) { Report(state, &Samples::individuals); }
BENCHMARK(BM_VolumeChooserOpen)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(kOpens);
BENCHMARK(BM_IncludeChooserOpen)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(kOpens);

}  // namespace
