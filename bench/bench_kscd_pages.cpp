// The record image page of an archive CD in the running program: gvx on the headless display with
// a small generated family file, Kithseek > Archive CD (219) on an archive CD of 2,000 page images
// of 2,480 x 3,508 pixels (greyscale JPEG scans of a written page, eight different ones in turn)
// in drive D:, its record tab shown in a view of 1,600 x 1,000.
//   NextPage: Page Down on the page to the next image painted (each page loaded from the CD).
//   Zoom: numeric-pad plus or minus to the image painted at the next zoom step, in and out in
//     turn through the viewer's levels.
//   PrintPdf100: 100 marked pages printed to a PDF file through the page print view, from the
//     view made to the file closed; rss_growth_MB is the most the process grew while it printed
//     (sampled every 2 ms), beside the same for 10 marked pages (rss_growth_10_MB): one picture is
//     held at a time, so the two stay alike. cpu_s (and NextPage's mean_cpu_ms) is the processor
//     time the process used, which a loaded machine does not stretch.
// The CD is written into $TMPDIR/gvx_bench_kscd_pages_cd by the first run (set TMPDIR=/dev/shm)
// with the test CDs' writer, and kept.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "app/kithseekcd/engine/ks_id_set.h"
#include "app/kithseekcd/engine/ks_view_record.h"
#include "app/kithseekcd/engine/tests/support/test_cd.h"
#include "app/kithseekcd/panes/archcd_image_page.h"
#include "app/kithseekcd/panes/tests/support/image_cd.h"
#include "app/kithseekcd/print/archpage_print.h"
#include "app/kithseekcd/viewer/archcd_window.h"
#include "app/kithseekcd/viewer/ks_about.h"
#include "app/program/program_start.h"
#include "app/shell/frame/frame_state.h"
#include "app/shell/frame/shell_hooks.h"
#include "app/store/family_file.h"
#include "app/textviewer/text_viewer.h"
#include "app/views/window/view_kinds.h"
#include "bench/family_gen.h"
#include "bench/gvx_session.h"
#include "bench/resident.h"
#include "platform/imaging/encode.h"
#include "platform/imaging/image.h"
#include "platform/win/dialog.h"
#include "platform/win/drives.h"
#include "platform/win/input.h"
#include "platform/win/message_queue.h"
#include "platform/win/messages.h"
#include "platform/win/paint.h"
#include "platform/win/timer.h"
#include "platform/win/window.h"
#include "wrapper/drives.h"
#include "wrapper/ini.h"

