// Icons: the system's own (IDI_...) and icons made from pixels, drawn over what is there.
#pragma once

#include <cstdint>

#include "platform/win/gdi_types.h"

inline LPCSTR const IDI_APPLICATION = MAKEINTRESOURCE(32512);
inline LPCSTR const IDI_HAND = MAKEINTRESOURCE(32513);
inline LPCSTR const IDI_QUESTION = MAKEINTRESOURCE(32514);
inline LPCSTR const IDI_EXCLAMATION = MAKEINTRESOURCE(32515);
inline LPCSTR const IDI_ASTERISK = MAKEINTRESOURCE(32516);
inline LPCSTR const IDI_WINLOGO = MAKEINTRESOURCE(32517);
inline LPCSTR const IDI_ERROR = IDI_HAND;
inline LPCSTR const IDI_WARNING = IDI_EXCLAMATION;
inline LPCSTR const IDI_INFORMATION = IDI_ASTERISK;

constexpr UINT DI_MASK = 0x0001;
constexpr UINT DI_IMAGE = 0x0002;
constexpr UINT DI_NORMAL = 0x0003;

// A system icon (null module); icons of a module's resources are not loaded here (null).
HICON LoadIcon(HINSTANCE module, LPCSTR name);
// Draws the icon at its own size with its top-left corner at (x, y), logical.
BOOL DrawIcon(HDC dc, int x, int y, HICON icon);
// Draws it scaled to width x height (0: the icon's own size).
BOOL DrawIconEx(HDC dc, int x, int y, HICON icon, int width, int height, UINT step,
                HBRUSH background, UINT flags);
// System icons are shared and stay; others are freed.
BOOL DestroyIcon(HICON icon);

// An icon of width x height pixels given as 0xAARRGGBB words, row by row from the top (for the
// loader of icon resources).
HICON icon_from_pixels(int width, int height, const std::uint32_t* argb);
// The size of an icon (32 x 32 for system icons); false for an unknown icon.
bool icon_size(HICON icon, int* width, int* height);
