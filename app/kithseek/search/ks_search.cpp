// The search's entry: the choice of individuals, the estimate, then the work inside the
// progress box as one undoable step, rolled back on any error or Cancel.
#include "app/kithseek/search/ks_search.h"

#include <algorithm>
#include <cstdio>
#include <exception>
#include <string>

#include "app/kithseek/dialogs/ks_dialog_record.h"
#include "app/kithseek/dialogs/ks_dialogs.h"
#include "app/kithseek/ks_estimate.h"
#include "app/kithseek/ks_list.h"
#include "app/kithseek/ks_volume_cd.h"
#include "app/kithseek/model/ks_model.h"
#include "app/kithseek/net/ks_net.h"
#include "app/kithseek/search/ks_search_run.h"
#include "app/kithseekcd/engine/cd_identity.h"
#include "app/kithseekcd/engine/ks_cd_prompt.h"
#include "app/names/style_set.h"
#include "app/records/ind_group.h"
#include "app/shell/frame/frame_state.h"
#include "app/shell/progress/stepped_progress.h"
#include "app/sources/finddlg/ind_include.h"
#include "app/store/family_file.h"
#include "app/store/transaction.h"
#include "app/store/undo_steps.h"
#include "app/views/window/view_state.h"
#include "wrapper/message_boxes.h"

namespace {

constexpr unsigned kStrKsSearchEstimate = 5301;
constexpr unsigned kStrKsSearchProgress = 5302;
// Any error is above this level: the step is always rolled back.
constexpr int kKsRollBackAlways = 8;

struct Chosen {
  std::uint32_t group = kGroupEverybody;
  std::vector<std::uint32_t> individuals;
};

// The report's header: its pending discs, its last duration and size of the method.
struct Previous {
  std::uint32_t pending = 0;
  std::uint32_t duration = 0;
  std::uint32_t size = 0;
};

Previous previous_search(FamilyFile* file, int method) {
  Previous p;
  KsVolumeTable table;
  KsVol_Construct(&table);
  KsFile ks;
  KsFile_Construct(&ks);
  ErrorFrame frame;
  if (frame.Run([&] { KsFile_Open(&ks, file, &table, 0, kKsOpenHeader); }) == 0 &&
      ks.has_header && !ks.damaged) {
    p.pending = KsFile_Header32(&ks, kKsHdrPendingVolumes);
    p.duration = KsFile_MethodDuration(&ks, method);
    p.size = KsFile_MethodSearchSize(&ks, method);
  } else {
    ErrorClear();
  }
  KsFile_Close(&ks);
  KsFile_Destruct(&ks);
  KsVol_Clear(&table);
  KsVol_Destruct(&table);
  return p;
}

StyleSet report_set(FamilyFile* file) { return Style_GetSet(file, kKsSetReport); }

Chosen chosen_individuals(FamilyFile* file) {
  Chosen c;
  const std::uint32_t group = KsDlg_Get(file, report_set(file), kKsKeyShownGroup);
  if (group != 0 && (group == kGroupEverybody || Group_IsMulti(group))) c.group = group;
  c.individuals = KsSearch_Individuals(file, c.group);
  return c;
}

// The discs still to search: bits 0 to 31 for discs 1 to 32.
std::uint32_t lowest_disc(std::uint32_t pending) {
  for (std::uint32_t d = 0; d < kKsMaxDiscs; ++d)
    if ((pending >> d & 1) != 0) return d + 1;
  return 0;
}

// The CD road over every disc of the set. A disc left out at its prompt ends the search with
// the discs still to search recorded; every other stop unwinds.
std::uint32_t search_discs(KsSearchRun* run, std::uint32_t pending) {
  AdbIndex* index = nullptr;
  struct Closer {
    AdbIndex** index;
    ~Closer() { AdbIndex_Close(index); }
  } closer{&index};
  std::uint32_t disc = lowest_disc(pending);
  // A resumed set keeps to the edition its first disc had (edition 6 as the CD answers it).
  std::uint32_t edition = pending != 0 ? KsVol_Edition(&run->volumes) : 0;
  if (edition == kKsEditionOld) edition = kKsEditionOldStored;
  bool first = true;
  for (;;) {
    const char* label = disc != 0 ? KsVol_DiscLabel(&run->volumes, disc) : nullptr;
    AdbIndex_Close(&index);
    if (KsCd_Prompt(&run->volumes, run->window, &index, run->file, 0, edition, disc,
                    label != nullptr ? label : "") == 0) {
      // The first disc refused: nothing searched. A later one: the search ends here.
      if (first) ErrorLongJmp(kErrCancelled);
      return pending;
    }
    first = false;
    if (edition == 0) edition = KsCd_Edition(index);
    const auto position = static_cast<std::uint32_t>(std::max(KsCd_DiscPosition(index), 1));
    std::uint32_t count = 0;
    Adb_GetFieldNumber(index, kKsItemDiscCount, &count);
    count = std::min(std::max(count, 1u), kKsMaxDiscs);
    if (pending == 0) pending = count >= 32 ? 0xFFFFFFFFu : (1u << count) - 1;
    disc = position;
    char drive[260];
    KsCd_DrivePath(drive, -1);
    KsCdContext context{};
    KsCd_FillDriveContext(drive, &context);
    // The disc is searched from its first individual; a disc taken from the drive is asked for
    // again and the search goes on where it stopped. Stopping twice at one individual with the
    // disc in place is a disc that cannot be read.
    std::uint32_t from = 0;
    std::uint32_t failed_at = 0xFFFFFFFFu;
    const auto total = static_cast<std::uint32_t>(run->individuals.size());
    for (;;) {
      Progress_Begin(&context, static_cast<int>(kStrKsSearchProgress), 0);
      Progress_SetTotal(static_cast<int>(total));
      for (std::uint32_t k = 0; k < from; ++k) Progress_Step();
      std::uint32_t reached = 0;
      {
        struct Ender {
          ~Ender() { Progress_End(); }
        } ender;
        reached = KsSearch_CdDisc(run, index, from);
      }
      if (reached >= total) break;
      if (reached == failed_at && Progress_State().cd_gone == 0) Error(kErrKsBadCdHit, 0);
      failed_at = reached;
      from = reached;
      AdbIndex_Close(&index);
      if (KsCd_Prompt(&run->volumes, run->window, &index, run->file, 0, edition, disc,
                      KsVol_DiscLabel(&run->volumes, disc)) == 0) {
        ErrorLongJmp(kErrCancelled);
      }
      KsCd_FillDriveContext(drive, &context);
    }
    pending &= ~(1u << (disc - 1));
    disc = lowest_disc(pending);
    if (disc == 0) return 0;
  }
}

void search_online(KsSearchRun* run) {
  KsNetClient client;
  KsNet_Construct(&client);
  struct Closer {
    KsNetClient* client;
    ~Closer() { KsNet_Close(client); }
  } closer{&client};
  Progress_Begin(nullptr, static_cast<int>(kStrKsSearchProgress), 0);
  struct Ender {
    ~Ender() { Progress_End(); }
  } ender;
  Progress_SetTotal(static_cast<int>(run->individuals.size()));
  if (KsNet_Connect(&client, 0) == 0) ErrorLongJmp(kErrCancelled);
  KsSearch_Online(run, &client);
}

}  // namespace

namespace {
// A search keeps handling window messages while it waits (the progress box, the connection), so
// a second press of a search button could start a search inside it: while one runs, no other
// starts.
bool g_searching = false;

struct Running {
  Running() { g_searching = true; }
  ~Running() { g_searching = false; }
};

// The search is one undo step, begun before anything of it is written and held open (its
// commits held) to its end: what its stores write, the report stream above all (whose writer
// begins a new step after each write), stays in the step, so that Edit > Undo takes a finished
// search back whole and a failure or Cancel anywhere rolls all of it back.
class SearchStep {
 public:
  explicit SearchStep(FamilyFile* file) : file_(file) {
    begun_ = Undo_Begin(file, kUndoOpKsSearch) >= 0;
    if (!begun_) return;
    DB_SetNoUndo(file, 1);
  }
  ~SearchStep() {
    if (begun_ && !ended_) RollBack();
  }
  SearchStep(const SearchStep&) = delete;
  SearchStep& operator=(const SearchStep&) = delete;
  bool Begun() const { return begun_; }
  // Holds the commits again (an undo inside the step, the include dialog's Cancel, lifts them).
  void Hold() { DB_SetNoUndo(file_, 1); }
  // The finished search stays the file's open step, Edit > Undo's to take back.
  void Keep() {
    DB_SetNoUndo(file_, 0);
    ended_ = true;
  }
  // Everything of the step goes (also a step already undone inside it), the groups and the
  // match list read back as the file has them.
  void RollBack() {
    DB_SetNoUndo(file_, 0);
    ended_ = true;
    // An error on its way to an outer frame (the include dialog's) stays pending for it.
    if (std::uncaught_exceptions() == 0) ErrorClear();
    Group_Reload(file_);
    Undo_RollBack(file_, kKsRollBackAlways);
    KsList_ClearFileBuffer(file_);
    KsList_Refresh(file_);
  }

