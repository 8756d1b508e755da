/*
 * Runs the whole program through WinMain on a headless display and measures it from inside its own
 * message loop. The measuring entry points share one helper that starts the program, writes the
 * settings and begins an idle-driven run, which hands the main window to the benchmark's callback
 * and then closes it. The functions that size the view, time paints and print a batch need windows
 * of that live program. Scripted steps travel separately, as messages to a small window kept at
 * file level.
 */
#include "bench/gvx_session.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>

#include "app/program/frame/view_creators.h"
#include "app/program/program_start.h"
#include "app/program/winmain.h"
#include "app/records/ind_group.h"
#include "app/reports/batch/batch_print.h"
#include "app/shell/controls/gvx_window.h"
#include "app/shell/controls/scroll_pane.h"
#include "app/shell/frame/frame_messages.h"
#include "app/shell/frame/frame_state.h"
#include "app/shell/view_kind_ids.h"
#include "app/views/print/print_job.h"
#include "app/views/window/view_kinds.h"
#include "app/views/window/view_messages.h"
#include "app/views/window/view_state.h"
#include "platform/win/dc.h"
#include "platform/win/display.h"
#include "platform/win/focus.h"
#include "platform/win/message_queue.h"
#include "platform/win/messages.h"
#include "platform/win/module.h"
#include "platform/win/paint.h"
#include "platform/win/printer.h"
#include "platform/win/window.h"
#include "wrapper/ini.h"
#include "wrapper/running_copies.h"

namespace {

// The test for kMsgViewMayAct stands first, so it is answered 1 even if its number lies in the
// range below.
LRESULT stand_in_view(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == kMsgViewMayAct) return 1;
  if (message >= 2024 && message <= 2095) return 0;
  return DefWindowProc(window, message, wparam, lparam);
}

}  // namespace

void BenchGvx_Settings(const std::vector<BenchIniSetting>& extra) {
  Ini_Initialize(nullptr);
  Ini_PutString("Options", "BackupOnClose", "0");
  Ini_PutString("Options", "Splash", "False");
  Ini_PutString("Preferences", "CueCards", "4294967295");
  for (const BenchIniSetting& s : extra) Ini_PutString(s.section, s.key, s.value);
}

HWND BenchGvx_StandInFamilyPage(const ViewCreateContext& context) {
  return Wnd_Create(0, "", WS_CHILD | WS_VISIBLE, 0, 0, 100, 100, context.frame, nullptr,
                    stand_in_view, nullptr);
}

// The handler runs inside WinMain's loops in stages: it calls idle until that returns false, posts
// WM_CLOSE, and at a later idle moment posts the quit message. An idle moment without a main
// window goes straight to the quit.
void BenchGvx_Run(const std::string& path, const ShellHooks& hooks,
                  const std::function<bool(HWND main)>& idle) {
  display_set(make_headless_display(2400, 1600, 96));
  Shell_SetHooks(hooks);
  bool running = true;
  bool in_idle = false;
  HWND cancelled = nullptr;
  headless_set_idle_handler([&] {
    HWND main = FindWindow("GVXClassWnd", nullptr);
    if (in_idle) {
      // A box the program opened while the run measured waits for an answer the run does not
      // give: it is cancelled, so that the run neither measures again inside it nor waits.
      HWND box = GetActiveWindow();
      // cancelled keeps the last box answered, so that further idle moments before it closes do
      // not post IDCANCEL again.
      if (box != nullptr && box != main && box != cancelled) {
        char caption[256] = {};
        GetWindowText(box, caption, sizeof caption);
        std::fprintf(stderr, "benchmark: cancelled the box \"%s\" left waiting\n", caption);
        cancelled = box;
        PostMessage(box, WM_COMMAND, IDCANCEL, 0);
      }
      return;
    }
    if (running && main != nullptr) {
      in_idle = true;
      running = idle(main);
      in_idle = false;
      if (!running) PostMessage(main, WM_CLOSE, 0, 0);
      return;
    }
    PostQuitMessage(0);
  });
  WinMain(GetModuleHandle(nullptr), nullptr, path.c_str(), 1);
  // The handler refers to locals of this function, so it has to be removed before they go out of
  // scope.
  headless_set_idle_handler(nullptr);
  running_copies_release();
}

