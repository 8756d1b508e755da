#include "platform/win/cursor.h"

#include <array>
#include <cstdint>
#include <map>
#include <string>

#include "platform/win/display.h"
#include "platform/win/resources.h"

struct HCURSOR__ {
  unsigned system_id;
};

namespace {

constexpr std::array<unsigned, 14> kSystemCursorIds = {32512, 32513, 32514, 32515, 32516,
                                                       32642, 32643, 32644, 32645, 32646,
                                                       32648, 32649, 32650, 32651};
std::array<HCURSOR__, kSystemCursorIds.size()> system_cursors = [] {
  std::array<HCURSOR__, kSystemCursorIds.size()> cursors{};
  for (std::size_t i = 0; i < kSystemCursorIds.size(); ++i)
    cursors[i].system_id = kSystemCursorIds[i];
  return cursors;
}();

// Cursors of a module's resources, one object per module and name for the process. The displays
// draw only the system shapes: a resource cursor shows as the pointing hand, the one shape a
// program's own cursors here stand for.
std::map<std::pair<HINSTANCE, std::string>, HCURSOR__>& resource_cursors() {
  static std::map<std::pair<HINSTANCE, std::string>, HCURSOR__> cursors;
  return cursors;
}
constexpr unsigned kResourceCursorShape = 32649;

HCURSOR current_cursor = &system_cursors[0];
int display_count = 0;

// The display follows the current cursor; it is asked only when something changed.
void show_on_display() {
  display().set_cursor(cursor_system_id(current_cursor), display_count >= 0);
}

}  // namespace

HCURSOR LoadCursor(HINSTANCE module, LPCSTR name) {
  if (module != nullptr) {
    if (name == nullptr || IS_INTRESOURCE(name)) return nullptr;
    if (FindResource(module, name, RT_GROUP_CURSOR) == nullptr) return nullptr;
    HCURSOR__& cursor = resource_cursors()[{module, name}];
    cursor.system_id = kResourceCursorShape;
    return &cursor;
  }
  if (!IS_INTRESOURCE(name)) return nullptr;
  const unsigned id = static_cast<unsigned>(reinterpret_cast<std::uintptr_t>(name));
  for (auto& cursor : system_cursors) {
    if (cursor.system_id == id) return &cursor;
  }
  return nullptr;
}

HCURSOR SetCursor(HCURSOR cursor) {
  HCURSOR previous = current_cursor;
  current_cursor = cursor;
  if (cursor != previous) show_on_display();
  return previous;
}

HCURSOR GetCursor() { return current_cursor; }

int ShowCursor(BOOL show) {
  const bool was_visible = display_count >= 0;
  display_count += show ? 1 : -1;
  if ((display_count >= 0) != was_visible) show_on_display();
  return display_count;
}

unsigned cursor_system_id(HCURSOR cursor) { return cursor ? cursor->system_id : 0; }
