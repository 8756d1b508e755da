// Multi-part text chains: several 16-bit texts kept one after another in one chain, each ended
// by a 0 character, each addressed by the field code that names it. Part i is the (i + 1)-th
// text; a missing part reads as empty. A field code's part and gap come from the field table
// (block_types.h): the address lines IND_STREET_1 ... IND_PHONE are parts 0-6 of one chain and
// IND_EMAIL part 7; a user-defined fact code names part 0 of a chain of its own. Blocks added to
// a chain take the code of its part 0 (code - part - gap); a user-defined code is used as given.
//
// The operations work on one shared scratch copy of the chain: an address that Line_Locate
// returns is valid until the next text operation.
//
// Errors: 310 when a text does not fit where it is to go (the caller's buffer, or the 257
// characters of an 8-bit text); 311 when a text would make its chain pass 65,535 bytes; 523 when
// a chain to be changed is not a sequence of 0-ended 16-bit texts.
#pragma once

#include <cstddef>
#include <cstdint>

struct FamilyFile;

constexpr std::int32_t kErrTextTooLong = 310;
// The longest 8-bit text Text_SetNarrow stores.
constexpr std::size_t kMaxNarrowText = 257;

// Reads the chain into the scratch copy and returns the address of part *index. On return
// *index is 0 when the part exists, else the number of parts that would have to be added (the
// missing ones and the part itself).
char16_t* Line_Locate(FamilyFile* file, std::uint32_t first, int* index);
// The part's length in characters; 0 when the chain is empty or the part missing.
int Line_GetLength(FamilyFile* file, std::uint32_t first, std::uint16_t fc);
// Copies the part with its terminator into destination, which holds capacity characters; an
// empty text for a missing part. 310 when the part does not fit.
char16_t* Line_Get(FamilyFile* file, std::uint32_t first, std::uint16_t fc, char16_t* destination,
                   std::size_t capacity);
// Stores text as the part named by fc, adding empty parts before it when needed; clearing the
// last part also drops the empty parts before it, and a chain left empty is freed.
void Line_Set(FamilyFile* file, std::uint32_t owner, std::uint32_t* reference, std::uint16_t fc,
              const char16_t* text);

// The part narrowed to 8-bit text in destination (size bytes with the terminator); 310 when it
// has size characters or more.
char* Text_GetBounded(FamilyFile* file, std::uint32_t first, std::uint16_t fc, char* destination,
                      std::size_t size);
// Stores an 8-bit text as the part; 310 for a text longer than 257 characters.
void Text_SetNarrow(FamilyFile* file, std::uint32_t owner, std::uint32_t* reference,
                    std::uint16_t fc, const char* text);
// A new chain holding the part (as the same part, after empty ones); 0 for an empty chain.
std::uint32_t Text_CopyPart(FamilyFile* file, std::uint32_t first, std::uint16_t fc,
                            std::uint32_t owner);
