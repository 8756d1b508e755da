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
#include <vector>

#include "platform/win/async_select_internal.h"
#include "platform/win/clipboard.h"
#include "platform/win/code_page.h"
#include "platform/win/display.h"
#include "platform/win/focus.h"
#include "platform/win/input.h"
#include "platform/win/message_queue.h"
#include "platform/win/paint.h"
#include "platform/win/window.h"

namespace {

// Xlib reports protocol errors (a window that went away under us, say) to a handler; they are
// not fatal for us.
int ignore_errors(::Display*, XErrorEvent*) { return 0; }

struct KeyMap {
  KeySym sym;
  UINT vk;
  bool extended;
};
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

class X11Display : public DisplayBackend {
 public:
  explicit X11Display(::Display* dpy) : dpy_(dpy) {
    XSetErrorHandler(ignore_errors);
    screen_ = DefaultScreen(dpy_);
    root_ = RootWindow(dpy_, screen_);
    width_ = DisplayWidth(dpy_, screen_);
    height_ = DisplayHeight(dpy_, screen_);
    const int mm = DisplayWidthMM(dpy_, screen_);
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
    transfer_ = XInternAtom(dpy_, "GENVORA_SELECTION", False);
    selection_window_ = XCreateSimpleWindow(dpy_, root_, -10, -10, 1, 1, 0, 0, 0);
    Bool supported = False;
    XkbSetDetectableAutoRepeat(dpy_, True, &supported);
    unsigned int indicators = 0;
    if (XkbGetIndicatorState(dpy_, XkbUseCoreKbd, &indicators) == Success) {
      input_set_toggle(VK_CAPITAL, (indicators & 1) != 0);
      input_set_toggle(VK_NUMLOCK, (indicators & 2) != 0);
    }
  }

  ~X11Display() override {
    for (auto& [hwnd, xwin] : windows_) XDestroyWindow(dpy_, xwin);
    for (auto& [id, cursor] : cursors_) XFreeCursor(dpy_, cursor);
    XDestroyWindow(dpy_, selection_window_);
    XCloseDisplay(dpy_);
  }

  const char* name() const override { return "x11"; }
  int screen_width() const override { return width_; }
  int screen_height() const override { return height_; }
  int dpi() const override { return dpi_; }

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
    XFlush(dpy_);
  }

  void window_move(HWND hwnd, const RECT& rect) override {
    ::Window xwin = find(hwnd);
    if (!xwin || applying_configure_) return;
    XMoveResizeWindow(dpy_, xwin, rect.left, rect.top, size(rect.right - rect.left),
                      size(rect.bottom - rect.top));
    XFlush(dpy_);
  }

  void window_title(HWND hwnd, const std::string& utf8) override {
    titles_[hwnd] = utf8;
    if (::Window xwin = find(hwnd)) set_title(xwin, utf8);
  }

  void window_raise(HWND hwnd) override {
    ::Window xwin = find(hwnd);
    if (!xwin) return;
    XRaiseWindow(dpy_, xwin);
    raise_owned(hwnd);
    XWindowAttributes attributes;
    if (XGetWindowAttributes(dpy_, xwin, &attributes) && attributes.map_state == IsViewable) {
      XSetInputFocus(dpy_, xwin, RevertToParent, CurrentTime);
    }
    XFlush(dpy_);
  }

  void window_destroy(HWND hwnd) override {
    auto it = windows_.find(hwnd);
    if (it == windows_.end()) return;
    by_xwin_.erase(it->second);
    XDestroyWindow(dpy_, it->second);
    windows_.erase(it);
    titles_.erase(hwnd);
    XFlush(dpy_);
  }

  void present(HWND hwnd, cairo_surface_t* surface, const RECT& area) override {
    ::Window xwin = find(hwnd);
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
    const int x = std::max(0, static_cast<int>(area.left));
    const int y = std::max(0, static_cast<int>(area.top));
    const int right = std::min(w, static_cast<int>(area.right));
    const int bottom = std::min(h, static_cast<int>(area.bottom));
    if (right > x && bottom > y) {
      XPutImage(dpy_, xwin, gc_, image, x, y, x, y, static_cast<unsigned>(right - x),
                static_cast<unsigned>(bottom - y));
    }
    image->data = nullptr;  // the surface keeps its pixels
    XDestroyImage(image);
    XFlush(dpy_);
  }

