// The archive-CD viewer's pages on the headless display, on archive CDs written once (untimed)
// into a CD drive of the drive layer's folder seam:
//   SwitchTab: one tab of the index, volume, entry and record tabs in turn selected (the old page
//     left, the new one built) and the viewer painted, on a CD of 400 pages in 100 volumes.
//   VolumePage: the volume tab of a CD of 2,000 volumes built (both lists filled) and painted.
//   UnpackTree: a 20 MB packed tree unpacked into a fresh file (PackedFile_Extract).
//   GoToOpen/levels: the Go To dialog made and started (its lists filled) and closed, on a CD of
//     2,000 volumes: one level, or 200 sections of 10 chapters.
//   GoToSectionChange: another section chosen in that dialog on the two-level CD (the chapter
//     list refilled).
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "app/archivedb/adb_format.h"
#include "app/archivedb/adb_template.h"
#include "app/archivedb/adb_writer.h"
#include "app/kithseekcd/dialogs/ks_goto.h"
#include "app/kithseekcd/panes/archcd_panes.h"
#include "app/kithseekcd/viewer/archcd_window.h"
#include "app/online/oms_submit_packed.h"
#include "app/shell/frame/frame_state.h"
#include "bench/kscd_bench_session.h"
#include "platform/win/drives.h"
#include "platform/win/list_box.h"
#include "platform/win/messages.h"
#include "platform/win/paint.h"
#include "platform/win/window.h"
#include "wrapper/dialog_manager.h"
#include "wrapper/error.h"
#include "wrapper/files.h"

