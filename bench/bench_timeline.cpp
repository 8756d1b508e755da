// The timeline on the generated 100,000-person file (bench/family_gen.h, shared in
// $TMPDIR/gvx_bench_names); each run opens a copy.
//   Rows/100000:     the rows of every individual built and sorted by birth (estimated years
//                    where the file has none), no events.
//   Layout/1000:     one entry of the first 1,000 rows measured through the chart boxes and
//                    placed, as the screen lays it out.
//   Paginate/1000:   a book item of those 1,000 rows paginated one page an entry.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "app/charts/timeline/events.h"
#include "app/charts/timeline/timeline.h"
#include "app/names/style_access.h"
#include "app/records/ind_group.h"
#include "app/records/ind_record.h"
#include "app/shell/frame/frame_state.h"
#include "app/store/family_file.h"
#include "app/views/boxes/view_items.h"
#include "app/views/draw/draw_ctx.h"
#include "app/views/print/view_page_geometry.h"
#include "bench/family_gen.h"
#include "platform/win/message_box.h"

namespace {

namespace fs = std::filesystem;

FamilyFile* TheFile() {
  static FamilyFile* file = nullptr;
  if (file != nullptr) return file;
  FamilyGen_Init();
  Draw_Init();
  set_message_box_answerer([](HWND, LPCSTR, LPCSTR, UINT) { return IDOK; });
  const std::string shared = FamilyGen_SharedFile(100000);
  const std::string work = fs::path(shared).parent_path().string() + "/timeline_work.gvx";
  fs::copy_file(shared, work, fs::copy_options::overwrite_existing);
  file = DB_OpenPath(work.c_str(), nullptr);
  return file;
}

// A timeline record over the file, sorted by birth, without events, showing group `group`.
struct Timeline {
  explicit Timeline(std::uint32_t group) {
    doc.file = TheFile();
    Timeline_InitState(&view, &doc);
    view.head.styleSet = Style_NewSet(doc.file, 0);
    view.head.itemStyleSet = view.head.styleSet;
    const auto set = [&](StyleKey key, std::uint32_t value) {
      Style_SetValue(doc.file, view.head.styleSet, 0, 0, key, value, 0);
    };
    set(kStyleKeyGroup, group);
    set(kStyleKeySortField, kTimelineByBirth);
    set(kStyleKeySortDirection, 1);
    set(kStyleKeyShowEvents, 0);
    set(kStyleKeyTimelineScale, 1);
    set(kStyleKeyTickEvery, 2);
    Timeline_AllocEntries(&view);
    view.current_entry = Timeline_NewEntry(&view);
  }
  ~Timeline() {
    Timeline_FreeAll(&view);
    ViewText_Free(&view.head);
    View_FreePrinter(&view.head);
  }
  FrameDoc doc{};
  TimelineView view{};
};

// A group of the first n individuals of everybody's name order.
std::uint32_t FirstOf(std::uint32_t n) {
  static std::uint32_t group = 0;
  if (group != 0) return group;
  FamilyFile* file = TheFile();
  group = Group_New(file);
  Group_SetSort(file, group, kGroupStored);
  for (std::uint32_t id = 1; id < Ind_Limit(file) && Group_GetCount(file, group) < n; ++id) {
    if (Ind_IsLive(file, id)) Group_Add(file, group, id);
  }
  Group_Save(file, group);
  return group;
}

void BM_Rows(benchmark::State& state) {
  Timeline t(kGroupEverybody);
  for (auto _ : state) {
    // Another build each time: the rows are kept while nothing changed.
    t.view.rows_cancelled = 1;
    Timeline_BuildRows(&t.view);
  }
  state.counters["rows"] = t.view.row_count;
  state.counters["undated"] = t.view.undated_count;
}
BENCHMARK(BM_Rows)->Arg(100000)->Unit(benchmark::kMillisecond);

void BM_Layout(benchmark::State& state) {
  Timeline t(FirstOf(std::uint32_t(state.range(0))));
  for (auto _ : state) {
    t.view.entries[1].flags &= static_cast<std::uint16_t>(~kTimelinePrepared);
    std::uint32_t start = 0;
    Timeline_Layout(&t.view, &start, kTimelineNoLimit, 1);
  }
  state.counters["rows"] = t.view.row_count;
}
BENCHMARK(BM_Layout)->Arg(1000)->Unit(benchmark::kMillisecond);

void BM_Paginate(benchmark::State& state) {
  Timeline t(FirstOf(std::uint32_t(state.range(0))));
  t.view.head.bookItem = 1;
  std::uint16_t entries = 0;
  for (auto _ : state) {
    Timeline_RemoveFrom(&t.view, 1);
    t.view.current_entry = Timeline_NewEntry(&t.view);
    std::uint32_t start = 0;
    Timeline_Layout(&t.view, &start, kTimelineNoLimit, 1);
    entries = t.view.entry_count;
  }
  state.counters["rows"] = t.view.row_count;
  state.counters["entries"] = entries;
}
BENCHMARK(BM_Paginate)->Arg(1000)->Unit(benchmark::kMillisecond);

}  // namespace
