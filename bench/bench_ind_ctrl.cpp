// The individual list control over the name index of generated family files (bench/family_gen.h)
// of 10,000, 100,000 and 1,000,000 individuals, on the headless display: the control shows
// every individual in name order in a window of about 25 rows.
//   Refresh/N: IndCtrl_Refresh (the count, the range, and the first page of rows).
//   ThumbJump/N: the thumb let go at a random position: one seek and a page of neighbours.
//   PageDown/N: the page-down key from the bottom row.
// Counters: rows the control holds, and the growth of the process's resident memory while the
// benchmark ran (KB): both stay the same whatever the number of individuals.
// The generated files are kept in $TMPDIR/gvx_bench_names between runs, shared with
// bench_name_index.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <fstream>
#include <random>
#include <string>

#include "app/records/index_tree.h"
#include "app/shell/vlist/ind_ctrl.h"
#include "app/store/family_file.h"
#include "app/store/field_table.h"
#include "app/store/transaction.h"
#include "bench/family_gen.h"
#include "platform/win/list_box.h"
#include "platform/win/message_queue.h"
#include "platform/win/module.h"
#include "platform/win/window.h"
#include "platform/win/window_class.h"
#include "wrapper/instance.h"

namespace {

long ResidentKb() {
  std::ifstream status("/proc/self/status");
  std::string key;
  while (status >> key) {
    if (key == "VmRSS:") {
      long kb = 0;
      status >> kb;
      return kb;
    }
    status.ignore(1 << 12, '\n');
  }
  return 0;
}

// The file open, and a control of the program's class showing its name index.
class Shown {
 public:
  explicit Shown(const benchmark::State& state)
      : file_(DB_OpenPath(FamilyGen_SharedFile(static_cast<std::uint32_t>(state.range(0))).c_str(),
                          nullptr)) {
    ::setenv("GENVORA_DISPLAY", "headless", 1);
    SetInstance(GetModuleHandle(nullptr));
    IndCtrl_RegisterClass();
    WNDCLASS wc{};
    wc.lpfnWndProc = DefWindowProc;
    wc.hInstance = Instance();
    wc.lpszClassName = "BenchParent";
    RegisterClass(&wc);
    parent_ = CreateWindowEx(0, "BenchParent", "", WS_POPUP | WS_VISIBLE, 0, 0, 400, 500, nullptr,
                             nullptr, Instance(), nullptr);
    control_ = CreateWindowEx(0, "GVXIndCtrl", "", WS_CHILD | WS_VISIBLE | kIndCtrlListStyle, 10,
                              10, 300, 400, parent_, nullptr, Instance(), nullptr);
    IndCtrl_Setup(control_, IND_NAME, kIndexViewAll, 0, file_, 0, 0, 0, 0, 0);
  }
  ~Shown() {
    DestroyWindow(parent_);
    Txn_RollBack(file_);
    DB_Close(file_);
  }
  Shown(const Shown&) = delete;
  Shown& operator=(const Shown&) = delete;
  HWND control() const { return control_; }
  int RowsHeld() const {
    HWND inner = GetDlgItem(IndCtrl_Record(control_)->list, kVListInnerId);
    return static_cast<int>(SendMessage(inner, LB_GETCOUNT, 0, 0));
  }

 private:
  FamilyFile* file_;
  HWND parent_ = nullptr;
  HWND control_ = nullptr;
};

void Report(benchmark::State& state, const Shown& shown, long rss_before) {
  state.counters["rows"] = shown.RowsHeld();
  state.counters["count"] = IndCtrl_GetCount(shown.control());
  state.counters["rss_growth_kb"] = static_cast<double>(ResidentKb() - rss_before);
}

void BM_Refresh(benchmark::State& state) {
  const Shown shown(state);
  IndCtrl_Refresh(shown.control(), 0);  // the file's pages cached as a dialog's would be
  const long before = ResidentKb();
  for (auto _ : state) IndCtrl_Refresh(shown.control(), 0);
  Report(state, shown, before);
}
BENCHMARK(BM_Refresh)->Arg(10000)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);

void BM_ThumbJump(benchmark::State& state) {
  const Shown shown(state);
  IndCtrl_Refresh(shown.control(), 0);
  std::mt19937 random(5);
  const long before = ResidentKb();
  for (auto _ : state) {
    const int p = std::uniform_int_distribution<int>(1, 9999)(random);
    SendMessage(shown.control(), WM_VSCROLL, SB_THUMBPOSITION, static_cast<LPARAM>(p));
  }
  Report(state, shown, before);
}
BENCHMARK(BM_ThumbJump)->Arg(10000)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMicrosecond);

void BM_PageDown(benchmark::State& state) {
  const Shown shown(state);
  IndCtrl_Refresh(shown.control(), 0);
  SendMessage(shown.control(), VLM_GOTO, 0, 0);
  const int count = IndCtrl_GetCount(shown.control());
  const long before = ResidentKb();
  int pages = 0;
  for (auto _ : state) {
    SendMessage(shown.control(), WM_VSCROLL, SB_PAGEDOWN, 0);
    // Back to the top before the list's end, outside the timing.
    if (++pages * 24 > count - 100) {
      state.PauseTiming();
      SendMessage(shown.control(), VLM_GOTO, 0, 0);
      pages = 0;
      state.ResumeTiming();
    }
  }
  Report(state, shown, before);
}
BENCHMARK(BM_PageDown)->Arg(10000)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMicrosecond);

}  // namespace
