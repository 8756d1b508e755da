#include "app/shell/controls/gvx_window.h"

#include <string_view>

#include "platform/win/cursor.h"
#include "platform/win/gdi_objects.h"
#include "platform/win/icon.h"
#include "platform/win/window.h"
#include "platform/win/window_class.h"
#include "wrapper/instance.h"
#include "wrapper/label_table.h"
#include "wrapper/window_wrappers.h"

namespace {

// The callback of the window being created, from Wnd_Create until the new window's first
// WM_NCCREATE. Creation is synchronous on the one user-interface thread, so no other window of
// the class can take it meanwhile.
WndCallback parked_callback = nullptr;

const char* class_name() { return Label(6); }

bool is_our_window(HWND window) {
  char name[32] = {};
  return window != nullptr && GetClassName(window, name, sizeof name) > 0 &&
         std::string_view(name) == class_name();
}

}  // namespace

void Wnd_RegisterClass() {
  WNDCLASS wc{};
  wc.style = CS_DBLCLKS | CS_BYTEALIGNCLIENT;
  wc.lpfnWndProc = Wnd_ClassProc;
  wc.cbWndExtra = kWndExtraBytes;
  wc.hInstance = Instance();
  // The program's icon when its resources carry one, else the system's.
  wc.hIcon = LoadIcon(Instance(), Label(53));
  if (wc.hIcon == nullptr) wc.hIcon = LoadIcon(nullptr, IDI_APPLICATION);
  wc.hCursor = LoadCursor(nullptr, IDC_ARROW);
  wc.hbrBackground = static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
  wc.lpszClassName = class_name();
  Class_Register(&wc);
}

void Wnd_UnregisterClass() {
  WNDCLASS wc{};
  if (!Class_Info(Instance(), class_name(), &wc)) return;
  if (wc.hIcon != nullptr) DestroyIcon(wc.hIcon);
  Class_Unregister(class_name(), Instance());
}

LRESULT Wnd_ClassProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  auto callback = reinterpret_cast<WndCallback>(GetWindowLongPtr(window, kWndCallbackWord));
  // Messages before WM_NCCREATE (WM_GETMINMAXINFO) get default handling and leave the parked
  // callback for the window it belongs to.
  if (callback == nullptr && message != WM_NCCREATE) {
    return DefWindowProc(window, message, wparam, lparam);
  }
  LRESULT result = 0;
  ErrorFrame frame;
  frame.Run([&] {
    if (callback == nullptr) {
      callback = parked_callback;
      parked_callback = nullptr;
      SetWindowLongPtr(window, kWndCallbackWord, reinterpret_cast<LONG_PTR>(callback));
    }
    result = callback != nullptr ? callback(window, message, wparam, lparam)
                                 : DefWindowProc(window, message, wparam, lparam);
  });
  // An error raised by the callback answers 0 (a failing WM_NCCREATE or WM_CREATE makes the
  // creation fail) and stays pending.
  return result;
}

HWND Wnd_Create(DWORD ex_style, const char* title, DWORD style, int x, int y, int width, int height,
                HWND parent, HMENU menu_or_id, WndCallback callback, void* param) {
  for (;;) {
    const ErrorCode before = ErrorGet();
    parked_callback = callback;
    HWND window = Window_CreateEx(ex_style, class_name(), title, style, x, y, width, height, parent,
                                  menu_or_id, Instance(), param);
    parked_callback = nullptr;
    if (before == 0 && ErrorGet() != 0) ErrorLongJmp(ErrorGet());
    if (window != nullptr) return window;
    Error(kErrCreateWindow, 1);
  }
}

void* Wnd_GetState(HWND window) {
  if (!is_our_window(window)) return nullptr;
  return reinterpret_cast<void*>(GetWindowLongPtr(window, kWndStateWord));
}

void Wnd_SetState(HWND window, void* state) {
  SetWindowLongPtr(window, kWndStateWord, reinterpret_cast<LONG_PTR>(state));
}
