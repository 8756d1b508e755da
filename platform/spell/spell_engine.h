// The spelling engine: checks 8-bit text of the program's code page against hunspell's
// dictionaries, word by word, either silently over a text block or interactively in a dialog
// over an edit control or a text block.
//
// Settings live in the registry under the tree given by SSCE_SetRegTreeName, below
// HKEY_CURRENT_USER (the user's values) and HKEY_LOCAL_MACHINE (the installation's, read when
// the user has none):
//   IgnoreAllCapsWords, IgnoreMixedDigits  DWORD; any value but 0 is on. Words written all in
//                                           capitals, or holding a digit, are then never
//                                           questioned: they do not reach the dictionary.
//   MainLexFiles, MainLexPath               the main lexicons, a list separated by ',' or ';',
//                                           and the folder they are looked for in first. A name
//                                           without a '.' is a hunspell dictionary (NAME.aff and
//                                           NAME.dic, in MainLexPath or the system's hunspell
//                                           folders); a name with one is a word list of our own
//                                           in MainLexPath. The first dictionary is the main one;
//                                           a list without one cannot check anything.
//   UserLexFiles, UserLexPath               the user's word list, which Add writes to.
// The settings are read when the tree is set, when the main lexicons are set and when an
// interactive check starts; the silent check uses what was read last (the sweep over a family
// file checks many blocks and must not read the registry file for each).
//
// Word lists are UTF-8 text, one word a line; lines that are empty, too long for a word buffer,
// not UTF-8 or holding a blank or a control character are skipped.
//
// A word is a run of letters, digits and typographic apostrophes, with a plain apostrophe inside
// it when a word character follows, as hunspell's own text reader splits plain text. A word of
// kSsceMaxWord bytes or more is passed over unchecked.
//
// Results: 64 (kSsceOk) when nothing was questioned; kSsceMisspelled when a word was; negative
// numbers for failures, kSsceCancel when the user closed the check dialog.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "platform/win/types.h"

constexpr int kSsceOk = 64;
constexpr int kSsceMisspelled = 1;
constexpr int kSsceCancel = -17;
constexpr int kSsceBadArgument = -1;
constexpr int kSsceBadBlock = -2;
constexpr int kSsceNoLexicon = -10;
constexpr int kSsceFileError = -11;

// The word buffers of the block check hold this many bytes with their terminator.
constexpr std::size_t kSsceMaxWord = 512;

// Control ids of the check dialog's template, which the engine fills and answers.
constexpr int kSsceIdIgnore = 1002;
constexpr int kSsceIdChange = 1003;
constexpr int kSsceIdAdd = 1005;
constexpr int kSsceIdSuggestions = 1009;
constexpr int kSsceIdChangeTo = 1010;
constexpr int kSsceIdWord = 1012;

// The engine's registry tree below the two roots; the settings are read again.
int SSCE_SetRegTreeName(const char* tree);
// Where the check dialog appears, in the owner's client coordinates.
void SSCE_SetDialogOrigin(int x, int y);

// The session identifier of the block calls.
int SSCE_GetSid();
// Opens a block over text (length bytes used of size): a block number, or a negative result.
// With copy 0 the engine checks the caller's buffer in place; otherwise a copy of it.
int SSCE_OpenBlock(int sid, char* text, long length, long size, int copy);
// Checks the block from its cursor: kSsceOk when no word up to its end is questioned; else
// kSsceMisspelled with the word in word (terminated, cut to word_size) and the cursor on it.
// other gets the first suggestion ("" when there is none; it may be null).
int SSCE_CheckBlock(int sid, int block, char* word, int word_size, char* other, int other_size);
// The block's length and size, the cursor's byte offset and the questioned word's length.
int SSCE_GetBlockInfo(int sid, int block, long* length, long* size, long* cursor,
                      long* word_length);
// Moves the cursor past the questioned word, so that the next check goes on after it.
int SSCE_NextBlockWord(int sid, int block);
int SSCE_CloseBlock(int sid, int block);

// Checks the edit control's text in the dialog of template `dialog` (from instance): each
// questioned word is selected in the control and shown with its suggestions; Change replaces it,
// Ignore passes over it (and the same word for the rest of this check), Add puts it in the
// user's word list. kSsceOk when nothing was questioned (no dialog shown), 0 when every word was
// passed, kSsceCancel when the user closed the dialog. select_all is kept for callers; the whole
// text is checked either way.
int SSCE_CheckCtrlDlgTmplt(HWND owner, HWND control, int select_all, HINSTANCE instance,
                           const char* dialog);
// The same over a text block of length bytes in a buffer of size bytes, changed in place; a
// change that would not fit the buffer is refused with a beep.
int SSCE_CheckBlockDlgTmplt(HWND owner, char* text, long length, long size, int select_all,
                            HINSTANCE instance, const char* dialog);

// The main lexicon list as the settings hold it: the number of bytes copied (terminated, cut to
// size), or a negative result.
int SSCE_GetMainLexFiles(char* list, int size);
// Sets the main lexicon list in the user's settings; the dictionaries load again at the next
// check, and every setting is read again.
int SSCE_SetMainLexFiles(const char* list);

// ---- Helpers the dialog and the tests share ----

// Whether the word (8-bit, the program's code page) is known, after the ignore options; opens
// the dictionaries when needed. A negative result when none can be opened.
int SSCE_CheckWord(const char* word);
// Up to `limit` suggestions for a questioned word, in the program's code page.
std::vector<std::string> SSCE_Suggest(const char* word, std::size_t limit);
// Adds the word to the user's word list (and to the dictionaries in memory): 0, or a negative
// result when the list cannot be written.
int SSCE_AddToUserLex(const char* word);
// The next word of text at or after `from` (byte offsets): its start and length; false when
// there is none.
bool SSCE_NextWord(const char* text, std::size_t length, std::size_t from, std::size_t* start,
                   std::size_t* word_length);
// Forgets the dictionaries in memory (they load again at the next check) and the words ignored.
void SSCE_Reset();
