// The report model (KsModel): the lines behind the Kithseek report view (style set 41) and the
// research journal view (style set 52). Lines form a tree, kept as one flat array of 20-byte
// lines in blocks, so that the whole state saves as one compressed buffer.
//
// Block at line g holding n lines in all:
//   g          kind 18, word 1 = the link line standing for it in its parent block (-1: root)
//   g+1        kind 19, word 1 = n
//   g+2..g+n-2 content lines
//   g+n-1      kind 19, word 1 = n
// The next block starts at g + n; block 0 is the root. Opening a line L appends a block at the
// end, moves L into it as its first content line and leaves a link line (kind 20, word 1 = the
// block's head) in L's place. Display order is depth first: a link line stands for its block's
// content; an open member match line (kind 12) is followed by its detail rows.
//
// Invariants (kept by every operation here, checked by KsModel_CheckLines):
//   (1) the blocks tile the array from line 0; the first is the root, with parent -1;
//   (2) both size frames of a block hold its size, at least 3;
//   (3) the head of every other block names a link line whose word 1 names that head, and
//       every link line is named by exactly one head; every block is reached from the root;
//   (4) the row total is the number of lines that are not heads or size frames, plus the
//       detail rows of the open member lines.
//
// Stale references: the lines name to-do records of the journal and matches of the report
// stream. Either can change under the lines (a task deleted by the find tools, a match removed
// by a commit): every reference is checked against its source before it is read, and a line
// whose reference no longer holds answers as a line of nothing (0, an empty text).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "app/kithseek/ks_todo.h"
#include "app/names/style_set.h"
#include "app/store/huge_buf.h"
#include "app/store/str_hash.h"

struct FamilyFile;
struct KsFile;
struct KsVolumeTable;

// Line kinds.
constexpr std::uint32_t kKsLineTodoLegend = 5;  // a to-do that opens into the legend
constexpr std::uint32_t kKsLineTodoCd = 6;
constexpr std::uint32_t kKsLineTodoResults = 7;  // a to-do that opens into a result section
constexpr std::uint32_t kKsLineHeader = 9;
constexpr std::uint32_t kKsLineGroup = 10;
constexpr std::uint32_t kKsLineFamilyGroup = 11;
constexpr std::uint32_t kKsLineMember = 12;
constexpr std::uint32_t kKsLineSingle = 13;
constexpr std::uint32_t kKsLineSubHeader = 14;
constexpr std::uint32_t kKsLineDetail = 15;  // never stored: a cursor on a detail row
constexpr std::uint32_t kKsLineCategory = 16;
constexpr std::uint32_t kKsLineLegend = 17;
constexpr std::uint32_t kKsLineHead = 18;
constexpr std::uint32_t kKsLineFrame = 19;
constexpr std::uint32_t kKsLineLink = 20;
constexpr std::uint32_t kKsLineTwin = 21;
constexpr std::uint32_t kKsLineSummary = 23;

// Word 0 fields.
constexpr std::uint32_t kKsLineKindMask = 0x1F;
constexpr std::uint32_t kKsLineOpen = 1u << 5;
constexpr std::uint32_t kKsLineChecked = 1u << 6;
constexpr std::uint32_t kKsLineMarked = 1u << 7;
constexpr std::uint32_t kKsLineCountShift = 8;
constexpr std::uint32_t kKsLineCountMask = 0x1FFFF;
constexpr std::uint32_t kKsLineValueShift = 25;
// Word 1 of legend and category rows.
constexpr std::uint32_t kKsRowTitle = 1u;
constexpr std::uint32_t kKsRowCategoryShift = 1;
constexpr std::uint32_t kKsRowNumberShift = 6;
constexpr std::uint32_t kKsRowMoreShift = 11;
constexpr std::uint32_t kKsRowAll = 1u << 28;
constexpr std::uint32_t kKsSummaryRef = 0xFFFFFF;
constexpr std::uint32_t kKsSummaryFlag = 1u << 16;

constexpr std::uint32_t kKsLineSize = 20;
constexpr std::uint16_t kKsSetReport = 41;
constexpr std::uint16_t kKsSetJournal = 52;

struct KsLine {
  std::uint32_t w[5];
};
static_assert(sizeof(KsLine) == kKsLineSize);

