// The virtual list's window: its class, creation, the messages callers send it, the standard
// messages it answers, keys, the scroll bar and the mouse, and the inner list box's subclass.
// The page work is the engine's (vlist_engine.h).
#include <algorithm>
#include <cstring>
#include <new>
#include <string>

#include "app/shell/vlist/vlist.h"
#include "app/shell/vlist/vlist_engine.h"
#include "wrapper/look_3d.h"
#include "platform/usage/usage.h"
#include "platform/win/cursor.h"
#include "platform/win/dc.h"
#include "platform/win/focus.h"
#include "platform/win/font.h"
#include "platform/win/gdi_objects.h"
#include "platform/win/input.h"
#include "platform/win/list_box.h"
#include "platform/win/message_queue.h"
#include "platform/win/owner_draw.h"
#include "platform/win/paint.h"
#include "platform/win/scroll_bar.h"
#include "platform/win/sys_color.h"
#include "platform/win/system_metrics.h"
#include "platform/win/window.h"
#include "platform/win/window_class.h"
#include "wrapper/label_table.h"
#include "wrapper/window_wrappers.h"

namespace {

constexpr int kLabelVListClass = 762;
// Window slot value once the state is deleted. It differs from 0, the slot's value before
// WM_NCCREATE: VList_WndProc gives early messages to DefWindowProc but answers late ones with 0.
constexpr LONG_PTR kDestroyedState = -1;

// Set and cleared together with registered_instance; a nonzero atom means the class is registered.
ATOM registered_atom = 0;
HINSTANCE registered_instance = nullptr;

// Null both before the state exists and after it is deleted, so neither marker is ever used as a
// pointer.
VListState* state_of(HWND window) {
  const LONG_PTR value = GetWindowLongPtr(window, 0);
  if (value == 0 || value == kDestroyedState) return nullptr;
  return reinterpret_cast<VListState*>(value);
}

LRESULT to_list(const VListState* s, UINT message, WPARAM wparam = 0, LPARAM lparam = 0) {
  return SendMessage(s->list, message, wparam, lparam);
}

LPARAM window_param(const VListState* s) { return reinterpret_cast<LPARAM>(s->window); }

// The control's own id goes in the low word and the code in the high word, so the owner sees one
// list box and not the inner one.
WPARAM command_param(const VListState* s, WORD code) {
  return MAKEWPARAM(static_cast<WORD>(s->id & 0xFFFF), code);
}

// A list box sends no LBN_SELCHANGE for a selection set by message, so key and scroll moves
// announce it here. It is sent whether or not the control has LBS_NOTIFY.
void tell_selection_changed(VListState* s) {
  SendMessage(s->owner, WM_COMMAND, command_param(s, LBN_SELCHANGE), window_param(s));
}

// The item a caller's record names.
std::int32_t item_of(const VListState* s, const VListRequest* caller) {
  return VList_KeyMode(s) ? caller->key : caller->index;
}

// The text height of a context with the font selected (the system font without one).
int text_height(HWND window, HFONT font) {
  HDC dc = GetDC(window);
  HGDIOBJ old = font != nullptr ? SelectObject(dc, font) : nullptr;
  TEXTMETRIC tm{};
  GetTextMetrics(dc, &tm);
  if (old != nullptr) SelectObject(dc, old);
  ReleaseDC(window, dc);
  // At least 1, because callers divide by this height.
  return std::max<int>(tm.tmHeight, 1);
}

// Row height, whole rows and the inner list's place after a size, font or item-height change.
void remeasure(VListState* s, int given_height) {
  // A height the owner gave wins, then the item height of a fixed owner-drawn inner list, then the
  // text height of the font.
  if (given_height > 0) {
    s->rowHeight = given_height;
  } else if ((s->style & LBS_OWNERDRAWFIXED) && s->list != nullptr) {
    s->rowHeight = std::max<int>(static_cast<int>(to_list(s, LB_GETITEMHEIGHT)), 1);
  } else {
    s->rowHeight = text_height(s->list != nullptr ? s->list : s->window, s->font);
  }
  RECT client{};
  GetClientRect(s->window, &client);
  // With a client height of 100 and rows of 16, the rest is 4: the window shrinks by 4 and shows
  // six whole rows in 96.
  if (!(s->style & LBS_NOINTEGRALHEIGHT) && client.bottom % s->rowHeight != 0) {
    // Whole rows only: the window loses the part row at its bottom.
    RECT outer{};
    GetWindowRect(s->window, &outer);
    const int cut = client.bottom % s->rowHeight;
    // This sends WM_SIZE before it returns, so remeasure runs again inside the call; when the row
    // height comes out the same, that run finds no part row and cuts nothing.
    SetWindowPos(s->window, nullptr, 0, 0, outer.right - outer.left, outer.bottom - outer.top - cut,
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    GetClientRect(s->window, &client);
  }
  if (s->list != nullptr) {
    // Comes to 0 for a border one pixel wide and to 2 for one of two pixels, and widens the inner
    // list both ways.
    const int border = 2 * GetSystemMetrics(SM_CXBORDER) - 2;
    MoveWindow(s->list, 0, 0, client.right + border, client.bottom + border, TRUE);
  }
  // Runs last, once the row height and the inner list's size are in place.
  VList_RecomputePage(s);
}

// ---- Messages of callers ----

LRESULT on_reload(VListState* s) {
  s->current = -1;
  VList_ReleaseAll(s);
  VList_AskCount(s);
  // Only a known count of 0 skips the fill. An unknown count is -1, so key mode still asks for a
  // first item.
  if (s->count != 0) {
    VList_FillFromFirst(s);
  } else {
    VList_UpdateThumb(s);
  }
  return 0;
}

// Binds the list to its owner's data: the count is asked, the selection cleared and the first page
// filled. The thumb range is fixed at kVListThumbMax whatever the count; positions are converted
// to items when the thumb is dropped.
LRESULT on_init(VListState* s) {
  GVX_SetScrollInfo(s->list, SB_VERT, 0, 0, kVListThumbMax, 0, kScrollSetRange | kScrollSetPosition,
                    TRUE);
  VList_AskCount(s);
  // The style means key mode even where the owner gives a count.
  if (s->style & VLS_KEYS) s->flags |= kVListKeyMode;
  s->current = -1;
  to_list(s, LB_SETCURSEL, static_cast<WPARAM>(-1));
  // An unknown count passes this test as well; a page with no whole row has nothing to fill.
  if (s->count != 0 && s->pageRows != 0) {
    VList_FillFromFirst(s);
  } else {
    // An empty list shows no rows of an earlier binding.
    if (s->loaded > 0) VList_ReleaseAll(s);
    VList_UpdateThumb(s);
  }
  return 0;
}

// Asks the count again and refills the page while keeping its top: by the top row's key in key
// mode, by a clamped index otherwise. Returns 1, or -1 when no page could be filled.
LRESULT on_refresh(VListState* s) {
  VList_AskCount(s);
  if (VList_KeyMode(s)) {
    // The loaded test must come first, since an empty page has no row 0 whose key could be read.
    if (s->loaded == 0 || VList_FillFromItem(s, VList_RowValue(s, 0), 0) != 0) {
      // The top row's item is gone: the list starts again at its first item, or shows none.
      if (!VList_FillFromFirst(s)) {
        VList_ReleaseAll(s);
        return -1;
      }
    }
    // Only the highlight goes when the current item is off the page; s->current keeps its key.
    if (VList_RowOfItem(s, s->current) < 0) to_list(s, LB_SETCURSEL, static_cast<WPARAM>(-1));
    return 1;
  }
  // Items past the new end are no longer current.
  if (s->current >= s->count) {
    s->current = -1;
    to_list(s, LB_SETCURSEL, static_cast<WPARAM>(-1));
  }
  if (s->count == 0) {
    VList_ReleaseAll(s);
    s->current = -1;
    VList_UpdateThumb(s);
    return 1;
  }
  // A list that fits the page starts at its first item. It also keeps the clamp below valid, as
  // count - pageRows is then at least 1: with 50 items, a page of 10 and a top of 45, the top
  // becomes 40.
  if (s->count <= s->pageRows) {
    VList_FillFromFirst(s);
    return s->loaded == 0 ? -1 : 1;
  }
  // The top is kept, unless the list now ends above it.
  const std::int32_t top = std::clamp(s->top, 0, s->count - s->pageRows);
  return VList_FillFromItem(s, top, 0) == 0 ? 1 : -1;
}

// Moves relative to the item v, which need not be the current one. Keys have no arithmetic, so a
// neighbour is found by row: v is first brought onto the page if it is not there, then the row
// before or after it is selected. Returns -1 when v or the scroll to its neighbour fails.
LRESULT go_to_key_mode(VListState* s, int operation, std::int32_t v) {
  switch (operation) {
    case VLN_PREV: {
      int row = VList_RowOfItem(s, v);
      if (row < 0) {
        if (VList_FillFromItem(s, v, 1) != 0) return -1;
        row = VList_RowOfItem(s, v);
      }
      // From row 0 there is no row above on the page: scrolling up by one puts the previous item
      // in row 0, which is then selected.
      if (row > 0) {
        VList_SelectRow(s, row - 1);
      } else {
        if (VList_ScrollUpOne(s) != 0) return -1;
        VList_SelectRow(s, 0);
      }
      break;
    }
    case VLN_NEXT: {
      int row = VList_RowOfItem(s, v);
      if (row < 0) {
        if (VList_FillFromItem(s, v, 1) != 0) return -1;
        // Paints the refilled page at once, before the scroll by one row that may follow.
        UpdateWindow(s->list);
        row = VList_RowOfItem(s, v);
      }
      // On the last loaded row the next item has to be scrolled in first. s->loaded is read again
      // afterwards, because the scroll may change it.
      if (row == s->loaded - 1) {
        if (VList_ScrollDownOne(s) != 0) return -1;
        VList_SelectRow(s, s->loaded - 1);
      } else {
        VList_SelectRow(s, row + 1);
      }
      break;
    }
    case VLN_SEEK: {
      int row = VList_RowOfItem(s, v);
      if (row < 0) {
        // Drawing stays off so that the refill and the new selection appear together. Both ways
        // out turn it on again, or the redraw level would stay shifted.
        VList_RedrawOff(s);
        if (VList_FillFromItem(s, v, 1) != 0) {
          VList_RedrawOn(s);
          return -1;
        }
        row = VList_RowOfItem(s, v);
        VList_SelectRow(s, row);
        s->current = v;
        VList_RedrawOn(s);
      } else {
        VList_SelectRow(s, row);
      }
      break;
    }
    default:
      return 0;
  }
  VList_TrackSelection(s);
  return 0;
}

LRESULT on_go_to(VListState* s, WPARAM operation, LPARAM lparam) {
  const auto v = static_cast<std::int32_t>(lparam);
  // -1 clears the selection before the operation is looked at, so even VLN_FIRST and VLN_LAST need
  // another value in lparam. The loaded rows stay.
  if (v == -1) {
    to_list(s, LB_SETCURSEL, static_cast<WPARAM>(-1));
    s->current = -1;
    s->top = 0;
    return -1;
  }
  switch (operation) {
    case VLN_FIRST:
      VList_Home(s);
      return s->loaded == 0 ? -1 : 0;
    case VLN_LAST:
      VList_End(s);
      return s->loaded == 0 ? -1 : 0;
    case VLN_PREV:
    case VLN_NEXT:
    case VLN_SEEK:
      break;
    default:
      return 0;
  }
  if (VList_KeyMode(s)) return go_to_key_mode(s, static_cast<int>(operation), v);
  // In index mode a neighbour is plain arithmetic. The item before 0 would be -1 and is refused
  // here; an item past the end is left to VList_ShowItem, which answers -1.
  s->request.index = v;
  std::int32_t target = v;
  if (operation == VLN_PREV) target = v - 1;
  if (operation == VLN_NEXT) target = v + 1;
  if (target < 0) return -1;
  return VList_ShowItem(s, target);
}

// Copies at most kVListTextMax - 1 characters and a NUL: callers' buffers hold kVListTextMax.
int copy_text(char* buffer, const char* text) {
  // A null text counts as empty, and the copy below is skipped for it. The returned length leaves
  // out the NUL.
  const std::size_t n = strnlen(text != nullptr ? text : "", kVListTextMax - 1);
  if (n > 0) std::memcpy(buffer, text, n);
  buffer[n] = '\0';
  return static_cast<int>(n);
}

// A row on the page gives its text from the inner list without asking the owner, provided the rows
// hold text. Any other item is asked of the owner. Returns the copied length, or -1.
LRESULT on_get_text(VListState* s, VListRequest* caller) {
  if (caller == nullptr || caller->text == nullptr) return -1;
  const std::int32_t item = item_of(s, caller);
  const int row = VList_RowOfItem(s, item);
  if (row >= 0 && (s->flags & kVListRowsHaveText)) {
    const LRESULT length = to_list(s, LB_GETTEXTLEN, static_cast<WPARAM>(row));
    if (length < 0) return -1;
    // LB_GETTEXT writes the whole text and a NUL without a limit, so it goes into a string of the
    // right size first and copy_text cuts it to the caller's buffer.
    std::string text(static_cast<std::size_t>(length) + 1, '\0');
    to_list(s, LB_GETTEXT, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(text.data()));
    return copy_text(caller->text, text.c_str());
  }
  // Key and index both carry the item, so the owner can read either one. The text is cleared so
  // that an answer that sets none gives an empty string and not an older one.
  s->request.key = item;
  s->request.index = item;
  s->request.text = nullptr;
  if (!VList_Ask(s, VLN_GETTEXT)) return -1;
  return copy_text(caller->text, s->request.text);
}

// Looks for the row first, as on_get_text does, but sends the notification directly: the owner's
// return value is itself the length. That length may exceed what VLM_GETTEXT copies.
LRESULT on_get_text_length(VListState* s, const VListRequest* caller) {
  if (caller == nullptr) return -1;
  const std::int32_t item = item_of(s, caller);
  const int row = VList_RowOfItem(s, item);
  if (row >= 0 && (s->flags & kVListRowsHaveText)) {
    return to_list(s, LB_GETTEXTLEN, static_cast<WPARAM>(row));
  }
  s->request.id = s->id;
  s->request.key = item;
  s->request.index = item;
  s->request.text = nullptr;
  return SendMessage(s->owner, VLN_GETTEXTLEN, 0, reinterpret_cast<LPARAM>(&s->request));
}

// The owner does the searching and puts the item it found in the request. VLM_FIND and VLM_FINDALT
// only report it; VLM_FINDSELECT also brings it onto the page and makes it current.
LRESULT on_find(VListState* s, UINT message, const VListRequest* caller) {
  if (caller == nullptr) return -1;
  s->request.index = caller->index;
  s->request.key = caller->key;
  s->request.extra = caller->extra;
  s->request.text = nullptr;
  if (!VList_Ask(s, message == VLM_FINDALT ? VLN_FINDALT : VLN_FIND)) return -1;
  // Copied out of the shared request before the page is refilled.
  const std::int32_t found = VList_KeyMode(s) ? s->request.key : s->request.index;
  if (message == VLM_FINDSELECT) {
    int row = VList_RowOfItem(s, found);
    if (row < 0) {
      if (VList_FillFromItem(s, found, 1) != 0) return -1;
      row = VList_RowOfItem(s, found);
    }
    VList_SelectRow(s, row);
    VList_TrackSelection(s);
  }
  return found;
}

// Rows on the page answer from the inner list's item data. For other items the owner's answer
// comes back in the request's key, in index mode too.
LRESULT on_get_item_data(VListState* s, const VListRequest* caller) {
  if (caller == nullptr) return -1;
  const std::int32_t item = item_of(s, caller);
  const int row = VList_RowOfItem(s, item);
  if (row >= 0) return to_list(s, LB_GETITEMDATA, static_cast<WPARAM>(row));
  s->request.key = item;
  s->request.index = item;
  s->request.text = nullptr;
  if (!VList_Ask(s, VLN_GETDATA)) return -1;
  return s->request.key;
}

LRESULT on_set_top_item(VListState* s, std::int32_t item) {
  const int row = VList_RowOfItem(s, item);
  // VList_ScrollDown moves its argument plus pageRows rows, so subtracting pageRows moves exactly
  // row rows: for row 3 of a page of 10 it gets -7 and scrolls 3. Rows kept on the page are not
  // fetched again; row 0 or an item off the page takes the refill below.
  if (row > 0) return VList_ScrollDown(s, row - s->pageRows) == 0 ? 1 : -1;
  return VList_FillFromItem(s, item, 1) == 0 ? 1 : -1;
}

LRESULT on_set_horizontal_extent(VListState* s, WPARAM extent) {
  RECT row{};
  to_list(s, LB_GETITEMRECT, 0, reinterpret_cast<LPARAM>(&row));
  RECT client{};
  GetClientRect(s->list, &client);
  // An extent of 300 in a client 200 wide leaves 100 over.
  const int over = std::max<int>(static_cast<int>(extent) - client.right, 0);
  // A nonzero left edge means the rows are scrolled sideways; the bar then stays even if the new
  // extent fits, so the user can scroll back.
  const bool needed = row.left != 0 || over != 0;
  // With this style the bar is only enabled or disabled and takes the same room, so the page keeps
  // its rows. Otherwise showing or hiding it changes the height for rows, hence the recompute, and
  // hBarShown limits that to real changes.
  if (s->style & LBS_DISABLENOSCROLL) {
    EnableScrollBar(s->list, SB_HORZ, needed ? ESB_ENABLE_BOTH : ESB_DISABLE_BOTH);
  } else if (needed && !s->hBarShown) {
    ShowScrollBar(s->list, SB_HORZ, TRUE);
    s->hBarShown = 1;
    VList_RecomputePage(s);
  } else if (!needed && s->hBarShown) {
    ShowScrollBar(s->list, SB_HORZ, FALSE);
    s->hBarShown = 0;
    VList_RecomputePage(s);
  }
  return to_list(s, LB_SETHORIZONTALEXTENT, extent);
}

LRESULT caller_message(VListState* s, UINT message, WPARAM wparam, LPARAM lparam) {
  // Holds a record only for the messages that take one; for others lparam is a number and this
  // pointer must not be read.
  auto* caller = reinterpret_cast<VListRequest*>(lparam);
  switch (message) {
    case VLM_RELOAD:
      return on_reload(s);
    case VLM_GOTO:
      return on_go_to(s, wparam, lparam);
    case VLM_GETCURRENT:
      return s->current;
    case VLM_GETTEXT:
      return on_get_text(s, caller);
    case VLM_GETTEXTLEN:
      return on_get_text_length(s, caller);
    case VLM_GETCOUNT:
      return s->count;
    case VLM_FINDSELECT:
    case VLM_FINDALT:
    case VLM_FIND:
      return on_find(s, message, caller);
    case VLM_GETITEMRECT: {
      if (caller == nullptr) return -1;
      const int row = VList_RowOfItem(s, item_of(s, caller));
      if (row < 0) return -1;
      // The record's text pointer carries the address of the RECT to fill.
      return to_list(s, LB_GETITEMRECT, static_cast<WPARAM>(row),
                     reinterpret_cast<LPARAM>(caller->text));
    }
    case VLM_GETITEMDATA:
      return on_get_item_data(s, caller);
    case VLM_SETITEMDATA: {
      if (caller == nullptr) return -1;
      const int row = VList_RowOfItem(s, item_of(s, caller));
      if (row < 0) return -1;
      return to_list(s, LB_SETITEMDATA, static_cast<WPARAM>(row),
                     static_cast<LPARAM>(caller->index));
    }
    case VLM_SETITEMHEIGHT: {
      const LRESULT result = to_list(s, LB_SETITEMHEIGHT, 0, lparam);
      // A new height changes how many whole rows fit.
      if (s->style & LBS_OWNERDRAWFIXED) remeasure(s, 0);
      return result;
    }
    case VLM_GETITEMHEIGHT:
      return to_list(s, LB_GETITEMHEIGHT);
    case VLM_INIT:
      return on_init(s);
    case VLM_SETTABSTOPS:
      return to_list(s, LB_SETTABSTOPS, wparam, lparam);
    case VLM_GETTOPITEM:
      // In key mode s->top is only an estimate for the thumb, so the key of row 0 is the answer.
      return VList_KeyMode(s) ? VList_RowValue(s, 0) : s->top;
    case VLM_SETTOPITEM:
      return on_set_top_item(s, static_cast<std::int32_t>(lparam));
    case VLM_GETHEXTENT:
      return to_list(s, LB_GETHORIZONTALEXTENT);
    case VLM_SETHEXTENT:
      return on_set_horizontal_extent(s, wparam);
    case VLM_REFRESH:
      return on_refresh(s);
    case VLM_GETPAGEROWS:
      return s->pageRows;
    case VLM_SCROLLDOWN:
      // wparam is added to pageRows: 0 moves a full page, and a negative value less than one. The
      // answer is 1 whether or not rows moved.
      VList_ScrollDown(s, static_cast<int>(wparam));
      return 1;
    case VLM_SCROLLUP:
      VList_ScrollUp(s, static_cast<int>(wparam));
      return 1;
    default:
      return 0;
  }
}

// ---- Keys, the scroll bar and the mouse ----

LRESULT key_rule(VListState* s, WORD key) {
  switch (key) {
    case VK_PRIOR:
      VList_PageUp(s);
      break;
    case VK_NEXT:
      VList_PageDown(s);
      break;
    case VK_END:
      VList_End(s);
      break;
    case VK_HOME:
      VList_Home(s);
      break;
    case VK_UP:
      VList_LineUp(s);
      break;
    case VK_DOWN:
      VList_LineDown(s);
      break;
    default:
      // Tells the list box to carry out its own action for the key.
      return -1;
  }
  tell_selection_changed(s);
  // Tells the list box that the key is fully handled; otherwise it would also move its selection
  // within the loaded rows.
  return -2;
}

LRESULT scroll_rule(VListState* s, WORD code, int position) {
  switch (code) {
    case SB_LINEUP:
      VList_LineUp(s);
      break;
    case SB_LINEDOWN:
      VList_LineDown(s);
      break;
    case SB_PAGEUP:
      VList_PageUp(s);
      break;
    case SB_PAGEDOWN:
      VList_PageDown(s);
      break;
    case SB_TOP:
      VList_Home(s);
      break;
    case SB_BOTTOM:
      VList_End(s);
      break;
    case SB_THUMBPOSITION: {
      // The two ends go to Home and End, so they reach the very first and last items without a
      // conversion from position to item.
      const int p = std::clamp(position, 0, kVListThumbMax);
      if (p == 0) {
        VList_Home(s);
      } else if (p == kVListThumbMax) {
        VList_End(s);
      } else if (VList_KeyMode(s)) {
        // Without a count a position cannot be turned into an index, so the engine fills the page
        // from the position itself.
        if (VList_FillAtPosition(s, p) != 0) return -1;
        VList_TrackSelection(s);
      } else {
        if (s->count <= 0) return -1;
        if (VList_FillFromItem(s, VList_ItemOfThumb(p, s->count, s->pageRows), 1) != 0) return -1;
        // The item now at the top becomes the current one.
        VList_SelectRow(s, 0);
        VList_TrackSelection(s);
      }
      break;
    }
    default:
      // Thumb tracking and the end of a scroll move nothing.
      return 1;
  }
  tell_selection_changed(s);
  return 1;
}

// The inner list is always created with LBS_NOTIFY, so the current item is tracked here even if
// the owner wants no notifications. Those it does want are sent on under the control's own id and
// window.
LRESULT on_inner_command(VListState* s, WPARAM wparam) {
  const WORD code = HIWORD(wparam);
  if (code == LBN_SELCHANGE) {
    VList_TrackSelection(s);
    // The user chose a row: the current item is selected again.
    s->flags &= static_cast<std::uint16_t>(~kVListFocusParked);
  } else if (code == LBN_SELCANCEL) {
    s->current = -1;
  }
  if (s->style & LBS_NOTIFY) {
    return SendMessage(s->owner, WM_COMMAND, command_param(s, code), window_param(s));
  }
  return 1;
}

// The inner list sends its owner-draw messages to the control. They are rewritten to name the
// control before they go on, so the owner never meets the inner list's id or window.
LRESULT pass_owner_draw(VListState* s, UINT message, LPARAM lparam) {
  const auto id = static_cast<UINT>(s->id);
  switch (message) {
    case WM_DRAWITEM: {
      auto* d = reinterpret_cast<DRAWITEMSTRUCT*>(lparam);
      d->CtlType = ODT_LISTBOX;
      d->CtlID = id;
      d->hwndItem = s->window;
      break;
    }
    case WM_MEASUREITEM: {
      auto* m = reinterpret_cast<MEASUREITEMSTRUCT*>(lparam);
      m->CtlType = ODT_LISTBOX;
      m->CtlID = id;
      const LRESULT answer = SendMessage(s->owner, message, id, lparam);
      // This can arrive while CreateWindowEx is still making the inner list, when s->list is null;
      // remeasure allows for that.
      if (m->itemHeight > 0) remeasure(s, static_cast<int>(m->itemHeight));
      return answer;
    }
    case WM_DELETEITEM: {
      auto* d = reinterpret_cast<DELETEITEMSTRUCT*>(lparam);
      d->CtlType = ODT_LISTBOX;
      d->CtlID = id;
      d->hwndItem = s->window;
      break;
    }
    case WM_COMPAREITEM: {
      auto* c = reinterpret_cast<COMPAREITEMSTRUCT*>(lparam);
      c->CtlType = ODT_LISTBOX;
      c->CtlID = id;
      c->hwndItem = s->window;
      break;
    }
    default:
      break;
  }
  return SendMessage(s->owner, message, id, lparam);
}

// Draws on the owner's surface, not the control's, so the control's screen rectangle is first
// mapped to the owner's client coordinates.
void paint_frame(VListState* s) {
  if (!(s->style & VLS_3DFRAME) || s->owner == nullptr) return;
  RECT frame{};
  GetWindowRect(s->window, &frame);
  POINT corners[2] = {{frame.left, frame.top}, {frame.right, frame.bottom}};
  MapWindowPoints(nullptr, s->owner, corners, 2);
  frame = RECT{corners[0].x, corners[0].y, corners[1].x, corners[1].y};
  HDC dc = GetDC(s->owner);
  Draw_FrameTwice(dc, &frame, kFrameLeft | kFrameTop | kFrameRight | kFrameBottom);
  ReleaseDC(s->owner, dc);
}

// ---- Creation and destruction ----

LRESULT on_nc_create(HWND window, WPARAM wparam, LPARAM lparam) {
  const auto* cs = reinterpret_cast<const CREATESTRUCT*>(lparam);
  auto* s = new (std::nothrow) VListState{};
  // Answering 0 to WM_NCCREATE makes the window's creation fail.
  if (s == nullptr) return 0;
  // Kept whole before the scroll bar bits are stripped from the window, because VList_Create still
  // reads WS_HSCROLL from it.
  s->style = static_cast<std::uint32_t>(cs->style);
  SetWindowLongPtr(window, 0, reinterpret_cast<LONG_PTR>(s));
  // The bars belong to the inner list.
  SetWindowLong(window, GWL_STYLE,
                static_cast<LONG>(static_cast<DWORD>(cs->style) & ~(WS_VSCROLL | WS_HSCROLL)));
  // Paired with the release in on_nc_destroy.
  Draw_Look3DAcquire();
  return DefWindowProc(window, WM_NCCREATE, wparam, lparam);
}

// Runs on the window's last message. The slot is overwritten after the delete so that anything
// still arriving cannot reach the freed state.
void on_nc_destroy(HWND window) {
  delete state_of(window);
  Draw_Look3DRelease();
  SetWindowLongPtr(window, 0, kDestroyedState);
}

LRESULT VList_ListBoxSubclassProc(HWND list, UINT message, WPARAM wparam, LPARAM lparam);

// Fills in the state, then creates the inner list and subclasses it. The owner, id and style must
// be set before CreateWindowEx, because the list can send messages to the control while it is
// being created.
LRESULT VList_Create(HWND window, const CREATESTRUCT* cs) {
  VListState* s = state_of(window);
  s->window = window;
  s->owner = cs->hwndParent;
  s->id = static_cast<std::int32_t>(reinterpret_cast<std::intptr_t>(cs->hMenu));
  s->instance = cs->hInstance;
  s->redrawLevel = 1;
  s->count = kVListCountNotAsked;
  s->current = -1;
  s->list = nullptr;
  s->flags = (s->style & VLS_KEYS) ? kVListKeyMode : 0;
  // An owner-drawn list without LBS_HASSTRINGS stores only a value for each row, so texts must
  // then come from the owner.
  if (!((s->style & LBS_OWNERDRAWFIXED) && !(s->style & LBS_HASSTRINGS))) {
    s->flags |= kVListRowsHaveText;
  }
  // Measured with the system font until WM_SETFONT brings another.
  s->rowHeight = text_height(window, nullptr);
  RECT client{};
  GetClientRect(window, &client);
  s->pageRows = static_cast<std::int32_t>(client.bottom / s->rowHeight);
  // Sorting or several columns would break the match between row and item, and multiple selection
  // the single current item. Frame and scroll bar styles are dropped as well; the bars are shown
  // by separate calls.
  const DWORD dropped = WS_BORDER | WS_THICKFRAME | WS_VSCROLL | WS_HSCROLL | LBS_SORT |
                        LBS_MULTIPLESEL | LBS_OWNERDRAWVARIABLE | LBS_MULTICOLUMN | VLS_KEYS |
                        VLS_3DFRAME;
  // The inner list shows whenever the control does.
  const DWORD inner = (s->style & ~dropped) | LBS_WANTKEYBOARDINPUT | LBS_NOINTEGRALHEIGHT |
                      LBS_NOTIFY | WS_CHILD | WS_VISIBLE;
  // LBS_WANTKEYBOARDINPUT makes the list send its keys to the control as WM_VKEYTOITEM, which is
  // how key_rule gets them. LBS_NOINTEGRALHEIGHT stops the list from resizing itself, as remeasure
  // already trims the control to whole rows.
  s->list = CreateWindowEx(0, "LISTBOX", "", inner, 0, 0, client.right, client.bottom, window,
                           reinterpret_cast<HMENU>(static_cast<std::intptr_t>(kVListInnerId)),
                           s->instance, nullptr);
  // -1 from WM_CREATE destroys the window, and the state is then freed at WM_NCDESTROY.
  if (s->list == nullptr) return -1;
  VList_RecomputePage(s);
  // The bars are shown from the start but stay disabled until there is something to scroll. A
  // horizontal bar takes height, so the page is recomputed after it.
  if (s->style & LBS_DISABLENOSCROLL) {
    ShowScrollBar(s->list, SB_VERT, TRUE);
    EnableScrollBar(s->list, SB_VERT, ESB_DISABLE_BOTH);
    if (s->style & WS_HSCROLL) {
      s->hBarShown = 1;
      ShowScrollBar(s->list, SB_HORZ, TRUE);
      EnableScrollBar(s->list, SB_HORZ, ESB_DISABLE_BOTH);
      VList_RecomputePage(s);
    }
  }
  // Saved before the procedure is replaced, since the subclass passes messages on through it.
  s->listProc = reinterpret_cast<WNDPROC>(GetWindowLongPtr(s->list, GWLP_WNDPROC));
  SetWindowLongPtr(s->list, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&VList_ListBoxSubclassProc));
  return 0;
}

// The inner list never searches by typed letters and never scrolls by itself; it tells the
// control when it gains or loses the focus.
LRESULT VList_ListBoxSubclassProc(HWND list, UINT message, WPARAM wparam, LPARAM lparam) {
  HWND control = GetParent(list);
  VListState* s = control != nullptr ? state_of(control) : nullptr;
  if (s == nullptr || s->listProc == nullptr) return DefWindowProc(list, message, wparam, lparam);
  switch (message) {
    case WM_CHAR:
      return 0;
    // The control loads other items into the page instead; the list holds only the loaded rows.
    case WM_VSCROLL:
      return SendMessage(control, WM_VSCROLL, wparam, lparam);
    // The control scrolls the page first, then the list box does its own work for the timer.
    case WM_SYSTIMER:
      SendMessage(control, WM_SYSTIMER, wparam, lparam);
      break;
    case WM_SETFOCUS:
      s->flags |= kVListHasFocus;
      break;
    case WM_KILLFOCUS:
      // The focus left the list for another window than the control: the control no longer
      // has it, and parking must not take it back.
      if (reinterpret_cast<HWND>(wparam) != control) {
        s->flags &= static_cast<std::uint16_t>(~kVListHasFocus);
      }
      break;
    default:
      break;
  }
  return CallWindowProc(s->listProc, list, message, wparam, lparam);
}

// Callers' messages are tested first, then list box messages, then the standard ones. The range
// test needs VLM_RELOAD to stay the lowest caller message and VLM_SCROLLUP the highest.
LRESULT dispatch(HWND window, VListState* s, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message >= VLM_RELOAD && message <= VLM_SCROLLUP) {
    return caller_message(s, message, wparam, lparam);
  }
  // List-box messages are the inner list's.
  if (message >= LB_ADDSTRING && message <= 0x01AF) {
    return to_list(s, message, wparam, lparam);
  }
  switch (message) {
    case WM_CREATE:
      return VList_Create(window, reinterpret_cast<const CREATESTRUCT*>(lparam));
    case WM_SIZE:
      // Skips a size with no area, and sizes that arrive before the inner list exists.
      if (LOWORD(lparam) != 0 && HIWORD(lparam) != 0 && s->list != nullptr) {
        remeasure(s, 0);
        return 1;
      }
      return 0;
    case WM_SETFOCUS:
      s->flags |= kVListHasFocus;
      // The inner list gets the focus only while the current item is on the page. Otherwise the
      // control keeps it, marked as parked, until VList_SelectRow shows the current item again.
      if (!(s->flags & kVListFocusParked)) {
        if (s->current != -1 && VList_RowOfItem(s, s->current) >= 0) {
          SetFocus(s->list);
        } else {
          s->flags |= kVListFocusParked;
        }
      }
      return 0;
    case WM_KILLFOCUS:
      // Handing the focus to the inner list does not count as losing it.
      if (reinterpret_cast<HWND>(wparam) != s->list) {
        s->flags &= static_cast<std::uint16_t>(~kVListHasFocus);
      }
      return 0;
    case WM_ENABLE:
      InvalidateRect(window, nullptr, TRUE);
      if (s->list != nullptr) EnableWindow(s->list, wparam != 0);
      return 0;
    case WM_SETREDRAW:
      if (wparam != 0) {
        VList_RedrawOn(s);
      } else {
        VList_RedrawOff(s);
      }
      return 0;
    case WM_PAINT: {
      // The default painting comes first, so the frame is drawn over its result.
      const LRESULT result = DefWindowProc(window, message, wparam, lparam);
      paint_frame(s);
      return result;
    }
    case WM_ERASEBKGND:
      // Claims the background as erased; the inner list covers the client area and paints it.
      return 1;
    case WM_SETFONT:
      s->font = reinterpret_cast<HFONT>(wparam);
      // The list gets the font before remeasure, which reads the item height or text height from
      // it.
      if (s->list != nullptr) to_list(s, WM_SETFONT, wparam, FALSE);
      remeasure(s, 0);
      if (LOWORD(lparam) != 0) InvalidateRect(window, nullptr, TRUE);
      return 0;
    case WM_GETFONT:
      return reinterpret_cast<LRESULT>(s->font);
    case WM_GETDLGCODE:
      // Keeps a dialog from taking the arrow keys and typed characters for itself.
      return DLGC_WANTARROWS | DLGC_WANTCHARS;
    case WM_DRAWITEM:
    case WM_MEASUREITEM:
    case WM_DELETEITEM:
    case WM_COMPAREITEM:
      return pass_owner_draw(s, message, lparam);
    case WM_VKEYTOITEM:
      // An owner that asked for keyboard input sees the key first; only its answer of -1 lets the
      // control's own rule run.
      if (s->style & LBS_WANTKEYBOARDINPUT) {
        const LRESULT answer = SendMessage(s->owner, WM_VKEYTOITEM, wparam, window_param(s));
        if (answer != -1) return answer;
      }
      return key_rule(s, LOWORD(wparam));
    case WM_CHARTOITEM:
      if (s->style & LBS_WANTKEYBOARDINPUT) {
        return SendMessage(s->owner, WM_CHARTOITEM, wparam, window_param(s));
      }
      return -1;
    case WM_COMMAND:
      if (reinterpret_cast<HWND>(lparam) == s->list) return on_inner_command(s, wparam);
      return DefWindowProc(window, message, wparam, lparam);
    case WM_VSCROLL:
      return scroll_rule(s, LOWORD(wparam), HIWORD(wparam));
    case WM_SYSTIMER: {
      // While the user drags at an edge, the selected row decides the direction: the last row of
      // the page scrolls down, row 0 scrolls up. The test for row >= 0 matters when pageRows is 0,
      // as no selection (-1) would then equal pageRows - 1.
      const LRESULT row = to_list(s, LB_GETCURSEL);
      if (row >= 0 && row == s->pageRows - 1) {
        VList_ScrollDownOne(s);
        VList_TrackSelection(s);
      } else if (row == 0) {
        VList_ScrollUpOne(s);
        VList_TrackSelection(s);
      }
      return 0;
    }
    case WM_RBUTTONDOWN:
      Aq_record_feature("Rt Mouse Click");
      [[fallthrough]];
    case WM_KEYDOWN:
    case WM_LBUTTONDOWN:
    case WM_MBUTTONDOWN:
      // The mouse coordinates need no change, because the inner list sits at 0, 0 in the control.
      if (s->list != nullptr) {
        SetFocus(s->list);
        to_list(s, message, wparam, lparam);
      }
      return 1;
    default:
      return DefWindowProc(window, message, wparam, lparam);
  }
}

}  // namespace

