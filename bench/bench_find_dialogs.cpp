// The find dialogs in the running program: gvx starts on the headless display with a generated
// family file of 1,000,000 individuals, on the real Family Page.
//   FindNextDense: Find next in Edit > Find Individual over a surname that one individual in
//     about a hundred has, each press to the match shown on the Family Page and painted.
//   IncludeDialogOpen: the individuals-to-include dialog from its call to its first paint (both
//     lists over the million).
//   IncludeEverybody: ">>" in that dialog: everybody marked and included, both lists painted.
//   RelationshipMillion: the relationship calculator's result for a pair of individuals picked
//     at random (most pairs are strangers; some are blood relatives, in-laws or of a partner's
//     side, whose answers come from where the two individuals' ancestors meet).
//   RelationshipHundredThousand: the same over a generated file of 100,000 individuals.
//   RelationshipNearMillion, RelationshipNearHundredThousand: the same for a pair of near
//     relatives (up to four generations up from a random individual and as many down).
// Counters: matches_per_1000 (how dense the surname is among the individuals stepped over);
// related_pairs (of the relationship figures' pairs, those with a common relative or a
// marriage between their families).
// The generated files are kept in $TMPDIR/gvx_bench_find_dialogs* between runs.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "app/records/ind_group.h"
#include "app/records/ind_record.h"
#include "app/shell/frame/frame_state.h"
#include "app/shell/frame/search_context.h"
#include "app/shell/view_kind_ids.h"
#include "app/sources/finddlg/find_dialog.h"
#include "app/sources/finddlg/ind_include.h"
#include "app/sources/finddlg/rel_calc.h"
#include "app/store/family_file.h"
#include "app/store/transaction.h"
#include "bench/family_gen.h"
#include "bench/gvx_session.h"
#include "platform/win/button.h"
#include "platform/win/dialog.h"
#include "platform/win/focus.h"
#include "platform/win/message_box.h"
#include "platform/win/message_queue.h"
#include "platform/win/paint.h"
#include "platform/win/window.h"
#include "wrapper/osprintf.h"
#include "wrapper/string_res.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr std::uint32_t kPeople = 1000000;
constexpr std::uint32_t kSmallPeople = 100000;
constexpr int kFindSteps = 200;
constexpr int kIncludeOpens = 5;
constexpr int kPairs = 40;
constexpr int kCmdFind = 125;

struct Samples {
  bool shown = false;
  const char* failed = "the file did not open";
  double matchesPer1000 = 0;
  std::vector<double> findNext, includeOpen, includeAll, relMillion, relSmall, nearMillion,
      nearSmall;
  int relatedMillion = 0;
  int relatedSmall = 0;
  int relatedNearMillion = 0;
  int relatedNearSmall = 0;
};

double Since(Clock::time_point t0) {
  return std::chrono::duration<double>(Clock::now() - t0).count();
}

void Press(HWND dialog, int id) {
  SendMessage(dialog, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED),
              reinterpret_cast<LPARAM>(GetDlgItem(dialog, id)));
}

void measure_find(HWND main, Samples& s) {
  SearchContext* search = nullptr;
  Frame_GetSearchContext(main, &search);
  s.failed = "the find dialog did not open";
  if (search == nullptr) return;
  SendMessage(main, WM_COMMAND, kCmdFind, 0);
  BenchGvx_Pump();
  HWND dialog = search->dialog;
  if (dialog == nullptr) return;
  // The generator's first surname: one of its list, spread evenly over the file.
  SetDlgItemText(dialog, kFindNameEdit, FamilyGen_Surnames()[0]);
  BenchGvx_Pump();
  std::uint32_t first = 0;
  std::uint32_t last = 0;
  for (int i = 0; i < kFindSteps; ++i) {
    s.findNext.push_back(Bench_Timed([&] {
      Press(dialog, kFindNext);
      BenchGvx_Pump();
      UpdateWindow(main);
    }));
    if (i == 0) first = search->criteria.current;
    last = search->criteria.current;
  }
  if (last > first) s.matchesPer1000 = 1000.0 * (kFindSteps - 1) / (last - first);
  Press(dialog, IDCANCEL);
  BenchGvx_Pump();
  s.failed = nullptr;
}

void measure_include(HWND main, FamilyFile* file, Samples& s) {
  SearchContext* search = nullptr;
  Frame_GetSearchContext(main, &search);
  for (int open = 0; open < kIncludeOpens; ++open) {
    Group_Clear(file, kGroupCommon);
    const auto t0 = Clock::now();
    BenchGvx_Script({[&] {
      HWND dialog = GetActiveWindow();
      UpdateWindow(dialog);
      s.includeOpen.push_back(Since(t0));
      if (open == 0) {
        s.includeAll.push_back(Bench_Timed([&] {
          Press(dialog, kIndIncAddAll);
          UpdateWindow(dialog);
        }));
      }
      Press(dialog, IDCANCEL);
    }});
    IndIncDlg_Run(main, Frame_GetDoc(main), 0, 0, search, kGroupCommon, 0, 0);
  }
  Group_Clear(file, kGroupCommon);
}

