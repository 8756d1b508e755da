/*
 * Builds the combo box control from a window of its own, a "ComboLBox" list and, except in the
 * drop-down list style, an edit. The list holds the items and the selection; a ComboState per
 * window holds the rest, such as whether the list is down and which selection a cancel returns to.
 * Messages enter at combo_dispatch, which passes item messages on to the list, while keys typed in
 * the edit come through edit_subclass to the same key handler. Sending a message or moving a
 * window can run a parent's handler that destroys the combo box, so state is looked up again after
 * such calls and a null ends the work.
 */
#include "platform/win/combo_box.h"

#include <algorithm>
#include <string>

#include "platform/win/chrome.h"
#include "platform/win/control_internal.h"
#include "platform/win/cursor.h"
#include "platform/win/dc.h"
#include "platform/win/edit.h"
#include "platform/win/focus.h"
#include "platform/win/font.h"
#include "platform/win/gdi_objects.h"
#include "platform/win/input.h"
#include "platform/win/list_box.h"
#include "platform/win/message_queue.h"
#include "platform/win/owner_draw.h"
#include "platform/win/paint.h"
#include "platform/win/rect.h"
#include "platform/win/shapes.h"
#include "platform/win/sys_color.h"
#include "platform/win/system_metrics.h"
#include "platform/win/text.h"
#include "platform/win/window_class.h"

