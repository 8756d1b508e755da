// The random-edit self-test: its generator, log, picks, steps, periodic check and final mend.
#include "app/familypage/random_edit.h"

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <set>
#include <string>

#include "app/familypage/fpage_edit.h"
#include "app/familypage/fpage_people.h"
#include "app/records/family_links.h"
#include "app/records/ind_record.h"
#include "app/records/marriage.h"
#include "app/shell/frame/frame_state.h"
#include "app/shell/view_kind_ids.h"
#include "app/store/block.h"
#include "app/store/check_run.h"
#include "app/store/family_file.h"
#include "app/store/field_table.h"
#include "app/store/file_copy.h"
#include "app/store/transaction.h"
#include "app/store/undo_steps.h"
#include "platform/win/dialog.h"
#include "platform/win/message_box.h"
#include "platform/win/message_queue.h"
#include "platform/win/messages.h"
#include "platform/win/paint.h"
#include "platform/win/window.h"
#include "wrapper/error.h"
#include "wrapper/ini.h"
#include "wrapper/label_table.h"
#include "wrapper/message_boxes.h"
#include "wrapper/string_res.h"

namespace {

// [RandomEdit] and its keys in the identifier table.
constexpr int kLabelSection = 449;
constexpr int kLabelSeed = 450;
constexpr int kLabelOperations = 451;
constexpr int kLabelCheckEvery = 452;
constexpr int kLabelStartCheckingAt = 453;

// Bounds each search in run_step, so a file without a suitable record gives a log line and the
// next step instead of an endless loop.
constexpr int kPickTries = 100;
constexpr int kIndividualDraws = 100;
constexpr int kMarriageDraws = 1000;
// The error that means the user cancelled a step (a progress box's cancel, a walk's limit).
constexpr ErrorCode kErrStepCancelled = 427;

// One generator serves the operations and the picks alike. The same seed on the same file repeats
// a run only while the number and order of draws stay as they are.
std::uint32_t state = 0;

// The values are drawn as numbers 1 to 5 in RandomEdit_FamPage. Undo has to stay last, because the
// first step draws from 1 to 4 to leave it out.
enum Op { kOpDetachChild = 1, kOpDetachSpouse, kOpAttachChild, kOpAttachSpouse, kOpUndo };

// Does nothing when no log is open, so callers need not test for it. lineEnded remembers whether
// the last text closed its line; whoever writes next adds the missing line end.
void write(RandomEditStep* record, const std::string& text) {
  if (record == nullptr || record->log == HFILE_ERROR || text.empty()) return;
  _lwrite(record->log, text.data(), static_cast<UINT>(text.size()));
  record->lineEnded = text.back() == '\n';
}

// The handle is reset after closing, so a second call returns at once.
void close_log(RandomEditStep* record) {
  if (record->log == HFILE_ERROR) return;
  if (!record->lineEnded) write(record, "\r\n");
  _lclose(record->log);
  record->log = HFILE_ERROR;
}

// A dot counts as an extension only after the last slash: "/data/smith.fam" gives "/data/smith",
// while "/data.old/smith" comes back whole.
std::string stem_of(const std::string& path) {
  const std::size_t slash = path.find_last_of('/');
  const std::size_t dot = path.find_last_of('.');
  const bool has_extension =
      dot != std::string::npos && (slash == std::string::npos || dot > slash);
  return has_extension ? path.substr(0, dot) : path;
}

// The page shows couple m (with individual i) and the focus is on field `focus`.
void show(FamPageState* r, std::uint32_t m, std::uint32_t i, int focus) {
  // A focus of 0 leaves r->focusId as FamPage_SetCurrent left it.
  FamPage_SetCurrent(r, m, i, 0, false, false, focus);
  if (focus != 0) r->focusId = focus;
}

// One step of the Family Page variant: picks candidates, logs the step and runs the command.
void run_step(FamPageState* r, RandomEditStep* record, std::uint32_t i, int op) {
  FamilyFile* file = FamPage_File(r);
  // Cleared on every step, so that RandomEdit_Chosen cannot hand out the person of an earlier one.
  // Only the two attach steps fill these in.
  record->individual = 0;
  record->marriage = 0;
  switch (op) {
    case kOpDetachChild: {
      std::uint32_t x = 0;
      for (int t = 0; t < kPickTries && x == 0; ++t) {
        const std::uint32_t p = RandomEdit_PickIndividual(file);
        if (p != 0 && Ind_GetParentsCount(file, p) != 0) x = p;
      }
      if (x == 0) {
        RandomEdit_Log(record, kStringReNoChildToDetach, i);
        return;
      }
      // Parents are numbered from 1, and the pick above made sure that there is at least one
      // entry.
      const std::uint32_t family = Ind_GetParents(file, x, 1);
      RandomEdit_Log(record, kStringReDetachChild, i, x, family);
      show(r, family, 0, 0);
      const std::uint32_t number = Mrg_FindChild(file, family, x);
      // Saves a pending child-row field and moves nothing; the rows then begin at the child.
      FamPage_ScrollChildren(r, 0, false, static_cast<int>(number), false);
      // TRUE in the last argument tells the dialog that the first one is a window handle, not a
      // direction to move in.
      if (HWND field = GetDlgItem(r->hwndPage, kFpChildName)) {
        SendMessage(r->hwndPage, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(field), TRUE);
      }
      // Set after the focus message, so that anything the focus change did to these two fields is
      // overwritten before the command runs.
      r->firstChild = static_cast<std::uint16_t>(number);
      r->focusId = kFpChildName;
      FamPage_DetachChild(r);
      return;
    }
    case kOpDetachSpouse: {
      std::uint32_t x = 0;
      for (int t = 0; t < kPickTries && x == 0; ++t) {
        const std::uint32_t p = RandomEdit_PickIndividual(file);
        if (p != 0 && Ind_GetMarriageCount(file, p) != 0) x = p;
      }
      if (x == 0) {
        RandomEdit_Log(record, kStringReNoSpouseToDetach, i);
        return;
      }
      // At least 1, as the loop accepts only people with a marriage; the draw from 1 to count is
      // therefore a valid index.
      const int count = static_cast<int>(Ind_GetMarriageCount(file, x));
      const std::uint32_t m = Ind_GetMarriage(file, x, RandomEdit_Next(1, count));
      RandomEdit_Log(record, kStringReDetachSpouse, i, x, m);
      // The focused field tells which partner is meant: the husband's when x is the husband of m,
      // otherwise the wife's.
      show(r, m, x, Mrg_GetHusband(file, m) == x ? kFpHusbandName : kFpWifeName);
      FamPage_DetachSpouse(r);
      return;
    }
    case kOpAttachChild: {
      std::uint32_t x = 0;
      for (int t = 0; t < kPickTries && x == 0; ++t) {
        const std::uint32_t p = RandomEdit_PickIndividual(file);
        if (p != 0 && Ind_GetFather(file, p, 0) == 0 && Ind_GetMother(file, p, 0) == 0) x = p;
      }
      if (x == 0) {
        RandomEdit_Log(record, kStringReNoOrphan, i);
        return;
      }
      // Someone without father and mother can still be a child in a marriage that has neither
      // partner. That marriage is remembered so that the child is not attached to it a second
      // time.
      const std::uint32_t own = Ind_GetParentsCount(file, x) != 0 ? Ind_GetParents(file, x, 1) : 0;
      std::uint32_t m = 0;
      for (int t = 0; t < kPickTries && (m == 0 || m == own); ++t)
        m = RandomEdit_PickMarriage(file);
      // The loop may have ended because its tries ran out, for example when the child's own
      // marriage is the only one in the file.
      if (m == 0 || m == own) {
        RandomEdit_Log(record, kStringReNoMarriageForChild, i);
        return;
      }
      RandomEdit_Log(record, kStringReAttachChild, i, x, m);
      // Stored before the command starts, because RandomEdit_Chosen reads the person from this
      // record while the test runs.
      record->individual = x;
      record->marriage = m;
      show(r, m, 0, 0);
      FamPage_AttachChild(r);
      return;
    }
    case kOpAttachSpouse: {
      std::uint32_t m = 0;
      for (int t = 0; t < kPickTries && m == 0; ++t) {
        const std::uint32_t q = RandomEdit_PickMarriage(file);
        // One empty place is enough; a marriage with neither partner qualifies too.
        if (q != 0 && (Mrg_GetHusband(file, q) == 0 || Mrg_GetWife(file, q) == 0)) m = q;
      }
      if (m == 0) {
        RandomEdit_Log(record, kStringReNoFreeMarriage, i);
        return;
      }
      std::uint32_t x = 0;
      for (int t = 0; t < kPickTries && x == 0; ++t) {
        const std::uint32_t p = RandomEdit_PickIndividual(file);
        // Leaves out the partner already there, who would otherwise be married to himself or
        // herself.
        if (p != 0 && p != Mrg_GetHusband(file, m) && p != Mrg_GetWife(file, m)) x = p;
      }
      if (x == 0) {
        RandomEdit_Log(record, kStringReNoSpouse, i);
        return;
      }
      RandomEdit_Log(record, kStringReAttachSpouse, i, x, m);
      record->individual = x;
      record->marriage = m;
      show(r, m, 0, 0);
      FamPage_AttachSpouse(r);
      return;
    }
    default:
      RandomEdit_Log(record, kStringReUndo, i);
      FamPage_Undo(r);
      return;
  }
}

// Ends the test's running state on the page, which paints again.
void stop_running(FamPageState* r) {
  // The log pointer refers to a local of RandomEdit_FamPage and must be gone before that function
  // returns.
  r->randomEditRunning = 0;
  r->randomEditLog = nullptr;
  if (r->hwndPage != nullptr) {
    // Turning redraw on does not paint what was missed, so the whole page is invalidated as well.
    SendMessage(r->hwndPage, WM_SETREDRAW, TRUE, 0);
    InvalidateRect(r->hwndPage, nullptr, TRUE);
  }
}

}  // namespace

void RandomEdit_Seed(std::uint32_t seed) { state = seed; }

// A linear congruential step modulo 2^32, of which bits 16 to 30 are returned, 0 to 32767. Seed 1
// gives state 2745024 and the result 41.
int RandomEdit_Draw() {
  state = state * 214013u + 2531011u;
  return static_cast<int>((state >> 16) & 0x7FFF);
}

// Both ends are included. A draw of 41 for the range 1 to 4 gives 1 + 41 % 4 = 2. An empty range
// returns lo without using up a draw.
int RandomEdit_Next(int lo, int hi) {
  if (hi < lo) return lo;
  return lo + RandomEdit_Draw() % (hi - lo + 1);
}

std::uint32_t RandomEdit_Next32(std::uint32_t lo, std::uint32_t hi) {
  if (hi < lo) return lo;
  // Separate statements fix the order of the three draws; inside one expression the language would
  // leave it open.
  const std::uint32_t d1 = static_cast<std::uint32_t>(RandomEdit_Draw());
  const std::uint32_t d2 = static_cast<std::uint32_t>(RandomEdit_Draw());
  const std::uint32_t d3 = static_cast<std::uint32_t>(RandomEdit_Draw());
  // The first draw fills bits 17 to 31, the second bits 2 to 16, and the top two bits of the third
  // the lowest two.
  const std::uint32_t v = (d1 << 17) | (d2 << 2) | (d3 >> 13);
  // For the full range 0 to 0xFFFFFFFF the sum wraps to 0; v is then returned as it is, since a
  // remainder by 0 is not possible.
  const std::uint32_t span = hi - lo + 1;
  return span == 0 ? v : lo + v % span;
}

int RandomEdit_Coin() { return RandomEdit_Next(0, 1); }

// Draws numbers from 1 to the limit less one until a live person turns up. 0 means that none was
// hit, which can also happen in a file where few numbers are live.
std::uint32_t RandomEdit_PickIndividual(FamilyFile* file) {
  const std::uint32_t limit = Ind_Limit(file);
  if (limit <= 1) return 0;
  for (int t = 0; t < kIndividualDraws; ++t) {
    const std::uint32_t p = RandomEdit_Next32(1, limit - 1);
    if (t < kIndividualDraws - 1 && Ind_IsLive(file, p)) return p;
  }
  return 0;
}

// Numbers are drawn over the whole block count and tested for being a marriage, so many draws can
// miss; hence the larger number of tries than for individuals.
std::uint32_t RandomEdit_PickMarriage(FamilyFile* file) {
  const std::uint32_t n = Block_GetCount(file);
  if (n <= 1) return 0;
  for (int t = 0; t < kMarriageDraws; ++t) {
    const std::uint32_t m = RandomEdit_Next32(1, n - 1);
    if (t < kMarriageDraws - 1 && Rec_IsMarriage(file, m)) return m;
  }
  return 0;
}

std::string RandomEdit_LogPath(const std::string& family_path) {
  return stem_of(family_path) + ".STS";
}

std::string RandomEdit_SnapshotPath(const std::string& family_path) {
  return stem_of(family_path) + ".GVR";
}

// Step 12 gives, for example, "00000012 Mon Jan  5 09:03:07.045:". The step is padded to eight
// digits and the milliseconds to three.
std::string RandomEdit_LogHead(std::uint32_t step, const std::tm& local, int milliseconds) {
  static const char* const kDays[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
  static const char* const kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                        "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  // The double remainder keeps the index inside the table even for a negative value: -1 becomes 6.
  // The month below is treated likewise.
  const char* day = kDays[((local.tm_wday % 7) + 7) % 7];
  const char* month = kMonths[((local.tm_mon % 12) + 12) % 12];
  char time[32];
  std::snprintf(time, sizeof time, "%s %s %2d %02d:%02d:%02d", day, month, local.tm_mday,
                local.tm_hour, local.tm_min, local.tm_sec);
  char head[64];
  std::snprintf(head, sizeof head, "%08lu %s.%03d:", static_cast<unsigned long>(step), time,
                milliseconds);
  return head;
}

void RandomEdit_LogV(RandomEditStep* record, unsigned id, std::uint32_t step,
                     std::span<const OsArg> args) {
  if (record == nullptr || record->log == HFILE_ERROR) return;
  // A line a command left open is closed before the next one begins.
  if (!record->lineEnded) write(record, "\r\n");
  // Seconds and milliseconds both come from this one reading, so they cannot disagree at the turn
  // of a second.
  const auto now = std::chrono::system_clock::now();
  const std::time_t seconds = std::chrono::system_clock::to_time_t(now);
  const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch());
  std::tm local{};
  localtime_r(&seconds, &local);
  write(record, RandomEdit_LogHead(step, local, static_cast<int>(ms.count() % 1000)) +
                    ovsprintf_string(String_Load(id), args));
}

// Adds to the line the current step has open, and only while the test runs. The text becomes a
// std::string and must not be null.
void RandomEdit_Append(const FamPageState* r, const char* text) {
  if (r == nullptr || r->randomEditRunning == 0) return;
  write(static_cast<RandomEditStep*>(r->randomEditLog), text);
}

std::uint32_t RandomEdit_Chosen(const FamPageState* r) {
  if (r == nullptr || r->randomEditRunning == 0 || r->randomEditLog == nullptr) return 0;
  return static_cast<const RandomEditStep*>(r->randomEditLog)->individual;
}

// Returns false only when a check failed; running through all steps and losing the file both give
// true. The step number is stored before each run, so the caller still knows it when an error
// breaks out of the loop.
bool RandomEdit_Steps(HWND window, FrameDoc* doc, RandomEditStep* record,
                      const std::string& snapshot, std::uint32_t* step,
                      const std::function<void(std::uint32_t)>& run) {
  const std::int32_t every = Ini_GetLong(Label(kLabelSection), Label(kLabelCheckEvery), 100);
  const std::int32_t start = Ini_GetLong(Label(kLabelSection), Label(kLabelStartCheckingAt), 100);
  const std::int32_t operations = Ini_GetLong(Label(kLabelSection), Label(kLabelOperations), 1000);
  for (std::int32_t i = 0; i < operations; ++i) {
    *step = static_cast<std::uint32_t>(i);
    run(*step);
    if (!record->lineEnded) write(record, "\r\n");
    // Counts from 1 while the log counts from 0: with an interval and a start of 100, the first
    // check follows the step logged as 99.
    const std::int32_t done = i + 1;
    // An interval of 0 or less means no checks (rather than a division by zero).
    if (every <= 0 || static_cast<std::int16_t>(done) < start || done % every != 0) continue;
    // Fetched anew at each check, because the copy below can replace doc->file and an older
    // pointer would be stale.
    FamilyFile* file = doc != nullptr ? doc->file : nullptr;
    if (file == nullptr) return true;
    if (Check_OpenLog(file, nullptr) == 0) {
      RandomEdit_Log(record, kStringReCheckFailed, *step);
      return false;
    }
    RandomEdit_Log(record, kStringReCheckPassed, *step);
    // The copy holds what the check passed: the step is committed, and the file opened again.
    const std::string path = DB_GetPath(file);
    // The commit comes before the copy, so that the snapshot includes the steps done since the
    // last one.
    DB_Commit(file);
    DB_CopyFileTo(window, &doc->file, path.c_str(), snapshot.c_str(), 0);
    if (doc->file == nullptr) return true;
  }
  return true;
}

void RandomEdit_CloseLog(RandomEditStep* record) { close_log(record); }

// Only the low 16 bits count: -1 becomes 65535, and 65536 becomes 0, which leaves the test
// switched off.
int RandomEdit_SeedSetting() {
  return Ini_GetInt(Label(kLabelSection), Label(kLabelSeed), 0) & 0xFFFF;
}

void RandomEdit_FamPage(FamPageState* r) {
  const int seed = RandomEdit_SeedSetting();
  FamilyFile* file = FamPage_File(r);
  if (seed == 0 || file == nullptr || r->hwndPage == nullptr) return;
  // Kept as a string of its own, since the file is closed and opened again during the steps.
  const std::string path = DB_GetPath(file);
  const std::string log_path = RandomEdit_LogPath(path);
  const std::string snapshot = RandomEdit_SnapshotPath(path);
  // The log is created empty and the copy overwritten: neither may be the family file.
  if (log_path == path || snapshot == path) {
    MsgBox_StringId(r->hwndPage, kStringReWouldOverwrite, MB_OK | MB_ICONEXCLAMATION, path.c_str());
    return;
  }
  RandomEditStep record;
  bool checked_out = false;
  std::uint32_t step = 0;
  ErrorFrame frame;
  const ErrorCode failed = frame.Run([&] {
    r->randomEditRunning = 1;
    r->randomEditLog = &record;
    // Thousands of steps are not watched one by one: the page paints again when the test ends.
    SendMessage(r->hwndPage, WM_SETREDRAW, FALSE, 0);
    // Empties an existing log. If it cannot be created the handle is HFILE_ERROR, and the steps
    // run without a log.
    record.log = _lcreat(log_path.c_str(), 0);
    RandomEdit_Seed(static_cast<std::uint32_t>(seed));
    // Becomes true when a check failed, the opposite of what RandomEdit_Steps returns.
    checked_out = !RandomEdit_Steps(
        r->hwndPage, r->owner, &record, snapshot, &step,
        [&](std::uint32_t i) { run_step(r, &record, i, RandomEdit_Next(1, i == 0 ? 4 : 5)); });
  });
  if (failed != 0) {
    ErrorClear();
    if (failed == kErrStepCancelled) {
      RandomEdit_Log(&record, kStringReCancelled, step);
    } else {
      RandomEdit_Log(&record, kStringReError, step, static_cast<long>(failed));
    }
  }
  // Log and running state are ended on success and failure alike, and before any message box, so
  // the page can paint behind it.
  close_log(&record);
  stop_running(r);
  if (failed != 0) {
    MsgBox_StringId(r->hwndPage, kStringReStopped, MB_OK | MB_ICONEXCLAMATION);
    return;
  }
  // After a failed check the file is left as the steps made it, without the mend and without the
  // closing message.
  if (checked_out || FamPage_File(r) == nullptr) return;
  RandomEdit_JoinOrphans(FamPage_File(r));
  FamPage_SetCurrent(r, r->marriage, 0, 0, false, false, 0);
  MsgBox_StringId(r->hwndPage, kStringReFinished, MB_OK | MB_ICONINFORMATION);
}

