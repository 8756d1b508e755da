// The fans' format dialog (style sets 43 and 44) and the all-in-one tree's options (set 16),
// registered with the views' settings commands. Each reads the view's property set as it opens
// and stores its values in one undoable step; a changed setting takes effect at the view's next
// rebuild.
#include <cstdint>

#include "app/charts/allinone/allinone_chart.h"
#include "app/charts/allinone/allinone_layout.h"
#include "app/charts/view/tree_view.h"
#include "app/names/style_access.h"
#include "app/shell/frame/frame_state.h"
#include "app/store/family_file.h"
#include "app/store/style_keys.h"
#include "app/store/undo_steps.h"
#include "app/trees/settings/view_settings.h"
#include "platform/usage/usage.h"
#include "platform/win/dialog.h"
#include "platform/win/focus.h"
#include "platform/win/messages.h"
#include "platform/win/window.h"
#include "wrapper/dialog_manager.h"

namespace {

// The init routines write these tags into the record's tag field, so an open record shows which of
// the two dialogs filled it.
constexpr std::uint16_t kFanFormatMagic = 0x5046;
constexpr std::uint16_t kAioOptionsMagic = 0x4443;
constexpr int kUndoOpFanFormatDialog = 71;
constexpr int kUndoOpAioOptions = 28;

// The fan format's controls.
constexpr int kFit = 1000;
constexpr int kCustom = 1001;
constexpr int kQuarter = 1010;
constexpr int kHalf = 1011;
constexpr int kFull = 1012;
constexpr int kGenerous = 1020;
constexpr int kCondensed = 1021;
constexpr int kSquished = 1022;
constexpr int kFlip = 1031;
constexpr int kSameWidth = 1032;
constexpr int kRotate = 1033;
constexpr int kDefaults = 1040;
// The controls that only a custom fan uses. Flip and Defaults are left out, so they stay enabled
// while Fit is chosen.
constexpr int kOptionControls[] = {kQuarter,   kHalf,     kFull,      kGenerous,
                                   kCondensed, kSquished, kSameWidth, kRotate};

// The all-in-one options' check boxes.
constexpr int kStepFamilies = 1000;
constexpr int kUnrelated = 1001;
constexpr int kSolitary = 1002;
constexpr int kSiblingOrder = 1003;
constexpr int kThickCurrent = 1004;

// The dialogs are modal: one record at a time.
ViewDlgRec* g_record = nullptr;

FamilyFile* cd_file(const ViewDlgRec* r) {
  return r != nullptr && r->holder != nullptr ? r->holder->file : nullptr;
}

// Without a holder or file each key reads as 0, and the dialog still opens: a fan then shows Fit,
// the half shape, condensed density and equal widths.
std::uint32_t cd_get(const ViewDlgRec* r, StyleKey key) {
  FamilyFile* file = cd_file(r);
  return file != nullptr ? Style_GetValue(file, r->props, 0, 0, key) : 0;
}

// Opens no undo step itself; the caller must have called Undo_Begin first. Without a file the
// write is dropped.
void cd_put(const ViewDlgRec* r, StyleKey key, std::uint32_t value) {
  if (FamilyFile* file = cd_file(r)) Style_SetValue(file, r->props, 0, 0, key, value, 0);
}

bool cd_on(HWND dialog, int id) { return IsDlgButtonChecked(dialog, id) != 0; }

// One button of a group selected, the others cleared.
void cd_select(HWND dialog, int first, int last, int chosen) {
  // Relies on the group's ids being consecutive, so a new button must be numbered inside its
  // group's range. A chosen id outside the range would clear the whole group.
  for (int id = first; id <= last; ++id) CheckDlgButton(dialog, id, id == chosen ? 1 : 0);
}

// ---- Fan format ----

void FanFormat_EnableOptions(HWND dialog, bool fit) {
  // Only the custom case sets the radio pair here; with fit true the caller has to select Fit
  // itself.
  if (!fit) cd_select(dialog, kFit, kCustom, kCustom);
  // Disabled controls keep their check marks, so OK still reads and stores the shape, density,
  // width and rotation under Fit.
  for (int id : kOptionControls) EnableWindow(GetDlgItem(dialog, id), fit ? FALSE : TRUE);
}

void fan_init(HWND dialog, ViewDlgRec* r) {
  r->tag = kFanFormatMagic;
  r->dialog = dialog;
  const std::uint32_t shape = cd_get(r, kStyleKeyFanAngle);
  const std::uint32_t density = cd_get(r, kStyleKeyFanDensityAncestors);
  const bool book = cd_get(r, kStyleKeyBookItem) != 0;
  // A book item is shown as Fit whatever tree type is stored. With a stored 1 the dialog opens on
  // Fit with both radio buttons disabled, and OK then writes 0.
  const bool custom = !book && cd_get(r, kStyleKeyTreeType) != 0;
  cd_select(dialog, kFit, kCustom, custom ? kCustom : kFit);
  if (book) {
    EnableWindow(GetDlgItem(dialog, kFit), FALSE);
    EnableWindow(GetDlgItem(dialog, kCustom), FALSE);
  }
  FanFormat_EnableOptions(dialog, !custom);
  // A stored angle other than 90 or 360 falls to the half fan: 270 would show as half, and OK
  // would store 180. Density works the same way, with everything but 1 and 3 shown as condensed.
  cd_select(dialog, kQuarter, kFull, shape == 90 ? kQuarter : shape == 360 ? kFull : kHalf);
  cd_select(dialog, kGenerous, kSquished,
            density == 1   ? kGenerous
            : density == 3 ? kSquished
                           : kCondensed);
  // The key and the check box have opposite senses: variable size 0 means the box is ticked.
  // fan_ok turns it round again when it stores.
  CheckDlgButton(dialog, kSameWidth, cd_get(r, kStyleKeyVariableSize) == 0 ? 1 : 0);
  CheckDlgButton(dialog, kRotate, cd_get(r, kStyleKeyFanRotate) != 0 ? 1 : 0);
  CheckDlgButton(dialog, kFlip, cd_get(r, kStyleKeyFanFlipText) != 0 ? 1 : 0);
}

// Reports what the controls show, not what is stored. It runs before fan_ok looks for the file, so
// an OK without a file is recorded as well.
void fan_record_usage(HWND dialog, const ViewDlgRec* r) {
  Aq_record_group_start(r->styleSet == kSetFanAncestor     ? "Anc Fan Tree (TFormat)"
                        : r->styleSet == kSetFanDescendant ? "Dsc Fan Tree (TFormat)"
                                                           : "Unknown Fan Tree (TFormat)");
  Aq_record_group_add("Shape", cd_on(dialog, kQuarter) ? "90"
                               : cd_on(dialog, kFull)  ? "360"
                                                       : "180");
  Aq_record_group_add("Density", cd_on(dialog, kGenerous)   ? "Generous"
                                 : cd_on(dialog, kSquished) ? "Squished"
                                                            : "Condensed");
  Aq_record_group_add(cd_on(dialog, kFit) ? "Fit to Page" : "Custom", "On");
  Aq_record_group_add("Make all boxes the same width", cd_on(dialog, kSameWidth) ? "On" : "");
  Aq_record_group_add("Rotate tree to center", cd_on(dialog, kRotate) ? "On" : "");
  Aq_record_group_add("Flip text", cd_on(dialog, kFlip) ? "On" : "");
}

void fan_ok(HWND dialog, ViewDlgRec* r) {
  fan_record_usage(dialog, r);
  FamilyFile* file = cd_file(r);
  if (file == nullptr) return;
  // Begun on every OK, even when no value differs, unlike aio_ok. It must come before the first
  // cd_put so that all six values belong to one step.
  Undo_Begin(file, kUndoOpFanFormatDialog);
  cd_put(r, kStyleKeyTreeType, cd_on(dialog, kFit) ? 0 : 1);
  cd_put(r, kStyleKeyFanAngle, cd_on(dialog, kQuarter) ? 90 : cd_on(dialog, kFull) ? 360 : 180);
  cd_put(r, kStyleKeyFanDensityAncestors,
         cd_on(dialog, kSquished)    ? 3
         : cd_on(dialog, kCondensed) ? 2
                                     : 1);
  cd_put(r, kStyleKeyVariableSize, cd_on(dialog, kSameWidth) ? 0 : 1);
  cd_put(r, kStyleKeyFanRotate, cd_on(dialog, kRotate) ? 1 : 0);
  cd_put(r, kStyleKeyFanFlipText, cd_on(dialog, kFlip) ? 1 : 0);
}

// Stores at once, as the button says; a later Cancel keeps these values.
void fan_defaults(HWND dialog, ViewDlgRec* r) {
  FamilyFile* file = cd_file(r);
  if (file == nullptr) return;
  Undo_Begin(file, kUndoOpFanFormatDialog);
  // A book item keeps its layout values, since its layout controls are disabled; only the text
  // flip below is reset for it.
  if (cd_get(r, kStyleKeyBookItem) == 0) {
    cd_put(r, kStyleKeyFanDensityAncestors, 3);
    cd_select(dialog, kGenerous, kSquished, kSquished);
    cd_put(r, kStyleKeyFanAngle, 180);
    cd_select(dialog, kQuarter, kFull, kHalf);
    cd_put(r, kStyleKeyVariableSize, 1);
    CheckDlgButton(dialog, kSameWidth, 0);
    cd_put(r, kStyleKeyFanRotate, 0);
    CheckDlgButton(dialog, kRotate, 0);
    cd_put(r, kStyleKeyTreeType, 1);
    // Passing false also moves the radio pair to Custom, matching the tree type 1 just stored, and
    // enables the controls that Fit had disabled.
    FanFormat_EnableOptions(dialog, false);
  }
  cd_put(r, kStyleKeyFanFlipText, 0);
  CheckDlgButton(dialog, kFlip, 0);
}

LRESULT fan_proc(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == WM_INITDIALOG) {
    // The same pointer the opening routine has already put in g_record. Commands are handled only
    // while it is set; otherwise they go to the default procedure.
    g_record = reinterpret_cast<ViewDlgRec*>(lparam);
    if (g_record != nullptr) fan_init(dialog, g_record);
    return TRUE;
  }
  if (message == WM_COMMAND && g_record != nullptr) {
    const int id = LOWORD(wparam);
    switch (id) {
      case IDOK:
        fan_ok(dialog, g_record);
        EndDialog(dialog, 1);
        return 0;
      case IDCANCEL:
        EndDialog(dialog, 0);
        return 0;
      case kFit:
      case kCustom:
        // The dialog moves the mark itself, then enables or disables the options to match. Nothing
        // is stored until OK.
        cd_select(dialog, kFit, kCustom, id);
        FanFormat_EnableOptions(dialog, id == kFit);
        return 0;
      case kQuarter:
      case kHalf:
      case kFull:
        cd_select(dialog, kQuarter, kFull, id);
        return 0;
      case kGenerous:
      case kCondensed:
      case kSquished:
        cd_select(dialog, kGenerous, kSquished, id);
        return 0;
      case kDefaults:
        fan_defaults(dialog, g_record);
        return 0;
      default:
        break;
    }
  }
  return GvxDlg_DefWndProc(dialog, message, wparam, lparam);
}

