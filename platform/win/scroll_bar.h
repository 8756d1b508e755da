// Scroll bars of windows (WS_HSCROLL, WS_VSCROLL) and of scroll-bar controls (SB_CTL), with
// 32-bit ranges and positions.
//
// The position stays within min .. max - (page - 1) (min .. max without a page). Setting a range
// with nothing to scroll hides a window's bar (or disables it with SIF_DISABLENOSCROLL); a range
// with something to scroll shows it again. Clicks on a window's bar send WM_HSCROLL or WM_VSCROLL
// (SB_LINE*, SB_PAGE*, SB_THUMBTRACK while the thumb is dragged, SB_THUMBPOSITION when it is let
// go, then SB_ENDSCROLL); the window moves the position itself. While the thumb is dragged
// GetScrollInfo with SIF_TRACKPOS gives the 32-bit tracking position.
#pragma once

#include "platform/win/gdi_types.h"
#include "platform/win/types.h"

constexpr int SB_HORZ = 0;
constexpr int SB_VERT = 1;
constexpr int SB_CTL = 2;
constexpr int SB_BOTH = 3;

constexpr UINT SIF_RANGE = 0x0001;
constexpr UINT SIF_PAGE = 0x0002;
constexpr UINT SIF_POS = 0x0004;
constexpr UINT SIF_DISABLENOSCROLL = 0x0008;
constexpr UINT SIF_TRACKPOS = 0x0010;
constexpr UINT SIF_ALL = SIF_RANGE | SIF_PAGE | SIF_POS | SIF_TRACKPOS;

constexpr UINT ESB_ENABLE_BOTH = 0x0000;
constexpr UINT ESB_DISABLE_LTUP = 0x0001;
constexpr UINT ESB_DISABLE_LEFT = 0x0001;
constexpr UINT ESB_DISABLE_UP = 0x0001;
constexpr UINT ESB_DISABLE_RTDN = 0x0002;
constexpr UINT ESB_DISABLE_RIGHT = 0x0002;
constexpr UINT ESB_DISABLE_DOWN = 0x0002;
constexpr UINT ESB_DISABLE_BOTH = 0x0003;

// Style of scroll-bar controls: vertical rather than horizontal.
constexpr DWORD SBS_HORZ = 0x0000;
constexpr DWORD SBS_VERT = 0x0001;

struct SCROLLINFO {
  UINT cbSize;
  UINT fMask;
  int nMin;
  int nMax;
  UINT nPage;
  int nPos;
  int nTrackPos;
};

// Answers the position after the change.
int SetScrollInfo(HWND window, int bar, const SCROLLINFO* info, BOOL redraw);
// FALSE when the window never had such a bar.
BOOL GetScrollInfo(HWND window, int bar, SCROLLINFO* info);
// Answers the position before the change.
int SetScrollPos(HWND window, int bar, int pos, BOOL redraw);
int GetScrollPos(HWND window, int bar);
BOOL SetScrollRange(HWND window, int bar, int min, int max, BOOL redraw);
BOOL GetScrollRange(HWND window, int bar, int* min, int* max);
BOOL ShowScrollBar(HWND window, int bar, BOOL show);
// FALSE when the arrows were already in that state.
BOOL EnableScrollBar(HWND window, UINT bar, UINT arrows);

// ---- For the scroll-bar control ----
// The control's state is kept as a window's bar is (SBS_VERT picks which); its window procedure
// hands a button-down at a screen point to scroll_bar_control_click, which sends WM_HSCROLL or
// WM_VSCROLL to its parent until the button goes up, and paints itself with
// scroll_bar_control_paint over its client area.
void scroll_bar_control_click(HWND control, POINT screen);
void scroll_bar_control_paint(HWND control, HDC dc);