  void set_cursor(unsigned system_cursor_id, bool visible) override {
    ::Cursor cursor = visible ? font_cursor(system_cursor_id) : blank_cursor();
    for (auto& [hwnd, xwin] : windows_) XDefineCursor(dpy_, xwin, cursor);
    current_cursor_ = cursor;
    XFlush(dpy_);
  }

  void poll() override {
    while (XPending(dpy_) > 0) {
      XEvent event;
      XNextEvent(dpy_, &event);
      handle(event);
    }
  }

  bool wait(int timeout_ms) override {
    XFlush(dpy_);
    if (XPending(dpy_) > 0) return true;
    // The display's connection and the descriptors the program watches: either wakes the loop,
    // which then reads what came.
    std::vector<pollfd> fds{pollfd{ConnectionNumber(dpy_), POLLIN, 0}};
    for (int watched : async_select_armed()) fds.push_back(pollfd{watched, POLLIN, 0});
    ::poll(fds.data(), fds.size(), timeout_ms);
    return true;
  }

  bool foreign_clipboard_text(std::string* utf8) override {
    const ::Window owner = XGetSelectionOwner(dpy_, clipboard_);
    if (owner == None || owner == selection_window_) return false;
    XDeleteProperty(dpy_, selection_window_, transfer_);
    XConvertSelection(dpy_, clipboard_, utf8_, transfer_, selection_window_, CurrentTime);
    XFlush(dpy_);
    // Another program answers in its own time: wait a little for it, handling what else comes.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(1000);
    while (std::chrono::steady_clock::now() < deadline) {
      XEvent event;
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
    if (has_content) {
      XSetSelectionOwner(dpy_, clipboard_, selection_window_, CurrentTime);
    } else if (XGetSelectionOwner(dpy_, clipboard_) == selection_window_) {
      XSetSelectionOwner(dpy_, clipboard_, None, CurrentTime);
    }
    XFlush(dpy_);
  }

 private:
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
    XSetWMProtocols(dpy_, xwin, &delete_window_, 1);
    // The window system draws the frame itself: ask the window manager for none of its own.
    const long hints[5] = {2, 0, 0, 0, 0};  // flags: decorations; decorations: none
    XChangeProperty(dpy_, xwin, motif_hints_, motif_hints_, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(hints), 5);
    XSizeHints size_hints{};
    size_hints.flags = USPosition | USSize;
    size_hints.x = rect.left;
    size_hints.y = rect.top;
    size_hints.width = static_cast<int>(size(rect.right - rect.left));
    size_hints.height = static_cast<int>(size(rect.bottom - rect.top));
    XSetWMNormalHints(dpy_, xwin, &size_hints);
    XClassHint class_hint{const_cast<char*>("gvx"), const_cast<char*>("Genvora")};
    XSetClassHint(dpy_, xwin, &class_hint);
    if (!popup) set_owner_hint(hwnd, xwin);
    windows_[hwnd] = xwin;
    by_xwin_[xwin] = hwnd;
    auto title = titles_.find(hwnd);
    set_title(xwin, title == titles_.end() ? std::string() : title->second);
    return xwin;
  }

