#include "app/program/winmain.h"

#include "app/books/book_refs.h"
#include "app/books/textitem/text_view.h"
#include "app/exchange/merge/mini_view.h"
#include "app/familypage/fast_field.h"
#include "app/familypage/ind_ndx.h"
#include "app/maps/map_image.h"
#include "app/names/citation.h"
#include "app/names/prefs.h"
#include "app/names/stored_name.h"
#include "app/names/style_access.h"
#include "app/names/style_defaults.h"
#include "app/program/frame/file_commands.h"
#include "app/program/frame/frame_window.h"
#include "app/program/internet/contribute.h"
#include "app/program/internet/inet_menu.h"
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
#include "app/reports/narrative/gen_report.h"
#include "app/scrapbook/insert/dib_ctrl.h"
#include "app/scrapbook/insert/pic_open.h"
#include "app/scrapbook/obj_module.h"
#include "app/scrapbook/photocd/pcd_picker.h"
#include "app/scrapbook/pic_image.h"
#include "app/scrapbook/viewer/img_vwr.h"
#include "app/scrapbook/viewer/pic_viewer.h"
#include "app/shell/accelerators.h"
#include "app/shell/bars/bubble_help.h"
#include "app/shell/bars/help_prefs.h"
#include "app/shell/bars/menu_ops.h"
#include "app/shell/bars/status_bar.h"
#include "app/shell/bars/tool_bar.h"
#include "app/shell/bars/tool_bar_sets.h"
#include "app/shell/controls/bm_button.h"
#include "app/shell/controls/color_list.h"
#include "app/shell/controls/edit_num.h"
#include "app/shell/controls/flex_buttons.h"
#include "app/kithseekcd/engine/engine_start.h"
#include "app/kithseekcd/indexlist/ks_index_list.h"
#include "app/kithseekcd/indexlist/ks_title.h"
#include "app/kithseekcd/viewer/ks_bitmap.h"
#include "app/shell/controls/gvx_window.h"
#include "app/shell/controls/keyboard.h"
#include "app/shell/controls/scroll_pane.h"
#include "app/shell/controls/spin.h"
#include "app/shell/controls/superclassed_controls.h"
#include "app/shell/frame/shell_hooks.h"
#include "app/shell/help/app_registration.h"
#include "app/shell/help/splash.h"
#include "app/shell/services/shell_services.h"
#include "app/shell/vlist/ind_ctrl.h"
#include "app/sources/spell/spell.h"
#include "app/store/attachment.h"
#include "app/store/block.h"
#include "app/store/family_file.h"
#include "app/store/object_store.h"
#include "app/store/paged_table.h"
#include "app/store/repair_open.h"
#include "app/views/boxes/box_text.h"
#include "app/views/draw/draw_ctx.h"
#include "platform/win/accelerator.h"
#include "platform/win/async_select.h"
#include "platform/win/end_signals.h"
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
#include "wrapper/registry.h"
#include "wrapper/running_copies.h"
#include "wrapper/string_res.h"
#include "wrapper/system_info.h"
#include "wrapper/temp_files.h"
#include "wrapper/usage.h"
#include "wrapper/window_wrappers.h"

namespace {

std::string kept_command_line;
AppStepWatcher step_watcher = nullptr;

// One step of start-up or shutdown, on one line: `start("Name", Name)` or `release("Name", Name)`,
// with a lambda for a call with arguments, named by the function it calls. Every module's
// initialiser and release runs through here, so the start-up test sees the order and can stop
// start-up at each step.
template <typename Call>
decltype(auto) step(AppPhase phase, const char* name, Call&& call) {
  if (step_watcher != nullptr) step_watcher(phase, name);
  return call();
}
template <typename Call>
decltype(auto) start(const char* name, Call&& call) {
  return step(AppPhase::kStartUp, name, call);
}
template <typename Call>
void release(const char* name, Call&& call) {
  step(AppPhase::kShutdown, name, call);
}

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
  FastField_RegisterClass(Label(9), Edit_RouteKey, Edit_FilterChar, true);
  FastField_RegisterClass(Label(10), Edit_RouteKey, Edit_FilterChar, true);
  FastField_RegisterClass(Label(11), nullptr, Edit_TypeOverChar, false);
  FastField_RegisterClass(Label(12), Edit_RouteKey, Edit_FilterChar, true);
}

}  // namespace

void App_SetStepWatcher(AppStepWatcher watcher) { step_watcher = watcher; }

