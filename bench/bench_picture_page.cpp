// The printed scrapbook and the slide show in the running program: gvx on the headless display
// with the generated file of 10,000 individuals, in which the individual it opens on has 100
// pictures marked for the printed scrapbook (each its own stored object, made from eight PNG
// files of 320-600 x 240 pixels) and the scrapbook's layout of four slots a page.
//   PrintPdf100: the 100 pictures as 25 picture pages written to a PDF file, off screen, from
//     the build of the page to the file closed.
//   NextSlide: Right in the slide show to the next picture painted, each picture drawn out of
//     sight by the paint before (the show's own prefetch).
// The generated file is kept in $TMPDIR/gvx_bench_picture_page between runs; its album is made by
// the first run, inside the program, before anything is measured.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "app/names/style_set.h"
#include "app/records/fact_entry.h"
#include "app/records/ind_links.h"
#include "app/scrapbook/pic_insert.h"
#include "app/scrapbook/view/pic_page.h"
#include "app/scrapbook/view/scrap_dialogs.h"
#include "app/scrapbook/scrap_items.h"
#include "app/scrapbook/view/slide_show.h"
#include "app/shell/frame/frame_state.h"
#include "app/store/attachment.h"
#include "app/store/family_file.h"
#include "app/store/field_table.h"
#include "app/store/transaction.h"
#include "app/store/undo_steps.h"
#include "bench/family_gen.h"
#include "bench/gvx_session.h"
#include "bench/work_files.h"
#include "platform/imaging/image.h"
#include "platform/win/dialog.h"
#include "platform/win/focus.h"
#include "platform/win/input.h"
#include "platform/win/message_queue.h"
#include "platform/win/messages.h"
#include "platform/win/paint.h"
#include "platform/win/window.h"

namespace {

namespace img = gvx::imaging;

constexpr std::uint32_t kPeople = 10000;
constexpr std::uint32_t kPictures = 100;
constexpr int kPrints = 3;
constexpr int kCmdPersonScrapbook = 618;
constexpr int kCmdPlayScrapbook = 215;

struct Samples {
  const char* failed = "the file did not open";
  std::vector<double> print, next;
  double pages = 0, bytes = 0, slides = 0;
};

std::string picture_file(const std::string& folder, int k) {
  const std::uint32_t w = 320 + 40 * static_cast<std::uint32_t>(k), h = 240;
  return Bench_WritePng(folder + "/page_pattern" + std::to_string(k) + ".png", w, h,
                        [k](std::uint32_t x, std::uint32_t y) {
                          return img::Argb(255, (x * 3 + k * 30) & 0xFF, (y * 7) & 0xFF,
                                           ((x + y) * 5) & 0xFF);
                        });
}

// The individual's 100 pictures and the four-slot layout, made in the running program into the
// kept file the first time it is measured.
void give_album(FamilyFile* file, std::uint32_t individual) {
  Undo_Begin(file, 0);
  Scrap_StoreSlots(file, Style_GetSet(file, 13), Scrap_BuiltInSlots(1), 4);
  if (Ind_GetAttachCount(file, individual) < kScrapFirstItem + kPictures - 1) {
    const std::string path = DB_GetPath(file);
    const std::string folder = path.substr(0, path.rfind('/'));
    std::vector<std::string> patterns;
    for (int k = 0; k < 8; ++k) patterns.push_back(picture_file(folder, k));
    ScrapOwner person{file, true, individual};
    for (std::uint32_t k = 0; k < kPictures; ++k) {
      const std::uint32_t a = Pic_InsertFromFile(file, patterns[k % 8].c_str(), 0);
      if (a == 0) continue;
      std::string caption = "Picture " + std::to_string(k + 1);
      Rec_SetFieldFromText(file, a, ATTCH_CAPTION, caption.data(), nullptr, 0);
      Attch_SetFlag(file, a, ATTCH_IN_SCRAPBOOK, 1);
      Scrap_Append(person, a, person.Count() + 1);
    }
  }
  DB_Commit(file);
}

void measure(HWND main, Samples& s) {
  FrameState* state = Frame_GetState(main);
  FamilyFile* file = state != nullptr ? state->current.file : nullptr;
  s.failed = "the frame has no file";
  if (file == nullptr) return;
  BenchGvx_Pump();
  give_album(file, state->current.current_ind);
  BenchGvx_SizeView(main, 1600, 1000);
  SendMessage(main, WM_COMMAND, kCmdPersonScrapbook, 0);
  BenchGvx_Pump();
  const std::string path = DB_GetPath(file);
  const std::string pdf = path.substr(0, path.rfind('/')) + "/picture_pages.pdf";
  s.failed = "the picture pages were not written";
  for (int k = 0; k < kPrints; ++k) {
    std::remove(pdf.c_str());
    int written = 0;
    s.print.push_back(
        Bench_Timed([&] { written = PicPage_ExportPdf(&state->current, pdf.c_str()); }));
    if (written == 0) return;
  }
  std::ifstream in(pdf, std::ios::binary | std::ios::ate);
  s.bytes = static_cast<double>(in.tellg());
  s.pages = (kPictures + 3) / 4;

  s.failed = "the slide show did not start";
  BenchGvx_Script({[] { PostMessage(GetActiveWindow(), WM_COMMAND, IDOK, 0); }});
  SendMessage(main, WM_COMMAND, kCmdPlayScrapbook, 0);
  BenchGvx_Pump();
  SlideShowView* show = SlideShow_ViewOf(state->view_window);
  if (show == nullptr) return;
  s.slides = show->count;
  for (std::uint16_t k = 1; k < show->count; ++k) {
    s.next.push_back(Bench_Timed([&] {
      SendMessage(show->window, WM_KEYDOWN, VK_RIGHT, 0);
      UpdateWindow(show->window);
    }));
  }
  SendMessage(show->window, WM_KEYDOWN, VK_ESCAPE, 0);
  BenchGvx_Pump();
  s.failed = nullptr;
}

const Samples& Measured() {
  static const Samples samples = [] {
    Samples s;
    const std::string path = FamilyGen_ProgramFile("gvx_bench_picture_page", kPeople);
    if (!BenchGvx_MeasureWithFamilyPage(path, [&](HWND main) { measure(main, s); })) {
      s.failed = "the file did not open";
    }
    return s;
  }();
  return samples;
}

void Report(benchmark::State& state, const std::vector<double> Samples::*which) {
  const Samples& s = Measured();
  const std::vector<double>& times = s.*which;
  if (s.failed != nullptr || times.empty()) {
    state.SkipWithError(s.failed != nullptr ? s.failed : "nothing was measured");
    return;
  }
  Bench_ReportTimes(state, times);
  state.counters["pages"] = s.pages;
  state.counters["pdf_bytes"] = s.bytes;
  state.counters["slides"] = s.slides;
}

void BM_PrintPdf100(benchmark::State& state) { Report(state, &Samples::print); }
void BM_NextSlide(benchmark::State& state) { Report(state, &Samples::next); }
BENCHMARK(BM_PrintPdf100)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(kPrints);
BENCHMARK(BM_NextSlide)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(99);

}  // namespace
