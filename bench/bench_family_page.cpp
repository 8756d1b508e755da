// The Family Page in the running program: gvx starts on the headless display with a generated
// family file of 100,000 individuals in a view area of 1280 x 800 pixels.
//   SwitchToFamilyPage: the view switch from no view to the Family Page: the page made from its
//     template, the tab strip, the layout scaled to the view, every field filled and the first
//     paint of the main window with the page over it.
//   RefillForAnotherCouple: the page moved to another couple of the file (FamPage_SetCurrent):
//     every field, mark, caption, child row and tab filled again.
//   RefillAndPaint: the same with the repaint of what changed.
//   BackAndForward: Back (437) and Forward (436) between a couple and its first child's family,
//     through the frame's command road, with the repaint; the counters beyond_refill_ms and
//     beyond_switch_ms are what it costs beyond the page's own move (RefillAndPaint's median)
//     and beyond the view switch (SwitchToFamilyPage's median), and back_missed
//     counts the Backs that did not bring the parents' couple back.
//   ToParents, ToChildFamily, ToSibling: the moves between generations and siblings the tabs
//     and F-keys make (FamPage_GoToParents of the husband, FamPage_GoToFamily of the first
//     child, FamPage_Sibling from the child's own couple), each with the refill and the repaint.
//   StoreTypedName: a changed name typed over the husband's and stored as the focus leaves it
//     (FamPage_SaveField: the rename confirmed, the store, the name index re-keyed, the refill
//     and repaint). StoreNewChild: a name typed into the empty row after the children: the
//     child made and linked, its name stored, the rows refilled and repainted.
//   AttachChildChecks, AttachSpouseChecks: the checks Attach Child and Attach Spouse make on the
//     individual picked (FamPage_ChildRefused, FamPage_SpouseRefused: the pedigree walks up from
//     the parents shown and from the individual), with one of the youngest individuals picked.
// The couples are the first 60 marriages with children found from individual 1 on. The
// generated file is kept in $TMPDIR/gvx_bench_family_page between runs; the program opens a
// copy of it, which the typing changes.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "app/familypage/fast_field.h"
#include "app/familypage/fast_field_lists.h"
#include "app/familypage/fpage.h"
#include "app/familypage/fpage_edit.h"
#include "app/familypage/fpage_people.h"
#include "app/familypage/merge_two.h"
#include "app/program/frame/view_switch.h"
#include "app/program/winmain.h"
#include "app/records/fact_display.h"
#include "app/records/family_links.h"
#include "app/records/ind_record.h"
#include "app/shell/frame/frame_messages.h"
#include "app/shell/frame/frame_state.h"
#include "app/shell/view_kind_ids.h"
#include "app/store/field_table.h"
#include "app/views/boxes/box_text.h"
#include "app/views/draw/draw_ctx.h"
#include "app/views/window/view_frame.h"
#include "bench/family_gen.h"
#include "bench/gvx_session.h"
#include "platform/win/display.h"
#include "platform/win/edit.h"
#include "platform/win/input.h"
#include "platform/win/message_box.h"
#include "platform/win/message_queue.h"
#include "platform/win/module.h"
#include "platform/win/paint.h"
#include "platform/win/window.h"
#include "wrapper/ini.h"
#include "wrapper/running_copies.h"
#include "wrapper/string_res.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr std::uint32_t kPeople = 100000;
constexpr int kSamples = 60;
constexpr int kViewWidth = 1280;
constexpr int kViewHeight = 800;

struct Samples {
  bool shown = false;
  int width = 0;
  int height = 0;
  std::vector<double> switch_to;
  std::vector<double> refill;
  std::vector<double> refill_paint;
  std::vector<double> back_forward;
  int back_missed = 0;  // Back that did not bring the couple back
  std::vector<double> to_parents;
  std::vector<double> to_child_family;
  std::vector<double> to_sibling;
  std::vector<double> store_name;
  std::vector<double> store_new_child;
  int stores_failed = 0;  // stores that did not leave the typed name in the file
  std::vector<double> child_checks;
  std::vector<double> spouse_checks;
};

RECT view_area(HWND main) {
  RECT area{};
  SendMessage(main, kMsgFrameViewArea, 0, reinterpret_cast<LPARAM>(&area));
  return area;
}

