// Code pages: the one place where 8-bit text becomes 16-bit text and back. The program's 8-bit
// texts are in its ANSI code page, Windows-1252; the display and file names use UTF-8.
#pragma once

#include <string>
#include <string_view>

#include "platform/win/types.h"

constexpr UINT CP_ACP = 0;
constexpr UINT CP_OEMCP = 1;
constexpr UINT CP_437 = 437;
constexpr UINT CP_850 = 850;
constexpr UINT CP_1252 = 1252;
constexpr UINT CP_UTF8 = 65001;

constexpr DWORD MB_PRECOMPOSED = 0x0001;
constexpr DWORD MB_ERR_INVALID_CHARS = 0x0008;
constexpr DWORD WC_NO_BEST_FIT_CHARS = 0x0400;

// The ANSI code page of this system: always 1252. The OEM code page (CP_OEMCP), the one of
// text files made for DOS: 437, the United States one.
UINT GetACP();
UINT GetOEMCP();

// Converts `length` bytes of text (−1: up to and including the NUL) into UTF-16. With a wide
// buffer of size 0 answers the characters needed. Returns 0 on failure with the last error set
// (ERROR_INSUFFICIENT_BUFFER, ERROR_INVALID_PARAMETER, ERROR_NO_UNICODE_TRANSLATION with
// MB_ERR_INVALID_CHARS). Code pages: CP_ACP and 1252 mean Windows-1252; CP_OEMCP the OEM code
// page; 437 and 850, the DOS code pages of the United States and of Western Europe; CP_UTF8.
int MultiByteToWideChar(UINT code_page, DWORD flags, LPCSTR text, int length, WCHAR* wide,
                        int wide_size);
// The reverse. A character the code page cannot hold becomes the default character ("?" unless
// given) and sets *used_default when that is not null.
int WideCharToMultiByte(UINT code_page, DWORD flags, const WCHAR* wide, int length, LPSTR text,
                        int size, LPCSTR default_char, BOOL* used_default);

// Whole-text forms of the two calls for our own code (embedded NULs travel unchanged).
std::u16string ansi_to_wide(std::string_view text);
std::string wide_to_ansi(std::u16string_view text);
std::string ansi_to_utf8(std::string_view text);
std::string utf8_to_ansi(std::string_view text);
