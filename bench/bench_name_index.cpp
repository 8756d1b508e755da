// The name and birth-date indexes on generated family files of 10,000, 100,000 and 1,000,000
// individuals with realistic names (a tenth of them with an alias).
//   Build/N: both indexes emptied and refilled from the records (Index_RebuildAll): entries
//   entered per second, each entry going into both indexes.
//   FindPrefix/N: the position of a typed beginning of a surname (one to five letters, the
//   Index of Individuals' typing), with the file's pages cached by earlier searches.
//   GetAt/N: the entry at a random position (a descent from the root).
//   Step/N: the entry at the position after the last one served (the cursor walks the leaves).
//   Walk/N: every entry in order, as a list scrolled from top to bottom: entries per second.
//   Reinsert/N: an entry removed from both indexes and entered again, at random: inserts (and
//   as many removals) per second, each insertion going into one index.
// The generated files are kept in $TMPDIR/gvx_bench_names between runs.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "app/records/birth_index.h"
#include "app/records/fact_map.h"
#include "app/records/field_codes.h"
#include "app/records/ind_fields.h"
#include "app/records/ind_record.h"
#include "app/records/index_tree.h"
#include "app/records/name_index.h"
#include "app/store/block.h"
#include "app/store/family_file.h"
#include "app/store/le_bytes.h"
#include "app/store/page_pool.h"
#include "app/store/transaction.h"
#include "wrapper/date_packed.h"
#include "wrapper/error.h"

