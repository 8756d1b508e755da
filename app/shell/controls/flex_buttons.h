// Three small button classes of the program's own:
// - "GVXClassFlexBtn": a check box or radio button whose caption is a word-wrapped flexible text
//   (the wrapper's "GVXClassFlexText") that grows to the height its text needs, for choices
//   labelled by long texts. A click anywhere on it, caption included, works as a click on its
//   box; its parent hears BN_CLICKED as WM_COMMAND with the id the box part reports (0) and the
//   flexible button as lParam.
// - "GVXClassSmartBtn": the system button as the box part of a flexible button: its parent may
//   widen the area that answers the mouse (message kFlexHitTest), and focus changes are reported
//   to the parent (codes kFlexFocusGained and kFlexFocusLost) instead of being drawn.
// - "GVXClassNFButton": the system push button that gives the focus back to its parent after a
//   mouse click, so that clicking it does not take the focus from the field being edited.
#pragma once

#include <cstdint>

#include "platform/win/messages.h"
#include "platform/win/types.h"
#include "wrapper/error.h"

// The record cannot be allocated (retryable).
constexpr ErrorCode kErrFlexBtnMemory = 614;

// A smart button asks its parent whether a point (lParam, the button's client coordinates)
// belongs to it: 1 yes, 0 no.
constexpr UINT kFlexHitTest = 12024;
// Focus notifications of a smart button (high word of WM_COMMAND).
constexpr WORD kFlexFocusGained = 2;
constexpr WORD kFlexFocusLost = 3;

// Where the caption starts and how wide the box part is.
constexpr int kFlexTextLeft = 16;
constexpr int kFlexBoxWidth = 14;

constexpr std::uint16_t kFlexBtnTag = 0x4246;

// Window long 0 of a flexible button.
struct FlexBtnRecord {
  std::uint16_t size;
  std::uint16_t tag;  // kFlexBtnTag
  HWND window;
  HWND button;  // the GVXClassSmartBtn part
  HWND text;    // the GVXClassFlexText part
};

// Start-up registrations. Shutdown unregisters the flexible button; the two superclasses stay
// registered for the run (registering again answers the wrapper's table entry they hold).
void FlexBtn_RegisterClass();
int SmartBtn_RegisterClass();
int NFButton_RegisterClass();
void FlexBtn_Shutdown();

// Gives the caption to the text part and lays the button out again: the text keeps the width it
// has (less when it needs less) and the button takes the height the text needs; nothing is
// repainted.
void FlexCtl_SetText(HWND flex_button, const char* text);
// The box part gets that height, keeping its width, at (0, 0); nothing is repainted.
void FlexCtl_SetButtonHeight(HWND flex_button, int height);

LRESULT FlexBtn_WndProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam);
LRESULT SmartBtn_WndProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam);
LRESULT NFButton_WndProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam);
