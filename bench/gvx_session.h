// The benchmarks that time the running program: gvx opened on a family file under the headless
// display, the measuring done at its first idle moment, and the times reported as the
// benchmark's iterations with their median, 95th percentile and worst as counters.
#pragma once

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "app/shell/frame/shell_hooks.h"
#include "platform/win/types.h"

struct ViewState;

// Seconds that `work` takes.
template <typename Work>
double Bench_Timed(Work&& work) {
  const auto t0 = std::chrono::steady_clock::now();
  work();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

// The program's settings for a measured run: no backup on closing, no splash and no cue cards,
// then the caller's own (section, key, value).
struct BenchIniSetting {
  const char* section;
  const char* key;
  const char* value;
};
void BenchGvx_Settings(const std::vector<BenchIniSetting>& extra = {});

// A plain window in place of the Family Page, for runs that measure something else.
HWND BenchGvx_StandInFamilyPage(const ViewCreateContext& context);

// Runs gvx on `path` on a headless display of 2400 x 1600 at 96 dpi, with the hooks given:
// `idle` is called at each idle moment until it returns false, then the program is ended.
void BenchGvx_Run(const std::string& path, const ShellHooks& hooks,
                  const std::function<bool(HWND main)>& idle);

// As BenchGvx_Run, measuring once: `measure` gets the main window at the first idle moment
// that shows the file (a large file may still be opening at the first ones), then the main
// window is closed. Once only: a box the program shows while it is measured runs a loop that
// goes idle too; a box still waiting there for an answer is cancelled, with a line on the
// standard error naming it. Returns whether the file was open.
bool BenchGvx_MeasureOnce(const std::string& path, const ShellHooks& hooks,
                          const std::function<void(HWND main)>& measure);

// The program started as gvx starts (a plain window standing in for the Family Page, which is
// not what is measured, and the measured run's settings with the caller's own), then
// BenchGvx_MeasureOnce on `path`.
bool BenchGvx_MeasureProgram(const std::string& path, const std::function<void(HWND main)>& measure,
                             const std::vector<BenchIniSetting>& settings = {});
// The same with the program's own Family Page, for runs that measure it or start from the
// individual it shows.
bool BenchGvx_MeasureWithFamilyPage(const std::string& path,
                                    const std::function<void(HWND main)>& measure,
                                    const std::vector<BenchIniSetting>& settings = {});

// Grows the main window until its view window's client area is width x height pixels: the
// frame's view area is made that, with room for the scroll bars the view shows. A view whose
// document is smaller than that stays smaller; the view's scroll bars are those of its document
// as laid out when this is called, so a view is sized once its document is built.
void BenchGvx_SizeView(HWND main, int width, int height);
// Handles every message waiting in the queue.
void BenchGvx_Pump();

// Times `samples` paints of the whole view window, each at another scroll position: down in ten
// steps over the document's height and across at its left edge, one page in and its right edge.
std::vector<double> BenchGvx_TimeScreens(HWND view, int samples);

// One batch print of the common group from the view `view` of the main window into a PDF file
// at `pdf`, as the print routine runs a batch (the print dialog answered for one copy): the
// time from the first item to the document ended, the batch's answer (below 0: it failed) and
// the items and pages it printed.
struct BenchBatchPrint {
  double seconds = 0;
  int result = 0;
  std::uint32_t items = 0;
  std::uint32_t pages = 0;
};
BenchBatchPrint BenchGvx_BatchPrint(HWND main, ViewState* view, const std::string& pdf);

// Steps taken from inside a modal dialog's loop: each runs from a posted message, the first once
// the caller has entered the dialog's loop, the next after the one before it returned.
void BenchGvx_Script(std::vector<std::function<void()>> steps);

// The samples as the benchmark's iteration times, with median_ms, p95_ms and worst_ms.
void Bench_ReportTimes(benchmark::State& state, const std::vector<double>& times);
