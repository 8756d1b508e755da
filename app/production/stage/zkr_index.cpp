/*
 * Numbers the trees of one CD volume and gives their files and listings those numbers. Entries
 * read from the contents file are marked for exclusion, sorted by name, and then position + 1 in
 * the table is the tree number that the later steps use. ZkrIndex_Build runs the steps in that
 * fixed order over one shared IndexRun, because packing, renaming and both writers depend on the
 * sorted table and its map from submission number to position. Errors are raised inside a step,
 * come back as its class and are raised again by the caller; Cancel sets a flag that polls between
 * and within steps turn into KILLED.
 */
#include "app/production/stage/zkr_index.h"

#include <fcntl.h>
#include <strings.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <string>
#include <utility>

#include "app/online/oms_submit_packed.h"
#include "app/production/zkr_booklist.h"
#include "app/production/zkr_cd_dialogs.h"
#include "app/production/zkr_contents.h"
#include "app/production/zkr_folders.h"
#include "app/production/zkr_index_record.h"
#include "app/production/zkr_strings.h"
#include "app/production/zkr_submission.h"
#include "app/production/zkr_text.h"
#include "app/production/zkr_utilities.h"
#include "app/store/sort.h"
#include "app/textviewer/text_viewer.h"
#include "platform/win/dialog.h"
#include "platform/win/message_box.h"
#include "platform/win/message_queue.h"
#include "platform/win/messages.h"
#include "platform/win/paint.h"
#include "platform/win/timer.h"
#include "platform/win/window.h"
#include "wrapper/dialog_manager.h"
#include "wrapper/ini.h"
#include "wrapper/locale.h"

namespace {

constexpr std::uint16_t kIndexRunTag = 0x4246;  // "FB" in memory order
// Positions run from 0 to 65533, so position + 1 fits the map's 16-bit slots, where 0 is reserved
// for a number without a tree.
constexpr std::uint32_t kMaxTrees = 65534;
constexpr const char* kCaption = "Zorvane CD Indexing";

// Seconds to wait between two tries at opening the exclusion list.
double exclusion_pause = 1.0;

// Raises a step's class when it is an error (severity above 0).
void check(ZkrError result, int line) {
  // The line comes from the caller, so the report points at the step that failed and not at this
  // helper. A class of severity 0 passes without effect.
  if (Zkr_ErrorSeverity(result) > 0) Zkr_Error(result, __FILE__, line);
}

// folder + the submission's stem + extension.
std::string submission_file(const char* folder, std::int32_t number, const std::string& extension) {
  return std::string(folder) + ZkrStage_Stem(number) + extension;
}

std::string text_of(unsigned id) { return Zkr_String(id); }

// A contents record file held open for reading, closed on every way out.
struct OpenContents {
  // The steps close the file themselves so that they can check the result. The destructor is for
  // the way out through a raised error, when the descriptor is still set.
  ContentsFile file;
  ~OpenContents() {
    if (file.fd >= 0) ContentsFile_Close(&file);
  }
};
struct OpenIndex {
  IndexFile file;
  ~OpenIndex() {
    if (file.fd >= 0) IndexFile_Close(&file);
  }
};
void show_box(HWND owner, const std::string& text, UINT icon) {
  MessageBox(owner, text.c_str(), kCaption, MB_OK | icon);
}

// Sort_Run knows only an untyped pointer and two positions; this and sort_swap turn those back
// into table calls.
int sort_compare(void* items, std::uint32_t i, std::uint32_t j) {
  return TreeTable_Compare(static_cast<const TreeTable*>(items), i, j);
}
void sort_swap(void* items, std::uint32_t i, std::uint32_t j) {
  TreeTable_Swap(static_cast<TreeTable*>(items), i, j);
}

// Compares by the rules of the locale, not byte by byte, so names that differ in their bytes may
// still count as equal. The -1 lengths mean that both names end at their null character.
int compare_names(const TreeEntry& a, const TreeEntry& b) {
  return Locale_StringCompare(Locale_Id(), 0, a.name, -1, b.name, -1);
}

// The final name of a tree: text 9021 with the volume and tree number, extension "OMS".
std::string final_name(unsigned volume, unsigned tree) {
  char name[kZkrPathSize];
  const int length = std::snprintf(name, sizeof name, Zkr_String(kZkrTextTreeFile),
                                   static_cast<unsigned long>(volume),
                                   static_cast<unsigned long>(tree));
  // Leaves room for the four characters of ".OMS". A result that snprintf had to cut reports a
  // length of at least the buffer size, so it is caught here too.
  if (length < 0 || length + 4 >= static_cast<int>(sizeof name)) {
    Zkr_Error(kZkrFileRename, __FILE__, __LINE__);
  }
  std::string text = name;
  // Only the last dot counts: a formatted name AB.X becomes AB.OMS, and AB without a dot also
  // becomes AB.OMS.
  const std::size_t dot = text.rfind('.');
  return (dot == std::string::npos ? text : text.substr(0, dot)) + ".OMS";
}

}  // namespace

// ---- The table of trees ----

