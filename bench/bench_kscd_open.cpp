// The archive-CD engine as the viewer starts and reads it, on generated name-index CDs of
// 1,000,000 and 10,000,000 entries (bench/ks_cd_gen.h: written once, untimed, with the engine's
// writer) in a CD drive of the drive layer's folder seam:
//   EngineStart: Kithseek_StartEngine and Kithseek_StopEngine on the program's own database.
//   OpenAndRestore: ArchCD_OpenIndex and ArchCD_RestorePosition of the viewer's record, with a
//     registered position, then the index closed.
//   BareSeek / WrappedSeek: one entry step from varied entries, by the engine call and by the
//     viewer's retrying wrapper (which looks at the CD only after a failure).
#include <benchmark/benchmark.h>

#include <cstdio>

#include "app/archivedb/archive_db.h"
#include "app/kithseekcd/engine/cd_identity.h"
#include "app/kithseekcd/engine/cd_open.h"
#include "app/kithseekcd/engine/cd_registry.h"
#include "app/kithseekcd/engine/engine_start.h"
#include "app/kithseekcd/engine/ks_db.h"
#include "bench/ks_cd_gen.h"
#include "platform/win/drives.h"
#include "platform/win/module.h"
#include "wrapper/error.h"
#include "wrapper/ini.h"
#include "wrapper/instance.h"
#include "wrapper/string_res.h"

namespace {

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

// The viewer's record on the CD in drive D: (the CD put into the drive).
void RecordOn(const KsBenchCd& cd, KsViewRecord* record) {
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
  const KsBenchCd& cd = KsBench_NameIndexCd(static_cast<int>(state.range(0)));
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
  const KsBenchCd& cd = KsBench_NameIndexCd(static_cast<int>(state.range(0)));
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
