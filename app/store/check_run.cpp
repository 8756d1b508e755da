/*
 * Runs the checks over one family file and decides what follows an error or a doubled block
 * reference. Check_OpenLog and Check_FixWithLog set up a context and a log around Check_Run, which
 * calls RunPasses in a loop until there is no reason to go round again. The passes share the
 * context, including its bit sets, error count, current record and namer. In repair mode the
 * journal is the memory across restarts, so a pass opens its line before it examines and ends it
 * afterwards.
 */
#include "app/store/check_run.h"

#include <unistd.h>

#include <cctype>
#include <string>

#include "app/store/block.h"
#include "app/store/block_types.h"
#include "app/store/check_context.h"
#include "app/store/check_tables.h"
#include "app/store/family_file.h"
#include "app/store/general_db.h"
#include "app/store/object_check.h"
#include "app/store/progress.h"
#include "app/store/undo_steps.h"
#include "platform/le_bytes.h"
#include "platform/win/cursor.h"
#include "platform/win/files.h"
#include "platform/win/message_box.h"
#include "wrapper/cursor_stack.h"
#include "wrapper/error.h"
#include "wrapper/files.h"
#include "wrapper/message_boxes.h"
#include "wrapper/string_res.h"
#include "wrapper/wait_box.h"

namespace {

constexpr std::uint32_t kPrefsBase = 60000;
constexpr std::uint32_t kStyleEntryBase = 61000;
constexpr std::uint32_t kStyleRevertCode = 61500;
constexpr std::uint32_t kHeaderByteBase = 62000;
constexpr std::uint32_t kHeaderReservedFrom = 4970;
constexpr std::uint32_t kProgressEvery = 64;

void TouchHeader(FamilyFile* file) {
  if (DB_GetMode(file) == kModeClean) DB_SetChanged(file);
}

// Called while a finding is being logged, so current_record must already hold the block's number:
// 12 gives "Aux 12".
void AuxName(CheckContext* context, char* out, std::size_t size) {
  std::snprintf(out, size, "Aux %lu", static_cast<unsigned long>(context->current_record));
}

// One pass with its share of the bar.
template <typename Pass>
void RunPass(int from, int to, Pass&& pass) {
  ProgressLevel level(from, to, 0);
  pass();
}

struct Shares {
  int header[2], ind[2], aux[2], style[2], ks[2], obj[2];
};
constexpr Shares kRepairShares = {{0, 2}, {3, 33}, {34, 63}, {64, 74}, {0, 0}, {75, 100}};
constexpr Shares kCheckShares = {{0, 2}, {3, 31}, {32, 63}, {64, 74}, {75, 86}, {87, 100}};

// The passes once through; *last is set as the last pass starts in repair mode.
void RunPasses(CheckContext* context, bool* last) {
  const CheckHooks& hooks = Check_Hooks();
  const Shares& shares = context->repair != 0 ? kRepairShares : kCheckShares;
  ProgressLevel outer(0, 100, kStringCheckProgress);
  // A pass broken off by an error can leave its own namer and code base behind, and a restart
  // comes through here again.
  context->record_namer = nullptr;
  context->code_base = 0;
  RunPass(shares.header[0], shares.header[1], [&] {
    Check_Header(context);
    if (hooks.FactLabel_CheckList != nullptr) hooks.FactLabel_CheckList(context);
  });
  RunPass(shares.ind[0], shares.ind[1], [&] {
    if (hooks.Ind_CheckAll != nullptr) hooks.Ind_CheckAll(context);
  });
  RunPass(shares.aux[0], shares.aux[1], [&] { Aux_CheckAll(context); });
  RunPass(shares.style[0], shares.style[1], [&] {
    context->record_namer = nullptr;
    if (hooks.Style_CheckAllEntry != nullptr) hooks.Style_CheckAllEntry(context);
  });
  // The report's rebuild is left out in repair mode. There the object pass comes next, and setting
  // last makes Check_Run stop restarting on errors.
  if (context->repair == 0) {
    RunPass(shares.ks[0], shares.ks[1], [&] {
      context->record_namer = nullptr;
      if (hooks.KsReport_Rebuild != nullptr) hooks.KsReport_Rebuild(context);
    });
  } else {
    *last = true;
  }
  RunPass(shares.obj[0], shares.obj[1], [&] { ObjStore_CheckAll(context); });
}

std::string Upper(std::string text) {
  for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return text;
}

}  // namespace

