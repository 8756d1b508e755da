// The archive-CD engine as the viewer starts and reads it, on generated name-index CDs of
// 1,000,000 and 10,000,000 entries (written once, untimed, with the engine's writer) in a CD
// drive of the drive layer's folder seam:
//   EngineStart: Kithseek_StartEngine and Kithseek_StopEngine on the program's own database.
//   OpenAndRestore: ArchCD_OpenIndex and ArchCD_RestorePosition of the viewer's record, with a
//     registered position, then the index closed.
//   BareSeek / WrappedSeek: one entry step from varied entries, by the engine call and by the
//     viewer's retrying wrapper (which looks at the CD only after a failure).
#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <map>
#include <memory>
#include <string>

#include "app/archivedb/adb_writer.h"
#include "app/archivedb/archive_db.h"
#include "app/kithseekcd/engine/cd_identity.h"
#include "app/kithseekcd/engine/cd_open.h"
#include "app/kithseekcd/engine/cd_registry.h"
#include "app/kithseekcd/engine/engine_start.h"
#include "app/kithseekcd/engine/ks_db.h"
#include "platform/win/drives.h"
#include "platform/win/module.h"
#include "wrapper/error.h"
#include "wrapper/ini.h"
#include "wrapper/instance.h"
#include "wrapper/string_res.h"

namespace {

const char* const kSurnames[] = {"ABBOTT", "BAKER",  "CARLSSON", "DUNN",   "ELLIS",  "FOSTER",
                                 "GARCIA", "HUGHES", "INGRAM",   "JENSEN", "KELLER", "LUND"};

struct Cd {
  std::string root;
  std::string folder;
};

void StartProgram() {
  static bool started = false;
  if (started) return;
  started = true;
  SetInstance(GetModuleHandle(nullptr));
  Error_Initialize();
  Ini_Initialize(nullptr);
  String_Initialize();
  drives_use_mount_table("/dev/sda1 / ext4 rw 0 0\n");
}

// A name-index CD: field 0 the individuals (kind 4) in blocks of 64 filled with 60, field 1 one
// volume; the start entries of item 173.
Cd* MakeCd(int entries) {
  auto* cd = new Cd;
  const char* tmp = std::getenv("TMPDIR");
  cd->root = std::string(tmp != nullptr && *tmp ? tmp : "/tmp") + "/kscdbenchXXXXXX";
  if (::mkdtemp(cd->root.data()) == nullptr) std::abort();
  cd->folder = cd->root + "/cd";
  AdbDatabase db;
  db.info = {{8, 1, 1234, ""},    {111, 1, 3, ""},          {149, 3, 0, "Generated names"},
             {157, 2, 10500, ""}, {173, 3, 0, "0,600,1,0"}, {184, 1, 1, ""}};
  AdbWriteField names;
  names.kind = 4;
  names.per_block = 64;
  names.fill = 60;
  names.entries.reserve(static_cast<std::size_t>(entries));
  std::uint32_t seed = 12345;
  for (int i = 0; i < entries; ++i) {
    seed = seed * 1103515245u + 12345u;
    const unsigned r = seed >> 8;
    AdbWriteEntry e;
    e.first = std::string(kSurnames[r % 12]) + std::to_string((r / 12) % 100000);
    e.second = "G" + std::to_string(r % 997);
    names.entries.push_back(std::move(e));
  }
  AdbWriteField volumes;
  volumes.kind = 1;
  volumes.entries.push_back({"Volume 1", "", -1, -1, 1, 0, {}});
  db.fields = {std::move(names), volumes};
  db.range_field = -1;
  std::string error;
  if (!AdbWrite(db, cd->folder, &error)) {
    std::fprintf(stderr, "the CD cannot be written: %s\n", error.c_str());
    std::abort();
  }
  return cd;
}

Cd& TheCd(int entries) {
  static std::map<int, std::unique_ptr<Cd>> cds;
  auto& cd = cds[entries];
  if (!cd) {
    cd.reset(MakeCd(entries));
    static bool cleanup = false;
    if (!cleanup) {
      cleanup = true;
      std::atexit([] {
        for (auto& [n, c] : cds) std::filesystem::remove_all(c->root);
      });
    }
  }
  return *cd;
}

// The viewer's record on the CD in drive D: (the CD put into the drive).
void RecordOn(const Cd& cd, KsViewRecord* record) {
  drives_clear_media_folders();
  drives_use_cd_folder(cd.folder, "NAMES");
  ArchCD_Init(record, nullptr);
  std::snprintf(record->cdPath, sizeof record->cdPath, "D:\\");
  record->idxIndirect = 0;
  record->idxSearch = 1;
  record->idxRecord = -1;
  record->idxVolume = 1;
  record->tabOfIndirect = 0;
  record->tabOfSearch = 1;
  record->tabOfIndex = -1;
  record->tabOfRecord = -1;
  record->tabCount = 2;
}

void EngineStart(benchmark::State& state) {
  StartProgram();
  Kithseek_StopEngine();
  for (auto _ : state) {
    Kithseek_StartEngine();
    if (!Adb_IsOpen()) state.SkipWithError("the engine does not open");
    Kithseek_StopEngine();
  }
}
BENCHMARK(EngineStart)->Unit(benchmark::kMillisecond);

void OpenAndRestore(benchmark::State& state) {
  StartProgram();
  Cd& cd = TheCd(static_cast<int>(state.range(0)));
  KsViewRecord record;
  RecordOn(cd, &record);
  KsCd_SavePosition(1234, 0, 5000, 5000, 3);
  for (auto _ : state) {
    ErrorFrame frame;
    const ErrorCode code = frame.Run([&] {
      ArchCD_OpenIndex(&record);
      ArchCD_RestorePosition(&record, 0);
    });
    if (code != 0) state.SkipWithError("the CD does not open");
    AdbIndex_Close(&record.db);
  }
  state.counters["entries"] = static_cast<double>(state.range(0));
}
BENCHMARK(OpenAndRestore)->Arg(1000000)->Arg(10000000)->Unit(benchmark::kMillisecond);

template <bool Wrapped>
void Seek(benchmark::State& state) {
  StartProgram();
  Cd& cd = TheCd(static_cast<int>(state.range(0)));
  KsViewRecord record;
  RecordOn(cd, &record);
  ErrorFrame frame;
  if (frame.Run([&] { ArchCD_OpenIndex(&record); }) != 0) {
    state.SkipWithError("the CD does not open");
    return;
  }
  const std::int32_t last = AdbIndex_LastEntry(record.db, 0);
  std::uint32_t seed = 7;
  for (auto _ : state) {
    seed = seed * 1103515245u + 12345u;
    const std::int32_t from = static_cast<std::int32_t>((seed >> 4) % static_cast<unsigned>(last));
    std::int32_t to = -1;
    if constexpr (Wrapped) {
      to = KsDb_Seek(record.hwnd, record.db, 0, from, kAdbSeekNext, kAdbAnyGroup);
    } else {
      AdbIndex_Seek(record.db, 0, from, kAdbUnitEntry, kAdbSeekNext, kAdbAnyGroup, &to);
    }
    benchmark::DoNotOptimize(to);
  }
  AdbIndex_Close(&record.db);
}
void BareSeek(benchmark::State& state) { Seek<false>(state); }
void WrappedSeek(benchmark::State& state) { Seek<true>(state); }
BENCHMARK(BareSeek)->Arg(1000000)->Arg(10000000)->Unit(benchmark::kNanosecond);
BENCHMARK(WrappedSeek)->Arg(1000000)->Arg(10000000)->Unit(benchmark::kNanosecond);

}  // namespace
