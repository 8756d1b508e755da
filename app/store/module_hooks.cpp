#include "app/store/module_hooks.h"

namespace {
StoreModuleHooks g_hooks;
}

StoreModuleHooks& Store_Hooks() { return g_hooks; }
void Store_ResetHooks() { g_hooks = StoreModuleHooks{}; }
