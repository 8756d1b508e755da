// The program locale and the character helpers: every text comparison, case mapping and
// character class of the program goes through here, in one locale fixed at start-up from the
// user's (US English becomes UK English). Texts are 8-bit, in the program's code page.
//
// Comparison results are −1, 0 and 1. Failures of the system's locale services raise 608 with
// Retry and try again.
#pragma once

#include <cstddef>

#include "platform/win/nls.h"
#include "wrapper/error.h"

constexpr ErrorCode kErrLocale = 608;
constexpr ErrorCode kErrTextCopy = 614;

// Fixes the program locale (once: a later call with the user's locale unchanged returns 0, one
// with another locale returns 1 and changes nothing), builds the date vocabulary and calls the
// field-value initialisation callback. 1 when it set the locale.
int Locale_Initialize();
// Frees the date vocabulary, calls the field-value release callback and forgets the locale, so
// that a later Locale_Initialize starts again.
int Locale_Uninitialize();
// The program locale; 0 before Locale_Initialize and after Locale_Uninitialize.
LCID Locale_Id();

// Lengths of −1 mean NUL-terminated.
int Locale_StringCompare(LCID locale, DWORD flags, const char* a, int a_length, const char* b,
                         int b_length);
// Compares at most the first n characters of each text.
int Locale_StringCompareN(LCID locale, DWORD flags, const char* a, const char* b, int n);
// Natural order: runs of digits compare by their value (File9 before File10, x007 equals x7);
// other characters one by one, without regard to case, in the program locale.
int Locale_StringCompareIDigits(const char* a, const char* b);
// Maps source into dest (dest_size characters) as LCMapString does; source and dest may be the
// same text. Returns the count written. A destination too small for the result raises 608
// (a programming fault: nothing is cut silently).
int Locale_StringMap(LCID locale, DWORD flags, const char* source, int source_length, char* dest,
                     int dest_size);

// Character classes (C1_* bits) and single-character mapping.
WORD Char_Type(char c);
WORD Char_TypeLC(char c, LCID locale);
char Char_To(char c, DWORD flags);
char Char_ToLC(char c, LCID locale, DWORD flags);
// The base letter of an accented lower-case letter (é gives e); other characters unchanged.
char Char_StripAccent(char c);

// Maps a whole text in place (LCMAP_UPPERCASE, LCMAP_LOWERCASE).
void String_Convert(char* text, DWORD flags);
void String_ConvertLC(char* text, LCID locale, DWORD flags);
// Removes trailing blanks (spaces only); String_Trim also leading ones, moving the text.
void String_RightTrim(char* text);
void String_Trim(char* text);

// The text of string `id` cut to at most max_length − 1 characters, in a new runtime-heap block
// (614 when the heap is exhausted). Free it with LocalPtr_Free.
char* LocalString_Load(unsigned id, int max_length);
void LocalPtr_Free(char** text);
// Loads ids first..last into texts[0..last − first]; frees n texts of such an array.
void LocalString_LoadArray(unsigned first, unsigned last, char** texts, int max_length);
void LocalPtr_FreeArray(char** texts, int n);

// Test seam: forgets the program locale, as at start-up.
void locale_reset();
