// The program's start: hands the wrapper its instance, starts error handling, keeps the command
// line, and runs the program.
#pragma once

#include <string>

#include "platform/win/types.h"

// Exit codes of start-up.
constexpr int kExitErrorSetupFailed = 601;
constexpr int kExitNoMainWindow = 602;

constexpr std::size_t kMaxCommandLine = 510;

// The command line as start-up keeps it: at most 510 characters, one leading and one trailing
// double quote removed.
std::string Gvx_KeepCommandLine(const std::string& command_line);
const std::string& Gvx_CommandLine();

int WinMain(HINSTANCE instance, HINSTANCE previous, const char* command_line, int show);
