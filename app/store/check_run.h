// The file checker's run: the passes in their order inside the progress box, the second sweep
// that reports duplicated block references, the restarts of a repair run after an error, and
// the two log-file forms the production tools and test tools use. The dialogs and the auto
// fixer that sit on top of a run are in app/records/record_check_dialog.h.
//
// Passes, with their shares of the progress bar (repair / without repair):
//   1  0-2     0-2     Check_Header, then FactLabel_CheckList            (CheckHooks)
//   2  3-33    3-31    the individual pass, Ind_CheckAll                  (CheckHooks)
//   3  34-63   32-63   Aux_CheckAll: attachment rings and marriages       (CheckHooks per block)
//   4  64-74   64-74   Style_CheckAllEntry: the property sets             (CheckHooks)
//   5  -       75-86   KsReport_Rebuild: the Kithseek report              (CheckHooks)
//   6  75-100  87-100  ObjStore_CheckAll: the object storage (object_check.h)
//
// Errors: an error a pass raises comes back to the run. Without repair, or in the last pass, an
// error below level 5 ends the run with 0 and any other is passed on. In repair mode before the
// last pass an error above level 5 is passed on; any other is cleared and the passes start again
// (at most kCheckMaxRestarts times), each skipping, by the journal, what it finished.
#pragma once

#include <cstdint>

#include "platform/win/types.h"

struct CheckContext;
struct FamilyFile;

constexpr unsigned kStringCheckProgress = 4206;
constexpr unsigned kStringCheckCaption = 4432;
constexpr unsigned kStringCheckNoJournal = 4436;
constexpr int kCheckMaxRestarts = 50;

// Without repair: 1 when no message was logged, else 0 (0 also when an error stopped it). In
// repair mode: 1 when the passes ran to their end, 0 when the journal cannot be made or an error
// stopped it.
int Check_Run(CheckContext* context);

// The header pass: the preferences check (CheckHooks, from 60000), the unused entries of the
// style-set table (61000 + entry, and 61500 for a revert copy of one) and the reserved bytes of
// GENERAL.DB from 4970 on (62000 + the byte's index there); repair mode clears them.
void Check_Header(CheckContext* context);
// The attachment and marriage pass over every block of AUX.DB (journal letter A).
void Aux_CheckAll(CheckContext* context);

// A run without repair whose messages go to a new log at path (none: no output, only the
// result). A log that cannot be created raises 512 with Retry. The log is deleted when the run
// found nothing and it is empty.
int Check_OpenLog(FamilyFile* file, const char* path);
// The same in repair mode, writing to an existing log: when the first run succeeds but logged
// messages it runs once more. The log is deleted when it was empty after the first run and the
// result is success.
int Check_FixWithLog(FamilyFile* file, const char* path);
