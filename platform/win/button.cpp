/*
 * Runs the "button" window class, in which push buttons, check boxes, radio buttons, group boxes
 * and owner-drawn buttons share one procedure and differ by the type bits of the window style.
 * button_dispatch passes messages to handlers that change the window's ButtonState and call
 * invalidate; a later WM_PAINT draws from that state. Presses by mouse, space bar or BM_CLICK end
 * in click, which changes the check of the automatic types through BM_SETCHECK and then notifies
 * the parent. Sent messages can run code that destroys the button, so several functions look the
 * state up again or test IsWindow before they go on.
 */
#include "platform/win/button.h"

#include <string>

#include "platform/win/bitmap.h"
#include "platform/win/chrome.h"
#include "platform/win/control_internal.h"
#include "platform/win/cursor.h"
#include "platform/win/dc.h"
#include "platform/win/focus.h"
#include "platform/win/font.h"
#include "platform/win/gdi_objects.h"
#include "platform/win/icon.h"
#include "platform/win/input.h"
#include "platform/win/message_queue.h"
#include "platform/win/owner_draw.h"
#include "platform/win/paint.h"
#include "platform/win/rect.h"
#include "platform/win/shapes.h"
#include "platform/win/sys_color.h"
#include "platform/win/text.h"
#include "platform/win/window_class.h"

