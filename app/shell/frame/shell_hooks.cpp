#include "app/shell/frame/shell_hooks.h"

#include "wrapper/error.h"

namespace {

ShellHooks table;

}  // namespace

void Shell_SetHooks(const ShellHooks& hooks) { table = hooks; }

const ShellHooks& Shell_Hooks() { return table; }

void Shell_ExchangeMissing() {
  Error(kErrExchangeMissing, 0);
  // Error returns only for Retry, which this error never offers.
  ErrorLongJmp(kErrExchangeMissing);
}
