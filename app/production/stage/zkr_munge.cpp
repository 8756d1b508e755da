/*
 * Runs the submissions named in a list file through checking, processing and saving for one CD
 * volume, with progress shown in a status dialog. ZkrMunge_Stage gathers the volume and folders
 * into a MungeRun and opens the dialog, whose setup asks for whatever is still missing and posts
 * the message that starts ZkrMunge_Run. That copies the settings into a MungeJob, and
 * ZkrMunge_ProcessList takes the entries one by one through check, processing, save and finish,
 * then logs and counts the result. The MungeRun carries the counters, cancel flag and log path
 * shared by dialog and job; a job without one works silently, as ZkrMunge_ProcessFile does for a
 * single file. The checkers and record files must be open before the first submission and stay
 * open until after the last.
 */
#include "app/production/stage/zkr_munge.h"

#include <fcntl.h>
#include <strings.h>
#include <unistd.h>

#include <cctype>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <memory>
#include <string>

#include "app/production/stage/zkr_all.h"
#include "app/production/zkr_guards.h"
#include "app/production/stage/zkr_stage_run.h"
#include "app/production/zkr_didit.h"
#include "app/production/zkr_estimates.h"
#include "app/production/zkr_files.h"
#include "app/production/zkr_folders.h"
#include "app/production/zkr_strings.h"
#include "app/production/zkr_submission.h"
#include "app/production/zkr_text.h"
#include "app/production/zkr_utilities.h"
#include "platform/win/button.h"
#include "platform/win/message_box.h"
#include "platform/win/message_queue.h"
#include "platform/win/messages.h"
#include "platform/win/paint.h"
#include "platform/win/timer.h"
#include "platform/win/focus.h"
#include "platform/win/window.h"
#include "wrapper/dialog_manager.h"
#include "wrapper/ini.h"
#include "wrapper/locale.h"