// Grows the frame until its view area is 1280 x 800 pixels.
void size_view(HWND main) {
  for (int i = 0; i < 3; ++i) {
    const RECT area = view_area(main);
    RECT frame{};
    GetWindowRect(main, &frame);
    const int dw = kViewWidth - (area.right - area.left);
    const int dh = kViewHeight - (area.bottom - area.top);
    if (dw == 0 && dh == 0) return;
    MoveWindow(main, 0, 0, frame.right - frame.left + dw, frame.bottom - frame.top + dh, TRUE);
    BenchGvx_Pump();
  }
}

std::vector<std::uint32_t> couples(FamilyFile* file) {
  std::vector<std::uint32_t> found;
  const std::uint32_t limit = Ind_Limit(file);
  for (std::uint32_t i = 1; i < limit && found.size() < kSamples; ++i) {
    const std::uint32_t m = Ind_GetPreferredMarriage(file, i);
    if (m != 0 && Mrg_GetHusband(file, m) == i && Mrg_GetChildCount(file, m) != 0) {
      found.push_back(m);
    }
  }
  return found;
}

// Shows a couple and lets the page settle, outside the time taken.
void show(HWND main, FamPageState* page, std::uint32_t m, int focus) {
  FamPage_SetCurrent(page, m, 0, 0, false, true, focus);
  UpdateWindow(main);
  BenchGvx_Pump();
}

void measure_moves(HWND main, FamPageState* page, const std::vector<std::uint32_t>& marriages,
                   Samples& s) {
  FamilyFile* file = FamPage_File(page);
  for (const std::uint32_t m : marriages) {
    show(main, page, m, kFpHusbandName);
    const std::uint32_t husband = page->husband;
    s.to_parents.push_back(Bench_Timed([&] {
      FamPage_GoToParents(page, husband);
      UpdateWindow(main);
    }));
    BenchGvx_Pump();
    show(main, page, m, kFpHusbandName);
    const std::uint32_t child = Mrg_GetChild(file, m, 1);
    s.to_child_family.push_back(Bench_Timed([&] {
      FamPage_GoToFamily(page, child);
      UpdateWindow(main);
    }));
    BenchGvx_Pump();
    // From the first child's own couple to its next sibling (the children of one marriage).
    if (Mrg_GetChildCount(file, m) < 2) continue;
    page->focusId = page->husband == child ? kFpHusbandName : kFpWifeName;
    s.to_sibling.push_back(Bench_Timed([&] {
      FamPage_Sibling(page, true);
      UpdateWindow(main);
    }));
    BenchGvx_Pump();
  }
}

void type_into(FamPageState* page, int id, const std::string& text) {
  HWND edit = GetDlgItem(page->hwndPage, id);
  page->busy = 1;
  SetWindowText(edit, text.c_str());
  page->busy = 0;
  page->focusId = id;
  SendMessage(edit, EM_SETMODIFY, 1, 0);
}

void measure_typing(HWND main, FamPageState* page, const std::vector<std::uint32_t>& marriages,
                    Samples& s) {
  FamilyFile* file = FamPage_File(page);
  // The rename question and the name warnings answer Yes at once: the user's time is not the
  // program's. The question whether a typed name is someone already in the file answers No:
  // the names typed repeat after 26 couples, and Yes would open the merge comparison, which is
  // not what is measured here.
  static const std::string same_person = [] {
    const std::string text = String_Load(kStringSamePerson);
    return text.substr(0, text.find('%'));
  }();
  set_message_box_answerer([](HWND, LPCSTR text, LPCSTR, UINT type) {
    if (text != nullptr && std::string(text).starts_with(same_person)) return IDNO;
    return (type & 0xF) == MB_YESNO || (type & 0xF) == MB_YESNOCANCEL ? IDYES : IDOK;
  });
  int k = 0;
  for (const std::uint32_t m : marriages) {
    show(main, page, m, kFpHusbandName);
    const std::string name = "Bench" + std::string(1, static_cast<char>('a' + k % 26)) + " Typed";
    type_into(page, kFpHusbandName, name);
    s.store_name.push_back(Bench_Timed([&] {
      FamPage_SaveField(page, nullptr, kFpHusbandName, true);
      UpdateWindow(main);
    }));
    BenchGvx_Pump();
    if (std::string(Ind_GetFactText(file, page->husband, IND_NAME, 0)) != name) ++s.stores_failed;
    // The empty row after the last child shown: with more than three children the rows are
    // scrolled to the end first.
    show(main, page, m, kFpHusbandName);
    const int count = page->childCount;
    if (count >= 3) FamPage_ScrollChildren(page, VK_END, true, 0, false);
    const int row = count - page->firstChild + 1;
    if (row < 0 || row > 3) continue;
    type_into(page, kFpChildName + 10 * row, "Newborn Typed");
    s.store_new_child.push_back(Bench_Timed([&] {
      FamPage_SaveField(page, nullptr, kFpChildName + 10 * row, true);
      UpdateWindow(main);
    }));
    BenchGvx_Pump();
    if (Mrg_GetChildCount(file, m) != static_cast<std::uint32_t>(count + 1)) ++s.stores_failed;
    ++k;
  }
  set_message_box_answerer(nullptr);
}