void App_StartWindowClasses() {
  start("File_Initialize", File_Initialize);
  start("MsgBox_Initialize", MsgBox_Initialize);
  start("GvxDlg_Initialize", GvxDlg_Initialize);
  start("Wnd_RegisterClass", Wnd_RegisterClass);
  start("KbHook_Install", KbHook_Install);
  start("Brush_Initialize", Brush_Initialize);
  start("BmButton_RegisterClass", BmButton_RegisterClass);
  start("StatusBar_RegisterClass", StatusBar_RegisterClass);
  start("NumEdit_Register", NumEdit_Register);
  start("Tbar_Init", Tbar_Init);
  start("BmCtrl_RegisterClass", BmCtrl_RegisterClass);
  start("DibCtrl_RegisterClass", DibCtrl_RegisterClass);
  // The bitmap control of a data CD's About box.
  start("KsView_RegisterBmpClass", KsView_RegisterBmpClass);
  start("InetMenu_Init", InetMenu_Init);
  start("Menu_CreateCheckBitmaps", Menu_CreateCheckBitmaps);
  start("IndCtrl_RegisterClass", IndCtrl_RegisterClass);
  start("MiniView_Register", MiniView_Register);
  // The archive-CD viewer's index list and its title control.
  start("KsView_RegisterIndexClass", KsView_RegisterIndexClass);
  start("KsView_RegisterTitleClass", KsView_RegisterTitleClass);
  // The archive-CD engine on the program's own CD database, with the program's routines.
  start("Kithseek_StartEngine", Kithseek_StartEngine);
  start("NFButton_RegisterClass", NFButton_RegisterClass);
  start("Button_RegisterSuper", Button_RegisterSuper);
  start("FlexText_Initialize", FlexText_Initialize);
  start("SmartBtn_RegisterClass", SmartBtn_RegisterClass);
  start("FlexBtn_RegisterClass", FlexBtn_RegisterClass);
  start("Line_RegisterClass", Line_RegisterClass);
  start("ComboBox_RegisterSuper", [] { ComboBox_RegisterSuper(Label(kLabelComboBoxClass)); });
  start("FastField_RegisterClass", register_fast_field_classes);
}

void App_StopWindowClasses() {
  release("StatusBar_FreeFont", StatusBar_FreeFont);
  release("BmButton_Shutdown", BmButton_Shutdown);
  release("BmCtrl_Shutdown", BmCtrl_Shutdown);
  release("Tbar_Shutdown", Tbar_Shutdown);
  release("Brush_Uninitialize", Brush_Uninitialize);
  release("Menu_DeleteCheckBitmaps", Menu_DeleteCheckBitmaps);
  release("IndCtrl_UnregisterClass", IndCtrl_UnregisterClass);
  release("KbHook_Remove", KbHook_Remove);
  release("ScrollPane_Unregister", ScrollPane_Unregister);
  release("Spin_Shutdown", Spin_Shutdown);
  release("FlexBtn_Shutdown", FlexBtn_Shutdown);
  release("Kithseek_StopEngine", Kithseek_StopEngine);
  // The paged tables' page buffers come back when a table is next read.
  release("PagedFile_FreeBuffers", PagedFile_FreeBuffers);
  release("FlexText_Uninitialize", FlexText_Uninitialize);
  release("File_Uninitialize", File_Uninitialize);
  release("Obj_Uninitialize", Obj_Uninitialize);
  release("GvxDlg_Uninitialize", GvxDlg_Uninitialize);
  release("Wnd_UnregisterClass", Wnd_UnregisterClass);
}

namespace {

// Every module's release, whether its initialiser ran or not: this runs after a full start-up
// and after one that an error stopped at any step.
void shut_down() {
  release("RunningCopies_SetShowHandler", [] {
    RunningCopies_SetShowHandler(nullptr);
    RunningCopies_SetOpenFileSource(nullptr);
    RunningCopies_SetHandOffHandler(nullptr);
  });
  release("EndSignals_Uninstall", EndSignals_Uninstall);
  release("MapImage_Destroy", MapImage_Destroy);
  release("Online_Uninitialize", Online_Uninitialize);
  release("Online_SetNoBrowserDialog", [] { Online_SetNoBrowserDialog(nullptr); });
  release("Help_Uninitialize", Help_Uninitialize);
  release("Bubble_Shutdown", Bubble_Shutdown);
  release("Draw_Term", Draw_Term);
  release("Pic_Shutdown", Pic_Shutdown);
  // The store's page pool; the program's windows closed its family file.
  release("DB_TermModule", DB_TermModule);
  release("Locale_Uninitialize", Locale_Uninitialize);
  App_StopWindowClasses();
  release("String_Uninitialize", String_Uninitialize);
  release("Bitmap_Uninitialize", Bitmap_Uninitialize);
  release("ResLib_Free", ResLib_Free);
  release("Fact_FreeNames", Fact_FreeNames);
  release("GenRpt_FreeMemory", GenRpt_FreeMemory);
  release("FactText_FreeBuffer", FactText_FreeBuffer);
  release("Fact_FreeBuffers", Fact_FreeBuffers);
  release("Citation_FreeBuffers", Citation_FreeBuffers);
  release("TextView_Shutdown", TextView_Shutdown);
  release("InetMenu_Free", InetMenu_Free);
  release("BookRef_Free", BookRef_Free);
  release("Usage_Uninitialize", Usage_Uninitialize);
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
  // A request to end (a logout, Ctrl+C) reaches the window as a message, to close the file there.
  WSAAsyncSelect(EndSignals_Install(), main, kMsgFrameEndSignal, FD_READ);
  if (!saved && show == SW_SHOWNORMAL) show = SW_SHOWMAXIMIZED;
  return main;
}

}  // namespace

