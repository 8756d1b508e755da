// The MUNGE stage: the submitted trees of one CD volume, one family file each, made ready for
// the volume. The operator gives the volume number, the list of submissions, the Done folder and
// the run's options; the run lives in the status dialog ZKRDlgCDStatus, which counts what it did
// while it goes through the list: each file is checked, its submission steps run, its index and
// contents data saved and the file finished under its final name. Problems go into the volume's
// run log, shown at the end. ZkrMunge_ProcessFile runs the same steps on one file, without any
// dialog, for the all-stages run.
#pragma once

#include <cstdint>

#include "app/production/zkr_cd_dialogs.h"
#include "app/production/zkr_contents.h"
#include "app/production/zkr_error.h"
#include "app/production/zkr_index_record.h"
#include "app/production/zkr_stage_log.h"
#include "platform/win/dialog.h"
#include "platform/win/types.h"
#include "app/maps/region_codes.h"
#include "app/production/zkr_bogons.h"
#include "app/production/zkr_standards.h"
#include "app/production/zkr_triggers.h"
#include "wrapper/wait_box.h"

struct DateEstRules;

constexpr UINT kZkrMungeRunMessage = 2024;  // posted by the dialog to itself: start the run
constexpr std::uint16_t kZkrMungeTiming = 1;  // the stage's -T: time the phases
constexpr int kMungePhaseCount = 8;
constexpr int kMungeFormatCount = 19;  // the status controls 100-118
constexpr int kMungeFormatSize = 32;
constexpr int kMungePathSize = 260;
constexpr int kMungeListEntryMax = 255;

// Status controls.
enum MungeControl : int {
  kMungeRunGroup = 100,
  kMungeRunStart = 101,
  kMungeRange = 102,
  kMungeIndividuals = 103,
  kMungeFiles = 104,
  kMungeProcessed = 105,
  kMungeSkipped = 106,
  kMungeErrors = 107,
  kMungeWarnings = 108,
  kMungeBogons = 109,
  kMungeBogonsLabel = 110,
  kMungeSubmissionGroup = 111,
  kMungeSubmissionStart = 112,
  kMungeSubmissionLabel = 113,
  kMungeSubmissionIndividuals = 114,
  kMungeIndividualsLabel = 115,
  kMungeOptions = 116,
  kMungeOptionsLabel = 117,
  kMungeStep = 118,
};

// Phases timed with -T.
enum MungePhase : std::uint16_t {
  kMungePhaseOpen = 1,
  kMungePhaseFileStandards = 2,
  kMungePhaseStandards = 3,
  kMungePhaseEstimates = 4,
  kMungePhaseMarriages = 6,
  kMungePhaseSave = 7,
  kMungePhaseClose = 8,
};

// Stage log lines of a submission: begun, finished without a problem.
constexpr int kZkrLogSubmissionBegin = 6;
constexpr int kZkrLogSubmissionDone = 7;

// Texts of the production string pack.
constexpr unsigned kZkrTextRunLog = 9034;  // with the volume
constexpr unsigned kZkrTextMungeCaption = 9776;
constexpr unsigned kZkrTextListTitle = 9778;
constexpr unsigned kZkrTextListFilter = 9782;
constexpr unsigned kZkrTextFolderTitle = 9779;
constexpr unsigned kZkrTextFolderFilter = 9781;
constexpr unsigned kZkrTextMungeDone = 9786;  // the run's closing message
constexpr unsigned kZkrTextTimingLine = 9817;
constexpr unsigned kZkrTextStepCounting = 9840;
constexpr unsigned kZkrTextStepOpen = 9841;
constexpr unsigned kZkrTextStepSanity = 9842;
constexpr unsigned kZkrTextStepTriggers = 9844;
constexpr unsigned kZkrTextStepEstimates = 9846;
constexpr unsigned kZkrTextStepIndividuals = 9847;
constexpr unsigned kZkrTextStepMarriages = 9848;
constexpr unsigned kZkrTextStepSummary = 9849;
constexpr unsigned kZkrTextStepExport = 9850;

// The stage's record, handed to its status dialog.
struct MungeRun {
  std::uint16_t size = 0;
  std::uint16_t tag = 0;
  HWND window = nullptr;
  WaitBoxInfo progress{};
  std::int32_t cancel = 0;
  std::uint16_t volume = 0;
  char list[512] = {};
  char done[512] = {};
  char temp[512] = {};
  char books_txt_log[512] = {};
  char books40[512] = {};
  char cd40[512] = {};
  char files50[512] = {};
  char options_text[512] = {};
  CdOptions options;
  char log_path[kMungePathSize] = {};
  char formats[kMungeFormatCount][kMungeFormatSize] = {};
  std::int32_t individuals = 0;
  std::uint16_t files = 0;
  std::uint16_t error_files = 0;
  std::uint16_t skipped = 0;
  std::uint16_t warnings = 0;
  std::uint16_t bogus_files = 0;
  std::int32_t timing_off = 1;
  std::uint16_t phase = 0;
  std::uint32_t phase_start = 0;
  std::uint32_t totals[kMungePhaseCount] = {};
  ZkrStageLog* log = nullptr;
};

