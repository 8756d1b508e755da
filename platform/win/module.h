// Modules: the running program, the libraries with resources of their own, and the resource packs
// loaded by name. A module is what carries resources (resources.h).
//
// Resource packs are .res files of the data folder (folders.h): LoadLibrary("GVXSTR32.DLL")
// loads the pack file gvxstr32.res, found without regard to case. Programs and shared libraries
// carry their own resources inside their files; these register themselves as the file loads
// (register_embedded_resources, called by the code the build generates).
#pragma once

#include <cstddef>

#include "platform/win/types.h"

// The module of the running program for a null name; else the loaded module of that name
// ("GVXSTR32.DLL", "gvxstr32", "libgvxmfc.so" and "GVXMFC.DLL" name modules by their stem,
// without regard to case); null when it is not loaded.
HINSTANCE GetModuleHandle(LPCSTR name);
// Loads a resource pack (or finds a loaded module) and counts one more use. Null on failure,
// with the last error ERROR_MOD_NOT_FOUND or ERROR_BAD_EXE_FORMAT.
HINSTANCE LoadLibrary(LPCSTR name);
// Counts one use less; a pack is unloaded when its last use ends. The program and the modules
// that carry their own resources stay.
BOOL FreeLibrary(HINSTANCE module);
// The file of the module (the executable for the program); the length copied, 0 on failure.
DWORD GetModuleFileName(HINSTANCE module, LPSTR buffer, DWORD size);

// Adds a resource image (.res bytes, kept by the caller for the life of the process) to the
// module `module_name` (null or empty: the program). Returns false for a malformed image.
bool register_embedded_resources(const char* module_name, const unsigned char* bytes,
                                 std::size_t size);

constexpr DWORD ERROR_MOD_NOT_FOUND = 126;
constexpr DWORD ERROR_BAD_EXE_FORMAT = 193;
