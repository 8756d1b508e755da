// The merge passes: once the pairs of a merge are found and decided, the exact pass folds every
// exact pair, the likely pass folds the pairs the user chose, and after each likely merge the
// undecided pairs around the merged individual are scored again, so that pairs that became
// exact are merged in the same run and pairs that fell below the candidate threshold are
// dropped. Two of these are the services the likely-matches dialog calls after it merged a pair
// itself.
//
// Every merge step tells the scoring context what it changed (Match_ForgetIndividual): the
// kept individual, the merged-away one and the kept one's relatives.
#pragma once

#include <cstdint>

struct MatchContext;
struct MergeContext;

// Progress labels and the message that some chosen pairs were not merged.
constexpr int kLabelExactPass = 16182;
constexpr int kLabelLikelyPass = 16183;
constexpr unsigned kMsgChosenNotMerged = 16215;

// Merges the exact pairs of list 1 from the context's exactResume on (the second member into
// the first), then sets exactResume past them. With make_copy the progress box offers Cancel,
// and a cancelled pass puts the companion copy back (FBP in paste mode, else FBM) before the
// cancel goes on to the caller. In paste mode the pairs of the pasted root are left alone.
void Merge_ExactPass(MergeContext* context, MatchContext* scoring, int make_copy, int paste_mode);
// Walks list 0: pairs the user rejected go to list 3; pairs the user chose are merged with
// their differences taken where the first member has none, unless they have become related
// (then list 3, and message 16215 once). Answers 1.
int Merge_LikelyPass(MergeContext* context, MatchContext* scoring, int make_copy, int paste_mode);
// Scores the undecided likely pairs around `kept` again: exact ones move to list 1 and are
// merged at once, ones below the candidate threshold are dropped.
void Merge_RescoreRelatives(MergeContext* context, std::uint32_t kept, MatchContext* scoring);
// The merged-away individual becomes `kept` in lists 4 and 3; its entries in list 5 go.
void Merge_RenameInLists(MergeContext* context, std::uint32_t merged_away, std::uint32_t kept);

// The likely-matches dialog's services after it merged a pair into `individual`.
void Merge_ServiceDropIndividual(MergeContext* context, std::uint32_t individual,
                                 MatchContext* scoring);
void Merge_ServiceDropPair(MergeContext* context, std::uint32_t merged_away, std::uint32_t kept);
