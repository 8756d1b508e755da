// The Search Expert of the archive-CD viewer in the running program: gvx starts on the headless
// display with a generated family file of 100,000 individuals.
//   OpenListAndPrefix: the Search Expert opened for the viewer of an archive CD, "Someone in my
//     family file" pressed, its individuals list shown (the whole name index) and three letters
//     of a surname from the middle of the list typed into the scroll-to-name field, to the
//     dialog painted with the list at that name.
// The generated file is kept in $TMPDIR/gvx_bench_search_expert* between runs.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "app/kithseekcd/dialogs/search_expert.h"
#include "app/kithseekcd/engine/ks_view_record.h"
#include "app/shell/frame/frame_state.h"
#include "app/shell/vlist/ind_ctrl.h"
#include "bench/family_gen.h"
#include "bench/gvx_session.h"
#include "platform/win/dialog.h"
#include "platform/win/focus.h"
#include "platform/win/message_box.h"
#include "platform/win/message_queue.h"
#include "platform/win/paint.h"
#include "platform/win/window.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr std::uint32_t kPeople = 100000;
constexpr int kOpens = 10;

struct Samples {
  const char* failed = "the file did not open";
  std::vector<double> times;
};

void Press(HWND dialog, int id) { PostMessage(dialog, WM_COMMAND, static_cast<WPARAM>(id), 0); }

void measure(HWND main, Samples& s) {
  FrameDoc* doc = Frame_GetDoc(main);
  if (doc == nullptr || doc->file == nullptr) {
    s.failed = "the frame has no file";
    return;
  }
  // The viewer's record as an archive CD leaves it: the Search Expert reads the frame's file
  // through it and names the CD.
  static KsViewRecord viewer;
  ArchCD_Init(&viewer, doc);
  viewer.windowMode = kKsModeArchive;
  std::snprintf(viewer.cdTitle, sizeof viewer.cdTitle, "%s", "Census");
  const std::vector<const char*>& surnames = FamilyGen_Surnames();
  const std::string prefix = std::string(surnames[surnames.size() / 2]).substr(0, 3);
  bool listed = true;
  for (int open = 0; open < kOpens; ++open) {
    Clock::time_point t0;
    BenchGvx_Script({[&] { Press(GetActiveWindow(), kKsExpertFirstChoice); }, [] {},
                     [&] {
                       HWND dialog = GetActiveWindow();
                       SetDlgItemText(dialog, kKsExpertNameField, prefix.c_str());
                       // The dialog and every control of it painted, the list's rows included.
                       RedrawWindow(dialog, nullptr, nullptr, RDW_UPDATENOW | RDW_ALLCHILDREN);
                       s.times.push_back(std::chrono::duration<double>(Clock::now() - t0).count());
                       if (!IsWindowVisible(GetDlgItem(dialog, kKsExpertList)) ||
                           IndCtrl_GetSelected(GetDlgItem(dialog, kKsExpertList)) == 0) {
                         listed = false;
                       }
                       Press(dialog, IDCANCEL);
                     }});
    t0 = Clock::now();
    KsSearchExpert_Run(main, &viewer);
  }
  s.failed = listed ? nullptr : "the list showed nobody";
}

const Samples& Measured() {
  static const Samples samples = [] {
    Samples s;
    const std::string path = FamilyGen_ProgramFile("gvx_bench_search_expert", kPeople);
    set_message_box_answerer([](HWND, LPCSTR, LPCSTR, UINT) { return IDOK; });
    if (!BenchGvx_MeasureWithFamilyPage(path, [&](HWND main) { measure(main, s); })) {
      s.failed = "the file did not open";
    }
    set_message_box_answerer(nullptr);
    return s;
  }();
  return samples;
}

void BM_OpenListAndPrefix(benchmark::State& state) {
  const Samples& s = Measured();
  if (s.failed != nullptr || s.times.empty()) {
    state.SkipWithError(s.failed != nullptr ? s.failed : "nothing was measured");
    return;
  }
  Bench_ReportTimes(state, s.times);
}
BENCHMARK(BM_OpenListAndPrefix)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(kOpens);

}  // namespace
