#include "platform/win/display.h"

std::unique_ptr<Display> make_x11_display(const char*) { return nullptr; }
