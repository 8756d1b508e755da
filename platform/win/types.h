// Basic types, handles and constants of the system interface the program was written against.
// Only what callers use is declared; every declaration here is our own.
#pragma once

#include <cstddef>
#include <cstdint>

using BOOL = int;
using BYTE = std::uint8_t;
using WORD = std::uint16_t;
using DWORD = std::uint32_t;
using UINT = unsigned int;
using LONG = std::int32_t;
using ULONG = std::uint32_t;
using SHORT = std::int16_t;
using USHORT = std::uint16_t;
using WPARAM = std::uintptr_t;
using LPARAM = std::intptr_t;
using LRESULT = std::intptr_t;
using ATOM = std::uint16_t;
using COLORREF = std::uint32_t;
using WCHAR = char16_t;
using LPSTR = char*;
using LPCSTR = const char*;

constexpr BOOL TRUE = 1;
constexpr BOOL FALSE = 0;

// Handles are pointers to distinct incomplete types, so that the compiler keeps them apart.
#define GVX_DECLARE_HANDLE(name) \
  struct name##__;               \
  using name = name##__*
GVX_DECLARE_HANDLE(HWND);
GVX_DECLARE_HANDLE(HINSTANCE);
GVX_DECLARE_HANDLE(HCURSOR);
GVX_DECLARE_HANDLE(HICON);
GVX_DECLARE_HANDLE(HGLOBAL);
GVX_DECLARE_HANDLE(HMENU);
#undef GVX_DECLARE_HANDLE
using HMODULE = HINSTANCE;

// A resource named by number travels in a name pointer whose value is below 65536.
inline LPCSTR MAKEINTRESOURCE(unsigned id) {
  return reinterpret_cast<LPCSTR>(static_cast<std::uintptr_t>(id & 0xFFFFu));
}
inline bool IS_INTRESOURCE(LPCSTR name) {
  return (reinterpret_cast<std::uintptr_t>(name) >> 16) == 0;
}

inline WORD LOWORD(std::uintptr_t v) { return static_cast<WORD>(v & 0xFFFF); }
inline WORD HIWORD(std::uintptr_t v) { return static_cast<WORD>((v >> 16) & 0xFFFF); }
