// The registry: keys holding values (texts, numbers, bytes) under a few roots, kept per user in
// one file of the config folder (folders.h), "registry.reg". Every root lives in that file: this
// system has no machine-wide registry, and the current user's file stands for the local
// machine's keys too.
//
// Key and value names are found without regard to case and keep the case they were created
// with. Keys are paths of names separated by '\'. Results are ERROR_SUCCESS (0) or a system
// error number; none of the calls raises anything.
//
// The file is text: "[ROOT\path]" lines, then "name"=value lines with the value as
// dword:XXXXXXXX, sz:"text" (a REG_SZ with its NUL) or hex(type):bytes; names and texts escape
// '%', '"', '[', ']', '=', '\' and control bytes as %XX. Changes are written at once, whole,
// under a lock of the folder.
#pragma once

#include "platform/win/process.h"
#include "platform/win/types.h"

struct HKEY__;
using HKEY = HKEY__*;
using REGSAM = DWORD;

inline HKEY const HKEY_CLASSES_ROOT = reinterpret_cast<HKEY>(std::uintptr_t{0x80000000});
inline HKEY const HKEY_CURRENT_USER = reinterpret_cast<HKEY>(std::uintptr_t{0x80000001});
inline HKEY const HKEY_LOCAL_MACHINE = reinterpret_cast<HKEY>(std::uintptr_t{0x80000002});
inline HKEY const HKEY_USERS = reinterpret_cast<HKEY>(std::uintptr_t{0x80000003});

constexpr REGSAM KEY_QUERY_VALUE = 0x0001;
constexpr REGSAM KEY_SET_VALUE = 0x0002;
constexpr REGSAM KEY_CREATE_SUB_KEY = 0x0004;
constexpr REGSAM KEY_ENUMERATE_SUB_KEYS = 0x0008;
constexpr REGSAM KEY_READ = 0x20019;
constexpr REGSAM KEY_WRITE = 0x20006;
constexpr REGSAM KEY_ALL_ACCESS = 0xF003F;

constexpr DWORD REG_OPTION_NON_VOLATILE = 0;
constexpr DWORD REG_OPTION_VOLATILE = 1;
constexpr DWORD REG_CREATED_NEW_KEY = 1;
constexpr DWORD REG_OPENED_EXISTING_KEY = 2;

constexpr DWORD REG_NONE = 0;
constexpr DWORD REG_SZ = 1;
constexpr DWORD REG_EXPAND_SZ = 2;
constexpr DWORD REG_BINARY = 3;
constexpr DWORD REG_DWORD = 4;
constexpr DWORD REG_MULTI_SZ = 7;

constexpr LONG ERROR_MORE_DATA = 234;
constexpr LONG ERROR_NO_MORE_ITEMS = 259;
constexpr LONG ERROR_KEY_DELETED = 1018;
constexpr LONG ERROR_BADDB = 1009;

// Opens the key, creating it (and missing keys on its path) when needed. Volatile keys are kept
// like the others.
LONG RegCreateKeyEx(HKEY key, LPCSTR subkey, DWORD reserved, LPSTR class_name, DWORD options,
                    REGSAM access, void* security, HKEY* result, DWORD* disposition);
LONG RegCreateKey(HKEY key, LPCSTR subkey, HKEY* result);
// ERROR_FILE_NOT_FOUND when the key does not exist.
LONG RegOpenKeyEx(HKEY key, LPCSTR subkey, DWORD options, REGSAM access, HKEY* result);
LONG RegOpenKey(HKEY key, LPCSTR subkey, HKEY* result);
LONG RegCloseKey(HKEY key);
// Deletes a key with no keys below it (ERROR_ACCESS_DENIED otherwise), and its values.
LONG RegDeleteKey(HKEY key, LPCSTR subkey);
LONG RegDeleteValue(HKEY key, LPCSTR name);
// With data null, answers the type and size. A buffer too small: ERROR_MORE_DATA and the size
// needed. A null or empty name is the key's default value.
LONG RegQueryValueEx(HKEY key, LPCSTR name, DWORD* reserved, DWORD* type, BYTE* data, DWORD* size);
// The default value (a text) of a subkey.
LONG RegQueryValue(HKEY key, LPCSTR subkey, LPSTR data, LONG* size);
// Needs a key opened with KEY_SET_VALUE (ERROR_ACCESS_DENIED otherwise).
LONG RegSetValueEx(HKEY key, LPCSTR name, DWORD reserved, DWORD type, const BYTE* data, DWORD size);
// The name of subkey `index` (in name order); ERROR_NO_MORE_ITEMS past the last.
LONG RegEnumKey(HKEY key, DWORD index, LPSTR name, DWORD size);
