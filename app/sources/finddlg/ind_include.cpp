/*
 * Lets the user build a group by moving individuals between two lists, and reports whether the
 * result was accepted. Both public entry points fill a request on the stack and hand it to run,
 * which checks the group, opens the undo step when asked and shows the dialog; the window keeps a
 * pointer to that request for its later messages. Single moves go straight to the included list.
 * Bulk moves first set IND_TEMP_1 on whoever is meant and then commit all marks at once, so the
 * marks have to be clear before each marking starts.
 */
#include "app/sources/finddlg/ind_include.h"

#include <cstdint>
#include <vector>

#include "app/records/ind_fields.h"
#include "app/records/ind_flags.h"
#include "app/records/ind_group.h"
#include "app/records/ind_links.h"
#include "app/records/ind_record.h"
#include "app/records/index_tree.h"
#include "app/records/lineage_marks.h"
#include "app/records/marriage.h"
#include "app/shell/frame/frame_state.h"
#include "app/shell/vlist/ind_ctrl.h"
#include "app/sources/finddlg/find_dialog.h"
#include "app/sources/tools/sort_options.h"
#include "app/store/family_file.h"
#include "app/store/page_pool.h"
#include "app/store/transaction.h"
#include "app/store/undo_steps.h"
#include "platform/win/button.h"
#include "platform/win/dialog.h"
#include "platform/win/focus.h"
#include "platform/win/message_box.h"
#include "platform/win/message_queue.h"
#include "platform/win/messages.h"
#include "platform/win/window.h"
#include "wrapper/dialog_manager.h"
#include "wrapper/label_table.h"
#include "wrapper/message_boxes.h"
#include "wrapper/string_res.h"

namespace {

// Null when the request or its document is missing. The command handlers mostly rely on run having
// refused a null file before the dialog opened.
FamilyFile* file_of(const IndIncRequest* r) {
  return r != nullptr && r->document != nullptr ? r->document->file : nullptr;
}

IndIncRequest* request_of(HWND dialog) {
  return reinterpret_cast<IndIncRequest*>(GetWindowLongPtr(dialog, DWLP_USER));
}

// A group the dialog can edit: the common group or a multi group in use.
bool group_exists(FamilyFile* file, std::uint32_t group) {
  if (group == kGroupCommon) return true;
  if (!Group_IsMulti(group)) return false;
  // A multi group number alone is not enough: the group must turn up in the file's own list, which
  // starts from 0 and ends when 0 comes back.
  for (std::uint32_t g = Group_NextMulti(file, 0); g != 0; g = Group_NextMulti(file, g)) {
    if (g == group) return true;
  }
  return false;
}

void mark_everybody(FamilyFile* file) {
  Cache_ResetKind9(file, 0);
  const std::uint32_t limit = Ind_Limit(file);
  // Ids start at 1 and the limit is exclusive, so a limit of 5 covers 1 to 4. Deleted records keep
  // their ids within that range and must be skipped.
  for (std::uint32_t id = 1; id < limit; ++id) {
    if (Ind_GetFlag(file, id, IND_DELETED) == 0) Ind_SetFlag(file, id, IND_TEMP_1, 1);
  }
}

// Adds (or removes) every marked individual, then clears the marks.
void commit_marks(IndIncRequest* r, bool add) {
  std::int32_t result = 0;
  IndCtrl_CommitMarks(r->includedList, add ? 1 : 0, 0, &result);
  // Without this reset the next bulk command would also commit the individuals marked for this
  // one.
  Cache_ResetKind9(file_of(r), 0);
  r->changed = 1;
}

std::uint32_t selected(HWND dialog, int list) {
  return IndCtrl_GetSelected(GetDlgItem(dialog, list));
}

// The spouses of every marked individual are marked too (descendants with their spouses).
void mark_spouses(FamilyFile* file) {
  const std::uint32_t limit = Ind_Limit(file);
  // Spouses are collected first and marked only after the loop. Marked at once, a spouse with a
  // higher id would be visited in turn and bring in further partners: if 3 is marked and married
  // to 7, and 7 is also married to 9, only 7 may be added.
  std::vector<std::uint32_t> spouses;
  for (std::uint32_t id = 1; id < limit; ++id) {
    if (Ind_GetFlag(file, id, IND_TEMP_1) == 0) continue;
    const std::uint32_t n = Ind_CountMarriages(file, id);
    for (std::uint32_t k = 1; k <= n; ++k) {
      const std::uint32_t m = Ind_GetLink(file, id, IND_MARRIAGES, k);
      if (m == 0) continue;
      const std::uint32_t husband = Mrg_GetLink(file, m, MRG_HUSBAND, 1);
      // The other partner is the wife when this individual is the husband, otherwise the husband;
      // 0 means that side of the marriage is empty.
      const std::uint32_t other = husband == id ? Mrg_GetLink(file, m, MRG_WIFE, 1) : husband;
      if (other != 0) spouses.push_back(other);
    }
  }
  for (std::uint32_t s : spouses) Ind_SetFlag(file, s, IND_TEMP_1, 1);
}

// Add Individuals (kind 2) or its removing form (kind 3) over the caller's search; the tree
// choices mark the line of the individual selected on the left.
void find(HWND dialog, IndIncRequest* r, bool add) {
  FamilyFile* file = file_of(r);
  if (r->search == nullptr || file == nullptr) return;
  // The starting individual comes from the list being drawn on: the left one when adding, the
  // right one when removing. It is 0 when nothing is selected.
  const std::uint32_t scope = selected(dialog, add ? kIndIncAvailable : kIndIncIncluded);
  std::uint32_t field = 0;
  Cache_ResetKind9(file, 0);
  if (FindDlg_RunOnce(r->search, dialog, file, scope, add ? kFindKindAdd : kFindKindAddOther,
                      &field) != 1) {
    // A cancelled search may have left marks behind, and they must not reach a later commit.
    Cache_ResetKind9(file, 0);
    return;
  }
  // For the tree fields the marking is done here, from the chosen individual: 1 asks for
  // ancestors, 0 for descendants. For other fields the marks are committed as the search left
  // them.
  if (field == SRCH_ANC_TREE || field == SRCH_DEC_TREE || field == SRCH_DEC_TREE_SP) {
    KsDlg_SearchIndividual(file, r->search, scope, field == SRCH_ANC_TREE ? 1 : 0);
    if (field == SRCH_DEC_TREE_SP) mark_spouses(file);
  }
  commit_marks(r, add);
}

// The sort dialog on the caller's settings, then the included list in the new order. In an
// undoable run the new order belongs to the dialog's own step, so that Cancel takes it back with
// everything else instead of leaving the sort dialog's step to stand for the whole run.
void sort_order(HWND dialog, IndIncRequest* r) {
  if (r->settings == 0 || r->document == nullptr || file_of(r) == nullptr) return;
  FamilyFile* file = file_of(r);
  // Undo recording is switched off only if it was on, so a file that already had it off is left
  // that way. The destructor of held switches it back on at every return, including the one after
  // a cancelled sort.
  const bool hold = r->undo != 0 && DB_GetNoUndo(file) == 0;
  struct Held {
    FamilyFile* file;
    bool on;
    ~Held() {
      if (on) DB_SetNoUndo(file, 0);
    }
  } held{file, hold};
  if (hold) DB_SetNoUndo(file, 1);
  if (SortOpt_Box(dialog, r->settings, r->styleSet, &r->document->file, 0) != 1) return;
  r->changed = 1;
  IndCtrl_Refresh(r->includedList, 0);
  SendMessage(r->includedList, VLM_GOTO, 0, 0);
}

void on_command(HWND dialog, IndIncRequest* r, int id) {
  FamilyFile* file = file_of(r);
  HWND included = r->includedList;
  switch (id) {
    case kIndIncAddOne:
    case kIndIncRemoveOne: {
      const bool add = id == kIndIncAddOne;
      const std::uint32_t who = selected(dialog, add ? kIndIncAvailable : kIndIncIncluded);
      if (who == 0) return;
      std::int32_t position = 0;
      // One individual needs no marks: the list changes the membership directly, with 1 to include
      // and 0 to take out.
      IndCtrl_ToggleMember(included, who, add ? 1 : 0, &position, 0);
      r->changed = 1;
      return;
    }
    case kIndIncAddAll:
    case kIndIncRemoveAll:
      mark_everybody(file);
      commit_marks(r, id == kIndIncAddAll);
      return;
    case kIndIncAncestors:
    case kIndIncDescendants: {
      const std::uint32_t who = selected(dialog, kIndIncAvailable);
      if (who == 0) return;
      KsDlg_SearchIndividual(file, r->search, who, id == kIndIncAncestors ? 1 : 0);
      commit_marks(r, true);
      return;
    }
    case kIndIncFindAdd:
    case kIndIncFindRemove:
      find(dialog, r, id == kIndIncFindAdd);
      return;
    case kIndIncSortOrder:
      sort_order(dialog, r);
      return;
    case IDOK:
      // Only the batch form insists on somebody being included; elsewhere an empty group is
      // accepted. The dialog stays open after the message.
      if (r->batch != 0 && IndCtrl_GetCount(included) == 0) {
        MsgBox_StringId(dialog, kStrIndIncNobody, MB_OK | MB_ICONEXCLAMATION);
        return;
      }
      Cache_ResetKind9(file, 0);
      EndDialog(dialog, 1);
      return;
    case IDCANCEL:
      if (r->readOnly != 0) return;
      // The step is taken back only if a command changed something. Without the undo flag the
      // dialog reverses nothing itself, so changes already made to the group remain after Cancel.
      if (r->undo != 0 && r->changed != 0) {
        Undo_Toggle(file);
        // Group changes not yet written are read back from the group's stream.
        Group_Reload(file);
      }
      Cache_ResetKind9(file, 0);
      EndDialog(dialog, 0);
      return;
    default:
      return;
  }
}

void init(HWND dialog, IndIncRequest* r) {
  r->dialog = dialog;
  SetWindowLongPtr(dialog, DWLP_USER, reinterpret_cast<LONG_PTR>(r));
  FamilyFile* file = file_of(r);
  Cache_ResetKind9(file, 0);
  if (r->batch != 0) SetWindowText(dialog, String_Load(kStrIndIncBatchCaption));
  HWND all = GetDlgItem(dialog, kIndIncAvailable);
  r->includedList = GetDlgItem(dialog, kIndIncIncluded);
  // The left list is given no group and no settings, so it shows everybody in name order; the
  // right one is given the request's group and the settings that hold its order.
  IndCtrl_Setup(all, IND_NAME, kIndexViewAll, static_cast<std::int32_t>(r->listOption), file,
                static_cast<std::int16_t>(r->nameDisplay), kGroupNone, 0, 0, 0);
  IndCtrl_Setup(r->includedList, IND_NAME, kIndexViewAll, static_cast<std::int32_t>(r->listOption),
                file, static_cast<std::int16_t>(r->nameDisplay), r->group, r->settings, 0, 0);
  IndCtrl_Refresh(all, 0);
  IndCtrl_Refresh(r->includedList, 0);
  SendMessage(all, VLM_GOTO, 0, 0);
  SendMessage(r->includedList, VLM_GOTO, 0, 0);
  r->readOnly = DB_IsReadOnly(file) ? 1 : 0;
  if (r->readOnly != 0) EnableWindow(GetDlgItem(dialog, IDCANCEL), FALSE);
  // Only a caller's settings have an order to change.
  EnableWindow(GetDlgItem(dialog, kIndIncSortOrder), r->settings != 0 ? TRUE : FALSE);
}

}  // namespace