namespace {

// Side of the square of a check box or radio button, and the gap between it and the text.
constexpr int kBoxSize = 13;
constexpr int kBoxGap = 4;

// What one button remembers between messages. The font and image handles are kept as given and are
// not deleted here, so they stay the property of whoever set them.
struct ButtonState {
  UINT check = BST_UNCHECKED;
  bool pushed = false;  // drawn pressed in: mouse held over it, space held, BM_SETSTATE
  bool focused = false;
  bool mouse_down = false;  // the left button went down on it and it holds the capture
  // Set from the first key-down of the space bar until its key-up or the loss of focus; it keeps
  // auto-repeat from pressing again.
  bool space_down = false;
  HFONT font = nullptr;
  void* image = nullptr;  // BS_BITMAP: an HBITMAP; BS_ICON: an HICON
  // The parent answered the hollow brush at the last painting: the button lies on what the
  // parent and the windows beneath it draw, and cannot paint its own background.
  bool see_through = false;
};

// Callers that have just sent a message check this for null, since the button may have been
// destroyed meanwhile.
ButtonState* state(HWND window) { return control_state<ButtonState>(window); }

DWORD style_of(HWND window) { return static_cast<DWORD>(GetWindowLong(window, GWL_STYLE)); }
DWORD type_of(HWND window) { return style_of(window) & BS_TYPEMASK; }

bool is_radio(DWORD type) { return type == BS_RADIOBUTTON || type == BS_AUTORADIOBUTTON; }
bool is_checkable(DWORD type) {
  switch (type) {
    case BS_CHECKBOX:
    case BS_AUTOCHECKBOX:
    case BS_3STATE:
    case BS_AUTO3STATE:
    case BS_RADIOBUTTON:
    case BS_AUTORADIOBUTTON:
      return true;
    default:
      return false;
  }
}
bool has_three_states(DWORD type) { return type == BS_3STATE || type == BS_AUTO3STATE; }

// Asks for the button to be painted again. A see-through button is painted again together with
// what lies beneath it, so that its old text and focus frame are covered before it draws anew.
void invalidate(HWND window, BOOL erase) {
  const ButtonState* s = state(window);
  HWND parent = GetParent(window);
  if (s == nullptr || !s->see_through || parent == nullptr) {
    InvalidateRect(window, nullptr, erase);
    return;
  }
  RECT beneath{};
  GetWindowRect(window, &beneath);
  // The window rectangle is in screen coordinates and the parent wants its own client ones. A RECT
  // is passed as its two corner points, hence the count of 2.
  MapWindowPoints(nullptr, parent, reinterpret_cast<POINT*>(&beneath), 2);
  // Drawing the parent's area with its children also brings this button's own WM_PAINT. The erase
  // argument plays no part on this path: the parent's background has to be erased to remove the
  // old text.
  RedrawWindow(parent, &beneath, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN);
}

void set_pushed(HWND window, bool pushed) {
  ButtonState* s = state(window);
  // No repaint when nothing changes, so dragging the mouse inside a pressed button does not redraw
  // it at each move.
  if (!s || s->pushed == pushed) return;
  s->pushed = pushed;
  invalidate(window, FALSE);
}

// ---- Painting ----

// Where the label (text or image) goes inside `r` by the alignment styles; `h_default` and
// `v_default` are the type's own alignment.
UINT text_format(DWORD style, UINT h_default) {
  UINT format = (style & BS_MULTILINE) ? DT_WORDBREAK : DT_SINGLELINE;
  // BS_CENTER is BS_LEFT and BS_RIGHT together, so the masked value has four cases; the default
  // one is a style with neither bit, which takes the type's own alignment.
  switch (style & BS_CENTER) {
    case BS_LEFT:
      format |= DT_LEFT;
      break;
    case BS_RIGHT:
      format |= DT_RIGHT;
      break;
    case BS_CENTER:
      format |= DT_CENTER;
      break;
    default:
      format |= h_default;
      break;
  }
  return format;
}

// Draws the label centred vertically (or at the top or bottom by style) and answers the
// rectangle it covers, for the focus frame.
RECT draw_label(HWND window, HDC dc, const ButtonState& s, RECT r, DWORD style, UINT h_default,
                bool enabled) {
  // Image styles are tried first, and without an image they fall back to the text. An empty text
  // answers an empty rectangle, which paint_check takes as no focus frame.
  RECT extent{};
  if ((style & BS_BITMAP) && s.image) {
    BITMAP info{};
    GetObject(static_cast<HGDIOBJ>(s.image), sizeof info, &info);
    // Images are centred both ways; the alignment styles apply to text only.
    const int x = r.left + (r.right - r.left - info.bmWidth) / 2;
    const int y = r.top + (r.bottom - r.top - info.bmHeight) / 2;
    HDC memory = CreateCompatibleDC(dc);
    HGDIOBJ old = SelectObject(memory, static_cast<HGDIOBJ>(s.image));
    BitBlt(dc, x, y, info.bmWidth, info.bmHeight, memory, 0, 0, SRCCOPY);
    // The previous bitmap goes back in first, so that the button's image is no longer selected
    // when the context is deleted.
    SelectObject(memory, old);
    DeleteDC(memory);
    return RECT{x, y, x + info.bmWidth, y + info.bmHeight};
  }
  if ((style & BS_ICON) && s.image) {
    int w = 0, h = 0;
    icon_size(static_cast<HICON>(s.image), &w, &h);
    const int x = r.left + (r.right - r.left - w) / 2;
    const int y = r.top + (r.bottom - r.top - h) / 2;
    DrawIcon(dc, x, y, static_cast<HICON>(s.image));
    return RECT{x, y, x + w, y + h};
  }
  const std::string text = control_text(window);
  if (text.empty()) return extent;
  const UINT format = text_format(style, h_default);
  // Measuring starts from the full rectangle, so multi-line text is wrapped at the width it will
  // be drawn in.
  RECT measure = r;
  DrawText(dc, text.c_str(), static_cast<int>(text.size()), &measure, format | DT_CALCRECT);
  const int width = measure.right - measure.left;
  const int height = measure.bottom - measure.top;
  RECT place = r;
  // BS_VCENTER is BS_TOP and BS_BOTTOM together, so the default case covers both the explicit
  // style and no style at all. In a rectangle from 0 to 30, a text 16 high goes from 7 to 23.
  switch (style & BS_VCENTER) {
    case BS_TOP:
      place.bottom = place.top + height;
      break;
    case BS_BOTTOM:
      place.top = place.bottom - height;
      break;
    default:
      place.top = r.top + (r.bottom - r.top - height) / 2;
      place.bottom = place.top + height;
      break;
  }
  chrome_draw_text(dc, text.c_str(), static_cast<int>(text.size()), &place, format, enabled);
  extent = place;
  // Repeats the horizontal alignment to find where the text lies: a width of 40 centred between 10
  // and 110 covers 40 to 80.
  if (format & DT_CENTER) {
    extent.left = place.left + (place.right - place.left - width) / 2;
  } else if (format & DT_RIGHT) {
    extent.left = place.right - width;
  }
  // Text wider than its place is cut at the right edge, and the frame with it.
  extent.right = std::min<LONG>(extent.left + width, place.right);
  return extent;
}

void paint_push(HWND window, HDC dc, const RECT& client, DWORD style) {
  control_brush(window, GetParent(window), dc, WM_CTLCOLORBTN);
  // Looked up only after the parent was asked for its colours, as its answer may have destroyed
  // the button.
  ButtonState* s = state(window);
  if (!s) return;
  const DWORD type = style & BS_TYPEMASK;
  const bool enabled = IsWindowEnabled(window) != FALSE;
  // Check boxes and radio buttons with BS_PUSHLIKE are drawn here too, and stay pressed in while
  // checked or indeterminate.
  const bool pushed = s->pushed || ((style & BS_PUSHLIKE) && s->check != BST_UNCHECKED);
  RECT face = client;
  // The ring function gets face by address, so the frame, label and focus frame follow the
  // rectangle it leaves behind.
  if (type == BS_DEFPUSHBUTTON) chrome_default_ring(dc, &face);
  UINT frame = DFCS_BUTTONPUSH | (pushed ? DFCS_PUSHED : 0) | ((style & BS_FLAT) ? DFCS_FLAT : 0);
  if (type != BS_PUSHBOX) DrawFrameControl(dc, &face, DFC_BUTTON, frame);
  RECT inside = face;
  InflateRect(&inside, -2, -2);
  // The label moves one pixel right and down with the face, which makes the button look pressed.
  if (pushed) OffsetRect(&inside, 1, 1);
  // Set after the parent was asked, so a text colour it chose for the context does not hold for
  // push buttons.
  SetTextColor(dc, GetSysColor(COLOR_BTNTEXT));
  draw_label(window, dc, *s, inside, style, DT_CENTER, enabled);
  if (s->focused) {
    RECT ring = face;
    InflateRect(&ring, -3, -3);
    chrome_focus(dc, ring);
  }
}

void paint_check(HWND window, HDC dc, const RECT& client, DWORD style) {
  HBRUSH brush = control_brush(window, GetParent(window), dc, WM_CTLCOLORSTATIC);
  ButtonState* s = state(window);
  if (!s) return;
  // Noted at each painting for the next invalidate, so a parent that changes its answer is
  // followed from then on. A hollow brush paints nothing in the fill below, and what lies beneath
  // stays visible.
  s->see_through = brush == static_cast<HBRUSH>(GetStockObject(HOLLOW_BRUSH));
  FillRect(dc, &client, brush);
  const DWORD type = style & BS_TYPEMASK;
  const bool enabled = IsWindowEnabled(window) != FALSE;
  const bool left_text = (style & BS_LEFTTEXT) != 0;
  // The box takes 13 pixels at one side and the text begins 4 further on: in a client area from 0
  // to 100 the box covers 0 to 13 and the text starts at 17. With BS_LEFTTEXT the box covers 87 to
  // 100 and the text ends at 83.
  RECT box = client;
  if (left_text) {
    box.left = client.right - kBoxSize;
  } else {
    box.right = client.left + kBoxSize;
  }
  // Without BS_TOP or BS_BOTTOM the rectangle keeps the full client height.
  if ((style & BS_VCENTER) == BS_TOP) box.bottom = box.top + kBoxSize;
  if ((style & BS_VCENTER) == BS_BOTTOM) box.top = box.bottom - kBoxSize;
  UINT look = is_radio(type) ? DFCS_BUTTONRADIO : DFCS_BUTTONCHECK;
  if (s->check == BST_CHECKED) look |= DFCS_CHECKED;
  // The third state is asked for by both flags together.
  if (s->check == BST_INDETERMINATE) look |= DFCS_CHECKED | DFCS_BUTTON3STATE;
  if (s->pushed) look |= DFCS_PUSHED;
  if (!enabled) look |= DFCS_INACTIVE;
  DrawFrameControl(dc, &box, DFC_BUTTON, look);
  RECT text = client;
  if (left_text) {
    text.right = box.left - kBoxGap;
  } else {
    text.left = box.right + kBoxGap;
  }
  const RECT extent = draw_label(window, dc, *s, text, style, DT_LEFT, enabled);
  if (s->focused && !IsRectEmpty(&extent)) {
    RECT ring = extent;
    InflateRect(&ring, 1, 1);
    // The frame is one pixel larger than the label on each side and is cut to the client area, so
    // it also fits around a label that fills the height.
    IntersectRect(&ring, &ring, &client);
    chrome_focus(dc, ring);
  }
}

void paint_group_box(HWND window, HDC dc, const RECT& client, DWORD style) {
  HBRUSH brush = control_brush(window, GetParent(window), dc, WM_CTLCOLORSTATIC);
  // The parent's answer to the colour message may have destroyed the window; no ButtonState is
  // needed for a group box, so the window itself is tested.
  if (!IsWindow(window)) return;
  TEXTMETRIC tm{};
  GetTextMetrics(dc, &tm);
  RECT frame = client;
  // Lowers the top line to the middle of the title: with a text height of 16 the line is at 8 and
  // the title runs from 0 to 16.
  frame.top += tm.tmHeight / 2;
  DrawEdge(dc, &frame, EDGE_ETCHED, BF_RECT);
  const std::string text = control_text(window);
  if (text.empty()) return;
  const UINT format = DT_SINGLELINE | DT_LEFT;
  RECT measure{0, 0, 0, 0};
  DrawText(dc, text.c_str(), static_cast<int>(text.size()), &measure, format | DT_CALCRECT);
  // Leaves 8 pixels free at each side, so a client width of 100 allows a title of at most 84.
  const int width = std::min<int>(measure.right, client.right - client.left - 16);
  RECT place{client.left + 8, client.top, client.left + 8 + width, client.top + tm.tmHeight};
  if ((style & BS_CENTER) == BS_CENTER) {
    // The title starts at the left margin and moves by half the spare room: width 100 and text 40
    // leave 44, so it moves 22 and covers 30 to 70.
    OffsetRect(&place, (client.right - client.left - 16 - width) / 2, 0);
  } else if ((style & BS_CENTER) == BS_RIGHT) {
    OffsetRect(&place, client.right - client.left - 16 - width, 0);
  }
  RECT behind = place;
  InflateRect(&behind, 2, 0);
  // Has to come after DrawEdge and before the text: it wipes out the piece of line behind the
  // title, with 2 pixels more at each side.
  FillRect(dc, &behind, brush);
  chrome_draw_text(dc, text.c_str(), static_cast<int>(text.size()), &place, format,
                   IsWindowEnabled(window) != FALSE);
}

void paint_owner_drawn(HWND window, HDC dc, const RECT& client) {
  control_brush(window, GetParent(window), dc, WM_CTLCOLORBTN);
  ButtonState* s = state(window);
  if (!s) return;
  UINT item_state = 0;
  if (s->pushed) item_state |= ODS_SELECTED;
  if (s->focused) item_state |= ODS_FOCUS;
  if (!IsWindowEnabled(window)) item_state |= ODS_DISABLED;
  // The parent is asked to draw the whole item each time, even when only the focus or the pressed
  // state changed.
  control_draw_item(window, GetParent(window), ODT_BUTTON, 0, ODA_DRAWENTIRE, item_state, dc,
                    client, 0);
}

void paint(HWND window, WPARAM wparam) {
  ControlPaint p(window, wparam);
  ButtonState* s = state(window);
  if (!s) return;
  // Selected before the type is known, because the painting functions measure text with the
  // context's font.
  SelectObject(p.dc(), control_font_or_system(s->font));
  const DWORD style = style_of(window);
  switch (style & BS_TYPEMASK) {
    case BS_OWNERDRAW:
      paint_owner_drawn(window, p.dc(), p.client());
      break;
    case BS_GROUPBOX:
      paint_group_box(window, p.dc(), p.client(), style);
      break;
    default:
      // A push-like check box or radio button is left to paint_push, which shows its check as a
      // pressed face.
      if (is_checkable(style & BS_TYPEMASK) && !(style & BS_PUSHLIKE)) {
        paint_check(window, p.dc(), p.client(), style);
      } else {
        paint_push(window, p.dc(), p.client(), style);
      }
      break;
  }
}

// ---- Behaviour ----

// Checks an automatic radio button and clears the other radio buttons of its group: the
// siblings from the nearest one before it with WS_GROUP up to the next with WS_GROUP.
void check_in_group(HWND window) {
  // The clicked button is checked before the others are cleared. With siblings A (WS_GROUP), B, C
  // and D (WS_GROUP), a click on C walks back to A, clears A and B and stops at D.
  SendMessage(window, BM_SETCHECK, BST_CHECKED, 0);
  HWND first = window;
  // The count bounds the walk back, so it ends even if no sibling with WS_GROUP is found in that
  // many steps.
  for (int guard = 0; guard < 100000 && !(style_of(first) & WS_GROUP); ++guard) {
    HWND previous = GetWindow(first, GW_HWNDPREV);
    if (previous == nullptr) break;
    first = previous;
  }
  // Clearing a sibling sends messages whose handlers may destroy the clicked button; the walk then
  // ends.
  for (HWND h = first; h != nullptr && IsWindow(window); h = GetWindow(h, GW_HWNDNEXT)) {
    // The first window may itself carry WS_GROUP as the start of this group, so it must not end
    // the walk.
    if (h != first && (style_of(h) & WS_GROUP)) break;
    // Asking for the dialog code finds radio buttons without knowing the window class, so labels
    // and edit fields in the group are passed over.
    if (h != window && (SendMessage(h, WM_GETDLGCODE, 0, 0) & DLGC_RADIOBUTTON)) {
      SendMessage(h, BM_SETCHECK, BST_UNCHECKED, 0);
    }
  }
}

void click(HWND window) {
  ButtonState* s = state(window);
  if (!s) return;
  // Types that are not automatic keep their check here; the parent hears of the click and may set
  // it itself.
  switch (type_of(window)) {
    case BS_AUTOCHECKBOX:
      SendMessage(window, BM_SETCHECK, s->check == BST_UNCHECKED ? BST_CHECKED : BST_UNCHECKED, 0);
      break;
    case BS_AUTO3STATE:
      // Goes round unchecked, checked, indeterminate: 0, 1, 2, then 0 again.
      SendMessage(window, BM_SETCHECK, (s->check + 1) % 3, 0);
      break;
    case BS_AUTORADIOBUTTON:
      check_in_group(window);
      break;
    default:
      break;
  }
  // Notifying comes last, because the parent's handler may destroy the button, and so may the
  // messages sent above.
  if (IsWindow(window)) control_notify(window, GetParent(window), BN_CLICKED);
}

LRESULT on_button_down(HWND window, bool double_click) {
  const DWORD style = style_of(window);
  const DWORD type = style & BS_TYPEMASK;
  // Radio, owner-drawn and user buttons tell of a double click; others only with BS_NOTIFY, and
  // otherwise take it as a second press.
  if (double_click && (type == BS_RADIOBUTTON || type == BS_OWNERDRAW || type == BS_USERBUTTON ||
                       (style & BS_NOTIFY))) {
    // Returns without capture or mouse_down, so the release that follows a reported double click
    // does not count as a click.
    control_notify(window, GetParent(window), BN_DOUBLECLICKED);
    return 0;
  }
  // With the capture held, a release outside the button still arrives here and ends the press.
  SetCapture(window);
  if (GetFocus() != window) SetFocus(window);
  // SetFocus sends messages to both windows involved; their handlers may destroy the button or
  // take the capture away, and then no press begins.
  ButtonState* s = state(window);
  if (!s || GetCapture() != window) return 0;
  s->mouse_down = true;
  set_pushed(window, true);
  return 0;
}

LRESULT on_mouse_move(HWND window, LPARAM lparam) {
  ButtonState* s = state(window);
  if (!s->mouse_down || GetCapture() != window) return 0;
  RECT client;
  GetClientRect(window, &client);
  // While the button is held, the face springs back when the mouse leaves it and goes in again
  // when it returns.
  set_pushed(window, PtInRect(&client, point_from_lparam(lparam)) != FALSE);
  return 0;
}

LRESULT on_button_up(HWND window, LPARAM lparam) {
  ButtonState* s = state(window);
  if (!s->mouse_down) return 0;
  // Cleared before the capture is released: ReleaseCapture brings WM_CAPTURECHANGED, whose handler
  // must find no press to cancel.
  s->mouse_down = false;
  const bool was_pushed = s->pushed;
  set_pushed(window, false);
  if (GetCapture() == window) ReleaseCapture();
  RECT client;
  GetClientRect(window, &client);
  // A click needs a button still pushed and a release inside it; dragging off before letting go
  // cancels it.
  if (was_pushed && PtInRect(&client, point_from_lparam(lparam)) && IsWindow(window)) {
    click(window);
  }
  return 0;
}

LRESULT on_capture_changed(HWND window) {
  ButtonState* s = state(window);
  // Losing the capture in the middle of a press ends it without a click.
  if (s->mouse_down) {
    s->mouse_down = false;
    set_pushed(window, false);
  }
  return 0;
}

LRESULT on_key_down(HWND window, WPARAM key) {
  ButtonState* s = state(window);
  // Auto-repeat sends more key-downs while the space bar is held, and these are ignored, as is the
  // space bar during a mouse press.
  if (key != VK_SPACE || s->space_down || s->mouse_down) return 0;
  s->space_down = true;
  set_pushed(window, true);
  return 0;
}

LRESULT on_key_up(HWND window, WPARAM key) {
  ButtonState* s = state(window);
  // Losing the focus clears space_down, so a key-up after that does not click.
  if (key != VK_SPACE || !s->space_down) return 0;
  s->space_down = false;
  const bool was_pushed = s->pushed;
  set_pushed(window, false);
  if (was_pushed) click(window);
  return 0;
}

LRESULT on_set_focus(HWND window) {
  ButtonState* s = state(window);
  s->focused = true;
  // Repainting is asked for before the parent is told, since its handler may destroy the button.
  invalidate(window, FALSE);
  if (style_of(window) & BS_NOTIFY) {
    control_notify(window, GetParent(window), BN_SETFOCUS);
  }
  return 0;
}

LRESULT on_kill_focus(HWND window) {
  ButtonState* s = state(window);
  s->focused = false;
  s->space_down = false;
  if (s->mouse_down) {
    // As on a release, the flag goes first so that the capture message finds nothing to do; that
    // message is also why the state is looked up again below.
    s->mouse_down = false;
    if (GetCapture() == window) ReleaseCapture();
  }
  if ((s = state(window)) == nullptr) return 0;
  // Set directly rather than through set_pushed: the focus frame has to go in any case, so one
  // repaint serves both changes.
  s->pushed = false;
  invalidate(window, FALSE);
  if (style_of(window) & BS_NOTIFY) control_notify(window, GetParent(window), BN_KILLFOCUS);
  return 0;
}

LRESULT on_set_check(HWND window, WPARAM value) {
  ButtonState* s = state(window);
  const DWORD type = type_of(window);
  if (!is_checkable(type)) return 0;
  UINT check = static_cast<UINT>(value);
  // Values out of range, and the third state on a button with only two, become checked: 2 sent to
  // a plain check box is stored as 1.
  if (check > BST_INDETERMINATE || (check == BST_INDETERMINATE && !has_three_states(type))) {
    check = BST_CHECKED;
  }
  if (is_radio(type)) {
    // The checked radio button of a group is the one the Tab key stops at.
    const DWORD style = style_of(window);
    const DWORD wanted = check ? (style | WS_TABSTOP) : (style & ~WS_TABSTOP);
    // Changing the style sends style messages to the window, so the state is fetched again before
    // it is used.
    if (wanted != style) SetWindowLong(window, GWL_STYLE, static_cast<LONG>(wanted));
    if ((s = state(window)) == nullptr) return 0;
  }
  if (s->check != check) {
    s->check = check;
    invalidate(window, FALSE);
  }
  return 0;
}

LRESULT on_get_state(HWND window) {
  const ButtonState* s = state(window);
  // The check takes the low two bits and the flags lie above them: checked with the focus gives 1
  // | 8 = 9.
  LRESULT result = static_cast<LRESULT>(s->check);
  if (s->pushed) result |= BST_PUSHED;
  if (s->focused) result |= BST_FOCUS;
  return result;
}

LRESULT on_set_style(HWND window, WPARAM style, LPARAM redraw) {
  const DWORD old = style_of(window);
  // Button styles live in the low word; the high word, with the general window styles, is kept.
  // Style 0x0009 set on 0x50010003 gives 0x50010009.
  const DWORD wanted = (old & 0xFFFF0000) | LOWORD(style);
  if (wanted != old) SetWindowLong(window, GWL_STYLE, static_cast<LONG>(wanted));
  if (redraw) invalidate(window, TRUE);
  return 0;
}

LRESULT on_click(HWND window) {
  if (!IsWindowEnabled(window)) return 0;
  // Plays a whole press at client point (0, 0), so focus, capture and notification work as with
  // the mouse. The down message may destroy the button, hence the test before the up message.
  SendMessage(window, WM_LBUTTONDOWN, MK_LBUTTON, 0);
  if (IsWindow(window)) SendMessage(window, WM_LBUTTONUP, 0, 0);
  return 0;
}

LRESULT on_set_image(HWND window, WPARAM kind, LPARAM image) {
  ButtonState* s = state(window);
  if (kind != IMAGE_BITMAP && kind != IMAGE_ICON) return 0;
  void* old = s->image;
  s->image = reinterpret_cast<void*>(image);
  invalidate(window, TRUE);
  // The previous image goes back to the caller, who may want to delete it.
  return reinterpret_cast<LRESULT>(old);
}

// Tells a dialog what kind of button this is; check_in_group relies on the radio code, so a type
// left out there would not be cleared with its group.
LRESULT dialog_code(HWND window) {
  switch (type_of(window)) {
    case BS_PUSHBUTTON:
    case BS_PUSHBOX:
    case BS_USERBUTTON:
      return DLGC_BUTTON | DLGC_UNDEFPUSHBUTTON;
    case BS_DEFPUSHBUTTON:
      return DLGC_BUTTON | DLGC_DEFPUSHBUTTON;
    case BS_RADIOBUTTON:
    case BS_AUTORADIOBUTTON:
      return DLGC_BUTTON | DLGC_RADIOBUTTON;
    case BS_GROUPBOX:
      return DLGC_STATIC;
    default:
      return DLGC_BUTTON;
  }
}

// The message handlers that use their state without a null test count on it existing when a
// message arrives here.
LRESULT button_dispatch(HWND window, ButtonState* s, UINT message, WPARAM wparam, LPARAM lparam) {
  switch (message) {
    case WM_GETDLGCODE:
      return dialog_code(window);
    case WM_NCHITTEST:
      // A group box lets the mouse through to what lies inside it.
      if (type_of(window) == BS_GROUPBOX) return HTTRANSPARENT;
      return DefWindowProc(window, message, wparam, lparam);
    case WM_PAINT:
      paint(window, wparam);
      return 0;
    case WM_ERASEBKGND:
      return 1;  // painting covers everything
    case WM_SETTEXT: {
      // The new text must be stored before the repaint is asked for, so that painting finds it.
      const LRESULT result = DefWindowProc(window, message, wparam, lparam);
      invalidate(window, TRUE);
      return result;
    }
    case WM_SETFONT:
      s->font = reinterpret_cast<HFONT>(wparam);
      if (LOWORD(lparam)) invalidate(window, TRUE);
      return 0;
    case WM_GETFONT:
      return reinterpret_cast<LRESULT>(s->font);
    case WM_ENABLE:
    case WM_SIZE:
    case WM_STYLECHANGED:
    case WM_SYSCOLORCHANGE:
      invalidate(window, TRUE);
      return 0;
    case WM_SETFOCUS:
      return on_set_focus(window);
    case WM_KILLFOCUS:
      return on_kill_focus(window);
    case WM_LBUTTONDOWN:
      return on_button_down(window, false);
    case WM_LBUTTONDBLCLK:
      return on_button_down(window, true);
    case WM_MOUSEMOVE:
      return on_mouse_move(window, lparam);
    case WM_LBUTTONUP:
      return on_button_up(window, lparam);
    case WM_CAPTURECHANGED:
      return on_capture_changed(window);
    case WM_KEYDOWN:
      return on_key_down(window, wparam);
    case WM_KEYUP:
      return on_key_up(window, wparam);
    case BM_GETCHECK:
      return is_checkable(type_of(window)) ? static_cast<LRESULT>(s->check) : 0;
    case BM_SETCHECK:
      return on_set_check(window, wparam);
    case BM_GETSTATE:
      return on_get_state(window);
    case BM_SETSTATE:
      set_pushed(window, wparam != 0);
      return 0;
    case BM_SETSTYLE:
      return on_set_style(window, wparam, lparam);
    case BM_CLICK:
      return on_click(window);
    case BM_GETIMAGE:
      return reinterpret_cast<LRESULT>(s->image);
    case BM_SETIMAGE:
      return on_set_image(window, wparam, lparam);
    default:
      return DefWindowProc(window, message, wparam, lparam);
  }
}

}  // namespace

ATOM register_button_class() {
  // CS_DBLCLKS is what makes WM_LBUTTONDBLCLK arrive at all; without it a quick second press would
  // come as an ordinary button-down. The two redraw styles repaint the whole button when its size
  // changes, as a centred label moves with it.
  return control_register("button", control_proc<ButtonState, button_dispatch>,
                          CS_DBLCLKS | CS_PARENTDC | CS_HREDRAW | CS_VREDRAW, IDC_ARROW);
}
