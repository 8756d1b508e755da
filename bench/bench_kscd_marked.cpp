// The archive-CD viewer's marked entries and its copy into the family file, on the headless
// display without the frame:
//   PrintMarked: 15,000 marked entries (the mark limit) of the generated 10,000,000-entry
//     name-index CD (bench/ks_cd_gen.h, written once, untimed), its entry tab shown, written as
//     the marked-entry list to a PDF file the way Print writes it; the process's peak memory is
//     reported for 1,500 and 15,000 rows (counter peak_mb_growth: it must not grow with the rows).
//   FirstPage: the list built and paginated (everything before its first page can be drawn) and
//     page 1 drawn, for the same 15,000 marks.
//   CopyRecord: one CD record copied into a 100,000-person family file onto an existing person,
//     the import's mapping and the comparison answered (Merge) by the user at once.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "app/archivedb/adb_format.h"
#include "app/archivedb/adb_template.h"
#include "app/archivedb/adb_writer.h"
#include "app/kithseekcd/engine/engine_start.h"
#include "app/kithseekcd/engine/ks_db.h"
#include "app/kithseekcd/engine/ks_id_set.h"
#include "app/kithseekcd/indexlist/ks_index_list.h"
#include "app/kithseekcd/indexlist/ks_title.h"
#include "app/kithseekcd/panes/archcd_panes.h"
#include "app/kithseekcd/print/ks_list_report.h"
#include "app/kithseekcd/viewer/archcd_window.h"
#include "app/kithseekcd/viewer/ks_bitmap.h"
#include "app/records/ind_record.h"
#include "app/reports/narrative/gen_report.h"
#include "app/reports/table/report_table.h"
#include "app/shell/controls/bm_button.h"
#include "app/shell/controls/gvx_window.h"
#include "app/shell/controls/scroll_pane.h"
#include "app/shell/frame/frame_state.h"
#include "app/store/family_file.h"
#include "app/store/undo_steps.h"
#include "app/views/draw/draw_ctx.h"
#include "bench/family_gen.h"
#include "bench/kscd_bench_session.h"
#include "bench/ks_cd_gen.h"
#include "bench/work_files.h"
#include "platform/win/display.h"
#include "platform/win/focus.h"
#include "platform/win/dialog.h"
#include "platform/win/drives.h"
#include "platform/win/message_queue.h"
#include "platform/win/module.h"
#include "platform/win/timer.h"
#include "platform/win/window.h"
#include "platform/win/window_class.h"
#include "wrapper/bitmaps.h"
#include "wrapper/color_table.h"
#include "wrapper/dialog_manager.h"
#include "wrapper/error.h"
#include "wrapper/ini.h"
#include "wrapper/instance.h"
#include "wrapper/label_table.h"
#include "wrapper/locale.h"
#include "wrapper/message_boxes.h"
#include "wrapper/string_res.h"

