// Choosing the display backend.
#include "platform/win/display.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// Holds the single display backend, made at the first display() call and kept until display_set
// replaces it. A backend set beforehand skips the choice; a null one makes the next display()
// choose again.
std::unique_ptr<DisplayBackend>& current() {
  static std::unique_ptr<DisplayBackend> backend;
  return backend;
}

std::unique_ptr<DisplayBackend> choose() {
  const char* wanted = std::getenv("GENVORA_DISPLAY");
  const char* x_display = std::getenv("DISPLAY");
  // An unset or empty DISPLAY goes straight to the headless display, without a message.
  if ((wanted == nullptr || std::strcmp(wanted, "headless") != 0) && x_display != nullptr &&
      x_display[0] != '\0') {
    if (auto x11 = make_x11_display(x_display)) return x11;
    std::fprintf(stderr, "gvx: cannot open the X display %s; running without a screen\n",
                 x_display);
  }
  return make_headless_display();
}

}  // namespace

DisplayBackend& display() {
  auto& backend = current();
  if (!backend) backend = choose();
  return *backend;
}

bool display_is_headless() { return std::strcmp(display().name(), "headless") == 0; }

void display_set(std::unique_ptr<DisplayBackend> backend) { current() = std::move(backend); }
