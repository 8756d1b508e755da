// The menu loop: pop-up menus shown by TrackPopupMenu and the menu bar opened by the keyboard or
// the mouse, followed until the user chooses an item or cancels.
//
// The loop is a modal loop (message-filter code MSGF_MENU) that takes every key and mouse
// message for itself while the mouse is captured by a hidden window of the menu class; painting
// and timers go on as usual. One tracker runs at a time.
//
// States: the bar alone (an item of the bar selected, nothing open), or a stack of open pop-ups
// (levels), the first opened from the bar or by TrackPopupMenu, each later one from the selected
// item of the one before. The loop ends with an item chosen, or cancelled (Escape past the last
// level, a click outside every menu, the capture taken away, EndMenu, or WM_QUIT).
#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "platform/win/focus.h"
#include "platform/win/hook.h"
#include "platform/win/input.h"
#include "platform/win/menu.h"
#include "platform/win/menu_internal.h"
#include "platform/win/message_box.h"
#include "platform/win/message_queue.h"
#include "platform/win/mnemonic.h"
#include "platform/win/paint.h"
#include "platform/win/rect.h"
#include "platform/win/system_metrics.h"
#include "platform/win/window.h"

namespace {

class MenuTracker;
// Set for the lifetime of one tracker object. The entry points below refuse to start while it is
// non-null, so an owner that opens a menu from a handler called by the loop gets nothing instead
// of a second loop inside the first.
MenuTracker* active_tracker = nullptr;

// One run of the menu loop, from the first notification to the last. The order is construct,
// start_popup or start_bar, run(), which pumps messages through handle() until done() and then
// calls leave(), then read chosen() and chosen_id() before destruction. Owner handlers run inside
// nearly every step and may destroy the owner, a menu or a window, which is why handles are looked
// up again after a SendMessage instead of keeping pointers across it.
class MenuTracker {
 public:
  MenuTracker(HWND owner, UINT flags, bool popup_call)
      : owner_(owner), flags_(flags), popup_call_(popup_call) {
    // TPM_NONOTIFY silences the menu messages (WM_INITMENU, WM_INITMENUPOPUP, WM_UNINITMENUPOPUP,
    // WM_MENUCHAR and the WM_MENUSELECT of each selection). The enter and exit loop messages do
    // not depend on it.
    notify_ = !(flags & TPM_NONOTIFY);
    // Zero-sized and never shown: it exists to hold the mouse capture and to receive EndMenu's
    // wake-up. Should creation fail, enter() sees the null handle and ends the loop before it
    // begins.
    capture_ = CreateWindowEx(WS_EX_TOOLWINDOW | WS_EX_NOACTIVATE, "#32768", "", WS_POPUP, 0, 0, 0,
                              0, owner, nullptr, nullptr, nullptr);
    previous_ = active_tracker;
    active_tracker = this;
  }
  // After leave() the levels are already gone, so the first steps do nothing. The capture is
  // released only when it is still this tracker's, so a window that took it and thereby cancelled
  // the menu keeps it.
  ~MenuTracker() {
    while (!levels_.empty()) close_top();
    if (bar_window_ != nullptr && IsWindow(bar_window_)) menu_bar_select(bar_window_, -1);
    if (GetCapture() == capture_) ReleaseCapture();
    if (IsWindow(capture_)) DestroyWindow(capture_);
    active_tracker = previous_;
  }
  MenuTracker(const MenuTracker&) = delete;
  MenuTracker& operator=(const MenuTracker&) = delete;

  // ---- Starting ----

  void start_popup(HMENU menu, int x, int y, const TPMPARAMS* params) {
    // enter() may set done_ when the owner's handlers destroyed the owner or the menu, so it has
    // to be checked before a pop-up is opened.
    enter(menu);
    if (done_) return;
    open_popup(menu, 0, x, y, params, flags_);
  }

