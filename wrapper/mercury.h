// The percentage bar (class "GVXClassMercury") of the progress box: a bar filled to a percentage,
// with the number written over it in inverted colours.
#pragma once

#include "platform/win/gdi_types.h"
#include "platform/win/types.h"

// Registers the global class; answers its atom (the same atom when it is registered already).
ATOM Mercury_Initialize();
// Stores each colour that differs and makes its solid brush anew.
void Mercury_SetColors(HWND bar, COLORREF bar_color, COLORREF rest_color);
// The percentage becomes a / b; the bar is repainted at once only when it grew, or fell to 0.
// (0, 0) stores 0 without repainting; a total of 0 with a non-zero part changes nothing.
void Mercury_SetPercent(HWND bar, unsigned a, unsigned b);
// The stored percentage (0 for a window that is not a bar).
int Mercury_Percent(HWND bar);
LRESULT Mercury_WndProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam);
