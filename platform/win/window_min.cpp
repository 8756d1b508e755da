#include "platform/win/window_min.h"

// No windows exist yet: nothing is active and an owner is its own last pop-up.
HWND GetActiveWindow() { return nullptr; }
HWND GetLastActivePopup(HWND owner) { return owner; }
DWORD GetWindowThreadProcessId(HWND, DWORD* process_id) {
  if (process_id) *process_id = 0;
  return 0;
}
