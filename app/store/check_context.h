// The file checker's context and logger: every integrity check of every subsystem takes a
// CheckContext, reports each finding with Check_Log under a message code (a caller-chosen base
// plus a fixed offset), goes on after reporting, and changes data only in repair mode.
//
// A finding is one line: "%lu\t%lu\t" with the running error number and the code plus the
// context's code base, then, when a record namer is set, the name of the record under
// examination ("Ind 12") and " has ", then the message. Lines go to the checker dialog's list box
// (item 100) or to a log file. In repair mode the bare code, between two "|", also goes to the
// journal, so that a run broken off by an error can start again and skip what it finished.
//
// Journal: a text file the run creates afresh in the program's private temporary folder, under
// a name no other run uses (created exclusively, never through a link that stands there). Each
// pass that keeps one starts a line with its letter (D the header pass, I the individual pass
// with the individual's number, A the attachment and marriage pass with the block number), each
// logged message appends "|code|", and the pass ends the line with "|\n". Marks written in
// place of codes:
//   99990  the individual is deleted: the auto fixer neither copies nor lists it
//   99991  the individual's check raised an error: the auto fixer copies and lists it
//   99999  an error broke the examination off before the line was finished
//
// The checker's own passes and the run are in check_run.h; the tables and field checks the
// passes share in check_tables.h; block and chain checks in check_blocks.h. The modules above
// the store give the run their passes through CheckHooks.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <span>
#include <string>
#include <vector>

#include "app/store/bits.h"
#include "platform/win/types.h"
#include "wrapper/osprintf.h"

struct FamilyFile;
struct CheckContext;

constexpr std::uint16_t kCheckContextSize = 536;
constexpr std::uint16_t kCheckContextTag = 0x4B43;
constexpr std::uint32_t kCheckMaxRepeats = 99;

// The checker dialog's items.
constexpr int kCheckListItem = 100;
constexpr int kCheckStartItem = 101;
constexpr int kCheckTotalItem = 102;
// Lines the list shows before the rest only count (a 16-bit list box's reach).
constexpr std::uint32_t kCheckListCapacity = 32767;

// Journal marks.
constexpr std::uint32_t kCheckMarkDeleted = 99990;
constexpr std::uint32_t kCheckMarkRaised = 99991;
constexpr std::uint32_t kCheckMarkBrokenOff = 99999;

// Writes the name of the current record ("Ind 12") into out (size bytes with the terminator).
using CheckNamer = void (*)(CheckContext* context, char* out, std::size_t size);

// One entry of the object identifier table (check_tables.h); entry 0 is never used.
struct CheckFileIdEntry {
  std::uint32_t owner;  // the attachment, 0 for an identifier met in a free list
  std::uint32_t next;   // next entry of the same bucket, 0 at the end
  std::uint64_t id;     // the FILEID, 0 once removed
};
constexpr std::uint32_t kCheckFileIdBuckets = 128;

struct CheckContext {
  std::uint16_t size = 0;
  std::uint16_t tag = 0;
  FamilyFile* file = nullptr;
  HWND dialog = nullptr;
  HWND owner = nullptr;
  std::uint32_t to_list = 0;
  std::uint32_t to_log = 0;
  int log_file = -1;
  std::FILE* journal = nullptr;
  std::uint32_t repair = 0;
  std::uint32_t current_record = 0;
  std::uint32_t code_base = 0;
  CheckNamer record_namer = nullptr;
  std::uint32_t errors = 0;
  std::uint32_t hidden = 0;
  // Object identifier table.
  std::uint32_t file_id_capacity = 0;
  std::uint32_t file_id_count = 0;  // identifiers present, plus 1
  std::uint32_t file_id_next = 0;   // the next entry to fill (removed entries keep their places)
  CheckFileIdEntry* file_ids = nullptr;
  std::uint32_t* file_id_buckets = nullptr;
  // Repeated-number table.
  std::uint32_t repeat_count = 0;
  std::array<std::uint32_t, kCheckMaxRepeats> repeats{};
  std::uint16_t value_index = 0;
  Bits referenced_once{};
  Bits referenced_again{};
  std::uint32_t highest_once = 0;
  std::uint32_t highest_again = 0;
  std::uint32_t second_sweep = 0;
  std::uint32_t fact_repair = 0;
  // Kept across the restarts of one run: the individual pass's count of live individuals, and
  // the journal's path (the auto fixer reads it after the run).
  std::uint32_t live_count = 0;
  std::string journal_path;
  // The list's capacity (tests lower it).
  std::uint32_t list_capacity = kCheckListCapacity;
};