namespace {

namespace fs = std::filesystem;

std::string Folder() {
  const char* tmp = std::getenv("TMPDIR");
  const std::string dir = std::string(tmp && *tmp ? tmp : "/tmp") + "/gvx_bench_names";
  fs::create_directories(dir);
  return dir;
}

struct Modules {
  Modules() {
    Error_Initialize();
    DB_InitModule();
    Cache_AllocPool(kPoolMaxFrames);
    Block_InitModule();
    Fact_InitModule();
    Ind_InitModule();
    NameIndex_InitModule();
  }
};
void EnsureModules() { static Modules modules; }

// Stand-in until the shared generator lands: n individuals with names drawn from frequency-
// weighted lists, a tenth with an alias, most with a birth date.
const char* const kSurnames[] = {"Smith",
                                 "Johnson",
                                 "Williams",
                                 "Brown",
                                 "Jones",
                                 "Miller",
                                 "Davis",
                                 "Wilson",
                                 "Anderson",
                                 "Taylor",
                                 "Thomas",
                                 "Moore",
                                 "Martin",
                                 "Jackson",
                                 "Thompson",
                                 "White",
                                 "Harris",
                                 "Clark",
                                 "Lewis",
                                 "Robinson",
                                 "Walker",
                                 "Young",
                                 "Allen",
                                 "King",
                                 "Wright",
                                 "Scott",
                                 "Hill",
                                 "Green",
                                 "Adams",
                                 "Baker",
                                 "Nelson",
                                 "Carter",
                                 "Mitchell",
                                 "Roberts",
                                 "Turner",
                                 "Phillips",
                                 "Campbell",
                                 "Parker",
                                 "Evans",
                                 "Edwards",
                                 "Collins",
                                 "Stewart",
                                 "Morris",
                                 "Murphy",
                                 "Cook",
                                 "Rogers",
                                 "Morgan",
                                 "Cooper",
                                 "Peterson",
                                 "Reed",
                                 "Bailey",
                                 "Kelly",
                                 "Howard",
                                 "Cox",
                                 "Ward",
                                 "Richardson",
                                 "Watson",
                                 "Brooks",
                                 "Wood",
                                 "James",
                                 "Bennett",
                                 "Gray",
                                 "Hughes",
                                 "Price",
                                 "Sanders",
                                 "Myers",
                                 "Long",
                                 "Ross",
                                 "Foster",
                                 "Schmidt",
                                 "M\xFCller",
                                 "Schneider",
                                 "Fischer",
                                 "Weber",
                                 "Meyer",
                                 "Wagner",
                                 "Becker",
                                 "Hoffmann",
                                 "Sch\xE4"
                                 "fer",
                                 "Koch",
                                 "Bauer",
                                 "Richter",
                                 "Klein",
                                 "Wolf",
                                 "Neumann",
                                 "Schwarz",
                                 "Zimmermann",
                                 "Braun",
                                 "Hofmann",
                                 "Hartmann",
                                 "Lange",
                                 "Larsen",
                                 "Nielsen",
                                 "Hansen",
                                 "Pedersen",
                                 "Andersen",
                                 "Christensen",
                                 "Jensen",
                                 "Olsen",
                                 "Dubois",
                                 "Lef\xE8vre",
                                 "Moreau",
                                 "Laurent",
                                 "Garc\xED"
                                 "a",
                                 "Fern\xE1ndez",
                                 "L\xF3pez",
                                 "Mart\xEDnez",
                                 "S\xE1nchez",
                                 "P\xE9rez",
                                 "Gonz\xE1lez",
                                 "Rossi",
                                 "Russo",
                                 "Ferrari",
                                 "Esposito",
                                 "Bianchi",
                                 "Romano",
                                 "Colombo",
                                 "O'Brien",
                                 "O'Connor",
                                 "MacDonald",
                                 "van der Berg",
                                 "de Vries",
                                 "Featherstonehaugh",
                                 "Ostrowski",
                                 "Kowalski",
                                 "Nowak",
                                 "Wisniewski",
                                 "Quist"};
const char* const kGiven[] = {
    "John",       "William",     "James",    "Mary",      "Elizabeth", "Anna",      "George",
    "Charles",    "Thomas",      "Margaret", "Sarah",     "Joseph",    "Robert",    "Catherine",
    "Henry",      "Edward",      "Jane",     "Ann",       "Samuel",    "David",     "Johann",
    "Maria",      "Hans",        "Anne",     "Marie",     "Jean",      "Pierre",    "Giuseppe",
    "Francesco",  "Jos\xE9",     "Carmen",   "Lars",      "Karen",     "Nils",      "Ingrid",
    "Peter",      "Paul",        "Susanna",  "Christina", "Hannah",    "Rebecca",   "Martha",
    "Isaac",      "Jacob",       "Abraham",  "Benjamin",  "Daniel",    "Frederick", "Alexander",
    "Wilhelmina", "Bartholomew", "Ebenezer"};

template <std::size_t N>
const char* Skewed(const char* const (&list)[N], std::mt19937& random) {
  const double u = std::uniform_real_distribution<double>(0, 1)(random);
  return list[static_cast<std::size_t>(u * u * N)];
}

void PutName(unsigned char* name, const std::string& given, const std::string& middle,
             const std::string& surname) {
  std::memset(name, 0, kStoredNameSize);
  std::string text;
  std::size_t at[3], len[3];
  const std::string* parts[3] = {&given, &middle, &surname};
  for (int i = 0; i < 3; ++i) {
    if (!text.empty() && !parts[i]->empty()) text += ' ';
    at[i] = text.size();
    len[i] = parts[i]->size();
    text += *parts[i];
  }
  text.resize(std::min<std::size_t>(text.size(), 48));
  for (int i = 0; i < 4; ++i) {
    const std::size_t first = i < 3 && len[i] > 0 ? at[i] : text.size();
    const std::size_t last =
        i < 3 && len[i] > 0 ? std::min(at[i] + len[i], text.size()) - 1 : text.size();
    Le_Put16(name, 2 * i, static_cast<std::uint16_t>(first | (last << 6)));
  }
  for (std::size_t i = 0; i < text.size(); ++i) {
    Le_Put16(name, 8 + 2 * i, static_cast<unsigned char>(text[i]));
  }
}

void Generate(const char* path, std::uint32_t n) {
  FamilyFile* file = DB_CreateDefault(path);
  IndRecordHooks& hooks = Ind_Hooks();
  const IndRecordHooks saved = hooks;
  hooks.NameIndex_Insert = hooks.NameIndex_Remove = nullptr;
  hooks.BirthIndex_Insert = hooks.BirthIndex_Remove = nullptr;
  std::mt19937 random(n);
  const std::uint32_t first = Ind_CreateMany(file, n);
  unsigned char name[kStoredNameSize];
  for (std::uint32_t id = first; id < first + n; ++id) {
    const std::string surname = Skewed(kSurnames, random);
    PutName(name, Skewed(kGiven, random), random() % 3 == 0 ? Skewed(kGiven, random) : "", surname);
    Ind_SetName(file, id, IND_NAME, name);
    if (random() % 10 == 0) {
      PutName(name, Skewed(kGiven, random), "", Skewed(kSurnames, random));
      Ind_SetName(file, id, IND_AKA, name);
    }
    if (random() % 5 != 0) {
      const PackedDate birth = DateSet(static_cast<std::uint16_t>(1600 + random() % 400),
                                       static_cast<std::uint16_t>(1 + random() % 12),
                                       static_cast<std::uint16_t>(1 + random() % 28), 0);
      Ind_SetFactDate(file, id, IND_DATE_0, date_low(birth), date_high(birth));
    }
    if (id % 50000 == 0) DB_Commit(file);
  }
  hooks = saved;
  DB_Close(file);
}

// The family file of n individuals with both indexes built, made on first use.
std::string FileOf(std::uint32_t n) {
  EnsureModules();
  const std::string path = Folder() + "/people" + std::to_string(n) + ".gvx";
  if (fs::exists(path)) return path;
  const std::string part = path + ".part";
  fs::remove(part);
  Generate(part.c_str(), n);
  FamilyFile* file = DB_OpenPath(part.c_str(), nullptr);
  Index_RebuildAll(file);
  DB_Close(file);
  fs::rename(part, path);
  return path;
}

// Typed texts: beginnings of the surnames the file holds, in a fixed random order.
std::vector<std::string> TypedTexts(FamilyFile* file, std::size_t count) {
  std::mt19937 random(17);
  std::vector<std::string> texts;
  const std::uint32_t entries = NameIndex_GetCount(file, kViewAll);
  for (std::size_t i = 0; i < count; ++i) {
    const std::uint32_t p = std::uniform_int_distribution<std::uint32_t>(0, entries - 1)(random);
    int kind = 0;
    const std::uint32_t id = NameIndex_GetAt(file, p, kViewAll, &kind);
    unsigned char name[kStoredNameSize];
    char text[kSortTextSize];
    Index_RenderName(Ind_GetName(file, id, kind ? IND_AKA : IND_NAME, name), text, sizeof text);
    const std::size_t length = 1 + random() % 5;
    texts.emplace_back(std::string(text).substr(0, length));
  }
  return texts;
}

void BM_Build(benchmark::State& state) {
  const std::string path = FileOf(static_cast<std::uint32_t>(state.range(0)));
  FamilyFile* file = DB_OpenPath(path.c_str(), nullptr);
  for (auto _ : state) Index_RebuildAll(file);
  const std::uint32_t entries = NameIndex_GetCount(file, kViewAll);
  state.counters["entries"] = entries;
  state.counters["entries/s"] =
      benchmark::Counter(static_cast<double>(entries) * static_cast<double>(state.iterations()),
                         benchmark::Counter::kIsRate);
  state.counters["nodes"] = NameIndex_StoreSize(file) / kIndexNodeSize;
  Txn_RollBack(file);
  DB_Close(file);
}

void BM_FindPrefix(benchmark::State& state) {
  const std::string path = FileOf(static_cast<std::uint32_t>(state.range(0)));
  FamilyFile* file = DB_OpenPath(path.c_str(), nullptr);
  const std::vector<std::string> texts = TypedTexts(file, 64);
  std::uint64_t sum = 0;
  for (const std::string& text : texts) sum += NameIndex_FindPrefix(file, text.c_str(), nullptr, 0);
  std::size_t i = 0;
  for (auto _ : state) {
    sum += NameIndex_FindPrefix(file, texts[i++ % texts.size()].c_str(), nullptr, kViewAll);
  }
  benchmark::DoNotOptimize(sum);
  DB_Close(file);
}

void BM_GetAt(benchmark::State& state) {
  const std::string path = FileOf(static_cast<std::uint32_t>(state.range(0)));
  FamilyFile* file = DB_OpenPath(path.c_str(), nullptr);
  const std::uint32_t entries = NameIndex_GetCount(file, kViewAll);
  std::mt19937 random(3);
  std::vector<std::uint32_t> positions(4096);
  for (std::uint32_t& p : positions) p = random() % entries;
  std::uint64_t sum = 0;
  std::size_t i = 0;
  for (auto _ : state) {
    int kind;
    sum += NameIndex_GetAt(file, positions[i++ % positions.size()], kViewAll, &kind);
  }
  benchmark::DoNotOptimize(sum);
  DB_Close(file);
}

void BM_Step(benchmark::State& state) {
  const std::string path = FileOf(static_cast<std::uint32_t>(state.range(0)));
  FamilyFile* file = DB_OpenPath(path.c_str(), nullptr);
  const std::uint32_t entries = NameIndex_GetCount(file, kViewAll);
  std::uint64_t sum = 0;
  std::uint32_t p = entries / 3;
  for (auto _ : state) {
    int kind;
    sum += NameIndex_GetAt(file, p, kViewAll, &kind);
    if (++p == entries) p = 0;
  }
  benchmark::DoNotOptimize(sum);
  DB_Close(file);
}

void BM_Walk(benchmark::State& state) {
  const std::string path = FileOf(static_cast<std::uint32_t>(state.range(0)));
  FamilyFile* file = DB_OpenPath(path.c_str(), nullptr);
  const std::uint32_t entries = NameIndex_GetCount(file, kViewAll);
  std::uint64_t sum = 0;
  for (auto _ : state) {
    for (std::uint32_t p = 0; p < entries; ++p) {
      int kind;
      sum += NameIndex_GetAt(file, p, kViewAll, &kind);
    }
  }
  benchmark::DoNotOptimize(sum);
  state.counters["entries/s"] =
      benchmark::Counter(static_cast<double>(entries) * static_cast<double>(state.iterations()),
                         benchmark::Counter::kIsRate);
  DB_Close(file);
}

void BM_Reinsert(benchmark::State& state) {
  const std::string path = FileOf(static_cast<std::uint32_t>(state.range(0)));
  FamilyFile* file = DB_OpenPath(path.c_str(), nullptr);
  const std::uint32_t limit = Ind_Limit(file);
  std::mt19937 random(5);
  for (auto _ : state) {
    std::uint32_t id;
    do {
      id = 1 + random() % (limit - 1);
    } while (!Ind_IsLive(file, id));
    NameIndex_Remove(file, id, 0);
    BirthIndex_Remove(file, id, 0);
    NameIndex_Insert(file, id, 0);
    BirthIndex_Insert(file, id, 0);
  }
  state.counters["inserts/s"] =
      benchmark::Counter(static_cast<double>(state.iterations()) * 2, benchmark::Counter::kIsRate);
  Txn_RollBack(file);
  DB_Close(file);
}

void Sizes(benchmark::internal::Benchmark* b) {
  for (int n : {10000, 100000, 1000000}) b->Arg(n);
}

BENCHMARK(BM_Build)->Apply(Sizes)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();
BENCHMARK(BM_FindPrefix)->Apply(Sizes)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_GetAt)->Apply(Sizes)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Step)->Apply(Sizes);
BENCHMARK(BM_Walk)->Apply(Sizes)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_Reinsert)->Apply(Sizes)->Unit(benchmark::kMicrosecond);

}  // namespace