  // Three ways in. A mouse press opens the item under `screen` and ends at once when there is
  // none; a letter selects the first item and then acts as if typed, ending when neither an item
  // nor the owner answers it; otherwise the first item is selected with nothing open.
  void start_bar(HWND window, bool by_mouse, char letter, POINT screen) {
    bar_window_ = window;
    bar_menu_ = GetMenu(window);
    enter(bar_menu_);
    if (done_) return;
    if (by_mouse) {
      // Lets mouse_move open pop-ups while sliding along the bar even when the current item opened
      // none, such as a greyed one. After a keyboard start, moving over the bar has no effect
      // until a pop-up is open or the bar is clicked.
      by_mouse_ = true;
      const int at = bar_item_at(screen);
      if (at < 0) {
        done_ = true;
        return;
      }
      select_bar(at);
      open_bar_popup(false);
    } else if (letter != 0) {
      select_bar(first_selectable(bar_menu_, 0, +1));
      if (!menu_char(letter)) done_ = true;
    } else {
      select_bar(first_selectable(bar_menu_, 0, +1));
    }
  }

  // ---- Running ----

  bool done() {
    // The capture taken by another window cancels the menu, as a click elsewhere would.
    if (!done_ && GetCapture() != capture_) done_ = true;
    // Once true it stays true, since nothing sets done_ back to false.
    return done_;
  }
  void cancel() { done_ = true; }

  // Answers true for the messages the loop takes for itself.
  bool handle(MSG& msg) {
    // msg.pt is used for the mouse instead of lParam because hit testing works in screen
    // coordinates across several windows, while lParam is relative to the window that got the
    // message.
    switch (msg.message) {
      case WM_KEYDOWN:
      case WM_SYSKEYDOWN:
        // Only keys that key() does not know are translated. The resulting WM_CHAR or WM_SYSCHAR
        // comes back here and reaches menu_char; translating Enter or Escape as well would look
        // them up as mnemonics and beep.
        if (!key(static_cast<UINT>(msg.wParam))) TranslateMessage(&msg);
        return true;
      case WM_KEYUP:
      case WM_SYSKEYUP:
        // Swallowed so that the window with the focus does not see releases of keys whose presses
        // the menu took.
        return true;
      case WM_CHAR:
      case WM_SYSCHAR:
        if (!menu_char(static_cast<char>(msg.wParam))) MessageBeep(0);
        return true;
      case WM_MOUSEMOVE:
        mouse_move(msg.pt);
        return true;
      case WM_LBUTTONDOWN:
      case WM_RBUTTONDOWN:
      case WM_MBUTTONDOWN:
      case WM_LBUTTONDBLCLK:
      case WM_RBUTTONDBLCLK:
      case WM_MBUTTONDBLCLK:
        button_down(msg.pt);
        return true;
      case WM_LBUTTONUP:
      case WM_RBUTTONUP:
      case WM_MBUTTONUP:
        button_up(msg.pt, msg.message);
        return true;
      default:
        // Non-client mouse messages and the wheel are dropped, so nothing beneath the menu reacts
        // to them. Everything else answers false and is left to the modal loop to dispatch.
        return (msg.message >= WM_NCMOUSEMOVE && msg.message <= WM_NCMBUTTONDBLCLK) ||
               msg.message == WM_MOUSEWHEEL;
    }
  }

  HWND idle_source() const { return levels_.empty() ? capture_ : levels_.front().window; }
  HWND capture() const { return capture_; }
  bool chosen() const { return chosen_; }
  UINT chosen_id() const { return chosen_id_; }

  // Says goodbye to the owner: the selection is gone and the loop is over.
  void leave() {
    while (!levels_.empty()) close_top();
    // The bar's highlight is cleared after the pop-ups close and before the owner hears that the
    // loop is over, so its WM_EXITMENULOOP handler finds the bar idle.
    if (bar_window_ != nullptr && IsWindow(bar_window_)) menu_bar_select(bar_window_, -1);
    if (entered_ && IsWindow(owner_)) {
      // Flags of 0xFFFF with a null menu are the documented form of WM_MENUSELECT for a closed
      // menu; owners use it to clear a status line.
      SendMessage(owner_, WM_MENUSELECT, MAKEWPARAM(0, 0xFFFF), 0);
      SendMessage(owner_, WM_EXITMENULOOP, popup_call_ ? TRUE : FALSE, 0);
    }
  }

 private:
  struct Level {
    HMENU menu;
    HWND window;
  };