// The checks Attach Child and Attach Spouse make on the individual picked, before any question:
// the youngest individuals of the file, whose ancestry is the deepest, picked for each couple.
void measure_attach_checks(HWND main, FamPageState* page,
                           const std::vector<std::uint32_t>& marriages, Samples& s) {
  FamilyFile* file = FamPage_File(page);
  std::uint32_t picked = Ind_Limit(file) - 1;
  for (const std::uint32_t m : marriages) {
    show(main, page, m, kFpHusbandName);
    while (picked > 1 && Ind_GetParentsCount(file, picked) == 0) --picked;
    const std::uint32_t k = picked--;
    s.child_checks.push_back(Bench_Timed([&] { FamPage_ChildRefused(page, k); }));
    s.spouse_checks.push_back(Bench_Timed([&] { FamPage_SpouseRefused(page, k); }));
  }
}

void measure(HWND main, Samples& s) {
  FrameState* state = Frame_GetState(main);
  if (state == nullptr || state->current.file == nullptr) return;
  size_view(main);
  const RECT area = view_area(main);
  s.width = area.right - area.left;
  s.height = area.bottom - area.top;
  for (int i = 0; i < kSamples; ++i) {
    Frame_SwitchView(main, kViewKindNone, true, false, false, true, false);
    BenchGvx_Pump();
    s.switch_to.push_back(Bench_Timed([&] {
      Frame_SwitchView(main, kViewKindFamilyPage, true, false, false, true, false);
      UpdateWindow(main);
    }));
    BenchGvx_Pump();
  }
  FamPageState* page = FamPage_FrameRecord(*state);
  if (page == nullptr || page->hwndPage == nullptr) return;
  s.shown = true;
  const std::vector<std::uint32_t> marriages = couples(state->current.file);
  for (std::size_t i = 0; i < marriages.size(); ++i) {
    s.refill.push_back(
        Bench_Timed([&] { FamPage_SetCurrent(page, marriages[i], 0, 0, false, true, 0); }));
    UpdateWindow(main);
    BenchGvx_Pump();
  }
  for (std::size_t i = 0; i < marriages.size(); ++i) {
    const std::uint32_t m = marriages[marriages.size() - 1 - i];
    s.refill_paint.push_back(Bench_Timed([&] {
      FamPage_SetCurrent(page, m, 0, 0, false, true, 0);
      UpdateWindow(main);
    }));
    BenchGvx_Pump();
  }
  FamilyFile* file = state->current.file;
  for (const std::uint32_t m : marriages) {
    const std::uint32_t child = Mrg_GetChild(file, m, 0);
    if (child == 0 || Ind_GetPreferredMarriage(file, child) == 0) continue;
    // The two places go into the history as the user's moves put them there: up to the
    // child's parents, then down to the child's own family.
    FamPage_SetCurrent(page, Ind_GetPreferredMarriage(file, child), 0, 0, false, true, 0);
    FamPage_GoToParents(page, child);
    FamPage_GoToFamily(page, child);
    UpdateWindow(main);
    BenchGvx_Pump();
    s.back_forward.push_back(Bench_Timed([&] {
      SendMessage(main, WM_COMMAND, 437, 0);
      UpdateWindow(main);
    }));
    BenchGvx_Pump();
    if (page->marriage != m) ++s.back_missed;
    s.back_forward.push_back(Bench_Timed([&] {
      SendMessage(main, WM_COMMAND, 436, 0);
      UpdateWindow(main);
    }));
    BenchGvx_Pump();
  }
  measure_moves(main, page, marriages, s);
  measure_typing(main, page, marriages, s);
  measure_attach_checks(main, page, marriages, s);
}

