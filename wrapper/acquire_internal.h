// Private to the drawing wrappers: the acquire-with-retry and release-through-a-variable
// conventions in one place.
#pragma once

#include "wrapper/error.h"

// Repeats call while it returns a null (false) value, raising code as retryable after each
// failure: returns when the user chose Retry and the call then succeeded; Cancel unwinds.
template <typename Call>
auto acquire(ErrorCode code, Call call) {
  for (;;) {
    auto result = call();
    if (result) return result;
    Error(code, 1);
  }
}

// Releases a held handle with `free` and clears the variable; a null variable is left alone.
template <typename Handle, typename Free>
Handle* release_variable(Handle* variable, Free free) {
  if (variable && *variable) {
    Handle held = *variable;
    *variable = nullptr;
    free(held);
  }
  return variable;
}
