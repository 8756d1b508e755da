// The INDEX stage: one CD volume's processed submissions become the volume's files. The operator
// gives the volume number; the trees of the volume's contents record file are put in a table,
// the submissions of the exclusion list dropped, the rest sorted by name and numbered from 1;
// every processed family file (in Done, 40Cd and 50FILES) is packed and renamed to its tree's
// final name; the contents text, book list, placement list, tree-file list and individual index
// text are written; every problem goes into the volume's problem log, which is shown at the end.
// The run lives in a small progress dialog whose Cancel button is honoured between items.
#pragma once

#include <cstdint>
#include <vector>

#include "app/production/zkr_error.h"
#include "app/production/stage/zkr_stage_run.h"
#include "app/production/zkr_files.h"
#include "platform/win/dialog.h"
#include "platform/win/types.h"

// Option bits of the stage (its command line's -NC and -D).
constexpr std::uint16_t kZkrIndexSkipPacking = 1;
constexpr std::uint16_t kZkrIndexDeleteFamilyFiles = 2;

constexpr UINT kZkrIndexRunMessage = 2024;  // posted by the dialog to itself: start the run
constexpr int kZkrIndexStepControl = 100;
constexpr int kZkrIndexCountControl = 101;
constexpr std::uint16_t kZkrNoPosition = 0xFFFF;
// Tries at an exclusion list that exists but cannot be opened, a pause apart.
constexpr int kZkrExclusionOpenTries = 30;

// Texts of the production string pack.
constexpr unsigned kZkrTextExclusionList = 9035;
constexpr unsigned kZkrTextProblemLog = 9036;  // with the volume
constexpr unsigned kZkrTextPacked = 9051;      // the extension of a packed submission
constexpr unsigned kZkrTextVolumeCaption = 9777;
constexpr unsigned kZkrTextDoneTitle = 9780;
constexpr unsigned kZkrTextDoneFilter = 9781;
constexpr unsigned kZkrTextSummary = 9801;
constexpr unsigned kZkrTextStepLoad = 9851;  // 9851-9857: the steps' texts

// A tree of the volume (128 bytes as the table stores it).
struct TreeEntry {
  char name[64] = {};
  std::int32_t submission = 0;
  std::int32_t record = 0;  // the tree's first record in the contents record file
  std::int32_t excluded = 0;
  char rest[52] = {};
};
static_assert(sizeof(TreeEntry) == 128);

struct TreeTable {
  std::vector<TreeEntry> entries;  // capacity fixed by TreeTable_Init
  std::uint32_t count = 0;
  std::int32_t lowest = 0;
  std::int32_t highest = -1;
  std::vector<std::uint16_t> map;  // submission number - lowest -> position + 1 (0: none)
};

void TreeTable_Init(TreeTable* table, std::uint32_t capacity);
// TREE_INDEX_BAD when the table is full or would pass 65534 entries.
ZkrError TreeTable_Append(TreeTable* table, const TreeEntry& entry);
std::uint32_t TreeTable_Count(const TreeTable* table);
// An all-zero entry with the excluded flag for a position at or beyond the count.
void TreeTable_Get(const TreeTable* table, std::uint32_t position, TreeEntry* entry);
void TreeTable_Put(TreeTable* table, std::uint32_t position, const TreeEntry& entry);
// Excluded entries after all others, then the names in the program locale (case-sensitive),
// then the submission numbers.
int TreeTable_Compare(const TreeTable* table, std::uint32_t i, std::uint32_t j);
void TreeTable_Swap(TreeTable* table, std::uint32_t i, std::uint32_t j);
ZkrError TreeTable_InitMap(TreeTable* table, std::int32_t lowest, std::int32_t highest);
// TREE_INDEX_BAD outside the map's range.
ZkrError TreeTable_SetMapEntry(TreeTable* table, std::int32_t number, std::uint16_t position);
// kZkrNoPosition when the number has no entry.
std::uint16_t TreeTable_Position(const TreeTable* table, std::int32_t number);
void TreeTable_Free(TreeTable* table);

// The stage's record, handed to its dialog.
struct IndexRun {
  std::uint16_t size = 3106;
  std::uint16_t tag = 0;
  HWND window = nullptr;
  std::int32_t cancel = 0;
  std::uint16_t volume = 0;
  char done[kZkrPathSize] = {};
  char books_txt_log[512] = {};
  char cd40[512] = {};
  char files50[512] = {};
  std::uint16_t options = 0;
  char step_format[512] = {};
  char count_format[512] = {};
  std::uint32_t last_tick = 0;
  std::uint32_t interval = 250;  // ms between progress updates
  char log_path[kZkrPathSize] = {};
  std::uint16_t problems = 0;
  TreeTable table;
};

// 1 when the run ended and was not cancelled, else 0.
int ZkrIndex_Stage(HWND parent, std::uint16_t options);
INT_PTR ZkrIndex_DialogProc(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam);
void ZkrIndex_Run(HWND dialog);
ZkrError ZkrIndex_Build(IndexRun* run);

ZkrError ZkrIndex_LoadTrees(IndexRun* run);
ZkrError ZkrIndex_ApplyExclusions(IndexRun* run);
ZkrError ZkrIndex_SortTrees(IndexRun* run);
ZkrError ZkrIndex_PackFiles(IndexRun* run);
ZkrError ZkrIndex_RenameFiles(IndexRun* run);
ZkrError ZkrIndex_WriteTreeFiles(IndexRun* run);
ZkrError ZkrIndex_WriteIndividuals(IndexRun* run);

// Counts the problem and appends its line to the problem log; a failure stops logging for the
// rest of the run and is not passed on.
void ZkrIndex_LogLine(IndexRun* run, std::int32_t number, std::int32_t error_class, bool notice);

void ZkrIndex_ShowStep(IndexRun* run, const char* text);
void ZkrIndex_ShowCount(IndexRun* run, long n, long total);
void ZkrIndex_ShowNumber(IndexRun* run, int width, long n);
bool ZkrIndex_YieldDue(IndexRun* run);
// Handles the waiting messages (so that Cancel can be pressed) and answers the cancel flag.
bool ZkrIndex_PollCancel(IndexRun* run);

// Whether the folder holds a file with the extension whose name begins with 8 digits.
bool ZkrIndex_HasNumberedFiles(const char* folder, const char* extension);

// Test seam: the pause between tries at a held exclusion list (1 s; negative restores it).
void zkr_index_set_exclusion_pause(double seconds);
