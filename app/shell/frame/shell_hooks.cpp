#include "app/shell/frame/shell_hooks.h"

namespace {

ShellHooks table;

}  // namespace

void Shell_SetHooks(const ShellHooks& hooks) { table = hooks; }

const ShellHooks& Shell_Hooks() { return table; }
