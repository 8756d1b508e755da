// What the Kithseek report's dialogs share: their record in the dialog's window bytes, texts of
// the string pack set into their self-fitting text controls, and the INI switches they write.
#pragma once

#include <cstdint>
#include <string>

#include "platform/win/types.h"
#include "platform/win/window.h"
#include "wrapper/dialog_manager.h"

// INI section "Preferences".
constexpr int kLabelKsPreferences = 470;

// The caller's record of a dialog (bound with GvxDlg_BindRecord), from its window bytes.
template <typename Record>
Record* KsDlg_Record(HWND dialog) {
  return reinterpret_cast<Record*>(GetWindowLongPtr(dialog, kGvxDlgUserOffset));
}

// The text of a string id, formatted with the arguments where it has conversions.
std::string KsDlg_String(unsigned id);
std::string KsDlg_StringNumbers(unsigned id, long first, long second = 0);
std::string KsDlg_StringText(unsigned id, const std::string& text);

// Sets the text of a self-fitting text control of the dialog.
void KsDlg_SetText(HWND dialog, int control, const std::string& text);
// The title text: "MS Sans Serif", bold, at the size given.
void KsDlg_SetTitleFont(HWND dialog, int control, int points);

// A switch of [Preferences] (by its label), default on.
bool KsDlg_Switch(int label);
// A check box that turns a switch off: the switch becomes the opposite of the box, at once.
void KsDlg_CheckBoxToSwitch(HWND dialog, int check_box, int label);
