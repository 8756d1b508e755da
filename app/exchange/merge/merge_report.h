// The detailed merge report: what a file merge will do (before it, mode 0) or did (after it,
// mode 1), read from the merge context's ten match lists. The lines are built into an array of
// sections (a header line, then one or more lines per pair), and every cell's text and the two
// detail texts of a selected line are made from a line as they are asked for, so the report
// holds no text of its own.
//
// The report view (merge_report_view.cpp) shows the lines in three columns inside the merge
// dialog's mini view: column 1 the pair's second record, column 2 its first, column 3 what
// differs. The dialog hands the view its context, the scoring context, the mode and its own
// window, and calls the view's operations directly.
//
// Categories (MergeReportLine::category): 1-12 pairs or unpaired individuals, 13-22 sources, 24
// the report's opening line, 25 the blank line between sections. Lists are numbered in the
// context's order (MergeListIndex): the list named "list n" below is index n - 1.
#pragma once

#include <cstdint>
#include <string>

#include "app/views/window/view_state.h"
#include "platform/win/types.h"

struct FrameDoc;
struct MatchContext;
struct MergeContext;
struct ReportTable;

struct MergeReportLine {
  std::uint32_t first;   // first record of the pair (0 on header and separator lines)
  std::uint32_t second;  // second record of the pair
  std::int16_t category;
  std::int32_t code;  // a field code, a reason 341-357, or 0
  std::int16_t valueNumber;
  std::uint8_t header;          // 1 on section headers and separators
  std::uint8_t textVariant;     // added to the section's text ids; always 0 here
  std::uint8_t deletedVariant;  // kMatchMemberDeleted of the pair
};

constexpr std::uint16_t kMergeReportSize = 833;
constexpr std::uint16_t kMergeReportTag = 0x544D;  // "MT"
constexpr std::uint16_t kMergeReportStyleSet = 27;
constexpr std::uint32_t kMergeReportLineStep = 1024;

// Categories of lines.
constexpr std::int16_t kMergeCatIntro = 24;
constexpr std::int16_t kMergeCatSeparator = 25;

// Reasons the report adds to those of the scoring (341-350).
constexpr std::int32_t kReasonNotesCombined = 351;
constexpr std::int32_t kReasonScrapbooksDiffered = 352;
constexpr std::int32_t kReasonParentChoices = 353;
constexpr std::int32_t kReasonNotOffered = 354;
constexpr std::int32_t kReasonNotMerged = 355;
constexpr std::int32_t kReasonFirst = 341;
constexpr std::int32_t kReasonLast = 357;

// The bit this report sets after a merge on pairs that were not merged (MarkUnmerged), and the
// one it sets on pairs that list 6 names (the parent choices left by the merge).
constexpr std::uint32_t kMatchReportedUnmerged = 0x2;
constexpr std::uint32_t kMatchParentChoice = 0x10;

// Texts.
constexpr unsigned kStrMergeIntro = 16622;
constexpr unsigned kStrMergeNone = 16626;
constexpr unsigned kStrMergeDeleted = 16627;
constexpr unsigned kStrMergeMergedAway = 16628;
constexpr unsigned kStrMergeBorn = 16629;
constexpr unsigned kStrMergeFirstSide = 16165;
constexpr unsigned kStrMergeSecondSide = 16166;
constexpr unsigned kStrMergeFirstSource = 16482;
constexpr unsigned kStrMergeSecondSource = 16483;
constexpr unsigned kMsgMergeUnmerged = 16201;

// The view record: a view's common part, then the report's own fields.
struct MergeReportView {
  ViewState head;
  std::uint16_t size;  // kMergeReportSize
  std::uint16_t tag;   // kMergeReportTag
  FrameDoc* owner;
  HWND window;
  ReportTable* table;
  MergeContext* context;
  MergeReportLine* lines;
  std::uint32_t lineCapacity;
  std::uint32_t lineCount;
  HWND host;
  MatchContext* options;
  std::int32_t mode;  // 0 before the merge, 1 after it
  std::uint32_t warnOnce;
  std::uint32_t selectionSeen;
  std::uint32_t unmerged;
  // Where the opening line stands on page 1, below the heading.
  std::int32_t introTop;
  std::int32_t introHeight;
};

// ---- Lines (merge_report.cpp) ----

// Fills the line array from the context, section by section, under the progress box. The array
// is emptied first. Allocation failures raise 406 and 407.
void MergeReport_BuildLines(MergeReportView* record);
// After a merge: every live pair of lists 1, 2, 7 and 8 that was not merged gets the
// not-merged bit.
void MergeReport_MarkUnmerged(MergeReportView* record);
// Frees the line array.
void MergeReport_FreeLines(MergeReportView* record);

// The text of column 1-3 of line `line` (out of range: empty).
std::string MergeReport_CellText(MergeReportView* record, std::uint32_t line, int column);
// The two detail texts of a line, and the same sent to the host window as message 3024.
void MergeReport_DetailTexts(MergeReportView* record, std::uint32_t line, std::string* first,
                             std::string* second);
void MergeReport_ShowDifferences(MergeReportView* record, std::uint32_t line);
// The section text of a header line, column 1 or 2.
std::string MergeReport_SectionText(const MergeReportLine& line, int column);

// The row references of a line's side (0 first, 1 second): the record; -1 (as unsigned) when
// it is deleted; -2 when it is deleted and the pair shows its deleted variant. 0 for a side the
// category does not show.
std::uint32_t MergeReport_LineIndividual(MergeReportView* record, const MergeReportLine& line,
                                         int side);
std::uint32_t MergeReport_LineSource(MergeReportView* record, const MergeReportLine& line,
                                     int side);
bool MergeReport_IsSourceCategory(int category);

// ---- The view (merge_report_view.cpp) ----

// Zeroes the record and makes it a view of kind 9 with style set 27 for the owner.
void ReportView_Init(MergeReportView* record, FrameDoc* owner);
LRESULT ReportView_WndProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam);
// Prints through the views' print command, then builds the report again.
void ReportView_Print(MergeReportView* record);
// The report's text on the clipboard.
void ReportView_CopyText(HWND window, MergeReportView* record);
// Asks for a file name and saves the report's text there; true when it was saved. A file that
// cannot be written is reported (16636) and nothing is left of it.
bool ReportView_SaveText(HWND window, MergeReportView* record);
// Writes the report's text to a path; false (nothing left behind) when it cannot be written.
bool ReportView_WriteText(MergeReportView* record, const char* path);
// The report's text: heading, the intro, the column heads, then every row of the walk, cells
// separated by tabs, lines ended by CR LF. False, with the text as far as it got, when an error
// stopped it (the error has been cleared and shown by then).
bool MergeReport_ExportText(MergeReportView* record, std::string* text);
