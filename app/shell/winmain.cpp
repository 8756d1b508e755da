#include "app/shell/winmain.h"

#include "app/names/citation.h"
#include "app/names/prefs.h"
#include "app/names/stored_name.h"
#include "app/names/style_access.h"
#include "app/names/style_defaults.h"
#include "app/records/copy_records.h"
#include "app/records/data_start.h"
#include "app/records/fact_display.h"
#include "app/records/fact_map.h"
#include "app/records/family_links.h"
#include "app/records/field_text.h"
#include "app/records/ind_group.h"
#include "app/records/ind_record.h"
#include "app/records/keywords.h"
#include "app/records/marriage.h"
#include "app/records/name_index.h"
#include "app/records/record_check.h"
#include "app/shell/accelerators.h"
#include "app/shell/bars/menu_ops.h"
#include "app/shell/bars/status_bar.h"
#include "app/shell/bars/tool_bar.h"
#include "app/shell/bars/tool_bar_sets.h"
#include "app/shell/controls/bm_button.h"
#include "app/shell/controls/color_list.h"
#include "app/shell/controls/edit_num.h"
#include "app/shell/controls/flex_buttons.h"
#include "app/shell/controls/gvx_window.h"
#include "app/shell/controls/keyboard.h"
#include "app/shell/controls/scroll_pane.h"
#include "app/shell/controls/spin.h"
#include "app/shell/controls/superclassed_controls.h"
#include "app/shell/frame/frame_window.h"
#include "app/shell/frame/shell_hooks.h"
#include "app/shell/vlist/ind_ctrl.h"
#include "app/store/attachment.h"
#include "app/store/block.h"
#include "app/store/family_file.h"
#include "app/store/object_store.h"
#include "app/store/paged_table.h"
#include "app/store/repair_open.h"
#include "app/views/box_text.h"
#include "app/views/draw_ctx.h"
#include "platform/win/accelerator.h"
#include "platform/win/async_select.h"
#include "platform/win/focus.h"
#include "platform/win/message_box.h"
#include "platform/win/message_queue.h"
#include "platform/win/paint.h"
#include "platform/win/window.h"
#include "wrapper/bitmaps.h"
#include "wrapper/browser.h"
#include "wrapper/color_table.h"
#include "wrapper/cursor_stack.h"
#include "wrapper/dialog_manager.h"
#include "wrapper/error.h"
#include "wrapper/flex_text.h"
#include "wrapper/help.h"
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
#include "wrapper/window_wrappers.h"

namespace {

std::string kept_command_line;

// Another copy asked for this one: the main window comes back from the task bar and to the front.
void show_main_window() {
  HWND main = GlobalWnd();
  if (main == nullptr) return;
  if (IsIconic(main)) ShowWindow(main, SW_RESTORE);
  SetForegroundWindow(main);
}

// A third copy runs only long enough to say so and to bring a running copy forward.
void third_copy() {
  MsgBox_StringId(nullptr, kMsgThirdCopy, MB_OK | MB_ICONEXCLAMATION);
  RunningCopies_ShowRunningCopy(kShowRunningCopyWait);
}

// The fast-fill edit classes, registered by the Family Page's module with the shell's key and
// character routines.
void register_fast_field_classes() {
  const auto register_class = Shell_Hooks().FastField_RegisterClass;
  if (register_class == nullptr) return;
  register_class(Label(9), Edit_RouteKey, Edit_FilterChar, true);
  register_class(Label(10), Edit_RouteKey, Edit_FilterChar, true);
  register_class(Label(11), nullptr, Edit_TypeOverChar, false);
  register_class(Label(12), Edit_RouteKey, Edit_FilterChar, true);
}

}  // namespace

