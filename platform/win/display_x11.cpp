// The X11 display: each shown top-level window is an X window without the window manager's
// decorations (the window system draws its own frame), showing the window's image surface with
// XPutImage. Keys, buttons, pointer moves, exposes, moves by the window manager, close requests
// and the CLIPBOARD selection come back as input and messages. Xlib is used only here.
#include <X11/XKBlib.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/cursorfont.h>
#include <X11/keysym.h>
#include <cairo.h>
#include <poll.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "platform/win/async_select_internal.h"
#include "platform/win/clipboard.h"
#include "platform/win/code_page.h"
#include "platform/win/display.h"
#include "platform/win/drag_drop.h"
#include "platform/win/focus.h"
#include "platform/win/input.h"
#include "platform/win/message_queue.h"
#include "platform/win/paint.h"
#include "platform/win/window.h"

namespace {

// Xlib reports protocol errors (a window that went away under us, say) to a handler; they are
// not fatal for us.
int ignore_errors(::Display*, XErrorEvent*) { return 0; }

// One row of the key table below: an X keysym, the virtual key it stands for and the extended flag
// that is handed on to input_key. The flag can tell apart two keys that share a virtual key, as
// with Return (false) and the keypad's Enter (true).
struct KeyMap {
  KeySym sym;
  UINT vk;
  bool extended;
};
// virtual_key scans this from the top and takes the first match, so a keysym belongs here once.
// Letters, digits, F1 to F12 and the keypad digits are absent because it computes those.
// Punctuation is listed under its plain and its shifted keysym, since the keysym looked up already
// has Shift applied: semicolon and colon both give VK_OEM_1.
constexpr KeyMap kKeys[] = {
    {XK_BackSpace, VK_BACK, false},
    {XK_Tab, VK_TAB, false},
    {XK_ISO_Left_Tab, VK_TAB, false},
    {XK_Return, VK_RETURN, false},
    {XK_KP_Enter, VK_RETURN, true},
    {XK_Escape, VK_ESCAPE, false},
    {XK_space, VK_SPACE, false},
    {XK_Pause, VK_PAUSE, false},
    {XK_Caps_Lock, VK_CAPITAL, false},
    {XK_Num_Lock, VK_NUMLOCK, true},
    {XK_Scroll_Lock, VK_SCROLL, false},
    {XK_Shift_L, VK_SHIFT, false},
    {XK_Shift_R, VK_SHIFT, false},
    {XK_Control_L, VK_CONTROL, false},
    {XK_Control_R, VK_CONTROL, true},
    {XK_Alt_L, VK_MENU, false},
    {XK_Alt_R, VK_MENU, true},
    {XK_ISO_Level3_Shift, VK_MENU, true},
    {XK_Prior, VK_PRIOR, true},
    {XK_Next, VK_NEXT, true},
    {XK_End, VK_END, true},
    {XK_Home, VK_HOME, true},
    {XK_Left, VK_LEFT, true},
    {XK_Up, VK_UP, true},
    {XK_Right, VK_RIGHT, true},
    {XK_Down, VK_DOWN, true},
    {XK_Insert, VK_INSERT, true},
    {XK_Delete, VK_DELETE, true},
    {XK_Help, VK_HELP, false},
    {XK_Print, VK_SNAPSHOT, true},
    {XK_Menu, VK_APPS, true},
    {XK_Super_L, VK_LWIN, true},
    {XK_Super_R, VK_RWIN, true},
    {XK_KP_Multiply, VK_MULTIPLY, false},
    {XK_KP_Add, VK_ADD, false},
    {XK_KP_Subtract, VK_SUBTRACT, false},
    {XK_KP_Divide, VK_DIVIDE, true},
    {XK_KP_Decimal, VK_DECIMAL, false},
    {XK_KP_Delete, VK_DECIMAL, false},
    {XK_KP_Home, VK_HOME, false},
    {XK_KP_End, VK_END, false},
    {XK_KP_Up, VK_UP, false},
    {XK_KP_Down, VK_DOWN, false},
    {XK_KP_Left, VK_LEFT, false},
    {XK_KP_Right, VK_RIGHT, false},
    {XK_KP_Prior, VK_PRIOR, false},
    {XK_KP_Next, VK_NEXT, false},
    {XK_KP_Insert, VK_INSERT, false},
    {XK_semicolon, VK_OEM_1, false},
    {XK_colon, VK_OEM_1, false},
    {XK_equal, VK_OEM_PLUS, false},
    {XK_plus, VK_OEM_PLUS, false},
    {XK_comma, VK_OEM_COMMA, false},
    {XK_less, VK_OEM_COMMA, false},
    {XK_minus, VK_OEM_MINUS, false},
    {XK_underscore, VK_OEM_MINUS, false},
    {XK_period, VK_OEM_PERIOD, false},
    {XK_greater, VK_OEM_PERIOD, false},
    {XK_slash, VK_OEM_2, false},
    {XK_question, VK_OEM_2, false},
    {XK_grave, VK_OEM_3, false},
    {XK_asciitilde, VK_OEM_3, false},
    {XK_bracketleft, VK_OEM_4, false},
    {XK_braceleft, VK_OEM_4, false},
    {XK_backslash, VK_OEM_5, false},
    {XK_bar, VK_OEM_5, false},
    {XK_bracketright, VK_OEM_6, false},
    {XK_braceright, VK_OEM_6, false},
    {XK_apostrophe, VK_OEM_7, false},
    {XK_quotedbl, VK_OEM_7, false},
};

// Maps a keysym to a virtual key, 0 when there is none. The ranges work by offset because keysyms
// and virtual keys both run in sequence: XK_F5 lies 4 above XK_F1 and gives VK_F1 + 4. Small and
// capital letters both give the capital letter's code. The computed ranges leave *extended false;
// only a table row can set it.
UINT virtual_key(KeySym sym, bool* extended) {
  *extended = false;
  if (sym >= XK_a && sym <= XK_z) return static_cast<UINT>('A' + (sym - XK_a));
  if (sym >= XK_A && sym <= XK_Z) return static_cast<UINT>('A' + (sym - XK_A));
  if (sym >= XK_0 && sym <= XK_9) return static_cast<UINT>('0' + (sym - XK_0));
  if (sym >= XK_F1 && sym <= XK_F12) return static_cast<UINT>(VK_F1 + (sym - XK_F1));
  if (sym >= XK_KP_0 && sym <= XK_KP_9) return static_cast<UINT>(VK_NUMPAD0 + (sym - XK_KP_0));
  for (const KeyMap& k : kKeys) {
    if (k.sym == sym) {
      *extended = k.extended;
      return k.vk;
    }
  }
  return 0;
}

// The X cursor font shape for a system cursor id.
unsigned int cursor_shape(unsigned id) {
  // Ids without a case, among them the 32512 that create falls back on, get the ordinary arrow
  // pointer.
  switch (id) {
    case 32513:
      return XC_xterm;
    case 32514:
    case 32650:
      return XC_watch;
    case 32515:
      return XC_crosshair;
    case 32516:
      return XC_sb_up_arrow;
    case 32642:
      return XC_bottom_right_corner;
    case 32643:
      return XC_bottom_left_corner;
    case 32644:
      return XC_sb_h_double_arrow;
    case 32645:
      return XC_sb_v_double_arrow;
    case 32646:
      return XC_fleur;
    case 32648:
      return XC_X_cursor;
    case 32649:
      return XC_hand2;
    case 32651:
      return XC_question_arrow;
    default:
      return XC_left_ptr;
  }
}

// Bridges the window system and one X connection. An HWND gets its X window at its first show;
// windows_ and by_xwin_ map the two both ways and must change together. Calls from the window
// system look up the X window and leave X alone where there is none yet; events are drained by
// poll and dispatched by handle, which looks up the HWND. Data from other programs arrives on one
// property, transfer_, of one hidden window, so two incoming conversions must not overlap.
class X11Display : public DisplayBackend {
 public:
  explicit X11Display(::Display* dpy) : dpy_(dpy) {
    // The handler is process-wide in Xlib, whose default one ends the program on a protocol error.
    // It is installed before the requests below because errors arrive later than the request that
    // caused them.
    XSetErrorHandler(ignore_errors);
    screen_ = DefaultScreen(dpy_);
    root_ = RootWindow(dpy_, screen_);
    width_ = DisplayWidth(dpy_, screen_);
    height_ = DisplayHeight(dpy_, screen_);
    const int mm = DisplayWidthMM(dpy_, screen_);
    // Pixels divided by inches and rounded: 1920 pixels on 508 mm give 1920 * 25.4 / 508 = 96. A
    // display that reports no width, or a result outside 72 to 300, counts as 96.
    dpi_ = mm > 0 ? static_cast<int>(width_ * 25.4 / mm + 0.5) : 96;
    if (dpi_ < 72 || dpi_ > 300) dpi_ = 96;
    visual_ = DefaultVisual(dpy_, screen_);
    depth_ = DefaultDepth(dpy_, screen_);
    gc_ = DefaultGC(dpy_, screen_);
    protocols_ = XInternAtom(dpy_, "WM_PROTOCOLS", False);
    delete_window_ = XInternAtom(dpy_, "WM_DELETE_WINDOW", False);
    net_wm_name_ = XInternAtom(dpy_, "_NET_WM_NAME", False);
    utf8_ = XInternAtom(dpy_, "UTF8_STRING", False);
    clipboard_ = XInternAtom(dpy_, "CLIPBOARD", False);
    targets_ = XInternAtom(dpy_, "TARGETS", False);
    rich_text_ = XInternAtom(dpy_, "text/rtf", False);
    png_ = XInternAtom(dpy_, "image/png", False);
    incr_ = XInternAtom(dpy_, "INCR", False);
    motif_hints_ = XInternAtom(dpy_, "_MOTIF_WM_HINTS", False);
    net_wm_state_ = XInternAtom(dpy_, "_NET_WM_STATE", False);
    net_wm_state_above_ = XInternAtom(dpy_, "_NET_WM_STATE_ABOVE", False);
    transfer_ = XInternAtom(dpy_, "GENVORA_SELECTION", False);
    save_targets_ = XInternAtom(dpy_, "SAVE_TARGETS", False);
    clipboard_manager_ = XInternAtom(dpy_, "CLIPBOARD_MANAGER", False);
    xdnd_aware_ = XInternAtom(dpy_, "XdndAware", False);
    xdnd_enter_ = XInternAtom(dpy_, "XdndEnter", False);
    xdnd_position_ = XInternAtom(dpy_, "XdndPosition", False);
    xdnd_status_ = XInternAtom(dpy_, "XdndStatus", False);
    xdnd_leave_ = XInternAtom(dpy_, "XdndLeave", False);
    xdnd_drop_ = XInternAtom(dpy_, "XdndDrop", False);
    xdnd_finished_ = XInternAtom(dpy_, "XdndFinished", False);
    xdnd_selection_ = XInternAtom(dpy_, "XdndSelection", False);
    xdnd_type_list_ = XInternAtom(dpy_, "XdndTypeList", False);
    xdnd_copy_ = XInternAtom(dpy_, "XdndActionCopy", False);
    xdnd_move_ = XInternAtom(dpy_, "XdndActionMove", False);
    // Owns the clipboard and receives conversions for the whole program. It is never mapped and
    // lives as long as the connection, so selections do not depend on which top-level windows come
    // and go.
    selection_window_ = XCreateSimpleWindow(dpy_, root_, -10, -10, 1, 1, 0, 0, 0);
    // Incremental transfers and their chunks are told by property changes.
    XSelectInput(dpy_, selection_window_, PropertyChangeMask);
    // Request limits count 4-byte units, and the extended limit is 0 where the server lacks big
    // requests. The 4096 bytes taken off leave room for the request's own header: 65535 units give
    // 65535 * 4 - 4096 = 258044 bytes of data in one property write.
    const long request_words =
        XExtendedMaxRequestSize(dpy_) > 0 ? XExtendedMaxRequestSize(dpy_) : XMaxRequestSize(dpy_);
    max_chunk_ = static_cast<std::size_t>(std::max(4096L, request_words * 4 - 4096));
    Bool supported = False;
    // Without this a held key arrives as pairs of release and press; with it only the presses
    // repeat, and the release comes once, when the key really goes up.
    XkbSetDetectableAutoRepeat(dpy_, True, &supported);
    unsigned int indicators = 0;
    // The lock keys may be on before the program starts, so their toggle state is taken from the
    // keyboard's indicators instead of being assumed off.
    if (XkbGetIndicatorState(dpy_, XkbUseCoreKbd, &indicators) == Success) {
      input_set_toggle(VK_CAPITAL, (indicators & 1) != 0);
      input_set_toggle(VK_NUMLOCK, (indicators & 2) != 0);
    }
  }

  ~X11Display() override {
    // Windows and cursors are released while the connection still stands; XCloseDisplay must stay
    // last because the calls before it use dpy_.
    for (auto& [hwnd, xwin] : windows_) XDestroyWindow(dpy_, xwin);
    for (auto& [id, cursor] : cursors_) XFreeCursor(dpy_, cursor);
    XDestroyWindow(dpy_, selection_window_);
    XCloseDisplay(dpy_);
  }

  const char* name() const override { return "x11"; }
  int screen_width() const override { return width_; }
  int screen_height() const override { return height_; }
  int dpi() const override { return dpi_; }

  // Hiding only unmaps, so the X window and its properties remain for the next show, and hiding a
  // window that was never shown creates none. Showing creates the X window or moves the existing
  // one to rect, refreshes the owner hint, maps it on top and, unless the window is topmost
  // itself, lifts the topmost windows back above it.
  void window_show(HWND hwnd, const RECT& rect, bool popup, bool show) override {
    ::Window xwin = find(hwnd);
    if (!show) {
      if (xwin) XUnmapWindow(dpy_, xwin);
      XFlush(dpy_);
      return;
    }
    if (!xwin) {
      xwin = create(hwnd, rect, popup);
    } else {
      // It may have moved while hidden.
      XMoveResizeWindow(dpy_, xwin, rect.left, rect.top, size(rect.right - rect.left),
                        size(rect.bottom - rect.top));
    }
    // Its owner may have got its X window since this one was made.
    if (!popup) set_owner_hint(hwnd, xwin);
    XMapRaised(dpy_, xwin);
    if (!topmost(hwnd)) raise_topmost(hwnd);
    XFlush(dpy_);
  }

  void window_move(HWND hwnd, const RECT& rect) override {
    ::Window xwin = find(hwnd);
    // While handle applies a ConfigureNotify the X window already has the new place and size;
    // sending them back would set off another round of configure events.
    if (!xwin || applying_configure_) return;
    XMoveResizeWindow(dpy_, xwin, rect.left, rect.top, size(rect.right - rect.left),
                      size(rect.bottom - rect.top));
    XFlush(dpy_);
  }

  void window_title(HWND hwnd, const std::string& utf8) override {
    // Kept even when there is no X window: create reads titles_ to name a window that was given
    // its title before its first show.
    titles_[hwnd] = utf8;
    if (::Window xwin = find(hwnd)) set_title(xwin, utf8);
  }

  void window_raise(HWND hwnd) override {
    ::Window xwin = find(hwnd);
    if (!xwin) return;
    // The order matters, because each raise goes to the very top: first the window, then the
    // windows it owns above it, then the topmost ones above them all.
    XRaiseWindow(dpy_, xwin);
    raise_owned(hwnd);
    if (!topmost(hwnd)) raise_topmost(hwnd);
    XWindowAttributes attributes;
    // X refuses the focus to a window that is not viewable, so the map state is asked for first. A
    // window that is still hidden is raised without getting the keyboard.
    if (XGetWindowAttributes(dpy_, xwin, &attributes) && attributes.map_state == IsViewable) {
      XSetInputFocus(dpy_, xwin, RevertToParent, CurrentTime);
    }
    XFlush(dpy_);
  }

