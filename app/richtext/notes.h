// Notes: every individual and every marriage may have one note, a plain text of at most 64,000
// characters (the notes window keeps to 30,000). The note is the attachment in entry 1 of the
// owner's attachment list (IND_ATTCHS, MRG_ATTCHS), of type 2, whose ATTCH_OBJ names its text
// stream by FILEID (0: no text stored yet).
//
// Note stream: a stream of the root storage named from the FILEID like every object, holding the
// characters as 16-bit little-endian units, one per character, with no terminator and nothing
// else: its size is exactly twice the number of characters. The 8-bit texts of the program are
// widened and narrowed through its code page (Windows-1252), as the store's other 16-bit texts
// are; line breaks are stored as carriage return, line feed.
//
// Storage errors go through the family file's error reporting, which may let the user retry;
// every stream is released before an error leaves these operations.
#pragma once

#include <cstddef>
#include <cstdint>

#include "app/store/object_store.h"

struct FamilyFile;

constexpr std::uint32_t kNoteMaxChars = 64000;
constexpr std::size_t kNoteBufferUnits = kNoteMaxChars + 1;
constexpr std::uint32_t kNoteWindowMaxChars = 30000;

// The size of the note stream in bytes; 0 when it does not exist (or for FILEID 0).
std::uint64_t Notes_GetSize(FamilyFile* file, FileId id);
// Reads the note into buffer, which holds capacity units: at most capacity - 1 characters and
// never more than kNoteMaxChars, however long the stream is, then a 0. The number of characters
// read; an empty or missing note (or FILEID 0) gives an empty text and 0.
// REQUIRES: capacity >= 1.
std::uint32_t Notes_Load(FamilyFile* file, FileId id, char16_t* buffer, std::size_t capacity);
// Stores the text (cut to kNoteMaxChars) as the note, the stream made when missing and set to
// exactly its size. Nothing for a family file open read-only.
void Notes_Save(FamilyFile* file, FileId id, const char16_t* text);
// A new note attachment for the owner holding a copy of the source attachment's text; 0, making
// nothing, when the source has no text. 519 when the copy reads or writes short. The caller
// puts the attachment in the owner's list.
std::uint32_t Notes_Copy(FamilyFile* file, std::uint32_t source, std::uint32_t owner);

// 8-bit text to 16-bit and back through the program's code page; dest needs one unit (byte) per
// character plus the terminator.
void Text_NarrowToWide(const char* text, char16_t* wide);
void Text_WideToNarrow(const char16_t* wide, char* text);

// The note attachment of an individual or a marriage (entry 1 of its list), 0 for none.
std::uint32_t Notes_IndAttachment(FamilyFile* file, std::uint32_t individual);
std::uint32_t Notes_MrgAttachment(FamilyFile* file, std::uint32_t marriage);
// The owner's note text into buffer (capacity units, as Notes_Load); 0 without a note.
std::uint32_t Notes_GetIndText(FamilyFile* file, std::uint32_t individual, char16_t* buffer,
                               std::size_t capacity);
std::uint32_t Notes_GetMrgText(FamilyFile* file, std::uint32_t marriage, char16_t* buffer,
                               std::size_t capacity);
// Stores the owner's note, making its note attachment and stream when it has none. An empty
// text removes the note: its attachment is deleted, entry 1 of the owner's list cleared and the
// note's own text format (its font and the other entries the notes style set keeps for the
// attachment) removed; an owner without a note is left as it was.
void Notes_SetIndText(FamilyFile* file, std::uint32_t individual, const char16_t* text);
void Notes_SetMrgText(FamilyFile* file, std::uint32_t marriage, const char16_t* text);

// The same as plain 8-bit text of the program's code page, each character narrowed and widened
// through it (a character the code page lacks reads as its replacement character). The get
// forms need a buffer of kNoteBufferUnits bytes and answer the characters read. keep_for_undo:
// the stored text is copied aside first, so that Undo can bring it back. A new marriage note's
// attachment block is allocated beside `owner` (one of the spouses).
std::uint32_t Notes_GetIndText(FamilyFile* file, std::uint32_t individual, char* text);
std::uint32_t Notes_GetMrgText(FamilyFile* file, std::uint32_t marriage, char* text);
void Notes_SetIndText(FamilyFile* file, std::uint32_t individual, const char* text,
                      bool keep_for_undo);
void Notes_SetMrgText(FamilyFile* file, std::uint32_t owner, std::uint32_t marriage,
                      const char* text, bool keep_for_undo);

// Removes what the notes style set keeps for a note attachment: the note's font and the other
// entries of its text format.
void Notes_RemoveFormat(FamilyFile* file, std::uint32_t attachment);

// Writes a note's 8-bit text (at most kNoteMaxChars characters) to a new text file at path in
// the OEM character set, without a terminator. 519 when the file cannot be made, 527 or 530
// when a write falls short (530 for a full disk).
void Notes_WriteTextFile(const char* path, const char* text);