int Check_Run(CheckContext* context) {
  context->errors = 0;
  context->hidden = 0;
  context->fact_repair = 0;
  Undo_Begin(context->file, 0);
  if (context->repair != 0) {
    context->live_count = 0;
    if (!Check_JournalCreate(context)) {
      char folder[kMaxPath];
      File_TempDirPath(folder, 1);
      MsgBox_String(context->dialog, String_Load(kStringCheckNoJournal), MB_OK,
                    Upper(std::string(folder) + "CHECK.TXT"));
      return 0;
    }
  }
  Check_AllocFileIds(context);
  Cursor_Set(Cursor_Load(nullptr, IDC_WAIT));
  context->second_sweep = 0;
  int result = 0;
  bool fresh = true;  // the bit sets are made anew (not for the second sweep)
  for (int restarts = 0;;) {
    bool last = false;
    if (fresh) {
      Bits_Free(&context->referenced_once);
      Bits_Free(&context->referenced_again);
      Bits_Init(&context->referenced_once);
      Bits_Init(&context->referenced_again);
      context->highest_once = 0;
      context->highest_again = 0;
    }
    ErrorFrame frame;
    const ErrorCode code = frame.Run([&] { RunPasses(context, &last); });
    if (code == 0) {
      // A nonzero highest_again means some block was referenced a second time. The bit sets are
      // kept for the next round, since they tell which blocks to report, and second_sweep at 1
      // prevents another round for the same reason.
      if (context->highest_again != 0 && context->second_sweep == 0) {
        // Every pass runs again and reports the references to blocks met twice; the identifier
        // table and the journal start empty, so that they hold this sweep's view.
        context->second_sweep = 1;
        Check_FreeFileIds(context);
        Check_AllocFileIds(context);
        if (context->repair != 0) Check_JournalCreate(context);
        context->live_count = 0;
        fresh = false;
        continue;
      }
      result = context->repair != 0 ? 1 : (context->errors == 0 ? 1 : 0);
      break;
    }
    const int level = ErrorLevel(code);
    // Level 5 is where the modes part: without repair or in the last pass it goes on to the
    // caller, but in a repair run before that it restarts the passes. With kCheckMaxRestarts at
    // 50, an error after the 50th restart ends the run with 0, unless its level passes it on.
    const bool passes_on = context->repair == 0 || last ? level >= 5 : level > 5;
    if (passes_on || restarts >= kCheckMaxRestarts) {
      // Everything is released before ErrorLongJmp, which does not come back here. The journal is
      // closed but not deleted, so its path still serves a later reader.
      Bits_Free(&context->referenced_once);
      Bits_Free(&context->referenced_again);
      Cursor_Restore();
      Check_FreeFileIds(context);
      Check_JournalClose(context);
      if (passes_on) ErrorLongJmp(code);
      ErrorClear();
      return 0;
    }
    ErrorClear();
    if (context->repair == 0 || last) break;
    ++restarts;
    fresh = true;
  }
  Bits_Free(&context->referenced_once);
  Bits_Free(&context->referenced_again);
  Cursor_Restore();
  Check_FreeFileIds(context);
  Check_JournalClose(context);
  return result;
}