 private:
  FamilyFile* file_;
  bool begun_ = false;
  bool ended_ = false;
};

// The search inside the open step: 1 when it finished, 0 when it failed or was cancelled (the
// error shown; the caller rolls the step back).
int search_in_step(HWND owner, FamilyFile* file, int method, std::uint32_t group,
                   const std::vector<std::uint32_t>& individuals) {
  KsSearchRun run;
  run.file = file;
  run.method = method;
  run.group = group;
  run.individuals = individuals;
  run.window = owner;
  ErrorFrame frame;
  const ErrorCode code = frame.Run([&] {
    KsSearch_Open(&run);
    const std::uint32_t pending =
        run.report.has_header ? KsFile_Header32(&run.report, kKsHdrPendingVolumes) : 0;
    std::uint32_t left = 0;
    if (method == kKsMethodOnline) {
      search_online(&run);
    } else {
      left = search_discs(&run, pending);
    }
    KsSearch_Finish(&run, left);
    KsSearch_Close(&run);
  });
  if (code != 0) KsSearch_Close(&run);
  return code == 0 ? 1 : 0;
}

}  // namespace

bool KsSearch_IsRunning() { return g_searching; }

int KsSearch_Execute(HWND owner, FamilyFile* file, int method, std::uint32_t group,
                     const std::vector<std::uint32_t>& individuals) {
  // A file opened read-only could not keep what the search finds: nothing is searched.
  if (file == nullptr || individuals.empty() || DB_IsReadOnly(file) || g_searching) return 0;
  Running running;
  SearchStep step(file);
  if (!step.Begun()) return 0;
  if (search_in_step(owner, file, method, group, individuals) == 0) return 0;
  step.Keep();
  return 1;
}

int KsSearch_Run(HWND owner, FrameDoc* doc, int method) {
  if (doc == nullptr || doc->file == nullptr || g_searching) return 0;
  FamilyFile* file = doc->file;
  if (DB_IsReadOnly(file)) return 0;
  const Previous before = previous_search(file, method);
  Running running;
  // The choice of individuals belongs to the search's step: Cancel at the include dialog, at
  // the estimate or anywhere in the search leaves the file as it was.
  SearchStep step(file);
  if (!step.Begun()) return 0;
  // A CD search of a set left with discs to search goes on with the individuals it chose.
  if (method != kKsMethodCd || before.pending == 0) {
    ViewState view{};
    view.owner = doc;
    view.styleSetIndex = kKsSetReport;
    view.styleSet = report_set(file);
    const int chosen = KsDlg_Search(owner, &view);
    step.Hold();
    if (chosen == 0) return 0;
  }
  const Chosen chosen = chosen_individuals(file);
  if (chosen.individuals.empty()) return 0;
  const std::uint32_t seconds = KsSearch_EstimateSeconds(doc, method);
  char duration[128] = {};
  KsFile_FormatDuration(seconds, duration, sizeof duration);
  const std::string count = std::to_string(chosen.individuals.size());
  if (MsgBox_StringId(owner, kStrKsSearchEstimate, MB_OKCANCEL | MB_ICONQUESTION, count.c_str(),
                      duration) != IDOK) {
    return 0;
  }
  if (search_in_step(owner, file, method, chosen.group, chosen.individuals) == 0) return 0;
  step.Keep();
  return 1;
}

std::uint32_t KsSearch_EstimateSeconds(FrameDoc* doc, int method) {
  if (doc == nullptr || doc->file == nullptr) return 0;
  const Previous p = previous_search(doc->file, method);
  const auto units = static_cast<std::uint32_t>(chosen_individuals(doc->file).individuals.size());
  return KsFile_EstimateSeconds(units, p.duration, p.size, method);
}
