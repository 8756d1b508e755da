// Private to platform/win: the objects behind window handles and class names, shared by the
// window-system files (windows, classes, queue, focus, input, painting, scroll bars, caret).
//
// Invariants: (1) a handle maps to a live Window until the end of its DestroyWindow, after which
// the handle is refused forever (slots are reused with a new generation); (2) `parent` is the
// desktop for every top-level window and null only for the desktop itself; (3) `children` lists
// the live children front to back (z-order) and each child's `parent` is this window; (4) `rect`
// and `client` are in the parent's client coordinates and `client` lies inside `rect`;
// (5) `cls->window_count` counts the live windows of the class.
//
// Anything that sends a message can run arbitrary code: callers hold handles across sends and look
// the window up again afterwards (window_get), never a Window pointer.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/win/window.h"
#include "platform/win/window_class.h"

typedef struct _cairo_region cairo_region_t;
typedef struct _cairo_surface cairo_surface_t;

struct WindowClass {
  std::string name;
  ATOM atom = 0;
  UINT style = 0;
  WNDPROC proc = nullptr;
  int cls_extra = 0;
  int wnd_extra = 0;
  HINSTANCE instance = nullptr;
  HICON icon = nullptr;
  HICON icon_small = nullptr;
  HCURSOR cursor = nullptr;
  HBRUSH background = nullptr;
  LPCSTR menu_name = nullptr;  // as given: an id or a pointer to menu_name_text
  std::string menu_name_text;
  std::vector<unsigned char> extra;
  bool system = false;
  int window_count = 0;
};

// The class a window of `instance` would get for a name or atom, or null.
WindowClass* class_find(LPCSTR name, HINSTANCE instance);

struct ScrollBarState {
  bool present = false;  // the window has (or had) this bar: its values mean something
  int min = 0;
  int max = 0;
  int page = 0;
  int pos = 0;
  int track_pos = 0;
  bool tracking = false;
  UINT disabled_arrows = 0;  // ESB_* flags
};

struct Window {
  HWND handle = nullptr;
  WindowClass* cls = nullptr;
  WNDPROC proc = nullptr;
  DWORD style = 0;
  DWORD ex_style = 0;
  HWND parent = nullptr;
  HWND owner = nullptr;
  std::vector<HWND> children;
  RECT rect{};
  RECT client{};
  std::string text;
  HINSTANCE instance = nullptr;
  std::uintptr_t id = 0;  // a child's id
  HMENU menu = nullptr;   // a top-level window's menu bar
  LONG_PTR user_data = 0;
  std::vector<unsigned char> extra;

  // Life cycle.
  bool destroying = false;
  bool size_sent = false;  // WM_SIZE already went out during creation
  // Show state.
  RECT normal_rect{};  // placement while minimised or maximised, parent client coordinates
  bool restore_maximized = false;  // minimised from maximised: restoring maximises again
  HWND last_active_popup = nullptr;
  bool redraw = true;  // WM_SETREDRAW

  // Painting (paint.cpp): the update region in client coordinates, and what the next WM_PAINT
  // must also do.
  cairo_region_t* update = nullptr;
  bool erase_pending = false;
  bool frame_pending = false;
  bool internal_paint = false;
  bool nc_active = false;              // the caption shows the active colours (WM_NCACTIVATE)
  cairo_surface_t* surface = nullptr;  // top-level windows only: what the window looks like
  cairo_region_t* dirty = nullptr;     // top-level: drawn since last shown, window coordinates

  ScrollBarState hscroll;
  ScrollBarState vscroll;
};

// Extra bytes of windows and classes (window.cpp): values of `size` bytes at any offset,
// little-endian. extra_in_range sets ERROR_INVALID_INDEX when the value would not lie inside.
bool extra_in_range(const std::vector<unsigned char>& bytes, int index, int size);
std::uint64_t extra_read(const std::vector<unsigned char>& bytes, int index, int size);
// Writes the value and answers the one it replaced.
std::uint64_t extra_exchange(std::vector<unsigned char>& bytes, int index, int size,
                             std::uint64_t value);