ATOM VList_Register(HINSTANCE instance) {
  // Later calls return the first atom, and their instance is ignored.
  if (registered_atom != 0) return registered_atom;
  WNDCLASS wc{};
  wc.style = CS_GLOBALCLASS | CS_PARENTDC | CS_DBLCLKS;
  wc.lpfnWndProc = VList_WndProc;
  // Room for one pointer, the state slot at offset 0; Windows sets it to 0 for a new window.
  wc.cbWndExtra = static_cast<int>(sizeof(void*));
  wc.hInstance = instance;
  wc.hCursor = LoadCursor(nullptr, IDC_ARROW);
  wc.hbrBackground = reinterpret_cast<HBRUSH>(static_cast<std::intptr_t>(COLOR_WINDOW + 1));
  wc.lpszClassName = Label(kLabelVListClass);
  registered_atom = RegisterClass(&wc);
  registered_instance = instance;
  return registered_atom;
}

void VList_Unregister() {
  if (registered_atom == 0) return;
  UnregisterClass(Label(kLabelVListClass), registered_instance);
  // Cleared so that VList_Register can register the class again.
  registered_atom = 0;
  registered_instance = nullptr;
}

// Sorts messages by the window's stage of life. WM_NCCREATE comes first because it creates the
// state; after that the slot tells whether there is no state yet, a live one or a deleted one.
// Only a live state reaches dispatch.
LRESULT VList_WndProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == WM_NCCREATE) return on_nc_create(window, wparam, lparam);
  const LONG_PTR value = GetWindowLongPtr(window, 0);
  if (value == kDestroyedState) return 0;
  // Windows sends some messages, such as WM_GETMINMAXINFO, before WM_NCCREATE.
  if (value == 0) return DefWindowProc(window, message, wparam, lparam);
  auto* s = reinterpret_cast<VListState*>(value);
  if (message == WM_NCDESTROY) {
    on_nc_destroy(window);
    return DefWindowProc(window, message, wparam, lparam);
  }
  return dispatch(window, s, message, wparam, lparam);
}
