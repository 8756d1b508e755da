// RTF import of a narrative report of about 10 MB (some 2,000 pages): the report's RTF is made
// from the people of the generated 100,000-person file (their names, sexes, years and places of
// the file's name lists) the way the narrative reports write it: a page mark for every page,
// index keys for every person, bold names, a heading style, tabs, accented names as hex escapes
// and characters outside the code page as \u. One iteration imports the whole text into a new
// document. The counters give the source's size and the import's peak memory (every allocation
// the import made and had not yet freed, at its highest) as a multiple of it.
//
//   ./go bench, or: taskset -c 7 build/release/bench/bench_rtf_import
#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <new>
#include <string>
#include <vector>

#include "bench/family_gen.h"
#include "platform/richtext/rtf_import.h"

namespace {

// Bytes allocated and not yet freed, and the highest that reached, counted by the allocation
// functions below.
std::atomic<std::int64_t> live_bytes{0};
std::atomic<std::int64_t> peak_bytes{0};

void note_alloc(std::size_t size) {
  const std::int64_t now = live_bytes += std::int64_t(size);
  std::int64_t peak = peak_bytes.load();
  while (now > peak && !peak_bytes.compare_exchange_weak(peak, now)) {
  }
}

}  // namespace

// Each block carries its size in front, so that freeing can count it.
void* operator new(std::size_t size) {
  auto* block = static_cast<std::size_t*>(std::malloc(size + 16));
  if (!block) throw std::bad_alloc();
  block[0] = size;
  note_alloc(size);
  return reinterpret_cast<char*>(block) + 16;
}
void* operator new[](std::size_t size) { return operator new(size); }
void operator delete(void* p) noexcept {
  if (!p) return;
  auto* block = reinterpret_cast<std::size_t*>(static_cast<char*>(p) - 16);
  live_bytes -= std::int64_t(block[0]);
  std::free(block);
}
void operator delete[](void* p) noexcept { operator delete(p); }
void operator delete(void* p, std::size_t) noexcept { operator delete(p); }
void operator delete[](void* p, std::size_t) noexcept { operator delete(p); }

namespace {

// The narrative report of the generated file's people, to about `target` bytes.
std::string NarrativeRtf(std::size_t target) {
  FamilyGen_Init();
  const char* tmp = std::getenv("TMPDIR");
  const std::string dir = std::string(tmp && *tmp ? tmp : "/tmp") + "/gvx_bench_rtf";
  std::filesystem::create_directories(dir);
  const std::vector<GeneratedPerson> people = MakeFamilyFile(dir + "/people.gvx", 100000, 1);
  const auto& surnames = FamilyGen_Surnames();
  FamilyRng rng(7);
  std::string rtf =
      "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0\\froman Times New Roman;}{\\f1\\fswiss Arial;}}"
      "{\\colortbl;\\red0\\green0\\blue128;}"
      "{\\stylesheet{\\s0\\sa120 Normal;}{\\s1\\b\\fs28\\sb240\\sa120 Heading;}}"
      "\\margl1800\\margr1800\\margt1440\\margb1440\\paperw12240\\paperh15840\n";
  rtf.reserve(target + 4096);
  std::size_t generation = 0, page = 1, since_page = 0;
  while (rtf.size() < target) {
    for (const GeneratedPerson& p : people) {
      if (rtf.size() >= target) break;
      if (p.id % 500 == 1) {
        rtf += "\\pard\\plain\\s1 Generation " + std::to_string(++generation) + "\\par\n";
      }
      const char* given =
          FamilyGen_GivenNames(p.sex)[rng.Below(std::uint32_t(FamilyGen_GivenNames(p.sex).size()))];
      std::string surname;
      // The name lists are Windows-1252: accented letters go as hex escapes.
      for (const char* c = surnames[p.surname % surnames.size()]; *c; ++c) {
        const unsigned char u = static_cast<unsigned char>(*c);
        if (u < 0x80) {
          surname += *c;
        } else {
          char hex[8];
          std::snprintf(hex, sizeof hex, "\\'%02x", u);
          surname += hex;
        }
      }
      rtf += "\\pard\\plain\\s0\\li360\\fi-360 " + std::to_string(p.id) + ".\\tab {\\b " + given +
             " " + surname + "}\\gvxindhi" + std::to_string(p.id / 32768) + "\\gvxindlo" +
             std::to_string(p.id % 32768) + " was born";
      if (p.birth_year) rtf += " in " + std::to_string(p.birth_year);
      rtf += p.sex == 1 ? ". He" : ". She";
      rtf += " appears in the records of the parish as {\\i " + std::string(given) +
             "} and, in one letter, as \\u8222?" + given + "\\u8220?.";
      if (p.death_year)
        rtf += " " + std::string(p.sex == 1 ? "He" : "She") + " died in " +
               std::to_string(p.death_year) + ", \\cf1 aged about " +
               std::to_string(p.death_year - p.birth_year) + "\\cf0 .";
      rtf += "\\par\n";
      // About 5 KB of RTF to a page.
      since_page += 1;
      if (since_page == 20) {
        rtf += "\\gvxpdf" + std::to_string(++page) + "\\page\n";
        since_page = 0;
      }
    }
  }
  rtf += "}";
  return rtf;
}

void ImportNarrative(benchmark::State& state) {
  static const std::string rtf = NarrativeRtf(10 * 1000 * 1000);
  std::int64_t peak = 0;
  std::int32_t characters = 0;
  for (auto _ : state) {
    const std::int64_t before = live_bytes.load();
    peak_bytes = before;
    pg_ref doc = pgNew({0, 0, 432, 648});
    RtfImportFilter filter;
    std::string source = rtf;  // the filter reads it from memory, as the reports hand it over
    state.PauseTiming();
    const std::int64_t with_source = live_bytes.load();
    peak_bytes = with_source;
    state.ResumeTiming();
    filter.Open(&source, &pgScrapMemoryRead, 0, -1);
    if (filter.Import(doc, -1, 0xFFFFFF, 1, 0) != kPgNoError) state.SkipWithError("import failed");
    peak = peak_bytes.load() - with_source;
    characters = pgTextSize(doc);
    pgDispose(doc);
  }
  state.counters["source_MB"] = double(rtf.size()) / 1e6;
  state.counters["characters"] = characters;
  state.counters["peak_memory_x_source"] = double(peak) / double(rtf.size());
}
BENCHMARK(ImportNarrative)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace
