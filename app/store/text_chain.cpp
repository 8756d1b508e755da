// Multi-part text chains on top of chains.
#include "app/store/text_chain.h"

#include <cstring>
#include <string>
#include <vector>

#include "app/store/block.h"
#include "app/store/block_types.h"
#include "app/store/chain.h"
#include "app/store/family_file.h"
#include "app/store/wide_string.h"
#include "platform/le_bytes.h"

namespace {

// The scratch copy: a whole chain of 16-bit characters with two terminators after it, so that
// a part running to the end of a damaged chain still reads as ended.
constexpr std::size_t kScratchUnits = kMaxChainLength / 2 + 2;
char16_t g_scratch[kScratchUnits + 1];
std::uint32_t g_scratch_bytes = 0;  // the chain's length

void LoadScratch(FamilyFile* file, std::uint32_t first) {
  static unsigned char bytes[kMaxChainLength];
  g_scratch_bytes = Chain_GetLength(file, first);
  Chain_Read(file, first, bytes, 0, g_scratch_bytes);
  const std::size_t units = g_scratch_bytes / 2;
  for (std::size_t i = 0; i < units; ++i) g_scratch[i] = Le_Get16(bytes, 2 * i);
  g_scratch[units] = g_scratch[units + 1] = 0;
}

std::size_t PartLength(const char16_t* part) {
  std::size_t n = 0;
  while (part[n] != 0) ++n;
  return n;
}

int PartIndexOf(std::uint16_t fc) {
  return FieldCode_IsCustom(fc) ? 0 : FieldCode_TextPart(fc).part;
}

std::uint16_t ChainTypeOf(std::uint16_t fc) {
  if (FieldCode_IsCustom(fc)) return fc;
  const TextPart part = FieldCode_TextPart(fc);
  return static_cast<std::uint16_t>(fc - part.part - part.gap);
}

void PutUnits(std::vector<unsigned char>& out, const char16_t* units, std::size_t n) {
  const std::size_t at = out.size();
  out.resize(at + 2 * n);
  for (std::size_t i = 0; i < n; ++i) Le_Put16(out.data(), at + 2 * i, units[i]);
}

// The part fc names and its length; an empty text when it is missing.
const char16_t* FindPart(FamilyFile* file, std::uint32_t first, std::uint16_t fc,
                         std::size_t* length) {
  int index = PartIndexOf(fc);
  const char16_t* part = Line_Locate(file, first, &index);
  if (index != 0) part = u"";
  *length = PartLength(part);
  return part;
}

}  // namespace

char16_t* Line_Locate(FamilyFile* file, std::uint32_t first, int* index) {
  ++*index;
  g_scratch[0] = g_scratch[1] = 0;
  g_scratch_bytes = 0;
  if (first == 0) return g_scratch;
  LoadScratch(file, first);
  std::size_t pos = 0;  // in characters
  auto remaining = [&] { return 2 * pos < g_scratch_bytes; };
  while (*index != 1 && remaining()) {
    pos += PartLength(g_scratch + pos) + 1;
    --*index;
  }
  if (remaining()) *index = 0;
  return g_scratch + pos;
}

int Line_GetLength(FamilyFile* file, std::uint32_t first, std::uint16_t fc) {
  std::size_t length = 0;
  FindPart(file, first, fc, &length);
  return static_cast<int>(length);
}

char16_t* Line_Get(FamilyFile* file, std::uint32_t first, std::uint16_t fc, char16_t* destination,
                   std::size_t capacity) {
  std::size_t length = 0;
  const char16_t* part = FindPart(file, first, fc, &length);
  if (length >= capacity) Block_Raise(kErrTextTooLong);
  std::memcpy(destination, part, length * sizeof(char16_t));
  destination[length] = 0;
  return destination;
}