namespace {

constexpr std::uint16_t kMungeRunTag = 0x4d52;  // "RM" in memory order
constexpr const char* kMungeCaption = "Zorvane CD Processing";
// Used when the string pack gives an empty text; without it the working copy would have no
// extension to tell it from the finished file.
constexpr const char* kWorkingExtensionFallback = ".TMP";

// The submission last shown in the right-hand group, kept for the whole process.
std::int32_t shown_submission = -2;

std::string munge_text(unsigned id) { return Zkr_String(id); }

void munge_box(HWND owner, const std::string& text, UINT icon) {
  MessageBox(owner, text.c_str(), kMungeCaption, MB_OK | icon);
}

// The option is an index into the flags, and a nonzero value counts as on.
bool munge_on(const CdOptions& options, int option) { return options.flags[option] != 0; }

// The template's format of a status control.
const char* munge_format_of(const MungeRun* run, int id) { return run->formats[id - kMungeRunGroup]; }

// Null without a run, and also after WM_DESTROY has cleared the window, so the display helpers
// below quietly do nothing in both cases.
HWND munge_control(const MungeRun* run, int id) {
  return run != nullptr && run->window != nullptr ? GetDlgItem(run->window, id) : nullptr;
}

// A status control filled from its format with one number or one or two texts.
void munge_show_number(MungeRun* run, int id, long n) {
  HWND item = munge_control(run, id);
  if (item == nullptr) return;
  char text[kZkrTextSize];
  // The format is the control's own template text, so that text has to take exactly one long.
  std::snprintf(text, sizeof text, munge_format_of(run, id), n);
  SetWindowText(item, text);
}
void munge_show_text(MungeRun* run, int id, const char* a, const char* b = "") {
  HWND item = munge_control(run, id);
  if (item == nullptr) return;
  char text[kZkrTextSize * 2];
  // Both texts are passed even to a format that uses just the first; printf ignores surplus
  // arguments. The buffer is doubled to leave room for two texts.
  std::snprintf(text, sizeof text, munge_format_of(run, id), a, b);
  SetWindowText(item, text);
}
void munge_clear(MungeRun* run, int id) {
  if (HWND item = munge_control(run, id)) SetWindowText(item, "");
}
// A counter is shown only while its control is enabled.
void munge_show_count(MungeRun* run, int id, long n) {
  HWND item = munge_control(run, id);
  if (item == nullptr) return;
  // ZkrMunge_Run disables the bogons counter when neither detection nor rejection is chosen; its
  // field then stays blank instead of showing a 0 that would suggest a check had been made.
  if (IsWindowEnabled(item)) {
    munge_show_number(run, id, n);
  } else {
    SetWindowText(item, "");
  }
}

void munge_now(char* date, char* time) {
  // One reading of the clock feeds both texts, so date and time cannot fall on different sides of
  // midnight.
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  Zkr_DateText(&local, date);
  Zkr_TimeText(&local, time);
}

std::string munge_working_extension() {
  const std::string ext = munge_text(kZkrTextWorkExtension);
  return ext.empty() ? kWorkingExtensionFallback : ext;
}

// Without all, the five fields named here are blanked between submissions; with it, the whole id
// range is blanked at the end of the run, which relies on the ids being numbered consecutively.
void munge_clear_group(MungeRun* run, bool all) {
  for (int id : {kMungeSubmissionGroup, kMungeSubmissionStart, kMungeSubmissionIndividuals,
                 kMungeOptions, kMungeStep}) {
    munge_clear(run, id);
  }
  if (all) {
    for (int id = kMungeSubmissionGroup; id <= kMungeStep; ++id) munge_clear(run, id);
  }
}

// What a run starts before its first submission and closes after its last, in the order they
// close: done marks, bogus-data checker, trigger-word checker, standards checker, date
// estimates, region matcher, index and contents record files.
struct MungeServices {
  // The job is borrowed and must outlive this object, because the destructor closes members inside
  // it.
  MungeJob* job;
  // Each flag is set only once its opener has passed the check, so a Start that stops halfway
  // leaves the destructor to close just what was opened.
  bool bogons = false, triggers = false, standards = false, matcher = false;
  bool index = false, contents = false;
  explicit MungeServices(MungeJob* j) : job(j) {}
  void Start(HWND owner) {
    const CdOptions& o = job->options;
    // An option that is off is passed on as a null folder; the opener is still called and its flag
    // still set, so the matching close also runs for a checker that is switched off.
    ZkrAll_Check(ZkrBogon_Open(&job->bogons, munge_on(o, kCdBogonDetection) ? job->work : nullptr,
                               job->volume, munge_on(o, kCdBogonDetection) ? owner : nullptr));
    bogons = true;
    ZkrAll_Check(ZkrTrig_Open(&job->triggers, munge_on(o, kCdBogonTriggerWords) ? job->work : nullptr));
    triggers = true;
    ZkrAll_Check(ZkrStnds_Open(&job->standards, job->work, job->volume,
                               munge_on(o, kCdStandardsChanges) ? job->work : nullptr, false,
                               munge_on(o, kCdBogonDetection)));
    standards = true;
    ZkrAll_Check(LocApprox_Load(&job->matcher,
                                munge_on(o, kCdApproximateLocations) ? job->work : nullptr));
    matcher = true;
    // The estimates have no flag: the destructor stops them whatever point Start reached, so
    // ZkrEstimate_Stop has to accept estimates that were never started.
    ZkrAll_Check(ZkrEstimate_Start(&job->estimates));
    char path[kZkrVolumePathSize];
    IndexFile_Path(path, job->work, job->volume);
    ZkrAll_Check(IndexFile_Create(&job->index, path, owner));
    index = true;
    ContentsFile_Path(path, job->work, job->volume);
    ZkrAll_Check(ContentsFile_Create(&job->contents, path, owner));
    contents = true;
    ZkrAll_Check(ZkrDidit_Create(job->didit, job->work, job->volume, owner));
  }
  // Closed in any case; their own failures are not raised.
  ~MungeServices() {
    // The done marks have no flag either; emptying the text is all that is done for them here, and
    // it does no harm if Start never filled it.
    job->didit[0] = '\0';
    if (bogons) ZkrBogon_Close(&job->bogons);
    if (triggers) ZkrTrig_Close(&job->triggers);
    if (standards) ZkrStnds_Close(&job->standards);
    ZkrEstimate_Stop(&job->estimates);
    if (matcher) LocApprox_Close(&job->matcher);
    if (index) IndexFile_Close(&job->index);
    if (contents) ContentsFile_Close(&job->contents);
  }
};

void munge_status_begin(MungeJob* job) {
  MungeRun* run = job->run;
  if (run == nullptr) return;
  if (HWND group = munge_control(run, kMungeRunGroup)) {
    char text[kZkrTextSize];
    std::snprintf(text, sizeof text, munge_format_of(run, kMungeRunGroup), static_cast<int>(job->volume));
    SetWindowText(group, text);
  }
  char date[kZkrShortTextSize], time[kZkrShortTextSize];
  munge_now(date, time);
  munge_show_text(run, kMungeRunStart, date, time);
  for (int id = kMungeIndividuals; id <= kMungeBogons; ++id) munge_show_count(run, id, 0);
  // The list read through once with a copy of the job: its own read position stays.
  MungeJob copy;
  // ZkrMunge_ListNext uses nothing of a job but the list path and the read position, so the other
  // members of the copy can keep their defaults.
  std::memcpy(copy.list, job->list, sizeof copy.list);
  long count = 0, lowest = 0, highest = 0;
  char entry[kMungeListEntryMax + 1];
  while (ZkrMunge_ListNext(&copy, entry)) {
    const long number = ZkrData_NumberFromFileName(entry);
    // Entries without a usable number count neither in the total nor in the range, though the main
    // loop still takes them up. Entries numbered 120, 0, 95 and 130 give a count of 3 and the
    // range 95 to 130.
    if (number == 0 || number == -2) continue;
    // The first counted number sets both ends, since the starting zeros would otherwise remain as
    // the lowest. A list with no counted entry shows the range 0 to 0.
    if (count == 0 || number < lowest) lowest = number;
    if (count == 0 || number > highest) highest = number;
    ++count;
  }
  munge_show_number(run, kMungeFiles, count);
  const std::string first = ZkrStage_Stem(static_cast<std::int32_t>(lowest));
  const std::string last = ZkrStage_Stem(static_cast<std::int32_t>(highest));
  munge_show_text(run, kMungeRange, first.c_str(), last.c_str());
  ZkrMunge_StatusStep(run, kZkrTextStepCounting);
}

}  // namespace

// ---- Settings, list, status ----

