/*
 * Puts window, message, class, scroll bar and focus calls behind one set of functions, most of
 * which hand their arguments straight to a single system call. Sending a message and destroying a
 * window run through a shared helper that compares the pending error before and after the call and
 * unwinds when a new one appeared. The functions that place, shift or partly invalidate a window
 * build on one rectangle conversion, so they share its rule for a null reference. Scroll bar
 * changes read the present state first and write it back merged. Nothing is kept here between
 * calls except the pending error, which belongs to the error layer.
 */
#include "wrapper/window_wrappers.h"

#include <cstdint>
#include <limits>

#include "platform/win/dc.h"
#include "platform/win/focus.h"
#include "platform/win/message_queue.h"
#include "platform/win/paint.h"
#include "platform/win/palette.h"
#include "platform/win/process.h"
#include "platform/win/scroll_bar.h"
#include "platform/win/window.h"
#include "platform/win/window_class.h"
#include "wrapper/string_res.h"

namespace {

// An error that became pending during `call` while none was pending before carries on in the
// caller: the window procedure that raised it ran inside a frame that absorbed the unwind.
template <typename Call>
auto carry_new_error(Call&& call) {
  // Read before the call, since afterwards an old error and a new one look alike. With 0 before
  // and 101 after, the caller unwinds with 101; with 101 already pending, the result is returned
  // normally, so cleanup running during an error isn't unwound a second time.
  const ErrorCode before = ErrorGet();
  auto result = call();
  if (before == 0 && ErrorGet() != 0) ErrorLongJmp(ErrorGet());
  return result;
}

}  // namespace

LRESULT Window_SendMessage(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  return carry_new_error([&] { return SendMessage(window, message, wparam, lparam); });
}

ErrorCode Window_Destroy(HWND* window) {
  // The variable is cleared before the destroy: handlers that run during it already find null, and
  // it stays cleared when the helper unwinds and the return is never reached.
  HWND w = *window;
  *window = nullptr;
  if (w != nullptr) carry_new_error([&] { return DestroyWindow(w); });
  // Reached with a nonzero code only when that error was pending before the call, as a new one has
  // unwound by now.
  return ErrorGet();
}

void Window_Position(HWND window, HWND reference, RECT* rect) {
  GetWindowRect(window, rect);
  if (reference == nullptr) reference = GetParent(window);
  if (reference == nullptr) return;
  // The RECT is passed as two points, its top left and bottom right corners. A window at screen
  // (110, 220)-(150, 260) with the reference's client origin at (100, 200) gives (10, 20)-(50,
  // 60).
  MapWindowPoints(nullptr, reference, reinterpret_cast<POINT*>(rect), 2);
}

int Window_Top(HWND window, HWND reference) {
  RECT r{};
  Window_Position(window, reference, &r);
  return r.top;
}

int Window_Bottom(HWND window, HWND reference) {
  RECT r{};
  Window_Position(window, reference, &r);
  // The bottom edge is exclusive: the first row below the window.
  return r.bottom;
}

int Window_Width(HWND window) {
  RECT r{};
  GetClientRect(window, &r);
  return r.right - r.left;
}

int Window_Height(HWND window) {
  RECT r{};
  GetClientRect(window, &r);
  return r.bottom - r.top;
}

void Point_WindowToParent(HWND window, POINT* point) {
  MapWindowPoints(window, GetParent(window), point, 1);
}

BOOL Window_InvalidateRel(HWND window, HWND child, BOOL erase, BOOL update) {
  // Paints what was already invalid first, so the second update has just the child's rectangle
  // left to paint.
  if (update) UpdateWindow(window);
  RECT r{};
  Window_Position(child, window, &r);
  const BOOL result = InvalidateRect(window, &r, erase);
  if (update) UpdateWindow(window);
  return result;
}

BOOL Window_ShiftMove(HWND window, int dx, int dy, BOOL repaint) {
  RECT r{};
  // A child is moved in its parent's client coordinates, so its screen rectangle must be converted
  // before the offset is added.
  Window_Position(window, nullptr, &r);
  return MoveWindow(window, r.left + dx, r.top + dy, r.right - r.left, r.bottom - r.top, repaint);
}

