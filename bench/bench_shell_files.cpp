// The program started with a generated family file of 1,000,000 individuals named on its command
// line, as a user double-clicks it:
//   OpenFromCommandLine: from WinMain's start until the main window's caption names the file
//   (start-up, the store and the data layer, the frame, Open(Default) and the Family Page
//   switch).
//   CloseFile: File > Close on that file (without the backup on close) until the frame is empty
//   again.
// Both run the real program in this process on the headless display. The generated file is
// kept in $TMPDIR/gvx_bench_shell between runs.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "app/shell/winmain.h"
#include "bench/family_gen.h"
#include "platform/win/display.h"
#include "platform/win/message_queue.h"
#include "platform/win/module.h"
#include "platform/win/window.h"
#include "wrapper/error.h"
#include "wrapper/ini.h"
#include "wrapper/running_copies.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr std::uint32_t kPeople = 1000000;

std::string FamilyPath() { return FamilyGen_ProgramFile("gvx_bench_shell", kPeople); }

struct Timings {
  double open_seconds = 0;
  double close_seconds = 0;
  bool caption_named_file = false;
};

// One run of the program: opened from the command line, closed with File > Close, then ended.
Timings RunProgram(const std::string& path) {
  Timings t;
  // The close is measured without the backup on close.
  Ini_Initialize(nullptr);
  Ini_PutString("Options", "BackupOnClose", "0");
  const std::string title = fs::path(path).filename().string();
  int step = 0;
  Clock::time_point start = Clock::now(), close_start;
  headless_set_idle_handler([&] {
    HWND main = FindWindow("GVXClassWnd", nullptr);
    char caption[512] = {};
    if (main != nullptr) GetWindowText(main, caption, sizeof caption);
    if (step == 0) {
      t.open_seconds = std::chrono::duration<double>(Clock::now() - start).count();
      t.caption_named_file = std::string(caption).find(title) != std::string::npos;
      step = 1;
      close_start = Clock::now();
      PostMessage(main, WM_COMMAND, 670, 0);
    } else if (step == 1) {
      t.close_seconds = std::chrono::duration<double>(Clock::now() - close_start).count();
      step = 2;
      PostMessage(main, WM_CLOSE, 0, 0);
    } else {
      PostQuitMessage(0);
    }
  });
  start = Clock::now();
  WinMain(GetModuleHandle(nullptr), nullptr, path.c_str(), 1);
  headless_set_idle_handler(nullptr);
  running_copies_release();
  return t;
}

void BM_OpenFromCommandLine(benchmark::State& state) {
  const std::string path = FamilyPath();
  for (auto _ : state) {
    const Timings t = RunProgram(path);
    if (!t.caption_named_file) {
      state.SkipWithError("the caption does not name the file");
      return;
    }
    state.SetIterationTime(t.open_seconds);
  }
}
BENCHMARK(BM_OpenFromCommandLine)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_CloseFile(benchmark::State& state) {
  const std::string path = FamilyPath();
  for (auto _ : state) {
    const Timings t = RunProgram(path);
    if (!t.caption_named_file) {
      state.SkipWithError("the file did not open");
      return;
    }
    state.SetIterationTime(t.close_seconds);
  }
}
BENCHMARK(BM_CloseFile)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace
