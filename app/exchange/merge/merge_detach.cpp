/*
 * Removes an individual or a family from the file and then repairs what still points at it.
 * Merge_DetachIndividual leaves the unlinking to the data layer, and by default
 * Merge_DeleteMarriageCb comes back from there for each emptied family. Record 0 means nothing to
 * do.
 */
#include "app/exchange/merge/merge_detach.h"

#include "app/names/prefs.h"
#include "app/records/family_queries.h"
#include "app/records/marriage.h"
#include "app/shell/frame/frame_state.h"
#include "app/shell/help/user_info.h"

void Merge_DetachIndividual(FrameDoc* file_state, FamilyFile* file, std::uint32_t individual,
                            MergeFamilyCallback callback, void* data) {
  if (individual == 0) return;
  const bool on_this_file = file_state != nullptr && file_state->file == file;
  // The search context belongs to the file open in the frame, so it is passed on only when that
  // file is the one being changed.
  auto* context = on_this_file ? static_cast<SearchContext*>(file_state->search_context) : nullptr;
  // The data layer's removal, as Delete Individual does it; a family it empties is disposed of
  // here, the frame's current marriage following it.
  if (callback != nullptr) {
    Ind_DetachAndDelete(file, context, individual, callback, data);
  } else {
    Ind_DetachAndDelete(file, context, individual, Merge_DeleteMarriageCb, file_state);
  }
  UserInfo_ClearIfIndividual(file, individual);
  if (file_state != nullptr && file_state->current_ind == individual) {
    file_state->current_ind = Prefs_GetCurrentInd(file);
  }
}

void Merge_DeleteMarriage(FrameDoc* file_state, FamilyFile* file, std::uint32_t marriage) {
  if (marriage == 0) return;
  Mrg_Delete(file, marriage);
  // The file's preference is cleared before the block copies it; otherwise the block would take
  // the deleted marriage back.
  if (Prefs_GetCurrentMrg(file) == marriage) Prefs_SetCurrentMrg(file, 0);
  if (file_state != nullptr && file_state->current_mrg == marriage) {
    file_state->current_mrg = Prefs_GetCurrentMrg(file);
  }
}

void Merge_DeleteMarriageCb(FamilyFile* file, std::uint32_t marriage, void* file_state) {
  Merge_DeleteMarriage(static_cast<FrameDoc*>(file_state), file, marriage);
}
