// Painting windows: update regions, WM_PAINT, erasing, redrawing and scrolling a window's pixels.
// The contexts that paint (BeginPaint, EndPaint, GetDC, GetWindowDC, ReleaseDC) are declared in
// dc.h.
//
// Invalidating a part of a window adds it to the window's update region (client coordinates).
// A window whose update region is not empty gets WM_PAINT when the queue has nothing else to give
// (parents before their children); BeginPaint takes the region away (validates it), draws the
// frame first when it is due (WM_NCPAINT) and erases the background when asked (WM_ERASEBKGND,
// which by default fills with the class brush). Invalidating a window without WS_CLIPCHILDREN
// also invalidates its children under the area. Nothing is drawn outside painting: setters
// invalidate and the paint comes later.
#pragma once

#include "platform/win/gdi_types.h"
#include "platform/win/types.h"

// rect null: the whole client area; window null: every window.
BOOL InvalidateRect(HWND window, const RECT* rect, BOOL erase);
BOOL InvalidateRgn(HWND window, HRGN region, BOOL erase);
BOOL ValidateRect(HWND window, const RECT* rect);
BOOL ValidateRgn(HWND window, HRGN region);
// The bounds of the update region (client coordinates); FALSE when it is empty. With erase, an
// erase that is due happens now.
BOOL GetUpdateRect(HWND window, RECT* rect, BOOL erase);
// Copies the update region into region; answers its complexity (NULLREGION when empty).
int GetUpdateRgn(HWND window, HRGN region, BOOL erase);
// Paints the window and its children now (WM_PAINT sent directly) when they need it.
BOOL UpdateWindow(HWND window);

constexpr UINT RDW_INVALIDATE = 0x0001;
constexpr UINT RDW_INTERNALPAINT = 0x0002;
constexpr UINT RDW_ERASE = 0x0004;
constexpr UINT RDW_VALIDATE = 0x0008;
constexpr UINT RDW_NOINTERNALPAINT = 0x0010;
constexpr UINT RDW_NOERASE = 0x0020;
constexpr UINT RDW_NOCHILDREN = 0x0040;
constexpr UINT RDW_ALLCHILDREN = 0x0080;
constexpr UINT RDW_UPDATENOW = 0x0100;
constexpr UINT RDW_ERASENOW = 0x0200;
constexpr UINT RDW_FRAME = 0x0400;
constexpr UINT RDW_NOFRAME = 0x0800;
// rect or region (client coordinates; both null: the whole window) is invalidated or validated
// as the flags say; RDW_UPDATENOW paints at once.
BOOL RedrawWindow(HWND window, const RECT* rect, HRGN region, UINT flags);

constexpr UINT SW_SCROLLCHILDREN = 0x0001;
constexpr UINT SW_INVALIDATE = 0x0002;
constexpr UINT SW_ERASE = 0x0004;
// Moves the pixels of the client area (or of `scroll`, clipped to `clip`) by dx, dy and reports
// the area left uncovered, which SW_INVALIDATE invalidates. SW_SCROLLCHILDREN moves the children
// too. Answers the uncovered region's complexity.
int ScrollWindowEx(HWND window, int dx, int dy, const RECT* scroll, const RECT* clip,
                   HRGN update_region, RECT* update_rect, UINT flags);
// ScrollWindowEx with SW_INVALIDATE and SW_ERASE; without a scroll rectangle the children move.
BOOL ScrollWindow(HWND window, int dx, int dy, const RECT* scroll, const RECT* clip);
