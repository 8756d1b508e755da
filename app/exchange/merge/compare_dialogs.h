// The side-by-side comparisons a user decides a merge with: two individuals (one row per value
// in which they differ, a radio pair where one value must win) and pairs of master sources with
// the same title (one row per differing field). Both change the family file only through the
// record merge (record_merge.h) and the master-source store, and record their decisions in the
// pair's flags word (match_list.h).
#pragma once

#include <cstdint>

#include "app/exchange/merge/fact_pairing.h"
#include "platform/win/types.h"

struct FamilyFile;
struct FrameDoc;
struct MergeContext;

// Results of MergeDlg_CompareIndividuals.
constexpr int kCompareCancelled = 0;
constexpr int kCompareMerged = 1;      // merged, no further pair
constexpr int kCompareMergedNext = 2;  // merged; the caller goes on to its next pair
constexpr int kCompareSkipped = 3;

// Button flags: which action buttons stay enabled.
constexpr std::uint32_t kCompareButtonMerge = 0x1;
constexpr std::uint32_t kCompareButtonMergeNext = 0x2;
constexpr std::uint32_t kCompareButtonSkip = 0x4;
constexpr std::uint32_t kCompareButtonsAll = 0x7;

// Shows merged_away (left) against kept (right) and merges them as the user chooses.
// dialog_kind 0 is the comparison within one file, any other value a second file's individual
// against one of the open file. result_flags, when not null, receives the pair's flags word
// (1 merged, 2 skipped, 0x100 rejected, with the merge's own bits).
int MergeDlg_CompareIndividuals(HWND owner, FrameDoc* file_state, FamilyFile* file,
                                std::uint32_t merged_away, std::uint32_t kept,
                                std::uint32_t buttons, std::uint32_t* result_flags,
                                std::uint32_t dialog_kind);

// The likely-matches dialog's request 159: the eight arguments of MergeDlg_CompareIndividuals
// as words, in its order (owner, file state, family file, merged away, kept, buttons, result
// flags address, dialog kind). Fewer than eight words, or no file, answer 0 (cancelled) without
// a dialog.
constexpr std::int32_t kServiceCompareIndividuals = 159;
std::int32_t MergeDlg_CompareService(const std::intptr_t* words, int count);

// Display flags for Fact_Text of a field: 1 for names (and the shared-spouse pseudo code),
// 1536 for citations, 0 otherwise.
std::uint32_t MergeDlg_FieldStyle(FamilyFile* file, std::uint32_t code);

// Appends to list (when not null) one entry per master-source field other than the title in
// which source1 and source2 differ, in display order, with the offset of the first differing
// character; ends the list with code 0. Answers the number of differing fields. list must hold
// eight entries.
int MergeDlg_DiffSources(FamilyFile* file, std::uint32_t source1, std::uint32_t source2,
                         FactPair* list);

// A master-source field as display text, cut to its window around offset; the outside string
// for "empty" when there is nothing. The text lives in one static buffer.
const char* MergeDlg_SourceFieldText(FamilyFile* file, std::uint32_t source, std::uint32_t code,
                                     std::uint32_t offset);

// Results of SrcMerge_Run.
constexpr int kSrcMergeCancelled = 0;
constexpr int kSrcMergeDecided = 1;  // every pair decided, or none live
constexpr int kSrcMergeStopped = 2;
constexpr int kSrcMergeNothing = 3;  // no source pairs at all

// Source pair flags words.
constexpr std::uint32_t kSrcPairMerge = 1;
constexpr std::uint32_t kSrcPairKeepApart = 2;

// Button mask of SrcMerge_Run.
constexpr std::uint32_t kSrcButtonMerge = 0x1;
constexpr std::uint32_t kSrcButtonStop = 0x2;
constexpr std::uint32_t kSrcButtonDontMerge = 0x4;

// Puts the context's source pairs with differing fields (list 6) to the user one after another.
int SrcMerge_Run(MergeContext* context, std::uint32_t buttons);
