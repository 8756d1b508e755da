// Routines for 16-bit strings, in which every text of the family file is stored (0-terminated
// arrays of UTF-16 units, no length prefix), the conversions between them and the 8-bit
// Windows-1252 texts of the user interface, and thin 8-bit routines.
//
// None of them checks buffer sizes: callers size the destinations (n + 1 for the N forms).
#pragma once

#include <cstdint>

int WStr_Length(const char16_t* s);
int WStr_LengthAlt(const char16_t* s);
char16_t* WStr_Copy(char16_t* dest, const char16_t* src);
char16_t* WStr_Append(char16_t* dest, const char16_t* src);
// Plain code-unit order, case significant: the difference of the first units that differ.
int WStr_Compare(const char16_t* a, const char16_t* b);

// 16-bit text to 8-bit through the program's code page; a character the code page cannot hold
// becomes "?". dest holds at least as many bytes as src has units, plus the terminator.
void WStr_ToNarrow(const char16_t* src, char* dest);
// The same for at most n units; dest is always terminated, so it needs n + 1 bytes.
void WStr_ToNarrowN(const char16_t* src, char* dest, int n);
// 8-bit text to 16-bit through the program's code page; dest is terminated.
void WStr_FromNarrow(const char* src, char16_t* dest);
// The same for at most n characters; dest needs n + 1 units.
void WStr_FromNarrowN(const char* src, char16_t* dest, int n);

char* Str_Copy(char* dest, const char* src);
char* Str_Cat(char* dest, const char* src);
// 0 for a null text.
int Str_Length(const char* s);
// Byte-by-byte copy and append; both write the terminator.
char* Str_CopyPlain(char* dest, const char* src);
char* Str_CatPlain(char* dest, const char* src);
