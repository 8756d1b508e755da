// The keyboard hook, the program-wide insert mode and the modifier-key tests.
//
// A keyboard hook on the user-interface thread keeps the status bars' key indicators current and
// toggles the insert mode with the Insert key (once per press: auto-repeated key-downs and
// Ctrl, Alt or Shift with Insert do nothing). Text fields type over their text while the insert
// mode is off.
#pragma once

#include "wrapper/error.h"

// The keyboard hook cannot be installed (not retryable).
constexpr ErrorCode kErrKeyboardHook = 603;

// Installs the hook when Options KeyboardHook is on (default on), then reads the insert mode
// from the INI (section string 6112, key string 6114, default on), and becomes the status bars'
// source of the key state.
void KbHook_Install();
void KbHook_Remove();
bool KbHook_IsInstalled();

bool Key_IsCapsLockOn();
bool Key_IsNumLockOn();
bool Key_IsInsertMode();
void Key_SetInsertMode(bool on);
// That key is down and the other two of Ctrl, Alt and Shift are up.
bool Key_IsCtrlOnly();
bool Key_IsAltOnly();
bool Key_IsShiftOnly();
bool Key_NoModifier();
