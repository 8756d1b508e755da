/*
 * Keeps one shared, writable hook table, already null-filled before any dynamic initialization
 * runs.
 */
#include "app/records/data_hooks.h"

namespace {
DataHooks g_hooks;
}

DataHooks& Data_Hooks() { return g_hooks; }