void Check_Header(CheckContext* context) {
  FamilyFile* file = context->file;
  const std::uint32_t record = context->current_record;
  context->current_record = 0;
  // A restarted repair run has its header line already.
  if (context->repair != 0 && !Check_JournalLines(context).empty()) {
    context->current_record = record;
    return;
  }
  if (context->repair != 0) Check_JournalWrite(context, "D");
  if (Check_Hooks().Prefs_Check != nullptr) Check_Hooks().Prefs_Check(context, kPrefsBase);

  unsigned char* table = DB_GetStyleSetTable(file);
  unsigned char* revert = DB_GetStyleRevert(file);
  // Table entries take 4 bytes each, and those below kStyleSetsInUse are left alone. The revert
  // copy is a 4-byte value followed by the 2-byte number of its entry; it is reported when the
  // value is nonzero and the number is in the unused range. That matches one entry at most, so
  // 61500 is logged at most once.
  for (int entry = kStyleSetsInUse; entry < kStyleSetEntries; ++entry) {
    if (Le_Get32(table, 4 * entry) != 0) {
      Check_Log(context, kStyleEntryBase + entry, "Non zero entry in StyleInfoPerm");
      if (context->repair != 0) {
        Le_Put32(table, 4 * entry, 0);
        TouchHeader(file);
      }
    }
    if (Le_Get32(revert, 0) != 0 && Le_Get16(revert, 4) == entry) {
      Check_Log(context, kStyleRevertCode, "Invalid entry in StyleInfoRevert");
      if (context->repair != 0) {
        Le_Put32(revert, 0, 0);
        Le_Put16(revert, 4, 0);
        TouchHeader(file);
      }
    }
  }

  unsigned char* image = DB_Image(file);
  const std::uint32_t end = DB_GeneralSize(file);
  // Stops at the smaller of the loaded size and kGeneralDbSize, so a short image is not read past
  // its end. A nonzero byte at 4973 is logged as 62003.
  for (std::uint32_t at = kHeaderReservedFrom; at < end && at < kGeneralDbSize; ++at) {
    if (image[at] == 0) continue;
    Check_Log(context, kHeaderByteBase + (at - kHeaderReservedFrom), "Non zero byte in DBGEN");
    if (context->repair != 0) {
      image[at] = 0;
      TouchHeader(file);
    }
  }
  context->current_record = record;
  if (context->repair != 0) Check_JournalWrite(context, "|\n");
}

void Aux_CheckAll(CheckContext* context) {
  FamilyFile* file = context->file;
  const CheckHooks& hooks = Check_Hooks();
  context->record_namer = AuxName;
  context->code_base = 0;
  std::uint32_t start = 0;
  if (context->repair != 0) {
    const std::vector<CheckJournalLine> lines = Check_JournalLines(context);
    // Read from the back, since the last A line names the furthest block reached. If that is
    // "A42|7|" without a line feed, block 42 is freed, the line is ended with the 99999 mark and
    // the pass takes up at 43. For a complete line only the start moves to 43.
    for (auto line = lines.rbegin(); line != lines.rend(); ++line) {
      if (line->letter != 'A' || line->number < 0) continue;
      const std::uint32_t n = static_cast<std::uint32_t>(line->number);
      if (!line->complete) {
        // Its examination broke off: the block goes, and the pass takes up after it.
        if (n != 0 && n < Block_GetCount(file)) Block_Free(file, n);
        Check_JournalWrite(context, "|99999||\n");
      }
      start = n + 1;
      break;
    }
  }
  const std::uint32_t count = Block_GetCount(file);
  for (std::uint32_t n = start; n < count; ++n) {
    context->current_record = n;
    if (n % kProgressEvery == 0) WaitBox(n, count, 0);
    // The line is opened before the block is examined, so an error that leaves this pass also
    // leaves the line without its end.
    if (context->repair != 0) Check_JournalPrintf(context, "A%ld", static_cast<long>(n));
    ErrorFrame frame;
    const ErrorCode code = frame.Run([&] {
      if (n == 0) return;
      // A free block's field code is not read; the block counts as AUX_DELETED and neither check
      // runs.
      const std::uint8_t type =
          Block_IsFree(file, n)
              ? AUX_DELETED
              : static_cast<std::uint8_t>(Block_GetFieldCode(file, n, AUX_FIELDCODE));
      if (type == AUX_ATTCH) {
        if (hooks.Attch_CheckRing != nullptr) hooks.Attch_CheckRing(context, n);
      } else if (type == AUX_MRG) {
        context->current_record = n;
        if (hooks.Mrg_CheckAll != nullptr) hooks.Mrg_CheckAll(context, n);
      }
      context->record_namer = AuxName;
      context->current_record = n;
    });
    // The error skipped the end of the lambda, so the namer and block number are set again here.
    // Without repair, a level above 4 is passed on, and a lower one ends this pass while the run
    // continues with the next. In repair mode the line gets the 99990 mark and the loop goes on to
    // the next block, unless the level is above 5.
    if (code != 0) {
      context->record_namer = AuxName;
      context->current_record = n;
      if (context->repair == 0) {
        if (ErrorLevel(code) > 4) ErrorLongJmp(code);
        ErrorClear();
        return;
      }
      Check_JournalPrintf(context, "|%ld|", static_cast<long>(kCheckMarkDeleted));
      if (ErrorLevel(code) > 5) ErrorLongJmp(code);
      ErrorClear();
    }
    if (context->repair != 0) Check_JournalWrite(context, "|\n");
  }
}

