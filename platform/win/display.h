// Where windows appear: the display backend behind the window system.
//
// Two backends stand behind one interface. The headless one keeps every window in memory only
// (tests use it, and any window can be saved as PNG); the X11 one shows top-level windows on an X
// display and feeds its keyboard, mouse, expose and clipboard events into the message queue. Both
// draw the same way: each top-level window has an image surface that painting draws on, and the
// backend shows it. The backend is chosen at the first use: X11 when DISPLAY is set and can be
// opened, headless otherwise or when GENVORA_DISPLAY=headless.
//
// The window system reaches the backend only through display(); nothing else includes a backend.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/win/gdi_types.h"
#include "platform/win/types.h"

typedef struct _cairo_surface cairo_surface_t;

class DisplayBackend {
 public:
  virtual ~DisplayBackend() = default;
  virtual const char* name() const = 0;

  // The screen in pixels and its resolution in dots per inch.
  virtual int screen_width() const = 0;
  virtual int screen_height() const = 0;
  virtual int dpi() const = 0;
  // The part of the screen that windows may cover (without the desktop's panels); the whole
  // screen where the desktop says nothing.
  virtual RECT work_area() const { return RECT{0, 0, screen_width(), screen_height()}; }

  // Top-level windows. `rect` is in screen coordinates; text is UTF-8.
  virtual void window_show(HWND window, const RECT& rect, bool popup, bool show) = 0;
  virtual void window_move(HWND window, const RECT& rect) = 0;
  virtual void window_title(HWND window, const std::string& utf8) = 0;
  virtual void window_raise(HWND window) = 0;
  virtual void window_destroy(HWND window) = 0;
  // Shows the surface's pixels in area (window coordinates) of a top-level window.
  virtual void present(HWND window, cairo_surface_t* surface, const RECT& area) = 0;
  virtual void set_cursor(unsigned system_cursor_id, bool visible) = 0;

  // Moves what arrived from the display into the message queue; never blocks.
  virtual void poll() = 0;
  // Blocks until something arrives or timeout_ms passes (negative: no limit). False when nothing
  // can ever arrive (the headless display without a limit).
  virtual bool wait(int timeout_ms) = 0;

  // The clipboard's text as UTF-8 when another program owns it (false when none or unreadable).
  virtual bool foreign_clipboard_text(std::string* utf8) = 0;
  // Our clipboard changed: claim it (it holds text or a picture to offer) or let it go.
  virtual void clipboard_changed(bool has_content) = 0;
  // The types (MIME types and other target names) another program offers on the clipboard;
  // empty when we own it or nobody does.
  virtual std::vector<std::string> foreign_clipboard_types() { return {}; }
  // The bytes another program gives for one of its types, at most max_bytes of them (a larger
  // offer is refused whole); false when it gives nothing.
  virtual bool foreign_clipboard_data(const std::string& /*type*/, std::size_t /*max_bytes*/,
                                      std::string* /*bytes*/) {
    return false;
  }
  // At exit: what we offer is handed to the desktop's clipboard manager, so that it outlives the
  // program; false when no manager runs or it took nothing.
  virtual bool clipboard_hand_over() { return false; }
  // A top-level window starts or stops taking drops from other programs.
  virtual void drop_target_changed(HWND /*window*/, bool /*accepts*/) {}
};

// The backend in use (chosen at the first call).
DisplayBackend& display();
// True on the headless display, where nobody sees a window or clicks in it.
bool display_is_headless();
// Replaces the backend (tests pick the headless one with a given screen; the X11 smoke test runs
// the program itself). The windows of the old backend must all be destroyed.
void display_set(std::unique_ptr<DisplayBackend> backend);
std::unique_ptr<DisplayBackend> make_headless_display(int width = 1024, int height = 768,
                                                      int dpi = 96);
// Null when no X display can be opened.
std::unique_ptr<DisplayBackend> make_x11_display(const char* display_name);

// The headless display's answer to a wait that could never end: the handler may post messages or
// feed input (a scripted user); when it adds nothing, the process stops with a message instead
// of hanging. Null restores that default.
void headless_set_idle_handler(std::function<void()> handler);

// The headless display's stand-in for another program's clipboard: (type, bytes) pairs it offers
// from now on ("UTF8_STRING" is its text); an empty list gives the clipboard back to nobody.
// Tests paste pictures and files "from another program" this way.
void headless_set_foreign_clipboard(std::vector<std::pair<std::string, std::string>> offer);

// The headless display's work area from now on, as when the user moves a desktop panel: every
// top-level window hears WM_SETTINGCHANGE with SPI_SETWORKAREA.
void headless_set_work_area(const RECT& area);

// Saves a top-level window (or a child's area of its top-level window) as a PNG file.
BOOL window_save_png(HWND window, const char* path);