void ZkrMunge_ReadSettings(MungeJob* job) {
  auto setting = [](const char* key, int fallback) { return Ini_GetInt("Options", key, fallback); };
  // The casts keep the low 16 bits, so a setting must lie within 0 to 65535: 70000 would arrive as
  // 4464.
  job->bogus_rate = static_cast<std::uint16_t>(setting("ZKRbogus_Rate", 15));
  job->fictional = static_cast<std::uint16_t>(setting("ZKRbogus_Fictional", 1));
  job->animal = static_cast<std::uint16_t>(setting("ZKRbogus_Animal", 1));
  job->animal_percent = static_cast<std::uint16_t>(setting("ZKRbogus_Animal_Percent", 50));
  // In bytes, 4 MiB unless set otherwise; ZkrMunge_CheckFile turns away larger files.
  job->max_size = setting("ZKRsanity_MaxSize", 4194304);
  job->min_inds = static_cast<std::uint16_t>(setting("ZKRsanity_MinInds", 20));
  job->max_loop = static_cast<std::uint16_t>(setting("ZKRsanity_MaxLoop", 5));
}

bool ZkrMunge_ListNext(MungeJob* job, char* entry) {
  for (;;) {
    entry[0] = '\0';
    char bytes[kMungeListEntryMax + 1];
    long got = 0;
    ZkrOpenDescriptor list;
    // A list another program holds is waited for; one that is missing ends the run.
    for (;;) {
      // Checked again before each try, so a list that disappears while it is being waited for ends
      // the wait with an error instead of looping on.
      if (!Zkr_Exists(job->list)) {
        Zkr_SetErrorText(kZkrCdInput, job->list);
        Zkr_Error(kZkrCdInput, __FILE__, __LINE__);
      }
      list.fd = Zkr_OpenRetry(job->list, kZkrOpenRead | kZkrOpenExclusive, kZkrRetryPause);
      if (list.fd >= 0) break;
      Zkr_Wait(1.0);
    }
    if (::lseek(list.fd, job->list_at, SEEK_SET) < 0) Zkr_Error(kZkrCdInput, __FILE__, __LINE__);
    // One byte less than the buffers hold, so the longest possible entry still has room for its
    // terminating zero.
    got = ::read(list.fd, bytes, kMungeListEntryMax);
    if (got < 0) Zkr_Error(kZkrCdInput, __FILE__, __LINE__);
    // Spaces, commas and semicolons are skipped only in front of an entry; inside a line they
    // belong to it, so a path may contain them. The strchr test also matches a zero byte, which is
    // therefore skipped too.
    long at = 0;
    while (at < got && std::strchr(" ,;\r\n", bytes[at]) != nullptr) ++at;
    // Nothing but separators in the block ends the list, so blank lines at its end do not yield an
    // empty entry.
    if (at >= got) return false;
    long end = at;
    while (end < got && bytes[end] != '\r' && bytes[end] != '\n') ++end;
    // The entry and the one character that ends it.
    job->list_at += static_cast<std::int32_t>(end < got ? end + 1 : end);
    const long length = end - at;
    std::memcpy(entry, bytes + at, static_cast<std::size_t>(length));
    entry[length] = '\0';
    // The position is already past this line, so going round again reads the line after the
    // comment.
    if (entry[0] == '#') continue;
    return true;
  }
}

void ZkrMunge_StatusSubmission(MungeRun* run, std::int32_t number, long individuals,
                               bool with_file) {
  if (run == nullptr) return;
  // Name and start time are written only when the number changes; further calls for the same
  // submission refresh the other fields and leave its start time alone.
  if (number != shown_submission) {
    shown_submission = number;
    const std::string stem = ZkrStage_Stem(number);
    munge_show_text(run, kMungeSubmissionGroup, stem.c_str());
    char date[kZkrShortTextSize], time[kZkrShortTextSize];
    munge_now(date, time);
    munge_show_text(run, kMungeSubmissionStart, date, time);
  }
  if (with_file) munge_show_number(run, kMungeSubmissionIndividuals, individuals);
  munge_show_text(run, kMungeOptions, run->options_text);
}

void ZkrMunge_StatusStep(MungeRun* run, unsigned text_id) {
  if (run == nullptr) return;
  const std::string step = munge_text(text_id);
  munge_show_text(run, kMungeStep, step.c_str());
  // Has the pending paint done at once instead of waiting until messages are next handled, which
  // may be after the step.
  if (run->window != nullptr) UpdateWindow(run->window);
}

void ZkrMunge_AddIndividuals(MungeRun* run, std::uint32_t count) {
  if (run == nullptr) return;
  run->individuals += static_cast<std::int32_t>(count);
  munge_show_count(run, kMungeIndividuals, run->individuals);
}

void ZkrMunge_PhaseStart(MungeRun* run, std::uint16_t phase) {
  // The flag is inverted: nonzero means that no times are taken, and the stop and log functions
  // make the same test.
  if (run == nullptr || run->timing_off != 0) return;
  // One phase is timed at a time; starting another before the stop drops the time of the first.
  run->phase = phase;
  run->phase_start = GetTickCount();
}

void ZkrMunge_PhaseStop(MungeRun* run, std::uint16_t phase) {
  if (run == nullptr || run->timing_off != 0) return;
  // Only the phase that is running adds time, and the range test keeps the index inside the
  // totals, phase 1 going to totals[0].
  if (run->phase == phase && phase >= 1 && phase <= kMungePhaseCount) {
    // The unsigned difference stays right when the tick counter wraps: from 0xFFFFFF00 to
    // 0x00000100 gives 0x200, or 512 ms.
    run->totals[phase - 1] += GetTickCount() - run->phase_start;
  }
  // Reset even when the phases did not match, so a second stop adds nothing.
  run->phase = 0;
  run->phase_start = static_cast<std::uint32_t>(-1);
}

