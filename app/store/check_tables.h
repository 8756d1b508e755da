// The two small tables the checker's passes share, and the field checks that need no record
// layer: the plausible-date test and the byte tests.
//
// Repeated numbers: the record numbers one record lists (its marriages, its parent families, a
// family's children), so that a number listed twice is found. At most 99 a record.
//
// Object identifiers: the FILEID of every attachment ring's object and of every identifier met
// in the FILEID lists, with the attachment that names it (0 for a list). It finds identifiers
// that two rings share, and lets the object pass report stored objects that no attachment names
// and identifiers that name nothing. Entries are numbered from 1 and chained into 128 buckets by
// FILEID bits 16-22; the table grows to (count + 1) OR 127 entries when full.
#pragma once

#include <cstdint>

#include "wrapper/date_packed.h"

struct CheckContext;

// ---- Repeated numbers ---------------------------------------------------------------------

void Check_RedundancyClear(CheckContext* context);
// Appends the number; a hundredth logs 90000 and stores nothing.
void Check_RedundancyAdd(CheckContext* context, std::uint32_t number);
// Logs code with the format ("%lu references to spousal MRG %lu": the number of occurrences and
// the number) for each number held more than once, last first, and empties the table.
void Check_RedundancyPop(CheckContext* context, std::uint32_t code, const char* format);

// ---- Object identifiers -------------------------------------------------------------------

// Allocates the table once for a run (406 when memory is short); frees it.
void Check_AllocFileIds(CheckContext* context);
void Check_FreeFileIds(CheckContext* context);
// Enters the identifier for the owner: out of the file's legal range it is reported at code + 1
// (FileId_CheckRange with the issued flag) and not entered; present with the same non-zero owner
// it is accepted; present with another owner it is reported at code + 2. Growing the table
// raises 407 when memory is short.
void Check_FileIdAdd(CheckContext* context, std::uint64_t id, std::uint32_t owner,
                     std::uint32_t code, int issued);
// The entry number of the identifier, 0 when absent.
std::uint32_t Check_FileIdFind(CheckContext* context, std::uint64_t id);
// The owner of the identifier's entry, 0 when absent or met in a list.
std::uint32_t Check_FileIdOwner(CheckContext* context, std::uint64_t id);
void Check_FileIdRemove(CheckContext* context, std::uint64_t id);
std::uint32_t Check_FileIdCount(CheckContext* context);
// The identifier present at 0-based place n (0 when there is none), and its owner.
std::uint64_t Check_FileIdAt(CheckContext* context, std::uint32_t n, std::uint32_t* owner);

// ---- Field checks -------------------------------------------------------------------------

// Well formed (DateAssert) and in the accepted range: for the range kinds a low half of at least
// 0x6400000 and a year above 99, for the others a low half below 0x10000000.
bool Date_IsPlausible(std::uint32_t low, std::uint32_t high);
// 1 when plausible; else logs code + 1 "illegal %s date" with the field's name and answers 0.
int Check_Date(CheckContext* context, unsigned field, std::uint32_t code, PackedDate date);
int Check_IsZeroBytes(const unsigned char* bytes, std::uint32_t n);
// 1 when one of the n / 2 16-bit units is 0.
int Check_HasTerminator(const unsigned char* units, std::uint32_t n);