namespace {

// The children's ids, as the system gives them.
constexpr int kListId = 1000;
constexpr int kEditId = 1001;
// The field: a sunken edge of two pixels round the text, and a pixel of room inside it.
constexpr int kEdge = 2;
// Together with kEdge this adds 2 * (2 + 1) = 6 pixels to the inside height. measure_field,
// set_item_height and CB_GETITEMHEIGHT must all use the same sum, or a height set by a program
// would read back differently.
constexpr int kFieldPadding = 1;

// The edit stays null in the drop-down list style, and the list is null until on_create has made
// it and again once WM_DESTROY has taken a drop-down one away. Code must therefore test both
// before use.
struct ComboState {
  HWND edit = nullptr;
  HWND list = nullptr;
  WNDPROC edit_proc = nullptr;  // the edit's own procedure under our subclass
  HFONT font = nullptr;
  // The full height of the field, edge and padding included; CB_GETITEMHEIGHT reports 6 less.
  int field_height = 20;
  // The most the open list may take, its borders included. drop_down makes the list shorter when
  // there are few items or when an item would be cut.
  int dropped_height = 100;
  // A lower limit: the open list is as wide as the combo box or this, whichever is more, so 0
  // means the combo box's own width.
  int dropped_width = 0;
  // Set before the list is shown and cleared before it is hidden, so that handlers running in
  // between already see the new state.
  bool dropped = false;
  bool focused = false;       // the combo box or its edit has the focus
  bool setting_text = false;  // the combo box itself is changing the edit's text
  // With this on, a plain Down key opens a closed list instead of moving the selection.
  bool extended_ui = false;
  int committed = -1;           // the selection the parent last heard of (while dropped)
  HWND focus_target = nullptr;  // where the focus goes as the edit loses it
};

// A null result is read as a combo box that no longer exists. A pointer obtained before a call
// that runs other code must not be used after it without asking again.
ComboState* state(HWND window) { return control_state<ComboState>(window); }
DWORD style_of(HWND window) { return static_cast<DWORD>(GetWindowLong(window, GWL_STYLE)); }
// The low two bits are a number and not separate flags: simple is 1, drop-down 2, drop-down list
// 3. Compare for equality, since a bit test for simple would also match 3.
DWORD kind_of(HWND window) { return style_of(window) & 3; }
bool has_edit(HWND window) { return kind_of(window) != CBS_DROPDOWNLIST; }
bool owner_drawn(HWND window) {
  return (style_of(window) & (CBS_OWNERDRAWFIXED | CBS_OWNERDRAWVARIABLE)) != 0;
}

// Callers with more work to do stop when this answers false, leaving the window and its state
// alone.
bool notify(HWND window, WORD code) { return control_notify(window, GetParent(window), code); }

// With no list the answer is CB_ERR, which has the same value, -1, as LB_ERR. Callers can thus
// test for a negative result without asking which of the two it was.
LRESULT to_list(HWND window, UINT message, WPARAM wparam = 0, LPARAM lparam = 0) {
  const ComboState* s = state(window);
  return (s && s->list) ? SendMessage(s->list, message, wparam, lparam) : CB_ERR;
}

// The list is the one holder of the current selection; -1 means that no item is selected.
int selection(HWND window) { return static_cast<int>(to_list(window, LB_GETCURSEL)); }

std::string item_text(HWND window, int index) {
  if (index < 0) return "";
  const LRESULT length = to_list(window, LB_GETTEXTLEN, static_cast<WPARAM>(index));
  if (length < 0) return "";
  // LB_GETTEXT writes a terminating NUL as well, so the buffer is one larger than the text and is
  // cut back afterwards.
  std::string text(static_cast<std::size_t>(length) + 1, '\0');
  to_list(window, LB_GETTEXT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(text.data()));
  text.resize(static_cast<std::size_t>(length));
  return text;
}

// ---- Layout ----

RECT client_of(HWND window) {
  RECT r;
  GetClientRect(window, &r);
  return r;
}

// In the simple style the list shares the client area, so the field is the top field_height rows;
// in the other styles it is the whole client area.
RECT field_rect(HWND window, const ComboState* s) {
  RECT r = client_of(window);
  if (kind_of(window) == CBS_SIMPLE) r.bottom = std::min<LONG>(r.bottom, s->field_height);
  return r;
}

// A simple combo box has no button and gets an empty rectangle, which no click can hit. With a
// field 100 wide and a scroll bar width of 16, the button runs from 82 to 98; in a very narrow
// field the max keeps it from passing the left edge.
RECT button_rect(HWND window, const ComboState* s) {
  if (kind_of(window) == CBS_SIMPLE) return RECT{};
  RECT f = field_rect(window, s);
  InflateRect(&f, -kEdge, -kEdge);
  f.left = std::max<LONG>(f.left, f.right - GetSystemMetrics(SM_CXVSCROLL));
  return f;
}

// Inside the edge, left of the button: where the edit or the selected item shows.
RECT text_rect(HWND window, const ComboState* s) {
  RECT r = field_rect(window, s);
  InflateRect(&r, -kEdge, -kEdge);
  // The simple style must skip this: its button rectangle is empty with left at 0, which would
  // leave no width for the text.
  if (kind_of(window) != CBS_SIMPLE) r.right = button_rect(window, s).left;
  return r;
}

// Places the edit in the field and a simple combo box's list below it. A drop-down list is a
// window in screen coordinates, and drop_down places that one each time it opens.
void layout(HWND window) {
  ComboState* s = state(window);
  if (!s) return;
  if (s->edit) {
    RECT r = text_rect(window, s);
    InflateRect(&r, -kFieldPadding, -kFieldPadding);
    MoveWindow(s->edit, r.left, r.top, r.right - r.left, r.bottom - r.top, TRUE);
  }
  // MoveWindow sends messages to the edit, so the state is fetched afresh before the list is
  // touched.
  if ((s = state(window)) != nullptr && s->list && kind_of(window) == CBS_SIMPLE) {
    const RECT client = client_of(window);
    MoveWindow(s->list, 0, s->field_height, client.right,
               std::max<LONG>(client.bottom - s->field_height, 0), TRUE);
  }
}

// The previous font goes back into the DC before its release, so that the control's font is not
// left selected there. The result is at least 1.
int line_height(HWND window, HFONT font) {
  HDC dc = GetDC(window);
  HGDIOBJ old = SelectObject(dc, control_font_or_system(font));
  TEXTMETRIC tm{};
  GetTextMetrics(dc, &tm);
  SelectObject(dc, old);
  ReleaseDC(window, dc);
  return std::max<int>(tm.tmHeight, 1);
}

// The field is as high as a line of the font (or, owner-drawn, as the owner measures item -1)
// inside its edge and padding.
int measure_field(HWND window, ComboState* s) {
  int inside = line_height(window, s->font);
  if (owner_drawn(window)) {
    MEASUREITEMSTRUCT mis{};
    mis.CtlType = ODT_COMBOBOX;
    mis.CtlID = static_cast<UINT>(GetDlgCtrlID(window));
    mis.itemID = static_cast<UINT>(-1);
    // Preset to the height of a text line, so an owner that leaves the structure alone still gives
    // a usable field.
    mis.itemHeight = static_cast<UINT>(inside);
    SendMessage(GetParent(window), WM_MEASUREITEM, mis.CtlID, reinterpret_cast<LPARAM>(&mis));
    inside = std::max(1, static_cast<int>(mis.itemHeight));
  }
  // A 16 pixel line gives a field of 16 + 6 = 22 pixels.
  return inside + 2 * (kEdge + kFieldPadding);
}

// The combo box of a drop-down style is as high as its field.
void fit_height(HWND window) {
  const ComboState* s = state(window);
  if (!s || kind_of(window) == CBS_SIMPLE) return;
  RECT r;
  GetWindowRect(window, &r);
  // When the height already fits, no resize happens and so no WM_SIZE arrives to lay out the
  // children. That is why the callers run layout themselves afterwards.
  if (r.bottom - r.top == s->field_height) return;
  SetWindowPos(window, nullptr, 0, 0, r.right - r.left, s->field_height,
               SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

// ---- The field's text ----

void set_edit_text(HWND window, const std::string& text, bool select_all) {
  // The setting_text flag is up while the edit changes, which keeps on_edit_command from reporting
  // EN_UPDATE and EN_CHANGE to the parent as if the user had typed. The flag is lowered through a
  // fresh state pointer, as the edit's notices run other code.
  ComboState* s = state(window);
  if (!s || !s->edit) return;
  s->setting_text = true;
  SetWindowText(s->edit, text.c_str());
  if ((s = state(window)) == nullptr) return;
  s->setting_text = false;
  if (select_all) SendMessage(s->edit, EM_SETSEL, 0, -1);
}

// The field shows the selected item.
void show_selection(HWND window) {
  // With an edit, having no selection leaves the text as it is, so what the user typed survives.
  // Without one, a repaint is enough, because paint reads the selected item itself.
  if (has_edit(window)) {
    const int sel = selection(window);
    if (sel >= 0) set_edit_text(window, item_text(window, sel), true);
  } else {
    InvalidateRect(window, nullptr, FALSE);
  }
}

// ---- Dropping the list down and putting it away ----

void drop_down(HWND window) {
  ComboState* s = state(window);
  if (!s || s->dropped || kind_of(window) == CBS_SIMPLE || !s->list) return;
  // The parent hears of the opening first and may fill the list in its handler, so items are
  // counted and measured after this. The handler may also destroy the combo box or open the list
  // itself, hence both checks.
  if (!notify(window, CBN_DROPDOWN) || (s = state(window)) == nullptr || s->dropped) return;
  if (s->edit) {
    // The list opens at the item the edit's text names.
    const std::string text = control_text(s->edit);
    const LRESULT found = to_list(window, LB_FINDSTRINGEXACT, static_cast<WPARAM>(-1),
                                  reinterpret_cast<LPARAM>(text.c_str()));
    // A text that matches no item gives -1, and selecting -1 clears the highlight.
    to_list(window, LB_SETCURSEL, static_cast<WPARAM>(found), 0);
  }
  // The starting point for close_up: a cancel returns to this selection, and a choice counts as a
  // change only when it differs from it.
  s->committed = selection(window);
  RECT r;
  GetWindowRect(window, &r);
  // An empty list is given the height of one row, and an error answer of -1 is covered by the same
  // limit. The item height below is held to 1 because it is used as a divisor.
  const int count = static_cast<int>(std::max<LRESULT>(to_list(window, LB_GETCOUNT), 1));
  const int item = static_cast<int>(std::max<LRESULT>(to_list(window, LB_GETITEMHEIGHT), 1));
  const int width = std::max<int>(r.right - r.left, s->dropped_width);
  // The list's border is a pixel each side. A list with more items than fit shows as many
  // whole items as the dropped height holds, never a cut one at its bottom, and scrolls to the
  // rest; a combo box of variable heights or without integral height keeps the height it has.
  constexpr int kListBorders = 2;
  // With 20 items of 16 pixels and a dropped height of 100, all items would need 322, so height
  // starts at 100. Whole rows then fit (100 - 2) / 16 = 6 times, which gives 6 * 16 + 2 = 98.
  int height = std::min(s->dropped_height, count * item + kListBorders);
  if (height < count * item + kListBorders &&
      (style_of(window) & (CBS_NOINTEGRALHEIGHT | CBS_OWNERDRAWVARIABLE)) == 0) {
    height = std::max(1, (height - kListBorders) / item) * item + kListBorders;
  }
  int y = r.bottom;
  // The list opens above the field only when it would pass the bottom of the screen and fits
  // entirely above. With the field from 558 to 580, a height of 98 and a screen of 600, it moves
  // to y = 460. If neither side has room it stays below.
  if (y + height > GetSystemMetrics(SM_CYSCREEN) && r.top - height >= 0) y = r.top - height;
  s->dropped = true;
  SetWindowPos(s->list, HWND_TOP, r.left, y, width, height, SWP_SHOWWINDOW | SWP_NOACTIVATE);
  if ((s = state(window)) == nullptr) return;
  SendMessage(s->list, kListSetDropped, TRUE, 0);
  InvalidateRect(window, nullptr, FALSE);
}

// Ends a drop-down either as a choice, which keeps the list's selection, or as a cancel, which
// restores the committed one. The parent hears CBN_SELENDOK or CBN_SELENDCANCEL, then CBN_CLOSEUP
// once the list is hidden, and last CBN_SELCHANGE if the choice changed anything. Because dropped
// is cleared first, a nested call made by one of those handlers returns at once.
void close_up(HWND window, bool chosen) {
  ComboState* s = state(window);
  if (!s || !s->dropped) return;
  s->dropped = false;
  SendMessage(s->list, kListSetDropped, FALSE, 0);
  if ((s = state(window)) == nullptr) return;
  // Copied out because the state may be gone after the calls below. A value of -1 means nothing
  // was selected at the start, and a cancel then clears the selection.
  const int committed = s->committed;
  if (!chosen) to_list(window, LB_SETCURSEL, static_cast<WPARAM>(committed), 0);
  // Settled before the parent is told anything, since its handlers can change the selection
  // themselves.
  const bool changed = chosen && selection(window) != committed;
  if (changed) show_selection(window);
  if (!notify(window, chosen ? CBN_SELENDOK : CBN_SELENDCANCEL)) return;
  if ((s = state(window)) == nullptr) return;
  ShowWindow(s->list, SW_HIDE);
  InvalidateRect(window, nullptr, FALSE);
  if (!notify(window, CBN_CLOSEUP)) return;
  if (changed) notify(window, CBN_SELCHANGE);
}

// ---- Keys ----

// The user moved the selection to `index` by a key: the field follows and the parent hears.
void user_selects(HWND window, int index) {
  const int count = static_cast<int>(to_list(window, LB_GETCOUNT));
  if (count <= 0) return;
  // Callers may pass an index beyond either end. Up on the first item asks for -1, becomes 0,
  // equals the current selection and so sends no notice.
  index = std::clamp(index, 0, count - 1);
  if (index == selection(window)) return;
  to_list(window, LB_SETCURSEL, static_cast<WPARAM>(index), 0);
  ComboState* s = state(window);
  // The parent is told of this move right away, so it becomes the committed selection. With the
  // list open, a later Enter then sends no second CBN_SELCHANGE, and Escape returns to this item
  // and not to the one the list opened with.
  if (s) s->committed = index;
  show_selection(window);
  if (IsWindow(window)) notify(window, CBN_SELCHANGE);
}

// Serves both the combo box's own key messages and those edit_subclass hands over. The opening and
// closing keys are tested before the moves, so that Alt+Down toggles the list instead of stepping
// through it.
LRESULT on_key_down(HWND window, WPARAM key, bool alt) {
  ComboState* s = state(window);
  const bool dropped = s->dropped;
  const int sel = selection(window);
  if (key == VK_F4 || (alt && (key == VK_DOWN || key == VK_UP))) {
    if (dropped) {
      // Closing by F4 or Alt with an arrow keeps the highlighted item, as Enter does; Escape is
      // the key that gives it up.
      close_up(window, true);
    } else {
      drop_down(window);
    }
    return 0;
  }
  if (dropped && key == VK_RETURN) {
    close_up(window, true);
    return 0;
  }
  if (dropped && key == VK_ESCAPE) {
    close_up(window, false);
    return 0;
  }
  if (s->extended_ui && !dropped && key == VK_DOWN && kind_of(window) != CBS_SIMPLE) {
    drop_down(window);
    return 0;
  }
  const int page = 8;
  switch (key) {
    case VK_UP:
      user_selects(window, sel < 0 ? 0 : sel - 1);
      return 0;
    case VK_DOWN:
      user_selects(window, sel + 1);
      // With nothing selected, sel is -1 and this picks item 0.
      return 0;
    case VK_PRIOR:
      user_selects(window, sel - page);
      return 0;
    case VK_NEXT:
      // Without a selection the first page ends at index 7. From item 3 the move is to 11, or to
      // the last item of a shorter list.
      user_selects(window, sel < 0 ? page - 1 : sel + page);
      return 0;
    case VK_HOME:
      // Home and End move the selection only where there is no edit. Otherwise they belong to the
      // caret, and edit_subclass leaves them to the edit.
      if (!has_edit(window)) user_selects(window, 0);
      return 0;
    case VK_END:
      if (!has_edit(window))
        user_selects(window, static_cast<int>(to_list(window, LB_GETCOUNT)) - 1);
      return 0;
    default:
      return 0;
  }
}

// A typed letter in a drop-down list selects the next item starting with it.
LRESULT on_char(HWND window, WPARAM wparam) {
  // The unsigned type keeps letters from 0x80 up positive; as negative values they would fail the
  // test for control characters below 32.
  const auto c = static_cast<unsigned char>(wparam & 0xFF);
  if (has_edit(window) || c < 32) return 0;
  const char prefix[2] = {static_cast<char>(c), '\0'};
  // The search begins from the current selection, so pressing the same letter again can move on to
  // another item; with no selection it begins from -1, before the first item.
  const LRESULT found = to_list(window, LB_FINDSTRING, static_cast<WPARAM>(selection(window)),
                                reinterpret_cast<LPARAM>(prefix));
  if (found >= 0) user_selects(window, static_cast<int>(found));
  return 0;
}

// ---- The edit inside ----

bool within(HWND window, HWND other) {
  // Focus moving between the combo box, its edit and its list does not count as leaving. A null
  // window is outside, so losing the focus to nothing does count.
  const ComboState* s = state(window);
  return other != nullptr && (other == window || (s && (other == s->edit || other == s->list)));
}

// Reached from on_set_focus when there is no edit and from EN_SETFOCUS when there is one. The
// focused flag makes CBN_SETFOCUS go out once per stay, however often the focus moves about
// inside.
void focus_gained(HWND window) {
  ComboState* s = state(window);
  if (!s || s->focused) return;
  s->focused = true;
  if (s->edit) SendMessage(s->edit, EM_SETSEL, 0, -1);
  InvalidateRect(window, nullptr, FALSE);
  notify(window, CBN_SETFOCUS);
}

// An open list is closed as a cancel first, so the parent receives the closing notices before
// CBN_KILLFOCUS. Those notices may destroy the window, hence the check before going on.
void focus_lost(HWND window) {
  ComboState* s = state(window);
  if (!s || !s->focused) return;
  s->focused = false;
  close_up(window, false);
  if (!IsWindow(window)) return;
  InvalidateRect(window, nullptr, FALSE);
  notify(window, CBN_KILLFOCUS);
}

// Sees the edit's messages before the edit does and takes the keys that work the list; the rest go
// on to the edit's own procedure.
LRESULT edit_subclass(HWND edit, UINT message, WPARAM wparam, LPARAM lparam) {
  HWND window = GetParent(edit);
  ComboState* s = state(window);
  // Covers messages that arrive while the subclass is being installed, before edit_proc is stored,
  // and those that arrive when the combo box's state is gone.
  if (!s || !s->edit_proc) return DefWindowProc(edit, message, wparam, lparam);
  const WNDPROC base = s->edit_proc;
  switch (message) {
    case WM_KEYDOWN:
      // Enter and Escape are taken only while the list is open; otherwise the edit handles them as
      // it would outside a combo box.
      if (wparam == VK_UP || wparam == VK_DOWN || wparam == VK_PRIOR || wparam == VK_NEXT ||
          wparam == VK_F4 || (s->dropped && (wparam == VK_RETURN || wparam == VK_ESCAPE))) {
        return on_key_down(window, wparam, false);
      }
      break;
    case WM_SYSKEYDOWN:
      if (wparam == VK_DOWN || wparam == VK_UP) return on_key_down(window, wparam, true);
      break;
    case WM_CHAR:
      if (s->dropped && (wparam == '\r' || wparam == 27)) return 0;
      break;
    case WM_GETDLGCODE: {
      LRESULT code = CallWindowProc(base, edit, message, wparam, lparam);
      // While the list is open, a dialog must leave Enter and Escape to the edit. Otherwise it
      // would use them for its default and cancel buttons and they would not close the list.
      if (s->dropped) code |= DLGC_WANTALLKEYS;
      return code;
    }
    case WM_KILLFOCUS:
      // EN_KILLFOCUS does not say where the focus goes, while this message does. It is noted
      // before the edit's own procedure runs and sends that notice, so on_edit_command can tell a
      // move inside the combo box from leaving it.
      s->focus_target = reinterpret_cast<HWND>(wparam);
      break;
    default:
      break;
  }
  return CallWindowProc(base, edit, message, wparam, lparam);
}

LRESULT on_edit_command(HWND window, WORD code) {
  ComboState* s = state(window);
  switch (code) {
    case EN_SETFOCUS:
      focus_gained(window);
      return 0;
    case EN_KILLFOCUS:
      if (!within(window, s->focus_target)) focus_lost(window);
      return 0;
    case EN_UPDATE:
      if (!s->setting_text) notify(window, CBN_EDITUPDATE);
      return 0;
    case EN_CHANGE: {
      if (s->setting_text) return 0;
      if (s->dropped) {
        // The list follows what is typed: it highlights the first item the text begins, and
        // none when no item does, so that Enter keeps a text of the user's own.
        const std::string text = control_text(s->edit);
        // An empty text is not searched for and simply clears the highlight.
        const LRESULT found = text.empty() ? LB_ERR
                                           : to_list(window, LB_FINDSTRING, static_cast<WPARAM>(-1),
                                                     reinterpret_cast<LPARAM>(text.c_str()));
        to_list(window, LB_SETCURSEL, static_cast<WPARAM>(found >= 0 ? found : -1), 0);
      }
      if (IsWindow(window)) notify(window, CBN_EDITCHANGE);
      return 0;
    }
    default:
      return 0;
  }
}

// While the list is dropped a selection change is not reported from here; close_up compares with
// committed and tells the parent at the end. For a simple combo box the change is final at once,
// so committed is updated before the notice.
LRESULT on_list_command(HWND window, WORD code) {
  switch (code) {
    case LBN_SELCHANGE:
      // Only a simple combo box's list takes the mouse itself.
      if (!state(window)->dropped) {
        state(window)->committed = selection(window);
        show_selection(window);
        if (IsWindow(window)) notify(window, CBN_SELCHANGE);
      }
      return 0;
    case LBN_DBLCLK:
      notify(window, CBN_DBLCLK);
      return 0;
    default:
      return 0;
  }
}

// The list's owner-draw requests go to the parent as the combo box's.
LRESULT forward_owner_draw(HWND window, UINT message, LPARAM lparam) {
  // The structures are rewritten in place, because the parent knows the combo box and not its
  // inner list. A measured height comes back through the same pointer, and the parent's answer is
  // returned since WM_COMPAREITEM carries its result that way.
  const auto id = static_cast<UINT>(GetDlgCtrlID(window));
  switch (message) {
    case WM_DRAWITEM: {
      auto* d = reinterpret_cast<DRAWITEMSTRUCT*>(lparam);
      d->CtlType = ODT_COMBOBOX;
      d->CtlID = id;
      d->hwndItem = window;
      break;
    }
    case WM_MEASUREITEM: {
      auto* m = reinterpret_cast<MEASUREITEMSTRUCT*>(lparam);
      m->CtlType = ODT_COMBOBOX;
      m->CtlID = id;
      break;
    }
    case WM_DELETEITEM: {
      auto* d = reinterpret_cast<DELETEITEMSTRUCT*>(lparam);
      d->CtlType = ODT_COMBOBOX;
      d->CtlID = id;
      d->hwndItem = window;
      break;
    }
    case WM_COMPAREITEM: {
      auto* c = reinterpret_cast<COMPAREITEMSTRUCT*>(lparam);
      c->CtlType = ODT_COMBOBOX;
      c->CtlID = id;
      c->hwndItem = window;
      break;
    }
    default:
      break;
  }
  return SendMessage(GetParent(window), message, id, lparam);
}

// ---- Painting ----

void paint(HWND window, WPARAM wparam) {
  ControlPaint p(window, wparam);
  ComboState* s = state(window);
  if (!s) return;
  HDC dc = p.dc();
  const bool enabled = IsWindowEnabled(window) != FALSE;
  RECT field = field_rect(window, s);
  DrawEdge(dc, &field, EDGE_SUNKEN, BF_RECT);
  if (kind_of(window) != CBS_SIMPLE) {
    RECT button = button_rect(window, s);
    DrawFrameControl(
        dc, &button, DFC_SCROLL,
        DFCS_SCROLLCOMBOBOX | (s->dropped ? DFCS_PUSHED : 0) | (enabled ? 0 : DFCS_INACTIVE));
  }
  if (has_edit(window)) return;  // the edit paints the rest
  const RECT text = text_rect(window, s);
  // The parent chooses the brush and may set colours in the DC; a disabled field asks with the
  // message for static text. As the parent's code runs here, the state is fetched again below.
  HBRUSH brush =
      control_brush(window, GetParent(window), dc, enabled ? WM_CTLCOLOREDIT : WM_CTLCOLORSTATIC);
  if ((s = state(window)) == nullptr) return;
  FillRect(dc, &text, brush);
  RECT item = text;
  InflateRect(&item, -kFieldPadding, -kFieldPadding);
  const int sel = selection(window);
  // While the list is open the highlight shows there, so the field drops its own.
  const bool highlight = s->focused && !s->dropped;
  if (owner_drawn(window)) {
    UINT st = ODS_COMBOBOXEDIT;
    if (highlight) st |= ODS_SELECTED | ODS_FOCUS;
    if (!enabled) st |= ODS_DISABLED;
    // With nothing selected the owner is still asked to draw, with item number -1 and data 0, so
    // it must check the number before looking up an item.
    const auto data = static_cast<ULONG_PTR>(
        sel >= 0 ? to_list(window, LB_GETITEMDATA, static_cast<WPARAM>(sel)) : 0);
    control_draw_item(window, GetParent(window), ODT_COMBOBOX, static_cast<UINT>(sel),
                      ODA_DRAWENTIRE, st, dc, item, data);
    return;
  }
  SelectObject(dc, control_font_or_system(s->font));
  if (highlight) {
    FillRect(dc, &item, GetSysColorBrush(COLOR_HIGHLIGHT));
    SetTextColor(dc, GetSysColor(COLOR_HIGHLIGHTTEXT));
  }
  const std::string shown = item_text(window, sel);
  RECT place = item;
  place.left += 1;
  chrome_draw_text(dc, shown.c_str(), static_cast<int>(shown.size()), &place,
                   DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX | DT_LEFT, enabled);
  if (highlight) chrome_focus(dc, item);
}

// ---- Messages ----

LRESULT on_create(HWND window, const CREATESTRUCT* cs) {
  // The field is measured first, because the list's place and height depend on it. The list and
  // edit follow, and the final sizes are set at the end, when both exist. Returning -1 makes the
  // window's creation fail.
  ComboState* s = state(window);
  const DWORD style = static_cast<DWORD>(cs->style);
  s->field_height = measure_field(window, s);
  if ((s = state(window)) == nullptr) return -1;
  // The height given at creation covers the field and the open list together: 120 with a field of
  // 22 leaves 98 for the list. A height too small for both still gives the list as much as the
  // field.
  s->dropped_height = std::max(cs->cy - s->field_height, s->field_height);
  // The list must keep exactly the height it is given, since drop_down does its own rounding to
  // whole items.
  DWORD list_style = WS_BORDER | LBS_NOTIFY | LBS_NOINTEGRALHEIGHT;
  list_style |= style & (WS_VSCROLL | WS_HSCROLL);
  if (style & CBS_OWNERDRAWFIXED) list_style |= LBS_OWNERDRAWFIXED;
  if (style & CBS_OWNERDRAWVARIABLE) list_style |= LBS_OWNERDRAWVARIABLE;
  if (style & CBS_SORT) list_style |= LBS_SORT;
  if (style & CBS_HASSTRINGS) list_style |= LBS_HASSTRINGS;
  if (style & CBS_DISABLENOSCROLL) list_style |= LBS_DISABLENOSCROLL;
  auto* instance = reinterpret_cast<HINSTANCE>(GetWindowLongPtr(window, GWLP_HINSTANCE));
  HWND list;
  if ((style & 3) == CBS_SIMPLE) {
    list = CreateWindowEx(0, "ComboLBox", "", WS_CHILD | WS_VISIBLE | list_style, 0,
                          s->field_height, cs->cx, std::max(cs->cy - s->field_height, 0), window,
                          menu_from_id(kListId), instance, window);
  } else {
    // A popup window is not clipped to the combo box, so the list can reach beyond it. It is
    // created hidden, and WM_DESTROY has to destroy it.
    list = CreateWindowEx(WS_EX_TOOLWINDOW, "ComboLBox", "", WS_POPUP | list_style, 0, 0, cs->cx,
                          s->dropped_height, window, nullptr, instance, window);
  }
  if ((s = state(window)) == nullptr || list == nullptr) return -1;
  s->list = list;
  if ((style & 3) != CBS_DROPDOWNLIST) {
    DWORD edit_style = WS_CHILD | WS_VISIBLE;
    if (style & CBS_AUTOHSCROLL) edit_style |= ES_AUTOHSCROLL;
    if (style & CBS_UPPERCASE) edit_style |= ES_UPPERCASE;
    if (style & CBS_LOWERCASE) edit_style |= ES_LOWERCASE;
    // The size of 10 by 10 is provisional; layout gives the edit its real place below.
    HWND edit = CreateWindowEx(0, "edit", cs->lpszName ? cs->lpszName : "", edit_style, 0, 0, 10,
                               10, window, menu_from_id(kEditId), instance, nullptr);
    if ((s = state(window)) == nullptr || edit == nullptr) return -1;
    // Until this is stored, notices the edit sends during its creation match no known child in
    // WM_COMMAND and are dropped, so the initial text is not reported as typing.
    s->edit = edit;
    // The edit is the combo box's top child, as callers that look for it expect.
    SetWindowPos(edit, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    s->edit_proc = reinterpret_cast<WNDPROC>(
        SetWindowLongPtr(edit, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&edit_subclass)));
  }
  // The height is fitted first, since layout works from the client area that results.
  fit_height(window);
  layout(window);
  return 0;
}

// The font handle is kept as given and nothing here deletes it. An owner-drawn field keeps its
// height, as that came from the owner or from CB_SETITEMHEIGHT and not from the font.
LRESULT on_set_font(HWND window, HFONT font, bool redraw) {
  ComboState* s = state(window);
  s->font = font;
  if (s->edit) SendMessage(s->edit, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
  if ((s = state(window)) && s->list)
    SendMessage(s->list, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
  if ((s = state(window)) == nullptr) return 0;
  if (!owner_drawn(window)) s->field_height = measure_field(window, s);
  fit_height(window);
  layout(window);
  if (redraw) InvalidateRect(window, nullptr, TRUE);
  return 0;
}

// With an edit the focus is passed straight on. The combo box then gets WM_KILLFOCUS naming its
// own edit, which within recognises, and the edit's EN_SETFOCUS leads to focus_gained.
LRESULT on_set_focus(HWND window) {
  ComboState* s = state(window);
  if (s->edit) {
    SetFocus(s->edit);
    return 0;
  }
  focus_gained(window);
  return 0;
}

LRESULT on_button_down(HWND window, LPARAM lparam) {
  ComboState* s = state(window);
  // The focus is taken before the list opens, since a focus change after that could close it again
  // through focus_lost.
  if (GetFocus() != window && !within(window, GetFocus())) {
    SetFocus(window);
    if ((s = state(window)) == nullptr) return 0;
  }
  const POINT p = point_from_lparam(lparam);
  const RECT button = button_rect(window, s);
  const bool on_button = PtInRect(&button, p) != FALSE;
  // The whole field works as a button in the drop-down list style, while with an edit only the
  // button does. A click while the list is open cancels.
  if (kind_of(window) == CBS_DROPDOWNLIST || (kind_of(window) == CBS_DROPDOWN && on_button)) {
    if (s->dropped) {
      close_up(window, false);
    } else {
      drop_down(window);
    }
  }
  return 0;
}

// With an edit the text is replaced and the list's selection stays as it was. Without one the text
// must equal an item, which is then selected; if none does, CB_ERR is returned and nothing
// changes.
LRESULT on_set_text(HWND window, LPCSTR text) {
  ComboState* s = state(window);
  if (s->edit) {
    set_edit_text(window, text ? text : "", false);
    return TRUE;
  }
  const LRESULT found = to_list(window, LB_FINDSTRINGEXACT, static_cast<WPARAM>(-1),
                                reinterpret_cast<LPARAM>(text ? text : ""));
  if (found < 0) return CB_ERR;
  to_list(window, LB_SETCURSEL, static_cast<WPARAM>(found), 0);
  InvalidateRect(window, nullptr, FALSE);
  return TRUE;
}

LRESULT on_get_text(HWND window, UINT message, WPARAM size, LPARAM buffer) {
  ComboState* s = state(window);
  if (s->edit) return SendMessage(s->edit, message, size, buffer);
  const std::string text = item_text(window, selection(window));
  if (message == WM_GETTEXTLENGTH) return static_cast<LRESULT>(text.size());
  if (size == 0 || buffer == 0) return 0;
  // The size counts the NUL: "Monday" into a buffer of 5 gives "Mond" and returns 4. A size of 0
  // was turned away above, as subtracting 1 would wrap round to a huge number.
  const std::size_t n = std::min<std::size_t>(text.size(), size - 1);
  auto* out = reinterpret_cast<char*>(buffer);
  text.copy(out, n);
  out[n] = '\0';
  return static_cast<LRESULT>(n);
}

// A selection made by the program sends the parent no CBN_SELCHANGE. It becomes the committed one,
// so cancelling an open list returns to it, and clearing the selection empties the edit.
LRESULT set_cur_sel(HWND window, WPARAM index) {
  const LRESULT result = to_list(window, LB_SETCURSEL, index, 0);
  ComboState* s = state(window);
  s->committed = selection(window);
  if (s->edit) {
    set_edit_text(window, item_text(window, selection(window)), false);
  } else {
    InvalidateRect(window, nullptr, FALSE);
  }
  return result;
}

LRESULT set_item_height(HWND window, WPARAM index, LPARAM height) {
  ComboState* s = state(window);
  // Index -1 means the field and any other index an item of the list. The cast accepts -1 whether
  // it was widened to the full WPARAM or came as 32 bits.
  if (static_cast<LONG>(index) != -1) return to_list(window, LB_SETITEMHEIGHT, index, height);
  const int h = LOWORD(height);
  if (h <= 0 || h > 255) return CB_ERR;
  // The height given is that of the inside: 20 makes a field of 26.
  s->field_height = h + 2 * (kEdge + kFieldPadding);
  fit_height(window);
  layout(window);
  InvalidateRect(window, nullptr, TRUE);
  return CB_OKAY;
}

LRESULT dropped_rect(HWND window, LPARAM out) {
  const ComboState* s = state(window);
  if (out == 0) return CB_ERR;
  RECT r;
  GetWindowRect(window, &r);
  // Answers the room the open list may take below the field, whether it is open or not: a top of
  // 100 with 22 for the field and 98 for the list gives a bottom of 220. The list actually shown
  // may be shorter or lie above.
  if (kind_of(window) != CBS_SIMPLE) r.bottom = r.top + s->field_height + s->dropped_height;
  r.right = std::max<LONG>(r.right, r.left + s->dropped_width);
  *reinterpret_cast<RECT*>(out) = r;
  return TRUE;
}

// The state passed in is good until a case calls out to another window; cases that need it after
// that fetch it again. Most list messages map one to one onto the list's own.
LRESULT combo_dispatch(HWND window, ComboState* s, UINT message, WPARAM wparam, LPARAM lparam) {
  switch (message) {
    case WM_NCCREATE: {
      // Scroll-bar styles are for the list: the combo box itself shows none.
      const DWORD style = style_of(window);
      // on_create still passes these styles to the list, because it reads them from the creation
      // structure and not from the window.
      SetWindowLong(window, GWL_STYLE, static_cast<LONG>(style & ~(WS_VSCROLL | WS_HSCROLL)));
      return DefWindowProc(window, message, wparam, lparam);
    }
    case WM_CREATE:
      return on_create(window, reinterpret_cast<const CREATESTRUCT*>(lparam));
    case WM_DESTROY:
      // The drop-down list is not a child: it goes with its combo box.
      if (s->list && kind_of(window) != CBS_SIMPLE) {
        HWND list = s->list;
        // Cleared before the list is destroyed, so that messages arriving meanwhile find no list
        // and to_list answers CB_ERR.
        s->list = nullptr;
        DestroyWindow(list);
      }
      return 0;
    case WM_GETDLGCODE:
      return DLGC_WANTARROWS | DLGC_WANTCHARS | (s->dropped ? DLGC_WANTALLKEYS : 0);
    case WM_PAINT:
      paint(window, wparam);
      return 0;
    case WM_ERASEBKGND:
      return 1;
    case WM_SIZE:
      layout(window);
      InvalidateRect(window, nullptr, TRUE);
      return 0;
    case WM_SETFONT:
      return on_set_font(window, reinterpret_cast<HFONT>(wparam), LOWORD(lparam) != 0);
    case WM_GETFONT:
      return reinterpret_cast<LRESULT>(s->font);
    case WM_ENABLE:
      if (s->edit) EnableWindow(s->edit, wparam != 0);
      if ((s = state(window)) && s->list) EnableWindow(s->list, wparam != 0);
      InvalidateRect(window, nullptr, TRUE);
      return 0;
    case WM_SETFOCUS:
      return on_set_focus(window);
    case WM_KILLFOCUS:
      if (!within(window, reinterpret_cast<HWND>(wparam))) focus_lost(window);
      return 0;
    case WM_KEYDOWN:
      return on_key_down(window, wparam, false);
    case WM_SYSKEYDOWN:
      // Just the two arrows are taken, because on_key_down treats F4 as a toggle with or without
      // Alt. Alt+F4 has to reach the default handling, which closes the window.
      if (wparam == VK_DOWN || wparam == VK_UP) return on_key_down(window, wparam, true);
      return DefWindowProc(window, message, wparam, lparam);
    case WM_CHAR:
      return on_char(window, wparam);
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
      return on_button_down(window, lparam);
    case WM_COMMAND: {
      const HWND from = reinterpret_cast<HWND>(lparam);
      // The sender is tested for null first, since the edit handle is null in a drop-down list and
      // would otherwise match.
      if (from && from == s->edit) return on_edit_command(window, HIWORD(wparam));
      if (from && from == s->list) return on_list_command(window, HIWORD(wparam));
      return 0;
    }
    case kComboListDone:
      close_up(window, wparam != 0);
      return 0;
    case WM_DRAWITEM:
    case WM_MEASUREITEM:
    case WM_DELETEITEM:
    case WM_COMPAREITEM:
      return forward_owner_draw(window, message, lparam);
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORLISTBOX:
    case WM_CTLCOLORSTATIC:
      return SendMessage(GetParent(window), message, wparam, lparam);
    case WM_SETTEXT:
      return on_set_text(window, reinterpret_cast<LPCSTR>(lparam));
    case WM_GETTEXT:
    case WM_GETTEXTLENGTH:
      return on_get_text(window, message, wparam, lparam);
    case CB_ADDSTRING:
      return to_list(window, LB_ADDSTRING, wparam, lparam);
    case CB_INSERTSTRING:
      return to_list(window, LB_INSERTSTRING, wparam, lparam);
    case CB_DELETESTRING: {
      const LRESULT result = to_list(window, LB_DELETESTRING, wparam, lparam);
      // The deleted item may be the one the field shows.
      InvalidateRect(window, nullptr, FALSE);
      return result;
    }
    case CB_RESETCONTENT:
      to_list(window, LB_RESETCONTENT);
      if (has_edit(window)) set_edit_text(window, "", false);
      InvalidateRect(window, nullptr, FALSE);
      return CB_OKAY;
    case CB_GETCOUNT:
      return to_list(window, LB_GETCOUNT);
    case CB_GETCURSEL:
      return to_list(window, LB_GETCURSEL);
    case CB_SETCURSEL:
      return set_cur_sel(window, wparam);
    case CB_GETLBTEXT:
      return to_list(window, LB_GETTEXT, wparam, lparam);
    case CB_GETLBTEXTLEN:
      return to_list(window, LB_GETTEXTLEN, wparam, lparam);
    case CB_FINDSTRING:
      return to_list(window, LB_FINDSTRING, wparam, lparam);
    case CB_FINDSTRINGEXACT:
      return to_list(window, LB_FINDSTRINGEXACT, wparam, lparam);
    case CB_SELECTSTRING: {
      const LRESULT found = to_list(window, LB_FINDSTRING, wparam, lparam);
      if (found < 0) return CB_ERR;
      // A match on the beginning of an item is enough. If there is none, the selection and the
      // edit stay as they were.
      set_cur_sel(window, static_cast<WPARAM>(found));
      return found;
    }
    case CB_GETITEMDATA:
      return to_list(window, LB_GETITEMDATA, wparam, lparam);
    case CB_SETITEMDATA:
      return to_list(window, LB_SETITEMDATA, wparam, lparam);
    case CB_GETTOPINDEX:
      return to_list(window, LB_GETTOPINDEX);
    case CB_SETTOPINDEX:
      return to_list(window, LB_SETTOPINDEX, wparam);
    case CB_GETHORIZONTALEXTENT:
      return to_list(window, LB_GETHORIZONTALEXTENT);
    case CB_SETHORIZONTALEXTENT:
      return to_list(window, LB_SETHORIZONTALEXTENT, wparam);
    case CB_GETLOCALE:
      return to_list(window, LB_GETLOCALE);
    case CB_SETLOCALE:
      return to_list(window, LB_SETLOCALE, wparam);
    case CB_INITSTORAGE:
      return to_list(window, LB_INITSTORAGE, wparam, lparam);
    case CB_SETITEMHEIGHT:
      return set_item_height(window, wparam, lparam);
    case CB_GETITEMHEIGHT:
      // The reverse of set_item_height: a field of 26 answers 20.
      if (static_cast<LONG>(wparam) == -1) return s->field_height - 2 * (kEdge + kFieldPadding);
      return to_list(window, LB_GETITEMHEIGHT, wparam);
    case CB_SHOWDROPDOWN:
      if (wparam) {
        drop_down(window);
      } else {
        close_up(window, false);
      }
      return TRUE;
    case CB_GETDROPPEDSTATE:
      return s->dropped ? TRUE : FALSE;
    case CB_GETDROPPEDCONTROLRECT:
      return dropped_rect(window, lparam);
    case CB_SETDROPPEDWIDTH:
      s->dropped_width = static_cast<int>(wparam);
      return s->dropped_width;
    case CB_GETDROPPEDWIDTH: {
      RECT r;
      GetWindowRect(window, &r);
      // The same maximum drop_down uses, so the answer is the width the list will open with.
      return std::max<LRESULT>(s->dropped_width, r.right - r.left);
    }
    case CB_SETEXTENDEDUI:
      s->extended_ui = wparam != 0;
      return CB_OKAY;
    case CB_GETEXTENDEDUI:
      return s->extended_ui ? TRUE : FALSE;
    case CB_LIMITTEXT:
      if (!s->edit) return CB_ERR;
      SendMessage(s->edit, EM_LIMITTEXT, wparam, 0);
      return TRUE;
    case CB_SETEDITSEL: {
      if (!s->edit) return CB_ERR;
      // The words are sign-extended so that 0xFFFF reaches the edit as -1. A start of 0 with an
      // end of 0xFFFF therefore selects the whole text.
      const auto start = static_cast<SHORT>(LOWORD(lparam));
      const auto end = static_cast<SHORT>(HIWORD(lparam));
      SendMessage(s->edit, EM_SETSEL, static_cast<WPARAM>(static_cast<LONG>(start)), end);
      return TRUE;
    }
    case CB_GETEDITSEL:
      if (!s->edit) return CB_ERR;
      return SendMessage(s->edit, EM_GETSEL, wparam, lparam);
    case CB_DIR:
      return CB_ERR;
    default:
      return DefWindowProc(window, message, wparam, lparam);
  }
}

}  // namespace

// The double-click style makes a quick second press arrive as WM_LBUTTONDBLCLK, which the
// dispatcher treats like a first one, so two fast clicks on the button open and close the list.
ATOM register_combo_box_class() {
  return control_register("combobox", control_proc<ComboState, combo_dispatch>,
                          CS_DBLCLKS | CS_PARENTDC | CS_HREDRAW | CS_VREDRAW, IDC_ARROW);
}
