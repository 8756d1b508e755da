// The few window facts the wrapper's runtime core asks for before the window system exists:
// which window is active and which pop-up of an owner was active last.
#pragma once

#include "platform/win/types.h"

HWND GetActiveWindow();
HWND GetLastActivePopup(HWND owner);
DWORD GetWindowThreadProcessId(HWND window, DWORD* process_id);
