// The spelling check over the notes of the generated 100,000-person file with sources and notes,
// against Debian's English dictionary and the program's additional lexicon.
//   SilentCheck: the silent block check of the notes of the first 2,000 individuals that have
//     them, one note an iteration; the counter words_per_second counts the words the check read.
//   Sweep: the spelling sweep over every individual's and marriage's notes, every word known, so
//     that no notes page is shown; rss_growth_first_kb and rss_growth_last_kb are the resident
//     memory the first and the last sweep added (flat: the one buffer of the sweep, nothing kept
//     per note; the first also fills the family file's page cache).
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "app/records/ind_record.h"
#include "app/richtext/notes.h"
#include "app/sources/sources_start.h"
#include "app/sources/spell/spell.h"
#include "app/sources/spell/spell_sweep.h"
#include "app/store/family_file.h"
#include "bench/family_gen.h"
#include "bench/resident.h"
#include "platform/spell/spell_engine.h"
#include "wrapper/error.h"
#include "wrapper/registry.h"
#include "wrapper/string_res.h"

namespace {

constexpr std::uint32_t kPeople = 100000;

FamilyFile* Open() {
  static FamilyFile* file = nullptr;
  if (file != nullptr) return file;
  FamilyGen_Init();
  Sources_Start();
  String_Initialize();
  SSCE_Initialize();
  Spell_Init();
  const std::string path = FamilyGen_SourcesAndNotesFile(kPeople);
  ErrorFrame frame;
  frame.Run([&] { file = DB_OpenPath(path.c_str(), nullptr); });
  return file;
}

long resident_kb() { return static_cast<long>(Bench_ResidentBytes() / 1024); }

std::size_t word_count(const char* text) {
  std::size_t n = 0, from = 0, start = 0, length = 0;
  const std::size_t size = std::char_traits<char>::length(text);
  while (SSCE_NextWord(text, size, from, &start, &length)) {
    ++n;
    from = start + length;
  }
  return n;
}

void SilentCheck(benchmark::State& state) {
  FamilyFile* file = Open();
  if (file == nullptr) {
    state.SkipWithError("the generated file could not be opened");
    return;
  }
  // The notes of the first individuals that have them, read as the sweep reads them.
  constexpr std::size_t kNotes = 2000;
  std::vector<std::string> notes;
  std::vector<std::size_t> words;
  std::unique_ptr<char[]> buffer(new char[std::size_t(kSpellNotesBuffer)]);
  const std::uint32_t limit = Ind_Limit(file);
  for (std::uint32_t id = 1; id < limit && notes.size() < kNotes; ++id) {
    if (!Ind_IsLive(file, id) || Notes_GetIndText(file, id, buffer.get()) == 0) continue;
    notes.emplace_back(buffer.get());
    words.push_back(word_count(buffer.get()));
  }
  if (notes.empty()) {
    state.SkipWithError("the generated file has no notes");
    return;
  }
  std::size_t next = 0, read = 0;
  int questioned = 0;
  for (auto _ : state) {
    std::string& text = notes[next];
    if (Spell_CheckBlock(text.data(), long(text.size() + 1), nullptr, nullptr) !=
        kSpellNothingQuestioned) {
      ++questioned;
    }
    read += words[next];
    next = (next + 1) % notes.size();
  }
  state.counters["words_per_second"] =
      benchmark::Counter(double(read), benchmark::Counter::kIsRate);
  state.counters["questioned"] = questioned;
}
BENCHMARK(SilentCheck)->Unit(benchmark::kMicrosecond);

void Sweep(benchmark::State& state) {
  FamilyFile* file = Open();
  if (file == nullptr) {
    state.SkipWithError("the generated file could not be opened");
    return;
  }
  int shown = 0;
  long first_growth = -1, last_growth = 0;
  for (auto _ : state) {
    std::uint32_t individual = 1, marriage = 0;
    int busy = 0;
    HWND view = nullptr;
    const long before = resident_kb();
    const bool passed =
        RecPass_AllRecords(nullptr, &view, file, &individual, &marriage, &busy, [&](int) -> HWND {
          ++shown;
          return nullptr;
        });
    last_growth = resident_kb() - before;
    if (first_growth < 0) first_growth = last_growth;
    benchmark::DoNotOptimize(passed);
  }
  state.counters["notes_pages_shown"] = shown;
  // The first sweep also fills the family file's page cache; the later ones show what the sweep
  // itself keeps.
  state.counters["rss_growth_first_kb"] = double(first_growth);
  state.counters["rss_growth_last_kb"] = double(last_growth);
}
BENCHMARK(Sweep)->Unit(benchmark::kSecond)->Iterations(3);

}  // namespace