void TreeTable_Init(TreeTable* table, std::uint32_t capacity) {
  // Freeing first sets the count back to 0 and drops an old map. The entries are then allocated at
  // full capacity, so count, not entries.size(), tells how many are in use.
  TreeTable_Free(table);
  table->entries.assign(capacity, TreeEntry{});
}

ZkrError TreeTable_Append(TreeTable* table, const TreeEntry& entry) {
  // The table does not grow: the capacity given to TreeTable_Init is the limit, together with the
  // 16-bit limit on positions.
  if (table->count >= table->entries.size() || table->count >= kMaxTrees) return kZkrTreeIndexBad;
  table->entries[table->count++] = entry;
  return kZkrNone;
}

std::uint32_t TreeTable_Count(const TreeTable* table) { return table->count; }

void TreeTable_Get(const TreeTable* table, std::uint32_t position, TreeEntry* entry) {
  // A position past the end yields a blank, excluded entry, so a caller that tests the excluded
  // flag passes over it and TreeTable_Compare places it behind the kept trees.
  if (position >= table->count) {
    *entry = TreeEntry{};
    entry->excluded = 1;
    return;
  }
  *entry = table->entries[position];
}

void TreeTable_Put(TreeTable* table, std::uint32_t position, const TreeEntry& entry) {
  if (position < table->count) table->entries[position] = entry;
}

// Orders kept trees before excluded ones, then by name, then by submission number so that equal
// names have a definite order. Putting the excluded last keeps the tree numbers free of gaps: with
// Adams excluded, Baker and Cole get 1 and 2 and Adams ends up third.
int TreeTable_Compare(const TreeTable* table, std::uint32_t i, std::uint32_t j) {
  if (i == j) return 0;
  TreeEntry a, b;
  TreeTable_Get(table, i, &a);
  TreeTable_Get(table, j, &b);
  if ((a.excluded != 0) != (b.excluded != 0)) return a.excluded != 0 ? 1 : -1;
  const int names = compare_names(a, b);
  if (names != 0) return names;
  if (a.submission != b.submission) return a.submission < b.submission ? -1 : 1;
  return 0;
}

void TreeTable_Swap(TreeTable* table, std::uint32_t i, std::uint32_t j) {
  if (i >= table->count || j >= table->count) return;
  std::swap(table->entries[i], table->entries[j]);
}

// Sets up one slot for each number from lowest to highest, so memory follows the spread of the
// numbers and not their count: 1000 to 1004 takes five slots even for two trees. An empty table
// leaves the map empty, which TreeTable_Position answers with kZkrNoPosition.
ZkrError TreeTable_InitMap(TreeTable* table, std::int32_t lowest, std::int32_t highest) {
  table->map.clear();
  if (table->count == 0 || highest < lowest) return kZkrNone;
  // Computed in 64 bits because the difference of two 32-bit numbers, plus one, may not fit in 32.
  const std::int64_t span = std::int64_t{highest} - lowest + 1;
  table->lowest = lowest;
  table->highest = highest;
  table->map.assign(static_cast<std::size_t>(span), 0);
  return kZkrNone;
}

ZkrError TreeTable_SetMapEntry(TreeTable* table, std::int32_t number, std::uint16_t position) {
  if (table->map.empty() || number < table->lowest || number > table->highest ||
      position >= kMaxTrees) {
    return kZkrTreeIndexBad;
  }
  // Stores position + 1 so that 0 can mean "no tree". With lowest 1000, submission 1003 at
  // position 0 puts 1 into slot 3. A second call for the same number replaces the first position.
  table->map[static_cast<std::size_t>(std::int64_t{number} - table->lowest)] =
      static_cast<std::uint16_t>(position + 1);
  return kZkrNone;
}

// Undoes the + 1 of TreeTable_SetMapEntry. Excluded trees are in the map too, so a caller must
// still test the entry's excluded flag after a successful lookup.
std::uint16_t TreeTable_Position(const TreeTable* table, std::int32_t number) {
  if (table->map.empty() || number < table->lowest || number > table->highest) {
    return kZkrNoPosition;
  }
  const std::uint16_t slot = table->map[static_cast<std::size_t>(std::int64_t{number} - table->lowest)];
  return slot == 0 ? kZkrNoPosition : static_cast<std::uint16_t>(slot - 1);
}

void TreeTable_Free(TreeTable* table) { *table = TreeTable{}; }

// ---- Progress ----

void ZkrIndex_ShowStep(IndexRun* run, const char* text) {
  std::string step = text != nullptr ? text : "";
  // A folder path may be passed as the step text; its closing separator is not shown.
  if (!step.empty() && (step.back() == '\\' || step.back() == '/')) step.pop_back();
  char line[1024];
  std::snprintf(line, sizeof line, run->step_format, step.c_str());
  SetDlgItemText(run->window, kZkrIndexStepControl, line);
  SetDlgItemText(run->window, kZkrIndexCountControl, "");
}