  void window_destroy(HWND hwnd) override {
    auto it = windows_.find(hwnd);
    if (it == windows_.end()) return;
    // by_xwin_ goes first because its key is read from the windows_ entry. Events still queued for
    // the X window then find no HWND, and the cases of handle that need one ignore them.
    by_xwin_.erase(it->second);
    XDestroyWindow(dpy_, it->second);
    windows_.erase(it);
    titles_.erase(hwnd);
    XFlush(dpy_);
  }

  void present(HWND hwnd, cairo_surface_t* surface, const RECT& area) override {
    ::Window xwin = find(hwnd);
    // Shallower visuals do not have the 32-bit pixel layout assumed below, so nothing is shown on
    // them.
    if (!xwin || depth_ < 24) return;
    const int w = cairo_image_surface_get_width(surface);
    const int h = cairo_image_surface_get_height(surface);
    // The surface's pixels are 32-bit words in the host's order, which is the ZPixmap layout of a
    // depth-24 TrueColor visual.
    XImage* image = XCreateImage(dpy_, visual_, static_cast<unsigned>(depth_), ZPixmap, 0,
                                 reinterpret_cast<char*>(cairo_image_surface_get_data(surface)),
                                 static_cast<unsigned>(w), static_cast<unsigned>(h), 32,
                                 cairo_image_surface_get_stride(surface));
    if (image == nullptr) return;
    // The area is clipped to the surface, as XPutImage reads straight from its memory: on a
    // surface 200 pixels wide, an area from -5 to 300 becomes 0 to 200. An area wholly outside
    // leaves right <= x or bottom <= y, and nothing is sent.
    const int x = std::max(0, static_cast<int>(area.left));
    const int y = std::max(0, static_cast<int>(area.top));
    const int right = std::min(w, static_cast<int>(area.right));
    const int bottom = std::min(h, static_cast<int>(area.bottom));
    if (right > x && bottom > y) {
      XPutImage(dpy_, xwin, gc_, image, x, y, x, y, static_cast<unsigned>(right - x),
                static_cast<unsigned>(bottom - y));
    }
    image->data = nullptr;  // the surface keeps its pixels
    // XDestroyImage frees the data pointer as well as the structure, which is why it had to be
    // cleared first.
    XDestroyImage(image);
    XFlush(dpy_);
  }

  void set_cursor(unsigned system_cursor_id, bool visible) override {
    ::Cursor cursor = visible ? font_cursor(system_cursor_id) : blank_cursor();
    // X keeps a cursor for each window, so all existing ones are told; current_cursor_ carries the
    // choice to windows that create makes later.
    for (auto& [hwnd, xwin] : windows_) XDefineCursor(dpy_, xwin, cursor);
    current_cursor_ = cursor;
    XFlush(dpy_);
  }

  void poll() override {
    // handle can itself cause new events; the loop runs until the queue is empty, so those that
    // have arrived by then are taken in the same call.
    while (XPending(dpy_) > 0) {
      XEvent event;
      XNextEvent(dpy_, &event);
      handle(event);
    }
  }

  bool wait(int timeout_ms) override {
    XFlush(dpy_);
    // Events that Xlib has already read from the socket sit in its own queue and would not wake
    // the poll below, so they have to be checked before blocking.
    if (XPending(dpy_) > 0) return true;
    // The display's connection and the descriptors the program watches: either wakes the loop,
    // which then reads what came.
    std::vector<pollfd> fds{pollfd{ConnectionNumber(dpy_), POLLIN, 0}};
    for (int watched : async_select_armed()) fds.push_back(pollfd{watched, POLLIN, 0});
    ::poll(fds.data(), fds.size(), timeout_ms);
    // Also true after a timeout or an interrupted wait: it means that something may have come, and
    // a call of poll() shows what.
    return true;
  }

  // Asks the owner twice: for its list of types, then for UTF8_STRING. The transfer property is
  // deleted before the second request, so that an old value cannot pass for the answer. When we
  // own the clipboard ourselves it fails at once, since nobody would answer our own request while
  // this loop waits.
  bool foreign_clipboard_text(std::string* utf8) override {
    const ::Window owner = XGetSelectionOwner(dpy_, clipboard_);
    if (owner == None || owner == selection_window_) return false;
    // Text only from an owner that offers it: some owners answer any target with their data
    // (a picture, in pieces), which would keep them busy for the next request.
    const std::vector<std::string> types = selection_types(clipboard_, CurrentTime);
    if (std::find(types.begin(), types.end(), "UTF8_STRING") == types.end()) return false;
    XDeleteProperty(dpy_, selection_window_, transfer_);
    XConvertSelection(dpy_, clipboard_, utf8_, transfer_, selection_window_, CurrentTime);
    XFlush(dpy_);
    // Another program answers in its own time: wait a little for it, handling what else comes.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(1000);
    while (std::chrono::steady_clock::now() < deadline) {
      XEvent event;
      // Takes only SelectionNotify events of the selection window and leaves the rest queued for
      // poll(). A property of None is the owner's refusal.
      if (XCheckTypedWindowEvent(dpy_, selection_window_, SelectionNotify, &event)) {
        if (event.xselection.property == None) return false;
        return read_transfer(utf8);
      }
      pollfd fd{ConnectionNumber(dpy_), POLLIN, 0};
      ::poll(&fd, 1, 20);
    }
    return false;
  }

  void clipboard_changed(bool has_content) override {
    // With content the selection is claimed, even if it is ours already. Without content it is
    // given up only while we hold it, so that another program's claim is left alone.
    if (has_content) {
      XSetSelectionOwner(dpy_, clipboard_, selection_window_, CurrentTime);
    } else if (XGetSelectionOwner(dpy_, clipboard_) == selection_window_) {
      XSetSelectionOwner(dpy_, clipboard_, None, CurrentTime);
    }
    XFlush(dpy_);
  }

  std::vector<std::string> foreign_clipboard_types() override {
    const ::Window owner = XGetSelectionOwner(dpy_, clipboard_);
    if (owner == None || owner == selection_window_) return {};
    return selection_types(clipboard_, CurrentTime);
  }

  bool foreign_clipboard_data(const std::string& type, std::size_t max_bytes,
                              std::string* bytes) override {
    const ::Window owner = XGetSelectionOwner(dpy_, clipboard_);
    if (owner == None || owner == selection_window_) return false;
    return convert(clipboard_, XInternAtom(dpy_, type.c_str(), False), CurrentTime, max_bytes,
                   bytes);
  }

  bool clipboard_hand_over() override {
    // There is nothing to hand over unless a clipboard manager is running and the clipboard is
    // still ours.
    if (XGetSelectionOwner(dpy_, clipboard_manager_) == None ||
        XGetSelectionOwner(dpy_, clipboard_) != selection_window_) {
      return false;
    }
    // The manager is told which targets to keep, then asks for each of them while we wait.
    std::vector<Atom> targets = offered_targets();
    XChangeProperty(dpy_, selection_window_, transfer_, XA_ATOM, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(targets.data()),
                    static_cast<int>(targets.size()));
    XConvertSelection(dpy_, clipboard_manager_, save_targets_, transfer_, selection_window_,
                      CurrentTime);
    XFlush(dpy_);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(3);
    while (std::chrono::steady_clock::now() < deadline) {
      // The manager's requests are answered right here, further chunks of large data included,
      // because poll() does not run meanwhile. Other events are taken off the queue and dropped,
      // so this suits only a program that is ending. The manager's own SelectionNotify tells the
      // outcome; without one the wait ends in false after 3 seconds.
      while (XPending(dpy_) > 0) {
        XEvent event;
        XNextEvent(dpy_, &event);
        if (event.type == SelectionNotify && event.xselection.selection == clipboard_manager_) {
          return event.xselection.property != None;
        }
        if (event.type == SelectionRequest) {
          answer_selection_request(event.xselectionrequest);
        } else if (event.type == PropertyNotify) {
          continue_sending(event.xproperty);
        }
      }
      pollfd fd{ConnectionNumber(dpy_), POLLIN, 0};
      ::poll(&fd, 1, 20);
    }
    return false;
  }