void Line_Set(FamilyFile* file, std::uint32_t owner, std::uint32_t* reference, std::uint16_t fc,
              const char16_t* text) {
  const std::uint16_t type = ChainTypeOf(fc);
  int index = PartIndexOf(fc);
  char16_t* part = Line_Locate(file, *reference, &index);
  const std::uint32_t old_length = g_scratch_bytes;
  const std::size_t units = old_length / 2;
  // A chain to be changed must be whole texts: the byte positions below count on it.
  if (old_length % 2 != 0 || (units > 0 && g_scratch[units - 1] != 0)) {
    DB_BadRecord(file, *reference, 1);
  }
  const std::size_t text_length = WStr_Length(text);
  const std::uint32_t at = static_cast<std::uint32_t>(part - g_scratch) * 2;
  std::vector<unsigned char> bytes;

  if (index != 0) {
    // Missing: empty parts up to it, then the text, after the present content.
    if (text_length == 0) return;
    const std::vector<char16_t> empty(static_cast<std::size_t>(index - 1), 0);
    PutUnits(bytes, empty.data(), empty.size());
    PutUnits(bytes, text, text_length + 1);
    const std::uint64_t new_length = std::uint64_t{old_length} + bytes.size();
    if (new_length > kMaxChainLength) Block_Raise(kErrChainTooLong);
    Chain_Write(file, reference, bytes.data(), old_length, static_cast<std::uint32_t>(bytes.size()),
                static_cast<std::uint32_t>(new_length), type, owner);
    return;
  }

  const std::size_t part_length = PartLength(part);
  const std::uint32_t part_size = static_cast<std::uint32_t>(part_length + 1) * 2;
  if (text_length == 0 && old_length - at == part_size) {
    // Clearing the last part drops the empty parts before it as well; an empty part 0 alone
    // goes too, which frees the chain.
    std::size_t cut = at / 2;
    while (cut >= 2 && g_scratch[cut - 2] == 0) --cut;
    if (cut == 1) cut = 0;
    Chain_Write(file, reference, nullptr, 0, 0, static_cast<std::uint32_t>(cut * 2), type, owner);
    return;
  }
  // Replaced: from the part's start to the end of the chain.
  PutUnits(bytes, text, text_length + 1);
  const std::size_t after = at / 2 + part_length + 1;
  PutUnits(bytes, g_scratch + after, units - after);
  const std::uint64_t new_length = std::uint64_t{at} + bytes.size();
  if (new_length > kMaxChainLength) Block_Raise(kErrChainTooLong);
  Chain_Write(file, reference, bytes.data(), at, static_cast<std::uint32_t>(bytes.size()),
              static_cast<std::uint32_t>(new_length), type, owner);
}

char* Text_GetBounded(FamilyFile* file, std::uint32_t first, std::uint16_t fc, char* destination,
                      std::size_t size) {
  std::size_t length = 0;
  const char16_t* part = FindPart(file, first, fc, &length);
  if (length >= size) Block_Raise(kErrTextTooLong);
  WStr_ToNarrowN(part, destination, static_cast<int>(length));
  return destination;
}

void Text_SetNarrow(FamilyFile* file, std::uint32_t owner, std::uint32_t* reference,
                    std::uint16_t fc, const char* text) {
  const std::size_t length = std::strlen(text);
  if (length > kMaxNarrowText) Block_Raise(kErrTextTooLong);
  char16_t wide[kMaxNarrowText + 1];
  WStr_FromNarrowN(text, wide, static_cast<int>(length));
  Line_Set(file, owner, reference, fc, wide);
}

std::uint32_t Text_CopyPart(FamilyFile* file, std::uint32_t first, std::uint16_t fc,
                            std::uint32_t owner) {
  if (first == 0) return 0;
  std::size_t length = 0;
  const char16_t* part = FindPart(file, first, fc, &length);
  // Copied out of the scratch copy, which Line_Set reuses.
  const std::u16string text(part, length);
  std::uint32_t copy = 0;
  Line_Set(file, owner, &copy, fc, text.c_str());
  return copy;
}