void ZkrIndex_ShowCount(IndexRun* run, long n, long total) {
  char first[32], second[32], line[1024];
  std::snprintf(first, sizeof first, "%ld", n);
  // A total of 0 means that the total is not known, so only the running number is shown.
  if (total == 0) {
    SetDlgItemText(run->window, kZkrIndexCountControl, first);
    return;
  }
  std::snprintf(second, sizeof second, "%ld", total);
  std::snprintf(line, sizeof line, run->count_format, first, second);
  SetDlgItemText(run->window, kZkrIndexCountControl, line);
}

void ZkrIndex_ShowNumber(IndexRun* run, int width, long n) {
  // The width is written into the format first: width 8 gives "%08ld", which shows 123 as
  // 00000123.
  char format[16], text[64];
  std::snprintf(format, sizeof format, "%%0%dld", width);
  std::snprintf(text, sizeof text, format, n);
  SetDlgItemText(run->window, kZkrIndexCountControl, text);
}

// Limits how often the progress text is redrawn. A true answer also restarts the interval, so
// calling this twice in a row does not give the same answer twice.
bool ZkrIndex_YieldDue(IndexRun* run) {
  const std::uint32_t now = GetTickCount();
  // The unsigned subtraction stays right when the tick count wraps: from 0xFFFFFFF0 to 0x10 is 32
  // milliseconds.
  if (now - run->last_tick < run->interval) return false;
  run->last_tick = now;
  return true;
}

bool ZkrIndex_PollCancel(IndexRun* run) { return ZkrStage_PollCancel(run->window, &run->cancel); }

namespace {

// A poll that finds Cancel pressed stops the run with KILLED.
void poll(IndexRun* run) {
  if (ZkrIndex_PollCancel(run)) Zkr_Error(kZkrKilled, __FILE__, __LINE__);
}

}  // namespace

// ---- The problem log ----

void ZkrIndex_LogLine(IndexRun* run, std::int32_t number, std::int32_t error_class, bool notice) {
  // The count decides at the end of the run whether the log is shown, so problems should be logged
  // through here and not appended directly. The steps set the error text just before they call
  // this.
  ++run->problems;
  ZkrStage_AppendProblem(run->log_path, number, error_class, notice);
}

// ---- The steps ----

ZkrError ZkrIndex_LoadTrees(IndexRun* run) {
  return Zkr_Run(kZkrTreeIndexing, nullptr, [&] {
    char path[kZkrVolumePathSize];
    ContentsFile_Path(path, run->done, run->volume);
    if (Zkr_FindFile(path, nullptr) == 0) {
      Zkr_SetErrorText(kZkrFileNotFound, path);
      Zkr_Error(kZkrFileNotFound, __FILE__, __LINE__);
    }
    OpenContents contents;
    std::uint32_t count = 0;
    check(ContentsFile_OpenRead(&contents.file, path, &count), __LINE__);
    // There can be no more trees than contents records, so the record count is a sufficient
    // capacity.
    TreeTable_Init(&run->table, count);
    std::int32_t previous = -2;
    for (std::uint32_t i = 0; i < count; ++i) {
      ContentsRecord record;
      check(ContentsFile_Read(&contents.file, i, &record), __LINE__);
      // The test on i lets the first record through whatever its number is, even one equal to the
      // starting value of previous.
      if (i > 0 && record.submission == previous) continue;
      previous = record.submission;
      TreeEntry entry;
      std::snprintf(entry.name, sizeof entry.name, "%s", record.title);
      entry.submission = record.submission;
      // Sorting moves the entries, so each keeps its place in the contents file;
      // ZkrIndex_WriteTreeFiles reads the full record again from there.
      entry.record = static_cast<std::int32_t>(i);
      check(TreeTable_Append(&run->table, entry), __LINE__);
    }
    check(ContentsFile_Close(&contents.file), __LINE__);
  });
}

