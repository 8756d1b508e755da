/*
 * Enters the submitter data of disks that were loaded before, one disk of a stack after the other.
 * ZkrEntry_Run opens the stack, takes each disk through ZkrEntry_NextDisk and hands it to
 * ZkrEntry_ProcessDisk, whose EntryDisk reads the number range from the label, checks the
 * production files, shows a dialog per submission and finishes the disk. The records collect in a
 * global memory list that is appended to the day's file once per disk and then freed. Failures
 * travel as ZkrError classes: entry_raise leaves the enclosing Zkr_Run, which returns the class.
 * ZkrEntry_DiskInfo is separate and just reports what a disk is.
 */
#include "app/production/stage/zkr_entry.h"

#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>

#include "app/production/stage/zkr_stage_run.h"
#include "app/production/zkr_database_file.h"
#include "app/production/zkr_entry_dialogs.h"
#include "app/production/zkr_files.h"
#include "app/production/zkr_folders.h"
#include "app/production/zkr_guards.h"
#include "app/production/zkr_strings.h"
#include "app/production/zkr_submitter.h"
#include "app/production/zkr_text.h"
#include "platform/win/cursor.h"
#include "platform/win/drives.h"
#include "platform/win/global_memory.h"
#include "platform/win/message_box.h"
#include "wrapper/date_packed.h"
#include "wrapper/ini.h"

namespace {

constexpr const char* kEntryStageCaption = "Zorvane Data Entry";

// The caller passes its own __LINE__, because taken in here it would name this helper for every
// failure.
[[noreturn]] void entry_raise(ZkrError error_class, int line) {
  Zkr_Error(error_class, __FILE__, line);
}

// Raises a result of severity `from` or more.
void entry_raise_from(ZkrError result, int from, int line) {
  // The threshold decides what a call site tolerates: with `from` 2 a result of severity 1 passes
  // and the caller goes on, with `from` 1 it is raised.
  if (Zkr_ErrorSeverity(result) >= from) entry_raise(result, line);
}

int entry_box(HWND owner, const std::string& text, UINT type) {
  return MessageBox(owner, text.c_str(), kEntryStageCaption, type);
}

// A class's message as the stage shows it: wrapped by text 9536 from severity 4.
std::string entry_class_message(ZkrError error_class, UINT* icon) {
  // Both branches below set *icon, so a caller can combine it with its button flags whatever the
  // class is.
  char text[kZkrTextSize];
  Zkr_ErrorText(error_class, text);
  if (Zkr_ErrorSeverity(error_class) >= 4) {
    *icon = MB_ICONHAND;
    return ZkrStage_Format(kZkrTextEntryFatal, text);
  }
  *icon = MB_ICONEXCLAMATION;
  return text;
}

// The message of a disk's failure in an OK/Cancel entry_box; true for Cancel.
bool entry_show_failure(HWND owner, ZkrError error_class) {
  UINT icon = 0;
  const std::string text = entry_class_message(error_class, &icon);
  // ZkrEntry_Run ends its loop on Cancel, while ZkrEntry_ProcessDisk ignores the answer and
  // returns the class.
  return entry_box(owner, text, MB_OKCANCEL | icon) == IDCANCEL;
}

// A kind-10 line; a log without a file takes none (and its refusal must not replace the
// remembered reference of the class being reported).
void entry_log_error(ZkrStageLog* log, ZkrError error_class, long code) {
  if (log != nullptr && log->path[0] != '\0') entry_log_error(log, error_class, code);
}

// The wait cursor while a disk is read, restored on every way out.
struct EntryWaitCursor {
  // SetCursor returns the cursor it replaces, so this one initializer both shows the wait cursor
  // and remembers what the destructor puts back.
  HCURSOR before = SetCursor(LoadCursor(nullptr, IDC_WAIT));
  ~EntryWaitCursor() { SetCursor(before); }
};

// The disk's submitter information block, freed on every way out.
struct EntryInfoBlock {
  HGLOBAL block = nullptr;
  ~EntryInfoBlock() { release(); }
  // Clearing the handle lets enter() free the block early without the destructor freeing it a
  // second time.
  void release() {
    if (block != nullptr) GlobalFree(block);
    block = nullptr;
  }
};

// Data files lie in one folder for all numbers, which is why entry_data_waiting can find any of
// them with a single pattern.
std::string entry_data_path(long number) {
  return ZkrFolder_Sub1() + ZkrStage_Stem(number) + Zkr_String(kZkrTextDataExtension);
}

// The folder is derived from the number, so the path has to be built anew for each submission of a
// disk.
std::string entry_converted_path(long number) {
  return ZkrFolder_Group2(number) + ZkrStage_Stem(number) + ".GVX";
}

// Whether a data file waits in the data folder.
bool entry_data_waiting() {
  const std::string pattern = ZkrFolder_Sub1() + "*" + Zkr_String(kZkrTextDataExtension);
  return Zkr_FindFile(pattern.c_str(), nullptr) != 0;
}

// ZkrEntry_DiskSummary masks these flags out of the disk's combined status before it asks for the
// status texts.
constexpr std::uint32_t kEntrySummaryLeftOut =
    kSubStatusOtherUnusable | kSubStatusIncomplete | kSubStatusComment;

// The disk entry inside ZkrEntry_ProcessDisk; its own failures get the disk summary.
struct EntryDisk {
  // ZkrEntry_ProcessDisk fills the members from here to folder_mode by position, so a member added
  // or moved among them must be matched in that initializer.
  HWND owner;
  DiskStack* stack;
  ZkrStageLog* log;
  HGLOBAL* list;
  const CustomerMap* map;
  std::uint32_t* status;
  bool* reject;
  // A copy of the caller's flag that ZkrEntry_DiskRange can still set when the label cannot be
  // read; ZkrEntry_ProcessDisk looks at it after run().
  bool bad_disk;
  bool folder_mode;
  long first = kZkrNoRange;
  long last = kZkrNoRange;
  // Taken from the disk's label and handed to ZkrEntry_FinishDisk, so that the new label keeps the
  // same open mark.
  bool open = false;
  std::uint32_t flagged = 0;  // records entered with status flags
  // The operator left the disk with Exit Program: it is given back unentered, its files and
  // label as they were, and so none of its records goes into the day's file either; they go in
  // once, when the disk is given again and entered whole.
  bool exited = false;

