// The self-fitting text control (class "GVXClassFlexText"): word-wrapped static text in its own
// font and colour that can say how tall it must be for its text, so that dialogs size it to fit.
// A click tells the parent (WM_COMMAND, notification 2).
#pragma once

#include "platform/win/gdi_types.h"
#include "platform/win/types.h"

// The notification code of a click, in the high word of WM_COMMAND's wParam.
constexpr WORD kFlexTextClicked = 2;

// Registers the class in Instance()'s module; answers its atom (the same atom when it is
// registered already).
ATOM FlexText_Initialize();
void FlexText_Uninitialize();
// Replaces the control's text (406 when memory is short); no repaint.
void FlexText_SetText(HWND window, const char* text);
// The control's text, "" when it has none; valid until the text changes.
const char* FlexText_GetText(HWND window);
// Sets the text colour; no repaint.
void FlexText_SetColor(HWND window, COLORREF color);
// Replaces the control's own font by face at `points` (height (points × 96 + 36) / −72) and
// hands it to the control with WM_SETFONT, without redraw.
void FlexText_SetFont(HWND window, const char* face, int points, BOOL bold, BOOL italic,
                      BOOL underline);
// The height the text needs at the control's width, and the rectangle it needs.
int FlexText_FitHeight(HWND window);
// The control's own font (null while it uses its parent's).
HFONT FlexText_GetFont(HWND window);
void FlexText_FitRect(HWND window, RECT* rect);
LRESULT FlexText_WndProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam);
