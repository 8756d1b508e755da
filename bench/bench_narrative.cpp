// The narrative report engine over a generated register-style report of about 1,000 pages: each
// step a person's paragraph (a style, the index group, the name words, a sentence and a note
// with braces, a backslash, italic markers and a line break) written through the report's own
// writers into the pool, imported into the report's document and paginated (GenRpt_Layout); then
// every page printed through GenRpt_Print onto the PDF printer mapped as the views' print job maps
// a page (1/2400 inch at the printer's resolution), one page a sheet. max_rss_MB is the process's
// resident peak after each benchmark; the pool is the default 16 MiB.
//
// RegisterReport and NgsReport: the Register and NGS reports of the generated 100,000-person file
// (seed 65, births from 1200 so that lines run deep; made once in
// $TMPDIR/gvx_bench_narrative and kept, each run opens a copy), from the individual with the most
// descendants, with as many generations as give at least 10,000 paragraphs: written and
// paginated (GenRpt_Layout) in a pool of 128 MiB, so that the whole report is measured.
// Counters: paragraphs, pages, rtf_MB.
//
// RegisterFirstPage: what the genealogy report view does as it is switched to, over the same
// file: the Register of the same root over 10 generations written, laid out, and its first page
// printed.
//
// AhnentafelFirstPage and AhnentafelPrintAll: the Ahnentafel report of the root of the deepest
// pedigree in the generated 1,000,000-person file (seed 65, shared with bench_narrative_lists in
// $TMPDIR/gvx_bench_narrative_lists), all generations: built, laid out and its first page printed;
// and every page printed to PDF. AhnenDoublingChain: 1 doubled 195 times to 2^195.
//
//   taskset -c 7 build/release/bench/bench_narrative
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "app/records/family_links.h"
#include "app/records/ind_record.h"
#include "app/reports/narrative/ahnentafel_report.h"
#include "app/reports/narrative/gen_report.h"
#include "app/reports/narrative/ngs_report.h"
#include "app/reports/narrative/register_report.h"
#include "app/sources/sources_start.h"
#include "app/store/family_file.h"
#include "app/trees/pedigree/ahnen_number.h"
#include "app/views/draw/draw_ctx.h"
#include "app/views/window/view_coords.h"
#include "bench/family_gen.h"
#include "bench/work_files.h"
#include "platform/win/dc.h"
#include "platform/win/printer.h"
#include "wrapper/g32.h"
#include "wrapper/ini.h"

namespace {

constexpr std::uint32_t kPeople = 16000;  // about 1,000 pages of 6.5 by 9 inches

double MaxRssMb() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return double(usage.ru_maxrss) / 1024.0;
}

std::string TempDir() {
  const char* tmp = std::getenv("TMPDIR");
  const std::string dir = std::string(tmp && *tmp ? tmp : "/tmp") + "/gvx_bench_narrative";
  std::filesystem::create_directories(dir);
  return dir;
}

void start_modules() {
  static bool started = false;
  if (started) return;
  started = true;
  FamilyGen_Init();
  Draw_Init();
  GenRpt_InitMemory();
}

class RegisterLike : public GenRpt {
 public:
  RegisterLike() : GenRpt(nullptr) {}
  std::uint32_t WriteStep(std::uint32_t step, char* out) override {
    const std::string n = std::to_string(step + 1);
    std::uint32_t w = 0;
    if (step == 0) WriteTitle(out, &w);
    w += GenRpt_PutPhraseLine(this, out + w);
    w += ParaStyle(kTextBody, out + w);
    w += GenRpt_PutIndexEntry(this, out + w, step + 1);
    w += GenRpt_PutName(this, out + w, {"Given" + n, "", "Family" + std::to_string(step % 97), ""},
                        true);
    w += GenRpt_PutText(this, out + w,
                        " was born in 18" + std::to_string(step % 100) +
                            " in Springfield, Clark County, and married twice. Noted {in the "
                            "family bible} by C:\\Records, see \x01i\x01Parish Book " +
                            n + "\x01-i\x01.\r\nA second line of the note.");
    w += CloseGroup(out + w);
    return w;
  }
  void Prepare() override {}
  void ResetAfterOverflow() override {}
  std::uint32_t ClosingSize() override { return 0; }
  std::uint32_t WriteClosing(char*) override { return 0; }
  std::uint32_t StepCount() override { return kPeople; }
};

void WriteImportPaginate(benchmark::State& state) {
  start_modules();
  std::uint32_t pages = 0, text = 0;
  for (auto _ : state) {
    RegisterLike report;
    GenRpt_Layout(&report, nullptr);
    pages = GenRpt_PageCount(&report);
    text = report.textLength;
  }
  state.counters["pages"] = pages;
  state.counters["rtf_MB"] = text / 1e6;
  state.counters["max_rss_MB"] = MaxRssMb();
}
BENCHMARK(WriteImportPaginate)->Unit(benchmark::kMillisecond)->Iterations(3);

