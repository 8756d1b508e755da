// The headless display: a screen that exists only in memory. Windows are drawn on their image
// surfaces as everywhere, but nothing shows them and no input arrives except what the program (or
// a test, as a scripted user) feeds in.
#include <chrono>
#include <thread>

#include "platform/win/async_select_internal.h"
#include "platform/win/clipboard.h"
#include "platform/win/display.h"
#include "platform/win/scripted_user.h"
#include "platform/win/message_queue.h"
#include "platform/win/messages.h"
#include "platform/win/system_metrics.h"
#include "platform/win/window_internal.h"

namespace {

// A display with no screen behind it: it reports a fixed size and ignores drawing. Its one active
// part is wait, which stands in for arriving input by running the idle handler or looking at the
// watched descriptors. The handler and the foreign clipboard offer are function statics outside
// the display object, so they outlast a display_set and can be set before a display exists.
std::function<void()>& idle_handler() {
  static std::function<void()> handler;
  return handler;
}

std::vector<std::pair<std::string, std::string>>& foreign_offer() {
  static std::vector<std::pair<std::string, std::string>> offer;
  return offer;
}

class HeadlessDisplay : public DisplayBackend {
 public:
  HeadlessDisplay(int width, int height, int dpi)
      : width_(width), height_(height), dpi_(dpi), work_area_{0, 0, width, height} {}

  const char* name() const override { return "headless"; }
  int screen_width() const override { return width_; }
  int screen_height() const override { return height_; }
  int dpi() const override { return dpi_; }
  RECT work_area() const override { return work_area_; }
  void set_work_area(const RECT& area) { work_area_ = area; }

  void window_show(HWND, const RECT&, bool, bool) override {}
  void window_move(HWND, const RECT&) override {}
  void window_title(HWND, const std::string&) override {}
  void window_raise(HWND) override {}
  void window_destroy(HWND) override {}
  void present(HWND, cairo_surface_t*, const RECT&) override {}
  void set_cursor(unsigned, bool) override {}

  void poll() override {}

  // With a limit it passes the time and returns true. Without one it looks at the watched
  // descriptors, then asks the idle handler; with neither of them it returns false, since nothing
  // could ever wake it.
  bool wait(int timeout_ms) override {
    // Watched descriptors are the one thing that can arrive by itself.
    if (timeout_ms >= 0) {
      if (async_select_armed().empty())
        std::this_thread::sleep_for(std::chrono::milliseconds(timeout_ms));
      else
        async_select_poll(timeout_ms);
      return true;
    }
    if (async_select_poll(0)) return true;
    // Without a scripted user only the watched descriptors can bring something.
    if (!idle_handler()) {
      if (async_select_armed().empty()) return false;
      async_select_poll(-1);
      return true;
    }
    // The handler reports nothing back, so a changed queue_activity() count is the sign that it
    // added something; if it did not, the descriptors get one more look without blocking.
    const unsigned before = queue_activity();
    idle_handler()();
    return queue_activity() != before || async_select_poll(0);
  }

  bool foreign_clipboard_text(std::string* utf8) override {
    for (const auto& [type, bytes] : foreign_offer()) {
      if (type == "UTF8_STRING") {
        *utf8 = bytes;
        return true;
      }
    }
    return false;
  }
  void clipboard_changed(bool has_content) override {
    // Claiming the clipboard takes it from the other program.
    if (has_content) foreign_offer().clear();
  }
  std::vector<std::string> foreign_clipboard_types() override {
    std::vector<std::string> types;
    for (const auto& entry : foreign_offer()) types.push_back(entry.first);
    return types;
  }
  bool foreign_clipboard_data(const std::string& type, std::size_t max_bytes,
                              std::string* bytes) override {
    for (const auto& [name, data] : foreign_offer()) {
      if (name != type) continue;
      // An offer over the limit fails whole instead of being cut; one of exactly max_bytes passes.
      if (data.size() > max_bytes) return false;
      *bytes = data;
      return true;
    }
    return false;
  }

 private:
  int width_;
  int height_;
  int dpi_;
  RECT work_area_;
};

}  // namespace

std::unique_ptr<DisplayBackend> make_headless_display(int width, int height, int dpi) {
  return std::make_unique<HeadlessDisplay>(width, height, dpi);
}

void headless_set_idle_handler(std::function<void()> handler) {
  idle_handler() = std::move(handler);
}

std::function<void()> headless_idle_handler() { return idle_handler(); }

void headless_set_work_area(const RECT& area) {
  // The cast below holds only for the headless display, so on another one the call does nothing.
  // The area is stored before the broadcast, so that a window asking for it while it handles the
  // message gets the new one.
  if (!display_is_headless()) return;
  static_cast<HeadlessDisplay&>(display()).set_work_area(area);
  SendMessage(HWND_BROADCAST, WM_SETTINGCHANGE, SPI_SETWORKAREA, 0);
}

void headless_set_foreign_clipboard(std::vector<std::pair<std::string, std::string>> offer) {
  foreign_offer() = std::move(offer);
  // The X11 display makes the same call when it loses the selection, so tests take the path of a
  // real clipboard loss.
  clipboard_taken_by_other_program();
}
