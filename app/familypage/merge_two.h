// Making two records of one person into one from the Family Page: the People menu's Merge Two
// Specific Individuals (264), where the user picks the second person, and the duplicate check
// that runs after the page stored a name or a birth date, which offers every individual with the
// same name and birth date in turn. Both word one question naming a relative of each person,
// leave the merge itself to the side-by-side comparison of the file merge, and remember a
// refused pair in the file (IND_DONT_MAKE_SAME on both), never in memory, so that the check does
// not offer it again; the command clears the marks first.
//
// The comparison lives in the file-exchange layer, above this one: gvx hands it in at start-up
// (MergeInd_SetCompare); without one no merge happens and the pair counts as not merged.
#pragma once

#include <cstdint>

#include "app/familypage/fpage.h"

struct FamilyFile;
struct FrameDoc;

// Undo operation codes.
constexpr int kFpOpMergeTwo = 64;
constexpr int kFpOpMergeOffered = 16;

// Outside strings.
constexpr unsigned kStringMergeEmptyPage = 6023;
constexpr unsigned kStringNamesakeKept = 6050;
constexpr unsigned kStringRelativeSpouse = 6051;
constexpr unsigned kStringRelativeParent = 6052;
constexpr unsigned kStringRelativeChild = 6053;
constexpr unsigned kStringSamePerson = 6054;
constexpr unsigned kStringMergeNoPerson = 6075;
constexpr unsigned kStringMergePickTitle = 6077;
constexpr unsigned kStringCannotBeSame = 6078;
constexpr std::uint32_t kHelpMergeTwo = 16025000;

// The side-by-side comparison: shows from (merged away) against into (kept) and merges them as
// the user decides; 1 when from was merged into into (from no longer exists).
using MergeIndCompare = int (*)(HWND owner, FrameDoc* doc, FamilyFile* file, std::uint32_t from,
                                std::uint32_t into, std::uint32_t buttons,
                                std::uint32_t* result_flags, std::uint32_t dialog_kind);
void MergeInd_SetCompare(MergeIndCompare compare);

// Command 264 on the person of the current field.
void FamPage_MergeTwo(FamPageState* record);
// Asks whether from and into are one person and merges them on Yes: into when from was merged
// into it, else from (and both are marked as not to be offered again).
std::uint32_t MergeInd_OfferMerge(FamPageState* record, std::uint32_t from, std::uint32_t into);
// After field control_id of individual was stored: for a name or a birth date, every possible
// duplicate is offered in turn; a namesake with the same birth date that may not be merged is
// told of (6050).
void MergeInd_CheckDuplicates(FamPageState* record, int control_id, std::uint32_t individual);

// For the file merge's matching of two note attachments: 0 when their stored texts are equal, 1
// when either has no stored text, else the non-zero order of the two texts.
std::int16_t Attch_SameObjectData(FamilyFile* file, std::uint32_t a, std::uint32_t b);