int fan_format_dialog(HWND parent, ViewDlgRec* record, int) {
  // Any set other than the descendant fan gets the ancestor template. The record is read here, so
  // it must not be null.
  const char* name =
      record->styleSet == kSetFanDescendant ? "GVXDlgFanDescTreeStyle" : "GVXDlgFanAncTreeStyle";
  g_record = record;
  const auto answer = GvxDlg_Box(name, parent, fan_proc, nullptr, reinterpret_cast<LPARAM>(record));
  g_record = nullptr;
  // Cancel ends the box with 0 and OK with 1; a zero or negative answer counts as not accepted.
  return answer > 0 ? 1 : 0;
}

// ---- All-in-one options ----

void aio_show_solitary(HWND dialog, const ViewDlgRec* r) {
  const bool unrelated = cd_on(dialog, kUnrelated);
  // The mark comes from the stored value, not from the box's last state. Ticking Solitary, then
  // turning Unrelated off and on again, drops that tick if the stored value is 0.
  CheckDlgButton(dialog, kSolitary, unrelated && cd_get(r, kAioKeySolitary) != 0 ? 1 : 0);
  EnableWindow(GetDlgItem(dialog, kSolitary), unrelated ? TRUE : FALSE);
}

void aio_init(HWND dialog, ViewDlgRec* r) {
  r->tag = kAioOptionsMagic;
  r->dialog = dialog;
  CheckDlgButton(dialog, kStepFamilies, cd_get(r, kAioKeyStepFamilies) != 0 ? 1 : 0);
  CheckDlgButton(dialog, kSiblingOrder, cd_get(r, kAioKeySiblingOrder) != 0 ? 1 : 0);
  CheckDlgButton(dialog, kThickCurrent, cd_get(r, kAioKeyThickCurrent) != 0 ? 1 : 0);
  CheckDlgButton(dialog, kUnrelated, cd_get(r, kAioKeyUnrelated) != 0 ? 1 : 0);
  // Must follow the line that sets Unrelated, because it reads that button to decide whether
  // Solitary is shown and enabled.
  aio_show_solitary(dialog, r);
}