UINT Window_RealizePalette(HWND window, HPALETTE palette, BOOL background) {
  if (palette == nullptr) return 0;
  HDC dc = GetDC(window);
  if (dc == nullptr) return 0;
  HPALETTE old = SelectPalette(dc, palette, background);
  const UINT count = RealizePalette(dc);
  // The old palette goes back before the context is released, so the context doesn't keep a
  // reference to the caller's palette.
  if (old != nullptr) SelectPalette(dc, old, background);
  ReleaseDC(window, dc);
  return count;
}

BOOL Window_ReplaceTextTokens(HWND window) {
  char text[512];
  GetWindowText(window, text, sizeof text);
  String_ReplaceTokens(text, sizeof text);
  return SetWindowText(window, text);
}

// ---- Scroll bars ----

int GVX_SetScrollInfo(HWND window, int bar, int position, int minimum, int maximum, UINT page,
                      UINT selection, BOOL redraw) {
  // The present values are loaded first because all three parts are written back below; a part not
  // selected thereby keeps its value.
  SCROLLINFO info{};
  info.cbSize = sizeof info;
  info.fMask = SIF_ALL;
  GetScrollInfo(window, bar, &info);
  if (selection & kScrollSetPosition) info.nPos = position;
  if (selection & kScrollSetRange) {
    info.nMin = minimum;
    info.nMax = maximum;
  }
  if (selection & kScrollSetPage) info.nPage = page;
  info.nTrackPos = 0;
  info.fMask = SIF_RANGE | SIF_PAGE | SIF_POS;
  return SetScrollInfo(window, bar, &info, redraw);
}

int GVX_GetScrollPos(HWND window, int bar) {
  SCROLLINFO info{};
  info.cbSize = sizeof info;
  info.fMask = SIF_POS;
  if (!GetScrollInfo(window, bar, &info)) return 0;
  return info.nPos;
}

int GVX_ConvertScrollPosToProportional(int position, int maximum, int page) {
  if (maximum == 0) return 0;
  // The product is taken in 64 bits, as 100000 × 100000 already exceeds an int. Position 50 of 100
  // with page 20 gives 50 × 80 / 100 = 40.
  return static_cast<int>(static_cast<std::int64_t>(position) * (maximum - page) / maximum);
}

int GVX_ConvertScrollPosFromProportional(int position, int maximum, int page) {
  if (maximum == page) return 0;
  // Undoes the conversion above: 40 / 80 × 100 = 50. Fractions dropped on the way there are lost,
  // so position 1 becomes 0 and comes back as 0. A small divisor can push the value far out:
  // position 2, maximum 2000000000 and page 1999999999 give 4000000000, which is held at the int
  // limit.
  const double value = static_cast<double>(position) / (maximum - page) * maximum;
  // Near the ends of the range the result may not fit: it stops at the end.
  if (value >= std::numeric_limits<int>::max()) return std::numeric_limits<int>::max();
  if (value <= std::numeric_limits<int>::min()) return std::numeric_limits<int>::min();
  return static_cast<int>(value);
}

// ---- One-call wrappers ----

