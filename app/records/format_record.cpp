/*
 * Reads and sets the fields of a format record held as raw little-endian bytes, and turns such a
 * record into its compact chain form and back. The accessors go straight to fixed offsets, while
 * the table of default heads is what the default record and the writer's comparison rest on.
 * Writing leaves out the blocks that match that table and reading fills them in again, so both
 * sides must agree on the defaults and on the order of a block's parts. The default record is
 * built on first use and afterwards only copied from.
 */
#include "app/records/format_record.h"

#include <algorithm>
#include <cstring>

#include "app/records/field_codes.h"
#include "app/store/chain.h"
#include "app/store/wide_string.h"
#include "platform/le_bytes.h"

namespace {

constexpr std::size_t kBlockOffsets[3] = {kFmtBlock1, kFmtBlock2, kFmtBlock3};

struct DefaultHead {
  std::uint32_t word;
  std::uint8_t kind;
  std::uint8_t mode;
};
// A stored chain leaves out the blocks whose head matches this table, so changing an entry changes
// how existing chains read back. No entry has kind 1 or mode 1, so a block with a text in use
// always differs from its default and is stored together with that text.
constexpr DefaultHead kDefaultHeads[3] = {{2, 4, 0}, {0x28000003, 0, 0}, {0x8000002, 2, 2}};
constexpr std::uint32_t kDefaultFlags = kFmtFlagBit2;

const FmtRecord& Defaults() {
  static const FmtRecord record = [] {
    FmtRecord r{};
    Le_Put32(r.bytes, kFmtFlags, kDefaultFlags);
    for (int i = 0; i < 3; ++i) {
      unsigned char* block = r.bytes + kBlockOffsets[i];
      Le_Put32(block, kFmtBlockWord, kDefaultHeads[i].word);
      block[kFmtBlockKind] = kDefaultHeads[i].kind;
      block[kFmtBlockMode] = kDefaultHeads[i].mode;
    }
    return r;
  }();
  return record;
}

bool HeadDiffers(const unsigned char* block, int i) {
  return Le_Get32(block, kFmtBlockWord) != kDefaultHeads[i].word ||
         block[kFmtBlockKind] != kDefaultHeads[i].kind ||
         block[kFmtBlockMode] != kDefaultHeads[i].mode;
}

// Whatever the bytes hold, a text ends within its field.
void EndText(unsigned char* block, std::size_t text) {
  Le_Put16(block, text + kFmtTextBytes - 2, 0);
}

char* GetText(const unsigned char* block, std::size_t text, char* buffer) {
  char16_t cells[kFmtTextCells];
  // The cells are gathered one at a time because the text lies in a byte array, where neither
  // alignment nor the host's byte order can be relied on.
  for (std::size_t i = 0; i < kFmtTextCells; ++i) cells[i] = Le_Get16(block, text + 2 * i);
  WStr_ToNarrowN(cells, buffer, static_cast<int>(kFmtTextMax));
  return buffer;
}

void SetText(unsigned char* block, std::size_t text, const char* value) {
  // The zeroed array lets the write cover all 52 bytes of the field, so a short text set over a
  // longer one leaves no remains behind it.
  char16_t cells[kFmtTextCells] = {};
  WStr_FromNarrowN(value != nullptr ? value : "", cells, static_cast<int>(kFmtTextMax));
  for (std::size_t i = 0; i < kFmtTextCells; ++i) Le_Put16(block, text + 2 * i, cells[i]);
}

// Appends a text field, its last character 0 whatever the caller's record holds there.
void AppendText(unsigned char* stored, std::size_t* end, const unsigned char* text) {
  std::memcpy(stored + *end, text, kFmtTextBytes - 2);
  Le_Put16(stored, *end + kFmtTextBytes - 2, 0);
  *end += kFmtTextBytes;
}

}  // namespace

FmtRecord FmtRec_Defaults() { return Defaults(); }

