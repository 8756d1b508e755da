/*
 * Loads dialog wording from the string resources, fills in numbers or a text where asked, and
 * hands the result to text controls; it also reads and stores the on/off preferences behind the
 * dialogs' check boxes.
 */
#include "app/kithseekcd/dialogs/ks_dialog_texts.h"

#include "platform/win/button.h"
#include "platform/win/dialog.h"
#include "wrapper/flex_text.h"
#include "wrapper/ini.h"
#include "wrapper/label_table.h"
#include "wrapper/osprintf.h"
#include "wrapper/string_res.h"

std::string KsDlg_String(unsigned id) { return String_Load(id); }

std::string KsDlg_StringNumbers(unsigned id, long first, long second) {
  const std::string format = String_Load(id);
  return osprintf_string(format.c_str(), first, second);
}

std::string KsDlg_StringText(unsigned id, const std::string& text) {
  const std::string format = String_Load(id);
  return osprintf_string(format.c_str(), text);
}

void KsDlg_SetText(HWND dialog, int control, const std::string& text) {
  FlexText_SetText(GetDlgItem(dialog, control), text.c_str());
}

void KsDlg_SetTitleFont(HWND dialog, int control, int points) {
  FlexText_SetFont(GetDlgItem(dialog, control), "MS Sans Serif", points, TRUE, FALSE, FALSE);
}

bool KsDlg_Switch(int label) {
  return Ini_GetBool(Label(kLabelKsPreferences), Label(label), 1) != 0;
}

void KsDlg_CheckBoxToSwitch(HWND dialog, int check_box, int label) {
  // A ticked box stores 0, which KsDlg_Switch then reads as false; a cleared one stores 1, the
  // value also assumed when the entry is absent.
  const bool checked = IsDlgButtonChecked(dialog, check_box) == BST_CHECKED;
  Ini_PutBool(Label(kLabelKsPreferences), Label(label), checked ? 0 : 1);
}
