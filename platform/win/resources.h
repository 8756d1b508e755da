// Resources of a module (module.h): found by type and name, loaded, locked and measured; strings
// by number. The bytes stay valid while the module is loaded.
#pragma once

#include "platform/win/types.h"

struct HRSRC__;
using HRSRC = HRSRC__*;

// Resource types.
inline LPCSTR const RT_CURSOR = MAKEINTRESOURCE(1);
inline LPCSTR const RT_BITMAP = MAKEINTRESOURCE(2);
inline LPCSTR const RT_ICON = MAKEINTRESOURCE(3);
inline LPCSTR const RT_MENU = MAKEINTRESOURCE(4);
inline LPCSTR const RT_DIALOG = MAKEINTRESOURCE(5);
inline LPCSTR const RT_STRING = MAKEINTRESOURCE(6);
inline LPCSTR const RT_ACCELERATOR = MAKEINTRESOURCE(9);
inline LPCSTR const RT_RCDATA = MAKEINTRESOURCE(10);
inline LPCSTR const RT_GROUP_CURSOR = MAKEINTRESOURCE(12);
inline LPCSTR const RT_GROUP_ICON = MAKEINTRESOURCE(14);
inline LPCSTR const RT_VERSION = MAKEINTRESOURCE(16);

constexpr DWORD ERROR_RESOURCE_DATA_NOT_FOUND = 1812;
constexpr DWORD ERROR_RESOURCE_TYPE_NOT_FOUND = 1813;
constexpr DWORD ERROR_RESOURCE_NAME_NOT_FOUND = 1814;

// Names and types are MAKEINTRESOURCE(n), "#n" or a text compared without case. Null when the
// module has no such resource (last error ERROR_RESOURCE_NAME_NOT_FOUND) or is no module.
HRSRC FindResource(HINSTANCE module, LPCSTR name, LPCSTR type);
// The resource's bytes as a handle; null for a null resource.
HGLOBAL LoadResource(HINSTANCE module, HRSRC resource);
// The address of the bytes of a loaded resource.
void* LockResource(HGLOBAL loaded);
DWORD SizeofResource(HINSTANCE module, HRSRC resource);
// Resources live as long as their module: nothing to free.
BOOL FreeResource(HGLOBAL loaded);

// Copies string `id` (its low 16 bits name it) into the buffer, cut to size − 1 characters and
// NUL-terminated, in the ANSI code page; returns its length, 0 when the module has no such text.
int LoadString(HINSTANCE module, UINT id, LPSTR buffer, int size);
// The same in UTF-16.
int LoadStringW(HINSTANCE module, UINT id, WCHAR* buffer, int size);
