// What the Kithseek dialogs share inside this folder: the caller's record kept in the dialog's
// window bytes from WM_INITDIALOG (its lparam) on, beginning with its 16-bit tag and the dialog
// window; the settings read and written at scope 0; and the radio and check box states.
#pragma once

#include <cstdint>

#include "app/names/style_access.h"
#include "platform/win/button.h"
#include "platform/win/dialog.h"
#include "platform/win/window.h"
#include "wrapper/dialog_manager.h"
#include "wrapper/label_table.h"

// The dialog's record, or null before WM_INITDIALOG or for a record of another tag.
template <typename Record>
Record* KsDlg_RecordOf(HWND dialog, std::uint16_t tag) {
  auto* record = reinterpret_cast<Record*>(GetWindowLongPtr(dialog, kGvxDlgUserOffset));
  return record != nullptr && record->tag == tag ? record : nullptr;
}

// Runs the dialog of the template label on the record; its end code widened from 16 bits with
// its sign.
template <typename Record>
int KsDlg_RunBox(int label, HWND parent, WNDPROC proc, Record* record) {
  const INT_PTR result =
      GvxDlg_Box(Label(label), parent, proc, nullptr, reinterpret_cast<LPARAM>(record));
  return static_cast<int>(static_cast<std::int16_t>(result));
}

inline std::uint32_t KsDlg_Get(FamilyFile* file, StyleSet set, StyleKey key) {
  return Style_GetValue(file, set, 0, 0, key);
}
inline void KsDlg_Put(FamilyFile* file, StyleSet set, StyleKey key, std::uint32_t value) {
  Style_SetValue(file, set, 0, 0, key, value, 0);
}

inline bool KsDlg_IsChecked(HWND dialog, int id) {
  return IsDlgButtonChecked(dialog, id) == BST_CHECKED;
}
inline void KsDlg_Check(HWND dialog, int id, bool on) {
  CheckDlgButton(dialog, id, on ? BST_CHECKED : BST_UNCHECKED);
}