  void drop_target_changed(HWND hwnd, bool accepts) override {
    if (accepts) {
      // Remembered by HWND, so that create can mark a window that has no X window yet.
      drop_aware_.insert(hwnd);
    } else {
      drop_aware_.erase(hwnd);
    }
    if (::Window xwin = find(hwnd)) mark_drop_aware(xwin, accepts);
  }

 private:
  // X rejects a window of zero width or height, so an empty or reversed extent becomes 1.
  static unsigned size(long n) { return n > 0 ? static_cast<unsigned>(n) : 1u; }

  ::Window find(HWND hwnd) const {
    auto it = windows_.find(hwnd);
    return it == windows_.end() ? 0 : it->second;
  }

  HWND find(::Window xwin) const {
    auto it = by_xwin_.find(xwin);
    return it == by_xwin_.end() ? nullptr : it->second;
  }

  ::Window create(HWND hwnd, const RECT& rect, bool popup) {
    XSetWindowAttributes attributes{};
    // Popups bypass the window manager, which then neither places nor decorates them. Other
    // windows are managed and depend on the hints set below.
    attributes.override_redirect = popup ? True : False;
    attributes.background_pixel = WhitePixel(dpy_, screen_);
    attributes.event_mask = ExposureMask | KeyPressMask | KeyReleaseMask | ButtonPressMask |
                            ButtonReleaseMask | PointerMotionMask | StructureNotifyMask |
                            FocusChangeMask;
    attributes.cursor = current_cursor_ ? current_cursor_ : font_cursor(32512);
    const ::Window xwin =
        XCreateWindow(dpy_, root_, rect.left, rect.top, size(rect.right - rect.left),
                      size(rect.bottom - rect.top), 0, CopyFromParent, InputOutput, CopyFromParent,
                      CWOverrideRedirect | CWBackPixel | CWEventMask | CWCursor, &attributes);
    // With WM_DELETE_WINDOW announced, a close request arrives as a ClientMessage that handle
    // turns into SC_CLOSE. Without it a window manager may cut the program's whole connection
    // instead.
    XSetWMProtocols(dpy_, xwin, &delete_window_, 1);
    // The window system draws the frame itself: ask the window manager for none of its own.
    const long hints[5] = {2, 0, 0, 0, 0};  // flags: decorations; decorations: none
    XChangeProperty(dpy_, xwin, motif_hints_, motif_hints_, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(hints), 5);
    XSizeHints size_hints{};
    // These flags present the rectangle as the user's own choice, which window managers tend to
    // respect instead of placing the window themselves.
    size_hints.flags = USPosition | USSize;
    size_hints.x = rect.left;
    size_hints.y = rect.top;
    size_hints.width = static_cast<int>(size(rect.right - rect.left));
    size_hints.height = static_cast<int>(size(rect.bottom - rect.top));
    XSetWMNormalHints(dpy_, xwin, &size_hints);
    XClassHint class_hint{const_cast<char*>("gvx"), const_cast<char*>("Genvora")};
    XSetClassHint(dpy_, xwin, &class_hint);
    if (!popup) set_owner_hint(hwnd, xwin);
    // A window kept above the others (a box that has no owner to stay above) asks a window
    // manager to keep it so; without one, raise_topmost keeps it there.
    if (topmost(hwnd)) {
      XChangeProperty(dpy_, xwin, net_wm_state_, XA_ATOM, 32, PropModeReplace,
                      reinterpret_cast<const unsigned char*>(&net_wm_state_above_), 1);
    }
    // From here on events can be matched to the HWND. The drop mark and the title that were set
    // before the first show are applied next.
    windows_[hwnd] = xwin;
    by_xwin_[xwin] = hwnd;
    if (drop_aware_.count(hwnd) != 0) mark_drop_aware(xwin, true);
    auto title = titles_.find(hwnd);
    set_title(xwin, title == titles_.end() ? std::string() : title->second);
    return xwin;
  }

  // The nearest owner that has an X window: dialogs and message boxes tell the window manager
  // whose they are, so that it keeps them above their owner (and with it when it is minimised).
  void set_owner_hint(HWND hwnd, ::Window xwin) {
    ::Window owner_xwin = 0;
    // Climbs past owners that have no X window: for a box owned by a dialog that was never shown,
    // itself owned by a main window, the main window's X window is taken. If none of the owners
    // has one, the hint stays as it was.
    for (HWND owner = GetWindow(hwnd, GW_OWNER); owner != nullptr && owner_xwin == 0;
         owner = GetWindow(owner, GW_OWNER)) {
      owner_xwin = find(owner);
    }
    if (owner_xwin != 0) XSetTransientForHint(dpy_, xwin, owner_xwin);
  }

  static bool topmost(HWND hwnd) {
    return (static_cast<DWORD>(GetWindowLong(hwnd, GWL_EXSTYLE)) & WS_EX_TOPMOST) != 0;
  }

  // The windows kept above the others go back on top, from the bottom of the window system's
  // order up, each with the windows it owns: raising another window (hwnd, a top-level one)
  // would bury them where no window manager keeps them up.
  void raise_topmost(HWND hwnd) {
    // A raised window goes to the very top, so walking from the last to the first leaves the first
    // one highest: for the order A, B, C the raises run C, B, A. Windows that are not viewable are
    // passed over.
    for (HWND h = GetWindow(hwnd, GW_HWNDLAST); h != nullptr; h = GetWindow(h, GW_HWNDPREV)) {
      if (h == hwnd || !topmost(h)) continue;
      const ::Window xwin = find(h);
      XWindowAttributes attributes;
      if (xwin != 0 && XGetWindowAttributes(dpy_, xwin, &attributes) &&
          attributes.map_state == IsViewable) {
        XRaiseWindow(dpy_, xwin);
        raise_owned(h);
      }
    }
  }

  // Indirect owners count as well: a box owned by a dialog that the main window owns is owned by
  // both. The search starts at the window's owner, so a window is not its own.
  static bool owned_by(HWND window, HWND owner) {
    for (HWND o = GetWindow(window, GW_OWNER); o != nullptr; o = GetWindow(o, GW_OWNER)) {
      if (o == owner) return true;
    }
    return false;
  }

  // The windows owned by hwnd go back above it, in the window system's order from the bottom
  // up: raising an owner alone would bury its dialogs where no window manager keeps them up.
  void raise_owned(HWND hwnd) {
    for (HWND h = GetWindow(hwnd, GW_HWNDLAST); h != nullptr; h = GetWindow(h, GW_HWNDPREV)) {
      if (h == hwnd || !owned_by(h, hwnd)) continue;
      const ::Window owned = find(h);
      XWindowAttributes attributes;
      if (owned != 0 && XGetWindowAttributes(dpy_, owned, &attributes) &&
          attributes.map_state == IsViewable) {
        XRaiseWindow(dpy_, owned);
      }
    }
  }

  void set_title(::Window xwin, const std::string& utf8) {
    // The title is written twice: to the older WM_NAME property by XStoreName, and to _NET_WM_NAME
    // marked as UTF-8, which window managers that know it prefer.
    XStoreName(dpy_, xwin, utf8.c_str());
    XChangeProperty(dpy_, xwin, net_wm_name_, utf8_, 8, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(utf8.data()),
                    static_cast<int>(utf8.size()));
    XFlush(dpy_);
  }

  ::Cursor font_cursor(unsigned id) {
    // A cursor is made once for each id and kept until the destructor frees it, so many windows
    // can share it and a repeated set_cursor costs no new server resource.
    auto it = cursors_.find(id);
    if (it != cursors_.end()) return it->second;
    const ::Cursor cursor = XCreateFontCursor(dpy_, cursor_shape(id));
    cursors_[id] = cursor;
    return cursor;
  }