// Marks the submissions named in the exclusion list. This has to happen before the sort, which
// moves marked trees behind the kept ones. Without a list file nothing is excluded.
ZkrError ZkrIndex_ApplyExclusions(IndexRun* run) {
  const std::string path = std::string(run->done) + text_of(kZkrTextExclusionList);
  return Zkr_Run(kZkrTreeIndexing, path.c_str(), [&] {
    if (!std::filesystem::is_regular_file(path)) return;
    ZkrOpenDescriptor list;
    // A list that another program holds is tried again a pause apart, not for ever.
    for (int attempt = 1; list.fd < 0; ++attempt) {
      list.fd = Zkr_OpenRetry(path.c_str(), kZkrOpenRead | kZkrOpenExclusive, 0);
      if (list.fd >= 0) break;
      // The limit is tested before the wait, so the last failed try raises at once: n tries have n
      // - 1 pauses between them.
      if (attempt >= kZkrExclusionOpenTries) {
        Zkr_SetErrorText(kZkrTreeIndexing, path.c_str());
        Zkr_Error(kZkrTreeIndexing, __FILE__, __LINE__);
      }
      Zkr_Wait(exclusion_pause);
      // Lets Cancel end the wait for the list.
      poll(run);
    }
    const auto separator = [](char c) {
      return c == ' ' || c == ',' || c == ';' || c == '\n' || c == '\r';
    };
    // Each pass reads again from offset and takes a single token, so a number that crosses the end
    // of one read is not split as long as it fits into the next.
    off_t offset = 0;
    for (;;) {
      char bytes[256];
      if (::lseek(list.fd, offset, SEEK_SET) < 0) Zkr_Error(kZkrTreeIndexing, __FILE__, __LINE__);
      const ssize_t n = ::read(list.fd, bytes, 255);
      if (n < 0) Zkr_Error(kZkrTreeIndexing, __FILE__, __LINE__);
      ssize_t at = 0;
      while (at < n && separator(bytes[at])) ++at;
      const ssize_t start = at;
      while (at < n && !separator(bytes[at])) ++at;
      if (at == start) break;
      const std::string token(bytes + start, bytes + at);
      // Steps over the token and the separator that ended it. For "12, 15" the first pass ends at
      // 2 and moves to offset 3; the second skips the blank, takes 15 and moves to 7, where the
      // read returns nothing and the loop ends.
      offset += at + 1;
      const long number = ZkrData_NumberFromFileName(token.c_str());
      if (number == kContentsNoSubmission) continue;  // no number: excludes nothing
      for (TreeEntry& e : run->table.entries) {
        // The vector is as long as its capacity; entries from count onwards are unused and must
        // not be marked.
        if (&e - run->table.entries.data() >= static_cast<std::ptrdiff_t>(run->table.count)) break;
        if (e.submission == number) e.excluded = 1;
      }
    }
    const int fd = list.fd;
    // The descriptor is taken out of its holder before closing, so that it is not closed a second
    // time on the way out and a failed close can be raised.
    list.fd = -1;
    if (::close(fd) != 0) Zkr_Error(kZkrTreeIndexing, __FILE__, __LINE__);
  });
}

// Fixes the final positions, builds the map for lookups by submission number and reports trees
// with the same name. Nothing may reorder the table after this, or the map and the numbers already
// given to files would no longer agree.
ZkrError ZkrIndex_SortTrees(IndexRun* run) {
  return Zkr_Run(kZkrTreeIndexing, nullptr, [&] {
    TreeTable* table = &run->table;
    Sort_Run(table, table->count, sort_compare, sort_swap, 0);
    if (table->count == 0) return;
    // The table is in name order, so the lowest and highest numbers must be searched for.
    std::int32_t lowest = table->entries[0].submission, highest = lowest;
    for (std::uint32_t p = 0; p < table->count; ++p) {
      lowest = std::min(lowest, table->entries[p].submission);
      highest = std::max(highest, table->entries[p].submission);
    }
    check(TreeTable_InitMap(table, lowest, highest), __LINE__);
    for (std::uint32_t p = 0; p < table->count; ++p) {
      check(TreeTable_SetMapEntry(table, table->entries[p].submission,
                                  static_cast<std::uint16_t>(p)),
            __LINE__);
    }
    // Equal names are neighbours after the sort, so comparing each tree with the one before it is
    // enough. Three trees of one name give two notices, and the trees stay in the index.
    for (std::uint32_t p = 1; p < table->count; ++p) {
      const TreeEntry& before = table->entries[p - 1];
      const TreeEntry& entry = table->entries[p];
      if (before.excluded != 0 || entry.excluded != 0) continue;
      if (compare_names(before, entry) != 0) continue;
      Zkr_SetErrorText(kZkrTreeDuplicate, ZkrStage_Stem(before.submission).c_str());
      ZkrIndex_LogLine(run, entry.submission, kZkrTreeDuplicate, true);
    }
  });
}