std::uint32_t FmtRec_GetFlags(const FmtRecord* record) {
  return Le_Get32(record->bytes, kFmtFlags);
}
void FmtRec_SetFlags(FmtRecord* record, std::uint32_t word) {
  Le_Put32(record->bytes, kFmtFlags, word);
}

namespace {
void SetFlagBit(FmtRecord* record, std::uint32_t bit, int value) {
  const std::uint32_t flags = FmtRec_GetFlags(record) & ~bit;
  // Only the lowest bit of value counts: 1 and 3 set the flag, 0 and 2 clear it.
  FmtRec_SetFlags(record, (value & 1) ? flags | bit : flags);
}
}  // namespace

int FmtRec_GetBit0(const FmtRecord* record) { return FmtRec_GetFlags(record) & kFmtFlagBit0; }
void FmtRec_SetBit0(FmtRecord* record, int value) { SetFlagBit(record, kFmtFlagBit0, value); }
int FmtRec_GetBit1(const FmtRecord* record) {
  return (FmtRec_GetFlags(record) & kFmtFlagBit1) ? 1 : 0;
}
void FmtRec_SetBit1(FmtRecord* record, int value) { SetFlagBit(record, kFmtFlagBit1, value); }

std::uint16_t FmtRec_GetNumber(const FmtRecord* record) {
  return static_cast<std::uint16_t>((FmtRec_GetFlags(record) & kFmtNumberMask) >> kFmtNumberShift);
}
void FmtRec_SetNumber(FmtRecord* record, std::uint16_t number) {
  // The old number is masked out first, or its bits would mix with the new ones. Number 3 becomes
  // 3 << 6 = 0xC0; the bits below 6 and above 21 stay as they are.
  FmtRec_SetFlags(record, (FmtRec_GetFlags(record) & ~kFmtNumberMask) |
                              (std::uint32_t{number} << kFmtNumberShift));
}

unsigned char* FmtRec_FirstBlock(FmtRecord* record) { return record->bytes + kFmtBlock1; }
unsigned char* FmtRec_ThirdBlock(FmtRecord* record) { return record->bytes + kFmtBlock3; }
unsigned char* FmtRec_Block(FmtRecord* record, int n) {
  // An n outside 1-3 falls to the nearest block: 0 gives block 1 and 9 gives block 3.
  return record->bytes + kBlockOffsets[std::clamp(n, 1, 3) - 1];
}
const unsigned char* FmtRec_Block(const FmtRecord* record, int n) {
  return record->bytes + kBlockOffsets[std::clamp(n, 1, 3) - 1];
}

std::uint8_t FmtBlock_GetKind(const unsigned char* block) { return block[kFmtBlockKind]; }
void FmtBlock_SetKind(unsigned char* block, std::uint8_t kind) { block[kFmtBlockKind] = kind; }
std::uint8_t FmtBlock_GetMode(const unsigned char* block) { return block[kFmtBlockMode]; }
void FmtBlock_SetMode(unsigned char* block, std::uint8_t mode) { block[kFmtBlockMode] = mode; }
std::uint32_t FmtBlock_GetWord(const unsigned char* block) {
  return Le_Get32(block, kFmtBlockWord);
}
void FmtBlock_SetWord(unsigned char* block, std::uint32_t word) {
  Le_Put32(block, kFmtBlockWord, word);
}

char* FmtBlock_GetText1(const unsigned char* block, char* buffer) {
  return GetText(block, kFmtBlockText1, buffer);
}
char* FmtBlock_GetText2(const unsigned char* block, char* buffer) {
  return GetText(block, kFmtBlockText2, buffer);
}
void FmtBlock_SetText1(unsigned char* block, const char* text) {
  SetText(block, kFmtBlockText1, text);
}
void FmtBlock_SetText2(unsigned char* block, const char* text) {
  SetText(block, kFmtBlockText2, text);
}

