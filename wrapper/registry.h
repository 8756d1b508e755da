// The thin registry calls of the wrapper: key paths and value names are string ids of the string
// library (String_Load). Each returns true exactly when the system call succeeded; none raises.
// SSCE_Initialize writes the spelling engine's options before the engine is first used.
#pragma once

#include "platform/win/registry.h"

constexpr unsigned kStringSpellingKey = 7000001;
constexpr unsigned kStringUserLexFiles = 7000002;
constexpr unsigned kStringMainLexFiles = 7000003;

bool CreateRegKey(HKEY root, unsigned key_id, HKEY* key);
bool OpenRegKey(HKEY root, unsigned key_id, HKEY* key);
bool DeleteRegKey(HKEY root, unsigned key_id);
LONG CloseRegKey(HKEY key);

// Reads a text value of at most 260 bytes and copies it, terminated and cut to `size`, to the
// buffer.
bool ReadRegString(HKEY key, unsigned value_id, char* buffer, int size);
bool ReadRegDword(HKEY key, unsigned value_id, int* value);
// Reads up to size bytes.
bool ReadRegBinary(HKEY key, unsigned value_id, void* buffer, DWORD size);
// Writes a text value with its NUL.
bool WriteRegString(HKEY key, unsigned value_id, const char* text);
bool WriteRegDword(HKEY key, unsigned value_id, int value);
bool WriteRegBinary(HKEY key, unsigned value_id, const void* data, DWORD size);

// Writes the spelling engine's options; returns the status of the last registry call.
LONG SSCE_Initialize();
