// Finding files: the walk of a generated tree of 100,000 files in 10,000 folders (with the files
// in the system cache after the first walk), and how late a Stop is answered: a timer on the
// walk's window stands for the user's click at a random moment of the walk, and the time from
// its moment to the stop is the delay the user sees.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "app/sources/tools/find_file.h"
#include "platform/win/module.h"
#include "platform/win/timer.h"
#include "platform/win/window.h"
#include "platform/win/window_class.h"
#include "wrapper/instance.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr int kFolders = 10000;
constexpr int kFilesPerFolder = 10;

// 100 folders of 100 folders, ten files in each of the inner ones, one of them a family file.
const fs::path& Tree() {
  static const fs::path root = [] {
    const fs::path r = fs::temp_directory_path() / "gvx_bench_find_file";
    const fs::path done = r / "complete";
    if (fs::exists(done)) return r;
    fs::remove_all(r);
    for (int f = 0; f < kFolders; ++f) {
      const fs::path folder =
          r / ("group" + std::to_string(f / 100)) / ("folder" + std::to_string(f));
      fs::create_directories(folder);
      for (int n = 0; n < kFilesPerFolder; ++n) {
        std::ofstream(folder / ("file" + std::to_string(n) + (n == 0 ? ".gvx" : ".txt"))) << n;
      }
    }
    std::ofstream(done) << "";
    return r;
  }();
  return root;
}

std::uint64_t g_matches = 0;
void Count(HWND*, const char*) { ++g_matches; }

void BM_WalkTree(benchmark::State& state) {
  const std::string start = (Tree() / "*.gvx").string();
  HWND none = nullptr;
  FindFile_Walk(&none, start.c_str(), 0, Count, nullptr);  // into the cache
  for (auto _ : state) {
    g_matches = 0;
    FindFile_Walk(&none, start.c_str(), 0, Count, nullptr);
  }
  state.counters["matches"] = static_cast<double>(g_matches);
  state.counters["files"] = kFolders * kFilesPerFolder;
}
BENCHMARK(BM_WalkTree)->Unit(benchmark::kMillisecond)->MinTime(2.0);

Clock::time_point g_due;
double g_late_ms = 0;
bool g_stopped = false;
void Stop(HWND window, UINT, std::uintptr_t id, DWORD) {
  g_stopped = true;
  g_late_ms = std::chrono::duration<double, std::milli>(Clock::now() - g_due).count();
  KillTimer(window, id);
  FindFile_Stop();
}

void BM_StopDelay(benchmark::State& state) {
  ::setenv("GENVORA_DISPLAY", "headless", 1);
  SetInstance(GetModuleHandle(nullptr));
  WNDCLASS wc{};
  wc.lpfnWndProc = DefWindowProc;
  wc.hInstance = Instance();
  wc.lpszClassName = "BenchFindFile";
  RegisterClass(&wc);
  HWND window = CreateWindowEx(0, "BenchFindFile", "", WS_POPUP, 0, 0, 100, 100, nullptr, nullptr,
                               Instance(), nullptr);
  const std::string start = (Tree() / "*.*").string();
  // The moments fall inside a whole walk's time.
  HWND none = nullptr;
  const Clock::time_point before = Clock::now();
  FindFile_Walk(&none, start.c_str(), 0, Count, nullptr);
  const auto whole = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - before);
  std::mt19937 random(7);
  std::uniform_int_distribution<int> moment(
      1, std::max<int>(2, static_cast<int>(whole.count() * 9 / 10)));
  std::vector<double> late;
  for (auto _ : state) {
    const int delay = moment(random);
    g_stopped = false;
    g_due = Clock::now() + std::chrono::milliseconds(delay);
    SetTimer(window, 1, static_cast<UINT>(delay), Stop);
    HWND holder = window;
    g_matches = 0;
    FindFile_Walk(&holder, start.c_str(), 0, Count, nullptr);
    KillTimer(window, 1);
    // The timer's own millisecond can put its moment a little before ours: that is no delay.
    if (g_stopped) late.push_back(std::max(0.0, g_late_ms));
  }
  DestroyWindow(window);
  if (late.empty()) {
    state.SkipWithError("no walk was stopped");
    return;
  }
  std::sort(late.begin(), late.end());
  state.counters["stops"] = static_cast<double>(late.size());
  state.counters["late_median_ms"] = late[late.size() / 2];
  state.counters["late_worst_ms"] = late.back();
}
BENCHMARK(BM_StopDelay)->Unit(benchmark::kMillisecond)->Iterations(40);

}  // namespace