  // The nearest owner that has an X window: dialogs and message boxes tell the window manager
  // whose they are, so that it keeps them above their owner (and with it when it is minimised).
  void set_owner_hint(HWND hwnd, ::Window xwin) {
    ::Window owner_xwin = 0;
    for (HWND owner = GetWindow(hwnd, GW_OWNER); owner != nullptr && owner_xwin == 0;
         owner = GetWindow(owner, GW_OWNER)) {
      owner_xwin = find(owner);
    }
    if (owner_xwin != 0) XSetTransientForHint(dpy_, xwin, owner_xwin);
  }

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
    XStoreName(dpy_, xwin, utf8.c_str());
    XChangeProperty(dpy_, xwin, net_wm_name_, utf8_, 8, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(utf8.data()),
                    static_cast<int>(utf8.size()));
    XFlush(dpy_);
  }

  ::Cursor font_cursor(unsigned id) {
    auto it = cursors_.find(id);
    if (it != cursors_.end()) return it->second;
    const ::Cursor cursor = XCreateFontCursor(dpy_, cursor_shape(id));
    cursors_[id] = cursor;
    return cursor;
  }

  ::Cursor blank_cursor() {
    constexpr unsigned kBlank = 0;
    auto it = cursors_.find(kBlank);
    if (it != cursors_.end()) return it->second;
    char bits = 0;
    Pixmap pixmap = XCreateBitmapFromData(dpy_, root_, &bits, 1, 1);
    XColor black{};
    const ::Cursor cursor = XCreatePixmapCursor(dpy_, pixmap, pixmap, &black, &black, 0, 0);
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
      ok = type == utf8_
               ? bytes.empty() || MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, bytes.data(),
                                                      length, nullptr, 0) > 0
               : ascii;
      if (ok) *utf8 = bytes;
    }
    if (data) XFree(data);
    return ok;
  }

  void answer_selection_request(const XSelectionRequestEvent& request) {
    XSelectionEvent reply{};
    reply.type = SelectionNotify;
    reply.display = request.display;
    reply.requestor = request.requestor;
    reply.selection = request.selection;
    reply.target = request.target;
    reply.time = request.time;
    reply.property = None;
    const Atom property = request.property != None ? request.property : request.target;
    std::string utf8;
    if (request.selection == clipboard_ && request.target == targets_) {
      // Text always; rich text and the picture only while the clipboard holds them.
      std::vector<Atom> offered{targets_, utf8_, XA_STRING};
      if (clipboard_rich_text_for_display(&utf8)) offered.push_back(rich_text_);
      if (IsClipboardFormatAvailable(CF_METAFILEPICT)) offered.push_back(png_);
      XChangeProperty(dpy_, request.requestor, property, XA_ATOM, 32, PropModeReplace,
                      reinterpret_cast<const unsigned char*>(offered.data()),
                      static_cast<int>(offered.size()));
      reply.property = property;
    } else if (request.selection == clipboard_ && request.target == png_ &&
               clipboard_picture_for_display(&utf8)) {
      XChangeProperty(dpy_, request.requestor, property, png_, 8, PropModeReplace,
                      reinterpret_cast<const unsigned char*>(utf8.data()),
                      static_cast<int>(utf8.size()));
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
    XSendEvent(dpy_, request.requestor, False, 0, reinterpret_cast<XEvent*>(&reply));
    XFlush(dpy_);
  }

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
        XTranslateCoordinates(dpy_, event.xconfigure.window, root_, 0, 0, &x, &y, &child);
        RECT r;
        GetWindowRect(hwnd, &r);
        if (r.left == x && r.top == y && r.right - r.left == event.xconfigure.width &&
            r.bottom - r.top == event.xconfigure.height) {
          return;
        }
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
      case ClientMessage:
        if (event.xclient.message_type == protocols_ &&
            static_cast<Atom>(event.xclient.data.l[0]) == delete_window_) {
          if (HWND hwnd = find(event.xclient.window)) {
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
  Atom transfer_ = None;
  ::Window selection_window_ = 0;
  ::Cursor current_cursor_ = 0;
  bool applying_configure_ = false;
  std::unordered_map<HWND, ::Window> windows_;
  std::unordered_map<::Window, HWND> by_xwin_;
  std::unordered_map<HWND, std::string> titles_;
  std::unordered_map<unsigned, ::Cursor> cursors_;
};

}  // namespace

std::unique_ptr<DisplayBackend> make_x11_display(const char* display_name) {
  ::Display* dpy = XOpenDisplay(display_name);
  if (dpy == nullptr) return nullptr;
  return std::make_unique<X11Display>(dpy);
}
