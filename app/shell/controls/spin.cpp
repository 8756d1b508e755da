/*
 * Turns clicks on two stacked child buttons into step notifications for another window. Creation
 * allocates a SpinRecord and keeps its pointer in the window's extra bytes; the later handlers and
 * the target accessors reach the record there and do nothing when it is absent. A click arrives as
 * WM_COMMAND from a button and leaves as a new WM_COMMAND to the target. The class must be
 * registered before a spin window can be created.
 */
#include "app/shell/controls/spin.h"

#include <cstdint>

#include "app/shell/controls/bm_button.h"
#include "app/shell/controls/gvx_window.h"
#include "platform/win/cursor.h"
#include "platform/win/focus.h"
#include "platform/win/message_queue.h"
#include "platform/win/window.h"
#include "platform/win/window_class.h"
#include "wrapper/instance.h"
#include "wrapper/label_table.h"
#include "wrapper/memory.h"
#include "wrapper/window_wrappers.h"

namespace {

constexpr int kLabelSpin = 16;
constexpr int kLabelBmButton = 24;
constexpr int kLabelUpPicture = 79;
constexpr int kLabelDownPicture = 80;
constexpr int kSpinWindowBytes = 2 * static_cast<int>(sizeof(void*));

SpinRecord* record_of(HWND spin) {
  return spin != nullptr ? reinterpret_cast<SpinRecord*>(GetWindowLongPtr(spin, 0)) : nullptr;
}

// The button starts with no size, since WM_SIZE places it. A failure does not return but jumps to
// the enclosing ErrorFrame, so callers need no null test; an error code already set is preferred
// to kErrCreateWindow.
HWND make_button(HWND spin, int label, int id) {
  HWND button =
      CreateWindowEx(0, Label(kLabelBmButton), Label(label),
                     WS_CHILD | WS_VISIBLE | kBmsAutoRepeat | kBmsNoFocus, 0, 0, 0, 0, spin,
                     reinterpret_cast<HMENU>(static_cast<std::intptr_t>(id)), Instance(), nullptr);
  if (button == nullptr) ErrorLongJmp(ErrorGet() != 0 ? ErrorGet() : kErrCreateWindow);
  return button;
}

LRESULT on_create(HWND spin) {
  ErrorFrame frame;
  const ErrorCode code = frame.Run([&] {
    auto* rec = static_cast<SpinRecord*>(Far_Alloc(sizeof(SpinRecord), kErrSpinMemory));
    *rec = {};
    // Stored before the buttons are made: if one of them fails, creation answers -1, the window is
    // destroyed and on_destroy still finds the record to free.
    SetWindowLongPtr(spin, 0, reinterpret_cast<LONG_PTR>(rec));
    rec->upButton = make_button(spin, kLabelUpPicture, kSpinUpButton);
    rec->downButton = make_button(spin, kLabelDownPicture, kSpinDownButton);
  });
  return code != 0 ? -1 : 0;
}

void on_destroy(HWND spin) {
  SpinRecord* rec = record_of(spin);
  if (rec == nullptr) return;
  // Cleared before the block is freed, so a message that arrives later finds no record instead of
  // a freed one.
  SetWindowLongPtr(spin, 0, 0);
  void* block = rec;
  Far_Free(&block);
}

void on_command(HWND spin, WPARAM wparam) {
  const int id = LOWORD(wparam);
  SpinRecord* rec = record_of(spin);
  if (rec == nullptr || HIWORD(wparam) != 0 || (id != kSpinUpButton && id != kSpinDownButton)) {
    return;
  }
  HWND target = rec->target;
  // The target is kept as a bare handle and may have been destroyed since it was set, so it is
  // checked at each step.
  if (target == nullptr || !IsWindow(target)) return;
  if (GetFocus() != target) SetFocus(target);
  const WORD step = id == kSpinUpButton ? kSpinUp : kSpinDown;
  SendMessage(target, WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(spin), step),
              reinterpret_cast<LPARAM>(spin));
}

}  // namespace

ATOM Spin_RegisterClass() {
  WNDCLASS wc{};
  wc.style = CS_GLOBALCLASS;
  wc.lpfnWndProc = Spin_WndProc;
  wc.cbWndExtra = kSpinWindowBytes;
  wc.hInstance = Instance();
  wc.hCursor = LoadCursor(nullptr, IDC_ARROW);
  wc.lpszClassName = Label(kLabelSpin);
  return Class_Register(&wc);
}

void Spin_Shutdown() { UnregisterClass(Label(kLabelSpin), Instance()); }

void Spin_SetTarget(HWND spin, HWND target) {
  if (SpinRecord* rec = record_of(spin)) rec->target = target;
}

HWND Spin_GetTarget(HWND spin) {
  const SpinRecord* rec = record_of(spin);
  return rec != nullptr ? rec->target : nullptr;
}

LRESULT Spin_WndProc(HWND spin, UINT message, WPARAM wparam, LPARAM lparam) {
  switch (message) {
    case WM_CREATE:
      return on_create(spin);
    case WM_SIZE: {
      SpinRecord* rec = record_of(spin);
      if (rec == nullptr) return 0;
      const int width = LOWORD(lparam);
      // Both halves round down: a height of 21 gives two buttons of 10 pixels and leaves the last
      // row uncovered.
      const int half = HIWORD(lparam) / 2;
      MoveWindow(rec->upButton, 0, 0, width, half, TRUE);
      MoveWindow(rec->downButton, 0, half, width, half, TRUE);
      return 0;
    }
    case WM_DESTROY:
      on_destroy(spin);
      return 0;
    case WM_COMMAND:
      on_command(spin, wparam);
      return 0;
    default:
      return DefWindowProc(spin, message, wparam, lparam);
  }
}