void ZkrMunge_LogTiming(MungeRun* run, std::int32_t number) {
  if (run == nullptr || run->timing_off != 0) return;
  if (run->log_path[0] != '\0') {
    const std::string stem = ZkrStage_Stem(number);
    const std::string format = munge_text(kZkrTextTimingLine);
    char line[kZkrTextSize * 2];
    const std::uint32_t* t = run->totals;
    // The two bytes held back are for the line end. In a buffer of 100 bytes the text gets at most
    // 97 characters, CR and LF make 99, and the terminating zero fills the last.
    std::snprintf(line, sizeof line - 2, format.c_str(), stem.c_str(), t[0], t[1], t[2], t[3],
                  t[4], t[5], t[6], t[7]);
    std::strcat(line, "\r\n");
    // A line that cannot be written stops the run log for the rest of the run.
    if (ZkrStageLog_Append(run->log_path, line) != kZkrNone) run->log_path[0] = '\0';
  }
  // Zeroed even if no line was written, so the next submission does not inherit these times.
  for (std::uint32_t& total : run->totals) total = 0;
}

bool ZkrMunge_PollCancel(MungeRun* run) {
  // Without a run there is no dialog to cancel from, so the answer is false.
  return run != nullptr && ZkrStage_PollCancel(run->window, &run->cancel);
}

void ZkrMunge_LogProblem(MungeRun* run, std::int32_t number, ZkrError error_class, bool warning) {
  if (run == nullptr) return;
  // This counter runs beside the others: a bogon let through also counts as a warning here, and a
  // rejected one also as an error in ZkrMunge_Count.
  if (error_class >= kZkrTreeBogonData && error_class <= kZkrTreeBogonAnimal) {
    ++run->bogus_files;
    munge_show_count(run, kMungeBogons, run->bogus_files);
  }
  if (warning) {
    ++run->warnings;
    munge_show_count(run, kMungeWarnings, run->warnings);
  }
  ZkrStage_AppendProblem(run->log_path, number, error_class, warning);
}

void ZkrMunge_Count(MungeRun* run, const CdOptions& options, ZkrError result) {
  if (run == nullptr) return;
  // Tested first so that a submission processed earlier counts as skipped and not as an error.
  // Each result raises exactly one of the skipped, error and processed counters.
  if (result == kZkrTreeProcessed) {
    ++run->skipped;
    munge_show_count(run, kMungeSkipped, run->skipped);
  } else if (result >= kZkrTreeBogonData && result <= kZkrTreeBogonAnimal &&
             munge_on(options, kCdBogonRejection)) {
    ++run->error_files;
    munge_show_count(run, kMungeErrors, run->error_files);
  } else if (Zkr_ErrorSeverity(result) == 0) {
    ++run->files;
    munge_show_count(run, kMungeProcessed, run->files);
  } else {
    ++run->error_files;
    munge_show_count(run, kMungeErrors, run->error_files);
  }
  munge_clear_group(run, false);
}

ZkrError ZkrMunge_FilterResult(MungeJob* job, std::int32_t number, const char* path,
                               ZkrError error_class) {
  // Success and severity 4 pass unchanged, so no option can soften a class that stops the run.
  if (error_class == kZkrNone || Zkr_ErrorSeverity(error_class) == 4) return error_class;
  if (error_class >= kZkrTreeBogonData && error_class <= kZkrTreeBogonAnimal &&
      !munge_on(job->options, kCdBogonRejection)) {
    if (path != nullptr) Zkr_SetErrorText(error_class, path);
    // With rejection off, a bogon leaves its trace in the log and counters here and then becomes
    // kZkrNone, which lets the caller carry on with the submission.
    ZkrMunge_LogProblem(job->run, number, error_class, true);
    return kZkrNone;
  }
  return error_class;
}

// ---- One file: check, save, finish ----

ZkrError ZkrMunge_CheckFile(MungeJob* job, char* path) {
  // Kept apart because path is overwritten with the working copy below, while messages should name
  // the file as it was listed.
  const std::string given = path;
  auto fail = [&](ZkrError error_class) {
    Zkr_SetErrorText(error_class, given.c_str());
    const ZkrError filtered = ZkrMunge_FilterResult(job, -2, given.c_str(), error_class);
    if (filtered != kZkrNone) Zkr_Error(filtered, __FILE__, __LINE__);
  };
  return Zkr_Run(kZkrCdProcessing, given.c_str(), [&] {
    // The comparison ignores case, so a .gvx file is accepted as well.
    if (strcasecmp(Zkr_PathExtension(given).c_str(), "GVX") != 0) fail(kZkrFileNonSubmission);
    if (Zkr_FindFile(given.c_str(), nullptr) == 0) fail(kZkrFileNotFound);
    const std::string target =
        job->level30[0] != '\0' ? std::string(job->level30) : job->work + Zkr_PathName(given);
    // Any of three names shows that the submission was handled before. For 12345678.GVX with the
    // fallback extension these are 12345678.GVX, 12345678.TMP and 12345678.OMS, so a leftover
    // working copy also makes the file count as processed.
    for (const std::string& exists :
         {target, Zkr_PathWithExtension(target, munge_working_extension().c_str()),
          Zkr_PathWithExtension(target, "OMS")}) {
      if (Zkr_Exists(exists.c_str())) fail(kZkrTreeProcessed);
    }
    const std::int64_t size = Zkr_FileSize(given.c_str());
    // A size that cannot be read comes back negative and is reported under the same class as a
    // file that is too large; a file of exactly max_size passes.
    if (size < 0 || size > job->max_size) fail(kZkrTreeSanityLarge);
    if (job->temp[0] != '\0') {
      const std::string copy =
          Zkr_PathWithExtension(job->temp + Zkr_PathName(given), munge_working_extension().c_str());
      // The destination comes first, here and in the other copy and move calls.
      ZkrAll_Check(Zkr_CopyFile(copy.c_str(), given.c_str()));
      // From here on path means the copy, which is what saving moves and finishing renames or
      // deletes. The caller's buffer must therefore hold kMungePathSize bytes.
      ZkrStage_CopyText(path, kMungePathSize, copy);
    }
  });
}