void PrintAllToPdf(benchmark::State& state) {
  start_modules();
  RegisterLike report;
  GenRpt_Layout(&report, nullptr);
  const std::string path = TempDir() + "/report.pdf";
  std::uint32_t printed = 0;
  for (auto _ : state) {
    HDC dc = CreateDC("WINSPOOL", "PDF", path.c_str(), nullptr);
    DOCINFO doc{static_cast<int>(sizeof(DOCINFO)), "Register", nullptr, nullptr, 0};
    StartDoc(dc, &doc);
    G32Device* device = G32_AllocateDC(dc);
    DrawCtx ctx{};
    printed = 0;
    for (std::uint32_t page = 0; page < GenRpt_PageCount(&report); ++page) {
      StartPage(dc);
      View_SetMapMode(device, 10000);
      G32_SetWindowOrgEx(device, -2400, -2400, nullptr);  // one-inch margins
      DrawCtx_Begin(&ctx, device, device, 1, nullptr, 0);
      GenRpt_Print(&report, &ctx, page);
      DrawCtx_End(&ctx);
      EndPage(dc);
      ++printed;
    }
    G32_FreeDC(device);
    EndDoc(dc);
    DeleteDC(dc);
  }
  state.counters["pages"] = printed;
  state.counters["pdf_MB"] = double(std::filesystem::file_size(path)) / 1e6;
  state.counters["max_rss_MB"] = MaxRssMb();
}
BENCHMARK(PrintAllToPdf)->Unit(benchmark::kMillisecond)->Iterations(1);

constexpr std::uint32_t kLinePeople = 100000;
constexpr std::uint32_t kParagraphs = 10000;

FamilyFile* LineFile() {
  static FamilyFile* file = [] {
    start_modules();
    Sources_Start();
    const std::string dir = TempDir();
    const std::string kept = dir + "/deep_100000.gvx";
    if (!std::filesystem::exists(kept)) {
      FamilyGenOptions options;
      options.individuals = kLinePeople;
      options.seed = 65;
      options.first_year = 1200;
      MakeFamilyFile(kept + ".part", options);
      std::filesystem::rename(kept + ".part", kept);
    }
    const std::string work = dir + "/deep_work.gvx";
    std::filesystem::copy_file(kept, work, std::filesystem::copy_options::overwrite_existing);
    return DB_OpenPath(work.c_str(), nullptr);
  }();
  return file;
}

// The individual with the most children who have children of their own below, counted through
// whole descendant lists of a few candidates (those with the most marriages' children), and the
// generations that give at least kParagraphs paragraphs.
struct Line {
  std::uint32_t root = 0;
  std::uint16_t generations = 0;
};

Line TheLine(FamilyFile* file) {
  static const Line line = [file] {
    Line best;
    std::uint32_t most = 0;
    // The first generations of the file (births near 1200) hold the longest lines.
    const std::uint32_t limit = std::min<std::uint32_t>(Ind_Limit(file), 400);
    for (std::uint32_t id = 1; id < limit; ++id) {
      DescGenerationList list(file, id, 400);
      if (list.Count() > most) {
        most = list.Count();
        best.root = id;
      }
    }
    for (std::uint16_t g = 1; g <= 400; ++g) {
      DescGenerationList list(file, best.root, g);
      best.generations = g;
      if (list.Count() >= kParagraphs) break;
    }
    return best;
  }();
  return line;
}

// The report's text alone (GenRpt_BuildText), without the import and the pages.
template <typename Report>
void WriteOnly(benchmark::State& state) {
  FamilyFile* file = LineFile();
  const Line line = TheLine(file);
  Ini_PutString("Options", "GenReportsMemSize", "134217728");
  GenRpt_InitMemory();
  std::size_t text = 0;
  for (auto _ : state) {
    Report report(file, 0, line.root, line.generations);
    text = GenRpt_BuildText(&report).size();
  }
  Ini_PutString("Options", "GenReportsMemSize", nullptr);
  GenRpt_InitMemory();
  state.counters["rtf_MB"] = double(text) / 1e6;
}
BENCHMARK(WriteOnly<RegisterReport>)
    ->Name("RegisterReportText")
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

// Prints the report's first `pages` pages (all when 0) to a PDF, a page a sheet, mapped as the
// views' print job maps them.
void PrintPages(GenRpt* report, const std::string& path, std::uint32_t pages) {
  const std::uint32_t count = GenRpt_PageCount(report);
  if (pages == 0 || pages > count) pages = count;
  HDC dc = CreateDC("WINSPOOL", "PDF", path.c_str(), nullptr);
  DOCINFO doc{static_cast<int>(sizeof(DOCINFO)), "Report", nullptr, nullptr, 0};
  StartDoc(dc, &doc);
  G32Device* device = G32_AllocateDC(dc);
  for (std::uint32_t page = 0; page < pages; ++page) {
    StartPage(dc);
    View_SetMapMode(device, 10000);
    DrawCtx ctx{};
    DrawCtx_Begin(&ctx, device, device, 1, nullptr, 0);
    GenRpt_Print(report, &ctx, page);
    DrawCtx_End(&ctx);
    EndPage(dc);
  }
  G32_FreeDC(device);
  EndDoc(dc);
  DeleteDC(dc);
}

// What the genealogy report view does as it is switched to: the Register of the line's root
// over 10 generations written, laid out and its first page printed (here to a one-page PDF).
void RegisterFirstPage(benchmark::State& state) {
  FamilyFile* file = LineFile();
  const Line line = TheLine(file);
  const std::string path = TempDir() + "/first_page.pdf";
  std::uint32_t pages = 0, paragraphs = 0;
  for (auto _ : state) {
    RegisterReport report(file, 0, line.root, 10);
    GenRpt_Layout(&report, nullptr);
    PrintPages(&report, path, 1);
    pages = GenRpt_PageCount(&report);
    paragraphs = report.StepCount();
  }
  state.counters["paragraphs"] = paragraphs;
  state.counters["pages"] = pages;
}
BENCHMARK(RegisterFirstPage)->Unit(benchmark::kMillisecond)->Iterations(3);

template <typename Report>
void WriteAndPaginate(benchmark::State& state) {
  FamilyFile* file = LineFile();
  const Line line = TheLine(file);
  // 10,000 paragraphs with their children lists take more than the default pool: the report is
  // measured whole, not cut where the pool ends.
  Ini_PutString("Options", "GenReportsMemSize", "134217728");
  GenRpt_InitMemory();
  bool cut = false;
  std::uint32_t pages = 0, text = 0, paragraphs = 0;
  for (auto _ : state) {
    Report report(file, 0, line.root, line.generations);
    GenRpt_Layout(&report, nullptr);
    pages = GenRpt_PageCount(&report);
    text = report.textLength;
    paragraphs = report.StepCount();
    cut = GenRpt_WasCut(&report);
  }
  Ini_PutString("Options", "GenReportsMemSize", nullptr);
  GenRpt_InitMemory();
  if (cut) state.SkipWithError("the report was cut short by the pool");
  state.counters["paragraphs"] = paragraphs;
  state.counters["pages"] = pages;
  state.counters["rtf_MB"] = text / 1e6;
  state.counters["max_rss_MB"] = MaxRssMb();
}
BENCHMARK(WriteAndPaginate<RegisterReport>)
    ->Name("RegisterReport")
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);
BENCHMARK(WriteAndPaginate<NgsReport>)
    ->Name("NgsReport")
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

// The file of the deepest pedigree and its root.
FamilyFile* PedigreeFile() {
  static FamilyFile* file = [] {
    start_modules();
    Sources_Start();
    return Bench_OpenWorkCopy(Bench_Folder("gvx_bench_narrative_lists"), 1000000, 65);
  }();
  return file;
}

// The Ahnentafel view switched to: the list built, the report written and laid out, and its
// first page printed.
void AhnentafelFirstPage(benchmark::State& state) {
  FamilyFile* file = PedigreeFile();
  const std::uint32_t root = FamilyGen_DeepestPedigree(file);
  const std::string path = TempDir() + "/ahnentafel_first.pdf";
  std::uint32_t pages = 0, entries = 0;
  for (auto _ : state) {
    AhnentafelReport report(file, 0, root, 0);
    GenRpt_Layout(&report, nullptr);
    PrintPages(&report, path, 1);
    pages = GenRpt_PageCount(&report);
    entries = report.StepCount();
  }
  state.counters["entries"] = entries;
  state.counters["pages"] = pages;
}
BENCHMARK(AhnentafelFirstPage)->Unit(benchmark::kMillisecond)->Iterations(3);

void AhnentafelPrintAll(benchmark::State& state) {
  FamilyFile* file = PedigreeFile();
  const std::uint32_t root = FamilyGen_DeepestPedigree(file);
  AhnentafelReport report(file, 0, root, 0);
  GenRpt_Layout(&report, nullptr);
  const std::string path = TempDir() + "/ahnentafel_all.pdf";
  for (auto _ : state) PrintPages(&report, path, 0);
  state.counters["pages"] = GenRpt_PageCount(&report);
}
BENCHMARK(AhnentafelPrintAll)->Unit(benchmark::kMillisecond)->Iterations(1);

void AhnenDoublingChain(benchmark::State& state) {
  for (auto _ : state) {
    AhnenNumber number;
    Ahnen_FromInt(&number, 1);
    for (int g = 0; g < 195; ++g) Ahnen_Double(&number, &number);
    benchmark::DoNotOptimize(number);
  }
}
BENCHMARK(AhnenDoublingChain)->Unit(benchmark::kMicrosecond);

}  // namespace
