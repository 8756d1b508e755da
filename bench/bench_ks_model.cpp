// The report model at the size of a large search: a generated tree of 100,000 individuals, a
// report of one match each in a volume with record ids (ten individuals a record) and one of a
// family-grouped volume, written as a search leaves it, and a result section of 100,000 lines laid out as the result build lays
// it out (category 2 whole, every line a single match, then the journal's last task).
//   ExpandCollapse/0: a single line in the middle opened into its group and closed again;
//   ExpandCollapse/1: the same with a record group (its key set walks every match).
//   Step: one step to the next row, the time per row over a walk of every row.
//   Reopen: ReopenLines of the category and 50 open groups after the lines were laid out anew.
//   SaveLines, LoadLines: the lines saved as a view saves them, and restored with their checks.
// The generated file is kept in $TMPDIR/gvx_bench_ks_model between runs.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "app/kithseek/ks_file.h"
#include "app/kithseek/ks_file_hooks.h"
#include "app/kithseek/ks_match.h"
#include "app/kithseek/ks_volume.h"
#include "app/kithseek/model/ks_model.h"
#include "app/kithseek/tests/support/volume_fixture.h"
#include "app/records/ind_record.h"
#include "app/store/family_file.h"
#include "bench/family_gen.h"
#include "bench/work_files.h"

