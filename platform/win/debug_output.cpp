/*
 * Passes each debug text first to the one registered listener, then to standard error when that is
 * turned on.
 */
#include "platform/win/debug_output.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

DebugOutputListener listener = nullptr;
void* listener_context = nullptr;

bool to_stderr() {
  // Worked out once, on the first call; unset, empty and "0" all mean off.
  static const bool on = [] {
    const char* value = std::getenv("GVX_DEBUG_OUTPUT");
    return value != nullptr && *value != '\0' && std::strcmp(value, "0") != 0;
  }();
  return on;
}

}  // namespace

void OutputDebugStringA(LPCSTR text) {
  if (text == nullptr) return;
  if (listener != nullptr) listener(text, listener_context);
  if (to_stderr()) std::fputs(text, stderr);
}

void set_debug_output_listener(DebugOutputListener new_listener, void* context) {
  listener = new_listener;
  listener_context = context;
}
