// Modules: the running program and the libraries it loaded, each with its own resources.
#pragma once

#include "platform/win/types.h"

// The module of the running program for a null name; null for a name not loaded.
HINSTANCE GetModuleHandle(LPCSTR name);
