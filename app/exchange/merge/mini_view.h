// The mini view ("GVXClassMiniView"): a control that lets a dialog host a whole view window, such
// as the merge report, as one of its controls. The dialog attaches the view by a posted message,
// so the view window is made after the dialog's initialisation has finished; the mini view then
// makes it as its child over its whole client area, passes the dialog's scroll requests on to
// it, and takes it down when the dialog goes.
#pragma once

#include <cstdint>

#include "app/shell/controls/gvx_window.h"
#include "platform/win/types.h"

struct ViewState;

constexpr std::uint16_t kMiniViewTag = 0x574D;
// Posted to the mini view with the attach record as lParam.
constexpr UINT kMiniViewAttach = 2224;

// Owned by the dialog that attaches, alive as long as the mini view.
struct MiniViewAttach {
  std::uint16_t size = 0;
  std::uint16_t tag = 0;
  HWND mini_view = nullptr;
  WndCallback window_proc = nullptr;
  ViewState* view_record = nullptr;
  HWND child = nullptr;
};

// Start-up: registers the class (4 window bytes for the attach record).
void MiniView_Register();
// Fills the attach record and posts the attach message to the mini view. The view record's
// hosted flag is set while the view lives inside the mini view.
void MiniView_Attach(HWND mini_view, MiniViewAttach* attach, WndCallback window_proc,
                     ViewState* view_record);
LRESULT MiniView_WndProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam);
