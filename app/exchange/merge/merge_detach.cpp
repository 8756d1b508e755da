#include "app/exchange/merge/merge_detach.h"

#include "app/names/prefs.h"
#include "app/records/data_hooks.h"
#include "app/records/family_links.h"
#include "app/records/ind_record.h"
#include "app/records/marriage.h"
#include "app/records/name_index.h"
#include "app/shell/frame/frame_state.h"
#include "app/shell/help/user_info.h"

namespace {

void dispose(FamilyFile* file, std::uint32_t family, FrameDoc* file_state,
             MergeFamilyCallback callback, void* data) {
  if (callback != nullptr) {
    callback(file, family, data);
  } else {
    Merge_DeleteMarriage(file_state, file, family);
  }
}

// Takes the individual out of the marriage it is a spouse of; a marriage left with at most one
// member loses it and is disposed of.
void leave_marriage(FamilyFile* file, std::uint32_t individual, std::uint32_t family,
                    FrameDoc* file_state, MergeFamilyCallback callback, void* data) {
  const std::uint32_t spouse = Mrg_GetSpouseOf(file, individual, family);
  const std::uint32_t members = (spouse != 0 ? 1 : 0) + Mrg_GetChildCount(file, family);
  Ind_RemoveMarriage(file, individual, family);
  if (members > 1) return;
  if (spouse != 0) {
    Ind_RemoveMarriage(file, spouse, family);
  } else if (Mrg_GetChildCount(file, family) != 0) {
    Mrg_RemoveChild(file, family, Mrg_GetChild(file, family, 1));
  }
  dispose(file, family, file_state, callback, data);
}

// The same for a family the individual is a child of.
void leave_parents(FamilyFile* file, std::uint32_t individual, std::uint32_t family,
                   FrameDoc* file_state, MergeFamilyCallback callback, void* data) {
  const std::uint32_t father = Mrg_GetHusband(file, family);
  const std::uint32_t mother = Mrg_GetWife(file, family);
  Mrg_RemoveChild(file, family, individual);
  const std::uint32_t members =
      (father != 0 ? 1 : 0) + (mother != 0 ? 1 : 0) + Mrg_GetChildCount(file, family);
  if (members > 1) return;
  if (father != 0 || mother != 0) {
    Ind_RemoveMarriage(file, father != 0 ? father : mother, family);
  } else if (Mrg_GetChildCount(file, family) != 0) {
    Mrg_RemoveChild(file, family, Mrg_GetChild(file, family, 1));
  }
  dispose(file, family, file_state, callback, data);
}

}  // namespace

void Merge_DetachIndividual(FrameDoc* file_state, FamilyFile* file, std::uint32_t individual,
                            MergeFamilyCallback callback, void* data) {
  if (individual == 0) return;
  // The preferred family first, as the lists are read; a list whose preferred entry cannot be
  // read any more falls back on its first entry, so the loops always shorten the lists.
  while (Ind_GetMarriageCount(file, individual) != 0) {
    std::uint32_t family = Ind_GetPreferredMarriage(file, individual);
    if (family == 0) family = Ind_GetMarriage(file, individual, 1);
    leave_marriage(file, individual, family, file_state, callback, data);
  }
  while (Ind_GetParentsCount(file, individual) != 0) {
    std::uint32_t family = Ind_GetPreferredParents(file, individual);
    if (family == 0) family = Ind_GetParents(file, individual, 1);
    leave_parents(file, individual, family, file_state, callback, data);
  }
  const bool on_this_file = file_state != nullptr && file_state->file == file;
  if (on_this_file && file_state->search_context != nullptr) {
    if (const auto tell = Data_Hooks().FindDlg_OnRecordDeleted) {
      tell(static_cast<SearchContext*>(file_state->search_context), individual);
    }
  }
  Ind_Delete(file, individual);
  UserInfo_ClearIfIndividual(file, individual);
  if (Prefs_GetCurrentInd(file) == individual) {
    const std::uint32_t first =
        NameIndex_GetCount(file, 0) != 0 ? NameIndex_GetAt(file, 0, 0, nullptr) : 0;
    Prefs_SetCurrentInd(file, first);
  }
  if (file_state != nullptr && file_state->current_ind == individual) {
    file_state->current_ind = Prefs_GetCurrentInd(file);
  }
}

void Merge_DeleteMarriage(FrameDoc* file_state, FamilyFile* file, std::uint32_t marriage) {
  if (marriage == 0) return;
  Mrg_Delete(file, marriage);
  if (Prefs_GetCurrentMrg(file) == marriage) Prefs_SetCurrentMrg(file, 0);
  if (file_state != nullptr && file_state->current_mrg == marriage) {
    file_state->current_mrg = Prefs_GetCurrentMrg(file);
  }
}

void Merge_DeleteMarriageCb(FamilyFile* file, std::uint32_t marriage, void* file_state) {
  Merge_DeleteMarriage(static_cast<FrameDoc*>(file_state), file, marriage);
}
