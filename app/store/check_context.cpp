/*
 * Carries each finding of the file checks to its output and keeps the journal by which a repair
 * run resumes. Check_InitState prepares a context; Check_LogV counts a finding, builds its line,
 * sends it to the list box or the log file and, in repair mode, adds its code to the journal. The
 * journal is one open stream, both appended to and read back, and both readers share one parser.
 * Check_ReleaseState ends a context's use and removes the journal file. The hook table is a single
 * global shared by the contexts.
 */
#include "app/store/check_context.h"

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstring>
#include <iterator>

#include "app/store/check_tables.h"
#include "app/store/module_hooks.h"
#include "platform/win/dialog.h"
#include "platform/win/files.h"
#include "platform/win/list_box.h"
#include "wrapper/error.h"
#include "wrapper/files.h"
#include "wrapper/label_table.h"

namespace {

CheckHooks g_hooks;

constexpr int kLabelLineEnd = 522;  // carriage return and line feed

}  // namespace

CheckHooks& Check_Hooks() { return g_hooks; }
void Check_ResetHooks() { g_hooks = CheckHooks{}; }

int Check_ReportSeams() {
#define GVX_SEAM(entry, waiting) \
  SeamEntry { #entry, g_hooks.entry != nullptr, waiting }
  const SeamEntry entries[] = {
      GVX_SEAM(RecordName, nullptr),
      GVX_SEAM(Prefs_Check, nullptr),
      GVX_SEAM(FactLabel_CheckList, nullptr),
      GVX_SEAM(Ind_CheckAll, nullptr),
      GVX_SEAM(Attch_CheckRing, nullptr),
      GVX_SEAM(Mrg_CheckAll, nullptr),
      GVX_SEAM(Style_CheckAllEntry, nullptr),
      GVX_SEAM(KsReport_Rebuild, "Kithseek"),
      GVX_SEAM(AttchData_Check, "embedded objects"),
      GVX_SEAM(ObjSiteData_Check, "embedded objects"),
      GVX_SEAM(Attach_RemoveFromOwner, nullptr),
  };
#undef GVX_SEAM
  // The quotient counts the members of CheckHooks, which holds only while each of them is a
  // function pointer: 11 pointers give 11, matching the entries above.
  return Seams_Report("CheckHooks", entries, std::size(entries),
                      sizeof(CheckHooks) / sizeof(void (*)()));
}

// The identifier table and journal pointers are overwritten without being freed or closed, so a
// context that has been used goes through Check_ReleaseState first. The bit sets are freed here
// and must be valid on entry, as they are in a default-constructed context.
void Check_InitState(CheckContext* context, HWND owner, FamilyFile* file) {
  // Everything but the bit sets, which own pages: they start empty, ready for the checks.
  Bits_Free(&context->referenced_once);
  Bits_Free(&context->referenced_again);
  Bits_Init(&context->referenced_once);
  Bits_Init(&context->referenced_again);
  context->dialog = nullptr;
  context->to_log = 0;
  context->journal = nullptr;
  context->repair = 0;
  context->current_record = 0;
  context->code_base = 0;
  context->record_namer = nullptr;
  context->errors = 0;
  context->hidden = 0;
  context->file_id_capacity = 0;
  context->file_id_count = 0;
  context->file_id_next = 0;
  context->file_ids = nullptr;
  context->file_id_buckets = nullptr;
  context->repeat_count = 0;
  context->repeats.fill(0);
  context->value_index = 0;
  context->highest_once = 0;
  context->highest_again = 0;
  context->second_sweep = 0;
  context->fact_repair = 0;
  context->live_count = 0;
  context->journal_path.clear();
  context->list_capacity = kCheckListCapacity;
  context->size = kCheckContextSize;
  context->tag = kCheckContextTag;
  context->file = file;
  context->owner = owner;
  context->to_list = 1;
  context->log_file = -1;
}

void Check_ReleaseState(CheckContext* context) {
  Check_FreeFileIds(context);
  Bits_Free(&context->referenced_once);
  Bits_Free(&context->referenced_again);
  Check_JournalDelete(context);
}

void Check_LogV(CheckContext* context, std::uint32_t code, const char* format,
                std::span<const OsArg> args) {
  // Counted before the outputs are tested, so a run with neither list nor log can still tell from
  // errors whether it found something.
  ++context->errors;
  if (context->to_list == 0 && context->to_log == 0) return;
  std::string line = osprintf_string("%lu\t%lu\t", context->errors, code + context->code_base);
  if (context->record_namer != nullptr) {
    char name[128] = {};
    context->record_namer(context, name, sizeof name);
    line += name;
    line += " has ";
  }
  line += ovsprintf_string(format, args);
  if (context->to_list != 0) {
    // Once one line fails to go in, hidden is nonzero and the list is not tried again, so hidden
    // ends as the number of lines left out. With an empty list, a capacity of 32767 and 32770
    // findings, the 32768th sets it to 1 and the last two raise it to 3.
    if (context->hidden != 0) {
      ++context->hidden;
    } else if (context->dialog != nullptr) {
      const LRESULT count = SendDlgItemMessage(context->dialog, kCheckListItem, LB_GETCOUNT, 0, 0);
      const LRESULT added =
          count >= 0 && static_cast<std::uint32_t>(count) >= context->list_capacity
              ? LB_ERRSPACE
              : SendDlgItemMessage(context->dialog, kCheckListItem, LB_ADDSTRING, 0,
                                   reinterpret_cast<LPARAM>(line.c_str()));
      if (added == LB_ERR || added == LB_ERRSPACE) context->hidden = 1;
    }
  } else {
    // The list takes precedence: the log is written only when to_list is 0, so a caller that wants
    // a log must clear the 1 that Check_InitState sets.
    line += Label(kLabelLineEnd);
    const UINT written = _lwrite(context->log_file, line.data(), static_cast<UINT>(line.size()));
    if (written != line.size()) DBErrorDos(2, 0);
  }
  // The journal gets the code without code_base: code 5 under base 100 is shown as 105 but
  // journalled as |5|.
  if (context->repair != 0) Check_JournalPrintf(context, "|%ld|", static_cast<long>(code));
}

const char* Check_RecordName(CheckContext* context, unsigned code) {
  static std::string name;
  if (code == 0) return "";
  if (g_hooks.RecordName != nullptr) return g_hooks.RecordName(context, code);
  name = "field " + std::to_string(code);
  return name.c_str();
}

// ---- The journal --------------------------------------------------------------------------

bool Check_JournalCreate(CheckContext* context) {
  Check_JournalDelete(context);
  char folder[kMaxPath];
  File_TempDirPath(folder, 1);
  // The folder is the user's own (mode 0700, no link); the name is new and made exclusively, so
  // nothing planted there is written through and two running copies keep apart.
  std::string path = std::string(folder) + "CHECKXXXXXX.TXT";
  std::vector<char> name(path.begin(), path.end());
  name.push_back('\0');
  // The 4 is the length of ".TXT", which mkstemps leaves alone while it replaces the six X before
  // it in place; hence the writable copy of the path.
  const int fd = ::mkstemps(name.data(), 4);
  if (fd < 0) return false;
  std::FILE* journal = ::fdopen(fd, "w+");
  if (journal == nullptr) {
    ::close(fd);
    ::unlink(name.data());
    return false;
  }
  context->journal = journal;
  context->journal_path = name.data();
  return true;
}

void Check_JournalWrite(CheckContext* context, const char* text) {
  // The journal stands at its end: reading it back (Check_JournalLines) returns there.
  if (context->journal == nullptr) return;
  std::fputs(text, context->journal);
}

void Check_JournalPrintf(CheckContext* context, const char* format, long number) {
  if (context->journal == nullptr) return;
  char text[64];
  std::snprintf(text, sizeof text, format, number);
  Check_JournalWrite(context, text);
}

namespace {

// The first character is the letter, digits right after it are the number, and each later run of
// digits is a code. "I12|105||7|" with its line feed gives letter I, number 12, codes 105 and 7,
// complete true. In "D|62002||" a bar follows the letter, so the number stays -1.
std::vector<CheckJournalLine> ParseJournal(std::FILE* in) {
  std::vector<CheckJournalLine> lines;
  std::string text;
  int c = 0;
  bool more = true;
  while (more) {
    text.clear();
    while ((c = std::fgetc(in)) != EOF && c != '\n') text += static_cast<char>(c);
    more = c != EOF;
    if (text.empty() && !more) break;
    CheckJournalLine line;
    line.complete = c == '\n';
    line.letter = text.empty() ? 0 : text[0];
    std::size_t at = 1;
    if (at < text.size() && text[at] >= '0' && text[at] <= '9') {
      line.number = std::strtol(text.c_str() + at, nullptr, 10);
      while (at < text.size() && text[at] >= '0' && text[at] <= '9') ++at;
    }
    while (at < text.size()) {
      if (text[at] >= '0' && text[at] <= '9') {
        line.codes.push_back(std::strtol(text.c_str() + at, nullptr, 10));
        while (at < text.size() && text[at] >= '0' && text[at] <= '9') ++at;
      } else {
        ++at;
      }
    }
    lines.push_back(std::move(line));
  }
  return lines;
}

}  // namespace

std::vector<CheckJournalLine> Check_JournalLines(CheckContext* context) {
  if (context->journal == nullptr) return {};
  // A stream open for update needs a flush or a seek between writing and reading. The fseek below
  // does the same for the way back and also clears the end-of-file state.
  std::fflush(context->journal);
  std::rewind(context->journal);
  std::vector<CheckJournalLine> lines = ParseJournal(context->journal);
  std::fseek(context->journal, 0, SEEK_END);
  return lines;
}

std::vector<CheckJournalLine> Check_JournalRead(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return {};
  std::FILE* in = ::fdopen(fd, "r");
  if (in == nullptr) {
    ::close(fd);
    return {};
  }
  std::vector<CheckJournalLine> lines = ParseJournal(in);
  std::fclose(in);
  return lines;
}

// Keeps journal_path, so the file can still be read with Check_JournalRead until
// Check_JournalDelete or the next Check_JournalCreate removes it.
void Check_JournalClose(CheckContext* context) {
  if (context->journal != nullptr) std::fclose(context->journal);
  context->journal = nullptr;
}

void Check_JournalDelete(CheckContext* context) {
  Check_JournalClose(context);
  if (!context->journal_path.empty()) ::unlink(context->journal_path.c_str());
  context->journal_path.clear();
}