ZkrError ZkrMunge_Save(MungeJob* job, char* path) {
  return Zkr_Run(kZkrCdSaving, path, [&] {
    ZkrMunge_PhaseStart(job->run, kMungePhaseSave);
    // When both folders are the same the move is left out: source and destination would be one
    // file, and the delete after the copy would remove it.
    if (job->temp[0] != '\0' &&
        Locale_StringCompare(Locale_Id(), 0, job->temp, -1, job->work, -1) != 0) {
      const std::string moved =
          Zkr_PathWithExtension(job->work + Zkr_PathName(path), munge_working_extension().c_str());
      ZkrAll_Check(Zkr_CopyFile(moved.c_str(), path));
      // Deleted only after the copy has succeeded, so a failed copy leaves the submission in the
      // temporary folder.
      ZkrAll_Check(Zkr_DeleteFile(path));
      ZkrStage_CopyText(path, kMungePathSize, moved);
    }
    std::uint32_t written = 0;
    ZkrAll_Check(IndexFile_Flush(&job->index, &written));
    ZkrAll_Check(ContentsFile_Flush(&job->contents, nullptr));
    // Stopped before the timing line is written, so the line includes the time spent saving.
    ZkrMunge_PhaseStop(job->run, kMungePhaseSave);
    ZkrMunge_LogTiming(job->run, static_cast<std::int32_t>(ZkrData_NumberFromFileName(path)));
    // Comes last, so the individuals are added to the display only once the file is in place and
    // both record files are flushed.
    ZkrMunge_AddIndividuals(job->run, written);
  });
}

// Settles the working copy: after a success it takes its final name or is removed, after a failure
// it is deleted. The more severe of the incoming result and this function's own failure is
// returned, and the incoming one wins a tie.
ZkrError ZkrMunge_FinishFile(MungeJob* job, const char* path, ZkrError result) {
  ZkrError own = kZkrNone;
  if (Zkr_ErrorSeverity(result) == 0) {
    const std::string target =
        job->level30[0] != '\0' ? std::string(job->level30) : Zkr_PathWithExtension(path, "GVX");
    if (job->level28_in_place && Zkr_Exists(target.c_str())) {
      // The export wrote the oldest level there; the working copy holds only the preferences.
      own = Zkr_DeleteFile(path);
    } else {
      own = Zkr_MoveFile(target.c_str(), path);
    }
  }
  // A failed move ends here too, so no working copy remains that would make a later run take the
  // submission for processed.
  if (Zkr_ErrorSeverity(result) > 0 || Zkr_ErrorSeverity(own) > 0) {
    const ZkrError deleted = Zkr_DeleteFile(path);
    if (Zkr_ErrorSeverity(deleted) > Zkr_ErrorSeverity(own)) own = deleted;
  }
  if (Zkr_ErrorSeverity(own) > 0) {
    Zkr_SetErrorText(own, path);
    // With a result of severity 2, a delete failing at 1 leaves the result as it is, while one
    // failing at 3 replaces it.
    if (Zkr_ErrorSeverity(own) > Zkr_ErrorSeverity(result)) return own;
  }
  return result;
}

// ---- The list ----

