// The outline tree's format and options dialogs (style set 9) and the data errors report's
// options dialog (style set 19), registered with the views' settings commands. Each reads the
// view's property set as it opens; OK checks the fields, then stores everything as one undoable
// step, and the view builds itself again.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "app/names/prefs.h"
#include "app/names/style_access.h"
#include "app/records/keywords.h"
#include "app/shell/frame/frame_state.h"
#include "app/store/style_keys.h"
#include "app/store/undo_steps.h"
#include "app/trees/outline/outline_view.h"
#include "app/trees/settings/view_settings.h"
#include "platform/win/dialog.h"
#include "platform/win/edit.h"
#include "platform/win/focus.h"
#include "platform/win/message_queue.h"
#include "platform/win/messages.h"
#include "platform/win/window.h"
#include "wrapper/dialog_manager.h"
#include "wrapper/message_boxes.h"

namespace {

constexpr int kUndoOpTreeFormat = 24;
constexpr int kUndoOpOptions = 28;
constexpr unsigned kMsgNumberRange = 2162;
constexpr unsigned kMsgIndentInches = 2276;
constexpr unsigned kMsgIndentCentimetres = 2277;

// The format dialog's controls.
constexpr int kIndentChar = 1001;
constexpr int kIndentWidth = 1002;
constexpr int kInchesLabel = 1003;
constexpr int kCentimetresLabel = 1004;
constexpr int kRowsField = 1005;
constexpr int kBlankLinesField = 1006;
constexpr int kOnePageWide = 1007;
constexpr int kNumbersOn = 1008;
constexpr int kFirstNumberLabel = 1009;
constexpr int kFirstNumberField = 1010;
constexpr int kIndentSample = 1011;

// The limits come from outline_view.h. The three counts are cast to int so they compare with the
// signed numbers read_whole returns, while format_init clamps with the unsigned originals.
constexpr float kMostIndent = kOutlineMostIndent;
constexpr int kMostRowsShown = static_cast<int>(kOutlineMostRows);
constexpr int kMostBlankShown = static_cast<int>(kOutlineMostBlankLines);
constexpr int kMostFirstShown = static_cast<int>(kOutlineMostFirstNumber);

// The options dialogs' check boxes and their keys.
struct Check {
  int id;
  StyleKey key;
};
// Control ids count only within their own dialog template, so 1004 here is a check box even though
// the format dialog uses the same number for a label.
constexpr Check kOutlineChecks[] = {
    {1004, kStyleKeyPrintSpouses}, {1003, kStyleKeyDuplicates}, {1007, kStyleKeyMultipleSpouses}};
constexpr Check kCleanupChecks[] = {{1005, kStyleKeyNameCapitals}, {1006, kStyleKeyEmptyDates}};

// The dialogs are modal: one record at a time.
ViewDlgRec* g_record = nullptr;

// Every read and store in these dialogs gets its file here. A null record or holder gives null,
// which the callers turn into zeros on reading and no action on storing.
FamilyFile* file_of(const ViewDlgRec* r) {
  return r != nullptr && r->holder != nullptr ? r->holder->file : nullptr;
}

// Without a file the result is 0, so the check boxes open clear and the rows field, clamped from
// below, shows 1.
std::uint32_t dlg_get(const ViewDlgRec* r, StyleKey key) {
  FamilyFile* file = file_of(r);
  return file != nullptr ? Style_GetValue(file, r->props, 0, 0, key) : 0;
}

void dlg_put(const ViewDlgRec* r, StyleKey key, std::uint32_t value) {
  if (FamilyFile* file = file_of(r)) Style_SetValue(file, r->props, 0, 0, key, value, 0);
}

bool metric(const ViewDlgRec* r) {
  FamilyFile* file = file_of(r);
  return file != nullptr && Prefs_IsMetric(file) == 1;
}

bool on(HWND dialog, int id) { return IsDlgButtonChecked(dialog, id) != 0; }

void show_number(HWND dialog, int id, std::uint32_t value) {
  SetDlgItemInt(dialog, id, value, FALSE);
}

// A whole number typed into a field; false for anything else (empty, signs, letters, more than
// nine digits).
bool read_whole(HWND dialog, int id, std::int32_t* value) {
  char text[32] = {};
  GetDlgItemText(dialog, id, text, sizeof text);
  const char* p = text;
  while (*p == ' ') ++p;
  std::int64_t n = 0;
  int digits = 0;
  for (; *p >= '0' && *p <= '9'; ++p, ++digits) {
    // Nine digits reach at most 999999999, which fits an int32, so the cast below loses nothing.
    // Leading zeros count as digits too.
    if (digits >= 9) return false;
    n = n * 10 + (*p - '0');
  }
  while (*p == ' ') ++p;
  if (digits == 0 || *p != 0) return false;
  *value = static_cast<std::int32_t>(n);
  return true;
}

// Only the number range message is given the two bounds; the indent messages take no arguments, so
// their callers pass 0, 0.
void refuse(HWND dialog, int id, unsigned message, int minimum, int maximum) {
  if (message == kMsgNumberRange) {
    MsgBox_StringId(dialog, message, MB_OK | MB_ICONEXCLAMATION, minimum, maximum);
  } else {
    MsgBox_StringId(dialog, message, MB_OK | MB_ICONEXCLAMATION);
  }
  HWND field = GetDlgItem(dialog, id);
  // Focus goes to the bad field with its whole text selected, so that typing replaces it.
  SetFocus(field);
  SendMessage(field, EM_SETSEL, 0, -1);
}

// ---- Format ----

void show_sample(HWND dialog) {
  char character[4] = {};
  GetDlgItemText(dialog, kIndentChar, character, sizeof character);
  // An emptied field is drawn as a space, the same character format_ok stores for it, so the
  // sample matches what OK would keep.
  const char c = character[0] != 0 ? character[0] : ' ';
  char sample[64];
  std::snprintf(sample, sizeof sample,
                "1  John Smith\r\n%c%c%c%c2  Mary Smith\r\n%c%c%c%c+ Tom Brown", c, c, c, c, c, c,
                c, c);
  SetDlgItemText(dialog, kIndentSample, sample);
}

// Follows the check box's present state, so it has to run after the box is set as well as when it
// is clicked.
void enable_numbers(HWND dialog) {
  const BOOL enabled = on(dialog, kNumbersOn) ? TRUE : FALSE;
  EnableWindow(GetDlgItem(dialog, kFirstNumberLabel), enabled);
  EnableWindow(GetDlgItem(dialog, kFirstNumberField), enabled);
}

void format_init(HWND dialog, ViewDlgRec* r) {
  // EM_LIMITTEXT restrains typing only, not text set by the program, so format_init still bounds
  // the values it shows and format_ok checks them again.
  SendDlgItemMessage(dialog, kIndentChar, EM_LIMITTEXT, 1, 0);
  SendDlgItemMessage(dialog, kIndentWidth, EM_LIMITTEXT, 5, 0);
  SendDlgItemMessage(dialog, kRowsField, EM_LIMITTEXT, 2, 0);
  SendDlgItemMessage(dialog, kBlankLinesField, EM_LIMITTEXT, 2, 0);
  SendDlgItemMessage(dialog, kFirstNumberField, EM_LIMITTEXT, 4, 0);
  // The character is kept in the low byte of the value. Zero would make an empty string, so it
  // becomes a space.
  const std::uint8_t character = static_cast<std::uint8_t>(dlg_get(r, kStyleKeyIndentChar) & 0xFF);
  const char text[2] = {static_cast<char>(character == 0 ? ' ' : character), 0};
  SetDlgItemText(dialog, kIndentChar, text);
  FamilyFile* file = file_of(r);
  float inches = file != nullptr ? Style_GetFloat(file, r->props, 0, 0, kStyleKeyIndentInches) : 0;
  // This must come before the std::min below, which would pass a NaN through and turn infinity
  // into the largest indent.
  if (!std::isfinite(inches) || inches < 0) inches = 0;
  const bool cm = metric(r);
  // The property is in inches, and the limit applies to the number as displayed, after conversion.
  // format_ok compares the typed number with the same limit before converting it back.
  const float shown = std::min(cm ? Unit_InchToCm(inches) : inches, kMostIndent);
  char number[32];
  std::snprintf(number, sizeof number, "%.2f", static_cast<double>(shown));
  Locale_DotToDecimal(number);
  SetDlgItemText(dialog, kIndentWidth, number);
  ShowWindow(GetDlgItem(dialog, kInchesLabel), cm ? SW_HIDE : SW_SHOW);
  ShowWindow(GetDlgItem(dialog, kCentimetresLabel), cm ? SW_SHOW : SW_HIDE);
  // Stored values beyond the fields' bounds are shown at the nearest bound.
  show_number(dialog, kRowsField,
              std::clamp<std::uint32_t>(dlg_get(r, kStyleKeyRowsPerPerson), 1, kOutlineMostRows));
  show_number(dialog, kBlankLinesField,
              std::min(dlg_get(r, kStyleKeyBlankLines), kOutlineMostBlankLines));
  show_number(dialog, kFirstNumberField,
              std::min(dlg_get(r, kStyleKeyFirstGeneration), kOutlineMostFirstNumber));
  CheckDlgButton(dialog, kOnePageWide, dlg_get(r, kStyleKeyOnePageWide) == 1 ? 1 : 0);
  CheckDlgButton(dialog, kNumbersOn, (dlg_get(r, kStyleKeyLabelRows) & 1) != 0 ? 1 : 0);
  // CheckDlgButton sends no click notification, so the first-number controls are brought into line
  // by hand.
  enable_numbers(dialog);
  show_sample(dialog);
}

// The checks in order, the focus on the first bad field; true when everything was stored.
bool format_ok(HWND dialog, ViewDlgRec* r) {
  const bool cm = metric(r);
  char text[32] = {};
  GetDlgItemText(dialog, kIndentWidth, text, sizeof text);
  float width = 0;
  // Written as !(width >= 0) rather than width < 0 so that a NaN is refused as well.
  if (Number_ParseReal(&width, text, 1) != 0 || !(width >= 0.0f) || width > kMostIndent) {
    refuse(dialog, kIndentWidth, cm ? kMsgIndentCentimetres : kMsgIndentInches, 0, 0);
    return false;
  }
  std::int32_t rows = 0, blank = 0, first = 0;
  if (!read_whole(dialog, kRowsField, &rows) || rows < 1 || rows > kMostRowsShown) {
    refuse(dialog, kRowsField, kMsgNumberRange, 1, kMostRowsShown);
    return false;
  }
  // No lower bound is tested, because read_whole accepts no sign and so never gives a negative
  // number.
  if (!read_whole(dialog, kBlankLinesField, &blank) || blank > kMostBlankShown) {
    refuse(dialog, kBlankLinesField, kMsgNumberRange, 0, kMostBlankShown);
    return false;
  }
  const bool numbers = on(dialog, kNumbersOn);
  if (!read_whole(dialog, kFirstNumberField, &first) || first > kMostFirstShown) {
    // With numbering off the field is disabled and the user could not correct it, so a bad entry
    // is replaced by 1 instead of blocking OK.
    if (numbers) {
      refuse(dialog, kFirstNumberField, kMsgNumberRange, 0, kMostFirstShown);
      return false;
    }
    first = 1;
  }
  FamilyFile* file = file_of(r);
  // With no file there is nowhere to store, and returning true lets the dialog close.
  if (file == nullptr) return true;
  Undo_Begin(file, kUndoOpTreeFormat);
  char character[4] = {};
  GetDlgItemText(dialog, kIndentChar, character, sizeof character);
  // The cast to an unsigned byte stops sign extension: where char is signed, 0xE9 would otherwise
  // be stored as 0xFFFFFFE9.
  dlg_put(r, kStyleKeyIndentChar,
          static_cast<std::uint8_t>(character[0] != 0 ? character[0] : ' '));
  const float inches = cm ? Unit_CmToInch(width) : width;
  std::uint32_t bits = 0;
  // Property values are 32-bit integers, so the float is stored by its bit pattern and read back
  // with Style_GetFloat. An indent of 0.5 inches is stored as 0x3F000000; a numeric cast would
  // give 0.
  std::memcpy(&bits, &inches, sizeof bits);
  Style_StoreValue(file, r->props, 0, 0, kStyleKeyIndentInches, bits, 0);
  dlg_put(r, kStyleKeyRowsPerPerson, static_cast<std::uint32_t>(rows));
  dlg_put(r, kStyleKeyBlankLines, static_cast<std::uint32_t>(blank));
  dlg_put(r, kStyleKeyFirstGeneration, static_cast<std::uint32_t>(first));
  // In outline_table.cpp, set_width takes 1 as a limit of one page width and 0 as leave to look
  // for the widest extent the view accepts.
  dlg_put(r, kStyleKeyOnePageWide, on(dialog, kOnePageWide) ? 1 : 0);
  dlg_put(r, kStyleKeyLabelRows, numbers ? 1 : 0);
  return true;
}

// ---- Check-box options ----

const Check* g_checks = nullptr;
std::size_t g_check_count = 0;

void checks_init(HWND dialog, ViewDlgRec* r) {
  for (std::size_t i = 0; i < g_check_count; ++i) {
    CheckDlgButton(dialog, g_checks[i].id, dlg_get(r, g_checks[i].key) != 0 ? 1 : 0);
  }
}

// Check boxes have no invalid state, so this never keeps the dialog open. Without a file it stores
// nothing and the dialog still closes.
bool checks_ok(HWND dialog, ViewDlgRec* r) {
  if (FamilyFile* file = file_of(r)) {
    Undo_Begin(file, kUndoOpOptions);
    for (std::size_t i = 0; i < g_check_count; ++i) {
      dlg_put(r, g_checks[i].key, on(dialog, g_checks[i].id) ? 1 : 0);
    }
  }
  return true;
}

// Reached only for commands other than OK and Cancel. The sample is redrawn on EN_CHANGE alone,
// not on the edit control's other notifications such as focus changes.
void format_command(HWND dialog, WPARAM wparam) {
  if (LOWORD(wparam) == kNumbersOn) enable_numbers(dialog);
  if (LOWORD(wparam) == kIndentChar && HIWORD(wparam) == EN_CHANGE) show_sample(dialog);
}

// What one of the dialogs does as it opens, on OK (false keeps it open) and on its own
// controls' commands.
struct DialogKind {
  const char* name;
  void (*init)(HWND, ViewDlgRec*);
  bool (*ok)(HWND, ViewDlgRec*);
  void (*command)(HWND, WPARAM);
};
constexpr DialogKind kFormat{"GVXDlgODTTreeStyle", format_init, format_ok, format_command};
// The name is null because two dialogs share these handlers; checks_dialog passes run the template
// name instead.
constexpr DialogKind kChecks{nullptr, checks_init, checks_ok, nullptr};
const DialogKind* g_kind = nullptr;

// The record arrives as the WM_INITDIALOG parameter, and commands sent before then go to the
// default handler because g_record is still null. A kind's own commands are handled and then
// passed on to the default handler too, while OK and Cancel end here.
LRESULT dialog_proc(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == WM_INITDIALOG) {
    g_record = reinterpret_cast<ViewDlgRec*>(lparam);
    if (g_record != nullptr && g_kind != nullptr) g_kind->init(dialog, g_record);
    return TRUE;
  }
  if (message == WM_COMMAND && g_record != nullptr && g_kind != nullptr) {
    switch (LOWORD(wparam)) {
      case IDOK:
        if (g_kind->ok(dialog, g_record)) EndDialog(dialog, 1);
        return 0;
      case IDCANCEL:
        EndDialog(dialog, 0);
        return 0;
      default:
        if (g_kind->command != nullptr) g_kind->command(dialog, wparam);
        break;
    }
  }
  return GvxDlg_DefWndProc(dialog, message, wparam, lparam);
}