void App_StartWindowClasses() {
  // join (start-up): File_Initialize();
  MsgBox_Initialize();
  GvxDlg_Initialize();
  Wnd_RegisterClass();
  KbHook_Install();
  Brush_Initialize();
  BmButton_RegisterClass();
  StatusBar_RegisterClass();
  NumEdit_Register();
  Tbar_Init();
  BmCtrl_RegisterClass();
  Menu_CreateCheckBitmaps();
  IndCtrl_RegisterClass();
  NFButton_RegisterClass();
  Button_RegisterSuper();
  FlexText_Initialize();
  SmartBtn_RegisterClass();
  FlexBtn_RegisterClass();
  Line_RegisterClass();
  ComboBox_RegisterSuper(Label(kLabelComboBoxClass));
  register_fast_field_classes();
}

void App_StopWindowClasses() {
  StatusBar_FreeFont();
  BmButton_Shutdown();
  BmCtrl_Shutdown();
  Tbar_Shutdown();
  Brush_Uninitialize();
  Menu_DeleteCheckBitmaps();
  IndCtrl_UnregisterClass();
  KbHook_Remove();
  ScrollPane_Unregister();
  Spin_Shutdown();
  FlexBtn_Shutdown();
  FlexText_Uninitialize();
  GvxDlg_Uninitialize();
  Wnd_UnregisterClass();
}

namespace {

void shut_down() {
  RunningCopies_SetShowHandler(nullptr);
  Online_Uninitialize();
  Online_SetNoBrowserDialog(nullptr);
  Help_Uninitialize();
  Draw_Term();
  Locale_Uninitialize();
  App_StopWindowClasses();
  String_Uninitialize();
  Bitmap_Uninitialize();
  Usage_Uninitialize();
}

// The main frame at its saved placement, or maximised when that cannot be used; `show` becomes
// the command that shows it, which waits until the data layer has started.
HWND create_main_window(int& show) {
  const char* section = Label(470);
  const int x = Ini_GetInt(section, Label(466), 0);
  const int y = Ini_GetInt(section, Label(467), 0);
  const int cx = Ini_GetInt(section, Label(468), kPlacementUnset);
  const int cy = Ini_GetInt(section, Label(469), kPlacementUnset);
  RECT desktop{};
  GetWindowRect(GetDesktopWindow(), &desktop);
  const bool saved = App_PlacementIsUsable(desktop, x, y, cx, cy);
  HMENU menu = Menu_Load(Instance(), Label(50));
  HWND main =
      saved ? Wnd_Create(0, Gvx_GetAppName(), WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN, x, y, cx, cy,
                         nullptr, menu, Frame_WndProc, nullptr)
            : Wnd_Create(0, Gvx_GetAppName(), WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN | WS_MAXIMIZE,
                         0, 0, CW_USEDEFAULT, CW_USEDEFAULT, nullptr, menu, Frame_WndProc, nullptr);
  // Requests of other copies wait on the running-copy socket; the loop hands them to the window.
  WSAAsyncSelect(RunningCopies_ListenHandle(), main, kMsgRunningCopyRequest, FD_ACCEPT);
  if (!saved && show == SW_SHOWNORMAL) show = SW_SHOWMAXIMIZED;
  return main;
}

// The program's one message loop; it ends when the main window goes (WM_QUIT).
void run_message_loop(HWND main) {
  bool close_requested = false;
  MSG msg;
  while (GetMessage(&msg, nullptr, 0, 0) > 0) {
    HACCEL table = App_ActiveAccelerators();
    if (table == nullptr || !IsWindow(main) || !TranslateAccelerator(main, table, &msg)) {
      if (!Message_IsDialog(&msg)) {
        TranslateMessage(&msg);
        DispatchMessage(&msg);
      }
    }
    // A message left an error pending: the frame decides whether the program must close.
    if (!close_requested && ErrorGet() != 0 && IsWindow(main)) {
      close_requested = SendMessage(main, kMsgFrameErrorQuery, 0, 0) != 0;
      if (close_requested) PostMessage(main, WM_CLOSE, 0, 0);
    }
    if (ErrorNumJmpBuffers() != 0) Error_FlushBuffers();
    if (Cursor_NumInStack() != 0) Cursor_FlushStack();
    if (Paint_WasDisallowed() && IsWindow(main)) {
      InvalidateRect(main, nullptr, FALSE);
      UpdateWindow(main);
      for (WPARAM pane : {0, 1}) {
        auto window = reinterpret_cast<HWND>(SendMessage(main, kMsgFrameWindowOf, pane, 0));
        if (window != nullptr && IsWindow(window)) {
          InvalidateRect(window, nullptr, FALSE);
          UpdateWindow(window);
        }
      }
    }
  }
}

}  // namespace