ZkrError ZkrMunge_ProcessList(MungeJob* job) {
  MungeRun* run = job->run;
  HWND owner = run != nullptr ? run->window : nullptr;
  ZkrStageLog* log = run != nullptr ? run->log : nullptr;
  // Declared outside the guarded body, so everything is closed after that body has ended, whether
  // by success, cancel or error.
  MungeServices services(job);
  return Zkr_Run(kZkrLogWrite, nullptr, [&] {
    munge_status_begin(job);
    services.Start(owner);
    ZkrError so_far = kZkrNone;
    // Severity 4 ends the loop; anything lower concerns one submission and the next entry is
    // taken.
    while (Zkr_ErrorSeverity(so_far) <= 3) {
      // Clears the text left by the previous submission so that it cannot turn up in a message
      // about this one.
      Zkr_SetErrorText(kZkrNone, nullptr);
      char entry[kMungeListEntryMax + 1];
      if (!ZkrMunge_ListNext(job, entry)) break;
      const std::int32_t number = static_cast<std::int32_t>(ZkrData_NumberFromFileName(entry));
      ZkrStageLog_Write(log, kZkrLogSubmissionBegin, number);
      char path[kMungePathSize];
      std::snprintf(path, sizeof path, "%s", entry);
      ZkrError result = ZkrMunge_CheckFile(job, path);
      // Finishing stays inside this branch because after a failed check path can still name the
      // listed file itself, which the finish would delete.
      if (Zkr_ErrorSeverity(result) == 0) {
        // A failing submission is that submission's result: it is logged and counted, its
        // working copy goes, and the run goes on with the next one.
        // The three levels go where the INDEX stage packs them: the newest into 50FILES, the
        // next into 40Cd, the oldest under the submission's own name in the working folder,
        // which the finish then leaves to it.
        const std::string name = Zkr_PathWithExtension(Zkr_PathName(entry), "GVX");
        const std::string level30 = job->files50 + name;
        const std::string level29 = job->cd40 + name;
        const std::string level28 = job->work + name;
        result = ZkrMunge_ProcessSubmission(job, path, log, false, level28.c_str(),
                                            level29.c_str(), level30.c_str(), 0);
        if (Zkr_ErrorSeverity(result) == 0) result = ZkrMunge_Save(job, path);
        result = ZkrMunge_FinishFile(job, path, result);
      }
      if (Zkr_ErrorSeverity(result) > 0) {
        // A submission already processed is logged as a warning, so it raises the warnings counter
        // as well as the skipped one.
        ZkrMunge_LogProblem(run, number, result, result == kZkrTreeProcessed);
      } else {
        ZkrStageLog_Write(log, kZkrLogSubmissionDone, number);
      }
      ZkrMunge_Count(run, job->options, result);
      so_far = result;
      // Polled only after the submission is finished, logged and counted, so Cancel here does not
      // leave one half done.
      if (Zkr_ErrorSeverity(so_far) <= 3 && ZkrMunge_PollCancel(run)) so_far = kZkrKilled;
    }
    // What ends the run: Cancel, or a class that stops everything. A submission's own failure
    // is in the run log and the counters already.
    if (so_far == kZkrKilled || Zkr_ErrorSeverity(so_far) == 4) Zkr_Error(so_far, __FILE__, __LINE__);
    munge_clear_group(run, true);
  });
}

ZkrError ZkrMunge_ProcessFile(const char* path, const char* work, const char* level28,
                              const char* level29, const char* level30, int older) {
  // Created outside the guarded body so that it outlives the services inside, whose destructor
  // still needs it.
  auto job = std::make_unique<MungeJob>();
  return Zkr_Run(kZkrCdProcessing, path, [&] {
    const std::string folder = ZkrStage_WithSeparator(work);
    // With temp and work the same folder, the check makes its copy there and saving has nothing to
    // move.
    for (char* slot : {job->work, job->temp, job->cd40, job->files50}) {
      ZkrStage_CopyText(slot, kMungePathSize, folder);
    }
    ZkrStage_CopyText(job->level28, sizeof job->level28, level28);
    ZkrStage_CopyText(job->level29, sizeof job->level29, level29);
    ZkrStage_CopyText(job->level30, sizeof job->level30, level30);
    // There is no options dialog on this path, so the whole range of options is switched on.
    for (int option = kCdDateEstimation; option <= kCdApproximateLocations; ++option) {
      job->options.flags[option] = 1;
    }
    ZkrMunge_ReadSettings(job.get());
    MungeServices services(job.get());
    services.Start(nullptr);
    char working[kMungePathSize];
    ZkrStage_CopyText(working, sizeof working, path);
    ZkrError result = ZkrMunge_CheckFile(job.get(), working);
    if (Zkr_ErrorSeverity(result) == 0) {
      result = ZkrMunge_ProcessSubmission(job.get(), working, ZkrStageLog_Global(), true,
                                          level28, level29, level30, older);
    }
    if (Zkr_ErrorSeverity(result) == 0) result = ZkrMunge_Save(job.get(), working);
    if (Zkr_ErrorSeverity(result) == 0) {
      ZkrStageLog_Write(ZkrStageLog_Global(), kZkrLogSubmissionDone,
                        ZkrData_NumberFromFileName(path));
    }
    // Raised again because the steps return their failures; without this the caller would be told
    // of success.
    if (Zkr_ErrorSeverity(result) >= 1) Zkr_Error(result, __FILE__, __LINE__);
  });
}

// ---- The dialog and the run ----

