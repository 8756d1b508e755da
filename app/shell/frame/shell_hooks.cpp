/*
 * Keeps the single hook table the shell calls through; until Shell_SetHooks runs, its entries are
 * null, so callers test each one before use.
 */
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

bool Shell_CanEditSavedViews(FamilyFile* file) {
  const ShellCommandHooks& c = Shell_Hooks().commands;
  if (file == nullptr) return false;
  // Two books suffice; otherwise the current book's outline, asked for as book 0, must have
  // entries.
  if (c.Book_Count != nullptr && c.Book_Count(file) > 1) return true;
  return c.Book_GetOutlineCount != nullptr && c.Book_GetOutlineCount(file, 0) != 0;
}
