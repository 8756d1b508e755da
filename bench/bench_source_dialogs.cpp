// The source dialogs in the running program: gvx starts on the headless display with a
// generated family file of 2,000 individuals and 100,000 master sources.
//   SourceIndexOpen: the source index opened from nothing to its list painted (the count, the
//     rows in view fetched by position, the scroll bar).
//   SourceIndexPageDown, SourceIndexTypeAhead, SourceIndexThumb: one Page Down key, one typed
//     title and one scroll-thumb jump in the open index, each with the list's repaint.
//   EditorNext: Next in the master-source editor (the field check, the save of an unchanged
//     form, the next source's fields read, the controls filled and painted).
//   DeleteCitedSource: Delete of a source that 1,000 citations name, the question answered OK
//     (every citation of it removed with the source).
//   CitationDialogOpen: the citation dialog opened on a birth with 50 citations, to its first
//     citation shown and painted.
// The generated file is kept in $TMPDIR/gvx_bench_source_dialogs between runs; the program opens
// a copy of it, which the delete changes.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "app/names/citation.h"
#include "app/names/master_source.h"
#include "app/program/program_start.h"
#include "app/shell/controls/gvx_window.h"
#include "app/shell/frame/frame_state.h"
#include "app/shell/frame/shell_hooks.h"
#include "app/sources/citations/source_dialogs.h"
#include "app/store/family_file.h"
#include "app/store/transaction.h"
#include "bench/family_gen.h"
#include "bench/gvx_session.h"
#include "platform/win/button.h"
#include "platform/win/dialog.h"
#include "platform/win/focus.h"
#include "platform/win/input.h"
#include "platform/win/message_box.h"
#include "platform/win/message_queue.h"
#include "platform/win/paint.h"
#include "platform/win/scroll_bar.h"
#include "platform/win/window.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr std::uint32_t kPeople = 2000;
constexpr std::uint32_t kSources = 100000;
constexpr std::uint32_t kCitedPeople = 1000;    // people 1-1000 cite the first source
constexpr std::uint32_t kManyCitations = 1001;  // whose birth has 50 citations
constexpr int kOpens = 20;
constexpr int kMoves = 60;

struct Samples {
  bool shown = false;
  std::vector<double> index_open, page_down, type_ahead, thumb, editor_next, delete_cited,
      citation_open;
};

double Since(Clock::time_point t0) {
  return std::chrono::duration<double>(Clock::now() - t0).count();
}

HWND Active() { return GetActiveWindow(); }
void Press(HWND dialog, int id) {
  SendMessage(dialog, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED),
              reinterpret_cast<LPARAM>(GetDlgItem(dialog, id)));
}

std::u16string TitleOf(std::uint32_t i) {
  char text[64];
  std::snprintf(text, sizeof text, "Parish register %06u of the county", i);
  std::u16string out;
  for (const char* p = text; *p != '\0'; ++p) out.push_back(static_cast<char16_t>(*p));
  return out;
}

void measure_index(HWND main, FamilyFile* file, Samples& s) {
  for (int open = 0; open < kOpens; ++open) {
    SrcNdxRequest req;
    SrcNdx_InitRequest(&req, main, file, 0);
    const auto t0 = Clock::now();
    BenchGvx_Script({[&] {
      UpdateWindow(req.hwndDialog);
      s.index_open.push_back(Since(t0));
      if (open == 0) {
        for (int i = 0; i < kMoves; ++i) {
          const auto t = Clock::now();
          SendMessage(req.hwndList, WM_KEYDOWN, VK_NEXT, 1);
          UpdateWindow(req.hwndList);
          s.page_down.push_back(Since(t));
        }
        for (int i = 0; i < kMoves; ++i) {
          char typed[64];
          std::snprintf(typed, sizeof typed, "Parish register %06u", (i * 7919u) % kSources);
          const auto t = Clock::now();
          SetDlgItemText(req.hwndDialog, kSrcNdxTitleBox, typed);
          UpdateWindow(req.hwndList);
          s.type_ahead.push_back(Since(t));
        }
        for (int i = 0; i < kMoves; ++i) {
          const int position = (i * 1637) % kSrcNdxScrollUnits;
          const auto t = Clock::now();
          SendMessage(req.hwndDialog, WM_VSCROLL, MAKEWPARAM(SB_THUMBPOSITION, position),
                      reinterpret_cast<LPARAM>(req.hwndScroll));
          UpdateWindow(req.hwndList);
          s.thumb.push_back(Since(t));
        }
      }
      EndDialog(req.hwndDialog, 0);
    }});
    SrcNdx_Box(&req);
  }
}

void measure_editor(HWND main, FamilyFile* file, Samples& s) {
  BenchGvx_Script({[&] {
    HWND editor = Active();
    for (int i = 0; i < kMoves; ++i) {
      const auto t = Clock::now();
      Press(editor, kSrcNext);
      UpdateWindow(editor);
      s.editor_next.push_back(Since(t));
    }
    Press(editor, IDCANCEL);
  }});
  EditSource_Box(file, main, main, MasterSource_At(file, 500), 0, 0);
  const std::uint32_t cited = MasterSource_FindByTitle(file, TitleOf(0).c_str());
  BenchGvx_Script({[&] {
    HWND editor = Active();
    const auto t = Clock::now();
    Press(editor, kSrcDelete);
    s.delete_cited.push_back(Since(t));
    Press(editor, IDCANCEL);
  }});
  EditSource_Box(file, main, main, cited, 0, 0);
}

