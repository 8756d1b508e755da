// The file merge's own dialogs: the decision before anything is merged (merge, only add, or
// cancel), the host of the detailed merge report, the closing dialog, and the list of the
// brought-in individuals that were not merged, from which the user forces a merge with an
// individual of the file or deletes the newcomer. All are modal dialogs of the program's dialog
// class from gvx's own templates.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/win/types.h"

struct MatchContext;
struct MergeContext;

// Control ids of the templates.
constexpr int kAppendText = 1008;
constexpr int kAppendMerge = 1009;
constexpr int kAppendAddOnly = 1010;
constexpr int kMergeReportButton = 1002;
constexpr int kAppendContinue = 1011;
constexpr int kReportView = 1012;
constexpr int kReportPrint = 1013;
constexpr int kReportCopy = 1014;
constexpr int kReportSave = 1015;
constexpr int kReportStatus0 = 1005;
constexpr int kReportStatus1 = 1006;
constexpr int kDlgHelp = 7500;
constexpr int kUnmatchedHeader = 10;
constexpr int kUnmatchedForce = 11;
constexpr int kUnmatchedDelete = 12;
constexpr int kUnmatchedList = 13;
constexpr int kUnmatchedTip = 14;

// Texts.
constexpr unsigned kStringReportCaption = 16177;
constexpr unsigned kMsgNoDuplicates = 16211;
constexpr unsigned kMsgNothingMatches = 16212;
constexpr unsigned kStringAboutToMerge = 16214;
constexpr unsigned kStringAboutToPaste = 16216;
constexpr unsigned kMsgNextPage = 27747;
constexpr unsigned kMsgDeleteNewcomer = 27750;
constexpr unsigned kMsgSelectRowFirst = 27751;
constexpr unsigned kMsgCannotForce = 27754;
constexpr unsigned kMsgCancelMerge = 27755;
constexpr unsigned kStringUnmatchedCount = 93280;
constexpr unsigned kStringUnmatchedRange = 93281;
constexpr unsigned kStringUnmatchedTotal = 93282;
constexpr unsigned kStringUnmatchedRow = 93284;
constexpr unsigned kStringNoBirthDate = 93285;
constexpr unsigned kStringNoneLeft = 93288;
constexpr unsigned kStringForcePrompt = 93289;

// Rows of a page of the unmatched list.
constexpr std::uint32_t kUnmatchedPageRows = 250;

// The private message of the report view: status line wparam (0 or 1) gets the text lparam.
constexpr UINT kMsgReportStatus = 3024;

// Whether list 0, 1, 6 or 7 holds a live pair (a list without storage is empty).
int Merge_HasCandidates(MergeContext* context);
// The decision: 0 cancel, 1 merge, 2 add without merging. The duplicate search without any pair
// asks whether to see the report and answers 0.
int AppendDlg_Run(MergeContext* context, MatchContext* scoring, int paste_mode);
// The text of the decision dialog: what is about to be merged into what.
std::string AppendDlg_Text(MergeContext* context, int paste_mode);
// The detailed report before (after 0) or after (1) the merge.
void MergeReport_Show(HWND owner, MergeContext* context, MatchContext* scoring, int after);
// Lays the report dialog out at its client size: one row of buttons at the bottom, the status
// lines over it, the report view filling the rest.
void MergeReport_Layout(HWND dialog);
void MergeComplete_Show(HWND owner, MergeContext* context, MatchContext* scoring);
// The unmatched newcomers: 0 when the user cancelled, 1 otherwise (also with none to show).
int Unmatched_Show(MergeContext* context);
// The Index of Individuals over the individuals the file had before the merge, owned by the
// unmatched dialog: the one newcomer is forced onto, 0 when none was chosen.
std::uint32_t Unmatched_PickIndividual(HWND dialog, MergeContext* context, std::uint32_t newcomer);
// The newcomers still in the file (from the append base on), in name order.
std::vector<std::uint32_t> Unmatched_List(MergeContext* context);

// The unmatched dialog's list upkeep: newcomer x forced onto individual p of the file, and x
// deleted.
void Merge_ForcePair(MergeContext* context, std::uint32_t x, std::uint32_t p, std::uint32_t flags);
void Merge_MarkDeletedInLists(MergeContext* context, std::uint32_t x);
