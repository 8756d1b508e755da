// The picture viewer and editor and the Photo CD picker's thumbnails.
//   ZoomStep24Mp: a 6,000 x 4,000 (24-megapixel) picture in an 800 x 800 image viewer control,
//   one zoom step (in and out in turn) and the repaint it causes.
//   Rotate24Mp: the editor's quarter turn of the same picture.
//   EightOverviewThumbnails: one view of the Photo CD picker: eight thumbnails read from a
//   100-photo overview pack and painted.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>
#include <vector>

#include "app/scrapbook/attach_ops.h"
#include "app/scrapbook/pic_image.h"
#include "app/scrapbook/viewer/img_vwr.h"
#include "bench/work_files.h"
#include "platform/imaging/photocd.h"
#include "platform/win/bitmap.h"
#include "platform/win/dc.h"
#include "platform/win/gdi_objects.h"
#include "platform/win/message_queue.h"
#include "platform/win/module.h"
#include "platform/win/paint.h"
#include "platform/win/window.h"
#include "platform/win/window_class.h"
#include "wrapper/instance.h"

namespace {

namespace img = gvx::imaging;

// The first two gradients stop at 254 (5,999 * 255 / 6,000), while x ^ y changes the last channel
// from pixel to pixel.
img::Image Photo(std::uint32_t width, std::uint32_t height) {
  img::Image image;
  img::Image_Allocate(image, width, height);
  for (std::uint32_t y = 0; y < height; ++y)
    for (std::uint32_t x = 0; x < width; ++x)
      image.at(x, y) = img::Argb(255, x * 255 / width, y * 255 / height, (x ^ y) & 0xFF);
  return image;
}

void ZoomStep24Mp(benchmark::State& state) {
  SetInstance(GetModuleHandle(nullptr));
  // CreateWindowEx finds the class by its name, so it has to be registered first.
  ImgVwr_RegisterClass();
  HWND control = CreateWindowEx(0, "GVXClassImgVwr", "",
                                WS_POPUP | WS_VISIBLE | WS_HSCROLL | WS_VSCROLL | kImgVwrSelect, 0,
                                0, 800, 800, nullptr, nullptr, nullptr, nullptr);
  PicImage picture;
  OTImg_FromImage(Photo(6000, 4000), &picture);
  SendMessage(control, kImgVwrSetPicture, 0, reinterpret_cast<LPARAM>(&picture));
  // The first paint is done here, outside the loop, so that no measured step carries it.
  UpdateWindow(control);
  WPARAM in = 1;
  for (auto _ : state) {
    SendMessage(control, kImgVwrZoomStep, in, 0);
    // Paints at once whatever the step invalidated, which keeps the repaint in the same iteration.
    UpdateWindow(control);
    in = 1 - in;
  }
  // The control was handed the address of picture, so the window goes before the picture is
  // unloaded.
  DestroyWindow(control);
  OTImg_Unload(&picture);
}
BENCHMARK(ZoomStep24Mp)->Unit(benchmark::kMillisecond);

void Rotate24Mp(benchmark::State& state) {
  PicImage picture;
  OTImg_FromImage(Photo(6000, 4000), &picture);
  for (auto _ : state) {
    // Each pass turns the result of the pass before, so the two sides swap every time.
    OTImg_Rotate(&picture, 90);
    benchmark::DoNotOptimize(picture.width);
  }
  OTImg_Unload(&picture);
}
BENCHMARK(Rotate24Mp)->Unit(benchmark::kMillisecond);

void EightOverviewThumbnails(benchmark::State& state) {
  const std::string folder = Bench_Folder("gvx_bench_pic_view");
  std::vector<img::Image> thumbs;
  for (int i = 0; i < 100; ++i) thumbs.push_back(Photo(192, 128));
  const std::string path = folder + "/OVERVIEW.PCD";
  const std::vector<unsigned char> pack = img::Pcd_MakeOverview(thumbs);
  std::FILE* f = std::fopen(path.c_str(), "wb");
  std::fwrite(pack.data(), 1, pack.size(), f);
  std::fclose(f);
  PcdOverviewFile* overview = PCDO_Open(path.c_str());
  HDC screen = GetDC(nullptr);
  HDC dc = CreateCompatibleDC(screen);
  // Made from the screen DC because a new memory DC holds only a monochrome bitmap. The size is
  // four columns of 200 by two rows of 150: i = 5 lands at (200, 150).
  HBITMAP bitmap = CreateCompatibleBitmap(screen, 800, 300);
  HGDIOBJ old = SelectObject(dc, bitmap);
  std::uint32_t first = 1;
  for (auto _ : state) {
    for (std::uint32_t i = 0; i < 8; ++i) {
      PCDO_SetSelect(overview, first + i);
      HGLOBAL dib = PCDO_LoadImage(overview);
      DIB_PaintPacked(dc, dib, static_cast<int>(i % 4) * 200, static_cast<int>(i / 4) * 150);
      PCD_FreeBitmap(dib);
    }
    // Picture numbers run from 1, and 93 is the last start that leaves eight (93 to 100). The
    // views start at 1, 9 and so on up to 89, and 97 then wraps to 1.
    first = first + 8 > 93 ? 1 : first + 8;
  }
  // A bitmap cannot be deleted while it is selected into a DC, so the old one goes back first.
  SelectObject(dc, old);
  DeleteObject(bitmap);
  DeleteDC(dc);
  ReleaseDC(nullptr, screen);
  PCDO_Close(overview);
}
BENCHMARK(EightOverviewThumbnails)->Unit(benchmark::kMillisecond);

}  // namespace
