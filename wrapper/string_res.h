// String resources: the program's user-interface texts, fetched by number from the string
// library GVXSTR32 (a resource pack, loaded by String_Initialize), with tokens expanded; raw data
// resources of a module.
//
// String ids are 16-bit: the low 16 bits of an id name its text (92140 and 26604 are one text).
// A text whose last character is 0x01 continues in the text of the next id: the 0x01 and the
// character before it are dropped and the next text takes their place (one continuation).
// Tokens, expanded in every loaded text, left to right in one pass:
//   #A   the application name            #R   the application name and the registered sign
//   #B0  the version text (identifier 888)
//   #B1  string 15756 of the string library
// Any other "#" stays as it is. Expanded texts are cut to 767 characters and to the buffer.
#pragma once

#include <cstddef>

#include "platform/win/types.h"
#include "wrapper/error.h"

constexpr ErrorCode kErrResourceLoad = 425;   // a data resource cannot be found or loaded
constexpr ErrorCode kErrStringLibrary = 620;  // the string library cannot be loaded

constexpr int kStringBufferSize = 768;
constexpr unsigned kStringEdition = 15756;  // the text of token #B1

// Loads the string library (identifier 356, "GVXSTR32.DLL"); raises 620 (not retryable) when
// it cannot be loaded.
void String_Initialize();
void String_Uninitialize();
// The string library's module; null while it is not loaded.
HINSTANCE String_Library();

// The text of `id` from the string library into buffer (size in characters, NUL included),
// continuation and tokens applied; returns its length. No library, or no text for the id: the
// empty text and 0.
int String_LoadBuffer(unsigned id, char* buffer, int size);
// The same into the shared 768-character buffer, valid until the next String_Load,
// String_InstLoad or Strings_AllocId.
const char* String_Load(unsigned id);
// The same from another module's string table (still the empty text while the string library
// is not loaded).
const char* String_InstLoad(HINSTANCE module, unsigned id);
// Expands the tokens of a text in place, within `size` characters (NUL included) and at most
// 767; returns the new length.
int String_ReplaceTokens(char* text, int size);

// Finds, loads and locks the raw data resource (RCDATA) `name` of a module; stores its size and
// handle when asked. Any failure raises 425 (retryable) and tries again while the user asks.
void* Resource_Load(HINSTANCE module, LPCSTR name, DWORD* size, HGLOBAL* handle);
// Frees the resource when the handle is set and clears both.
void Resource_Delete(DWORD* size, HGLOBAL* handle);
// Resource_Load from the string library.
void* Text_ResourceLoad(LPCSTR name, DWORD* size, HGLOBAL* handle);