std::string Gvx_KeepCommandLine(const std::string& command_line) {
  std::string kept = command_line.substr(0, kMaxCommandLine);
  if (!kept.empty() && kept.front() == '"') kept.erase(0, 1);
  if (!kept.empty() && kept.back() == '"') kept.pop_back();
  return kept;
}

const std::string& Gvx_CommandLine() { return kept_command_line; }

bool App_PlacementIsUsable(const RECT& desktop, int x, int y, int cx, int cy) {
  return desktop.left <= x && x <= desktop.right && desktop.top - 4 <= y && y <= desktop.bottom &&
         cx != kPlacementUnset && cy != kPlacementUnset && cx >= 320 && cy >= 240 &&
         cx <= (desktop.right - desktop.left) + 8 && cy <= (desktop.bottom - desktop.top) + 8;
}

int WinMain(HINSTANCE instance, HINSTANCE, const char* command_line, int show) {
  SetInstance(instance);
  // The wrapper calls back into the data layer: the keyword tables load and free with the locale,
  // and dates name their words through the field names. Registering twice changes nothing.
  FldValue_RegisterCallbacks();
  FunctionSet_Global_String(Fact_Name);
  // This system belongs to the NT family as far as the wrapper's branches go.
  Sys_SetIsWin95(0);
  Sys_SetIsWinNT(1);
  Sys_SetIsWinXPOrGreater(1);
  if (!Error_Initialize()) return kExitErrorSetupFailed;
  kept_command_line = Gvx_KeepCommandLine(command_line ? command_line : "");

  int exit_code = 0;
  HWND main = nullptr;
  bool looping = false;
  ErrorFrame frame;
  const ErrorCode code = frame.Run([&] {
    Ini_Initialize(nullptr);
    Usage_Initialize();
    String_Initialize();
    Bitmap_Initialize();
    Locale_Initialize();
    const int others = wCreateMutex();
    if (others >= 2) {
      third_copy();
      exit_code = kExitNoMainWindow;
      return;
    }
    RunningCopies_SetShowHandler(show_main_window);
    App_StartWindowClasses();
    main = create_main_window(show);
    SetGlobalWnd(main);
    Online_SetNoBrowserDialog(Online_NoBrowserDialog);
    Online_Initialize();
    // The store and the data layer with their wiring and buffers. Nothing before needs them: the
    // frame and its bars hold no file until the first command opens one.
    Data_Start();
    Spin_RegisterClass();
    ScrollPane_Register();
    Draw_Init();
    Help_Initialize();
    BoxText_InitMetrics();
    Frame_ShowWithTools(main, show);
    // The first command: a second copy started without a file asks for one.
    const bool ask = others == 1 && kept_command_line.empty();
    PostMessage(main, WM_COMMAND, ask ? kCmdOpen : kCmdOpenDefault, 0);
    AQSysInfo();
    App_LoadAccelerators();
    looping = true;
    run_message_loop(main);
    exit_code = ErrorGet();
  });
  SetGlobalWnd(nullptr);
  if (main != nullptr && IsWindow(main)) DestroyWindow(main);
  shut_down();
  // An error that ends start-up leaves no main window: that is what the exit code says (the
  // error's own message was shown when it was raised). One that ends the loop is passed on.
  if (code != 0) exit_code = looping ? code : kExitNoMainWindow;
  Error_Close();
  return exit_code;
}
