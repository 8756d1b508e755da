/*
 * Appends texts to one growing-by-offset block and hands out the address of each copy. The used
 * count in the header is both the place for the next text and the size to trim to, so adding comes
 * first, then Strings_SetSize, then Strings_Free.
 */
#include "wrapper/packed_string_list.h"

#include <malloc.h>

#include <algorithm>
#include <cstring>

#include "platform/le_bytes.h"
#include "wrapper/memory.h"
#include "wrapper/string_res.h"

const char* Strings_AllocText(PackedStringList** list, const char* text) {
  if (*list == nullptr) {
    auto* block = static_cast<unsigned char*>(Far_Alloc(kPackedStringListBytes, kErrHeapExhausted));
    Le_Put16(block, 0, kPackedStringListMagic);
    // Counting starts at 4 because the header itself occupies those bytes.
    Le_Put16(block, 2, 4);
    *list = block;
  }
  auto* block = static_cast<unsigned char*>(*list);
  const unsigned used = Le_Get16(block, 2);
  const std::size_t length = std::strlen(text) + 1;
  // The block's own size bounds it: 65,535 until Strings_SetSize trims it to what is used. Far
  // blocks come from the runtime heap, which knows each block's size.
  const std::size_t room = std::min<std::size_t>(malloc_usable_size(block), kPackedStringListBytes);
  if (Le_Get16(block) != kPackedStringListMagic || used < 4 || used + length > room) {
    Error(kErrStringList, 0);
  }
  char* copy = reinterpret_cast<char*>(block + used);
  std::memcpy(copy, text, length);
  // The check above keeps the sum within 16 bits. Adding "Open" to a new list copies 5 bytes to
  // offset 4 and makes the count 9.
  Le_Put16(block, 2, static_cast<std::uint16_t>(used + length));
  return copy;
}

const char* Strings_AllocId(PackedStringList** list, unsigned id) {
  return Strings_AllocText(list, String_Load(id));
}

// The caller's own pointer is not updated, so it must go on with the result.
PackedStringList* Strings_SetSize(PackedStringList* list) {
  if (list == nullptr) return nullptr;
  const unsigned used = Le_Get16(static_cast<unsigned char*>(list), 2);
  return Far_ReAlloc(list, used, kErrStringList);
}

void Strings_Free(PackedStringList** list) {
  if (list == nullptr) return;
  Far_Free(list);
  *list = nullptr;
}
