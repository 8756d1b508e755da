#include "app/exchange/merge/merge_pass.h"

#include <algorithm>
#include <vector>

#include "app/exchange/merge/companion_copy.h"
#include "app/exchange/merge/direct_line.h"
#include "app/exchange/merge/fact_pairing.h"
#include "app/exchange/merge/match_list.h"
#include "app/exchange/merge/match_score.h"
#include "app/exchange/merge/merge_context.h"
#include "app/exchange/merge/record_merge.h"
#include "app/exchange/merge/rename_index.h"
#include "app/records/fact_types.h"
#include "app/records/family_links.h"
#include "app/records/ind_record.h"
#include "app/shell/frame/frame_state.h"
#include "app/store/progress.h"
#include "wrapper/error.h"
#include "wrapper/message_boxes.h"
#include "wrapper/wait_box.h"

namespace {

// The spouses and children of each marriage, then the parents of each parent family.
std::vector<std::uint32_t> relatives_of(FamilyFile* file, std::uint32_t ind) {
  std::vector<std::uint32_t> out;
  auto add = [&](std::uint32_t id) {
    if (id != 0) out.push_back(id);
  };
  for (std::uint32_t i = 1; i <= Ind_GetMarriageCount(file, ind); ++i) {
    const std::uint32_t mrg = Ind_GetMarriage(file, ind, i);
    if (mrg == 0) continue;
    add(Mrg_GetSpouseOf(file, ind, mrg));
    for (std::uint32_t c = 1; c <= Mrg_GetChildCount(file, mrg); ++c) {
      add(Mrg_GetChild(file, mrg, c));
    }
  }
  for (std::uint32_t i = 1; i <= Ind_GetParentsCount(file, ind); ++i) {
    const std::uint32_t family = Ind_GetParents(file, ind, i);
    if (family == 0) continue;
    add(Mrg_GetHusband(file, family));
    add(Mrg_GetWife(file, family));
  }
  return out;
}

// The relatives of both members of a pair about to be merged, while the pass keeps parent
// links: the merge may give any of them other parents.
std::vector<std::uint32_t> relatives_before(MergeContext* context, const MatchEntry& pair) {
  if (context->lines == nullptr) return {};
  std::vector<std::uint32_t> out = relatives_of(context->file, pair.first);
  for (std::uint32_t id : relatives_of(context->file, pair.second)) out.push_back(id);
  return out;
}

// What the scoring context read of the pair and of the kept individual's relatives is stale, and
// so are the parent links the pass keeps of them and of the relatives from before the merge.
void forget(MergeContext* context, MatchContext* scoring, std::uint32_t kept, std::uint32_t away,
            const std::vector<std::uint32_t>& before) {
  const std::vector<std::uint32_t> after = relatives_of(context->file, kept);
  MergeLines* lines = context->lines;
  MergeLines_Forget(lines, away);
  MergeLines_Forget(lines, kept);
  for (std::uint32_t id : before) MergeLines_Forget(lines, id);
  for (std::uint32_t id : after) MergeLines_Forget(lines, id);
  if (scoring == nullptr) return;
  Match_ForgetIndividual(scoring, away);
  Match_ForgetIndividual(scoring, kept);
  for (std::uint32_t id : after) Match_ForgetIndividual(scoring, id);
}

bool both_live(FamilyFile* file, const MatchEntry& entry) {
  return entry.first != entry.second && entry.first < Ind_Limit(file) &&
         entry.second < Ind_Limit(file) && Ind_IsLive(file, entry.first) &&
         Ind_IsLive(file, entry.second);
}

// Runs a pass; a cancel of a pass that made a companion copy puts the copy back before the
// cancel goes on.
template <typename Work>
void guarded(MergeContext* context, int make_copy, int paste_mode, Work&& work) {
  ErrorFrame frame;
  const ErrorCode code = frame.Run(work);
  if (code == 0) return;
  if (code == kErrCancelled && make_copy && context->fileState != nullptr) {
    ErrorClear();
    FamCopy_Restore(context->fileState, &context->file, 0,
                    paste_mode ? kFamCopyPaste : kFamCopyMerge);
  }
  ErrorLongJmp(code);
}

}  // namespace

