// The spelling check as the program uses it: the engine's settings under the registry key of
// string 7000001, the interactive check of an edit control or a text block in the program's
// dialog (`GVXSpellCheck`), the silent check of a block, and the three spelling options of the
// preferences: the additional lexicon (the genealogy word list, string 7000005, chosen through the
// main lexicon list: string 7000003 with it, 7000004 without), ignoring words in capitals, and
// ignoring words with digits.
//
// Results are the engine's, passed on: kSpellCancel when the user closed the dialog,
// kSpellNothingQuestioned when no word was questioned. A check that finds no dictionary raises
// kErrSpellNoDictionary, whose message names the missing dictionary; nothing is changed.
#pragma once

#include <cstdint>

#include "platform/win/registry.h"
#include "platform/win/types.h"
#include "wrapper/error.h"

constexpr int kSpellCancel = -17;
constexpr int kSpellNothingQuestioned = 64;
constexpr ErrorCode kErrSpellNoDictionary = 146;
// The notes the check reads hold this many bytes with their terminator.
constexpr long kSpellNotesBuffer = 64001;

constexpr unsigned kStringSpellWithLexicon = 7000003;
constexpr unsigned kStringSpellWithoutLexicon = 7000004;
constexpr unsigned kStringSpellAdditionalLexicon = 7000005;

// Gives the engine its registry tree. Once at start-up, after the wrapper's SSCE_Initialize.
void Spell_Init();
// Checks the control's text interactively, the dialog at 250, 250 of the owner. The third
// argument is kept for callers and not used.
int Spell_CheckControl(HWND owner, HWND edit, int unused);
// The same over a block of 8-bit text in a buffer of `size` bytes, changed in place.
int Spell_CheckText(HWND owner, char* text, long size);
// The silent check: kSpellNothingQuestioned, or the engine's result with the questioned word's
// byte offset and length; a negative block number from the engine comes back at once.
int Spell_CheckBlock(char* text, long size, long* position, long* length);

// The options: 0 or 1 each; registry values other than 0 read as 1. A system error code: a key
// that cannot be opened leaves the two flags 0 (the lexicon flag comes from the lexicon list).
LONG Spell_LoadOptions(int* additional_lexicon, int* ignore_all_caps, int* ignore_mixed_digits);
LONG Spell_SaveOptions(int additional_lexicon, int ignore_all_caps, int ignore_mixed_digits);

// Stores value in the first 32-bit field of the record the window keeps in its first window
// word (the superclassed controls link a child control to its owner so).
void Wnd_SetFirstLong(HWND window, std::int32_t value);
