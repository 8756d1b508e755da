// The Index of Individuals on a generated 100,000-person family tree (bench/family_gen.h), its
// dialog made on the headless display with gvx's own template:
//   Open/<order>: the rows built, the dialog made and its list painted the first time, then the
//     dialog destroyed; orders: Name, Birth, Married (name order with wives under their married
//     names).
//   Move/<key>: one move of the selection with the list repainted: Home, End, PageDown.
//   TypeAhead: one keystroke of a name typed into the name box (each prefix of a few surnames
//     and couple names), a search over the sorted rows.
//   FindAll: Find over every row with a text no row holds.
// The generated file is kept in $TMPDIR/gvx_bench_index between runs.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "app/familypage/fast_field.h"
#include "app/familypage/ind_ndx.h"
#include "app/names/index_lists.h"
#include "app/records/fact_display.h"
#include "app/records/keywords.h"
#include "app/shell/bars/status_bar.h"
#include "app/shell/controls/superclassed_controls.h"
#include "app/shell/frame/frame_state.h"
#include "app/store/family_file.h"
#include "app/store/progress.h"
#include "bench/family_gen.h"
#include "platform/win/dialog.h"
#include "platform/win/message_queue.h"
#include "platform/win/module.h"
#include "platform/win/paint.h"
#include "platform/win/window.h"
#include "wrapper/color_table.h"
#include "wrapper/dialog_manager.h"
#include "wrapper/ini.h"
#include "wrapper/instance.h"
#include "wrapper/label_table.h"
#include "wrapper/locale.h"
#include "wrapper/message_boxes.h"
#include "wrapper/string_res.h"
#include "bench/work_files.h"

