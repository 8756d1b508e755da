// The start-tree wizard in the running program: gvx starts on the headless display with a
// generated family file of one individual, then File > New is chosen again and again.
//   NewToFirstPage: from the OK of the New Family File dialog (a new file's name typed) until
//     the wizard's names page waits for the user (the file made, opened and the frame switched).
//   TypedPerson: one of the seven persons typed into its box and the box left, until the
//     wizard waits again (the individual made, named, linked into its family and checked).
// Each run ends the wizard with Cancel.
#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "app/program/frame/view_creators.h"
#include "app/program/program_start.h"
#include "app/shell/frame/shell_hooks.h"
#include "app/shell/view_kind_ids.h"
#include "bench/family_gen.h"
#include "bench/gvx_session.h"
#include "bench/work_files.h"
#include "gvxmfc/wizards/tests/wizard_user.h"
#include "platform/win/common_dialog.h"
#include "platform/win/message_box.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kRuns = 20;
constexpr int kCmdNew = 100;
constexpr int kNameBox = 1114;
const char* const kSeven[7] = {"Ann Smith",   "John Smith", "Mary Jones", "Peter Smith",
                               "Alice Brown", "Hugh Jones", "Edith Clay"};

struct Samples {
  std::vector<double> first_page, person;
  const char* failed = nullptr;
};

double Since(Clock::time_point t0) {
  return std::chrono::duration<double>(Clock::now() - t0).count();
}

Samples& Measure() {
  static Samples samples;
  static bool measured = false;
  if (measured) return samples;
  measured = true;
  const std::string start = FamilyGen_ProgramFile("gvx_bench_ks_wizard", 1);
  const std::filesystem::path dir = Bench_Folder("gvx_bench_ks_wizard");

  Program_Start();
  const ShellHooks hooks = Program_Hooks();
  Frame_SetViewStandIn(kViewKindFamilyPage, BenchGvx_StandInFamilyPage);
  BenchGvx_Settings();
  // "Quit tree entry?" is answered Yes.
  set_message_box_answerer(
      [](HWND, LPCSTR, LPCSTR, UINT style) { return (style & 0xF) == MB_YESNO ? IDYES : IDOK; });

  enum class Phase { kStart, kFileDialog, kWizard, kPerson, kCancelled };
  Phase phase = Phase::kStart;
  int run = 0;
  int person = 0;
  Clock::time_point t0;
  auto type_person = [&] {
    t0 = Clock::now();
    WizardUser::TypeInto(kNameBox + person, kSeven[person]);
    WizardUser::Key(VK_TAB);
  };
  BenchGvx_Run(start, hooks, [&](HWND main) {
    switch (phase) {
      case Phase::kStart:
      case Phase::kCancelled:
        if (run == kRuns) return false;
        PostMessage(main, WM_COMMAND, kCmdNew, 0);
        phase = Phase::kFileDialog;
        return true;
      case Phase::kFileDialog: {
        HWND dialog = GetActiveWindow();
        const std::string path = (dir / ("New" + std::to_string(run) + ".gvx")).string();
        SetDlgItemText(dialog, edt1, path.c_str());
        t0 = Clock::now();
        PostMessage(dialog, WM_COMMAND, IDOK, 0);
        phase = Phase::kWizard;
        return true;
      }
      case Phase::kWizard:
        if (WizardUser::Page() == nullptr) {
          samples.failed = "the wizard did not open";
          return false;
        }
        samples.first_page.push_back(Since(t0));
        person = 0;
        type_person();
        phase = Phase::kPerson;
        return true;
      case Phase::kPerson:
        samples.person.push_back(Since(t0));
        if (++person < 7) {
          type_person();
          return true;
        }
        WizardUser::Button(IDCANCEL);
        ++run;
        phase = Phase::kCancelled;
        return true;
    }
    return false;
  });
  set_message_box_answerer(nullptr);
  for (int k = 0; k < kRuns; ++k)
    std::filesystem::remove(dir / ("New" + std::to_string(k) + ".gvx"));
  return samples;
}

// The times of one kind, or the run's failure.
void Report(benchmark::State& state, std::vector<double> Samples::*times) {
  const Samples& s = Measure();
  if (s.failed != nullptr || (s.*times).empty()) {
    state.SkipWithError(s.failed != nullptr ? s.failed : "nothing measured");
    return;
  }
  Bench_ReportTimes(state, s.*times);
}

void BM_NewToFirstPage(benchmark::State& state) { Report(state, &Samples::first_page); }
void BM_TypedPerson(benchmark::State& state) { Report(state, &Samples::person); }

}  // namespace

BENCHMARK(BM_NewToFirstPage)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(kRuns);
BENCHMARK(BM_TypedPerson)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(7 * kRuns);
