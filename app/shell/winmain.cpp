#include "app/shell/winmain.h"

#include "app/records/data_start.h"
#include "platform/win/async_select.h"
#include "platform/win/focus.h"
#include "platform/win/message_box.h"
#include "platform/win/message_queue.h"
#include "platform/win/paint.h"
#include "platform/win/sys_color.h"
#include "platform/win/window.h"
#include "platform/win/window_class.h"
#include "wrapper/browser.h"
#include "wrapper/error.h"
#include "wrapper/ini.h"
#include "wrapper/instance.h"
#include "wrapper/label_table.h"
#include "wrapper/locale.h"
#include "wrapper/message_boxes.h"
#include "wrapper/no_browser_dialog.h"
#include "wrapper/running_copies.h"
#include "wrapper/string_res.h"
#include "wrapper/system_info.h"
#include "wrapper/usage.h"

namespace {

std::string kept_command_line;

// The main window until the shell's frame takes its place: it shows the program and ends the
// program when it is closed.
LRESULT main_window_proc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  switch (message) {
    case kMsgRunningCopyRequest:
      RunningCopies_ServeRequests();
      return 0;
    case WM_DESTROY:
      WSAAsyncSelect(RunningCopies_ListenHandle(), window, kMsgRunningCopyRequest, 0);
      PostQuitMessage(0);
      return 0;
    default:
      return DefWindowProc(window, message, wparam, lparam);
  }
}

const char* main_class() { return Label(6); }

// Another copy asked for this one: the main window comes back from the task bar and to the front.
void show_main_window() {
  HWND main = GlobalWnd();
  if (main == nullptr) return;
  if (IsIconic(main)) ShowWindow(main, SW_RESTORE);
  SetForegroundWindow(main);
}

// A third copy runs only long enough to say so and to bring a running copy forward.
bool third_copy() {
  if (wCreateMutex() < 2) return false;
  MsgBox_StringId(nullptr, kMsgThirdCopy, MB_OK | MB_ICONEXCLAMATION);
  RunningCopies_ShowRunningCopy(kShowRunningCopyWait);
  return true;
}

void shut_down() {
  RunningCopies_SetShowHandler(nullptr);
  Online_Uninitialize();
  Online_SetNoBrowserDialog(nullptr);
  Locale_Uninitialize();
  String_Uninitialize();
  Usage_Uninitialize();
}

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
  // Requests of other copies wait on the running-copy socket; the loop hands them to the window.
  WSAAsyncSelect(RunningCopies_ListenHandle(), main, kMsgRunningCopyRequest, FD_ACCEPT);
  ShowWindow(main, show);
  UpdateWindow(main);
  return main;
}

}  // namespace

std::string Gvx_KeepCommandLine(const std::string& command_line) {
  std::string kept = command_line.substr(0, kMaxCommandLine);
  if (!kept.empty() && kept.front() == '"') kept.erase(0, 1);
  if (!kept.empty() && kept.back() == '"') kept.pop_back();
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
    Ini_Initialize(nullptr);
    Usage_Initialize();
    String_Initialize();
    // The store and the data layer with their wiring; the keyword tables load with the locale.
    Data_Start();
    Locale_Initialize();
    if (third_copy()) {
      exit_code = kExitNoMainWindow;
      return;
    }
    RunningCopies_SetShowHandler(show_main_window);
    HWND main = create_main_window(instance, show);
    SetGlobalWnd(main);
    if (main == nullptr) {
      exit_code = kExitNoMainWindow;
      return;
    }
    Online_SetNoBrowserDialog(Online_NoBrowserDialog);
    Online_Initialize();
    AQSysInfo();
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
  shut_down();
  if (code != 0) exit_code = code;
  Error_Close();
  return exit_code;
}