void measure_citations(HWND main, FamilyFile* file, Samples& s) {
  for (int open = 0; open < kOpens; ++open) {
    const auto t0 = Clock::now();
    BenchGvx_Script({[&] {
      HWND dialog = Active();
      UpdateWindow(dialog);
      s.citation_open.push_back(Since(t0));
      Press(dialog, IDCANCEL);
    }});
    Source_Box(file, kManyCitations, 0, IND_DATE_0, 0, main, main, nullptr, nullptr, 0, 0);
  }
}

void measure(HWND main, Samples& s) {
  FamilyFile* file = Frame_GetFile(main);
  if (file == nullptr) return;
  s.shown = true;
  set_message_box_answerer([](HWND, LPCSTR, LPCSTR, UINT type) {
    return (type & 0xF) == MB_YESNO || (type & 0xF) == MB_YESNOCANCEL ? IDYES : IDOK;
  });
  measure_index(main, file, s);
  measure_citations(main, file, s);
  measure_editor(main, file, s);
  set_message_box_answerer(nullptr);
}

// The people of the generated file, the sources, the citations of the first source by people
// 1-1000 and the 50 citations of person 1001's birth.
std::string Generated() {
  const fs::path dir = fs::temp_directory_path() / "gvx_bench_source_dialogs";
  fs::create_directories(dir);
  const fs::path kept = dir / "sources.gvx";
  if (!fs::exists(kept)) {
    const fs::path people = FamilyGen_ProgramFile("gvx_bench_source_dialogs", kPeople);
    fs::copy_file(people, kept, fs::copy_options::overwrite_existing);
    FamilyFile* file = DB_OpenPath(kept.string().c_str(), nullptr);
    if (file == nullptr) return {};
    for (std::uint32_t i = 0; i < kSources; ++i) {
      const std::u16string title = TitleOf(i);
      const char16_t* texts[kMasterSourceTexts] = {title.c_str(), u"Clerk of the parish"};
      MasterSource_CreateWithFields(file, 0, texts, 0);
    }
    const std::uint32_t cited = MasterSource_FindByTitle(file, TitleOf(0).c_str());
    for (std::uint32_t person = 1; person <= kCitedPeople; ++person) {
      Citation_SetInd(file, person, IND_SOURCE_0, cited, u"", u"f. 1", u"", u"", 0, 0,
                      kCitationListGeneral);
    }
    for (std::uint32_t n = 0; n < 50; ++n) {
      const std::u16string title = TitleOf(1000 + n * 37);
      Citation_SetInd(file, kManyCitations, IND_SOURCE_0,
                      MasterSource_FindByTitle(file, title.c_str()), u"A line of text", u"p. 4",
                      u"", u"\x01", 0, 0, kCitationListGeneral);
    }
    DB_Commit(file);
    DB_Close(file);
  }
  const fs::path copy = dir / "run_copy.gvx";
  fs::copy_file(kept, copy, fs::copy_options::overwrite_existing);
  return copy.string();
}

const Samples& Measured() {
  static const Samples samples = [] {
    Samples s;
    Program_Start();
    const std::string path = Generated();
    if (path.empty()) return s;
    const ShellHooks hooks = Program_Hooks();
    BenchGvx_Settings();
    BenchGvx_MeasureOnce(path, hooks, [&](HWND main) { measure(main, s); });
    return s;
  }();
  return samples;
}

void Report(benchmark::State& state, const std::vector<double> Samples::*which) {
  const Samples& s = Measured();
  if (!s.shown || (s.*which).empty()) {
    state.SkipWithError("the file did not open or the dialog did not run");
    return;
  }
  Bench_ReportTimes(state, s.*which);
}

void SourceIndexOpen(benchmark::State& state) { Report(state, &Samples::index_open); }
void SourceIndexPageDown(benchmark::State& state) { Report(state, &Samples::page_down); }
void SourceIndexTypeAhead(benchmark::State& state) { Report(state, &Samples::type_ahead); }
void SourceIndexThumb(benchmark::State& state) { Report(state, &Samples::thumb); }
void EditorNext(benchmark::State& state) { Report(state, &Samples::editor_next); }
void DeleteCitedSource(benchmark::State& state) { Report(state, &Samples::delete_cited); }
void CitationDialogOpen(benchmark::State& state) { Report(state, &Samples::citation_open); }

BENCHMARK(SourceIndexOpen)->UseManualTime()->Iterations(kOpens)->Unit(benchmark::kMillisecond);
BENCHMARK(SourceIndexPageDown)->UseManualTime()->Iterations(kMoves)->Unit(benchmark::kMillisecond);
BENCHMARK(SourceIndexTypeAhead)->UseManualTime()->Iterations(kMoves)->Unit(benchmark::kMillisecond);
BENCHMARK(SourceIndexThumb)->UseManualTime()->Iterations(kMoves)->Unit(benchmark::kMillisecond);
BENCHMARK(EditorNext)->UseManualTime()->Iterations(kMoves)->Unit(benchmark::kMillisecond);
BENCHMARK(DeleteCitedSource)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(CitationDialogOpen)->UseManualTime()->Iterations(kOpens)->Unit(benchmark::kMillisecond);

}  // namespace
