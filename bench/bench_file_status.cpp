// Family File Statistics on a generated 100,000-person tree (bench/family_gen.h), made afresh in
// $TMPDIR/gvx_bench_file_status by each run so that its figures can be held against what the
// generator reports:
//   Gather: every figure the dialog shows when it opens (the size, individuals, text records,
//   the earliest birth, the marriages with both spouses and the average lifespan), as the Help
//   menu's command gathers them before the dialog shows.
//   Surnames: the count of different surnames, which the dialog computes on request.
// The figures are checked first: a run whose individuals, marriages, earliest birth year or
// surnames differ from the generator's report stops with an error.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>

#include "app/names/stored_name.h"
#include "app/records/fact_display.h"
#include "app/records/ind_fields.h"
#include "app/records/keywords.h"
#include "app/shell/help/file_status.h"
#include "app/store/family_file.h"
#include "bench/family_gen.h"
#include "wrapper/date_packed.h"
#include "wrapper/locale.h"
#include "wrapper/string_res.h"
#include "bench/work_files.h"

namespace {

namespace fs = std::filesystem;

constexpr std::uint32_t kPeople = 100000;

struct Report {
  std::uint32_t people = 0;
  std::uint32_t couples = 0;
  std::uint32_t surnames = 0;
  std::uint16_t earliest_year = 0;
};

struct Generated {
  std::string path;
  Report report;
};

const Generated& TheFile() {
  static const Generated generated = [] {
    FamilyGen_Init();
    String_Initialize();
    FldValue_RegisterCallbacks();
    Locale_Initialize();
    FactText_InitBuffer();
    const std::string dir = Bench_Folder("gvx_bench_file_status");
    Generated g;
    g.path = dir + "/people" + std::to_string(kPeople) + ".gvx";
    FamilyGenOptions options;
    options.individuals = kPeople;
    options.seed = 40;
    options.families = [&](FamilyGenContext& context) {
      FamilyGen_LinkFamilies(context);
      g.report.couples = context.couples;
    };
    const std::vector<GeneratedPerson> people = MakeFamilyFile(g.path, options);
    std::set<std::uint16_t> surnames;
    for (const GeneratedPerson& p : people) {
      surnames.insert(p.surname);
      if (p.birth_year != 0 &&
          (g.report.earliest_year == 0 || p.birth_year < g.report.earliest_year))
        g.report.earliest_year = p.birth_year;
    }
    g.report.people = static_cast<std::uint32_t>(people.size());
    g.report.surnames = static_cast<std::uint32_t>(surnames.size());
    return g;
  }();
  return generated;
}

// The figures against the generator's report; empty when they agree.
std::string Disagreement(FamilyFile* file, const FileStatusRecord& record, const Report& report) {
  if (record.individuals != std::to_string(report.people))
    return "individuals " + record.individuals + ", made " + std::to_string(report.people);
  if (record.marriages != std::to_string(report.couples))
    return "marriages " + record.marriages + ", made " + std::to_string(report.couples);
  const std::uint32_t earliest = FileStatus_EarliestBirth(file);
  const PackedDate birth = Ind_GetFactDate(file, earliest, IND_DATE_0);
  const unsigned year = DateGetYear(date_low(birth), date_high(birth));
  if (year != report.earliest_year)
    return "earliest birth " + std::to_string(year) + ", made " +
           std::to_string(report.earliest_year);
  const std::uint32_t surnames = FileStatus_CountSurnames(file);
  if (surnames != report.surnames)
    return "surnames " + std::to_string(surnames) + ", made " + std::to_string(report.surnames);
  return {};
}

void Gather(benchmark::State& state) {
  const Generated& g = TheFile();
  FamilyFile* file = DB_OpenPath(g.path.c_str(), nullptr);
  if (file == nullptr) {
    state.SkipWithError("the generated file did not open");
    return;
  }
  FileStatusRecord record;
  FileStatus_Gather(file, g.path.c_str(), "people.gvx", record);
  const std::string wrong = Disagreement(file, record, g.report);
  if (!wrong.empty()) {
    state.SkipWithError(wrong.c_str());
    DB_Close(file);
    return;
  }
  for (auto _ : state) {
    FileStatusRecord r;
    FileStatus_Gather(file, g.path.c_str(), "people.gvx", r);
    benchmark::DoNotOptimize(r.lifespan.data());
  }
  state.counters["individuals"] = g.report.people;
  state.counters["marriages"] = g.report.couples;
  DB_Close(file);
}

void Surnames(benchmark::State& state) {
  const Generated& g = TheFile();
  FamilyFile* file = DB_OpenPath(g.path.c_str(), nullptr);
  if (file == nullptr) {
    state.SkipWithError("the generated file did not open");
    return;
  }
  std::uint32_t count = 0;
  for (auto _ : state) count = FileStatus_CountSurnames(file);
  if (count != g.report.surnames) state.SkipWithError("the surname count differs from the report");
  state.counters["surnames"] = count;
  DB_Close(file);
}

BENCHMARK(Gather)->Unit(benchmark::kMillisecond);
BENCHMARK(Surnames)->Unit(benchmark::kMillisecond);

}  // namespace