  // Announces the loop, then takes the capture. The owner commonly fills or changes its menu in
  // WM_INITMENU, so owner and menu are checked only after both messages have returned.
  void enter(HMENU menu) {
    entered_ = true;
    SendMessage(owner_, WM_ENTERMENULOOP, popup_call_ ? TRUE : FALSE, 0);
    if (notify_ && IsWindow(owner_)) {
      SendMessage(owner_, WM_INITMENU, reinterpret_cast<WPARAM>(menu), 0);
    }
    if (!IsWindow(owner_) || menu_get(menu) == nullptr || capture_ == nullptr) {
      done_ = true;
      return;
    }
    // Comes last because done() reads a capture held by any other window as a cancel. A capture
    // that a handler took during the messages above is simply replaced.
    SetCapture(capture_);
  }

  // ---- Levels ----

  static int first_selectable(HMENU menu, int from, int step) {
    // Searches the items in a circle from `from` in the direction of `step`, skipping separators
    // but not greyed items; answers −1 when there is no menu or nothing but separators.
    Menu* m = menu_get(menu);
    if (m == nullptr || m->items.empty()) return -1;
    const int n = static_cast<int>(m->items.size());
    for (int k = 0; k < n; ++k) {
      // The double remainder keeps the index in range for negative values. With 5 items, from −1
      // and step −1 give 4, then 3, so −1 means "from the end"; from 5 with step +1 wraps to 0.
      const int i = ((from + step * k) % n + n) % n;
      if (!menu_item_is_separator(m->items[static_cast<std::size_t>(i)])) return i;
    }
    return -1;
  }

  // The keyboard acts on the deepest open pop-up, or on the bar when none is open.
  HMENU current_menu() const { return levels_.empty() ? bar_menu_ : levels_.back().menu; }
  int current_selection() const {
    return levels_.empty() ? menu_bar_selection(bar_window_)
                           : menu_popup_window_selection(levels_.back().window);
  }

  // Called only after the highlight has changed. Type and state bits share the low word with the
  // MF_ flags added here.
  void tell_selection(HMENU menu, int position, bool mouse) {
    if (!notify_ || !IsWindow(owner_)) return;
    const MenuItem* it = menu_find_item(menu, static_cast<UINT>(position), MF_BYPOSITION);
    if (it == nullptr) return;
    const UINT flags = ((it->type | it->state) & 0xFFFF) | MF_HILITE |
                       (mouse ? MF_MOUSESELECT : 0) | (it->submenu != nullptr ? MF_POPUP : 0);
    // An item that opens a submenu is reported by its position, as WM_MENUSELECT defines it, and
    // any other by its command id. MF_POPUP in the flags tells the owner which of the two it got.
    const UINT id = it->submenu != nullptr ? static_cast<UINT>(position) : it->id;
    SendMessage(owner_, WM_MENUSELECT, MAKEWPARAM(static_cast<int>(id), static_cast<int>(flags)),
                reinterpret_cast<LPARAM>(menu));
  }

  // Closes everything deeper than `level` first, even when the selection stays the same: with
  // three levels open, selecting in level 0 closes two. A position of −1 clears the highlight
  // without a WM_MENUSELECT.
  void select_in(std::size_t level, int position, bool mouse = false) {
    while (levels_.size() > level + 1) close_top();
    if (level >= levels_.size()) return;
    if (menu_popup_window_selection(levels_[level].window) == position) return;
    menu_popup_window_select(levels_[level].window, position);
    if (position >= 0) tell_selection(levels_[level].menu, position, mouse);
  }

  void select_bar(int position, bool mouse = false) {
    // Leaving early for the current item keeps its open pop-up. A real change closes every level,
    // since they all hang from the old item.
    if (bar_window_ == nullptr || position == menu_bar_selection(bar_window_)) return;
    while (!levels_.empty()) close_top();
    menu_bar_select(bar_window_, position);
    if (position >= 0) tell_selection(bar_menu_, position, mouse);
  }

