// libreltext.so: the English wording of relationships and of generation and range titles, looked
// up by a 16-bit id. Ids 2 to 54 name fixed texts; every other id is the hash of a relationship
// code, computed by the caller, so the caller needs no table of its own.
//
// Texts may hold the formatter's placeholders "%s1" (an ordinal such as "2nd") and "%s2" (a
// number of times removed). No text is longer than 51 characters. Nothing is allocated or freed
// across the library's boundary: texts are copied into the caller's buffer or the library's own.
#pragma once

#include <cstdint>

#define RELTEXT_EXPORT __attribute__((visibility("default")))

extern "C" {

// Copies the text of `id` (only its low 16 bits count) into `buffer`, whose size in characters is
// the low 16 bits of `size`, and returns the number of characters copied, without the terminator.
// A text longer than the buffer is cut at the buffer and terminated there. An id without a text
// gives the empty text and 0. A buffer size of 0 (or no buffer) writes nothing and returns 0.
RELTEXT_EXPORT int RelTextString(std::uint32_t id, char* buffer, std::int32_t size);

// The text of `id` in the library's own buffer of 256 characters, which every call overwrites
// and which lives as long as the library is loaded; the empty text for an id without a text.
// Not safe to call from two threads at once: the buffer is shared, as its callers expect.
RELTEXT_EXPORT const char* RelTextString_Load(std::uint32_t id);

}  // extern "C"
