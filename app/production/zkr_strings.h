// The production string pack ZKRSTR32 (texts 9000 and up): the production line's folder names,
// formats and messages, loaded by name from the data folder at the start of a stage.
//
// A text whose last character is the byte 1 continues with the text of the next id: the mark and
// the character before it give way to the next text. Only one continuation is followed.
#pragma once

#include "platform/win/types.h"
#include "wrapper/error.h"

constexpr ErrorCode kErrZkrStringLibrary = 620;  // the pack cannot be loaded
constexpr int kZkrStringSize = 512;              // the shared buffer of Zkr_String

// Loads the pack ("ZKRSTR32.DLL", the wrapper's identifier 360); raises 620 when it cannot be
// loaded. Loading it again while it is loaded does nothing.
void ZkrStringLib_Load();
// Frees the pack; nothing when none is loaded.
void ZkrStringLib_Free();
bool ZkrStringLib_IsLoaded();

// The text of id in buffer (size bytes, its NUL included), continuation applied; returns its
// length. No pack, no text for the id, or no room: the empty text and 0. A text cut by the
// buffer is never taken for one that continues.
int Zkr_LoadString(unsigned id, char* buffer, int size);
// The same from another module's string table (null: none).
int Zkr_LoadStringFrom(HINSTANCE module, unsigned id, char* buffer, int size);
// The same in one shared 512-byte buffer that every call overwrites.
const char* Zkr_String(unsigned id);