  // Both ends of the range count: 120 to 124 gives 124 - 120 + 1 = 5. Without a range the count is
  // 0, since kZkrNoRange is a marker and not a number to calculate with.
  std::uint32_t disk_count() const {
    return first == kZkrNoRange ? 0 : static_cast<std::uint32_t>(last - first + 1);
  }

  // A class raised in enter() gets its summary, log line and counts here; a class that enter()
  // returns normally is passed on untouched. The information block is declared outside the Zkr_Run
  // body, so it is freed after either outcome.
  ZkrError run() {
    EntryInfoBlock info;
    ZkrError result = kZkrNone;
    const ZkrError failed = Zkr_Run(kZkrUnknown, nullptr, [&] { result = enter(&info); });
    if (failed != kZkrNone) {
      ZkrEntry_DiskSummary(owner, stack, first, last, *status, failed);
      entry_log_error(log, failed, first == kZkrNoRange ? 0 : first);
      ZkrStageLog_AddCounts(log, flagged, disk_count(), 0, 0);
      return failed;
    }
    return result;
  }

  ZkrError enter(EntryInfoBlock* info) {
    const bool master = Ini_GetBool("Options", "ZKRin_Master", 0) != 0;
    bool any_unusable = false;
    {
      // The inner scope ends the wait cursor before the first dialog opens. The whole range is
      // checked here too, so a missing file stops the disk before the operator has typed anything.
      EntryWaitCursor wait;
      entry_raise_from(ZkrEntry_DiskRange(stack, &first, &last, &open, &bad_disk), 1, __LINE__);
      entry_raise_from(ZkrEntry_CheckDisk(first, last, &any_unusable), 2, __LINE__);
      // The block is read once, for the first number, and its handle is lent by address to every
      // dialog of the disk.
      if (first != kZkrNoRange) info->block = ZkrData_LoadInfoText(first);
    }
    SubmissionRecord previous;
    // Initialized although nothing was entered yet: if every number is skipped by a severity 1
    // result, ZkrEntry_FinishDisk still reads this record.
    ZkrData_Init(&previous, kZkrNoRange);
    for (long number = first; first != kZkrNoRange && number <= last; ++number) {
      // Kind 8 is written before a submission is entered and kind 9 after it. A severity 1 answer
      // here skips the number without a dialog, and `previous` stays the last record entered.
      const ZkrError logged = ZkrStageLog_Write(log, 8, number);
      if (Zkr_ErrorSeverity(logged) == 1) continue;
      entry_raise_from(logged, 2, __LINE__);
      SubmissionRecord record;
      ZkrData_Init(&record, number);
      if (!bad_disk) {
        const ZkrError read = ZkrData_Read(entry_data_path(number).c_str(), &record);
        if (Zkr_ErrorSeverity(read) == 1) continue;
        entry_raise_from(read, 2, __LINE__);
        // *reject starts true in ZkrEntry_Run, so a single submission without status flags is
        // enough to send the disk to the accepted side.
        if (record.status == 0) *reject = false;
      }
      if (master) {
        // In master mode each record is marked primary and takes no contact data from its
        // predecessor.
        record.primary = 'Y';
      } else if (number != first) {
        ZkrEntry_CopyContact(&record, &previous);
      }
      // One unusable submission marks its usable neighbours: of three submissions with the second
      // unusable, the first and third get kSubStatusOtherUnusable and the second keeps its own
      // status.
      if (any_unusable && !ZkrData_IsUnusable(record.status)) {
        record.status |= kSubStatusOtherUnusable;
      }
      // Result 0 means the operator left the dialog. In folder mode that ends as kZkrKilled;
      // otherwise the disk returns kZkrNone with `exited` set, before any data file is deleted or
      // the label changed.
      if (ZkrEntry_RunDialog(owner, &record, &info->block, first, map) == 0) {
        *reject = true;
        if (folder_mode) {
          ZkrStageLog_Write(log, kZkrLogDate, number);
          return kZkrKilled;
        }
        exited = true;
        return kZkrNone;
      }
      *status |= record.status;
      previous = record;
      if (record.status != 0) ++flagged;
      // Records are just collected here; ZkrEntry_ProcessDisk writes them to the day's file after
      // the whole disk went through.
      entry_raise_from(ZkrDb_AddRecord(list, &record), 1, __LINE__);
      const ZkrError added = ZkrStageLog_Write(log, 9, number);
      if (Zkr_ErrorSeverity(added) == 1) continue;
      entry_raise_from(added, 2, __LINE__);
      if (bad_disk || (record.status & kSubStatusDiskBad) != 0) break;
      const std::string converted = entry_converted_path(number);
      // A submission with status flags may have no converted file at all.
      if (Zkr_Exists(converted.c_str()) &&
          SubmitterStream_FileHasStream(converted.c_str()) == kZkrSubmitMissing) {
        // Reached when the converted file has no submitter stream yet; a stream that is already
        // there is left as it is.
        entry_raise_from(SubmitterStream_WriteFile(converted.c_str(), &record, true), 1, __LINE__);
      }
      // Tells the operator after the first dialog that more follow: a disk with 101 to 103
      // announces 3.
      if (number == first && last > first) {
        entry_box(owner, ZkrStage_Format(kZkrTextEntryDiskCount, last - first + 1),
                  MB_OK | MB_ICONINFORMATION);
      }
    }
    // Must follow the loop, because it deletes the data files that the loop reads.
    entry_raise_from(ZkrEntry_FinishDisk(stack, first, last, open, &previous), 2, __LINE__);
    info->release();
    ZkrStageLog_AddCounts(log, flagged, disk_count(), 0, 0);
    const ZkrError result = bad_disk ? kZkrDiskBad : kZkrNone;
    ZkrEntry_DiskSummary(owner, stack, first, last, *status, result);
    return result;
  }
};

}  // namespace

