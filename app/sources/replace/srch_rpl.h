// Search and replace over every text of the family file: the engine (the matcher, the splice
// that performs one replacement, the scan loop over one text), the dialog in its compact and
// found forms, the passes over each kind of record with the write-back of every item kind, and
// the run driver that the frame's commands 654 (open the dialog) and 655 (run) reach.
//
// Texts are 8-bit and compared as bytes. Without match case A-Z equal a-z; for the whole-word
// test only ASCII letters and digits are word characters, so every byte from 128 up is a
// boundary. A text buffer holds `limit` bytes: at most limit - 1 characters and the terminator.
// A replacement whose result would not fit leaves the text as it was (message 3194).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "app/shell/frame/srch_rpl_state.h"
#include "platform/win/types.h"

struct FamilyFile;

// Actions.
constexpr std::int32_t kSrchRplFindNext = 1;
constexpr std::int32_t kSrchRplReplace = 2;
constexpr std::int32_t kSrchRplReplaceAll = 4;
constexpr std::int32_t kSrchRplClose = 8;
constexpr std::int32_t kSrchRplStartOver = 16;
// Option bits.
constexpr std::int32_t kSrchRplMatchCase = 1;
constexpr std::int32_t kSrchRplWholeWords = 2;
// Contexts.
constexpr std::int32_t kSrchRplContextFrame = 1;
constexpr std::int32_t kSrchRplContextNotes = 13;
constexpr std::int32_t kSrchRplContextEditor = 40;

constexpr int kUndoOpSearchReplace = 90;
constexpr int kUndoOpSearchOptions = 28;
// The options word in the root style set.
constexpr std::uint32_t kSrchRplOptionsKey = 0x9E000;

// Messages (string ids).
constexpr unsigned kMsgSrchRplReplaced = 3189;
constexpr unsigned kMsgSrchRplSkipped = 3190;
constexpr unsigned kMsgSrchRplNotFound = 3191;
constexpr unsigned kMsgSrchRplEmptyName = 3192;
constexpr unsigned kMsgSrchRplConfirmNames = 3193;
constexpr unsigned kMsgSrchRplTooLong = 3194;
constexpr unsigned kMsgSrchRplTitleUsed = 3195;
constexpr unsigned kMsgSrchRplEmptyBookTitle = 3196;
constexpr unsigned kMsgSrchRplEmptySourceTitle = 3197;
constexpr unsigned kStringSrchRplFindNext = 3219;
constexpr unsigned kStringSrchRplProgress = 277;
constexpr unsigned kStringSrchRplProgressAlternate = 276;
constexpr const char* kSrchRplCaption = "Search and Replace";

// Dialog controls.
constexpr int kSrchRplFindEdit = 1000;
constexpr int kSrchRplReplaceEdit = 1001;
constexpr int kSrchRplFind = 1002;
constexpr int kSrchRplReplaceOne = 1003;
constexpr int kSrchRplReplaceAllButton = 1004;
constexpr int kSrchRplMatchCaseBox = 1005;
constexpr int kSrchRplWholeWordsBox = 1006;
constexpr int kSrchRplFoundLabel = 1007;
constexpr int kSrchRplLocationLabel = 1008;
constexpr int kSrchRplContext = 1009;
constexpr int kSrchRplClose1 = 1010;
constexpr int kSrchRplClose2 = 1011;
constexpr int kSrchRplHelp1 = 1012;
constexpr int kSrchRplHelp2 = 1013;
constexpr int kSrchRplHelpContext = 7501;

// ---- The engine.

SrchRplState* SrchRpl_InitState(SrchRplState* state);
void SrchRpl_InitStateFor(SrchRplState* state, char* pattern, char* replacement);
void SrchRpl_SetReplaceAll(SrchRplState* state);
// Finds the pattern (never empty) in the text from *position on; on success *match_start is the
// match and *position just behind it.
bool SrchRpl_Match(const char* text, const char* pattern, std::int32_t options,
                   std::uint32_t* position, std::uint32_t* match_start);
// Splices the replacement over the match of match_length bytes at match_start. When the result
// fits in limit - 1 characters the text (a buffer of limit bytes) takes it and *position moves
// behind the inserted text; otherwise the text is left as it was, *position moves behind the
// match, and the answer is false. work is a buffer of limit bytes.
bool SrchRpl_ReplaceAt(char* text, const char* replacement, std::uint32_t match_length,
                       std::uint32_t match_start, std::uint32_t* position, char* work,
                       std::uint32_t limit);
// Scans one text (a buffer of limit bytes): 0 finished, 8 stop, 16 start over.
int SrchRpl_ScanText(SrchRplState* state, char* text, std::uint32_t limit);
bool SrchRpl_HasSpace(const char* text);
// The stretch of text around the match (25 words either side), with a line feed after every
// lone carriage return; *offset is the match's offset in it.
std::string SrchRpl_ContextSnippet(const char* text, std::uint32_t match_start,
                                   std::uint32_t match_length, std::uint32_t* offset);

// ---- The dialog.

int SrchRpl_Box(SrchRplState* state, HWND parent, FamilyFile* file);
// The text-editor view's dialog on its own text (null: the compact form): the action.
std::int32_t SrchRpl_BoxForEditor(HWND window, char* text, std::uint32_t match_start, char* pattern,
                                  char* replacement, const char* location, std::int32_t* options);
// The options stored in the family file (2 when none are stored).
std::int32_t SrchRpl_LoadOptions(FamilyFile* file);

// ---- The passes and the run.

std::uint32_t SrchRpl_FieldMax(std::uint32_t code);
void SrchRpl_SetLocation(SrchRplState* state, const char* name, unsigned string_id);
bool SrchRpl_ApplyReplacement(SrchRplState* state, std::uint32_t* position, std::uint32_t limit);
bool SrchRpl_Run(SrchRplState* state, HWND parent, FamilyFile* file);
int SrchRpl_PassIndividuals(SrchRplState* state);
int SrchRpl_PassMarriages(SrchRplState* state);
int SrchRpl_PassSources(SrchRplState* state);
int SrchRpl_PassBooks(SrchRplState* state);
int SrchRpl_PassTodo(SrchRplState* state);
int SrchRpl_PassViewTexts(SrchRplState* state);
int SrchRpl_PassFamGroupTexts(SrchRplState* state);
// The notes window's search of its own text, then (true) the rest of the file may follow.
bool SrchRpl_RunInEditor(HWND frame, FamilyFile* file, std::uint32_t individual,
                         std::uint32_t marriage, char* text, bool* changed);

// ---- The frame's commands.

// Command 654: resets the state and opens the compact dialog; false when it was closed.
bool SrchRpl_FrameDialog(HWND frame, SrchRplState* state, FamilyFile* file);
// Command 655: one run over the file, one undo step.
void SrchRpl_FrameRun(HWND frame, SrchRplState* state, FamilyFile* file);
