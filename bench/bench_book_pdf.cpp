// A book of 1,000 pages or more written as PDF by the Books window (message 2093) in the running
// program: gvx opened on the generated 100,000-person file under the headless display, a book of
// a title page and repeated groups of a text item, an Ahnentafel report, an ancestor tree and a
// descendant tree (each for another individual), shown in the Books window through View > Books
// and exported whole by the window's message 2093, measured once. Counters: the book's pages, its
// items, and how much the resident set grew from after a first short export to the end (flat memory
// across items).
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>

#include "app/books/book_list.h"
#include "app/books/book_pages.h"
#include "app/books/book_print.h"
#include "app/books/book_store.h"
#include "app/books/book_types.h"
#include "app/records/ind_record.h"
#include "app/shell/frame/frame_messages.h"
#include "app/shell/frame/frame_state.h"
#include "app/shell/view_kind_ids.h"
#include "app/store/transaction.h"
#include "bench/family_gen.h"
#include "bench/gvx_session.h"
#include "bench/resident.h"
#include "bench/work_files.h"
#include "platform/win/message_queue.h"

namespace {

constexpr std::uint32_t kPeople = 100000;
constexpr std::uint32_t kPagesWanted = 1000;
constexpr int kCmdViewBooks = 210;

double ResidentMb() { return static_cast<double>(Bench_ResidentBytes()) / 1048576.0; }

struct Samples {
  bool written = false;
  double seconds = 0;
  std::uint32_t pages = 0;
  std::uint32_t items = 0;
  double growth_mb = 0;
};

// Adds groups of four items until pagination counts the pages wanted.
void fill_book(HWND main, FamilyFile* file, std::uint32_t book) {
  const std::uint32_t limit = Ind_Limit(file);
  int group = 0;
  const auto add_groups = [&](int n) {
    for (int i = 0; i < n; ++i, ++group) {
      const std::uint32_t person = 1 + static_cast<std::uint32_t>(group) * 7919u % (limit - 1);
      const std::string g = std::to_string(group);
      const std::uint16_t text =
          Book_AddItemOfKind(file, book, kBookItemText, ("Chapter " + g).c_str(), 0, 0);
      BookItem_SetText(file, book, text,
                       "{\\rtf1\\ansi{\\fonttbl{\\f0 Times New Roman;}}\\f0\\fs24 A chapter of "
                       "the family's story.\\par}");
      Book_AddItemOfKind(file, book, kBookItemAhnentafelReport, ("Ahnentafel " + g).c_str(), person,
                         0);
      Book_AddItemOfKind(file, book, kBookItemStdAncTree, ("Ancestors " + g).c_str(), person, 0);
      Book_AddItemOfKind(file, book, kBookItemStdDesTree, ("Descendants " + g).c_str(), person, 0);
    }
  };
  add_groups(40);
  for (int round = 0; round < 4; ++round) {
    Book_Open(main, file, book);
    const std::uint32_t pages = Book_CountPages(file, book);
    if (pages >= kPagesWanted) return;
    const std::uint32_t per_group = std::max<std::uint32_t>(1, pages / group);
    add_groups(static_cast<int>((kPagesWanted - pages) / per_group + 1));
  }
}

Samples RunProgram(const std::string& path) {
  Samples s;
  const std::string pdf = Bench_Folder("gvx_bench_book_pdf") + "/book.pdf";
  BenchGvx_MeasureProgram(path, [&](HWND main) {
    FamilyFile* file = Frame_GetState(main)->current.file;
    ItemList_Free(file, Book_CreateDefault(file, "Generated Book", "Bench"), 0);
    const std::uint32_t book = Book_All(file).back();
    Books_SetCurrentBook(file, Book_PositionOf(file, book));
    fill_book(main, file, book);
    DB_Commit(file);
    // View > Books, as the user reaches the Books window: the frame switches only with a current
    // individual, which the stand-in Family Page never chose.
    Frame_SetSelection(main, 1, 0);
    SendMessage(main, WM_COMMAND, kCmdViewBooks, 0);
    BenchGvx_Pump();
    if (Frame_GetState(main)->view != kViewKindBooksWindow) {
      std::fprintf(stderr, "View > Books left the frame on view %d\n", Frame_GetState(main)->view);
      Txn_RollBack(file);
      return;
    }
    HWND books = Frame_GetState(main)->view_window;
    // A first short export, so that what stays resident after it (fonts, caches) is counted
    // before the growth is.
    std::filesystem::remove(pdf);
    BookPrintRequest first = BookPrint_MakeRequest(file, book, pdf.c_str());
    first.range_all = 0;
    first.range_selected = 1;
    first.first_item = 0;
    first.last_item = 4;
    Book_PrintOneJob(main, first);
    const double before = ResidentMb();
    std::filesystem::remove(pdf);
    s.seconds = Bench_Timed([&] {
      s.written =
          SendMessage(books, kMsgViewExportFile, 0, reinterpret_cast<LPARAM>(pdf.c_str())) == 1;
    });
    s.growth_mb = ResidentMb() - before;
    s.pages = Book_CountPages(file, book) + 1;
    s.items = Book_GetOutlineCount(file, book);
    Txn_RollBack(file);
  });
  return s;
}

void BM_BookPdfOf1000Pages(benchmark::State& state) {
  const Samples s = RunProgram(FamilyGen_ProgramFile("gvx_bench_book_pdf", kPeople));
  for (auto _ : state) state.SetIterationTime(s.seconds);
  if (!s.written) state.SkipWithError("the book was not written");
  state.counters["pages"] = s.pages;
  state.counters["items"] = s.items;
  state.counters["growth_MB"] = s.growth_mb;
}
BENCHMARK(BM_BookPdfOf1000Pages)->UseManualTime()->Unit(benchmark::kSecond)->Iterations(1);

}  // namespace
