// The automatic load, the work of the LOAD stage: the disks of a stack (the disk loader's, or a
// folder of disk folders) are taken one after the other; every submitted file on a disk gets a
// submission number, is copied into the production folders and loaded as a submission, and the
// disk goes to the accepted or the rejected bin with a label that names its numbers. A backup
// spread over several floppies is gathered from consecutive disks, its volume 1 last. Progress
// shows in the dialog ZKRDlgAutoEntry, whose Kill button stops the run between steps.
#pragma once

#include <cstdint>

#include "app/production/zkr_multivolume.h"
#include "app/production/zkr_stage_log.h"
#include "app/production/zkr_subload.h"
#include "app/production/zkr_utilities.h"
#include "platform/win/dialog.h"
#include "platform/win/types.h"

constexpr UINT kAutoLoadRunMessage = 2024;
constexpr int kAutoLoadList = 100;
constexpr int kAutoLoadStarted = 101;
constexpr int kAutoLoadProcessed = 102;
constexpr int kAutoLoadWorking = 103;
constexpr int kAutoLoadSince = 104;

// Kinds of a disk's files in the table's byte column.
constexpr std::uint8_t kAutoLoadSubmission = 0;
constexpr std::uint8_t kAutoLoadInfo = 1;
constexpr std::uint8_t kAutoLoadExtra = 2;

// Texts of the production string pack.
constexpr unsigned kZkrTextZippedExtension = 9050;
constexpr unsigned kZkrTextSubmissionExtensions = 9052;  // ";EXT;EXT;...;"
constexpr unsigned kZkrTextLoadedRange = 9525;
constexpr unsigned kZkrTextStackStopped = 9526;
constexpr unsigned kZkrTextSetStopped = 9527;
constexpr unsigned kZkrTextSetAdvice = 9528;
constexpr unsigned kZkrTextSetVolumesRead = 9529;
constexpr unsigned kZkrTextAskKill = 9530;
constexpr unsigned kZkrTextDriveEmptyStop = 9574;
constexpr unsigned kZkrTextStartedAt = 9584;
constexpr unsigned kZkrTextProcessed = 9585;
constexpr unsigned kZkrTextWorkingOn = 9586;
constexpr unsigned kZkrTextSince = 9587;
constexpr unsigned kZkrTextListLine = 9588;
constexpr unsigned kZkrTextReadingDisk = 9589;
constexpr unsigned kZkrTextLoadingSubmission = 9590;
constexpr unsigned kZkrTextStatusNone = 9591;
constexpr unsigned kZkrTextStatusStopped = 9607;
constexpr unsigned kZkrTextIdenticalFile = 9624;
constexpr unsigned kZkrTextLoadLog = 9626;  // the LOAD stage's log, beside its summary

// One stack: 1 when the run ended with a class of severity below 4, else 0; *stop receives the
// kill (or a KILLED that ended the run).
int AutoLoad_Run(HWND parent, const char* source_path, bool folder_source, ZkrStageLog* log,
                 int* stop);
INT_PTR AutoLoad_DialogProc(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam);

// The kill flag, after letting the waiting messages run while it is clear.
bool AutoLoad_KillRequested(AutoLoadState* state);

ZkrError AutoLoad_LoadDisk(AutoLoadState* state);
ZkrError AutoLoad_CheckDisk(AutoLoadState* state);
bool AutoLoad_IsMultiFloppyDisk(AutoLoadState* state, ZkrError* error_class, ZkrFileTable* list,
                                MfbcVolumeInfo* info);
ZkrError AutoLoad_ClassifyFiles(AutoLoadState* state, ZkrFileTable* list, std::uint32_t* count);
ZkrError AutoLoad_ReserveNumbers(AutoLoadState* state, unsigned count, long* first);
ZkrError AutoLoad_CopyFiles(AutoLoadState* state, ZkrFileTable* list, long first, long last);
ZkrError AutoLoad_FinishDisk(AutoLoadState* state, long first, long last, ZkrError error_class,
                             bool relabel);
ZkrError AutoLoad_LoadMultiFloppy(AutoLoadState* state, ZkrFileTable* list,
                                  const MfbcVolumeInfo* info, long first, int* volumes,
                                  std::int32_t* size);

// The LOAD stage after its start-up: the production folders checked, the stage log ZKRLOAD opened
// with its file, the sequence file checked, and one stack after the other loaded until a run
// fails, is killed or the operator ends it; the end and summary lines. -1 when a production
// folder is missing, else the failure code (0, or 1 for a stopped or killed load).
int ZkrLoad_Stage(const char* source_path, bool folder_source);

// Test seam: the pauses of the operator's signals and beeps (0.25 s and 0.5 s).
void autoload_set_signal_pause(double seconds);
