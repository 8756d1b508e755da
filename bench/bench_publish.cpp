// Online publishing in the running program: gvx on the headless display with a file holding a
// full pedigree of eleven generations (2,047 individuals) under the first one.
//   PublishAncestorTree:  Publish_BuildAndUpload of the ancestor tree of all 2,047 in tree mode 2
//                         (the GEDCOM, the PDF and the name list), timed until the loopback TLS
//                         server has received all three from the uploader zklsub;
//   PaintCenter:          the publishing center painted whole at 1600 x 1000;
//   HoverRedraw:          the mouse moved from one hot spot to the next (two spots and the
//                         description area redrawn).
// The file is made once in $TMPDIR/gvx_bench_publish and kept between runs.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>
#include <vector>

#include "app/names/stored_name.h"
#include "app/names/style_access.h"
#include "app/online/upload_request.h"
#include "app/program/frame/view_creators.h"
#include "app/program/frame/view_switch.h"
#include "app/program/internet/publish.h"
#include "app/program/program_start.h"
#include "app/program/pubcenter/pub_center.h"
#include "app/records/family_links.h"
#include "app/records/ind_fields.h"
#include "app/shell/frame/frame_messages.h"
#include "app/shell/frame/frame_state.h"
#include "app/shell/view_kind_ids.h"
#include "app/store/family_file.h"
#include "app/store/field_table.h"
#include "app/store/style_keys.h"
#include "app/views/window/view_kinds.h"
#include "bench/family_gen.h"
#include "bench/gvx_session.h"
#include "bench/tls_server.h"
#include "platform/win/message_box.h"
#include "platform/win/message_queue.h"
#include "platform/win/messages.h"
#include "platform/win/paint.h"
#include "platform/win/window.h"
#include "wrapper/ini.h"

namespace fs = std::filesystem;

namespace {

// Sets both the size of the made pedigree and the generations the tree view is told to show, so
// the two agree.
constexpr int kGenerations = 11;
constexpr int kSamples = 3;
constexpr int kPaints = 30;

// The results of the single run that all three benchmarks share. Each stage writes its own error
// text into failed before it starts, so an early return leaves the right reason behind; done is
// set only after the last stage, and failed is not cleared then.
struct Samples {
  bool done = false;
  const char* failed = "the file did not open";
  std::vector<double> publish, paint, hover;
  double received_kb = 0;
};

std::string folder() {
  const std::string dir = (fs::temp_directory_path() / "gvx_bench_publish").string();
  fs::create_directories(dir);
  return dir;
}

// Individual 1 and every ancestor up to the eleventh generation: person k's parents are 2k and
// 2k + 1, each couple a family.
std::string pedigree_file() {
  const std::string path = folder() + "/pedigree.gvx";
  // A kept file is used as it stands, so a change to the people made below shows only after that
  // file is deleted.
  if (fs::exists(path)) return path;
  FamilyFile* file = DB_CreateDefault(path.c_str());
  // Eleven full generations are 2^11 - 1 = 2,047 people.
  const std::uint32_t people = (1u << kGenerations) - 1;
  const auto& surnames = FamilyGen_Surnames();
  for (std::uint32_t k = 1; k <= people; ++k) {
    // Even numbers are the first parent of a couple and get sex 1, odd ones get sex 2; person 1 is
    // odd but gets 1 as well.
    const int sex = k == 1 || k % 2 == 0 ? 1 : 2;
    const std::uint32_t id = Fam_NewIndividual(file, sex);
    const auto& given = FamilyGen_GivenNames(sex);
    StoredName name{};
    // k / 2 is the same for both parents of a couple, so persons 6 and 7 share surname 3. The
    // slashes mark off the surname for Name_Parse.
    const std::string text =
        std::string(given[k % given.size()]) + " /" + surnames[(k / 2) % surnames.size()] + "/";
    Name_Parse(&name, text.c_str());
    Ind_SetName(file, id, IND_NAME, name.bytes);
  }
  // Stops at k = 1,023, whose parents are 2,046 and 2,047; the eleventh generation gets no
  // parents. The loop uses k as the record number, which relies on the individuals having been
  // numbered from 1 in the order they were made, before any family.
  for (std::uint32_t k = 1; 2 * k + 1 <= people; ++k) {
    const std::uint32_t family = Fam_NewMarriage(file);
    Fam_AttachSpouse(file, 2 * k, family, 1, 1);
    Fam_AttachSpouse(file, 2 * k + 1, family, 0, 1);
    Ind_AddToParents(file, k, family, kParentLinkNatural, 0, 0);
  }
  DB_Close(file);
  return path;
}

// Counts the finished requests in the server's folder, leaving out names that contain .part. The
// error code makes a folder that does not exist yet count as 0 instead of throwing.
std::size_t received() {
  std::size_t n = 0;
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator(folder() + "/server", ec)) {
    const std::string name = entry.path().filename().string();
    if (name.rfind("request-", 0) == 0 && name.find(".part") == std::string::npos) ++n;
  }
  return n;
}