// What the checker asks of the modules above the store: the names of fields, and the passes and
// checks those modules own. Each module fills in its entries as it starts; an entry left null
// is skipped (a pass that does not run finds nothing).
struct CheckHooks {
  // The name of a field in messages (absent: "field" and the code).
  const char* (*RecordName)(CheckContext* context, unsigned code) = nullptr;
  // The header pass's check of the preferences record, codes from 60000.
  void (*Prefs_Check)(CheckContext* context, std::uint32_t base) = nullptr;
  // The fact-label lists, right after the header pass.
  void (*FactLabel_CheckList)(CheckContext* context) = nullptr;
  // The individual pass.
  void (*Ind_CheckAll)(CheckContext* context) = nullptr;
  // Of the attachment and marriage pass: one attachment ring, one marriage.
  void (*Attch_CheckRing)(CheckContext* context, std::uint32_t attachment) = nullptr;
  void (*Mrg_CheckAll)(CheckContext* context, std::uint32_t marriage) = nullptr;
  // The property-set pass, run between the attachment and marriage pass and the Kithseek
  // report.
  void (*Style_CheckAllEntry)(CheckContext* context) = nullptr;
  // The Kithseek report's rebuild (runs without repair only).
  void (*KsReport_Rebuild)(CheckContext* context) = nullptr;
  // The object layer's checks of an object's attachment data and site records.
  void (*AttchData_Check)(CheckContext* context, std::uint32_t base, std::uint64_t id,
                          std::uint32_t attachment) = nullptr;
  void (*ObjSiteData_Check)(CheckContext* context, std::uint32_t base, std::uint64_t id) = nullptr;
  // Deletes an attachment and takes it out of its owner's list (the object pass's repair).
  void (*Attach_RemoveFromOwner)(FamilyFile* file, std::uint32_t attachment) = nullptr;
};
CheckHooks& Check_Hooks();
// Empties the table: the checker alone, as the store's own tests run it.
void Check_ResetHooks();
// Debug builds: the table against its list of entries waiting for a subsystem (Seams_Report in
// module_hooks.h); the count of entries reported.
int Check_ReportSeams();

// Size, tag, file, owner, to list 1, log file -1, everything else 0.
void Check_InitState(CheckContext* context, HWND owner, FamilyFile* file);
// Frees what a context still holds (tables, bit sets, an open journal) and deletes its journal.
void Check_ReleaseState(CheckContext* context);

// Logs one finding (see the top of this file). A short write to the log raises the error of a
// missing file (DBErrorDos (2, 0)).
void Check_LogV(CheckContext* context, std::uint32_t code, const char* format,
                std::span<const OsArg> args);
template <typename... Args>
void Check_Log(CheckContext* context, std::uint32_t code, const char* format, const Args&... args) {
  const std::array<OsArg, sizeof...(Args)> list{OsArg(args)...};
  Check_LogV(context, code, format, list);
}

// The name of a field for messages, in a buffer valid until the next call; the empty text for
// field code 0.
const char* Check_RecordName(CheckContext* context, unsigned code);

// ---- The journal --------------------------------------------------------------------------

// Creates a new, empty journal in the program's private temporary folder (deleting the one the
// context made before); false when it cannot be made.
bool Check_JournalCreate(CheckContext* context);
// Appends text at the end (nothing without an open journal).
void Check_JournalWrite(CheckContext* context, const char* text);
void Check_JournalPrintf(CheckContext* context, const char* format, long number);
// One line of the journal as read back.
struct CheckJournalLine {
  char letter = 0;
  long number = -1;         // -1 when the line has none
  std::vector<long> codes;  // the codes between bars, in order
  bool complete = false;    // the line end was written
};
// Every line of the open journal, from its start (the journal stays open for appending).
std::vector<CheckJournalLine> Check_JournalLines(CheckContext* context);
// Reads a journal file's lines by path; empty when it cannot be read.
std::vector<CheckJournalLine> Check_JournalRead(const std::string& path);
void Check_JournalClose(CheckContext* context);
// Closes and deletes the journal file.
void Check_JournalDelete(CheckContext* context);
