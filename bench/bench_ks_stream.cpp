// The report stream at the size of a large search: a family file of 100,000 individuals whose
// report holds ten matches for each of them (1,000,000 matches over 20 volumes, half of them in
// volumes with record ids, each with one detail entry). Measured: the stored report opened with
// every section, as the report view opens it; the report written anew after its details are
// loaded, as a save after a search does; the 1,000,000 additions of a search made into a new
// report, one individual's hits after another's as the online search returns them, and volume by
// volume as the CD search finds them; and the commit hook of a commit that deleted nobody.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "app/kithseek/ks_file.h"
#include "app/kithseek/ks_file_hooks.h"
#include "app/kithseek/ks_match.h"
#include "app/kithseek/ks_volume.h"
#include "app/kithseek/tests/support/volume_fixture.h"
#include "app/records/ind_record.h"
#include "app/store/family_file.h"
#include "app/store/transaction.h"
#include "app/store/undo_steps.h"
#include "bench/family_gen.h"
#include "bench/work_files.h"

namespace {

constexpr std::uint32_t kPeople = 100000;
constexpr std::uint32_t kPerPerson = 10;
constexpr std::uint32_t kVolumes = 20;

const char* const kGiven[] = {"Anna", "  Berit", "Carl", "Dagny", "Erik", "Frida", "Gustav"};
const char* const kSurnames[] = {"Lindqvist", "Berg", "Holm", "Dahl", "Krantz", "Falk"};

struct Bench {
  FamilyFile* file = nullptr;
  std::uint32_t first = 0;
  TestTable volumes;
};

// Volumes 1-5 listed, one match per record id, with dates, places and record ids; 6-10 listed
// with record ids; 11-15 with dates; 16-20 listed only.
void MakeVolumes(KsVolumeTable* table) {
  std::vector<TestVolume> volumes = TestVolumes(kVolumes);
  for (std::uint32_t k = 0; k < kVolumes; ++k) {
    volumes[k].flags = k < 5 ? "B3" : k < 10 ? "12" : k < 15 ? "9" : "1";
  }
  TestVolumeTable(table, volumes);
}

// Hit m of person p: its volume, as a search would find them spread over the volumes.
std::uint32_t VolumeOf(std::uint32_t p, std::uint32_t m) { return 1 + (p * 7 + m * 3) % kVolumes; }

void AddHit(Bench& b, KsFile* ks, std::uint32_t p, std::uint32_t m) {
  const std::uint32_t volume = VolumeOf(p, m);
  const std::uint32_t record = volume <= 10 ? 1 + (p * 31 + m * 977) % 250000 : 0;
  KsFile_AddMatch(ks, b.first + p, volume, static_cast<std::uint8_t>(m),
                  static_cast<std::uint8_t>(p % 50), record, kGiven[(p + m) % 7], kSurnames[p % 6]);
}

// The file and its stored report, made once for the whole run.
Bench& TheBench() {
  static Bench* bench = [] {
    FamilyGen_Init();
    KsReport_Start();
    auto* b = new Bench;
    const std::string path = Bench_Folder("gvx_bench_ks_stream") + "/report.gvx";
    std::filesystem::remove(path);
    b->file = DB_CreateDefault(path.c_str());
    b->first = Ind_CreateMany(b->file, kPeople);
    MakeVolumes(&b->volumes.t);
    KsFile ks;
    KsFile_Construct(&ks);
    KsFile_Open(&ks, b->file, &b->volumes.t, 1, kKsOpenAll);
    for (std::uint32_t p = 0; p < kPeople; ++p) {
      for (std::uint32_t m = 0; m < kPerPerson; ++m) AddHit(*b, &ks, p, m);
    }
    KsFile_Rewrite(&ks);
    KsFile_Close(&ks);
    DB_Commit(b->file);
    return b;
  }();
  return *bench;
}

void BM_OpenReport(benchmark::State& state) {
  Bench& b = TheBench();
  KsVolumeTable volumes;
  KsVol_Construct(&volumes);
  KsFile ks;
  KsFile_Construct(&ks);
  std::uint32_t matches = 0;
  for (auto _ : state) {
    KsFile_Open(&ks, b.file, &volumes, 0, kKsOpenAll);
    matches = KsFile_MatchTotal(&ks);
    KsFile_Close(&ks);
    KsVol_Clear(&volumes);
  }
  if (matches != kPeople * kPerPerson) state.SkipWithError("the report lost matches");
  state.counters["matches"] = matches;
  KsVol_Destruct(&volumes);
}
BENCHMARK(BM_OpenReport)->Unit(benchmark::kMillisecond);

// Arg 0: the stored report opened, its details loaded and the whole written; 1: the report a
// search just filled written (each individual's details imploded for the first time).
void BM_RewriteReport(benchmark::State& state) {
  Bench& b = TheBench();
  const bool searched = state.range(0) == 1;
  KsVolumeTable volumes;
  KsVol_Construct(&volumes);
  KsFile ks;
  KsFile_Construct(&ks);
  for (auto _ : state) {
    state.PauseTiming();
    if (searched) {
      KsFile_Open(&ks, b.file, &b.volumes.t, 1, kKsOpenAll);
      for (std::uint32_t p = 0; p < kPeople; ++p) {
        for (std::uint32_t m = 0; m < kPerPerson; ++m) AddHit(b, &ks, p, m);
      }
    } else {
      KsFile_Open(&ks, b.file, &volumes, 0, kKsOpenAll);
    }
    state.ResumeTiming();
    KsFile_LoadAllDetails(&ks);
    KsFile_Rewrite(&ks);
    state.PauseTiming();
    if (searched) {
      KsFile_Destruct(&ks);
      KsFile_Construct(&ks);
    } else {
      KsFile_Close(&ks);
      KsVol_Clear(&volumes);
    }
    state.ResumeTiming();
  }
  KsVol_Destruct(&volumes);
  state.counters["stream_bytes"] = [&] {
    IStream* stream = Stream_Open(b.file, kKsStreamName);
    const auto size = static_cast<double>(Stream_GetSize(b.file, stream));
    stream->Release();
    return size;
  }();
}
BENCHMARK(BM_RewriteReport)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// Arg 0: each individual's ten hits in a row; 1: volume by volume, every individual once a pass.
void BM_AddMatches(benchmark::State& state) {
  Bench& b = TheBench();
  const bool by_volume = state.range(0) == 1;
  KsFile ks;
  KsFile_Construct(&ks);
  std::uint32_t matches = 0;
  for (auto _ : state) {
    state.PauseTiming();
    KsFile_Open(&ks, b.file, &b.volumes.t, 1, kKsOpenAll);
    state.ResumeTiming();
    if (by_volume) {
      for (std::uint32_t m = 0; m < kPerPerson; ++m) {
        for (std::uint32_t p = 0; p < kPeople; ++p) AddHit(b, &ks, p, m);
      }
    } else {
      for (std::uint32_t p = 0; p < kPeople; ++p) {
        for (std::uint32_t m = 0; m < kPerPerson; ++m) AddHit(b, &ks, p, m);
      }
    }
    state.PauseTiming();
    matches = KsFile_MatchTotal(&ks);
    KsFile_Destruct(&ks);
    KsFile_Construct(&ks);
    state.ResumeTiming();
  }
  if (matches != kPeople * kPerPerson) state.SkipWithError("matches were not added");
  state.counters["matches"] = matches;
}
BENCHMARK(BM_AddMatches)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// The store calls the hook at every commit; a commit that deleted nobody must not touch the
// report's 1,000,000 matches.
void BM_CommitHookNobodyDeleted(benchmark::State& state) {
  Bench& b = TheBench();
  DB_SetChanged(b.file);
  for (auto _ : state) KsFile_AppendDeleted(b.file);
  Undo_Begin(b.file, 0);
}
BENCHMARK(BM_CommitHookNobodyDeleted)->Unit(benchmark::kMicrosecond);

}  // namespace
