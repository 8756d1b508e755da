// The file checker's checks of one field of the record under examination (the context's current
// record, an individual, a marriage or an attachment by the field's record class): a fact date,
// a stored name, a coded value, a text line and a citation list. Each logs its findings through
// Check_Log (app/store/check_context.h) at the caller's base and, in repair mode, mends what it
// can; the store's block and chain checks are in app/store/check_blocks.h.
//
// Messages (offsets from the caller's base):
//   Check_FactDate    +1 "illegal %s date"                       repair: the empty date
//   Check_NameParts   +0 "corrupted %s for IND (%lu)"            repair: the empty name
//   Check_ValueRange  +1 "an out-of-range %s (%lu)"
//   Line_Check        +8 an illegal character, or no terminator  repair (no terminator, extra
//                     +9 more parts than the field has                   parts): the empty text
//   SrcRef_Check      +8 a citation's master source beyond AUX.DB, or a record of no known
//                        class; +9 its image chain beyond AUX.DB repair: the list becomes one
//                                                                         citation "X"
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

struct CheckContext;
struct FamilyFile;

// The name of a field in messages: a user-defined field, or any field while the context's value
// index is not 0, as "Name(index)" of its fact's date part; a marriage field's name filled with
// the current marriage's partner wording; else the field's display name.
const char* RecordCheck_FieldName(CheckContext* context, unsigned code);

int Check_FactDate(CheckContext* context, unsigned field, std::uint32_t code,
                   std::uint32_t value_index);
int Check_NameParts(CheckContext* context, unsigned field, std::uint32_t code,
                    std::uint32_t value_index);
int Check_ValueRange(CheckContext* context, unsigned field, std::uint32_t code, unsigned lowest,
                     unsigned highest);
// 1 when the line is sound; 0 otherwise, also when the field has no text or is a citation field.
int Line_Check(CheckContext* context, unsigned code, std::uint32_t base, std::uint32_t value_index);
// 1 when every citation of the value's list passes, or there is none.
int SrcRef_Check(CheckContext* context, unsigned code, std::uint32_t base,
                 std::uint32_t value_index);

// The citation list of a value of an individual's or a marriage's fact, by any code of the fact:
// the fixed slot of value 0 of a built-in fact, else the value's FACTREF; 0 when none.
std::uint32_t RecordCheck_IndCitations(FamilyFile* file, std::uint32_t individual, unsigned code,
                                       std::uint32_t value_index);
std::uint32_t RecordCheck_MrgCitations(FamilyFile* file, std::uint32_t marriage, unsigned code,
                                       std::uint32_t value_index);

// A chain's whole content (at most 65,535 bytes, as the chain layer bounds it), and read as u32
// entries (a list of record numbers).
std::vector<unsigned char> RecordCheck_ChainBytes(FamilyFile* file, std::uint32_t first);
std::vector<std::uint32_t> RecordCheck_ChainWords(FamilyFile* file, std::uint32_t first);

// Citation lists as stored: six 0-ended fields a citation (footnote, text, page, flag, master
// source, images), record numbers in the four-unit reference form.
std::uint32_t RecordCheck_DecodeRef(const char16_t* units, std::size_t count);