// The live window of a handle, or null (stale handle, null, or a destroyed window).
Window* window_get(HWND window);
Window* window_desktop();
bool window_is_top_level(const Window* w);
// The top-level ancestor (the window itself when top-level), or null.
HWND window_top_level(HWND window);
// Screen position of the window's client origin and of its window rectangle's top-left.
POINT window_client_origin(const Window* w);
POINT window_origin(const Window* w);
RECT window_screen_rect(const Window* w);
RECT window_client_screen_rect(const Window* w);
// True when the window and all its ancestors are visible.
bool window_really_visible(const Window* w);
bool window_really_enabled(const Window* w);
// Top-level windows (children of the desktop), front to back.
std::vector<HWND> window_top_levels();

// Non-client insets (caption, menu bar, borders) of a window with these styles, without scroll
// bars: how far the client area lies inside the window rectangle on each side.
RECT window_frame_insets(DWORD style, DWORD ex_style, bool has_menu);

// Calls a window's procedure (SendMessage without the handle check).
LRESULT window_call(HWND window, UINT message, WPARAM wparam, LPARAM lparam);

// ---- window_pos.cpp ----
// Puts a new or reparented top-level window at the top of the z-order (below the topmost ones).
void window_insert_top_level(HWND window);
// The default minimum and maximum sizes and the maximised placement, before WM_GETMINMAXINFO.
MINMAXINFO window_min_max_info(HWND window);
// The window under a screen point for mouse input, with its hit-test code (WM_NCHITTEST sent):
// the deepest visible window; a disabled child gives way to its parent; a disabled top-level
// window answers HTERROR.
HWND window_from_point_hit(POINT screen, LRESULT* hit);
// SetWindowPos flags of our own, above the public ones: what the change did to the client area.
constexpr UINT kSwpNoClientSize = 0x0800;
constexpr UINT kSwpNoClientMove = 0x1000;
constexpr UINT kSwpStateChanged = 0x8000;

// ---- def_window_proc.cpp ----
// Where the parts of a window's non-client area lie, in window coordinates (0, 0 is the window
// rectangle's top-left corner). Parts a window does not have are empty.
struct NcLayout {
  RECT window;
  RECT client;
  RECT caption;
  RECT sys_button;
  RECT min_button;
  RECT max_button;
  RECT close_button;
  RECT menu_bar;
  RECT vscroll;
  RECT hscroll;
  RECT corner;   // between two scroll bars
  int edge = 0;  // frame thickness
};
NcLayout nc_layout(const Window* w);
LRESULT nc_hit_test(HWND window, POINT screen);

// ---- scroll_bar.cpp ----
// Where a bar's parts lie: window coordinates for SB_HORZ and SB_VERT, client coordinates for a
// scroll-bar control (SB_CTL). No thumb when there is nothing to scroll or no room for it.
struct ScrollBarParts {
  bool vertical = false;
  RECT bar{};
  RECT arrow1{};  // up or left
  RECT arrow2{};  // down or right
  RECT thumb{};
  bool has_thumb = false;
  int track_start = 0;  // along the bar
  int track_length = 0;
  int thumb_length = 0;
};
ScrollBarParts scroll_bar_parts(const Window* w, int bar);
// WM_NCCREATE: the bars the style asks for get the range 0 to 100.
void scroll_bar_init(HWND window);
// A click at a screen point on a bar: sends the scroll messages and follows the mouse until the
// button goes up (a modal loop).
void scroll_bar_track(HWND window, int bar, POINT screen);

// ---- window_track.cpp ----
// Moves (SC_MOVE) or sizes (SC_SIZE + edge) a window with the mouse until the button goes up.
void window_track_move_size(HWND window, WPARAM command, POINT screen);
// Follows a press on a caption button until the button goes up; true when it went up over it.
bool track_button_press(HWND window, LRESULT hit);