// Takes the samples one after another, each waiting for its own three requests, so that no upload
// of one sample runs on into the next.
void measure_publish(HWND main, FamilyFile* file, Samples& s) {
  Style_SetValue(file, Style_GetSet(file, View_KindToStyleSet(kViewKindAncestorTree)), 0, 0,
                 kStyleKeyGenerations, kGenerations, 0);
  Frame_SetSelection(main, 1, 0);
  Frame_SwitchView(main, kViewKindAncestorTree, true, false, false, true, false);
  ViewState* v = View_GetState(Frame_GetViewWnd(main));
  s.failed = "the ancestor tree was not shown";
  if (v == nullptr) return;
  s.failed = "the uploads did not arrive";
  for (int i = 0; i < kSamples; ++i) {
    const std::size_t before = received();
    int uploaded = 0;
    const double t = Bench_Timed([&] {
      uploaded = Publish_BuildAndUpload(main, file, v, kViewKindAncestorTree, kPublishTreeBoth);
      // The wait is part of the measured time, and the 2 ms poll limits how finely the arrival is
      // seen. The sleeps add up to 60 seconds at most before the sample is given up.
      for (int waited = 0; received() < before + 3 && waited < 60000; waited += 2) {
        usleep(2000);
      }
    });
    if (uploaded == 0 || received() < before + 3) return;
    s.publish.push_back(t);
  }
  std::error_code ec;
  // Requests are numbered from 1 in each run, so this is the second request of the first sample.
  s.received_kb = static_cast<double>(fs::file_size(folder() + "/server/request-2", ec)) / 1024;
}

void measure_center(HWND main, Samples& s) {
  Frame_SwitchView(main, kViewKindPublishingCenter, true, false, false, true, false);
  BenchGvx_SizeView(main, 1600, 1000);
  HWND view = Frame_GetViewWnd(main);
  s.failed = "the publishing center was not shown";
  auto* record = reinterpret_cast<PubCenterView*>(View_GetState(view));
  // The view state is cast to another type, so its tag is checked before any other field is used.
  if (record == nullptr || record->tag != kPubCenterTag) return;
  SendMessage(view, kMsgViewResized, 0, 0);
  // Clears the paint left by the switch and the resize, so that the first sample measures only its
  // own.
  UpdateWindow(view);
  for (int i = 0; i < kPaints; ++i) {
    // Marks the whole client area, outside the timed call; without it UpdateWindow would find
    // nothing to paint.
    InvalidateRect(view, nullptr, FALSE);
    s.paint.push_back(Bench_Timed([&] { UpdateWindow(view); }));
  }
  const POINT o = PubCenter_Origin(record);
  for (int i = 0; i < kPaints; ++i) {
    // Alternates between spots 1 and 2 so that each move enters a different spot; the 2 pixels
    // added put the point just inside the corner.
    const RECT r = PubCenter_Spot(1 + i % 2).rect;
    const LPARAM at = MAKELPARAM(o.x + r.left + 2, o.y + r.top + 2);
    s.hover.push_back(Bench_Timed([&] { SendMessage(view, WM_MOUSEMOVE, 0, at); }));
  }
  s.done = true;
}

// The static local runs the whole session once, on the first call, and later calls return the same
// samples. Whichever benchmark is run first therefore pays for all the stages, outside its
// reported times.
const Samples& Measured() {
  static const Samples samples = [] {
    Samples s;
    const std::string tree = FamilyGen_ProgramFile("gvx_bench_publish", 1000);
    (void)tree;
    const std::string path = pedigree_file();
    // The server numbers its requests from 1 again: the last run's go first.
    fs::remove_all(folder() + "/server");
    static BenchTlsServer server(fs::path(folder()), false);
    if (server.port == 0) {
      s.failed = "the loopback server did not start";
      return s;
    }
    Program_Start();
    const ShellHooks hooks = Program_Hooks();
    Frame_SetViewStandIn(kViewKindFamilyPage, BenchGvx_StandInFamilyPage);
    BenchGvx_Settings({{"Online", "TermsOfService", "TRUE"}});
    // The port is known only once the server has started, so the host setting is written here,
    // before the frame opens and uploads.
    Ini_PutString("Online", "HostName", ("localhost:" + std::to_string(server.port)).c_str());
    Ini_PutString("Online", "CAFile", (server.certs + "/ca.pem").c_str());
    upload_use_program_folder(fs::path(ZKLSUB_PROGRAM).parent_path().string());
    // Answers OK to message boxes, since nobody is there to close one on the headless display.
    set_message_box_answerer([](HWND, LPCSTR, LPCSTR, UINT) { return IDOK; });
    BenchGvx_MeasureOnce(path, hooks, [&](HWND main) {
      FamilyFile* file = Frame_GetFile(main);
      if (file == nullptr) return;
      measure_publish(main, file, s);
      // The center is measured only after a full set of uploads, so that failed still names the
      // upload stage if that one broke off.
      if (s.publish.size() != kSamples) return;
      measure_center(main, s);
    });
    return s;
  }();
  return samples;
}

// Publish times are reported even if the center failed later; the paint and hover times need done
// as well.
void Report(benchmark::State& state, const std::vector<double> Samples::*which) {
  const Samples& s = Measured();
  const std::vector<double>& times = s.*which;
  if (times.empty() || (which != &Samples::publish && !s.done)) {
    state.SkipWithError(s.failed);
    return;
  }
  Bench_ReportTimes(state, times);
  if (which == &Samples::publish) state.counters["pdf_request_kb"] = s.received_kb;
}

void BM_PublishAncestorTree(benchmark::State& state) { Report(state, &Samples::publish); }
void BM_PaintCenter(benchmark::State& state) { Report(state, &Samples::paint); }
void BM_HoverRedraw(benchmark::State& state) { Report(state, &Samples::hover); }
// The times were taken beforehand, so the iteration count matches the number of samples stored and
// the time is set by hand.
BENCHMARK(BM_PublishAncestorTree)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(kSamples);
BENCHMARK(BM_PaintCenter)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(kPaints);
BENCHMARK(BM_HoverRedraw)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(kPaints);

}  // namespace
