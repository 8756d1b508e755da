// Book pagination and page references (app/books) on the generated 100,000-person file:
//   RefsCollectAndCommit: 1,000,000 references reported by the 100 tree items of a book (100
//                         pages each, 100 individuals a page) and committed into the index.
//                         Counter "MB": the resident set's growth over the first collection
//                         and commit (the largest over the iterations).
//   Paginate512:          a book of 512 items with known page counts (every seventh starting on
//                         a right-hand page, roman front matter before a contents item) paginated
//                         whole; the starting page alternates so that every first page changes.
// The work file is a copy of the shared generated file, rolled back after each benchmark.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>

#include "app/books/book_list.h"
#include "app/books/book_pages.h"
#include "app/books/book_refs.h"
#include "app/books/book_store.h"
#include "app/books/book_types.h"
#include "app/books/books_start.h"
#include "app/records/ind_record.h"
#include "app/shell/frame/frame_state.h"
#include "app/shell/view_kind_ids.h"
#include "app/store/family_file.h"
#include "app/store/transaction.h"
#include "bench/family_gen.h"
#include "bench/resident.h"
#include "bench/work_files.h"

namespace {

constexpr std::uint32_t kPeople = 100000;

void Start() {
  static bool started = false;
  if (started) return;
  started = true;
  FamilyGen_Init();
  Books_Start();
}

// The resident set in megabytes.
double ResidentMb() { return static_cast<double>(Bench_ResidentBytes()) / 1048576.0; }

struct WorkFile {
  WorkFile() {
    const std::string path = Bench_Folder("gvx_bench_book_pages") + "/book_pages.gvx";
    std::filesystem::copy_file(FamilyGen_SharedFile(kPeople), path,
                               std::filesystem::copy_options::overwrite_existing);
    file = DB_OpenPath(path.c_str(), nullptr);
  }
  ~WorkFile() {
    Txn_RollBack(file);
    DB_Close(file);
  }
  FamilyFile* file = nullptr;
};

void BM_RefsCollectAndCommit(benchmark::State& state) {
  Start();
  WorkFile work;
  FamilyFile* file = work.file;
  const std::uint32_t book = Book_New(file, kBooksRootRecord, "References");
  for (int i = 0; i < 100; ++i) {
    Book_AddItemOfKind(file, book, kBookItemStdAncTree, ("Tree " + std::to_string(i)).c_str(), 1,
                       0);
  }
  FrameDoc doc;
  doc.file = file;
  const std::uint32_t limit = Ind_Limit(file);
  std::uint32_t numbers[100];
  double held = 0;
  for (auto _ : state) {
    const double before = ResidentMb();
    BookRef_New(file);
    for (std::uint32_t p = 0; p < 100; ++p) {
      ViewState v{};
      v.size = kViewStateSize;
      v.magic = kViewStateMagic;
      v.owner = &doc;
      v.kind = kViewKindAncestorTree;
      v.bookItem = v.offscreen = 1;
      v.book = book;
      v.bookItemIndex = Book_GetItemPos(file, book, p);
      BookRef_BeginItem(&v);
      for (std::uint32_t page = 1; page <= 100; ++page) {
        for (std::uint32_t i = 0; i < 100; ++i)
          numbers[i] = 1 + (p * 7919u + page * 101u + i) % (limit - 1);
        BookRef_Add(&v, page, numbers, 100);
      }
    }
    BookRef_Commit(file, book);
    held = std::max(held, ResidentMb() - before);
    benchmark::DoNotOptimize(BookRef_Total());
    state.PauseTiming();
    BookRef_End(file);
    BookRef_Free();
    state.ResumeTiming();
  }
  state.counters["MB"] = held;
  state.counters["refs"] = 1000000;
}
BENCHMARK(BM_RefsCollectAndCommit)->Unit(benchmark::kMillisecond);

void BM_Paginate512(benchmark::State& state) {
  Start();
  WorkFile work;
  FamilyFile* file = work.file;
  ItemList_Free(file, Book_CreateDefault(file, "Paged", "Bench"), 0);
  const std::uint32_t book = Book_All(file).back();
  for (std::uint32_t i = 1; i < kMaxBookItems; ++i) {
    const std::uint16_t type = i == 3 ? kBookItemContents : kBookItemStdDesTree;
    const std::uint16_t slot =
        Book_AddItemOfKind(file, book, type, ("Item " + std::to_string(i)).c_str(), 1, 0);
    Book_SetItemPageCount(file, book, slot, 1 + i % 5);
    if (i % 7 == 0) Book_SetItemFlag(file, book, slot, 1, true);
  }
  Book_SetFlags(file, book, kBookFlagRoman, 0);
  DB_Commit(file);
  std::uint32_t start = 1;
  for (auto _ : state) {
    state.PauseTiming();
    start = start == 1 ? 2 : 1;
    Book_SetStartPage(file, book, start);
    state.ResumeTiming();
    Book_PaginateAll(file, book);
  }
  state.counters["items"] = Book_GetOutlineCount(file, book);
  state.counters["pages"] = Book_CountPages(file, book);
}
BENCHMARK(BM_Paginate512)->Unit(benchmark::kMillisecond);

}  // namespace
