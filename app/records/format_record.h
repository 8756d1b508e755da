// The three-block format record: a flag word and three equal blocks, each a 32-bit word, two code
// bytes and up to two short texts. An individual's name extension (IND_NAMEEXT) is one, whose
// first block carries the title and whose flag word the individual's AUX_ALTCHAIN value; the
// property sets keep such records as values, and the report generators read and set their
// fields. The stored form is compact: only the blocks that differ from the built-in default are
// written, and a record equal to the default is not stored at all.
//
// In memory (FmtRecord, little-endian, kFmt* offsets):
//   bytes    field
//     0-3    flag word: bits 0, 1, 2 flags (bit 2: a name extension's AUX_ALTCHAIN value);
//            bits 3, 4, 5 in the stored form: block 1, 2, 3 follows; bits 6-21 a 16-bit
//            number; bits 22-31 are never stored
//   4-113    block 1
// 114-223    block 2
// 224-333    block 3
// A block (offsets from its start):
//     0-3    32-bit word
//       4    kind; kind 1: text 1 is in use
//       5    mode; mode 1: text 2 is in use
//    6-57    text 1: 26 16-bit characters, 0-ended, so 25 at most
//  58-109    text 2: the same
// The last character of each text is always 0: the setters keep texts within 25 characters and
// the reader clears it whatever the chain holds.
//
// Stored form, a chain (typed IND_NAMEEXT and owned by its record when there is one, else typed
// kFmtChainCode with no owner):
//   the flag word with bits 3-5 telling which blocks follow, bits 22-31 clear;
//   for each block whose head (word, kind, mode) differs from the default block, in order 1, 2,
//   3: the 6-byte head, then text 1 (52 bytes) when the kind is 1, then text 2 (52 bytes) when
//   the mode is 1.
// The texts take no part in the comparison with the default block.
#pragma once

#include <cstddef>
#include <cstdint>

struct FamilyFile;

constexpr std::size_t kFmtRecordSize = 334;
constexpr std::size_t kFmtBlockSize = 110;
constexpr std::size_t kFmtFlags = 0;  // u32
constexpr std::size_t kFmtBlock1 = 4;
constexpr std::size_t kFmtBlock2 = 114;
constexpr std::size_t kFmtBlock3 = 224;
constexpr std::size_t kFmtBlockWord = 0;  // u32
constexpr std::size_t kFmtBlockKind = 4;  // u8
constexpr std::size_t kFmtBlockMode = 5;  // u8
constexpr std::size_t kFmtBlockHeadSize = 6;
constexpr std::size_t kFmtBlockText1 = 6;
constexpr std::size_t kFmtBlockText2 = 58;
constexpr std::size_t kFmtTextCells = 26;
constexpr std::size_t kFmtTextBytes = 2 * kFmtTextCells;
// The longest text a block keeps; an 8-bit text buffer for FmtBlock_GetText1/2 holds
// kFmtTextMax + 1 bytes.
constexpr std::size_t kFmtTextMax = kFmtTextCells - 1;

constexpr std::uint32_t kFmtFlagBit0 = 0x1;
constexpr std::uint32_t kFmtFlagBit1 = 0x2;
constexpr std::uint32_t kFmtFlagBit2 = 0x4;
constexpr std::uint32_t kFmtFlagBlocks = 0x38;  // bits 3-5: blocks 1-3 present
constexpr int kFmtNumberShift = 6;
constexpr std::uint32_t kFmtNumberMask = 0xFFFFu << kFmtNumberShift;
constexpr std::uint32_t kFmtStoredFlags = 0x3FFFFF;  // bits 0-21

// The field code of a stored record's chain when no owner record is given.
constexpr std::uint16_t kFmtChainCode = 8;
// The longest stored form: the flag word and three blocks with both texts.
constexpr std::size_t kFmtStoredMax = 4 + 3 * kFmtBlockSize;

struct FmtRecord {
  unsigned char bytes[kFmtRecordSize];
};

// The built-in default: flag word 4; block 1 word 2, kind 4, mode 0; block 2 word 0x28000003,
// kind 0, mode 0; block 3 word 0x8000002, kind 2, mode 2; every text empty.
FmtRecord FmtRec_Defaults();

std::uint32_t FmtRec_GetFlags(const FmtRecord* record);
void FmtRec_SetFlags(FmtRecord* record, std::uint32_t word);
int FmtRec_GetBit0(const FmtRecord* record);
void FmtRec_SetBit0(FmtRecord* record, int value);  // value & 1
int FmtRec_GetBit1(const FmtRecord* record);
void FmtRec_SetBit1(FmtRecord* record, int value);  // value & 1
// Bits 6-21 of the flag word.
std::uint16_t FmtRec_GetNumber(const FmtRecord* record);
void FmtRec_SetNumber(FmtRecord* record, std::uint16_t number);

// The address of block 1 or block 3 (block 2 lies at kFmtBlock2).
unsigned char* FmtRec_FirstBlock(FmtRecord* record);
unsigned char* FmtRec_ThirdBlock(FmtRecord* record);
// Block n (1-3).
unsigned char* FmtRec_Block(FmtRecord* record, int n);
const unsigned char* FmtRec_Block(const FmtRecord* record, int n);

std::uint8_t FmtBlock_GetKind(const unsigned char* block);
void FmtBlock_SetKind(unsigned char* block, std::uint8_t kind);
std::uint8_t FmtBlock_GetMode(const unsigned char* block);
void FmtBlock_SetMode(unsigned char* block, std::uint8_t mode);
std::uint32_t FmtBlock_GetWord(const unsigned char* block);
void FmtBlock_SetWord(unsigned char* block, std::uint32_t word);
// Copies the text narrowed to 8 bits into buffer, which holds kFmtTextMax + 1 bytes; returns
// buffer.
char* FmtBlock_GetText1(const unsigned char* block, char* buffer);
char* FmtBlock_GetText2(const unsigned char* block, char* buffer);
// Stores the text widened to 16 bits, cut to its first kFmtTextMax characters; null stores an
// empty text.
void FmtBlock_SetText1(unsigned char* block, const char* text);
void FmtBlock_SetText2(unsigned char* block, const char* text);

// Writes the stored form of record into the chain *reference names, with bit 2 of the flag word
// taken from bit2 (nonzero sets it). A record equal to the default frees the chain and clears
// *reference. owner 0: the chain is typed kFmtChainCode; else IND_NAMEEXT, owned by owner.
void FmtRec_Write(FamilyFile* file, std::uint32_t owner, std::uint32_t* reference,
                  const FmtRecord* record, int bit2);
// Reads the stored form of chain into record: chain 0 gives the default; with with_blocks 0
// only the flag word is read (the blocks are left as they are). A block the flag word names
// but the chain is too short to hold reads as the default block, a missing text as empty.
void FmtRec_Read(FamilyFile* file, std::uint32_t chain, FmtRecord* record, int with_blocks);