namespace {

std::string folder_for(const char* name) {
  char temp[kKsPathSize] = {};
  File_TempDirPath(temp, 1);
  return std::string(temp) + name;
}

std::string entry_template() {
  std::string table, error;
  AdbTemplate_Compile("TEMPLATE\tentry\n"
                      "LINE\t1\t0\t0\t0\t0\t1000\t10\tName\t{key}\n"
                      "LINE\t13\t0\t0\t0\t10\t1000\t20\tPage\t{key}\n"
                      "LINE\t20\t0\t0\t0\t20\t1000\t30\tPage\t{20}\n",
                      &table, &error);
  return table;
}

// An archive CD of volumes, each with one item of `pages` pages: a name index, the volume index,
// the entries (each naming its page) and the pages.
std::string write_cd(const char* name, int volumes, int pages) {
  AdbDatabase db;
  db.info = {{8, 1, 3001, ""}, {111, 1, 1, ""},        {149, 3, 0, "Bench"}, {157, 2, 10500, ""},
             {184, 1, 2, ""},  {153, 3, 0, "Volume"}, {155, 3, 0, "Item"}};
  db.records.push_back({-1, {{1, "Collection"}}, false, ""});
  AdbWriteField names, items, entries, records;
  names.kind = kAdbFieldName;
  names.template_number = 0;
  items.kind = kAdbFieldVolume;
  entries.kind = kAdbFieldIndirect;
  entries.template_number = 0;
  records.kind = kAdbFieldRecord;
  records.style = 1;
  records.template_number = 0;
  int number = 0;
  for (int v = 0; v < volumes; ++v) {
    const std::string vn = std::to_string(v + 1);
    const auto volume = static_cast<std::int32_t>(db.records.size());
    db.records.push_back({0, {{1, "Volume " + vn}, {4, vn}}, false, ""});
    const auto item = static_cast<std::int32_t>(db.records.size());
    db.records.push_back({volume, {{1, "Item " + vn}, {4, vn + ".1"}}, false, ""});
    items.entries.push_back({"Item " + vn, "", item, -1, 0, 0, {}});
    for (int p = 0; p < pages; ++p, ++number) {
      const auto page = static_cast<std::int32_t>(db.records.size());
      const std::string title = "Page " + vn + "-" + std::to_string(p + 1);
      db.records.push_back({item, {{1, title}}, false, ""});
      records.entries.push_back({title, "", page, -1, 0, 0, {}});
      names.entries.push_back({"Name" + std::to_string(number), title, page, -1, 0, 0, {}});
      entries.entries.push_back(
          {"Entry" + std::to_string(number), "", page, -1, 0, 0, {{20, std::to_string(number)}}});
    }
  }
  db.fields = {names, items, entries, records};
  db.files.push_back({adbfmt::kTemplateFile, entry_template()});
  const std::string folder = folder_for(name);
  std::string error;
  if (!AdbWrite(db, folder, &error)) std::fprintf(stderr, "%s\n", error.c_str());
  return folder;
}

FrameDoc& doc() {
  static FrameDoc d;
  static HWND frame = KsBench_StartViewer(&d);
  (void)frame;
  return d;
}

void Drain() { KsBench_Drain(); }

HWND Open(KsViewRecord* record, const std::string& cd) {
  doc();
  drives_clear_media_folders();
  drives_use_cd_folder(cd, "BENCH");
  ArchCD_Init(record, &doc());
  HWND window = nullptr;
  ErrorFrame frame;
  if (frame.Run([&] { window = ArchCD_Create(record, 0); }) != 0) return nullptr;
  Drain();
  return window;
}

void SwitchTab(benchmark::State& state) {
  static const std::string cd = write_cd("bench_panes_tabs", 100, 4);
  auto* record = new KsViewRecord;
  HWND window = Open(record, cd);
  if (window == nullptr || record->tabCount != 4) {
    state.SkipWithError("the viewer does not open on four tabs");
    return;
  }
  int code = 4;  // 8193's codes: 4 index, 5 volume, 6 entry, 7 record
  for (auto _ : state) {
    SendMessage(window, kKsMsgSelectTab, static_cast<WPARAM>(code), 0);
    Drain();
    UpdateWindow(window);
    code = code == 7 ? 4 : code + 1;
  }
  DestroyWindow(window);
  delete record;
}
BENCHMARK(SwitchTab)->Unit(benchmark::kMillisecond);

void VolumePage(benchmark::State& state) {
  static const std::string cd = write_cd("bench_panes_volumes", 2000, 1);
  auto* record = new KsViewRecord;
  HWND window = Open(record, cd);
  if (window == nullptr || record->tabOfSearch < 0) {
    state.SkipWithError("the viewer does not open with a volume tab");
    return;
  }
  for (auto _ : state) {
    state.PauseTiming();
    SendMessage(window, kKsMsgSelectTab, 6, 0);
    Drain();
    UpdateWindow(window);
    state.ResumeTiming();
    SendMessage(window, kKsMsgSelectTab, 5, 0);
    Drain();
    UpdateWindow(window);
  }
  state.counters["volumes"] = 2000;
  DestroyWindow(window);
  delete record;
}
BENCHMARK(VolumePage)->Unit(benchmark::kMillisecond);

void UnpackTree(benchmark::State& state) {
  doc();
  const std::string plain = folder_for("bench_panes_tree.gvx");
  const std::string packed = plain + ".packed";
  {
    FILE* f = std::fopen(plain.c_str(), "wb");
    std::uint32_t seed = 1;
    for (int k = 0; k < 20 * 1024 * 1024 / 64; ++k) {
      seed = seed * 1103515245u + 12345u;
      std::fprintf(f, "%-63u\n", (seed >> 8) % 100000u);
    }
    std::fclose(f);
  }
  ::unlink(packed.c_str());
  if (OmsSubmit_PackFile(packed.c_str(), plain.c_str(), 0) != kZkrNone) {
    state.SkipWithError("the tree does not pack");
    return;
  }
  const std::string out = plain + ".out";
  for (auto _ : state) {
    if (PackedFile_Extract(out.c_str(), packed.c_str(), 0) != 1) state.SkipWithError("no unpack");
    state.PauseTiming();
    ::unlink(out.c_str());
    state.ResumeTiming();
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * 20 * 1024 * 1024);
  ::unlink(plain.c_str());
  ::unlink(packed.c_str());
}
BENCHMARK(UnpackTree)->Unit(benchmark::kMillisecond);

// An archive CD of 2,000 volumes of two pages each for Go To: with two levels they are the
// chapters of 200 sections, with one level the collection's volumes.
std::string write_goto_cd(const char* name, int levels) {
  constexpr int kVolumes = 2000;
  constexpr int kSections = 200;
  AdbDatabase db;
  db.info = {{8, 1, 3002, ""},       {111, 1, 1, ""},        {149, 3, 0, "Bench"},
             {157, 2, 10500, ""},    {184, 1, 2, ""},        {153, 3, 0, "Section"},
             {155, 3, 0, "Chapter"}, {163, 1, static_cast<std::uint32_t>(levels), ""},
             {164, 1, 1, ""}};
  db.records.push_back({-1, {{1, "Collection"}}, false, ""});
  if (levels == 2) {
    for (int s = 0; s < kSections; ++s) {
      db.records.push_back({0, {{1, "Section " + std::to_string(s + 1)}}, false, ""});
    }
  }
  AdbWriteField names, volumes, records;
  names.kind = kAdbFieldName;
  names.template_number = 0;
  volumes.kind = kAdbFieldVolume;
  records.kind = kAdbFieldRecord;
  records.style = 1;
  records.template_number = 0;
  char key[32];
  for (int v = 0; v < kVolumes; ++v) {
    const auto volume = static_cast<std::int32_t>(db.records.size());
    const std::int32_t parent = levels == 2 ? 1 + v / (kVolumes / kSections) : 0;
    db.records.push_back({parent, {{1, "Volume " + std::to_string(v + 1)}}, false, ""});
    std::snprintf(key, sizeof key, "V%05d", v);
    volumes.entries.push_back({key, "", volume, -1, 0, 0, {}});
    for (int p = 0; p < 2; ++p) {
      const auto page = static_cast<std::int32_t>(db.records.size());
      db.records.push_back({volume, {{1, "Page"}}, false, ""});
      std::snprintf(key, sizeof key, "P%05d-%d", v, p);
      records.entries.push_back({key, "", page, -1, static_cast<std::uint32_t>(p + 1), 0, {}});
      names.entries.push_back({std::string("N") + key, "", page, -1, 0, 0, {}});
    }
  }
  db.fields = {names, volumes, records};
  db.files.push_back({adbfmt::kTemplateFile, entry_template()});
  const std::string folder = folder_for(name);
  std::string error;
  if (!AdbWrite(db, folder, &error)) std::fprintf(stderr, "%s\n", error.c_str());
  return folder;
}

// The viewer on a Go To CD, and the Go To dialog made over it as the command makes it (modeless
// here, so that the benchmark can time it without a user).
struct GoToBench {
  explicit GoToBench(int levels)
      : cd(write_goto_cd(levels == 2 ? "bench_goto_2" : "bench_goto_1", levels)),
        record(new KsViewRecord),
        window(Open(record, cd)) {}
  ~GoToBench() {
    if (window != nullptr) DestroyWindow(window);
    delete record;
  }
  HWND Dialog() {
    field = record->idxRecord;
    entry = record->recordPos2;
    data = KsGoToRecord{};
    data.viewer = data.viewer2 = record;
    data.field = &field;
    data.entry = &entry;
    return GvxDlg_Create(record->goToLevels == 2 ? kKsGoToTemplate2 : kKsGoToTemplate, window,
                         KsGoTo_DlgProc, nullptr, reinterpret_cast<LPARAM>(&data));
  }
  std::string cd;
  KsViewRecord* record;
  HWND window;
  std::int32_t field = -1;
  std::int32_t entry = -1;
  KsGoToRecord data;
};

void GoToOpen(benchmark::State& state) {
  GoToBench bench(static_cast<int>(state.range(0)));
  if (bench.window == nullptr || bench.record->goToLevels != state.range(0)) {
    state.SkipWithError("the viewer does not open on the Go To CD");
    return;
  }
  LRESULT rows = 0;
  for (auto _ : state) {
    HWND dialog = bench.Dialog();
    if (dialog == nullptr) {
      state.SkipWithError("no Go To dialog");
      return;
    }
    rows = SendDlgItemMessage(dialog, kKsGoToList1, LB_GETCOUNT, 0, 0);
    DestroyWindow(dialog);
  }
  state.counters["rows"] = static_cast<double>(rows);
}
BENCHMARK(GoToOpen)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

void GoToSectionChange(benchmark::State& state) {
  GoToBench bench(2);
  HWND dialog = bench.window != nullptr ? bench.Dialog() : nullptr;
  if (dialog == nullptr) {
    state.SkipWithError("no Go To dialog");
    return;
  }
  WPARAM section = 0;
  for (auto _ : state) {
    section = (section + 37) % 200;
    SendDlgItemMessage(dialog, kKsGoToList1, LB_SETCURSEL, section, 0);
    SendMessage(dialog, WM_COMMAND, MAKEWPARAM(kKsGoToList1, LBN_SELCHANGE), 0);
  }
  state.counters["chapters"] =
      static_cast<double>(SendDlgItemMessage(dialog, kKsGoToList2, LB_GETCOUNT, 0, 0));
  DestroyWindow(dialog);
}
BENCHMARK(GoToSectionChange)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