BOOL Window_Update(HWND window) { return UpdateWindow(window); }
// Answers whether the window was visible before, not whether the call succeeded.
BOOL Window_Show(HWND window, int command) { return ShowWindow(window, command); }
BOOL Window_Move(HWND window, int x, int y, int width, int height, BOOL repaint) {
  return MoveWindow(window, x, y, width, height, repaint);
}
BOOL Window_Scroll(HWND window, int dx, int dy, const RECT* scroll, const RECT* clip) {
  return ScrollWindow(window, dx, dy, scroll, clip);
}
// Returns before the window procedure has run, so there is no new error to carry on here.
BOOL Window_PostMessage(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  return PostMessage(window, message, wparam, lparam);
}
// Answers whether the window was disabled before the call.
BOOL Window_Enable(HWND window, BOOL enable) { return EnableWindow(window, enable); }
BOOL Window_IsEnabled(HWND window) { return IsWindowEnabled(window); }
HWND Window_Parent(HWND window) { return GetParent(window); }
HWND Window_SetParent(HWND window, HWND parent) { return SetParent(window, parent); }
BOOL Window_BringToTop(HWND window) { return BringWindowToTop(window); }
HWND Window_GetForeground() { return GetForegroundWindow(); }
BOOL Window_SetForeground(HWND window) { return SetForegroundWindow(window); }
HWND Window_Active() { return GetActiveWindow(); }
// The id of the thread that created the window, comparable with Task_Current.
DWORD Window_Task(HWND window) { return GetWindowThreadProcessId(window, nullptr); }
LONG Window_SetLong(HWND window, int index, LONG value) {
  return SetWindowLong(window, index, value);
}
LONG Window_GetLong(HWND window, int index) { return GetWindowLong(window, index); }
WORD Window_SetWord(HWND window, int index, WORD value) {
  return SetWindowWord(window, index, value);
}
WORD Window_GetWord(HWND window, int index) { return GetWindowWord(window, index); }
BOOL Window_ClientRect(HWND window, RECT* rect) { return GetClientRect(window, rect); }
BOOL Window_Rect(HWND window, RECT* rect) { return GetWindowRect(window, rect); }
BOOL Window_InvalidateRect(HWND window, const RECT* rect, BOOL erase) {
  return InvalidateRect(window, rect, erase);
}
BOOL Window_InvalidateRgn(HWND window, HRGN region, BOOL erase) {
  return InvalidateRgn(window, region, erase);
}
HWND Window_CreateEx(DWORD ex_style, LPCSTR class_name, LPCSTR window_name, DWORD style, int x,
                     int y, int width, int height, HWND parent, HMENU menu, HINSTANCE instance,
                     void* param) {
  return CreateWindowEx(ex_style, class_name, window_name, style, x, y, width, height, parent, menu,
                        instance, param);
}
BOOL Window_PointFromScreen(HWND window, POINT* point) { return ScreenToClient(window, point); }
int Window_GetText(HWND window, LPSTR buffer, int size) {
  return GetWindowText(window, buffer, size);
}
BOOL Window_SetText(HWND window, LPCSTR text) { return SetWindowText(window, text); }
int Window_ClassName(HWND window, LPSTR buffer, int size) {
  return GetClassName(window, buffer, size);
}
HWND Window_ChildFromPointEx(HWND parent, int x, int y, UINT flags) {
  return ChildWindowFromPointEx(parent, POINT{x, y}, flags);
}

BOOL Message_Translate(const MSG* msg) { return TranslateMessage(msg); }
LRESULT Message_Dispatch(const MSG* msg) { return DispatchMessage(msg); }
// Has three outcomes despite its type: 0 for the quit message, -1 for a failure, otherwise another
// message. A loop testing just for nonzero would run on after a failure.
BOOL Message_Get(MSG* msg, HWND window, UINT first, UINT last) {
  return GetMessage(msg, window, first, last);
}
BOOL Message_Peek(MSG* msg, HWND window, UINT first, UINT last, UINT remove) {
  return PeekMessage(msg, window, first, last, remove);
}
void Message_PostQuit(int exit_code) { PostQuitMessage(exit_code); }

ATOM Class_Register(const WNDCLASS* wc) { return RegisterClass(wc); }
BOOL Class_Info(HINSTANCE instance, LPCSTR class_name, WNDCLASS* wc) {
  return GetClassInfo(instance, class_name, wc);
}
// Fails while a window of the class still exists, so destroy those first.
BOOL Class_Unregister(LPCSTR class_name, HINSTANCE instance) {
  return UnregisterClass(class_name, instance);
}
WORD Class_GetWord(HWND window, int index) { return GetClassWord(window, index); }
DWORD Class_GetLong(HWND window, int index) { return GetClassLong(window, index); }
WORD Class_SetWord(HWND window, int index, WORD value) {
  return SetClassWord(window, index, value);
}
DWORD Class_SetLong(HWND window, int index, LONG value) {
  return SetClassLong(window, index, value);
}

DWORD Task_Current() { return GetCurrentThreadId(); }
// Answers the window that had the focus before; the focus messages are handled before this
// returns.
HWND Focus_Set(HWND window) { return SetFocus(window); }
HWND Focus_Get() { return GetFocus(); }
