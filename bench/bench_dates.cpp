// Dates are parsed and written for every fact of every GEDCOM import and report: the parser and
// the formatter over a mix of 10,000 typical date texts (exact, about, before, after, between,
// ranges, double dates, partial dates). items_per_second is dates per second.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "wrapper/date_compare.h"
#include "wrapper/date_format.h"
#include "wrapper/date_parse.h"
#include "wrapper/date_vocabulary.h"
#include "wrapper/instance.h"
#include "wrapper/string_res.h"

namespace {

// Supplies a non-null address for the file argument of the date calls. It is a plain int, so no
// code may read FamilyFile members through kFile.
int file_storage;
FamilyFile* const kFile = reinterpret_cast<FamilyFile*>(&file_storage);
// Gives the same year for whatever file is passed and never touches the pointer, so it works with
// kFile.
std::uint16_t Cutoff(FamilyFile*) { return 1752; }

const char* const kMonths[] = {"JAN", "FEB", "MAR", "APR", "MAY", "JUN",
                               "JUL", "AUG", "SEP", "OCT", "NOV", "DEC"};

// The seed is a local with a fixed start, so each call returns the same texts in the same order
// and the benchmarks here work on one identical list.
std::vector<std::string> DateTexts() {
  std::uint32_t seed = 12345;
  auto next = [&seed](std::uint32_t n) {
    // The multiplication wraps modulo 2^32. The result comes from the upper 16 bits because the
    // low bits of such a generator repeat after short cycles.
    seed = seed * 1103515245u + 12345u;
    return (seed >> 16) % n;
  };
  std::vector<std::string> texts;
  char text[80];
  for (int i = 0; i < 10000; ++i) {
    const int y = 1500 + static_cast<int>(next(500)), m = static_cast<int>(next(12));
    // Days stop at 28, so the day exists in whichever month was drawn, February included.
    const int d = 1 + static_cast<int>(next(28));
    // The limits below are cumulative percentages: 0 to 34 gives a full date, 35 to 54 a bare
    // year, and a draw of 75 fails "< 73" and lands in BEF.
    const std::uint32_t form = next(100);
    if (form < 35) {
      std::snprintf(text, sizeof text, "%d %s %d", d, kMonths[m], y);
    } else if (form < 55) {
      std::snprintf(text, sizeof text, "%d", y);
    } else if (form < 63) {
      std::snprintf(text, sizeof text, "%s %d", kMonths[m], y);
    } else if (form < 73) {
      std::snprintf(text, sizeof text, "ABT %d", y);
    } else if (form < 77) {
      std::snprintf(text, sizeof text, "BEF %d %s %d", d, kMonths[m], y);
    } else if (form < 81) {
      std::snprintf(text, sizeof text, "AFT %d", y);
    } else if (form < 86) {
      // The second year is 1 to 20 later, so the pair is never equal or reversed: 1850 with a draw
      // of 4 gives BET 1850 AND 1855.
      std::snprintf(text, sizeof text, "BET %d AND %d", y, y + 1 + static_cast<int>(next(20)));
    } else if (form < 90) {
      // The end month wraps round the year: NOV is index 10, and 13 % 12 gives FEB. Adding two
      // years keeps the end after the start even then.
      std::snprintf(text, sizeof text, "FROM %d %s %d TO %d %s %d", d, kMonths[m], y, d,
                    kMonths[(m + 3) % 12], y + 2);
    } else if (form < 94) {
      // Years run from 1600 to 1749, below the Cutoff year, and months from JAN to MAR. The second
      // year keeps two digits, so 1699 is written 1699/00.
      const int early = 1600 + static_cast<int>(next(150));
      std::snprintf(text, sizeof text, "%d %s %d/%02d", d, kMonths[next(3)], early,
                    (early + 1) % 100);
    } else if (form < 97) {
      std::snprintf(text, sizeof text, "%d %s", d, kMonths[m]);
    } else {
      std::snprintf(text, sizeof text, "EST %d", y);
    }
    texts.emplace_back(text);
  }
  return texts;
}

// Each benchmark holds its own static Setup, so this runs once per benchmark function however
// often the library calls it, and can run three times in one process.
struct Setup {
  Setup() {
    String_Initialize();
    Date_Initialize();
    FunctionSet_DBPrefsGetCutoffYear(Cutoff);
  }
};

void BM_ParseDateMix(benchmark::State& state) {
  static Setup setup;
  const std::vector<std::string> texts = DateTexts();
  for (auto _ : state) {
    for (const std::string& text : texts) {
      int code;
      benchmark::DoNotOptimize(DateFromString(kFile, text.c_str(), 0, 0, &code));
    }
  }
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(texts.size()));
}
BENCHMARK(BM_ParseDateMix)->Unit(benchmark::kMillisecond);

void BM_FormatDateMix(benchmark::State& state) {
  static Setup setup;
  std::vector<PackedDate> dates;
  for (const std::string& text : DateTexts()) {
    int code;
    PackedDate d = DateFromString(kFile, text.c_str(), 0, 0, &code);
    // Parsing and validating happen before the timed loop, so only the formatting is measured.
    dates.push_back(DateValidate(kFile, date_low(d), date_high(d), &code));
  }
  const DateFormatWord format = static_cast<DateFormatWord>(state.range(0));
  char buffer[64];
  for (auto _ : state) {
    for (PackedDate d : dates) {
      benchmark::DoNotOptimize(
          DateToStringFormat(kFile, date_low(d), date_high(d), buffer, sizeof buffer, format));
    }
  }
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(dates.size()));
}
BENCHMARK(BM_FormatDateMix)->Arg(0)->Arg(1)->Arg(0x168)->Unit(benchmark::kMillisecond);

void BM_CompareDateMix(benchmark::State& state) {
  static Setup setup;
  std::vector<PackedDate> dates;
  for (const std::string& text : DateTexts()) {
    int code;
    dates.push_back(DateFromString(kFile, text.c_str(), 0, 0, &code));
  }
  for (auto _ : state) {
    int sum = 0;
    // Neighbours are compared, so 10,000 dates give 9,999 calls, which is why the item count uses
    // size() - 1. Summing the results keeps the calls from being optimised away.
    for (std::size_t i = 1; i < dates.size(); ++i) sum += DateCompare(dates[i - 1], dates[i]);
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(dates.size() - 1));
}
BENCHMARK(BM_CompareDateMix)->Unit(benchmark::kMillisecond);

}  // namespace
