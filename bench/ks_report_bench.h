// The report both Kithseek model benchmarks stand on: the work copy of a generated tree of
// 100,000 individuals (kept in $TMPDIR/gvx_bench_ks_model between runs) and a new report in
// three volumes with record ids: one family-grouped, one with one match a record (ten
// individuals a record), one with no rule of its own. Each individual gets a match in the first
// two and `extra` on records of his own in the third; scores are the benchmark's to set.
#pragma once

#include <cstdint>
#include <vector>

#include "app/kithseek/ks_file.h"
#include "app/kithseek/ks_file_hooks.h"
#include "app/kithseek/ks_match.h"
#include "app/kithseek/tests/support/volume_fixture.h"
#include "app/records/ind_record.h"
#include "app/store/family_file.h"
#include "bench/family_gen.h"
#include "bench/work_files.h"

constexpr std::uint32_t kKsBenchPeople = 100000;

struct KsReportBench {
  FamilyFile* file = nullptr;
  TestTable volumes;
  KsFile ks;
};

// False when the family file cannot be opened.
inline bool KsBench_Open(KsReportBench* b, std::uint32_t extra) {
  FamilyGen_Init();
  KsReport_Start();
  b->file = Bench_OpenWorkCopy(Bench_Folder("gvx_bench_ks_model"), kKsBenchPeople, 166);
  if (b->file == nullptr) return false;
  std::vector<TestVolume> volumes = TestVolumes(3);
  volumes[0].flags = "1A";  // family-grouped, record ids
  volumes[1].flags = "32";  // record ids, one match a record
  volumes[2].flags = "12";  // record ids
  TestVolumeTable(&b->volumes.t, volumes);
  KsFile_Construct(&b->ks);
  KsFile_Open(&b->ks, b->file, &b->volumes.t, 1, kKsOpenAll);
  const std::uint32_t limit = Ind_Limit(b->file);
  std::uint32_t k = 0;
  for (std::uint32_t ind = 1; ind < limit && k < kKsBenchPeople; ++ind) {
    if (!Ind_IsLive(b->file, ind)) continue;
    KsFile_AddMatch(&b->ks, ind, 1, 0, 0, 500000 + ind, "Anna", "Name");
    KsFile_AddMatch(&b->ks, ind, 2, 0, 0, 1 + k / 10, "Anna", "Name");
    for (std::uint32_t j = 0; j < extra; ++j) {
      KsFile_AddMatch(&b->ks, ind, 3, 0, 0, 8 * ind + j, "Anna", "Name");
    }
    ++k;
  }
  return true;
}