// True when something changed; nothing is written where the value is already stored.
bool aio_ok(HWND dialog, ViewDlgRec* r) {
  FamilyFile* file = cd_file(r);
  if (file == nullptr) return false;
  // The step begins with the first change: an OK that changes nothing leaves the user's last
  // step undoable.
  bool changed = false;
  auto change = [&](StyleKey key, std::uint32_t value) {
    if (!changed) Undo_Begin(file, kUndoOpAioOptions);
    changed = true;
    cd_put(r, key, value);
  };
  auto store = [&](int id, StyleKey key) {
    const std::uint32_t value = cd_on(dialog, id) ? 1 : 0;
    // Both sides are reduced to 0 or 1 before comparing, so a stored 5 with the box ticked counts
    // as unchanged and stays 5.
    if ((cd_get(r, key) != 0 ? 1u : 0u) != value) change(key, value);
  };
  store(kStepFamilies, kAioKeyStepFamilies);
  store(kSiblingOrder, kAioKeySiblingOrder);
  store(kThickCurrent, kAioKeyThickCurrent);
  store(kUnrelated, kAioKeyUnrelated);
  // With Unrelated off, the stored Solitary value is left alone and shows again when Unrelated is
  // next ticked. With it on, all generations is switched on too, which can be the only change and
  // still makes the result true. Turning Unrelated off does not switch it back.
  if (cd_on(dialog, kUnrelated)) {
    store(kSolitary, kAioKeySolitary);
    if (cd_get(r, kAioKeyAllGenerations) == 0) change(kAioKeyAllGenerations, 1);
  }
  return changed;
}

