/*
 * Gives the report, label and map option dialogs their behaviour over one shared message routine.
 * Each dialog is a set of init, ok and command routines; a registered handler opens the box with a
 * ViewDlgRec, and the dialog's window procedure passes its set on to ReportDlg_Message. Init
 * copies stored settings into the controls, the command routine keeps the controls consistent
 * while the user works, and ok reads them back and writes the settings. The genealogy format
 * dialog differs: it stores nothing and returns its choice as the answer. The state between
 * messages lives in the controls and the ViewDlgRec, so the record must be attached before ok or a
 * command can run.
 */
#include "app/reports/dialogs/report_dialogs.h"

#include <algorithm>
#include <cstdint>

#include "app/names/style_access.h"
#include "app/reports/dialogs/dialog_common.h"
#include "app/shell/frame/frame_state.h"
#include "app/store/style_keys.h"
#include "app/store/undo_steps.h"
#include "app/trees/settings/settings_dialog.h"
#include "platform/win/button.h"
#include "platform/win/dialog.h"
#include "platform/win/focus.h"
#include "platform/win/message_queue.h"
#include "platform/win/messages.h"
#include "platform/win/window.h"
#include "wrapper/dialog_manager.h"
#include "wrapper/string_res.h"

namespace {

// ---- The record and the settings ----

// An OK's undoable step, only with a file to take it.
void begin_undo(const ViewDlgRec* r, int op) {
  if (Settings_File(r) != nullptr) Settings_BeginUndo(r, op);
}

// The checked radio of a group, or 0.
int checked_of(HWND dialog, int first, int last) {
  // Settings_WhichOn gives a place within the group, negative when no radio is on. With first 1003
  // and place 1 the result is 1004; 0 can mean "none" because no group here starts at 0.
  const int n = Settings_WhichOn(dialog, first, last);
  return n < 0 ? 0 : first + n;
}

using DialogRoutines = ReportDlgRoutines;

int box(const char* name, WNDPROC procedure, HWND parent, ViewDlgRec* r) {
  // A negative result from the box becomes 0, so a handler's caller sees it as it sees Cancel:
  // nothing to do.
  return std::max(0, Settings_Box(name, parent, procedure, r));
}

// ---- Genealogy report format ----

constexpr int kFmtRegister = 1003;
constexpr int kFmtNgs = 1004;
constexpr int kFmtAhnentafel = 1005;
constexpr int kFmtSample = 1006;
constexpr unsigned kStrFmtSample = 2356;  // + the radio's place
constexpr int kFirstReportChoice = 230;

// The sample strings must stay consecutive and in the order of the radios: radio 1004 loads 2356 +
// (1004 - 1003) = 2357.
void format_sample(HWND dialog, int radio) {
  SetDlgItemText(dialog, kFmtSample, String_Load(kStrFmtSample + unsigned(radio - kFmtRegister)));
}

void format_init(HWND dialog, ViewDlgRec* r) {
  // Any set other than Register or Ahnentafel opens on NGS.
  const int radio = r->styleSet == kSetRegister     ? kFmtRegister
                    : r->styleSet == kSetAhnentafel ? kFmtAhnentafel
                                                    : kFmtNgs;
  Settings_PickOne(dialog, kFmtRegister, kFmtAhnentafel, radio);
  // Posted rather than called, so the sample text is filled by format_command, the same path as a
  // real click, once the opening message has been handled.
  PostMessage(dialog, WM_COMMAND, MAKEWPARAM(radio, BN_CLICKED), 0);
}

int format_ok(HWND dialog, ViewDlgRec*) {
  const int radio = checked_of(dialog, kFmtRegister, kFmtAhnentafel);
  // The answer carries the choice itself: radio 1004 gives 230 + 1 = 231. With no radio on it is
  // 0, which closes the dialog just as Cancel does.
  return radio == 0 ? 0 : kFirstReportChoice + (radio - kFmtRegister);
}

void format_command(HWND dialog, WPARAM wparam) {
  const int id = LOWORD(wparam);
  if (id >= kFmtRegister && id <= kFmtAhnentafel) {
    // The range test lets only the three radios through, which also keeps the string number in
    // format_sample within its three samples.
    Settings_PickOne(dialog, kFmtRegister, kFmtAhnentafel, id);
    format_sample(dialog, id);
  }
}

constexpr DialogRoutines kFormatDialog{format_init, format_ok, format_command};

// ---- Genealogy report options ----

struct CheckKey {
  int id;
  StyleKey key;
  bool inverted;  // stored as "not checked"
};
// Both options_init and options_ok walk this table, so a new check box with its own key needs only
// a row here. An enabling rule between boxes still has to be added in options_enabling.
constexpr CheckKey kGenChecks[] = {
    {1050, kStyleKeyPersonNotes, false},       {1057, kStyleKeyPersonFacts, false},
    {1058, kStyleKeyAllPersonValues, true},    {1051, kStyleKeyMarriageNotes, false},
    {1059, kStyleKeyMarriageFacts, false},     {1060, kStyleKeyAllMarriageValues, true},
    {1061, kStyleKeyTitlesBeforeNames, false},
};
constexpr int kSourcesEndnotes = 1052;
constexpr int kSourcesInline = 1053;
constexpr int kSourcesNone = 1054;
constexpr int kNumberOldest = 1055;
constexpr int kNumberImmigrant = 1056;

// The boxes for all values of a fact make sense only while the facts themselves are included.
// Disabling leaves the check mark alone, so turning the facts back on brings the earlier choice
// back.
void options_enabling(HWND dialog) {
  Settings_Enable(dialog, 1058, Settings_IsOn(dialog, 1057));
  Settings_Enable(dialog, 1060, Settings_IsOn(dialog, 1059));
}

void options_init(HWND dialog, ViewDlgRec* r) {
  // Comparing with the inverted flag flips the value only for inverted keys: a stored 0 for box
  // 1058 gives false != true, so the box is checked. options_ok applies the same comparison, and a
  // checked 1058 is stored as 0 again.
  for (const CheckKey& c : kGenChecks)
    Settings_SetOn(dialog, c.id, (Settings_Get(r, c.key) != 0) != c.inverted);
  const std::uint32_t sources = Settings_Get(r, kStyleKeySources);
  // A stored value other than 1 or 2 shows as "none". A stored 7 therefore opens on 1054, and OK
  // replaces it with 0 even if the user touched nothing.
  Settings_PickOne(dialog, kSourcesEndnotes, kSourcesNone,
                   sources == 1   ? kSourcesEndnotes
                   : sources == 2 ? kSourcesInline
                                  : kSourcesNone);
  Settings_PickOne(
      dialog, kNumberOldest, kNumberImmigrant,
      Settings_Get(r, kStyleKeyLetteredLineage) == 0 ? kNumberOldest : kNumberImmigrant);
  // Must follow the loop above, because it reads the check marks just set.
  options_enabling(dialog);
  // The Ahnentafel report numbers by ancestors: it has no oldest ancestor to find.
  const bool numbering = r->styleSet != kSetAhnentafel;
  // The radios are only greyed, not cleared: options_ok still reads 1056, so the stored numbering
  // choice survives an OK in the Ahnentafel set.
  Settings_Enable(dialog, kNumberOldest, numbering);
  Settings_Enable(dialog, kNumberImmigrant, numbering);
}

int options_ok(HWND dialog, ViewDlgRec* r) {
  // The step has to begin before the first Settings_Set, so that one Undo takes back all the
  // values written below.
  begin_undo(r, kUndoOpViewSettings);
  // Disabled boxes are written too, with the mark they hold.
  for (const CheckKey& c : kGenChecks)
    Settings_Set(r, c.key, Settings_IsOn(dialog, c.id) != c.inverted ? 1 : 0);
  const int sources = checked_of(dialog, kSourcesEndnotes, kSourcesNone);
  Settings_Set(r, kStyleKeySources,
               sources == kSourcesEndnotes ? 1
               : sources == kSourcesInline ? 2
                                           : 0);
  Settings_Set(r, kStyleKeyLetteredLineage, Settings_IsOn(dialog, kNumberImmigrant) ? 1 : 0);
  return 1;
}

void options_command(HWND dialog, WPARAM wparam) {
  const int id = LOWORD(wparam);
  // The enabling is worked out from the check marks rather than from the sender, so running it for
  // an unrelated control changes nothing.
  if (id != 9) options_enabling(dialog);
}

constexpr DialogRoutines kOptionsDialog{options_init, options_ok, options_command};

// ---- Documented events options ----

constexpr int kWhomFirst = 1000;  // 1000 documented, 1001 undocumented, 1002 all
constexpr int kWhatFirst = 1003;  // 1003 documented facts, 1004 undocumented facts, 1005 all
constexpr int kFootnoteForm = 1006;
constexpr int kCompleteForm = 1007;

// Choosing only undocumented people (1001) leaves no facts to select, so the three "what" radios
// are greyed. Their choice is kept and events_ok still stores it.
void events_enabling(HWND dialog) {
  const bool facts = !Settings_IsOn(dialog, kWhomFirst + 1);
  for (int id = kWhatFirst; id <= kWhatFirst + 2; ++id) Settings_Enable(dialog, id, facts);
}

void events_init(HWND dialog, ViewDlgRec* r) {
  const std::uint32_t whom = Settings_Get(r, kStyleKeyDocEventsWhom);
  const std::uint32_t what = Settings_Get(r, kStyleKeyDocEventsWhat);
  // The values are unsigned, so one comparison bounds them: a stored 2 opens 1002, while 9 falls
  // back to 1000.
  Settings_PickOne(dialog, kWhomFirst, kWhomFirst + 2, kWhomFirst + int(whom <= 2 ? whom : 0));
  Settings_PickOne(dialog, kWhatFirst, kWhatFirst + 2, kWhatFirst + int(what <= 2 ? what : 0));
  Settings_PickOne(
      dialog, kFootnoteForm, kCompleteForm,
      Settings_Get(r, kStyleKeyDocEventsComplete) == 1 ? kCompleteForm : kFootnoteForm);
  events_enabling(dialog);
}

int events_ok(HWND dialog, ViewDlgRec* r) {
  begin_undo(r, kUndoOpViewSettings);
  // The tests run from the last radio down, and 0 covers both the first radio and a group with
  // none on.
  Settings_Set(r, kStyleKeyDocEventsWhom,
               Settings_IsOn(dialog, 1002)   ? 2
               : Settings_IsOn(dialog, 1001) ? 1
                                             : 0);
  Settings_Set(r, kStyleKeyDocEventsWhat,
               Settings_IsOn(dialog, 1005)   ? 2
               : Settings_IsOn(dialog, 1004) ? 1
                                             : 0);
  Settings_Set(r, kStyleKeyDocEventsComplete, Settings_IsOn(dialog, kCompleteForm) ? 1 : 0);
  return 1;
}

void events_command(HWND dialog, WPARAM wparam) {
  const int id = LOWORD(wparam);
  // Only the "whom" radios affect the enabling. No radio is set here, so events_enabling relies on
  // the clicked one already holding its new state.
  if (id >= kWhomFirst && id <= kWhomFirst + 2) events_enabling(dialog);
}

constexpr DialogRoutines kEventsDialog{events_init, events_ok, events_command};

// ---- Labels and cards options ----

constexpr int kLabelFamily = 201;
constexpr int kLabelIndividual = 202;
constexpr int kLabelBlankRows = 103;

void labels_init(HWND dialog, ViewDlgRec* r) {
  const std::uint32_t per = Settings_Get(r, kStyleKeyLabelOption);
  // A stored 3 leaves both buttons off, a state labels_ok has to recognise.
  Settings_SetOn(dialog, kLabelFamily, per == 1);
  Settings_SetOn(dialog, kLabelIndividual, per == 2);
  Settings_SetOn(dialog, kLabelBlankRows, Settings_Get(r, kStyleKeyLabelBlankRows) != 0);
}

int labels_ok(HWND dialog, ViewDlgRec* r) {
  begin_undo(r, kUndoOpViewSettings);
  // Neither button pressed (the set holds one per couple, which these buttons do not offer):
  // the stored choice stays.
  if (Settings_IsOn(dialog, kLabelFamily)) {
    Settings_Set(r, kStyleKeyLabelOption, 1);
  } else if (Settings_IsOn(dialog, kLabelIndividual)) {
    Settings_Set(r, kStyleKeyLabelOption, 2);
  }
  Settings_Set(r, kStyleKeyLabelBlankRows, Settings_IsOn(dialog, kLabelBlankRows) ? 1 : 0);
  return 1;
}

void labels_command(HWND dialog, WPARAM wparam) {
  const int id = LOWORD(wparam);
  if (id == kLabelFamily || id == kLabelIndividual) {
    // The pair is made exclusive by hand. Setting the clicked button on, whatever its state, means
    // a second click on it cannot leave both off.
    Settings_SetOn(dialog, id, true);
    Settings_SetOn(dialog, id == kLabelFamily ? kLabelIndividual : kLabelFamily, false);
  }
}

constexpr DialogRoutines kLabelsDialog{labels_init, labels_ok, labels_command};

// ---- Labels and cards format ----

constexpr int kPerFirst = 101;  // 101 family, 102 individual, 103 couple
constexpr int kPerLast = 103;

void label_format_init(HWND dialog, ViewDlgRec* r) {
  const std::uint32_t per = Settings_Get(r, kStyleKeyLabelOption);
  // Stored 1 to 3 map to 101 to 103: for 3, 101 - 1 + 3 = 103. Other values give 0, which is no
  // radio of the group.
  const int radio = per >= 1 && per <= 3 ? kPerFirst - 1 + int(per) : 0;
  Settings_PickOne(dialog, kPerFirst, kPerLast, radio);
  // Remembered so that label_format_ok can tell a new choice from the one shown at opening.
  r->opened = radio;
}

int label_format_ok(HWND dialog, ViewDlgRec* r) {
  const int radio = checked_of(dialog, kPerFirst, kPerLast);
  // The same choice confirmed changes nothing and needs no new build.
  if (radio == 0 || radio == r->opened) return 0;
  // Begun only after the test above, so confirming the same choice leaves the previous undo step
  // in place.
  begin_undo(r, kUndoOpViewSettings);
  // The reverse of the mapping in label_format_init: radio 103 is stored as 103 - 100 = 3.
  Settings_Set(r, kStyleKeyLabelOption, std::uint32_t(radio - (kPerFirst - 1)));
  return 1;
}

void label_format_command(HWND dialog, WPARAM wparam) {
  const int id = LOWORD(wparam);
  if (id >= kPerFirst && id <= kPerLast) Settings_PickOne(dialog, kPerFirst, kPerLast, id);
}

constexpr DialogRoutines kLabelFormatDialog{label_format_init, label_format_ok,
                                            label_format_command};

// ---- Map options ----

constexpr int kMapOverlap = 1000;

void map_init(HWND dialog, ViewDlgRec* r) {
  Settings_SetOn(dialog, kMapOverlap, Settings_Get(r, kStyleKeyMapLabelsOverlap) != 0);
}

int map_ok(HWND dialog, ViewDlgRec* r) {
  const std::uint32_t value = Settings_IsOn(dialog, kMapOverlap) ? 1 : 0;
  begin_undo(r, kUndoOpViewSettings);
  // The stored value is reduced to 0 or 1 first, so any non-zero value counts as equal to a
  // checked box.
  if (value == (Settings_Get(r, kStyleKeyMapLabelsOverlap) != 0 ? 1u : 0u)) {
    // Nothing changed: the step begun holds nothing to undo.
    begin_undo(r, 0);
    return 0;
  }
  Settings_Set(r, kStyleKeyMapLabelsOverlap, value);
  return 1;
}

// The single check box affects no other control, so there is no command routine; ReportDlg_Message
// tests for null before calling it.
constexpr DialogRoutines kMapDialog{map_init, map_ok, nullptr};

// ---- The registered handlers ----

int format_dialog(HWND parent, ViewDlgRec* r, int) {
  return box("GVXDlgGenealogyReportFmt", GenRptFormatDlg_Proc, parent, r);
}
int options_dialog(HWND parent, ViewDlgRec* r, int) {
  return box("GVXDlgGenReptOptions", GenRptOptionsDlg_Proc, parent, r);
}
int events_dialog(HWND parent, ViewDlgRec* r, int) {
  return box("GVXDlgEvntReptOptions", DocEventsOptions_DialogProc, parent, r);
}
int labels_dialog(HWND parent, ViewDlgRec* r, int) {
  return box("GVXDlgLabelOptions", LabelOptionsDlg_Proc, parent, r);
}
int label_format_dialog(HWND parent, ViewDlgRec* r, int) {
  return box("GVXDlgLabelCardsFormat", LabelFormatDlg_Proc, parent, r);
}
int map_dialog(HWND parent, ViewDlgRec* r, int) {
  return box("GVXDlgMapOptions", MapOptionsDlg_Proc, parent, r);
}

}  // namespace

