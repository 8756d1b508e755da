// The program itself (WinMain on the headless display), each run in a fresh process forked from
// this one, as a user starts it:
//   StartUpToIdle: from WinMain's start until the program first waits for input, started without
//   a file and set not to open the last one (it waits with its main window shown and the Open
//   dialog asking for a file).
//   OpenFromCommandLine: from WinMain's start until the main window's caption names the
//   generated 1,000,000-person file named on the command line (start-up, the store and the data
//   layer, the frame, Open(Default) and the Family Page switch); the file's pages are in the
//   system's cache, as after any earlier use of the file.
//   OpenFromCommandLineColdCache: the same with the file's pages dropped from that cache first,
//   as on the first open after the machine started.
//   CloseFile: File > Close on that file (without the backup on close) until the frame is empty
//   again.
// Every run is a process's first: nothing of an earlier run is warm but the system's caches. The
// generated file is kept in $TMPDIR/gvx_bench_shell between runs.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "app/program/winmain.h"
#include "bench/family_gen.h"
#include "platform/win/dialog.h"
#include "platform/win/display.h"
#include "platform/win/focus.h"
#include "platform/win/message_queue.h"
#include "platform/win/module.h"
#include "platform/win/window.h"
#include "wrapper/ini.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr std::uint32_t kPeople = 1000000;
constexpr int kCmdClose = 670;

std::string BenchFolder() {
  const char* tmp = std::getenv("TMPDIR");
  return std::string(tmp && *tmp ? tmp : "/tmp") + "/gvx_bench_shell";
}

// The program's settings and running-copy slots of its own, never the user's.
void UseOwnHome() {
  const std::string home = BenchFolder() + "/home";
  fs::create_directories(home + "/run");
  ::setenv("GENVORA_HOME", home.c_str(), 1);
  ::setenv("XDG_RUNTIME_DIR", (home + "/run").c_str(), 1);
  ::setenv("GENVORA_DISPLAY", "headless", 1);
}

// Runs work in a child process and returns what it wrote (at most a few numbers); empty when the
// child failed. This process stays as it started, so each child starts as the program does.
template <typename Work>
std::string InChild(Work&& work) {
  int pipe_ends[2];
  if (::pipe(pipe_ends) != 0) return {};
  const pid_t child = ::fork();
  if (child == 0) {
    ::close(pipe_ends[0]);
    const std::string out = work();
    const ssize_t written = ::write(pipe_ends[1], out.data(), out.size());
    ::_exit(written == static_cast<ssize_t>(out.size()) ? 0 : 1);
  }
  ::close(pipe_ends[1]);
  std::string out;
  char buffer[256];
  ssize_t n;
  while ((n = ::read(pipe_ends[0], buffer, sizeof buffer)) > 0) out.append(buffer, n);
  ::close(pipe_ends[0]);
  int status = 0;
  ::waitpid(child, &status, 0);
  return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? out : std::string();
}

std::string FamilyPath() {
  UseOwnHome();
  const std::string path = BenchFolder() + "/family_" + std::to_string(kPeople) + ".gvx";
  if (!fs::exists(path)) {
    InChild([&] {
      MakeFamilyFile(path, kPeople, 36);
      return std::string("made");
    });
  }
  return path;
}

void DropFromCache(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY);
  if (fd < 0) return;
  ::fdatasync(fd);
  ::posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED);
  ::close(fd);
}