  ::Cursor blank_cursor() {
    // The core protocol has no invisible cursor, so one of 1 by 1 pixel is built whose mask is all
    // zero and therefore draws nothing. It is cached in cursors_ under key 0, beside those of
    // font_cursor, and freed with them.
    constexpr unsigned kBlank = 0;
    auto it = cursors_.find(kBlank);
    if (it != cursors_.end()) return it->second;
    char bits = 0;
    Pixmap pixmap = XCreateBitmapFromData(dpy_, root_, &bits, 1, 1);
    XColor black{};
    const ::Cursor cursor = XCreatePixmapCursor(dpy_, pixmap, pixmap, &black, &black, 0, 0);
    // The cursor does not need the pixmap once it has been created, so the pixmap can go at once.
    XFreePixmap(dpy_, pixmap);
    cursors_[kBlank] = cursor;
    return cursor;
  }

  bool read_transfer(std::string* utf8) {
    Atom type = None;
    int format = 0;
    unsigned long count = 0;
    unsigned long remaining = 0;
    unsigned char* data = nullptr;
    // At most 4 MB of text: the property is read in one piece (an INCR transfer is refused).
    constexpr long kMaxLongs = (4 << 20) / 4;
    const int status =
        XGetWindowProperty(dpy_, selection_window_, transfer_, 0, kMaxLongs, True, AnyPropertyType,
                           &type, &format, &count, &remaining, &data);
    bool ok = false;
    // Only text is taken: an owner that answers with another type (a picture, say) or with
    // bytes that are not UTF-8 has nothing to paste. Plain STRING is Latin-1, the same as UTF-8
    // only while it is ASCII.
    if (status == Success && data != nullptr && format == 8 &&
        (type == utf8_ || type == XA_STRING)) {
      const std::string bytes(reinterpret_cast<const char*>(data), count);
      const bool ascii = std::all_of(bytes.begin(), bytes.end(),
                                     [](char c) { return static_cast<unsigned char>(c) < 0x80; });
      const int length = static_cast<int>(bytes.size());
      // Marked as UTF8_STRING, the bytes C3 A9 pass and a lone E9 fails the strict conversion; in
      // a STRING both fail the ASCII test. Empty text is accepted separately, because its
      // conversion count of 0 would look like a failure.
      ok = type == utf8_
               ? bytes.empty() || MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, bytes.data(),
                                                      length, nullptr, 0) > 0
               : ascii;
      if (ok) *utf8 = bytes;
    }
    if (data) XFree(data);
    return ok;
  }

  void mark_drop_aware(::Window xwin, bool accepts) {
    if (accepts) {
      // Xlib takes the data of a format 32 property as an array of long, whatever the width of
      // long. A 32-bit integer here would be read past its end where long has 64 bits.
      const long version = kXdndVersion;
      XChangeProperty(dpy_, xwin, xdnd_aware_, XA_ATOM, 32, PropModeReplace,
                      reinterpret_cast<const unsigned char*>(&version), 1);
    } else {
      XDeleteProperty(dpy_, xwin, xdnd_aware_);
    }
    XFlush(dpy_);
  }

