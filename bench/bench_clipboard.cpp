// Pictures through the clipboard and the menus of a selected picture.
//   PasteForeignPicture: a 4,000 x 3,000 (12-megapixel) PNG another program offers is pasted as
//   a new picture of a family file: read from the clipboard, decoded, stored with its thumbnail.
//   BuildPictureMenu: the Picture/Object popup built again for a selected picture (the items of
//   the attachment's type replace the last ones), as each opening of the popup does.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>
#include <vector>

#include "app/scrapbook/clip_board.h"
#include "app/scrapbook/menus_object.h"
#include "app/scrapbook/obj_module.h"
#include "app/scrapbook/obj_site.h"
#include "app/scrapbook/pic_image.h"
#include "app/scrapbook/pic_insert.h"
#include "app/scrapbook/scrapbook_start.h"
#include "app/store/attachment.h"
#include "app/store/family_file.h"
#include "app/store/undo_steps.h"
#include "bench/family_gen.h"
#include "bench/work_files.h"
#include "platform/imaging/encode.h"
#include "platform/win/clipboard.h"
#include "platform/win/display.h"
#include "platform/win/menu.h"
#include "wrapper/string_res.h"

namespace {

namespace fs = std::filesystem;

struct Session {
  FamilyFile* file = nullptr;
  Session() {
    FamilyGen_Init();
    Scrapbook_Start();
    Obj_Initialize();
    Pic_InitCache();
    const std::string path = Bench_Folder("gvx_bench_clipboard") + "/clips.gvx";
    fs::remove(path);
    file = DB_CreateDefault(path.c_str());
  }
  ~Session() {
    headless_set_foreign_clipboard({});
    Obj_CloseFile(file);
    DB_Close(file);
    Pic_Shutdown();
    Obj_Uninitialize();
  }
};

// A photograph-like picture: smooth gradients with some texture, so that PNG compresses it as
// it would a scan rather than a flat colour.
std::string Photo(std::uint32_t width, std::uint32_t height) {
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
  const std::vector<unsigned char> png = gvx::imaging::EncodePng(image);
  return std::string(png.begin(), png.end());
}

void BM_PasteForeignPicture(benchmark::State& state) {
  Session s;
  headless_set_foreign_clipboard({{"image/png", Photo(4000, 3000)}});
  for (auto _ : state) {
    const std::uint32_t pasted = Ole_Paste(s.file, 0);
    if (pasted == 0) {
      state.SkipWithError("nothing was pasted");
      break;
    }
    state.PauseTiming();
    Attch_Delete(s.file, pasted);
    Undo_Begin(s.file, 0);
    state.ResumeTiming();
  }
}
BENCHMARK(BM_PasteForeignPicture)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_BuildPictureMenu(benchmark::State& state) {
  Session s;
  const std::string path = Bench_Folder("gvx_bench_clipboard") + "/small.png";
  gvx::imaging::Image image;
  image.width = image.height = 64;
  image.pixels.assign(64 * 64, 0xFF808080);
  const std::vector<unsigned char> png = gvx::imaging::EncodePng(image);
  FILE* out = std::fopen(path.c_str(), "wb");
  std::fwrite(png.data(), 1, png.size(), out);
  std::fclose(out);
  const std::uint32_t picture = Pic_InsertFromFile(s.file, path.c_str(), 0);
  HMENU popup = CreatePopupMenu();
  AppendMenu(popup, MF_STRING, 270, "&Insert Picture/Object...");
  AppendMenu(popup, MF_STRING, 273, "Insert &Object...");
  AppendMenu(popup, MF_STRING, 215, "&Play Scrapbook...");
  AppendMenu(popup, MF_STRING, 433, "Picture &Page");
  AppendMenu(popup, MF_SEPARATOR, 0, nullptr);
  AppendMenu(popup, MF_STRING, 276, "Tree &Background Picture...");
  for (auto _ : state) {
    Ole_BuildObjectMenu(3, s.file, picture, true, popup);
    benchmark::DoNotOptimize(GetMenuItemCount(popup));
  }
  DestroyMenu(popup);
}
BENCHMARK(BM_BuildPictureMenu)->Unit(benchmark::kMicrosecond);

}  // namespace
