// The star cache, the research journal and the report's check at the size of a large search: a
// family file of 100,000 individuals whose report holds ten scored matches for each of them
// (1,000,000 matches over 20 volumes), and a full journal of 1,899 tasks. Measured: the cache
// built from the stored report (its full open included) and filled from a report already open;
// one star question once the cache is built; the journal loaded; the checker's examination of
// the report.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "app/kithseek/ks_check.h"
#include "app/kithseek/ks_file.h"
#include "app/kithseek/ks_file_hooks.h"
#include "app/kithseek/ks_match.h"
#include "app/kithseek/ks_stars.h"
#include "app/kithseek/ks_stars_hooks.h"
#include "app/kithseek/ks_todo.h"
#include "app/kithseek/ks_volume.h"
#include "app/kithseek/tests/support/volume_fixture.h"
#include "app/records/ind_record.h"
#include "app/store/check_context.h"
#include "app/store/family_file.h"
#include "app/store/field_table.h"
#include "app/store/transaction.h"
#include "bench/family_gen.h"
#include "bench/work_files.h"

namespace {

constexpr std::uint32_t kPeople = 100000;
constexpr std::uint32_t kPerPerson = 10;
constexpr std::uint32_t kVolumes = 20;

struct Bench {
  FamilyFile* file = nullptr;
  std::uint32_t first = 0;
  TestTable volumes;
};

Bench& TheBench() {
  static Bench* bench = [] {
    FamilyGen_Init();
    KsReport_Start();
    KsStars_Start();
    auto* b = new Bench;
    const std::string path = Bench_Folder("gvx_bench_ks_stars") + "/stars.gvx";
    std::filesystem::remove(path);
    b->file = DB_CreateDefault(path.c_str());
    b->first = Ind_CreateMany(b->file, kPeople);
    std::vector<TestVolume> volumes = TestVolumes(kVolumes);
    for (std::uint32_t k = 0; k < kVolumes; ++k) volumes[k].flags = k < 10 ? "12" : "1";
    TestVolumeTable(&b->volumes.t, volumes);
    KsFile ks;
    KsFile_Construct(&ks);
    KsFile_Open(&ks, b->file, &b->volumes.t, 1, kKsOpenAll);
    for (std::uint32_t p = 0; p < kPeople; ++p) {
      for (std::uint32_t m = 0; m < kPerPerson; ++m) {
        const std::uint32_t volume = 1 + (p * 7 + m * 3) % kVolumes;
        const std::uint32_t record = volume <= 10 ? 1 + (p * 31 + m * 977) % 250000 : 0;
        const std::uint32_t n =
            KsFile_AddMatch(&ks, b->first + p, volume, 0, 0, record, "Anna", "Berg");
        // Scores over the whole range; a third new, a third checked.
        std::uint32_t* word = KsFile_MatchWord(&ks, n);
        *word = (*word & ~(0xFu << kKsWordScoreShift) & ~(kKsWordNew | kKsWordChecked)) |
                ((p + m) % 15) << kKsWordScoreShift | ((p + m) % 3 == 0 ? kKsWordNew : 0) |
                ((p + m) % 3 == 1 ? kKsWordChecked : 0);
      }
    }
    ks.changed = 1;
    KsFile_SetHeader32(&ks, kKsHdrMethodSearchSize, kPeople);
    KsFile_SetHeader32(&ks, kKsHdrMethodDuration, 3600);
    KsFile_Rewrite(&ks);
    KsFile_Close(&ks);
    // A full journal: 999 ordinary tasks (the four defaults among them) and 900 automatic ones.
    TodoList list;
    TodoList_Construct(&list);
    TodoList_Load(&list, b->file);
    for (std::uint32_t n; (n = TodoList_Add(&list, false)) != 0;) {
      TodoList_SetType(&list, n, 2);
      TodoList_SetText(&list, n, TODO_NOTE1, "Look for the family in the census of 1851");
    }
    for (std::uint32_t n; (n = TodoList_Add(&list, true)) != 0;) {
      TodoList_SetType(&list, n, kTodoTypeAutomatic);
    }
    TodoList_Destroy(&list);
    DB_Commit(b->file);
    return b;
  }();
  return *bench;
}

void BM_BuildStarCache(benchmark::State& state) {
  Bench& b = TheBench();
  int stars = 0;
  for (auto _ : state) {
    KsFile_FreeCache(b.file);
    stars = KsFile_MatchStars(b.file, b.first);
  }
  benchmark::DoNotOptimize(stars);
}
BENCHMARK(BM_BuildStarCache)->Unit(benchmark::kMillisecond);

// The cache filled from a report the caller has open, as a search that just finished would.
void BM_FillStarCache(benchmark::State& state) {
  Bench& b = TheBench();
  KsVolumeTable volumes;
  KsVol_Construct(&volumes);
  KsFile ks;
  KsFile_Construct(&ks);
  KsFile_Open(&ks, b.file, &volumes, 0, kKsOpenSections);
  KsCache cache;
  cache.count = Ind_Limit(b.file);
  std::vector<std::uint16_t> table(cache.count + 1);
  cache.table = table.data();
  for (auto _ : state) {
    std::fill(table.begin(), table.end(), 0);
    KsFile_FillStarCache(&ks, &cache);
  }
  KsFile_Close(&ks);
  KsVol_Clear(&volumes);
  KsVol_Destruct(&volumes);
}
BENCHMARK(BM_FillStarCache)->Unit(benchmark::kMillisecond);

void BM_MatchStars(benchmark::State& state) {
  Bench& b = TheBench();
  KsFile_MatchStars(b.file, b.first);
  std::uint32_t p = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(KsFile_MatchStars(b.file, b.first + p));
    p = p + 1 == kPeople ? 0 : p + 1;
  }
}
BENCHMARK(BM_MatchStars);

void BM_LoadFullJournal(benchmark::State& state) {
  Bench& b = TheBench();
  TodoList list;
  TodoList_Construct(&list);
  std::uint32_t slots = 0;
  for (auto _ : state) {
    TodoList_Load(&list, b.file);
    slots = TodoList_SlotCount(&list);
    TodoList_Free(&list);
  }
  TodoList_Destroy(&list);
  if (slots != kTodoMaxSlots) state.SkipWithError("the journal is not full");
}
BENCHMARK(BM_LoadFullJournal)->Unit(benchmark::kMillisecond);

void BM_CheckReport(benchmark::State& state) {
  Bench& b = TheBench();
  CheckContext check;
  Check_InitState(&check, nullptr, b.file);
  check.to_list = 0;
  for (auto _ : state) {
    KsFile ks;
    KsFile_Construct(&ks);
    KsFile_CheckStream(&ks, &check);
    KsFile_Close(&ks);
  }
  if (check.errors != 0) state.SkipWithError("the sound report has findings");
  Check_ReleaseState(&check);
}
BENCHMARK(BM_CheckReport)->Unit(benchmark::kMillisecond);

}  // namespace
