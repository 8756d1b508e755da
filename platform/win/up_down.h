// The up-down control (class "msctls_updown32", UPDOWN_CLASS): a pair of arrow buttons that step
// a position through a range, usually beside an edit field (its buddy) that shows the number.
//
// A click on an arrow, or holding it (the step repeats on the window system's timers), asks the
// parent first with WM_NOTIFY UDN_DELTAPOS (an answer other than 0 refuses the step), then moves
// the position by the step, stopping at the ends of the range (or wrapping round with UDS_WRAP),
// writes it into the buddy (UDS_SETBUDDYINT) and tells the parent with WM_VSCROLL (WM_HSCROLL
// for UDS_HORZ) SB_THUMBPOSITION, the position in the high word of wParam; SB_ENDSCROLL follows
// when the arrow is let go. With UDS_ARROWKEYS the Up and Down keys in the buddy step it too.
//
// The range's ends may come in either order: with the lower end above the upper one the up arrow
// counts down. A new control's range runs from 100 down to 0.
//
// UDM_GETPOS reads the buddy's number first (with UDS_SETBUDDYINT): the low word is the position,
// the high word non-zero when the buddy's text is not a number inside the range (the position
// then stays as it was).
#pragma once

#include "platform/win/messages.h"
#include "platform/win/nmhdr.h"
#include "platform/win/types.h"

inline constexpr const char* UPDOWN_CLASS = "msctls_updown32";

// Styles.
constexpr DWORD UDS_WRAP = 0x0001;
constexpr DWORD UDS_SETBUDDYINT = 0x0002;
constexpr DWORD UDS_ALIGNRIGHT = 0x0004;  // sits on the buddy's right edge, narrowing the buddy
constexpr DWORD UDS_ALIGNLEFT = 0x0008;
constexpr DWORD UDS_AUTOBUDDY = 0x0010;  // the window before it in z-order is its buddy
constexpr DWORD UDS_ARROWKEYS = 0x0020;
constexpr DWORD UDS_HORZ = 0x0040;
constexpr DWORD UDS_NOTHOUSANDS = 0x0080;
constexpr DWORD UDS_HOTTRACK = 0x0100;

constexpr int UD_MAXVAL = 0x7FFF;
constexpr int UD_MINVAL = -UD_MAXVAL;

// Messages.
constexpr UINT UDM_SETRANGE = WM_USER + 101;  // lParam MAKELONG(upper, lower)
constexpr UINT UDM_GETRANGE = WM_USER + 102;  // answers MAKELONG(upper, lower)
constexpr UINT UDM_SETPOS = WM_USER + 103;    // lParam low word; answers the old position
constexpr UINT UDM_GETPOS = WM_USER + 104;
constexpr UINT UDM_SETBUDDY = WM_USER + 105;  // wParam the buddy; answers the old one
constexpr UINT UDM_GETBUDDY = WM_USER + 106;
constexpr UINT UDM_SETACCEL = WM_USER + 107;  // wParam count, lParam UDACCEL*
constexpr UINT UDM_GETACCEL = WM_USER + 108;
constexpr UINT UDM_SETBASE = WM_USER + 109;  // 10 or 16
constexpr UINT UDM_GETBASE = WM_USER + 110;
constexpr UINT UDM_SETRANGE32 = WM_USER + 111;  // wParam lower, lParam upper
constexpr UINT UDM_GETRANGE32 = WM_USER + 112;  // wParam int* lower, lParam int* upper
constexpr UINT UDM_SETPOS32 = WM_USER + 113;
constexpr UINT UDM_GETPOS32 = WM_USER + 114;  // lParam BOOL* error (may be null)

// Acceleration: after nSec seconds of holding an arrow the step becomes nInc.
struct UDACCEL {
  UINT nSec;
  UINT nInc;
};

// Notifications.
constexpr UINT UDN_FIRST = static_cast<UINT>(-721);
constexpr UINT UDN_DELTAPOS = UDN_FIRST - 1;

struct NMUPDOWN {
  NMHDR hdr;
  int iPos;    // the position before the step
  int iDelta;  // the step asked for; the parent may change it
};
using LPNMUPDOWN = NMUPDOWN*;