  // Shows `menu` as a new level at (x, y), kept on the screen.
  void open_popup(HMENU menu, int index, int x, int y, const TPMPARAMS* params, UINT align) {
    // Sent before the layout so that the owner can add, grey or remove items in its handler and
    // have the pop-up measured with the result.
    if (notify_ && IsWindow(owner_)) {
      SendMessage(owner_, WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(menu), MAKELPARAM(index, 0));
    }
    if (done_ || !IsWindow(owner_) || menu_get(menu) == nullptr) {
      // A submenu that died is just not opened while other levels remain. With no level open there
      // is nothing to show, so the loop ends.
      if (menu_get(menu) == nullptr) done_ = done_ || levels_.empty();
      return;
    }
    menu_layout_popup(menu, owner_);
    // Looked up again because laying out owner-drawn items sends WM_MEASUREITEM, whose handler may
    // destroy the menu.
    Menu* m = menu_get(menu);
    if (m == nullptr) return;
    const int w = m->size.cx;
    const int h = m->size.cy;
    // Without any of these flags (x, y) is the top left corner. For a menu 100 wide at x = 200,
    // centring gives 150 and right alignment 100.
    if (align & TPM_CENTERALIGN) x -= w / 2;
    if (align & TPM_RIGHTALIGN) x -= w;
    if (align & TPM_VCENTERALIGN) y -= h / 2;
    if (align & TPM_BOTTOMALIGN) y -= h;
    const int sw = GetSystemMetrics(SM_CXSCREEN);
    const int sh = GetSystemMetrics(SM_CYSCREEN);
    if (params != nullptr && params->cbSize >= sizeof(TPMPARAMS)) {
      // Below the excluded rectangle when it fits there, else above it.
      const RECT& ex = params->rcExclude;
      // Tested with the aligned position, before clamping to the screen. With a screen 600 high
      // and a menu 100 high, an excluded rectangle from 10 to 40 moves an overlapping menu to y =
      // 40; one from 550 to 580 leaves no room below (680 > 600), so it goes to 450.
      const RECT menu_rect{x, y, x + w, y + h};
      RECT overlap{};
      if (IntersectRect(&overlap, &menu_rect, &ex))
        y = ex.bottom + h <= sh ? ex.bottom : ex.top - h;
    }
    // The limit of 0 is applied last, so a menu larger than the screen still shows its top left
    // corner. On a screen 800 wide, a menu 100 wide asked for at 750 lands at 700.
    x = std::max(0, std::min(x, sw - w));
    y = std::max(0, std::min(y, sh - h));
    HWND popup = menu_popup_window_create(menu, owner_, x, y);
    if (popup == nullptr) return;
    levels_.push_back(Level{menu, popup});
    // Shown without activation, so the owner keeps its active title bar while the menu is open.
    ShowWindow(popup, SW_SHOWNA);
  }

  // Needs at least one open level. The level leaves the stack before its window is destroyed and
  // the owner is told, so handlers that run during those calls do not find a level whose window is
  // going.
  void close_top() {
    Level top = levels_.back();
    levels_.pop_back();
    if (IsWindow(top.window)) DestroyWindow(top.window);
    if (notify_ && IsWindow(owner_)) {
      SendMessage(owner_, WM_UNINITMENUPOPUP, reinterpret_cast<WPARAM>(top.menu), 0);
    }
  }