// What every step of a submission receives.
struct MungeJob {
  std::uint16_t volume = 0;
  CdOptions options;
  char didit[kZkrPathSize] = {};  // the done-mark list
  char list[kMungePathSize] = {};
  std::int32_t list_at = 0;
  char work[kMungePathSize] = {};
  char temp[kMungePathSize] = {};
  char level28[kMungePathSize] = {};
  char level29[kMungePathSize] = {};
  char level30[kMungePathSize] = {};
  char books_txt_log[kMungePathSize] = {};
  char books40[kMungePathSize] = {};
  char cd40[kMungePathSize] = {};
  char files50[kMungePathSize] = {};
  std::uint16_t bogus_rate = 15;
  std::uint16_t fictional = 1;
  std::uint16_t animal = 1;
  std::uint16_t animal_percent = 50;
  std::int32_t max_size = 4194304;
  std::uint16_t min_inds = 20;
  std::uint16_t max_loop = 5;
  // The stage form: the export writes the oldest level under the submission's final name.
  bool level28_in_place = false;
  // The run's services, started before its first submission and closed after its last.
  BogonChecker bogons;
  TriggerChecker triggers;
  ZkrStandards standards;
  DateEstRules* estimates = nullptr;
  LocApprox matcher{};
  IndexFile index;
  ContentsFile contents;
  MungeRun* run = nullptr;  // none for ZkrMunge_ProcessFile
};

// The stage: 0 when the operator cancelled before the run, else the status dialog's result;
// *cancelled is the run's cancel flag.
int ZkrMunge_Stage(HWND parent, std::uint16_t options, std::int32_t* cancelled, ZkrStageLog* log);
INT_PTR ZkrMunge_DialogProc(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam);
void ZkrMunge_Run(HWND dialog);

// One file for the all-stages run: no dialog, no run log; the level paths name its three
// outputs; older: the submitted file was older than the oldest level written.
ZkrError ZkrMunge_ProcessFile(const char* path, const char* work, const char* level28,
                              const char* level29, const char* level30, int older);

// The settings of [Options] into the job.
void ZkrMunge_ReadSettings(MungeJob* job);
// The next entry of the list file into entry (kMungeListEntryMax + 1 bytes): false at the end.
// Separators (blanks, commas, semicolons, CR, LF) before an entry are skipped, the entry runs
// to the line's end, and entries that begin with '#' are comments.
bool ZkrMunge_ListNext(MungeJob* job, char* entry);
ZkrError ZkrMunge_ProcessList(MungeJob* job);
// The checks before the work; path (kMungePathSize bytes) becomes the working copy's.
ZkrError ZkrMunge_CheckFile(MungeJob* job, char* path);
ZkrError ZkrMunge_Save(MungeJob* job, char* path);
ZkrError ZkrMunge_FinishFile(MungeJob* job, const char* path, ZkrError result);
void ZkrMunge_Count(MungeRun* run, const CdOptions& options, ZkrError result);
void ZkrMunge_LogProblem(MungeRun* run, std::int32_t number, ZkrError error_class, bool warning);
void ZkrMunge_StatusSubmission(MungeRun* run, std::int32_t number, long individuals,
                               bool with_file);
void ZkrMunge_StatusStep(MungeRun* run, unsigned text_id);
void ZkrMunge_AddIndividuals(MungeRun* run, std::uint32_t count);
void ZkrMunge_PhaseStart(MungeRun* run, std::uint16_t phase);
void ZkrMunge_PhaseStop(MungeRun* run, std::uint16_t phase);
void ZkrMunge_LogTiming(MungeRun* run, std::int32_t number);
// 1 when Cancel has been pressed (the waiting messages handed on first).
bool ZkrMunge_PollCancel(MungeRun* run);

// The steps of one submission.
ZkrError ZkrMunge_ProcessSubmission(MungeJob* job, const char* path, ZkrStageLog* log,
                                    bool single_file, const char* level28, const char* level29,
                                    const char* level30, int older);
// Whether a class counts: bogus-data classes become warnings while their rejection is off.
ZkrError ZkrMunge_FilterResult(MungeJob* job, std::int32_t number, const char* path,
                               ZkrError error_class);