int Check_OpenLog(FamilyFile* file, const char* path) {
  CheckContext context;
  Check_InitState(&context, nullptr, file);
  context.to_list = 0;
  if (path != nullptr) {
    FileOpenInfo info{};
    for (;;) {
      context.log_file = File_Open(path, &info, kFileCreate | kFileWrite | kFileShareExclusive);
      if (context.log_file >= 0) break;
      DBErrorDos(2, 1);
    }
    context.to_log = 1;
  }
  int result = 0;
  // Catches an error so that the log is closed and the context released before the error is passed
  // on below.
  ErrorFrame frame;
  const ErrorCode code = frame.Run([&] { result = Check_Run(&context); });
  std::uint64_t size = 0;
  if (context.log_file >= 0) {
    size = static_cast<std::uint64_t>(_llseek(context.log_file, 0, FILE_END));
    _lclose(context.log_file);
  }
  Check_ReleaseState(&context);
  if (code != 0) ErrorLongJmp(code);
  if (path != nullptr && result != 0 && size == 0) ::unlink(path);
  return result;
}

int Check_FixWithLog(FamilyFile* file, const char* path) {
  CheckContext context;
  Check_InitState(&context, nullptr, file);
  context.to_list = 0;
  context.repair = 1;
  if (path != nullptr) {
    FileOpenInfo info{};
    for (;;) {
      context.log_file = File_Open(path, &info, kFileWrite);
      if (context.log_file >= 0) break;
      DBErrorDos(2, 1);
    }
    // New lines go after what the log already holds, so a log with earlier text does not count as
    // empty after the first run and is kept.
    _llseek(context.log_file, 0, FILE_END);
    context.to_log = 1;
  }
  int result = 0;
  std::uint64_t size_after_first = 0;
  ErrorFrame frame;
  const ErrorCode code = frame.Run([&] {
    result = Check_Run(&context);
    if (context.log_file >= 0) {
      size_after_first = static_cast<std::uint64_t>(_llseek(context.log_file, 0, FILE_END));
    }
    // The errors tested here are the first run's. Check_Run zeroes the count and makes a new
    // journal, and result becomes the second run's. The size was taken before, so lines the second
    // run writes do not affect whether the log is deleted.
    if (result != 0 && context.errors != 0) result = Check_Run(&context);
  });
  if (context.log_file >= 0) _lclose(context.log_file);
  Check_ReleaseState(&context);
  if (code != 0) ErrorLongJmp(code);
  if (path != nullptr && result != 0 && size_after_first == 0) ::unlink(path);
  return result;
}