LRESULT GenRptFormatDlg_Proc(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam) {
  return ReportDlg_Message(kFormatDialog, dialog, message, wparam, lparam);
}
LRESULT GenRptOptionsDlg_Proc(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam) {
  return ReportDlg_Message(kOptionsDialog, dialog, message, wparam, lparam);
}
LRESULT DocEventsOptions_DialogProc(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam) {
  return ReportDlg_Message(kEventsDialog, dialog, message, wparam, lparam);
}
LRESULT LabelOptionsDlg_Proc(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam) {
  return ReportDlg_Message(kLabelsDialog, dialog, message, wparam, lparam);
}
LRESULT LabelFormatDlg_Proc(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam) {
  return ReportDlg_Message(kLabelFormatDialog, dialog, message, wparam, lparam);
}
LRESULT MapOptionsDlg_Proc(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam) {
  return ReportDlg_Message(kMapDialog, dialog, message, wparam, lparam);
}

// Only init, ok and command differ between the dialogs; attaching the record, closing and default
// handling are done here. The kinship dialog uses it as well.
LRESULT ReportDlg_Message(const ReportDlgRoutines& d, HWND dialog, UINT message, WPARAM wparam,
                          LPARAM lparam) {
  if (message == WM_INITDIALOG) {
    if (ViewDlgRec* r = Settings_Attach(dialog, lparam, kViewDlgTag)) d.init(dialog, r);
    return TRUE;
  }
  // Windows can send a dialog messages before WM_INITDIALOG, so the record may still be null; such
  // messages go straight to the default procedure.
  ViewDlgRec* r = Settings_Record(dialog);
  if (message == WM_COMMAND && r != nullptr) {
    const int id = LOWORD(wparam);
    if (id == IDOK) {
      const int answer = d.ok(dialog, r);
      // Zero closes the dialog too, reporting that nothing needs rebuilding; only a negative
      // answer keeps it open for a correction.
      if (answer >= 0) EndDialog(dialog, answer);
      return 0;
    }
    if (id == IDCANCEL) {
      EndDialog(dialog, 0);
      return 0;
    }
    // Unlike OK and Cancel, a control's command also goes on to the default procedure afterwards.
    if (d.command != nullptr) d.command(dialog, wparam);
  }
  return GvxDlg_DefWndProc(dialog, message, wparam, lparam);
}

void ReportDialogs_Register() {
  using C = ViewSettingsCommand;
  // Relies on the genealogy sets being numbered consecutively from Register to Ahnentafel; a set
  // placed between them would get these two dialogs as well.
  for (int set = kSetRegister; set <= kSetAhnentafel; ++set) {
    ViewSettings_Register(C::kFormat, set, format_dialog);
    ViewSettings_Register(C::kOptions, set, options_dialog);
  }
  ViewSettings_Register(C::kOptions, kSetDocEvents, events_dialog);
  ViewSettings_Register(C::kOptions, kSetLabels, labels_dialog);
  ViewSettings_Register(C::kFormat, kSetLabels, label_format_dialog);
  ViewSettings_Register(C::kOptions, kSetMap, map_dialog);
  KinshipDlg_Register();
}
