// The items to include in the running program: gvx starts on the headless display with a
// generated family file of 100,000 individuals to which 200 user-defined facts are added, and
//   ListOpen:     the field selection dialog of the list report's set (8) opened and filled:
//                 the report's items with the file's facts sorted in by label, and 100 included
//                 items described, until the dialog waits for the user (who then cancels);
//   Descriptions: the description lines of 200 included items of the ancestor tree's set.
// The counter offered is the number of items the list dialog offers. The generated file is
// kept in $TMPDIR/gvx_bench_fieldsel between runs.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "app/fgs/items/field_select.h"
#include "app/fgs/items/item_text.h"
#include "app/names/style_access.h"
#include "app/names/style_set.h"
#include "app/records/fact_types.h"
#include "app/shell/frame/frame_state.h"
#include "app/shell/view_kind_ids.h"
#include "app/store/field_table.h"
#include "app/store/undo_steps.h"
#include "bench/family_gen.h"
#include "bench/gvx_session.h"
#include "platform/win/dialog.h"
#include "platform/win/list_box.h"
#include "platform/win/message_box.h"
#include "platform/win/message_queue.h"
#include "platform/win/window.h"
#include "wrapper/dialog_manager.h"
#include "wrapper/label_table.h"

namespace {

constexpr std::uint32_t kPeople = 100000;
constexpr int kUserFacts = 200;
constexpr int kSamples = 20;
constexpr int kDescribed = 200;
constexpr int kListSet = 8;
constexpr int kTreeSet = 1;
constexpr int kTplFieldSel = 689;

struct Samples {
  bool shown = false;
  const char* failed = "the file did not open";
  int offered = 0;
  std::vector<double> open;
  std::vector<double> describe;
};

void measure(HWND main, Samples& s) {
  set_message_box_answerer([](HWND, LPCSTR, LPCSTR, UINT) { return IDOK; });
  FamilyFile* file = Frame_GetFile(main);
  if (file == nullptr) return;
  for (int i = 0; i < kUserFacts; ++i) {
    const std::string label = "Event " + std::to_string(1000 + i);
    Fact_FindOrDefineInd(file, label.c_str(), 1, 1);
  }
  StyleSet list = Style_GetSet(file, kListSet);
  StyleSet tree = Style_GetSet(file, kTreeSet);
  s.failed = "the settings have no list report set";
  if (list == 0 || tree == 0) return;
  // 100 included items of the list report: dates, places and the first user facts.
  std::vector<std::uint32_t> codes;
  for (unsigned c = IND_DATE_0; c <= IND_SOURCE_14; ++c) codes.push_back(c);
  for (int i = 0; codes.size() < std::size_t(kFieldSelLimitList); ++i)
    codes.push_back(Fact_CustomIndAt(file, unsigned(i), 3));
  for (std::size_t n = 0; n < codes.size(); ++n)
    Style_SetValue(file, list, 0, 0, StyleKey(n + 1), codes[n], 0);
  for (int n = 1; n <= kDescribed; ++n) {
    const std::uint32_t code = n % 3 == 0   ? IND_NAME
                               : n % 3 == 1 ? IND_DATE_0 + n % 15
                                            : RPT_CUSTOMFLD;
    Style_SetValue(file, tree, 0, 0, StyleKey(n), code, 0);
    Style_SetValue(file, tree, 0, 0, kItemKeyDateFlags | StyleKey(n), 0x2c2, 0);
    Style_SetValue(file, tree, 0, 0, kItemKeyNameFormat | StyleKey(n), 3, 0);
  }
  Undo_Begin(file, 0);
  s.failed = "the dialog did not open";
  // The dialog made as FieldSel_Box makes it, but modeless: its opening and filling run inside
  // the create call, and the time ends when they are done (the modal loop's wait for the user is
  // not measured). Closing it frees its lists; the step it began is ended unchanged.
  for (int i = 0; i < kSamples; ++i) {
    FieldSelRecord record;
    record.file = &file;
    record.set = list;
    record.setNumber = kListSet;
    record.noFont = 1;
    HWND dialog = nullptr;
    s.open.push_back(Bench_Timed([&] {
      dialog = GvxDlg_Create(Label(kTplFieldSel), main, FieldSel_Proc, nullptr,
                             reinterpret_cast<LPARAM>(&record));
    }));
    if (dialog == nullptr) return;
    s.offered = int(SendDlgItemMessage(dialog, kFieldSelAvailable, LB_GETCOUNT, 0, 0));
    DestroyWindow(dialog);
    Undo_Begin(file, 0);
  }
  for (int i = 0; i < kSamples; ++i) {
    std::size_t length = 0;
    s.describe.push_back(Bench_Timed([&] {
      for (int n = 1; n <= kDescribed; ++n)
        length += ItemFmt_ItemText(file, tree, kTreeSet, n).size();
    }));
    benchmark::DoNotOptimize(length);
  }
  s.shown = true;
}

Samples RunProgram(const std::string& path) {
  Samples s;
  BenchGvx_MeasureProgram(path, [&](HWND main) { measure(main, s); });
  return s;
}

const Samples& Measured() {
  static const Samples samples = RunProgram(FamilyGen_ProgramFile("gvx_bench_fieldsel", kPeople));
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
  state.counters["offered"] = static_cast<double>(s.offered);
}

void BM_ListOpen(benchmark::State& state) { Report(state, &Samples::open); }
void BM_Descriptions(benchmark::State& state) { Report(state, &Samples::describe); }
BENCHMARK(BM_ListOpen)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(kSamples);
BENCHMARK(BM_Descriptions)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(kSamples);

}  // namespace
