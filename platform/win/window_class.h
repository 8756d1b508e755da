// Window classes: registering and finding them, their styles and extra bytes.
//
// A class is found by name (case-insensitive) or by its atom passed as MAKEINTATOM. Lookup for a
// module tries the module's own classes first, then the global ones (CS_GLOBALCLASS), then the
// system classes that the platform itself registers.
#pragma once

#include "platform/win/gdi_types.h"
#include "platform/win/messages.h"
#include "platform/win/types.h"

constexpr UINT CS_VREDRAW = 0x0001;
constexpr UINT CS_HREDRAW = 0x0002;
constexpr UINT CS_DBLCLKS = 0x0008;
constexpr UINT CS_OWNDC = 0x0020;
constexpr UINT CS_CLASSDC = 0x0040;
constexpr UINT CS_PARENTDC = 0x0080;
constexpr UINT CS_NOCLOSE = 0x0200;
constexpr UINT CS_SAVEBITS = 0x0800;
constexpr UINT CS_BYTEALIGNCLIENT = 0x1000;
constexpr UINT CS_BYTEALIGNWINDOW = 0x2000;
constexpr UINT CS_GLOBALCLASS = 0x4000;

struct WNDCLASS {
  UINT style;
  WNDPROC lpfnWndProc;
  int cbClsExtra;
  int cbWndExtra;
  HINSTANCE hInstance;
  HICON hIcon;
  HCURSOR hCursor;
  HBRUSH hbrBackground;  // a brush, or a system colour index + 1
  LPCSTR lpszMenuName;
  LPCSTR lpszClassName;
};
struct WNDCLASSEX {
  UINT cbSize;
  UINT style;
  WNDPROC lpfnWndProc;
  int cbClsExtra;
  int cbWndExtra;
  HINSTANCE hInstance;
  HICON hIcon;
  HCURSOR hCursor;
  HBRUSH hbrBackground;
  LPCSTR lpszMenuName;
  LPCSTR lpszClassName;
  HICON hIconSm;
};

inline LPCSTR MAKEINTATOM(ATOM atom) { return MAKEINTRESOURCE(atom); }

// Extra bytes of a class or a window are limited as the system limits them.
constexpr int kMaxExtraBytes = 40000;

// The class atom, or 0 (ERROR_CLASS_ALREADY_EXISTS when the module already has the name).
ATOM RegisterClass(const WNDCLASS* wc);
ATOM RegisterClassEx(const WNDCLASSEX* wc);
// Fails while windows of the class exist (ERROR_CLASS_HAS_WINDOWS).
BOOL UnregisterClass(LPCSTR class_name, HINSTANCE instance);
// The class's description; the class name pointer points at the registered name.
BOOL GetClassInfo(HINSTANCE instance, LPCSTR class_name, WNDCLASS* wc);
BOOL GetClassInfoEx(HINSTANCE instance, LPCSTR class_name, WNDCLASSEX* wc);
// Copies at most size - 1 characters and a terminator; returns the number copied.
int GetClassName(HWND window, LPSTR buffer, int size);

constexpr int GCLP_MENUNAME = -8;
constexpr int GCLP_HBRBACKGROUND = -10;
constexpr int GCLP_HCURSOR = -12;
constexpr int GCLP_HICON = -14;
constexpr int GCLP_HMODULE = -16;
constexpr int GCL_CBWNDEXTRA = -18;
constexpr int GCL_CBCLSEXTRA = -20;
constexpr int GCLP_WNDPROC = -24;
constexpr int GCL_STYLE = -26;
constexpr int GCW_ATOM = -32;
constexpr int GCLP_HICONSM = -34;

// Non-negative indexes are byte offsets into the class's extra bytes, at any alignment; the 32-bit
// calls refuse the pointer-sized attributes.
DWORD GetClassLong(HWND window, int index);
DWORD SetClassLong(HWND window, int index, LONG value);
std::uintptr_t GetClassLongPtr(HWND window, int index);
std::uintptr_t SetClassLongPtr(HWND window, int index, std::intptr_t value);
WORD GetClassWord(HWND window, int index);
WORD SetClassWord(HWND window, int index, WORD value);

// For the platform's own controls: registers a system class, found by every module after its
// own and the global classes. Registering a name again replaces nothing and answers the atom.
ATOM register_system_class(const WNDCLASSEX& wc);
