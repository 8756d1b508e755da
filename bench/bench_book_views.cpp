// A book item shown in its view (app/books/book_view.h), in the generated 100,000-person file: a
// saved ancestor tree whose settings hold 2,000 keys.
//   EnterItem:  the item made to stand in for the tree's settings and applied (its snapshot
//               taken, the context committed), as opening a saved view does.
//   LeaveItem:  leaving it with its changes looked for (the 2,000 keys against the snapshot, none
//               changed, so nothing is asked) and the tree's own settings put back.
// The file is copied once a run into $TMPDIR/gvx_bench_book_views.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>

#include "app/books/book_list.h"
#include "app/books/book_store.h"
#include "app/books/book_types.h"
#include "app/books/book_view.h"
#include "app/books/books_start.h"
#include "app/names/style_access.h"
#include "app/names/style_set.h"
#include "app/store/family_file.h"
#include "app/store/transaction.h"
#include "bench/family_gen.h"
#include "bench/work_files.h"

namespace {

namespace fs = std::filesystem;

constexpr std::uint32_t kPeople = 100000;
constexpr std::uint32_t kItemKeys = 2000;
constexpr int kTreeSet = 1;

// The file with its saved view, open for one benchmark.
struct ItemFile {
  ItemFile() {
    static bool started = false;
    if (!started) {
      FamilyGen_Init();
      Books_Start();
      started = true;
    }
    const std::string path = Bench_Folder("gvx_bench_book_views") + "/views.gvx";
    fs::copy_file(FamilyGen_SharedFile(kPeople), path, fs::copy_options::overwrite_existing);
    file = DB_OpenPath(path.c_str(), nullptr);
    book = Book_SavedViewBook(file);
    slot = Book_AddItemOfKind(file, book, kBookItemStdAncTree, "Big tree", 1, 0);
    const StyleSet set = Book_GetItemRecord(file, book, slot);
    for (std::uint32_t k = 0; k < kItemKeys; ++k) {
      Style_SetValue(file, set, 0, 0, StyleKey_Make(0x400 + k, 0), k + 1, 0);
    }
    DB_Commit(file);
  }
  ~ItemFile() {
    BookView_SetCurrent(file, 0);
    DB_Close(file);
  }
  FamilyFile* file = nullptr;
  std::uint32_t book = 0;
  std::uint16_t slot = 0;
};

void BM_EnterItem(benchmark::State& state) {
  ItemFile f;
  for (auto _ : state) {
    BookView_Begin(f.file, f.book, f.slot);
    BookView_ApplyToFrame(nullptr, f.file, f.book, f.slot);
    state.PauseTiming();
    BookView_SetCurrent(f.file, 0);
    state.ResumeTiming();
  }
  state.counters["occupied"] = BookView_CurrentKind(f.file) == 0 ? 0 : 1;
}
BENCHMARK(BM_EnterItem)->Unit(benchmark::kMillisecond);

void BM_LeaveItem(benchmark::State& state) {
  ItemFile f;
  int left = 0;
  for (auto _ : state) {
    state.PauseTiming();
    BookView_Begin(f.file, f.book, f.slot);
    BookView_ApplyToFrame(nullptr, f.file, f.book, f.slot);
    state.ResumeTiming();
    left = BookView_GetSavedState(f.file, nullptr, kTreeSet, kBookLeaveAsk, nullptr);
  }
  state.counters["left"] = left;
}
BENCHMARK(BM_LeaveItem)->Unit(benchmark::kMillisecond);

}  // namespace
