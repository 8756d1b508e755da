// A marriage's field written from plain 8-bit text, in a compact form that does not depend on the
// user-interface language: the file checker repairs marriages with it (an empty text for
// MRG_ATTCHS empties the attachment list).
//
// The form a field takes follows its value type:
//   id lists (MRG_ATTCHS)   numbers separated by "|": MRG_ATTCHS takes every number, 0 too, at
//                           positions 1, 2 ... and is cut to that many; other lists take the
//                           numbers up to a 0, then a 0
//   record ids              numbers separated by "|" at positions 1, 2 ... up to a 0 or the end,
//   (MRG_HUSBAND, MRG_WIFE, then a 0 at the next position for MRG_CHILDREN, or when no number was
//   MRG_CHILDREN)           written (an empty text removes the husband)
//   dates                   any text the date reader takes with the locale's month names; a text
//                           with any problem stores the empty date
//   lines, reference        the text as it stands
//   numbers, citations
//   kind                    one letter of "DUMFPSOR" (any other text: 7)
//   status                  one letter of "AXDNO?SUP" (any other text: 8)
//   groups                  refused with a message box ("Cannot set a group")
// Links are written on the marriage's side only: this is a repair, not a family edit.
#pragma once

#include <cstdint>

struct FamilyFile;

void Mrg_SetFieldFromString(FamilyFile* file, std::uint32_t marriage, unsigned code,
                            const char* text);

// The value of the decimal digits at the start of text (0 when it does not start with one, or
// when they do not fit in 32 bits); *end receives the position after them.
std::uint32_t Number_ParseLeading(const char* text, const char** end);
// The position in letters of the text's first non-blank character, upper-cased in the program
// locale; fallback when it is not there or the text is blank.
int Letter_Index(const char* letters, const char* text, int fallback);
