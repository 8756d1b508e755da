// The program's start: hands the wrapper its instance, starts error handling, keeps the command
// line, and runs the program.
#pragma once

#include <string>

#include "app/shell/frame/frame_messages.h"
#include "platform/win/gdi_types.h"
#include "platform/win/messages.h"
#include "platform/win/types.h"

// Exit codes of start-up.
constexpr int kExitErrorSetupFailed = 601;
constexpr int kExitNoMainWindow = 602;

constexpr std::size_t kMaxCommandLine = 510;

// A third copy says it may not run (string 25487) and asks a running copy, for at most this
// long, to bring its main window forward.
constexpr unsigned kMsgThirdCopy = 25487;
constexpr int kShowRunningCopyWait = 2000;

// The frame's first command: Open (a second copy with an empty command line) or Open(Default).
constexpr int kCmdOpen = 101;
constexpr int kCmdOpenDefault = 110;

// Whether the saved placement (Preferences WindowX, WindowY, WindowCX, WindowCY; kPlacementUnset
// when not saved) may be used on a desktop of the given rectangle; otherwise the main window
// starts maximised.
constexpr int kPlacementUnset = static_cast<int>(0x80000000);
bool App_PlacementIsUsable(const RECT& desktop, int x, int y, int cx, int cy);

// The command line as start-up keeps it: at most 510 characters, one leading and one trailing
// double quote removed.
std::string Gvx_KeepCommandLine(const std::string& command_line);
const std::string& Gvx_CommandLine();

// The window classes and module initialisers the frame needs, in start-up's order, and their
// releases; each release is safe when its initialiser never ran. The frame's tests start them
// the way the program does.
void App_StartWindowClasses();
void App_StopWindowClasses();

// Start-up and shutdown run as named steps, each named by the function it calls, one line each in
// winmain.cpp. A watcher hears each step's name just before the step runs and may raise a
// numbered error at a start-up step, as the step itself would: the start-up test records the
// order this way and stops start-up at each step in turn. The program sets none.
enum class AppPhase { kStartUp, kShutdown };
using AppStepWatcher = void (*)(AppPhase phase, const char* step);
void App_SetStepWatcher(AppStepWatcher watcher);

// The program's one message loop, until the main window goes (WM_QUIT): accelerators, dialogs,
// and after each message that left an error pending the frame's question whether the program
// must close (message 3024), which closes the main window when it answers nonzero.
void App_RunMessageLoop(HWND main);

int WinMain(HINSTANCE instance, HINSTANCE previous, const char* command_line, int show);