struct KsCursor {
  std::uint32_t valid = 0;
  std::uint32_t spare1 = 0;
  std::int32_t line = -1;
  std::uint32_t detail = 0;
  std::uint32_t spare2 = 0;
};

// A cursor described independently of line indices, to find the same place after a rebuild.
struct KsPosition {
  std::uint32_t w[8];
};
static_assert(sizeof(KsPosition) == 32);

struct KsModel {
  KsFile* stream = nullptr;
  KsVolumeTable* volumes = nullptr;
  FamilyFile* file = nullptr;
  TodoList todo{};
  std::uint32_t rowTotal = 0;
  HugeBuf lines{};
  std::uint32_t oldMatches = 0;
  HugeBuf matchTable{};
  StyleSet styleSet = 0;
  std::uint16_t setNumber = 0;
  std::uint32_t twins = 0;
  std::uint32_t showChecked = 1;
  std::uint32_t showUnchecked = 1;
  std::uint32_t filterWords = 0;
  StrHash words{};
  std::uint32_t onlySelected = 0;
  std::uint32_t onlyVolumes = 0;
  HugeBuf volumeMap{};
  std::uint32_t sortKey = 0;
  HugeBuf text1{};
  HugeBuf text2{};
  std::uint16_t starThreshold = 4;
  std::uint16_t topClass = 0;
  std::uint32_t newCount = 0;
  std::uint32_t shownCount = 0;
  std::uint32_t focus = 0;
  std::uint32_t grouped = 1;
  // Line indices that operations moving lines keep current (a removed line becomes -1): the
  // cursor of an operation that removes lines, and lines a walk still has to visit.
  std::vector<std::int32_t*> tracked;
};

// Lifecycle and saved state.
void KsModel_Construct(KsModel* model);
void KsModel_Attach(KsModel* model, KsFile* stream, KsVolumeTable* volumes, FamilyFile* file);
void KsModel_ReloadTodo(KsModel* model);
void KsModel_Free(KsModel* model);
void KsModel_Destruct(KsModel* model);
// The imploded line array, then the row total as a u32.
void KsModel_SaveLines(KsModel* model, HugeBuf* buffer);
// 1 with the saved lines restored; 0, with no lines, when they do not hold (a damaged buffer,
// broken blocks or row total, a reference to a task or match that is gone): rebuild instead.
int KsModel_LoadLines(KsModel* model, const HugeBuf* buffer, StyleSet style_set,
                      std::uint16_t set_number);
// Whether the lines keep the invariants above and every reference holds.
bool KsModel_CheckLines(KsModel* model);
// The display options of the model's style set.
void KsModel_ReadOptions(KsModel* model);
bool KsModel_HasLines(const KsModel* model);
std::uint32_t KsModel_LineCount(const KsModel* model);
std::uint32_t KsModel_RowTotal(const KsModel* model);
std::uint32_t KsModel_TopClass(const KsModel* model);
std::uint32_t KsModel_NewCount(const KsModel* model);
std::uint32_t KsModel_ShownCount(const KsModel* model);
std::uint32_t KsModel_ListsTwins(const KsModel* model);
bool KsModel_CanAddTodo(const KsModel* model);

// Line access. REQUIRES: i below the line count.
KsLine* KsModel_Line(const KsModel* model, std::uint32_t i);
// The line's to-do record or match, 0 / kKsNoMatch when the line has none or it is gone.
std::uint32_t KsModel_TodoOf(const KsModel* model, std::uint32_t i);
std::uint32_t KsModel_MatchOf(const KsModel* model, std::uint32_t i);