LRESULT aio_proc(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == WM_INITDIALOG) {
    g_record = reinterpret_cast<ViewDlgRec*>(lparam);
    if (g_record != nullptr) aio_init(dialog, g_record);
    return TRUE;
  }
  if (message == WM_COMMAND && g_record != nullptr) {
    switch (LOWORD(wparam)) {
      case IDOK:
        // An OK that changed nothing answers 0, just as Cancel does; the fan dialog answers 1 on
        // every OK.
        EndDialog(dialog, aio_ok(dialog, g_record) ? 1 : 0);
        return 0;
      case IDCANCEL:
        EndDialog(dialog, 0);
        return 0;
      case kUnrelated:
        // Only refreshes Solitary from the current state of Unrelated, without toggling anything;
        // the message then goes on to the default procedure.
        aio_show_solitary(dialog, g_record);
        break;
      default:
        break;
    }
  }
  return GvxDlg_DefWndProc(dialog, message, wparam, lparam);
}

int aio_options_dialog(HWND parent, ViewDlgRec* record, int) {
  g_record = record;
  const auto answer = GvxDlg_Box("GVXDlgAllInOneTreeOptions", parent, aio_proc, nullptr,
                                 reinterpret_cast<LPARAM>(record));
  // Cleared once the modal box has returned, so no later message can reach a record whose dialog
  // is gone.
  g_record = nullptr;
  return answer > 0 ? 1 : 0;
}

}  // namespace

void TreeView_RegisterDialogs() {
  // Both fan sets share one routine, which tells them apart by the record's styleSet. A further
  // fan set would need its own line here and its own case in the template and usage choices.
  ViewSettings_Register(ViewSettingsCommand::kFormat, kSetFanAncestor, fan_format_dialog);
  ViewSettings_Register(ViewSettingsCommand::kFormat, kSetFanDescendant, fan_format_dialog);
  ViewSettings_Register(ViewSettingsCommand::kOptions, kSetAllInOne, aio_options_dialog);
}
