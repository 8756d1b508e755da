// The program's start: hands the wrapper its instance, starts error handling, keeps the command
// line, and runs the program.
#pragma once

#include <string>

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
// The main window's message for requests waiting on the running-copy socket.
constexpr UINT kMsgRunningCopyRequest = WM_APP + 40;

// The command line as start-up keeps it: at most 510 characters, one leading and one trailing
// double quote removed.
std::string Gvx_KeepCommandLine(const std::string& command_line);
const std::string& Gvx_CommandLine();

int WinMain(HINSTANCE instance, HINSTANCE previous, const char* command_line, int show);
