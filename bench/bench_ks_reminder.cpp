// The Kithseek update reminder's decision as gvx makes it after a family file opened, on the
// generated tree of 1,000,000 people (bench/family_gen.h), which must leave the open its time:
//   Decide/1: the file holds a report (searched 8 days ago, 25 individuals fewer saved than the
//             file has): its header is read, the update time stamped into it, the report object
//             released; the case found is 5.
//   Decide/0: the same file without a report: the count alone decides (case 4 for a count that
//             is a multiple of 20).
// The generated file is shared with the narrative lists' benchmark; each run opens a copy of it.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <ctime>

#include "app/kithseek/ks_file.h"
#include "app/kithseek/ks_match.h"
#include "app/kithseek/tests/support/volume_fixture.h"
#include "app/kithseekcd/dialogs/ks_reminder.h"
#include "app/records/ind_record.h"
#include "app/store/family_file.h"
#include "app/store/transaction.h"
#include "bench/family_gen.h"
#include "bench/work_files.h"
#include "wrapper/ini.h"

namespace {

constexpr std::uint32_t kPeople = 1000000;
constexpr std::uint64_t kSeed = 65;

FamilyFile* OpenTree(const char* work) {
  FamilyGen_Init();
  Ini_Initialize(nullptr);
  return Bench_OpenWorkCopy(Bench_Folder("gvx_bench_narrative_lists"), kPeople, kSeed, work);
}

// A report of a few matches whose header says it is due.
void AddReport(FamilyFile* file) {
  TestTable volumes;
  TestVolumeTable(&volumes.t, TestVolumes(1));
  KsFile ks;
  KsFile_Construct(&ks);
  KsFile_Open(&ks, file, &volumes.t, 1, kKsOpenAll);
  for (std::uint32_t i = 1; i <= 100; ++i) KsFile_AddMatch(&ks, i, 1, 10, 0, 0, "Ann", "Roe");
  const std::time_t now = std::time(nullptr);
  KsFile_SetHeader32(&ks, kKsHdrSearchTime, static_cast<std::uint32_t>(now - 8 * 86400));
  KsFile_SetHeader32(&ks, kKsHdrSavedCount, Ind_InUseCount(file) - 25);
  KsFile_SetHeader32(&ks, kKsHdrMethodSearchSize, 1);
  KsFile_Rewrite(&ks);
  KsFile_Close(&ks);
  DB_Commit(file);
}

void BM_Decide(benchmark::State& state) {
  const bool report = state.range(0) == 1;
  FamilyFile* file = OpenTree(report ? "ks_reminder_report.gvx" : "ks_reminder.gvx");
  if (file == nullptr) {
    state.SkipWithError("the generated file did not open");
    return;
  }
  if (report) AddReport(file);
  std::uint32_t found = 0;
  for (auto _ : state) {
    KsReminderRecord record;
    record.file = file;
    found = KsReport_ReminderCase(&record, std::time(nullptr));
    benchmark::DoNotOptimize(found);
  }
  const std::uint32_t count = Ind_InUseCount(file);
  const std::uint32_t expected = report            ? kKsReminderMoreIndividuals
                                 : count % 20 == 0 ? kKsReminderFirstReport
                                                   : kKsReminderNone;
  if (found != expected) state.SkipWithError("the reminder found another case");
  state.counters["case"] = found;
  state.counters["individuals"] = count;
  DB_Close(file);
}
BENCHMARK(BM_Decide)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

}  // namespace
