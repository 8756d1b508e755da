// A book's index and table of contents (app/books) on the generated 100,000-person file:
//   IndexLayout:     300,000 page references (100 tree items of 30 pages, 100 individuals a
//                    page) committed, then the index written, imported and laid out in its two
//                    columns (GenRpt_Layout between BookRef_Commit and BookRef_End). Counters:
//                    rows, pages.
//   IndexFirstPage:  the index laid out above, its first page drawn (GenRpt_Print onto a
//                    one-page PDF, as a view draws its page): the time after the layout.
//   Contents512:     the contents of a 512-item book (title page, contents, 510 items with known
//                    page counts) written and laid out.
//
//   taskset -c 7 build/release/bench/bench_book_text
#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>

#include "app/books/book_list.h"
#include "app/books/book_pages.h"
#include "app/books/book_refs.h"
#include "app/books/book_store.h"
#include "app/books/book_text_gen.h"
#include "app/books/book_types.h"
#include "app/books/books_start.h"
#include "app/records/ind_record.h"
#include "app/shell/frame/frame_state.h"
#include "app/shell/view_kind_ids.h"
#include "app/store/family_file.h"
#include "app/store/transaction.h"
#include "app/views/draw/draw_ctx.h"
#include "app/views/window/view_coords.h"
#include "bench/family_gen.h"
#include "bench/work_files.h"
#include "platform/win/dc.h"
#include "platform/win/printer.h"
#include "wrapper/g32.h"