namespace {

namespace img = gvx::imaging;
namespace fs = std::filesystem;

constexpr int kPages = 2000;
constexpr std::uint32_t kPageWidth = 2480;
constexpr std::uint32_t kPageHeight = 3508;
constexpr int kSteps = 120;
constexpr int kZooms = 40;
constexpr int kMarked = 100;
constexpr int kCmdArchiveCd = 219;
constexpr int kRecordTabCode = 7;

struct Samples {
  const char* failed = "the file did not open";
  std::vector<double> next, zoom, print;
  double pageBytes = 0, rssGrowth = 0, rssGrowth10 = 0, pdfBytes = 0, samples = 0;
  double printCpu = 0, nextCpuMs = 0;
};

std::string temp_dir() {
  const char* t = std::getenv("TMPDIR");
  return t != nullptr && *t != 0 ? t : "/tmp";
}

// A scanned page: paper of a slightly uneven grey, lines of dark words with ragged edges, as a
// greyscale JPEG of quality 75.
std::string page_picture(int k) {
  img::Image page;
  if (img::Image_Allocate(page, kPageWidth, kPageHeight) != img::Status::kOk) return {};
  page.bits = 8;
  std::mt19937 random(static_cast<unsigned>(k) * 7919u + 1);
  std::vector<std::uint8_t> grey(static_cast<std::size_t>(kPageWidth) * kPageHeight);
  for (std::uint32_t y = 0; y < kPageHeight; ++y) {
    for (std::uint32_t x = 0; x < kPageWidth; ++x) {
      grey[static_cast<std::size_t>(y) * kPageWidth + x] =
          static_cast<std::uint8_t>(226 + (x / 97 + y / 131 + k) % 9 + random() % 5);
    }
  }
  for (std::uint32_t line = 300; line + 40 < kPageHeight - 300; line += 70) {
    std::uint32_t x = 250;
    while (x < kPageWidth - 300) {
      const std::uint32_t word = 60 + random() % 220;
      for (std::uint32_t y = line; y < line + 36; ++y) {
        for (std::uint32_t dx = 0; dx < word && x + dx < kPageWidth - 250; ++dx) {
          if (random() % 3 != 0) {
            grey[static_cast<std::size_t>(y) * kPageWidth + x + dx] =
                static_cast<std::uint8_t>(40 + random() % 60);
          }
        }
      }
      x += word + 30 + random() % 30;
    }
  }
  for (std::size_t i = 0; i < grey.size(); ++i) {
    page.pixels[i] = img::Argb(255, grey[i], grey[i], grey[i]);
  }
  page.palette.resize(256);
  for (std::uint32_t v = 0; v < 256; ++v) page.palette[v] = img::Argb(255, v, v, v);
  const std::vector<unsigned char> jpeg = img::EncodeJpeg(page, 75);
  return std::string(jpeg.begin(), jpeg.end());
}

// The CD, written once and kept; its pages' mean size.
std::string image_cd(double* page_bytes) {
  const std::string folder = temp_dir() + "/gvx_bench_kscd_pages_cd";
  const std::string done = folder + "/written";
  std::vector<std::string> pictures;
  for (int k = 0; k < 8; ++k) pictures.push_back(page_picture(k));
  double total = 0;
  for (const std::string& p : pictures) total += static_cast<double>(p.size());
  *page_bytes = total / 8;
  if (fs::exists(done)) return folder;
  fs::remove_all(folder);
  std::vector<std::string> contents;
  contents.reserve(kPages);
  for (int page = 0; page < kPages; ++page) contents.push_back(pictures[page % 8]);
  std::string error;
  if (!ImageCd_Write(folder, kPages, "Parish registers of the county", false, contents, &error)) {
    std::fprintf(stderr, "the CD was not written: %s\n", error.c_str());
    return {};
  }
  std::ofstream(done) << "yes\n";
  return folder;
}

int rss_samples = 0;

// Seconds of processor time the process has used.
double cpu_seconds() {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}

// The largest resident size the process reaches while work runs, less the size before it.
template <typename Work>
double rss_growth_mb(Work&& work) {
  const auto resident = [] { return static_cast<double>(Bench_ResidentBytes()); };
  const double before = resident();
  std::atomic<bool> running{true};
  double most = before;
  std::thread sampler([&] {
    while (running.load()) {
      most = std::max(most, resident());
      ++rss_samples;
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
  });
  work();
  running = false;
  sampler.join();
  return (std::max(most, resident()) - before) / 1e6;
}

void close_boxes() {
  KsAbout_SetShownHook([](HWND box) { PostMessage(box, WM_COMMAND, IDOK, 0); });
  TextViewer_SetOpenedHook(
      [](const TextViewerRecord& viewer) { PostMessage(viewer.dialog, WM_COMMAND, IDOK, 0); });
}

void paint_now(HWND main) {
  BenchGvx_Pump();
  UpdateWindow(main);
}

void measure(HWND main, Samples& s) {
  FrameState* state = Frame_GetState(main);
  s.failed = "the frame has no file";
  if (state == nullptr || state->current.file == nullptr) return;
  BenchGvx_SizeView(main, 1600, 1000);
  BenchGvx_Pump();
  s.failed = "the archive-CD viewer did not open on the image CD";
  SendMessage(main, WM_COMMAND, kCmdArchiveCd, 0);
  BenchGvx_Pump();
  KsViewRecord* viewer = KsView_FromState(View_GetState(state->view_window));
  if (viewer == nullptr || viewer->recordStyle != 2) return;
  SendMessage(viewer->hwnd, kKsMsgSelectTab, kRecordTabCode, 0);
  paint_now(main);
  s.failed = "the image page shows no picture";
  if (GetDlgItem(viewer->hwnd, kKsImageViewer) == nullptr) return;
  // The page is marked for printing before it is left (untimed), then Page Down to the next.
  double step_cpu = 0;
  for (int k = 0; k < kSteps; ++k) {
    if (k < kMarked) {
      SendMessage(viewer->hwnd, WM_COMMAND, kKsCmdSelectEntry, 0);
      BenchGvx_Pump();
    }
    const double before = cpu_seconds();
    s.next.push_back(Bench_Timed([&] {
      SendMessage(viewer->hwnd, WM_KEYDOWN, VK_NEXT, 0);
      paint_now(main);
    }));
    step_cpu += cpu_seconds() - before;
  }
  s.nextCpuMs = step_cpu * 1000 / kSteps;
  s.failed = "the pages were not marked";
  if (KsIdSet_Count(&viewer->markSets[3]) != kMarked) return;
  // In twice, out twice: through the levels about the fitted one.
  const WPARAM order[] = {VK_ADD, VK_ADD, VK_SUBTRACT, VK_SUBTRACT};
  for (int k = 0; k < kZooms; ++k) {
    s.zoom.push_back(Bench_Timed([&] {
      SendMessage(viewer->hwnd, WM_KEYDOWN, order[k % 4], 0);
      paint_now(main);
    }));
  }
  // The CD watch keeps running while the file is written, as it does for the user.
  const std::string pdf = temp_dir() + "/gvx_bench_kscd_pages.pdf";
  s.failed = "the marked pages were not printed";
  int written = 0;
  std::remove(pdf.c_str());
  const double cpu_before = cpu_seconds();
  s.rssGrowth = rss_growth_mb([&] {
    s.print.push_back(
        Bench_Timed([&] { written = ArchPage_ExportPdf(&state->current, viewer, pdf.c_str()); }));
  });
  s.printCpu = cpu_seconds() - cpu_before;
  if (written == 0) return;
  s.pdfBytes = static_cast<double>(fs::file_size(pdf));
  s.samples = rss_samples;
  // The same with the first ten marks only (its file kept beside the other for a look).
  while (KsIdSet_Count(&viewer->markSets[3]) > 10) {
    KsIdSet_Toggle(&viewer->markSets[3],
                   KsIdSet_At(&viewer->markSets[3], KsIdSet_Count(&viewer->markSets[3]) - 1));
  }
  const std::string pdf10 = temp_dir() + "/gvx_bench_kscd_pages10.pdf";
  std::remove(pdf10.c_str());
  s.rssGrowth10 =
      rss_growth_mb([&] { written = ArchPage_ExportPdf(&state->current, viewer, pdf10.c_str()); });
  if (written == 0) return;
  s.failed = nullptr;
}

const Samples& Measured() {
  static const Samples samples = [] {
    Samples s;
    const std::string cd = image_cd(&s.pageBytes);
    if (cd.empty()) {
      s.failed = "the CD was not written";
      return s;
    }
    Program_Start();
    const std::string path = FamilyGen_ProgramFile("gvx_bench_kscd_pages", 20);
    const ShellHooks hooks = Program_Hooks();
    // The note about a PDF reader that the first export shows is taken as seen.
    BenchGvx_Settings({{"PDF", "AcrobatReader", "True"}});
    Ini_PutSection("KithseekCD", "");
    close_boxes();
    // The CD is in drive D: before the program counts its drives.
    TestCdDrive drive(cd, "PAGESCD");
    drives_count();
    if (!BenchGvx_MeasureOnce(path, hooks, [&](HWND main) { measure(main, s); })) {
      s.failed = "the file did not open";
    }
    Ini_PutSection("KithseekCD", "");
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
  state.counters["page_KB"] = s.pageBytes / 1e3;
  if (which == &Samples::print) {
    state.counters["rss_growth_MB"] = s.rssGrowth;
    state.counters["rss_growth_10_MB"] = s.rssGrowth10;
    state.counters["pdf_MB"] = s.pdfBytes / 1e6;
    state.counters["rss_samples"] = s.samples;
    state.counters["cpu_s"] = s.printCpu;
  }
  if (which == &Samples::next) state.counters["mean_cpu_ms"] = s.nextCpuMs;
}

void BM_NextPage(benchmark::State& state) { Report(state, &Samples::next); }
void BM_Zoom(benchmark::State& state) { Report(state, &Samples::zoom); }
void BM_PrintPdf100(benchmark::State& state) { Report(state, &Samples::print); }
BENCHMARK(BM_NextPage)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(kSteps);
BENCHMARK(BM_Zoom)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(kZooms);
BENCHMARK(BM_PrintPdf100)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
