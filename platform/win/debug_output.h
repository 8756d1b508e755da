// The debugger's channel: texts a program sends for whoever watches it. As on a system with no
// debugger attached, nothing is shown by default. A listener (a test, a developer tool) can take
// every text, and GVX_DEBUG_OUTPUT=1 in the environment copies them to standard error.
#pragma once

#include "platform/win/types.h"

void OutputDebugStringA(LPCSTR text);

// Receives every text sent from then on; null stops listening. One listener for the process.
using DebugOutputListener = void (*)(const char* text, void* context);
void set_debug_output_listener(DebugOutputListener listener, void* context);
