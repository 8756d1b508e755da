// The search's choice of individuals, made in the individuals-to-include dialog.
#include <cstdint>

#include "app/kithseek/dialogs/ks_dialog_record.h"
#include "app/kithseek/dialogs/ks_dialogs.h"
#include "app/names/style_set.h"
#include "app/shell/frame/frame_state.h"
#include "app/sources/finddlg/ind_include.h"
#include "app/store/transaction.h"
#include "app/store/undo_steps.h"
#include "app/records/ind_group.h"
#include "app/views/window/view_state.h"

namespace {
// Any error is above this level: the step is always rolled back.
constexpr int kKsRollBackAlways = 8;
}  // namespace

int KsDlg_Search(HWND parent, ViewState* view) {
  if (view == nullptr || view->owner == nullptr || view->owner->file == nullptr) return 0;
  FamilyFile* file = view->owner->file;
  const StyleSet set =
      view->styleSet != 0 ? view->styleSet : Style_GetSet(file, view->styleSetIndex);
  FrameState* state = Frame_GetState(view->owner->owner);
  SearchContext* search = state != nullptr ? &state->search : nullptr;
  // The include dialog is an undo step (taken back by its Cancel); the group it leaves in the
  // settings belongs to that step, and so does the group made for a file never searched before.
  // The step is opened first and its commits held while the dialog starts, so that Cancel leaves
  // the file as it was also the first time. A caller holding the commits of a step of its own
  // (the search) has the choice made in that step and takes it back itself.
  const bool own_step = DB_GetNoUndo(file) == 0;
  if (own_step && Undo_Begin(file, kUndoOpIndInc) < 0) return 0;
  std::uint16_t chosen = 0;
  std::uint32_t group = 0;
  {
    DB_SetNoUndo(file, 1);
    struct Held {
      FamilyFile* file;
      bool keep;
      ~Held() { DB_SetNoUndo(file, keep ? 1 : 0); }
    } held{file, !own_step};
    group = KsDlg_ChosenGroup(file, set);
    chosen = IndIncDlg_RunForSettings(parent, view->owner, set, view->styleSetIndex, search,
                                      group, 0, 1);
  }
  if (chosen == 0) {
    // Cancel with nothing changed takes back no step: the new group still is in it.
    if (own_step && Undo_CanUndo(file) && Undo_GetOp(file) == kUndoOpIndInc) {
      Group_Reload(file);
      Undo_RollBack(file, kKsRollBackAlways);
    }
    return 0;
  }
  KsDlg_Put(file, set, kKsKeyShownGroup, group);
  return 1;
}