namespace {

namespace fs = std::filesystem;

constexpr std::uint32_t kPeople = 100000;

struct Program {
  FamilyFile* file = nullptr;
  HWND main = nullptr;
  FrameDoc doc;
};

Program& program() {
  static Program p = [] {
    const std::string dir = Bench_Folder("gvx_bench_index");
    fs::create_directories(dir + "/home/run");
    ::setenv("GENVORA_HOME", (dir + "/home").c_str(), 1);
    ::setenv("XDG_RUNTIME_DIR", (dir + "/home/run").c_str(), 1);
    ::setenv("GENVORA_DISPLAY", "headless", 1);
    FamilyGen_Init();
    SetInstance(GetModuleHandle(nullptr));
    FldValue_RegisterCallbacks();
    FactText_InitBuffer();
    Brush_Initialize();
    GvxDlg_Initialize();
    MsgBox_Initialize();
    StatusBar_RegisterClass();
    FastField_RegisterClass(Label(9), Edit_RouteKey, Edit_FilterChar, true);
    IndNdx_Register();
    const std::string path = dir + "/people" + std::to_string(kPeople) + ".gvx";
    if (!fs::exists(path)) {
      const std::string part = path + ".part";
      MakeFamilyFile(part, kPeople, 1);
      fs::rename(part, path);
    }
    // The benchmarks end without closing the file: they work on a copy, so that the kept file
    // stays closed cleanly.
    const std::string work = dir + "/work.gvx";
    fs::copy_file(path, work, fs::copy_options::overwrite_existing);
    Program made;
    made.file = DB_OpenPath(work.c_str(), nullptr);
    made.main = CreateWindow("Static", "Genvora", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 800, 600,
                             nullptr, nullptr, nullptr, nullptr);
    made.doc.file = made.file;
    made.doc.owner = made.main;
    return made;
  }();
  return p;
}

void drain() {
  MSG msg;
  while (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessage(&msg);
}

// The request as IndNdx_Box prepares it, with the given order.
void prepare(IndNdxRequest* req, std::int32_t sort, bool married) {
  Program& p = program();
  IndNdx_InitRequest(req, &p.doc);
  req->options.sort_key = sort;
  req->options.married_names = married ? 1 : 0;
  req->trackCurrent = 0;
}

HWND open_dialog(IndNdxRequest* req) {
  IndNdx_BuildList(req);
  HWND dialog = GvxDlg_Create("GVXDlgIndNdx", program().main, nullptr, IndNdx_DlgProc,
                              reinterpret_cast<LPARAM>(req));
  ShowWindow(dialog, SW_SHOW);
  UpdateWindow(dialog);
  UpdateWindow(req->hwndList);
  return dialog;
}

void Open(benchmark::State& state, std::int32_t sort, bool married) {
  program();
  IndNdxRequest req;
  std::uint32_t rows = 0;
  for (auto _ : state) {
    prepare(&req, sort, married);
    HWND dialog = open_dialog(&req);
    rows = IndNdx_RowCount(&req);
    state.PauseTiming();
    DestroyWindow(dialog);
    drain();
    state.ResumeTiming();
  }
  state.counters["rows"] = rows;
}
void Open_Name(benchmark::State& s) { Open(s, kIndexSortByName, false); }
void Open_Birth(benchmark::State& s) { Open(s, kIndexSortByBirth, false); }
void Open_Married(benchmark::State& s) { Open(s, kIndexSortByName, true); }

void Move(benchmark::State& state, int code) {
  IndNdxRequest req;
  prepare(&req, kIndexSortByName, false);
  HWND dialog = open_dialog(&req);
  drain();
  bool flip = false;
  for (auto _ : state) {
    // Home and End alternate with the opposite move, so that each one moves the rows.
    int now = code;
    if (code != kIndNdxPageDown && flip) now = code == kIndNdxHome ? kIndNdxEnd : kIndNdxHome;
    if (code == kIndNdxPageDown && req.topRow + 2 * req.visibleRows >= IndNdx_RowCount(&req)) {
      IndNdx_MoveCursor(&req, kIndNdxHome, true, 0, false);
    }
    flip = !flip;
    IndNdx_MoveCursor(&req, now, true, 0, false);
    UpdateWindow(req.hwndList);
  }
  DestroyWindow(dialog);
  drain();
}
void Move_Home(benchmark::State& s) { Move(s, kIndNdxHome); }
void Move_End(benchmark::State& s) { Move(s, kIndNdxEnd); }
void Move_PageDown(benchmark::State& s) { Move(s, kIndNdxPageDown); }

void TypeAhead(benchmark::State& state) {
  IndNdxRequest req;
  prepare(&req, kIndexSortByName, false);
  IndNdx_BuildList(&req);
  const char* names[] = {"Smith, John", "Wilson, Mary", "Anderson", "Zimmermann", "O'Brien"};
  std::vector<std::string> keystrokes;
  for (const char* name : names) {
    const std::string n = name;
    for (std::size_t i = 1; i <= n.size(); ++i) keystrokes.push_back(n.substr(0, i));
  }
  std::size_t k = 0;
  std::int64_t found = 0;
  for (auto _ : state) {
    found += IndNdx_TypeAhead(program().file, req.rows, keystrokes[k].c_str()) >= 0;
    k = (k + 1) % keystrokes.size();
  }
  benchmark::DoNotOptimize(found);
  NameList_Free(&req.rows);
}

void FindAll(benchmark::State& state) {
  IndNdxRequest req;
  prepare(&req, kIndexSortByName, false);
  IndNdx_BuildList(&req);
  std::int64_t found = 0;
  for (auto _ : state) {
    ProgressLevel progress(0, 100, kStringIndNdxFinding);
    std::uint32_t first = 0;
    std::uint32_t last = 0;
    found += IndNdx_FindAll(program().file, &req, "QXQXQ", &first, &last);
  }
  benchmark::DoNotOptimize(found);
  state.counters["rows"] = IndNdx_RowCount(&req);
  NameList_Free(&req.rows);
}

BENCHMARK(Open_Name)->Unit(benchmark::kMillisecond);
BENCHMARK(Open_Birth)->Unit(benchmark::kMillisecond);
BENCHMARK(Open_Married)->Unit(benchmark::kMillisecond);
BENCHMARK(Move_Home)->Unit(benchmark::kMicrosecond);
BENCHMARK(Move_End)->Unit(benchmark::kMicrosecond);
BENCHMARK(Move_PageDown)->Unit(benchmark::kMicrosecond);
BENCHMARK(TypeAhead)->Unit(benchmark::kMicrosecond);
BENCHMARK(FindAll)->Unit(benchmark::kMillisecond);

}  // namespace