// near: the second of each pair a near relative of the first.
std::vector<double> measure_relationships(FamilyFile* file, bool near, int* related) {
  std::vector<double> times;
  std::mt19937 rng(20261220);
  FamilyRng walk(20261220);
  const std::uint32_t limit = Ind_Limit(file);
  std::uniform_int_distribution<std::uint32_t> pick(1, limit > 1 ? limit - 1 : 1);
  for (int i = 0; i < kPairs; ++i) {
    const std::uint32_t a = pick(rng);
    const std::uint32_t b = near ? FamilyGen_NearRelative(file, a, walk) : pick(rng);
    RelCalcResult result;
    times.push_back(Bench_Timed([&] { result = RelCalc_Calculate(file, a, b); }));
    benchmark::DoNotOptimize(result.relationship.data());
    const std::string strangers =
        osprintf_string(String_Load(kStrRelCalcNone), RelCalc_NameText(file, a).c_str(),
                        RelCalc_NameText(file, b).c_str());
    if (a != b && result.relationship != strangers) ++*related;
  }
  return times;
}

void measure(HWND main, const std::string& small, Samples& s) {
  set_message_box_answerer([](HWND, LPCSTR, LPCSTR, UINT) { return IDOK; });
  FamilyFile* file = Frame_GetFile(main);
  s.failed = "the frame has no file";
  if (file == nullptr) return;
  Frame_SetSelection(main, 1, 0);
  measure_find(main, s);
  if (s.failed != nullptr) return;
  measure_include(main, file, s);
  s.relMillion = measure_relationships(file, false, &s.relatedMillion);
  s.nearMillion = measure_relationships(file, true, &s.relatedNearMillion);
  // The smaller file beside the open one, for the figure the calculator has at 100,000.
  if (FamilyFile* other = DB_OpenPath(small.c_str(), nullptr)) {
    s.relSmall = measure_relationships(other, false, &s.relatedSmall);
    s.nearSmall = measure_relationships(other, true, &s.relatedNearSmall);
    DB_Close(other);
  }
  set_message_box_answerer(nullptr);
  s.shown = true;
}

const Samples& Measured() {
  static const Samples samples = [] {
    Samples s;
    // The small file first: the big one's folder is the program's home for the run.
    const std::string small = FamilyGen_ProgramFile("gvx_bench_find_dialogs_small", kSmallPeople);
    const std::string path = FamilyGen_ProgramFile("gvx_bench_find_dialogs", kPeople);
    if (!BenchGvx_MeasureWithFamilyPage(path, [&](HWND main) { measure(main, small, s); })) {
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
  state.counters["matches_per_1000"] = s.matchesPer1000;
}

void BM_FindNextDense(benchmark::State& state) { Report(state, &Samples::findNext); }
void BM_IncludeDialogOpen(benchmark::State& state) { Report(state, &Samples::includeOpen); }
void BM_IncludeEverybody(benchmark::State& state) { Report(state, &Samples::includeAll); }
// A relationship figure with the number of its pairs that are related.
void ReportPairs(benchmark::State& state, const std::vector<double> Samples::*which,
                 const int Samples::*related) {
  Report(state, which);
  state.counters["related_pairs"] = Measured().*related;
}

void BM_RelationshipMillion(benchmark::State& state) {
  ReportPairs(state, &Samples::relMillion, &Samples::relatedMillion);
}
void BM_RelationshipHundredThousand(benchmark::State& state) {
  ReportPairs(state, &Samples::relSmall, &Samples::relatedSmall);
}
void BM_RelationshipNearMillion(benchmark::State& state) {
  ReportPairs(state, &Samples::nearMillion, &Samples::relatedNearMillion);
}
void BM_RelationshipNearHundredThousand(benchmark::State& state) {
  ReportPairs(state, &Samples::nearSmall, &Samples::relatedNearSmall);
}
BENCHMARK(BM_FindNextDense)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(kFindSteps);
BENCHMARK(BM_IncludeDialogOpen)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(kIncludeOpens);
BENCHMARK(BM_IncludeEverybody)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_RelationshipMillion)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(kPairs);
BENCHMARK(BM_RelationshipHundredThousand)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(kPairs);
BENCHMARK(BM_RelationshipNearMillion)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(kPairs);
BENCHMARK(BM_RelationshipNearHundredThousand)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(kPairs);

}  // namespace
