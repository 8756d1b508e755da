// The gvx program's entry: the command line becomes the one text WinMain expects.
#include <string>

#include "app/shell/winmain.h"
#include "platform/win/module.h"

int main(int argc, char** argv) {
  std::string command_line;
  for (int i = 1; i < argc; ++i) {
    if (i > 1) command_line += ' ';
    command_line += argv[i];
  }
  const int code = WinMain(GetModuleHandle(nullptr), nullptr, command_line.c_str(), 1);
  // Exit statuses are 8 bits: keep a failure visible even when its low byte is 0.
  return code == 0 ? 0 : ((code & 0xFF) != 0 ? (code & 0xFF) : 1);
}
