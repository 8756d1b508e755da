// The notes page of the More About container (views 14 and 19): the note of the current
// individual (page kind 1) or marriage (page kind 6) in a multi-line edit control. The page
// stores the note whenever the user leaves it or gives a command, and deletes the note when its
// text was emptied. It has its own Undo (typing, and the text before the last paste or import),
// imports text files (the DOS character set converted when that type is chosen), finds text,
// and sets the printed note's text format. The control holds at most 30,000 characters; a note
// longer than that (written by an import of another program or a merge) is shown read-only, and
// never written back shorter.
//
// The container calls these for page kinds 1 and 6; the page's record hangs in the container's
// state (notesRec).
#pragma once

#include <cstdint>
#include <string>

#include "platform/win/types.h"

struct BubbleRequest;
struct MoreAboutState;

constexpr int kNotesEditId = 1000;
constexpr int kNotesCmdLoad = 3024;
// The line limit when no device can be had.
constexpr int kNotesDefaultLineLimit = 1000;

void NotesWnd_Create(MoreAboutState* state);
// The current individual or marriage changed: the note shown is stored, the new one loaded.
void NotesWnd_Show(MoreAboutState* state);
// The page is rebuilt: the note is loaded again.
void NotesWnd_ClearTitle(MoreAboutState* state);
// The page closes: the note is stored and the page's record freed.
void NotesWnd_SaveText(MoreAboutState* state);
void NotesWnd_Resize(MoreAboutState* state, int width, int height);
void NotesWnd_Focus(MoreAboutState* state);
// Inside the control: its help id and screen rectangle, 1; else 0.
int NotesWnd_HelpHitTest(MoreAboutState* state, BubbleRequest* request);
void NotesWnd_OnCommand(MoreAboutState* state, int id, HWND control, int code);
// The frame asks whether the page takes a command (flag 0 first, then 1): 1 for the page's own
// commands; any other stores the note first and answers 0.
int NotesWnd_CommandEnabled(MoreAboutState* state, int id, int flag);
void NotesWnd_UpdateMenu(MoreAboutState* state, HMENU popup);
// The frame's text export of the page: the control's text written to path; false when it could
// not be written (the error was told).
bool NotesWnd_SaveTextFile(MoreAboutState* state, const char* path);

// File > Export View to PDF of the page: the note as the sheet prints it, written to path; 0
// when nothing was written.
int NotesWnd_ExportPdf(MoreAboutState* state, const char* path);

// Imports a text file into the control at its (empty) selection; oem: the file is in the DOS
// character set. Raises the file's errors; the note is not changed when it fails.
void NotesWnd_ImportFile(MoreAboutState* state, const char* path, bool oem);

// A file's bytes as note text: cut at the first end-of-file mark (26), NULs as blanks, every
// line end as carriage return and line feed, converted from the DOS character set when oem.
std::string Notes_TextFromFile(std::string bytes, bool oem);
// The text put into the control in pieces no longer than the line limit, as the control
// receives them (exposed for its tests).
std::string NotesWnd_ControlText(MoreAboutState* state);
// The whole text of an edit control.
std::string NotesWnd_EditText(HWND edit);
// Finds needle in text from start; whole-word matches need a non-letter on both sides (letters,
// digits and the characters 192-253 but 222 count as letters). npos when not found.
std::size_t Notes_Find(const std::string& text, const std::string& needle, std::size_t start,
                       bool whole_word, bool match_case);
