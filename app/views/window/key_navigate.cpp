/*
 * Turns a navigation key into a focus move between edit fields. Key_Navigate reads the modifier
 * keys, has Key_StepOf choose a step, and passes it to Key_NavigateStep, which ends in a
 * WM_NEXTDLGCTL message. Tab steps leave the choice of field to the dialog; the other steps pick
 * the field here by position or window order.
 */
#include "app/views/window/key_navigate.h"

#include <cstring>

#include "platform/win/dialog.h"
#include "platform/win/focus.h"
#include "platform/win/input.h"
#include "platform/win/message_queue.h"
#include "platform/win/window.h"
#include "platform/win/window_class.h"
#include "wrapper/label_table.h"

namespace {

// GetKeyState reports a key that is down in the high bit; the low bit is the toggle state and must
// not count.
bool held(int key) { return (GetKeyState(key) & 0x8000) != 0; }

bool is_edit_field(HWND window) {
  char name[64] = "";
  GetClassName(window, name, sizeof name);
  return std::strcmp(name, Label(9)) == 0 || std::strcmp(name, Label(10)) == 0;
}

void next_control(HWND to, WPARAM w, LPARAM l, int send) {
  if (send) {
    SendMessage(to, WM_NEXTDLGCTL, w, l);
  } else {
    PostMessage(to, WM_NEXTDLGCTL, w, l);
  }
}

// a comes before b: the smaller top, then the smaller left.
bool before(const RECT& a, const RECT& b) {
  return a.top < b.top || (a.top == b.top && a.left < b.left);
}

LONG distance(LONG a, LONG b) { return a > b ? a - b : b - a; }

}  // namespace

int Key_StepOf(UINT key, bool ctrl, bool shift, bool alt) {
  if (alt) return kStepNone;
  switch (key) {
    case VK_TAB:
      return ctrl ? kStepNone : shift ? kStepPrevious : kStepNext;
    case VK_RETURN:
      return ctrl || shift ? kStepNone : kStepNextOnForm;
    case VK_HOME:
      return ctrl && !shift ? kStepFirst : kStepNone;
    case VK_END:
      return ctrl && !shift ? kStepLast : kStepNone;
    case VK_UP:
      return ctrl || shift ? kStepNone : kStepAbove;
    case VK_DOWN:
      return ctrl || shift ? kStepNone : kStepBelow;
    default:
      return kStepNone;
  }
}

int Key_Navigate(HWND parent, HWND current, UINT key, int perform, int send) {
  const int step = Key_StepOf(key, held(VK_CONTROL), held(VK_SHIFT), held(VK_MENU));
  if (step == kStepNone) return 0;
  if (perform) Key_NavigateStep(parent, current, step, send);
  return 1;
}

void Key_NavigateStep(HWND parent, HWND current, int step, int send) {
  // With lParam 0 the message is relative: wParam 0 moves to the next control and 1 to the
  // previous one.
  if (step == kStepNext || step == kStepPrevious) {
    next_control(parent, step == kStepPrevious ? 1 : 0, 0, send);
    return;
  }
  RECT here{};
  if (current) GetWindowRect(current, &here);
  HWND first = nullptr, last = nullptr, target = nullptr;
  RECT first_rect{}, last_rect{}, target_rect{};
  bool past_current = false;
  for (HWND w = GetWindow(parent, GW_CHILD); w; w = GetWindow(w, GW_HWNDNEXT)) {
    if (w == current) {
      past_current = true;
      continue;
    }
    if (!IsWindowEnabled(w) || !is_edit_field(w)) continue;
    RECT r{};
    GetWindowRect(w, &r);
    if (!first || before(r, first_rect)) {
      first = w;
      first_rect = r;
    }
    if (!last || before(last_rect, r)) {
      last = w;
      last_rect = r;
    }
    // The first edit field after current in window order wins. If current is not a direct child,
    // none is taken here and the topmost field is used.
    if (step == kStepNextOnForm) {
      if (past_current && !target) target = w;
    } else if (step == kStepAbove && r.top < here.top) {
      // The nearest row above wins, then the closest left edge: from top 100, a field at 80 beats
      // one at 60.
      if (!target || r.top > target_rect.top ||
          (r.top == target_rect.top &&
           distance(r.left, here.left) < distance(target_rect.left, here.left))) {
        target = w;
        target_rect = r;
      }
    } else if (step == kStepBelow && r.top > here.top) {
      if (!target || r.top < target_rect.top ||
          (r.top == target_rect.top &&
           distance(r.left, here.left) < distance(target_rect.left, here.left))) {
        target = w;
        target_rect = r;
      }
    }
  }
  // First and Last find no target in the loop and are settled here; Above wraps to the last field,
  // the other steps to the first.
  if (!target) {
    target = step == kStepLast || step == kStepAbove ? last : first;
  }
  if (!target) return;
  next_control(GetParent(target), reinterpret_cast<WPARAM>(target), TRUE, send);
}
