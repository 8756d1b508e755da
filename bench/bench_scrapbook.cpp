// The scrapbook in the running program: gvx on the headless display with the generated file of
// 100,000 individuals, in which the individual it opens on has 1,000 pictures (each its own stored
// object, made from eight small PNG files) and individual 2 (3 when that is the first) has 16,000
// caption-only items with random captions.
//   OpenCold: the Family Page's Scrapbook button (618) to the first page painted, before any
//     thumbnail of the album was drawn.
//   OpenCached: the same after a Family Page switch, the first page's thumbnails cached.
//   PageFlip: Page Down to the next page painted, through the album (each page shown once).
//   Sort16000: the 16,000 items sorted by caption, ascending and descending in turn.
// The generated file is kept in $TMPDIR/gvx_bench_scrapbook between runs; its album is made by
// the first run, inside the program, before anything is measured.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "app/records/fact_entry.h"
#include "app/records/ind_links.h"
#include "app/scrapbook/pic_insert.h"
#include "app/scrapbook/scrap_items.h"
#include "app/scrapbook/view/scrap_view.h"
#include "app/shell/frame/frame_messages.h"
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
#include "platform/win/input.h"
#include "platform/win/message_queue.h"
#include "platform/win/messages.h"
#include "platform/win/paint.h"
#include "platform/win/window.h"

namespace {

namespace img = gvx::imaging;

constexpr std::uint32_t kPeople = 100000;
constexpr std::uint32_t kPictures = 1000;
constexpr std::uint32_t kSortItems = 16000;
constexpr int kOpens = 20;
constexpr int kSorts = 6;
constexpr int kCmdPersonScrapbook = 618;
constexpr int kCmdFamilyPage = 201;

struct Samples {
  const char* failed = "the file did not open";
  std::vector<double> openCold, openCached, flip, sort;
  double cellsPerPage = 0, lastFirstItem = 0, items = 0, owner = 0;
};

std::string picture_file(const std::string& folder, int k) {
  const std::uint32_t w = 320 + 40 * static_cast<std::uint32_t>(k), h = 240;
  return Bench_WritePng(folder + "/pattern" + std::to_string(k) + ".png", w, h,
                        [k](std::uint32_t x, std::uint32_t y) {
                          return img::Argb(255, (x * 7 + k * 40) & 0xFF, (y * 5) & 0xFF,
                                           ((x ^ y) * 3) & 0xFF);
                        });
}

// Individual 1's pictures and individual 2's captions, made in the running program into the kept
// file the first time it is measured.
void give_album(FamilyFile* file, std::uint32_t individual) {
  if (Ind_GetAttachCount(file, individual) >= kScrapFirstItem + kPictures - 1) return;
  const std::string path = DB_GetPath(file);
  const std::string folder = path.substr(0, path.rfind('/'));
  std::vector<std::string> patterns;
  for (int k = 0; k < 8; ++k) patterns.push_back(picture_file(folder, k));
  Undo_Begin(file, 0);
  ScrapOwner person{file, true, individual};
  for (std::uint32_t k = 0; k < kPictures; ++k) {
    const std::uint32_t a = Pic_InsertFromFile(file, patterns[k % 8].c_str(), 0);
    if (a == 0) continue;
    std::string caption = "Picture " + std::to_string(k + 1);
    Rec_SetFieldFromText(file, a, ATTCH_CAPTION, caption.data(), nullptr, 0);
    Scrap_Append(person, a, person.Count() + 1);
  }
  ScrapOwner other{file, true, individual == 2 ? 3u : 2u};
  std::mt19937 random(7);
  for (std::uint32_t k = 0; k < kSortItems; ++k) {
    const std::uint32_t a = Attch_New(file, other.record);
    std::string caption = "Item " + std::to_string(random() % 5000);
    Rec_SetFieldFromText(file, a, ATTCH_CAPTION, caption.data(), nullptr, 0);
    Scrap_Append(other, a, other.Count() + 1);
  }
  DB_Commit(file);
}

double open_scrapbook(HWND main) {
  return Bench_Timed([&] {
    SendMessage(main, WM_COMMAND, kCmdPersonScrapbook, 0);
    UpdateWindow(main);
  });
}

void measure(HWND main, Samples& s) {
  FrameState* state = Frame_GetState(main);
  FamilyFile* file = state != nullptr ? state->current.file : nullptr;
  s.failed = "the frame has no file";
  if (file == nullptr) return;
  // The album is the person the file opens on (the Family Page hands its person to the frame).
  BenchGvx_Pump();
  const std::uint32_t individual = state->current.current_ind;
  give_album(file, individual);
  BenchGvx_SizeView(main, 1600, 1000);
  BenchGvx_Pump();
  s.openCold.push_back(open_scrapbook(main));
  s.failed = "the scrapbook did not open";
  ScrapbookView* view = Scrapbook_ViewOf(state->view_window);
  if (view == nullptr) return;
  for (int k = 0; k < kOpens; ++k) {
    SendMessage(main, WM_COMMAND, kCmdFamilyPage, 0);
    BenchGvx_Pump();
    s.openCached.push_back(open_scrapbook(main));
  }
  view = Scrapbook_ViewOf(state->view_window);
  const std::uint32_t pages = kPictures / std::max<std::uint32_t>(view->cells_per_page, 1);
  for (std::uint32_t k = 0; k < pages; ++k) {
    s.flip.push_back(Bench_Timed([&] {
      SendMessage(view->window, WM_KEYDOWN, VK_NEXT, 0);
      UpdateWindow(main);
    }));
  }
  s.cellsPerPage = view->cells_per_page;
  s.items = static_cast<double>(SendMessage(view->window, kMsgScrapTestQuery, 2, 0));
  s.owner = view->owner_record;
  s.lastFirstItem = view->first_item;
  ScrapOwner other{file, true, individual == 2 ? 3u : 2u};
  for (int k = 0; k < kSorts; ++k) {
    Undo_Begin(file, 0);
    s.sort.push_back(Bench_Timed([&] { Scrap_SortItems(other, ATTCH_CAPTION, k % 2 == 0); }));
  }
  s.failed = nullptr;
}

const Samples& Measured() {
  static const Samples samples = [] {
    Samples s;
    const std::string path = FamilyGen_ProgramFile("gvx_bench_scrapbook", kPeople);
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
  state.counters["cells_per_page"] = s.cellsPerPage;
  state.counters["last_first_item"] = s.lastFirstItem;
  state.counters["items"] = s.items;
  state.counters["owner"] = s.owner;
}

void BM_OpenCold(benchmark::State& state) { Report(state, &Samples::openCold); }
void BM_OpenCached(benchmark::State& state) { Report(state, &Samples::openCached); }
void BM_PageFlip(benchmark::State& state) { Report(state, &Samples::flip); }
void BM_Sort16000(benchmark::State& state) { Report(state, &Samples::sort); }
BENCHMARK(BM_OpenCold)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_OpenCached)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(kOpens);
BENCHMARK(BM_PageFlip)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(40);
BENCHMARK(BM_Sort16000)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(kSorts);

}  // namespace
