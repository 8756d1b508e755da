// The CD writer's session: the backup of the generated tree of 100,000 people (bench/family_gen.h,
// backed up as File > Backup does) written as a new session onto a disc that already holds 50
// sessions of earlier backups, the previous tree imported, then verified against the image. The
// disc is the recording layer's plain-file disc (GENVORA_CD_DISC), so what is measured is the
// layer's own work: reading the previous session, building the image, writing and comparing it.
// Counters: the backup's size, the verification's share of the time, and how much the process's
// peak resident memory grew during the runs (it should not grow with the disc or the file).
// The generated files are made once in $TMPDIR/gvx_bench_gvxr and kept; the disc is put back to
// its 50 sessions after each run.
#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app/exchange/backup/backup.h"
#include "bench/family_gen.h"
#include "bench/work_files.h"
#include "platform/cdrec/cdrec.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr int kEarlierSessions = 50;

std::string Folder() { return Bench_Folder("gvx_bench_gvxr"); }

long PeakKilobytes() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss;
}

struct Timing {
  Clock::time_point verify_begin, verify_end;
  static int record(const CdRecStatus& status, void* context) {
    auto* t = static_cast<Timing*>(context);
    if (status.code == 35) t->verify_begin = Clock::now();
    if (status.code == 37) t->verify_end = Clock::now();
    return 1;
  }
};

// One session of the file named `name` (a copy of the backup) onto the disc.
void WriteSession(const std::string& file, bool verify, Timing* timing) {
  CdRec_Start(65000);
  CdRecDevice* writer = CdRec_FindRecorder(nullptr);
  std::string path = file;
  CdWriterSource source;
  source.path = path.data();
  source.joliet = 1;
  source.recurse = 1;
  CdImageSettings image;
  image.joliet = 1;
  std::snprintf(image.volume_name, sizeof image.volume_name, "GVQ_Backup");
  CdWriteSettings write;
  write.session = 1;
  write.finalize = 1;
  write.verify = verify;
  write.progress = 1;
  CdRec_SetProgressCallback(timing != nullptr ? &Timing::record : nullptr, timing);
  CdRec_Write(writer, &source, 1, nullptr, image, write, true);
  CdRec_Shutdown();
}

struct Disc {
  std::string path;
  std::string backup;
  std::uintmax_t size = 0;
  std::vector<char> head;  // the first 64 KiB, which each session rewrites
};

const Disc& TheDisc() {
  static const Disc disc = [] {
    FamilyGen_Init();
    Backup_InitModule();
    const std::string tree = Bench_GeneratedFile(Folder(), 100000, 66);
    Disc d;
    d.backup = Folder() + "/b-root/People.fbk";
    fs::create_directories(Folder() + "/b-root");
    if (!fs::exists(d.backup)) {
      Backup_Run(nullptr, tree.c_str(), 100000, 11, 0, 36, tree.c_str(), d.backup.c_str());
    }
    d.path = Folder() + "/disc50.iso";
    ::setenv("GENVORA_CD_DISC", d.path.c_str(), 1);
    if (!fs::exists(d.path)) {
      // Earlier backups of the same size, each numbered, as fifty File > Backup runs leave them.
      for (int i = 1; i <= kEarlierSessions; ++i) {
        char name[64];
        std::snprintf(name, sizeof name, "/b-root/People Backup %03d.fbk", i);
        const std::string earlier = Folder() + name;
        fs::copy_file(d.backup, earlier, fs::copy_options::overwrite_existing);
        WriteSession(earlier, false, nullptr);
        fs::remove(earlier);
      }
    }
    d.size = fs::file_size(d.path);
    d.head.resize(64 * 1024);
    std::ifstream(d.path, std::ios::binary).read(d.head.data(), d.head.size());
    return d;
  }();
  return disc;
}

void PutBack(const Disc& d) {
  fs::resize_file(d.path, d.size);
  std::fstream(d.path, std::ios::binary | std::ios::in | std::ios::out)
      .write(d.head.data(), d.head.size());
}

void BM_NewSessionOnA50SessionDisc(benchmark::State& state) {
  const Disc& disc = TheDisc();
  const bool verify = state.range(0) != 0;
  const long before = PeakKilobytes();
  double verify_ms = 0;
  for (auto _ : state) {
    Timing timing;
    try {
      WriteSession(disc.backup, verify, &timing);
    } catch (const CdRecException& e) {
      state.SkipWithError("the session was not written");
      break;
    }
    verify_ms +=
        std::chrono::duration<double, std::milli>(timing.verify_end - timing.verify_begin).count();
    state.PauseTiming();
    PutBack(disc);
    state.ResumeTiming();
  }
  state.counters["backup_MB"] = double(fs::file_size(disc.backup)) / 1e6;
  state.counters["disc_MB"] = double(disc.size) / 1e6;
  if (verify)
    state.counters["verify_ms"] = benchmark::Counter(verify_ms, benchmark::Counter::kAvgIterations);
  state.counters["peak_growth_MB"] = double(PeakKilobytes() - before) / 1e3;
}
BENCHMARK(BM_NewSessionOnA50SessionDisc)
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace
