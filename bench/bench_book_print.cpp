// A book printed to PDF in the running program (app/books): gvx opened on the generated
// 100,000-person file under the headless display, a book of a title page and 100 ancestor and
// descendant tree items (each for another individual) written into one PDF file, measured once.
// Counters: the book's pages, and how much the resident set grew from after the first item
// printed to the end (flat memory across items).
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "app/books/book_list.h"
#include "app/books/book_pages.h"
#include "app/books/book_print.h"
#include "app/books/book_store.h"
#include "app/books/book_types.h"
#include "app/records/ind_record.h"
#include "app/shell/frame/frame_state.h"
#include "app/shell/view_kind_ids.h"
#include "app/store/transaction.h"
#include "bench/family_gen.h"
#include "bench/gvx_session.h"
#include "bench/resident.h"
#include "bench/work_files.h"

namespace {

constexpr std::uint32_t kPeople = 100000;
constexpr int kTrees = 100;

double ResidentMb() { return static_cast<double>(Bench_ResidentBytes()) / 1048576.0; }

struct Samples {
  bool written = false;
  double seconds = 0;
  std::uint32_t pages = 0;
  double growth_mb = 0;
};

Samples RunProgram(const std::string& path) {
  Samples s;
  const std::string pdf = Bench_Folder("gvx_bench_book_print") + "/book.pdf";
  BenchGvx_MeasureProgram(path, [&](HWND main) {
    FamilyFile* file = Frame_GetState(main)->current.file;
    ItemList_Free(file, Book_CreateDefault(file, "Generated Book", "Bench"), 0);
    const std::uint32_t book = Book_All(file).back();
    const std::uint32_t limit = Ind_Limit(file);
    for (int i = 0; i < kTrees; ++i) {
      const std::uint32_t person = 1 + static_cast<std::uint32_t>(i) * 997u % (limit - 1);
      Book_AddItemOfKind(file, book, i % 2 == 0 ? kBookItemStdAncTree : kBookItemStdDesTree,
                         ("Tree " + std::to_string(i)).c_str(), person, 0);
    }
    DB_Commit(file);
    std::filesystem::remove(pdf);
    // The first two items once, so that what stays resident after them (fonts, caches) is
    // counted before the growth is.
    BookPrintRequest first = BookPrint_MakeRequest(file, book, pdf.c_str());
    first.range_all = 0;
    first.range_selected = 1;
    first.first_item = 0;
    first.last_item = 2;
    Book_PrintOneJob(main, first);
    const double before = ResidentMb();
    std::filesystem::remove(pdf);
    s.seconds = Bench_Timed([&] { s.written = Book_ExportFile(main, file, book, pdf.c_str()); });
    s.growth_mb = ResidentMb() - before;
    s.pages = Book_CountPages(file, book) + 1;
    Txn_RollBack(file);
  });
  return s;
}

void BM_PrintBookOf100Trees(benchmark::State& state) {
  const Samples s = RunProgram(FamilyGen_ProgramFile("gvx_bench_book_print", kPeople));
  for (auto _ : state) state.SetIterationTime(s.seconds);
  if (!s.written) state.SkipWithError("the book was not written");
  state.counters["pages"] = s.pages;
  state.counters["growth_MB"] = s.growth_mb;
}
BENCHMARK(BM_PrintBookOf100Trees)->UseManualTime()->Unit(benchmark::kSecond)->Iterations(1);

}  // namespace
