// Field scripts: small byte programs that clear, copy, swap and move the values of one
// individual's or one marriage's fields. The file exchange's field mapping builds one from the
// user's mapping and runs it on every record of a file.
//
// A script is one block (little-endian, packed), allocated by the wrapper and grown to its exact
// new size by every append:
//   offset 0  u16 version   1; a script of another version is not run
//          2  u16 length    total length in bytes, these 4 included
//          4  operations, one after the other, up to `length`
// Operations, each starting with its u16 code:
//   2  (2 bytes)   end of the script
//   3  (6 bytes)   u32 field: clear the field
//   4  (10 bytes)  u32 source, u32 target: copy the source into the target
//   5  (10 bytes)  u32 field a, u32 field b: swap the two
//   6  (10 bytes)  u32 source, u32 target: copy, then clear the source
// Any other word is no operation: the runner moves on by one byte and reads a code there. An
// operation whose operands would run past `length` (or past the bytes the caller has) ends the
// run.
//
// The fields are field codes with a record class (individual or marriage) and a value type;
// copies and swaps only happen between two different fields of one record class and one value
// type, and an operation on a field of the other record class than the one being run does
// nothing. What each value type does is in field_script.cpp.
#pragma once

#include <cstddef>
#include <cstdint>

struct FamilyFile;
struct FieldScript;

constexpr std::uint16_t kFieldScriptVersion = 1;
constexpr std::size_t kFieldScriptVersionAt = 0;
constexpr std::size_t kFieldScriptLengthAt = 2;
constexpr std::size_t kFieldScriptHeaderSize = 4;

enum FieldScriptOp : std::uint16_t {
  kFieldOpEnd = 2,
  kFieldOpClear = 3,
  kFieldOpCopy = 4,
  kFieldOpSwap = 5,
  kFieldOpMove = 6,
};

// A script of version 1 and length 4.
FieldScript* FieldScript_New();
// Appends an operation with one field (6 bytes) or two (10 bytes). A script may not grow past
// 65535 bytes: such an append raises 407 and leaves the script as it was.
void FieldScript_AddOp(FieldScript** script, std::uint16_t code, std::uint32_t field);
void FieldScript_AddOp2(FieldScript** script, std::uint16_t code, std::uint32_t first_field,
                        std::uint32_t second_field);
// Appends the end word.
void FieldScript_AddEnd(FieldScript** script);
void FieldScript_Free(FieldScript* script);

// The script's bytes and its length as its header gives it.
const unsigned char* FieldScript_Bytes(const FieldScript* script);
std::uint16_t FieldScript_Length(const FieldScript* script);

// Applies the script to the individual's fields (marriage 0) or the marriage's (individual 0).
// A field of the other record class, or an operation whose record is 0, does nothing.
void FieldScript_Run(FamilyFile* file, std::uint32_t individual, std::uint32_t marriage,
                     const FieldScript* script);
// The same over bytes given with their size: the run never reads past `size`, whatever the
// length word says.
void FieldScript_RunBytes(FamilyFile* file, std::uint32_t individual, std::uint32_t marriage,
                          const unsigned char* bytes, std::size_t size);
