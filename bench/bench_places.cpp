// Places: lookup in the gazetteer and the region matcher.
//   MapIndexAddText: one place text of a varied set looked up per iteration (the time per place).
//   ResolveFamilyPlaces/100000: every birth, death and marriage place of the generated
//     100,000-person file (bench/family_gen.h) read and looked up, as the Kithseek resolution of
//     places does; the counters give the places per pass and the growth of the process's peak
//     memory from the first pass to the last (flat: 0).
//   LocApproxMatch/1000000: the region code of one million place texts.
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <cctype>
#include <string>
#include <vector>

#include "app/maps/gazetteer.h"
#include "app/maps/place_lookup.h"
#include "app/maps/region_codes.h"
#include "app/records/fact_display.h"
#include "app/records/ind_flags.h"
#include "app/records/ind_record.h"
#include "app/records/marriage.h"
#include "app/store/block.h"
#include "app/store/family_file.h"
#include "app/store/field_table.h"
#include "bench/family_gen.h"
#include "wrapper/error.h"

namespace {

// Windows-1252 texts, as the program keeps them.
const std::vector<std::string> kTexts = {
    "Springfield, Sangamon, Illinois, USA",
    "Bayern/Deutschland",
    "M\xfcnchen, Bayern, Germany",
    "Paris, \xcele-de-France, France",
    "Korea, Republic of",
    "Atlanta, GA, USA",
    "Leeds, West Yorkshire, England",
    "Smalltown",
    "Z\xfcrich, Switzerland",
    "Qu\351bec, Canada",
    "Cork, Ireland",
    "Nowhere at all, Somewhere",
};

long PeakKb() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss;
}

void MapIndexAddText(benchmark::State& state) {
  MapIndex lookup;
  MapList list;
  MapList_Init(&lookup, Gazetteer_Get(nullptr), &list);
  std::size_t n = 0;
  for (auto _ : state) {
    MapList_Reset(&list);
    benchmark::DoNotOptimize(
        MapIndex_AddText(&lookup, kTexts[n++ % kTexts.size()].c_str(), &list, nullptr, nullptr));
  }
  MapList_Destroy(&list);
  MapIndex_Destroy(&lookup);
}
BENCHMARK(MapIndexAddText);

void ResolveFamilyPlaces(benchmark::State& state) {
  FamilyGen_Init();
  const std::string path = FamilyGen_SharedFile(static_cast<std::uint32_t>(state.range(0)));
  FamilyFile* file = DB_OpenPath(path.c_str(), nullptr);
  if (file == nullptr) {
    state.SkipWithError("the family file cannot be opened");
    return;
  }
  const Gazetteer* gazetteer = Gazetteer_Get(nullptr);
  std::vector<std::uint32_t> marriages;
  const std::uint32_t blocks = Block_GetCount(file);
  for (std::uint32_t n = 1; n < blocks; ++n) {
    if (Rec_IsMarriage(file, n)) marriages.push_back(n);
  }
  std::uint64_t places = 0, resolved = 0;
  long first_peak = 0;
  for (auto _ : state) {
    places = resolved = 0;
    ErrorFrame frame;
    frame.Run([&] {
      MapIndex lookup;
      MapList list;
      MapList_Init(&lookup, gazetteer, &list);
      const auto resolve = [&](const char* text) {
        if (text[0] == 0) return;
        ++places;
        MapList_Reset(&list);
        MapIndex_AddText(&lookup, text, &list, nullptr, nullptr);
        resolved += MapList_Count(&list) == 1;
      };
      const std::uint32_t limit = Ind_Limit(file);
      for (std::uint32_t ind = 1; ind < limit; ++ind) {
        if (Ind_GetFlag(file, ind, IND_DELETED)) continue;
        resolve(Ind_GetFactText(file, ind, IND_LINE_0, 0));
        resolve(Ind_GetFactText(file, ind, IND_LINE_1, 0));
      }
      for (const std::uint32_t mrg : marriages) resolve(Mrg_GetFactText(file, mrg, MRG_LINE_0, 0));
      MapList_Destroy(&list);
      MapIndex_Destroy(&lookup);
    });
    if (first_peak == 0) first_peak = PeakKb();
  }
  state.counters["places"] = static_cast<double>(places);
  state.counters["resolved"] = static_cast<double>(resolved);
  state.counters["peak_growth_kb"] = static_cast<double>(PeakKb() - first_peak);
  DB_Close(file);
}
BENCHMARK(ResolveFamilyPlaces)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(5);

void LocApproxMatch(benchmark::State& state) {
  LocApprox matcher;
  if (LocApprox_Load(&matcher, nullptr) != kApproxNone) {
    state.SkipWithError("the place words cannot be read");
    return;
  }
  const std::size_t n = static_cast<std::size_t>(state.range(0));
  std::vector<std::string> texts;
  texts.reserve(n);
  for (std::size_t i = 0; i < n; ++i) {
    // Varied texts: a house number and the same places in other cases and orders.
    std::string t = std::to_string(i % 997) + " " + kTexts[i % kTexts.size()];
    if (i % 3 == 0) {
      for (char& c : t) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    }
    texts.push_back(std::move(t));
  }
  std::uint64_t found = 0;
  for (auto _ : state) {
    found = 0;
    for (const std::string& t : texts) found += LocApprox_Match(&matcher, t.c_str()) != 0;
  }
  state.counters["found"] = static_cast<double>(found);
  LocApprox_Close(&matcher);
}
BENCHMARK(LocApproxMatch)->Arg(1000000)->Unit(benchmark::kMillisecond);

}  // namespace
