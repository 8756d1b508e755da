// The load of one submission, the step of the automatic load that every submitted file of a disk
// goes through: the received copy is copied into the family-file folder and prepared in this
// process, the submission's record is completed from the stack and the disk (mailing, primary,
// sizes, the file's name and the disk's), the disk's submitter information fills what the file
// left empty, and the data file and the submitter stream are written. A submission that fails
// leaves the production folders: its files go to the problem folder (the too-new folder for a
// file of a newer program) with its data file.
//
// The automatic load's state (`AutoLoadState`) lives here, below the stage that owns it, since
// every routine of the load works on it.
#pragma once

#include <cstdint>
#include <string>

#include "app/production/zkr_disk_stack.h"
#include "app/production/zkr_error.h"
#include "app/production/zkr_files.h"
#include "app/production/zkr_stage_log.h"
#include "app/production/zkr_submission.h"
#include "platform/win/types.h"

constexpr std::uint16_t kAutoLoadTag = 0x4150;

// Texts of the production string pack.
constexpr unsigned kZkrTextMainWindowOpen = 9532;
constexpr unsigned kZkrTextExtraIgnored = 9599;  // the status text of flag E

// The automatic load's state: owned by AutoLoad_Run, hung into its dialog.
struct AutoLoadState {
  std::uint16_t size = sizeof(AutoLoadState);
  std::uint16_t tag = kAutoLoadTag;
  HWND window = nullptr;
  std::int32_t mailing = -1;  // -1 not yet chosen, 0 unsolicited
  DiskStack stack{};
  char source_path[kZkrPathSize] = {};  // emptied once the stack is open
  std::int32_t folder_source = 0;       // the stack is a folder of disk folders
  std::int32_t reload = 0;              // [Options] ZKRload_Reload
  std::int32_t ignore_extra = 0;        // [Options] ZKRload_IgnoreExtra
  std::int32_t first_number = -1;       // first number given out in this run
  std::int32_t last_number = -1;        // last number loaded in this run
  ZkrStageLog* stage_log = nullptr;
  std::int32_t kill = 0;  // the operator confirmed the kill
  // The current disk's line of the list: its numbers and when it started.
  std::int32_t disk_first = -1;
  std::int32_t disk_last = -1;
  std::int64_t disk_start = 0;
  std::int32_t rejected = 0;  // disks rejected in this run
};

// Folder + number text + extension (with or without its dot; empty: none).
std::string AutoLoad_NumberPath(const std::string& folder, long number, const char* extension);
// The extension of a path without its dot; empty when the name has none.
std::string AutoLoad_Extension(const char* path);

// The present disk's name: its folder's, or the loader's disk's volume label as "NAME.EXT".
std::string AutoLoad_DiskName(AutoLoadState* state);

// One submission of the disk, with a record started for its number; the class it ended with
// (0: loaded). path is the submitted file on the disk.
ZkrError AutoLoad_LoadSubmission(AutoLoadState* state, bool extra_ignored, SubmissionRecord* record,
                                 bool multi_floppy, const char* path, bool first_entry);
// The database preparation of the copy in the family-file folder, in this process.
ZkrError AutoLoad_Prepare(AutoLoadState* state, const char* family_path);
// The submitter information file's values into the record's empty contact fields.
ZkrError AutoLoad_MergeSubmitterInfo(SubmissionRecord* record, const char* path);
// Leaves a loaded submission where it is (class 0 and all its files there) or moves every file
// of its number into the problem or too-new folder; the class it ended with.
ZkrError AutoLoad_FinishSubmission(AutoLoadState* state, SubmissionRecord* record,
                                   const char* source_path, ZkrError error_class);