namespace {

constexpr std::uint32_t kPeople = 100000;
constexpr std::uint32_t kItems = 100;
constexpr std::uint32_t kPagesPerItem = 30;
constexpr std::uint32_t kPerPage = 100;

// Each benchmark calls this first, and its function may be entered more than once, so the flag
// keeps the set-up to one run per process.
void Start() {
  static bool started = false;
  if (started) return;
  started = true;
  FamilyGen_Init();
  Books_Start();
  Draw_Init();
  GenRpt_InitMemory();
}

// Works on a fresh copy, so that what one benchmark adds does not reach the shared file or the
// next benchmark. Declare it before any report on the file: locals are destroyed in reverse order,
// so the file is then closed last.
struct WorkFile {
  WorkFile() {
    const std::string path = Bench_Folder("gvx_bench_book_text") + "/book_text.gvx";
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

// A book of a title page, 100 trees of 30 pages each and the index, its references collected.
std::uint32_t CollectedBook(FamilyFile* file, FrameDoc* doc) {
  // The item list returned is not needed and is freed at once; the new book's number is read as
  // the last one in Book_All.
  ItemList_Free(file, Book_CreateDefault(file, "Indexed", "Bench"), 0);
  const std::uint32_t book = Book_All(file).back();
  for (std::uint32_t i = 0; i < kItems; ++i) {
    const std::uint16_t slot = Book_AddItemOfKind(file, book, kBookItemStdAncTree,
                                                  ("Tree " + std::to_string(i)).c_str(), 1, 0);
    Book_SetItemPageCount(file, book, slot, kPagesPerItem);
  }
  Book_AddItemOfKind(file, book, kBookItemIndex, "Index", 0, 0);
  DB_Commit(file);
  Book_PaginateAll(file, book);
  doc->file = file;
  const std::uint32_t limit = Ind_Limit(file);
  std::uint32_t numbers[kPerPage];
  BookRef_New(file);
  // Counts from 1 because position 0 is the title page that the default book brings; the trees
  // follow at 1 to 100. The references are only collected here: the caller commits them, and doc,
  // which each view points to, is the caller's too.
  for (std::uint32_t p = 1; p <= kItems; ++p) {
    ViewState v{};
    v.size = kViewStateSize;
    v.magic = kViewStateMagic;
    v.owner = doc;
    v.kind = kViewKindAncestorTree;
    v.bookItem = v.offscreen = 1;
    v.book = book;
    v.bookItemIndex = Book_GetItemPos(file, book, p);
    BookRef_BeginItem(&v);
    for (std::uint32_t page = 1; page <= kPagesPerItem; ++page) {
      // The remainder runs from 0 to limit - 2, so adding 1 gives numbers from 1 to limit - 1 and
      // never 0. For p = 1, page = 1 the sum starts at 7919 + 101 = 8020, giving individual 8021
      // in a file with more than 8020 of them, and each further i moves 997 on.
      for (std::uint32_t i = 0; i < kPerPage; ++i)
        numbers[i] = 1 + (p * 7919u + page * 101u + i * 997u) % (limit - 1);
      BookRef_Add(&v, page, numbers, kPerPage);
    }
  }
  return book;
}

// Makes a complete PDF document of one page, so the time includes creating the device and closing
// the file. The G32 device is built on dc and is therefore freed before dc is deleted.
void DrawFirstPage(GenRpt* report) {
  const std::string path = Bench_Folder("gvx_bench_book_text") + "/first_page.pdf";
  HDC dc = CreateDC("WINSPOOL", "PDF", path.c_str(), nullptr);
  DOCINFO doc{static_cast<int>(sizeof(DOCINFO)), "Index", nullptr, nullptr, 0};
  StartDoc(dc, &doc);
  G32Device* device = G32_AllocateDC(dc);
  StartPage(dc);
  View_SetMapMode(device, 10000);
  DrawCtx ctx{};
  DrawCtx_Begin(&ctx, device, device, 1, nullptr, 0);
  GenRpt_Print(report, &ctx, 0);
  DrawCtx_End(&ctx);
  EndPage(dc);
  G32_FreeDC(device);
  EndDoc(dc);
  DeleteDC(dc);
}

void IndexLayout(benchmark::State& state) {
  Start();
  WorkFile work;
  FrameDoc doc;
  const std::uint32_t book = CollectedBook(work.file, &doc);
  std::uint32_t rows = 0, pages = 0;
  for (auto _ : state) {
    // The references were collected once, before the loop, and serve every iteration: BookRef_End
    // closes each commit, and BookRef_Free waits until the loop is over. The report is built and
    // laid out between commit and end, while the committed index is there to read.
    BookRef_Commit(work.file, book);
    BookIndex index(nullptr, work.file, book);
    GenRpt_Layout(&index, nullptr);
    rows = index.StepCount() - 1;
    pages = GenRpt_PageCount(&index);
    BookRef_End(work.file);
  }
  state.counters["rows"] = rows;
  state.counters["pages"] = pages;
  state.counters["refs"] = kItems * kPagesPerItem * kPerPage;
  BookRef_Free();
}
BENCHMARK(IndexLayout)->Unit(benchmark::kMillisecond)->Iterations(3);

void IndexFirstPage(benchmark::State& state) {
  Start();
  WorkFile work;
  FrameDoc doc;
  const std::uint32_t book = CollectedBook(work.file, &doc);
  BookRef_Commit(work.file, book);
  BookIndex index(nullptr, work.file, book);
  // Layout stays outside the timed loop, and BookRef_End comes only after the last drawing.
  GenRpt_Layout(&index, nullptr);
  for (auto _ : state) DrawFirstPage(&index);
  BookRef_End(work.file);
  BookRef_Free();
  state.counters["pages"] = GenRpt_PageCount(&index);
}
BENCHMARK(IndexFirstPage)->Unit(benchmark::kMillisecond)->Iterations(5);

void Contents512(benchmark::State& state) {
  Start();
  WorkFile work;
  FamilyFile* file = work.file;
  ItemList_Free(file, Book_CreateDefault(file, "Contents", "Bench"), 0);
  const std::uint32_t book = Book_All(file).back();
  Book_AddItemOfKind(file, book, kBookItemContents, "Contents", 0, 0);
  // Starts at 2 because the title page and the contents hold the first two places. The page counts
  // are set directly, so no tree is laid out: i = 2 gets 3 pages, i = 4 gets 5 and i = 5 gets 1.
  // Every third item is at depth 0 and the others at depth 1, which gives the contents two levels.
  for (std::uint32_t i = 2; i < kMaxBookItems; ++i) {
    const std::uint16_t slot = Book_AddItemOfKind(file, book, kBookItemStdDesTree,
                                                  ("Item " + std::to_string(i)).c_str(), 1, 0);
    Book_SetItemPageCount(file, book, slot, 1 + i % 5);
    Book_SetItemDepth(file, book, slot, i % 3 == 0 ? 0 : 1);
  }
  DB_Commit(file);
  Book_PaginateAll(file, book);
  std::uint32_t pages = 0;
  for (auto _ : state) {
    // A new report for each iteration, so that the text is written and laid out again instead of
    // being reused.
    BookToc contents(nullptr, file, book);
    GenRpt_Layout(&contents, nullptr);
    pages = GenRpt_PageCount(&contents);
  }
  state.counters["items"] = Book_GetOutlineCount(file, book);
  state.counters["pages"] = pages;
}
BENCHMARK(Contents512)->Unit(benchmark::kMillisecond);

}  // namespace
