// Private to the standard and common controls (button, static, edit, list box, combo box, scroll
// bar, tooltip, up-down, tab, list view, rich edit): where a control keeps its state, how it talks
// to its parent, and the one way each paints.
//
// Every control keeps a pointer to its state in its first extra window bytes (a superclass's own
// bytes follow them). The state is made at WM_NCCREATE and freed at WM_NCDESTROY. A control that
// sends a message (a notification, a colour request, an owner-draw request) may be destroyed by
// the answer: it asks for its state again afterwards (control_state answers null then) and never
// holds a state pointer across such a call.
#pragma once

#include <string>

#include "platform/win/gdi_types.h"
#include "platform/win/messages.h"
#include "platform/win/nmhdr.h"
#include "platform/win/types.h"
#include "platform/win/window.h"

constexpr int kControlExtraBytes = static_cast<int>(sizeof(void*));

// The state a control attached, or null once the window is gone.
template <typename T>
T* control_state(HWND window) {
  if (!IsWindow(window)) return nullptr;
  return reinterpret_cast<T*>(GetWindowLongPtr(window, 0));
}
void control_attach(HWND window, void* state);

// A control's window procedure around its one dispatch function: the state is made at
// WM_NCCREATE (which the dispatch also sees) and freed after WM_NCDESTROY; messages that come
// before the state exists get the default processing.
template <typename State, LRESULT (*dispatch)(HWND, State*, UINT, WPARAM, LPARAM)>
LRESULT control_proc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == WM_NCCREATE) control_attach(window, new State);
  State* s = control_state<State>(window);
  if (s == nullptr) return DefWindowProc(window, message, wparam, lparam);
  if (message == WM_NCDESTROY) {
    control_attach(window, nullptr);
    delete s;
    return DefWindowProc(window, message, wparam, lparam);
  }
  return dispatch(window, s, message, wparam, lparam);
}

// Where a scroll request (the SB_ code of WM_HSCROLL or WM_VSCROLL) takes a position from `pos`:
// a line or a page either way, to 0 or `last`, or to the tracking position of the window's bar
// (SB_HORZ or SB_VERT). Other codes leave it where it is.
int control_scroll_target(HWND window, int bar, WORD code, int pos, int line, int page, int last);

// Registers a system class whose windows hold a state pointer.
ATOM control_register(LPCSTR name, WNDPROC proc, UINT class_style, LPCSTR cursor);

// WM_COMMAND (the control's id, code) to `notify`; false when the control is gone afterwards.
bool control_notify(HWND control, HWND notify, WORD code);

// WM_NOTIFY to the control's parent: the header's sender fields are filled in with the control,
// its id and `code`; answers the parent's result (0 when the control has no parent).
LRESULT control_notify_parent(HWND control, UINT code, NMHDR* header);

// The brush (and the DC's colours) for painting a control: asked of `parent` with message (one of
// the WM_CTLCOLOR* messages); the system's default when the parent gives none.
HBRUSH control_brush(HWND control, HWND parent, HDC dc, UINT message);

// The window text (through WM_GETTEXT).
std::string control_text(HWND window);

// The font a control draws with: its own, or the system font for none.
HFONT control_font_or_system(HFONT font);

// A paint of the control into a DC: through BeginPaint, or into the DC a caller hands over in
// wParam (rendering a control into a bitmap).
class ControlPaint {
 public:
  ControlPaint(HWND window, WPARAM wparam);
  ~ControlPaint();
  ControlPaint(const ControlPaint&) = delete;
  ControlPaint& operator=(const ControlPaint&) = delete;
  HDC dc() const { return dc_; }
  const RECT& client() const { return client_; }

 private:
  HWND window_;
  HDC dc_;
  bool own_;
  int saved_;
  PAINTSTRUCT ps_{};
  RECT client_{};
};

// Sends WM_DRAWITEM for one item to `owner` with the control's id; false when the control is gone.
bool control_draw_item(HWND control, HWND owner, UINT type, UINT item, UINT action, UINT state,
                       HDC dc, const RECT& rect, ULONG_PTR data);

// Between a combo box and its list: the list drops down and follows the mouse (wParam TRUE) or
// is put away; the list tells its combo that the user chose an item (wParam TRUE) or left it.
constexpr UINT kListSetDropped = 0x01AE;
constexpr UINT kComboListDone = 0x01AF;

// The classes the platform registers for the standard controls (control_registry.cpp).
ATOM register_button_class();
ATOM register_static_class();
ATOM register_edit_class();
ATOM register_list_box_class();
ATOM register_combo_box_class();
ATOM register_scroll_bar_class();
ATOM register_tooltip_class();
ATOM register_up_down_class();
ATOM register_tab_control_class();
ATOM register_list_view_class();
ATOM register_rich_edit_class();
