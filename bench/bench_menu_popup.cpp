// Opening a popup of the main menu while a generated family file of 1,000,000 individuals is
// open: the program runs (WinMain on the headless display) with the file named on its command
// line, and once the Family Page shows (a stand-in window, as the Family Page is not in the
// shell), each popup of the menu bar is opened many times.
//   InitMenuPopup/<n>: the frame's WM_INITMENUPOPUP for popup n of the bar, as the menu loop
//   sends it: the state rules of that popup and the view's own pass.
//   OpenThroughMenuLoop/<n>: Alt and the popup's letter through the real menu loop until it waits
//   with the popup shown, then Escape (the loop's own work included).
// The generated file is kept in $TMPDIR/gvx_bench_menu between runs.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "app/program/frame/view_creators.h"
#include "app/program/program_start.h"
#include "app/program/winmain.h"
#include "app/shell/controls/gvx_window.h"
#include "app/shell/frame/frame_messages.h"
#include "app/shell/frame/shell_hooks.h"
#include "app/shell/view_kind_ids.h"
#include "bench/family_gen.h"
#include "bench/gvx_session.h"
#include "platform/win/display.h"
#include "platform/win/input.h"
#include "platform/win/menu.h"
#include "platform/win/message_queue.h"
#include "platform/win/module.h"
#include "platform/win/window.h"
#include "wrapper/ini.h"
#include "wrapper/running_copies.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr std::uint32_t kPeople = 1000000;
constexpr int kPopups = 10;  // File ... Help
constexpr int kOpens = 200;
constexpr int kLoopOpens = 20;
// The letters that open the bar's popups, in order.
constexpr char kLetters[kPopups] = {'F', 'E', 'V', 'B', 'P', 'I', 'C', 'O', 'N', 'H'};

std::string FamilyPath() { return FamilyGen_ProgramFile("gvx_bench_menu", kPeople); }

struct Samples {
  bool opened = false;
  std::vector<std::vector<double>> by_popup;  // seconds of each WM_INITMENUPOPUP
  std::vector<std::vector<double>> by_loop;   // seconds of each opening through the menu loop
  std::vector<std::string> names;
};

// The Family Page is not in the shell: a plain window in the view area stands in for it, so
// that the popups run their rules for a shown view and pass the message on to it.
void tap(int key) {
  input_key(key, true);
  input_key(key, false);
}

// One run of the program: the file opened from the command line, every popup timed, then the
// program ended.
Samples RunProgram(const std::string& path) {
  Samples s;
  Program_Start();
  const ShellHooks hooks = Program_Hooks();
  Frame_SetViewStandIn(kViewKindFamilyPage, BenchGvx_StandInFamilyPage);
  BenchGvx_Settings();
  const std::string title = fs::path(path).filename().string();
  int step = 0;
  int popup = 0;
  int opened = 0;
  bool open_now = false;
  Clock::time_point loop_start;
  BenchGvx_Run(path, hooks, [&](HWND main) {
    if (step == 0) {
      char caption[512] = {};
      GetWindowText(main, caption, sizeof caption);
      s.opened = std::string(caption).find(title) != std::string::npos &&
                 SendMessage(main, kMsgFrameWindowOf, 0, 0) != 0;
      HMENU bar = GetMenu(main);
      const int count = std::min(GetMenuItemCount(bar), kPopups);
      s.by_popup.resize(static_cast<std::size_t>(count));
      s.by_loop.resize(static_cast<std::size_t>(count));
      for (int i = 0; i < count; ++i) {
        HMENU sub = GetSubMenu(bar, i);
        char name[64] = {};
        GetMenuString(bar, static_cast<UINT>(i), name, sizeof name, MF_BYPOSITION);
        s.names.push_back(name);
        for (int n = 0; n < kOpens; ++n) {
          const Clock::time_point t0 = Clock::now();
          SendMessage(main, WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(sub), MAKELPARAM(i, 0));
          s.by_popup[static_cast<std::size_t>(i)].push_back(
              std::chrono::duration<double>(Clock::now() - t0).count());
        }
      }
      step = 1;
    }
    if (step == 1) {
      // Through the menu loop: when this runs with a popup asked for, the loop waits with it
      // shown; it is closed, and the next idle moment opens the next one.
      if (open_now) {
        s.by_loop[static_cast<std::size_t>(popup)].push_back(
            std::chrono::duration<double>(Clock::now() - loop_start).count());
        open_now = false;
        tap(VK_ESCAPE);
        tap(VK_ESCAPE);
        if (++opened == kLoopOpens) {
          opened = 0;
          ++popup;
        }
        return true;
      }
      if (popup >= static_cast<int>(s.by_loop.size())) return false;
      open_now = true;
      loop_start = Clock::now();
      input_key(VK_MENU, true);
      tap(kLetters[popup]);
      input_key(VK_MENU, false);
      return true;
    }
    return false;
  });
  return s;
}

const Samples& Measured() {
  static const Samples samples = RunProgram(FamilyPath());
  return samples;
}

void Report(benchmark::State& state, const std::vector<std::vector<double>>& table) {
  const Samples& s = Measured();
  const auto n = static_cast<std::size_t>(state.range(0));
  if (!s.opened || n >= table.size() || table[n].empty()) {
    state.SkipWithError("the file did not open or the popup is not in the menu");
    return;
  }
  Bench_ReportTimes(state, table[n]);
  state.SetLabel(s.names[n]);
}

void BM_InitMenuPopup(benchmark::State& state) { Report(state, Measured().by_popup); }
BENCHMARK(BM_InitMenuPopup)
    ->DenseRange(0, kPopups - 1)
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond)
    ->Iterations(kOpens);

void BM_OpenThroughMenuLoop(benchmark::State& state) { Report(state, Measured().by_loop); }
BENCHMARK(BM_OpenThroughMenuLoop)
    ->DenseRange(0, kPopups - 1)
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond)
    ->Iterations(kLoopOpens);

}  // namespace