void App_RunMessageLoop(HWND main) {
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
  // Start-up: one line per step, in this order; any step may raise an error, which ends start-up
  // with no main window and every release run.
  const ErrorCode code = frame.Run([&] {
    start("Ini_Initialize", [] { Ini_Initialize(nullptr); });
    // The usage log reads whether it may record from the settings.
    start("Usage_Initialize", Usage_Initialize);
    start("String_Initialize", String_Initialize);
    start("Bitmap_Initialize", Bitmap_Initialize);
    start("ResLib_Load", ResLib_Load);
    start("Fact_LoadNames", Fact_LoadNames);
    // The spelling engine's settings are seeded, then the engine is told where they live.
    start("SSCE_Initialize", SSCE_Initialize);
    start("Spell_Init", Spell_Init);
    start("Locale_Initialize", Locale_Initialize);
    const int others = start("wCreateMutex", wCreateMutex);
    if (others >= 2) {
      third_copy();
      exit_code = kExitNoMainWindow;
      return;
    }
    // Another copy may ask this one to come forward, or which family file it has open.
    start("RunningCopies_SetShowHandler", [] {
      RunningCopies_SetShowHandler(show_main_window);
      RunningCopies_SetOpenFileSource(Frame_OpenFileOfMainWindow);
      RunningCopies_SetHandOffHandler(Uploader_AdoptFromDesktop);
    });
    // The object storage cache (its settings are read here).
    start("Obj_Initialize", Obj_Initialize);
    App_StartWindowClasses();
    main = start("Wnd_Create", [&] { return create_main_window(show); });
    SetGlobalWnd(main);
    start("Online_SetNoBrowserDialog", [] { Online_SetNoBrowserDialog(Online_NoBrowserDialog); });
    start("Online_Initialize", Online_Initialize);
    // A second copy shows no splash.
    if (others == 0) start("Splash_Show", [&] { Splash_Show(main); });
    // The store and the data layer with their wiring and buffers. Nothing before needs them: the
    // frame and its bars hold no file until the first command opens one.
    start("Data_Start", Data_Start);
    start("Spin_RegisterClass", Spin_RegisterClass);
    start("ScrollPane_Register", ScrollPane_Register);
    start("IndNdx_Register", IndNdx_Register);
    start("Draw_Init", Draw_Init);
    // The imaging library and its picture cache, bounded by [Options] ImageCacheSize.
    start("Pic_InitCache", Pic_InitCache);
    start("PcdButton_RegisterClass", PcdButton_RegisterClass);
    start("InsPix_RegisterClass", InsPix_RegisterClass);
    start("ImgVwr_RegisterClass", ImgVwr_RegisterClass);
    start("PaintImg_RegisterClass", PaintImg_RegisterClass);
    start("Help_Initialize", Help_Initialize);
    start("GenRpt_InitMemory", GenRpt_InitMemory);
    start("FactText_InitBuffer", FactText_InitBuffer);
    start("Fact_InitBuffers", Fact_InitBuffers);
    start("Citation_AllocBuffers", Citation_AllocBuffers);
    start("TextView_Startup", TextView_Startup);
    start("BoxText_InitMetrics", BoxText_InitMetrics);
    start("AppReg_Cleanup", AppReg_Cleanup);
    start("Frame_ShowWithTools", [&] { Frame_ShowWithTools(main, show); });
    start("Splash_End", Splash_End);
    // The first command: a second copy started without a file asks for one. A main window that
    // went while it was shown ends start-up silently.
    if (!IsWindow(main)) {
      main = nullptr;
      Error(kErrCancelled, 0);
    }
    const bool ask = others == 1 && kept_command_line.empty();
    PostMessage(main, WM_COMMAND, ask ? kCmdOpen : kCmdOpenDefault, 0);
    start("Bubble_Init", [&] { Bubble_Init(main); });
    start("HelpPrefs_Load", HelpPrefs_Load);
    start("AQSysInfo", AQSysInfo);
    start("InetMenu_FirstRunNotice", [&] { InetMenu_FirstRunNotice(main); });
    start("MapImage_Create", MapImage_Create);
    start("App_LoadAccelerators", App_LoadAccelerators);
    looping = true;
    App_RunMessageLoop(main);
    exit_code = ErrorGet();
  });
  SetGlobalWnd(nullptr);
  if (main != nullptr && IsWindow(main)) {
    DestroyWindow(main);
    // The main window's end asks the message loop to stop; none runs now, and the request must
    // not stop the next one this process runs.
    MSG quit;
    PeekMessage(&quit, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE);
  }
  shut_down();
  // The command line was this run's: a later run in the same process (the tests') starts with
  // its own, and the file commands no longer take the name as the file to open.
  kept_command_line.clear();
  // An error that ends start-up leaves no main window: that is what the exit code says (the
  // error's own message was shown when it was raised). One that ends the loop is passed on.
  if (code != 0) exit_code = looping ? code : kExitNoMainWindow;
  Error_Close();
  return exit_code;
}