void Merge_RenameInLists(MergeContext* context, std::uint32_t merged_away, std::uint32_t kept) {
  if (merged_away == 0) return;  // cleared entries hold 0 and are never renamed
  // The entries that hold the merged-away individual are found through the lists' index rather
  // than by a scan of each list after every merged pair.
  for (MergeListIndex which : {kMergeWeak, kMergeRelativesConflict}) {
    MatchList* list = MergeContext_List(context, which);
    if (list->entries == nullptr) continue;
    for (std::uint32_t i : RenameIndex_Take(context, list, true, merged_away)) {
      MatchEntry* e = &list->entries[i];
      if (MatchEntry_IsCleared(e)) continue;
      if (e->first != merged_away && e->second != merged_away) continue;
      if (e->first == merged_away) e->first = kept;
      if (e->second == merged_away) e->second = kept;
      if (kept == 0) list->live_below = std::min(list->live_below, i);  // renamed to none: cleared
      RenameIndex_Note(context, list, kept, i);
    }
  }
  MatchList* choices = MergeContext_List(context, kMergeParentChoices);
  if (choices->entries == nullptr) return;
  for (std::uint32_t i : RenameIndex_Take(context, choices, false, merged_away)) {
    const MatchEntry* e = &choices->entries[i];
    if (!MatchEntry_IsCleared(e) && e->first == merged_away) MatchList_ClearAt(choices, i);
  }
}

void Merge_ServiceDropPair(MergeContext* context, std::uint32_t merged_away, std::uint32_t kept) {
  Merge_RenameInLists(context, merged_away, kept);
}

void Merge_ExactPass(MergeContext* context, MatchContext* scoring, int make_copy, int paste_mode) {
  FamilyFile* file = context->file;
  MatchList* exact = MergeContext_List(context, kMergeExact);
  const std::uint32_t count = MatchList_Count(exact);
  MergeLinesScope lines(context);
  guarded(context, make_copy, paste_mode, [&] {
    ProgressLevel progress(0, 100, kLabelExactPass);
    for (std::uint32_t i = context->exactResume; i < count; ++i) {
      WaitBox(i, count, make_copy);
      MatchEntry e;
      if (MatchList_Get(exact, i, &e) == 0) continue;
      if (paste_mode && context->pastedRoot != 0 &&
          (e.first == context->pastedRoot || e.second == context->pastedRoot)) {
        continue;
      }
      // A member merged away by an earlier pair cannot be merged again.
      if (!both_live(file, e)) {
        e.flags |= kMatchMemberDeleted;
        MatchList_Set(exact, i, &e);
        continue;
      }
      if (Match_NotRelated(context, e.first, e.second) == 0) continue;
      const std::vector<std::uint32_t> before = relatives_before(context, e);
      Merge_SharedMarriages(context->owner, context->fileState, file, e.second, e.first, 0);
      const std::uint32_t w =
          Merge_Individuals(context->owner, context, e.second, e.first, nullptr, 0);
      e.flags |= w | kMatchMerged;
      MatchList_Set(exact, i, &e);
      forget(context, scoring, e.first, e.second, before);
      Merge_RenameInLists(context, e.second, e.first);
    }
  });
  context->exactResume = std::max(context->exactResume, count);
}

void Merge_RescoreRelatives(MergeContext* context, std::uint32_t kept, MatchContext* scoring) {
  FamilyFile* file = context->file;
  std::vector<std::uint32_t> relatives = relatives_of(file, kept);
  std::sort(relatives.begin(), relatives.end());
  auto related = [&](std::uint32_t id) {
    return std::binary_search(relatives.begin(), relatives.end(), id);
  };
  MatchList* likely = MergeContext_List(context, kMergeLikely);
  MatchList* exact = MergeContext_List(context, kMergeExact);
  for (std::uint32_t i = 0; i < MatchList_Count(likely); ++i) {
    MatchEntry e;
    if (MatchList_Get(likely, i, &e) == 0) continue;
    if ((e.flags & (kMatchMerged | kMatchSkipped)) != 0) continue;
    if (!related(e.first) && !related(e.second)) continue;
    if (!both_live(file, e)) {
      MatchList_ClearAt(likely, i);
      continue;
    }
    std::uint32_t flags = 0;
    const MatchScore score =
        Match_Score(file, e.first, e.second, scoring, &flags, nullptr, nullptr);
    if (MatchScore_IsExact(score)) {
      // Appended with its old score word: the report shows how the pair was found.
      MatchList_Add(exact, &e);
      MatchList_ClearAt(likely, i);
    } else if (MatchScore_IsVeto(score) || MatchScore_Points(score) < kMatchCandidatePoints) {
      MatchList_ClearAt(likely, i);
    }
  }
  Merge_ExactPass(context, scoring, 0, 0);
}

void Merge_ServiceDropIndividual(MergeContext* context, std::uint32_t individual,
                                 MatchContext* scoring) {
  // The comparison merged into `individual` behind the scoring's back: what the scoring keeps of
  // it and of its relatives is stale, and the pairs around it would be scored on old data. Who
  // the merged-away individual's relatives were is not known here: a pass's parent links are
  // read again from the start.
  MergeLines_ForgetAll(context->lines);
  if (scoring != nullptr) {
    Match_ForgetIndividual(scoring, individual);
    for (std::uint32_t id : relatives_of(context->file, individual)) {
      Match_ForgetIndividual(scoring, id);
    }
  }
  Merge_RescoreRelatives(context, individual, scoring);
}

int Merge_LikelyPass(MergeContext* context, MatchContext* scoring, int make_copy, int paste_mode) {
  FamilyFile* file = context->file;
  MatchList* likely = MergeContext_List(context, kMergeLikely);
  MatchList* ruled_out = MergeContext_List(context, kMergeRelativesConflict);
  FactPairList list(file, false);
  bool not_merged = false;
  const std::uint32_t count = MatchList_Count(likely);
  MergeLinesScope lines(context);
  guarded(context, make_copy, paste_mode, [&] {
    ProgressLevel progress(0, 100, kLabelLikelyPass);
    for (std::uint32_t i = 0; i < count; ++i) {
      WaitBox(i, count, make_copy);
      list.Clear();
      MatchEntry e;
      if (MatchList_Get(likely, i, &e) == 0) {
        // A chosen pair dropped by a re-scoring was not merged.
        if ((e.flags & kMatchUserChoseMerge) != 0 && (e.flags & kMatchMerged) == 0) {
          not_merged = true;
        }
        continue;
      }
      if ((e.flags & kMatchRejected) != 0) {
        MatchList_Add(ruled_out, &e);
        MatchList_ClearAt(likely, i);
        continue;
      }
      if ((e.flags & kMatchUserChoseMerge) == 0 || (e.flags & kMatchMerged) != 0) continue;
      if (!both_live(file, e) || Match_NotRelated(context, e.first, e.second) == 0) {
        MatchList_Add(ruled_out, &e);
        MatchList_ClearAt(likely, i);
        not_merged = true;
        continue;
      }
      std::uint32_t fixed = 0;
      Match_CompareFacts(file, e.first, e.second, list.address(), nullptr, list.capacity(), &fixed);
      const std::vector<std::uint32_t> before = relatives_before(context, e);
      Merge_SharedMarriages(context->owner, context->fileState, file, e.second, e.first, 1);
      const std::uint32_t w =
          Merge_Individuals(context->owner, context, e.second, e.first, list.get(), 1);
      e.flags |= w | kMatchMerged;
      Fact_SortIndFacts(file, e.first);
      MatchList_Set(likely, i, &e);
      forget(context, scoring, e.first, e.second, before);
      Merge_RescoreRelatives(context, e.first, scoring);
      Merge_RenameInLists(context, e.second, e.first);
    }
  });
  if (not_merged) {
    MsgBox_StringId(context->owner, kMsgChosenNotMerged, MB_OK | MB_ICONINFORMATION);
  }
  return 1;
}
