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
#include "app/kithseek/ks_match.h"
#include "app/kithseek/model/ks_model.h"
#include "bench/ks_report_bench.h"

namespace {

struct Bench {
  KsReportBench report;
  FamilyFile* file = nullptr;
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
    auto* b = new Bench;
    if (!KsBench_Open(&b->report, 0)) return b;
    b->file = b->report.file;
    for (std::uint32_t n = KsFile_NextMatch(&b->report.ks, kKsNoMatch); n != kKsNoMatch;
         n = KsFile_NextMatch(&b->report.ks, n)) {
      *KsFile_MatchWord(&b->report.ks, n) |= 14u << kKsWordScoreShift;
    }
    // Written as the search leaves it, and the matches taken in the order the words now have.
    KsFile_Rewrite(&b->report.ks);
    for (std::uint32_t n = KsFile_NextMatch(&b->report.ks, kKsNoMatch); n != kKsNoMatch;
         n = KsFile_NextMatch(&b->report.ks, n)) {
      if (KsFile_MatchVolume(&b->report.ks, n) == 2) b->matches.push_back(n);
    }
    KsModel_Construct(&b->model);
    KsModel_Attach(&b->model, &b->report.ks, &b->report.volumes.t, b->file);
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
  KsCursor c = LineOf(b, kKsBenchPeople / 2);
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
    KsCursor c = LineOf(b, g * (kKsBenchPeople / 50));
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
  double kb = 0;
  for (auto _ : state) {
    // Into a buffer of its own each time, as the view saves them.
    HugeBuf saved;
    HugeBuf_Init(&saved);
    KsModel_SaveLines(&b->model, &saved);
    kb = HugeBuf_Length(&saved) / 1024.0;
    HugeBuf_Free(&saved);
  }
  state.counters["kb"] = kb;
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
