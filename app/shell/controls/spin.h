// The spin control "GVXClassSpin": an up and a down picture button, one above the other, that
// repeat while held (at the picture buttons' rate) and send their steps to a target window,
// usually the numeric field beside them. The target receives WM_COMMAND with the spin control's
// id in the low word, kSpinUp or kSpinDown in the high word and the spin window as lParam, and
// gets the focus first when it does not have it. Without a target the buttons do nothing.
#pragma once

#include <cstdint>

#include "platform/win/messages.h"
#include "platform/win/types.h"
#include "wrapper/error.h"

// The record cannot be allocated (retryable).
constexpr ErrorCode kErrSpinMemory = 614;

// The notification codes of a step.
constexpr WORD kSpinUp = 2024;
constexpr WORD kSpinDown = 2025;

// The buttons' child ids.
constexpr int kSpinUpButton = 1;
constexpr int kSpinDownButton = 2;

// Window long 0 of a spin control.
struct SpinRecord {
  HWND target;  // null until set
  HWND upButton;
  HWND downButton;
};

// Start-up: registers the class and answers its atom; shutdown unregisters it.
ATOM Spin_RegisterClass();
void Spin_Shutdown();
// The window the steps go to (null: none).
void Spin_SetTarget(HWND spin, HWND target);
HWND Spin_GetTarget(HWND spin);
LRESULT Spin_WndProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam);