// Contact data is taken over as a whole or not at all: if a record has just its phone filled in,
// the other ten fields stay blank rather than mixing two people. The customer key goes with the
// contact fields, while mailing and customer_id come from the previous record in either case.
void ZkrEntry_CopyContact(SubmissionRecord* record, const SubmissionRecord* previous) {
  using Text = char(SubmissionRecord::*)[kSubTextSize];
  // The member pointer type fixes the array size at kSubTextSize, so a field of another length
  // does not compile here and the memcpy below stays within bounds.
  constexpr Text kContact[] = {
      &SubmissionRecord::last_name, &SubmissionRecord::first_name, &SubmissionRecord::middle_name,
      &SubmissionRecord::address1,  &SubmissionRecord::address2,   &SubmissionRecord::city,
      &SubmissionRecord::state,     &SubmissionRecord::zip,        &SubmissionRecord::country,
      &SubmissionRecord::phone,     &SubmissionRecord::email};
  bool empty = true;
  for (const Text text : kContact) empty = empty && (record->*text)[0] == '\0';
  if (empty) {
    for (const Text text : kContact) std::memcpy(record->*text, previous->*text, kSubTextSize);
    std::memcpy(record->customer_key, previous->customer_key, kSubTextSize);
  }
  record->mailing = previous->mailing;
  record->customer_id = previous->customer_id;
}