// The idle moments a file may take to open before a run gives up on it.
constexpr int kOpeningIdles = 5000;

// The file counts as open once the main window's caption contains its name without the folders.
// The 5000th idle moment without it ends the run: measure is not called and the result is false.
bool BenchGvx_MeasureOnce(const std::string& path, const ShellHooks& hooks,
                          const std::function<void(HWND main)>& measure) {
  const std::string title = std::filesystem::path(path).filename().string();
  bool opened = false;
  int idles = 0;
  BenchGvx_Run(path, hooks, [&](HWND main) {
    char caption[512] = {};
    GetWindowText(main, caption, sizeof caption);
    opened = std::string(caption).find(title) != std::string::npos;
    // A large file on a busy machine may take many idle moments to open.
    if (!opened) return ++idles < kOpeningIdles;
    measure(main);
    return false;
  });
  return opened;
}

// Resizes the frame by the difference between the wanted and the present view area. For a width of
// 1000, an area 800 wide and a 16-pixel vertical scroll bar, want_w is 1016 and the frame grows by
// 216. Resizing can change which scroll bars show, so up to three passes measure again.
void BenchGvx_SizeView(HWND main, int width, int height) {
  ShowWindow(main, SW_RESTORE);
  for (int i = 0; i < 3; ++i) {
    HWND view = Frame_GetViewWnd(main);
    RECT area{};
    SendMessage(main, kMsgFrameViewArea, 0, reinterpret_cast<LPARAM>(&area));
    // A view takes the frame's view area less the scroll bars it shows, or less when its
    // document is smaller: its own window measures the document then, not the room it has.
    int want_w = width;
    int want_h = height;
    if (const ViewState* v = View_GetState(view)) {
      if (v->vScrollShown != 0) want_w += Sys_ScrollBarWidth();
      if (v->hScrollShown != 0) want_h += Sys_ScrollBarHeight();
    } else {
      RECT client{};
      GetClientRect(view, &client);
      want_w += (area.right - area.left) - client.right;
      want_h += (area.bottom - area.top) - client.bottom;
    }
    RECT frame{};
    GetWindowRect(main, &frame);
    const int dw = want_w - (area.right - area.left);
    const int dh = want_h - (area.bottom - area.top);
    if (dw == 0 && dh == 0) return;
    MoveWindow(main, 0, 0, frame.right - frame.left + dw, frame.bottom - frame.top + dh, TRUE);
    SendMessage(view, kMsgViewResized, 0, 0);
  }
}

namespace {

bool measure_program(const std::string& path, const std::function<void(HWND main)>& measure,
                     bool stand_in, const std::vector<BenchIniSetting>& settings) {
  Program_Start();
  const ShellHooks hooks = Program_Hooks();
  if (stand_in) Frame_SetViewStandIn(kViewKindFamilyPage, BenchGvx_StandInFamilyPage);
  BenchGvx_Settings(settings);
  return BenchGvx_MeasureOnce(path, hooks, measure);
}

}  // namespace

bool BenchGvx_MeasureProgram(const std::string& path, const std::function<void(HWND main)>& measure,
                             const std::vector<BenchIniSetting>& settings) {
  return measure_program(path, measure, true, settings);
}

bool BenchGvx_MeasureWithFamilyPage(const std::string& path,
                                    const std::function<void(HWND main)>& measure,
                                    const std::vector<BenchIniSetting>& settings) {
  return measure_program(path, measure, false, settings);
}

