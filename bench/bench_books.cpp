// The books of a large family file (app/books): the generated 100,000-person file given 32 books
// of 512 items each (the saved-view book among them), a tree item in every eighth place holding
// the older tree keys and a text in every sixteenth.
//   OpenTimeWork:   what opening a file of an older version asks of the books: the first book
//                   made sure of and the tree items' keys upgraded (a quarter of the items are
//                   trees). EnsureFirst: what every other open asks.
//   MergeAllBooks:  every book brought into a second generated file and the items of that file
//                   renumbered afterwards through a map of every other individual, as after a
//                   merge. Counter: the items brought in.
//   CheckIntegrity: the file checker's pass over all books and items.
// The books file is made once in $TMPDIR/gvx_bench_books and kept for later runs.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "app/books/book_check.h"
#include "app/books/book_copy.h"
#include "app/books/book_list.h"
#include "app/books/book_store.h"
#include "app/books/book_types.h"
#include "app/books/books_start.h"
#include "app/names/style_access.h"
#include "app/names/style_check.h"
#include "app/records/ind_record.h"
#include "app/store/check_context.h"
#include "app/store/family_file.h"
#include "app/store/map_cache.h"
#include "app/store/style_keys.h"
#include "app/store/transaction.h"
#include "bench/family_gen.h"
#include "bench/work_files.h"

namespace {

namespace fs = std::filesystem;

constexpr std::uint32_t kPeople = 100000;

std::string Folder() {
  return Bench_Folder("gvx_bench_books");
}

void Start() {
  static bool started = false;
  if (started) return;
  started = true;
  FamilyGen_Init();
  Books_Start();
}

void FillBook(FamilyFile* file, std::uint32_t book, std::uint32_t seed) {
  static const std::uint16_t kKinds[] = {
      kBookItemKinReport, kBookItemFamGrpSheet, kBookItemStdDesTree, kBookItemNewText,
      kBookItemCalendar,  kBookItemFanAncTree,  kBookItemTimeline,   kBookItemStdAncTree};
  const std::uint32_t limit = Ind_Limit(file);
  for (std::uint32_t i = 0; i < kMaxBookItems; ++i) {
    const std::uint16_t type = kKinds[i % std::size(kKinds)];
    const std::uint32_t person = 1 + (seed * 7919u + i * 104729u) % (limit - 1);
    const std::uint16_t slot =
        Book_AddItemOfKind(file, book, type, ("Item " + std::to_string(i)).c_str(), person, 0);
    const StyleSet set = Book_GetItemRecord(file, book, slot);
    if (type == kBookItemStdAncTree) Style_SetValue(file, set, 0, 0, kStyleKeyBoxStyle, 3, 0);
    if (i % 16 == 0) BookItem_SetText(file, book, slot, "A page of text about the family.");
  }
}

std::string BooksFile() {
  const std::string path = Folder() + "/books_" + std::to_string(kPeople) + ".gvx";
  if (fs::exists(path)) return path;
  const std::string partial = path + ".part";
  fs::copy_file(FamilyGen_SharedFile(kPeople), partial, fs::copy_options::overwrite_existing);
  FamilyFile* file = DB_OpenPath(partial.c_str(), nullptr);
  FillBook(file, Book_GetEntry(file, kBooksRootRecord, 0), 0);
  for (std::uint32_t b = 1; b < kMaxBooks; ++b) {
    FillBook(file, Book_New(file, kBooksRootRecord, ("Book " + std::to_string(b)).c_str()), b);
  }
  DB_Commit(file);
  DB_Close(file);
  fs::rename(partial, path);
  return path;
}

// The books file, open for one benchmark and closed after it: a file left open at exit would be
// taken for one a crash left behind.
struct OpenBooks {
  OpenBooks() : file(DB_OpenPath(BooksFile().c_str(), nullptr)) {}
  ~OpenBooks() {
    Txn_RollBack(file);
    DB_Close(file);
  }
  FamilyFile* file;
};

void BM_OpenTimeWork(benchmark::State& state) {
  Start();
  OpenBooks books;
  FamilyFile* file = books.file;
  for (auto _ : state) {
    Books_EnsureFirst(file);
    Book_CheckTreeItems(file);
    state.PauseTiming();
    Txn_RollBack(file);
    state.ResumeTiming();
  }
}
BENCHMARK(BM_OpenTimeWork)->Unit(benchmark::kMillisecond);

// What every open asks: the first book made sure of (the tree-key upgrade runs only for files
// of versions that kept the older keys).
void BM_EnsureFirst(benchmark::State& state) {
  Start();
  OpenBooks books;
  for (auto _ : state) Books_EnsureFirst(books.file);
}
BENCHMARK(BM_EnsureFirst)->Unit(benchmark::kMicrosecond);

void BM_MergeAllBooks(benchmark::State& state) {
  Start();
  OpenBooks books;
  FamilyFile* source = books.file;
  const std::string second = FamilyGen_SharedFile(kPeople);
  const std::string work = Folder() + "/second.gvx";
  std::uint32_t items = 0;
  for (auto _ : state) {
    state.PauseTiming();
    fs::copy_file(second, work, fs::copy_options::overwrite_existing);
    FamilyFile* dest = DB_OpenPath(work.c_str(), nullptr);
    const std::uint32_t before =
        Book_GetOutlineCount(dest, Book_GetEntry(dest, kBooksRootRecord, 0));
    MapCache_Begin();
    for (std::uint32_t n = 2; n < Ind_Limit(dest); n += 2) MapCache_PutInd(n, n - 1);
    state.ResumeTiming();
    Book_MergeFromFile(source, dest, kCurrentBookVersion);
    Book_RemapAllItems(dest);
    state.PauseTiming();
    MapCache_End();
    items = 0;
    for (std::uint32_t book : Book_All(dest)) items += Book_GetOutlineCount(dest, book);
    items -= before;
    Txn_RollBack(dest);
    DB_Close(dest);
    state.ResumeTiming();
  }
  state.counters["items"] = items;
}
BENCHMARK(BM_MergeAllBooks)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_CheckIntegrity(benchmark::State& state) {
  Start();
  OpenBooks books;
  FamilyFile* file = books.file;
  CheckContext context;
  Check_InitState(&context, nullptr, file);
  context.to_list = 0;
  std::uint32_t errors = 0;
  for (auto _ : state) {
    StyleCheck check;
    check.file = file;
    check.checker = &context;
    Book_CheckIntegrity(&check);
    errors = check.errors;
  }
  Check_ReleaseState(&context);
  state.counters["findings"] = errors;
}
BENCHMARK(BM_CheckIntegrity)->Unit(benchmark::kMillisecond);

}  // namespace
