// The record merge: one individual folded into another inside the open family file, and one
// marriage into another. Facts, names, citations, marriages with their children, parent
// families, scrapbook objects and notes move from the record that goes away to the record that
// stays; then the merged-away record is unlinked and deleted (merge_detach.h).
//
// A choice list (fact_pairing.h) names the merged-away record's values to take over; null names
// none. fill_only 1 takes a listed value only where the kept record has none (the likely pass);
// 0 lets it replace the kept record's value (the exact pass, and the side-by-side comparison).
// Citations of values not listed are merged in both modes, skipping those the kept value has.
//
// Limits: a kept individual takes at most 99 marriages and 99 parent families, a kept marriage
// at most 99 children, and a scrapbook at most the scrapbook maximum of slots. What does not fit
// is unlinked from the merged-away record when it goes, and the user is always told (messages
// 16168-16170, 16180), whatever the warnings switch says.
//
// Nothing here opens an undo step; Merge_Individuals commits through DB_CommitGuarded at its
// end. The mapping caches (app/store/map_cache.h) hear of every record merged away while the
// caller has them enabled.
#pragma once

#include <cstdint>

#include "app/exchange/merge/fact_pairing.h"
#include "platform/win/types.h"

struct FamilyFile;
struct FrameDoc;
struct MergeContext;

constexpr std::uint32_t kMergeMaxMarriages = 99;
constexpr std::uint32_t kMergeMaxParents = 99;
constexpr std::uint32_t kMergeMaxChildren = 99;
// INI Options / ScrapbookMaxObjects.
constexpr int kMergeDefaultScrapbookMax = 16009;

// Messages, each with the name of the kept record.
constexpr unsigned kMsgMergeMarriagesLeft = 16168;
constexpr unsigned kMsgMergeChildrenLeft = 16169;
constexpr unsigned kMsgMergeParentsLeft = 16170;
constexpr unsigned kMsgMergeScrapbookFull = 16180;

// Kinds of the mapping cache.
constexpr int kMapCacheAttachment = 114;
constexpr int kMapCacheMarriage = 115;

// Folds merged_away into kept. A one-parent family of merged_away whose parent is already the
// single parent of another of kept's parent families folds into that family. Uses the context's
// file, its file block and its list
// parentChoices, which receives (other parent, kept) when kept ends up with two natural fathers
// or two natural mothers. Answers kMatchNotesCombined when both had differing notes (kept's
// notes were extended) and kMatchScrapbooksDiffered when the scrapbooks differed.
std::uint32_t Merge_Individuals(HWND owner, MergeContext* context, std::uint32_t merged_away,
                                std::uint32_t kept, const FactPair* choices, int fill_only);

// Folds every marriage of merged_away into the marriage of kept with the same spouse record, and
// a marriage without a spouse record into one of kept's without one that shares a child with it
// (or, both childless, agrees with it in every fact): the same family brought in twice. With
// compare_facts the marriage facts are compared and merged (fill-only), else only the children,
// scrapbooks, notes and citations move.
void Merge_SharedMarriages(HWND owner, FrameDoc* file_state, FamilyFile* file,
                           std::uint32_t merged_away, std::uint32_t kept, int compare_facts);

// Folds one marriage into another and deletes it.
void Merge_Marriages(HWND owner, FrameDoc* file_state, FamilyFile* file, std::uint32_t merged_away,
                     std::uint32_t kept, const FactPair* choices, int fill_only);

// The most attachment slots a merge gives a record's scrapbook.
std::uint32_t Merge_ScrapbookMax();