int run(const char* name, const DialogKind& kind, HWND parent, ViewDlgRec* record) {
  // Set before the box is created, since WM_INITDIALOG arrives inside the GvxDlg_Box call and
  // needs it.
  g_kind = &kind;
  const auto answer =
      GvxDlg_Box(name, parent, dialog_proc, nullptr, reinterpret_cast<LPARAM>(record));
  g_record = nullptr;
  g_kind = nullptr;
  // OK ends the dialog with 1 and Cancel with 0; a negative answer is also reported as 0, so the
  // caller sees 1 only after OK.
  return answer > 0 ? 1 : 0;
}

int format_dialog(HWND parent, ViewDlgRec* record, int) {
  return run(kFormat.name, kFormat, parent, record);
}

// N is deduced from the array, so adding an entry to a check table needs no separate count. The
// globals must be set before run, because checks_init reads them while the dialog opens.
template <std::size_t N>
int checks_dialog(const char* name, const Check (&checks)[N], HWND parent, ViewDlgRec* record) {
  g_checks = checks;
  g_check_count = N;
  const int answer = run(name, kChecks, parent, record);
  g_checks = nullptr;
  g_check_count = 0;
  return answer;
}

int options_dialog(HWND parent, ViewDlgRec* record, int) {
  return checks_dialog("GVXDlgODTTreeOptions", kOutlineChecks, parent, record);
}

int cleanup_dialog(HWND parent, ViewDlgRec* record, int) {
  return checks_dialog("GVXDlgDataCleanupOptions", kCleanupChecks, parent, record);
}

}  // namespace

// Each dialog is filed under a command and a style set. The two options dialogs share the command
// and are told apart by the set alone.
void Outline_RegisterDialogs() {
  ViewSettings_Register(ViewSettingsCommand::kFormat, kSetOutlineTree, format_dialog);
  ViewSettings_Register(ViewSettingsCommand::kOptions, kSetOutlineTree, options_dialog);
  ViewSettings_Register(ViewSettingsCommand::kOptions, kSetDataErrors, cleanup_dialog);
}
