// What a search does with its hits, at the size of a large search: a generated family tree of
// 100,000 individuals (bench/family_gen.h, with its families) and ten hits for each of them.
//   ScoreHits: 1,000,000 hits scored by date (against the birth date) and by place (the best of
//   birth, death and marriage place), each individual's places resolved once first through the
//   search's cache; the counters resolve_ms, date_ms and place_ms part the time.
//   ClanPass: the clan pass over a report of those 1,000,000 matches in five volumes with record
//   ids, where each individual's hits fall in his parents' household record and in his own
//   family's, so that parents, children, siblings and spouses share records; one volume carries
//   hit-field codes with the family links a reply would give. Peak memory (getrusage) is the
//   counter peak_mb, the memory the pass added over the report the counter pass_mb.
// The generated file is kept in $TMPDIR/gvx_bench_ks_clans between runs.
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <chrono>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "app/kithseek/ks_file.h"
#include "app/kithseek/ks_file_hooks.h"
#include "app/kithseek/ks_link_table.h"
#include "app/kithseek/ks_match.h"
#include "app/kithseek/ks_score.h"
#include "app/kithseek/ks_volume.h"
#include "app/kithseek/model/ks_clans.h"
#include "app/kithseek/model/ks_place.h"
#include "app/kithseek/tests/support/volume_fixture.h"
#include "app/kithseekcd/engine/keyed_cache.h"
#include "app/maps/gazetteer.h"
#include "app/records/family_links.h"
#include "app/records/field_codes.h"
#include "app/records/ind_fields.h"
#include "app/records/ind_record.h"
#include "app/store/family_file.h"
#include "bench/family_gen.h"
#include "bench/work_files.h"
#include "wrapper/date_packed.h"

namespace {

constexpr std::uint32_t kPeople = 100000;
constexpr std::uint32_t kPerPerson = 10;
constexpr std::uint32_t kVolumes = 5;
constexpr std::uint32_t kCodedVolume = 5;

struct Bench {
  FamilyFile* file = nullptr;
  std::vector<std::uint32_t> people;
};

Bench& TheBench() {
  static Bench* bench = [] {
    FamilyGen_Init();
    KsReport_Start();
    auto* b = new Bench;
    b->file = Bench_OpenWorkCopy(Bench_Folder("gvx_bench_ks_clans"), kPeople, 170);
    const std::uint32_t limit = b->file != nullptr ? Ind_Limit(b->file) : 0;
    for (std::uint32_t ind = 1; ind < limit; ++ind) {
      if (Ind_IsLive(b->file, ind)) b->people.push_back(ind);
    }
    return b;
  }();
  return *bench;
}

long PeakKilobytes() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss;
}

// Hit k of an individual: a date a few years either side of his birth (about a year for every
// third), and a place anywhere in the gazetteer.
std::uint32_t HitDate(std::uint32_t ind, std::uint32_t k, int birth_year) {
  const int year = (birth_year != 0 ? birth_year : 1850) + static_cast<int>((ind + k) % 7) - 3;
  const unsigned kind = k % 3 == 0 ? kDateAbout : kDateExact;
  const auto month = static_cast<std::uint16_t>(k % 2 == 0 ? 1 + (ind + k) % 12 : 0);
  return date_low(DateSet(static_cast<std::uint16_t>(year), kind == kDateExact ? month : 0, 0,
                          static_cast<std::uint16_t>(kind)));
}

void BM_ScoreHits(benchmark::State& state) {
  Bench& b = TheBench();
  if (b.file == nullptr) {
    state.SkipWithError("the family file cannot be opened");
    return;
  }
  const std::uint32_t places = Gazetteer_Count(Gazetteer_Get(nullptr));
  std::vector<KsPlaceSet> resolved(b.people.size());
  double resolve_ms = 0.0;
  double date_ms = 0.0;
  double place_ms = 0.0;
  double total = 0.0;
  std::uint64_t hits = 0;
  std::uint64_t placed = 0;
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    KsPlaceCache* cache = KsPlaceCache_New(b.file);
    for (std::size_t p = 0; p < b.people.size(); ++p) {
      KsPlace_ResolveInd(b.file, b.people[p], &resolved[p], nullptr, cache);
    }
    KsPlaceCache_Free(cache);
    resolve_ms +=
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    const auto dates = std::chrono::steady_clock::now();
    for (std::size_t p = 0; p < b.people.size(); ++p) {
      const std::uint32_t ind = b.people[p];
      const int born = DateGetYear(Ind_GetFactDateEx(b.file, ind, IND_DATE_0, 0));
      for (std::uint32_t k = 0; k < kPerPerson; ++k) {
        total += KsScore_Date(b.file, ind, HitDate(ind, k, born), IND_DATE_0, nullptr, false);
        ++hits;
      }
    }
    const auto places_at = std::chrono::steady_clock::now();
    date_ms += std::chrono::duration<double, std::milli>(places_at - dates).count();
    for (std::size_t p = 0; p < b.people.size(); ++p) {
      const std::uint32_t ind = b.people[p];
      for (std::uint32_t k = 0; k < kPerPerson; ++k) {
        total += KsScore_BestPlace(b.file, ind, 1 + (ind * 13 + k * 101) % places, &resolved[p]);
      }
      placed += resolved[p].birth != 0 ? 1 : 0;
    }
    place_ms +=
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - places_at)
            .count();
  }
  benchmark::DoNotOptimize(total);
  state.counters["hits"] = static_cast<double>(hits) / state.iterations();
  state.counters["resolve_ms"] = resolve_ms / state.iterations();
  state.counters["date_ms"] = date_ms / state.iterations();
  state.counters["place_ms"] = place_ms / state.iterations();
  state.counters["births_resolved"] = static_cast<double>(placed) / state.iterations();
}
BENCHMARK(BM_ScoreHits)->Unit(benchmark::kMillisecond);