void ZkrMunge_Run(HWND dialog) {
  auto* run = reinterpret_cast<MungeRun*>(GetWindowLongPtr(dialog, kGvxDlgUserOffset));
  if (run == nullptr) return;
  const ZkrError failed = Zkr_Run(kZkrLogWrite, nullptr, [&] {
    auto job = std::make_unique<MungeJob>();
    job->volume = run->volume;
    job->options = run->options;
    ZkrStage_CopyText(job->list, sizeof job->list, run->list);
    // Names are appended to these folders directly, so the separator has to be there already.
    ZkrStage_CopyText(job->work, sizeof job->work, ZkrStage_WithSeparator(run->done));
    ZkrStage_CopyText(job->temp, sizeof job->temp, ZkrStage_WithSeparator(run->temp));
    ZkrStage_CopyText(job->books_txt_log, sizeof job->books_txt_log, run->books_txt_log);
    ZkrStage_CopyText(job->books40, sizeof job->books40, run->books40);
    // Taken over as they are, although the list loop appends file names straight to cd40 and
    // files50; both must come with their final separator.
    ZkrStage_CopyText(job->cd40, sizeof job->cd40, run->cd40);
    ZkrStage_CopyText(job->files50, sizeof job->files50, run->files50);
    ZkrMunge_ReadSettings(job.get());
    job->run = run;
    job->level28_in_place = true;
    if (!munge_on(run->options, kCdBogonRejection) && !munge_on(run->options, kCdBogonDetection)) {
      EnableWindow(GetDlgItem(dialog, kMungeBogons), FALSE);
      EnableWindow(GetDlgItem(dialog, kMungeBogonsLabel), FALSE);
    }
    char log_name[kZkrPathSize];
    std::snprintf(log_name, sizeof log_name, Zkr_String(kZkrTextRunLog),
                  static_cast<unsigned long>(run->volume));
    ZkrStage_CopyText(run->log_path, sizeof run->log_path, std::string(job->work) + log_name);
    ZkrStage_CreateLog(run->log_path);
    // ZkrMunge_LogTiming empties run->log_path when a line cannot be written; this copy still
    // names the file for the summary, the display and the final delete.
    const std::string log_path = run->log_path;

    const std::uint32_t start = GetTickCount();
    const ZkrError result = ZkrMunge_ProcessList(job.get());
    const std::uint32_t elapsed = GetTickCount() - start;
    char message[kZkrTextSize];
    if (Zkr_ErrorSeverity(result) > 0) munge_box(dialog, Zkr_ErrorText(result, message), MB_ICONSTOP);
    // Bogus files join the total only while detection is off: 2 errors, 3 warnings and 4 bogus
    // files make 5 with it on and 9 with it off.
    const int problems =
        run->error_files + run->warnings + (munge_on(run->options, kCdBogonDetection) ? 0 : run->bogus_files);
    // Done even when the list ended in an error, so the stage log also gets the counts of a run
    // that was cut short.
    const ZkrError counted = ZkrStageLog_AddCounts(run->log, problems, run->files, 0, 0);
    // A stage log without a file still keeps the counts for the stage's summary; only a log
    // that has a file and cannot take them fails the run.
    const bool kept_in_memory =
        counted == kZkrLogWrite && run->log != nullptr && run->log->path[0] == '\0';
    if (!kept_in_memory && Zkr_ErrorSeverity(counted) >= 2) Zkr_Error(counted, __FILE__, __LINE__);
    if (Zkr_ErrorSeverity(result) == 0) {
      int hours = 0, tenths = 0;
      ZkrStage_Elapsed(elapsed, &hours, &tenths);
      char summary[kZkrTextSize + kZkrPathSize];
      std::snprintf(summary, sizeof summary, Zkr_String(kZkrTextMungeDone), hours, tenths,
                    problems, log_path.c_str());
      munge_box(dialog, summary, MB_ICONINFORMATION);
    }
    // Looks at the bogus files whatever the options are, so the log can open even when the summary
    // reported 0 problems.
    if (run->error_files + run->warnings + run->bogus_files != 0) {
      ZkrStage_ShowLog(dialog, log_path.c_str(), kMungeCaption);
    }
    // An empty log is removed, so a run without anything to report leaves no file behind.
    if (Zkr_FileSize(log_path.c_str()) < 1) Zkr_DeleteFile(log_path.c_str());
  });
  if (failed != kZkrNone) {
    char message[kZkrTextSize];
    munge_box(dialog, Zkr_ErrorText(failed, message), MB_ICONSTOP);
  }
  // Reached after success and failure alike: OK has been disabled since the setup and is the
  // button that closes the dialog, so it must be enabled here. Focus moves to it because the
  // Cancel button has just been disabled.
  EnableWindow(GetDlgItem(dialog, IDCANCEL), FALSE);
  HWND ok = GetDlgItem(dialog, IDOK);
  EnableWindow(ok, TRUE);
  SendMessage(dialog, DM_SETDEFID, IDOK, 0);
  SetFocus(ok);
}

