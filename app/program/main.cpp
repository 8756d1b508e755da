// The gvx program's entry: starts the modules above the shell, and makes the command line the one
// text WinMain expects.
#include <string>

#include "app/program/program_start.h"
#include "app/program/winmain.h"
#include "platform/win/module.h"

int main(int argc, char** argv) {
  Program_Start();
  std::string command_line;
  for (int i = 1; i < argc; ++i) {
    if (i > 1) command_line += ' ';
    command_line += argv[i];
  }
  const int code = WinMain(GetModuleHandle(nullptr), nullptr, command_line.c_str(), 1);
  Program_Stop();
  // Exit statuses are 8 bits: keep a failure visible even when its low byte is 0.
  return code == 0 ? 0 : ((code & 0xFF) != 0 ? (code & 0xFF) : 1);
}