// Tells from the label whether the disk is due for entry. The range is stored in the last step, so
// a refusal or a bad disk leaves kZkrNoRange, which the callers test before they use the numbers.
ZkrError ZkrEntry_DiskRange(DiskStack* stack, long* first, long* last, bool* open, bool* bad_disk) {
  *first = *last = kZkrNoRange;
  *open = false;
  if (*bad_disk) return kZkrNone;
  char label[kStackLabelSize];
  // An unreadable label counts as a bad disk and not as a failure, hence kZkrNone with the flag
  // set.
  if (DiskStack_GetLabel(stack, label) != kZkrNone) {
    *bad_disk = true;
    return kZkrNone;
  }
  long from = 0, to = 0;
  bool is_open = false;
  const char* stage = nullptr;
  if (!ZkrLabel_Parse(label, &from, &to, &is_open, &stage)) {
    Zkr_SetErrorText(kZkrProcessedNot, label);
    return kZkrProcessedNot;
  }
  // A disk of this stage is no entry point of its own. ZkrEntry_Run turns the class into success
  // and accepts the disk, so the run goes on to the next one.
  if (std::strcmp(stage, "MFBC") == 0) {
    entry_box(nullptr, ZkrStage_Format(kZkrTextEntryLaterVolume, ZkrStage_Stem(from).c_str()),
              MB_OK | MB_ICONINFORMATION);
    Zkr_SetErrorText(kZkrMfbcFileOrder, label);
    return kZkrMfbcFileOrder;
  }
  // This is the stage name that ZkrEntry_FinishDisk writes, so a disk given a second time stops
  // here.
  if (std::strcmp(stage, "ZKRIN") == 0) {
    Zkr_SetErrorText(kZkrProcessedAlready, label);
    return kZkrProcessedAlready;
  }
  *first = from;
  *last = to;
  *open = is_open;
  return kZkrNone;
}

// Goes through the range without changing anything. What a number needs depends on its status: all
// need a readable data file, and those with status 0 also need the converted and the received
// file.
ZkrError ZkrEntry_CheckDisk(long first, long last, bool* any_unusable) {
  *any_unusable = false;
  if (first == kZkrNoRange) return kZkrNone;
  return Zkr_Run(kZkrDatMissing, nullptr, [&] {
    for (long number = first; number <= last; ++number) {
      const std::string data = entry_data_path(number);
      SubmissionRecord record;
      // Stricter than the reading in enter(), which skips a number on severity 1: here any result
      // but kZkrNone fails the disk.
      if (!Zkr_Exists(data.c_str()) || ZkrData_Read(data.c_str(), &record) != kZkrNone) {
        Zkr_SetErrorText(kZkrDatMissing, data.c_str());
        entry_raise(kZkrDatMissing, __LINE__);
      }
      if (ZkrData_IsUnusable(record.status)) {
        *any_unusable = true;
        continue;
      }
      // Submissions with other status flags may lack the files checked below.
      if (record.status != 0) continue;
      const std::string converted = entry_converted_path(number);
      if (!Zkr_Exists(converted.c_str())) {
        Zkr_SetErrorText(kZkrOutMissing, converted.c_str());
        entry_raise(kZkrOutMissing, __LINE__);
      }
      // A file without a stream yet takes the entered record; one it has must be readable.
      const ZkrError stream = SubmitterStream_FileHasStream(converted.c_str());
      if (stream != kZkrSubmitMissing) entry_raise_from(stream, 1, __LINE__);
      // The received file may have any extension, so a pattern is searched instead of one name.
      const std::string received = ZkrFolder_Group3(number) + ZkrStage_Stem(number) + ".*";
      if (Zkr_FindFile(received.c_str(), nullptr) == 0) {
        Zkr_SetErrorText(kZkrOrigMissing, received.c_str());
        entry_raise(kZkrOrigMissing, __LINE__);
      }
    }
  });
}