// Packs each kept submission's GVX file in the Done folder, and its copies in the other two
// folders where they exist. A file is first packed under the work extension and then moved to the
// packed one.
ZkrError ZkrIndex_PackFiles(IndexRun* run) {
  return Zkr_Run(kZkrTreeCompression, nullptr, [&] {
    // Without any numbered GVX file there is nothing to pack; going on would log each submission
    // as missing.
    if (!ZkrIndex_HasNumberedFiles(run->done, "GVX")) return;
    const TreeTable* table = &run->table;
    if (table->map.empty()) return;
    const std::string temp = text_of(kZkrTextWorkExtension);
    const std::string packed = text_of(kZkrTextPacked);
    const char* folders[3] = {run->done, run->cd40, run->files50};
    // Walks the whole range of numbers, gaps included, and the map lookup drops those without a
    // tree. The 64-bit counter can pass the highest 32-bit number, so the loop ends even there.
    for (std::int64_t n = table->lowest; n <= table->highest; ++n) {
      const auto number = static_cast<std::int32_t>(n);
      const std::uint16_t p = TreeTable_Position(table, number);
      if (p == kZkrNoPosition || table->entries[p].excluded != 0) continue;
      poll(run);
      std::string f[3], t[3], q[3];
      for (int k = 0; k < 3; ++k) {
        f[k] = submission_file(folders[k], number, ".GVX");
        t[k] = submission_file(folders[k], number, temp);
        q[k] = submission_file(folders[k], number, packed);
      }
      // The file in the Done folder is required: if it is missing, the submission is logged and
      // skipped, copies included. A missing copy in another folder is passed over silently.
      if (!Zkr_Exists(f[0].c_str())) {
        Zkr_SetErrorText(kZkrFileNotFound, f[0].c_str());
        ZkrIndex_LogLine(run, number, kZkrFileNotFound, true);
        continue;
      }
      ZkrIndex_ShowNumber(run, 8, number);
      bool present = false;
      // A work file that is already there in any of the three folders makes the submission be
      // skipped, with one notice for the first one found, so it is not overwritten.
      for (int k = 0; k < 3 && !present; ++k) {
        if (!Zkr_Exists(t[k].c_str())) continue;
        Zkr_SetErrorText(kZkrTreeProcessed, t[k].c_str());
        ZkrIndex_LogLine(run, number, kZkrTreeProcessed, true);
        present = true;
      }
      if (present) continue;
      bool made[3] = {false, false, false};
      for (int k = 0; k < 3; ++k) {
        if (k > 0 && !Zkr_Exists(f[k].c_str())) continue;
        // The packed file is given the position counted from 0, not the tree number counted from
        // 1.
        check(OmsSubmit_PackFile(t[k].c_str(), f[k].c_str(), p), __LINE__);
        made[k] = true;
      }
      // Moving starts only when all copies are packed, so a failure while packing leaves none of
      // this submission's new files under the packed extension. Zkr_MoveFile takes the destination
      // first.
      for (int k = 0; k < 3; ++k) {
        if (made[k]) check(Zkr_MoveFile(q[k].c_str(), t[k].c_str()), __LINE__);
      }
      // The sources go last, once their packed files are in place.
      if ((run->options & kZkrIndexDeleteFamilyFiles) != 0) {
        for (int k = 0; k < 3; ++k) {
          if (made[k]) check(Zkr_DeleteFile(f[k].c_str()), __LINE__);
        }
      }
    }
  });
}

// Gives the packed files their final names, built from the volume and tree number, in each folder
// that has them. It finds the files by extension alone, so those packed in an earlier run are
// renamed too.
ZkrError ZkrIndex_RenameFiles(IndexRun* run) {
  return Zkr_Run(kZkrTreeCompression, nullptr, [&] {
    const std::string packed = text_of(kZkrTextPacked);
    std::string extension = packed;
    if (!extension.empty() && extension[0] == '.') extension.erase(0, 1);
    if (!ZkrIndex_HasNumberedFiles(run->done, extension.c_str())) return;
    const char* folders[3] = {run->done, run->cd40, run->files50};
    const TreeTable* table = &run->table;
    for (std::uint32_t p = 0; p < table->count; ++p) {
      const TreeEntry& entry = table->entries[p];
      if (entry.excluded != 0) continue;
      std::string q[3];
      for (int k = 0; k < 3; ++k) q[k] = submission_file(folders[k], entry.submission, packed);
      if (!Zkr_Exists(q[0].c_str())) {
        Zkr_SetErrorText(kZkrFileNotFound, q[0].c_str());
        ZkrIndex_LogLine(run, entry.submission, kZkrFileNotFound, true);
        continue;
      }
      // Position 0 is tree 1 and shows as 0001.
      ZkrIndex_ShowNumber(run, 4, static_cast<long>(p + 1));
      const std::string name = final_name(run->volume, p + 1);
      for (int k = 0; k < 3; ++k) {
        if (k > 0 && !Zkr_Exists(q[k].c_str())) continue;
        check(Zkr_MoveFile((std::string(folders[k]) + name).c_str(), q[k].c_str()), __LINE__);
      }
    }
  });
}