// Gives every live person without parents a place as a child of a newly made woman, and gives a
// mother to those first parents' marriages that have no partner. With a limit of 99, 250 such
// people fill three marriages with 99, 99 and 52 children.
void RandomEdit_JoinOrphans(FamilyFile* file) {
  if (file == nullptr) return;
  ErrorFrame frame;
  const ErrorCode failed = frame.Run([&] {
    Undo_Begin(file, 0);
    // The women made here have no parents either; without this set the loop would take them for
    // orphans and could enter one as her own child.
    std::set<std::uint32_t> mothers;
    std::uint32_t mother = 0;
    std::uint32_t family = 0;
    // A new woman whenever the last one has as many marriages as a person may have.
    auto new_mother = [&] {
      mother = Fam_NewIndividual(file, kSexFemale);
      mothers.insert(mother);
    };
    auto add_marriage = [&](std::uint32_t m) {
      if (mother == 0 || Ind_GetMarriageCount(file, mother) >= kFamLinkLimit) new_mother();
      Mrg_SetLink(file, m, MRG_WIFE, 0, mother);
      Fam_AttachSpouse(file, mother, m, 0, 0);
    };
    // The first woman and marriage are made before the loop, even if nobody turns out to need
    // them.
    new_mother();
    family = Fam_NewMarriage(file);
    add_marriage(family);
    // Read after the first woman was made and not again, so the loop does not chase the numbers it
    // adds itself.
    const std::uint32_t limit = Ind_Limit(file);
    for (std::uint32_t i = 1; i < limit; ++i) {
      if (!Ind_IsLive(file, i) || mothers.count(i) != 0) continue;
      if (Ind_GetParentsCount(file, i) == 0) {
        // A family holds at most 99 children: a full one is followed by another of hers.
        if (family == 0 || Mrg_GetChildCount(file, family) >= kFamLinkLimit) {
          family = Fam_NewMarriage(file);
          add_marriage(family);
        }
        Mrg_InsertChild(file, family, 0, i, 0, 0);
        continue;
      }
      // Only the first parents' marriage is looked at. Once it has a wife the test fails, so the
      // brothers and sisters that follow do not add another.
      const std::uint32_t first = Ind_GetParents(file, i, 1);
      if (first != 0 && Mrg_GetHusband(file, first) == 0 && Mrg_GetWife(file, first) == 0) {
        add_marriage(first);
      }
    }
    DB_Commit(file);
  });
  if (failed != 0) {
    ErrorClear();
    // No window is passed to this function, so the message has no owner.
    MsgBox_StringId(nullptr, kStringReMendFailed, MB_OK | MB_ICONEXCLAMATION);
  }
}

void RandomEdit_Run(FrameState& frame_state, int view_kind) {
  if (view_kind != kViewKindFamilyPage) return;
  FamPageState* r = FamPage_FrameRecord(frame_state);
  if (r != nullptr && r->hwndPage != nullptr) RandomEdit_FamPage(r);
}
