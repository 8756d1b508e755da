#include "app/shell/winmain.h"

#include "platform/win/message_queue.h"
#include "platform/win/paint.h"
#include "platform/win/sys_color.h"
#include "platform/win/window.h"
#include "platform/win/window_class.h"
#include "wrapper/error.h"
#include "wrapper/instance.h"
#include "wrapper/label_table.h"

namespace {

std::string kept_command_line;

// The main window until the shell's frame takes its place: it shows the program and ends the
// program when it is closed.
LRESULT main_window_proc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  switch (message) {
    case WM_DESTROY:
      PostQuitMessage(0);
      return 0;
    default:
      return DefWindowProc(window, message, wparam, lparam);
  }
}

const char* main_class() { return Label(6); }

HWND create_main_window(HINSTANCE instance, int show) {
  WNDCLASS wc{};
  wc.style = CS_DBLCLKS;
  wc.lpfnWndProc = main_window_proc;
  wc.hInstance = instance;
  wc.hbrBackground = reinterpret_cast<HBRUSH>(static_cast<std::uintptr_t>(COLOR_WINDOW + 1));
  wc.lpszClassName = main_class();
  if (!RegisterClass(&wc)) return nullptr;
  HWND main = CreateWindowEx(0, main_class(), Gvx_GetAppName(), WS_OVERLAPPEDWINDOW, CW_USEDEFAULT,
                             0, CW_USEDEFAULT, 0, nullptr, nullptr, instance, nullptr);
  if (main == nullptr) return nullptr;
  ShowWindow(main, show);
  UpdateWindow(main);
  return main;
}

}  // namespace

std::string Gvx_KeepCommandLine(const std::string& command_line) {
  std::string kept = command_line.substr(0, kMaxCommandLine);
  if (kept.size() >= 2 && kept.front() == '"' && kept.back() == '"') {
    kept = kept.substr(1, kept.size() - 2);
  }
  return kept;
}

const std::string& Gvx_CommandLine() { return kept_command_line; }

int WinMain(HINSTANCE instance, HINSTANCE, const char* command_line, int show) {
  SetInstance(instance);
  // This system belongs to the NT family as far as the wrapper's branches go.
  Sys_SetIsWin95(0);
  Sys_SetIsWinNT(1);
  Sys_SetIsWinXPOrGreater(1);
  if (!Error_Initialize()) return kExitErrorSetupFailed;
  kept_command_line = Gvx_KeepCommandLine(command_line ? command_line : "");

  int exit_code = 0;
  ErrorFrame frame;
  const ErrorCode code = frame.Run([&] {
    HWND main = create_main_window(instance, show);
    SetGlobalWnd(main);
    if (main == nullptr) {
      exit_code = kExitNoMainWindow;
      return;
    }
    // The program's one message loop; it ends when the main window goes (WM_QUIT).
    MSG msg;
    while (GetMessage(&msg, nullptr, 0, 0) > 0) {
      TranslateMessage(&msg);
      DispatchMessage(&msg);
    }
    exit_code = ErrorGet();
  });
  SetGlobalWnd(nullptr);
  if (HWND left = FindWindow(main_class(), nullptr)) DestroyWindow(left);
  UnregisterClass(main_class(), instance);
  if (code != 0) exit_code = code;
  Error_Close();
  return exit_code;
}
