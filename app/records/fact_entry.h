// Fact text entry: typed text turned into a stored value. Per value type of the field one line of
// 8-bit text is parsed, checked (with the correction dialogs when the entry is interactive),
// stored through the record layers, and the caller's text rewritten with the display form of what
// was stored, so that an edit control shows exactly what the file now holds.
//
// Emptying the date or place of a birth, a death or a marriage whose other part is empty and
// that has no citation removes that fact value (one undo step, operation 77) instead of storing
// an empty one.
//
// Every entry answers 1 when it was accepted and 0 when it was rejected; a rejected entry stores
// nothing and leaves the text for correction. Without a user (interactive 0) nothing is asked:
// a date the check refuses, or whose status (married, dead) the field does not allow, is
// rejected.
//
// text holds at least kFactEntryTextSize bytes; the rewrite is cut to fit.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/win/types.h"

struct FamilyFile;

// An edit control's text with its terminator.
constexpr std::size_t kFactEntryTextSize = 258;
constexpr int kUndoOpRemoveFact = 77;
// The question before removing the first of several values of a fact.
constexpr unsigned kStringRemoveFirstValue = 15718;
// The message code that sends a date back to the check for its status.
constexpr int kDateMessageStatus = 9;

int Ind_SetFieldFromText(FamilyFile* file, std::uint32_t individual, unsigned code,
                         std::uint16_t value_index, char* text, HWND owner, int interactive);
int Mrg_SetFieldFromText(FamilyFile* file, std::uint32_t marriage, unsigned code,
                         std::uint16_t value_index, char* text, HWND owner, int interactive);
// An attachment's date of origin or text line.
int Rec_SetFieldFromText(FamilyFile* file, std::uint32_t attachment, unsigned code, char* text,
                         HWND owner, int interactive);

// Entry from an edit control: its trimmed text is entered (a name or birth or death date first
// clears the duplicate-finder and error-finder marks of the individual); on success the control
// shows the rewritten text (a reference number its display text) and is marked modified.
int Ind_FactEditSync(FamilyFile* file, std::uint32_t individual, unsigned code,
                     std::uint16_t value_index, HWND edit, int interactive);
int Mrg_FactEditSync(FamilyFile* file, std::uint32_t marriage, unsigned code,
                     std::uint16_t value_index, HWND edit, int interactive);