// ---- message_queue.cpp ----
// The filters of GetMessage and PeekMessage: a window filter takes the window and its
// descendants ((HWND)-1: thread messages only; null: all); a range takes first to last (0, 0:
// all).
bool filter_takes_window(HWND filter, HWND window);
bool filter_takes_message(UINT message, UINT first, UINT last);
void queue_note_activity();
unsigned queue_activity();
void queue_reset();

// Registered names (window messages and clipboard formats share the numbers).
UINT atom_register(LPCSTR name);
const std::string* atom_name(UINT atom);

// ---- input.cpp ----
bool input_take(HWND filter, UINT first, UINT last, bool remove, MSG* msg);
bool input_pending();
// The character a key-down message gives (0: none), for TranslateMessage.
char input_char_for(const MSG& msg);

// ---- focus.cpp ----
void focus_reset();

// ---- paint.cpp ----
// A WM_PAINT for the first window (parents before children, front to back) that needs painting.
bool paint_take(HWND filter, MSG* msg);
// Shows what was painted since the last time on the display.
void paint_flush();
// DefWindowProc's painting messages: WM_PAINT, WM_ERASEBKGND, WM_NCPAINT, WM_CTLCOLOR*.
LRESULT paint_default(HWND window, UINT message, WPARAM wparam, LPARAM lparam);
// The non-client area (caption, borders, scroll bars) must be drawn again.
void paint_frame_changed(HWND window);
bool paint_in_progress(HWND window);
// A window procedure left WM_PAINT by an exception: the paints it began are ended.
void paint_abandon(HWND window);
// Sends or dispatches WM_PAINT so that an exception out of it leaves no paint begun.
LRESULT paint_deliver(HWND window, WNDPROC proc, WPARAM wparam, LPARAM lparam);
// Takes the update region away from the window (BeginPaint); the caller destroys it.
cairo_region_t* paint_take_update(Window* w);
// Erases (and draws the frame of) windows whose erase is due, without validating them.
void paint_erase_now(HWND window, bool children);
// Drops a top-level window's surface (it is made again at the window's size when needed).
void paint_drop_surface(Window* w);
// Inverts the caret's rectangle (client coordinates) on the window.
void paint_invert_caret(HWND window, const RECT& rect, HBITMAP shape);

// Deletes a drawing object the clipboard held (CF_BITMAP, CF_PALETTE and the like).
void clipboard_free_gdi_object(void* object);

// ---- nc_paint.cpp ----
// Draws the window's frame: borders, caption with its buttons, menu bar place and scroll bars.
void nc_paint(HWND window);

// ---- caret.cpp ----
void caret_before_paint(HWND window);
void caret_after_paint(HWND window);
// The caret's top-level surface was made anew: the caret is no longer drawn on it.
void caret_surface_lost(HWND top);

// ---- text_convert.cpp: the window system's text conversions, in one place ----
// Windows-1252 to UTF-8 (for the display) and back; to UTF-16 (the clipboard) and back.
std::string ansi_to_display(const std::string& ansi);
std::string display_to_ansi(const std::string& utf8);
std::u16string ansi_to_utf16(const std::string& ansi);
std::string utf16_to_ansi(const std::u16string& wide);
std::string utf16_to_display(const std::u16string& wide);
std::u16string display_to_utf16(const std::string& utf8);

// ---- Hooks into the other window-system files when a window goes away ----
void queue_forget_window(HWND window);  // message_queue.cpp: drop its posted messages
void timer_forget_window(HWND window);  // timer.cpp: kill its timers
void focus_forget_window(HWND window);  // focus.cpp: forget it as focus, active, capture
// focus.cpp: the window is being hidden or destroyed: activation, focus and capture held by it or
// its descendants move elsewhere (may send messages).
void focus_window_leaving(HWND window);
void caret_forget_window(HWND window);     // caret.cpp
void paint_forget_window(Window* window);  // paint.cpp: update region and surface
// paint.cpp: a window moved, changed size or was shown or hidden (old rectangles in the parent's
// client coordinates); invalidates what must be drawn again.
void paint_window_changed(HWND window, const RECT& old_rect, const RECT& old_client, UINT flags,
                          bool was_visible);
void clipboard_forget_window(HWND window);