double Since(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

// The program started without a file, set not to open the last one: the seconds until it first
// waits for input.
std::string StartUpToIdle() {
  Ini_Initialize(nullptr);
  Ini_PutString("Options", "LastFile", "0");
  Ini_PutString("Options", "Splash", "False");
  Ini_PutString("Preferences", "CueCards", "4294967295");  // no cue cards either
  double seconds = -1;
  bool main_shown = false;
  Clock::time_point start;
  headless_set_idle_handler([&] {
    if (seconds < 0) {
      seconds = Since(start);
      HWND main = FindWindow("GVXClassWnd", nullptr);
      main_shown = main != nullptr && IsWindowVisible(main);
    }
    // Leave the way a user would: cancel the dialog, then close the main window.
    HWND main = FindWindow("GVXClassWnd", nullptr);
    HWND active = GetActiveWindow();
    if (main == nullptr) {
      PostQuitMessage(0);
    } else if (active != nullptr && active != main) {
      PostMessage(active, WM_COMMAND, IDCANCEL, 0);
    } else {
      PostMessage(main, WM_CLOSE, 0, 0);
    }
  });
  start = Clock::now();
  WinMain(GetModuleHandle(nullptr), nullptr, "", 1);
  return main_shown ? std::to_string(seconds) : std::string();
}

// The program started with the file on its command line: the seconds until its caption names the
// file, and those of File > Close on it, without the backup on close.
std::string OpenAndClose(const std::string& path) {
  Ini_Initialize(nullptr);
  Ini_PutString("Options", "BackupOnClose", "0");
  Ini_PutString("Options", "Splash", "False");
  Ini_PutString("Preferences", "CueCards", "4294967295");  // no cue cards either
  const std::string title = fs::path(path).filename().string();
  int step = 0;
  double open_seconds = 0, close_seconds = 0;
  bool caption_named_file = false;
  Clock::time_point start, close_start;
  headless_set_idle_handler([&] {
    HWND main = FindWindow("GVXClassWnd", nullptr);
    char caption[512] = {};
    if (main != nullptr) GetWindowText(main, caption, sizeof caption);
    if (step == 0) {
      open_seconds = Since(start);
      caption_named_file = std::string(caption).find(title) != std::string::npos;
      step = 1;
      close_start = Clock::now();
      PostMessage(main, WM_COMMAND, kCmdClose, 0);
    } else if (step == 1) {
      close_seconds = Since(close_start);
      step = 2;
      PostMessage(main, WM_CLOSE, 0, 0);
    } else {
      PostQuitMessage(0);
    }
  });
  start = Clock::now();
  WinMain(GetModuleHandle(nullptr), nullptr, path.c_str(), 1);
  if (!caption_named_file) return {};
  return std::to_string(open_seconds) + " " + std::to_string(close_seconds);
}

void BM_StartUpToIdle(benchmark::State& state) {
  UseOwnHome();
  for (auto _ : state) {
    const std::string out = InChild(StartUpToIdle);
    if (out.empty()) {
      state.SkipWithError("the program did not wait with its main window shown");
      return;
    }
    state.SetIterationTime(std::stod(out));
  }
}
BENCHMARK(BM_StartUpToIdle)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);

enum class Measure { kOpen, kOpenColdCache, kClose };

void RunOpenAndClose(benchmark::State& state, Measure measure) {
  const std::string path = FamilyPath();
  for (auto _ : state) {
    if (measure == Measure::kOpenColdCache) DropFromCache(path);
    const std::string out = InChild([&] { return OpenAndClose(path); });
    if (out.empty()) {
      state.SkipWithError("the caption does not name the file");
      return;
    }
    const std::size_t blank = out.find(' ');
    const double open_seconds = std::stod(out.substr(0, blank));
    const double close_seconds = std::stod(out.substr(blank + 1));
    state.SetIterationTime(measure == Measure::kClose ? close_seconds : open_seconds);
  }
}

void BM_OpenFromCommandLine(benchmark::State& state) { RunOpenAndClose(state, Measure::kOpen); }
BENCHMARK(BM_OpenFromCommandLine)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_OpenFromCommandLineColdCache(benchmark::State& state) {
  RunOpenAndClose(state, Measure::kOpenColdCache);
}
BENCHMARK(BM_OpenFromCommandLineColdCache)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5);

void BM_CloseFile(benchmark::State& state) { RunOpenAndClose(state, Measure::kClose); }
BENCHMARK(BM_CloseFile)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace
