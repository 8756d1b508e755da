/*
 * Copies individuals into a clipboard family file and merges that file into the open one. Copying
 * marks the wanted individuals with IND_TEMP_1, lets DB_CopyRecords take the marked ones into a
 * new file, and renames it over the old clipboard. Pasting reads the clipboard, asks its
 * questions, makes the companion copy and only then changes the open file. The two halves meet
 * only in the file at ProgFile_Path. Store errors are caught in an ErrorFrame so that files can be
 * closed and removed before the error is passed on or dropped.
 */
#include "app/program/frame/copy_paste.h"

#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <initializer_list>

#include "app/exchange/merge/companion_copy.h"
#include "app/exchange/merge/file_merge.h"
#include "app/names/master_source.h"
#include "app/names/style_access.h"
#include "app/online/oms_sources.h"
#include "app/program/frame/file_commands.h"
#include "app/program/frame/view_switch.h"
#include "app/records/copy_records.h"
#include "app/records/fact_display.h"
#include "app/records/ind_fields.h"
#include "app/records/ind_flags.h"
#include "app/records/ind_record.h"
#include "app/records/lineage_marks.h"
#include "app/scrapbook/menus_object.h"
#include "app/shell/frame/frame_messages.h"
#include "app/shell/frame/frame_state.h"
#include "app/shell/frame/shell_hooks.h"
#include "app/shell/view_kind_ids.h"
#include "app/store/family_file.h"
#include "app/store/field_table.h"
#include "app/store/progress.h"
#include "app/store/style_keys.h"
#include "app/store/transaction.h"
#include "app/store/undo_steps.h"
#include "platform/storage/file_system.h"
#include "platform/win/clipboard.h"
#include "platform/win/folders.h"
#include "platform/win/message_box.h"
#include "platform/win/window.h"
#include "wrapper/error.h"
#include "wrapper/message_boxes.h"
#include "wrapper/string_res.h"
#include "wrapper/window_wrappers.h"

