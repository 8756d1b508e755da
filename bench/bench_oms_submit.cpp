// The collection submission on the generated tree of 100,000 people (bench/family_gen.h):
//   PackFile, UnpackFile: the family file as a packed transfer file and back;
//   WholeSubmission:      OMS.FBC of the whole file, as the contribution and publishing write it;
//   MarkedSubmission:     OMS.FBC of 50,000 marked individuals (every other one), through the
//                         temporary FCT file;
//   SourcesOverAll:       a merged file's source cited on every individual and marriage of the
//                         file, with the heads on their notes.
// The generated file is made once in $TMPDIR/gvx_bench_oms_submit and kept; each run works on
// a fresh copy of it.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>

#include "app/exchange/backup/backup.h"
#include "app/online/oms_sources.h"
#include "app/online/oms_submit_packed.h"
#include "app/online/submit/oms_submit.h"
#include "app/records/ind_flags.h"
#include "app/records/ind_record.h"
#include "app/store/family_file.h"
#include "app/store/field_table.h"
#include "bench/family_gen.h"
#include "bench/work_files.h"
#include "wrapper/error.h"

namespace {

namespace fs = std::filesystem;

constexpr std::uint32_t kPeople = 100000;
constexpr std::uint64_t kSeed = 172;

std::string Folder() { return Bench_Folder("gvx_bench_oms_submit"); }

std::string TheTree() {
  static const std::string path = [] {
    FamilyGen_Init();
    Backup_InitModule();
    return Bench_GeneratedFile(Folder(), kPeople, kSeed);
  }();
  return path;
}

void BM_PackFile(benchmark::State& state) {
  const std::string source = TheTree();
  const std::string packed = Folder() + "/family.oms";
  for (auto _ : state) {
    if (OmsSubmit_PackFile(packed.c_str(), source.c_str(), 0) != kZkrNone) {
      state.SkipWithError("packing failed");
    }
  }
  state.counters["family_MB"] = double(fs::file_size(source)) / 1e6;
  state.counters["packed_MB"] = double(fs::file_size(packed)) / 1e6;
}
BENCHMARK(BM_PackFile)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_UnpackFile(benchmark::State& state) {
  const std::string source = TheTree();
  const std::string packed = Folder() + "/family.oms";
  const std::string plain = Folder() + "/family.out";
  OmsSubmit_PackFile(packed.c_str(), source.c_str(), 0);
  for (auto _ : state) {
    if (OmsSubmit_UnpackFile(plain.c_str(), packed.c_str(), nullptr) != kZkrNone) {
      state.SkipWithError("unpacking failed");
    }
  }
}
BENCHMARK(BM_UnpackFile)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_WholeSubmission(benchmark::State& state) {
  TheTree();
  const std::string target = Folder() + "/OMS.FBC";
  FamilyFile* file = Bench_OpenWorkCopy(Folder(), kPeople, kSeed);
  const std::string path = Folder() + "/work.gvx";
  for (auto _ : state) {
    state.PauseTiming();
    fs::remove(target);
    state.ResumeTiming();
    ErrorFrame frame;
    if (frame.Run([&] { OmsSubmit_Upload(nullptr, path.c_str(), target.c_str(), &file); }) != 0) {
      ErrorClear();
      state.SkipWithError("the submission stopped");
    }
  }
  state.counters["submission_MB"] = double(fs::file_size(target)) / 1e6;
  DB_Close(file);
}
BENCHMARK(BM_WholeSubmission)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_MarkedSubmission(benchmark::State& state) {
  TheTree();
  const std::string target = Folder() + "/OMS.FBC";
  FamilyFile* file = Bench_OpenWorkCopy(Folder(), kPeople, kSeed);
  const std::string path = Folder() + "/work.gvx";
  for (std::uint32_t id = 1; id < Ind_Limit(file); id += 2) Ind_SetFlag(file, id, IND_TEMP_1, 1);
  for (auto _ : state) {
    state.PauseTiming();
    fs::remove(target);
    state.ResumeTiming();
    ErrorFrame frame;
    if (frame.Run([&] { OmsSubmit_Contribute(nullptr, path.c_str(), target.c_str(), file); }) !=
        0) {
      ErrorClear();
      state.SkipWithError("the submission stopped");
    }
  }
  state.counters["submission_MB"] = double(fs::file_size(target)) / 1e6;
  DB_Close(file);
}
BENCHMARK(BM_MarkedSubmission)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_SourcesOverAll(benchmark::State& state) {
  TheTree();
  for (auto _ : state) {
    state.PauseTiming();
    FamilyFile* file = Bench_OpenWorkCopy(Folder(), kPeople, kSeed);
    state.ResumeTiming();
    OmsSources_Add(0, file, 1, nullptr, "/archive/Cousins.gvx");
    state.PauseTiming();
    DB_Close(file);
    state.ResumeTiming();
  }
}
BENCHMARK(BM_SourcesOverAll)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