void FmtRec_Write(FamilyFile* file, std::uint32_t owner, std::uint32_t* reference,
                  const FmtRecord* record, int bit2) {
  // The block bits left in the record by an earlier FmtRec_Read may no longer fit its blocks, so
  // they are dropped here and worked out anew from the heads.
  std::uint32_t w = FmtRec_GetFlags(record) & kFmtStoredFlags & ~(kFmtFlagBit2 | kFmtFlagBlocks);
  if (bit2 != 0) w |= kFmtFlagBit2;
  for (int i = 0; i < 3; ++i) {
    if (HeadDiffers(record->bytes + kBlockOffsets[i], i)) w |= 0x8u << i;
  }
  // Bit 2 belongs to the default. With bit2 0 and all else default, w is 0 and the flag word is
  // stored alone, since a missing chain would read back with bit 2 set.
  if (w == kDefaultFlags) {
    Chain_FreeIfAny(file, reference);
    return;
  }
  unsigned char stored[kFmtStoredMax];
  std::size_t end = 0;
  Le_Put32(stored, end, w);
  end += 4;
  for (int i = 0; i < 3; ++i) {
    if (!(w & (0x8u << i))) continue;
    const unsigned char* block = record->bytes + kBlockOffsets[i];
    // The reader walks the parts in this same order. Block 1 alone with kind 1 and mode 0 takes 4
    // + 6 + 52 = 62 bytes.
    std::memcpy(stored + end, block, kFmtBlockHeadSize);
    end += kFmtBlockHeadSize;
    if (block[kFmtBlockKind] == 1) AppendText(stored, &end, block + kFmtBlockText1);
    if (block[kFmtBlockMode] == 1) AppendText(stored, &end, block + kFmtBlockText2);
  }
  const std::uint16_t code = owner != 0 ? static_cast<std::uint16_t>(IND_NAMEEXT) : kFmtChainCode;
  Chain_Write(file, reference, stored, 0, static_cast<std::uint32_t>(end),
              static_cast<std::uint32_t>(end), code, owner);
}

void FmtRec_Read(FamilyFile* file, std::uint32_t chain, FmtRecord* record, int with_blocks) {
  if (chain == 0) {
    *record = Defaults();
    return;
  }
  unsigned char stored[kFmtStoredMax] = {};
  const std::uint32_t length = std::min<std::uint32_t>(Chain_GetLength(file, chain), kFmtStoredMax);
  if (length < 4) {
    // Too short even for the flag word: damaged, read as the default.
    *record = Defaults();
    return;
  }
  Chain_Read(file, chain, stored, 0, length);
  const std::uint32_t w = Le_Get32(stored, 0);
  Le_Put32(record->bytes, kFmtFlags, w);
  if (with_blocks == 0) return;

  std::size_t at = 4;
  // The position moves on even when the part does not fit, so after the first missing part all
  // later ones fail too. With length 62 and at 62, a further head needs 68, fails, and leaves at
  // on 68.
  auto take = [&](std::size_t n) {
    const bool there = at + n <= length;
    at += n;
    return there;
  };
  for (int i = 0; i < 3; ++i) {
    unsigned char* block = record->bytes + kBlockOffsets[i];
    // Starting from the default keeps old contents of the caller's record out and covers a block
    // not named, a cut head and a missing text alike.
    std::memcpy(block, Defaults().bytes + kBlockOffsets[i], kFmtBlockSize);
    if (!(w & (0x8u << i))) continue;
    const std::size_t head = at;
    if (!take(kFmtBlockHeadSize)) continue;  // cut short: the default block stays
    std::memcpy(block, stored + head, kFmtBlockHeadSize);
    if (block[kFmtBlockKind] == 1) {
      const std::size_t text = at;
      if (take(kFmtTextBytes)) std::memcpy(block + kFmtBlockText1, stored + text, kFmtTextBytes);
    }
    if (block[kFmtBlockMode] == 1) {
      const std::size_t text = at;
      if (take(kFmtTextBytes)) std::memcpy(block + kFmtBlockText2, stored + text, kFmtTextBytes);
    }
    EndText(block, kFmtBlockText1);
    EndText(block, kFmtBlockText2);
  }
}
