// Start-up and shutdown run as named steps in a fixed order. A watcher records the steps of the
// real program (WinMain on the headless display), holds them against the order the program must
// keep, and then stops start-up with an error at each step in turn, as a failing initialiser
// would: each time the program must end with 602, leave no main window and run every release.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <strings.h>

#include <algorithm>
#include <filesystem>
#include <iterator>
#include <string>
#include <vector>

#include "app/archivedb/archive_db.h"
#include "app/program/winmain.h"
#include "platform/win/display.h"
#include "platform/win/focus.h"
#include "platform/win/folders.h"
#include "platform/win/message_box.h"
#include "platform/win/message_queue.h"
#include "platform/win/module.h"
#include "platform/win/window.h"
#include "platform/win/window_class.h"
#include "wrapper/error.h"
#include "wrapper/ini.h"
#include "wrapper/instance.h"

namespace {

// Start-up's order, steps not built yet included, so that a new step joins the recording at its
// place with no change here. The program's own steps stand where they belong: the usage log (a
// local stand-in that reads its switch from the settings), the running-copy request handler, the
// no-browser dialog, and the data layer's one start-up at the store's place.
const char* const kStartUpOrder[] = {
    "Ini_Initialize",
    "Usage_Initialize",
    "String_Initialize",
    "Bitmap_Initialize",
    "ResLib_Load",
    "Fact_LoadNames",
    "SSCE_SetIniFile",
    "SSCE_Initialize",
    "Spell_Init",
    "Locale_Initialize",
    "wCreateMutex",
    "RunningCopies_SetShowHandler",
    "App_CheckDisplay",
    "Obj_Initialize",
    "File_Initialize",
    "MsgBox_Initialize",
    "GvxDlg_Initialize",
    "Wnd_RegisterClass",
    "KbHook_Install",
    "Brush_Initialize",
    "BmButton_RegisterClass",
    "StatusBar_RegisterClass",
    "NumEdit_Register",
    "Tbar_Init",
    "BmCtrl_RegisterClass",
    "DibCtrl_RegisterClass",
    "KsView_RegisterBmpClass",
    "InetMenu_Init",
    "AttachCtl_RegisterClass",
    "Scrapbook_RegisterClass",
    "Menu_CreateCheckBitmaps",
    "VList_Register",
    "IndCtrl_RegisterClass",
    "Mercury_Initialize",
    "MiniView_Register",
    "KsView_RegisterIndexClass",
    "KsView_RegisterTitleClass",
    "Kithseek_StartEngine",
    "PagedFile_InitBuffers",
    "NFButton_RegisterClass",
    "Button_RegisterSuper",
    "FlexText_Initialize",
    "SmartBtn_RegisterClass",
    "FlexBtn_RegisterClass",
    "Line_RegisterClass",
    "Pdf_InitDriver",
    "ComboBox_RegisterSuper",
    "FastField_RegisterClass",
    "Wnd_Create",
    "Online_SetNoBrowserDialog",
    "Online_Initialize",
    "Splash_Show",
    "Obj_InstallMessageFilter",
    "Data_Start",
    "Spin_RegisterClass",
    "ScrollPane_Register",
    "IndNdx_Register",
    "TextFormat_RegisterSample",
    "Draw_Init",
    "Pic_InitCache",
    "PcdButton_RegisterClass",
    "InsPix_RegisterClass",
    "ImgVwr_RegisterClass",
    "PaintImg_RegisterClass",
    "Scrapbook_RegisterPageClass",
    "Help_Initialize",
    "GvxDlg_3DInit",
    "GenRpt_InitMemory",
    "FactText_InitBuffer",
    "Fact_InitBuffers",
    "Citation_AllocBuffers",
    "TextView_Startup",
    "BoxText_InitMetrics",
    "AppReg_Cleanup",
    "Frame_ShowWithTools",
    "Splash_End",
    "Bubble_Init",
    "HelpPrefs_Load",
    "AQSysInfo",
    "InetMenu_FirstRunNotice",
    "App_ShowGreeting",
    "MapImage_Create",
    "App_LoadAccelerators",
};

// Shutdown's order, with the program's own releases where they belong.
const char* const kShutdownOrder[] = {
    "RunningCopies_SetShowHandler",
    // The handlers of the signals that ask the program to end: our own release.
    "EndSignals_Uninstall",
    "MapImage_Destroy",
    "GvxDlg_3DDestroy",
    "Online_Uninitialize",
    "Online_SetNoBrowserDialog",
    "Help_Uninitialize",
    "Bubble_Shutdown",
    "Draw_Term",
    "Pic_Shutdown",
    "DB_TermModule",
    "Locale_Uninitialize",
    "StatusBar_FreeFont",
    "BmButton_Shutdown",
    "BmCtrl_Shutdown",
    "Tbar_Shutdown",
    "Brush_Uninitialize",
    "Menu_DeleteCheckBitmaps",
    // The individual list control's class: our own release.
    "IndCtrl_UnregisterClass",
    "KbHook_Remove",
    // The scrolling pane's, the spin's and the flexible buttons' classes: our own releases.
    "ScrollPane_Unregister",
    "Spin_Shutdown",
    "FlexBtn_Shutdown",
    "Obj_RemoveMessageFilter",
    "Kithseek_StopEngine",
    "ScrollPane_Unregister",
    "Spin_Shutdown",
    "FlexBtn_Shutdown",
    "PagedFile_FreeBuffers",
    "FlexText_Uninitialize",
    "File_Uninitialize",
    "Obj_Uninitialize",
    "OleUninitialize",
    "GvxDlg_Uninitialize",
    "Wnd_UnregisterClass",
    "String_Uninitialize",
    "Bitmap_Uninitialize",
    "ResLib_Free",
    "Fact_FreeNames",
    "GenRpt_FreeMemory",
    "FactText_FreeBuffer",
    "Fact_FreeBuffers",
    "Citation_FreeBuffers",
    "TextView_Shutdown",
    "InetMenu_Free",
    "BookRef_Free",
    "Usage_Uninitialize",
};

// Each start-up step whose module has a release, and that release.
const struct {
  const char* start;
  const char* release;
} kReleases[] = {
    {"Usage_Initialize", "Usage_Uninitialize"},
    {"String_Initialize", "String_Uninitialize"},
    {"Bitmap_Initialize", "Bitmap_Uninitialize"},
    {"ResLib_Load", "ResLib_Free"},
    {"Fact_LoadNames", "Fact_FreeNames"},
    {"Locale_Initialize", "Locale_Uninitialize"},
    {"RunningCopies_SetShowHandler", "RunningCopies_SetShowHandler"},
    {"Obj_Initialize", "Obj_Uninitialize"},
    {"File_Initialize", "File_Uninitialize"},
    {"GvxDlg_Initialize", "GvxDlg_Uninitialize"},
    {"Wnd_RegisterClass", "Wnd_UnregisterClass"},
    {"KbHook_Install", "KbHook_Remove"},
    {"Brush_Initialize", "Brush_Uninitialize"},
    {"BmButton_RegisterClass", "BmButton_Shutdown"},
    {"StatusBar_RegisterClass", "StatusBar_FreeFont"},
    {"Tbar_Init", "Tbar_Shutdown"},
    {"BmCtrl_RegisterClass", "BmCtrl_Shutdown"},
    {"InetMenu_Init", "InetMenu_Free"},
    {"Menu_CreateCheckBitmaps", "Menu_DeleteCheckBitmaps"},
    {"IndCtrl_RegisterClass", "IndCtrl_UnregisterClass"},
    {"Kithseek_StartEngine", "Kithseek_StopEngine"},
    {"PagedFile_InitBuffers", "PagedFile_FreeBuffers"},
    {"FlexText_Initialize", "FlexText_Uninitialize"},
    {"FlexBtn_RegisterClass", "FlexBtn_Shutdown"},
    {"Spin_RegisterClass", "Spin_Shutdown"},
    {"ScrollPane_Register", "ScrollPane_Unregister"},
    {"Online_SetNoBrowserDialog", "Online_SetNoBrowserDialog"},
    {"Online_Initialize", "Online_Uninitialize"},
    {"Obj_InstallMessageFilter", "Obj_RemoveMessageFilter"},
    {"Data_Start", "DB_TermModule"},
    {"Data_Start", "PagedFile_FreeBuffers"},
    {"Draw_Init", "Draw_Term"},
    {"Pic_InitCache", "Pic_Shutdown"},
    {"Help_Initialize", "Help_Uninitialize"},
    {"GvxDlg_3DInit", "GvxDlg_3DDestroy"},
    {"GenRpt_InitMemory", "GenRpt_FreeMemory"},
    {"FactText_InitBuffer", "FactText_FreeBuffer"},
    {"Fact_InitBuffers", "Fact_FreeBuffers"},
    {"Citation_AllocBuffers", "Citation_FreeBuffers"},
    {"TextView_Startup", "TextView_Shutdown"},
    {"Bubble_Init", "Bubble_Shutdown"},
    {"MapImage_Create", "MapImage_Destroy"},
};

// The error a failing step raises.
constexpr ErrorCode kInjected = 605;

constexpr std::size_t kNoStep = static_cast<std::size_t>(-1);

struct Recording {
  std::vector<std::string> start_up;
  std::vector<std::string> shutdown;
  // The start-up step that raises, counted from 0 in the order they run (a step may run more
  // than once); none by default.
  std::size_t fail_at = kNoStep;
};
Recording* recording = nullptr;

void record_step(AppPhase phase, const char* step) {
  if (phase == AppPhase::kShutdown) {
    recording->shutdown.push_back(step);
    return;
  }
  recording->start_up.push_back(step);
  if (recording->start_up.size() - 1 == recording->fail_at) Error(kInjected, 0);
}

struct ProgramRun {
  int exit_code = -1;
  int boxes = 0;
  bool reached_loop = false;
  // The archive-CD engine was open while the program waited for input.
  bool engine_open = false;
  Recording steps;
};

// The program with an empty command line. Once it waits for input it cancels the Open dialog
// that Open(Default) shows without a last file, then closes the main window.
ProgramRun RunProgram(std::size_t fail_at = kNoStep) {
  // The splash has tests of its own: the program starts without it, as its settings allow.
  Ini_Initialize(nullptr);
  Ini_PutString("Options", "Splash", "False");
  // No last file: the INI is shared with the frame tests of other shards, which leave theirs.
  for (const char* key : {"LastFile", "File1", "File2", "File3", "File4"}) {
    Ini_PutString("Files", key, "");
  }
  ProgramRun run;
  run.steps.fail_at = fail_at;
  recording = &run.steps;
  App_SetStepWatcher(record_step);
  set_message_box_answerer([&](HWND, LPCSTR, LPCSTR, UINT) {
    ++run.boxes;
    return IDOK;
  });
  int idles = 0;
  headless_set_idle_handler([&] {
    run.reached_loop = true;
    run.engine_open = run.engine_open || Adb_IsOpen();
    HWND main = FindWindow("GVXClassWnd", nullptr);
    HWND active = GetActiveWindow();
    if (++idles > 10 || main == nullptr) {
      PostQuitMessage(1);
    } else if (active != nullptr && active != main) {
      PostMessage(active, WM_COMMAND, IDCANCEL, 0);
    } else {
      PostMessage(main, WM_CLOSE, 0, 0);
    }
  });
  run.exit_code = WinMain(GetModuleHandle(nullptr), nullptr, "", 1);
  headless_set_idle_handler(nullptr);
  set_message_box_answerer(nullptr);
  App_SetStepWatcher(nullptr);
  recording = nullptr;
  return run;
}

// The recorded steps, each named in `order` and in its order (a step may run more than once in a
// row, as the fast-fill classes do).
template <std::size_t N>
void ExpectInOrder(const std::vector<std::string>& steps, const char* const (&order)[N]) {
  std::size_t at = 0;
  for (const std::string& step : steps) {
    const auto found = std::find(std::begin(order) + at, std::end(order), step);
    if (found == std::end(order)) {
      const bool known = std::find(std::begin(order), std::end(order), step) != std::end(order);
      ADD_FAILURE() << step << (known ? " runs out of its order" : " is in no order");
      continue;
    }
    at = static_cast<std::size_t>(found - std::begin(order));
  }
}

int TopLevelWindows() {
  int count = 0;
  EnumWindows(
      [](HWND, LPARAM counter) {
        ++*reinterpret_cast<int*>(counter);
        return TRUE;
      },
      reinterpret_cast<LPARAM>(&count));
  return count;
}

bool MainClassRegistered() {
  WNDCLASS wc{};
  return GetClassInfo(Instance(), "GVXClassWnd", &wc) != FALSE;
}

bool Has(const std::vector<std::string>& steps, const char* step) {
  return std::find(steps.begin(), steps.end(), step) != steps.end();
}

TEST(StartUpOrderTest, StartsAndShutsDownInOrderAndReleasesWhatStarted) {
  const ProgramRun run = RunProgram();
  EXPECT_EQ(run.exit_code, 0);
  EXPECT_TRUE(run.reached_loop);
  ExpectInOrder(run.steps.start_up, kStartUpOrder);
  ExpectInOrder(run.steps.shutdown, kShutdownOrder);
  // The layers built so far are all there: settings, texts, locale, copies, classes, the main
  // window, the data layer and the frame's tools.
  for (const char* step :
       {"Ini_Initialize", "String_Initialize", "Bitmap_Initialize", "Fact_LoadNames",
        "Locale_Initialize", "wCreateMutex", "Wnd_RegisterClass", "Wnd_Create", "Data_Start",
        "Help_Initialize", "Frame_ShowWithTools", "App_LoadAccelerators"})
    EXPECT_TRUE(Has(run.steps.start_up, step)) << step;
  for (const auto& pair : kReleases) {
    if (Has(run.steps.start_up, pair.start)) {
      EXPECT_TRUE(Has(run.steps.shutdown, pair.release)) << pair.start << " is never released";
    }
  }
  EXPECT_FALSE(MainClassRegistered());
}

TEST(StartUpOrderTest, AnErrorAtAnyStepLeavesNoMainWindowAndRunsEveryRelease) {
  const int windows = TopLevelWindows();
  const ProgramRun full = RunProgram();
  ASSERT_EQ(full.exit_code, 0);
  ASSERT_FALSE(full.steps.start_up.empty());
  for (std::size_t i = 0; i < full.steps.start_up.size(); ++i) {
    SCOPED_TRACE("error at " + full.steps.start_up[i]);
    const ProgramRun run = RunProgram(i);
    EXPECT_EQ(run.exit_code, kExitNoMainWindow);
    EXPECT_FALSE(run.reached_loop);
    // The error's message, once.
    EXPECT_EQ(run.boxes, 1);
    // Start-up stopped at the step; every release ran, in order.
    const std::vector<std::string> before(full.steps.start_up.begin(),
                                          full.steps.start_up.begin() + i + 1);
    EXPECT_EQ(run.steps.start_up, before);
    EXPECT_EQ(run.steps.shutdown, full.steps.shutdown);
    EXPECT_EQ(FindWindow("GVXClassWnd", nullptr), nullptr);
    EXPECT_EQ(TopLevelWindows(), windows);
    EXPECT_EQ(GlobalWnd(), nullptr);
    EXPECT_FALSE(MainClassRegistered());
    EXPECT_EQ(ErrorNumJmpBuffers(), 0);
  }
  // Nothing a stopped start-up left behind stands in the way of the next one.
  const ProgramRun again = RunProgram();
  EXPECT_EQ(again.exit_code, 0);
  EXPECT_TRUE(again.reached_loop);
  EXPECT_EQ(again.steps.start_up, full.steps.start_up);
}

TEST(StartUpOrderTest, TheCdEngineOpensAtStartUpAndAMissingDatabaseStillReachesTheMainWindow) {
  const ProgramRun run = RunProgram();
  EXPECT_EQ(run.exit_code, 0);
  EXPECT_TRUE(run.engine_open) << "open on the data folder's KSDB";
  EXPECT_EQ(run.boxes, 0);
  EXPECT_FALSE(Adb_IsOpen()) << "closed at shutdown";

  // A data folder with everything but the program's CD database: one Retry/Cancel offer,
  // answered with Cancel, and the program runs on with the engine closed.
  char pattern[] = "/tmp/gvx-no-ksdb-XXXXXX";
  ASSERT_NE(mkdtemp(pattern), nullptr);
  const std::string data = data_folder();
  for (const auto& entry : std::filesystem::directory_iterator(data)) {
    const std::string name = entry.path().filename().string();
    if (strcasecmp(name.c_str(), "KSDB") == 0) continue;
    std::filesystem::create_symlink(entry.path(), std::string(pattern) + "/" + name);
  }
  const char* kept = getenv("GENVORA_DATA");
  const std::string saved = kept != nullptr ? kept : "";
  setenv("GENVORA_DATA", pattern, 1);
  const ProgramRun without = RunProgram();
  if (kept != nullptr) {
    setenv("GENVORA_DATA", saved.c_str(), 1);
  } else {
    unsetenv("GENVORA_DATA");
  }
  std::filesystem::remove_all(pattern);
  EXPECT_EQ(without.exit_code, 0);
  EXPECT_TRUE(without.reached_loop);
  EXPECT_FALSE(without.engine_open);
  EXPECT_EQ(without.boxes, 1);
}

}  // namespace