  // Waits for the answer to a conversion onto the transfer property; false when the owner
  // refused or did not answer in time.
  bool wait_for_selection(Atom selection, std::chrono::milliseconds limit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < deadline) {
      XEvent event;
      while (XCheckTypedWindowEvent(dpy_, selection_window_, SelectionNotify, &event)) {
        // An answer about another selection, such as a late one from a drag while the clipboard is
        // being read, is thrown away instead of ending this wait.
        if (event.xselection.selection != selection) continue;
        return event.xselection.property != None;
      }
      pollfd fd{ConnectionNumber(dpy_), POLLIN, 0};
      ::poll(&fd, 1, 10);
      XFlush(dpy_);
    }
    return false;
  }

  // The next new value of the transfer property (a chunk of an incremental transfer).
  bool wait_for_new_value(std::chrono::milliseconds limit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < deadline) {
      XEvent event;
      // Events that do not count, such as the notice that the property was deleted, are consumed
      // on the way; only a freshly written transfer_ ends the wait.
      while (XCheckTypedWindowEvent(dpy_, selection_window_, PropertyNotify, &event)) {
        if (event.xproperty.atom == transfer_ && event.xproperty.state == PropertyNewValue) {
          return true;
        }
      }
      pollfd fd{ConnectionNumber(dpy_), POLLIN, 0};
      ::poll(&fd, 1, 10);
    }
    return false;
  }

  // Reads and deletes the transfer property; its type in *type. Bytes over max fail.
  bool take_property(std::size_t max_bytes, std::string* bytes, Atom* type, int* format) {
    unsigned long count = 0, remaining = 0;
    unsigned char* data = nullptr;
    // Slightly more than max_bytes is asked for: a limit of 65536 gives 16385 units of 4 bytes,
    // 65540 in all. A longer value leaves remaining above 0 and fails; one that ends within the
    // extra unit fails the size test below. The server deletes the property only when it was read
    // to its end.
    const long longs = static_cast<long>(std::min<std::size_t>(max_bytes / 4 + 1, 1L << 28));
    const int status = XGetWindowProperty(dpy_, selection_window_, transfer_, 0, longs, True,
                                          AnyPropertyType, type, format, &count, &remaining, &data);
    bool ok = status == Success && remaining == 0;
    if (ok && data != nullptr) {
      // Xlib returns format 32 items as longs, 8 bytes each where long has 64 bits, so size is the
      // memory handed over and not the bytes sent. max_bytes is compared with that figure.
      const std::size_t unit = *format == 32 ? sizeof(long) : static_cast<std::size_t>(*format / 8);
      const std::size_t size = count * unit;
      ok = size <= max_bytes;
      if (ok) bytes->assign(reinterpret_cast<const char*>(data), size);
    } else if (ok) {
      // No property at all is a success with empty bytes and a type of None; convert uses that
      // type to tell a missing property from the empty chunk that ends a transfer.
      bytes->clear();
    }
    if (data) XFree(data);
    return ok;
  }

  // Another owner's data of one target of a selection, incremental transfers included, at most
  // max_bytes of it.
  bool convert(Atom selection, Atom target, Time time, std::size_t max_bytes, std::string* bytes) {
    XEvent stale;
    // Old notices have to go first: wait_for_new_value would take one left over from an earlier
    // transfer for a chunk of this one.
    while (XCheckTypedWindowEvent(dpy_, selection_window_, PropertyNotify, &stale)) {
    }
    XDeleteProperty(dpy_, selection_window_, transfer_);
    XConvertSelection(dpy_, selection, target, transfer_, selection_window_, time);
    XFlush(dpy_);
    if (!wait_for_selection(selection, std::chrono::milliseconds(2000))) return false;
    Atom type = None;
    int format = 0;
    if (!take_property(max_bytes, bytes, &type, &format)) return false;
    // With another type the data came whole in that one read. The type is not compared with
    // target, so the caller gets what the owner chose to send.
    if (type != incr_) return true;
    // Deleting the INCR property asked for the first chunk; an empty chunk ends the transfer.
    // A transfer that grows beyond max_bytes is refused.
    bytes->clear();
    for (;;) {
      // The 2 seconds start anew for each wait, so a large transfer may take longer in all as long
      // as the owner keeps writing.
      if (!wait_for_new_value(std::chrono::milliseconds(2000))) return false;
      std::string chunk;
      if (!take_property(max_bytes, &chunk, &type, &format)) return false;
      // The notice of the INCR property itself may come first: no property, no chunk.
      if (type == None) continue;
      if (chunk.empty()) return true;
      // bytes holds at most max_bytes here, so the subtraction cannot wrap. With a limit of 100
      // and 80 bytes held, a chunk of 20 still fits and one of 21 ends the transfer in failure.
      if (chunk.size() > max_bytes - bytes->size()) return false;
      bytes->append(chunk);
    }
  }

  std::vector<std::string> selection_types(Atom selection, Time time) {
    std::string raw;
    std::vector<std::string> names;
    if (!convert(selection, targets_, time, 64 * 1024, &raw)) return names;
    // take_property stored the atoms as longs, so 24 bytes are 3 atoms where a long has 8 bytes.
    // Each is copied out with memcpy, since the buffer is one of plain characters. A failed
    // conversion gives an empty list, the same as an owner that names no types.
    const std::size_t n = raw.size() / sizeof(long);
    for (std::size_t i = 0; i < n; ++i) {
      long atom = 0;
      std::memcpy(&atom, raw.data() + i * sizeof(long), sizeof(long));
      if (atom == 0) continue;
      if (char* name = XGetAtomName(dpy_, static_cast<Atom>(atom))) {
        names.emplace_back(name);
        XFree(name);
      }
    }
    return names;
  }

  // Every target we offer now.
  std::vector<Atom> offered_targets() {
    std::string scratch;
    std::vector<Atom> offered{targets_, utf8_, XA_STRING};
    // The rich text is fetched only to learn whether there is any. This list serves both the
    // TARGETS answer and the hand-over to the clipboard manager, so the two agree.
    if (clipboard_rich_text_for_display(&scratch)) offered.push_back(rich_text_);
    if (IsClipboardFormatAvailable(CF_METAFILEPICT)) offered.push_back(png_);
    for (const std::string& type : clipboard_types_for_display()) {
      const Atom atom = XInternAtom(dpy_, type.c_str(), False);
      // A registered format may bear the name of a target that is already listed; an atom is
      // offered once.
      if (std::find(offered.begin(), offered.end(), atom) == offered.end()) offered.push_back(atom);
    }
    return offered;
  }

  // Puts data on a requestor's property, in chunks when it is larger than one request can carry.
  void send_property(::Window requestor, Atom property, Atom type, const std::string& bytes) {
    if (bytes.size() <= max_chunk_) {
      XChangeProperty(dpy_, requestor, property, type, 8, PropModeReplace,
                      reinterpret_cast<const unsigned char*>(bytes.data()),
                      static_cast<int>(bytes.size()));
      return;
    }
    // Watching the requestor's properties must begin before the INCR notice is written: its
    // deletion by the requestor is the signal for the first chunk, and it would be missed
    // otherwise.
    XSelectInput(dpy_, requestor, PropertyChangeMask);
    const long size = static_cast<long>(std::min<std::size_t>(bytes.size(), 0x7FFFFFFF));
    XChangeProperty(dpy_, requestor, property, incr_, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(&size), 1);
    // The entry holds its own copy of the bytes, so the clipboard may change while chunks are
    // still going out. No data is sent yet; continue_sending does that as the deletions come in.
    sending_.push_back(Sending{requestor, property, type, bytes, 0});
  }

  // A requestor deleted the property of an incremental transfer: the next chunk, or the empty
  // one that ends it.
  void continue_sending(const XPropertyEvent& event) {
    if (event.state != PropertyDelete) return;
    for (auto it = sending_.begin(); it != sending_.end(); ++it) {
      if (it->requestor != event.window || it->property != event.atom) continue;
      // Once all bytes are out n is 0, and that empty write is the end mark. With chunks of 258044
      // bytes, 600000 bytes go out as 258044, 258044, 83912 and 0, one for each deletion by the
      // requestor; after the empty one the entry is removed.
      const std::size_t n = std::min(max_chunk_, it->bytes.size() - it->offset);
      XChangeProperty(dpy_, it->requestor, it->property, it->type, 8, PropModeReplace,
                      reinterpret_cast<const unsigned char*>(it->bytes.data() + it->offset),
                      static_cast<int>(n));
      it->offset += n;
      if (n == 0) {
        XSelectInput(dpy_, it->requestor, NoEventMask);
        sending_.erase(it);
      }
      XFlush(dpy_);
      return;
    }
  }

  void answer_selection_request(const XSelectionRequestEvent& request) {
    XSelectionEvent reply{};
    reply.type = SelectionNotify;
    reply.display = request.display;
    reply.requestor = request.requestor;
    reply.selection = request.selection;
    reply.target = request.target;
    reply.time = request.time;
    // None means refusal and stays so unless a branch below has put data on the property. The
    // reply is sent in either case, so that the requestor is not left waiting.
    reply.property = None;
    // Older clients name no property; by convention the target's atom then serves as the
    // property's name.
    const Atom property = request.property != None ? request.property : request.target;
    std::string utf8;
    char* requested_name = request.target != None ? XGetAtomName(dpy_, request.target) : nullptr;
    const std::string requested = requested_name != nullptr ? requested_name : "";
    if (requested_name != nullptr) XFree(requested_name);
    // The conditions of the later branches also fetch the data, so a target whose data is not
    // there falls through to the branches after it and in the end to the refusal. A registered
    // format is therefore tried before the built-in rich text and plain text.
    if (request.selection == clipboard_ && request.target == targets_) {
      // Text always; rich text, pictures and registered formats while the clipboard holds them.
      const std::vector<Atom> offered = offered_targets();
      XChangeProperty(dpy_, request.requestor, property, XA_ATOM, 32, PropModeReplace,
                      reinterpret_cast<const unsigned char*>(offered.data()),
                      static_cast<int>(offered.size()));
      reply.property = property;
    } else if (request.selection == clipboard_ && request.target == png_ &&
               clipboard_picture_for_display(&utf8)) {
      send_property(request.requestor, property, png_, utf8);
      reply.property = property;
    } else if (request.selection == clipboard_ && !requested.empty() &&
               clipboard_data_for_display(requested, &utf8)) {
      send_property(request.requestor, property, request.target, utf8);
      reply.property = property;
    } else if (request.selection == clipboard_ && request.target == rich_text_ &&
               clipboard_rich_text_for_display(&utf8)) {
      XChangeProperty(dpy_, request.requestor, property, rich_text_, 8, PropModeReplace,
                      reinterpret_cast<const unsigned char*>(utf8.data()),
                      static_cast<int>(utf8.size()));
      reply.property = property;
    } else if (request.selection == clipboard_ &&
               (request.target == utf8_ || request.target == XA_STRING) &&
               clipboard_text_for_display(&utf8)) {
      XChangeProperty(dpy_, request.requestor, property, request.target, 8, PropModeReplace,
                      reinterpret_cast<const unsigned char*>(utf8.data()),
                      static_cast<int>(utf8.size()));
      reply.property = property;
    }
    // This has to follow the property writes above, because the requestor reads the property, or
    // starts an incremental transfer, when the event reaches it.
    XSendEvent(dpy_, request.requestor, False, 0, reinterpret_cast<XEvent*>(&reply));
    XFlush(dpy_);
  }

  // Turns one X event into calls of the window system. Events of an X window that is already
  // destroyed can still come out of the queue; find gives null for them, and the cases that need a
  // window stop there. Keys and mouse events are passed on without their window, the mouse ones in
  // screen coordinates.
  void handle(XEvent& event) {
    switch (event.type) {
      case Expose: {
        HWND hwnd = find(event.xexpose.window);
        if (!hwnd) return;
        // What was exposed is drawn again; the rectangle arrives in window coordinates.
        RECT window_rect;
        GetWindowRect(hwnd, &window_rect);
        POINT client{0, 0};
        ClientToScreen(hwnd, &client);
        // RedrawWindow wants client coordinates. With the window's left edge at 100 and its client
        // area starting at 104, dx is -4, so an exposed x of 0 becomes -4, which lies in the
        // frame; RDW_FRAME has that part drawn too.
        const int dx = window_rect.left - client.x;
        const int dy = window_rect.top - client.y;
        const RECT area{event.xexpose.x + dx, event.xexpose.y + dy,
                        event.xexpose.x + dx + event.xexpose.width,
                        event.xexpose.y + dy + event.xexpose.height};
        RedrawWindow(hwnd, &area, nullptr,
                     RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_ALLCHILDREN);
        return;
      }
      case ConfigureNotify: {
        HWND hwnd = find(event.xconfigure.window);
        if (!hwnd) return;
        int x = 0;
        int y = 0;
        ::Window child;
        // A window manager may have put the window inside one of its own, and the event's x and y
        // can then be relative to that parent. Translating the window's origin to the root gives
        // screen coordinates in both cases.
        XTranslateCoordinates(dpy_, event.xconfigure.window, root_, 0, 0, &x, &y, &child);
        RECT r;
        GetWindowRect(hwnd, &r);
        // The window system already agrees after a move of its own, so the notice of that move
        // ends here instead of being applied again.
        if (r.left == x && r.top == y && r.right - r.left == event.xconfigure.width &&
            r.bottom - r.top == event.xconfigure.height) {
          return;
        }
        // A window_move that comes back out of SetWindowPos is ignored while this is set.
        applying_configure_ = true;
        SetWindowPos(hwnd, nullptr, x, y, event.xconfigure.width, event.xconfigure.height,
                     SWP_NOZORDER | SWP_NOACTIVATE);
        applying_configure_ = false;
        return;
      }
      case KeyPress:
      case KeyRelease: {
        char text[8] = {};
        KeySym sym = NoSymbol;
        const int n = XLookupString(&event.xkey, text, sizeof text, &sym, nullptr);
        bool extended = false;
        const UINT vk = virtual_key(sym, &extended);
        // XLookupString gives Latin-1, which is Windows-1252 for every character it can give.
        const char character = n == 1 ? text[0] : 0;
        // A key with neither a virtual key nor a character is dropped. One that has only a
        // character goes on with 0xE7 as its key code, so that the character is not lost: an
        // accented letter such as é has no row in kKeys but still gives one byte.
        if (vk == 0 && character == 0) return;
        input_key(vk != 0 ? vk : 0xE7, event.type == KeyPress, character, event.xkey.keycode & 0xFF,
                  extended);
        return;
      }
      case ButtonPress:
      case ButtonRelease: {
        const POINT p{event.xbutton.x_root, event.xbutton.y_root};
        const bool down = event.type == ButtonPress;
        switch (event.xbutton.button) {
          case Button1:
            input_mouse_button(VK_LBUTTON, down, p);
            break;
          case Button2:
            input_mouse_button(VK_MBUTTON, down, p);
            break;
          case Button3:
            input_mouse_button(VK_RBUTTON, down, p);
            break;
          case Button4:
            // X reports a wheel notch as a press and a release of button 4 or 5. Counting the
            // press alone gives one step of 120 for a notch.
            if (down) input_mouse_wheel(120, p);
            break;
          case Button5:
            if (down) input_mouse_wheel(-120, p);
            break;
          default:
            break;
        }
        return;
      }
      case MotionNotify:
        input_mouse_move(POINT{event.xmotion.x_root, event.xmotion.y_root});
        return;
      case FocusIn: {
        HWND hwnd = find(event.xfocus.window);
        // Focus events that come from a keyboard grab beginning or ending carry another mode; they
        // are no change of window and are passed over.
        if (!hwnd || event.xfocus.mode != NotifyNormal) return;
        // Only the focus the server holds now counts: a FocusIn queued before this program moved
        // the focus on would activate an older window, whose raise moves the focus back, and the
        // next stale one forth again, without end.
        ::Window focused = 0;
        int revert = 0;
        XGetInputFocus(dpy_, &focused, &revert);
        if (focused != event.xfocus.window) return;
        // The window manager gave us the keyboard: activate that window, or the dialog that
        // keeps it disabled.
        HWND target = IsWindowEnabled(hwnd) ? hwnd : GetLastActivePopup(hwnd);
        if (target && GetActiveWindow() != target) SetActiveWindow(target);
        return;
      }
      case PropertyNotify:
        continue_sending(event.xproperty);
        return;
      case ClientMessage:
        if (handle_xdnd(event.xclient)) return;
        if (event.xclient.message_type == protocols_ &&
            static_cast<Atom>(event.xclient.data.l[0]) == delete_window_) {
          if (HWND hwnd = find(event.xclient.window)) {
            // Posted and not sent, so the close is handled from the message queue later and the
            // window does not vanish in the middle of poll().
            PostMessage(hwnd, WM_SYSCOMMAND, SC_CLOSE, 0);
          }
        }
        return;
      case SelectionRequest:
        answer_selection_request(event.xselectionrequest);
        return;
      case SelectionClear:
        if (event.xselectionclear.selection == clipboard_) clipboard_taken_by_other_program();
        return;
      default:
        return;
    }
  }

  // ---- Drops from other programs (the XDND protocol, target side) ----
  static constexpr long kXdndVersion = 5;

  // What a drop target sees of the dragged data. Nothing is fetched until get is called; then
  // convert asks the source and waits for it, so a slow source can hold up the caller for seconds.
  // A type the source did not announce fails at once. drag_.time is read at the time of the call,
  // so the request bears the timestamp of the latest position or drop message.
  class XdndData : public DropData {
   public:
    XdndData(X11Display* display, std::vector<std::string> types)
        : display_(display), types_(std::move(types)) {}
    std::vector<std::string> types() const override { return types_; }
    bool get(const std::string& type, std::size_t max_bytes, std::string* bytes) override {
      if (std::find(types_.begin(), types_.end(), type) == types_.end()) return false;
      return display_->convert(display_->xdnd_selection_,
                               XInternAtom(display_->dpy_, type.c_str(), False),
                               display_->drag_.time, max_bytes, bytes);
    }

   private:
    X11Display* display_;
    std::vector<std::string> types_;
  };

  // State of the one drag that can be over our windows, from XdndEnter to XdndLeave or the drop.
  // Assigning Drag{} ends it and destroys data, so the pointer that a target was given is valid no
  // longer than that. A target that is not null has been told of the drag and is still owed a
  // DragLeave or a Drop.
  struct Drag {
    ::Window source = 0;
    ::Window xwin = 0;
    std::vector<std::string> types;
    HWND over = nullptr;  // the window whose target heard DragEnter
    IDropTarget* target = nullptr;
    POINT point{};
    DWORD keys = 0;
    DWORD effect = DROPEFFECT_NONE;
    Time time = CurrentTime;
    std::unique_ptr<XdndData> data;
  };

  std::string atom_text(Atom atom) {
    std::string text;
    if (atom == None) return text;
    if (char* name = XGetAtomName(dpy_, atom)) {
      text = name;
      XFree(name);
    }
    return text;
  }

  // Both the addressee and our own window in the first field come from drag_, so a reply has to be
  // sent before drag_ is reset.
  void send_to_source(Atom type, long l1, long l2, long l3, long l4) {
    XClientMessageEvent reply{};
    reply.type = ClientMessage;
    reply.display = dpy_;
    reply.window = drag_.source;
    reply.message_type = type;
    reply.format = 32;
    reply.data.l[0] = static_cast<long>(drag_.xwin);
    reply.data.l[1] = l1;
    reply.data.l[2] = l2;
    reply.data.l[3] = l3;
    reply.data.l[4] = l4;
    XSendEvent(dpy_, drag_.source, False, NoEventMask, reinterpret_cast<XEvent*>(&reply));
    XFlush(dpy_);
  }

  // Without a current target this only clears the fields, so it can be called whether or not a
  // drag is over a target.
  void leave_target() {
    if (drag_.target != nullptr) drag_.target->DragLeave();
    drag_.target = nullptr;
    drag_.over = nullptr;
  }

  // Runs the target's side of a drag: Enter records the source and its types, Position picks the
  // target and answers with a status, Leave or Drop ends the drag. It returns true for these four
  // messages even when they are ignored because they name another source; false leaves the message
  // to handle.
  bool handle_xdnd(const XClientMessageEvent& message) {
    const Atom type = message.message_type;
    if (type == xdnd_enter_) {
      // An earlier drag that sent no leave message may still have a target waiting; it hears
      // DragLeave before the new drag overwrites drag_.
      leave_target();
      drag_ = Drag{};
      drag_.source = static_cast<::Window>(message.data.l[0]);
      drag_.xwin = message.window;
      if ((message.data.l[1] & 1) != 0) {
        // More than three types: the source lists them on its window.
        Atom actual = None;
        int format = 0;
        unsigned long count = 0, remaining = 0;
        unsigned char* data = nullptr;
        // The read is capped at 256 items, so at most that many types are taken. The list is not
        // deleted, as it belongs to the source's window.
        if (XGetWindowProperty(dpy_, drag_.source, xdnd_type_list_, 0, 256, False, XA_ATOM, &actual,
                               &format, &count, &remaining, &data) == Success &&
            data != nullptr && format == 32) {
          const auto* atoms = reinterpret_cast<const long*>(data);
          for (unsigned long i = 0; i < count; ++i) {
            drag_.types.push_back(atom_text(static_cast<Atom>(atoms[i])));
          }
        }
        if (data) XFree(data);
      } else {
        for (int i = 2; i <= 4; ++i) {
          if (message.data.l[i] != 0) {
            drag_.types.push_back(atom_text(static_cast<Atom>(message.data.l[i])));
          }
        }
      }
      drag_.data = std::make_unique<XdndData>(this, drag_.types);
      return true;
    }
    if (type == xdnd_position_) {
      if (drag_.source != static_cast<::Window>(message.data.l[0]) || !drag_.data) return true;
      // The screen position is packed into one value, x in the high and y in the low 16 bits:
      // 0x01F4012C is x 500, y 300.
      const long packed = message.data.l[2];
      drag_.point =
          POINT{static_cast<LONG>((packed >> 16) & 0xFFFF), static_cast<LONG>(packed & 0xFFFF)};
      drag_.time = static_cast<Time>(message.data.l[3]);
      drag_.keys = drag_keys(static_cast<Atom>(message.data.l[4]));
      HWND under = window_at(find(drag_.xwin), drag_.point);
      IDropTarget* target = under != nullptr ? drop_target_at(under) : nullptr;
      // Stays so when no target is under the pointer, and the source is then told that it cannot
      // drop here.
      drag_.effect = DROPEFFECT_NONE;
      // A changed target means DragLeave for the old one and DragEnter for the new one; the same
      // target gets DragOver. Targets are compared and not windows, so moving between two windows
      // that yield the same target remains a DragOver.
      if (target != drag_.target) {
        leave_target();
        if (target != nullptr) {
          drag_.target = target;
          drag_.over = under;
          target->DragEnter(drag_.data.get(), drag_.keys, drag_.point, &drag_.effect);
        }
      } else if (target != nullptr) {
        target->DragOver(drag_.keys, drag_.point, &drag_.effect);
      }
      // Only a plain copy or a plain move is accepted; a link or a combination of effects counts
      // as a refusal.
      const Atom action = drag_.effect == DROPEFFECT_COPY   ? xdnd_copy_
                          : drag_.effect == DROPEFFECT_MOVE ? xdnd_move_
                                                            : None;
      // No rectangle: every move is told again.
      send_to_source(xdnd_status_, action != None ? 1 : 0, 0, 0, static_cast<long>(action));
      return true;
    }
    if (type == xdnd_leave_) {
      if (drag_.source == static_cast<::Window>(message.data.l[0])) {
        leave_target();
        drag_ = Drag{};
      }
      return true;
    }
    if (type == xdnd_drop_) {
      if (drag_.source != static_cast<::Window>(message.data.l[0])) return true;
      drag_.time = static_cast<Time>(message.data.l[2]);
      DWORD effect = DROPEFFECT_NONE;
      bool dropped = false;
      if (drag_.target != nullptr && drag_.data) {
        IDropTarget* target = drag_.target;
        // Cleared before the call, because Drop ends the target's part in the drag: a leave_target
        // that runs during or after it must not add a DragLeave.
        drag_.target = nullptr;
        dropped = target->Drop(drag_.data.get(), drag_.keys, drag_.point, &effect) == S_OK;
      }
      // The source is told the drop was taken, never that it moved: it keeps its data.
      send_to_source(xdnd_finished_, dropped ? 1 : 0, 0, 0, 0);
      // The reset comes last because it destroys the data object that Drop read from and the
      // source window that the finished message was addressed to.
      drag_ = Drag{};
      return true;
    }
    return false;
  }

  // The deepest window of a top-level window under a screen point (the top-level window itself
  // when no child is there).
  static HWND window_at(HWND top, POINT screen) {
    HWND under = top;
    // The screen point is converted anew for the client area of each level. A hidden child ends
    // the search at its parent, a null top gives null, and the search stops after 32 levels.
    for (int depth = 0; under != nullptr && depth < 32; ++depth) {
      POINT p = screen;
      ScreenToClient(under, &p);
      HWND child = ChildWindowFromPoint(under, p);
      if (child == nullptr || child == under || !IsWindowVisible(child)) break;
      under = child;
    }
    return under;
  }

  // The keys of a drag: Ctrl held (or a source that asks for a copy) copies.
  DWORD drag_keys(Atom action) {
    ::Window root_return = 0, child = 0;
    int rx = 0, ry = 0, wx = 0, wy = 0;
    unsigned int mask = 0;
    // The position message carries no state of the modifier keys, so the server is asked which
    // keys and buttons are down at this moment.
    XQueryPointer(dpy_, root_, &root_return, &child, &rx, &ry, &wx, &wy, &mask);
    DWORD keys = 0;
    if ((mask & ControlMask) != 0 || action == xdnd_copy_) keys |= MK_CONTROL;
    if ((mask & ShiftMask) != 0) keys |= MK_SHIFT;
    if ((mask & Button1Mask) != 0) keys |= MK_LBUTTON;
    return keys;
  }

  // One incremental transfer under way to another program. offset counts the bytes already written
  // and stays at or below bytes.size(), which the subtraction in continue_sending relies on.
  struct Sending {
    ::Window requestor;
    Atom property;
    Atom type;
    std::string bytes;
    std::size_t offset;
  };

  ::Display* dpy_;
  int screen_ = 0;
  ::Window root_ = 0;
  int width_ = 0;
  int height_ = 0;
  int dpi_ = 96;
  Visual* visual_ = nullptr;
  int depth_ = 24;
  GC gc_{};
  Atom protocols_ = None;
  Atom delete_window_ = None;
  Atom net_wm_name_ = None;
  Atom utf8_ = None;
  Atom clipboard_ = None;
  Atom png_ = None;
  Atom targets_ = None;
  Atom rich_text_ = None;
  Atom incr_ = None;
  Atom motif_hints_ = None;
  Atom net_wm_state_ = None;
  Atom net_wm_state_above_ = None;
  // The property of selection_window_ on which the answers to our own conversion requests arrive,
  // for the clipboard and for drops alike.
  Atom transfer_ = None;
  Atom save_targets_ = None;
  Atom clipboard_manager_ = None;
  Atom xdnd_aware_ = None, xdnd_enter_ = None, xdnd_position_ = None, xdnd_status_ = None;
  Atom xdnd_leave_ = None, xdnd_drop_ = None, xdnd_finished_ = None, xdnd_selection_ = None;
  Atom xdnd_type_list_ = None, xdnd_copy_ = None, xdnd_move_ = None;
  std::size_t max_chunk_ = 65536;
  std::vector<Sending> sending_;
  std::unordered_set<HWND> drop_aware_;
  Drag drag_;
  ::Window selection_window_ = 0;
  ::Cursor current_cursor_ = 0;
  bool applying_configure_ = false;
  std::unordered_map<HWND, ::Window> windows_;
  std::unordered_map<::Window, HWND> by_xwin_;
  std::unordered_map<HWND, std::string> titles_;
  std::unordered_map<unsigned, ::Cursor> cursors_;
};

}  // namespace

// The display object takes over the connection and closes it in its destructor. When none can be
// opened, the null result sends choose() on to the headless display.
std::unique_ptr<DisplayBackend> make_x11_display(const char* display_name) {
  ::Display* dpy = XOpenDisplay(display_name);
  if (dpy == nullptr) return nullptr;
  return std::make_unique<X11Display>(dpy);
}
