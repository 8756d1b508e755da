// Focus, activation, the foreground window, mouse capture and enabling windows.
//
// One top-level window is active; the keyboard focus is that window or one of its descendants
// (or none). Activating a window tells the old one (WM_NCACTIVATE, WM_ACTIVATE with WA_INACTIVE)
// before the new one (WM_NCACTIVATE, WM_ACTIVATE), whose default processing gives it the focus;
// moving the focus sends WM_KILLFOCUS to the old window before WM_SETFOCUS to the new one. Each
// message can run other code, so each step checks that the windows still exist.
#pragma once

#include "platform/win/types.h"

// The window that had the focus. A window in an inactive top-level window activates it first.
HWND SetFocus(HWND window);
HWND GetFocus();
HWND SetActiveWindow(HWND window);
HWND GetActiveWindow();
BOOL SetForegroundWindow(HWND window);
HWND GetForegroundWindow();
// The owned pop-up of `owner` that was active most recently, when it still exists, is visible and
// is enabled; otherwise the owner itself.
HWND GetLastActivePopup(HWND owner);

HWND SetCapture(HWND window);
BOOL ReleaseCapture();
HWND GetCapture();

// Answers whether the window was disabled before. Disabling a window takes the focus and the
// capture from it and its descendants; WM_ENABLE tells the window of a change.
BOOL EnableWindow(HWND window, BOOL enable);
BOOL IsWindowEnabled(HWND window);