// Returns no times when the view has no state. Every tenth sample goes back to the top and the
// position across repeats every three, so the pairing of the two repeats after 30 samples.
std::vector<double> BenchGvx_TimeScreens(HWND view, int samples) {
  std::vector<double> times;
  const ViewState* v = View_GetState(view);
  if (v == nullptr) return times;
  const int pages_down = std::max<int>(1, int(v->docHeight / 1440));
  for (int i = 0; i < samples; ++i) {
    if (i % 10 == 0) SendMessage(view, WM_VSCROLL, SB_TOP, 0);
    for (int k = 0; k < (i % 10) * pages_down / 10; ++k) {
      SendMessage(view, WM_VSCROLL, SB_PAGEDOWN, 0);
    }
    const WPARAM across[] = {SB_TOP, SB_PAGEDOWN, SB_BOTTOM};
    SendMessage(view, WM_HSCROLL, SB_TOP, 0);
    SendMessage(view, WM_HSCROLL, across[i % 3], 0);
    // Messages left by the scrolling are handled before the clock starts; UpdateWindow then paints
    // without waiting for the queue.
    BenchGvx_Pump();
    times.push_back(Bench_Timed([&] {
      InvalidateRect(view, nullptr, TRUE);
      UpdateWindow(view);
    }));
  }
  return times;
}

// doc->batch points to a record on this function's stack, so it is cleared before returning; the
// counts are read from the record itself.
BenchBatchPrint BenchGvx_BatchPrint(HWND main, ViewState* view, const std::string& pdf) {
  FrameDoc* doc = Frame_GetDoc(main);
  PrintBatchRecord record{};
  record.group = kGroupCommon;
  record.savedInd = doc->current_ind;
  doc->batch = &record;
  doc->batch_printing = 1;
  PRINTDLG pd{};
  pd.lStructSize = sizeof pd;
  pd.nCopies = 1;
  pd.hDC = CreateDC("PDF", "PDF file", pdf.c_str(), nullptr);
  BenchBatchPrint done;
  done.seconds = Bench_Timed([&] {
    done.result = BatchPrint_SelectItem(view, &pd);
    if (record.documentOpen != 0) EndDoc(pd.hDC);
  });
  BatchPrint_Restore(view);
  doc->batch = nullptr;
  Print_End(view, main, &pd, true);
  done.items = record.items;
  done.pages = record.pages;
  return done;
}

void BenchGvx_Pump() {
  MSG msg;
  while (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessage(&msg);
}

// times must hold at least one value. The index wraps round when the benchmark runs more
// iterations than there are samples, and the benchmark must be registered for manual time.
void Bench_ReportTimes(benchmark::State& state, const std::vector<double>& times) {
  std::size_t i = 0;
  for (auto _ : state) state.SetIterationTime(times[i++ % times.size()]);
  std::vector<double> sorted = times;
  std::sort(sorted.begin(), sorted.end());
  // With 40 samples the median is sorted[20] and the 95th percentile sorted[38]; with 20 or fewer
  // the latter is the worst sample.
  state.counters["median_ms"] = sorted[sorted.size() / 2] * 1000;
  state.counters["p95_ms"] = sorted[sorted.size() * 95 / 100] * 1000;
  state.counters["worst_ms"] = sorted.back() * 1000;
}

namespace {

constexpr UINT kScriptStep = WM_USER + 97;
std::vector<std::function<void()>> script_steps;
HWND script_window = nullptr;

// The step leaves the list and the next message is posted before it runs, so a step that opens a
// dialog lets the following one run inside that dialog's loop. Two steps take three messages: the
// third finds the list empty and posts nothing.
LRESULT script_proc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message != kScriptStep) return DefWindowProc(window, message, wparam, lparam);
  if (!script_steps.empty()) {
    const auto step = script_steps.front();
    script_steps.erase(script_steps.begin());
    PostMessage(window, kScriptStep, 0, 0);
    step();
  }
  return 0;
}

}  // namespace

// Replaces any steps still left. Nothing runs until a message loop delivers the posted message.
void BenchGvx_Script(std::vector<std::function<void()>> steps) {
  script_steps = std::move(steps);
  if (script_window == nullptr) {
    script_window = Wnd_Create(0, "", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr, script_proc, nullptr);
  }
  PostMessage(script_window, kScriptStep, 0, 0);
}