  // Opens the submenu of the selected item of the top level, to its right (or its left when
  // there is no room).
  void open_submenu(bool select_first) {
    if (levels_.empty()) return;
    // A copy, because open_popup appends to levels_ and may move its storage; a reference would
    // dangle afterwards.
    const Level top = levels_.back();
    const int sel = menu_popup_window_selection(top.window);
    // With nothing selected, −1 becomes a huge position that matches no item, and the null answer
    // ends the call.
    const MenuItem* it = menu_find_item(top.menu, static_cast<UINT>(sel), MF_BYPOSITION);
    if (it == nullptr || it->submenu == nullptr || !menu_item_enabled(*it)) return;
    // The handle and the rectangle are copied out now, since the owner's WM_INITMENUPOPUP handler
    // inside open_popup may change the items and leave `it` dangling.
    const HMENU sub = it->submenu;
    RECT wr{};
    GetWindowRect(top.window, &wr);
    const RECT ir = it->rect;
    open_popup(sub, sel, wr.left + ir.right - 3, wr.top + ir.top - 3, nullptr, 0);
    // open_popup reports no failure, so finding `sub` on top is how success is recognised.
    if (levels_.size() >= 2 && levels_.back().menu == sub) {
      RECT sr{};
      GetWindowRect(levels_.back().window, &sr);
      // open_popup clamps to the screen, so a smaller left edge than the one asked for means there
      // was no room. Parent at 600 with item right edge 150 asks for 747; a submenu 120 wide on an
      // 800 screen is clamped to 680 and so moves to 600 − 120 + 3 = 483, overlapping the parent
      // by the same 3 pixels on the other side.
      if (sr.left < wr.left + ir.right - 3) {
        // Pushed back by the screen's edge: put it on the left of its parent instead.
        SetWindowPos(levels_.back().window, nullptr,
                     std::max<int>(0, wr.left - (sr.right - sr.left) + 3), sr.top, 0, 0,
                     SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
      }
      if (select_first) select_in(levels_.size() - 1, first_selectable(sub, 0, +1));
    }
  }

  // Acts on the selected bar item: one with a submenu drops it directly below the bar, an enabled
  // one without is a command and is chosen at once.
  void open_bar_popup(bool select_first) {
    const int sel = menu_bar_selection(bar_window_);
    const MenuItem* it = menu_find_item(bar_menu_, static_cast<UINT>(sel), MF_BYPOSITION);
    if (it == nullptr) return;
    if (it->submenu == nullptr) {
      if (menu_item_enabled(*it)) choose(*it);
      return;
    }
    if (!menu_item_enabled(*it)) return;
    const HMENU sub = it->submenu;
    const RECT bar = menu_bar_screen_rect(bar_window_);
    RECT wr{};
    GetWindowRect(bar_window_, &wr);
    // Bar item rectangles are relative to the window's top left corner, not its client area, hence
    // the window rectangle for x.
    open_popup(sub, sel, wr.left + it->rect.left, bar.bottom, nullptr, 0);
    if (select_first && !levels_.empty() && levels_.back().menu == sub) {
      select_in(0, first_selectable(sub, 0, +1));
    }
  }

  // Stores the id rather than the item, which may no longer exist when the caller reads the result
  // after the loop.
  void choose(const MenuItem& item) {
    chosen_ = true;
    chosen_id_ = item.id;
    done_ = true;
  }

  // Acts on an item as Enter does: a submenu opens, an enabled command is chosen.
  void execute(int position) {
    // With no pop-up open the position refers to the bar; otherwise it refers to the deepest
    // level.
    if (levels_.empty()) {
      select_bar(position);
      open_bar_popup(true);
      return;
    }
    select_in(levels_.size() - 1, position);
    const MenuItem* it =
        menu_find_item(levels_.back().menu, static_cast<UINT>(position), MF_BYPOSITION);
    if (it == nullptr) return;
    if (it->submenu != nullptr) {
      open_submenu(true);
    } else if (menu_item_enabled(*it)) {
      choose(*it);
    }
  }

  // ---- Keyboard ----

  // Answers true when the key was a menu key.
  bool key(UINT vk) {
    // Taken before any key acts: Escape below has to know whether a pop-up was open when the key
    // arrived, not after closing it.
    const bool bar_only = levels_.empty();
    switch (vk) {
      case VK_UP:
      case VK_DOWN: {
        if (bar_only) {
          if (bar_window_ == nullptr) return true;
          // From the bar alone, Down opens the pop-up on its first selectable item and Up on its
          // last.
          open_bar_popup(false);
          if (!levels_.empty()) {
            select_in(0, first_selectable(levels_[0].menu, vk == VK_DOWN ? 0 : -1,
                                          vk == VK_DOWN ? +1 : -1));
          }
          return true;
        }
        const int sel = current_selection();
        const int step = vk == VK_DOWN ? +1 : -1;
        // With nothing selected, Down starts at the first item and Up at the last; otherwise the
        // search starts one past the selection, and first_selectable wraps it at either end.
        const int from = sel < 0 ? (step > 0 ? 0 : -1) : sel + step;
        select_in(levels_.size() - 1, first_selectable(current_menu(), from, step));
        return true;
      }
      case VK_HOME:
      case VK_END:
        if (!bar_only) {
          select_in(levels_.size() - 1, first_selectable(current_menu(), vk == VK_HOME ? 0 : -1,
                                                         vk == VK_HOME ? 1 : -1));
        }
        return true;
      case VK_RIGHT: {
        if (!bar_only) {
          const MenuItem* it =
              menu_find_item(current_menu(), static_cast<UINT>(current_selection()), MF_BYPOSITION);
          // Right goes into an enabled submenu when there is one; from any other item, at any
          // depth, it moves on to the next item of the bar. For TrackPopupMenu there is no bar and
          // move_bar does nothing.
          if (it != nullptr && it->submenu != nullptr && menu_item_enabled(*it)) {
            open_submenu(true);
            return true;
          }
        }
        move_bar(+1);
        return true;
      }
      case VK_LEFT:
        // Left closes a submenu and returns to its parent. From the first level it moves along the
        // bar instead.
        if (levels_.size() > 1) {
          close_top();
        } else {
          move_bar(-1);
        }
        return true;
      case VK_RETURN:
        if (bar_only) {
          if (bar_window_ != nullptr) open_bar_popup(true);
        } else if (current_selection() >= 0) {
          execute(current_selection());
        }
        return true;
      case VK_ESCAPE:
        if (!levels_.empty()) close_top();
        // One Escape goes back one step. Closing the last pop-up of a bar leaves the bar selected,
        // as bar_only was false, and the next Escape ends the loop; without a bar, closing the
        // last pop-up ends it at once.
        if (levels_.empty() && (bar_window_ == nullptr || bar_only)) done_ = true;
        return true;
      case VK_MENU:
      case VK_F10:
        done_ = true;
        return true;
      default:
        return false;
    }
  }

  // The next or previous bar item, with its pop-up open when one was open.
  void move_bar(int step) {
    if (bar_window_ == nullptr) return;
    // Has to be read first, because select_bar closes every pop-up.
    const bool was_open = !levels_.empty();
    const int sel = menu_bar_selection(bar_window_);
    select_bar(first_selectable(bar_menu_, sel + step, step));
    if (was_open) open_bar_popup(true);
  }

  // A letter: the item with that mnemonic (the next of several), or the owner's answer.
  bool menu_char(char c) {
    const HMENU menu = current_menu();
    Menu* m = menu_get(menu);
    if (m == nullptr) return false;
    const int n = static_cast<int>(m->items.size());
    const int sel = current_selection();
    std::vector<int> matches;
    // Starts behind the selection and reaches the selected item last: with 4 items and item 2
    // selected the order is 3, 0, 1, 2. Typing a shared letter repeatedly therefore cycles through
    // its items. An empty menu never enters the loop, so there is no remainder by zero.
    for (int k = 1; k <= n; ++k) {
      const int i = ((sel < 0 ? -1 : sel) + k) % n;
      const MenuItem& it = m->items[static_cast<std::size_t>(i)];
      if (!menu_item_is_separator(it) && mnemonic_matches(it.text, c)) matches.push_back(i);
    }
    // A unique match acts at once, as Enter would. Several matches only move the selection, and
    // the user confirms with Enter.
    if (matches.size() == 1) {
      execute(matches[0]);
      return true;
    }
    if (matches.size() > 1) {
      if (levels_.empty()) {
        select_bar(matches[0]);
      } else {
        select_in(levels_.size() - 1, matches[0]);
      }
      return true;
    }
    if (!notify_ || !IsWindow(owner_)) return false;
    // No item matched, so the owner decides: the high word of its answer says what to do and the
    // low word names an item by position. Any other answer returns false, which makes handle()
    // beep.
    const LRESULT answer = SendMessage(
        owner_, WM_MENUCHAR, MAKEWPARAM(static_cast<BYTE>(c), levels_.empty() ? 0 : MF_POPUP),
        reinterpret_cast<LPARAM>(menu));
    switch (HIWORD(answer)) {
      case MNC_CLOSE:
        done_ = true;
        return true;
      case MNC_EXECUTE:
        execute(LOWORD(answer));
        return true;
      case MNC_SELECT:
        if (levels_.empty()) {
          select_bar(LOWORD(answer));
        } else {
          select_in(levels_.size() - 1, LOWORD(answer));
        }
        return true;
      default:
        return false;
    }
  }

  // ---- Mouse ----

  // The level and item under a screen point; level −1 for the bar, −2 for nothing.
  std::pair<int, int> hit(POINT pt) const {
    // Deepest level first, because a submenu overlaps its parent and lies on top of it.
    for (std::size_t l = levels_.size(); l-- > 0;) {
      RECT wr{};
      GetWindowRect(levels_[l].window, &wr);
      if (!PtInRect(&wr, pt)) continue;
      Menu* m = menu_get(levels_[l].menu);
      const POINT p{pt.x - wr.left, pt.y - wr.top};
      if (m != nullptr) {
        for (std::size_t i = 0; i < m->items.size(); ++i) {
          if (PtInRect(&m->items[i].rect, p)) {
            return {static_cast<int>(l), static_cast<int>(i)};
          }
        }
      }
      // Inside the pop-up but on no item, such as its border. Reported as this level with item −1,
      // so that a click there does not count as outside and cancel the menu.
      return {static_cast<int>(l), -1};
    }
    const int at = bar_item_at(pt);
    if (at >= 0) return {-1, at};
    return {-2, -1};
  }

  int bar_item_at(POINT pt) const {
    if (bar_window_ == nullptr) return -1;
    // Tested against the whole bar first; the items are then compared in window coordinates, the
    // same system their rectangles use.
    const RECT bar = menu_bar_screen_rect(bar_window_);
    if (!PtInRect(&bar, pt)) return -1;
    Menu* m = menu_get(bar_menu_);
    if (m == nullptr) return -1;
    RECT wr{};
    GetWindowRect(bar_window_, &wr);
    const POINT p{pt.x - wr.left, pt.y - wr.top};
    for (std::size_t i = 0; i < m->items.size(); ++i) {
      if (PtInRect(&m->items[i].rect, p)) return static_cast<int>(i);
    }
    return -1;
  }

  void mouse_move(POINT pt) {
    const auto [level, item] = hit(pt);
    if (level == -1) {
      // Sliding along the bar moves the open pop-up with the pointer.
      if (item != menu_bar_selection(bar_window_) && (!levels_.empty() || by_mouse_)) {
        select_bar(item, true);
        open_bar_popup(false);
      }
      return;
    }
    // Off every item the selection stays as it is, so an open submenu survives the pointer
    // crossing a border or leaving the menus.
    if (level < 0 || item < 0) return;
    const std::size_t l = static_cast<std::size_t>(level);
    const bool same = menu_popup_window_selection(levels_[l].window) == item;
    // Without this, select_in would close the submenu and the code below reopen it on each
    // movement over its parent item.
    if (same && levels_.size() > l + 1) return;  // its submenu is already open
    select_in(l, item, true);
    const MenuItem* it = menu_find_item(levels_[l].menu, static_cast<UINT>(item), MF_BYPOSITION);
    if (it != nullptr && it->submenu != nullptr) open_submenu(false);
  }

  void button_down(POINT pt) {
    const auto [level, item] = hit(pt);
    if (level == -2) {
      done_ = true;  // a click outside every menu cancels it
      return;
    }
    if (level == -1) {
      // Only with a pop-up open; clicking a selected bar item that has nothing open opens it below
      // instead.
      if (item == menu_bar_selection(bar_window_) && !levels_.empty()) {
        done_ = true;  // the open item of the bar clicked again closes the menu
        return;
      }
      by_mouse_ = true;
      select_bar(item, true);
      open_bar_popup(false);
      return;
    }
    // Pressing on an item only selects it or opens its submenu. The choice is made on release, so
    // the user can press, drag to another item and let go there.
    mouse_move(pt);
  }

  void button_up(POINT pt, UINT message) {
    // TrackPopupMenu accepts the right button only with TPM_RIGHTBUTTON. In a menu bar's loop its
    // release chooses like the left one.
    if (message == WM_RBUTTONUP && popup_call_ && !(flags_ & TPM_RIGHTBUTTON)) return;
    if (message == WM_MBUTTONUP) return;
    const auto [level, item] = hit(pt);
    // A release on the bar or outside the menus is ignored, so letting go of the click that opened
    // a menu does not close it.
    if (level < 0 || item < 0) return;
    const MenuItem* it = menu_find_item(levels_[static_cast<std::size_t>(level)].menu,
                                        static_cast<UINT>(item), MF_BYPOSITION);
    // Releasing on a greyed item, a separator or an item with a submenu leaves the menu open.
    if (it != nullptr && it->submenu == nullptr && menu_item_enabled(*it)) choose(*it);
  }

  HWND owner_;
  UINT flags_;
  bool popup_call_;
  bool notify_ = true;
  bool entered_ = false;
  bool done_ = false;
  bool chosen_ = false;
  bool by_mouse_ = false;
  UINT chosen_id_ = 0;
  HWND capture_ = nullptr;
  HWND bar_window_ = nullptr;
  HMENU bar_menu_ = nullptr;
  std::vector<Level> levels_;
  MenuTracker* previous_ = nullptr;
};

// Runs the loop of a started tracker; answers whether an item was chosen.
void run(MenuTracker& tracker, HWND owner) {
  ModalLoopOptions loop;
  loop.filter_code = MSGF_MENU;
  loop.done = [&] { return tracker.done(); };
  // True means the tracker consumed the message, and the loop does not dispatch it further.
  loop.pre_dispatch = [&](MSG& msg) { return tracker.handle(msg); };
  loop.idle_owner = owner;
  loop.idle_reason = MSGF_MENU;
  loop.idle_source = tracker.idle_source();
  if (!tracker.done()) run_modal_loop(loop);
  tracker.leave();
}

}  // namespace

bool menu_loop_active() { return active_tracker != nullptr; }

void menu_loop_bar(HWND window, bool by_mouse, char letter, POINT screen) {
  if (active_tracker != nullptr || !IsWindow(window)) return;
  UINT id = 0;
  bool chosen = false;
  {
    // The inner scope destroys the tracker before the command is posted, so capture and
    // active_tracker are already given back and the command's handler can open a menu itself.
    MenuTracker tracker(window, 0, false);
    tracker.start_bar(window, by_mouse, letter, screen);
    run(tracker, window);
    chosen = tracker.chosen();
    id = tracker.chosen_id();
  }
  // The owner may have been destroyed while the loop ran, so the window is checked again. Posting
  // instead of sending lets this call return before the command is handled.
  if (chosen && IsWindow(window))
    PostMessage(window, WM_COMMAND, MAKEWPARAM(static_cast<int>(id), 0), 0);
}

BOOL TrackPopupMenuEx(HMENU menu, UINT flags, int x, int y, HWND owner, const TPMPARAMS* params) {
  if (menu_get(menu) == nullptr || !IsWindow(owner) || active_tracker != nullptr) return FALSE;
  UINT id = 0;
  bool chosen = false;
  {
    MenuTracker tracker(owner, flags, true);
    tracker.start_popup(menu, x, y, params);
    run(tracker, owner);
    chosen = tracker.chosen();
    id = tracker.chosen_id();
  }
  // With TPM_RETURNCMD the id is the result, 0 standing for no choice, and no WM_COMMAND is
  // posted. Without it the command arrives as a message and the result only says whether something
  // was chosen.
  if (flags & TPM_RETURNCMD) return chosen ? static_cast<BOOL>(id) : 0;
  if (chosen && IsWindow(owner)) {
    PostMessage(owner, WM_COMMAND, MAKEWPARAM(static_cast<int>(id), 0), 0);
  }
  return chosen ? TRUE : FALSE;
}

BOOL TrackPopupMenu(HMENU menu, UINT flags, int x, int y, int, HWND owner, const RECT*) {
  return TrackPopupMenuEx(menu, flags, x, y, owner, nullptr);
}

BOOL EndMenu() {
  if (active_tracker == nullptr) return FALSE;
  // Only marks the loop as over; the pop-ups are closed by leave() once the loop notices, so a
  // handler called from the loop may call this.
  active_tracker->cancel();
  // The loop may be waiting: a message wakes it to see that it is over.
  PostMessage(active_tracker->capture(), WM_NULL, 0, 0);
  return TRUE;
}