// Deletes the data files of the whole range, including numbers that were skipped, and then
// relabels the disk. A failed deletion returns before the label is touched, so the disk keeps its
// old stage.
ZkrError ZkrEntry_FinishDisk(DiskStack* stack, long first, long last, bool open,
                             const SubmissionRecord* last_record) {
  if (first == kZkrNoRange) return kZkrNone;
  for (long number = first; number <= last; ++number) {
    const ZkrError deleted = Zkr_DeleteFile(entry_data_path(number).c_str());
    if (Zkr_ErrorSeverity(deleted) >= 1) return deleted;
  }
  if ((last_record->status & kSubStatusDiskBad) != 0) return kZkrNone;
  // The operator may have changed the disk during the dialogs, so the label is read again until it
  // matches. The boxes offer just OK, and the loop ends only with the right disk in place.
  for (;;) {
    char label[kStackLabelSize];
    long from = 0, to = 0;
    const char* stage = nullptr;
    if (DiskStack_GetLabel(stack, label) != kZkrNone) {
      const char* path = DiskStack_CurrentPath(stack);
      entry_box(nullptr, ZkrStage_Format(kZkrTextEntryLabelUnread, path != nullptr ? path : ""),
                MB_OK | MB_ICONHAND);
      continue;
    }
    const bool parsed = ZkrLabel_Parse(label, &from, &to, nullptr, &stage);
    // The last number is not compared for an MFBC label, because such a disk of the same first
    // number gets its own message below instead of the wrong-disk one.
    if (!parsed || from != first || (std::strcmp(stage, "MFBC") != 0 && to != last)) {
      // The submitter's name as far as the record has one, its parts one blank apart.
      std::string name;
      for (const char* part :
           {last_record->first_name, last_record->middle_name, last_record->last_name}) {
        if (part[0] == '\0') continue;
        // Empty parts are skipped together with their blank: with no middle name the result has
        // one blank between first and last name, not two.
        name += (name.empty() ? "" : " ") + std::string(part);
      }
      const std::string whose = name.empty() ? "" : " (" + name + ")";
      entry_box(nullptr,
                ZkrStage_Format(kZkrTextEntryWrongDisk, ZkrStage_Stem(first).c_str(),
                                whose.c_str()),
                MB_OK | MB_ICONEXCLAMATION);
      continue;
    }
    if (std::strcmp(stage, "MFBC") == 0) {
      entry_box(nullptr, ZkrStage_Format(kZkrTextEntryLaterVolume, ZkrStage_Stem(first).c_str()),
                MB_OK | MB_ICONEXCLAMATION);
      continue;
    }
    break;
  }
  char label[kStackLabelSize];
  // The range and the open mark stay as they were; the new stage name alone makes
  // ZkrEntry_DiskRange refuse the disk next time.
  if (!ZkrLabel_Make(label, first, last, open, "ZKRIN")) return kZkrDiskCantVolume;
  return DiskStack_SetLabel(stack, label);
}

void ZkrEntry_DiskSummary(HWND owner, DiskStack* stack, long first, long last, std::uint32_t status,
                          ZkrError result) {
  char label[kStackLabelSize] = "";
  // For a bad disk or a class of severity 4 and up the label is not read and appears empty in the
  // text.
  if (result != kZkrDiskBad && Zkr_ErrorSeverity(result) < 4) DiskStack_GetLabel(stack, label);
  // Without a range there is nothing to sum up, and for a later volume ZkrEntry_DiskRange has
  // already shown a message.
  if (first == kZkrNoRange || result == kZkrMfbcFileOrder) return;
  const std::string texts = ZkrDb_StatusTexts(status & ~kEntrySummaryLeftOut);
  entry_box(owner,
            ZkrStage_Format(kZkrTextEntryDiskDone, ZkrStage_Stem(first).c_str(),
                         ZkrStage_Stem(last).c_str(), label, texts.c_str()),
            MB_OK | MB_ICONINFORMATION);
}

// Keeps apart how a request ends: kZkrStackEmpty when the operator gives no further disk,
// kZkrStackNoDisk when the stack had none, kZkrLoading when the disk should be given again, and
// kZkrNone with *bad_disk set when it can be entered. With `ask` the dialog appears even for an
// automatic loader.
ZkrError ZkrEntry_NextDisk(HWND owner, DiskStack* stack, bool* bad_disk, bool ask) {
  int button = kEntryDiskOk;
  if (DiskStack_UsesLoader(stack) && (ask || !DiskStack_IsAutomatic(stack))) {
    button = ZkrEntry_RequestDisk(owner);
    if (button != kEntryDiskOk && button != kEntryDiskBad) return kZkrStackEmpty;
  }
  const ZkrError next = DiskStack_Next(stack, 'L');
  // Renamed so that the caller does not take an empty stack for the operator's wish to stop.
  if (next == kZkrStackEmpty) return kZkrStackNoDisk;
  if (Zkr_ErrorSeverity(next) >= 2) return next;
  ZkrError check = kZkrNone;
  {
    EntryWaitCursor wait;
    check = DiskStack_TestDisk(stack, true);
  }
  // Other classes go back to the caller, who may accept some; ZkrEntry_DiskInfo does so for a
  // write-protected disk.
  if (check != kZkrNone && check != kZkrDiskBad) return check;
  const bool checked_bad = check == kZkrDiskBad;
  const bool said_bad = button == kEntryDiskBad;
  // Operator and check agree, so no question is needed. When no dialog was shown the button still
  // reads OK, so a disk found bad then leads to the question below.
  if (checked_bad == said_bad) {
    *bad_disk = checked_bad;
    return kZkrNone;
  }
  if (checked_bad) {
    if (entry_box(owner, Zkr_String(kZkrTextEntryIsItBad), MB_YESNO | MB_ICONQUESTION) == IDYES) {
      *bad_disk = true;
      return kZkrNone;
    }
    entry_box(owner, Zkr_String(kZkrTextEntryCheckBad), MB_OK | MB_ICONEXCLAMATION);
    return kZkrLoading;
  }
  if (entry_box(owner, Zkr_String(kZkrTextEntryIsItGood), MB_YESNO | MB_ICONQUESTION) != IDYES) {
    *bad_disk = false;
    return kZkrNone;
  }
  char label[kStackLabelSize];
  if (DiskStack_GetLabel(stack, label) != kZkrNone ||
      !ZkrLabel_Parse(label, nullptr, nullptr, nullptr, nullptr)) {
    entry_box(owner, Zkr_String(kZkrTextEntryCheckNoLabel), MB_OK | MB_ICONEXCLAMATION);
  } else {
    entry_box(owner, ZkrStage_Format(kZkrTextEntryCheckGood, label), MB_OK | MB_ICONEXCLAMATION);
  }
  return kZkrLoading;
}

