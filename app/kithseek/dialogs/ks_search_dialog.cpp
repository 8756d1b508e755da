// The search's choice of individuals, made in the individuals-to-include dialog.
#include <cstdint>

#include "app/kithseek/dialogs/ks_dialog_record.h"
#include "app/kithseek/dialogs/ks_dialogs.h"
#include "app/names/style_set.h"
#include "app/shell/frame/frame_state.h"
#include "app/sources/finddlg/ind_include.h"
#include "app/store/undo_steps.h"
#include "app/views/window/view_state.h"

int KsDlg_Search(HWND parent, ViewState* view) {
  if (view == nullptr || view->owner == nullptr || view->owner->file == nullptr) return 0;
  FamilyFile* file = view->owner->file;
  const StyleSet set =
      view->styleSet != 0 ? view->styleSet : Style_GetSet(file, view->styleSetIndex);
  const std::uint32_t group = KsDlg_ChosenGroup(file, set);
  FrameState* state = Frame_GetState(view->owner->owner);
  SearchContext* search = state != nullptr ? &state->search : nullptr;
  // The include dialog is its own undo step (taken back by its Cancel); the group it leaves
  // in the settings belongs to that step.
  if (IndIncDlg_RunForSettings(parent, view->owner, set, view->styleSetIndex, search, group, 0,
                               1) == 0) {
    return 0;
  }
  KsDlg_Put(file, set, kKsKeyShownGroup, group);
  return 1;
}