// Line queries.
std::uint32_t KsModel_LineKind(const KsModel* model, const KsCursor* cursor);
std::uint32_t KsModel_LineClass(std::uint32_t kind);
std::uint32_t KsModel_IsExpanded(const KsModel* model, const KsCursor* cursor);
std::uint32_t KsModel_LineRef(const KsModel* model, const KsCursor* cursor);
std::int32_t KsModel_DetailRow(const KsCursor* cursor);
bool KsModel_IsChecked(const KsModel* model, const KsCursor* cursor);
bool KsModel_IsMarked(const KsModel* model, const KsCursor* cursor);
bool KsModel_LineMarkBit(const KsModel* model, const KsCursor* cursor);
bool KsModel_IsNew(const KsModel* model, const KsCursor* cursor);
std::uint32_t KsModel_LineStars(const KsModel* model, const KsCursor* cursor);
std::uint32_t KsModel_LineRows(const KsModel* model, const KsCursor* cursor);
std::uint32_t KsModel_GroupSize(const KsModel* model, const KsCursor* cursor);
std::uint32_t KsModel_ExplanationId(const KsModel* model, const KsCursor* cursor);
std::uint32_t KsModel_LinePerson(const KsModel* model, const KsCursor* cursor);
std::uint32_t KsModel_MoreCount(const KsModel* model, const KsCursor* cursor);
std::uint32_t KsModel_RowCategory(const KsModel* model, const KsCursor* cursor);
std::uint32_t KsModel_RowNumber(const KsModel* model, const KsCursor* cursor);
std::uint32_t KsModel_RowFlag(const KsModel* model, const KsCursor* cursor);
std::uint32_t KsModel_RowAll(const KsModel* model, const KsCursor* cursor);
std::uint32_t KsModel_LineIndividual(const KsModel* model, const KsCursor* cursor);
std::uint32_t KsModel_LineVolume(const KsModel* model, const KsCursor* cursor);
std::uint32_t KsModel_LineRecord(const KsModel* model, const KsCursor* cursor);
std::uint32_t KsModel_LineClan(const KsModel* model, const KsCursor* cursor);
int KsModel_LineScoreClass(const KsModel* model, const KsCursor* cursor);
// Result category of a line record: with the class stored in the line, or recomputed from the
// score of its match.
std::uint32_t KsModel_LineCategory(const KsModel* model, const KsLine* line);
std::uint32_t KsModel_MatchCategory(const KsModel* model, const KsLine* line);
bool KsModel_IsTodoLine(const KsLine* line);
PackedDate KsModel_TodoDate(const KsModel* model, const KsCursor* cursor);
std::string KsModel_TodoNote(KsModel* model, const KsCursor* cursor);
std::string KsModel_LineTitle(KsModel* model, const KsCursor* cursor);
double KsModel_ScoreFrom7(std::uint32_t v);
std::uint32_t KsModel_ScoreTo7(double x);

// Line changes.
void KsModel_SetLineStars(KsModel* model, const KsCursor* cursor, std::uint32_t value);
void KsModel_SetLineRows(KsModel* model, const KsCursor* cursor, std::uint32_t n);
void KsModel_SetTodoNote(KsModel* model, const KsCursor* cursor, const char* text);
void KsModel_SetLineTitle(KsModel* model, const KsCursor* cursor, const char* text);
void KsModel_SetTodoDate(KsModel* model, const KsCursor* cursor, PackedDate date);
// A new task of the type at the end of the root block; the cursor stands on it, or is invalid
// when the journal is full.
void KsModel_AddTodo(KsModel* model, std::uint16_t type, KsCursor* cursor);
void KsModel_DeleteTodo(KsModel* model, KsCursor* cursor);
void KsModel_RemoveLine(KsModel* model, KsCursor* cursor);
// Deletes every task of type 6 and the lines that stood for them.
void KsModel_DropKind6Todos(KsModel* model);

// Block navigation.
std::int32_t KsModel_RootBlock(const KsModel* model);
std::int32_t KsModel_NextBlock(const KsModel* model, std::int32_t g);
std::int32_t KsModel_BlockFirst(const KsModel* model, std::int32_t g);
std::int32_t KsModel_BlockLast(const KsModel* model, std::int32_t g);
std::int32_t KsModel_BlockSize(const KsModel* model, std::int32_t g);
std::int32_t KsModel_BlockHeadOf(const KsModel* model, std::int32_t frame, int direction);
std::int32_t KsModel_BlockOf(const KsModel* model, std::int32_t line);
std::int32_t KsModel_LinkTarget(const KsModel* model, std::int32_t line);
std::int32_t KsModel_BlockNext(const KsModel* model, std::int32_t g, std::int32_t l);
void KsModel_BlockCursor(const KsModel* model, KsCursor* out, std::int32_t line);

// Block editing.
std::int32_t KsModel_NewBlock(KsModel* model, std::int32_t parent);
std::int32_t KsModel_InsertLine(KsModel* model, std::uint32_t kind, std::int32_t block,
                                std::int32_t before);
void KsModel_DeleteLine(KsModel* model, std::int32_t line);
std::int32_t KsModel_CloseBlock(KsModel* model, std::int32_t first);
void KsModel_ShiftRefs(KsModel* model, std::int32_t from, std::int32_t difference);