// Enters one disk and appends its records. Failures are shown here, except the classes listed at
// the end, and the class is returned so that ZkrEntry_Run can accept or reject the disk.
ZkrError ZkrEntry_ProcessDisk(HWND owner, DiskStack* stack, ZkrStageLog* log, HGLOBAL* list,
                              const CustomerMap* map, const char* database_path,
                              std::uint32_t* status, bool* reject, bool bad_disk,
                              bool folder_mode) {
  const ZkrError failed = Zkr_Run(kZkrUnknown, nullptr, [&] {
    EntryDisk entry{owner, stack, log, list, map, status, reject, bad_disk, folder_mode};
    const ZkrError result = entry.run();
    if (entry.bad_disk && result != kZkrKilled) {
      entry_log_error(log, kZkrDiskBad, entry.first == kZkrNoRange ? 0 : entry.first);
      entry_raise(kZkrDiskBad, __LINE__);
    }
    // Severity 2 and up stops before the append. A class of severity 1 still has its records
    // written and is raised afterwards.
    if (result != kZkrKilled && result != kZkrLoading) entry_raise_from(result, 2, __LINE__);
    if (result != kZkrKilled && !entry.exited) {
      entry_raise_from(ZkrDb_AppendFile(database_path, *list), 1, __LINE__);
    }
    if (result != kZkrNone) entry_raise(result, __LINE__);
  });
  if (failed != kZkrNone && failed != kZkrKilled && failed != kZkrLoading &&
      failed != kZkrStackEmpty && failed != kZkrStackInternal) {
    entry_show_failure(owner, failed);
  }
  return failed;
}