INT_PTR IndInc_DlgProc(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == WM_INITDIALOG) {
    init(dialog, reinterpret_cast<IndIncRequest*>(lparam));
    return TRUE;
  }
  IndIncRequest* r = request_of(dialog);
  // Messages that arrive before WM_INITDIALOG find no request stored yet and are left to the
  // default handling.
  if (r == nullptr || message != WM_COMMAND) return FALSE;
  // BN_CLICKED is itself 0, so only notifications with another code, such as those from the lists,
  // are turned away here.
  if (HIWORD(wparam) != BN_CLICKED && HIWORD(wparam) != 0) return FALSE;
  on_command(dialog, r, LOWORD(wparam));
  return TRUE;
}

namespace {

std::uint16_t run(HWND parent, IndIncRequest& request, int batch, int undo) {
  FamilyFile* file = file_of(&request);
  // This comes before Undo_Begin, so a refused group leaves no undo step open. A missing file
  // raises the same error.
  if (file == nullptr || !group_exists(file, request.group)) Error(kErrIndIncNoGroup, 0);
  request.batch = batch != 0 ? 1 : 0;
  request.undo = undo != 0 ? 1 : 0;
  request.templateLabel = batch != 0 ? kIndIncBatchTemplate : kIndIncTemplate;
  // The step must be open before the dialog, since its buttons change the group while it is still
  // showing.
  if (request.undo != 0) Undo_Begin(file, kUndoOpIndInc);
  const INT_PTR result = GvxDlg_Box(Label(static_cast<int>(request.templateLabel)), parent, nullptr,
                                    IndInc_DlgProc, reinterpret_cast<LPARAM>(&request));
  // Whatever the dialog returns other than 1 counts as not accepted.
  return result == 1 ? 1 : 0;
}

}  // namespace

std::uint16_t IndIncDlg_Run(HWND parent, FrameDoc* document, std::uint32_t list_option,
                            std::uint16_t name_display, SearchContext* search, std::uint32_t group,
                            int batch, int undo) {
  // The settings stay 0 in this form, which disables the sort button and gives the included list
  // no stored order.
  IndIncRequest request;
  request.document = document;
  request.listOption = list_option;
  request.nameDisplay = name_display;
  request.search = search;
  request.group = group;
  return run(parent, request, batch, undo);
}

std::uint16_t IndIncDlg_RunForSettings(HWND parent, FrameDoc* document, StyleSet settings,
                                       int style_set, SearchContext* search, std::uint32_t group,
                                       int batch, int undo) {
  // The list option and name display are not parameters here and keep their default of 0.
  IndIncRequest request;
  request.document = document;
  request.settings = settings;
  request.styleSet = style_set;
  request.search = search;
  request.group = group;
  return run(parent, request, batch, undo);
}
