#include "app/shell/winmain.h"

#include "wrapper/error.h"
#include "wrapper/instance.h"

namespace {

std::string kept_command_line;

}  // namespace

std::string Gvx_KeepCommandLine(const std::string& command_line) {
  std::string kept = command_line.substr(0, kMaxCommandLine);
  if (kept.size() >= 2 && kept.front() == '"' && kept.back() == '"') {
    kept = kept.substr(1, kept.size() - 2);
  }
  return kept;
}

const std::string& Gvx_CommandLine() { return kept_command_line; }

int WinMain(HINSTANCE instance, HINSTANCE, const char* command_line, int) {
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
    // Start-up of the main window and the message loop join here as the shell lands.
  });
  if (code != 0) exit_code = code;
  Error_Close();
  return exit_code;
}