// Runs until no data file waits, the operator stops, the stack is no longer fine or a class of
// severity 4 appears. *killed may be null; otherwise it is cleared first, so it is valid on early
// failures too.
ZkrError ZkrEntry_Run(HWND owner, const char* source, bool folder_mode, ZkrStageLog* log,
                      bool* killed) {
  if (killed != nullptr) *killed = false;
  DiskStack stack{};
  CustomerMap map;
  HGLOBAL list = nullptr;
  ZkrError last_result = kZkrNone;
  bool stack_open = false;
  const ZkrError failed = Zkr_Run(kZkrUnknown, nullptr, [&] {
    entry_raise_from(DiskStack_Open(&stack, source, folder_mode, owner), 2, __LINE__);
    stack_open = true;
    char database[kZkrPathSize];
    entry_raise_from(ZkrDb_ChooseFile(database, owner), 2, __LINE__);
    const std::string map_path = CustomerMap_Path();
    // Without a customer map no disk is taken. The return leaves the Zkr_Run body with the stack
    // still open, which is what the closing at the end of the function is for.
    if (Zkr_FileSize(map_path.c_str()) <= 0) {
      const std::string map_name = Zkr_String(kZkrTextCustomerMap);
      entry_box(owner, ZkrStage_Format(kZkrTextEntryNoMap, map_name.c_str()), MB_OK | MB_ICONHAND);
      return;
    }
    entry_raise_from(CustomerMap_Open(&map, 0), 2, __LINE__);
    bool bad_disk = false;
    bool ask = false;
    while (Zkr_ErrorSeverity(last_result) < 4 && stack.status == kStackFine) {
      if (!entry_data_waiting()) {
        entry_box(owner, Zkr_String(kZkrTextEntryNothingWaiting), MB_OK | MB_ICONINFORMATION);
        break;
      }
      // Set anew for each disk, so that neither the verdict nor the flags of one disk reach the
      // next.
      bool reject = true;
      std::uint32_t status = 0;
      last_result = ZkrEntry_NextDisk(owner, &stack, &bad_disk, ask);
      // Recomputed after each request, which also drops an `ask` that was forced for an automatic
      // loader by an empty stack.
      ask = DiskStack_UsesLoader(&stack) && !DiskStack_IsAutomatic(&stack);
      if (last_result == kZkrStackEmpty) break;
      if (last_result == kZkrStackNoDisk && ask) continue;
      if (last_result == kZkrLoading) {
        // The operator's answer and the disk check disagree: the disk is not entered but given
        // back, so that the operator can look at it and give it again.
        DiskStack_Reject(&stack, kZkrLoading);
        entry_log_error(log, kZkrLoading, 0);
        if (!DiskStack_IsAutomatic(&stack)) DiskStack_ClearRejects(&stack);
        continue;
      }
      if (last_result == kZkrNone) {
        last_result = ZkrEntry_ProcessDisk(owner, &stack, log, &list, &map, database, &status,
                                           &reject, bad_disk, folder_mode);
        if (last_result == kZkrMfbcFileOrder) {
          last_result = kZkrNone;
          reject = false;
        }
        // The stack is checked before the disk is moved; a problem found here is raised and
        // handled in the failure branch below.
        entry_raise_from(DiskStack_Check(&stack), 1, __LINE__);
        // Below severity 2 the submissions decide through `reject`, and the combined status
        // supplies the class for the bin. From severity 2 the failure itself is the reason.
        if (Zkr_ErrorSeverity(last_result) < 2) {
          if (reject) {
            DiskStack_Reject(&stack, ZkrData_WorstError(status));
          } else {
            DiskStack_Accept(&stack);
          }
        } else {
          DiskStack_Reject(&stack, last_result);
        }
        if (!DiskStack_IsAutomatic(&stack)) DiskStack_ClearRejects(&stack);
        // The list is dropped after every disk; if it were kept, the next append would write these
        // records again.
        if (list != nullptr) GlobalFree(list);
        list = nullptr;
        continue;
      }
      if (last_result == kZkrStackNoDisk) {
        // An automatic loader that ran out makes the next request go through the operator's
        // dialog.
        ask = true;
      } else if (stack.disk_present) {
        DiskStack_Reject(&stack, last_result);
      }
      const bool cancel = entry_show_failure(owner, last_result);
      entry_log_error(log, last_result, 0);
      if (Zkr_ErrorSeverity(last_result) >= 4 || cancel) break;
    }
    if (killed != nullptr) *killed = last_result == kZkrKilled;
    const ZkrError problem = DiskStack_StatusClass(stack.status);
    // Running out of disks is a normal end once at least one was taken; with a count of 0 it is
    // raised as a failure.
    if (problem != kZkrNone && problem != kZkrStackEmpty &&
        !(problem == kZkrStackNoDisk && DiskStack_Count(&stack) > 0)) {
      entry_raise(problem, __LINE__);
    }
    if (folder_mode && DiskStack_Count(&stack) == 0) entry_raise(kZkrStackEmpty, __LINE__);
    DiskStack_ShowRejects(owner, &stack);
    CustomerMap_Close(&map);
    // Cleared before the call, so that a failing close is not repeated by the failure branch.
    stack_open = false;
    entry_raise_from(DiskStack_Close(&stack), 2, __LINE__);
  });
  if (failed != kZkrNone) {
    entry_log_error(log, failed, 0);
    CustomerMap_Close(&map);
    if (failed != kZkrKilled && failed != kZkrLoading && failed != kZkrStackEmpty &&
        failed != kZkrStackInternal) {
      UINT icon = 0;
      const std::string text = entry_class_message(failed, &icon);
      entry_box(owner, text, MB_OK | icon);
    }
    if (stack_open) {
      // A disk still in the drive is given back as rejected before the stack closes, so it does
      // not stay behind.
      if (stack.disk_present) DiskStack_Reject(&stack, failed);
      DiskStack_Close(&stack);
    }
    if (list != nullptr) GlobalFree(list);
    return failed;
  }
  if (stack_open) DiskStack_Close(&stack);
  return kZkrNone;
}