// The family whose household record a hit falls in: his parents' for the first five, his own
// (preferred) family's for the rest; 0 without one.
std::uint32_t Household(FamilyFile* file, std::uint32_t ind, std::uint32_t k) {
  return k < kVolumes ? Ind_GetParents(file, ind, 1) : Ind_GetPreferredMarriage(file, ind);
}

void MakeVolumes(KsVolumeTable* table) {
  std::vector<TestVolume> volumes = TestVolumes(kVolumes);
  // 0x61 any relatives, 0xA1 spouses only; all with record ids; the last with codes.
  const char* const flags[kVolumes] = {"16", "16", "1A", "1A", "16"};
  for (std::uint32_t v = 0; v < kVolumes; ++v) volumes[v].flags = flags[v];
  volumes[kCodedVolume - 1].codes = "1:2:3:8";
  TestVolumeTable(table, volumes);
}

void BM_ClanPass(benchmark::State& state) {
  Bench& b = TheBench();
  if (b.file == nullptr) {
    state.SkipWithError("the family file cannot be opened");
    return;
  }
  TestTable volumes;
  MakeVolumes(&volumes.t);
  KsFile ks;
  KsFile_Construct(&ks);
  KsFile_Open(&ks, b.file, &volumes.t, 1, kKsOpenAll);
  KsLinkTable links;
  KsLinkTable_Construct(&links);
  for (const std::uint32_t ind : b.people) {
    for (std::uint32_t k = 0; k < kPerPerson; ++k) {
      const std::uint32_t volume = 1 + k % kVolumes;
      const std::uint32_t family = Household(b.file, ind, k);
      // A household's record, or one of his own when he has none.
      const std::uint32_t record = family != 0 ? family : 1000000 + ind;
      KsFile_AddMatch(&ks, ind, volume, 0, 0, record, "Anna", "Name");
      if (volume == kCodedVolume && family != 0) {
        KsLinkTable_Add(&links, ind, record, static_cast<std::uint16_t>(volume),
                        KsLink_Set(k >= kVolumes, 1));
      }
    }
  }
  // Scores from 9 to 14, so that some records are of the top class.
  const std::uint32_t words = HugeBuf_Length(&ks.words.data) / 4;
  for (std::uint32_t n = 0; n < words; ++n) {
    std::uint32_t* word = KsFile_MatchWord(&ks, n);
    *word = (*word & ~(0xFu << kKsWordScoreShift)) | (9 + n % 6) << kKsWordScoreShift;
  }
  std::vector<std::uint8_t> fresh(HugeBuf_Ptr(&ks.words.data, 0),
                                  HugeBuf_Ptr(&ks.words.data, 0) + 4 * words);
  const long before = PeakKilobytes();
  KsClanSet set;
  KsClanSet_Init(&set);
  KsClanPairs pairs;
  std::uint32_t linked_count = 0;
  for (auto _ : state) {
    state.PauseTiming();
    std::memcpy(HugeBuf_Ptr(&ks.words.data, 0), fresh.data(), fresh.size());
    state.ResumeTiming();
    KeyedCache earliest, linked, hits;
    KeyedCache_Construct(&earliest);
    KeyedCache_Construct(&linked);
    KeyedCache_Construct(&hits);
    pairs.pairs.clear();
    KsClans_MatchPass(&set, b.file, 1, &ks, &volumes.t, &links, &earliest, &linked, &hits, &pairs);
    state.PauseTiming();
    linked_count = 0;
    for (std::uint32_t n = KsFile_NextMatch(&ks, kKsNoMatch); n != kKsNoMatch;
         n = KsFile_NextMatch(&ks, n)) {
      linked_count += KsFile_MatchLinked(&ks, n) ? 1 : 0;
    }
    KeyedCache_Free(&earliest);
    KeyedCache_Free(&linked);
    KeyedCache_Free(&hits);
    state.ResumeTiming();
  }
  state.counters["matches"] = KsFile_MatchTotal(&ks);
  state.counters["linked"] = linked_count;
  state.counters["peak_mb"] = static_cast<double>(PeakKilobytes()) / 1024;
  state.counters["pass_mb"] = static_cast<double>(PeakKilobytes() - before) / 1024;
  KsClanSet_Free(&set);
  KsLinkTable_Free(&links);
  KsFile_Destruct(&ks);
}
BENCHMARK(BM_ClanPass)->Unit(benchmark::kMillisecond);

}  // namespace
