// The archive-CD database engine on a generated name-index CD of 1,000,000 individuals (two
// volumes of 500 trees; the index stage's text files written first, untimed):
//   AdbmakeNameIndex: adbmake's whole road, the manifest and its text files read and the
//     database written (one run).
//   OpenIndex: AdbIndex_Open and AdbIndex_Close of that CD.
//   FindKey: one key lookup of a varied set of name prefixes.
//   EntryTextPage: a page of 30 entry texts from a varied start, as the index list paints one.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app/archivedb/adb_writer.h"
#include "app/archivedb/archive_db.h"
#include "tools/adbmake/adb_manifest.h"

namespace {

constexpr int kIndividuals = 1000000;
// Must stay at 1000 or below: the contents files number a tree 1000 * v + t, so tree 1001 of
// volume 1 would get 2001, the number of tree 1 of volume 2.
constexpr int kTreesAVolume = 500;

const char* const kSurnames[] = {"Abbott", "Baker",  "Carlsson", "Dunn",   "Ellis",  "Foster",
                                 "Garcia", "Hughes", "Ingram",   "Jensen", "Keller", "Lund",
                                 "Moreau", "Nagy",   "Olsen",    "Perez",  "Quinn",  "Rossi"};
const char* const kGiven[] = {"Anna",   "Brigit", "Carl", "Dora",    "Emil", "Frida",
                              "Gustav", "Hilda",  "Ivar", "Johanna", "Karl", "Lena"};

// The input text files lie directly in root and the database in folder below it, so the database
// can be deleted and made again from the same inputs.
struct Cd {
  std::string root;
  std::string folder;
  std::vector<std::string> prefixes;
};

// The index stage's files for the CD, and a manifest naming them.
void WriteInputs(const std::string& root) {
  std::FILE* index = std::fopen((root + "/index.txt").c_str(), "wb");
  // A fixed seed gives the same rows on every run, which keeps timings comparable.
  std::uint32_t seed = 12345;
  for (int i = 0; i < kIndividuals; ++i) {
    seed = seed * 1103515245u + 12345u;
    // The low bits of this generator repeat after short periods, so they are dropped. The first
    // row has r = 13884438: surname 12 with tail 3357 makes Moreau3357, then Frida, tree 0278 and
    // the year 1838.
    const unsigned r = seed >> 8;
    // Surnames with a varied tail, so that keys spread over many prefixes.
    std::fprintf(index,
                 "%s%u\t%s\t%d\t%04u\t%d\t1 Jan %u\t1850-1854\t66\t\t\t00\tUtah\t2D\t1\t%X\t0\r\n",
                 kSurnames[r % 18], (r / 18) % 4000, kGiven[(r >> 12) % 12], i % 2 + 1,
                 (r >> 4) % kTreesAVolume + 1, i + 1, 1800 + r % 200, i);
  }
  std::fclose(index);
  std::string manifest =
      "INFO\t8\tu16\t1234\nINFO\t157\tu32\t10500\n"
      "FIELD\t4\t0\t-1\t0\t64\t60\nFIELD\t1\t0\t-1\t0\t16\t0\nFIELD\t3\t4\t-1\t0\t64\t0\n"
      "RECORD\t-1\t1=Volume 1\nRECORD\t-1\t1=Volume 2\n"
      "ENTRY\t1\tVolume 1\t\t0\t-1\t1\t1\nENTRY\t1\tVolume 2\t\t1\t-1\t2\t2\n";
  for (int v = 1; v <= 2; ++v) {
    std::ofstream contents(root + "/contents" + std::to_string(v) + ".txt", std::ios::binary);
    for (int t = 1; t <= kTreesAVolume; ++t)
      contents << t << "\tTree " << v << "." << t << "\t" << 1000 * v + t << "\r\n";
    manifest += "CONTENTS\t2\t" + std::to_string(v - 1) + "\t" + std::to_string(v) + "\tcontents" +
                std::to_string(v) + ".txt\n";
  }
  manifest += "INDEXTEXT\t0\tindex.txt\n";
  // The temporary stream closes at the end of this statement, so the manifest is complete on disk
  // before MakeCd reads it.
  std::ofstream(root + "/cd.manifest", std::ios::binary) << manifest;
}

bool MakeCd(const Cd& cd) {
  AdbDatabase db;
  std::string error;
  if (!AdbManifest_Read(cd.root + "/cd.manifest", &db, &error) ||
      !AdbWrite(db, cd.folder, &error)) {
    std::fprintf(stderr, "adbmake: %s\n", error.c_str());
    return false;
  }
  return true;
}

// Built on first use and shared by all the benchmarks here. The object is never deleted, so the
// exit handler can still read root when it removes the folder.
Cd& TheCd() {
  static Cd* cd = [] {
    auto* c = new Cd;
    const char* tmp = std::getenv("TMPDIR");
    c->root = std::string(tmp != nullptr && *tmp ? tmp : "/tmp") + "/adbbenchXXXXXX";
    // mkdtemp replaces the six X in the string's own buffer, so folder can be derived from root
    // only after this call.
    if (::mkdtemp(c->root.data()) == nullptr) std::abort();
    c->folder = c->root + "/cd";
    WriteInputs(c->root);
    if (!MakeCd(*c)) std::abort();
    // 7 and 4000 share no factor, so the 1000 tails all differ: Abbott0, Baker7, up to Jensen2993.
    for (int i = 0; i < 1000; ++i)
      c->prefixes.push_back(std::string(kSurnames[i % 18]) + std::to_string(i * 7 % 4000));
    std::atexit([] { std::filesystem::remove_all(TheCd().root); });
    return c;
  }();
  return *cd;
}

void AdbmakeNameIndex(benchmark::State& state) {
  Cd& cd = TheCd();
  for (auto _ : state) {
    // The database left by TheCd or an earlier run goes first, inside the timed loop, so the
    // deletion counts towards the result.
    std::filesystem::remove_all(cd.folder);
    if (!MakeCd(cd)) state.SkipWithError("adbmake failed");
  }
  state.counters["entries"] = kIndividuals;
}
BENCHMARK(AdbmakeNameIndex)->Iterations(1)->Unit(benchmark::kMillisecond);

void OpenIndex(benchmark::State& state) {
  Cd& cd = TheCd();
  for (auto _ : state) {
    AdbIndex* index = nullptr;
    if (AdbIndex_Open(&index, cd.folder.c_str(), nullptr, nullptr) != kAdbOk)
      state.SkipWithError("the CD does not open");
    AdbIndex_Close(&index);
  }
}
BENCHMARK(OpenIndex)->Unit(benchmark::kMillisecond);

void FindKey(benchmark::State& state) {
  Cd& cd = TheCd();
  AdbIndex* index = nullptr;
  AdbIndex_Open(&index, cd.folder.c_str(), nullptr, nullptr);
  std::size_t i = 0, found = 0;
  for (auto _ : state) {
    // Reset on each pass, so that an earlier hit is not counted again when a lookup leaves entry
    // alone.
    std::int32_t entry = -1;
    AdbIndex_FindKey(index, 0, nullptr, cd.prefixes[i++ % cd.prefixes.size()].c_str(), 0, 1,
                     &entry);
    found += entry >= 0;
    benchmark::DoNotOptimize(entry);
  }
  // The share of lookups that hit, from 0 to 1, not a total.
  state.counters["found"] = benchmark::Counter(static_cast<double>(found) / state.iterations());
  AdbIndex_Close(&index);
}
BENCHMARK(FindKey)->Unit(benchmark::kMicrosecond);

void EntryTextPage(benchmark::State& state) {
  Cd& cd = TheCd();
  AdbIndex* index = nullptr;
  AdbIndex_Open(&index, cd.folder.c_str(), nullptr, nullptr);
  const std::int32_t last = AdbIndex_LastEntry(index, 0);
  std::uint32_t seed = 99;
  for (auto _ : state) {
    seed = seed * 1103515245u + 12345u;
    // The remainder starts pages at 0 to last - 1, and last must be above zero as the divisor.
    std::int32_t entry = -1;
    AdbIndex_Seek(index, 0, static_cast<std::int32_t>(seed % static_cast<std::uint32_t>(last)),
                  kAdbUnitEntry, kAdbSeekAtOrAfter, kAdbAnyGroup, &entry);
    // A negative entry ends the page early, so one begun near the end has fewer than 30 rows.
    for (int row = 0; row < 30 && entry >= 0; ++row) {
      char text[256];
      AdbIndex_EntryText(index, 0, entry, 0, text, sizeof text);
      benchmark::DoNotOptimize(text);
      AdbIndex_Seek(index, 0, entry, kAdbUnitEntry, kAdbSeekNext, kAdbAnyGroup, &entry);
    }
  }
  AdbIndex_Close(&index);
}
BENCHMARK(EntryTextPage)->Unit(benchmark::kMicrosecond);

}  // namespace
