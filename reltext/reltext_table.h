// The table tools/reltext_table.py generates: one entry per id, sorted, with the texts one after
// another in a blob, each bounded by kTextStarts. Offsets instead of pointers keep the table free
// of relocations, so loading the library does no work for it.
#pragma once

#include <cstdint>

namespace reltext {

extern const std::uint16_t kTextCount;
// kTextIds[i] is the id of the text kTextChars[kTextStarts[i]] up to kTextChars[kTextStarts[i+1]].
extern const std::uint16_t kTextIds[];
extern const std::uint32_t kTextStarts[];
extern const char kTextChars[];

}  // namespace reltext