// Writes the placement list, tree file list, contents text and book list in tree order, one pass
// over the table feeding all four. Excluded trees are logged here as removed.
ZkrError ZkrIndex_WriteTreeFiles(IndexRun* run) {
  // Declared outside the step so that the closing calls below it also run when an error leaves the
  // step early.
  ZkrVolumeFile placement, tree_files, contents_text, books;
  OpenContents contents;
  const ZkrError result = Zkr_Run(kZkrTreeInfoWrite, nullptr, [&] {
    char path[kZkrVolumePathSize];
    PlacementList_Path(path, run->done, run->volume);
    check(PlacementList_Create(&placement, path, nullptr), __LINE__);
    TreeFileList_Path(path, run->done, run->volume);
    check(TreeFileList_Create(&tree_files, path, nullptr), __LINE__);
    ContentsText_Path(path, run->done, run->volume);
    check(ContentsText_Create(&contents_text, path, nullptr), __LINE__);
    BookList_Path(path, run->books_txt_log, run->volume);
    check(BookList_Create(&books, path, nullptr), __LINE__);
    ContentsFile_Path(path, run->done, run->volume);
    std::uint32_t count = 0;
    check(ContentsFile_OpenRead(&contents.file, path, &count), __LINE__);
    const TreeTable* table = &run->table;
    for (std::uint32_t p = 0; p < table->count; ++p) {
      const TreeEntry& entry = table->entries[p];
      if (entry.excluded != 0) {
        Zkr_SetErrorText(kZkrTreeRemoved, ZkrStage_Stem(entry.submission).c_str());
        ZkrIndex_LogLine(run, entry.submission, kZkrTreeRemoved, true);
        continue;
      }
      if (p + 1 == table->count || ZkrIndex_YieldDue(run)) {
        ZkrIndex_ShowCount(run, static_cast<long>(p + 1), static_cast<long>(table->count));
      }
      ContentsRecord record;
      // entry.record is the place in the contents file, which is in a different order from the
      // sorted table.
      check(ContentsFile_Read(&contents.file, static_cast<std::uint32_t>(entry.record), &record),
            __LINE__);
      // Volume and tree number are filled in only in this copy, for the writers below; the
      // contents file is open for reading and does not change.
      record.volume = run->volume;
      record.tree = static_cast<std::uint16_t>(p + 1);
      check(ContentsText_Write(&contents_text, &record), __LINE__);
      if (record.books != 0) check(BookList_Write(&books, &record), __LINE__);
      check(PlacementList_Write(&placement, record), __LINE__);
      check(TreeFileList_Write(&tree_files, record), __LINE__);
    }
    check(ContentsFile_Close(&contents.file), __LINE__);
  });
  PlacementList_Close(&placement);
  TreeFileList_Close(&tree_files);
  ContentsText_Close(&contents_text);
  BookList_Close(&books);
  return result;
}

// Writes the index text in the order of the index file, replacing each record's submission number
// with the volume and tree number. Records whose submission has no tree or an excluded one are
// left out.
ZkrError ZkrIndex_WriteIndividuals(IndexRun* run) {
  ZkrVolumeFile text;
  OpenIndex index;
  const ZkrError result = Zkr_Run(kZkrIndivInfoWrite, nullptr, [&] {
    char path[kZkrVolumePathSize];
    IndexText_Path(path, run->done, run->volume);
    check(IndexText_Create(&text, path, nullptr), __LINE__);
    IndexFile_Path(path, run->done, run->volume);
    if (Zkr_FindFile(path, nullptr) == 0) {
      Zkr_SetErrorText(kZkrFileNotFound, path);
      Zkr_Error(kZkrFileNotFound, __FILE__, __LINE__);
    }
    std::uint32_t count = 0;
    check(IndexFile_OpenRead(&index.file, path, &count), __LINE__);
    const TreeTable* table = &run->table;
    for (std::uint32_t i = 0; i < count; ++i) {
      if (i + 1 == count || ZkrIndex_YieldDue(run)) {
        ZkrIndex_ShowCount(run, static_cast<long>(i + 1), static_cast<long>(count));
      }
      IndexRecord record;
      check(IndexFile_Read(&index.file, i, &record), __LINE__);
      const std::uint16_t p =
          TreeTable_Position(table, static_cast<std::int32_t>(record.first_word));
      if (p == kZkrNoPosition || table->entries[p].excluded != 0) continue;
      // The volume goes into the upper 16 bits and the tree number into the lower: volume 12 and
      // position 4 give 12 * 65536 + 5 = 786437. Tree numbers stop at 65534, so they cannot spill
      // into the volume.
      record.first_word = static_cast<std::uint32_t>(run->volume) * 65536u + (p + 1u);
      check(IndexText_Write(&text, record), __LINE__);
    }
    check(IndexFile_Close(&index.file), __LINE__);
  });
  IndexText_Close(&text);
  return result;
}

ZkrError ZkrIndex_Build(IndexRun* run) {
  const ZkrError result = Zkr_Run(kZkrUnknown, nullptr, [&] {
    HWND owner = run->window;
    char path[kZkrVolumePathSize];
    // Files of an earlier run are offered for deletion, each with its own question.
    ZkrVolumeFile file;
    // Each output is created once with the dialog as owner and closed again, so the questions come
    // before the long work. The writing steps later create the same files without an owner.
    ContentsText_Path(path, run->done, run->volume);
    check(ContentsText_Create(&file, path, owner), __LINE__);
    check(ContentsText_Close(&file), __LINE__);
    BookList_Path(path, run->books_txt_log, run->volume);
    check(BookList_Create(&file, path, owner), __LINE__);
    check(BookList_Close(&file), __LINE__);
    IndexText_Path(path, run->done, run->volume);
    check(IndexText_Create(&file, path, owner), __LINE__);
    check(IndexText_Close(&file), __LINE__);
    PlacementList_Path(path, run->done, run->volume);
    check(PlacementList_Create(&file, path, owner), __LINE__);
    check(PlacementList_Close(&file), __LINE__);
    TreeFileList_Path(path, run->done, run->volume);
    check(TreeFileList_Create(&file, path, owner), __LINE__);
    check(TreeFileList_Close(&file), __LINE__);

    // The step texts have consecutive ids, from kZkrTextStepLoad for loading to + 6 for the end.
    const auto step = [&](unsigned id) {
      const std::string text = text_of(id);
      ZkrIndex_ShowStep(run, text.c_str());
    };
    step(kZkrTextStepLoad);
    check(ZkrIndex_LoadTrees(run), __LINE__);
    poll(run);
    check(ZkrIndex_ApplyExclusions(run), __LINE__);
    poll(run);
    step(kZkrTextStepLoad + 1);
    check(ZkrIndex_SortTrees(run), __LINE__);
    poll(run);
    // Skipping the packing does not skip the renaming: files that are already packed still get
    // their final names.
    if ((run->options & kZkrIndexSkipPacking) == 0) {
      step(kZkrTextStepLoad + 2);
      check(ZkrIndex_PackFiles(run), __LINE__);
    }
    poll(run);
    step(kZkrTextStepLoad + 3);
    check(ZkrIndex_RenameFiles(run), __LINE__);
    poll(run);
    step(kZkrTextStepLoad + 4);
    check(ZkrIndex_WriteTreeFiles(run), __LINE__);
    poll(run);
    step(kZkrTextStepLoad + 5);
    check(ZkrIndex_WriteIndividuals(run), __LINE__);
    poll(run);
    step(kZkrTextStepLoad + 6);
  });
  // Outside the step, so the table is released after a failure or a cancel as well.
  TreeTable_Free(&run->table);
  return result;
}

