// The suite's window, message, class and focus calls. Most pass their arguments to one system
// call; a few add the suite's rules: an error raised inside the window procedure that a sent
// message or a destroy reaches carries on in the caller, positions are asked for in a chosen
// window's client coordinates, handle variables are cleared when their window goes, and scroll
// bars take 32-bit ranges.
#pragma once

#include "platform/win/gdi_types.h"
#include "platform/win/messages.h"
#include "platform/win/types.h"
#include "wrapper/error.h"

// ---- Operations with rules of their own ----

// Sends the message; when no error was pending before and one is pending after, unwinds with it.
LRESULT Window_SendMessage(HWND window, UINT message, WPARAM wparam, LPARAM lparam);
// Clears the variable, destroys the window it held (nothing for null) and carries a newly raised
// error on like Window_SendMessage; answers the pending code.
ErrorCode Window_Destroy(HWND* window);
// The window's rectangle in reference's client coordinates; a null reference means the window's
// parent, and a window without one gets screen coordinates.
void Window_Position(HWND window, HWND reference, RECT* rect);
int Window_Top(HWND window, HWND reference);
int Window_Bottom(HWND window, HWND reference);
// The client area's size.
int Window_Width(HWND window);
int Window_Height(HWND window);
// From the window's client coordinates to its parent's.
void Point_WindowToParent(HWND window, POINT* point);
// Invalidates the child's rectangle inside the window; with update the window is painted before
// and after.
BOOL Window_InvalidateRel(HWND window, HWND child, BOOL erase, BOOL update);
// Moves the window by (dx, dy) in its parent's coordinates, keeping its size.
BOOL Window_ShiftMove(HWND window, int dx, int dy, BOOL repaint);
// Realizes the palette in the window's context and puts the old one back; 0 without a palette.
UINT Window_RealizePalette(HWND window, HPALETTE palette, BOOL background);
// Expands #A, #R, #B0 and #B1 in the window's text (at most 511 characters).
BOOL Window_ReplaceTextTokens(HWND window);

// ---- Scroll bars with 32-bit values ----

// Selection flags of GVX_SetScrollInfo.
constexpr UINT kScrollSetPosition = 1;
constexpr UINT kScrollSetRange = 2;
constexpr UINT kScrollSetPage = 4;

// Replaces the selected parts of the bar's information and answers the new position.
int GVX_SetScrollInfo(HWND window, int bar, int position, int minimum, int maximum, UINT page,
                      UINT selection, BOOL redraw);
// 0 when the position cannot be read.
int GVX_GetScrollPos(HWND window, int bar);
// position × (maximum − page) / maximum; 0 for a maximum of 0.
int GVX_ConvertScrollPosToProportional(int position, int maximum, int page);
// position / (maximum − page) × maximum; 0 when maximum equals page.
int GVX_ConvertScrollPosFromProportional(int position, int maximum, int page);

// ---- One-call wrappers ----

BOOL Window_Update(HWND window);
BOOL Window_Show(HWND window, int command);
BOOL Window_Move(HWND window, int x, int y, int width, int height, BOOL repaint);
BOOL Window_Scroll(HWND window, int dx, int dy, const RECT* scroll, const RECT* clip);
BOOL Window_PostMessage(HWND window, UINT message, WPARAM wparam, LPARAM lparam);
BOOL Window_Enable(HWND window, BOOL enable);
BOOL Window_IsEnabled(HWND window);
HWND Window_Parent(HWND window);
HWND Window_SetParent(HWND window, HWND parent);
BOOL Window_BringToTop(HWND window);
HWND Window_GetForeground();
BOOL Window_SetForeground(HWND window);
HWND Window_Active();
DWORD Window_Task(HWND window);
LONG Window_SetLong(HWND window, int index, LONG value);
LONG Window_GetLong(HWND window, int index);
WORD Window_SetWord(HWND window, int index, WORD value);
WORD Window_GetWord(HWND window, int index);
BOOL Window_ClientRect(HWND window, RECT* rect);
BOOL Window_Rect(HWND window, RECT* rect);
BOOL Window_InvalidateRect(HWND window, const RECT* rect, BOOL erase);
BOOL Window_InvalidateRgn(HWND window, HRGN region, BOOL erase);
HWND Window_CreateEx(DWORD ex_style, LPCSTR class_name, LPCSTR window_name, DWORD style, int x,
                     int y, int width, int height, HWND parent, HMENU menu, HINSTANCE instance,
                     void* param);
BOOL Window_PointFromScreen(HWND window, POINT* point);
int Window_GetText(HWND window, LPSTR buffer, int size);
BOOL Window_SetText(HWND window, LPCSTR text);
int Window_ClassName(HWND window, LPSTR buffer, int size);
HWND Window_ChildFromPointEx(HWND parent, int x, int y, UINT flags);

BOOL Message_Translate(const MSG* msg);
LRESULT Message_Dispatch(const MSG* msg);
BOOL Message_Get(MSG* msg, HWND window, UINT first, UINT last);
BOOL Message_Peek(MSG* msg, HWND window, UINT first, UINT last, UINT remove);
void Message_PostQuit(int exit_code);

struct WNDCLASS;
ATOM Class_Register(const WNDCLASS* wc);
BOOL Class_Info(HINSTANCE instance, LPCSTR class_name, WNDCLASS* wc);
BOOL Class_Unregister(LPCSTR class_name, HINSTANCE instance);
WORD Class_GetWord(HWND window, int index);
DWORD Class_GetLong(HWND window, int index);
WORD Class_SetWord(HWND window, int index, WORD value);
DWORD Class_SetLong(HWND window, int index, LONG value);

DWORD Task_Current();
HWND Focus_Set(HWND window);
HWND Focus_Get();
