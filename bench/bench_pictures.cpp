// The imaging layer's figures: a 24-megapixel photograph's thumbnail (a reduced-scale decode
// and an averaging scale to 96 x 64) and its full decode; a page of 64 cached thumbnails
// painted into their 96 x 96 cells; and the picture cache's memory against its bound while 200
// pictures pass through it. The photograph is made here, as JPEG at quality 90, from smooth
// gradients with fine detail (so that it compresses like a real one, about 5 MB).
#include <benchmark/benchmark.h>

#include <map>
#include <vector>

#include "platform/imaging/decode.h"
#include "platform/imaging/encode.h"
#include "platform/imaging/otimg.h"
#include "platform/imaging/transform.h"
#include "platform/win/bitmap.h"
#include "platform/win/dc.h"
#include "platform/win/gdi_objects.h"

namespace {

using gvx::imaging::Image;

const std::vector<unsigned char>& Photograph() {
  static const std::vector<unsigned char> jpeg = [] {
    Image image;
    gvx::imaging::Image_Allocate(image, 6000, 4000);
    for (std::uint32_t y = 0; y < image.height; ++y)
      for (std::uint32_t x = 0; x < image.width; ++x)
        image.at(x, y) =
            gvx::imaging::Argb(255, x * 255 / 6000, y * 255 / 4000,
                               ((x * 7 + y * 13) % 64) + ((x / 50 + y / 50) % 2) * 100);
    return gvx::imaging::EncodeJpeg(image, 90);
  }();
  return jpeg;
}

void BM_JpegThumbnail24MP(benchmark::State& state) {
  const std::vector<unsigned char>& jpeg = Photograph();
  std::uint32_t tw, th;
  gvx::imaging::ThumbSize(6000, 4000, 96, &tw, &th);
  for (auto _ : state) {
    Image reduced, thumb;
    gvx::imaging::DecodeJpeg(jpeg.data(), jpeg.size(), reduced, {tw, th}, false);
    gvx::imaging::Scale(reduced, tw, th, thumb);
    benchmark::DoNotOptimize(thumb.pixels.data());
  }
  state.counters["jpeg_MB"] = static_cast<double>(jpeg.size()) / 1e6;
}
BENCHMARK(BM_JpegThumbnail24MP)->Unit(benchmark::kMillisecond);

void BM_JpegFullDecode24MP(benchmark::State& state) {
  const std::vector<unsigned char>& jpeg = Photograph();
  for (auto _ : state) {
    Image image;
    gvx::imaging::DecodeJpeg(jpeg.data(), jpeg.size(), image, {}, false);
    benchmark::DoNotOptimize(image.pixels.data());
  }
}
BENCHMARK(BM_JpegFullDecode24MP)->Unit(benchmark::kMillisecond);

// Streams in memory by a one-byte key, as the picture layer's object streams stand to the
// library.
std::map<std::pair<unsigned char, int>, std::vector<unsigned char>> g_streams;
struct Ref {
  unsigned char key;
  std::vector<unsigned char>* stream;
  std::size_t at;
};
const OTImgStreamOps kOps = {
    [](void* r, std::uint32_t flags, int mode) -> void* {
      auto* ref = static_cast<Ref*>(r);
      ref->stream = &g_streams[{ref->key, mode}];
      if (flags != 0) ref->stream->clear();
      ref->at = 0;
      return ref;
    },
    [](void* r, void* buffer, std::uint16_t n) -> std::uint16_t {
      auto* ref = static_cast<Ref*>(r);
      const std::size_t count = std::min<std::size_t>(n, ref->stream->size() - ref->at);
      std::copy_n(ref->stream->data() + ref->at, count, static_cast<unsigned char*>(buffer));
      ref->at += count;
      return static_cast<std::uint16_t>(count);
    },
    [](void* r, const void* buffer, std::uint16_t n) -> std::uint16_t {
      auto* ref = static_cast<Ref*>(r);
      ref->stream->insert(ref->stream->end(), static_cast<const unsigned char*>(buffer),
                          static_cast<const unsigned char*>(buffer) + n);
      return n;
    },
    [](void* r, std::int32_t offset, int origin) -> std::int32_t {
      auto* ref = static_cast<Ref*>(r);
      ref->at = origin == 2 ? ref->stream->size() : origin == 1 ? ref->at + offset : offset;
      return static_cast<std::int32_t>(ref->at);
    },
    [](void*) -> std::uint16_t { return 0; },
    [](const void* a, const void* b) -> int {
      return *static_cast<const unsigned char*>(a) == *static_cast<const unsigned char*>(b) ? 0 : 1;
    },
    1};

void StoreThumbnails(int count) {
  for (int i = 0; i < count; ++i) {
    Image image;
    gvx::imaging::Image_Allocate(image, 96, 64 + i % 32);
    for (std::uint32_t& p : image.pixels)
      p = 0xFF000000u | static_cast<std::uint32_t>(i * 0x030507);
    OTImgDesc desc;
    OTImg_FromImage(std::move(image), &desc);
    Ref ref{static_cast<unsigned char>(i), nullptr, 0};
    OTImg_Store(&kOps, &ref, &desc, 1, 1, 0);
  }
}

void BM_PaintPageOf64CachedThumbnails(benchmark::State& state) {
  OTImg_Init();
  OTImg_SetCacheSize(4194304);
  StoreThumbnails(64);
  HDC screen = GetDC(nullptr);
  HBITMAP page = CreateCompatibleBitmap(screen, 8 * 100, 8 * 100);
  ReleaseDC(nullptr, screen);
  HDC dc = CreateCompatibleDC(nullptr);
  HGDIOBJ old = SelectObject(dc, page);
  auto paint = [&] {
    for (int i = 0; i < 64; ++i) {
      Ref ref{static_cast<unsigned char>(i), nullptr, 0};
      // Each thumbnail at its own size in its 96 x 96 cell, as a scrapbook page fits them
      // (keeping the aspect, never enlarged).
      const int h = 64 + i % 32;
      const RECT cell = {(i % 8) * 100, (i / 8) * 100, (i % 8) * 100 + 96, (i / 8) * 100 + h};
      OTImg_Paint(dc, 24, &kOps, &ref, &cell, 96, h, 1, 1, 0, 0, 0);
    }
  };
  paint();  // the first page decodes and caches
  for (auto _ : state) paint();
  state.counters["cached"] = static_cast<double>(OTImg_CacheCount());
  SelectObject(dc, old);
  DeleteDC(dc);
  DeleteObject(page);
  OTImg_Cleanup();
}
BENCHMARK(BM_PaintPageOf64CachedThumbnails)->Unit(benchmark::kMillisecond);

// 200 pictures of 300 x 200 (240 KB each) through a cache of ImageCacheSize's default.
void BM_CacheStaysWithinItsSize(benchmark::State& state) {
  OTImg_Init();
  const std::size_t limit = 4194304;
  OTImg_SetCacheSize(limit);
  for (int i = 0; i < 200; ++i) {
    Image image;
    gvx::imaging::Image_Allocate(image, 300, 200);
    OTImgDesc desc;
    OTImg_FromImage(std::move(image), &desc);
    Ref ref{static_cast<unsigned char>(i), nullptr, 0};
    OTImg_Store(&kOps, &ref, &desc, 1, 0, 0);
  }
  std::size_t most = 0;
  for (auto _ : state) {
    for (int i = 0; i < 200; ++i) {
      Ref ref{static_cast<unsigned char>(i), nullptr, 0};
      OTImgDesc loaded;
      OTImg_Create(&kOps, &ref, nullptr, &loaded, 0);
      most = std::max(most, OTImg_CacheBytes());
    }
  }
  state.counters["most_bytes"] = static_cast<double>(most);
  state.counters["limit_bytes"] = static_cast<double>(limit);
  OTImg_Cleanup();
}
BENCHMARK(BM_CacheStaysWithinItsSize)->Unit(benchmark::kMillisecond);

}  // namespace
