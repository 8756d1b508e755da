// The IN stage: data entry of the submission disks that the LOAD stage loaded and labelled. The
// disks come one after another from the disk stack (the loader, a single drive fed by hand, or a
// folder of disk folders); for every submission on a disk the operator confirms or edits its
// record in the data entry dialog. The confirmed records go to the day's database file and into
// the submission's converted family file; then the disk's data files are deleted and the disk is
// relabelled from "loaded" (ZKRLOAD) to "entered" (ZKRIN). The disk information mode only shows
// what the next disk is.
//
// Every routine returns 0 or a production class; a class of severity 2 or more stops the disk,
// severity 4 the run.
#pragma once

#include <cstdint>

#include "app/production/zkr_customer_map.h"
#include "app/production/zkr_disk_stack.h"
#include "app/production/zkr_error.h"
#include "app/production/zkr_stage_log.h"
#include "app/production/zkr_submission.h"
#include "platform/win/types.h"

// Texts of the production string pack.
constexpr unsigned kZkrTextEntryNeedsDrive = 9097;   // the command-line option
constexpr unsigned kZkrTextEntryLabelUnread = 9098;  // the disk's path
constexpr unsigned kZkrTextEntryWrongDisk = 9099;    // first number, " (submitter's name)"
constexpr unsigned kZkrTextEntryNothingWaiting = 9534;
constexpr unsigned kZkrTextEntryFatal = 9536;        // wraps a message of severity 4
constexpr unsigned kZkrTextEntryDiskDone = 9537;     // first, last, label, status texts
constexpr unsigned kZkrTextEntryDiskCount = 9538;    // the number of submissions
constexpr unsigned kZkrTextEntryLaterVolume = 9539;  // the set's first number
constexpr unsigned kZkrTextEntryIsItBad = 9540;
constexpr unsigned kZkrTextEntryIsItGood = 9541;
constexpr unsigned kZkrTextEntryCheckBad = 9542;
constexpr unsigned kZkrTextEntryCheckGood = 9543;  // the label
constexpr unsigned kZkrTextEntryCheckNoLabel = 9544;
constexpr unsigned kZkrTextInfoRange = 9553;      // label, stage, first, last
constexpr unsigned kZkrTextInfoVolume = 9554;     // label, first, count
constexpr unsigned kZkrTextInfoOpenRange = 9555;  // label, stage, first, last
constexpr unsigned kZkrTextInfoBackup = 9556;     // label, volume number, date
constexpr unsigned kZkrTextInfoOther = 9557;      // label
constexpr unsigned kZkrTextInfoBad = 9558;
constexpr unsigned kZkrTextEntryNoMap = 9568;         // the map's file name
constexpr unsigned kZkrTextInfoBackupUnknown = 9575;  // label, "Unknown", date

// A disk range's "no number".
constexpr long kZkrNoRange = -2;

// The entry run over the stack at source (a drive, or with folder_mode a folder of disk folders).
// *killed is set when the run ended with KILLED (the operator's Exit Program on a folder stack).
// Returns the class that ended the run (0: every waiting disk was entered or the operator
// stopped; STACK_EMPTY: the operator's Exit, or no disk in a folder stack).
ZkrError ZkrEntry_Run(HWND owner, const char* source, bool folder_mode, ZkrStageLog* log,
                      bool* killed);

// Shows what the next disk is; 1 when it may be called again for a further disk, 0 to stop. A
// folder stack offers the same first folder again each time, so it answers 0 after one disk.
int ZkrEntry_DiskInfo(HWND owner, const char* source, bool folder_mode);

// Brings the next disk and settles with the operator whether it is bad (*bad_disk; left as it
// was with LOADING, when the answer and the disk check disagree). ask: show the request for a
// disk even for the automatic loader. 0, STACK_EMPTY (the operator's Exit), STACK_NO_DISK,
// LOADING or another class.
ZkrError ZkrEntry_NextDisk(HWND owner, DiskStack* stack, bool* bad_disk, bool ask);

// Enters the present disk: its submissions through the data entry dialog into *list, then the
// list appended to the database file. *status takes the OR of the entered records' statuses;
// *reject is cleared by a submission without status flags.
ZkrError ZkrEntry_ProcessDisk(HWND owner, DiskStack* stack, ZkrStageLog* log, HGLOBAL* list,
                              const CustomerMap* map, const char* database_path,
                              std::uint32_t* status, bool* reject, bool bad_disk, bool folder_mode);

// The disk's range from its label (first and last kZkrNoRange for none). A disk flagged bad has
// none; an unreadable label flags it bad. PROCESSED_NOT for a label that is no disk label,
// PROCESSED_ALREADY for an entered disk, MFBC_FILE_ORDER for a later volume of a multi-floppy set.
ZkrError ZkrEntry_DiskRange(DiskStack* stack, long* first, long* last, bool* open, bool* bad_disk);
// Every number of the range has its data file; usable submissions without flags also their
// converted family file (whose submitter stream, when there, must be readable) and received copy.
ZkrError ZkrEntry_CheckDisk(long first, long last, bool* any_unusable);
// Deletes the range's data files and relabels the disk as entered, unless the last record says
// the disk is bad; asks for the right disk while another one is in the drive.
ZkrError ZkrEntry_FinishDisk(DiskStack* stack, long first, long last, bool open,
                             const SubmissionRecord* last_record);
// The disk's summary message (nothing without a range or for MFBC_FILE_ORDER).
void ZkrEntry_DiskSummary(HWND owner, DiskStack* stack, long first, long last, std::uint32_t status,
                          ZkrError result);
// A record without any contact text takes the previous record's; the mailing and customer id
// always come from the previous record.
void ZkrEntry_CopyContact(SubmissionRecord* record, const SubmissionRecord* previous);