namespace {

constexpr unsigned kClipboardFileName = 6745;
constexpr unsigned kAskBackupFirst = 6746;
constexpr unsigned kAskPasteOneFree = 6747;
constexpr unsigned kAskPasteSeveralFree = 6748;
constexpr unsigned kAskPasteSeveralTo = 6749;
constexpr unsigned kAskPasteOneTo = 6750;
constexpr unsigned kAskAttachElsewhere = 6751;
constexpr unsigned kSaidNothingPasted = 6752;
constexpr unsigned kSaidChooseTarget = 6753;
constexpr unsigned kAskPasteNow = 16217;
constexpr unsigned kViewNames = 1248;
constexpr int kCopyLabel = 6754;
constexpr int kCopyVersion = 36;
constexpr int kNameFormat = 0;

// Shared by the whole process. It turns false only after the user has agreed to go on, so a paste
// abandoned earlier brings the same questions again.
bool first_paste = true;

bool one_of(int value, std::initializer_list<int> list) {
  return std::find(list.begin(), list.end(), value) != list.end();
}

// The views whose individuals can be copied one at a time and all together.
bool copies_selected(int view) {
  return one_of(
      view, {kViewKindFamilyPage, kViewKindAncestorTree, kViewKindDescendantTree,
             kViewKindOutlineDescendantTree, kViewKindCustomListReport, kViewKindFanAncestorChart,
             kViewKindFanDescendantChart, kViewKindFanHourglassChart, kViewKindBoxGrid,
             kViewKindHourglassTree, kViewKindVerticalAncestorTree, kViewKindAllInOneTree,
             kViewKindStandardPedigree});
}
// The kinship report can be copied as a whole but not one individual at a time.
bool copies_all(int view) { return view == kViewKindKinshipReport || copies_selected(view); }

// 0 stands both for no view and for a view with nothing selected.
std::uint32_t selected_of(HWND view) {
  return view != nullptr
             ? static_cast<std::uint32_t>(Window_SendMessage(view, kMsgViewSelectedInd, 0, 0))
             : 0;
}

std::string name_of(FamilyFile* file, std::uint32_t ind) {
  std::string name = Ind_FormatName(file, ind, 0, kNameFormat, 1, 0);
  if (name.size() > 257) name.resize(257);
  return name;
}

// The new clipboard file is made beside the old one, named for this process so that two
// running copies copying at once do not build into the same file.
std::string new_clipboard_path(const std::string& path) {
  // Staying in the same folder lets the later rename replace the old file directly. For process
  // 4711 a clipboard named clip.x is built as .new-4711-clip.x.
  return gvx::storage::DirName(path) + "/.new-" + std::to_string(getpid()) + "-" +
         path.substr(path.find_last_of('/') + 1);
}

// What the clipboard file holds: the copied individual, how many there are, its sex and name.
struct ClipboardContent {
  std::uint32_t copied = 0;
  std::uint32_t count = 0;
  unsigned sex = 0;
  std::string name;
};

// Reads the clipboard file; copied stays 0 when there is nothing to paste. A clipboard file
// that cannot be read, or that names no live individual, holds nothing to paste.
ClipboardContent read_clipboard(const std::string& path) {
  ClipboardContent content;
  // While the transfer file is locked, the clipboard reads as empty.
  if (!ProgFile_IsUnlocked()) return content;
  // Declared outside the lambda so that the error path can tell whether the file is still open.
  FamilyFile* clip = nullptr;
  ErrorFrame frame;
  const ErrorCode code = frame.Run([&] {
    int version = 0;
    clip = DB_OpenPath(path.c_str(), &version);
    if (clip == nullptr) return;
    const std::uint32_t copied =
        Style_GetValue(clip, Style_GetSet(clip, kStyleSetCurrent), 0, 0, kStyleKeyViewIndividual);
    if (copied != 0 && Ind_IsLive(clip, copied) && Ind_InUseCount(clip) != 0) {
      content.copied = copied;
      content.count = Ind_InUseCount(clip);
      content.sex = Ind_GetSex(clip, copied, IND_SEX);
      content.name = name_of(clip, copied);
    }
    // Reading changes nothing the clipboard must keep.
    Undo_RollBack(clip, 5);
    FamilyFile* done = clip;
    // Cleared before the close, so an error raised by DB_Close does not lead to a second close
    // below.
    clip = nullptr;
    DB_Close(done);
  });
  if (code != 0) {
    if (clip != nullptr) {
      ErrorFrame close_frame;
      close_frame.Run([&] { DB_Close(clip); });
    }
    // Errors of level 5 and above go on to the caller. Lower ones are cleared and give fresh,
    // empty content rather than a half-filled one.
    if (ErrorLevel(code) >= 5) ErrorLongJmp(code);
    ErrorClear();
    return ClipboardContent{};
  }
  return content;
}

// The answers of the confirmation; false ends the paste.
bool confirm_paste(HWND frame, FamilyFile* file, const ClipboardContent& c, std::uint32_t target,
                   int view) {
  const std::string view_name = String_Load(kViewNames + static_cast<unsigned>(view));
  const UINT ask = MB_YESNO | MB_ICONQUESTION;
  if (target == 0) {
    if (c.count == 1) return MsgBox_StringId(frame, kAskPasteOneFree, ask, c.name) == IDYES;
    // The number is of those besides the named individual: with 4 on the clipboard the message
    // gets 3.
    return MsgBox_StringId(frame, kAskPasteSeveralFree, ask, c.name, c.count - 1) == IDYES;
  }
  const std::string target_name = name_of(file, target);
  const unsigned id = c.count == 1 ? kAskPasteOneTo : kAskPasteSeveralTo;
  if (MsgBox_StringId(frame, id, ask, c.name, target_name, view_name) == IDYES) return true;
  // The paste is already off at this point; the answer only chooses which closing message appears.
  const bool elsewhere =
      MsgBox_StringId(frame, kAskAttachElsewhere, MB_YESNO, c.name, view_name) == IDYES;
  if (elsewhere) {
    MsgBox_StringId(frame, kSaidChooseTarget, MB_OK | MB_ICONEXCLAMATION, c.name, view_name);
  } else {
    MsgBox_StringId(frame, kSaidNothingPasted, MB_OK, c.name);
  }
  return false;
}

}  // namespace

void frame_reset_first_paste() { first_paste = true; }

// Returns quietly when the view does not support the mode. A failure while building or replacing
// the clipboard file leaves through ErrorLongJmp, after the half-made file has been removed.
void Frame_CopyIndividuals(HWND frame, HWND view, FamilyFile* file, int mode) {
  FrameState* state = Frame_GetState(frame);
  if (state == nullptr || file == nullptr) return;
  const int kind = state->view;
  // Only the first two modes depend on the kind of view. Copying with ancestors or descendants
  // works from any view, starting at the current individual if none is selected.
  if ((mode == kCopySelected && (!copies_selected(kind) || selected_of(view) == 0)) ||
      (mode == kCopyAllOfView && !copies_all(kind))) {
    return;
  }
  std::uint32_t selected = selected_of(view);
  if (selected == 0) selected = state->current.current_ind;

  Undo_Begin(file, 0);
  // DB_CopyRecords takes whoever carries the mark, so marks left from earlier work would be copied
  // along.
  Ind_ClearAllMarks(file);
  switch (mode) {
    case kCopySelected:
      if (Ind_IsLive(file, selected)) Ind_SetFlag(file, selected, IND_TEMP_1, 1);
      break;
    case kCopyAllOfView:
      if (view != nullptr) Window_SendMessage(view, kMsgViewMarkShown, IND_TEMP_1, 0);
      break;
    default:
      KsDlg_SearchIndividual(file, state->current.search_context, selected,
                             mode == kCopyWithAncestors ? 1 : 0);
      break;
  }

  const std::string path = ProgFile_Path();
  if (gvx::storage::DirName(path) == config_folder()) ensure_config_folder();
  const std::string made = new_clipboard_path(path);
  gvx::storage::FileSystem* fs = DB_FileSystem();
  // Removes a leftover of the same name before the new file is created.
  fs->Remove(made);
  FamilyFile* clip = nullptr;
  ErrorFrame error_frame;
  const ErrorCode code = error_frame.Run([&] {
    clip = DB_CreateDefault(made.c_str());
    {
      // In CD tree mode the copying fills progress 0 to 30 and OmsSubmit_Build 30 to 100;
      // otherwise the copying has the whole range.
      ProgressLevel progress(0, state->current.cd_tree_mode ? 30 : 100, 0);
      DB_CopyRecords(file, clip, IND_TEMP_1, kCopyLabel, 1, 0, 0, 0, kCopyVersion, 1, &selected);
    }
    // While a collection tree is shown, the copied individuals take its ids and sources.
    if (state->current.cd_tree_mode && state->current.cd_origin != nullptr) {
      ProgressLevel progress(30, 100, 0);
      OmsSubmit_Build(file, clip, 1, *state->current.cd_origin);
    }
    // Placed after OmsSubmit_Build, which can still change the sources, and before the file is
    // closed.
    MasterSource_PurgeUnused(clip);
    FamilyFile* done = clip;
    clip = nullptr;
    DB_Close(done);
    // The whole new file takes the old one's place in one step.
    if (fs->Rename(made, path) != gvx::storage::FsStatus::kOk) {
      // Raising the error inside Run sends a failed rename down the same clean-up as other errors;
      // the previous clipboard file stays in place.
      Error(kErrDbWriteFault, 0);
      ErrorLongJmp(kErrDbWriteFault);
    }
    fs->SyncDir(gvx::storage::DirName(path));
  });
  if (code != 0) {
    if (clip != nullptr) {
      // An error during this close is caught and cleared by itself, so the caller receives the
      // original code.
      ErrorFrame close_frame;
      close_frame.Run([&] { DB_Close(clip); });
      ErrorClear();
    }
    fs->Remove(made);
    ErrorLongJmp(code);
  }
  // No older content of the system clipboard competes with the copied individuals.
  if (OpenClipboard(frame)) {
    EmptyClipboard();
    CloseClipboard();
  }
}

void Frame_PasteIndividuals(HWND frame, HWND view, FamilyFile* file) {
  FrameState* state = Frame_GetState(frame);
  if (state == nullptr || file == nullptr) return;
  const int kind = state->view;
  std::uint32_t target = selected_of(view);
  // Only the family page can paste without a selected individual, because one is then created in
  // its focus.
  if (target == 0 && kind != kViewKindFamilyPage) return;

  const std::string path = ProgFile_Path();
  const ClipboardContent content = read_clipboard(path);
  if (content.copied == 0) return;

  if (first_paste) {
    // Declining the backup goes on to the next question; accepting it and getting 0 from
    // Frame_RunBackup ends the paste.
    if (MsgBox_StringId(frame, kAskBackupFirst, MB_YESNO | MB_ICONQUESTION) == IDYES &&
        Frame_RunBackup(frame, *state) == 0) {
      return;
    }
    if (MsgBox_StringId(frame, kAskPasteNow, MB_YESNO | MB_ICONQUESTION) != IDYES) return;
    first_paste = false;
  }
  if (!confirm_paste(frame, file, content, target, kind)) return;

  // Must precede the first change, so that the copy holds the file as it was before the paste.
  // Without the copy nothing is merged.
  if (!FamCopy_Make(frame, &state->current.file, kFamCopyPaste, state->current.file_path.data())) {
    return;
  }
  if (target == 0) {
    target = view != nullptr
                 ? static_cast<std::uint32_t>(Window_SendMessage(view, kMsgViewCreateInFocus, 0, 0))
                 : 0;
    if (target == 0) return;
    // The new individual takes the copied one's sex before the merge joins the two.
    Ind_SetSex(file, target, IND_SEX, content.sex);
  }
  Merge_FileInto(frame, &state->current, file, path.c_str(), target);
  // The merge may have left the target out of range or no longer live. The limit is tested first,
  // so Ind_IsLive sees only numbers below it.
  if (kind == kViewKindFamilyPage && target < Ind_Limit(file) && Ind_IsLive(file, target)) {
    state->current.current_ind = target;
  }
  state->current.changed = true;
  Frame_SwitchView(frame, kind, true, true, true, true, false);
}
