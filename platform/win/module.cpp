#include "platform/win/module.h"

struct HINSTANCE__ {
  const char* name;
};

namespace {

HINSTANCE__ program_module{"program"};

}  // namespace

HINSTANCE GetModuleHandle(LPCSTR name) { return name == nullptr ? &program_module : nullptr; }
