// The Kithseek search at its promised size: 1,000 individuals of a generated family file searched
// against a name-index CD of 1,000,000 entries (two submitted trees' volumes; every individual's
// own name three times among 20,000 other surnames of fifty entries each), made by adbmake as the
// production tools make it and kept in $TMPDIR/gvx_bench_ks_search between runs.
//   CdSearch: the whole search on the CD in the drive layer's CD drive, from the report's open to
//   its write with the clan pass and the to-do items.
//   OnlineSearch: the same individuals against the local search server serving that CD folder
//   over loopback.
// Each run searches a fresh copy of the family file. The counter peak_mb is the process's peak
// memory (getrusage), which stays flat in the index's size: the engine reads the entries of each
// surname's key range only.
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "app/kithseek/ks_file.h"
#include "app/kithseek/ks_file_hooks.h"
#include "app/kithseek/ks_volume.h"
#include "app/kithseek/search/ks_search.h"
#include "app/kithseek/search/tests/support/search_cd.h"
#include "app/kithseekcd/engine/engine_start.h"
#include "app/names/name_format.h"
#include "app/records/field_codes.h"
#include "app/records/ind_fields.h"
#include "app/records/ind_record.h"
#include "app/store/family_file.h"
#include "bench/family_gen.h"
#include "bench/work_files.h"
#include "platform/win/drives.h"
#include "platform/win/module.h"
#include "wrapper/date_packed.h"
#include "wrapper/error.h"
#include "wrapper/ini.h"
#include "wrapper/instance.h"
#include "wrapper/locale.h"
#include "wrapper/message_boxes.h"
#include "wrapper/string_res.h"

#define GVX_KITHSEEK_SERVER GVX_BENCH_KITHSEEK_SERVER
#include "app/kithseek/net/tests/server_process.h"

namespace {

constexpr std::uint32_t kPeople = 1000;
constexpr int kEntries = 1000000;
constexpr int kOtherSurnames = 20000;

std::string Folder() { return Bench_Folder("gvx_bench_ks_search"); }

std::vector<std::uint32_t> Individuals(FamilyFile* file) {
  std::vector<std::uint32_t> out;
  for (std::uint32_t i = 1; i < Ind_Limit(file) && out.size() < kPeople; ++i)
    if (Ind_IsLive(file, i)) out.push_back(i);
  return out;
}

// The CD folder, made once from the family file's individuals.
std::string Cd(FamilyFile* file) {
  const std::string folder = Folder() + "/cd1m";
  const std::string cd = folder + "/cd";
  if (std::filesystem::exists(cd + "/ADB.RPL")) return cd;
  std::vector<SearchCdPerson> people;
  people.reserve(kEntries);
  for (const std::uint32_t ind : Individuals(file)) {
    unsigned char stored[kStoredNameSize] = {};
    char name[128] = {};
    Ind_GetNameEx(file, ind, IND_NAME, stored, 0);
    Name_Format(reinterpret_cast<const StoredName*>(stored), "", name, sizeof name,
                kNameFormatExchange, 0);
    const std::string text = name;
    const std::size_t slash = text.find('/');
    if (slash == std::string::npos) continue;
    const std::string given = text.substr(0, slash > 0 ? slash - 1 : 0);
    const std::string surname = text.substr(slash + 1, text.find('/', slash + 1) - slash - 1);
    const std::uint64_t born = Ind_GetFactDate(file, ind, IND_DATE_0);
    const int year = DateGetYear(static_cast<std::uint32_t>(born), static_cast<std::uint32_t>(born >> 32));
    for (int k = 0; k < 3; ++k)
      people.push_back({surname, given, 1 + k % 2, 1000u + ind, year + k - 1});
  }
  for (int i = 0; static_cast<int>(people.size()) < kEntries; ++i) {
    char surname[32];
    std::snprintf(surname, sizeof surname, "Zq%05d", i % kOtherSurnames);
    people.push_back({surname, "Anna", 1 + i % 2, 5000u + static_cast<std::uint32_t>(i % 999), 1850});
  }
  std::filesystem::remove_all(folder);
  std::filesystem::create_directories(folder);
  std::string message;
  if (!SearchCd_Make(folder, SearchCdDisc{}, people, &message)) {
    std::fprintf(stderr, "bench_ks_search: adbmake failed: %s\n", message.c_str());
    return "";
  }
  return cd;
}

double PeakMb() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return static_cast<double>(usage.ru_maxrss) / 1024.0;
}

// The matches the search stored.
std::uint32_t Matches(FamilyFile* file) {
  KsVolumeTable table;
  KsVol_Construct(&table);
  KsFile ks;
  KsFile_Construct(&ks);
  KsFile_Open(&ks, file, &table, 0, kKsOpenAll);
  const std::uint32_t n = ks.has_header ? KsFile_MatchTotal(&ks) : 0;
  KsFile_Close(&ks);
  KsFile_Destruct(&ks);
  KsVol_Clear(&table);
  KsVol_Destruct(&table);
  return n;
}

void Run(benchmark::State& state, int method) {
  // What the search needs of the program's start: the headless display its message boxes would
  // use, the string library, the locale and the CD engine.
  ::setenv("GENVORA_DISPLAY", "headless", 1);
  SetInstance(GetModuleHandle(nullptr));
  Error_Initialize();
  Ini_Initialize(nullptr);
  String_Initialize();
  Locale_Initialize();
  MsgBox_Initialize();
  FamilyGen_Init();
  KsReport_Start();
  Kithseek_StartEngine();
  const std::string folder = Folder();
  FamilyFile* probe = Bench_OpenWorkCopy(folder, kPeople, 171, "probe.gvx");
  if (probe == nullptr) {
    state.SkipWithError("no family file");
    return;
  }
  const std::string cd = Cd(probe);
  DB_Close(probe);
  if (cd.empty()) {
    state.SkipWithError("no CD");
    return;
  }
  drives_use_mount_table("/dev/sda1 / ext4 rw 0 0\n");
  drives_use_cd_folder(cd, "KSBENCH");
  std::unique_ptr<KsServerProcess> server;
  if (method == kKsMethodOnline) {
    server = std::make_unique<KsServerProcess>(std::vector<std::string>{"--cd", cd});
    Ini_PutString("OMQ", "ServerName", "127.0.0.1");
    Ini_PutInt("OMQ", "ServerPort", server->port());
  }
  std::uint32_t matches = 0;
  for (auto _ : state) {
    state.PauseTiming();
    FamilyFile* file = Bench_OpenWorkCopy(folder, kPeople, 171);
    const std::vector<std::uint32_t> people = Individuals(file);
    state.ResumeTiming();
    const int done = KsSearch_Execute(nullptr, file, method, 1, people);
    state.PauseTiming();
    if (done != 1) state.SkipWithError("the search did not finish");
    matches = Matches(file);
    DB_Close(file);
    state.ResumeTiming();
  }
  state.counters["peak_mb"] = PeakMb();
  state.counters["matches"] = matches;
  server.reset();
  Kithseek_StopEngine();
  drives_clear_media_folders();
  drives_use_mount_table("");
}

void BM_CdSearch(benchmark::State& state) { Run(state, kKsMethodCd); }
void BM_OnlineSearch(benchmark::State& state) { Run(state, kKsMethodOnline); }

}  // namespace

BENCHMARK(BM_CdSearch)->Unit(benchmark::kSecond)->Iterations(1);
BENCHMARK(BM_OnlineSearch)->Unit(benchmark::kSecond)->Iterations(1);
