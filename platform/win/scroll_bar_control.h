// The scroll-bar control (class "scrollbar"): a bar of its own among its parent's children,
// horizontal (SBS_HORZ) or vertical (SBS_VERT), with the range, page and position of
// SetScrollInfo (bar SB_CTL) or of the SBM_ messages. The mouse and the arrow keys send its
// parent WM_HSCROLL or WM_VSCROLL with the SB_ codes and the control in lParam (SB_THUMBTRACK
// while the thumb is dragged, SB_THUMBPOSITION where it is let go, then SB_ENDSCROLL); the
// parent moves the position itself. A new bar has the range 0 to 100.
#pragma once

#include "platform/win/scroll_bar.h"
#include "platform/win/types.h"

constexpr DWORD SBS_TOPALIGN = 0x0002;
constexpr DWORD SBS_LEFTALIGN = 0x0002;
constexpr DWORD SBS_BOTTOMALIGN = 0x0004;
constexpr DWORD SBS_RIGHTALIGN = 0x0004;
constexpr DWORD SBS_SIZEBOX = 0x0008;

// Messages. SBM_SETPOS answers the position before; SBM_SETRANGE and SBM_SETRANGEREDRAW answer
// the position before and leave the position within the new range; SBM_GETRANGE fills two ints.
constexpr UINT SBM_SETPOS = 0x00E0;
constexpr UINT SBM_GETPOS = 0x00E1;
constexpr UINT SBM_SETRANGE = 0x00E2;
constexpr UINT SBM_GETRANGE = 0x00E3;
constexpr UINT SBM_ENABLE_ARROWS = 0x00E4;
constexpr UINT SBM_SETRANGEREDRAW = 0x00E6;
constexpr UINT SBM_SETSCROLLINFO = 0x00E9;
constexpr UINT SBM_GETSCROLLINFO = 0x00EA;