// ---- The dialog and the run ----

void ZkrIndex_Run(HWND dialog) {
  auto* run = reinterpret_cast<IndexRun*>(GetWindowLongPtr(dialog, kGvxDlgUserOffset));
  if (run == nullptr) return;
  const std::uint32_t start = GetTickCount();
  run->last_tick = start;
  // Later paths are made by simply joining folder and name, so the separator must be there before
  // the log name or any other path is built.
  std::string done = ZkrStage_WithSeparator(run->done);
  ZkrStage_CopyText(run->done, sizeof run->done, done);
  char log_name[kZkrPathSize];
  std::snprintf(log_name, sizeof log_name, Zkr_String(kZkrTextProblemLog),
                static_cast<unsigned long>(run->volume));
  ZkrStage_CopyText(run->log_path, sizeof run->log_path, done + log_name);
  ZkrStage_CreateLog(run->log_path);
  const std::string log_path = run->log_path;

  const ZkrError result = ZkrIndex_Build(run);
  char message[kZkrTextSize];
  if (Zkr_ErrorSeverity(result) > 0) {
    // The error that ended the run goes into the log as well, which raises the problem count and
    // so makes the log appear below.
    ZkrIndex_LogLine(run, -2, result, false);
    show_box(dialog, Zkr_ErrorText(result, message), MB_ICONSTOP);
  }
  if (Zkr_ErrorSeverity(result) < 1) {
    ShowWindow(dialog, SW_HIDE);
    int hours = 0, tenths = 0;
    ZkrStage_Elapsed(GetTickCount() - start, &hours, &tenths);
    char summary[kZkrTextSize + kZkrPathSize];
    std::snprintf(summary, sizeof summary, Zkr_String(kZkrTextSummary), hours, tenths,
                  static_cast<int>(run->problems), log_path.c_str());
    show_box(dialog, summary, MB_ICONINFORMATION);
  }
  if (run->problems > 0) ZkrStage_ShowLog(dialog, log_path.c_str(), kCaption);
  // An empty log is removed, but only after the count has decided whether to show it.
  if (Zkr_FileSize(log_path.c_str()) < 1) Zkr_DeleteFile(log_path.c_str());
  EndDialog(dialog, Zkr_ErrorSeverity(result) < 1 ? 1 : 0);
}

namespace {

void on_init_dialog(HWND dialog, LPARAM lparam) {
  // Ties the IndexRun to the window; ZkrIndex_Run and on_command get it back from there and do
  // nothing when it is absent.
  IndexRun* run = GvxDlg_BindRecord<IndexRun>(dialog, lparam, kIndexRunTag);
  // The folder is asked for only when the settings gave none. Declining ends the dialog with 0,
  // before any run has started.
  if (run->done[0] == '\0') {
    const std::string title = text_of(kZkrTextDoneTitle);
    const std::string filter = text_of(kZkrTextDoneFilter);
    if (CdFile_PickFolder(dialog, title.c_str(), filter.c_str(), run->done) == 0) {
      EndDialog(dialog, 0);
      return;
    }
  }
  // The two controls hold the progress formats as their initial text, so they must be read before
  // they are cleared.
  GetDlgItemText(dialog, kZkrIndexCountControl, run->count_format, sizeof run->count_format);
  GetDlgItemText(dialog, kZkrIndexStepControl, run->step_format, sizeof run->step_format);
  SetDlgItemText(dialog, kZkrIndexCountControl, "");
  SetDlgItemText(dialog, kZkrIndexStepControl, "");
  // Posting lets the dialog finish its initialisation before the long run begins. If the message
  // cannot be posted, the run starts directly.
  if (!PostMessage(dialog, kZkrIndexRunMessage, 0, 0)) ZkrIndex_Run(dialog);
}

void on_command(HWND dialog, WPARAM wparam) {
  if (LOWORD(wparam) != IDCANCEL || HIWORD(wparam) != 0) return;
  auto* run = reinterpret_cast<IndexRun*>(GetWindowLongPtr(dialog, kGvxDlgUserOffset));
  if (run == nullptr) return;
  // Only the flag is set here; the run stops at its next poll, where KILLED can be raised from
  // within a step.
  if (ZkrStage_AskCancel(dialog, kCaption)) run->cancel = 1;
}

}  // namespace

