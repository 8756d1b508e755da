// The kinship reports' "# of Generations to Show for Kinship": the limits of the walk (ancestors,
// descendants, cousins, each 1 to 99) with the range title each gives, and the two switches.
// The numbers are checked in order on OK, the first bad one refused with its message and the
// focus; the choices go to the usage log as they are read.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "app/names/style_access.h"
#include "app/records/keywords.h"
#include "app/relationship/relation_text.h"
#include "app/reports/dialogs/dialog_common.h"
#include "app/reports/dialogs/report_dialogs.h"
#include "app/shell/controls/edit_num.h"
#include "app/shell/frame/frame_state.h"
#include "app/store/style_keys.h"
#include "app/store/undo_steps.h"
#include "app/trees/settings/settings_dialog.h"
#include "platform/usage/usage.h"
#include "platform/win/dialog.h"
#include "platform/win/edit.h"
#include "platform/win/focus.h"
#include "platform/win/message_queue.h"
#include "platform/win/messages.h"
#include "platform/win/window.h"
#include "wrapper/dialog_manager.h"

namespace {

constexpr int kKinLimit = 1003;
constexpr int kKinFirstLimited = 1004;  // 1004-1012: the numbers, their labels and titles
constexpr int kKinLastLimited = 1012;
constexpr int kKinClosest = 1014;
constexpr int kKinNatural = 1015;
constexpr int kUndoOpKinship = 23;
constexpr unsigned kMsgNumberRange = 2162;
constexpr int kKinLeast = 1;
constexpr int kKinMost = 99;

// The three numbers: their field, their range title, their key and their usage item.
struct KinNumber {
  int field;
  int title;
  StyleKey key;
  const char* usage;
  std::string (*word)(std::int32_t);
};
constexpr KinNumber kKinNumbers[] = {
    {1005, 1010, kStyleKeyKinAncestors, "Gen of Anc", Relation_AncestorWord},
    {1007, 1011, kStyleKeyKinDescendants, "Gen of Dsc", Relation_DescendantWord},
    {1009, 1012, kStyleKeyKinCousins, "Deg of Cousins", Relation_SiblingWord},
};

// The change notifications of filling the fields come before the dialog is ready; they are
// not the user's edits.
bool g_kin_ready = false;

std::uint32_t kin_get(const ViewDlgRec* r, StyleKey key) { return Settings_Get(r, key); }
void kin_put(const ViewDlgRec* r, StyleKey key, std::uint32_t value) {
  Settings_Set(r, key, value);
}

// The field's text as a number from 1 to 99, or 0; the text itself in *text (10 characters).
int kin_read(HWND dialog, int field, std::string* text) {
  char buffer[11] = {};
  GetDlgItemText(dialog, field, buffer, sizeof buffer);
  if (text != nullptr) *text = buffer;
  if (buffer[0] == 0) return 0;
  int n = 0;
  for (const char* p = buffer; *p != 0; ++p) {
    if (*p < '0' || *p > '9' || n > kKinMost) return 0;
    n = n * 10 + (*p - '0');
  }
  return n >= kKinLeast && n <= kKinMost ? n : 0;
}

void kin_show_title(HWND dialog, const KinNumber& k) {
  const int n = kin_read(dialog, k.field, nullptr);
  HWND title = GetDlgItem(dialog, k.title);
  if (n != 0) SetWindowText(title, k.word(n).c_str());
  EnableWindow(title, n != 0 ? TRUE : FALSE);
}

void kin_enable(HWND dialog) {
  const BOOL on = IsDlgButtonChecked(dialog, kKinLimit) != 0 ? TRUE : FALSE;
  for (int id = kKinFirstLimited; id <= kKinLastLimited; ++id) {
    EnableWindow(GetDlgItem(dialog, id), on);
  }
  // A title whose number is bad stays grey either way.
  if (on) {
    for (const KinNumber& k : kKinNumbers) kin_show_title(dialog, k);
  }
}

void kin_init(HWND dialog, ViewDlgRec* r) {
  for (const KinNumber& k : kKinNumbers) {
    // A stored number out of the field's range is shown at its nearest bound.
    NumEdit_SetIntRange(GetDlgItem(dialog, k.field), int(kin_get(r, k.key)), 1, kKinLeast, kKinMost,
                        2);
    kin_show_title(dialog, k);
  }
  CheckDlgButton(dialog, kKinLimit, kin_get(r, kStyleKeyKinLimit) != 0 ? 1 : 0);
  CheckDlgButton(dialog, kKinClosest, kin_get(r, kStyleKeyKinClosest) != 0 ? 1 : 0);
  CheckDlgButton(dialog, kKinNatural, kin_get(r, kStyleKeyKinNatural) != 0 ? 1 : 0);
  kin_enable(dialog);
  g_kin_ready = true;
}

const char* on_off(bool on) { return on ? "On" : "Off"; }

// -1 keeps the dialog open at the first bad number.
int kin_ok(HWND dialog, ViewDlgRec* r) {
  Aq_record_group_start("# of Gen for Kinship");
  int values[3] = {};
  for (int i = 0; i < 3; ++i) {
    const KinNumber& k = kKinNumbers[i];
    std::string text;
    values[i] = kin_read(dialog, k.field, &text);
    Aq_record_group_add(k.usage, text.c_str());
    if (values[i] == 0) {
      MsgBox_FormatStop(dialog, kMsgNumberRange, kKinLeast, kKinMost);
      HWND field = GetDlgItem(dialog, k.field);
      SetFocus(field);
      SendMessage(field, EM_SETSEL, 0, -1);
      return -1;
    }
  }
  const bool limit = IsDlgButtonChecked(dialog, kKinLimit) != 0;
  const bool closest = IsDlgButtonChecked(dialog, kKinClosest) != 0;
  const bool natural = IsDlgButtonChecked(dialog, kKinNatural) != 0;
  if (FamilyFile* file = Settings_File(r)) Undo_Begin(file, kUndoOpKinship);
  for (int i = 0; i < 3; ++i) kin_put(r, kKinNumbers[i].key, std::uint32_t(values[i]));
  kin_put(r, kStyleKeyKinLimit, limit ? 1 : 0);
  kin_put(r, kStyleKeyKinClosest, closest ? 1 : 0);
  kin_put(r, kStyleKeyKinNatural, natural ? 1 : 0);
  Aq_record_group_add("Limit Size", on_off(limit));
  Aq_record_group_add("Display closest", on_off(closest));
  Aq_record_group_add("Display nat parents", on_off(natural));
  return 1;
}

void kin_command(HWND dialog, WPARAM wparam) {
  const int id = LOWORD(wparam);
  if (id == kKinLimit) kin_enable(dialog);
  if (HIWORD(wparam) == EN_CHANGE && g_kin_ready) {
    for (const KinNumber& k : kKinNumbers) {
      if (k.field == id) kin_show_title(dialog, k);
    }
  }
}

constexpr ReportDlgRoutines kKinshipDialog{kin_init, kin_ok, kin_command};

LRESULT kin_proc(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam) {
  return ReportDlg_Message(kKinshipDialog, dialog, message, wparam, lparam);
}

int kin_dialog(HWND parent, ViewDlgRec* r, int) {
  return KinshipDlg_Run(parent, r->props, r->styleSet, r->holder);
}

}  // namespace

int KinshipDlg_Run(HWND parent, StyleSet props, int style_set, FrameDoc* document) {
  ViewDlgRec record{};
  record.holder = document;
  record.props = props;
  record.styleSet = static_cast<std::uint16_t>(style_set);
  g_kin_ready = false;
  const INT_PTR answer = GvxDlg_Box("GVXDlgGenerationsKin", parent, kin_proc, nullptr,
                                    reinterpret_cast<LPARAM>(&record));
  g_kin_ready = false;
  return answer > 0 ? 1 : 0;
}

void KinshipDlg_Register() {
  ViewSettings_Register(ViewSettingsCommand::kGenerations, kSetKinship, kin_dialog);
  ViewSettings_Register(ViewSettingsCommand::kGenerations, kSetKinshipRelOnly, kin_dialog);
}
