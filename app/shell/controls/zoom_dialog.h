// The zoom choice dialog of the views ("GVXDlgZoom"): six radio buttons, from "Size to window"
// to "200%". Which zoom factor each choice stands for is the views' business.
#pragma once

#include <cstdint>

#include "platform/win/messages.h"
#include "platform/win/types.h"

constexpr std::uint16_t kZoomRequestTag = 0x4D5A;
// The radio buttons of choices 0 to 5.
constexpr int kZoomFirstChoice = 101;
constexpr int kZoomChoices = 6;

// The dialog's record (the dialog's user slot while it runs).
struct ZoomRequest {
  std::uint16_t tag;  // kZoomRequestTag
  HWND dialog;        // set while the dialog runs
  std::int32_t choice;
};

// Runs the dialog with `choice` checked and answers the choice made with OK (6 when no button is
// checked), or `choice` when it is cancelled.
int Zoom_Box(HWND owner, int choice);
LRESULT Zoom_DialogProc(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam);
