// Pictures brought in from files.
//   InsertPhoto24MP: a 6,000 x 4,000 (24-megapixel) JPEG photograph loaded and stored as a new
//   picture at the default compression (level 2), as OK in the picture open dialog does.
//   PreviewNewFile: the preview of a newly selected file, a 2,048 x 1,536 camera JPEG and the
//   24-megapixel one, decoded for the preview control (its 120 x 100 dialog units are about
//   180 x 163 pixels in the dialog's font), as the dialog decodes it.
//   CompressionEstimate: the compression dialog's estimate for the 24-megapixel file: its memory
//   size read from the file's header, the free space of its disk and both texts.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>
#include <vector>

#include "app/scrapbook/attach_ops.h"
#include "app/scrapbook/insert/pic_dialogs.h"
#include "app/scrapbook/insert/pic_open.h"
#include "app/scrapbook/obj_module.h"
#include "app/scrapbook/obj_site.h"
#include "app/scrapbook/pic_image.h"
#include "app/scrapbook/scrapbook_start.h"
#include "app/store/attachment.h"
#include "app/store/family_file.h"
#include "app/store/undo_steps.h"
#include "bench/family_gen.h"
#include "bench/work_files.h"
#include "platform/imaging/encode.h"
#include "wrapper/string_res.h"

namespace {

namespace fs = std::filesystem;

struct InsertSession {
  FamilyFile* file = nullptr;
  std::string folder = Bench_Folder("gvx_bench_pic_insert");
  InsertSession() {
    FamilyGen_Init();
    Scrapbook_Start();
    Obj_Initialize();
    Pic_InitCache();
    const std::string path = folder + "/pictures.gvx";
    fs::remove(path);
    file = DB_CreateDefault(path.c_str());
  }
  ~InsertSession() {
    Obj_CloseFile(file);
    DB_Close(file);
    Pic_Shutdown();
    Obj_Uninitialize();
  }
  // A photograph-like JPEG of the sides (made once a run).
  std::string Photo(std::uint32_t width, std::uint32_t height) {
    const std::string path =
        folder + "/photo-" + std::to_string(width) + "x" + std::to_string(height) + ".jpg";
    if (fs::exists(path)) return path;
    gvx::imaging::Image image;
    image.width = width;
    image.height = height;
    image.pixels.resize(std::size_t{width} * height);
    for (std::uint32_t y = 0; y < height; ++y) {
      for (std::uint32_t x = 0; x < width; ++x) {
        const std::uint32_t noise = (x * 7919u + y * 104729u) % 13u;
        image.pixels[std::size_t{y} * width + x] =
            gvx::imaging::Argb(255, (x * 255 / width + noise) & 0xFF, (y * 255 / height) & 0xFF,
                               ((x + y) / 16 + noise) & 0xFF);
      }
    }
    const std::vector<unsigned char> jpeg = gvx::imaging::EncodeJpeg(image, 90);
    FILE* out = std::fopen(path.c_str(), "wb");
    std::fwrite(jpeg.data(), 1, jpeg.size(), out);
    std::fclose(out);
    return path;
  }
};

void BM_InsertPhoto24MP(benchmark::State& state) {
  InsertSession s;
  const std::string photo = s.Photo(6000, 4000);
  for (auto _ : state) {
    const std::uint32_t made = Picture_InsertFileByName(s.file, photo.c_str(), nullptr, 2);
    if (made == 0) {
      state.SkipWithError("nothing was inserted");
      break;
    }
    state.PauseTiming();
    Attch_Delete(s.file, made);
    Undo_Begin(s.file, 0);
    state.ResumeTiming();
  }
}
BENCHMARK(BM_InsertPhoto24MP)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_PreviewNewFile(benchmark::State& state) {
  InsertSession s;
  const std::string photo = state.range(0) == 24 ? s.Photo(6000, 4000) : s.Photo(2048, 1536);
  for (auto _ : state) {
    PicImage preview;
    Pic_CreatePreview(&preview, photo.c_str(), 180, 163);
    benchmark::DoNotOptimize(preview.width);
    Pic_Unload(&preview);
    // Each selection is a file not seen before: nothing may come from the cache.
    state.PauseTiming();
    OTImg_DeallocCacheMem(0);
    state.ResumeTiming();
  }
}
BENCHMARK(BM_PreviewNewFile)->Arg(3)->Arg(24)->Unit(benchmark::kMillisecond)->Iterations(10);

void BM_CompressionEstimate(benchmark::State& state) {
  InsertSession s;
  String_Initialize();
  const std::string photo = s.Photo(6000, 4000);
  for (auto _ : state) {
    const std::uint64_t size = Pic_MemSize(photo.c_str());
    const std::uint64_t free = Compress_FreeBytes(DB_GetPath(s.file));
    const std::uint64_t estimate = Compress_Estimate(size, 2);
    const std::string a = Compress_EstimateText(estimate);
    const std::string b = Compress_FitText(free, estimate);
    benchmark::DoNotOptimize(a.size() + b.size());
  }
}
BENCHMARK(BM_CompressionEstimate)->Unit(benchmark::kMicrosecond);

}  // namespace
