#include "platform/win/drag_drop.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "platform/win/display.h"
#include "platform/win/window.h"

namespace {

std::vector<std::pair<HWND, IDropTarget*>>& targets() {
  static std::vector<std::pair<HWND, IDropTarget*>> list;
  return list;
}

HWND top_level_of(HWND window) {
  HWND top = window;
  while (top != nullptr && (GetWindowLong(top, GWL_STYLE) & WS_CHILD) != 0) {
    HWND parent = GetParent(top);
    if (parent == nullptr) break;
    top = parent;
  }
  return top;
}

}  // namespace

HRESULT RegisterDragDrop(HWND window, IDropTarget* target) {
  if (window == nullptr || !IsWindow(window) || target == nullptr) return DRAGDROP_E_INVALIDHWND;
  for (const auto& entry : targets()) {
    if (entry.first == window) return DRAGDROP_E_ALREADYREGISTERED;
  }
  targets().emplace_back(window, target);
  display().drop_target_changed(top_level_of(window), true);
  return S_OK;
}

HRESULT RevokeDragDrop(HWND window) {
  auto& list = targets();
  auto it =
      std::find_if(list.begin(), list.end(), [&](const auto& e) { return e.first == window; });
  if (it == list.end()) return DRAGDROP_E_NOTREGISTERED;
  list.erase(it);
  if (IsWindow(window)) {
    HWND top = top_level_of(window);
    display().drop_target_changed(top, drop_target_within(top));
  }
  return S_OK;
}

IDropTarget* drop_target_at(HWND window) {
  for (HWND w = window; w != nullptr; w = GetParent(w)) {
    for (const auto& entry : targets()) {
      if (entry.first == w) return entry.second;
    }
    if ((GetWindowLong(w, GWL_STYLE) & WS_CHILD) == 0) break;
  }
  return nullptr;
}

bool drop_target_within(HWND top_level) {
  for (const auto& entry : targets()) {
    if (IsWindow(entry.first) && top_level_of(entry.first) == top_level) return true;
  }
  return false;
}

void drop_target_forget_window(HWND window) {
  auto& list = targets();
  list.erase(
      std::remove_if(list.begin(), list.end(), [&](const auto& e) { return e.first == window; }),
      list.end());
}