namespace {

constexpr std::uint32_t kPeople = 100000;

struct Bench {
  FamilyFile* file = nullptr;
  TestTable volumes;
  KsFile ks;
  KsModel model;
  std::vector<std::uint32_t> matches;  // of the record volume, in stream order
};

std::int32_t Append(KsModel* m, std::int32_t block, std::uint32_t kind, std::uint32_t ref,
                    std::uint32_t extra) {
  const std::int32_t l = KsModel_InsertLine(m, kind, block, -1);
  KsLine* line = KsModel_Line(m, static_cast<std::uint32_t>(l));
  line->w[0] |= extra;
  line->w[1] = ref;
  return l;
}
std::int32_t OpenByHand(KsModel* m, std::int32_t line) {
  KsModel_Line(m, static_cast<std::uint32_t>(line))->w[0] |= kKsLineOpen;
  return KsModel_NewBlock(m, line);
}

// The lines a rebuild and an opened section leave (the result build's layout).
void Layout(Bench* b) {
  KsModel* m = &b->model;
  HugeBuf_Free(&m->lines);
  m->rowTotal = 0;
  KsModel_NewBlock(m, -1);
  std::int32_t results = -1;
  for (std::uint32_t n = 1; n <= TodoList_SlotCount(&m->todo); ++n) {
    const std::uint16_t type = TodoList_Type(&m->todo, n);
    if (type == 0 || type == 22) continue;
    const std::int32_t l = Append(m, 0, type, n, 1u << kKsLineCountShift);
    if (type == kKsLineTodoResults && results < 0) results = l;
  }
  const std::int32_t section = OpenByHand(m, results);
  Append(m, section, kKsLineSummary, kKsSummaryRef, 1u << kKsLineCountShift);
  const std::int32_t row = Append(m, section, kKsLineCategory, kKsRowTitle | 2 << 1, 0);
  const std::int32_t category = OpenByHand(m, row);
  Append(m, category, kKsLineHeader, 0, kKsLineMarked);
  for (const std::uint32_t n : b->matches) {
    Append(m, category, kKsLineSingle, n, 5u << kKsLineValueShift | 1u << kKsLineCountShift);
  }
}

Bench* TheBench() {
  static Bench* bench = [] {
    FamilyGen_Init();
    KsReport_Start();
    auto* b = new Bench;
    b->file = Bench_OpenWorkCopy(Bench_Folder("gvx_bench_ks_model"), kPeople, 166);
    if (b->file == nullptr) return b;
    std::vector<TestVolume> volumes = TestVolumes(2);
    volumes[0].flags = "1A";  // family-grouped, record ids
    volumes[1].flags = "32";  // record ids, one match a record
    TestVolumeTable(&b->volumes.t, volumes);
    KsFile_Construct(&b->ks);
    KsFile_Open(&b->ks, b->file, &b->volumes.t, 1, kKsOpenAll);
    const std::uint32_t limit = Ind_Limit(b->file);
    std::uint32_t k = 0;
    for (std::uint32_t ind = 1; ind < limit && k < kPeople; ++ind) {
      if (!Ind_IsLive(b->file, ind)) continue;
      KsFile_AddMatch(&b->ks, ind, 1, 0, 0, 500000 + ind, "Anna", "Name");
      KsFile_AddMatch(&b->ks, ind, 2, 0, 0, 1 + k / 10, "Anna", "Name");
      ++k;
    }
    for (std::uint32_t n = KsFile_NextMatch(&b->ks, kKsNoMatch); n != kKsNoMatch;
         n = KsFile_NextMatch(&b->ks, n)) {
      *KsFile_MatchWord(&b->ks, n) |= 14u << kKsWordScoreShift;
    }
    // Written as the search leaves it, and the matches taken in the order the words now have.
    KsFile_Rewrite(&b->ks);
    for (std::uint32_t n = KsFile_NextMatch(&b->ks, kKsNoMatch); n != kKsNoMatch;
         n = KsFile_NextMatch(&b->ks, n)) {
      if (KsFile_MatchVolume(&b->ks, n) == 2) b->matches.push_back(n);
    }
    KsModel_Construct(&b->model);
    KsModel_Attach(&b->model, &b->ks, &b->volumes.t, b->file);
    Layout(b);
    return b;
  }();
  return bench;
}

bool Ready(benchmark::State& state, Bench* b) {
  if (b->file == nullptr) state.SkipWithError("the family file cannot be opened");
  return b->file != nullptr;
}

// The single line of the n-th match in the category block.
KsCursor LineOf(Bench* b, std::size_t n) {
  KsCursor c;
  KsModel_FindResultsTodo(&b->model, &c);
  for (std::size_t skip = 0; skip < 4 + n; ++skip) KsModel_Step(&b->model, &c, 1);
  return c;
}

void BM_ExpandCollapse(benchmark::State& state) {
  Bench* b = TheBench();
  if (!Ready(state, b)) return;
  KsCursor c = LineOf(b, kPeople / 2);
  if (state.range(0) == 1) {
    KsModel_Line(&b->model, static_cast<std::uint32_t>(c.line))->w[0] =
        (KsModel_Line(&b->model, static_cast<std::uint32_t>(c.line))->w[0] & ~kKsLineKindMask) |
        kKsLineGroup;
  }
  for (auto _ : state) {
    benchmark::DoNotOptimize(KsModel_Expand(&b->model, &c, 0, kKsSetReport));
    benchmark::DoNotOptimize(KsModel_Collapse(&b->model, &c));
  }
  Layout(b);
}
BENCHMARK(BM_ExpandCollapse)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

void BM_Step(benchmark::State& state) {
  Bench* b = TheBench();
  if (!Ready(state, b)) return;
  std::uint64_t rows = 0;
  for (auto _ : state) {
    KsCursor c;
    for (KsModel_Step(&b->model, &c, 1); c.valid; KsModel_Step(&b->model, &c, 1)) ++rows;
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(rows));
}
BENCHMARK(BM_Step)->Unit(benchmark::kMillisecond);

void BM_Reopen(benchmark::State& state) {
  Bench* b = TheBench();
  if (!Ready(state, b)) return;
  for (std::size_t g = 0; g < 50; ++g) {
    KsCursor c = LineOf(b, g * (kPeople / 50));
    KsModel_Expand(&b->model, &c, 0, kKsSetReport);
  }
  std::vector<KsPosition> open;
  KsModel_OpenLines(&b->model, &open);
  for (auto _ : state) {
    state.PauseTiming();
    Layout(b);
    state.ResumeTiming();
    KsModel_ReopenLines(&b->model, open);
  }
  state.counters["open"] = static_cast<double>(open.size());
  Layout(b);
}
BENCHMARK(BM_Reopen)->Unit(benchmark::kMillisecond);

void BM_SaveLines(benchmark::State& state) {
  Bench* b = TheBench();
  if (!Ready(state, b)) return;
  HugeBuf saved;
  HugeBuf_Init(&saved);
  for (auto _ : state) KsModel_SaveLines(&b->model, &saved);
  state.counters["kb"] = HugeBuf_Length(&saved) / 1024.0;
  HugeBuf_Free(&saved);
}
BENCHMARK(BM_SaveLines)->Unit(benchmark::kMillisecond);

void BM_LoadLines(benchmark::State& state) {
  Bench* b = TheBench();
  if (!Ready(state, b)) return;
  HugeBuf saved;
  HugeBuf_Init(&saved);
  KsModel_SaveLines(&b->model, &saved);
  for (auto _ : state) {
    if (KsModel_LoadLines(&b->model, &saved, 0, kKsSetReport) != 1) {
      state.SkipWithError("the saved lines were refused");
      break;
    }
  }
  HugeBuf_Free(&saved);
}
BENCHMARK(BM_LoadLines)->Unit(benchmark::kMillisecond);

}  // namespace