namespace {

constexpr int kBigCd = 10000000;

FrameDoc& doc() {
  static FrameDoc d;
  static HWND frame = KsBench_StartViewer(&d);
  (void)frame;
  return d;
}

KsViewRecord* open_viewer(const std::string& folder, int tab) {
  return KsBench_KeptViewer(&doc(), folder, tab);
}

// Marks n entries of the entry tab from its first, spread over the field.
KsViewRecord* viewer_with_marks(std::uint32_t n) {
  KsViewRecord* record = open_viewer(KsBench_NameIndexCd(kBigCd).folder, 6);
  if (record == nullptr) return nullptr;
  KsIdSet* marks = &record->markSets[ArchCD_MarkSetOfTab(record)];
  KsIdSet_Clear(marks);
  std::int32_t entry = KsDb_Seek(record->hwnd, record->db, record->idxIndirect, -1, 1, 1);
  for (std::uint32_t k = 0; k < n && entry != -1; ++k) {
    KsIdSet_Toggle(marks, static_cast<std::uint32_t>(entry));
    for (int step = 0; step < 200 && entry != -1; ++step) {
      entry = KsDb_Seek(record->hwnd, record->db, record->idxIndirect, entry, 2, 1);
    }
  }
  return KsIdSet_Count(marks) == n ? record : nullptr;
}

// The process's resident memory and its peak since the last reset, in kB (/proc/self/status).
long status_kb(const char* key) {
  FILE* f = std::fopen("/proc/self/status", "r");
  if (f == nullptr) return 0;
  char line[256];
  long value = 0;
  while (std::fgets(line, sizeof line, f) != nullptr) {
    if (std::strncmp(line, key, std::strlen(key)) == 0) value = std::atol(line + std::strlen(key));
  }
  std::fclose(f);
  return value;
}
// Makes the peak the present (writing 5 to clear_refs resets VmHWM).
void reset_peak() {
  FILE* f = std::fopen("/proc/self/clear_refs", "w");
  if (f == nullptr) return;
  std::fputs("5", f);
  std::fclose(f);
}

void PrintMarked(benchmark::State& state) {
  const auto rows = static_cast<std::uint32_t>(state.range(0));
  KsViewRecord* record = viewer_with_marks(rows);
  if (record == nullptr) {
    state.SkipWithError("the marks cannot be set");
    return;
  }
  const std::string pdf = Bench_Folder("kscd_marked") + "/marked.pdf";
  reset_peak();
  const long before = status_kb("VmRSS:");
  for (auto _ : state) {
    if (ArchCD_ExportMarked(record->hwnd, pdf.c_str()) != 1) {
      state.SkipWithError("the list was not written");
      return;
    }
  }
  state.counters["peak_mb_growth"] = static_cast<double>(status_kb("VmHWM:") - before) / 1024.0;
  state.counters["rows"] = rows;
}
BENCHMARK(PrintMarked)->Arg(1500)->Arg(15000)->Unit(benchmark::kMillisecond)->Iterations(1);

void FirstPage(benchmark::State& state) {
  KsViewRecord* record = viewer_with_marks(15000);
  if (record == nullptr) {
    state.SkipWithError("the marks cannot be set");
    return;
  }
  for (auto _ : state) {
    auto report = std::make_unique<KsListReport>();
    KsListReport_Init(report.get(), record->owner);
    report->viewer = record;
    report->markSet = ArchCD_MarkSetOfTab(record);
    report->field = record->idxIndirect;
    report->head.offscreen = 1;
    HWND list = KsListReport_Create(report.get());
    if (list == nullptr || report->table == nullptr) {
      state.SkipWithError("the list was not built");
      return;
    }
    state.counters["pages"] = report->table->pageCount;
    state.PauseTiming();
    DestroyWindow(list);
    state.ResumeTiming();
  }
}
BENCHMARK(FirstPage)->Unit(benchmark::kMillisecond)->Iterations(3);

// A small archive CD whose entry is one man, with the GEDCOM form of his record.
std::string copy_cd() {
  static std::string folder;
  if (!folder.empty()) return folder;
  folder = Bench_Folder("kscd_copy_cd");
  const char templates[] =
      "TEMPLATE\tindividual\nLINE\t21\t0\t0\t0\t0\t1000\t10\tPerson\t{key}\nGEDCOM\n"
      "0 @I@ INDI\n1 NAME {second} /{first}/\n1 SEX M\n1 BIRT\n2 DATE 1850\nEND\n";
  AdbDatabase db;
  db.info = {{8, 1, 7100, ""}, {111, 1, 1, ""}, {149, 3, 0, "Registers"}, {157, 2, 10500, ""},
             {184, 1, 2, ""}};
  db.records.push_back({-1, {{1, "Registers"}}, false, ""});
  db.records.push_back({0, {{1, "Book A"}, {4, "A"}}, false, ""});
  db.records.push_back({1, {{1, "Smith page"}}, false, ""});
  AdbWriteField names, volumes, entries, records;
  names.kind = kAdbFieldName;
  names.template_number = 0;
  volumes.kind = kAdbFieldVolume;
  volumes.entries.push_back({"Book A", "", 1, -1, 0, 0, {}});
  entries.kind = kAdbFieldIndirect;
  entries.template_number = 0;
  records.kind = kAdbFieldRecord;
  records.style = 1;
  records.template_number = 0;
  names.entries.push_back({"Smith", "John", 2, -1, 0, 0, {}});
  entries.entries.push_back({"Smith", "John", 2, -1, 0, 0, {}});
  records.entries.push_back({"Smith", "John", 2, -1, 0, 0, {}});
  db.fields = {names, volumes, entries, records};
  std::string table, error;
  if (!AdbTemplate_Compile(templates, &table, &error)) return "";
  db.files.push_back({adbfmt::kTemplateFile, table});
  std::string cd = folder + "/cd";
  if (!AdbWrite(db, cd, &error)) return "";
  folder = cd;
  return folder;
}

void CopyRecord(benchmark::State& state) {
  FrameDoc& d = doc();
  const std::string source = FamilyGen_SharedFile(100000);
  const std::string path = Bench_Folder("kscd_copy") + "/copy.gvx";
  std::system(("cp '" + source + "' '" + path + "'").c_str());
  int version = 0;
  d.file = DB_Open(path.c_str(), &version, 0);
  if (d.file == nullptr) {
    state.SkipWithError("the family file does not open");
    return;
  }
  KsViewRecord* record = open_viewer(copy_cd(), 6);
  if (record == nullptr) {
    state.SkipWithError("the copy CD does not open");
    return;
  }
  // The user answers each dialog at once: OK to the import's mapping, Merge to the comparison.
  static int answered = 0;
  headless_set_idle_handler([] {
    HWND dialog = GetActiveWindow();
    PostMessage(dialog, WM_COMMAND, answered++ % 2 == 0 ? IDOK : 1003, 0);
  });
  const std::int32_t entry = KsDb_Seek(record->hwnd, record->db, record->idxIndirect, -1, 1, 1);
  int marriage = 0;
  const int line = ArchCD_CopyLine(record, record->idxIndirect, entry, &marriage);
  const std::uint32_t before = Ind_InUseCount(d.file);
  int copied = 0;
  for (auto _ : state) {
    record->advSearchPerson = 1;
    answered = 0;
    copied += ArchCD_CopyAnswered(record, record->idxIndirect, entry, line, marriage, 1);
    state.PauseTiming();
    Undo_Toggle(d.file);  // the copy taken back, so that each round copies into the same file
    Undo_Begin(d.file, 0);
    state.ResumeTiming();
  }
  headless_set_idle_handler(nullptr);
  state.counters["copied"] = copied;
  state.counters["people"] = before;
  DB_Close(d.file);
  d.file = nullptr;
}
BENCHMARK(CopyRecord)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace
