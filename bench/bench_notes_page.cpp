// The notes page in the running program: gvx starts on the headless display with a generated
// family file of 100,000 individuals, forty of whom carry a note of 30,000 characters.
//   ShowLongNote: the page moved to another individual with a long note (NotesWnd_Show: the
//     note shown before is stored when it changed, the new one read from its stream, narrowed
//     and put into the control in pieces), with the repaint.
//   StoreOnLeaving: a note changed by one character typed over and stored as the user gives a
//     command (the frame's question whether the page takes it): the text read from the control,
//     widened and written to its stream.
//   CommitAfterStore: the step that store wrote committed as the next step begins (the store's
//     own durable commit, synced to the disk): what leaving costs beyond the page's own store.
// The generated file is kept in $TMPDIR/gvx_bench_notes_page between runs; the program opens a
// copy of it, to which the notes are written.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>
#include <vector>

#include "app/familypage/more_about.h"
#include "app/familypage/notes_window.h"
#include "app/program/frame/view_switch.h"
#include "app/richtext/notes.h"
#include "app/shell/frame/frame_state.h"
#include "app/shell/view_kind_ids.h"
#include "app/store/family_file.h"
#include "app/store/transaction.h"
#include "app/store/undo_steps.h"
#include "bench/family_gen.h"
#include "bench/gvx_session.h"
#include "platform/win/code_page.h"
#include "platform/win/edit.h"
#include "platform/win/message_queue.h"
#include "platform/win/paint.h"
#include "platform/win/window.h"

namespace {

namespace fs = std::filesystem;

constexpr std::uint32_t kPeople = 100000;
constexpr int kSamples = 40;
constexpr int kCmdIndFacts = 390;

struct Samples {
  bool shown = false;
  std::size_t length = 0;
  std::vector<double> show;
  std::vector<double> store;
  std::vector<double> commit;
  int stores_failed = 0;
};

std::string long_note(int k) {
  std::string text;
  while (text.size() < kNoteWindowMaxChars) {
    text += "Line " + std::to_string(k) + " of a long diary, copied from the family Bible.\r\n";
  }
  text.resize(kNoteWindowMaxChars);
  return text;
}

// Every 2,500th individual, so that the notes stand far apart in the file.
std::uint32_t person(int k) { return 1 + std::uint32_t(k) * (kPeople / kSamples); }

void measure(HWND main, Samples& s) {
  FrameState* state = Frame_GetState(main);
  if (state == nullptr || state->current.file == nullptr) return;
  FamilyFile* file = state->current.file;
  for (int k = 0; k < kSamples; ++k) {
    Notes_SetIndText(file, person(k), ansi_to_wide(long_note(k)).c_str());
  }
  DB_Commit(file);
  state->current.current_ind = person(0);
  Frame_SwitchView(main, kViewKindIndividualNotes, true, false, false, true, false);
  BenchGvx_Pump();
  MoreAboutState* page = MoreAbout_FrameRecord(*state);
  if (page == nullptr || page->notesRec == nullptr) return;
  s.shown = true;
  for (int k = 1; k < kSamples; ++k) {
    state->current.current_ind = person(k);
    s.show.push_back(Bench_Timed([&] {
      NotesWnd_Show(page);
      UpdateWindow(main);
    }));
    BenchGvx_Pump();
    s.length = NotesWnd_ControlText(page).size();
    // The first character typed over (the note is full), then the user chooses another page.
    HWND edit = page->hwndPage;
    SendMessage(edit, EM_SETSEL, 0, 1);
    SendMessage(edit, EM_REPLACESEL, TRUE, reinterpret_cast<LPARAM>("*"));
    s.store.push_back(Bench_Timed([&] { NotesWnd_CommandEnabled(page, kCmdIndFacts, 0); }));
    // The step the store wrote is committed (written home and synced) as the next one begins.
    s.commit.push_back(Bench_Timed([&] { Undo_Begin(file, 0); }));
    std::vector<char16_t> stored(kNoteBufferUnits);
    Notes_GetIndText(file, person(k), stored.data(), stored.size());
    if (stored[0] != u'*') ++s.stores_failed;
  }
}

Samples RunProgram(const std::string& path) {
  Samples s;
  BenchGvx_MeasureWithFamilyPage(path, [&](HWND main) { measure(main, s); });
  return s;
}

std::string Copied() {
  const fs::path kept = FamilyGen_ProgramFile("gvx_bench_notes_page", kPeople);
  const fs::path copy = kept.parent_path() / "notes_copy.gvx";
  fs::copy_file(kept, copy, fs::copy_options::overwrite_existing);
  return copy.string();
}

const Samples& Measured() {
  static const Samples samples = RunProgram(Copied());
  return samples;
}

void Report(benchmark::State& state, const std::vector<double> Samples::*which) {
  const Samples& s = Measured();
  if (!s.shown || (s.*which).empty()) {
    state.SkipWithError("the file did not open or the notes page was not shown");
    return;
  }
  Bench_ReportTimes(state, s.*which);
  state.counters["note_chars"] = double(s.length);
  state.counters["stores_failed"] = s.stores_failed;
}

void ShowLongNote(benchmark::State& state) { Report(state, &Samples::show); }
void StoreOnLeaving(benchmark::State& state) { Report(state, &Samples::store); }
void CommitAfterStore(benchmark::State& state) { Report(state, &Samples::commit); }

BENCHMARK(ShowLongNote)->UseManualTime()->Iterations(kSamples - 1)->Unit(benchmark::kMillisecond);
BENCHMARK(StoreOnLeaving)->UseManualTime()->Iterations(kSamples - 1)->Unit(benchmark::kMillisecond);
BENCHMARK(CommitAfterStore)
    ->UseManualTime()
    ->Iterations(kSamples - 1)
    ->Unit(benchmark::kMillisecond);

}  // namespace
