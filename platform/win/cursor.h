// Mouse cursors: the system cursors by number, the current cursor and the display count.
#pragma once

#include "platform/win/types.h"

inline LPCSTR const IDC_ARROW = MAKEINTRESOURCE(32512);
inline LPCSTR const IDC_IBEAM = MAKEINTRESOURCE(32513);
inline LPCSTR const IDC_WAIT = MAKEINTRESOURCE(32514);
inline LPCSTR const IDC_CROSS = MAKEINTRESOURCE(32515);
inline LPCSTR const IDC_SIZEALL = MAKEINTRESOURCE(32646);
inline LPCSTR const IDC_NO = MAKEINTRESOURCE(32648);

// Loads a system cursor (null module) or a cursor resource of a module. Null when unknown.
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