Samples RunProgram(const std::string& path) {
  Samples s;
  BenchGvx_MeasureWithFamilyPage(path, [&](HWND main) { measure(main, s); });
  return s;
}

// A copy of the kept generated file, so that what the benchmark types never reaches it.
std::string Copied() {
  const fs::path kept = FamilyGen_ProgramFile("gvx_bench_family_page", kPeople);
  const fs::path copy = kept.parent_path() / "typed_copy.gvx";
  fs::copy_file(kept, copy, fs::copy_options::overwrite_existing);
  return copy.string();
}

const Samples& Measured() {
  static const Samples samples = RunProgram(Copied());
  return samples;
}

void Report(benchmark::State& state, const std::vector<double> Samples::*which) {
  const Samples& s = Measured();
  const std::vector<double>& times = s.*which;
  if (!s.shown || times.empty()) {
    state.SkipWithError("the file did not open or the page was not shown");
    return;
  }
  Bench_ReportTimes(state, times);
  state.SetLabel(std::to_string(s.width) + "x" + std::to_string(s.height));
}

void SwitchToFamilyPage(benchmark::State& state) { Report(state, &Samples::switch_to); }
void RefillForAnotherCouple(benchmark::State& state) { Report(state, &Samples::refill); }
void RefillAndPaint(benchmark::State& state) { Report(state, &Samples::refill_paint); }
void BackAndForward(benchmark::State& state) {
  Report(state, &Samples::back_forward);
  const Samples& s = Measured();
  if (s.back_forward.empty() || s.refill_paint.empty()) return;
  const auto median = [](std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
  };
  state.counters["beyond_refill_ms"] = (median(s.back_forward) - median(s.refill_paint)) * 1000;
  state.counters["beyond_switch_ms"] = (median(s.back_forward) - median(s.switch_to)) * 1000;
  state.counters["back_missed"] = s.back_missed;
}

void ToParents(benchmark::State& state) { Report(state, &Samples::to_parents); }
void ToChildFamily(benchmark::State& state) { Report(state, &Samples::to_child_family); }
void ToSibling(benchmark::State& state) { Report(state, &Samples::to_sibling); }
void StoreTypedName(benchmark::State& state) {
  Report(state, &Samples::store_name);
  state.counters["stores_failed"] = Measured().stores_failed;
}
void StoreNewChild(benchmark::State& state) { Report(state, &Samples::store_new_child); }
void AttachChildChecks(benchmark::State& state) { Report(state, &Samples::child_checks); }
void AttachSpouseChecks(benchmark::State& state) { Report(state, &Samples::spouse_checks); }

BENCHMARK(SwitchToFamilyPage)->UseManualTime()->Iterations(kSamples)->Unit(benchmark::kMillisecond);
BENCHMARK(RefillForAnotherCouple)
    ->UseManualTime()
    ->Iterations(kSamples)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(RefillAndPaint)->UseManualTime()->Iterations(kSamples)->Unit(benchmark::kMillisecond);
BENCHMARK(BackAndForward)->UseManualTime()->Iterations(kSamples)->Unit(benchmark::kMillisecond);
BENCHMARK(ToParents)->UseManualTime()->Iterations(kSamples)->Unit(benchmark::kMillisecond);
BENCHMARK(ToChildFamily)->UseManualTime()->Iterations(kSamples)->Unit(benchmark::kMillisecond);
BENCHMARK(ToSibling)->UseManualTime()->Iterations(kSamples)->Unit(benchmark::kMillisecond);
BENCHMARK(StoreTypedName)->UseManualTime()->Iterations(kSamples)->Unit(benchmark::kMillisecond);
BENCHMARK(StoreNewChild)->UseManualTime()->Iterations(kSamples)->Unit(benchmark::kMillisecond);
BENCHMARK(AttachChildChecks)->UseManualTime()->Iterations(kSamples)->Unit(benchmark::kMillisecond);
BENCHMARK(AttachSpouseChecks)->UseManualTime()->Iterations(kSamples)->Unit(benchmark::kMillisecond);

}  // namespace
