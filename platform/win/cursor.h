// Mouse cursors: the system cursors by number, the current cursor and the display count. The
// display shows the current cursor while the count is 0 or more; a window's default processing
// of WM_SETCURSOR sets its class cursor over its client area and the sizing shapes over its
// borders.
#pragma once

#include "platform/win/types.h"

inline LPCSTR const IDC_ARROW = MAKEINTRESOURCE(32512);
inline LPCSTR const IDC_IBEAM = MAKEINTRESOURCE(32513);
inline LPCSTR const IDC_WAIT = MAKEINTRESOURCE(32514);
inline LPCSTR const IDC_CROSS = MAKEINTRESOURCE(32515);
inline LPCSTR const IDC_UPARROW = MAKEINTRESOURCE(32516);
inline LPCSTR const IDC_SIZENWSE = MAKEINTRESOURCE(32642);
inline LPCSTR const IDC_SIZENESW = MAKEINTRESOURCE(32643);
inline LPCSTR const IDC_SIZEWE = MAKEINTRESOURCE(32644);
inline LPCSTR const IDC_SIZENS = MAKEINTRESOURCE(32645);
inline LPCSTR const IDC_SIZEALL = MAKEINTRESOURCE(32646);
inline LPCSTR const IDC_NO = MAKEINTRESOURCE(32648);
inline LPCSTR const IDC_HAND = MAKEINTRESOURCE(32649);
inline LPCSTR const IDC_APPSTARTING = MAKEINTRESOURCE(32650);
inline LPCSTR const IDC_HELP = MAKEINTRESOURCE(32651);

// Loads a system cursor (null module) or a cursor resource of a module, which the displays show
// as the pointing hand. Null when unknown.
HCURSOR LoadCursor(HINSTANCE module, LPCSTR name);
// Sets the current cursor and returns the one it replaced.
HCURSOR SetCursor(HCURSOR cursor);
HCURSOR GetCursor();
// Adds one to (show) or takes one from (hide) the display count and returns the new count; the
// cursor shows while the count is 0 or more.
int ShowCursor(BOOL show);

// The resource id of a system cursor handle, 0 for other cursors (the display backends use it to
// pick the shape).
unsigned cursor_system_id(HCURSOR cursor);