// Cursor motion.
void KsModel_Step(const KsModel* model, KsCursor* cursor, int direction);
void KsModel_StepSelectable(const KsModel* model, KsCursor* cursor, int direction);
int KsModel_NextResult(KsModel* model, KsCursor* cursor);
void KsModel_FindResultsTodo(const KsModel* model, KsCursor* out);
void KsModel_FindLegendTodo(const KsModel* model, KsCursor* out, int flag);
std::int32_t KsModel_ToggleLegendTodo(KsModel* model);

// Opening and closing; each returns the change of the row total.
std::int32_t KsModel_Expand(KsModel* model, KsCursor* cursor, StyleSet style_set,
                            std::uint16_t set_number);
std::int32_t KsModel_Collapse(KsModel* model, KsCursor* cursor);

// Check and mark: 0 nothing else changed, 1 other lines changed, 2 lines were removed.
int KsModel_SetChecked(KsModel* model, KsCursor* cursor, int state, int alone);
int KsModel_SpreadCheck(KsModel* model, std::int32_t line, int state,
                        const std::vector<std::uint32_t>& set);
int KsModel_SetMarked(KsModel* model, KsCursor* cursor, int state);

// Match sets.
void KsModel_MatchSet(KsModel* model, std::uint32_t match, std::vector<std::uint32_t>* out);
void KsModel_KeySet(KsModel* model, std::uint32_t volume, std::uint32_t record,
                    std::uint32_t spare, int score_class, std::vector<std::uint32_t>* out);
int KsModel_CompareMatches(const KsModel* model, std::uint32_t a, std::uint32_t b);
void KsModel_SortMatches(const KsModel* model, std::vector<std::uint32_t>* set);
bool KsModel_InSet(const std::vector<std::uint32_t>& set, std::uint32_t match);
std::uint32_t KsModel_EarliestOfSet(KsModel* model, const std::vector<std::uint32_t>& set,
                                    int pass_over_user);
std::uint32_t KsModel_GroupPerson(KsModel* model, const KsCursor* cursor, int pass_over_user);

// Position keeping. The record PositionOf returns is shared: copy it before the next call.
const KsPosition* KsModel_PositionOf(const KsModel* model, const KsCursor* cursor);
void KsModel_FindPosition(const KsModel* model, const KsPosition* position, KsCursor* out);
void KsModel_OpenLines(const KsModel* model, std::vector<KsPosition>* out);
void KsModel_ReopenLines(KsModel* model, const std::vector<KsPosition>& list);

// Filling the lines (ks_model_build.cpp): a rebuild of the journal's lines with the open lines
// reopened when asked and the cursor moved to what it stood on; the root block filtered and
// sorted; the sort key of the journal's lines; the comparison of two lines under the model being
// sorted.
std::int32_t KsModel_NewRoot(KsModel* model);
void KsModel_Rebuild(KsModel* model, int keep_open, StyleSet style_set, std::uint16_t set_number,
                     KsCursor* cursor);
void KsModel_SortRoot(KsModel* model, KsCursor* cursor);
void KsModel_TodoSortKey(KsModel* model);
int KsModel_CompareLines(const KsLine* a, const KsLine* b);

// The result build's category table: category number, title row, block, "more" row (-1 when
// unset) and the number of results.
struct KsCategory {
  std::uint32_t category = 0;
  std::int32_t title = -1;
  std::int32_t block = -1;
  std::int32_t more = -1;
  std::uint32_t count = 0;
};
void KsModel_ResetCategories(std::vector<KsCategory>* table);
std::uint32_t KsModel_AddLegend(KsModel* model, std::int32_t block, std::vector<KsCategory>* table);
void KsModel_ResultSortKey(KsModel* model, std::uint32_t choice);

// The result build under an opened line (mode 0: a whole section under a kind-7 task; mode 1:
// one category row).
void KsModel_BuildResults(KsModel* model, std::int32_t opened, int mode, std::uint32_t spare,
                          std::uint32_t category, std::uint32_t first_part);

// Legend rows of a category (0 to 10): its texts in the string library, counted from the first
// until one is empty.
std::uint32_t KsLegend_RowCount(std::uint32_t category);
constexpr unsigned kKsLegendStrings = 5400;  // + 10 x category + row
