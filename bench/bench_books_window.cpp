// The Books window (app/books/window) in the running program: gvx opened on the generated
// 100,000-person file under the headless display, a book of 512 items (a title page and 511
// trees and reports, each for another individual) shown in View > Books.
//   Refresh512:  both lists emptied, their models made again and both lists filled and redrawn
//                (Books_Refresh, then the window painted), as after every change of the book.
//   MoveByKey:   one item moved down by the Move Down button's command, stored in the book's
//                outline and the outline redrawn.
// Each is sampled 50 times; median, 95th percentile and worst are counters.
//
//   taskset -c 7 build/release/bench/bench_books_window
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>
#include <vector>

#include "app/books/book_list.h"
#include "app/books/book_store.h"
#include "app/books/book_types.h"
#include "app/books/window/books_window.h"
#include "app/program/frame/view_switch.h"
#include "app/records/ind_record.h"
#include "app/shell/frame/frame_state.h"
#include "app/shell/view_kind_ids.h"
#include "app/store/transaction.h"
#include "bench/family_gen.h"
#include "bench/gvx_session.h"
#include "bench/work_files.h"
#include "platform/win/list_box.h"
#include "platform/win/message_queue.h"
#include "platform/win/messages.h"
#include "platform/win/paint.h"
#include "platform/win/window.h"

namespace {

constexpr std::uint32_t kPeople = 100000;
constexpr int kItems = 511;
constexpr int kSamples = 50;
constexpr std::uint16_t kTypes[] = {kBookItemStdAncTree,     kBookItemStdDesTree,
                                    kBookItemOutDecTree,     kBookItemFamGrpSheet,
                                    kBookItemRegisterReport, kBookItemTimeline};

struct Samples {
  std::vector<double> refresh;
  std::vector<double> move;
};

Samples RunProgram(const std::string& path) {
  Samples s;
  BenchGvx_MeasureProgram(path, [&](HWND main) {
    FrameState* state = Frame_GetState(main);
    FamilyFile* file = state->current.file;
    ItemList_Free(file, Book_CreateDefault(file, "Generated Book", "Bench"), 0);
    const std::uint32_t book = Book_All(file).back();
    const std::uint32_t limit = Ind_Limit(file);
    for (int i = 0; i < kItems; ++i) {
      const std::uint32_t person = 1 + static_cast<std::uint32_t>(i) * 997u % (limit - 1);
      Book_AddItemOfKind(file, book, kTypes[i % 6], ("Item " + std::to_string(i)).c_str(), person,
                         0);
    }
    DB_Commit(file);
    Frame_SetSelection(main, 1, 0);
    Frame_SwitchView(main, kViewKindBooksWindow, true, false, false, true, false);
    BenchGvx_Pump();
    HWND window = state->view_window;
    BooksWindowRecord* r = window != nullptr ? Books_Record(window) : nullptr;
    if (r == nullptr) {
      std::fprintf(stderr, "the Books window was not shown (view %d)\n", state->view);
      return;
    }
    HWND outline = Books_Control(r, kBooksOutline);
    for (int k = 0; k < kSamples; ++k) {
      s.refresh.push_back(Bench_Timed([&] {
        Books_Refresh(r, false);
        UpdateWindow(window);
        UpdateWindow(outline);
        UpdateWindow(Books_Control(r, kBooksAvailable));
      }));
    }
    for (int k = 0; k < kSamples; ++k) {
      SendMessage(outline, LB_SETCURSEL, static_cast<WPARAM>(100 + k), 0);
      SendMessage(window, WM_COMMAND, MAKEWPARAM(kBooksOutline, LBN_SELCHANGE),
                  reinterpret_cast<LPARAM>(outline));
      s.move.push_back(Bench_Timed([&] {
        SendMessage(window, WM_COMMAND, kBooksMoveDown, 0);
        UpdateWindow(outline);
      }));
    }
    Txn_RollBack(file);
  });
  return s;
}

const Samples& Measured() {
  static const Samples s = RunProgram(FamilyGen_ProgramFile("gvx_bench_books_window", kPeople));
  return s;
}

void BM_Refresh512(benchmark::State& state) {
  const Samples& s = Measured();
  if (s.refresh.empty()) {
    state.SkipWithError("the Books window did not open");
    return;
  }
  Bench_ReportTimes(state, s.refresh);
}
BENCHMARK(BM_Refresh512)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(kSamples);

void BM_MoveByKey(benchmark::State& state) {
  const Samples& s = Measured();
  if (s.move.empty()) {
    state.SkipWithError("the Books window did not open");
    return;
  }
  Bench_ReportTimes(state, s.move);
}
BENCHMARK(BM_MoveByKey)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(kSamples);

}  // namespace