// Reports on one disk without entering or relabelling it. The result is 1 when another disk may be
// asked for and 0 when the mode ends.
int ZkrEntry_DiskInfo(HWND owner, const char* source, bool folder_mode) {
  const std::string path = source != nullptr ? source : "";
  // Requires a drive letter and a colon: "A:\" is tested as "A:", while a path that starts with a
  // backslash is refused. GetDriveType values up to DRIVE_NO_ROOT_DIR mean an unknown or missing
  // drive.
  if (path.size() < 2 || !std::isalpha(static_cast<unsigned char>(path[0])) || path[1] != ':' ||
      GetDriveType(path.substr(0, 2).c_str()) <= DRIVE_NO_ROOT_DIR) {
    entry_box(owner, ZkrStage_Format(kZkrTextEntryNeedsDrive, "-P"), MB_OK | MB_ICONHAND);
    return 0;
  }
  DiskStack stack{};
  bool stack_open = false;
  int answer = 1;
  const ZkrError failed = Zkr_Run(kZkrUnknown, nullptr, [&] {
    entry_raise_from(DiskStack_Open(&stack, path.c_str(), folder_mode, owner), 2, __LINE__);
    stack_open = true;
    bool bad_disk = false;
    ZkrError next = ZkrEntry_NextDisk(owner, &stack, &bad_disk, true);
    // A folder stack offers its first folder each time: one disk, or none, ends the mode.
    if (next == kZkrStackNoDisk) {
      answer = folder_mode ? 0 : 1;
      return;
    }
    if (next == kZkrStackEmpty) {
      answer = 0;
      return;
    }
    // The disk's label is just read here, so write protection does no harm.
    if (next == kZkrDiskWriteProtected) next = kZkrNone;
    entry_raise_from(next, 2, __LINE__);
    std::string text;
    {
      EntryWaitCursor wait;
      char label[kStackLabelSize] = "";
      long first = 0, last = 0;
      bool open = false;
      const char* stage = nullptr;
      std::uint16_t volume = 0;
      PackedDate date{};
      if (bad_disk || DiskStack_GetLabel(&stack, label) != kZkrNone) {
        text = Zkr_String(kZkrTextInfoBad);
      } else if (ZkrLabel_Parse(label, &first, &last, &open, &stage)) {
        if (std::strcmp(stage, "MFBC") == 0) {
          // For this stage the distance between the two numbers is the information: a label with
          // 200 and 202 shows 202 - 200 + 1 = 3.
          text = ZkrStage_Format(kZkrTextInfoVolume, label, ZkrStage_Stem(first).c_str(),
                              last - first + 1);
        } else {
          text = ZkrStage_Format(open ? kZkrTextInfoOpenRange : kZkrTextInfoRange, label, stage,
                              ZkrStage_Stem(first).c_str(), ZkrStage_Stem(last).c_str());
        }
      } else if (Zkr_ParseSubmissionName(label, &volume, &date)) {
        std::tm day{};
        const std::uint32_t low = date_low(date), high = date_high(date);
        // std::tm counts years from 1900 and months from 0, so March 1995 becomes 95 and 2.
        day.tm_year = DateGetYear(low, high) - 1900;
        day.tm_mon = DateGetMonth(low, high) - 1;
        day.tm_mday = DateGetDay(low, high);
        char date_text[kZkrShortTextSize];
        Zkr_DateText(&day, date_text);
        // Starts at 1 so that a stack without a current path is not taken for a full disk in the
        // test below.
        std::uint64_t free_bytes = 1;
        const char* disk = DiskStack_CurrentPath(&stack);
        if (disk != nullptr) GetDiskFreeSpaceEx(disk, nullptr, nullptr, &free_bytes);
        if (std::strlen(label) == 8) {
          text = ZkrStage_Format(kZkrTextInfoBackupUnknown, label, "Unknown", date_text);
        } else if (volume > 1 || free_bytes == 0) {
          text = ZkrStage_Format(kZkrTextInfoBackup, label, static_cast<unsigned>(volume), date_text);
        } else {
          text = ZkrStage_Format(kZkrTextInfoOther, label);
        }
      } else {
        text = ZkrStage_Format(kZkrTextInfoOther, label);
      }
    }
    entry_box(owner, text, MB_OK | MB_ICONINFORMATION);
    // With kZkrNoRange this returns without showing a box.
    ZkrEntry_DiskSummary(owner, &stack, kZkrNoRange, kZkrNoRange, 0, kZkrNone);
    entry_raise_from(DiskStack_Accept(&stack), 2, __LINE__);
    stack_open = false;
    entry_raise_from(DiskStack_Close(&stack), 2, __LINE__);
    if (folder_mode) answer = 0;
  });
  // Reached with an open stack after an early return or a failure; the disk is handed back as
  // accepted, since nothing was judged here.
  if (stack_open) {
    if (stack.disk_present) DiskStack_Accept(&stack);
    DiskStack_Close(&stack);
  }
  if (failed == kZkrNone) return answer;
  if (failed != kZkrKilled && failed != kZkrLoading) {
    UINT icon = 0;
    const std::string text = entry_class_message(failed, &icon);
    entry_box(owner, text, MB_OK | icon);
  }
  // A failure below severity 4 lets the operator try another disk, except in folder mode, which
  // would offer the same folder again.
  return Zkr_ErrorSeverity(failed) < 4 && !folder_mode ? 1 : 0;
}
