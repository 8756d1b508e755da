// The Index of Individuals item lists on generated family files (bench/family_gen.h, whole
// family trees with marriages) of 10,000 and 100,000 individuals.
//   Names/N: the name-order list, one entry per individual (items per second).
//   NamesWithSecond/N: the same with the second names.
//   Married/N: the name-order list with every married woman placed under her husband's surname.
//   Births/N: the birth-order list.
// The generated files are kept in $TMPDIR/gvx_bench_index_lists between runs.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "app/names/index_lists.h"
#include "app/names/stored_name.h"
#include "app/records/fact_display.h"
#include "app/records/ind_record.h"
#include "app/records/index_tree.h"
#include "app/records/keywords.h"
#include "app/records/name_index.h"
#include "app/store/family_file.h"
#include "bench/family_gen.h"
#include "wrapper/locale.h"
#include "wrapper/string_res.h"
#include "bench/work_files.h"

namespace {

namespace fs = std::filesystem;

void EnsureModules() {
  FamilyGen_Init();
  static const bool started = [] {
    String_Initialize();
    FldValue_RegisterCallbacks();
    Locale_Initialize();
    FactText_InitBuffer();
    return true;
  }();
  (void)started;
}

// The file of n generated individuals with its indexes, made on first use (the generator builds
// the indexes once at the end, as a bulk load does).
FamilyFile* Open(std::uint32_t n) {
  EnsureModules();
  const std::string dir = Bench_Folder("gvx_bench_index_lists");
  const std::string path = dir + "/people" + std::to_string(n) + ".gvx";
  if (!fs::exists(path)) {
    const std::string part = path + ".part";
    MakeFamilyFile(part, n, 1);
    fs::rename(part, path);
  }
  return DB_OpenPath(path.c_str(), nullptr);
}

template <typename Build>
void Run(benchmark::State& state, Build build) {
  FamilyFile* file = Open(static_cast<std::uint32_t>(state.range(0)));
  std::uint64_t items = 0;
  std::uint32_t married = 0;
  for (auto _ : state) {
    NameItemList* list = build(file);
    items += list->count;
    married = 0;
    for (std::uint32_t i = 0; i < list->count; ++i)
      married += list->items()[i].kind == kNameItemMarriedName;
    NameList_Free(&list);
  }
  state.counters["items/s"] = benchmark::Counter(double(items), benchmark::Counter::kIsRate);
  state.counters["married"] = married;
  DB_Close(file);
}

void Names(benchmark::State& state) {
  Run(state, [](FamilyFile* f) {
    int group = 0;
    return NameList_Build(f, kIndexViewAll, 0, &group);
  });
}
void NamesWithSecond(benchmark::State& state) {
  Run(state, [](FamilyFile* f) {
    int group = 0;
    return NameList_Build(f, kIndexViewAll, 1, &group);
  });
}
void Married(benchmark::State& state) {
  Run(state, [](FamilyFile* f) {
    int group = 1;
    return NameList_Build(f, kIndexViewAll, 0, &group);
  });
}
void Births(benchmark::State& state) {
  Run(state, [](FamilyFile* f) { return NameList_BuildPlain(f, kIndexViewAll, 0); });
}

BENCHMARK(Names)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(NamesWithSecond)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(Married)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(Births)->Arg(100000)->Unit(benchmark::kMillisecond);

}  // namespace