namespace {

void munge_init_dialog(HWND dialog, LPARAM lparam) {
  MungeRun* run = GvxDlg_BindRecord<MungeRun>(dialog, lparam, kMungeRunTag);
  run->window = dialog;
  // The templates' texts are the formats the status is filled with; the options text is shown
  // through its format once the options are chosen.
  for (int id = kMungeRunGroup; id <= kMungeStep; ++id) {
    if (id == kMungeBogonsLabel || id == kMungeSubmissionLabel || id == kMungeIndividualsLabel ||
        id == kMungeOptionsLabel) {
      continue;
    }
    // The format has to be saved before the control is blanked, as the template text exists
    // nowhere else in the record.
    GetDlgItemText(dialog, id, run->formats[id - kMungeRunGroup], kMungeFormatSize);
    SetDlgItemText(dialog, id, "");
  }
  bool chosen = true;
  // Only what the caller left empty is asked for, and each question depends on the one before it
  // having been answered.
  if (run->list[0] == '\0') {
    const std::string title = munge_text(kZkrTextListTitle), filter = munge_text(kZkrTextListFilter);
    chosen = CdFile_PickList(dialog, title.c_str(), filter.c_str(), run->list) != 0;
  }
  if (chosen && run->done[0] == '\0') {
    const std::string title = munge_text(kZkrTextFolderTitle), filter = munge_text(kZkrTextFolderFilter);
    chosen = CdFile_PickFolder(dialog, title.c_str(), filter.c_str(), run->done) != 0;
  }
  // Without a temporary folder the work is done in the Done folder itself, and saving then skips
  // its move.
  if (chosen && run->temp[0] == '\0') std::memcpy(run->temp, run->done, sizeof run->temp);
  if (chosen) chosen = CdOptionsDlg_Run(dialog, &run->options) != 0;
  if (chosen) {
    char text[kZkrTextSize];
    ZkrStage_CopyText(run->options_text, sizeof run->options_text, CdOptions_Describe(run->options, text));
    munge_show_text(run, kMungeOptions, run->options_text);
  }
  WaitBox_InitStruct(&run->progress, nullptr);
  run->progress.dialog = dialog;
  if (!chosen) {
    EndDialog(dialog, 0);
    return;
  }
  EnableWindow(GetDlgItem(dialog, IDOK), FALSE);
  // Posted so that the setup can return and the dialog appear before the long run begins; if
  // posting fails, the run starts directly.
  if (!PostMessage(dialog, kZkrMungeRunMessage, 0, 0)) ZkrMunge_Run(dialog);
}

void munge_command(HWND dialog, WPARAM wparam) {
  // A nonzero high word is a notification other than a plain button click.
  if (HIWORD(wparam) != 0) return;
  auto* run = reinterpret_cast<MungeRun*>(GetWindowLongPtr(dialog, kGvxDlgUserOffset));
  if (run == nullptr) return;
  if (LOWORD(wparam) == IDCANCEL) {
    // Only sets the flag: the run sees it at its next poll, and the dialog stays open until OK is
    // pressed.
    if (ZkrStage_AskCancel(dialog, kMungeCaption)) run->cancel = 1;
  } else if (LOWORD(wparam) == IDOK) {
    EndDialog(dialog, 1);
  }
}

}  // namespace

INT_PTR ZkrMunge_DialogProc(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam) {
  switch (message) {
    case WM_INITDIALOG:
      munge_init_dialog(dialog, lparam);
      return TRUE;
    case WM_COMMAND:
      munge_command(dialog, wparam);
      return TRUE;
    case WM_DESTROY:
      if (auto* run = reinterpret_cast<MungeRun*>(GetWindowLongPtr(dialog, kGvxDlgUserOffset))) {
        // The run may go on after the window is gone; with this cleared, the status functions find
        // no control and do nothing.
        run->window = nullptr;
        run->progress.dialog = nullptr;
      }
      return FALSE;
    case kZkrMungeRunMessage:
      ZkrMunge_Run(dialog);
      return TRUE;
    default:
      return FALSE;
  }
}

int ZkrMunge_Stage(HWND parent, std::uint16_t options, std::int32_t* cancelled, ZkrStageLog* log) {
  if (cancelled != nullptr) *cancelled = 0;
  int result = 0;
  const ZkrError failed = Zkr_Run(kZkrUnknown, nullptr, [&] {
    // The dialog keeps a bare pointer to this record, which holds because the box does not return
    // before the dialog has ended.
    auto run = std::make_unique<MungeRun>();
    run->size = static_cast<std::uint16_t>(sizeof(MungeRun) & 0xFFFF);
    run->tag = kMungeRunTag;
    run->timing_off = (options & kZkrMungeTiming) != 0 ? 0 : 1;
    run->log = log;
    long volume = 0;
    const std::string caption = munge_text(kZkrTextMungeCaption);
    // Leaving at this point or at the folder checks is no failure: the result stays 0, with no
    // message and the cancelled flag clear.
    if (CdNumDlg_Run(parent, caption.c_str(), &volume) == 0) return;
    run->volume = static_cast<std::uint16_t>(volume);
    ZkrStage_CopyText(run->done, sizeof run->done,
              ZkrStage_WithSeparator(Ini_GetString("Directories", "Done", "")));
    ZkrStage_CopyText(run->temp, sizeof run->temp, ZkrFolder_Temp());
    // An empty temporary folder is allowed, since the dialog setup replaces it with the Done
    // folder.
    if (run->temp[0] != '\0' && Zkr_CheckFolder(parent, run->temp, "Temp") == 0) return;
    if (Zkr_CheckOutputFolders(parent, run->books_txt_log, run->books40, run->cd40,
                               run->files50) == 0) {
      return;
    }
    const INT_PTR answer = GvxDlg_Box("ZKRDlgCDStatus", parent, nullptr, ZkrMunge_DialogProc,
                                      reinterpret_cast<LPARAM>(run.get()));
    // The parent may have been destroyed while the dialog was up, so its handle is tested before
    // the repaint.
    if (parent != nullptr && IsWindow(parent)) {
      InvalidateRect(parent, nullptr, TRUE);
      UpdateWindow(parent);
    }
    if (cancelled != nullptr) *cancelled = run->cancel;
    result = static_cast<int>(answer);
  });
  if (failed == kZkrNone) return result;
  // An error is not a cancel, so a flag already copied from the run is taken back.
  if (cancelled != nullptr) *cancelled = 0;
  char message[kZkrTextSize];
  munge_box(parent, Zkr_ErrorText(failed, message), MB_ICONSTOP);
  return Zkr_ErrorSeverity(failed) < 1 ? 1 : 0;
}
