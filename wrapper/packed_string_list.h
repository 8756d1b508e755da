// Packed string lists: several loaded texts in one block, so that a table of texts costs one
// allocation. Layout of the block (little-endian):
//   0  u16  magic 0x5453 ("ST")
//   2  u16  used bytes: 4 plus every text with its NUL
//   4  ...  the texts, each NUL-terminated, in the order they were added
// The block is allocated at 65,535 bytes and never moves while texts are added, so the
// addresses handed out stay valid until Strings_Free. A text that does not fit raises 407.
#pragma once

#include "wrapper/error.h"

constexpr ErrorCode kErrStringList = 407;
constexpr unsigned kPackedStringListMagic = 0x5453;
constexpr unsigned kPackedStringListBytes = 65535;

using PackedStringList = void;

// Loads string `id` (String_Load) and appends it to *list, creating the list when *list is
// null; returns the address of the copy inside the list.
const char* Strings_AllocId(PackedStringList** list, unsigned id);
// Appends a text the caller already has; the same rules.
const char* Strings_AllocText(PackedStringList** list, const char* text);
// Shrinks the block to its used size (407 when that fails); no text may be added afterwards.
PackedStringList* Strings_SetSize(PackedStringList* list);
// Frees the block and clears the pointer.
void Strings_Free(PackedStringList** list);