INT_PTR ZkrIndex_DialogProc(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam) {
  switch (message) {
    case WM_INITDIALOG:
      on_init_dialog(dialog, lparam);
      return TRUE;
    case WM_COMMAND:
      on_command(dialog, wparam);
      return TRUE;
    case kZkrIndexRunMessage:
      ZkrIndex_Run(dialog);
      return TRUE;
    default:
      return FALSE;
  }
}

// Asks for the volume number, checks the output folders and runs the dialog. Backing out of the
// number or a folder check that answers 0 returns 0 without a message from here.
int ZkrIndex_Stage(HWND parent, std::uint16_t options) {
  int result = 0;
  const ZkrError failed = Zkr_Run(kZkrUnknown, nullptr, [&] {
    IndexRun run;
    // The setting counts in units of 10 milliseconds: the default of 25 gives 250.
    run.interval = static_cast<std::uint32_t>(Ini_GetInt("Options", "ZKRout_ProgressYield", 25)) * 10;
    run.options = options;
    long volume = 0;
    const std::string caption = text_of(kZkrTextVolumeCaption);
    if (CdNumDlg_Run(parent, caption.c_str(), &volume) == 0) return;
    run.volume = static_cast<std::uint16_t>(volume);
    ZkrStage_CopyText(run.done, sizeof run.done, Ini_GetString("Directories", "Done", ""));
    struct Output {
      const char* key;
      std::string folder;
      char* buffer;
      std::size_t size;
    };
    const Output outputs[] = {
        {"BooksTxtLog", ZkrStage_WithSeparator(ZkrFolder_BooksTxtLog()), run.books_txt_log,
         sizeof run.books_txt_log},
        {"40Cd", ZkrStage_WithSeparator(ZkrFolder_40Cd()), run.cd40, sizeof run.cd40},
        {"50FILES", ZkrStage_WithSeparator(ZkrFolder_50Files()), run.files50, sizeof run.files50}};
    for (const Output& o : outputs) {
      if (Zkr_CheckFolder(parent, o.folder.c_str(), o.key) == 0) return;
      ZkrStage_CopyText(o.buffer, o.size, o.folder);
    }
    // The dialog works on this local record through its address, so run must stay alive until the
    // box returns.
    const INT_PTR answer = GvxDlg_Box("ZKRDlgOutProgress", parent, nullptr, ZkrIndex_DialogProc,
                                      reinterpret_cast<LPARAM>(&run));
    if (parent != nullptr) {
      InvalidateRect(parent, nullptr, TRUE);
      UpdateWindow(parent);
    }
    // A Cancel confirmed too late for any poll still makes the result 0, even though the run
    // itself succeeded.
    result = answer == 1 && run.cancel == 0 ? 1 : 0;
  });
  // Handles errors raised in this function itself; ZkrIndex_Run has already shown those of the
  // build.
  if (failed == kZkrNone) return result;
  char message[kZkrTextSize];
  show_box(parent, Zkr_ErrorText(failed, message), MB_ICONSTOP);
  return Zkr_ErrorSeverity(failed) < 1 ? 1 : 0;
}

// Tells whether the folder holds a regular file whose name starts with eight digits and ends in
// the extension, in upper or lower case and given with or without its dot. A folder that cannot be
// opened counts as having none.
bool ZkrIndex_HasNumberedFiles(const char* folder, const char* extension) {
  std::string ext = extension != nullptr ? extension : "";
  if (!ext.empty() && ext[0] == '.') ext.erase(0, 1);
  std::error_code error;
  for (const auto& item : std::filesystem::directory_iterator(folder, error)) {
    if (!item.is_regular_file(error)) continue;
    const std::string name = item.path().filename().string();
    if (name.size() < ext.size() + 1 || name[name.size() - ext.size() - 1] != '.') continue;
    if (strcasecmp(name.c_str() + name.size() - ext.size(), ext.c_str()) != 0) continue;
    // Eight digits, the dot and the extension are the least: 00001234.GVX has exactly the 12
    // characters needed, while 1234.GVX is too short.
    if (name.size() < 8 + ext.size() + 1) continue;
    bool digits = true;
    for (int i = 0; i < 8; ++i) digits = digits && std::isdigit(static_cast<unsigned char>(name[i]));
    if (digits) return true;
  }
  return false;
}

void zkr_index_set_exclusion_pause(double seconds) {
  // Zero removes the pause; a negative value brings back the default of one second.
  exclusion_pause = seconds < 0 ? 1.0 : seconds;
}
