// Program settings in GVX.INI, in the user's config folder (platform/win/folders.h).
//
// Texts returned by Ini_GetString live in one shared 2048-character buffer, which Ini_GetBool,
// Ini_GetLong, Ini_GetColor, Ini_PutInt and Ini_PutLong also use: copy what you keep.
// Booleans are written "True" and "False" and read as true for "Yes" and "True", false for "No"
// and "False" (without regard to case), else as numbers. Colours are "red,green,blue".
#pragma once

#include <cstdint>

#include "platform/win/types.h"

constexpr int kIniBufferSize = 2048;

// Fixes the INI path (config folder + name, "GVX.INI" for null) and writes the commented-out
// defaults of the options the file does not mention yet. With null once a path is set: nothing.
int Ini_Initialize(const char* name);
const char* Ini_GetIniName();

const char* Ini_GetString(const char* section, const char* key, const char* default_text);
int Ini_GetInt(const char* section, const char* key, int default_value);
int Ini_GetBool(const char* section, const char* key, int default_value);
std::int32_t Ini_GetLong(const char* section, const char* key, std::int32_t default_value);
COLORREF Ini_GetColor(const char* section, const char* key, COLORREF default_color);

// A null text deletes the key; a null key deletes the section.
int Ini_PutString(const char* section, const char* key, const char* text);
int Ini_PutInt(const char* section, const char* key, int value);
// Writes the value as an unsigned decimal text (−1 is "4294967295"); Ini_GetLong reads it back.
int Ini_PutLong(const char* section, const char* key, std::int32_t value);
int Ini_PutBool(const char* section, const char* key, int flag);
// Replaces the section by the block: "key=value" texts each ended by a NUL, then a second NUL.
int Ini_PutSection(const char* section, const char* block);

// Test seam: forgets the INI path, as at start-up.
void ini_reset();
